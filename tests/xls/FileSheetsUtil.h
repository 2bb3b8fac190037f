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
  // The records, with the fPaged bit (0x0400) of its own WINDOW2 cleared:
  // it says which sheet the window shows, not what the sheet holds.
  std::vector<std::pair<uint16_t, TBytes>> Substream;
  // The option word of its own first WINDOW2 as the file has it; -1
  // without one (LibreOffice writes chart sheets so).
  int32_t Window2 = -1;
  bool Selected() const { return Window2 >= 0 && (Window2 & 0x0200) != 0; }
  bool Paged() const { return Window2 >= 0 && (Window2 & 0x0400) != 0; }
};

// The records of a substream (from its BOF) with the fPaged bit of its own
// first WINDOW2 cleared, as FileSheets gives them.
inline void ForgetPaged(std::vector<std::pair<uint16_t, TBytes>>& ARecs) {
  int32_t depth = 0;
  for (auto& [id, body] : ARecs) {
    if (IsBOFId(id)) ++depth;
    if (id == BIFFID_EOF) --depth;
    if (id == BIFFID_WINDOW2 && depth == 1 && body.size() >= 2) {
      body[1] &= ~0x04;
      return;
    }
  }
}

// The sheets (by place) whose own WINDOW2 says the window shows them.
inline std::vector<int32_t> PagedSheets(const std::vector<TFileSheet>& ASheets) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < ASheets.size(); ++i)
    if (ASheets[i].Paged()) out.push_back(static_cast<int32_t>(i));
  return out;
}

// Each INDEX of a workbook stream and where its stream positions point: ibXF
// at its substream's DEFCOLWIDTH, rgibRw[k] at its substream's k-th DBCELL
// (those of a chart embedded in the sheet are the chart's, not the sheet's),
// one position per DBCELL. Wrong lists each position that points elsewhere.
struct TIndexPositions {
  int32_t Indexes = 0;
  int32_t Positions = 0;
  std::vector<std::string> Wrong;
};

inline TIndexPositions IndexPositions(const TBytes& AStream) {
  const std::vector<TWrittenRecord> recs = SplitRecords(AStream);
  TIndexPositions out;
  for (size_t i = 0; i < recs.size(); ++i) {
    const TWrittenRecord& r = recs[i];
    if (r.Id != BIFFID_INDEX) continue;
    ++out.Indexes;
    const std::string at = "INDEX at " + std::to_string(r.Pos);
    if (r.Body.size() < 16 || r.Body.size() % 4 != 0) {
      out.Wrong.push_back(at + " of " + std::to_string(r.Body.size()) + " bytes");
      continue;
    }
    // The records of its substream after it, up to the substream's EOF.
    int32_t defColWidth = -1;
    std::vector<int32_t> dbCells;
    int32_t depth = 0;
    for (size_t j = i + 1; j < recs.size(); ++j) {
      if (IsBOFId(recs[j].Id)) ++depth;
      if (recs[j].Id == BIFFID_EOF && depth-- == 0) break;
      if (depth > 0) continue;
      if (recs[j].Id == BIFFID_DEFCOLWIDTH && defColWidth < 0) defColWidth = recs[j].Pos;
      if (recs[j].Id == BIFFID_DBCELL) dbCells.push_back(recs[j].Pos);
    }
    const auto check = [&](size_t AAt, int32_t AWant, const std::string& AWhat) {
      ++out.Positions;
      const uint32_t pos = Le32At(r.Body, AAt);
      if (AWant < 0 || pos != static_cast<uint32_t>(AWant))
        out.Wrong.push_back(at + ": " + AWhat + " is " + std::to_string(pos) + ", not " +
                            (AWant < 0 ? std::string("a record of the sheet") : std::to_string(AWant)));
    };
    check(12, defColWidth, "ibXF (DEFCOLWIDTH)");
    const size_t positions = (r.Body.size() - 16) / 4;
    if (positions != dbCells.size())
      out.Wrong.push_back(at + ": " + std::to_string(positions) + " rgibRw for " +
                          std::to_string(dbCells.size()) + " DBCELLs");
    for (size_t k = 0; k < positions; ++k)
      check(16 + 4 * k, k < dbCells.size() ? dbCells[k] : -1,
            "rgibRw[" + std::to_string(k) + "] (DBCELL " + std::to_string(k) + ")");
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
      if (it->Id == BIFFID_WINDOW2 && depth == 1 && sheet.Window2 < 0 && it->Body.size() >= 2) {
        sheet.Window2 = Le16At(it->Body, 0);
        sheet.Substream.back().second[1] &= ~0x04;
      }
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
