// Names that formulas of a written workbook refer to, read by LibreOffice:
// after a name goes, the data validations and conditional formats the file
// held (kept by the writer as it read them) name the names they named
// before, as the cells' formulas do.

#include "../ComponentTestUtil.h"
#include "Spreadsheets.h"
#include "tests/FixtureDir.h"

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

// The defined names of a flat ODF spreadsheet, one line each: the name and
// its range or expression.
std::vector<std::string> FodsNames(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::regex KName(
      R"re(<table:named-(?:range|expression) table:name="([^"]*)"[^>]*?table:(?:cell-range-address|expression)="([^"]*)")re");
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), KName), end; it != end; ++it)
    out.push_back((*it)[1].str() + "\t" + (*it)[2].str());
  return out;
}

// A folder of its own for one test's files and LibreOffice's profile.
struct TScratchDir {
  explicit TScratchDir(const char* AName)
      : Path(std::filesystem::temp_directory_path() /
             (std::string(AName) + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
  }
  ~TScratchDir() { std::filesystem::remove_all(Path); }
  const std::filesystem::path Path;
};

// AFile converted by LibreOffice to a flat ODF spreadsheet in ADir.
std::filesystem::path LibreOfficeFods(const std::filesystem::path& AFile, const std::filesystem::path& ADir) {
  test::LibreOfficeConvert(test::LibreOfficeProfile(ADir), "fods", ADir, {AFile});
  return ADir / (AFile.stem().string() + ".fods");
}

// Excel's namesdemo.xls (python3-xlrd's sample) with its first name, A1Z10,
// deleted: LibreOffice reads every formula of the copy as in the file, and
// every other name with the definition it had. Sheet3!A6, ='Dec'!Profit,
// holds a label token before its PtgName, and read ='Dec'!rectangle1 when the
// name walk stopped at that token.
TEST(NamesOracle, LibreOfficeReadsExcelsFormulasWithTheirNamesWhenANameGoes) {
  TALLYRA_NEED_SOFFICE();
  ASSERT_TRUE(std::filesystem::exists(test::kXlrdNamesDemo)) << "scripts/setup.sh installs python3-xlrd";
  const TScratchDir original("tallyra_namesdemo_original"), copy("tallyra_namesdemo_copy");
  const std::filesystem::path source = LibreOfficeFods(test::kXlrdNamesDemo, original.Path);
  std::vector<std::string> names = FodsNames(source);
  const auto gone =
      std::find_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("A1Z10\t"); });
  ASSERT_NE(gone, names.end());
  names.erase(gone);
  const std::vector<std::string> formulas = FodsFormulas(source);
  ASSERT_NE(std::find(formulas.begin(), formulas.end(), "table:formula\tof:=&apos;Dec&apos;!Profit"),
            formulas.end());

  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(test::kXlrdNamesDemo.string()));
  doc->Names().Delete(u"A1Z10");
  const std::filesystem::path file = copy.Path / "namesdemo.xls";
  doc->SaveToFile(Utf8ToUtf16(file.string()));
  const std::filesystem::path saved = LibreOfficeFods(file, copy.Path);
  EXPECT_EQ(FodsFormulas(saved), formulas);
  EXPECT_EQ(FodsNames(saved), names);
}

// LibreOffice's arrays.xls (tests/fixtures/names) loaded and saved:
// LibreOffice reads the names n_array (the texts "A", "CC", "BBB") and n_nums
// ({1,2;3,4}) as in the file, and shows =INDEX(n_array;1) as A and
// =SUM(n_nums) as 10; gnumeric shows the copy as it shows the file. Without
// the constants' values after the tokens LibreOffice read n_array as {} and
// A1 as empty.
TEST(NamesOracle, NamesOfArrayConstantsReadAsInTheFile) {
  TALLYRA_NEED_SOFFICE();
  const TScratchDir original("tallyra_arrays_original"), copy("tallyra_arrays_copy");
  const std::filesystem::path fixture = original.Path / "arrays.xls";
  std::filesystem::copy_file(std::filesystem::path(TALLYRA_FIXTURE_DIR) / "names/arrays.xls", fixture);
  const std::vector<std::string> names = FodsNames(LibreOfficeFods(fixture, original.Path));
  ASSERT_EQ(names, (std::vector<std::string>{"Before\t$Data.$D$1",
                                             "n_array\t{&quot;A&quot;;&quot;CC&quot;;&quot;BBB&quot;}",
                                             "n_nums\t{1;2|3;4}"}));
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(fixture.string()));
  const std::filesystem::path file = copy.Path / "arrays.xls";
  doc->SaveToFile(Utf8ToUtf16(file.string()));
  EXPECT_EQ(FodsNames(LibreOfficeFods(file, copy.Path)), names);
  EXPECT_EQ(test::LibreOfficeCsv(file, {"Data"}).at("Data"), (test::TCsvSheet{{"A", "10", "7", "7"}}));
  EXPECT_EQ(test::GnumericCsv(file, {"Data"}), test::GnumericCsv(fixture, {"Data"}));
}

// LibreOffice's workbook of Gone and Data (tests/fixtures/names/
// validations.xls): Gone's print area stands before ListA and ListB in its
// name list. Gone deleted, the list validation names ListA, the conditional
// format ListB, and so do the formulas.
TEST(NamesOracle, LibreOfficeReadsValidationsAndConditionalFormatsWithTheirNames) {
  TALLYRA_NEED_SOFFICE();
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
  test::LibreOfficeConvert(test::LibreOfficeProfile(dir), "fods", dir, {file});
  const auto got = FodsFormulas(dir / "validations.fods");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(got, (std::vector<std::string>{"table:condition\tof:cell-content-is-in-list(ListA)",
                                           "table:formula\tof:=ListA", "table:formula\tof:=SUM(ListB)",
                                           "calcext:value\tformula-is(SUM(ListB)&gt;5)"}));
}

} // namespace
} // namespace tallyra
