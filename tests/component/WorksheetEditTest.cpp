// The worksheet's structure edits case by case: deleting with its options,
// inserting with format carry-over, copying and moving (overlapping places
// included), merging, sorting, outline groups, panes, the sheet limits of an
// Excel 97 workbook, and the smaller tests and fillers. Every case ends with
// the audit of format and string uses.

#include "ComponentTestUtil.h"
#include "StructureModel.h"
#include "workbook/StyleAudit.h"
#include "workbook/XFEditor.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

namespace tallyra {
namespace {

using test::DumpCells;

// Fixture that edits the first sheet of one document. The constructor makes a bold XF and gives
// the test one use of it. Audit then checks, after each edit, that the stored use counts of XFs
// and of the string table match the holders it can find.
class WorksheetEditTest : public ::testing::Test {
protected:
  WorksheetEditTest() {
    TXwXFEditor& editor = Styles().XFEditor();
    // BeginEdit(nullptr) starts a new format; the XF returned by EndEdit gives the index that Fill
    // and the cases use as Bold, shown as #1 in dumps.
    editor.BeginEdit(nullptr);
    editor.SetFontStyle(TXwFontStyles{TXwFontStyle::xfsBold});
    Bold = editor.EndEdit()->Index();
    editor.UseStyle(Bold); // the test's own use keeps it
  }

  TXLSWorksheet& Sheet() { return *Doc->Items(0); }
  TXLSCellMMU& Cells() { return Sheet().MMUCells(); }
  TXwDataStyleSheet& Styles() { return Doc->Manager().StyleSheet(); }
  // Counts as holders every cell on every sheet, every styled column run, the fixture's bold use
  // and the uses the reader kept. AuditStyleUses compares these with the stored counts and returns
  // a line for each XF that disagrees, such as XF n counts u uses, holders h, so an empty result
  // means they agree.
  std::vector<std::string> Audit() {
    TXwUseCensus census;
    for (int32_t i = 0; i < Doc->Count(); ++i) {
      census.AddCells(Doc->Items(i)->MMUCells());
      // Null runs and runs without a style hold no XF and are skipped.
      for (const auto& run : Doc->Items(i)->XwSheet().Columns())
        if (run && run->Style) census.AddXF(run->Style->Index());
    }
    census.AddXF(Bold);
    for (const auto& [xf, uses] : ReaderUses)
      census.AddXF(xf, uses);
    return AuditStyleUses(Styles(), &Doc->Manager().SST(), census);
  }
  std::string Merged() {
    // Lists the merged areas in A1 notation, joined by single spaces, in the list's order.
    std::string text;
    for (const auto& area : Sheet().XwSheet().MergedCells())
      text += (text.empty() ? "" : " ") + Utf16ToUtf8(area->AsString());
    return text;
  }
  // A1=1, B1=2#bold, A2='x', B3=TRUE.
  void Fill() {
    // The store calls take column, row, XF index and then the value, so (1, 0, Bold, 2) writes B1.
    Cells().StoreFloat(0, 0, 0, 1);
    Cells().StoreFloat(1, 0, Bold, 2);
    Cells().StoreString(0, 1, 0, u"x");
    Cells().StoreBoolean(1, 2, 0, true);
  }
  // Loads a workbook written by xlwt, so the component is in Excel 97 mode.
  void MakeExcel97() {
    Doc->LoadFromFile(
        Utf8ToUtf16((std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff" / "xlwt-empty.xls").string()));
    ASSERT_NE(Doc->BIFF(), nullptr);
    // Bold now names the loaded file's first XF, and the test gives it one use, as the constructor
    // did for the bold format.
    Styles().XFEditor().UseStyle(Bold = Styles().XFs().Items(0)->Index());
    // The reader keeps one use of every format it read.
    for (const std::string& line : Audit()) {
      // Right after loading, each audit line is an XF the reader holds uses of. The count minus
      // the holders found is what the reader keeps, and it is recorded so that later audits count
      // it as held.
      int32_t xf = 0, uses = 0, holders = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "XF %d counts %d uses, holders %d", &xf, &uses, &holders), 3)
          << line;
      ReaderUses[xf] = uses - holders;
    }
    // With the reader's uses recorded, the audit must be empty before any edit.
    ASSERT_EQ(Audit(), std::vector<std::string>{});
  }

  test::TCapturingDocument Doc;
  // Index of the XF the test holds one use of; MakeExcel97 reassigns it.
  int32_t Bold = 0;
  // Per XF, the uses kept by the reader of a loaded file, added to every census.
  std::map<int32_t, int32_t> ReaderUses;
};

// --- Deleting and clearing ------------------------------------------------------------------------

TEST_F(WorksheetEditTest, DeleteOptionsDecideWhatACellKeeps) {
  const TXLSDeleteOptions values{TXLSDeleteOption::xdoCellValues}, formats{TXLSDeleteOption::xdoFormats};
  const TXLSDeleteOptions comments{TXLSDeleteOption::xdoComments};
  struct TCase {
    const char* Name;
    std::function<void(TXLSWorksheet&)> Edit;
    const char* Want;
  };
  // DeleteCells takes the corners (column, row, column, row). In the wants, _ is a blank cell and
  // #1 the bold XF. Values alone drop A1 but leave B1 as a bold blank, because its format remains.
  // A range over all 16384 columns deletes the rows even when only comments are asked for.
  const TCase cases[] = {
      {"values and formats remove the cells",
       [&](TXLSWorksheet& S) { S.DeleteCells(0, 0, 1, 1, XLS_DELETE_ALL); }, "B3=TRUE"},
      {"values alone leave formatted blanks", [&](TXLSWorksheet& S) { S.DeleteCells(0, 0, 1, 1, values); },
       "B1=_#1 B3=TRUE"},
      {"formats alone leave the values", [&](TXLSWorksheet& S) { S.DeleteCells(0, 0, 1, 1, formats); },
       "A1=1 B1=2 A2='x' B3=TRUE"},
      {"a formatted blank goes with its format",
       [&](TXLSWorksheet& S) {
         // The value goes first, leaving a bold blank; deleting formats then removes that blank,
         // which holds nothing but its format.
         S.DeleteCell(1, 0, values);
         S.DeleteCell(1, 0, formats);
       },
       "A1=1 A2='x' B3=TRUE"},
      {"whole rows go whatever the options",
       [&](TXLSWorksheet& S) { S.DeleteCells(0, 1, 16383, 2, comments); }, "A1=1 B1=2#1"},
      {"other options leave the cells", [&](TXLSWorksheet& S) { S.DeleteCells(0, 0, 5, 5, comments); },
       "A1=1 B1=2#1 A2='x' B3=TRUE"},
      {"clear a cell", [](TXLSWorksheet& S) { S.ClearCell(0, 0); }, "B1=2#1 A2='x' B3=TRUE"},
      {"clear cells with the corners reversed", [](TXLSWorksheet& S) { S.CelarCells(1, 2, 0, 1); },
       "A1=1 B1=2#1"},
      {"clear columns", [](TXLSWorksheet& S) { S.ClearColumns(1, 1); }, "A1=1 A2='x'"},
      {"clear rows", [](TXLSWorksheet& S) { S.ClearRows(0, 1); }, "B3=TRUE"},
      {"reversed ranges clear nothing",
       [](TXLSWorksheet& S) {
         // First greater than last is an empty range for all four calls, so the sheet stays as
         // filled.
         S.ClearRows(2, 1);
         S.ClearColumns(1, 0);
         S.DeleteRows(2, 1);
         S.DeleteColumns(1, 0);
       },
       "A1=1 B1=2#1 A2='x' B3=TRUE"},
      {"delete rows", [](TXLSWorksheet& S) { S.DeleteRows(0, 0); }, "A1='x' B2=TRUE"},
      {"delete columns", [](TXLSWorksheet& S) { S.DeleteColumns(0, 0); }, "A1=2#1 A3=TRUE"},
  };
  // Each case starts from a cleared sheet refilled by Fill, so no case sees another's edits.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet().Clear();
    Fill();
    c.Edit(Sheet());
    EXPECT_EQ(DumpCells(Sheet()), c.Want);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
  // Column 16384 lies past the last column and row -1 before the first; both throw.
  EXPECT_THROW(Sheet().ClearColumns(0, 16384), Exception);
  EXPECT_THROW(Sheet().DeleteRows(-1, 0), Exception);
}

TEST_F(WorksheetEditTest, DeletingCellsTakesTheirListsAlong) {
  Fill();
  Sheet().SetAsHyperlink(0, 0, u"http://a/");
  Sheet().SetAsHyperlink(3, 3, u"http://b/");
  ASSERT_TRUE(Sheet().MergeCells(4, 4, 5, 5));
  ASSERT_TRUE(Sheet().MergeCells(0, 5, 1, 5));
  // Deleting values in A1:E5 also drops the hyperlinks inside it, at A1 and D4, and unmerges
  // E5:F6, which overlaps it at E5. A6:B6 lies outside and stays.
  Sheet().DeleteCells(0, 0, 4, 4, TXLSDeleteOptions{TXLSDeleteOption::xdoCellValues});
  EXPECT_EQ(Sheet().GetAsHyperlink(0, 0), u"");
  EXPECT_EQ(Sheet().GetAsHyperlink(3, 3), u"");
  EXPECT_EQ(Merged(), "A6:B6"); // E5:F6 met the area
  Sheet().DeleteCell(1, 5, TXLSDeleteOptions{TXLSDeleteOption::xdoFormats});
  EXPECT_EQ(Merged(), "A6:B6"); // formats alone leave the lists
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(WorksheetEditTest, ClearAndClearDataEmptyTheSheet) {
  Fill();
  Sheet().Columns().Items(2)->SetWidth(4000);
  Sheet().Columns().SetColWidth(3, 3, 3000);
  Cells().AddRow(7, Bold);
  Sheet().SetAsHyperlink(0, 0, u"http://a/");
  Sheet().MergeCells(5, 5, 6, 6);
  Sheet().SetTabColor(0x123456);
  // ClearData drops cells, hyperlinks, merged areas, column runs and row records, and the audit
  // shows no format use left behind.
  Sheet().ClearData();
  EXPECT_EQ(DumpCells(Sheet()), "");
  EXPECT_EQ(Merged(), "");
  EXPECT_EQ(Sheet().XwSheet().Columns().Count(), 0);
  EXPECT_FALSE(Cells().FindRow(7));
  EXPECT_EQ(Audit(), std::vector<std::string>{});

  Fill();
  Sheet().Columns().SetColWidth(3, 3, 3000);
  Sheet().FreezePanes(1, 1);
  Sheet().SelectedAreas().Add(2, 2, 4, 4);
  Sheet().Protection().SetPassword(u"secret");
  Sheet().PrintSettings().PrintArea(0, 0, 3, 3);
  // Clear also resets the sheet settings: the selection goes back to A1, protection and the print
  // area are removed, the tab color returns to 0x20000000, and the one view, frozen before, is
  // left in split state.
  Sheet().Clear();
  EXPECT_EQ(DumpCells(Sheet()), "");
  EXPECT_EQ(Sheet().SelectedAreas().Count(), 1);
  EXPECT_EQ(Sheet().SelectedAreas().First()->AsRecArea(), MakeCellArea(0, 0, 0, 0));
  EXPECT_FALSE(Sheet().XwSheet().SheetProtection().Sheet);
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  EXPECT_FALSE(Sheet().PrintSettings().GetPrintArea(c1, r1, c2, r2));
  EXPECT_EQ(Sheet().TabColor(), 0x20000000u);
  EXPECT_EQ(Sheet().XwSheet().SheetViews().Count(), 1);
  EXPECT_EQ(Sheet().XwSheet().SheetViews().Items(0)->Pane.State, TXwPaneState::x12psSplit);
  EXPECT_TRUE(Sheet().IsEmpty());
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(WorksheetEditTest, UsedAreaWithoutBlanks) {
  // A formatted blank does not count toward the used area. With only blanks, the dimension keeps
  // its empty form, the first corner at 0x7FFFFFFF and the second far negative.
  Cells().StoreBlank(0, 0, Bold);
  Sheet().CalcDimensionsEx();
  EXPECT_EQ(Sheet().XwSheet().Dimension(), MakeCellArea(0x7FFFFFFF, 0x7FFFFFFF, -2147483646, -2147483646));
  Cells().StoreFloat(3, 4, 0, 1);
  Cells().StoreString(2, 9, 0, u"x");
  Cells().StoreBlank(7, 12, Bold);
  // D5 and C10 give columns 2 to 3 and rows 4 to 9; the bold blank at H13 is left out.
  Sheet().CalcDimensionsEx();
  EXPECT_EQ(Sheet().XwSheet().Dimension(), MakeCellArea(2, 4, 3, 9));
}

// --- Inserting ---------------------------------------------------------------------------------------

TEST_F(WorksheetEditTest, InsertingCarriesTheFormatsOfTheLineBefore) {
  // Row 2 (the third) bold, with a bold and a plain cell; a merged area on
  // rows 5 to 6.
  Cells().AddRow(2, Bold);
  Cells().StoreFloat(0, 2, Bold, 1);
  Cells().StoreFloat(1, 2, 0, 2);
  ASSERT_TRUE(Sheet().MergeCells(0, 5, 1, 6));
  // Two rows inserted at 3 take row 2's bold row format, plus a bold blank under A3's bold cell
  // but none under plain B3. The merged A6:B7 moves down two to A8:B9, and its blanks move with
  // it.
  Sheet().InsertRows(3, 2);
  EXPECT_EQ(DumpCells(Sheet()), "A3=1#1 B3=2 A4=_#1 A5=_#1 A8=_ B8=_ A9=_ B9=_");
  EXPECT_EQ(Merged(), "A8:B9");
  for (const int32_t r : {3, 4}) {
    ASSERT_TRUE(Cells().FindRow(r));
    EXPECT_EQ(Cells().FindRow(r).Style(), Bold);
  }
  // Row 5 is the old row 3, which had no row record, so it still has none.
  EXPECT_FALSE(Cells().FindRow(5));
  EXPECT_EQ(Audit(), std::vector<std::string>{});

  // Columns: a formatted cell and the column's format carry into the new column.
  Sheet().Clear();
  Cells().StoreFloat(1, 0, Bold, 1);
  Cells().StoreFloat(1, 1, 0, 2);
  Cells().StoreFloat(2, 0, 0, 3);
  Sheet().Columns().Items(1)->SetWidth(5000);
  // The new column C takes B's width of 5000 and a bold blank beside the bold B1, but none beside
  // the plain B2; D1 is the old C1.
  Sheet().InsertColumns(2, 1);
  EXPECT_EQ(DumpCells(Sheet()), "B1=1#1 C1=_#1 D1=3 B2=2");
  EXPECT_EQ(Sheet().Columns().GetColWidth(2), 5000);
  // A merged area the insert splits grows; a hyperlink moves with its cell.
  Sheet().MergeCells(0, 5, 3, 5);
  Sheet().SetAsHyperlink(3, 0, u"http://d/");
  // Two columns inserted at B fall inside A6:D6, which grows to A6:F6, and the link at D1 moves to
  // F1.
  Sheet().InsertColumns(1, 2);
  EXPECT_EQ(Merged(), "A6:F6");
  EXPECT_EQ(Sheet().GetAsHyperlink(5, 0), u"http://d/");
  EXPECT_EQ(Sheet().GetAsHyperlink(3, 0), u"");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
  // Nothing for a count below 1.
  const std::string before = DumpCells(Sheet());
  Sheet().InsertRows(0, 0);
  Sheet().InsertColumns(0, -1);
  EXPECT_EQ(DumpCells(Sheet()), before);
}

TEST_F(WorksheetEditTest, DeletingLinesShrinksOrDropsMergedAreasAndLinks) {
  ASSERT_TRUE(Sheet().MergeCells(0, 0, 1, 3)); // rows 0..3 lose two
  ASSERT_TRUE(Sheet().MergeCells(3, 1, 4, 2)); // wholly deleted
  ASSERT_TRUE(Sheet().MergeCells(3, 3, 3, 4)); // moves up
  ASSERT_TRUE(Sheet().MergeCells(5, 6, 6, 8));
  Sheet().SetAsHyperlink(4, 2, u"http://gone/");
  Sheet().SetAsHyperlink(4, 7, u"http://moves/");
  // Deleting rows 2 and 3 shrinks A1:B4 to A1:B2, drops D2:E3 that lay wholly inside, and moves
  // D4:D5 to D2:D3 and F7:G9 to F5:G7. The link at E3 goes, and the one at E8 moves to E6.
  Sheet().DeleteRows(1, 2);
  EXPECT_EQ(Merged(), "A1:B2 D2:D3 F5:G7");
  EXPECT_EQ(Sheet().GetAsHyperlink(4, 5), u"http://moves/");
  EXPECT_EQ(Sheet().GetAsHyperlink(4, 2), u"");
  EXPECT_EQ(Sheet().Hyperlinks().Count(), 1);
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

// --- Copying and moving ---------------------------------------------------------------------------------

TEST_F(WorksheetEditTest, MovesThatOverlapNeitherLoseNorDuplicate) {
  // A1:B3 holds 1..6 row by row; each move lands the block at a new corner.
  const TCopyCellsOptions v{TCopyCellsOption::ccoCopyValues};
  struct TCase {
    const char* Name;
    std::function<void()> Edit;
    const char* Want;
  };
  // MoveCells and CopyCells take the source corners and then the destination's top-left. A move
  // leaves its vacated cells empty, and each overlapping case matches its want only if no source
  // cell is overwritten before it is read.
  const TCase cases[] = {
      {"one row down", [&] { Sheet().MoveCells(0, 0, 1, 2, 0, 1, v); }, "A2=1 B2=2 A3=3 B3=4 A4=5 B4=6"},
      {"one row up from row 2",
       [&] {
         Sheet().MoveCells(0, 0, 1, 2, 0, 1, v);
         // Moving the shifted block back up gives the starting layout, so an upward overlap loses
         // nothing either.
         Sheet().MoveCells(0, 1, 1, 3, 0, 0, v);
       },
       "A1=1 B1=2 A2=3 B2=4 A3=5 B3=6"},
      {"one column right", [&] { Sheet().MoveCells(0, 0, 1, 2, 1, 0, v); }, "B1=1 C1=2 B2=3 C2=4 B3=5 C3=6"},
      {"diagonally up and left",
       [&] {
         Sheet().MoveCells(0, 0, 1, 2, 1, 1, v);
         Sheet().MoveCells(1, 1, 2, 3, 0, 0, v);
       },
       "A1=1 B1=2 A2=3 B2=4 A3=5 B3=6"},
      {"onto its own corner", [&] { Sheet().MoveCells(0, 0, 1, 2, 0, 0, v); },
       "A1=1 B1=2 A2=3 B2=4 A3=5 B3=6"},
      {"a copy down over itself", [&] { Sheet().CopyCells(0, 0, 1, 2, 0, 1, v); },
       "A1=1 B1=2 A2=1 B2=2 A3=3 B3=4 A4=5 B4=6"},
      {"a copy deletes where the source is empty",
       [&] {
         Cells().StoreFloat(5, 0, 0, 9);
         Cells().StoreFloat(5, 1, 0, 9);
         Cells().DeleteCell(1, 1);
         // The source A1:B2 lacks B2, so copying it to E1:F2 removes F2's 9: an empty source cell
         // clears its destination, while F1's 9 is overwritten by 2.
         Sheet().CopyCells(0, 0, 1, 1, 4, 0, v);
       },
       "A1=1 B1=2 E1=1 F1=2 A2=3 E2=3 A3=5 B3=6"},
      {"without values only the lists go",
       [&] { Sheet().MoveCells(0, 0, 1, 2, 4, 4, TCopyCellsOptions{TCopyCellsOption::ccoCopyMerged}); },
       "A1=1 B1=2 A2=3 B2=4 A3=5 B3=6"},
      {"rows moved down over themselves", [&] { Sheet().MoveRows(0, 1, 1); }, "A2=1 B2=2 A3=3 B3=4"},
      {"columns copied", [&] { Sheet().CopyColumns(1, 1, 3); },
       "A1=1 B1=2 D1=2 A2=3 B2=4 D2=4 A3=5 B3=6 D3=6"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet().Clear();
    for (int32_t i = 0; i < 6; ++i)
      Cells().StoreFloat(i % 2, i / 2, 0, i + 1);
    c.Edit();
    EXPECT_EQ(DumpCells(Sheet()), c.Want);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
}

TEST_F(WorksheetEditTest, CopiedAreasBringTheirMergedAreasAndLinks) {
  Cells().StoreFloat(0, 0, 0, 1);
  ASSERT_TRUE(Sheet().MergeCells(0, 0, 1, 0));
  Sheet().SetAsHyperlink(0, 1, u"http://x/");
  const TCopyCellsOptions all = XLS_COPY_WHOLE;
  // Copying A1:B2 to D4 duplicates the merged A1:B1 as D4:E4 and the A2 link at D5, and keeps the
  // originals.
  Sheet().CopyCells(0, 0, 1, 1, 3, 3, all);
  EXPECT_EQ(Merged(), "A1:B1 D4:E4");
  EXPECT_EQ(Sheet().GetAsHyperlink(3, 4), u"http://x/");
  EXPECT_EQ(Sheet().GetAsHyperlink(0, 1), u"http://x/");
  // Moving D4:E5 to G7 carries the merged area and the link along and leaves nothing at the
  // source.
  Sheet().MoveCells(3, 3, 4, 4, 6, 6, all);
  EXPECT_EQ(Merged(), "A1:B1 G7:H7");
  EXPECT_EQ(Sheet().GetAsHyperlink(3, 4), u"");
  EXPECT_EQ(Sheet().GetAsHyperlink(6, 7), u"http://x/");
  EXPECT_EQ(DumpCells(Sheet()), "A1=1 B1=_ G7=1 H7=_");
  // Part of a merged area can be neither moved away nor written over.
  Doc.Reports.clear();
  Sheet().MoveCells(0, 0, 0, 0, 0, 5, all);
  Sheet().CopyCells(3, 3, 3, 3, 7, 6, all);
  EXPECT_EQ(Doc.TakeReports(), (std::vector<std::u16string>{u"E3009: Can not change part of a merged cell",
                                                            u"E3009: Can not change part of a merged cell"}));
  EXPECT_EQ(DumpCells(Sheet()), "A1=1 B1=_ G7=1 H7=_");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(WorksheetEditTest, RowHeadersMoveWithTheirRows) {
  // MoveRows and CopyRows take the first and last rows and then the destination row; the row
  // records, with height and format, travel with their cells.
  Cells().AddRow(0, Bold).SetHeight(500);
  Cells().StoreFloat(0, 0, 0, 1);
  Cells().AddRow(1, 0).SetHeight(700);
  Sheet().MoveRows(0, 1, 1);
  EXPECT_FALSE(Cells().FindRow(0));
  ASSERT_TRUE(Cells().FindRow(1));
  EXPECT_EQ(Cells().FindRow(1).Height(), 500);
  EXPECT_EQ(Cells().FindRow(1).Style(), Bold);
  EXPECT_EQ(Cells().FindRow(2).Height(), 700);
  Sheet().CopyRows(1, 2, 5);
  EXPECT_EQ(Cells().FindRow(5).Height(), 500);
  EXPECT_EQ(Cells().FindRow(6).Height(), 700);
  EXPECT_EQ(DumpCells(Sheet()), "A2=1 A6=1");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(WorksheetEditTest, SingleCellCopiesOutsideTheSheetDoNothing) {
  Fill();
  // CopyCell and MoveCell take the source column and row and then the destination. A negative
  // column, a row past XLS_MAXROW or column 16384 leaves the sheet unchanged without an exception.
  Sheet().CopyCell(0, 0, 3, 3);
  Sheet().CopyCell(0, 0, -1, 3);
  Sheet().CopyCell(0, 0, 3, XLS_MAXROW + 1);
  Sheet().MoveCell(1, 0, 16384, 0);
  Sheet().MoveCell(0, 1, 4, 4);
  Sheet().CopyCell(7, 7, 1, 2); // an empty source leaves the destination
  EXPECT_EQ(DumpCells(Sheet()), "A1=1 B1=2#1 B3=TRUE D4=1 E5='x'");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

// --- Merging -------------------------------------------------------------------------------------------

TEST_F(WorksheetEditTest, MergingKeepsTheFirstValueAtTheCorner) {
  Cells().StoreFloat(1, 1, 0, 5);
  // The corners are given in reverse order and still make A1:C3. The only value, 5 from B2, ends
  // up at the top-left corner A1.
  EXPECT_TRUE(Sheet().MergeCells(2, 2, 0, 0));
  EXPECT_EQ(Merged(), "A1:C3");
  EXPECT_EQ(DumpCells(Sheet()), "A1=5 B1=_ C1=_ A2=_ C2=_ A3=_ B3=_ C3=_");
  // Overlapping an existing merged area is refused with error 3009.
  EXPECT_FALSE(Sheet().MergeCells(2, 2, 4, 4));
  EXPECT_EQ(Doc.TakeReports(), std::vector<std::u16string>{u"E3009: Can not change part of a merged cell"});
  EXPECT_EQ(Merged(), "A1:C3");
  EXPECT_FALSE(Sheet().MergeCells(-5, -5, -1, -1)); // wholly outside
  // Unmerging any part unmerges the whole area; the cells stay.
  Sheet().UnMergeCells(1, 1, 1, 1);
  EXPECT_EQ(Merged(), "");
  EXPECT_EQ(DumpCells(Sheet()), "A1=5 B1=_ C1=_ A2=_ C2=_ A3=_ B3=_ C3=_");
  // The selected areas of more than one cell.
  TCellAreas areas;
  // F6:G6 spans two cells and is merged; the single cell I9 is skipped.
  areas.Add(5, 5, 6, 5);
  areas.Add(8, 8);
  Sheet().MergeCells(areas);
  EXPECT_EQ(Merged(), "F6:G6");
  Sheet().UnMergeCells(areas);
  EXPECT_EQ(Merged(), "");
  EXPECT_EQ(Audit(), std::vector<std::string>{});

  // The sheet's own selected areas.
  Sheet().SelectedAreas().Clear();
  Sheet().SelectedAreas().Add(0, 8, 1, 8);
  // Without arguments, MergeCells and UnMergeCells work on the sheet's selected areas.
  Sheet().MergeCells();
  EXPECT_EQ(Merged(), "A9:B9");
  Sheet().UnMergeCells();
  EXPECT_EQ(Merged(), "");
  EXPECT_EQ(Audit(), std::vector<std::string>{});

  // Without a handler the refusal is raised.
  TXLSDocument plain;
  plain.Items(0)->MergeCells(0, 0, 1, 1);
  EXPECT_THROW(plain.Items(0)->MergeCells(1, 1, 2, 2), Exception);
}

// --- Sorting ----------------------------------------------------------------------------------------------

TEST_F(WorksheetEditTest, SortOrdersKindsThenValues) {
  auto fill = [&] {
    Sheet().Clear();
    Cells().StoreString(0, 0, 0, u"a");
    Cells().StoreFloat(1, 1, 0, 0); // a row without a key cell
    Cells().StoreFloat(0, 2, 0, 3);
    Cells().StoreBoolean(0, 3, 0, true);
    Cells().StoreError(0, 4, 0, TXwCellError::errNA);
    Cells().StoreFloat(0, 6, 0, 1); // below a row holding nothing
  };
  struct TCase {
    const char* Name;
    int32_t Row2;
    bool Ascending;
    const char* Want;
  };
  // Ascending order puts numbers, then texts, then booleans, then errors; descending reverses
  // this. A row without a key cell in the middle of the area goes last in ascending order and
  // first in descending. An empty last row, or one trailing after the last key cell, stays where
  // it is.
  const TCase cases[] = {
      {"ascending", 4, true, "A1=3 A2='a' A3=TRUE A4=#N/A B5=0"},
      {"descending", 4, false, "B1=0 A2=#N/A A3=TRUE A4='a' A5=3"},
      {"rows past the last key cell stay", 5, true, "A1=3 A2='a' A3=TRUE A4=#N/A B5=0"},
      {"with the number below", 6, true, "A1=1 A2=3 A3='a' A4=TRUE A5=#N/A B6=0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fill();
    // The area runs from column A, the key, to column B, over rows 0 to Row2.
    Sheet().Sort(0, 0, 1, c.Row2, c.Ascending, false);
    std::string want = c.Want;
    // Every case but the last leaves A7 outside the area, so it stays in place.
    if (c.Row2 < 6) want += " A7=1";
    EXPECT_EQ(DumpCells(Sheet()), want);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
}

TEST_F(WorksheetEditTest, SortBreaksTiesByTheFollowingColumnsAndKeepsEqualRows) {
  // Keys 1, 1, 1, 1, 2 in A; texts in B; the rows' numbers 1..5 in C.
  const std::u16string texts[] = {u"b", u"B", u"a", u"A"};
  struct TCase {
    const char* Name;
    int32_t LastCol;
    bool CaseSensitive;
    const char* Want;
  };
  const TCase cases[] = {
      // Column C outside the area stays; rows equal in A and B keep their order.
      {"case insensitive", 1, false,
       "A1=1 B1='a' C1=1 A2=1 B2='A' C2=2 A3=1 B3='b' C3=3 A4=1 B4='B' C4=4 A5=2 C5=5"},
      {"case sensitive", 1, true,
       "A1=1 B1='A' C1=1 A2=1 B2='B' C2=2 A3=1 B3='a' C3=3 A4=1 B4='b' C4=4 A5=2 C5=5"},
      {"column C goes with its rows", 2, false,
       "A1=1 B1='a' C1=3 A2=1 B2='A' C2=4 A3=1 B3='b' C3=1 A4=1 B4='B' C4=2 A5=2 C5=5"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet().Clear();
    for (int32_t i = 0; i < 4; ++i) {
      Cells().StoreFloat(0, i, 0, 1);
      Cells().StoreString(1, i, 0, texts[i]);
      Cells().StoreFloat(2, i, 0, i + 1);
    }
    Cells().StoreFloat(0, 4, 0, 2);
    Cells().StoreFloat(2, 4, 0, 5);
    // Rows with key 1 are ordered by column B. Without case, a ties with A and b with B, and each
    // pair keeps its input order; with case, capitals come first. The row with key 2 stays last,
    // and column C moves only when it is inside the area.
    Sheet().Sort(0, 0, c.LastCol, 4, true, c.CaseSensitive);
    EXPECT_EQ(DumpCells(Sheet()), c.Want);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
  // Two equal numbers and equal following columns: nothing moves.
  Sheet().Clear();
  Cells().StoreFloat(0, 0, 0, 7);
  Cells().StoreString(1, 0, 0, u"first");
  Cells().StoreFloat(0, 1, 0, 7);
  Cells().StoreString(1, 1, 0, u"first");
  Cells().StoreFloat(3, 1, 0, 2); // outside the area
  Sheet().Sort(0, 0, 1, 1, false, false);
  EXPECT_EQ(DumpCells(Sheet()), "A1=7 B1='first' A2=7 B2='first' D2=2");
}

TEST_F(WorksheetEditTest, SortRefusesAKeyOutsideTheAreaAndWarnsOnSeveralAreas) {
  Fill();
  EXPECT_THROW(Sheet().Sort(2, 0, 1, 3, true, false), Exception); // key column right of the area
  EXPECT_THROW(Sheet().Sort(0, 3, 1, 2, true, false), Exception); // no row
  TCellAreas two;
  two.Add(0, 0, 1, 3);
  two.Add(4, 4);
  // Both a list of two areas and an empty list give only the W6004 warning, and the cells stay
  // unchanged.
  Sheet().Sort(two, true, false);
  Sheet().Sort(TCellAreas(), true, false);
  EXPECT_EQ(Doc.TakeReports(),
            (std::vector<std::u16string>{u"W6004: Sort can not be performed on multiple selected areas",
                                         u"W6004: Sort can not be performed on multiple selected areas"}));
  EXPECT_EQ(DumpCells(Sheet()), "A1=1 B1=2#1 A2='x' B3=TRUE");
  TCellAreas one;
  one.Add(0, 0, 1, 2);
  // Row 3 has no key and follows the last key cell, so it stays while the descending sort swaps
  // rows 1 and 2.
  Sheet().Sort(one, false, false);
  EXPECT_EQ(DumpCells(Sheet()), "A1='x' A2=1 B2=2#1 B3=TRUE");
  // The sheet's own selected areas: one, then two.
  Sheet().SelectedAreas().Clear();
  Sheet().SelectedAreas().Add(0, 0, 1, 2);
  // Sorting the one selected area ascending brings back the original order.
  Sheet().Sort(true, false);
  EXPECT_EQ(DumpCells(Sheet()), "A1=1 B1=2#1 A2='x' B3=TRUE");
  Sheet().SelectedAreas().Add(3, 3, 4, 4);
  Sheet().Sort(true, false);
  EXPECT_EQ(Doc.TakeReports(),
            std::vector<std::u16string>{u"W6004: Sort can not be performed on multiple selected areas"});
}

TEST_F(WorksheetEditTest, ALargeSortReportsItsProgress) {
  std::vector<std::pair<TXLSProgressState, double>> steps;
  // Every progress call must be for the sort; state and value are recorded in order.
  Doc->SetOnProgress([&](TXLSProgressType AType, TXLSProgressState AState, double AValue) {
    EXPECT_EQ(AType, TXLSProgressType::xptSortCells);
    steps.emplace_back(AState, AValue);
  });
  for (int32_t r = 0; r < 6000; ++r) {
    // Because 7919 and 6000 share no factor, the keys (r * 7919) mod 6000 hit each of 0 to 5999
    // once, so the sorted column A must read 0 to 5999.
    Cells().StoreFloat(0, r, 0, (r * 7919) % 6000);
    Cells().StoreFloat(1, r, 0, r);
  }
  Sheet().Sort(0, 0, 1, 5999, true, false);
  for (int32_t r = 0; r < 6000; ++r)
    ASSERT_EQ(Cells().GetFloat(0, r), r);
  // The sort makes three progress calls: the first is begin and the last is end.
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps.front().first, TXLSProgressState::xpsBegin);
  EXPECT_EQ(steps.back().first, TXLSProgressState::xpsEnd);
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

// --- Outline groups and panes ---------------------------------------------------------------------------

TEST_F(WorksheetEditTest, GroupingRaisesTheLevelUpToSeven) {
  Sheet().GroupColumns(2, 4, true);
  Sheet().GroupRows(1, 2, false);
  Sheet().GroupRows(2, 3, true);
  // Columns C to E get level 1 and the collapsed flag, while F stays at 0. Row 2 lies in both row
  // groups and reaches level 2.
  EXPECT_EQ(Sheet().Columns().Items(3)->OutlineLevel(), 1);
  EXPECT_TRUE(Sheet().Columns().Items(3)->CollapsedOutline());
  EXPECT_EQ(Sheet().Columns().Items(5)->OutlineLevel(), 0);
  EXPECT_EQ(Sheet().Rows().Items(1)->OutlineLevel(), 1);
  EXPECT_EQ(Sheet().Rows().Items(2)->OutlineLevel(), 2);
  EXPECT_TRUE(Sheet().Rows().Items(3)->CollapsedOutline());
  Sheet().GroupRows(5, 4, true); // reversed: nothing
  EXPECT_EQ(Sheet().Rows().Items(4)->OutlineLevel(), 0);
  // Five more groups take row 2 from 2 to 7. Grouping rows 1 to 2 again would put row 2 at 8, so
  // the whole call throws and row 1 keeps level 1.
  for (int32_t i = 0; i < 5; ++i)
    Sheet().GroupRows(2, 2, false);
  EXPECT_EQ(Sheet().Rows().Items(2)->OutlineLevel(), 7);
  try {
    Sheet().GroupRows(1, 2, false);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Row grouping level more than 7.");
  }
  EXPECT_EQ(Sheet().Rows().Items(1)->OutlineLevel(), 1); // nothing changed
  // Column E starts at level 1, and six groups take it to 7. The next call, over D and E, is
  // refused because of E, so D stays at 1.
  for (int32_t i = 0; i < 6; ++i)
    Sheet().GroupColumns(4, 4, false);
  try {
    Sheet().GroupColumns(3, 4, false);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Column grouping level more than 7.");
  }
  EXPECT_EQ(Sheet().Columns().Items(3)->OutlineLevel(), 1);
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(WorksheetEditTest, FrozenPanesChooseTheActivePaneFromTheSplits) {
  struct TCase {
    int32_t Columns, Rows;
    TXwPaneEnum Active;
    TXwPaneState State;
  };
  const TCase cases[] = {
      {1, 2, TXwPaneEnum::x12pBottomRight, TXwPaneState::x12psFrozen},
      {0, 3, TXwPaneEnum::x12pBottomLeft, TXwPaneState::x12psFrozen},
      {2, 0, TXwPaneEnum::x12pTopRight, TXwPaneState::x12psFrozen},
      {0, 0, TXwPaneEnum::x12pTopLeft, TXwPaneState::x12psSplit}, // nothing to freeze
  };
  const TXwPane& pane = Sheet().XwSheet().SheetViews().Items(0)->Pane;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Columns) + "x" + std::to_string(c.Rows));
    // FreezePanes takes the frozen column and row counts. The scrolling part starts at those
    // counts, and the active pane is the lower right for both, the lower left for rows only and
    // the upper right for columns only.
    Sheet().FreezePanes(c.Columns, c.Rows);
    EXPECT_EQ(pane.ActivePane, c.Active);
    EXPECT_EQ(pane.State, c.State);
    EXPECT_EQ(pane.XSplit, c.Columns);
    EXPECT_EQ(pane.YSplit, c.Rows);
    if (c.Columns || c.Rows) {
      EXPECT_EQ(pane.TopLeftCell.Col1, c.Columns);
      EXPECT_EQ(pane.TopLeftCell.Row1, c.Rows);
    }
    EXPECT_FALSE(pane.Excel97);
  }
  // The split sizes come out as 20 times the arguments, so 30 gives 600 and 12.5 gives 250, and
  // the pane stays in split state, not frozen.
  Sheet().SplitPanes(30, 12.5);
  EXPECT_EQ(pane.XSplit, 600);
  EXPECT_EQ(pane.YSplit, 250);
  EXPECT_EQ(pane.ActivePane, TXwPaneEnum::x12pTopLeft);
  EXPECT_EQ(pane.State, TXwPaneState::x12psSplit);
  EXPECT_EQ(pane.TopLeftCell.Col1, 0);
  Sheet().UnsplitPanes();
  EXPECT_EQ(pane.XSplit, 0);
  Sheet().FreezePanes(1, 1);
  // Unfreezing leaves the pane in split state with both splits at 0.
  Sheet().UnfreezePanes();
  EXPECT_EQ(pane.State, TXwPaneState::x12psSplit);
  EXPECT_EQ(pane.YSplit, 0);
}

TEST_F(WorksheetEditTest, AFrozenPaneOfAnExcel97WorkbookIsWrittenAsItWasFrozen) {
  MakeExcel97();
  // Sheet().Pane() reports the freeze at once. After a save and reload, the pane reads back as
  // frozen, with the lower-right pane active and its top-left at B3.
  Sheet().FreezePanes(1, 2);
  EXPECT_EQ(Sheet().Pane().SplitColX(), 1);
  EXPECT_EQ(Sheet().Pane().SplitRowY(), 2);
  TMemoryStream out;
  Doc->SaveToStream(out);
  out.SetPosition(0);
  test::TCapturingDocument back;
  back->LoadFromStream(out, true);
  TXLSPane& pane = back->Items(0)->Pane();
  EXPECT_EQ(pane.PaneType(), TPaneType::ptFrozen);
  EXPECT_EQ(pane.SplitColX(), 1);
  EXPECT_EQ(pane.SplitRowY(), 2);
  EXPECT_EQ(pane.LeftCol(), 1);
  EXPECT_EQ(pane.TopRow(), 2);
  EXPECT_EQ(pane.ActivePane(), TActivePane::apBottomRight);
}

// --- The limits of an Excel 97 workbook -------------------------------------------------------------------

TEST_F(WorksheetEditTest, EditsThatWouldPushPastTheLastRowOrColumnAreRefused) {
  MakeExcel97();
  struct TCase {
    const char* Name;
    std::function<void(TXLSWorksheet&)> Fill;
    std::function<void(TXLSWorksheet&)> Edit;
  };
  // Each fill puts data at the last row 65535 or last column 255, or sets up a copy or move that
  // would end past them. Worked case: copying A1:D1 to column 253 would need columns 253 to 256.
  const TCase cases[] = {
      {"a cell in the last row", [](TXLSWorksheet& S) { S.SetAsFloat(0, 65535, 1); },
       [](TXLSWorksheet& S) { S.InsertRows(0, 1); }},
      {"a cell in the last column", [](TXLSWorksheet& S) { S.SetAsFloat(255, 3, 1); },
       [](TXLSWorksheet& S) { S.InsertColumns(10, 1); }},
      {"a merged area at the end", [](TXLSWorksheet& S) { S.MergeCells(0, 65530, 1, 65535); },
       [](TXLSWorksheet& S) { S.InsertRows(65000, 1); }},
      {"a hyperlink at the end", [](TXLSWorksheet& S) { S.SetAsHyperlink(250, 0, u"http://x/"); },
       [](TXLSWorksheet& S) { S.InsertColumns(0, 6); }},
      {"a copy past the last column", [](TXLSWorksheet& S) { S.SetAsFloat(3, 0, 1); },
       [](TXLSWorksheet& S) { S.CopyCells(0, 0, 3, 0, 253, 0, XLS_COPY_WHOLE); }},
      {"a move past the last row", [](TXLSWorksheet& S) { S.SetAsFloat(0, 9, 1); },
       [](TXLSWorksheet& S) { S.MoveCells(0, 0, 0, 9, 0, 65530, XLS_COPY_WHOLE); }},
      {"rows moved past the end", [](TXLSWorksheet& S) { S.SetAsFloat(0, 9, 1); },
       [](TXLSWorksheet& S) { S.MoveRows(0, 9, 65530); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet().Clear();
    c.Fill(Sheet());
    const std::string before = DumpCells(Sheet());
    const std::string merged = Merged();
    // Each edit must throw the limit message and leave the cells, merged areas and format counts
    // as they were.
    try {
      c.Edit(Sheet());
      ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Range is outside sheet limits");
    }
    EXPECT_EQ(DumpCells(Sheet()), before);
    EXPECT_EQ(Merged(), merged);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
  // What has no data goes: an empty formatted row at the end, column
  // settings past the last column.
  Sheet().Clear();
  // Content without data at the edge is dropped, not refused: the empty bold row 65535 falls off
  // on the row insert. The widths on columns 250 to 255, shifted three to the right, are cut at
  // 255.
  Cells().AddRow(65535, Bold);
  Sheet().Columns().SetColWidth(250, 255, 3000);
  Sheet().InsertRows(0, 1);
  Sheet().InsertColumns(0, 3);
  EXPECT_FALSE(Cells().FindRow(65535));
  EXPECT_EQ(Cells().LastRow(), -1);
  EXPECT_EQ(Sheet().Columns().GetColWidth(255), 3000);
  EXPECT_EQ(Sheet().Columns().GetColWidth(256), XLS_DEFAULT_COL_WIDTH);
  EXPECT_EQ(Sheet().XwSheet().Columns().Items(Sheet().XwSheet().Columns().Count() - 1)->Max, 255);
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

// --- Other
// ----------------------------------------------------------------------------------------------------

TEST_F(WorksheetEditTest, LockedCellsOnAProtectedSheet) {
  TXwXFEditor& editor = Styles().XFEditor();
  editor.BeginEdit(nullptr);
  editor.SetProtectionLocked(false);
  // An XF with the locked flag cleared, used below for a cell and a row.
  const int32_t unlocked = editor.EndEdit()->Index();
  Cells().StoreFloat(0, 0, 0, 1);
  Cells().StoreFloat(1, 0, unlocked, 1);
  Sheet().Columns().Items(2)->SetProtection(TXwCellProtections{}); // an unlocked column format
  Cells().AddRow(5, unlocked);
  struct TCase {
    int32_t Col, Row;
    bool Locked;
  };
  // A1 is plain and locked, and B1 has the unlocked XF. C4 takes its column's unlocked format, D4
  // has no format and is locked, and D6 takes the unlocked format of row 6.
  const TCase cases[] = {{0, 0, true}, {1, 0, false}, {2, 3, false}, {3, 3, true}, {3, 5, false}};
  for (const TCase& c : cases)
    EXPECT_FALSE(Sheet().IsCellLocked(c.Col, c.Row)) << "unprotected " << c.Col << "," << c.Row;
  TXwSheetProtection& protection = Sheet().XwSheet().SheetProtection();
  protection.SetPasswordAsString(u"secret"); // a password alone does not protect
  EXPECT_FALSE(Sheet().IsCellLocked(0, 0));
  // Protected with and without a password alike.
  protection.Sheet = true;
  // The password hash does not matter: the same cells are locked with the hash from the password
  // and with a zero hash.
  for (const uint16_t password : {protection.Password, uint16_t{0}}) {
    protection.Password = password;
    for (const TCase& c : cases)
      EXPECT_EQ(Sheet().IsCellLocked(c.Col, c.Row), c.Locked)
          << c.Col << "," << c.Row << " hash " << password;
  }
}

TEST_F(WorksheetEditTest, FillRandomGivesWholeNumbersBelowTheValue) {
  // B2:C5 holds eight cells, and each gets a whole number from 0 to 2 when the value is 3.
  Sheet().FillRandom(u"B2:C5", 3);
  EXPECT_EQ(Cells().CellsInArea(0, 0, XLS_MAXCOL, XLS_MAXROW).size(), 8u);
  for (const TXLSCellPos& p : Cells().CellsInArea(0, 0, XLS_MAXCOL, XLS_MAXROW)) {
    const double v = Cells().GetFloat(p.Col, p.Row);
    EXPECT_TRUE(v == 0 || v == 1 || v == 2) << v;
  }
  Sheet().FillRandom(u"nonsense", 3);
  EXPECT_EQ(Doc.TakeReports(), std::vector<std::u16string>{u"W3004: Invalid cell reference \"nonsense\""});
}

TEST_F(WorksheetEditTest, ShapeSizesFromColumnWidthsAndRowHeights) {
  Sheet().Columns().Items(1)->SetPixelWidth(100);
  Sheet().Rows().Items(2)->SetPixelHeight(40);
  const int32_t w0 = Sheet().Columns().Items(0)->PixelWidth(), w1 = Sheet().Columns().Items(1)->PixelWidth();
  const int32_t h0 = Sheet().Rows().Items(0)->PixelHeight(), h2 = Sheet().Rows().Items(2)->PixelHeight();
  struct TCase {
    const char* Name;
    TXLSShapeAnchor Anchor;
    int32_t Width, Height;
  };
  // Anchors give the first column and its offset, the first row and its offset, and then the same
  // for the end. Offsets are fractions of the cell, rounded to pixels. Over three columns, the
  // width is half of A, all of B at 100 px and none of C; the height is all of rows 1 and 2 plus
  // half of row 3's 40 px. A backward anchor gives 0, not a negative size.
  const TCase cases[] = {
      {"within one cell",
       {0, 0.25, 0, 0.5, 0, 0.75, 0, 1.0},
       static_cast<int32_t>(std::nearbyint(0.75 * w0) - std::nearbyint(0.25 * w0)),
       h0 - static_cast<int32_t>(std::nearbyint(0.5 * h0))},
      {"over three columns and rows",
       {0, 0.5, 0, 0.0, 2, 0.0, 2, 0.5},
       w0 - static_cast<int32_t>(std::nearbyint(0.5 * w0)) + w1,
       h0 + h0 + h2 / 2},
      {"backwards", {3, 0, 3, 0, 1, 0, 1, 0}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int32_t w = -1, h = -1;
    Sheet().GetShapePixelSize(c.Anchor, w, h);
    EXPECT_EQ(w, c.Width);
    EXPECT_EQ(h, c.Height);
  }
  try {
    // Assigning a sheet, here to itself, throws Not implemented.
    Sheet().Assign(Sheet());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Not implemented");
  }
}

} // namespace
} // namespace tallyra
