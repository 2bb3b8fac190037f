// The workbook settings and the settings of each sheet read into the model:
// hand-built records field by field, the edge cases of the format, malformed
// records, and the sheets, column widths, panes, merged areas and hyperlinks
// of every fixture workbook against python3-xlrd's committed dumps.

#include "tests/Samples.h"
#include "xls/ReaderSettings.h"

#include "workbook/DataWorkbook.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/Worksheet.h"

#include "BiffFixtureUtil.h"
#include "CompoundTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>

using namespace tallyra;
using namespace tallyra::test;

namespace {

// BOUNDSHEET bodies here are a 4-byte stream offset, a visibility byte, a type byte, then the
// name's count, option byte and 8-bit characters. The chart (type 2) gets no model worksheet, so
// the very hidden sheet becomes index 1 with sheet id 2, while Ctx.Boundsheets still records all
// three entries.
TEST(ReaderWorkbookSettings, BoundsheetsMakeModelWorksheetsForWorksheetsOnly) {
  TBookReader r(TExcelVersion::xvExcel97, false);
  r.Read(BIFFID_BOUNDSHEET, TBody().L(0).B(0).B(0).B(2).B(0).Chars8(u"S1"));
  r.Read(BIFFID_BOUNDSHEET, TBody().L(0).B(0).B(2).B(1).B(0).Chars8(u"C"));  // chart
  r.Read(BIFFID_BOUNDSHEET, TBody().L(0).B(2).B(1).B(2).B(0).Chars8(u"M1")); // very hidden macro sheet
  TXwDataWorksheets& sheets = r.Manager.Worksheets();
  ASSERT_EQ(sheets.Count(), 2);
  EXPECT_EQ(sheets[0]->Name(), u"S1");
  EXPECT_EQ(sheets[0]->_SheetId(), 1);
  EXPECT_EQ(sheets[1]->Name(), u"M1");
  EXPECT_EQ(sheets[1]->_SheetId(), 2);
  EXPECT_EQ(sheets[1]->State(), TXwVisibility::x12vVeryHidden);
  EXPECT_EQ(r.Ctx.Boundsheets.size(), 3u);
}

// The reader built with (xvExcel97, false) takes these records as workbook globals: PASSWORD lands
// in WorkbookProtection here, whereas the default reader of
// CalculationRecordsOfASheetSetTheWorkbook gives it to the sheet.
TEST(ReaderWorkbookSettings, FlagsAndValues) {
  TBookReader r(TExcelVersion::xvExcel97, false);
  r.Read(BIFFID_DATEMODE, TBody().W(1));
  r.Read(BIFFID_BACKUP, TBody().W(1));
  r.Read(BIFFID_REFRESHALL, TBody().W(1));
  r.Read(BIFFID_PASSWORD, TBody().W(0xCE4B));
  r.Read(BIFFID_WINDOWPROTECT, TBody().W(1));
  r.Read(BIFFID_CALCCOUNT, TBody().W(33));
  // Read as a signed word 0xFFFF is -1, and the expectation below maps it to cmAutoExTables.
  r.Read(BIFFID_CALCMODE, TBody().W(0xFFFF));
  r.Read(BIFFID_PRECISION, TBody().W(0));
  r.Read(BIFFID_REFMODE, TBody().W(0));
  r.Read(BIFFID_DELTA, TBody().D(0.0625));
  r.Read(BIFFID_ITERATION, TBody().W(1));
  r.Read(BIFFID_SAVERECALC, TBody().W(0));
  // BOOKBOOL writes both SaveExternalLinkValues and UpdateLinks on every record: 0x41 gives false
  // and x12ulAlways, and the word 0 read later in this test gives true and x12ulUserSet back.
  r.Read(BIFFID_BOOKBOOL, TBody().W(0x41)); // external values not saved, never update
  TXwDataWorkbook& wb = r.Manager.Workbook();
  EXPECT_TRUE(wb.WorkbookPr().Date1904);
  EXPECT_TRUE(wb.WorkbookPr().BackupFile);
  EXPECT_TRUE(wb.WorkbookPr().RefreshAllConnections);
  EXPECT_FALSE(wb.WorkbookPr().SaveExternalLinkValues);
  EXPECT_EQ(wb.WorkbookPr().UpdateLinks, TXwUpdateLinks::x12ulAlways);
  EXPECT_EQ(wb.WorkbookProtection().WorkbookPassword, 0xCE4B);
  EXPECT_TRUE(wb.WorkbookProtection().LockWindows);
  const TXwCalcPr& calc = wb.CalcPr();
  EXPECT_EQ(calc.IterateCount, 33);
  EXPECT_EQ(calc.CalcMode, TXwCalcMode::cmAutoExTables);
  EXPECT_FALSE(calc.FullPrecision);
  EXPECT_EQ(calc.RefMode, TXwRefMode::x12rmR1C1);
  EXPECT_EQ(calc.IterateDelta, 0.0625);
  EXPECT_TRUE(calc.Iterate);
  EXPECT_FALSE(calc.CalcOnSave);

  // A calculation mode the format does not define leaves the mode.
  r.Read(BIFFID_CALCMODE, TBody().W(0));
  // The valid 0 has just set cmManual, so the undefined 7 is checked to leave that mode in place
  // rather than reset it or raise.
  r.Read(BIFFID_CALCMODE, TBody().W(7));
  EXPECT_EQ(calc.CalcMode, TXwCalcMode::cmManual);
  r.Read(BIFFID_BOOKBOOL, TBody().W(0));
  EXPECT_TRUE(wb.WorkbookPr().SaveExternalLinkValues);
  EXPECT_EQ(wb.WorkbookPr().UpdateLinks, TXwUpdateLinks::x12ulUserSet);
}

// [MS-XLS] HIDEOBJ: 0 shows every object, 1 placeholders, 2 none; 3 means
// nothing and shows every object. UNCALCED in a sheet marks the workbook's
// formulas as not calculated.
TEST(ReaderWorkbookSettings, HideObjAndUncalcedSetTheWorkbook) {
  // The cases run in order on one reader, so each expectation also shows the previous record's
  // value was overwritten; 0xFFFE gives the same x12oNone as 2, so the bits above the value do not
  // change the result.
  TBookReader r(TExcelVersion::xvExcel97, false);
  TXwDataWorkbook& wb = r.Manager.Workbook();
  const std::pair<uint16_t, TXwObjects> cases[] = {{2, TXwObjects::x12oNone},
                                                   {1, TXwObjects::x12oPlaceholders},
                                                   {0, TXwObjects::x12oAll},
                                                   {0xFFFE, TXwObjects::x12oNone}, // unused bits set
                                                   {3, TXwObjects::x12oAll}};
  for (const auto& [word, shown] : cases) {
    r.Read(BIFFID_HIDEOBJ, TBody().W(word));
    EXPECT_EQ(wb.WorkbookPr().ShowObjects, shown) << word;
  }
  // None of the HIDEOBJ records touch CalcCompleted, which starts true; UNCALCED, read through the
  // default reader s, is what clears it.
  EXPECT_TRUE(wb.CalcPr().CalcCompleted);
  TBookReader s;
  s.Read(BIFFID_UNCALCED, TBody().W(0));
  EXPECT_FALSE(s.Manager.Workbook().CalcPr().CalcCompleted);
}

TEST(ReaderWorkbookSettings, CalculationRecordsOfASheetSetTheWorkbook) {
  TBookReader r;
  // CALCMODE and ITERATION read through the default reader still write the workbook's CalcPr,
  // unlike PASSWORD below, which goes to the sheet's SheetProtection and leaves WorkbookPassword
  // at 0.
  r.Read(BIFFID_CALCMODE, TBody().W(0));
  r.Read(BIFFID_ITERATION, TBody().W(1));
  EXPECT_EQ(r.Manager.Workbook().CalcPr().CalcMode, TXwCalcMode::cmManual);
  EXPECT_TRUE(r.Manager.Workbook().CalcPr().Iterate);
  // PASSWORD in a sheet is the sheet's.
  r.Read(BIFFID_PASSWORD, TBody().W(0x1234));
  EXPECT_EQ(r.Sheet().SheetProtection().Password, 0x1234);
  EXPECT_EQ(r.Manager.Workbook().WorkbookProtection().WorkbookPassword, 0);
}

TEST(ReaderWorkbookSettings, Window1) {
  TBookReader r(TExcelVersion::xvExcel97, false);
  // The book views are cleared first so that the count of 1 below proves WINDOW1 creates a view
  // when the list is empty.
  r.Manager.Workbook().BookViews().Clear(false);
  // The option word carries six bits; the expectations below tie them to Visibility hidden,
  // Minimized, both scrollbars and the sheet tabs, with bit 0x40 clear.
  r.Read(BIFFID_WINDOW1, TBody()
                             .W(120)  // xWn
                             .W(45)   // yWn
                             .W(9000) // dxWn
                             .W(6000) // dyWn
                             .W(0x0038 | 0x01 | 0x02)
                             .W(2)     // active tab
                             .W(1)     // first visible tab
                             .W(1)     // selected tabs
                             .W(700)); // tab ratio
  ASSERT_EQ(r.Manager.Workbook().BookViews().Count(), 1) << "the view is made when there is none";
  const TXwBookView& v = *r.Manager.Workbook().BookViews()[0];
  EXPECT_EQ(v.XWindow, 120);
  EXPECT_EQ(v.YWindow, 45);
  EXPECT_EQ(v.WindowWidth, 9000);
  EXPECT_EQ(v.WindowHeight, 6000);
  EXPECT_EQ(v.ActiveTab, 2);
  EXPECT_EQ(v.FirstSheet, 1);
  EXPECT_EQ(v.TabRatio, 700);
  EXPECT_EQ(v.Visibility, TXwVisibility::x12vHidden);
  EXPECT_TRUE(v.Minimized);
  EXPECT_TRUE(v.ShowHorizontalScroll && v.ShowVerticalScroll && v.ShowSheetTabs);
  // Bit 6 (fNoAFDateGroup) is clear: autofilters group dates.
  EXPECT_TRUE(v.AutoFilterDateGrouping);
  // A second window (Excel writes one WINDOW1 per window on the workbook)
  // is not read, and its record is not kept: book view 0 is the first.
  EXPECT_EQ(r.Read(BIFFID_WINDOW1, TBody().Zeros(18)), TSettingsRead::srDrop);
  // Had the all-zero second WINDOW1 been applied, ShowSheetTabs would be false and XWindow 0;
  // these checks and the view count of 1 show it was neither applied nor added.
  EXPECT_TRUE(v.ShowSheetTabs);
  EXPECT_EQ(v.XWindow, 120);
  EXPECT_EQ(r.Manager.Workbook().BookViews().Count(), 1);
}

// [MS-XLS] WINDOW1: the window's position (xWn, yWn) is signed, its size and
// the tab ratio are not. Excel wrote yWn -15 into xlrd's namesdemo.xls.
TEST(ReaderWorkbookSettings, Window1PositionIsSignedItsSizeIsNot) {
  TBookReader r(TExcelVersion::xvExcel97, false);
  // Each word is 16 bits read two ways: 0xFFF1 and 0x8000 as positions give -15 and -32768, while
  // 0xFFFF and 0x8000 as sizes give 65535 and 32768, and 0xFFFF as tab ratio 65535.
  r.Read(BIFFID_WINDOW1, TBody()
                             .W(0xFFF1) // xWn -15
                             .W(0x8000) // yWn -32768
                             .W(0xFFFF) // dxWn
                             .W(0x8000) // dyWn
                             .W(0x0038)
                             .W(0)
                             .W(0)
                             .W(1)
                             .W(0xFFFF)); // tab ratio
  const TXwBookView& v = *r.Manager.Workbook().BookViews()[0];
  EXPECT_EQ((std::array{v.XWindow, v.YWindow, v.WindowWidth, v.WindowHeight, v.TabRatio}),
            (std::array{-15, -32768, 65535, 32768, 65535}));
}

TEST(ReaderWorkbookSettings, Window1Bit6TurnsDateGroupingOff) {
  // Each pass uses a fresh reader; 0x0078 is 0x0038 with 0x40 added, so the only difference
  // between the passes is that bit, which must invert AutoFilterDateGrouping.
  for (const bool noGrouping : {false, true}) {
    SCOPED_TRACE(noGrouping);
    TBookReader r(TExcelVersion::xvExcel97, false);
    r.Read(BIFFID_WINDOW1, TBody()
                               .W(0)
                               .W(0)
                               .W(9000)
                               .W(6000)
                               .W(noGrouping ? 0x0078 : 0x0038) // fNoAFDateGroup is 0x40
                               .W(0)
                               .W(0)
                               .W(1)
                               .W(600));
    EXPECT_EQ(r.Manager.Workbook().BookViews()[0]->AutoFilterDateGrouping, !noGrouping);
  }
}

TEST(ReaderWorkbookSettings, ProtectInTheGlobalsLocksTheStructure) {
  TBookReader r(TExcelVersion::xvExcel97, false);
  const TXwWorkbookProtection& p = r.Manager.Workbook().WorkbookProtection();
  // In the globals PROTECT sets the workbook's LockStructure and a later 0 clears it again; in a
  // sheet (ObjectAndScenarioProtection) the same record sets SheetProtection.Sheet instead.
  r.Read(BIFFID_PROTECT, TBody().W(1));
  EXPECT_TRUE(p.LockStructure);
  r.Read(BIFFID_PROTECT, TBody().W(0));
  EXPECT_FALSE(p.LockStructure);
}

// ReadSettingsRecord takes the body by reference and rewrites it: the BIFF8 name is 2 + 1 + 4 * 2
// = 11 bytes, so byte 11 is the first 0x20 of the padding up to 112 bytes and byte 111 the last.
TEST(ReaderWorkbookSettings, WriteAccessIsPaddedTo112Bytes) {
  TBookReader r(TExcelVersion::xvExcel97, false);
  TBytes body = TBody().W(4).B(1).Chars16(u"Anna");
  ReadSettingsRecord(r.Ctx, BIFFID_WRITEACCESS, body);
  EXPECT_EQ(r.Manager.Workbook().UserName(), u"Anna");
  ASSERT_EQ(body.size(), 112u);
  EXPECT_EQ(body[11], 0x20);
  EXPECT_EQ(body[111], 0x20);

  // A BIFF5 body, a one-byte count and 8-bit characters, is rewritten into the BIFF8 form: a
  // two-byte count 3, an option byte 0, then "Bob", 6 bytes in all, before the same padding.
  TBookReader r5(TExcelVersion::xvExcel50, false);
  TBytes old = TBody().B(3).Chars8(u"Bob");
  ReadSettingsRecord(r5.Ctx, BIFFID_WRITEACCESS, old);
  EXPECT_EQ(r5.Manager.Workbook().UserName(), u"Bob");
  EXPECT_EQ(TBytes(old.begin(), old.begin() + 6), TBody().W(3).B(0).Chars8(u"Bob").Bytes())
      << "a BIFF5 body takes the BIFF8 form";
  EXPECT_EQ(old.size(), 112u);

  // python-xlwt's bare name: no count, no option byte.
  TBookReader x(TExcelVersion::xvExcel97, false);
  // "None" followed by spaces to 112 bytes, with no count or option byte; for this form the reader
  // is expected to give an empty UserName, not the text.
  TBytes bare = TBody().Chars8(u"None").Zeros(0);
  bare.resize(112, 0x20);
  ReadSettingsRecord(x.Ctx, BIFFID_WRITEACCESS, bare);
  EXPECT_EQ(x.Manager.Workbook().UserName(), u"");
}

TEST(ReaderSheetSettings, ColumnsTakeTheirFormat) {
  TBookReader r;
  // COLINFO fields run first column, last column, width in 1/256 of a character, XF index, option
  // word, reserved word; 2560 / 256 gives Width 10.0, and the option word gives the three options
  // and OutlineLevel 2.
  r.Read(BIFFID_COLINFO, TBody()
                             .W(2)      // first column
                             .W(4)      // last column
                             .W(2560)   // width: 10 characters
                             .W(0)      // XF
                             .W(0x1203) // hidden, custom width, outline level 2, collapsed
                             .W(0));
  // A last column of 256 is accepted and stored as Max 255, whereas ColinfoPastTheSheet (columns
  // 300 to 400) raises.
  r.Read(BIFFID_COLINFO, TBody().W(10).W(256).W(255).W(0).W(0).W(0)); // to one past the last column
  const TXwColumns& cols = r.Sheet().Columns();
  ASSERT_EQ(cols.Count(), 2);
  const TXwColumn& c = *cols[0];
  EXPECT_EQ(c.Min, 2);
  EXPECT_EQ(c.Max, 4);
  EXPECT_EQ(c.Width, 10.0);
  EXPECT_EQ(c.OutlineLevel, 2);
  EXPECT_EQ(c.Options, (TXwColumnOptions{TXwColumnOption::xcoHidden, TXwColumnOption::xcoCustomWidth,
                                         TXwColumnOption::xcoCollapsed}));
  // Both COLINFO records name XF 0, so both columns point at the one model format that FileXF
  // gives for file XF 0, which is why its count grows per column.
  EXPECT_EQ(c.Style, FileXF(r.Manager.StyleSheet(), 0));
  EXPECT_EQ(c.Style->RefCount(), 3) << "the reader's use and one per column";
  EXPECT_EQ(cols[1]->Max, 255);
}

TEST(ReaderSheetSettings, SizesPropertiesProtectionAndPrintSettings) {
  TBookReader r;
  // DEFAULTROWHEIGHT's height is the record's second word, 300; a body of one word
  // (DefaultRowHeightOfTwoBytes) raises.
  r.Read(BIFFID_DEFCOLWIDTH, TBody().W(12));
  r.Read(BIFFID_DEFAULTROWHEIGHT, TBody().W(0).W(300));
  r.Read(BIFFID_WSBOOL, TBody().B(0x01 | 0x20 | 0x40).B(0x01));
  r.Read(BIFFID_LEFTMARGIN, TBody().D(0.5));
  r.Read(BIFFID_RIGHTMARGIN, TBody().D(0.25));
  r.Read(BIFFID_TOPMARGIN, TBody().D(1.5));
  r.Read(BIFFID_BOTTOMMARGIN, TBody().D(2));
  // HEADER: a two-byte character count, an option byte (1 for 16-bit characters), then the
  // characters; "&CΩ p" is 5 UTF-16 units, so 10 bytes follow.
  r.Read(BIFFID_HEADER, TBody().W(5).B(1).Chars16(u"&CΩ p"));
  r.Read(BIFFID_FOOTER, TBody().W(2).B(0).Chars8(u"&P"));
  r.Read(BIFFID_PRINTHEADERS, TBody().W(1));
  r.Read(BIFFID_PRINTGRIDLINES, TBody().W(1));
  // GRIDSET 0 leaves GridLinesSet false while PRINTGRIDLINES 1 still sets GridLines: the two
  // records write separate fields.
  r.Read(BIFFID_GRIDSET, TBody().W(0));
  r.Read(BIFFID_HCENTER, TBody().W(1));
  r.Read(BIFFID_VCENTER, TBody().W(0));
  TXwDataWorksheet& s = r.Sheet();
  EXPECT_EQ(s.SheetFormatPr().DefaultColWidth, 12);
  EXPECT_EQ(s.SheetFormatPr().DefaultRowHeight, 300);
  EXPECT_TRUE(s.SheetPr().PageSetupPr.AutoPageBreaks);
  EXPECT_TRUE(s.SheetPr().PageSetupPr.FitToPage);
  EXPECT_TRUE(s.SheetPr().OutlinePr.ApplyStyles);
  EXPECT_TRUE(s.SheetPr().OutlinePr.SummaryBelow);
  EXPECT_FALSE(s.SheetPr().OutlinePr.SummaryRight);
  EXPECT_EQ(s.PageMargins().Left, 0.5);
  EXPECT_EQ(s.PageMargins().Right, 0.25);
  EXPECT_EQ(s.PageMargins().Top, 1.5);
  EXPECT_EQ(s.PageMargins().Bottom, 2.0);
  EXPECT_EQ(s.HeaderFooter().OddHeader, u"&CΩ p") << "the header of every page, which the writer writes back";
  EXPECT_EQ(s.HeaderFooter().OddFooter, u"&P");
  EXPECT_TRUE(s.PrintOptions().Headings);
  EXPECT_TRUE(s.PrintOptions().GridLines);
  EXPECT_FALSE(s.PrintOptions().GridLinesSet);
  EXPECT_TRUE(s.PrintOptions().HorizontalCentered);
  EXPECT_FALSE(s.PrintOptions().VerticalCentered);
  // The empty body must not raise either, unlike HeaderLongerThanRecord, whose count of 9 runs
  // past three characters.
  r.Read(BIFFID_HEADER, TBytes{});
  EXPECT_EQ(s.HeaderFooter().OddHeader, u"&CΩ p") << "an empty record leaves the text";
}

// LEFTMARGIN 0 still counts as given: the Given flags separate a value read from the file from a
// default, so 0.0 and 1.0 are written back while Right and Top, never read, take the values below.
TEST(ReaderSheetSettings, MarginsTheFileDoesNotSetAreTheFormatDefaults) {
  TBookReader r;
  r.Read(BIFFID_LEFTMARGIN, TBody().D(0));
  r.Read(BIFFID_BOTTOMMARGIN, TBody().D(1.0));
  const TXwPageMargins& m = r.Sheet().PageMargins();
  EXPECT_EQ(m.Left, 0.0);
  EXPECT_EQ(m.Bottom, 1.0);
  EXPECT_TRUE(m.LeftGiven && m.BottomGiven) << "written back as read";
  // Not the model's 0.7 and 0.75 of a new sheet: what the sheet prints with.
  EXPECT_EQ(m.Right, 0.75);
  EXPECT_EQ(m.Top, 1.0);
  EXPECT_FALSE(m.RightGiven || m.TopGiven);
}

TEST(ReaderSheetSettings, ObjectAndScenarioProtection) {
  TBookReader r;
  const TXwSheetProtection& p = r.Sheet().SheetProtection();
  r.Read(BIFFID_PROTECT, TBody().W(1));
  r.Read(BIFFID_SCENPROTECT, TBody().W(1));
  // Each protection record sets its own flag: OBJPROTECT 0 afterwards clears Objects alone, and
  // Scenarios stays set.
  r.Read(BIFFID_OBJPROTECT, TBody().W(1));
  EXPECT_TRUE(p.Sheet && p.Scenarios && p.Objects);
  r.Read(BIFFID_OBJPROTECT, TBody().W(0));
  EXPECT_FALSE(p.Objects);
  EXPECT_TRUE(p.Scenarios);
}

TEST(ReaderSheetSettings, OutlineSymbolsOfRowsOrColumns) {
  // Every case carries 0x00C1; with 0x0400, 0x0800 or both added ShowOutlineSymbols is true, with
  // neither it is false.
  for (const uint16_t bits : {0x0000, 0x0400, 0x0800, 0x0C00}) {
    SCOPED_TRACE(bits);
    TBookReader r;
    r.Read(BIFFID_WSBOOL, TBody().W(static_cast<uint16_t>(0x00C1 | bits)));
    EXPECT_EQ(r.Sheet().SheetPr().OutlinePr.ShowOutlineSymbols, bits != 0);
  }
}

TEST(ReaderSheetSettings, WindowsAfterTheFirstAreNotRead) {
  TBookReader r;
  // An 18-byte WINDOW2: option word, top row, left column, 4-byte header colour, page-break
  // preview zoom, normal zoom and 4 trailing bytes; AZoom lands in ZoomScaleNormal.
  const auto window2 = [](uint16_t AOptions, uint16_t AZoom) {
    return TBody().W(AOptions).W(0).W(0).L(64).W(0).W(AZoom).L(0);
  };
  // SELECTION for B2: pane 3, active row 1, active column 1, active reference 0, one reference,
  // and that reference's rows 1 to 1 and columns 1 to 1.
  const TBytes selection = TBody().B(3).W(1).W(1).W(0).W(1).W(1).W(1).B(1).B(1); // B2
  const TBytes scl = TBody().W(3).W(2);
  // Each call reports the record's fate: srRead when read into the model, srKeep when kept raw to
  // be written back (SCL), srDrop when neither read nor kept.
  EXPECT_EQ(r.Read(BIFFID_WINDOW2, window2(0x06B6, 150)), TSettingsRead::srRead);
  EXPECT_EQ(r.Read(BIFFID_SCL, scl), TSettingsRead::srKeep);
  EXPECT_EQ(r.Read(BIFFID_SELECTION, selection), TSettingsRead::srRead);
  // The second window's records: none read, none kept.
  EXPECT_EQ(r.Read(BIFFID_WINDOW2, window2(0x04B4, 50)), TSettingsRead::srDrop);
  EXPECT_EQ(r.Read(BIFFID_PLV, TBody().Zeros(16)), TSettingsRead::srDrop);
  EXPECT_EQ(r.Read(BIFFID_SCL, scl), TSettingsRead::srDrop);
  EXPECT_EQ(r.Read(BIFFID_PANE, TBody().W(1).W(2).W(2).W(1).B(0).B(0)), TSettingsRead::srDrop);
  EXPECT_EQ(r.Read(BIFFID_SELECTION, selection), TSettingsRead::srDrop);
  // View 0 holds only the first window's values: grid lines from 0x06B6, zoom 150, and
  // Pane.Excel97 false because the one PANE belonged to the second window.
  const TXwSheetView& v = r.View();
  EXPECT_TRUE(v.ShowGridLines);
  EXPECT_EQ(v.ZoomScaleNormal, 150);
  EXPECT_FALSE(v.Pane.Excel97);
  ASSERT_EQ(v.Selection.Count(), 1);
  EXPECT_EQ(v.Selection[0]->ActiveCell, MakeSingleCellArea(1, 1));
  EXPECT_EQ(r.Sheet().SheetViews().Count(), 1);

  // The next sheet starts with its first window again.
  r.Read(BIFFID_BOUNDSHEET, TBody().L(0).B(0).B(0).B(6).B(0).Chars8(u"Sheet2"));
  // BOUNDSHEET only adds the model sheet; the test points Ctx.Sheet at it itself. The following
  // WINDOW2 is srRead although the last one was dropped, so the first-window state starts over per
  // sheet.
  r.Ctx.Sheet = r.Manager.Worksheets()[1];
  EXPECT_EQ(r.Read(BIFFID_WINDOW2, window2(0x04B4, 50)), TSettingsRead::srRead);
  EXPECT_EQ(r.Manager.Worksheets()[1]->SheetViews()[0]->ZoomScaleNormal, 50);
}

TEST(ReaderSheetSettings, SheetProtectionFeatureSaysWhatIsAllowed) {
  TBookReader r;
  auto feathdr = [](uint16_t AType, uint8_t ALow, uint8_t AHigh) {
    // The feature type word is followed by a byte 1 and a 4-byte 0xFFFFFFFF, then the two option
    // bytes ALow and AHigh and two zero bytes.
    return TBody().W(0x0867).Zeros(10).W(AType).B(1).L(0xFFFFFFFF).B(ALow).B(AHigh).B(0).B(0);
  };
  // What Excel writes when only selecting cells stays allowed.
  EXPECT_EQ(r.Read(BIFFID_FEATHDR, feathdr(2, 0x00, 0x44)), TSettingsRead::srRead);
  const TXwSheetProtection& p = r.Sheet().SheetProtection();
  // The model's flags are true where an action is locked: with 0x00 and 0x44 only the two
  // selection flags are false, and every other action, Objects and Scenarios included, is locked;
  // 0xFF and 0x7F allow them all.
  EXPECT_FALSE(p.SelectLockedCells);
  EXPECT_FALSE(p.SelectUnlockedCells);
  EXPECT_TRUE(p.FormatCells && p.InsertRows && p.DeleteColumns && p.Sort && p.AutoFilter && p.PivotTables);
  EXPECT_TRUE(p.Objects && p.Scenarios);
  r.Read(BIFFID_FEATHDR, feathdr(2, 0xFF, 0x7F));
  EXPECT_FALSE(p.Objects || p.Scenarios || p.FormatCells || p.FormatColumns || p.FormatRows ||
               p.InsertColumns || p.InsertRows || p.InsertHyperlinks || p.DeleteColumns || p.DeleteRows ||
               p.SelectLockedCells || p.Sort || p.AutoFilter || p.PivotTables || p.SelectUnlockedCells);
  // Another feature stays a raw record.
  EXPECT_EQ(r.Read(BIFFID_FEATHDR, feathdr(3, 0, 0)), TSettingsRead::srKeep);
  // With no current sheet even a protection feature (type 2) has no sheet to go to and is kept
  // raw.
  r.Ctx.Sheet = nullptr;
  EXPECT_EQ(r.Read(BIFFID_FEATHDR, feathdr(2, 0, 0)), TSettingsRead::srKeep);
}

// SETUP body: five words, the option word, two dpi words, header and footer margins as doubles,
// copies: 2 * 5 + 2 + 4 + 16 + 2 = 34 bytes; eleven bytes (SetupOfElevenBytes) raise.
TBytes SetupRecord(uint16_t AOptions) {
  return TBody()
      .W(8)  // A3
      .W(75) // scale
      .W(3)  // first page number
      .W(2)  // fit to width
      .W(4)  // fit to height
      .W(AOptions)
      .W(300) // horizontal dpi
      .W(150) // vertical dpi
      .D(0.4) // header margin
      .D(0.6) // footer margin
      .W(5);  // copies
}

TEST(ReaderSheetSettings, PageSetup) {
  TBookReader r;
  // SETUP's two doubles go to the sheet's PageMargins Header and Footer, not to PageSetup.
  r.Read(BIFFID_SETUP, SetupRecord(0x0001 | 0x0008 | 0x0010 | 0x0020 | 0x0200 | 0x0800));
  const TXwPageSetup& ps = r.Sheet().PageSetup();
  EXPECT_EQ(ps.PaperSize, 8);
  EXPECT_EQ(ps.Scale, 75);
  EXPECT_EQ(ps.FirstPageNumber, 3);
  EXPECT_EQ(ps.FitToWidth, 2);
  EXPECT_EQ(ps.FitToHeight, 4);
  EXPECT_EQ(ps.HorizontalDpi, 300);
  EXPECT_EQ(ps.VerticalDpi, 150);
  EXPECT_EQ(ps.Copies, 5);
  EXPECT_EQ(r.Sheet().PageMargins().Header, 0.4);
  EXPECT_EQ(r.Sheet().PageMargins().Footer, 0.6);
  EXPECT_EQ(ps.PageOrder, TXwPageOrder::x12poOverThenDown);
  EXPECT_EQ(ps.Orientation, TXwOrientation::x12oLandscape);
  EXPECT_TRUE(ps.BlackAndWhite);
  EXPECT_TRUE(ps.Draft);
  EXPECT_EQ(ps.CellComments, TXwCellComments::x12ccAtEnd);
  EXPECT_EQ(ps.Errors, TXwPrintError::x12peDash);

  // Reading 0x0002 | 0x0020 after the first record makes the orientation portrait and comments as
  // displayed: the options are taken from each record anew, not combined with earlier ones.
  r.Read(BIFFID_SETUP, SetupRecord(0x0002 | 0x0020));
  EXPECT_EQ(ps.Orientation, TXwOrientation::x12oPortrait);
  EXPECT_EQ(ps.CellComments, TXwCellComments::x12ccAsDisplayed);
  // Printer settings marked not valid give the defaults whatever the record holds.
  r.Read(BIFFID_SETUP, SetupRecord(0x0004));
  EXPECT_EQ(ps.PaperSize, 9);
  EXPECT_EQ(ps.Scale, 100);
  EXPECT_EQ(ps.HorizontalDpi, 600);
  EXPECT_EQ(ps.VerticalDpi, 600);
  EXPECT_EQ(ps.Copies, 1);
  EXPECT_EQ(ps.Orientation, TXwOrientation::x12oPortrait);
  EXPECT_EQ(ps.CellComments, TXwCellComments::x12ccNone);
}

// iPageStart is signed (a sheet may number its pages from -5), as
// LibreOffice reads it; the other numbers of the record are not.
TEST(ReaderSheetSettings, PageSetupFirstPageIsSignedTheOtherNumbersAreNot) {
  TBookReader r;
  r.Read(BIFFID_SETUP, TBody()
                           .W(0xFFFF) // paper size
                           .W(0xFFFF) // scale
                           .W(0xFFFB) // first page number -5
                           .W(0xFFFF) // fit to width
                           .W(0x8000) // fit to height
                           .W(0x0080)
                           .W(0xFFFF) // horizontal dpi
                           .W(0x8000) // vertical dpi
                           .D(0.5)
                           .D(0.5)
                           .W(0xFFFF)); // copies
  const TXwPageSetup& ps = r.Sheet().PageSetup();
  // 0xFFFB as a signed word is -5; the same kind of pattern in every other word stays unsigned, so
  // 0xFFFF is 65535 and 0x8000 is 32768.
  EXPECT_EQ(ps.FirstPageNumber, -5);
  EXPECT_EQ((std::array{ps.PaperSize, ps.Scale, ps.FitToWidth, ps.FitToHeight, ps.HorizontalDpi,
                        ps.VerticalDpi, ps.Copies}),
            (std::array{65535, 65535, 65535, 32768, 65535, 32768, 65535}));
}

// fUsePage (0x0080): the pages are numbered from the record's first page
// number; without it from 1, whatever the number says.
TEST(ReaderSheetSettings, PageSetupNumbersFromItsFirstPageWhenItSaysSo) {
  TBookReader r;
  const TXwPageSetup& ps = r.Sheet().PageSetup();
  // A new sheet starts without the first page number in use. The flag follows 0x0080 in each
  // record, while FirstPageNumber stays 3 every time, even with 0x0004, so it is not among the
  // printer settings reset to defaults.
  EXPECT_FALSE(ps.UseFirstPageNumber);
  for (const uint16_t options : {uint16_t{0x0080}, uint16_t{0x0080 | 0x0004}, uint16_t{0x0002}}) {
    SCOPED_TRACE(options);
    r.Read(BIFFID_SETUP, SetupRecord(options));
    EXPECT_EQ(ps.UseFirstPageNumber, (options & 0x0080) != 0);
    EXPECT_EQ(ps.FirstPageNumber, 3);
  }
}

// [MS-XLS] SCL: the zoom the window shows the sheet at, nscl / dscl. One that
// gives no zoom between 10 and 400 % leaves the view's; every one is kept,
// to be written back as read.
TEST(ReaderSheetSettings, SclGivesTheZoomTheSheetOpensWith) {
  // The zoom is nscl * 100 / dscl rounded: 2 * 100 / 3 = 66.7 gives 67, 14 * 100 / 20 gives 70. A
  // result outside 10 to 400, a zero part or a body cut short leaves the view's 100, and SCLZoom,
  // defaulted to 100, agrees.
  const struct {
    const char* Name;
    TBytes Body;
    int32_t Zoom;
  } cases[] = {
      {"ThreeHalves", TBody().W(3).W(2), 150},
      {"FourteenTwentieths", TBody().W(14).W(20), 70},
      {"TwoThirdsRounded", TBody().W(2).W(3), 67},
      {"Whole", TBody().W(1).W(1), 100},
      {"Lowest", TBody().W(1).W(10), 10},
      {"Highest", TBody().W(4).W(1), 400},
      {"NoDenominator", TBody().W(3).W(0), 100},
      {"NoNumerator", TBody().W(0).W(2), 100},
      {"Negative", TBody().W(0xFFFF).W(0xFFFE), 100},
      {"TooSmall", TBody().W(1).W(20), 100},
      {"TooLarge", TBody().W(5).W(1), 100},
      {"CutShort", TBody().W(3), 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBookReader r;
    TBytes body = c.Body;
    // The body is passed by reference; comparing it with c.Body afterwards shows SCL is kept
    // unchanged, unlike WRITEACCESS and the BIFF5 WINDOW2, which are rewritten.
    EXPECT_EQ(ReadSettingsRecord(r.Ctx, BIFFID_SCL, body), TSettingsRead::srKeep);
    EXPECT_EQ(body, c.Body);
    EXPECT_EQ(r.View().ZoomScale, c.Zoom);
    EXPECT_EQ(SCLZoom(c.Body).value_or(100), c.Zoom);
  }
  // The SCL of a later window is not the sheet's.
  TBookReader r;
  // The first window's SCL 3/4 sets ZoomScale 75; after the second WINDOW2, SCL 2/1 (200 %) is
  // dropped and the 75 stands.
  r.Read(BIFFID_WINDOW2, TBody().W(0x06B6).W(0).W(0).L(64).W(0).W(0).L(0));
  r.Read(BIFFID_SCL, TBody().W(3).W(4));
  r.Read(BIFFID_WINDOW2, TBody().W(0x04B6).W(0).W(0).L(64).W(0).W(0).L(0));
  EXPECT_EQ(r.Read(BIFFID_SCL, TBody().W(2).W(1)), TSettingsRead::srDrop);
  EXPECT_EQ(r.View().ZoomScale, 75);
}

TEST(ReaderSheetSettings, WindowPaneAndSelections) {
  TBookReader r;
  // The option word includes the frozen bit, so Pane.State is frozen before any PANE; reading this
  // record also yields one custom sheet view of the page-break preview type.
  r.Read(BIFFID_WINDOW2,
         TBody()
             .W(0x06BE | 0x0800) // grid, headers, frozen, zeros, default colour, guts, selected
             .W(10)              // top row
             .W(3)               // left column
             .L(0x00000040)      // header colour
             .W(60)              // page-break preview zoom
             .W(85)              // normal zoom
             .L(0));
  TXwSheetView& v = r.View();
  EXPECT_EQ(v.Pane.State, TXwPaneState::x12psFrozen) << "frozen before PANE is read";
  // Top row 10 and left column 3 give MakeSingleCellArea(3, 10): column first, then row, as in
  // every area check in this file.
  EXPECT_EQ(v.TopLeftCell, MakeSingleCellArea(3, 10));
  EXPECT_EQ(v.ColorId, 64);
  EXPECT_EQ(v.ZoomScaleNormal, 85);
  EXPECT_EQ(v.ZoomScalePageLayoutView, 60);
  EXPECT_FALSE(v.ShowFormulas);
  EXPECT_TRUE(v.ShowGridLines && v.ShowRowColHeaders && v.ShowZeros && v.DefaultGridColor &&
              v.ShowOutlineSymbols);
  EXPECT_FALSE(v.RightToLeft);
  EXPECT_TRUE(v.TabSelected);
  ASSERT_EQ(r.Sheet().CustomSheetViews().Count(), 1);
  EXPECT_EQ(r.Sheet().CustomSheetViews()[0]->View, TXwSheetViewType::x12svtPageBreakPreview);

  // The first two words, 1 and 2, become XSplit and YSplit divided by 20 (0.05 and 0.1); the next
  // two give the top-left cell at row 2, column 1; pane byte 0 is bottom right.
  r.Read(BIFFID_PANE, TBody().W(1).W(2).W(2).W(1).B(0).B(0));
  EXPECT_TRUE(v.Pane.Excel97);
  EXPECT_EQ(v.Pane.XSplit, 0.05);
  EXPECT_EQ(v.Pane.YSplit, 0.1);
  EXPECT_EQ(v.Pane.TopLeftCell, MakeSingleCellArea(1, 2));
  EXPECT_EQ(v.Pane.ActivePane, TXwPaneEnum::x12pBottomRight);

  // Two references give two areas, each its own.
  r.Read(BIFFID_SELECTION, TBody()
                               .B(3) // top-left pane
                               .W(4) // active row
                               .W(2) // active column
                               .W(1) // active reference
                               .W(2) // references
                               .W(0)
                               .W(1)
                               .B(0)
                               .B(1) // A1:B2
                               .W(4)
                               .W(9)
                               .B(2)
                               .B(5)); // C5:F10
  ASSERT_EQ(v.Selection.Count(), 1);
  const TXwSelection& sel = *v.Selection[0];
  EXPECT_EQ(sel.Pane, TXwPaneEnum::x12pTopLeft);
  EXPECT_EQ(sel.ActiveCell, MakeSingleCellArea(2, 4));
  EXPECT_EQ(sel.ActiveCellId, 1);
  ASSERT_EQ(sel.SQRef.Count(), 2);
  EXPECT_EQ(sel.SQRef[0]->AsRecArea(), MakeCellArea(0, 0, 1, 1));
  EXPECT_EQ(sel.SQRef[1]->AsRecArea(), MakeCellArea(2, 4, 5, 9));
  // Without references the selection keeps its one default area.
  r.Read(BIFFID_SELECTION, TBody().B(0).W(0).W(0).W(0).W(0));
  EXPECT_EQ(v.Selection[1]->SQRef.Count(), 1);
}

TEST(ReaderSheetSettings, OldWindow2HasNoZoom) {
  TBookReader r(TExcelVersion::xvExcel50);
  // In this BIFF5 body the words 77 and 88 and the trailing 0xFFFFFFFF are not read as zooms, and
  // the stored body is zeroed there: 2 + 2 + 4 = 8 bytes.
  TBytes body = TBody().W(0x0002).W(0).W(0).L(8).W(77).W(88).L(0xFFFFFFFF);
  ReadSettingsRecord(r.Ctx, BIFFID_WINDOW2, body);
  EXPECT_EQ(r.View().ZoomScaleNormal, 0);
  EXPECT_EQ(r.View().ZoomScalePageLayoutView, 0);
  EXPECT_EQ(body, TBody().W(0x0002).W(0).W(0).L(8).Zeros(8).Bytes()) << "the stored record loses them too";
  TBookReader r8;
  // A 10-byte BIFF8 WINDOW2 stops before the zoom words and still reads, leaving zoom 0, whereas
  // nine bytes (Window2OfNineBytes) raise.
  r8.Read(BIFFID_WINDOW2, TBody().W(0x0002).W(0).W(0).L(8)); // a 10-byte window
  EXPECT_EQ(r8.View().ZoomScaleNormal, 0);
}

TEST(ReaderSheetSettings, MergedAreasAndPageBreaks) {
  TBookReader r;
  // MERGEDCELLS areas are first row, last row, first column, last column; the third repeats the
  // first and is dropped.
  r.Read(BIFFID_MERGEDCELLS, TBody()
                                 .W(3) // areas
                                 .W(0)
                                 .W(0)
                                 .W(0)
                                 .W(2) // A1:C1
                                 .W(3)
                                 .W(4)
                                 .W(1)
                                 .W(1) // B4:B5
                                 .W(0)
                                 .W(0)
                                 .W(0)
                                 .W(2)); // A1:C1 again
  const TXwMergedCells& m = r.Sheet().MergedCells();
  ASSERT_EQ(m.Count(), 2) << "an area already there is not added twice";
  EXPECT_EQ(m.Items(0)->Ref, MakeCellArea(0, 0, 2, 0));
  EXPECT_EQ(m.Items(1)->Ref, MakeCellArea(1, 3, 1, 4));

  // BIFF8 breaks take 6 bytes each: the break position, then the first and last of its span; the
  // second, 20 spanning 3 to 7, is rows[1].
  r.Read(BIFFID_HORIZONTALPAGEBREAKS, TBody().W(2).W(10).W(0).W(255).W(20).W(3).W(7));
  // The column break's span 0 to 65535 is kept as read, so Max is 65535.
  r.Read(BIFFID_VERTICALPAGEBREAKS, TBody().W(1).W(4).W(0).W(65535));
  const TXwPageBreaks& rows = r.Sheet().RowBreaks();
  ASSERT_EQ(rows.Count(), 2);
  EXPECT_EQ(rows[1]->Id, 20);
  EXPECT_EQ(rows[1]->Min, 3);
  EXPECT_EQ(rows[1]->Max, 7);
  ASSERT_EQ(r.Sheet().ColBreaks().Count(), 1);
  EXPECT_EQ(r.Sheet().ColBreaks()[0]->Max, 65535);

  TBookReader r5(TExcelVersion::xvExcel50);
  // BIFF5 breaks are bare 2-byte positions; each gets Min 0 and Max 0xFFFF in the model.
  r5.Read(BIFFID_HORIZONTALPAGEBREAKS, TBody().W(2).W(5).W(9));
  ASSERT_EQ(r5.Sheet().RowBreaks().Count(), 2);
  EXPECT_EQ(r5.Sheet().RowBreaks()[1]->Id, 9);
  EXPECT_EQ(r5.Sheet().RowBreaks()[1]->Min, 0);
  EXPECT_EQ(r5.Sheet().RowBreaks()[1]->Max, 0xFFFF);
}

TEST(ReaderSheetSettings, TabColour) {
  TBookReader r;
  // The colour index 0x0C after the header words and the 40 goes both to the model's indexed tab
  // colour and to the reader's boundsheet entry for sheet 0.
  r.Read(BIFFID_SHEETEXT, TBody().W(0x0862).Zeros(10).L(40).L(0x0C).L(0));
  EXPECT_EQ(r.Sheet().SheetPr().TabColor.Indexed, TXwIndexColor::xcBlue);
  EXPECT_EQ(r.Ctx.Boundsheets[0].TabColor, 0x0C);
}

// ---- HLINK -------------------------------------------------------------------

const uint8_t kHlinkClsid[16] = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
// kUrlMoniker differs from kHlinkClsid in its first byte only; Url() below spells out the same 16
// bytes, and File() those of kFileMoniker.
const uint8_t kUrlMoniker[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
const uint8_t kFileMoniker[16] = {0x03, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

// The head is the cell area as first row, last row, first column, last column (one cell here), the
// 16 bytes of kHlinkClsid, a 4-byte 2, then the flag word; with ARow 2 and ACol 1 the link's Ref
// is MakeSingleCellArea(1, 2).
TBody HlinkHead(uint32_t AFlags, uint16_t ARow = 2, uint16_t ACol = 1) {
  TBody b;
  b.W(ARow).W(ARow).W(ACol).W(ACol);
  for (uint8_t x : kHlinkClsid)
    b.B(x);
  return b.L(2).L(AFlags);
}
TBody& Bytes(TBody& ABody, const uint8_t (&AId)[16]) {
  for (uint8_t x : AId)
    ABody.B(x);
  return ABody;
}
// A HyperlinkString: the characters with their end mark, counted.
TBody& HString(TBody& ABody, std::u16string_view AText) {
  // The count includes the terminating zero: "Example" goes out as count 8, its 7 characters and a
  // zero word.
  return ABody.L(static_cast<uint32_t>(AText.size() + 1)).Chars16(AText).W(0);
}

TEST(ReaderHyperlinks, UrlWithDisplayNameAndTooltip) {
  TBookReader r;
  TBody b = HlinkHead(0x17);
  HString(b, u"Example");
  Bytes(b, kUrlMoniker).L(2 * 20).Chars16(u"http://example.com/").W(0);
  // Following supplies the records after HLINK; this one repeats its id, the cell area, then "tip"
  // and a zero, and FollowingAt 1 shows the reader consumed it.
  r.Following = {{0x0800 /* HLINKTOOLTIP */, TBody().W(0x0800).W(2).W(2).W(1).W(1).Chars16(u"tip").W(0)}};
  r.Read(BIFFID_HLINK, b);
  ASSERT_EQ(r.Sheet().Hyperlinks().Count(), 1);
  const TXwHyperlink& h = *r.Sheet().Hyperlinks().Items(0);
  EXPECT_EQ(h.Ref, MakeSingleCellArea(1, 2));
  EXPECT_EQ(h.HyperlinkType, TXLSHyperlinkType::xhltURL);
  EXPECT_EQ(h.HyperlinkEnc, TXLSHyperlinkType::xhltURL);
  EXPECT_EQ(h.Display, u"Example");
  EXPECT_EQ(h.RawAddress(), u"http://example.com/");
  EXPECT_EQ(h.Tooltip, u"tip");
  EXPECT_EQ(r.FollowingAt, 1u);
}

TEST(ReaderHyperlinks, FileMonikersAndLocations) {
  TBookReader r;
  // A relative file with two levels up, its Unicode path and a location.
  TBody f = HlinkHead(0x01 | 0x08);
  // File moniker: up-level count 2, an 8-bit path of 6 bytes ("a.xls" and its zero), the words
  // 0xFFFF and 0xDEAD, 20 zero bytes, then the extension.
  Bytes(f, kFileMoniker).W(2).L(6).Chars8(u"a.xls").B(0).W(0xFFFF).W(0xDEAD).Zeros(20);
  // Extension size 16 = 4 for the path byte count, 2 for the word 3, 10 for the five 16-bit
  // characters of "ä.xls"; this path replaces the 8-bit one, giving "..\\..\\ä.xls".
  f.L(4 + 2 + 10).L(10).W(3).Chars16(u"ä.xls");
  HString(f, u"Sheet2!A1");
  r.Read(BIFFID_HLINK, f);
  // The same without the Unicode path: the 8-bit path in the code page.
  TBody g = HlinkHead(0x01);
  // No up-levels and a 6-byte path "b\x80.txt" with no trailing zero, then extension size 0, so
  // the 8-bit path is used and 0x80 is expected to come out as "€".
  Bytes(g, kFileMoniker).W(0).L(6).Chars8(u"b\x80.txt").Zeros(0).W(0xFFFF).W(0xDEAD).Zeros(20).L(0);
  r.Read(BIFFID_HLINK, g);
  // A link into the workbook: the location alone.
  TBody w = HlinkHead(0x08);
  // With only the location flag the link is of workbook type, and its RawAddress is the location
  // itself.
  HString(w, u"Values!A1");
  r.Read(BIFFID_HLINK, w);
  // A UNC path.
  TBody u = HlinkHead(0x0103);
  // Flags 0x0103 take a counted string straight after the head as the UNC path, with no moniker.
  HString(u, u"\\\\server\\share\\x.xls");
  r.Read(BIFFID_HLINK, u);
  // A URL moniker whose address carries the location after "#".
  TBody h = HlinkHead(0x03 | 0x08);
  // "a.htm#b" is 7 characters plus zero, 16 bytes; the expected Location is "b", the part after
  // "#", so the string "not read" that follows is not used.
  Bytes(h, kUrlMoniker).L(2 * 8).Chars16(u"a.htm#b").W(0);
  HString(h, u"not read");
  r.Read(BIFFID_HLINK, h);

  const TXwHyperlinks& links = r.Sheet().Hyperlinks();
  ASSERT_EQ(links.Count(), 5);
  EXPECT_EQ(links.Items(0)->HyperlinkType, TXLSHyperlinkType::xhltFile);
  EXPECT_EQ(links.Items(0)->HyperlinkEnc, TXLSHyperlinkType::xhltFile);
  EXPECT_EQ(links.Items(0)->RawAddress(), u"..\\..\\ä.xls");
  EXPECT_EQ(links.Items(0)->Location, u"Sheet2!A1");
  EXPECT_EQ(links.Items(1)->RawAddress(), u"b€.txt");
  EXPECT_EQ(links.Items(2)->HyperlinkType, TXLSHyperlinkType::xhltWorkbook);
  EXPECT_EQ(links.Items(2)->Location, u"Values!A1");
  EXPECT_EQ(links.Items(2)->RawAddress(), u"Values!A1");
  EXPECT_EQ(links.Items(3)->HyperlinkType, TXLSHyperlinkType::xhltUNC);
  EXPECT_EQ(links.Items(3)->RawAddress(), u"\\\\server\\share\\x.xls");
  EXPECT_EQ(links.Items(4)->Location, u"b");
}

TEST(ReaderHyperlinks, UnknownKindsAndMonikersAreKeptWithoutAddress) {
  TBookReader r;
  // The head alone, 8 + 16 + 4 + 4 = 32 bytes, still yields a link, of unknown type; 31 bytes
  // (HlinkOfThirtyOneBytes) raise.
  r.Read(BIFFID_HLINK, HlinkHead(0x20)); // a GUID only
  TBody c = HlinkHead(0x03 | 0x08);
  // A 16-byte class id other than the URL and file ones, then a zero length: the link is still
  // added, with empty address and location.
  c.B(0x09).B(0x03).Zeros(14).L(0); // composite moniker
  r.Read(BIFFID_HLINK, c);
  const TXwHyperlinks& links = r.Sheet().Hyperlinks();
  ASSERT_EQ(links.Count(), 2);
  EXPECT_EQ(links.Items(0)->HyperlinkType, TXLSHyperlinkType::xhltUnknown);
  EXPECT_EQ(links.Items(1)->RawAddress(), u"");
  EXPECT_EQ(links.Items(1)->Location, u"");
}

// ---- Malformed records ---------------------------------------------------------

class ReaderSheetMalformed : public testing::TestWithParam<TMalformedRecord> {};

// Each body must raise Exception; a hyperlink count of 0 after the throw shows that no part of a
// partly read HLINK is added.
TEST_P(ReaderSheetMalformed, Raises) {
  const TMalformedRecord& c = GetParam();
  TBookReader r(c.Version);
  EXPECT_THROW(r.Read(c.Id, c.Body), Exception);
  EXPECT_EQ(r.Sheet().Hyperlinks().Count(), 0) << "a link is added only when read whole";
}

// Appends raw parts after a head with the given flags, so each case can make one field overrun the
// record.
TBytes HlinkWith(std::initializer_list<TBytes> AParts, uint32_t AFlags) {
  TBody b = HlinkHead(AFlags);
  for (const TBytes& part : AParts)
    for (uint8_t x : part)
      b.B(x);
  return b;
}
TBytes Url() {
  return TBody()
      .B(0xE0)
      .B(0xC9)
      .B(0xEA)
      .B(0x79)
      .B(0xF9)
      .B(0xBA)
      .B(0xCE)
      .B(0x11)
      .B(0x8C)
      .B(0x82)
      .B(0)
      .B(0xAA)
      .B(0)
      .B(0x4B)
      .B(0xA9)
      .B(0x0B);
}
TBytes File() { return TBody().B(3).B(3).Zeros(6).B(0xC0).Zeros(6).B(0x46); }

// SelectionCountPastRecord claims 2 references and holds one; MergedCellsCountPastRecord claims 2
// areas and holds one; the HLINK counts 0x7FFFFFFF and 0xFFFFFFF0 must raise;
// HlinkFileUnicodePathLongerThanItsExtension declares 6 extension bytes but a 10-byte path.
INSTANTIATE_TEST_SUITE_P(
    Records, ReaderSheetMalformed,
    testing::Values(
        TMalformedRecord{"SelectionCountPastRecord", kBIFF8, BIFFID_SELECTION,
                         TBody().B(3).W(0).W(0).W(0).W(2).W(0).W(0).B(0).B(0)},
        TMalformedRecord{"SelectionOfEightBytes", kBIFF8, BIFFID_SELECTION, TBody().Zeros(8)},
        TMalformedRecord{"MergedCellsCountPastRecord", kBIFF8, BIFFID_MERGEDCELLS,
                         TBody().W(2).W(0).W(0).W(0).W(1)},
        TMalformedRecord{"MergedAreaBackwards", kBIFF8, BIFFID_MERGEDCELLS, TBody().W(1).W(5).W(4).W(0).W(0)},
        TMalformedRecord{"MergedAreaPastLastColumn", kBIFF8, BIFFID_MERGEDCELLS,
                         TBody().W(1).W(0).W(0).W(0).W(20000)},
        TMalformedRecord{"PageBreakCountPastRecord", kBIFF8, BIFFID_HORIZONTALPAGEBREAKS,
                         TBody().W(2).W(1).W(0).W(255)},
        TMalformedRecord{"Biff5PageBreakCountPastRecord", kBIFF5, BIFFID_VERTICALPAGEBREAKS,
                         TBody().W(3).W(1).W(2)},
        TMalformedRecord{"PageBreaksWithoutCount", kBIFF8, BIFFID_VERTICALPAGEBREAKS, TBody().B(0)},
        TMalformedRecord{"Window2OfNineBytes", kBIFF8, BIFFID_WINDOW2, TBody().Zeros(9)},
        TMalformedRecord{"PaneOfEightBytes", kBIFF8, BIFFID_PANE, TBody().Zeros(8)},
        TMalformedRecord{"ColinfoBackwards", kBIFF8, BIFFID_COLINFO, TBody().W(5).W(4).W(0).W(0).W(0).W(0)},
        TMalformedRecord{"ColinfoPastTheSheet", kBIFF8, BIFFID_COLINFO,
                         TBody().W(300).W(400).W(0).W(0).W(0).W(0)},
        TMalformedRecord{"ColinfoNamingAbsentXF", kBIFF8, BIFFID_COLINFO,
                         TBody().W(0).W(0).W(0).W(7).W(0).W(0)},
        TMalformedRecord{"ColinfoOfNineBytes", kBIFF8, BIFFID_COLINFO, TBody().Zeros(9)},
        TMalformedRecord{"SetupOfElevenBytes", kBIFF8, BIFFID_SETUP, TBody().Zeros(11)},
        TMalformedRecord{"MarginOfFourBytes", kBIFF8, BIFFID_LEFTMARGIN, TBody().Zeros(4)},
        TMalformedRecord{"DefaultRowHeightOfTwoBytes", kBIFF8, BIFFID_DEFAULTROWHEIGHT, TBody().W(0)},
        TMalformedRecord{"HeaderLongerThanRecord", kBIFF8, BIFFID_HEADER, TBody().W(9).B(0).Chars8(u"abc")},
        TMalformedRecord{"WsboolOfOneByte", kBIFF8, BIFFID_WSBOOL, TBody().B(0)},
        TMalformedRecord{"HlinkOfThirtyOneBytes", kBIFF8, BIFFID_HLINK, TBody().Zeros(31)},
        TMalformedRecord{"HlinkAreaBackwards", kBIFF8, BIFFID_HLINK, TBody().W(5).W(4).W(0).W(0).Zeros(24)},
        TMalformedRecord{"HlinkDisplayLongerThanRecord", kBIFF8, BIFFID_HLINK,
                         HlinkWith({TBody().L(0x7FFFFFFF).W(0)}, 0x17)},
        TMalformedRecord{"HlinkUrlLongerThanRecord", kBIFF8, BIFFID_HLINK,
                         HlinkWith({Url(), TBody().L(100).W(0x41)}, 0x03)},
        TMalformedRecord{"HlinkUrlLengthHuge", kBIFF8, BIFFID_HLINK,
                         HlinkWith({Url(), TBody().L(0xFFFFFFF0)}, 0x03)},
        TMalformedRecord{"HlinkFilePathLongerThanRecord", kBIFF8, BIFFID_HLINK,
                         HlinkWith({File(), TBody().W(0).L(50).B(0x41)}, 0x01)},
        TMalformedRecord{"HlinkFileExtensionLongerThanRecord", kBIFF8, BIFFID_HLINK,
                         HlinkWith({File(), TBody().W(0).L(1).B(0).Zeros(24).L(40).L(30)}, 0x01)},
        TMalformedRecord{"HlinkFileUnicodePathLongerThanItsExtension", kBIFF8, BIFFID_HLINK,
                         HlinkWith({File(), TBody().W(0).L(1).B(0).Zeros(24).L(6).L(10).W(3)}, 0x01)},
        TMalformedRecord{"HlinkLocationLongerThanRecord", kBIFF8, BIFFID_HLINK,
                         HlinkWith({TBody().L(5).W(0x41)}, 0x08)},
        TMalformedRecord{"HlinkUncCutShort", kBIFF8, BIFFID_HLINK, HlinkWith({TBody().W(1)}, 0x0103)}),
    MalformedTestName);

// ---- The fixture workbooks against xlrd -----------------------------------------

struct TFixtureBook : TBookReader {
  // Reads every record of the named fixture into the model on construction, so a failing fixture
  // fails before any comparison.
  explicit TFixtureBook(const std::string& AName) : TBookReader(TExcelVersion::xvExcel97, false) {
    ReadRecords(ReadBiffRecords(BiffFixture(AName + ".xls")));
  }
};

// Converts model text to UTF-8 so it compares directly with the dump's fields.
std::string Text(const std::u16string& AText) { return Utf16ToUtf8(AText); }
// A dump text value, or "" for null.
std::string DumpOrEmpty(const std::string& AField) { return AField == "null" ? "" : Text(DumpText(AField)); }

class ReaderFixtureSheets : public testing::TestWithParam<std::string> {};

TEST_P(ReaderFixtureSheets, SheetsColumnsPanesMergesAndLinksMatchXlrd) {
  const std::string name = GetParam();
  TFixtureBook book(name);
  const TXwDataWorksheets& sheets = book.Manager.Worksheets();
  const auto cells = BiffFixture(name + ".xlrd.txt"), extra = BiffFixture(name + ".extra.xlrd.txt");

  const auto sheetLines = DumpLines(cells, "sheet");
  ASSERT_EQ(static_cast<size_t>(sheets.Count()), sheetLines.size());
  for (const TDumpLine& l : sheetLines) {
    // A sheet line gives the sheet index at field 1, its visibility name at field 2 and its name
    // at field 3; vis indexes State by the enum's order.
    const TXwDataWorksheet& s = *sheets[std::stoi(l.at(1))];
    EXPECT_EQ(Text(s.Name()), Text(DumpText(l.at(3))));
    const char* vis[] = {"visible", "hidden", "veryhidden"};
    EXPECT_EQ(vis[static_cast<int>(s.State())], l.at(2)) << l.at(3);
  }

  // Both lists are sorted before comparing, so the order of merged areas does not matter; each
  // entry is sheet, first row, first column, last row, last column.
  std::vector<std::string> merges, want;
  for (const TDumpLine& l : DumpLines(cells, "merge"))
    want.push_back(l.at(1) + " " + l.at(2) + " " + l.at(3) + " " + l.at(4) + " " + l.at(5));
  for (int32_t i = 0; i < sheets.Count(); ++i)
    for (int32_t j = 0; j < sheets[i]->MergedCells().Count(); ++j) {
      const TXLSCellArea& a = sheets[i]->MergedCells().Items(j)->Ref;
      merges.push_back(std::to_string(i) + " " + std::to_string(a.Row1) + " " + std::to_string(a.Col1) + " " +
                       std::to_string(a.Row2) + " " + std::to_string(a.Col2));
    }
  std::sort(merges.begin(), merges.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(merges, want);

  // Column widths in 1/256 of a character (the model keeps raw / 256), in
  // runs of equal width and hidden flag, as xlrd groups them.
  want.clear();
  for (const TDumpLine& l : DumpLines(extra, "colwidth"))
    want.push_back(l.at(1) + " " + l.at(2) + " " + l.at(3) + " " + l.at(4) + " " + l.at(5));
  std::vector<std::string> runs;
  for (int32_t i = 0; i < sheets.Count(); ++i) {
    // Per column a later COLINFO overwrites an earlier one; the ordered map then walks columns in
    // ascending order for grouping.
    std::map<int32_t, std::pair<long, bool>> perCol;
    for (const auto& col : sheets[i]->Columns())
      if (col)
        for (int32_t c = col->Min; c <= col->Max; ++c)
          perCol[c] = {std::lround(col->Width * 256), col->Options.contains(TXwColumnOption::xcoHidden)};
    // Columns 2 to 4 at 2560 not hidden, followed by column 5 at another width, give "i 2 4 2560
    // 0" and then a run for 5; a gap in column numbers also starts a new run. Runs are compared
    // unsorted, in sheet then column order.
    for (auto it = perCol.begin(); it != perCol.end();) {
      auto end = it;
      while (std::next(end) != perCol.end() && std::next(end)->first == end->first + 1 &&
             std::next(end)->second == it->second)
        ++end;
      runs.push_back(std::to_string(i) + " " + std::to_string(it->first) + " " + std::to_string(end->first) +
                     " " + std::to_string(it->second.first) + " " + (it->second.second ? "1" : "0"));
      it = std::next(end);
    }
  }
  EXPECT_EQ(runs, want);

  // Only panes listed in the dump are checked, on each sheet's first view; the splits are
  // multiplied by 20 back into the record's units before comparing.
  for (const TDumpLine& l : DumpLines(extra, "pane")) {
    const TXwPane& p = sheets[std::stoi(l.at(1))]->SheetViews()[0]->Pane;
    EXPECT_TRUE(p.Excel97);
    EXPECT_EQ(p.State == TXwPaneState::x12psFrozen, l.at(2) == "1");
    EXPECT_EQ(std::lround(p.XSplit * 20), std::stol(l.at(3)));
    EXPECT_EQ(std::lround(p.YSplit * 20), std::stol(l.at(4)));
    EXPECT_EQ(p.TopLeftCell, MakeSingleCellArea(std::stoi(l.at(6)), std::stoi(l.at(5))));
  }

  // next pairs the n-th link line of a sheet with that sheet's n-th model hyperlink, and
  // afterwards each sheet seen in the dump is checked to hold no more links than matched.
  std::map<int32_t, int32_t> next;
  for (const TDumpLine& l : DumpLines(extra, "hlink")) {
    const int32_t s = std::stoi(l.at(1));
    const TXwHyperlink& h = *sheets[s]->Hyperlinks().Items(next[s]++);
    SCOPED_TRACE(l.at(7));
    EXPECT_EQ(h.Ref,
              MakeCellArea(std::stoi(l.at(3)), std::stoi(l.at(2)), std::stoi(l.at(5)), std::stoi(l.at(4))));
    const std::map<TXLSHyperlinkType, std::string> kinds = {{TXLSHyperlinkType::xhltURL, "url"},
                                                            {TXLSHyperlinkType::xhltFile, "local file"},
                                                            {TXLSHyperlinkType::xhltUNC, "unc"},
                                                            {TXLSHyperlinkType::xhltWorkbook, "workbook"},
                                                            {TXLSHyperlinkType::xhltUnknown, "unknown"}};
    EXPECT_EQ(kinds.at(h.HyperlinkEnc), l.at(6));
    // Workbook links skip the address check, since for them RawAddress is the location (see
    // FileMonikersAndLocations).
    if (h.HyperlinkEnc != TXLSHyperlinkType::xhltWorkbook) {
      EXPECT_EQ(Text(h.RawAddress()), DumpOrEmpty(l.at(7)));
    }
    EXPECT_EQ(Text(h.Display), DumpOrEmpty(l.at(8)));
    EXPECT_EQ(Text(h.Location), DumpOrEmpty(l.at(9)));
    EXPECT_EQ(Text(h.Tooltip), DumpOrEmpty(l.at(10)));
  }
  for (const auto& [s, n] : next)
    EXPECT_EQ(sheets[s]->Hyperlinks().Count(), n);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderFixtureSheets, testing::ValuesIn(BiffFixtureNames()),
                         BiffFixtureTestName);

} // namespace

namespace {

// ChemStation's REPORT01.XLS: a "Book" stream of BIFF8 records whose cells
// all use XF 0, a style XF. Its settings read whole, with one model sheet per
// worksheet substream.
TEST(ReaderSampleSettings, ChemStationReportsRead) {
  const std::filesystem::path samples = TALLYRA_SAMPLES_DIR;
  const auto reports = FindReportWorkbooks(samples);
  // Without any report workbook below the samples directory the test is skipped rather than
  // failed.
  if (reports.empty()) TALLYRA_SKIP_WITHOUT_SAMPLES("no REPORT01.XLS below " << samples);
  for (const auto& file : reports) {
    SCOPED_TRACE(file.string());
    TBookReader book(TExcelVersion::xvExcel97, false);
    const auto records = ReadBiffRecords(file);
    ASSERT_NO_THROW(book.ReadRecords(records));
    // Counts the BOF records whose type word at byte 2 is BOF_WORKSHEET; each must give exactly
    // one model worksheet.
    const auto worksheets = std::count_if(records.begin(), records.end(), [](const TBiffRecord& r) {
      return IsBOFId(r.Id) && GetWord(r.Body, 2) == BOF_WORKSHEET;
    });
    EXPECT_EQ(book.Manager.Worksheets().Count(), worksheets);
    EXPECT_EQ(book.Manager.StyleSheet().Fonts().Count(), 7) << "default, five fonts and the filler";
    // All cells of these files use XF 0, so file XF 0 must have been read as a style format.
    EXPECT_TRUE(FileXF(book.Manager.StyleSheet(), 0)->IsStyleFormat());
    for (const auto& sheet : book.Manager.Worksheets())
      EXPECT_EQ(sheet->SheetViews()[0]->Selection.Count(), 1) << "one SELECTION per sheet";
  }
}

} // namespace
