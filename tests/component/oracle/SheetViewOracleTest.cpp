// A sheet's view set through the component and saved, read by python3-xlrd
// run live: the hidden states of the sheets (BOUNDSHEET), the one sheet
// selected after the active tab changed (WINDOW2 fSelected) and the zoom
// Excel opens a sheet with (SCL), agreeing with WINDOW2's; and the zoom the
// component reads of a sheet whose SCL and WINDOW2 disagree, which is the
// one xlrd reads for the view the sheet shows.

#include "../ComponentTestUtil.h"
#include "../ZoomedWorkbooks.h"
#include "Spreadsheets.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tallyra {
namespace {

// xlrd_sheet_view.py over AFile: one line per sheet.
std::vector<std::string> XlrdSheetView(const std::filesystem::path& AFile) {
  return test::OracleScriptLines("xlrd_sheet_view.py", AFile);
}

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
  const auto lines = XlrdSheetView(file);
  std::filesystem::remove(file);
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "sheet\tSheet1\tvisibility=0\tselected=0\tscl=150\tnormal=150\tpreview=0\tshown=normal\tzoom=150"
          "\tother=60",
          "sheet\tSheet2\tvisibility=1\tselected=0\tscl=none\tnormal=0\tpreview=0\tshown=normal\tzoom=100"
          "\tother=60",
          "sheet\tSheet3\tvisibility=2\tselected=0\tscl=none\tnormal=0\tpreview=0\tshown=normal\tzoom=100"
          "\tother=60",
          "sheet\tSheet4\tvisibility=0\tselected=1\tscl=75\tnormal=75\tpreview=80\tshown=normal\tzoom=75"
          "\tother=80",
      }));
  EXPECT_TRUE(doc.TakeReports().empty());
}

// The sheet opens with the zoom of the view it shows: the component reads
// the one xlrd reads there, on a sheet whose SCL and WINDOW2 disagree or
// whose WINDOW2 holds a zoom outside 10..400. xlrd reads the plain save,
// which holds both records as the case has them. (The other view's zoom is
// WINDOW2's, as Excel keeps it for a switch of views; the page-break
// preview's, when the sheet shows the normal view and WINDOW2 holds the
// preview's default 0 or a zoom of 10..400, is the one xlrd reads too.)
TEST(SheetViewOracle, TheShownViewsZoomIsTheOneXlrdReads) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tallyra-shown-zoom-" + std::to_string(::getpid()) + ".xls");
  for (const test::TZoomCase& c : test::ZoomCases()) {
    SCOPED_TRACE(c.Name);
    const TBytes bytes = test::ZoomCaseWorkbook(c);
    test::TCapturingDocument doc;
    TPointerMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    doc->LoadFromStream(in, true);
    const TXLSWorksheet& sheet = *doc->Items(0);
    const int32_t zoom = c.Preview ? sheet.ZoomPreview() : sheet.Zoom();
    doc->SaveToFile(Utf8ToUtf16(file.string()));
    const auto lines = XlrdSheetView(file);
    ASSERT_EQ(lines.size(), 2u) << lines.at(0);
    const std::string scl = c.Scl ? std::to_string(c.Scl->first * 100 / c.Scl->second) : "none";
    const std::string shown = "sheet\tOne\tvisibility=0\tselected=1\tscl=" + scl +
                              "\tnormal=" + std::to_string(c.Normal) + "\tpreview=" + std::to_string(c.Slv) +
                              "\tshown=" + (c.Preview ? "preview" : "normal") +
                              "\tzoom=" + std::to_string(zoom) + "\tother=";
    EXPECT_EQ(lines[0].substr(0, shown.size()), shown);
    if (!c.Preview && (c.Slv == 0 || (c.Slv >= 10 && c.Slv <= 400))) {
      EXPECT_EQ(lines[0], shown + std::to_string(sheet.ZoomPreview()));
    }
    EXPECT_TRUE(doc.TakeReports().empty());
  }
  std::filesystem::remove(file);
}

} // namespace
} // namespace tallyra
