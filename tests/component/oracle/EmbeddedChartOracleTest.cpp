// A worksheet with an embedded chart saved through the component, against
// python3-xlrd run live. LibreOffice's workbook (tests/fixtures/robust) has a
// line chart, whose substream holds MARKERFORMAT, inside its first worksheet
// and a second worksheet after it. Loaded and saved, xlrd reads the copy's
// sheets and cells as it read the file, and the component reads the copy as
// xlrd does.

#include "../../xls/CompoundTestUtil.h"
#include "../ComponentDump.h"
#include "../ComponentTestUtil.h"
#include "Spreadsheets.h"

#include <unistd.h>

#include <filesystem>

namespace tallyra {
namespace {

const std::filesystem::path KRobust = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "robust";

TEST(EmbeddedChartOracle, ASavedWorksheetWithAChartReadsInXlrdAsTheFile) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((KRobust / "libreoffice-chart.xls").string()));
  const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                     ("tallyra-embedded-chart-" + std::to_string(::getpid()) + ".xls");
  doc->SaveToFile(Utf8ToUtf16(copy.string()));
  const auto xlrd = test::XlrdCells(copy);
  test::TCapturingDocument back;
  back->LoadFromFile(Utf8ToUtf16(copy.string()));
  std::filesystem::remove(copy);
  EXPECT_EQ(xlrd, test::ReadDumpLines(KRobust / "libreoffice-chart.xlrd.txt"));
  EXPECT_EQ(test::ComponentDump(*back), xlrd);
}

} // namespace
} // namespace tallyra
