#pragma once
// Helpers of the record-storage tests: record ids as text.

#include "xls/RecordStorage.h"

#include <cstdio>
#include <string>

namespace tallyra::test {

inline std::string Hex(uint16_t id) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", unsigned(id));
  return buf;
}
// The same, for files that also use the hex-fixture Hex of BIFFTestUtil.h.
inline std::string HexId(uint16_t id) { return Hex(id); }

// The ids of a record list, "0809 005C ..."; "-" for an empty entry.
inline std::string Ids(const TBaseRecordStorage& s) {
  std::string out;
  for (int32_t i = 0; i < s.Count(); ++i) {
    if (!out.empty()) out += ' ';
    out += s.Items(i) ? Hex(s.Items(i)->RecId) : "-";
  }
  return out;
}

} // namespace tallyra::test
