// libFuzzer target of the number-format engine as a file's FORMAT records
// feed it: the input's first 8 bytes are a double (any bits: NaN, the
// infinities, subnormals), the rest a format text in UTF-8 (a FORMAT record's
// text may be anything). The text is parsed as a mask and the double, and a
// few values that reach every kind of section, are formatted with it. Only
// our Exception may leave SetMask (a text over 255 characters); FormatNumber
// must not raise at all, and nothing may crash, hang or read out of bounds.

#include "workbook/ExcelMask.h"
#include "workbook/Exception.h"
#include "workbook/Types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace tallyra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double value = 0;
  if (size >= sizeof value) {
    std::memcpy(&value, data, sizeof value);
    data += sizeof value;
    size -= sizeof value;
  }
  TExcelMask mask;
  try {
    mask.SetMask(Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
  } catch (const Exception&) {
    return 0;
  }
  for (const double v :
       {value, 0.0, -1.5, 0.25, 45000.75, -45000.75, 1e15, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    (void)mask.FormatNumber(v);
    (void)mask.ValueColor(v);
  }
  (void)mask.IsDateTime();
  return 0;
}
