// Workbooks with chart sheets and an Excel 4 macro sheet (which the model
// does not hold, and keeps whole) loaded and saved through the component,
// against independent readers run live: python3-xlrd reads the copy's
// worksheets and cells as it reads the original's, and as our reader reads
// the copy; gnumeric finds the same sheets in the same order, with a chart
// on each chart sheet, and LibreOffice the same sheets in the same order.

#include "../../xls/CompoundTestUtil.h"
#include "../ComponentDump.h"
#include "../ComponentTestUtil.h"
#include "Spreadsheets.h"
#include "tests/FixtureDir.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace tallyra {
namespace {

class KeptSheetsOracle : public testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() / ("tallyra-kept-sheets-" + std::to_string(::getpid()));
    std::filesystem::remove_all(FDir);
    std::filesystem::create_directories(FDir);
    FCopy = FDir / std::filesystem::path(GetParam()).filename();
    test::TCapturingDocument doc;
    doc->LoadFromFile(Utf8ToUtf16((test::kFixtureDir / GetParam()).string()));
    doc->SaveToFile(Utf8ToUtf16(FCopy.string()));
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }

  std::filesystem::path FDir, FCopy;
};

TEST_P(KeptSheetsOracle, XlrdReadsTheWorksheetsOfTheCopyAsOfTheOriginal) {
  const auto xlrd = test::XlrdCells(FCopy);
  EXPECT_EQ(xlrd, test::XlrdCells(test::kFixtureDir / GetParam()));
  // Our reader, which leaves macro sheets out of its dump as xlrd does.
  test::TModelBook back;
  back.ReadFile(Utf8ToUtf16(FCopy.string()));
  EXPECT_EQ(back.Dump(), xlrd);
}

std::vector<std::string> GnumericSheets(const std::filesystem::path& AFile) {
  return test::OracleScriptLines("gnumeric_sheets.py", AFile);
}

TEST_P(KeptSheetsOracle, GnumericFindsTheSameSheetsAndCharts) {
  const auto got = GnumericSheets(FCopy);
  EXPECT_EQ(got, GnumericSheets(test::kFixtureDir / GetParam()));
  if (GetParam() != "robust/macrosheet.xls") {
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const std::string& l) { return l.ends_with("\t1"); }));
  }
}

// The sheet names of LibreOffice's flat document of AFile, in order.
std::vector<std::string> LibreOfficeSheets(const std::filesystem::path& AFile,
                                           const std::filesystem::path& ADir) {
  const std::filesystem::path out = ADir / "lo";
  std::filesystem::create_directories(out);
  test::LibreOfficeConvert(test::LibreOfficeProfile(ADir), "fods", out, {AFile});
  std::filesystem::path fods = out / AFile.filename();
  fods.replace_extension(".fods");
  std::ifstream in(fods);
  EXPECT_TRUE(in) << "LibreOffice did not convert " << AFile;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::regex KTable(R"(<table:table table:name="([^"]*)\")");
  std::vector<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), KTable), end; it != end; ++it)
    names.push_back((*it)[1].str());
  std::filesystem::remove(fods);
  return names;
}

TEST_P(KeptSheetsOracle, LibreOfficeFindsTheSameSheets) {
  TALLYRA_NEED_SOFFICE();
  const std::filesystem::path original = FDir / "original";
  std::filesystem::create_directories(original);
  std::filesystem::copy_file(test::kFixtureDir / GetParam(), original / FCopy.filename());
  const auto want = LibreOfficeSheets(original / FCopy.filename(), FDir);
  EXPECT_GE(want.size(), 2u);
  EXPECT_EQ(LibreOfficeSheets(FCopy, FDir), want);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KeptSheetsOracle,
                         testing::Values("names/chartsheets.xls", "names/chart-names.xls",
                                         "robust/chartsheet.xls", "robust/macrosheet.xls"),
                         [](const auto& AInfo) {
                           std::string n = AInfo.param.substr(AInfo.param.find('/') + 1);
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

} // namespace
} // namespace tallyra
