// A row's height as the component reads it is the height python3-xlrd shows
// after the save: for a row of a height of its own, for a row set to the
// sheet's default (which stays without one), and for a row without one,
// which has the sheet's default row height, on a sheet whose default is
// Excel 97's 255 twips and on one whose default is 400.

#include "../ComponentTestUtil.h"
#include "Spreadsheets.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSWorksheet.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::row_heights_oracle {
namespace {

namespace fs = std::filesystem;

TEST(RowHeightsOracle, EachRowReadsTheHeightXlrdShowsAfterTheSave) {
  const fs::path file =
      fs::temp_directory_path() / ("tallyra-row-heights-" + std::to_string(::getpid()) + ".xls");
  for (const int32_t sheetDefault : {0, 400}) {
    SCOPED_TRACE(sheetDefault);
    test::TCapturingDocument doc;
    doc->SetVersion(TExcelVersion::xvExcel97);
    TXLSWorksheet& sheet = *doc->Items(0);
    if (sheetDefault) sheet.SetDefaultRowHeight(sheetDefault);
    sheet.SetAsFloat(0, 1, 1);             // a row made for a cell
    sheet.Rows().Items(3)->SetHeight(300); // 15 points, of its own
    sheet.Rows().Items(4)->SetHeight(sheet.DefaultRowHeight());
    sheet.Rows().Items(5)->SetHeightPt(20);
    doc->SaveToFile(Utf8ToUtf16(file.string()));
    std::vector<std::string> rows, want;
    for (int32_t r = 0; r <= 6; ++r) {
      rows.push_back(std::to_string(r));
      want.push_back("row\t" + std::to_string(r) + "\t" + std::to_string(sheet.Rows().Items(r)->Height()));
    }
    EXPECT_EQ(test::OracleScriptLines("xlrd_row_heights.py", file, rows), want);
    EXPECT_TRUE(doc.TakeReports().empty());
  }
  fs::remove(file);
}

} // namespace
} // namespace tallyra::row_heights_oracle
