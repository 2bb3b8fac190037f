// A sheet's view set through the component and saved, read by python3-xlrd
// run live: the hidden states of the sheets (BOUNDSHEET), the one sheet
// selected after the active tab changed (WINDOW2 fSelected) and the zoom
// Excel opens a sheet with (SCL), agreeing with WINDOW2's.

#include "../ComponentTestUtil.h"
#include "Spreadsheets.h"

#include <unistd.h>

#include <filesystem>

namespace tallyra {
namespace {

TEST(SheetViewOracle, XlrdReadsTheStatesTheSelectionAndTheZoom) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tallyra-sheet-view-" + std::to_string(::getpid()) + ".xls");
  test::TCapturingDocument doc;
  doc->SetVersion(TExcelVersion::xvExcel97);
  while (doc->Count() < 4)
    doc->Add();
  doc->Items(0)->SetZoom(150);
  doc->Items(1)->SetVisibility(TXwVisibility::x12vHidden);
  doc->Items(2)->SetVisibility(TXwVisibility::x12vVeryHidden);
  doc->Items(3)->SetZoom(75);
  doc->Items(3)->SetZoomPreview(80);
  doc->SetSelectedTab(3);
  doc->SaveToFile(Utf8ToUtf16(file.string()));
  const auto lines = test::RunLines(test::ShellQuote(TALLYRA_PYTHON) + " " +
                                    test::ShellQuote((std::filesystem::path(TALLYRA_SOURCE_DIR) / "tests" /
                                                      "component" / "oracle" / "xlrd_sheet_view.py")
                                                         .string()) +
                                    " " + test::ShellQuote(file.string()));
  std::filesystem::remove(file);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "sheet\tSheet1\tvisibility=0\tselected=0\tscl=150\tnormal=150\tpreview=0",
                       "sheet\tSheet2\tvisibility=1\tselected=0\tscl=none\tnormal=0\tpreview=0",
                       "sheet\tSheet3\tvisibility=2\tselected=0\tscl=none\tnormal=0\tpreview=0",
                       "sheet\tSheet4\tvisibility=0\tselected=1\tscl=75\tnormal=75\tpreview=80",
                   }));
  EXPECT_TRUE(doc.TakeReports().empty());
}

} // namespace
} // namespace tallyra
