#pragma once
// The sheets of a workbook stream as the file holds them: its BOUNDSHEET
// entries in order, each with the substream its entry points at, from the
// BOF through the substream's own EOF.

#include "WriterTestUtil.h"

#include "xls/BIFFIds.h"
#include "xls/CompoundFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tallyra::test {

struct TFileSheet {
  std::string Name;
  uint8_t Hidden = 0;
  uint8_t Kind = 0; // BOUNDSHEET dt: 0 worksheet, 1 macro sheet, 2 chart sheet
  std::vector<std::pair<uint16_t, TBytes>> Substream;
};

// A BOUNDSHEET's name (cch, option byte, characters), as UTF-8.
inline std::string BoundsheetName(const TBytes& ABody) {
  const size_t cch = ABody.at(6);
  const bool wide = ABody.at(7) & 0x01;
  std::u16string name;
  for (size_t i = 0; i < cch; ++i)
    name.push_back(wide ? char16_t(Le16At(ABody, 8 + 2 * i)) : char16_t(ABody.at(8 + i)));
  return Utf16ToUtf8(name);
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
