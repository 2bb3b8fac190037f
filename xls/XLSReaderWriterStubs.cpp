// Stand-in until the BIFF8 writer unit exists: it defines its factory in
// its own file, and this file goes. (The reader's is in XLSReaderModel.cpp.)
#include "xls/BIFF5.h"

#include "workbook/Exception.h"

namespace tallyra {

std::unique_ptr<TBIFFFileWriter> CreateXLSWriter(TBIFF5&) {
  throw Exception("The BIFF8 writer is not available");
}

} // namespace tallyra
