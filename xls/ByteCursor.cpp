/*
 * Raises the Exception behind every failed bounds check of a record body's bytes.
 */
#include "xls/ByteCursor.h"

#include <string>

namespace tallyra {

void RecordTooShort(size_t ANeeded, size_t AOffset, size_t ASize) {
  // Always throws, as its header's [[noreturn]] requires.
  throw Exception("Record data too short: " + std::to_string(ANeeded) + " bytes needed at offset " +
                  std::to_string(AOffset) + " of " + std::to_string(ASize));
}

} // namespace tallyra
