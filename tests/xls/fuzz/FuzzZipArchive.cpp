// libFuzzer target: any bytes opened as a zip archive and every entry
// extracted must end in success or an Exception, never a crash or a leak.
#include "xls/XLSZipArchive.h"

#include "workbook/Exception.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    tallyra::TXLSZipArchive zip;
    tallyra::TPointerMemoryStream stream(data, static_cast<int64_t>(size));
    zip.OpenRead(stream);
    for (int32_t i = 0; i < zip.Count(); ++i) {
      tallyra::TMemoryStream out;
      try {
        zip.Items(i).SaveToStream(out);
      } catch (const tallyra::Exception&) {
      }
    }
  } catch (const tallyra::Exception&) {
  }
  return 0;
}
