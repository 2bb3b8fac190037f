// Stand-ins until the BIFF8 reader and writer units exist: each of those
// defines its factory in its own file, and this file goes.
#include "xls/BIFF5.h"

#include "workbook/Exception.h"

namespace tallyra {

std::unique_ptr<TBIFFFileReader> CreateXLSReader(TBIFF5&) {
  throw Exception("The BIFF8 reader is not available");
}

std::unique_ptr<TBIFFFileWriter> CreateXLSWriter(TBIFF5&) {
  throw Exception("The BIFF8 writer is not available");
}

} // namespace tallyra
