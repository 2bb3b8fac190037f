/*
 * Tests the worksheet model in several parts. Sheet views, selections, page setup, margins, breaks
 * and custom views are checked for their defaults and for what Clear restores. The worksheet list
 * is checked for its sheet ids, case-insensitive names and the member objects a class factory
 * makes. Sheet properties, the protection password verifier, the quoting of sheet names in
 * references and how a column run classifies a range of columns are also covered. The
 * WorksheetsTest fixture wires a test factory, a style sheet and a shared string table into one
 * TXwDataWorksheets.
 */
#include "workbook/Worksheet.h"
#include "workbook/CellStore.h"
#include "workbook/Exception.h"
#include "workbook/SST.h"
#include "workbook/SheetSettings.h"
#include "workbook/StyleSheet.h"
#include "workbook/Utils.h"

#include "TestClassFactory.h"

#include <gtest/gtest.h>

#include <string>

using namespace tallyra;
using tallyra::test::TTestClassFactory;

namespace {

// The arguments are first column, first row, last column and last row, all 0-based, so (0, 0, 0,
// 0) is A1.
TXLSCellArea A(int32_t c1, int32_t r1, int32_t c2, int32_t r2) { return MakeCellArea(c1, r1, c2, r2); }

TEST(SheetView, DefaultsAndClear) {
  TXwSheetViews views;
  TXwSheetView& v = *views.Add();
  EXPECT_TRUE(v.ShowGridLines && v.ShowRowColHeaders && v.ShowZeros && v.ShowOutlineSymbols && v.ShowRuler &&
              v.DefaultGridColor && v.ShowWhiteSpace);
  EXPECT_FALSE(v.WindowProtection || v.ShowFormulas || v.RightToLeft || v.TabSelected || v.ZoomToFit);
  EXPECT_EQ(v.View, TXwSheetViewType::x12svtNormal);
  EXPECT_EQ(v.ZoomScale, 100);
  EXPECT_EQ(v.ZoomScaleNormal + v.ZoomScaleSheetLayoutView + v.ZoomScalePageLayoutView + v.WorkbookViewId, 0);
  EXPECT_EQ(v.ColorId, 64);
  EXPECT_EQ(v.TopLeftCell, TXLSCellArea{});
  EXPECT_EQ(v.Pane.State, TXwPaneState::x12psSplit);
  EXPECT_EQ(v.Pane.ActivePane, TXwPaneEnum::x12pTopLeft);
  EXPECT_EQ(v.Pane.XSplit, 0);
  EXPECT_EQ(v.Pane.TopLeftCell, TXLSCellArea{});
  EXPECT_EQ(v.Selection.Count(), 0);
  EXPECT_EQ(static_cast<int>(TXwPaneEnum::x12pTopLeft), 3); // the BIFF8 pane number

  v.ZoomToFit = true;
  v.ZoomScale = 55;
  v.ShowGridLines = false;
  v.Pane.State = TXwPaneState::x12psFrozen;
  v.Selection.Add();
  // Clear restores the defaults checked above and empties the selection list, but leaves ZoomToFit
  // as it was.
  v.Clear();
  EXPECT_TRUE(v.ZoomToFit); // kept
  EXPECT_EQ(v.ZoomScale, 100);
  EXPECT_TRUE(v.ShowGridLines);
  EXPECT_EQ(v.Pane.State, TXwPaneState::x12psSplit);
  EXPECT_EQ(v.Selection.Count(), 0);
}

TEST(SheetView, NewSelectionIsCellA1) {
  TXwSelections sel;
  // A fresh selection is not empty: it starts with A1 as its active cell and as its one range.
  TXwSelection& s = *sel.Add();
  EXPECT_EQ(s.Pane, TXwPaneEnum::x12pTopLeft);
  EXPECT_EQ(s.ActiveCell, A(0, 0, 0, 0));
  EXPECT_EQ(s.ActiveCellId, 0);
  ASSERT_EQ(s.SQRef.Count(), 1);
  EXPECT_EQ(s.SQRef.Items(0)->AsRecArea(), A(0, 0, 0, 0));
  s.SQRef.Add(u"B2:C3");
  // Clear drops the added B2:C3 and keeps only A1.
  s.Clear();
  EXPECT_EQ(s.SQRef.DelimitedText(), u"A1");
}

TEST(PageSettings, Defaults) {
  TXwPageMargins m;
  EXPECT_EQ(std::vector<double>({m.Left, m.Right, m.Top, m.Bottom, m.Header, m.Footer}),
            std::vector<double>({0.7, 0.7, 0.75, 0.75, 0.3, 0.3}));
  TXwPageSetup p;
  EXPECT_EQ(p.PaperSize, 0);
  EXPECT_EQ(p.Scale, 100);
  EXPECT_EQ(p.FitToWidth, 1);
  EXPECT_EQ(p.FitToHeight, 1);
  EXPECT_EQ(p.FirstPageNumber, 1);
  EXPECT_TRUE(p.UsePrinterDefaults);
  EXPECT_FALSE(p.BlackAndWhite || p.Draft || p.UseFirstPageNumber);
  EXPECT_EQ(p.PageOrder, TXwPageOrder::x12poDownThenOver);
  EXPECT_EQ(p.Orientation, TXwOrientation::x12oDefault);
  EXPECT_EQ(p.CellComments, TXwCellComments::x12ccNone);
  EXPECT_EQ(p.Errors, TXwPrintError::x12peDisplayed);
  EXPECT_EQ(p.HorizontalDpi, 600);
  EXPECT_EQ(p.VerticalDpi, 600);
  EXPECT_EQ(p.Copies, 1);
  // The page setup owns the printer settings stream, and Clear releases it.
  p.SetPrinterSettings(std::make_unique<TMemoryStream>());
  ASSERT_NE(p.PrinterSettings(), nullptr);
  p.Clear();
  EXPECT_EQ(p.PrinterSettings(), nullptr);

  TXwPrintOptions o;
  EXPECT_FALSE(o.HorizontalCentered || o.VerticalCentered || o.Headings || o.GridLines);
  // GridLinesSet is true by default even though GridLines itself is false.
  EXPECT_TRUE(o.GridLinesSet);
  TXwHeaderFooter h;
  EXPECT_FALSE(h.DifferentOddEven || h.DifferentFirst);
  EXPECT_TRUE(h.ScaleWithDoc && h.AlignWithMargins);
  EXPECT_TRUE(h.OddHeader.empty() && h.FirstFooter.empty());
}

TEST(PageSettings, BreaksFindAndHits) {
  TXwPageBreaks b;
  TXwBreak* first = b.Add();
  EXPECT_EQ(first->Id + first->Min + first->Max, 0);
  EXPECT_FALSE(first->Man || first->Pt);
  first->Id = 4;
  first->Max = 10;
  TXwBreak* second = b.Add();
  second->Id = 9;
  second->Min = 6;
  second->Max = 9;
  // Hits counts the breaks whose Min..Max range holds the value: 5 lies only in 0..10, while 6
  // lies in both ranges.
  EXPECT_EQ(b.Hits(5), 1);
  EXPECT_EQ(b.Hits(6), 2);
  EXPECT_EQ(b.Hits(11), 0);
  // Find looks a break up by Id, not by position, and returns the index of the break with Id 9.
  EXPECT_EQ(b.Find(9), 1);
  EXPECT_EQ(b.Find(5), -1);
  EXPECT_THROW(b.Items(2), Exception);
}

TEST(PageSettings, CustomViewDefaultsAndClear) {
  TXwPlainClassFactory factory;
  TXwCustomSheetViews views(factory);
  TXwCustomSheetView& v = *views.Add();
  EXPECT_EQ(v.Scale, 100);
  EXPECT_EQ(v.ColorId, 64);
  EXPECT_TRUE(v.ShowGridLines && v.ShowRowCol && v.OutlineSymbols && v.ZeroValues && v.ShowRuler);
  EXPECT_FALSE(v.ShowPageBreaks || v.FitToPage || v.HiddenRows || v.FilterUnique);
  EXPECT_EQ(v.State, TXwSheetState::x12ssVisible);
  EXPECT_EQ(v.Selection.SQRef.DelimitedText(), u"A1");
  v.RowBreaks.Add();
  v.PageMargins.Left = 2;
  v.GUID = u"{x}";
  // Clear empties the breaks and the GUID and resets the margins to their defaults, such as 0.7 on
  // the left.
  v.Clear();
  EXPECT_EQ(v.RowBreaks.Count(), 0);
  EXPECT_EQ(v.PageMargins.Left, 0.7);
  EXPECT_TRUE(v.GUID.empty());
}

// --- Worksheets ---------------------------------------------------------------------

class WorksheetsTest : public testing::Test {
protected:
  // Members are built in declaration order. SST needs Styles and Sheets needs all three, so this
  // order must stay.
  TTestClassFactory Factory;
  TXwDataStyleSheet Styles;
  TXwDataSST SST{Styles};
  TXwDataWorksheets Sheets{Factory, SST, Styles};
};

TEST_F(WorksheetsTest, AddInsertFind) {
  // -1 leaves the id to the list, which gives 1 to the first sheet; an explicit 5 is used as
  // given.
  TXwDataWorksheet* s0 = Sheets.Add(-1);
  EXPECT_EQ(s0->Index(), 0);
  EXPECT_EQ(s0->_SheetId(), 1);
  TXwDataWorksheet* s1 = Sheets.Add(5);
  EXPECT_EQ(s1->Index(), 1);
  EXPECT_EQ(s1->_SheetId(), 5);
  // Insert at 0 gets id 3, which is not one above the highest id 5, and shifts the other sheets'
  // indexes up by one.
  TXwDataWorksheet* s2 = Sheets.Insert(0);
  EXPECT_EQ(s2->_SheetId(), 3);
  EXPECT_EQ(s2->Index(), 0);
  EXPECT_EQ(s0->Index(), 1);
  EXPECT_EQ(s1->Index(), 2);

  s0->SetName(u"Sheet1");
  s1->SetName(u"Ärger");
  // Find ignores case, also for letters such as Ä, and returns the sheet's position.
  EXPECT_EQ(Sheets.Find(u"sheet1"), 1);
  EXPECT_EQ(Sheets.Find(u"äRGER"), 2);
  EXPECT_EQ(Sheets.Find(u"Sheet2"), -1);
  // A worksheet can be found from its cell store, and the cell store knows the sheet's index.
  EXPECT_EQ(Sheets.FindSheetFromCells(&s1->Cells()), s1);
  EXPECT_EQ(Sheets.FindSheetFromCells(nullptr), nullptr);
  EXPECT_EQ(s1->Cells().SheetIndex(), 1);

  // Deleting s2 moves s0 back to index 0, and Remove returns the index s1 had.
  Sheets.Delete(0);
  EXPECT_EQ(Sheets.Count(), 2);
  EXPECT_EQ(s0->Index(), 0);
  EXPECT_EQ(Sheets.Remove(s1), 1);
  EXPECT_EQ(Sheets.Count(), 1);
}

TEST_F(WorksheetsTest, MembersComeFromTheClassFactory) {
  TXwDataWorksheet* s = Sheets.Add(-1);
  EXPECT_NE(dynamic_cast<test::TTestMergedCells*>(&s->MergedCells()), nullptr);
  EXPECT_NE(dynamic_cast<test::TTestHyperlinks*>(&s->Hyperlinks()), nullptr);
  // Kinds the factory does not make are the model's own classes.
  EXPECT_EQ(Factory.Calls[TXLSClassFactoryType::xcftAutofilter], 1);
  EXPECT_EQ(s->ConditionalFormatting().XwSheet(), s);
  EXPECT_EQ(s->DataValidations().Count(), 0);
  // Items the factory does not make are the model's own classes, asked for
  // each time.
  EXPECT_NE(s->DataValidations().AddDV(), nullptr);
  EXPECT_NE(s->ConditionalFormatting().AddCF(), nullptr);
  EXPECT_EQ(Factory.Calls[TXLSClassFactoryType::xcftDataValidationsMember], 1);
  EXPECT_EQ(Factory.Calls[TXLSClassFactoryType::xcftConditionalFormat], 1);

  TXwMergedCell* m = s->MergedCells().Add(A(0, 0, 1, 1));
  EXPECT_NE(dynamic_cast<test::TTestMergedCell*>(m), nullptr);
  EXPECT_EQ(m->Ref, A(0, 0, 1, 1));
  // A file's overlapping merged areas become one.
  s->MergedCells().Add(A(1, 1, 3, 2));
  ASSERT_EQ(s->MergedCells().Count(), 1);
  // A1:B2 and B2:D3 overlap at B2, so only their union A1:D3 is kept.
  EXPECT_EQ(s->MergedCells().Items(0)->Ref, A(0, 0, 3, 2));

  TXwHyperlink* link = s->Hyperlinks().Add();
  auto* testLink = dynamic_cast<test::TTestHyperlink*>(link);
  ASSERT_NE(testLink, nullptr);
  EXPECT_EQ(testLink->Owner, &s->Hyperlinks());
  EXPECT_EQ(link->Ref, TXLSCellArea{});
  // The test subclass counts the call, so SetRawAddress runs through the class the factory made.
  link->SetRawAddress(u"http://example.org");
  EXPECT_EQ(testLink->RawAddressCalls, 1);
  link->Display = u"site";
  link->SetAsRecArea(A(0, 0, 4, 4));
  // A link cut in two by a deletion stays the same link on both pieces.
  s->Hyperlinks().Delete(0, 2, XLS_MAXCOL, 2);
  ASSERT_EQ(s->Hyperlinks().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(s->Hyperlinks().Items(i)->Display, u"site");
    EXPECT_EQ(s->Hyperlinks().Items(i)->RawAddress(), u"http://example.org");
  }
  EXPECT_EQ(s->Hyperlinks().DelimitedText(), u"A1:E2 A4:E5");

  // When the factory returns the wrong class, Add throws and leaves no half-made sheet in the
  // list.
  Factory.WrongClass = true;
  EXPECT_THROW(Sheets.Add(-1), Exception);
  EXPECT_EQ(Sheets.Count(), 1);
}

TEST_F(WorksheetsTest, ClearKeepsIdentityAndRestoresDefaults) {
  TXwDataWorksheet* s = Sheets.Add(7);
  s->SetName(u"Data");
  s->SetState(TXwVisibility::x12vHidden);
  s->SetRId(u"rId3");
  s->SheetViews().Add();
  s->SheetViews().Items(0)->ZoomScale = 50;
  s->MergedCells().Add(A(0, 0, 1, 1));
  s->Hyperlinks().Add();
  s->Columns().Add()->Width = 12;
  s->RowBreaks().Add();
  s->CustomSheetViews().Add();
  s->CellWatches().Add(u"B2");
  s->SheetProtection().Sheet = true;
  s->SheetProtection().FormatCells = false;
  s->SheetPr().CodeName = u"x";
  s->SheetFormatPr().BaseColWidth = 3;
  s->PageMargins().Top = 9;
  s->PageSetup().Scale = 42;
  s->HeaderFooter().OddHeader = u"&P";
  // Clear keeps the sheet's identity, meaning its name, id, state and RId, and returns everything
  // else to the defaults.
  s->Clear();
  EXPECT_EQ(s->Name(), u"Data");
  EXPECT_EQ(s->_SheetId(), 7);
  EXPECT_EQ(s->State(), TXwVisibility::x12vHidden);
  EXPECT_EQ(s->RId(), u"rId3");
  // A cleared sheet still has one view, reset to zoom 100.
  ASSERT_EQ(s->SheetViews().Count(), 1);
  EXPECT_EQ(s->SheetViews().Items(0)->ZoomScale, 100);
  EXPECT_EQ(s->MergedCells().Count() + s->Hyperlinks().Count() + s->Columns().Count() +
                s->RowBreaks().Count() + s->CustomSheetViews().Count() + s->CellWatches().Count(),
            0);
  EXPECT_FALSE(s->SheetProtection().Sheet);
  EXPECT_TRUE(s->SheetProtection().FormatCells);
  EXPECT_TRUE(s->SheetPr().CodeName.empty());
  EXPECT_EQ(s->SheetFormatPr().BaseColWidth, 8);
  EXPECT_EQ(s->PageMargins().Top, 0.75);
  EXPECT_EQ(s->PageSetup().Scale, 100);
  EXPECT_TRUE(s->HeaderFooter().OddHeader.empty());
  EXPECT_TRUE(s->Cells().IsEmpty());
}

TEST(SheetProperties, Defaults) {
  TXwSheetPr p;
  EXPECT_TRUE(p.Published_ && p.EnableFormatConditionsCalculation);
  EXPECT_FALSE(p.SyncHorizontal || p.SyncVertical || p.TransitionEvaluation || p.TransitionEntry ||
               p.FilterMode);
  EXPECT_EQ(p.SyncRef, TXLSCellArea{});
  EXPECT_EQ(p.TabColor.ColorType, TXwColorType::exctUnassigned);
  EXPECT_FALSE(p.OutlinePr.ApplyStyles);
  EXPECT_TRUE(p.OutlinePr.SummaryBelow && p.OutlinePr.SummaryRight && p.OutlinePr.ShowOutlineSymbols);
  EXPECT_TRUE(p.PageSetupPr.AutoPageBreaks);
  EXPECT_FALSE(p.PageSetupPr.FitToPage);
  TXwSheetFormatPr f;
  EXPECT_EQ(f.BaseColWidth, 8);
  EXPECT_EQ(f.DefaultColWidth + f.DefaultRowHeight, 0);
  TXwSheetProtection prot;
  EXPECT_EQ(prot.Password, 0);
  EXPECT_FALSE(prot.Sheet || prot.Objects || prot.Scenarios || prot.SelectLockedCells ||
               prot.SelectUnlockedCells);
  EXPECT_TRUE(prot.FormatCells && prot.FormatColumns && prot.FormatRows && prot.InsertColumns &&
              prot.InsertRows && prot.InsertHyperlinks && prot.DeleteColumns && prot.DeleteRows &&
              prot.Sort && prot.AutoFilter && prot.PivotTables);
}

TEST(SheetProperties, PasswordVerifier) {
  TXwSheetProtection p;
  // Even an empty password sets a non-zero verifier: the hash of empty text.
  p.SetPasswordAsString(u"");
  EXPECT_NE(p.Password, 0);
  EXPECT_EQ(p.Password, HashPassword(""));
  p.SetPasswordAsString(u"abcdefghijklmnopq"); // only 15 count
  EXPECT_EQ(p.Password, HashPassword("abcdefghijklmno"));
  p.SetPasswordAsString(u"\u00E9t\u20AC");
  // Characters are narrowed to single bytes before hashing. é keeps its Latin-1 byte, and €,
  // beyond 0xFF, becomes '?'.
  EXPECT_EQ(p.Password, HashPassword("\xE9t?"));
}

TEST(SheetName, QuotedWhereAReferenceWouldMisreadIt) {
  struct TCase {
    std::u16string_view Name, Quoted;
  };
  // A name is quoted when it would not read as a plain name: spaces, underscores, hyphens,
  // apostrophes, non-ASCII letters, a leading digit, or text that could be an A1 or R1C1
  // reference. Apostrophes are doubled inside the quotes, so two become six once the outer pair is
  // added. XFE1 is past the last column and RX is no reference, so both stay bare.
  const TCase cases[] = {
      {u"Sheet1", u"Sheet1"},
      {u"", u""},
      {u"XFE1", u"XFE1"}, // past the last column: no cell
      {u"RX", u"RX"},
      {u"My Sheet", u"'My Sheet'"},
      {u"a_b", u"'a_b'"},
      {u"It's", u"'It''s'"},
      {u"''", u"''''''"},
      {u"2019", u"'2019'"},
      {u"1Q", u"'1Q'"},
      {u"A1", u"'A1'"},
      {u"xfd1048576", u"'xfd1048576'"},
      {u"R1C1", u"'R1C1'"},
      {u"rc", u"'rc'"},
      {u"R", u"'R'"},
      {u"C12", u"'C12'"},
      {u"Ärger", u"'Ärger'"},
      {u"a-b", u"'a-b'"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TXwDataWorksheet::QuoteSheetName(c.Name), c.Quoted)
        << std::string(c.Name.begin(), c.Name.end());
}

TEST(Columns, HitAgainstARun) {
  TXwColumn run;
  // The run covers columns 3 to 5, and each case names how the range C1..C2 meets it.
  run.Min = 3;
  run.Max = 5;
  struct TCase {
    int32_t C1, C2;
    TXwColumnHit Hit;
  };
  // Less and Greater lie wholly before or after the run, and Match covers 3..5 exactly. Col1Match
  // and Col2Match share the start or the end, with the other end inside. Inside lies strictly
  // within, and TargetInside covers the whole run. Col1 means only C1 falls in the run, and Col2
  // only C2, as in 1..5.
  const TCase cases[] = {
      {0, 2, TXwColumnHit::xchLess},         {1, 4, TXwColumnHit::xchCol2},
      {3, 5, TXwColumnHit::xchMatch},        {3, 4, TXwColumnHit::xchCol1Match},
      {0, 9, TXwColumnHit::xchTargetInside}, {4, 5, TXwColumnHit::xchCol2Match},
      {4, 4, TXwColumnHit::xchInside},       {4, 9, TXwColumnHit::xchCol1},
      {6, 8, TXwColumnHit::xchGreater},      {1, 5, TXwColumnHit::xchCol2},
      {3, 9, TXwColumnHit::xchCol1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(run.Hit(c.C1, c.C2), c.Hit) << c.C1 << ".." << c.C2;
  try {
    // A reversed range is an error, not an empty range.
    run.Hit(7, 2);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Text(), u"Column hit error");
  }
  // With one column, 5 counts as inside the run and 6 as past it.
  EXPECT_EQ(run.Hit(2), TXwColumnHit::xchLess);
  EXPECT_EQ(run.Hit(5), TXwColumnHit::xchInside);
  EXPECT_EQ(run.Hit(6), TXwColumnHit::xchGreater);

  TXwColumn other = run;
  other.Min = 9;
  // EqualProps ignores the Min..Max span, while Equal does not.
  EXPECT_TRUE(run.EqualProps(other));
  EXPECT_FALSE(run.Equal(other));
  other.Width = 1e-300;
  EXPECT_FALSE(run.EqualProps(other)); // widths compare exactly

  TXwColumns cols;
  cols.Add();
  cols.Add()->Width = 4;
  // NilAndDelete empties the slot without removing it, so the count stays 2 and the slot reads
  // null.
  cols.NilAndDelete(0);
  EXPECT_EQ(cols.Count(), 2);
  EXPECT_EQ(cols.Items(0), nullptr);
  EXPECT_EQ(cols.Items(1)->Width, 4);
}

} // namespace
