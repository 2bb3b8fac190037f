// The workbook's structure edits: the per-sheet forwarders, and cells,
// columns, rows and sheets copied or moved between sheets and between
// workbooks. Every case ends with the use audit of both workbooks.

#include "ComponentTestUtil.h"
#include "StructureModel.h"
#include "workbook/StyleAudit.h"
#include "workbook/XFEditor.h"

#include <functional>

namespace tallyra {
namespace {

using test::DumpCells;

std::vector<std::string> AuditOf(TXLSDocument& ADoc, const std::vector<int32_t>& AHeld) {
  TXwUseCensus census;
  for (int32_t i = 0; i < ADoc.Count(); ++i) {
    census.AddCells(ADoc.Items(i)->MMUCells());
    for (const auto& run : ADoc.Items(i)->XwSheet().Columns())
      if (run && run->Style) census.AddXF(run->Style->Index());
  }
  for (const int32_t x : AHeld)
    census.AddXF(x);
  return AuditStyleUses(ADoc.Manager().StyleSheet(), &ADoc.Manager().SST(), census);
}

// A format with a bold font (and, with ANumFmt, a number format); the
// caller holds a use of it.
int32_t MakeXF(TXLSDocument& ADoc, const std::u16string& ANumFmt = u"") {
  TXwXFEditor& editor = ADoc.Manager().StyleSheet().XFEditor();
  editor.BeginEdit(nullptr);
  editor.SetFontStyle(TXwFontStyles{TXwFontStyle::xfsBold});
  if (!ANumFmt.empty()) editor.SetNumberFormat(ANumFmt);
  const int32_t xf = editor.EndEdit()->Index();
  editor.UseStyle(xf);
  return xf;
}

std::string Merged(TXLSWorksheet& ASheet) {
  std::string text;
  for (const auto& area : ASheet.XwSheet().MergedCells())
    text += (text.empty() ? "" : " ") + Utf16ToUtf8(area->AsString());
  return text;
}

class WorkbookEditTest : public ::testing::Test {
protected:
  WorkbookEditTest() {
    Doc->Add();
    Bold = MakeXF(*Doc);
  }
  TXLSWorksheet& Sheet(int32_t AIndex) { return *Doc->Items(AIndex); }
  std::vector<std::string> Audit() { return AuditOf(*Doc, {Bold}); }
  // On sheet 0: A1=1, B1=2 bold, A2='x', C3=TRUE.
  void Fill() {
    TXLSCellMMU& c = Sheet(0).MMUCells();
    c.StoreFloat(0, 0, 0, 1);
    c.StoreFloat(1, 0, Bold, 2);
    c.StoreString(0, 1, 0, u"x");
    c.StoreBoolean(2, 2, 0, true);
  }

  test::TCapturingDocument Doc;
  int32_t Bold = 0;
};

TEST_F(WorkbookEditTest, PerSheetEditsAreForwarded) {
  struct TCase {
    const char* Name;
    std::function<void(TXLSWorkbook&)> Edit;
    const char* Want;
  };
  TCellAreas areas;
  areas.Add(0, 0);
  areas.Add(2, 2);
  const TCase cases[] = {
      {"clear columns", [](TXLSWorkbook& W) { W.ClearColumns(0, 1, 1); }, "A1=1 A2='x' C3=TRUE"},
      {"clear rows", [](TXLSWorkbook& W) { W.ClearRows(0, 0, 0); }, "A2='x' C3=TRUE"},
      {"delete columns", [](TXLSWorkbook& W) { W.DeleteColumns(0, 0, 0); }, "A1=2#1 B3=TRUE"},
      {"delete rows", [](TXLSWorkbook& W) { W.DeleteRows(0, 0, 1); }, "C1=TRUE"},
      {"insert columns", [](TXLSWorkbook& W) { W.InsertColumns(0, 1, 1); }, "A1=1 C1=2#1 A2='x' D3=TRUE"},
      {"insert rows", [](TXLSWorkbook& W) { W.InsertRows(0, 1, 2); },
       "A1=1 B1=2#1 B2=_#1 B3=_#1 A4='x' C5=TRUE"},
      {"delete cells", [](TXLSWorkbook& W) { W.DeleteCells(0, 0, 0, 1, 0); }, "A2='x' C3=TRUE"},
      {"delete an area", [](TXLSWorkbook& W) { W.DeleteCells(0, TCellAreaImpl(0, 1, 2, 2)); }, "A1=1 B1=2#1"},
      {"delete areas", [&](TXLSWorkbook& W) { W.DeleteCells(0, areas); }, "B1=2#1 A2='x'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet(0).Clear();
    Fill();
    c.Edit(*Doc);
    EXPECT_EQ(DumpCells(Sheet(0)), c.Want);
    EXPECT_EQ(DumpCells(Sheet(1)), "");
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
}

TEST_F(WorkbookEditTest, CellsBetweenSheets) {
  struct TCase {
    const char* Name;
    std::function<void(TXLSWorkbook&)> Edit;
    const char* Source;
    const char* Dest;
  };
  const TCopyCellsOptions values{TCopyCellsOption::ccoCopyValues};
  const TCase cases[] = {
      {"copy to another corner", [&](TXLSWorkbook& W) { W.CopyCells(0, 0, 0, 1, 0, 1, 3, 4, values); },
       "A1=1 B1=2#1 A2='x' C3=TRUE", "D5=1 E5=2#1 E6=_ F6=9"},
      {"the destination is emptied where the source is",
       [&](TXLSWorkbook& W) { W.CopyCells(0, 0, 0, 2, 2, 1, 3, 4, values); }, "A1=1 B1=2#1 A2='x' C3=TRUE",
       "D5=1 E5=2#1 D6='x' F7=TRUE"},
      {"without values nothing happens",
       [&](TXLSWorkbook& W) {
         W.CopyCells(0, 0, 0, 2, 2, 1, 3, 4, TCopyCellsOptions{TCopyCellsOption::ccoCopyMerged});
         W.MoveCells(0, 0, 0, 2, 2, 1, 3, 4, TCopyCellsOptions{TCopyCellsOption::ccoCopyMerged});
       },
       "A1=1 B1=2#1 A2='x' C3=TRUE", "E6=_ F6=9"},
      {"move", [&](TXLSWorkbook& W) { W.MoveCells(0, 1, 0, 1, 1, 1, 4, 5, values); }, "A1=1 A2='x' C3=TRUE",
       "E6=2#1 F6=9"},
      {"a selection of one area",
       [&](TXLSWorkbook& W) {
         TCellAreas one;
         one.Add(0, 1, 0, 1);
         EXPECT_TRUE(W.CopyCells(0, one, 1, 5, 5));
       },
       "A1=1 B1=2#1 A2='x' C3=TRUE", "E6=_ F6='x'"},
      {"within one sheet the worksheet copies",
       [&](TXLSWorkbook& W) { W.CopyCells(0, 0, 0, 0, 0, 0, 5, 5, values); },
       "A1=1 B1=2#1 A2='x' C3=TRUE F6=1", "E6=_ F6=9"},
      {"within one sheet the worksheet moves",
       [&](TXLSWorkbook& W) { W.MoveCells(0, 0, 0, 1, 0, 0, 0, 1, values); }, "A2=1 B2=2#1 C3=TRUE",
       "E6=_ F6=9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet(0).Clear();
    Sheet(1).Clear();
    Fill();
    Sheet(1).MMUCells().StoreBlank(4, 5, 0);
    Sheet(1).MMUCells().StoreFloat(5, 5, 0, 9);
    c.Edit(*Doc);
    EXPECT_EQ(DumpCells(Sheet(0)), c.Source);
    EXPECT_EQ(DumpCells(Sheet(1)), c.Dest);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
  TCellAreas two;
  two.Add(0, 0);
  two.Add(1, 1);
  EXPECT_FALSE(Doc->CopyCells(0, two, 1, 0, 0));
  EXPECT_EQ(Doc.TakeReports(),
            std::vector<std::u16string>{u"W6004: Copy can not be performed on multiple selected areas"});
  EXPECT_FALSE(Doc->CopyCells(0, TCellAreas(), 1, 0, 0));
}

TEST_F(WorkbookEditTest, ColumnsRowsAndSheetsBetweenSheets) {
  Fill();
  TXLSWorksheet& src = Sheet(0);
  TXLSWorksheet& dest = Sheet(1);
  src.Columns().SetColWidth(1, 1, 5000);
  src.MMUCells().AddRow(1, Bold).SetHeight(600);
  src.MMUCells().StoreFloat(0, 1, 0, 7); // A2 again, so row 1 has a cell and a header
  Doc->CopyColumns(0, 1, 2, 1, 4);
  EXPECT_EQ(DumpCells(dest), "E1=2#1 F3=TRUE");
  EXPECT_EQ(dest.Columns().GetColWidth(4), 5000);
  EXPECT_EQ(dest.Columns().GetColWidth(5), XLS_DEFAULT_COL_WIDTH);
  Doc->CopyRows(0, 1, 1, 1, 7);
  EXPECT_EQ(DumpCells(dest), "E1=2#1 F3=TRUE A8=7");
  ASSERT_TRUE(dest.MMUCells().FindRow(7));
  EXPECT_EQ(dest.MMUCells().FindRow(7).Height(), 600);
  EXPECT_EQ(dest.MMUCells().FindRow(7).Style(), Bold);
  Doc->MoveRows(0, 1, 1, 1, 9);
  EXPECT_FALSE(src.MMUCells().FindRow(1));
  EXPECT_EQ(dest.MMUCells().FindRow(9).Height(), 600);
  Doc->MoveColumns(0, 1, 1, 1, 0);
  EXPECT_EQ(DumpCells(src), "A1=1 C3=TRUE");
  EXPECT_EQ(src.Columns().GetColWidth(1), XLS_DEFAULT_COL_WIDTH);
  EXPECT_EQ(dest.Columns().GetColWidth(0), 5000);
  // Only the rows of the source's used area (1 to 3): A8 and A10 stay.
  EXPECT_EQ(DumpCells(dest), "A1=2#1 E1=2#1 F3=TRUE A8=7 A10=7");
  EXPECT_EQ(Audit(), std::vector<std::string>{});

  // The whole sheet: used area, column settings and row headers; the
  // destination's cells outside the source's used area stay.
  dest.MMUCells().AddRow(2, Bold).SetHeight(650);
  src.MMUCells().StoreFloat(9, 9, 0, 1);
  Doc->CopySheet(1, 0);
  EXPECT_EQ(DumpCells(src), "A1=2#1 E1=2#1 F3=TRUE A8=7 A10=7 J10=1");
  EXPECT_EQ(src.Columns().GetColWidth(0), 5000);
  EXPECT_EQ(src.Columns().GetColWidth(4), 5000);
  EXPECT_EQ(src.MMUCells().FindRow(2).Height(), 650);
  Doc->CopySheet(0, 0); // itself: nothing
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

// Columns and rows taken to another sheet carry the source's used area
// only: the destination keeps every cell outside it, and loses those inside
// it where the source has none.
TEST_F(WorkbookEditTest, ColumnsAndRowsBetweenSheetsKeepTheDestinationOutsideTheSourcesUsedArea) {
  struct TCase {
    const char* Name;
    std::function<void(TXLSWorkbook&)> Edit;
    const char* Source;
    const char* Dest;
  };
  // Source B2=1 D3=3 C4=2: used columns B to D, rows 2 to 4.
  // Destination E1=9 A3=6 C3=4 E3=8 G3=5 E6=7.
  const TCase cases[] = {
      {"copy columns", [](TXLSWorkbook& W) { W.CopyColumns(0, 1, 2, 1, 4); }, "B2=1 D3=3 C4=2",
       "E1=9 E2=1 A3=6 C3=4 G3=5 F4=2 E6=7"},
      {"move columns", [](TXLSWorkbook& W) { W.MoveColumns(0, 1, 2, 1, 4); }, "D3=3",
       "E1=9 E2=1 A3=6 C3=4 G3=5 F4=2 E6=7"},
      {"copy rows", [](TXLSWorkbook& W) { W.CopyRows(0, 2, 3, 1, 2); }, "B2=1 D3=3 C4=2",
       "E1=9 A3=6 D3=3 E3=8 G3=5 C4=2 E6=7"},
      {"move rows", [](TXLSWorkbook& W) { W.MoveRows(0, 2, 3, 1, 2); }, "B2=1",
       "E1=9 A3=6 D3=3 E3=8 G3=5 C4=2 E6=7"},
      {"copy a row next to a destination cell", [](TXLSWorkbook& W) { W.CopyRows(0, 1, 1, 1, 5); },
       "B2=1 D3=3 C4=2", "E1=9 A3=6 C3=4 E3=8 G3=5 B6=1 E6=7"},
      {"move a row next to a destination cell", [](TXLSWorkbook& W) { W.MoveRows(0, 1, 1, 1, 5); },
       "D3=3 C4=2", "E1=9 A3=6 C3=4 E3=8 G3=5 B6=1 E6=7"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet(0).Clear();
    Sheet(1).Clear();
    TXLSCellMMU& src = Sheet(0).MMUCells();
    src.StoreFloat(1, 1, 0, 1);
    src.StoreFloat(3, 2, 0, 3);
    src.StoreFloat(2, 3, 0, 2);
    TXLSCellMMU& dest = Sheet(1).MMUCells();
    const int32_t destCells[][3] = {{4, 0, 9}, {0, 2, 6}, {2, 2, 4}, {4, 2, 8}, {6, 2, 5}, {4, 5, 7}};
    for (const auto& [col, row, value] : destCells)
      dest.StoreFloat(col, row, 0, value);
    c.Edit(*Doc);
    EXPECT_EQ(DumpCells(Sheet(0)), c.Source);
    EXPECT_EQ(DumpCells(Sheet(1)), c.Dest);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }

  // A source whose cells are all gone has no used area: the destination's
  // cells stay, while the column settings and row headers still go over.
  struct TEmptyCase {
    const char* Name;
    std::function<void(TXLSWorkbook&)> Edit;
    bool Columns, Rows; // what carries the settings over
  };
  const TEmptyCase emptyCases[] = {
      {"copy columns", [](TXLSWorkbook& W) { W.CopyColumns(0, 0, 1, 1, 0); }, true, false},
      {"move columns", [](TXLSWorkbook& W) { W.MoveColumns(0, 0, 1, 1, 0); }, true, false},
      {"copy rows", [](TXLSWorkbook& W) { W.CopyRows(0, 0, 1, 1, 0); }, false, true},
      {"move rows", [](TXLSWorkbook& W) { W.MoveRows(0, 0, 1, 1, 0); }, false, true},
      {"copy the sheet", [](TXLSWorkbook& W) { W.CopySheet(0, 1); }, true, true},
  };
  for (const TEmptyCase& c : emptyCases) {
    SCOPED_TRACE(c.Name);
    Sheet(0).Clear();
    Sheet(1).Clear();
    Sheet(0).SetAsFloat(0, 0, 1);
    Sheet(0).DeleteCells(0, 0, 0, 0, XLS_DELETE_ALL);
    Sheet(0).Columns().SetColWidth(0, 0, 5000);
    Sheet(0).MMUCells().AddRow(0, Bold).SetHeight(600);
    Sheet(1).SetAsFloat(0, 0, 9);
    Sheet(1).SetAsFloat(1, 1, 8);
    c.Edit(*Doc);
    EXPECT_EQ(DumpCells(Sheet(1)), "A1=9 B2=8");
    EXPECT_EQ(Sheet(1).Columns().GetColWidth(0), c.Columns ? 5000 : XLS_DEFAULT_COL_WIDTH);
    const TXLSMMURowHeaderRef header = Sheet(1).MMUCells().FindRow(0);
    EXPECT_EQ(header && header.Height() == 600, c.Rows);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
}

// Rows taken to another sheet take their headers, those of rows without
// cells too; moved, they leave the source rows without headers.
TEST_F(WorkbookEditTest, RowsBetweenSheetsTakeTheHeadersOfRowsWithoutCells) {
  struct TCase {
    const char* Name;
    std::function<void(TXLSWorkbook&)> Edit;
    bool Cells; // the source has A1 and B3 (row 2 has no cells either way)
    const char* Source;
    const char* Dest;
    bool Moves;
  };
  const TCase cases[] = {
      {"copy rows", [](TXLSWorkbook& W) { W.CopyRows(0, 1, 2, 1, 5); }, true, "A1=1 B3=2", "B7=2", false},
      {"move rows", [](TXLSWorkbook& W) { W.MoveRows(0, 1, 2, 1, 5); }, true, "A1=1", "B7=2", true},
      {"move rows of a sheet without cells", [](TXLSWorkbook& W) { W.MoveRows(0, 1, 2, 1, 5); }, false, "",
       "", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet(0).Clear();
    Sheet(1).Clear();
    if (c.Cells) {
      Sheet(0).SetAsFloat(0, 0, 1);
      Sheet(0).SetAsFloat(1, 2, 2);
    }
    Sheet(0).MMUCells().AddRow(1, 0).SetHeight(700);
    c.Edit(*Doc);
    EXPECT_EQ(DumpCells(Sheet(0)), c.Source);
    EXPECT_EQ(DumpCells(Sheet(1)), c.Dest);
    const TXLSMMURowHeaderRef source = Sheet(0).MMUCells().FindRow(1);
    EXPECT_EQ(source && source.Height() == 700, !c.Moves);
    const TXLSMMURowHeaderRef dest = Sheet(1).MMUCells().FindRow(5);
    EXPECT_TRUE(dest && dest.Height() == 700);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
}

TEST_F(WorkbookEditTest, CellsFromAnotherWorkbookBringTheirFormats) {
  test::TCapturingDocument other;
  TXLSWorksheet& from = *other->Items(0);
  const int32_t otherBold = MakeXF(*other);         // Doc has an equal format
  const int32_t percent = MakeXF(*other, u"0.00%"); // Doc has none
  from.MMUCells().StoreFloat(0, 0, otherBold, 1.5);
  from.MMUCells().StoreFloat(1, 0, percent, 0.25);
  from.MMUCells().StoreString(0, 1, percent, u"text");
  from.MMUCells().StoreBoolean(1, 1, 0, false);
  from.MMUCells().AddFormula(2, 1, 0, u"A1*2", 3.0);
  from.MMUCells().AddRow(1, 0).SetHeight(555);
  from.MMUCells().StoreBlank(2, 2, 0); // row 1 keeps cells
  from.MergeCells(0, 3, 1, 3);
  from.MergeCells(0, 10, 1, 10); // outside the copied area
  TXLSWorksheet& to = Sheet(1);
  to.MMUCells().StoreFloat(9, 9, 0, 1); // outside: stays
  to.MMUCells().StoreFloat(4, 1, 0, 1); // in the destination, source empty: goes
  to.MMUCells().AddRow(2, 0);
  to.MergeCells(3, 4, 3, 5); // met by the destination rectangle: replaced

  Doc->CopyCells(*other, 0, 0, 0, 2, 3, 1, 2, 1);
  const int32_t p = to.MMUCells().GetStyle(3, 1); // the percent format, added
  EXPECT_NE(p, 0);
  EXPECT_NE(p, Bold);
  const std::string b = std::to_string(Bold), q = std::to_string(p);
  EXPECT_EQ(DumpCells(to), "C2=1.5#" + b + " D2=0.25#" + q + " C3='text'#" + q +
                               " D3=FALSE E3=_ E4=_ C5=_ D5=_ D6=_ J10=1"); // E3 the formula
  EXPECT_EQ(to.GetAsFmtString(3, 1), u"25.00%");
  EXPECT_EQ(to.GetFormulaType(4, 2), TXLSCellFormulaType::xcftNormal);
  EXPECT_EQ(to.GetAsFormula(4, 2), u"A1*2");
  EXPECT_EQ(to.GetAsFloat(4, 2), 3.0);
  EXPECT_EQ(to.MMUCells().FindRow(2).Height(), 555);
  EXPECT_EQ(Merged(to), "C5:D5");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
  EXPECT_EQ(AuditOf(*other, {otherBold, percent}), std::vector<std::string>{});

  // Without formats every cell takes format 0.
  Doc->CopyCells(*other, 0, 0, 0, 1, 0, 1, 0, 20, true);
  EXPECT_EQ(test::DumpCells(to).substr(test::DumpCells(to).find("A21")), "A21=1.5 B21=0.25");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(WorkbookEditTest, ASheetFromAnotherWorkbook) {
  test::TCapturingDocument other;
  TXLSWorksheet& from = *other->Items(0);
  const int32_t percent = MakeXF(*other, u"0.0%");
  from.MMUCells().StoreFloat(1, 1, percent, 0.5);
  from.Columns().SetColWidth(0, 2, 4000);
  from.Columns().Items(1)->SetHidden(true);
  from.Columns().Items(4)->SetProtection(TXwCellProtections{}); // a formatted run
  from.MMUCells().AddRow(3, percent).SetHeight(400);
  TXLSWorksheet& to = Sheet(1);
  to.Columns().SetColWidth(6, 6, 1000);
  Doc->CopySheet(*other, 0, 1);
  EXPECT_EQ(to.GetAsFmtString(1, 1), u"50.0%");
  EXPECT_EQ(to.Columns().GetColWidth(0), 4000);
  EXPECT_TRUE(to.Columns().Items(1)->Hidden());
  EXPECT_EQ(to.Columns().GetColWidth(6), XLS_DEFAULT_COL_WIDTH);
  EXPECT_FALSE(to.Columns().Items(4)->XF()->Protection().contains(TXwCellProtection::cpLocked));
  ASSERT_TRUE(to.MMUCells().FindRow(3));
  EXPECT_EQ(to.MMUCells().FindRow(3).Height(), 400);
  EXPECT_EQ(to.GetCellFormat(1, 1)->XF()->Index(), to.MMUCells().FindRow(3).Style());
  EXPECT_EQ(Audit(), std::vector<std::string>{});
  EXPECT_EQ(AuditOf(*other, {percent}), std::vector<std::string>{});
  // From this workbook it is the plain copy.
  Doc->CopySheet(*Doc, 1, 0);
  EXPECT_EQ(Sheet(0).GetAsFmtString(1, 1), u"50.0%");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

// A sheet of another workbook without cells has no used area, as one of this
// workbook has none: the destination keeps its cells and merged areas, while
// the column settings and row headers still go over.
TEST_F(WorkbookEditTest, ASheetWithoutCellsFromAnotherWorkbookKeepsTheDestinationsCells) {
  struct TCase {
    const char* Name;
    std::function<void(TXLSWorksheet&)> Make;
    bool Settings; // the source has a column width and a row header
  };
  const TCase cases[] = {
      {"a new sheet", [](TXLSWorksheet&) {}, false},
      {"a sheet whose only cell is gone",
       [](TXLSWorksheet& S) {
         S.SetAsFloat(0, 0, 1);
         S.DeleteCells(0, 0, 0, 0, XLS_DELETE_ALL);
       },
       false},
      {"a sheet of settings only",
       [](TXLSWorksheet& S) {
         S.SetAsFloat(0, 0, 1);
         S.DeleteCells(0, 0, 0, 0, XLS_DELETE_ALL);
         S.Columns().SetColWidth(0, 0, 5000);
         S.MMUCells().AddRow(0, 0).SetHeight(600);
       },
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TCapturingDocument other;
    c.Make(*other->Items(0));
    TXLSWorksheet& to = Sheet(1);
    to.Clear();
    to.SetAsFloat(0, 0, 9);
    to.SetAsFloat(1, 1, 8);
    ASSERT_TRUE(to.MergeCells(0, 0, 1, 0));
    Doc->CopySheet(*other, 0, 1);
    EXPECT_EQ(DumpCells(to), "A1=9 B1=_ B2=8"); // B1 the blank the merge left
    EXPECT_EQ(Merged(to), "A1:B1");
    EXPECT_EQ(to.Columns().GetColWidth(0), c.Settings ? 5000 : XLS_DEFAULT_COL_WIDTH);
    const TXLSMMURowHeaderRef header = to.MMUCells().FindRow(0);
    EXPECT_EQ(header && header.Height() == 600, c.Settings);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
    EXPECT_EQ(AuditOf(*other, {}), std::vector<std::string>{});
  }
}

} // namespace
} // namespace tallyra
