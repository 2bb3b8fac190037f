// Records a load and save keeps as the file held them, against independent
// readers run live: hyperlinks with a location (a place in the workbook, a
// URL's anchor, a cell of another workbook) and tooltips read by
// python3-xlrd as in the file; data tables read by gnumeric's ssconvert
// without its warnings about TABLE records out of place; comments and
// charts after the cells, with the cells read by xlrd as in the file. The
// fixtures are LibreOffice's and gnumeric's (tests/fixtures/hyperlinks and
// tests/fixtures/order); their committed xlrd dumps are still xlrd's.

#include "../../xls/CompoundTestUtil.h"
#include "../ComponentDump.h"
#include "../ComponentTestUtil.h"
#include "../HyperlinkDump.h"
#include "Spreadsheets.h"
#include "tests/FixtureDir.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace tallyra {
namespace {

const std::filesystem::path KScript = test::kFixtureDir / "biff" / "xlrd_dump.py";

// A folder of its own for one test, removed with it.
struct TTempDir {
  std::filesystem::path Path;
  explicit TTempDir(const std::string& AName)
      : Path(std::filesystem::temp_directory_path() /
             ("tallyra-" + AName + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
  }
  ~TTempDir() { std::filesystem::remove_all(Path); }
};

// AFile loaded and saved through the component as AInto.
void LoadAndSave(const std::filesystem::path& AFile, const std::filesystem::path& AInto) {
  test::TCapturingDocument doc;
  doc->LoadFromStream(*test::FileStream(AFile), true);
  doc->SaveToFile(Utf8ToUtf16(AInto.string()));
  EXPECT_TRUE(doc.Reports.empty());
}

std::vector<std::string> XlrdExtra(const std::filesystem::path& AFile) {
  int status = 0;
  auto lines =
      test::CommandLines(test::ShellQuote(TALLYRA_PYTHON) + " " + test::ShellQuote(KScript.string()) +
                             " --extra " + test::ShellQuote(AFile.string()) + " 2>/dev/null",
                         status);
  EXPECT_EQ(status, 0) << "xlrd could not read " << AFile;
  return lines;
}

TEST(KeptRecordsOracle, TheCommittedDumpsAreXlrds) {
  for (const char* folder : {"hyperlinks", "order"}) {
    SCOPED_TRACE(folder);
    test::RunLines(test::ShellQuote(TALLYRA_PYTHON) + " " + test::ShellQuote(KScript.string()) + " --check " +
                   test::ShellQuote((test::kFixtureDir / folder).string()));
  }
}

class KeptHyperlinksOracle : public testing::TestWithParam<std::string> {};

// xlrd's url_or_path, desc, textmark and quicktip of every link: as in the
// file, with no tooltip added.
TEST_P(KeptHyperlinksOracle, XlrdReadsTheSavedLinksAsTheFiles) {
  const TTempDir dir("kept-links");
  const std::filesystem::path file = test::kFixtureDir / "hyperlinks" / (GetParam() + ".xls");
  const std::filesystem::path copy = dir.Path / "copy.xls";
  LoadAndSave(file, copy);
  const auto want = test::HyperlinkLines(XlrdExtra(file));
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(test::HyperlinkLines(XlrdExtra(copy)), want);
  EXPECT_EQ(test::XlrdCells(copy), test::XlrdCells(file));
  test::TCapturingDocument back;
  back->LoadFromFile(Utf8ToUtf16(copy.string()));
  EXPECT_EQ(test::HyperlinkDump(*back), want);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KeptHyperlinksOracle,
                         testing::Values("libreoffice-links", "gnumeric-links"),
                         [](const testing::TestParamInfo<std::string>& AInfo) {
                           std::string name = AInfo.param;
                           std::erase(name, '-');
                           return name;
                         });

// gnumeric's reading of AFile: its messages (it warns on standard error)
// and each sheet as CSV, in ADir.
std::vector<std::string> GnumericReads(const std::filesystem::path& AFile, const std::filesystem::path& ADir,
                                       std::vector<test::TCsvSheet>& ASheets, size_t ACount) {
  std::filesystem::create_directories(ADir);
  int status = 0;
  std::vector<std::string> messages =
      test::CommandLines("ssconvert -S " + test::ShellQuote(AFile.string()) + " " +
                             test::ShellQuote((ADir / "sheet%n.csv").string()) + " 2>&1 >/dev/null",
                         status);
  EXPECT_EQ(status, 0) << AFile;
  std::erase_if(messages, [](const std::string& ALine) { return ALine.empty(); });
  for (size_t i = 0; i < ACount; ++i)
    ASheets.push_back(test::ReadCsv(ADir / ("sheet" + std::to_string(i) + ".csv")));
  return messages;
}

struct TKeptOrderCase {
  const char* Name;
  const char* File; // below tests/fixtures, without ".xls"
  size_t Sheets;
  // gnumeric recalculates a formula the file marks fAlwaysCalc, which the
  // writer does not keep: a file with such formulas shows other values.
  bool SameShown = true;
};

void PrintTo(const TKeptOrderCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class KeptOrderOracle : public testing::TestWithParam<TKeptOrderCase> {};

// gnumeric reads the saved copy without a message and shows what it shows of
// the file; xlrd reads its cells as the file's, and so does our reader.
TEST_P(KeptOrderOracle, GnumericAndXlrdReadTheSavedCopyAsTheFile) {
  const TKeptOrderCase& c = GetParam();
  const TTempDir dir(std::string("kept-order-") + c.Name);
  const std::filesystem::path file = test::kFixtureDir / (std::string(c.File) + ".xls");
  const std::filesystem::path copy = dir.Path / "copy.xls";
  LoadAndSave(file, copy);

  std::vector<test::TCsvSheet> want, have;
  EXPECT_EQ(GnumericReads(file, dir.Path / "file", want, c.Sheets), std::vector<std::string>{});
  EXPECT_EQ(GnumericReads(copy, dir.Path / "copy", have, c.Sheets), std::vector<std::string>{});
  if (c.SameShown) {
    EXPECT_EQ(have, want);
  }

  const auto cells = test::XlrdCells(copy);
  EXPECT_EQ(cells, test::ReadDumpLines(test::kFixtureDir / (std::string(c.File) + ".xlrd.txt")));
  test::TCapturingDocument back;
  back->LoadFromFile(Utf8ToUtf16(copy.string()));
  EXPECT_EQ(test::ComponentDump(*back), cells);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, KeptOrderOracle,
    testing::Values(TKeptOrderCase{"GnumericDataTables", "order/gnumeric-datatable", 1},
                    // Hand-built: the formulas of the table's cells are marked fAlwaysCalc.
                    TKeptOrderCase{"DataTableWithTextResults", "robust/datatable", 1, false},
                    TKeptOrderCase{"LibreOfficeDrawings", "order/libreoffice-drawings", 3}),
    [](const testing::TestParamInfo<TKeptOrderCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
} // namespace tallyra
