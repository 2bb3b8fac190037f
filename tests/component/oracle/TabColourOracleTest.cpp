// Tab colours set through the component are written as SHEETEXT and shown by
// LibreOffice, which reads that record into its own tab colours: on a new
// workbook and on LibreOffice's fixture; a sheet without a colour has none.

#include "../ComponentTestUtil.h"
#include "LibreOffice.h"
#include "component/XLSWorksheet.h"

#include <filesystem>
#include <set>
#include <unistd.h>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::tabcolour {
namespace {

namespace fs = std::filesystem;

const fs::path kLibreOfficeBook = fs::path(TALLYRA_FIXTURE_DIR) / "biff" / "libreoffice.xls";
const fs::path kFodsSettings =
    fs::path(TALLYRA_SOURCE_DIR) / "tests" / "component" / "oracle" / "fods_settings.py";

struct TCase {
  const char* Name;
  bool New;
};

// Test names say what a case is; gtest need not dump its bytes.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class TabColourOracle : public testing::TestWithParam<TCase> {};

TEST_P(TabColourOracle, LibreOfficeShowsTheTabColours) {
  TALLYRA_NEED_SOFFICE();
  const fs::path dir = fs::temp_directory_path() / ("tallyra-tabcolour-" + std::string(GetParam().Name) +
                                                    "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  test::TCapturingDocument doc;
  if (GetParam().New) {
    doc->SetVersion(TExcelVersion::xvExcel97);
    doc->Add();
    doc->Add();
  } else {
    doc->LoadFromFile(Utf8ToUtf16(kLibreOfficeBook.string()));
  }
  doc->Items(0)->SetTabColor(0xFF0000); // red, palette entry 10
  doc->Items(2)->SetTabColor(0x0000FF); // blue, entry 12
  const fs::path file = dir / "tabs.xls";
  doc->SaveToFile(Utf8ToUtf16(file.string()));
  EXPECT_TRUE(doc.Reports.empty());

  test::LibreOfficeConvert(dir / "profile", "fods", dir, {file}, TALLYRA_SOFFICE);
  const fs::path fods = dir / "tabs.fods";
  ASSERT_TRUE(fs::exists(fods)) << "LibreOffice did not convert " << file;
  int status = 0;
  std::set<std::string> tabs;
  for (const std::string& line :
       test::CommandLines(test::ShellQuote(TALLYRA_PYTHON) + " " + test::ShellQuote(kFodsSettings.string()) +
                              " " + test::ShellQuote(fods.string()),
                          status))
    if (line.starts_with("tabcolor\t")) tabs.insert(line);
  EXPECT_EQ(status, 0);
  const auto name = [&](int32_t AIndex) { return Utf16ToUtf8(doc->Items(AIndex)->Name()); };
  EXPECT_EQ(tabs, (std::set<std::string>{"tabcolor\t" + name(0) + "\tFF0000",
                                         "tabcolor\t" + name(2) + "\t0000FF"}));
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, TabColourOracle,
                         testing::Values(TCase{"NewWorkbook", true}, TCase{"LibreOfficeWorkbook", false}),
                         [](const testing::TestParamInfo<TCase>& AInfo) { return AInfo.param.Name; });

} // namespace
} // namespace tallyra::tabcolour
