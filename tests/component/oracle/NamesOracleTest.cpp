// Names that formulas of a written workbook refer to, read by LibreOffice:
// after a name goes, the data validations and conditional formats the file
// held (kept by the writer as it read them) name the names they named
// before, as the cells' formulas do.

#include "../ComponentTestUtil.h"
#include "Spreadsheets.h"

#include <unistd.h>

#include <regex>

namespace tallyra {
namespace {

// The validation conditions, conditional-format conditions and cell formulas
// of a flat ODF spreadsheet, one line each, in document order.
std::vector<std::string> FodsFormulas(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::regex KFormula(R"((table:condition|calcext:value|table:formula)="([^"]*)\")");
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), KFormula), end; it != end; ++it)
    out.push_back((*it)[1].str() + "\t" + (*it)[2].str());
  return out;
}

// LibreOffice's workbook of Gone and Data (tests/fixtures/names/
// validations.xls): Gone's print area stands before ListA and ListB in its
// name list. Gone deleted, the list validation names ListA, the conditional
// format ListB, and so do the formulas.
TEST(NamesOracle, LibreOfficeReadsValidationsAndConditionalFormatsWithTheirNames) {
  const std::string soffice = TALLYRA_SOFFICE;
  if (soffice.empty()) {
    // setup.sh installs it; CI must not pass without it.
    if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
      FAIL() << "soffice is not installed";
    GTEST_SKIP() << "soffice is not installed";
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tallyra_names_oracle_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  test::TCapturingDocument doc;
  doc->LoadFromFile(
      Utf8ToUtf16((std::filesystem::path(TALLYRA_FIXTURE_DIR) / "names/validations.xls").string()));
  doc->Delete(0, 1);
  const std::filesystem::path file = dir / "validations.xls";
  doc->SaveToFile(Utf8ToUtf16(file.string()));
  test::RunLines(test::Soffice(dir) + " --convert-to fods --outdir " + test::ShellQuote(dir.string()) + " " +
                 test::ShellQuote(file.string()));
  const auto got = FodsFormulas(dir / "validations.fods");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(got, (std::vector<std::string>{"table:condition\tof:cell-content-is-in-list(ListA)",
                                           "table:formula\tof:=ListA", "table:formula\tof:=SUM(ListB)",
                                           "calcext:value\tformula-is(SUM(ListB)&gt;5)"}));
}

} // namespace
} // namespace tallyra
