#include "xls/Sheets.h"

#include "BIFFTestUtil.h"
#include "workbook/Exception.h"
#include "xls/BIFFIds.h"
#include "xls/Names.h"

#include <gtest/gtest.h>

#include <string>

using namespace tallyra;
using namespace tallyra::test;

namespace {

std::string Utf8(const std::u16string& s) { return Utf16ToUtf8(s); }

std::string Names(const TSheets& sheets) {
  std::string out;
  for (const auto& s : sheets)
    out += (out.empty() ? "" : " ") + Utf8(s->Name());
  return out;
}

// A sheet list with a formula handler whose EXTERNSHEET table has one entry
// on each of the sheets 0..2.
struct TSheetsFixture {
  TFormulaHandler Handler{nullptr};
  TSheets Sheets{nullptr, &Handler, nullptr};
  TSheetsFixture() {
    for (int32_t i = 0; i < 3; ++i)
      Handler.ExternalNames().AddSelf(i, 3);
  }
  std::string Entries() const {
    std::string out;
    for (int32_t i = 0; i < Handler.ExternalNames().ExtSheetCount(); ++i) {
      const TExtSheet& e = Handler.ExternalNames().ExtSheet(i);
      out += (out.empty() ? "" : " ") + std::to_string(e.FirstSheet) + "-" + std::to_string(e.LastSheet);
    }
    return out;
  }
};

} // namespace

TEST(Sheets, NewSheetsAreNamedByTheirIdEvenWhenTheNameIsTaken) {
  TSheetsFixture f;
  f.Sheets.Add(TWorksheetType::wtSheet);
  f.Sheets.Add(TWorksheetType::wtSheet).SetName(u"Sheet3");
  f.Sheets.Add(TWorksheetType::wtSheet);
  EXPECT_EQ(Names(f.Sheets), "Sheet1 Sheet3 Sheet3");
  // Ids are never reused: after a delete the next sheet is Sheet4.
  f.Sheets.Delete(2, false);
  f.Sheets.Add(TWorksheetType::wtSheet);
  EXPECT_EQ(Names(f.Sheets), "Sheet1 Sheet3 Sheet4");
  EXPECT_EQ(f.Sheets[2].Index(), 2);
  EXPECT_EQ(f.Sheets[2].TabColor(), TXwIndexColor::xcAutomatic);
  EXPECT_EQ(f.Sheets[2].SheetProtections().bits(), 0x7FFFu);
  EXPECT_TRUE(f.Sheets[2].RecalcFormulas());
  EXPECT_EQ(f.Sheets[2]._Int_Records().Count(), 0); // the defaults wait in their own list
  EXPECT_EQ(f.Sheets[2]._Int_Records().WINDOW2().Options, 0x04B6);
}

TEST(Sheets, RenamingComparesWithoutCase) {
  TSheetsFixture f;
  f.Sheets.Add(TWorksheetType::wtSheet);
  f.Sheets.Add(TWorksheetType::wtSheet);
  f.Sheets[0].SetName(u"SHEET1");
  EXPECT_EQ(f.Sheets[0].Name(), u"Sheet1");
  EXPECT_EQ(MessageOf([&] { f.Sheets[0].SetName(u"sHEET2"); }), "Sheet name \"sHEET2\" allready exists");
  f.Sheets[0].SetName(u"Données");
  EXPECT_EQ(f.Sheets.SheetByName(u"DONNÉES"), &f.Sheets[0]);
  EXPECT_EQ(f.Sheets.SheetByName(u"Sheet9"), nullptr);
}

TEST(Sheets, SheetsNamedFromTheFileMayBeCalledLikeNewSheets) {
  // A valid file whose sheets are "Sheet3", "Sheet2", "Sheet1": each name is
  // given when its sheet is made, so no name clashes with one that a later
  // sheet only holds until the file names it.
  TSheetsFixture f;
  for (const char16_t* name : {u"Sheet3", u"Sheet2", u"Sheet1"})
    f.Sheets.Add(TWorksheetType::wtSheet, name);
  EXPECT_EQ(Names(f.Sheets), "Sheet3 Sheet2 Sheet1");
  // Naming each again at its BOF changes nothing.
  f.Sheets[0].SetName(u"Sheet3");
  // Two sheets of one name in a file are refused, and the list is unchanged.
  EXPECT_EQ(MessageOf([&] { f.Sheets.Add(TWorksheetType::wtSheet, u"sheet2"); }),
            "Sheet name \"sheet2\" allready exists");
  EXPECT_EQ(f.Sheets.Count(), 3);
}

// The list's names are counted as sheets come, go and are renamed: a name
// is free again once its sheet is gone or renamed, and taken by the sheet
// that got it.
TEST(Sheets, NamesFollowAddRenameDeleteAndClear) {
  TSheetsFixture f;
  f.Sheets.Add(TWorksheetType::wtSheet, u"Alpha");
  f.Sheets.Add(TWorksheetType::wtSheet, u"Beta");
  f.Sheets.Insert(0); // "Sheet3"
  EXPECT_EQ(MessageOf([&] { f.Sheets[0].SetName(u"beta"); }), "Sheet name \"beta\" allready exists");
  f.Sheets[2].SetName(u"Gamma"); // Beta's name is free again
  f.Sheets[0].SetName(u"BETA");
  EXPECT_EQ(MessageOf([&] { f.Sheets[1].SetName(u"gamma"); }), "Sheet name \"gamma\" allready exists");
  f.Sheets.Delete(2, true); // Gamma
  f.Sheets[1].SetName(u"gamma");
  EXPECT_EQ(Names(f.Sheets), "BETA gamma");
  f.Sheets.ClearAll();
  f.Sheets.Add(TWorksheetType::wtSheet, u"Beta");
  f.Sheets.Add(TWorksheetType::wtSheet, u"Gamma");
  EXPECT_EQ(MessageOf([&] { f.Sheets.Add(TWorksheetType::wtSheet, u"GAMMA"); }),
            "Sheet name \"GAMMA\" allready exists");
  EXPECT_EQ(f.Sheets.Count(), 2);
}

TEST(Sheets, InsertAndDeleteTellTheFormulaHandler) {
  TSheetsFixture f;
  for (int i = 0; i < 3; ++i)
    f.Sheets.Add(TWorksheetType::wtSheet);
  f.Sheets.Insert(1);
  EXPECT_EQ(Names(f.Sheets), "Sheet1 Sheet4 Sheet2 Sheet3");
  EXPECT_EQ(f.Entries(), "0-0 2-2 3-3");
  f.Sheets.Delete(1, true);
  EXPECT_EQ(f.Entries(), "0-0 1-1 2-2");
  f.Sheets.Delete(0, true);
  EXPECT_EQ(f.Entries(), "65535-65535 0-0 1-1");
  EXPECT_THROW(f.Sheets.Delete(5, true), Exception);
  EXPECT_THROW(f.Sheets.Insert(9), Exception);

  // Deleting the last sheet with AAddSheet leaves one new sheet and does not
  // tell the handler.
  TSheetsFixture g;
  g.Sheets.Add(TWorksheetType::wtSheet);
  g.Sheets.Delete(0, true);
  EXPECT_EQ(Names(g.Sheets), "Sheet2");
  EXPECT_EQ(g.Entries(), "0-0 1-1 2-2");
  g.Sheets.Delete(0, false);
  EXPECT_EQ(g.Sheets.Count(), 0);
  EXPECT_EQ(g.Entries(), "65535-65535 0-0 1-1");

  g.Sheets.Add(TWorksheetType::wtVBModule);
  g.Sheets.Add(TWorksheetType::wtSheet);
  g.Sheets.Clear();
  ASSERT_EQ(g.Sheets.Count(), 1);
  EXPECT_EQ(g.Sheets[0].WorksheetType(), TWorksheetType::wtSheet);
  g.Sheets.ClearAll();
  EXPECT_EQ(g.Sheets.Count(), 0);
}

TEST(Sheets, SplitSheetCellRef) {
  TSheetsFixture f;
  f.Sheets.Add(TWorksheetType::wtSheet);
  f.Sheets.Add(TWorksheetType::wtSheet);
  struct TCase {
    const char16_t* Ref;
    bool Ok;
    int32_t Sheet, C1, R1, C2, R2;
  };
  const TCase cases[] = {
      {u"Sheet2!B3", true, 1, 1, 2, 1, 2},      {u"B3:C4", true, -1, 1, 2, 2, 3},
      {u"sheet1!$A$1:B2", true, 0, 0, 0, 1, 1}, {u"B3", true, -1, 1, 2, 1, 2},
      {u"Other!B3", false, 0, 0, 0, 0, 0},      {u"Sheet1!", false, 0, 0, 0, 0, 0},
      {u":B3", false, 0, 0, 0, 0, 0},           {u"B3:", false, 0, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Ref));
    int32_t s = 9, c1 = 9, r1 = 9, c2 = 9, r2 = 9;
    ASSERT_EQ(f.Sheets.SplitSheetCellRef(c.Ref, s, c1, r1, c2, r2), c.Ok);
    if (!c.Ok) continue;
    EXPECT_EQ(s, c.Sheet);
    EXPECT_EQ((std::array{c1, r1, c2, r2}), (std::array{c.C1, c.R1, c.C2, c.R2}));
  }
}

TEST(Sheets, ViewsReadAndWriteTheStoredRecords) {
  TSheetsFixture f;
  TSheet& s = f.Sheets.Add(TWorksheetType::wtSheet);
  EXPECT_EQ(s.Options(), (TSheetOptions{TSheetOption::soGridlines, TSheetOption::soRowColHeadings,
                                        TSheetOption::soShowZeros}));
  s.SetOptions({TSheetOption::soShowFormulas, TSheetOption::soFrozenPanes});
  EXPECT_EQ(s._Int_Records().WINDOW2().Options, 0x04A9);
  s.SetRightToLeft(true);
  EXPECT_EQ(s._Int_Records().WINDOW2().Options, 0x04E9);
  s.SetRightToLeft(false);
  s.SetZoom(150);
  s.SetZoomPreview(60);
  s.SetLeftCol(255);
  s.SetLeftCol(256); // ignored
  s.SetTopRow(65535);
  s.SetTopRow(-1); // ignored
  const TRecWINDOW2_8 w = s._Int_Records().WINDOW2();
  EXPECT_EQ(w.Options, 0x04A9);
  EXPECT_EQ(w.Zoom, 150);
  EXPECT_EQ(w.ZoomPreview, 60);
  EXPECT_EQ(s.LeftCol(), 255);
  EXPECT_EQ(s.TopRow(), 65535);

  // WSBOOL: the options change, the other bits (0x0400 outline symbols is an
  // option, 0x0200 is not) stay.
  s._Int_Records().SetWSBOOL(0x0201);
  s.SetWorkspaceOptions({TWorkspaceOption::woFitToPage, TWorkspaceOption::woOutlineSymbols});
  EXPECT_EQ(s._Int_Records().WSBOOL(), 0x0700);
  EXPECT_EQ(s.WorkspaceOptions(),
            (TWorkspaceOptions{TWorkspaceOption::woFitToPage, TWorkspaceOption::woOutlineSymbols}));
  s.SetDefaultColWidth(12);
  EXPECT_EQ(s._Int_Records().DEFCOLWIDTH(), 12);

  struct TCase {
    int32_t C1, R1, C2, R2;
    uint32_t RwMic, RwMac;
    uint16_t ColMic, ColMac;
  };
  const TCase cases[] = {
      {0, 0, 0, 0, 0, 1, 0, 1},
      {2, 3, 4, 9, 3, 10, 2, 5},
      {255, 65535, 255, 65535, 65535, 65535, 255, 255}, // first corner at the edge
      {300, 70000, 400, 80000, 65535, 65535, 255, 255}, // past the BIFF8 sheet
      {0, 0, 255, 65535, 0, 65536, 0, 256},
  };
  for (const TCase& c : cases) {
    s.SetFirstCol(c.C1);
    s.SetFirstRow(c.R1);
    s.SetLastCol(c.C2);
    s.SetLastRow(c.R2);
    const TRecDIMENSIONS8 d = s._Int_Records().DIMENSIONS();
    EXPECT_EQ((std::array<uint32_t, 4>{d.FirstRow, d.LastRow, d.FirstCol, d.LastCol}),
              (std::array<uint32_t, 4>{c.RwMic, c.RwMac, c.ColMic, c.ColMac}));
  }
}

TEST(Sheets, AfterFileReadTakesTheUsedAreaWithinTheSheet) {
  struct TCase {
    const char* Dimensions; // DIMENSIONS body
    int32_t C1, R1, C2, R2;
  };
  const TCase cases[] = {
      {"02 00 00 00 0A 00 00 00 01 00 04 00 00 00", 1, 2, 3, 9},
      {"00 00 00 00 00 00 00 00 00 00 00 00 00 00", 0, 0, 0, 0}, // an empty sheet
      {"FF FF FF FF FF FF FF FF FF FF FF FF 00 00", 255, 65535, 255, 65535},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Dimensions);
    TSheetsFixture f;
    TSheet& s = f.Sheets.Add(TWorksheetType::wtSheet);
    const TBytes body = Hex(c.Dimensions);
    ASSERT_TRUE(
        s._Int_Records().UpdateDefault({BIFFID_DIMENSIONS, static_cast<uint16_t>(body.size())}, body));
    s.AfterFileRead();
    EXPECT_EQ((std::array{s.FirstCol(), s.FirstRow(), s.LastCol(), s.LastRow()}),
              (std::array{c.C1, c.R1, c.C2, c.R2}));
  }
}

TEST(Sheets, ClearDataAndAssign) {
  TSheetsFixture f;
  TSheet& a = f.Sheets.Add(TWorksheetType::wtSheet);
  TSheet& b = f.Sheets.Add(TWorksheetType::wtSheet);
  a.SetDefaultColWidth(20);
  a.SetZoom(75);
  a.SetHidden(THiddenState::hsVeryHidden);
  a.SetRecalcFormulas(false);
  a.SetSheetProtections({TSheetProtection::spSort});
  a.MergedCells().push_back(MakeCellArea(0, 0, 1, 1));
  b.Assign(a);
  EXPECT_EQ(b.DefaultColWidth(), 20);
  EXPECT_EQ(b.Zoom(), 75);
  EXPECT_EQ(b.Hidden(), THiddenState::hsVeryHidden);
  EXPECT_FALSE(b.RecalcFormulas());
  EXPECT_EQ(b.SheetProtections(), TSheetProtections{TSheetProtection::spSort});
  EXPECT_EQ(b.MergedCells().size(), 1u);
  EXPECT_EQ(b.Name(), u"Sheet2");

  TBasicSheet plain(f.Sheets);
  EXPECT_EQ(MessageOf([&] { b.Assign(plain); }), "Object is not TSheet");

  a.SetTabColor(TXwIndexColor::xcRed);
  a.SetLastRow(5);
  a._Int_SetHasDefaultRecords(true);
  a.ClearData();
  EXPECT_EQ(a.TabColor(), TXwIndexColor::xcAutomatic);
  EXPECT_EQ(a.SheetProtections(), AllSheetProtections());
  EXPECT_FALSE(a._Int_HasDefaultRecords());
  EXPECT_TRUE(a.MergedCells().empty());
  EXPECT_EQ(a.SelectedAreas().Count(), 0);
  EXPECT_EQ(a.LastRow(), 0);
  EXPECT_EQ(a._Int_Records().Count(), 0);
  // Reading a view of an emptied storage gives the default; writing one
  // raises rather than write nowhere.
  EXPECT_EQ(a.DefaultColWidth(), 8);
  EXPECT_THROW(a.SetDefaultColWidth(9), Exception);
}

TEST(Sheets, PaneAndSelection) {
  TPane pane;
  pane.PaneType = TPaneType::ptFrozen;
  pane.SetActivePane(0);
  EXPECT_EQ(MessageOf([&] { pane.SetActivePane(4); }), "Value out of range");
  pane.Clear();
  EXPECT_EQ(pane.PaneType, TPaneType::ptNone);
  EXPECT_EQ(pane.ActivePane(), 3);

  TSelectedAreas sel;
  ASSERT_EQ(sel.Count(), 1);
  EXPECT_TRUE(sel.CursorVisible());
  sel.Clear();
  sel.Add(1, 1, 3, 3); // B2:D4, active cell B2
  sel.Add(5, 0, 5, 9); // F1:F10, active cell F1
  sel.Init(2, 2);      // C3, active
  EXPECT_EQ(sel.ActiveCol, 2);

  struct TCase {
    int32_t Col, Row;
    TSelectedAreaHit Hit;
    uint64_t Edges; // bits: left, top, right, bottom
    int32_t Index;
  };
  const TCase cases[] = {
      {2, 3, TSelectedAreaHit::sahEdge, 0x8, 2},       // C4: bottom edge of B2:D4
      {1, 2, TSelectedAreaHit::sahEdge, 0x1, 2},       // B3: left edge of B2:D4
      {3, 3, TSelectedAreaHit::sahEdge, 0xC, 2},       // D4: bottom-right corner
      {5, 4, TSelectedAreaHit::sahEdge, 0x5, 2},       // F5: left and right of the one-column area
      {2, 2, TSelectedAreaHit::sahActiveCell, 0x0, 2}, // C3: the active cell, inside B2:D4
      {8, 8, TSelectedAreaHit::sahNo, 0xF, 2},         // outside every area
  };
  TSelectedEdgeHits edges;
  TSelectedAreaHit hit;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Col) + "," + std::to_string(c.Row));
    EXPECT_EQ(sel.CellInAreas(c.Col, c.Row, edges, hit), c.Index);
    EXPECT_EQ(hit, c.Hit);
    EXPECT_EQ(edges.bits(), c.Edges);
  }
  // Strictly inside, not the active cell: the search stops at that area.
  sel.Add(0, 0, 9, 9);
  sel.ActiveCol = sel.ActiveRow = 0;
  EXPECT_EQ(sel.CellInAreas(2, 2, edges, hit), 0);
  EXPECT_EQ(hit, TSelectedAreaHit::sahInside);
  EXPECT_TRUE(edges.empty());

  sel.Move(4, 5);
  ASSERT_EQ(sel.Count(), 1);
  EXPECT_EQ(sel.First().AsRect(), MakeCellArea(4, 5, 4, 5));
  EXPECT_EQ(sel.ActiveRow, 5);

  TSelectedArea a;
  a.SetArea(5, 6, 1, 2);
  EXPECT_TRUE(a.Hit(3, 4));
  a.Normalize();
  EXPECT_EQ(a.AsRect(), MakeCellArea(1, 2, 5, 6));
  a.Intersect(0, 4, 3, 9);
  EXPECT_EQ(a.AsRect(), MakeCellArea(0, 2, 5, 9));
}
