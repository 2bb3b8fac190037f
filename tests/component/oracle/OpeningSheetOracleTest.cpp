// The sheet a saved workbook opens on, in gnumeric and in LibreOffice: the
// one the caller made active, whichever of the two asks. They ask different
// records: gnumeric opens the last sheet whose WINDOW2 says it is the one
// shown (fPaged), LibreOffice the active tab of WINDOW1 (made visible if it
// was hidden); a writer that marks every sheet as shown opens on the last
// sheet in gnumeric. Excel's own workbook opens on the same sheet before and
// after a save. Hiding the active sheet hands the window to the next visible
// sheet, or to the one before when none follows.

#include "../ComponentTestUtil.h"
#include "LibreOffice.h"
#include "Spreadsheets.h"
#include "component/XLSWorksheet.h"
#include "tests/FixtureDir.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::openingsheet {
namespace {

namespace fs = std::filesystem;

const fs::path kOpeningSheet =
    fs::path(TALLYRA_SOURCE_DIR) / "tests" / "component" / "oracle" / "opening_sheet.py";

struct TCase {
  const char* Name;
  bool NamesDemo;       // Excel's namesdemo.xls loaded, else a new workbook
  int32_t Sheets;       // the new workbook's sheets
  int32_t Active;       // SetSelectedTab's tab, -1 for none
  int32_t Hidden;       // the sheet hidden after that, -1 for none
  const char* Expected; // nullptr: the sheet the peer opens the loaded file on
};

// Test names say what a case is; gtest need not dump its bytes.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

// The sheet gnumeric opens AFile on.
std::string GnumericOpens(const fs::path& AFile) {
  const auto lines =
      test::RunLines(test::ShellQuote(TALLYRA_PYTHON) + " " + test::ShellQuote(kOpeningSheet.string()) +
                     " gnumeric " + test::ShellQuote(AFile.string()));
  return lines.size() == 1 ? lines[0] : "?";
}

// The sheets LibreOffice opens AFiles on, each converted to xlsx in ADir with
// one run of LibreOffice.
std::vector<std::string> LibreOfficeOpens(const std::vector<fs::path>& AFiles, const fs::path& ADir) {
  test::LibreOfficeConvert(test::LibreOfficeProfile(ADir), "xlsx", ADir, AFiles, TALLYRA_SOFFICE);
  std::vector<std::string> names;
  for (const fs::path& f : AFiles) {
    const fs::path xlsx = ADir / (f.stem().string() + ".xlsx");
    const auto lines = fs::exists(xlsx) ? test::RunLines(test::ShellQuote(TALLYRA_PYTHON) + " " +
                                                         test::ShellQuote(kOpeningSheet.string()) + " xlsx " +
                                                         test::ShellQuote(xlsx.string()))
                                        : std::vector<std::string>{};
    names.push_back(lines.size() == 1 ? lines[0] : "? (no " + xlsx.filename().string() + ")");
  }
  return names;
}

class OpeningSheetOracle : public testing::TestWithParam<TCase> {};

TEST_P(OpeningSheetOracle, GnumericAndLibreOfficeOpenOnTheActiveSheet) {
  TALLYRA_NEED_SOFFICE();
  const TCase& c = GetParam();
  const fs::path dir = fs::temp_directory_path() /
                       ("tallyra-opening-" + std::string(c.Name) + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);

  test::TCapturingDocument doc;
  if (c.NamesDemo) {
    ASSERT_TRUE(fs::exists(test::kXlrdNamesDemo)) << "scripts/setup.sh installs python3-xlrd";
    doc->LoadFromFile(Utf8ToUtf16(test::kXlrdNamesDemo.string()));
  } else {
    doc->SetVersion(TExcelVersion::xvExcel97);
    while (doc->Count() < c.Sheets)
      doc->Add();
  }
  if (c.Active >= 0) doc->SetSelectedTab(c.Active);
  if (c.Hidden >= 0) doc->Items(c.Hidden)->SetVisibility(TXwVisibility::x12vHidden);
  const std::string active = Utf16ToUtf8(doc->Items(doc->SelectedTab())->Name());
  const fs::path file = dir / "saved.xls";
  doc->SaveToFile(Utf8ToUtf16(file.string()));
  EXPECT_TRUE(doc.TakeReports().empty());

  std::string expected = c.Expected ? c.Expected : "";
  std::vector<fs::path> files{file};
  if (!c.Expected) files.push_back(test::kXlrdNamesDemo);
  const std::vector<std::string> libreOffice = LibreOfficeOpens(files, dir);
  if (!c.Expected) {
    // Excel's file opens on its active tab in both peers; the copy must too.
    expected = GnumericOpens(test::kXlrdNamesDemo);
    EXPECT_EQ(libreOffice[1], expected) << "LibreOffice and gnumeric open Excel's file on different sheets";
  }
  EXPECT_EQ(active, expected) << "the component's active tab";
  EXPECT_EQ(GnumericOpens(file), expected) << "gnumeric";
  EXPECT_EQ(libreOffice[0], expected) << "LibreOffice";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, OpeningSheetOracle,
                         testing::Values(TCase{"NewPlain", false, 3, -1, -1, "Sheet1"},
                                         TCase{"NewSecondActive", false, 3, 1, -1, "Sheet2"},
                                         TCase{"NamesDemoPlain", true, 0, -1, -1, nullptr},
                                         TCase{"NamesDemoSecondActive", true, 0, 1, -1, "Sheet2"},
                                         // The next visible sheet takes over; it is not the last,
                                         // which gnumeric opened on when every sheet was marked.
                                         TCase{"NewActiveHidden", false, 4, 1, 1, "Sheet3"},
                                         // No sheet follows: the one before takes over.
                                         TCase{"NewLastActiveHidden", false, 3, 2, 2, "Sheet2"}),
                         [](const testing::TestParamInfo<TCase>& AInfo) { return AInfo.param.Name; });

} // namespace
} // namespace tallyra::openingsheet
