// A row's own settings (a height, a hidden state, an outline level with a
// collapse, a format) stay when its last cell goes, by every edit that can
// take it: as a spreadsheet program keeps them when a row's cells are
// cleared. A row whose header holds nothing of its own goes with its last
// cell and is saved without a ROW. The settings are read before the save,
// from the save (its ROW records) and after a reload.

#include "RowSettingsKept.h"
#include "ComponentTestUtil.h"
#include "RowRecords.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSWorksheet.h"

#include <string>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::row_settings_kept {
namespace {

using test::KeptRow;
using test::KeptRowRoads;
using test::KeptRows;
using test::RowView;

TEST(RowSettingsKept, WhenTheRowsLastCellGoesByAnyEdit) {
  for (const auto& road : KeptRowRoads()) {
    SCOPED_TRACE(road.Name);
    test::TCapturingDocument doc;
    doc->SetVersion(TExcelVersion::xvExcel97);
    doc->Add(); // a second sheet for the moves to another sheet
    TXLSWorksheet& sheet = *doc->Items(0);
    std::vector<std::string> want;
    for (const KeptRow& k : KeptRows()) {
      sheet.SetAsFloat(0, k.Row, k.Row);
      k.Make(sheet);
      want.push_back(RowView(sheet, k.Row));
    }
    for (const KeptRow& k : KeptRows())
      road.Edit(*doc, sheet, k.Row);

    const TBytes saved = test::SavedWorkbookStream(*doc);
    const auto records = test::RowRecords(saved);
    test::TCapturingDocument back;
    test::LoadFromBytes(*back, test::CompoundOf(saved));
    for (size_t i = 0; i < KeptRows().size(); ++i) {
      const KeptRow& k = KeptRows()[i];
      SCOPED_TRACE(k.Name);
      ASSERT_FALSE(sheet.FindCell(0, k.Row)) << "the edit took the row's cell";
      EXPECT_EQ(RowView(sheet, k.Row), want[i]);
      EXPECT_EQ(RowView(*back->Items(0), k.Row), want[i]) << "after a reload";
      EXPECT_EQ(records.count(k.Row), k.OfItsOwn ? 1u : 0u) << "a ROW in the save";
    }
  }
}

// A row's own settings stay however many of its cells go, while dropping
// whole rows still drops them.
TEST(RowSettingsKept, UntilTheRowItselfIsDropped) {
  test::TCapturingDocument doc;
  doc->SetVersion(TExcelVersion::xvExcel97);
  TXLSWorksheet& sheet = *doc->Items(0);
  for (const int32_t r : {2, 3, 4}) {
    sheet.SetAsFloat(0, r, 1);
    sheet.SetAsFloat(5, r, 2);
    sheet.Rows().Items(r)->SetHeight(600);
  }
  sheet.CelarCells(0, 2, 5, 4);
  for (const int32_t r : {2, 3, 4})
    EXPECT_EQ(sheet.Rows().Items(r)->Height(), 600);
  sheet.ClearRows(2, 2);
  sheet.DeleteCells(0, 3, XLS_MAXCOL, 3, XLS_DELETE_ALL);
  sheet.DeleteRows(4, 4);
  for (const int32_t r : {2, 3, 4})
    EXPECT_EQ(sheet.Rows().Items(r)->Height(), sheet.DefaultRowHeight()) << "row " << r;
  EXPECT_TRUE(test::RowRecords(test::SavedWorkbookStream(*doc)).empty());
}

} // namespace
} // namespace tallyra::row_settings_kept
