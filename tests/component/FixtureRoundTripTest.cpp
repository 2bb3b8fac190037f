// Every workbook the reader's tests read, saved through the component and
// loaded again: the copy has the same sheets, cells and names as the file.
// Records the model does not interpret (an embedded chart, say) travel in the
// record storages, so a fault in keeping them shows here as a copy that does
// not load.

#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "component/XLSNames.h"
#include "tests/FixtureDir.h"

#include <algorithm>
#include <filesystem>

namespace tallyra {
namespace {

using test::kFixtureDir;

// Workbooks of older versions, which the component reads but writes only as
// Excel 97 workbooks it made itself.
const std::vector<std::string> KNotExcel97 = {"names/chartsheets-excel95.xls", "names/names-refs-excel95.xls",
                                              "robust/excel3.xls", "robust/excel4.xls",
                                              "robust/excel5-names.xls"};

// Each Excel 97 workbook of the reader's fixture folders, as
// "folder/name.xls". None of them is broken on purpose: the reader reads each
// whole (defects.xls with warnings). The compound-document corpus
// (cfb/corpus) holds streams, not workbooks.
std::vector<std::string> FixtureWorkbooks() {
  std::vector<std::string> files;
  for (const char* folder : {"biff", "cfb", "names", "robust", "rstring", "settings"})
    for (const auto& e : std::filesystem::directory_iterator(kFixtureDir / folder)) {
      const std::string file = std::string(folder) + "/" + e.path().filename().string();
      if (e.is_regular_file() && e.path().extension() == ".xls" &&
          std::find(KNotExcel97.begin(), KNotExcel97.end(), file) == KNotExcel97.end())
        files.push_back(file);
    }
  std::sort(files.begin(), files.end());
  return files;
}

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

std::string CaseName(const testing::TestParamInfo<std::string>& AInfo) {
  std::string n = AInfo.param.substr(0, AInfo.param.size() - 4);
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureRoundTrip, testing::ValuesIn(FixtureWorkbooks()), CaseName);

} // namespace
} // namespace tallyra
