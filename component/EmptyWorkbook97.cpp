#include "component/EmptyWorkbook97.h"

namespace tallyra {

// Replaced by the archive itself when the built-in workbook is added.
std::span<const uint8_t> EmptyWorkbook97Zip() { return {}; }

} // namespace tallyra
