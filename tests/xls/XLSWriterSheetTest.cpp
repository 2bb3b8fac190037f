// The BIFF8 writer's sheet records: the settings regenerated from the model
// and the records after the cell table (pane, selections, merged cells,
// hyperlinks, enhanced protection), checked as records and read back.

#include "BIFFTestUtil.h"
#include "BiffFixtureUtil.h"
#include "WriterTestUtil.h"
#include "tests/FixtureDir.h"

#include "workbook/DataWorkbook.h"
#include "xls/BIFFIds.h"
#include "xls/SheetCharts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace tallyra;
using namespace tallyra::test;

namespace {

TXwDataWorksheet& Sheet(TModelBook& ABook, int32_t AIndex = 0) {
  return *ABook.Manager.Worksheets().Items(AIndex);
}

std::unique_ptr<TModelBook> ReadBack(TWriterBook& ABook) {
  auto back = std::make_unique<TModelBook>();
  back->ReadBytes(ABook.Save());
  return back;
}

TEST(XLSWriterSheet, PageAndCalculationSettingsReadBack) {
  TWriterBook book;
  TXwDataWorksheet& s = Sheet(book);
  s.PageMargins().Left = 0.5;
  s.PageMargins().Top = 1.25;
  s.PageMargins().Right = 0.75;
  s.PageMargins().Bottom = 1.0;
  s.PageMargins().Header = 0.3;
  s.PageMargins().Footer = 0.4;
  s.HeaderFooter().OddHeader = u"&CResults \u00b5g";
  s.HeaderFooter().OddFooter = u"&P";
  s.PageSetup().PaperSize = 9;
  s.PageSetup().Scale = 85;
  s.PageSetup().Orientation = TXwOrientation::x12oLandscape;
  s.PageSetup().Copies = 2;
  s.PrintOptions().GridLines = true;
  s.PrintOptions().HorizontalCentered = true;
  s.SheetFormatPr().DefaultColWidth = 12;
  s.SheetPr().PageSetupPr.FitToPage = true;
  TXwBreak* brk = s.RowBreaks().Add();
  brk->Id = 20;
  brk->Max = 255;
  TXwSheetView& v = s.SheetViews().Count() ? *s.SheetViews().Items(0) : *s.SheetViews().Add();
  v.ShowGridLines = false;
  v.ShowZeros = true;
  v.ZoomScaleNormal = 150;
  book.Manager.Workbook().CalcPr().CalcMode = TXwCalcMode::cmManual;
  book.Manager.Workbook().CalcPr().IterateCount = 7;
  book.Manager.Workbook().WorkbookPr().Date1904 = true;

  const auto back = ReadBack(book);
  TXwDataWorksheet& r = Sheet(*back);
  EXPECT_EQ(r.PageMargins().Left, 0.5);
  EXPECT_EQ(r.PageMargins().Top, 1.25);
  EXPECT_EQ(r.PageMargins().Right, 0.75);
  EXPECT_EQ(r.PageMargins().Bottom, 1.0);
  EXPECT_EQ(r.PageMargins().Header, 0.3);
  EXPECT_EQ(r.PageMargins().Footer, 0.4);
  EXPECT_EQ(r.HeaderFooter().OddHeader, u"&CResults \u00b5g");
  EXPECT_EQ(r.HeaderFooter().OddFooter, u"&P");
  EXPECT_EQ(r.PageSetup().Scale, 85);
  EXPECT_EQ(r.PageSetup().Orientation, TXwOrientation::x12oLandscape);
  EXPECT_EQ(r.PageSetup().Copies, 2);
  EXPECT_TRUE(r.PrintOptions().GridLines);
  EXPECT_TRUE(r.PrintOptions().HorizontalCentered);
  EXPECT_EQ(r.SheetFormatPr().DefaultColWidth, 12);
  EXPECT_TRUE(r.SheetPr().PageSetupPr.FitToPage);
  ASSERT_EQ(r.RowBreaks().Count(), 1);
  EXPECT_EQ(r.RowBreaks().Items(0)->Id, 20);
  ASSERT_GE(r.SheetViews().Count(), 1);
  EXPECT_FALSE(r.SheetViews().Items(0)->ShowGridLines);
  EXPECT_EQ(r.SheetViews().Items(0)->ZoomScaleNormal, 150);
  EXPECT_EQ(back->Manager.Workbook().CalcPr().CalcMode, TXwCalcMode::cmManual);
  EXPECT_EQ(back->Manager.Workbook().CalcPr().IterateCount, 7);
  EXPECT_TRUE(back->Manager.Workbook().WorkbookPr().Date1904);
}

// A margin the file read gave is written as it is, 0 too; any other only
// where it differs from what a sheet without the record prints with (0.75 in
// at the sides, 1 in at the top and bottom), as the model's margins of a new
// sheet do.
TEST(XLSWriterSheet, MarginsAsTheFileGaveThem) {
  const struct {
    const char* Name;
    double Value;
    bool Given;
    bool Written;
  } cases[] = {
      {"GivenZero", 0, true, true},
      {"GivenAsTheDefault", 0.75, true, true},
      {"NotGivenDefault", 0.75, false, false},
      {"NewSheets", 0.7, false, true},
      {"SetToZero", 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWriterBook book;
    TXwPageMargins& m = Sheet(book).PageMargins();
    m.Left = c.Value;
    m.LeftGiven = c.Given;
    // The others as a file without margins leaves them.
    m.Right = 0.75;
    m.Top = m.Bottom = 1.0;
    const auto recs = SplitRecords(book.WorkbookStream());
    for (const uint16_t other : {BIFFID_RIGHTMARGIN, BIFFID_TOPMARGIN, BIFFID_BOTTOMMARGIN})
      EXPECT_TRUE(RecordsWithId(recs, other).empty());
    const auto left = RecordsWithId(recs, BIFFID_LEFTMARGIN);
    ASSERT_EQ(left.size(), c.Written ? 1u : 0u);
    if (c.Written) {
      EXPECT_EQ(left[0].Body, TBytes(TBody().D(c.Value)));
    }
    EXPECT_EQ(Sheet(*ReadBack(book)).PageMargins().Left, c.Value);
  }
}

// WSBOOL: the model's options, and the bits the model does not hold as the
// record read had them; the outline symbols of rows, of columns or both.
TEST(XLSWriterSheet, WsboolKeepsTheBitsTheModelDoesNotHold) {
  const struct {
    uint16_t Stored;
    bool OutlineSymbols;
    uint16_t Written;
  } cases[] = {
      {0x0C01, true, 0x0C01},  // both outline symbols (python-xlwt)
      {0x4801, true, 0x4801},  // columns' alone, alternate expression evaluation
      {0x0001, false, 0x0001}, // none
      {0x0001, true, 0x0401},  // shown since: those of rows
      {0x0C01, false, 0x0001}, // hidden since
      {0x04C1, true, 0x0401},  // the options (here the summary rows' places) are the model's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    TWriterBook book;
    TSheet& sheet = book.XLS.GetSheet(0);
    sheet._Int_Records().MoveAllDefault();
    sheet._Int_SetHasDefaultRecords(true);
    sheet._Int_Records().SetWSBOOL(c.Stored);
    TXwSheetPr& pr = Sheet(book).SheetPr();
    pr.PageSetupPr.AutoPageBreaks = true;
    pr.OutlinePr.SummaryBelow = pr.OutlinePr.SummaryRight = false;
    pr.OutlinePr.ShowOutlineSymbols = c.OutlineSymbols;
    const auto wsbool = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_WSBOOL);
    ASSERT_EQ(wsbool.size(), 1u);
    EXPECT_EQ(Le16At(wsbool[0].Body, 0), c.Written);
  }
}

TEST(XLSWriterSheet, OrientationBitOfTheSetupAndReadBack) {
  // A new sheet has no orientation of its own: it prints portrait, as the
  // printer's default, not landscape.
  const struct {
    TXwOrientation Set;
    bool PortraitBit;
    TXwOrientation Back;
  } cases[] = {
      {TXwOrientation::x12oDefault, true, TXwOrientation::x12oPortrait},
      {TXwOrientation::x12oPortrait, true, TXwOrientation::x12oPortrait},
      {TXwOrientation::x12oLandscape, false, TXwOrientation::x12oLandscape},
  };
  for (const auto& c : cases) {
    TWriterBook book;
    Sheet(book).PageSetup().Orientation = c.Set;
    const auto setup = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_SETUP);
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ((Le16At(setup[0].Body, 10) & 0x0002) != 0, c.PortraitBit) << static_cast<int>(c.Set);
    EXPECT_EQ(Le16At(setup[0].Body, 10) & 0x0004, 0) << "printer settings stay valid";
    EXPECT_EQ(Sheet(*ReadBack(book)).PageSetup().Orientation, c.Back) << static_cast<int>(c.Set);
  }
}

// fLeftToRight (0x0001): the pages go over, then down. iPageStart is signed,
// as LibreOffice reads it: a first page of -5 is written 0xFFFB and read
// back as -5.
TEST(XLSWriterSheet, SetupPageOrderAndASignedFirstPage) {
  const struct {
    TXwPageOrder Order;
    int32_t FirstPage;
    uint16_t Word;
  } cases[] = {
      {TXwPageOrder::x12poOverThenDown, -5, 0xFFFB},
      {TXwPageOrder::x12poDownThenOver, -32768, 0x8000},
      {TXwPageOrder::x12poOverThenDown, 32767, 0x7FFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FirstPage);
    TWriterBook book;
    TXwPageSetup& ps = Sheet(book).PageSetup();
    ps.PageOrder = c.Order;
    ps.FirstPageNumber = c.FirstPage;
    ps.UseFirstPageNumber = true;
    const auto setup = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_SETUP);
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ((Le16At(setup[0].Body, 10) & 0x0001) != 0, c.Order == TXwPageOrder::x12poOverThenDown);
    EXPECT_EQ(Le16At(setup[0].Body, 4), c.Word);
    const auto back = ReadBack(book);
    EXPECT_EQ(Sheet(*back).PageSetup().PageOrder, c.Order);
    EXPECT_EQ(Sheet(*back).PageSetup().FirstPageNumber, c.FirstPage);
  }
}

// fUsePage: set when the sheet numbers its pages from its own first page.
TEST(XLSWriterSheet, SetupSaysWhetherItsFirstPageNumberIsUsed) {
  for (const bool use : {false, true}) {
    SCOPED_TRACE(use);
    TWriterBook book;
    Sheet(book).PageSetup().FirstPageNumber = 4;
    Sheet(book).PageSetup().UseFirstPageNumber = use;
    const auto setup = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_SETUP);
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(Le16At(setup[0].Body, 4), 4);
    EXPECT_EQ((Le16At(setup[0].Body, 10) & 0x0080) != 0, use);
    const auto back = ReadBack(book);
    EXPECT_EQ(Sheet(*back).PageSetup().UseFirstPageNumber, use);
    EXPECT_EQ(Sheet(*back).PageSetup().FirstPageNumber, 4);
  }
}

// The sheet's records from its BOF through its EOF (the globals passed over).
std::vector<TWrittenRecord> FirstSheetRecords(const TBytes& AStream) {
  std::vector<TWrittenRecord> out;
  int32_t bofs = 0;
  for (const TWrittenRecord& r : SplitRecords(AStream)) {
    bofs += r.Id == BIFFID_BOF;
    if (bofs == 2) out.push_back(r);
  }
  return out;
}

// [MS-XLS] SCL: the zoom the sheet opens with. A sheet the file gave none
// gets one, after its WINDOW2 and the PLV after that, for a zoom other than
// 100 %; one the file gave is written as read while the zoom is the one it
// gives, and anew (or not at all, for 100 %) when the zoom changed.
TEST(XLSWriterSheet, TheSclFollowsTheZoomOfTheView) {
  const TBytes window2 = TBody().W(0x06B6).W(0).W(0).L(64).W(0).W(0).L(0);
  const TBytes plv = TBody().W(0x088B).Zeros(10).W(100).W(0);
  const struct {
    const char* Name;
    std::optional<TBytes> SCL; // the file's
    bool PLV;
    int32_t Zoom;              // set after the read; 0: none
    std::vector<uint16_t> Ids; // written from WINDOW2 on, up to SELECTION
    std::optional<TBytes> Want;
  } cases[] = {
      {"NoneRead", std::nullopt, false, 0, {BIFFID_WINDOW2}, std::nullopt},
      {"NoneReadZoomed", std::nullopt, false, 150, {BIFFID_WINDOW2, BIFFID_SCL}, TBytes{3, 0, 2, 0}},
      {"NoneReadZoomedAfterPLV",
       std::nullopt,
       true,
       80,
       {BIFFID_WINDOW2, BIFFID_PLV, BIFFID_SCL},
       TBytes{4, 0, 5, 0}},
      {"Read", TBytes{14, 0, 20, 0}, false, 0, {BIFFID_WINDOW2, BIFFID_SCL}, TBytes{14, 0, 20, 0}},
      {"ReadAndSetAsItWas",
       TBytes{14, 0, 20, 0},
       false,
       70,
       {BIFFID_WINDOW2, BIFFID_SCL},
       TBytes{14, 0, 20, 0}},
      {"ReadAndChanged",
       TBytes{14, 0, 20, 0},
       true,
       150,
       {BIFFID_WINDOW2, BIFFID_PLV, BIFFID_SCL},
       TBytes{3, 0, 2, 0}},
      {"ReadAndSetTo100", TBytes{14, 0, 20, 0}, false, 100, {BIFFID_WINDOW2}, std::nullopt},
      {"ReadWithoutAZoom", TBytes{1, 0, 0, 0}, false, 0, {BIFFID_WINDOW2, BIFFID_SCL}, TBytes{1, 0, 0, 0}},
      {"ZoomPast400", std::nullopt, false, 1000, {BIFFID_WINDOW2, BIFFID_SCL}, TBytes{4, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::pair<uint16_t, TBytes>> view = {{BIFFID_WINDOW2, window2}};
    if (c.PLV) view.push_back({BIFFID_PLV, plv});
    if (c.SCL) view.push_back({BIFFID_SCL, *c.SCL});
    view.push_back({BIFFID_SELECTION, TBody().B(3).W(0).W(0).W(0).W(1).W(0).W(0).B(0).B(0)});
    TBytes stream = Globals({Boundsheet("Sheet1")}, {}, 16, 4);
    AddRecord(stream, BIFFID_BOF, BOF8(0x0010));
    for (const auto& [id, body] : view)
      AddRecord(stream, id, body);
    AddRecord(stream, BIFFID_EOF, {});
    TModelBook book;
    book.ReadBytes(CompoundOf(stream));
    TXwSheetView& v = *Sheet(book).SheetViews().Items(0);
    if (c.Zoom) v.ZoomScale = c.Zoom;
    const auto recs = FirstSheetRecords(TXLSWriter(book.XLS).WriteWorkbookStream());
    // The window's records, one after the other.
    std::vector<uint16_t> ids;
    std::vector<size_t> at;
    for (size_t i = 0; i < recs.size(); ++i)
      if (recs[i].Id == BIFFID_WINDOW2 || recs[i].Id == BIFFID_PLV || recs[i].Id == BIFFID_SCL) {
        ids.push_back(recs[i].Id);
        at.push_back(i);
      }
    EXPECT_EQ(ids, c.Ids);
    EXPECT_EQ(at.back() - at.front() + 1, at.size());
    const auto scl = RecordsWithId(recs, BIFFID_SCL);
    EXPECT_EQ(scl.empty() ? std::nullopt : std::optional<TBytes>(scl[0].Body), c.Want);
  }
}

// ---- Tab colour and the calculation mark --------------------------------------

// The substream of sheet AIndex among the written records: from its BOF
// through its EOF.
std::vector<TWrittenRecord> SheetRecords(const std::vector<TWrittenRecord>& ARecs, int32_t AIndex) {
  std::vector<TWrittenRecord> out;
  int32_t bofs = -1;
  for (const auto& r : ARecs) {
    if (r.Id == BIFFID_BOF) ++bofs;
    if (bofs == AIndex + 1) out.push_back(r);
    if (bofs == AIndex + 1 && r.Id == BIFFID_EOF) break;
  }
  return out;
}

// [MS-XLS] 2.4.269 SHEETEXT without its optional part: the colour's palette
// index, the nearest entry of an RGB colour, before the sheet's EOF.
TEST(XLSWriterSheet, ATabColourIsWrittenAsSheetextAndReadsBack) {
  const struct {
    const char* Name;
    TXwColor Color;
    int Icv; // -1: no SHEETEXT
  } cases[] = {
      {"RGBRed", MakeRGBColor(0xFF0000), 10},
      {"PaletteBlue", MakeIndexedColor(12, TXwPalette()), 12},
      {"Automatic", MakeIndexedColor(64, TXwPalette()), -1},
      {"None", TXwColor{}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWriterBook book(2);
    Sheet(book).SheetPr().TabColor = c.Color;
    const auto recs = SplitRecords(book.WorkbookStream());
    const auto first = SheetRecords(recs, 0);
    EXPECT_TRUE(RecordsWithId(SheetRecords(recs, 1), BIFFID_SHEETEXT).empty()) << "the other sheet has none";
    const auto ext = RecordsWithId(first, BIFFID_SHEETEXT);
    if (c.Icv < 0) {
      EXPECT_TRUE(ext.empty());
      continue;
    }
    ASSERT_EQ(ext.size(), 1u);
    const TBytes expected = Cat({Hex("62 08  00 00  00 00 00 00 00 00 00 00  14 00 00 00"), // frtHeader, cb
                                 {uint8_t(c.Icv), 0, 0, 0}});                               // icvPlain
    EXPECT_EQ(ext[0].Body, expected);
    EXPECT_EQ(first[first.size() - 2].Id, BIFFID_SHEETEXT) << "right before the EOF";
    const auto back = ReadBack(book);
    EXPECT_EQ(Sheet(*back).SheetPr().TabColor.Indexed, static_cast<TXwIndexColor>(c.Icv));
  }
}

// A SHEETEXT read is written as it was while the sheet's colour is the one
// it gives; another colour goes into it, in the optional part too.
TEST(XLSWriterSheet, ASheetextReadKeepsItsBytesUntilTheColourChanges) {
  const TBytes read = Hex(R"(
    62 08 00 00 00 00 00 00 00 00 00 00  // frtHeader
    28 00 00 00                          // cb: with sheetExtOptional
    0C 00 00 00                          // icvPlain 12
    8C 01 00 00                          // icvPlain12 12, fCondFmtCalc, fNotPublished
    01 00 00 00                          // CFColor xclrType: indexed
    0C 00 00 00                          //   xclrValue 12
    00 00 00 00 00 00 00 00              //   numTint
  )");
  TBytes stream = Globals({Boundsheet("S")}, {}, 1, 1);
  AddSheet(stream, {{BIFFID_NUMBER, Number(0, 0, 1)}, {BIFFID_SHEETEXT, read}});
  TModelBook book;
  book.ReadBytes(CompoundOf(stream));
  const auto written = [&] {
    const auto ext = RecordsWithId(SplitRecords(TXLSWriter(book.XLS).WriteWorkbookStream()), BIFFID_SHEETEXT);
    return ext.size() == 1 ? ext[0].Body : TBytes();
  };
  EXPECT_EQ(written(), read);
  TXwColor& color = Sheet(book).SheetPr().TabColor;
  color = MakeIndexedColor(10, TXwPalette());
  TBytes red = read;
  red[16] = red[28] = 10;
  red[20] = 0x8A;
  EXPECT_EQ(written(), red);
  color = TXwColor{};
  color.ColorType = TXwColorType::exctUnassigned;
  TBytes none = read;
  none[16] = 0x7F;
  none[20] = 0xFF;
  none[24] = none[28] = 0; // xclrType automatic
  EXPECT_EQ(written(), none);
}

// [MS-XLS] 2.4.331 UNCALCED right after the BOF of every sheet while the
// workbook's formulas are marked not calculated. A file read keeps its own,
// in the sheets that had one, while the mark stays.
TEST(XLSWriterSheet, UncalcedFollowsTheWorkbooksMark) {
  TWriterBook book(2);
  book.Manager.Workbook().CalcPr().CalcCompleted = false;
  auto recs = SplitRecords(book.WorkbookStream());
  for (int32_t sheet = 0; sheet < 2; ++sheet) {
    const auto own = SheetRecords(recs, sheet);
    ASSERT_GE(own.size(), 2u);
    EXPECT_EQ(own[1].Id, BIFFID_UNCALCED);
    EXPECT_EQ(own[1].Body, (TBytes{0, 0}));
  }
  auto back = ReadBack(book);
  EXPECT_FALSE(back->Manager.Workbook().CalcPr().CalcCompleted);
  back->Manager.Workbook().CalcPr().CalcCompleted = true;
  EXPECT_TRUE(
      RecordsWithId(SplitRecords(TXLSWriter(back->XLS).WriteWorkbookStream()), BIFFID_UNCALCED).empty());

  TBytes stream = Globals({Boundsheet("A"), Boundsheet("B")}, {}, 1, 1);
  AddSheet(stream, {});
  AddSheet(stream, {{BIFFID_UNCALCED, {0x34, 0x12}}});
  TModelBook read;
  read.ReadBytes(CompoundOf(stream));
  EXPECT_FALSE(read.Manager.Workbook().CalcPr().CalcCompleted);
  recs = SplitRecords(TXLSWriter(read.XLS).WriteWorkbookStream());
  EXPECT_TRUE(RecordsWithId(SheetRecords(recs, 0), BIFFID_UNCALCED).empty());
  const auto kept = SheetRecords(recs, 1);
  ASSERT_GE(kept.size(), 2u);
  EXPECT_EQ(kept[1].Id, BIFFID_UNCALCED);
  EXPECT_EQ(kept[1].Body, (TBytes{0x34, 0x12}));
}

TEST(XLSWriterSheet, ASheetWithoutSelectionsSelectsA1) {
  TWriterBook book;
  const auto sel = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_SELECTION);
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_EQ(sel[0].Body, (TBytes{3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(XLSWriterSheet, FrozenPaneAndSelectionsReadBack) {
  TWriterBook book;
  TXwSheetViews& views = Sheet(book).SheetViews();
  TXwSheetView& v = views.Count() ? *views.Items(0) : *views.Add();
  v.Pane.Excel97 = true;
  v.Pane.State = TXwPaneState::x12psFrozen;
  v.Pane.XSplit = 0.15; // 3 columns, as the reader keeps them
  v.Pane.YSplit = 0.05;
  SetSingleCellArea(v.Pane.TopLeftCell, 3, 1);
  v.Pane.ActivePane = TXwPaneEnum::x12pBottomRight;
  for (int32_t i = 0; i < 2; ++i) {
    TXwSelection& s = *v.Selection.Add();
    s.Pane = i == 0 ? TXwPaneEnum::x12pBottomRight : TXwPaneEnum::x12pTopRight;
    SetSingleCellArea(s.ActiveCell, 4 + i, 2);
    s.SQRef.Items(0)->SetSize(4 + i, 2, 6 + i, 5);
  }
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto pane = RecordsWithId(recs, BIFFID_PANE);
  ASSERT_EQ(pane.size(), 1u);
  EXPECT_EQ(pane[0].Body, (TBytes{3, 0, 1, 0, 1, 0, 3, 0, 0, 0}));
  EXPECT_EQ(RecordsWithId(recs, BIFFID_SELECTION).size(), 2u);

  const auto back = ReadBack(book);
  const TXwSheetView& r = *Sheet(*back).SheetViews().Items(0);
  EXPECT_EQ(r.Pane.State, TXwPaneState::x12psFrozen);
  EXPECT_EQ(r.Pane.XSplit, 0.15);
  EXPECT_EQ(r.Pane.TopLeftCell.Col1, 3);
  ASSERT_EQ(r.Selection.Count(), 2);
  EXPECT_EQ(r.Selection.Items(1)->ActiveCell.Col1, 5);
  EXPECT_EQ(r.Selection.Items(1)->SQRef.Items(0)->GetCol2(), 7);
  EXPECT_EQ(r.Selection.Items(1)->SQRef.Items(0)->GetRow2(), 5);
}

TEST(XLSWriterSheet, NoPaneWithoutItsExcel97Flag) {
  TWriterBook book;
  TXwSheetViews& views = Sheet(book).SheetViews();
  (views.Count() ? views.Items(0) : views.Add())->Pane.XSplit = 2;
  EXPECT_TRUE(RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_PANE).empty());
}

TEST(XLSWriterSheet, MergedAreasGoInRecordsOf1027AndStayInTheSheet) {
  TWriterBook book;
  std::vector<TXLSCellArea> areas;
  for (int32_t i = 0; i < 2000; ++i)
    areas.push_back(MakeCellArea(0, 2 * i, 1, 2 * i));
  areas.push_back(MakeCellArea(250, 5000, 256, 5000)); // reaches column 256
  areas.push_back(MakeCellArea(3, 65535, 3, 65536));   // reaches row 65536
  Sheet(book).MergedCells().AddAreas(areas);
  const auto merged = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_MERGEDCELLS);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(Le16At(merged[0].Body, 0), 1027);
  EXPECT_EQ(Le16At(merged[1].Body, 0), 973);
  EXPECT_EQ(merged[1].Body.size(), 2u + 8 * 973);
}

struct THlinkCase {
  const char* Name;
  TXLSHyperlinkType Kind;
  const char16_t* Address;
  const char16_t* Display;
  const char16_t* Frame;
  const char16_t* Tooltip;
  uint32_t Flags;
  const char16_t* Location = u"";
};

class XLSWriterHlink : public testing::TestWithParam<THlinkCase> {};

TEST_P(XLSWriterHlink, HyperlinkReadsBack) {
  const THlinkCase& k = GetParam();
  TWriterBook book;
  TXwHyperlink& h = *Sheet(book).Hyperlinks().Add();
  SetCellArea(h.Ref, 1, 2, 1, 2);
  h.HyperlinkType = h.HyperlinkEnc = k.Kind;
  h.SetRawAddress(k.Address);
  h.Display = k.Display;
  h.TargetFrame = k.Frame;
  h.Tooltip = k.Tooltip;
  h.Location = k.Location;
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto links = RecordsWithId(recs, BIFFID_HLINK);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(Le32At(links[0].Body, 28), k.Flags);
  EXPECT_EQ(RecordsWithId(recs, BIFFID_HLINKTOOLTIP).size(),
            std::u16string_view(k.Tooltip).empty() ? 0u : 1u);
  if (*k.Location) {
    // The location is the body's last field: its character count with the
    // end mark, its characters, the end mark.
    const std::u16string_view location = k.Location;
    const auto count = static_cast<uint32_t>(location.size() + 1);
    TBytes tail = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    for (const char16_t ch : location)
      tail.insert(tail.end(), {static_cast<uint8_t>(ch), static_cast<uint8_t>(ch >> 8)});
    tail.insert(tail.end(), {0, 0});
    const TBytes& body = links[0].Body;
    ASSERT_GE(body.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), body.end() - static_cast<ptrdiff_t>(tail.size())));
  }

  const auto back = ReadBack(book);
  TXwHyperlinks& read = Sheet(*back).Hyperlinks();
  ASSERT_EQ(read.Count(), 1);
  const TXwHyperlink& r = *read.Items(0);
  EXPECT_EQ(r.Ref.Col1, 1);
  EXPECT_EQ(r.Ref.Row1, 2);
  EXPECT_EQ(r.HyperlinkEnc, k.Kind);
  EXPECT_EQ(r.RawAddress(), k.Address);
  EXPECT_EQ(r.Display, k.Display);
  EXPECT_EQ(r.TargetFrame, k.Frame);
  EXPECT_EQ(r.Tooltip, k.Tooltip);
  EXPECT_EQ(r.Location, k.Location);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XLSWriterHlink,
    testing::Values(THlinkCase{"UrlWithDisplay", TXLSHyperlinkType::xhltURL, u"http://example.com/",
                               u"Example", u"", u"", 0x17},
                    THlinkCase{"UrlWithFrame", TXLSHyperlinkType::xhltURL, u"http://example.com/", u"Example",
                               u"_blank", u"", 0x97},
                    THlinkCase{"UrlWithTooltip", TXLSHyperlinkType::xhltURL, u"http://x.org/", u"", u"",
                               u"Go there", 0x03},
                    THlinkCase{"FileTwoLevelsUp", TXLSHyperlinkType::xhltFile,
                               u"..\\..\\data\\r\u00e9sultat.xls", u"", u"", u"", 0x01},
                    THlinkCase{"Unc", TXLSHyperlinkType::xhltUNC, u"\\\\server\\share\\f.xls", u"", u"", u"",
                               0x103},
                    // hlstmfHasLocationStr, the location after the moniker.
                    THlinkCase{"UrlWithAnchor", TXLSHyperlinkType::xhltURL, u"http://example.com/guide.html",
                               u"Guide", u"", u"", 0x1F, u"setup"},
                    THlinkCase{"FileWithCell", TXLSHyperlinkType::xhltFile, u"..\\reports\\other.xls", u"",
                               u"_top", u"", 0x89, u"Summary!C3"},
                    THlinkCase{"UncWithCell", TXLSHyperlinkType::xhltUNC, u"\\\\server\\share\\f.xls", u"",
                               u"", u"Tip", 0x10B, u"'Two words'!A1"},
                    THlinkCase{"PlaceInWorkbook", TXLSHyperlinkType::xhltWorkbook, u"'Core Mandatory'!B217",
                               u"Go to B217", u"", u"", 0x1C, u"'Core Mandatory'!B217"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(XLSWriterSheet, FileHyperlinkCountsItsLevelsUp) {
  TWriterBook book;
  TXwHyperlink& h = *Sheet(book).Hyperlinks().Add();
  SetCellArea(h.Ref, 0, 0, 0, 0);
  h.HyperlinkType = h.HyperlinkEnc = TXLSHyperlinkType::xhltFile;
  h.SetRawAddress(u"..\\..\\a.xls");
  const auto links = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_HLINK);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(Le16At(links[0].Body, 32 + 16), 2); // after the area, class id, version, flags and moniker id
}

TEST(XLSWriterSheet, EnhancedProtectionOnlyWhenTheSetIsNotFull) {
  TWriterBook book(2);
  book.XLS.GetSheet(1).SetSheetProtections(AllSheetProtections() -
                                           TSheetProtections{TSheetProtection::spSort});
  TXwSheetProtection& p = Sheet(book, 1).SheetProtection();
  p.Sort = false; // sorting allowed, everything else as the model's defaults
  p.InsertRows = true;
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto feat = RecordsWithId(recs, BIFFID_FEATHDR);
  ASSERT_EQ(feat.size(), 1u); // the first sheet has the full set
  EXPECT_EQ(feat[0].Body.size(), 23u);
  const auto back = ReadBack(book);
  EXPECT_FALSE(Sheet(*back, 1).SheetProtection().Sort);
  EXPECT_TRUE(Sheet(*back, 1).SheetProtection().InsertRows);
  EXPECT_EQ(Sheet(*back, 1).SheetProtection().Objects, p.Objects);
}

// The protection group: a sheet marked protected writes PROTECT 1 with its
// SCENPROTECT and OBJPROTECT; one that is not writes PROTECT 0, a password
// or not. The password's verifier is written either way, and each reads
// back as it was.
TEST(XLSWriterSheet, TheProtectionGroupFollowsTheSheetsState) {
  const struct {
    bool Sheet;
    std::vector<uint16_t> Ids;
  } cases[] = {
      {true, {BIFFID_PROTECT, BIFFID_SCENPROTECT, BIFFID_OBJPROTECT, BIFFID_PASSWORD}},
      {false, {BIFFID_PROTECT, BIFFID_PASSWORD}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sheet);
    TWriterBook book;
    Sheet(book).SheetProtection().Sheet = c.Sheet;
    Sheet(book).SheetProtection().Password = 0xCE4B;
    Sheet(book).SheetProtection().Objects = true;
    const auto recs = SplitRecords(book.WorkbookStream());
    std::vector<uint16_t> ids;
    bool inSheet = false;
    for (const auto& r : recs) {
      if (r.Id == BIFFID_BOF && Le16At(r.Body, 2) == 0x0010) inSheet = true;
      if (inSheet && (r.Id == BIFFID_PROTECT || r.Id == BIFFID_SCENPROTECT || r.Id == BIFFID_OBJPROTECT ||
                      r.Id == BIFFID_PASSWORD))
        ids.push_back(r.Id);
    }
    EXPECT_EQ(ids, c.Ids);
    const auto back = ReadBack(book);
    EXPECT_EQ(Sheet(*back).SheetProtection().Sheet, c.Sheet);
    EXPECT_EQ(Sheet(*back).SheetProtection().Password, 0xCE4B);
  }
}

// The records of every substream embedded in another (a chart on a
// worksheet), from its BOF through its EOF; fails unless every substream of
// the stream ends with its own EOF.
std::vector<std::vector<std::pair<uint16_t, TBytes>>>
EmbeddedSubstreams(const std::vector<std::pair<uint16_t, TBytes>>& ARecs) {
  std::vector<std::vector<std::pair<uint16_t, TBytes>>> out;
  int32_t depth = 0, substreams = 0;
  for (const auto& [id, body] : ARecs) {
    if (IsBOFId(id)) {
      if (++depth == 2) out.emplace_back();
      if (depth == 1) ++substreams;
    }
    if (depth >= 2) out.back().emplace_back(id, body);
    if (id == BIFFID_EOF) --depth;
    EXPECT_GE(depth, 0) << "an EOF outside any substream";
  }
  EXPECT_EQ(depth, 0) << "a substream without its EOF";
  EXPECT_GT(substreams, 1);
  return out;
}

std::vector<std::pair<uint16_t, TBytes>> Pairs(const std::vector<TWrittenRecord>& ARecs) {
  std::vector<std::pair<uint16_t, TBytes>> out;
  for (const auto& r : ARecs)
    out.emplace_back(r.Id, r.Body);
  return out;
}

// LibreOffice's worksheet with an embedded line chart, whose substream holds
// MARKERFORMAT and chart settings records of the ids a sheet has (HCENTER,
// SETUP, PROTECT). Written again, the chart's records are the file's, the
// sheet ends with an EOF of its own, and the copy reads as the file.
TEST(XLSWriterSheet, AnEmbeddedChartIsWrittenAsReadWithinItsSheet) {
  const auto file = kFixtureDir / "robust" / "libreoffice-chart.xls";
  std::vector<std::pair<uint16_t, TBytes>> original;
  for (const auto& r : ReadBiffRecords(file))
    original.emplace_back(r.Id, r.Body);
  const auto charts = EmbeddedSubstreams(original);
  ASSERT_EQ(charts.size(), 1u);
  ASSERT_TRUE(
      std::any_of(charts[0].begin(), charts[0].end(), [](const auto& r) { return r.first == 0x1009; }));

  TModelBook book;
  book.ReadFile(Utf8ToUtf16(file.string()));
  TMemoryStream saved;
  book.XLS.WriteToStream(&saved);
  EXPECT_EQ(EmbeddedSubstreams(Pairs(SplitRecords(TXLSWriter(book.XLS).WriteWorkbookStream()))), charts);
  TModelBook back;
  back.ReadBytes(saved.Data());
  EXPECT_EQ(back.Dump(), book.Dump());
}

// The records of the first substream nested in a worksheet's, from its BOF
// through its EOF; the substreams before the worksheet (gnumeric opens a
// chart sheet's with two BOF records) are passed over.
std::vector<std::pair<uint16_t, TBytes>>
ChartInWorksheet(const std::vector<std::pair<uint16_t, TBytes>>& ARecs) {
  std::vector<std::pair<uint16_t, TBytes>> out;
  bool inSheet = false;
  for (const auto& [id, body] : ARecs) {
    if (!inSheet) {
      inSheet = IsBOFId(id) && Le16At(body, 2) == 0x0010;
      continue;
    }
    if (out.empty() && !IsBOFId(id)) continue;
    out.emplace_back(id, body);
    if (id == BIFFID_EOF) break;
  }
  return out;
}

// gnumeric's chart sheet Chart, with its name ChartName, then the worksheet
// Data, whose embedded chart takes its series from Data's name Values, the
// fourth name of the file. Written again, the chart sheet and its name stay
// and the chart is the file's. With ChartName deleted the series names
// Values still, now the third name, and the chart's other records are the
// file's.
TEST(XLSWriterSheet, AnEmbeddedChartsSeriesKeepsItsNameWhenANameBeforeGoes) {
  const auto file = kFixtureDir / "names" / "chart-names.xls";
  std::vector<std::pair<uint16_t, TBytes>> chart;
  {
    std::vector<std::pair<uint16_t, TBytes>> original;
    for (const auto& r : ReadBiffRecords(file))
      original.emplace_back(r.Id, r.Body);
    chart = ChartInWorksheet(original);
  }
  // BRAI: the values (id 1) from a formula of 5 bytes, PtgName 4.
  const TBytes values = {0x01, 0x02, 0, 0, 0, 0, 0x05, 0, 0x23, 4, 0, 0, 0};
  const auto brai = std::find(chart.begin(), chart.end(), std::make_pair(uint16_t{0x1051}, values));
  ASSERT_NE(brai, chart.end());

  TModelBook book;
  book.ReadFile(Utf8ToUtf16(file.string()));
  EXPECT_EQ(ChartInWorksheet(Pairs(SplitRecords(TXLSWriter(book.XLS).WriteWorkbookStream()))), chart);
  {
    TMemoryStream saved;
    book.XLS.WriteToStream(&saved);
    TModelBook back;
    back.ReadBytes(saved.Data());
    ASSERT_EQ(back.XLS.SheetCharts().Count(), 1);
    const TXwDefinedNames& names = back.Manager.Workbook().DefinedNames();
    ASSERT_EQ(names.Count(), 4);
    EXPECT_EQ(names.Items(0)->Name(), u"ChartName");
    EXPECT_EQ(names.Items(0)->LocalSheetId, KKeptSheetBase);
    EXPECT_EQ(names.Items(3)->Name(), u"Values");
  }

  TXwDefinedNames& names = book.Manager.Workbook().DefinedNames();
  ASSERT_EQ(names.Items(0)->Name(), u"ChartName");
  names.Items(0)->Deleted = true;
  brai->second[9] = 3;
  EXPECT_EQ(ChartInWorksheet(Pairs(SplitRecords(TXLSWriter(book.XLS).WriteWorkbookStream()))), chart);
  TMemoryStream saved;
  book.XLS.WriteToStream(&saved);
  TModelBook back;
  back.ReadBytes(saved.Data());
  const TXwDefinedNames& again = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(again.Count(), 3);
  EXPECT_EQ(again.Items(2)->Name(), u"Values");
  EXPECT_EQ(again.Items(2)->LocalSheetId, 0);
}

// A chart's own PROTECT and PASSWORD do not stand for the sheet's: the sheet's
// protection group is written in the sheet, the chart's records as they were.
TEST(XLSWriterSheet, AChartsProtectionIsNotTheSheets) {
  TWriterBook book;
  Sheet(book).SheetProtection().Password = 0xCE4B;
  const std::vector<std::pair<uint16_t, TBytes>> chart = {{BIFFID_BOF, {0x00, 0x06, 0x20, 0x00}},
                                                          {BIFFID_PROTECT, {1, 0}},
                                                          {BIFFID_PASSWORD, {0x34, 0x12}},
                                                          {0x1009, TBytes(20, 6)},
                                                          {BIFFID_EOF, {}}};
  KeepInSheet(book, chart);

  const auto written = Pairs(SplitRecords(book.WorkbookStream()));
  EXPECT_EQ(EmbeddedSubstreams(written), (std::vector<std::vector<std::pair<uint16_t, TBytes>>>{chart}));
  const auto back = ReadBack(book);
  EXPECT_EQ(Sheet(*back).SheetProtection().Password, 0xCE4B);
}

// The globals' default records with a substream kept inside them, as the
// reader keeps one: the globals' BOF, the substream's records, then the
// globals' EOF.
void KeepInGlobals(TRecordStorageGlobals& ARecs, const std::vector<std::pair<uint16_t, TBytes>>& ASubstream) {
  ARecs.SetDefaultData();
  const TBytes bof = {0x00, 0x06, 0x05, 0x00};
  ARecs.UpdateDefault({BIFFID_BOF, uint16_t(bof.size())}, bof);
  for (const auto& [id, body] : ASubstream)
    ARecs.AddRec({id, uint16_t(body.size())}, body);
  ARecs.UpdateDefault({BIFFID_EOF, 0}, {});
}

// The same for a substream the reader kept inside the workbook globals: its
// WINDOW1 is its own, and the globals end with their own EOF.
TEST(XLSWriterSheet, ASubstreamKeptInTheGlobalsIsWrittenAsRead) {
  TWriterBook book;
  const std::vector<std::pair<uint16_t, TBytes>> chart = {
      {BIFFID_BOF, {0x00, 0x06, 0x20, 0x00}}, {BIFFID_WINDOW1, TBytes(18, 7)}, {BIFFID_EOF, {}}};
  KeepInGlobals(book.XLS.Records(), chart);
  EXPECT_EQ(EmbeddedSubstreams(Pairs(SplitRecords(book.WorkbookStream()))),
            (std::vector<std::vector<std::pair<uint16_t, TBytes>>>{chart}));
}

// The same in a substream kept inside the globals: of the names Gone, Total,
// Gone, Twice and Here, neither Gone is written, so a chart link on Twice
// names the second name, and one on Gone a reference error.
TEST(XLSWriterSheet, ASubstreamKeptInTheGlobalsKeepsItsNames) {
  TNamesOfMissingSheetsBook book;
  // BRAI: the values (id 1) from a formula of 5 bytes, PtgName 4 (Twice);
  // the title (id 0), PtgName 1 (Gone).
  const auto brai = [](uint8_t AId, uint8_t AName) {
    return TBytes{AId, 0x02, 0, 0, 0, 0, 0x05, 0, 0x23, AName, 0, 0, 0};
  };
  std::vector<std::pair<uint16_t, TBytes>> chart = {
      {BIFFID_BOF, {0x00, 0x06, 0x20, 0x00}}, {0x1051, brai(1, 4)}, {0x1051, brai(0, 1)}, {BIFFID_EOF, {}}};
  KeepInGlobals(book.XLS.Records(), chart);
  chart[1].second = brai(1, 2);
  chart[2].second = {0, 0x02, 0, 0, 0, 0, 0x05, 0, 0x2A, 0, 0, 0, 0};
  EXPECT_EQ(EmbeddedSubstreams(Pairs(SplitRecords(book.WorkbookStream()))),
            (std::vector<std::vector<std::pair<uint16_t, TBytes>>>{chart}));
}

} // namespace
