// A worksheet with an embedded chart saved through the component, against
// python3-xlrd run live. LibreOffice's workbook (tests/fixtures/robust) has a
// line chart, whose substream holds MARKERFORMAT, inside its first worksheet
// and a second worksheet after it. Loaded and saved, xlrd reads the copy's
// sheets and cells as it read the file, and the component reads the copy as
// xlrd does.

#include "../../xls/CompoundTestUtil.h"
#include "../ComponentDump.h"
#include "../ComponentTestUtil.h"

#include <unistd.h>

#include <filesystem>

namespace tallyra {
namespace {

const std::filesystem::path KRobust = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "robust";

// xlrd_dump.py's cells section of AFile; xlrd's warnings are dropped.
std::vector<std::string> XlrdDump(const std::filesystem::path& AFile) {
  const auto script = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff" / "xlrd_dump.py";
  int status = 0;
  auto lines = test::CommandLines(test::ShellQuote(TALLYRA_PYTHON) + " " + test::ShellQuote(script.string()) +
                                      " " + test::ShellQuote(AFile.string()) + " 2>/dev/null",
                                  status);
  EXPECT_EQ(status, 0) << "xlrd could not read " << AFile;
  return lines;
}

TEST(EmbeddedChartOracle, ASavedWorksheetWithAChartReadsInXlrdAsTheFile) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((KRobust / "libreoffice-chart.xls").string()));
  const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                     ("tallyra-embedded-chart-" + std::to_string(::getpid()) + ".xls");
  doc->SaveToFile(Utf8ToUtf16(copy.string()));
  const auto xlrd = XlrdDump(copy);
  test::TCapturingDocument back;
  back->LoadFromFile(Utf8ToUtf16(copy.string()));
  std::filesystem::remove(copy);
  EXPECT_EQ(xlrd, test::ReadDumpLines(KRobust / "libreoffice-chart.xlrd.txt"));
  EXPECT_EQ(test::ComponentDump(*back), xlrd);
}

} // namespace
} // namespace tallyra
