#pragma once
// The ROW records of a saved workbook stream, as a reader of the file finds
// them: each row's height word and options word.

#include "../xls/WriterTestUtil.h"
#include "xls/BIFFIds.h"

#include <cstdint>
#include <map>
#include <ostream>

namespace tallyra::test {

// Bits of a ROW's options word.
inline constexpr uint16_t KRowHidden = 0x0020;
inline constexpr uint16_t KRowCustomHeight = 0x0040; // fUnsynced: a height set, not fitted to the content

struct TRowWords {
  uint16_t Height = 0;
  uint16_t Options = 0;
  bool operator==(const TRowWords&) const = default;
};

inline void PrintTo(const TRowWords& AWords, std::ostream* AOut) {
  *AOut << "{height " << AWords.Height << ", options 0x" << std::hex << AWords.Options << std::dec << "}";
}

// The ROW records of the stream's first sheet, by row.
inline std::map<int32_t, TRowWords> RowRecords(const TBytes& AStream) {
  std::map<int32_t, TRowWords> rows;
  int32_t bofs = 0;
  for (const TWrittenRecord& r : SplitRecords(AStream)) {
    if (r.Id == BIFFID_BOF && ++bofs > 2) break; // the globals', then the first sheet's
    if (r.Id == BIFFID_ROW) rows.emplace(Le16At(r.Body, 0), TRowWords{Le16At(r.Body, 6), Le16At(r.Body, 12)});
  }
  return rows;
}

} // namespace tallyra::test
