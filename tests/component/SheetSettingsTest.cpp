// The worksheet's settings objects: selected areas, page breaks, print
// settings with the print area and titles, the pane and the sheet
// protection; each over the model object it stands for.

#include "component/XLSSheetSettings.h"

#include "../xls/WriterTestUtil.h"
#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "KeptWindowsWorkbook.h"
#include "component/XLSNames.h"
#include "tests/FixtureDir.h"
#include "workbook/Exception.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"

#include <filesystem>
#include <functional>

namespace tallyra {
namespace {

using test::kBiffDir;

// A workbook read from a file: Excel 97 mode, 256 columns and 65,536 rows.
std::unique_ptr<test::TCapturingDocument> Excel97Book(const char* AFixture = "libreoffice-empty.xls") {
  auto doc = std::make_unique<test::TCapturingDocument>();
  const auto stream = test::FileStream(kBiffDir / AFixture);
  (*doc)->LoadFromStream(*stream, true);
  return doc;
}

std::string MessageOf(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const Exception& e) {
    return e.what();
  }
  return "no exception";
}

// --- Selected areas ----------------------------------------------------------------

TEST(SelectedAreasTest, ANewListHoldsTheActiveCellA1) {
  TXLSSelectedAreas areas;
  ASSERT_EQ(areas.Count(), 1);
  EXPECT_EQ(areas.First()->AsRect(), MakeCellArea(0, 0, 0, 0));
  EXPECT_EQ(areas.ActiveCol(), 0);
  EXPECT_EQ(areas.ActiveRow(), 0);
  EXPECT_TRUE(areas.CursorVisible());

  areas.Init(5, 7);
  ASSERT_EQ(areas.Count(), 2);
  EXPECT_EQ(areas.Last()->AsRect(), MakeCellArea(5, 7, 5, 7));
  EXPECT_EQ(areas.ActiveCol(), 5);
  EXPECT_EQ(areas.ActiveRow(), 7);
  EXPECT_FALSE(areas.CursorVisible());

  // Add keeps the corners as given; the first corner becomes the active cell.
  TXLSSelectedArea* added = areas.Add(6, 9, 2, 3);
  EXPECT_EQ(added->Col1(), 6);
  EXPECT_EQ(added->Row2(), 3);
  EXPECT_EQ(areas.ActiveCol(), 6);
  EXPECT_EQ(areas.ActiveRow(), 9);
  EXPECT_EQ(areas.Add()->AsRect(), MakeCellArea(0, 0, 0, 0));
  EXPECT_EQ(areas.Count(), 4);
  EXPECT_THROW(areas.Items(4), Exception);
}

TEST(SelectedAreasTest, IntersectWidensTheArea) {
  const struct {
    TXLSCellArea Before;
    TXLSCellArea After;
  } cases[] = {{MakeCellArea(4, 4, 6, 6), MakeCellArea(2, 2, 8, 8)},
               {MakeCellArea(0, 0, 9, 9), MakeCellArea(0, 0, 9, 9)},
               {MakeCellArea(3, 0, 5, 1), MakeCellArea(2, 0, 8, 8)}};
  for (const auto& c : cases) {
    TXLSSelectedArea area;
    area.SetArea(c.Before.Col1, c.Before.Row1, c.Before.Col2, c.Before.Row2);
    area.Intersect(2, 2, 8, 8);
    EXPECT_EQ(area.AsRect(), c.After);
  }
}

TEST(SelectedAreasTest, CellInAreasTellsWhereTheCellLies) {
  using E = TSelectedEdgeHit;
  using H = TSelectedAreaHit;
  const TSelectedEdgeHits all{E::sehLeft, E::sehTop, E::sehRight, E::sehBottom};
  const struct {
    const char* What;
    int32_t Col, Row;
    H Hit;
    TSelectedEdgeHits Edges;
    int32_t Index;
  } cases[] = {
      {"strictly inside the first area", 3, 3, H::sahInside, {}, 0},
      {"on the left edge only", 2, 4, H::sahEdge, {E::sehLeft}, 1},
      {"on the top right corner", 6, 2, H::sahEdge, {E::sehTop, E::sehRight}, 1},
      {"outside every area", 20, 20, H::sahNo, all, 1},
  };
  TXLSSelectedAreas areas;
  areas.Clear();
  areas.Add(2, 2, 6, 6);
  areas.Add(8, 8, 12, 12);
  areas.SetActiveCol(10);
  areas.SetActiveRow(10);
  for (const auto& c : cases) {
    TSelectedEdgeHits edges;
    TSelectedAreaHit hit;
    EXPECT_EQ(areas.CellInAreas(c.Col, c.Row, edges, hit), c.Index) << c.What;
    EXPECT_EQ(hit, c.Hit) << c.What;
    EXPECT_EQ(edges, c.Edges) << c.What;
  }
  // The active cell strictly inside an area is no inside hit: the walk
  // goes on, every edge is off.
  TSelectedEdgeHits edges;
  TSelectedAreaHit hit;
  EXPECT_EQ(areas.CellInAreas(10, 10, edges, hit), 1);
  EXPECT_EQ(hit, H::sahActiveCell);
  EXPECT_TRUE(edges.empty());
  areas.Clear();
  EXPECT_EQ(areas.CellInAreas(0, 0, edges, hit), 0);
  EXPECT_EQ(edges, all);
}

// The areas go to the selection of the view's active pane and come back
// from it; the index of the area holding the active cell goes with them.
TEST(SelectedAreasTest, StoreAndLoadTheSelectionOfTheActivePane) {
  TXwSheetView view;
  view.Pane.ActivePane = TXwPaneEnum::x12pBottomRight;
  view.Selection.Add()->Pane = TXwPaneEnum::x12pTopLeft; // another pane's, left alone
  TXLSSelectedAreas areas;
  areas.Clear();
  areas.Add(1, 1, 2, 5);
  areas.Add(7, 9, 4, 3); // corners given the other way round
  areas.SetActiveCol(5);
  areas.SetActiveRow(4);
  areas.Store(view);
  ASSERT_EQ(view.Selection.Count(), 2);
  EXPECT_EQ(view.Selection.Items(0)->SQRef.Count(), 1);
  const TXwSelection& s = *view.Selection.Items(1);
  EXPECT_EQ(s.Pane, TXwPaneEnum::x12pBottomRight);
  ASSERT_EQ(s.SQRef.Count(), 2);
  EXPECT_EQ(s.SQRef.Items(1)->AsRecArea(), MakeCellArea(4, 3, 7, 9));
  EXPECT_EQ(s.ActiveCell, MakeSingleCellArea(5, 4));
  EXPECT_EQ(s.ActiveCellId, 1);

  TXLSSelectedAreas back;
  back.Load(view);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Items(0)->AsRect(), MakeCellArea(1, 1, 2, 5));
  EXPECT_EQ(back.Items(1)->AsRect(), MakeCellArea(4, 3, 7, 9));
  EXPECT_EQ(back.ActiveCol(), 5);
  EXPECT_EQ(back.ActiveRow(), 4);
  EXPECT_EQ(back.ActiveArea(), 1);

  // A view without a selection gives the cell A1.
  TXwSheetView empty;
  back.Load(empty);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.First()->AsRect(), MakeCellArea(0, 0, 0, 0));
}

// Every way to a corner of a selected area keeps it in the format's sheet,
// the setters of the base classes too, and names the corner refused: each
// corner of a four-corner set is checked, not only the first of a kind. A
// refusal leaves the list as it was.
TEST(SelectedAreasTest, EveryCornerLiesInTheSheetHoweverItIsSet) {
  const auto book = Excel97Book();
  TXLSSelectedAreas& areas = (*book)->Items(0)->SelectedAreas();
  areas.Clear();
  areas.Add(2, 3, 4, 5);
  TXLSSelectedArea& area = *areas.First();
  TCellArea& base = area;
  TCellAreas& list = areas;
  const std::string col1 = "Selected area Col1 must be from 0 to 255";
  const std::string row1 = "Selected area Row1 must be from 0 to 65535";
  const std::string col2 = "Selected area Col2 must be from 0 to 255";
  const std::string row2 = "Selected area Row2 must be from 0 to 65535";
  const struct {
    const char* What;
    std::function<void()> Set;
    std::string Message;
  } cases[] = {
      {"SetCol1", [&] { area.SetCol1(256); }, col1},
      {"SetRow1", [&] { area.SetRow1(-1); }, row1},
      {"SetCol2", [&] { area.SetCol2(300); }, col2},
      {"SetRow2", [&] { area.SetRow2(65536); }, row2},
      {"SetSize, the first column", [&] { area.SetSize(-1, 3, 4, 5); }, col1},
      {"SetSize, the first row", [&] { area.SetSize(2, 65536, 4, 5); }, row1},
      {"SetSize, the second column", [&] { area.SetSize(2, 3, 256, 5); }, col2},
      {"SetSize, the second row", [&] { area.SetSize(2, 3, 4, 65536); }, row2},
      {"SetSize of one cell", [&] { area.SetSize(2, 70000); }, row1},
      {"SetArea, the second row", [&] { area.SetArea(2, 3, 4, 65536); }, row2},
      {"Intersect widened past the last row", [&] { area.Intersect(0, 0, 1, 65536); }, row2},
      {"the base's SetCol2", [&] { base.SetCol2(300); }, col2},
      {"the base's SetRow2", [&] { base.SetRow2(65536); }, row2},
      {"the base's SetSize, the second row", [&] { base.SetSize(2, 3, 4, 65536); }, row2},
      {"the base's SetAsRecArea", [&] { base.SetAsRecArea(MakeCellArea(2, 3, 256, 5)); }, col2},
      {"the base's Assign", [&] { base.Assign(TCellAreaImpl(2, 3, 4, 65536)); }, row2},
      {"Add, the second column", [&] { areas.Add(2, 3, 256, 5); }, col2},
      {"Add, the second row", [&] { areas.Add(2, 3, 4, 65536); }, row2},
      {"Init, the second row", [&] { areas.Init(2, 3, 4, 65536, 2, 3); }, row2},
      {"the list's Add of one cell", [&] { list.Add(2, 65536); }, row1},
      {"the list's Add of a reference", [&] { list.Add(u"B3:IW5"); }, col2},
      {"the list's Assign, the second area's second column",
       [&] {
         TCellAreas from;
         from.Add(0, 0, 0, 0);
         from.Add(0, 0, 256, 0);
         list.Assign(from);
       },
       col2},
      {"the list's DelimitedText, the second area's second column",
       [&] { list.SetDelimitedText(u"A1 B2:IW5"); }, col2},
      {"the list moved past the last column", [&] { list.Move(300, 0); }, col1},
      {"a part of the list moved past the last row", [&] { list.Move(0, 0, 9, 9, 0, 70000); }, row1},
      {"a part of the list copied past the last row", [&] { list.Copy(0, 0, 9, 9, 0, 65535); }, row1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf(c.Set), c.Message) << c.What;
    ASSERT_EQ(areas.Count(), 1) << c.What;
    EXPECT_EQ(areas.First()->AsRect(), MakeCellArea(2, 3, 4, 5)) << c.What;
    EXPECT_EQ(areas.ActiveCol(), 2) << c.What;
    EXPECT_EQ(areas.ActiveRow(), 3) << c.What;
  }
  // Within the sheet the list's edits are made.
  list.Move(1, 0);
  EXPECT_EQ(areas.First()->AsRect(), MakeCellArea(3, 3, 5, 5));
  list.Move(-1, 0);
  // The sheet's last column and row are taken, and a corner given the value
  // it has.
  area.SetCol2(255);
  area.SetRow2(65535);
  area.SetCol1(area.Col1());
  EXPECT_EQ(areas.First()->AsRect(), MakeCellArea(2, 3, 255, 65535));
  // Areas in the sheet are taken whole (the area above goes with them).
  list.SetDelimitedText(u"A1 C4:E6");
  EXPECT_EQ(areas.DelimitedText(), u"A1 C4:E6");
  TCellAreas one;
  one.Add(2, 3, 4, 5);
  list.Assign(one);
  EXPECT_EQ(areas.DelimitedText(), u"C4:E6");
}

// ActiveArea is an index of the areas: another is refused and changes
// nothing. With no areas, 0 is the one index the save writes.
TEST(SelectedAreasTest, SetActiveAreaTakesTheIndexOfAnArea) {
  TXLSSelectedAreas areas; // A1
  EXPECT_EQ(MessageOf([&] { areas.SetActiveArea(5); }), "ActiveArea must be from 0 to 0");
  EXPECT_EQ(MessageOf([&] { areas.SetActiveArea(-1); }), "ActiveArea must be from 0 to 0");
  EXPECT_EQ(areas.ActiveArea(), 0);
  areas.Add(0, 0, 3, 3); // the active cell A1 is in both
  areas.SetActiveArea(1);
  EXPECT_EQ(areas.ActiveArea(), 1);
  EXPECT_EQ(MessageOf([&] { areas.SetActiveArea(2); }), "ActiveArea must be from 0 to 1");
  EXPECT_EQ(areas.ActiveArea(), 1);
  TXwSheetView view;
  areas.Store(view);
  EXPECT_EQ(view.Selection.Items(0)->ActiveCellId, 1);
  areas.Clear();
  EXPECT_EQ(MessageOf([&] { areas.SetActiveArea(0); }), "no exception");
}

// ActiveArea reads what the save writes and a reload reads: the area set
// when it holds the active cell, else the first that does.
TEST(SelectedAreasTest, ActiveAreaReadsWhatTheSaveWrites) {
  const struct {
    const char* What;
    std::function<void(TXLSSelectedAreas&)> Select;
    int32_t ActiveArea;
  } cases[] = {
      {"Add moves the active cell into the new area",
       [](TXLSSelectedAreas& A) {
         A.Add(1, 1, 2, 2);
         A.Add(5, 5, 6, 6);
       },
       1},
      {"the area set holds the active cell",
       [](TXLSSelectedAreas& A) {
         A.Add(1, 1, 4, 4);
         A.Add(2, 2, 3, 3);
         A.SetActiveArea(0);
       },
       0},
      {"the area set misses the active cell",
       [](TXLSSelectedAreas& A) {
         A.Add(1, 1, 2, 2);
         A.Add(5, 5, 6, 6);
         A.SetActiveArea(0);
       },
       1},
      {"an earlier area holds the new active cell",
       [](TXLSSelectedAreas& A) {
         A.Add(1, 1, 9, 9);
         A.Add(3, 3, 4, 4);
       },
       0},
      {"the active cell moved into another area",
       [](TXLSSelectedAreas& A) {
         A.Add(1, 1, 2, 2);
         A.Add(5, 5, 6, 6);
         A.SetActiveCol(1);
         A.SetActiveRow(2);
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto book = Excel97Book();
    TXLSSelectedAreas& areas = (*book)->Items(0)->SelectedAreas();
    areas.Clear();
    c.Select(areas);
    EXPECT_EQ(areas.ActiveArea(), c.ActiveArea);
    test::TCapturingDocument back;
    test::SaveAndLoad(**book, *back);
    EXPECT_EQ(back->Items(0)->SelectedAreas().ActiveArea(), c.ActiveArea);
  }
}

// SELECTION holds the active cell's column in 16 bits: one read past the
// sheet's columns is what ActiveCol reads, and is taken back unchanged.
TEST(SelectedAreasTest, AnActiveCellReadPastTheSheetIsTakenBack) {
  TBytes views;
  test::AddRecord(views, BIFFID_WINDOW2, test::Hex("B6 06 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00"));
  test::AddRecord(views, BIFFID_SELECTION, test::Hex(R"(
    03           // pnn: the top left pane
    05 00 2C 01  // rwAct 5, colAct 300
    00 00 01 00  // irefAct, cref
    05 00 05 00 02 02
  )"));
  TBytes windows;
  test::AddRecord(windows, BIFFID_WINDOW1,
                  test::Hex("00 00 00 00 28 23 70 17 38 00 00 00 00 00 01 00 58 02"));
  const TBytes file = test::CompoundOf(
      test::Cat({test::GlobalsWith(windows), test::SheetWith(views), test::SheetWith(TBytes())}));
  test::TCapturingDocument doc;
  TPointerMemoryStream in(file.data(), static_cast<int64_t>(file.size()));
  doc->LoadFromStream(in, true);
  TXLSSelectedAreas& areas = doc->Items(0)->SelectedAreas();
  ASSERT_EQ(areas.ActiveCol(), 300);
  const TBytes plain = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(MessageOf([&] { areas.SetActiveCol(areas.ActiveCol()); }), "no exception");
  EXPECT_EQ(MessageOf([&] { areas.SetActiveRow(areas.ActiveRow()); }), "no exception");
  EXPECT_EQ(MessageOf([&] { areas.SetActiveArea(areas.ActiveArea()); }), "no exception");
  EXPECT_EQ(areas.ActiveCol(), 300);
  EXPECT_TRUE(test::SavedWorkbookStream(*doc) == plain);
}

// --- Page breaks ----------------------------------------------------------------------

TEST(PagebreaksTest, AddMakesAManualBreakAcrossTheSheet) {
  test::TCapturingDocument doc;
  TXLSPrintSettings& print = doc->Items(0)->PrintSettings();
  TXLSHorizPagebreak* row = print.HorizPagebreaks().Add(10);
  TXwPageBreaks& model = doc->Items(0)->XwSheet().RowBreaks();
  ASSERT_EQ(model.Count(), 1);
  EXPECT_EQ(model.Items(0)->Id, 10);
  EXPECT_EQ(model.Items(0)->Min, 0);
  EXPECT_EQ(model.Items(0)->Max, 16383);
  EXPECT_TRUE(model.Items(0)->Man);
  EXPECT_EQ(print.HorizPagebreaks().Find(10), row);
  EXPECT_EQ(print.HorizPagebreaks().Find(11), nullptr);
  EXPECT_EQ(print.HorizPagebreaks().FindIndex(11), -1);

  TXLSVertPagebreak* col = print.VertPagebreaks().Add(3);
  EXPECT_EQ(col->Col(), 3);
  EXPECT_EQ(col->Row1(), 0);
  EXPECT_EQ(col->Row2(), 1048575);

  // An Excel 97 workbook's breaks end at its last column and row.
  const auto book = Excel97Book();
  TXLSPrintSettings& print97 = (*book)->Items(0)->PrintSettings();
  EXPECT_EQ(print97.HorizPagebreaks().Add(10)->Col2(), 255);
  EXPECT_EQ(print97.VertPagebreaks().Add(3)->Row2(), 65535);
}

TEST(PagebreaksTest, BreaksReadFromAFileAreWrappedAndMarkedManual) {
  test::TCapturingDocument doc;
  TXwDataWorksheet& sheet = doc->Items(0)->XwSheet();
  for (int32_t id : {4, 9}) {
    TXwBreak& b = *sheet.RowBreaks().Add();
    b.Id = id;
    b.Max = 255;
  }
  // A worksheet object made afterwards (as after a read) sees both.
  TXLSPrintSettings print(sheet, doc->Names());
  ASSERT_EQ(print.HorizPagebreaks().Count(), 2);
  EXPECT_EQ(print.HorizPagebreaks().Items(0)->Row(), 4);
  EXPECT_EQ(print.HorizPagebreaks().Items(1)->Row(), 9);
  EXPECT_TRUE(sheet.RowBreaks().Items(0)->Man);
  EXPECT_TRUE(sheet.RowBreaks().Items(1)->Man);
  // The wrappers follow the model list when it changes under them.
  sheet.RowBreaks().Delete(0);
  ASSERT_EQ(print.HorizPagebreaks().Count(), 1);
  EXPECT_EQ(print.HorizPagebreaks().Items(0)->Row(), 9);
  print.Clear();
  EXPECT_EQ(print.HorizPagebreaks().Count(), 0);
  EXPECT_EQ(sheet.RowBreaks().Count(), 0);
}

TEST(PagebreaksTest, BreaksPastTheFormatsLimitsAreRefused) {
  const auto book = Excel97Book();
  TXLSPrintSettings& print = (*book)->Items(0)->PrintSettings();
  const struct {
    const char* What;
    std::function<void()> Add;
    const char* Message;
  } cases[] = {
      {"row past 65535", [&] { print.HorizPagebreaks().Add(65536); },
       "Page break Row must be from 0 to 65535"},
      {"negative row", [&] { print.HorizPagebreaks().Add(-1); }, "Page break Row must be from 0 to 65535"},
      {"column past 255", [&] { print.VertPagebreaks().Add(256); }, "Page break Col must be from 0 to 255"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageOf(c.Add), c.Message) << c.What;
  EXPECT_EQ((*book)->Items(0)->XwSheet().RowBreaks().Count(), 0);
  EXPECT_EQ((*book)->Items(0)->XwSheet().ColBreaks().Count(), 0);

  for (int32_t i = 1; i <= XLS_MAX_PAGEBREAKS; ++i)
    print.HorizPagebreaks().Add(i);
  EXPECT_EQ(MessageOf([&] { print.HorizPagebreaks().Add(2000); }), "Too many page breaks");
  EXPECT_EQ(print.HorizPagebreaks().Count(), XLS_MAX_PAGEBREAKS);
  // The other format has more rows.
  test::TCapturingDocument doc;
  EXPECT_EQ(doc->Items(0)->PrintSettings().HorizPagebreaks().Add(65536)->Row(), 65536);
}

// --- Print settings ----------------------------------------------------------------------

TEST(PrintSettingsTest, PrintAreaIsTheSheetsBuiltInName) {
  test::TCapturingDocument doc;
  TXLSPrintSettings& print = doc->Items(0)->PrintSettings();
  int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
  EXPECT_FALSE(print.GetPrintArea(c1, r1, c2, r2));
  print.PrintArea(0, 0, 3, 9);
  const TXwDefinedName* name = doc->Names().FindBuiltIn(TXwBuiltInName::bnPrintArea, 0);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(static_cast<const TXLSName*>(name)->Definition(), u"Sheet1!$A$1:$D$10");
  ASSERT_TRUE(print.GetPrintArea(c1, r1, c2, r2));
  EXPECT_EQ(std::vector<int32_t>({c1, r1, c2, r2}), std::vector<int32_t>({0, 0, 3, 9}));
  // Set again: the same name, a new area.
  print.PrintArea(1, 1, 2, 2);
  ASSERT_TRUE(print.GetPrintArea(c1, r1, c2, r2));
  EXPECT_EQ(c2, 2);
  print.ClearPrintArea();
  EXPECT_FALSE(print.GetPrintArea(c1, r1, c2, r2));

  // A sheet name a reference has to quote, a quote inside it too.
  TXLSWorksheet& quoted = *doc->Add();
  quoted.SetName(u"It's mine");
  quoted.PrintSettings().PrintArea(1, 2, 1, 2);
  const auto* qname =
      static_cast<const TXLSName*>(doc->Names().FindBuiltIn(TXwBuiltInName::bnPrintArea, quoted.Index()));
  ASSERT_NE(qname, nullptr);
  EXPECT_EQ(qname->Definition(), u"'It''s mine'!$B$3"); // an area of one cell reads as the cell
  EXPECT_TRUE(doc.Reports.empty());
}

TEST(PrintSettingsTest, PrintTitlesAreColumnsRowsOrTheUnionOfBoth) {
  const struct {
    const char* What;
    int32_t Col1, Col2, Row1, Row2;
    const char16_t* Definition; // as the name reads back; empty: no name
    bool HasCols, HasRows;
    std::array<int32_t, 4> Titles; // GetPrintTitles: Col1, Col2, Row1, Row2
  } cases[] = {
      {"rows", -1, -1, 0, 2, u"Sheet1!$A$1:$XFD$3", false, true, {0, 16383, 0, 2}},
      {"columns", 0, 1, -1, -1, u"Sheet1!$A$1:$B$1048576", true, false, {0, 1, 0, 1048575}},
      {"both", 0, 1, 0, 2, u"Sheet1!$A$1:$B$1048576,Sheet1!$A$1:$XFD$3", true, true, {0, 1, 0, 2}},
      {"one pair wanted only in part", 2, -1, 4, 5, u"Sheet1!$A$5:$XFD$6", false, true, {0, 16383, 4, 5}},
      {"neither", -1, -1, -1, -1, u"", false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    test::TCapturingDocument doc;
    TXLSPrintSettings& print = doc->Items(0)->PrintSettings();
    print.PrintTitles(7, 7, 7, 7); // titles there before: replaced or removed
    print.PrintTitles(c.Col1, c.Col2, c.Row1, c.Row2);
    const auto* name =
        static_cast<const TXLSName*>(doc->Names().FindBuiltIn(TXwBuiltInName::bnPrintTitles, 0));
    int32_t a = -9, b = -9, d = -9, e = -9;
    if (c.Definition[0] == 0) {
      EXPECT_EQ(name, nullptr);
      EXPECT_FALSE(print.GetPrintTitles(a, b, d, e));
      continue;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Definition(), c.Definition);
    ASSERT_TRUE(print.GetPrintTitles(a, b, d, e));
    EXPECT_EQ((std::array<int32_t, 4>{a, b, d, e}), c.Titles);
    EXPECT_EQ(print.GetPrintTitlesCols(a, b), c.HasCols);
    EXPECT_EQ(print.GetPrintTitlesRows(d, e), c.HasRows);
    EXPECT_TRUE(doc.Reports.empty());
  }
}

// In an Excel 97 workbook a title row spans the 256 columns the format has:
// it is a row title, not a column title as well.
TEST(PrintSettingsTest, PrintTitlesAreJudgedWithTheFormatsLimits) {
  const auto book = Excel97Book();
  TXLSPrintSettings& print = (*book)->Items(0)->PrintSettings();
  print.PrintTitles(-1, -1, 0, 2);
  int32_t c1 = -1, c2 = -1, r1 = -1, r2 = -1;
  EXPECT_FALSE(print.GetPrintTitlesCols(c1, c2));
  EXPECT_EQ(c2, 255);
  ASSERT_TRUE(print.GetPrintTitlesRows(r1, r2));
  EXPECT_EQ(r2, 2);
  print.PrintTitles(1, 1, 3, 4);
  ASSERT_TRUE(print.GetPrintTitles(c1, c2, r1, r2));
  EXPECT_EQ((std::array<int32_t, 4>{c1, c2, r1, r2}), (std::array<int32_t, 4>{1, 1, 3, 4}));

  const struct {
    const char* What;
    std::function<void()> Set;
  } refused[] = {
      {"title column 256", [&] { print.PrintTitles(0, 256, -1, -1); }},
      {"title row 65536", [&] { print.PrintTitles(-1, -1, 65535, 65536); }},
      {"negative title column", [&] { print.PrintTitles(-2, 1, -1, -1); }},
      {"print area past column 255", [&] { print.PrintArea(0, 0, 256, 1); }},
      {"print area past row 65535", [&] { print.PrintArea(0, 0, 1, 65536); }},
  };
  for (const auto& c : refused)
    EXPECT_EQ(MessageOf(c.Set), "Range is outside sheet limits") << c.What;
  // What was set before stays.
  ASSERT_TRUE(print.GetPrintTitles(c1, c2, r1, r2));
  EXPECT_EQ((std::array<int32_t, 4>{c1, c2, r1, r2}), (std::array<int32_t, 4>{1, 1, 3, 4}));
}

TEST(PrintSettingsTest, PageSetupMarginsAndOptions) {
  test::TCapturingDocument doc;
  TXLSWorksheet& sheet = *doc->Items(0);
  TXLSPrintSettings& print = sheet.PrintSettings();
  // A new sheet's paper is the locale's.
  EXPECT_EQ(print.PaperSize(), TXwPaperSize::psLetter);
  print.SetMarginLeftCm(2.54);
  EXPECT_DOUBLE_EQ(sheet.XwSheet().PageMargins().Left, 1.0);
  print.SetHeaderMargin(0.5);
  EXPECT_DOUBLE_EQ(print.HeaderMarginCm(), 1.27);

  print.SetOptions({TPrintSetupOption::psoGridlines});
  const TXwPageSetup& ps = sheet.XwSheet().PageSetup();
  EXPECT_EQ(ps.Orientation, TXwOrientation::x12oLandscape);
  EXPECT_TRUE(sheet.XwSheet().PrintOptions().GridLines);
  EXPECT_EQ(ps.CellComments, TXwCellComments::x12ccNone);
  EXPECT_EQ(print.Options(), TPrintSetupOptions{TPrintSetupOption::psoGridlines});
  EXPECT_EQ(ps.PageOrder, TXwPageOrder::x12poDownThenOver);
  const TPrintSetupOptions all{TPrintSetupOption::psoLeftToRight, TPrintSetupOption::psoPortrait,
                               TPrintSetupOption::psoNoColor,     TPrintSetupOption::psoDraftQuality,
                               TPrintSetupOption::psoNotes,       TPrintSetupOption::psoRowColHeading,
                               TPrintSetupOption::psoGridlines,   TPrintSetupOption::psoHorizCenter,
                               TPrintSetupOption::psoVertCenter};
  print.SetOptions(all);
  EXPECT_EQ(print.Options(), all);
  // Left to right is the page order "over, then down".
  EXPECT_EQ(ps.PageOrder, TXwPageOrder::x12poOverThenDown);

  print.SetPaperSize(TXwPaperSize::psA4);
  print.SetFitWidth(2);
  print.SetScalingFactor(80);
  print.HeaderFooter().SetOddHeader(u"&CTitle");
  print.HorizPagebreaks().Add(5);
  print.PrintArea(0, 0, 1, 1);
  print.PrintTitles(-1, -1, 0, 0);
  print.Clear();
  EXPECT_EQ(ps.PaperSize, 0);
  EXPECT_EQ(print.FitWidth(), 1);
  EXPECT_EQ(print.ScalingFactor(), 100);
  EXPECT_DOUBLE_EQ(print.MarginLeft(), 0.7);
  EXPECT_EQ(print.HeaderFooter().OddHeader(), u"");
  // No orientation of its own: portrait, as the sheet is saved.
  EXPECT_EQ(ps.Orientation, TXwOrientation::x12oDefault);
  EXPECT_EQ(print.Options(), TPrintSetupOptions{TPrintSetupOption::psoPortrait});
  EXPECT_EQ(print.HorizPagebreaks().Count(), 0);
  int32_t a = 0, b = 0, c = 0, d = 0;
  EXPECT_FALSE(print.GetPrintArea(a, b, c, d));
  EXPECT_FALSE(print.GetPrintTitles(a, b, c, d));
}

TEST(PrintSettingsTest, PaperSizeDimensions) {
  const struct {
    TXwPaperSize Size;
    double X, Y;
  } cases[] = {{TXwPaperSize::psA4, 21.0, 29.7},    {TXwPaperSize::psLetter, 21.6, 27.9},
               {TXwPaperSize::psEnvB6, 17.6, 12.5}, {TXwPaperSize::psA2, 42.0, 59.4},
               {TXwPaperSize::psFolio, 0, 0},       {TXwPaperSize::psNone, 0, 0}};
  for (const auto& c : cases) {
    const TXLSPointF dim = TXLSPrintSettings::PaperSizeDim(c.Size);
    EXPECT_DOUBLE_EQ(dim.X, c.X) << static_cast<int>(c.Size);
    EXPECT_DOUBLE_EQ(dim.Y, c.Y) << static_cast<int>(c.Size);
  }
}

// A file LibreOffice wrote (tests/fixtures/settings): print titles of both
// kinds are a union in a PtgMemFunc, and a sheet protected without a
// password is protected.
TEST(PrintSettingsTest, LibreOfficesSettingsReadThroughTheComponent) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(
      Utf8ToUtf16((std::filesystem::path(TALLYRA_FIXTURE_DIR) / "settings" / "settings.xls").string()));
  ASSERT_EQ(doc->Count(), 3);
  TXLSWorksheet& titles = *doc->Items(0);
  TXLSPrintSettings& print = titles.PrintSettings();
  int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
  ASSERT_TRUE(print.GetPrintArea(c1, r1, c2, r2));
  EXPECT_EQ((std::array<int32_t, 4>{c1, r1, c2, r2}), (std::array<int32_t, 4>{0, 0, 3, 19}));
  ASSERT_TRUE(print.GetPrintTitles(c1, c2, r1, r2));
  EXPECT_EQ((std::array<int32_t, 4>{c1, c2, r1, r2}), (std::array<int32_t, 4>{0, 0, 0, 1}));
  EXPECT_TRUE(print.GetPrintTitlesCols(c1, c2));
  EXPECT_TRUE(print.GetPrintTitlesRows(r1, r2));
  ASSERT_EQ(print.HorizPagebreaks().Count(), 1);
  EXPECT_EQ(print.HorizPagebreaks().Items(0)->Row(), 10);
  ASSERT_EQ(print.VertPagebreaks().Count(), 1);
  EXPECT_EQ(print.VertPagebreaks().Items(0)->Col(), 2);
  EXPECT_EQ(print.HeaderFooter().OddHeader(), u"&CReport");
  EXPECT_EQ(print.HeaderFooter().OddFooter(), u"&RPage &P");
  EXPECT_NEAR(print.MarginLeftCm(), 2.0, 0.001);
  EXPECT_NEAR(print.MarginRightCm(), 1.5, 0.001);
  EXPECT_EQ(print.FitWidth(), 1);
  EXPECT_EQ(print.FitHeight(), 3);
  EXPECT_TRUE(titles.WorkspaceOptions().contains(TWorkspaceOption::woFitToPage));
  EXPECT_FALSE(titles.Protection().Sheet());

  TXLSWorksheet& rows = *doc->Items(1);
  EXPECT_FALSE(rows.PrintSettings().GetPrintTitlesCols(c1, c2));
  ASSERT_TRUE(rows.PrintSettings().GetPrintTitlesRows(r1, r2));
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 0);
  EXPECT_TRUE(rows.Protection().Sheet());
  EXPECT_EQ(rows.XwSheet().SheetProtection().Password, 0);

  TXLSWorksheet& cols = *doc->Items(2);
  ASSERT_TRUE(cols.PrintSettings().GetPrintTitlesCols(c1, c2));
  EXPECT_EQ(c2, 1);
  EXPECT_FALSE(cols.PrintSettings().GetPrintTitlesRows(r1, r2));
  EXPECT_EQ(r2, 65535);
  EXPECT_TRUE(doc.Reports.empty());
}

// --- Pane -------------------------------------------------------------------------------

TEST(PaneTest, TypeAndSplitPositions) {
  test::TCapturingDocument doc;
  TXLSWorksheet& sheet = *doc->Items(0);
  TXLSPane& pane = sheet.Pane();
  const TXwPane& model = sheet.XwSheet().SheetViews().Items(0)->Pane;
  EXPECT_EQ(pane.PaneType(), TPaneType::ptSplit); // a cleared pane
  pane.SetPaneType(TPaneType::ptFrozen);
  pane.SetPaneType(TPaneType::ptNone);
  EXPECT_EQ(model.State, TXwPaneState::x12psFrozen);
  pane.SetSplitColX(3);
  pane.SetLeftCol(3);
  pane.SetActivePane(TActivePane::apBottomLeft);
  EXPECT_DOUBLE_EQ(model.XSplit, 3); // the other format keeps the sheet's own terms
  EXPECT_EQ(model.TopLeftCell.Col1, 3);
  EXPECT_EQ(model.TopLeftCell.Row1, -1);
  EXPECT_EQ(model.ActivePane, TXwPaneEnum::x12pBottomLeft);
  EXPECT_FALSE(model.Excel97);
  pane.Clear();
  EXPECT_EQ(pane.PaneType(), TPaneType::ptSplit);
  EXPECT_DOUBLE_EQ(pane.SplitColX(), 0);

  // An Excel 97 workbook's pane is marked for its writer and kept as its
  // reader keeps it: 1/20 of the columns, rows or twips.
  const auto book = Excel97Book();
  TXLSPane& pane97 = (*book)->Items(0)->Pane();
  const TXwPane& model97 = (*book)->Items(0)->XwSheet().SheetViews().Items(0)->Pane;
  pane97.SetPaneType(TPaneType::ptFrozen);
  pane97.SetSplitColX(3);
  pane97.SetSplitRowY(2);
  EXPECT_TRUE(model97.Excel97);
  EXPECT_DOUBLE_EQ(model97.XSplit, 0.15);
  EXPECT_DOUBLE_EQ(pane97.SplitColX(), 3);
  EXPECT_DOUBLE_EQ(pane97.SplitRowY(), 2);
}

// Each pane setter given the value the pane reads changes nothing: a sheet
// without a pane is saved without one, as a plain save writes it.
TEST(PaneTest, EachSetterGivenWhatThePaneReadsAddsNoPane) {
  const struct {
    const char* What;
    std::function<void(TXLSPane&)> Set;
  } setters[] = {
      {"PaneType", [](TXLSPane& P) { P.SetPaneType(P.PaneType()); }},
      {"SplitColX", [](TXLSPane& P) { P.SetSplitColX(P.SplitColX()); }},
      {"SplitRowY", [](TXLSPane& P) { P.SetSplitRowY(P.SplitRowY()); }},
      {"LeftCol", [](TXLSPane& P) { P.SetLeftCol(P.LeftCol()); }},
      {"TopRow", [](TXLSPane& P) { P.SetTopRow(P.TopRow()); }},
      {"ActivePane", [](TXLSPane& P) { P.SetActivePane(P.ActivePane()); }},
  };
  for (const char* file : {"", "libreoffice-empty.xls", "gnumeric-empty.xls", "sheetjs-empty.xls"})
    for (const auto& s : setters) {
      SCOPED_TRACE(std::string(*file ? file : "a new workbook") + ", " + s.What);
      auto doc = *file ? Excel97Book(file) : std::make_unique<test::TCapturingDocument>();
      if (!*file) (*doc)->SetVersion(TExcelVersion::xvExcel97);
      TXLSWorksheet& sheet = *(*doc)->Items(0);
      const TBytes plain = test::SavedWorkbookStream(**doc);
      s.Set(sheet.Pane());
      EXPECT_FALSE(sheet.XwSheet().SheetViews().Items(0)->Pane.Excel97);
      EXPECT_TRUE(test::SavedWorkbookStream(**doc) == plain);
      EXPECT_TRUE(doc->TakeReports().empty());
    }
}

// -1 is "not set" for the first column and row of the lower right pane: a
// pane that had others takes it.
TEST(PaneTest, LeftColAndTopRowTakeNotSet) {
  const auto book = Excel97Book();
  TXLSWorksheet& sheet = *(*book)->Items(0);
  sheet.FreezePanes(2, 3);
  TXLSPane& pane = sheet.Pane();
  ASSERT_EQ(pane.LeftCol(), 2);
  ASSERT_EQ(pane.TopRow(), 3);
  pane.SetLeftCol(-1);
  pane.SetTopRow(-1);
  EXPECT_EQ(pane.LeftCol(), -1);
  EXPECT_EQ(pane.TopRow(), -1);
}

// The sheet's first cell shown and the pane's first column and row share
// their names: each message says whose it is and its own range.
TEST(PaneTest, TheSheetsAndThePanesLeftColAndTopRowAreNamedApart) {
  const auto book = Excel97Book();
  TXLSWorksheet& sheet = *(*book)->Items(0);
  const struct {
    std::function<void()> Set;
    const char* Message;
  } cases[] = {
      {[&] { sheet.SetLeftCol(256); }, "Sheet LeftCol must be from 0 to 255"},
      {[&] { sheet.SetTopRow(-1); }, "Sheet TopRow must be from 0 to 65535"},
      {[&] { sheet.Pane().SetLeftCol(-2); }, "Pane LeftCol must be -1, or from 0 to 255"},
      {[&] { sheet.Pane().SetTopRow(65536); }, "Pane TopRow must be -1, or from 0 to 65535"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageOf(c.Set), c.Message);
}

// --- Sheet protection ----------------------------------------------------------------------

TEST(SheetProtectionTest, APasswordProtectsTheSheetAnEmptyOneLeavesTheProtectionAsItWas) {
  struct TFlags {
    bool Sheet, Objects, Scenarios;
    bool operator==(const TFlags&) const = default;
  };
  struct TCase {
    const char* Name;
    TFlags Before;
    const char16_t* OldPassword;
    const char16_t* Password;
    TFlags After;
  };
  const TFlags open{false, false, false}, locked{true, true, true}, mixed{true, false, true};
  const TCase cases[] = {
      {"a password locks an open sheet", open, u"", u"secret", locked},
      {"a new password on a partly protected sheet locks all three", mixed, u"old", u"secret", locked},
      {"an empty password leaves an open sheet open", open, u"", u"", open},
      {"an empty password leaves a protected sheet protected", locked, u"secret", u"", locked},
      {"an empty password leaves each flag as it was", mixed, u"secret", u"", mixed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TCapturingDocument doc;
    TXLSWorksheet& sheet = *doc->Items(0);
    sheet.SetAsFloat(0, 0, 1); // in the default format, which is locked
    TXLSSheetProtection& protection = sheet.Protection();
    const TXwSheetProtection& model = sheet.XwSheet().SheetProtection();
    protection.SetSheet(c.Before.Sheet);
    protection.SetObjects(c.Before.Objects);
    protection.SetScenarios(c.Before.Scenarios);
    sheet.XwSheet().SheetProtection().SetPasswordAsString(c.OldPassword);

    protection.SetPassword(c.Password);
    EXPECT_EQ((TFlags{protection.Sheet(), protection.Objects(), protection.Scenarios()}), c.After);
    TXwSheetProtection expected;
    expected.SetPasswordAsString(c.Password);
    EXPECT_EQ(model.Password, expected.Password);
    // Protected without a password still locks the locked cells.
    EXPECT_EQ(sheet.IsCellLocked(0, 0), c.After.Sheet);

    protection.SetFormatCells(false);
    EXPECT_FALSE(model.FormatCells);
    protection.Clear();
    EXPECT_FALSE(protection.Sheet());
    EXPECT_EQ(model.Password, 0);
    EXPECT_TRUE(protection.FormatCells());
  }
}

// A sheet is saved protected exactly when it reads protected, and reloads
// so; the verifier of its password is saved either way, so that a sheet
// protected again has the password it had. The file is a protected sheet's
// save with its PROTECT patched to 0: a PASSWORD beside PROTECT 0.
TEST(SheetProtectionTest, ASheetReloadsProtectedExactlyWhenItReadProtected) {
  TXwSheetProtection secret, empty;
  secret.SetPasswordAsString(u"secret");
  empty.SetPasswordAsString(u"");
  test::TCapturingDocument made;
  made->SetVersion(TExcelVersion::xvExcel97);
  made->Items(0)->Protection().SetPassword(u"secret");
  TBytes unprotected = test::SavedWorkbookStream(*made);
  for (const test::TWrittenRecord& r : test::SplitRecords(unprotected))
    if (r.Id == BIFFID_PROTECT) PutWord(unprotected, static_cast<size_t>(r.Pos) + 4, 0);
  const auto fromFile = [&](TXLSDocument& ADoc) { test::LoadFromBytes(ADoc, test::CompoundOf(unprotected)); };
  const struct {
    const char* Name;
    std::function<void(TXLSDocument&)> Load;
    std::function<void(TXLSSheetProtection&)> Change;
    bool Sheet;
    uint16_t Password;
    bool Plain; // the save is the plain save
  } cases[] = {
      {"an empty password on an open sheet",
       [](TXLSDocument& ADoc) { ADoc.SetVersion(TExcelVersion::xvExcel97); },
       [](TXLSSheetProtection& AProtection) { AProtection.SetPassword(u""); }, false, empty.Password, false},
      {"a file's password beside PROTECT 0", fromFile, [](TXLSSheetProtection&) {}, false, secret.Password,
       true},
      {"the same sheet, unprotected again", fromFile,
       [](TXLSSheetProtection& AProtection) { AProtection.SetSheet(false); }, false, secret.Password, true},
      {"the same sheet, protected", fromFile,
       [](TXLSSheetProtection& AProtection) { AProtection.SetSheet(true); }, true, secret.Password, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TCapturingDocument doc;
    c.Load(*doc);
    const TBytes plain = test::SavedWorkbookStream(*doc);
    TXLSSheetProtection& protection = doc->Items(0)->Protection();
    c.Change(protection);
    ASSERT_EQ(protection.Sheet(), c.Sheet);
    EXPECT_EQ(test::SavedWorkbookStream(*doc) == plain, c.Plain);
    test::TCapturingDocument back;
    test::SaveAndLoad(*doc, *back);
    EXPECT_EQ(back->Items(0)->Protection().Sheet(), c.Sheet);
    EXPECT_EQ(back->Items(0)->XwSheet().SheetProtection().Password, c.Password);
  }
}

// The file holds a sheet's protection options only while the sheet is
// protected. One set on a sheet that is not is left out, and the save says
// so, naming it and the sheet; the call itself is taken without a word, as
// the sheet may be protected after it.
std::u16string OptionNotSaved(std::u16string_view AOption, std::u16string_view ASheet = u"Sheet1") {
  return u"W1012: The sheet protection option \"" + std::u16string(AOption) + u"\" of sheet \"" +
         std::u16string(ASheet) + u"\" is not saved: the sheet is not protected";
}

TEST(SheetProtectionTest, EachOptionSetOnAnUnprotectedSheetIsNamedByTheSave) {
  struct TOption {
    const char16_t* Name;
    bool (TXLSSheetProtection::*Get)() const;
    void (TXLSSheetProtection::*Set)(bool);
  };
  using P = TXLSSheetProtection;
  const TOption options[] = {
      {u"Objects", &P::Objects, &P::SetObjects},
      {u"Scenarios", &P::Scenarios, &P::SetScenarios},
      {u"FormatCells", &P::FormatCells, &P::SetFormatCells},
      {u"FormatColumns", &P::FormatColumns, &P::SetFormatColumns},
      {u"FormatRows", &P::FormatRows, &P::SetFormatRows},
      {u"InsertColumns", &P::InsertColumns, &P::SetInsertColumns},
      {u"InsertRows", &P::InsertRows, &P::SetInsertRows},
      {u"InsertHyperlinks", &P::InsertHyperlinks, &P::SetInsertHyperlinks},
      {u"DeleteColumns", &P::DeleteColumns, &P::SetDeleteColumns},
      {u"DeleteRows", &P::DeleteRows, &P::SetDeleteRows},
      {u"SelectLockedCells", &P::SelectLockedCells, &P::SetSelectLockedCells},
      {u"Sort", &P::Sort, &P::SetSort},
      {u"AutoFilter", &P::AutoFilter, &P::SetAutoFilter},
      {u"PivotTables", &P::PivotTables, &P::SetPivotTables},
      {u"SelectUnlockedCells", &P::SelectUnlockedCells, &P::SetSelectUnlockedCells},
  };
  for (const TOption& o : options) {
    SCOPED_TRACE(Utf16ToUtf8(o.Name));
    test::TCapturingDocument doc;
    doc->SetVersion(TExcelVersion::xvExcel97);
    TXLSSheetProtection& protection = doc->Items(0)->Protection();
    const bool before = (protection.*o.Get)();
    (protection.*o.Set)(!before);
    EXPECT_TRUE(doc.TakeReports().empty()) << "the call";
    test::TCapturingDocument back;
    test::SaveAndLoad(*doc, *back);
    EXPECT_EQ(doc.TakeReports(), std::vector<std::u16string>{OptionNotSaved(o.Name)});
    EXPECT_EQ((back->Items(0)->Protection().*o.Get)(), before) << "the file holds the option as it was";
  }
}

// What counts as set is what the caller changed: the options a file gave to
// an unprotected sheet (LibreOffice and gnumeric write them on every sheet)
// are left out without a word, as is a change the file reads back anyway.
// An Excel 4 macro sheet is written as it was read: an option set on it is a
// change to that sheet like any other.
TEST(SheetProtectionTest, OnlyTheOptionsTheCallerSetOnAnUnprotectedSheetAreNamed) {
  using TChange = std::function<void(TXLSSheetProtection&)>;
  struct TCase {
    const char* Name;
    std::filesystem::path File; // none: a new workbook
    int32_t Sheet;
    TChange Change;
    std::vector<std::u16string> Reports;
  };
  const std::filesystem::path libreoffice = kBiffDir / "libreoffice.xls",
                              gnumeric = kBiffDir / "gnumeric.xls";
  const TCase cases[] = {
      {"LibreOffice's sheets loaded and saved", libreoffice, 0, [](TXLSSheetProtection&) {}, {}},
      {"gnumeric's sheets loaded and saved", gnumeric, 0, [](TXLSSheetProtection&) {}, {}},
      {"an option of LibreOffice's sheet changed",
       libreoffice,
       0,
       [](TXLSSheetProtection& P) { P.SetFormatCells(false); },
       {OptionNotSaved(u"FormatCells", u"Values")}},
      {"an option of gnumeric's sheet set to what the file reads back",
       gnumeric,
       0,
       [](TXLSSheetProtection& P) { P.SetObjects(false); },
       {}},
      {"two options of a new sheet, in the order of the file's flags",
       {},
       0,
       [](TXLSSheetProtection& P) {
         P.SetSort(false);
         P.SetObjects(true);
       },
       {OptionNotSaved(u"Objects"), OptionNotSaved(u"Sort")}},
      // The empty password's verifier is kept, but the sheet stays open:
      // its objects are not saved either.
      {"Objects set on an open sheet that holds a password",
       {},
       0,
       [](TXLSSheetProtection& P) {
         P.SetPassword(u"");
         P.SetObjects(true);
       },
       {OptionNotSaved(u"Objects")}},
      {"an option set, then the sheet protected",
       {},
       0,
       [](TXLSSheetProtection& P) {
         P.SetFormatCells(false);
         P.SetSheet(true);
       },
       {}},
      {"an option of the macro sheet",
       test::kFixtureDir / "robust" / "macrosheet.xls",
       1,
       [](TXLSSheetProtection& P) { P.SetFormatCells(false); },
       {u"W1009: The changes made to sheet \"Macro1\" are not saved: it is an Excel 4 macro sheet, which is "
        u"written as it was read"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TCapturingDocument doc;
    if (c.File.empty())
      doc->SetVersion(TExcelVersion::xvExcel97);
    else
      doc->LoadFromFile(Utf8ToUtf16(c.File.string()));
    ASSERT_TRUE(doc.TakeReports().empty()) << "the load";
    ASSERT_FALSE(doc->Items(c.Sheet)->Protection().Sheet());
    c.Change(doc->Items(c.Sheet)->Protection());
    test::SavedWorkbookStream(*doc);
    EXPECT_EQ(doc.TakeReports(), c.Reports);
  }
}

// --- The worksheet's members ------------------------------------------------------------------

TEST(SheetSettingsTest, TheWorksheetAnswersItsSelectedAreasToTheFormatCommand) {
  test::TCapturingDocument doc;
  TXLSWorksheet& sheet = *doc->Items(0);
  sheet.SetAsFloat(0, 0, 1);
  sheet.SetAsFloat(3, 3, 2);
  TXLSSelectedAreas& areas = sheet.SelectedAreas();
  areas.Clear();
  areas.Add(2, 2, 3, 4);
  TXLSCmdFormat& cmd = doc->CmdFormat();
  cmd.BeginEdit(&sheet);
  cmd.Font().SetBold(true);
  cmd.Apply();
  EXPECT_FALSE(sheet.GetCellFormat(0, 0)->FontStyle().contains(TXwFontStyle::xfsBold));
  EXPECT_TRUE(sheet.GetCellFormat(3, 3)->FontStyle().contains(TXwFontStyle::xfsBold));
  // Positions without a cell in the area get a formatted blank.
  EXPECT_EQ(sheet.GetCellType(2, 4), TXLSCellType::xctBlank);
  EXPECT_EQ(sheet.GetCellType(4, 4), TXLSCellType::xctNone);
}

TEST(SheetSettingsTest, DeletingTheSheetTheFormatCommandIsOpenedOnLeavesItWithoutASheet) {
  test::TCapturingDocument doc;
  doc->Add();
  TXLSWorksheet& kept = *doc->Items(0);
  TXLSCmdFormat& cmd = doc->CmdFormat();
  // Another sheet going leaves the command on its sheet.
  cmd.BeginEdit(&kept);
  doc->Delete(1, 1);
  cmd.Font().SetBold(true);
  cmd.Apply(0, 0, 0, 0);
  EXPECT_TRUE(kept.GetCellFormat(0, 0)->FontStyle().contains(TXwFontStyle::xfsBold));
  // Its own sheet going: Apply reports that there is no sheet, with nothing freed touched.
  doc->Add();
  cmd.BeginEdit(doc->Items(1));
  doc->Delete(1, 1);
  cmd.Font().SetBold(true);
  EXPECT_THROW(cmd.Apply(0, 0, 0, 0), Exception);
  EXPECT_THROW(cmd.Apply(), Exception);
  EXPECT_THROW(cmd.ApplyRows(0, 0), Exception);
}

} // namespace
} // namespace tallyra
