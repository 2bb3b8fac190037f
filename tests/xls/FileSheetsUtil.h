#pragma once
// The sheets of a workbook stream as the file holds them: its BOUNDSHEET
// entries in order, each with the substream its entry points at, from the
// BOF through the substream's own EOF.

#include "WriterTestUtil.h"

#include "xls/BIFFIds.h"
#include "xls/CompoundFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tallyra::test {

struct TFileSheet {
  std::string Name;
  uint8_t Hidden = 0;
  uint8_t Kind = 0; // BOUNDSHEET dt: 0 worksheet, 1 macro sheet, 2 chart sheet
  // Its records; the stream positions an INDEX holds are zero here, as they
  // depend on where the substream lies (IndexPositions checks them).
  std::vector<std::pair<uint16_t, TBytes>> Substream;
};

// Each INDEX of a workbook stream and where its stream positions point: ibXF
// at a DEFCOLWIDTH, each of rgibRw at a DBCELL. Wrong lists those that point
// at no record of their kind.
struct TIndexPositions {
  int32_t Indexes = 0;
  int32_t Positions = 0;
  std::vector<std::string> Wrong;
};

inline TIndexPositions IndexPositions(const TBytes& AStream) {
  const std::vector<TWrittenRecord> recs = SplitRecords(AStream);
  std::map<uint32_t, uint16_t> idAt;
  for (const TWrittenRecord& r : recs)
    idAt[static_cast<uint32_t>(r.Pos)] = r.Id;
  TIndexPositions out;
  const auto check = [&](const TWrittenRecord& AIndex, size_t AAt, uint16_t AWant, const char* AWhat) {
    ++out.Positions;
    const uint32_t pos = Le32At(AIndex.Body, AAt);
    const auto found = idAt.find(pos);
    if (found == idAt.end() || found->second != AWant)
      out.Wrong.push_back(
          "INDEX at " + std::to_string(AIndex.Pos) + ": " + AWhat + " " + std::to_string(pos) +
          (found == idAt.end() ? " is no record" : " is record " + std::to_string(found->second)));
  };
  for (const TWrittenRecord& r : recs) {
    if (r.Id != BIFFID_INDEX) continue;
    ++out.Indexes;
    if (r.Body.size() < 16 || r.Body.size() % 4 != 0) {
      out.Wrong.push_back("INDEX at " + std::to_string(r.Pos) + " of " + std::to_string(r.Body.size()) +
                          " bytes");
      continue;
    }
    check(r, 12, BIFFID_DEFCOLWIDTH, "ibXF");
    for (size_t at = 16; at < r.Body.size(); at += 4)
      check(r, at, BIFFID_DBCELL, "rgibRw");
  }
  return out;
}

// A BOUNDSHEET's name (cch, option byte, characters), as UTF-8.
inline std::string BoundsheetName(const TBytes& ABody) {
  const size_t cch = ABody.at(6);
  const bool wide = ABody.at(7) & 0x01;
  std::u16string name;
  for (size_t i = 0; i < cch; ++i)
    name.push_back(wide ? char16_t(Le16At(ABody, 8 + 2 * i)) : char16_t(ABody.at(8 + i)));
  return Utf16ToUtf8(name);
}

// The stream positions of an INDEX record set to zero; other records as
// they are.
inline void ClearIndexPositions(std::pair<uint16_t, TBytes>& ARecord) {
  if (ARecord.first == BIFFID_INDEX && ARecord.second.size() >= 16)
    std::fill(ARecord.second.begin() + 12, ARecord.second.end(), 0);
}

inline std::vector<TFileSheet> FileSheets(const TBytes& AStream) {
  const std::vector<TWrittenRecord> recs = SplitRecords(AStream);
  std::vector<TFileSheet> out;
  for (const TWrittenRecord& r : recs) {
    if (r.Id == BIFFID_EOF) break; // the globals end
    if (r.Id != BIFFID_BOUNDSHEET) continue;
    TFileSheet sheet{BoundsheetName(r.Body), r.Body.at(4), r.Body.at(5), {}};
    const int32_t pos = static_cast<int32_t>(Le32At(r.Body, 0));
    const auto bof =
        std::find_if(recs.begin(), recs.end(), [&](const TWrittenRecord& b) { return b.Pos == pos; });
    EXPECT_TRUE(bof != recs.end() && IsBOFId(bof->Id)) << sheet.Name << "'s BOUNDSHEET points at no BOF";
    if (bof == recs.end()) continue;
    const uint16_t type = Le16At(bof->Body, 2);
    int32_t depth = 0;
    for (auto it = bof; it != recs.end(); ++it) {
      // gnumeric opens a chart sheet's substream with two chart BOF records.
      const bool repeated =
          it == bof + 1 && IsBOFId(it->Id) && type == 0x0020 && Le16At(it->Body, 2) == 0x0020;
      if (IsBOFId(it->Id) && !repeated) ++depth;
      sheet.Substream.emplace_back(it->Id, it->Body);
      ClearIndexPositions(sheet.Substream.back());
      if (it->Id == BIFFID_EOF && --depth == 0) break;
    }
    EXPECT_EQ(depth, 0) << sheet.Name << "'s substream has no EOF";
    out.push_back(std::move(sheet));
  }
  return out;
}

// The workbook stream of a file.
inline TBytes WorkbookStreamOf(const std::filesystem::path& AFile) {
  auto doc = TCompoundFile::OpenFile(AFile);
  const TCompoundEntry* stream = doc->Root().Find(u"Workbook");
  if (!stream) stream = doc->Root().Find(u"Book");
  if (!stream) throw std::runtime_error("no workbook stream in " + AFile.string());
  return stream->Data();
}

} // namespace tallyra::test
