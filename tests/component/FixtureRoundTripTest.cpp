// Every workbook the reader's tests read, saved through the component and
// loaded again: the copy has the same sheets, cells and names as the file.
// Records the model does not interpret (an embedded chart, say) travel in the
// record storages, so a fault in keeping them shows here as a copy that does
// not load.

#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "FixtureWorkbooks.h"
#include "component/XLSNames.h"
#include "tests/FixtureDir.h"

#include <algorithm>
#include <filesystem>

namespace tallyra {
namespace {

using test::kFixtureDir;

// Sheets, cells with their value and type, and names with their text,
// definition and sheet.
std::vector<std::string> Dump(TXLSDocument& ADoc) {
  std::vector<std::string> lines = test::ComponentDump(ADoc);
  for (int32_t i = 0; i < ADoc.Count(); ++i) {
    TXLSWorksheet& sheet = *ADoc.Items(i);
    sheet.BeginIterate();
    while (sheet.IterateNext()) {
      int32_t col = 0, row = 0;
      sheet.IteratePos(col, row);
      lines.push_back("type\t" + std::to_string(i) + "\t" + std::to_string(row) + "\t" + std::to_string(col) +
                      "\t" + std::to_string(static_cast<int>(sheet.GetCellType(col, row))));
    }
  }
  std::vector<std::u16string> names;
  ADoc.Names().DumpNames(names);
  for (const std::u16string& n : names)
    lines.push_back("name\t" + Utf16ToUtf8(n));
  return lines;
}

class FixtureRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(FixtureRoundTrip, SavedAndLoadedAgainHoldsTheSameSheetsCellsAndNames) {
  test::TCapturingDocument doc;
  const auto in = test::FileStream(kFixtureDir / GetParam());
  doc->LoadFromStream(*in, true);
  // A name local to a chart sheet stays with it: the chart sheet is kept.
  const std::vector<std::string> want = Dump(*doc);
  ASSERT_GT(doc->Count(), 0);

  TMemoryStream saved;
  doc->SaveToStream(saved);
  saved.SetPosition(0);
  test::TCapturingDocument back;
  back->LoadFromStream(saved, true);
  test::ExpectSameLines(want, Dump(*back));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureRoundTrip, testing::ValuesIn(test::FixtureWorkbooks()),
                         test::FixtureCaseName);

} // namespace
} // namespace tallyra
