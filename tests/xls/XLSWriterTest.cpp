// The BIFF8 writer: models written and read back by our reader, and the
// records it writes where their exact form matters (RK forms, runs, the
// shared-string table's CONTINUE splits, the globals).

#include "BIFFTestUtil.h"
#include "WriterTestUtil.h"

#include "workbook/DataWorkbook.h"
#include "workbook/SST.h"
#include "workbook/XFEditor.h"
#include "xls/BIFFIds.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace tallyra;
using namespace tallyra::test;

namespace {

std::vector<std::string> RoundTrip(TWriterBook& ABook) {
  const TBytes file = ABook.Save();
  TModelBook back;
  back.ReadBytes(file);
  return back.Dump();
}

// A workbook with every kind of cell the writer writes.
void FillMixed(TWriterBook& B) {
  TXLSCellMMU& c = B.Cells(0);
  const double numbers[] = {0,         1,       -1,    0.5,       1.23,      1000001,
                            123456.78, 1.0 / 3, 1e300, -2.5e-300, 536870911, 536870912};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(numbers)); ++i)
    c.StoreFloat(i, 0, 0, numbers[i]);
  c.StoreString(0, 1, 0, u"plain");
  c.StoreString(1, 1, 0, u"\u03a9 \u2248 16-bit");
  c.StoreString(2, 1, 0, u"plain"); // shared with A2
  c.StoreBoolean(0, 2, 0, true);
  c.StoreBoolean(1, 2, 0, false);
  const TXwCellError errors[] = {TXwCellError::errNull, TXwCellError::errDiv0, TXwCellError::errValue,
                                 TXwCellError::errRef,  TXwCellError::errName, TXwCellError::errNum,
                                 TXwCellError::errNA};
  for (int32_t i = 0; i < 7; ++i)
    c.StoreError(2 + i, 2, 0, errors[i]);
  StoreFormula(c, 0, 3, {0x1E, 0x02, 0x00}, TXLSCellType::xctFloatFormula, 2.0);           // =2
  StoreFormula(c, 1, 3, {0x17, 0x01, 0x00, 'x'}, TXLSCellType::xctStringFormula, 0, u"x"); // ="x"
  StoreFormula(c, 2, 3, {0x17, 0x00, 0x00}, TXLSCellType::xctStringFormula, 0, u"");       // =""
  StoreFormula(c, 3, 3, {0x1D, 0x01}, TXLSCellType::xctBooleanFormula, 0, u"", true);      // =TRUE
  StoreFormula(c, 4, 3, {0x1C, 0x07}, TXLSCellType::xctErrorFormula, 0, u"", false, TXwCellError::errDiv0);
  for (int32_t col = 0; col < 4; ++col)
    c.StoreBlank(col, 4, 0, true);
  c.StoreBlank(6, 4, 0, true);
  c.StoreFloat(1, 70000, 0, 5); // beyond the Excel 97 rows: not written
  B.Manager.Worksheets().Items(0)->MergedCells().Add(MakeCellArea(0, 6, 2, 7));

  TXLSCellMMU& c2 = B.Cells(1);
  c2.StoreFloat(0, 0, 0, 42);
  c2.StoreString(3, 9, 0, u"second sheet");
  B.XLS.GetSheet(1).SetHidden(THiddenState::hsHidden);
  B.Manager.Worksheets().Items(1)->SetState(TXwVisibility::x12vHidden);
  B.Manager.Worksheets().Items(1)->SetName(u"Hidden one");
}

TEST(XLSWriter, EveryKindOfCellReadsBackAsWritten) {
  TWriterBook book(2);
  FillMixed(book);
  std::vector<std::string> want = book.Dump();
  // The cell beyond row 65535 is not written.
  std::erase_if(want, [](const std::string& l) { return l.rfind("cell\t0\t70000\t", 0) == 0; });
  EXPECT_EQ(RoundTrip(book), want);
}

TEST(XLSWriter, WritingTwiceGivesTheSameBytes) {
  TWriterBook book(2);
  FillMixed(book);
  EXPECT_EQ(book.WorkbookStream(), book.WorkbookStream());
}

// ---- The cell table ----------------------------------------------------------

struct TRKCase {
  const char* Name;
  double Value;
  uint16_t Id; // RK or NUMBER
  uint32_t RK; // for RK
};

class XLSWriterRK : public testing::TestWithParam<TRKCase> {};

TEST_P(XLSWriterRK, NumberTakesItsCompactFormOnlyWhenExact) {
  const TRKCase& k = GetParam();
  TWriterBook book;
  book.Cells().StoreFloat(0, 0, 0, k.Value);
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto rk = RecordsWithId(recs, BIFFID_RK), num = RecordsWithId(recs, BIFFID_NUMBER);
  if (k.Id == BIFFID_RK) {
    ASSERT_EQ(rk.size(), 1u);
    EXPECT_TRUE(num.empty());
    EXPECT_EQ(Le32At(rk[0].Body, 6), k.RK);
  } else {
    ASSERT_EQ(num.size(), 1u);
    EXPECT_TRUE(rk.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, XLSWriterRK,
                         testing::Values(TRKCase{"Half", 0.5, BIFFID_RK, 0x3FE00000},
                                         TRKCase{"FloatTimes100", 1.23, BIFFID_RK, 0x405EC001},
                                         TRKCase{"Integer", 1000001, BIFFID_RK, 0x003D0906},
                                         TRKCase{"IntegerTimes100", 123456.78, BIFFID_RK, 0x02F1853B},
                                         TRKCase{"Third", 1.0 / 3, BIFFID_NUMBER, 0},
                                         TRKCase{"Huge", 1e300, BIFFID_NUMBER, 0}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(XLSWriter, RunsOfNumbersAndBlanksBecomeMULRKAndMULBLANK) {
  TWriterBook book;
  TXLSCellMMU& c = book.Cells();
  for (int32_t col = 0; col < 3; ++col)
    c.StoreFloat(col, 0, 0, col + 1.0); // 1, 2, 3 in A1:C1
  c.StoreFloat(0, 1, 0, 7);             // A2 number, B2 blank, C2 number
  c.StoreBlank(1, 1, 0, true);
  c.StoreFloat(2, 1, 0, 8);
  for (int32_t col = 0; col < 4; ++col)
    c.StoreBlank(col, 2, 0, true);                  // A3:D3
  std::vector<std::pair<uint16_t, uint16_t>> cells; // id, row
  const auto recs = SplitRecords(book.WorkbookStream());
  for (const auto& r : recs)
    if (r.Id == BIFFID_MULRK || r.Id == BIFFID_RK || r.Id == BIFFID_NUMBER || r.Id == BIFFID_BLANK ||
        r.Id == BIFFID_MULBLANK)
      cells.emplace_back(r.Id, Le16At(r.Body, 0));
  const std::vector<std::pair<uint16_t, uint16_t>> want = {
      {BIFFID_MULRK, 0}, {BIFFID_RK, 1}, {BIFFID_NUMBER, 1}, {BIFFID_BLANK, 1}, {BIFFID_MULBLANK, 2}};
  EXPECT_EQ(cells, want);
  const auto mulrk = RecordsWithId(recs, BIFFID_MULRK)[0].Body;
  ASSERT_EQ(mulrk.size(), 6u + 6 * 3);
  EXPECT_EQ(Le32At(mulrk, 6), 0x3FF00000u);
  EXPECT_EQ(Le32At(mulrk, 12), 0x40000000u);
  EXPECT_EQ(Le32At(mulrk, 18), 0x40080000u);
  const auto mulblank = RecordsWithId(recs, BIFFID_MULBLANK)[0].Body;
  ASSERT_EQ(mulblank.size(), 6u + 2 * 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Le16At(mulblank, 4 + 2 * i), 15); // the default cell format
}

TEST(XLSWriter, StringFormulaResultFollowsInSTRINGUnlessEmpty) {
  TWriterBook book;
  StoreFormula(book.Cells(), 0, 0, {0x17, 0x03, 0x00, 'a', 'b', 'c'}, TXLSCellType::xctStringFormula, 0,
               u"abc");
  StoreFormula(book.Cells(), 1, 0, {0x17, 0x00, 0x00}, TXLSCellType::xctStringFormula, 0, u"");
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto formulas = RecordsWithId(recs, BIFFID_FORMULA);
  ASSERT_EQ(formulas.size(), 2u);
  EXPECT_EQ(TBytes(formulas[0].Body.begin() + 6, formulas[0].Body.begin() + 14),
            (TBytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(formulas[1].Body[6], 3);
  const auto strings = RecordsWithId(recs, BIFFID_STRING);
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0].Body, (TBytes{3, 0, 1, 'a', 0, 'b', 0, 'c', 0}));
}

// ---- The shared strings ----------------------------------------------------------

TEST(XLSWriter, LongSharedStringTableContinuesBetweenCharacters) {
  TWriterBook book;
  TXLSCellMMU& c = book.Cells();
  // 8-bit and 16-bit strings long enough to cross several record ends,
  // with short ones between so that the ends fall at varied places.
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < 60; ++i) {
    std::u16string t(static_cast<size_t>(37 + 211 * i % 3001), static_cast<char16_t>(u'a' + i % 26));
    if (i % 3 == 1) t += u"\u20ac"; // a 16-bit character
    if (i % 7 == 0) t = Utf8ToUtf16("short " + std::to_string(i));
    texts.push_back(t);
    c.StoreString(0, i, 0, t);
  }
  const std::u16string big(5000, u'\u0416');
  c.StoreString(1, 0, 0, big);
  const auto recs = SplitRecords(book.WorkbookStream());
  int32_t continues = 0;
  bool sawShortRecord = false;
  for (size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].Id == BIFFID_SST || (recs[i].Id == BIFFID_CONTINUE && continues > 0)) {
      EXPECT_LE(recs[i].Body.size(), 8224u);
      sawShortRecord = sawShortRecord || recs[i].Body.size() == 8223;
    }
    if (recs[i].Id == BIFFID_CONTINUE) ++continues;
  }
  EXPECT_GE(continues, 5);
  EXPECT_TRUE(sawShortRecord) << "a 16-bit split gives up one byte";

  TModelBook back;
  back.ReadBytes(book.Save());
  TXLSCellMMU& read = back.Manager.Worksheets().Items(0)->Cells();
  for (int32_t i = 0; i < 60; ++i) {
    std::u16string got;
    ASSERT_TRUE(read.GetString(0, i, got));
    EXPECT_EQ(got, texts[static_cast<size_t>(i)]) << "string " << i;
  }
  std::u16string got;
  ASSERT_TRUE(read.GetString(1, 0, got));
  EXPECT_EQ(got, big);
}

TEST(XLSWriter, EXTSSTBucketsFollowTheStringCount) {
  struct TCase {
    int32_t Strings;
    uint16_t Bucket;
    size_t Entries;
  };
  for (const TCase& k : {TCase{0, 8, 0}, TCase{10, 8, 2}, TCase{20000, 20, 1000}}) {
    TWriterBook book;
    for (int32_t i = 0; i < k.Strings; ++i)
      book.Cells().StoreString(0, i, 0, u"s" + Utf8ToUtf16(std::to_string(i)));
    const auto recs = SplitRecords(book.WorkbookStream());
    const auto sst = RecordsWithId(recs, BIFFID_SST), ext = RecordsWithId(recs, BIFFID_EXTSST);
    ASSERT_EQ(sst.size(), 1u);
    ASSERT_EQ(ext.size(), 1u);
    EXPECT_EQ(Le32At(sst[0].Body, 4), static_cast<uint32_t>(k.Strings));
    EXPECT_EQ(Le16At(ext[0].Body, 0), k.Bucket) << k.Strings;
    EXPECT_EQ(ext[0].Body.size(), 2 + 8 * k.Entries) << k.Strings;
  }
}

// ---- Globals ------------------------------------------------------------------

TEST(XLSWriter, GlobalsAreRegeneratedFromTheModel) {
  TWriterBook book(3);
  book.Manager.Workbook().SetUserName(std::u16string(60, u'u'));
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto tabid = RecordsWithId(recs, BIFFID_TABID);
  ASSERT_EQ(tabid.size(), 1u);
  EXPECT_EQ(tabid[0].Body, (TBytes{1, 0, 2, 0, 3, 0}));
  EXPECT_TRUE(RecordsWithId(recs, BIFFID_RECALCID).empty());
  const auto wa = RecordsWithId(recs, BIFFID_WRITEACCESS);
  ASSERT_EQ(wa.size(), 1u);
  EXPECT_EQ(wa[0].Body.size(), 112u);
  EXPECT_EQ(Le16At(wa[0].Body, 0), 54);
  EXPECT_TRUE(RecordsWithId(recs, BIFFID_FILEPASS).empty());
  // Each BOUNDSHEET points at its sheet's BOF.
  const auto bs = RecordsWithId(recs, BIFFID_BOUNDSHEET);
  ASSERT_EQ(bs.size(), 3u);
  for (const auto& b : bs) {
    const uint32_t pos = Le32At(b.Body, 0);
    const auto it = std::find_if(recs.begin(), recs.end(),
                                 [&](const auto& r) { return r.Pos == static_cast<int32_t>(pos); });
    ASSERT_NE(it, recs.end());
    EXPECT_EQ(it->Id, BIFFID_BOF);
    EXPECT_EQ(Le16At(it->Body, 2), 0x0010); // a worksheet substream
  }
}

// [MS-XLS] HIDEOBJ from the model's ShowObjects; a record read that says the
// same (its unused bits set too) is written as it was.
TEST(XLSWriter, HideObjFollowsTheModelAndKeepsTheRecordRead) {
  const auto hideObj = [](TModelBook& ABook) {
    const auto recs =
        RecordsWithId(SplitRecords(TXLSWriter(ABook.XLS).WriteWorkbookStream()), BIFFID_HIDEOBJ);
    return recs.size() == 1 ? recs[0].Body : TBytes();
  };
  TWriterBook book;
  EXPECT_EQ(hideObj(book), (TBytes{0, 0}));
  book.Manager.Workbook().WorkbookPr().ShowObjects = TXwObjects::x12oNone;
  EXPECT_EQ(hideObj(book), (TBytes{2, 0}));
  TModelBook back;
  back.ReadBytes(book.Save());
  EXPECT_EQ(back.Manager.Workbook().WorkbookPr().ShowObjects, TXwObjects::x12oNone);

  TBytes stream = Globals({Boundsheet("S")}, {{BIFFID_HIDEOBJ, Le16(0xFFFE)}}, 1, 1);
  AddSheet(stream, {});
  TModelBook read;
  read.ReadBytes(CompoundOf(stream));
  EXPECT_EQ(read.Manager.Workbook().WorkbookPr().ShowObjects, TXwObjects::x12oNone);
  EXPECT_EQ(hideObj(read), (TBytes{0xFE, 0xFF}));
  read.Manager.Workbook().WorkbookPr().ShowObjects = TXwObjects::x12oPlaceholders;
  EXPECT_EQ(hideObj(read), (TBytes{1, 0}));
  // A file without HIDEOBJ shows every object, whatever the workbook read
  // before it said.
  TBytes without = Globals({Boundsheet("S")}, {}, 1, 1);
  AddSheet(without, {});
  read.ReadBytes(CompoundOf(without));
  EXPECT_EQ(read.Manager.Workbook().WorkbookPr().ShowObjects, TXwObjects::x12oAll);
}

TEST(XLSWriter, WindowAndPaletteDefaults) {
  TWriterBook book;
  book.Manager.Workbook().BookViews().Clear(false);
  auto recs = SplitRecords(book.WorkbookStream());
  const auto w1 = RecordsWithId(recs, BIFFID_WINDOW1);
  ASSERT_EQ(w1.size(), 1u);
  EXPECT_EQ(w1[0].Body,
            (TBytes{100, 0, 100, 0, 0x10, 0x27, 0x58, 0x1B, 0x38, 0, 0, 0, 0, 0, 1, 0, 0x58, 0x02}));
  EXPECT_TRUE(RecordsWithId(recs, BIFFID_PALETTE).empty()); // the palette was never changed

  book.XLS.SetPalette(10, 0x00123456);
  recs = SplitRecords(book.WorkbookStream());
  const auto palette = RecordsWithId(recs, BIFFID_PALETTE);
  ASSERT_EQ(palette.size(), 1u);
  ASSERT_EQ(palette[0].Body.size(), 226u);
  EXPECT_EQ(Le32At(palette[0].Body, 2 + 4 * 2), 0x00123456u);
  TModelBook back;
  back.ReadBytes(book.Save());
  EXPECT_EQ(back.XLS.GetPalette(10), 0x00123456u);
}

// [MS-XLS] WINDOW1: xWn and yWn are signed, dxWn, dyWn and wTabRatio not. A
// window left of and above the screen's corner is written and read back
// with its negative position; the widest values of the other fields stay.
TEST(XLSWriter, Window1PositionIsSignedItsSizeIsNot) {
  TWriterBook book;
  TXwBookView& v = *book.Manager.Workbook().BookViews().Items(0);
  v.XWindow = -15;
  v.YWindow = -32768;
  v.WindowWidth = 65535;
  v.WindowHeight = 32768;
  v.TabRatio = 65535;
  const auto w1 = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_WINDOW1);
  ASSERT_EQ(w1.size(), 1u);
  EXPECT_EQ(TBytes(w1[0].Body.begin(), w1[0].Body.begin() + 8),
            (TBytes{0xF1, 0xFF, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x80}));
  EXPECT_EQ(Le16At(w1[0].Body, 16), 0xFFFF);
  TModelBook back;
  back.ReadBytes(book.Save());
  const TXwBookView& r = *back.Manager.Workbook().BookViews().Items(0);
  EXPECT_EQ((std::array{r.XWindow, r.YWindow, r.WindowWidth, r.WindowHeight, r.TabRatio}),
            (std::array{-15, -32768, 65535, 32768, 65535}));
}

// BOUNDSHEET takes each worksheet's state from the model, where the reader
// puts the file's and the component the caller's.
TEST(XLSWriter, SheetStatesAreTheModels) {
  TWriterBook book(3);
  book.Manager.Worksheets().Items(1)->SetState(TXwVisibility::x12vHidden);
  book.Manager.Worksheets().Items(2)->SetState(TXwVisibility::x12vVeryHidden);
  const auto bs = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_BOUNDSHEET);
  ASSERT_EQ(bs.size(), 3u);
  EXPECT_EQ((std::vector<uint8_t>{bs[0].Body[4], bs[1].Body[4], bs[2].Body[4]}),
            (std::vector<uint8_t>{0, 1, 2}));
  TModelBook back;
  back.ReadBytes(book.Save());
  EXPECT_EQ(back.Manager.Worksheets().Items(1)->State(), TXwVisibility::x12vHidden);
  EXPECT_EQ(back.Manager.Worksheets().Items(2)->State(), TXwVisibility::x12vVeryHidden);
}

// WINDOW1's ctabSel counts the sheets whose WINDOW2 is written selected: two
// grouped sheets are two. With none it stays 1, the active tab.
TEST(XLSWriter, TheSelectedTabCountIsThatOfTheSelectedSheets) {
  for (const int32_t selected : {0, 1, 2, 3}) {
    SCOPED_TRACE(selected);
    TWriterBook book(3);
    for (int32_t i = 0; i < selected; ++i)
      book.Manager.Worksheets().Items(i)->SheetViews().Items(0)->TabSelected = true;
    const auto recs = SplitRecords(book.WorkbookStream());
    const auto w1 = RecordsWithId(recs, BIFFID_WINDOW1);
    ASSERT_EQ(w1.size(), 1u);
    EXPECT_EQ(Le16At(w1[0].Body, 14), std::max(selected, 1));
    int32_t windows = 0;
    for (const auto& w2 : RecordsWithId(recs, BIFFID_WINDOW2))
      windows += (Le16At(w2.Body, 0) & 0x0200) != 0;
    EXPECT_EQ(windows, selected);
  }
}

// WINDOW2's fPaged says the window shows the sheet: the active one alone, as
// Excel writes it (gnumeric opens the last sheet that has it). A tab outside
// the sheets (the one just past them too) is written as the first, in
// WINDOW1 and as the one shown. The other bits of the option word stay.
TEST(XLSWriter, TheWindowShowsTheActiveSheetAlone) {
  for (const int32_t active : {0, 1, 2, 3, 7, -1}) {
    SCOPED_TRACE(active);
    TWriterBook book(3);
    TXwBookViews& views = book.Manager.Workbook().BookViews();
    (views.Count() > 0 ? *views.Items(0) : *views.Add()).ActiveTab = active;
    const auto recs = SplitRecords(book.WorkbookStream());
    std::vector<uint16_t> options;
    for (const auto& w2 : RecordsWithId(recs, BIFFID_WINDOW2))
      options.push_back(Le16At(w2.Body, 0));
    ASSERT_EQ(options.size(), 3u);
    const size_t shown = active >= 0 && active < 3 ? static_cast<size_t>(active) : 0;
    const auto w1 = RecordsWithId(recs, BIFFID_WINDOW1);
    ASSERT_EQ(w1.size(), 1u);
    EXPECT_EQ(size_t{Le16At(w1[0].Body, 10)}, shown) << "itabCur";
    for (size_t i = 0; i < options.size(); ++i) {
      EXPECT_EQ((options[i] & 0x0400) != 0, i == shown) << "sheet " << i;
      EXPECT_EQ(options[i] & ~0x0400, options[shown] & ~0x0400) << "sheet " << i;
    }
  }
}

TEST(XLSWriter, DefinedNamesReadBack) {
  TWriterBook book(2);
  TXwDefinedNames& names = book.Manager.Workbook().DefinedNames();
  TXwDefinedName* total = names.Add(u"Total", 1);
  // =Sheet2!$A$1:$B$3 as a 3-D area on EXTERNSHEET entry 1.
  total->Ptgs = {0xFF, 0x3B, 1, 0, 0, 0, 2, 0, 0, 0xC0, 1, 0xC0};
  total->FunctionGroupId = 3;
  total->Function = true;
  TXwDefinedName* area = names.Add(TXwBuiltInName::bnPrintArea, 0);
  area->Ptgs = {0xFF, 0x3B, 0, 0, 0, 0, 9, 0, 0, 0xC0, 3, 0xC0};
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto name = RecordsWithId(recs, BIFFID_NAME);
  ASSERT_EQ(name.size(), 2u);
  EXPECT_EQ(Le16At(name[0].Body, 8), 1 + 1);    // itab: local to the second sheet
  EXPECT_EQ(name[0].Body[3], 5);                // name length
  EXPECT_EQ(Le16At(name[0].Body, 0) & 0x20, 0); // not built in

  TModelBook back;
  back.ReadBytes(book.Save());
  TXwDefinedNames& read = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Items(0)->Name(), u"Total");
  EXPECT_EQ(read.Items(0)->LocalSheetId, 1);
  EXPECT_EQ(read.Items(0)->FunctionGroupId, 3);
  EXPECT_TRUE(read.Items(0)->Function);
  EXPECT_EQ(read.Items(0)->Ptgs, total->Ptgs);
  EXPECT_EQ(read.Items(1)->BuiltIn, TXwBuiltInName::bnPrintArea);
  EXPECT_EQ(read.Items(1)->LocalSheetId, 0);
  EXPECT_EQ(read.Items(1)->Ptgs, area->Ptgs);
}

// A macro name keeps its fProc and a definition returning an array its
// fCalcExp; a name made with Function or VbProcedure gets fProc, which the
// format requires with either.
TEST(XLSWriter, NameMacroAndArrayBitsAreWrittenBack) {
  TWriterBook book(1);
  TXwDefinedNames& names = book.Manager.Workbook().DefinedNames();
  const auto add = [&](const char16_t* AName, bool AHidden, bool AFunction, bool AVb, bool AProc,
                       bool AArray) {
    TXwDefinedName* n = names.Add(AName, -1);
    n->Ptgs = {0xFF, 0x1C, 0x2A}; // =#N/A
    n->Hidden = AHidden;
    n->Function = AFunction;
    n->VbProcedure = AVb;
    n->Xlm = AProc;
    n->CalcExp = AArray;
  };
  add(u"_xlfn.IFERROR", true, true, false, true, false); // as read from Excel's file
  add(u"Fn", false, true, false, false, false);          // made here
  add(u"Macro", false, false, true, false, false);
  add(u"Proc", false, false, false, true, false);
  add(u"Arr", false, false, false, false, true);
  add(u"Plain", false, false, false, false, false);
  std::vector<uint16_t> options;
  for (const auto& r : RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_NAME))
    options.push_back(Le16At(r.Body, 0));
  EXPECT_EQ(options, (std::vector<uint16_t>{0x000B, 0x000A, 0x000C, 0x0008, 0x0010, 0x0000}));

  TModelBook back;
  back.ReadBytes(book.Save());
  const TXwDefinedNames& read = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(read.Count(), 6);
  std::vector<std::pair<bool, bool>> bits;
  for (int32_t i = 0; i < read.Count(); ++i)
    bits.emplace_back(read.Items(i)->Xlm, read.Items(i)->CalcExp);
  EXPECT_EQ(bits,
            (std::vector<std::pair<bool, bool>>{
                {true, false}, {true, false}, {true, false}, {true, false}, {false, true}, {false, false}}));
}

// A name local to a sheet the file does not hold goes with that sheet; the
// names written keep their sheets, and every name index of a formula (an
// array formula's too) follows the names left out: one that named a name
// left out becomes a reference error of the same class and length. A name of
// another workbook keeps its index.
TEST(XLSWriter, NamesOfSheetsNotWrittenGoAndFormulasKeepTheirNames) {
  TNamesOfMissingSheetsBook book;
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto name = RecordsWithId(recs, BIFFID_NAME);
  ASSERT_EQ(name.size(), 3u);
  const uint16_t itabs[] = {0, 0, 2};
  for (size_t i = 0; i < name.size(); ++i)
    EXPECT_EQ(Le16At(name[i].Body, 8), itabs[i]) << i;
  // Twice =Total*2: Total is name 1 of the file.
  EXPECT_EQ(TBytes(name[1].Body.end() - 9, name[1].Body.end()), (TBytes{0x23, 1, 0, 0, 0, 0x1E, 2, 0, 0x05}));
  std::vector<TBytes> formulas;
  for (const auto& f : RecordsWithId(recs, BIFFID_FORMULA))
    formulas.emplace_back(f.Body.begin() + 22, f.Body.end());
  EXPECT_EQ(formulas, (std::vector<TBytes>{{0x43, 1, 0, 0, 0},
                                           {0x4A, 0, 0, 0, 0},
                                           {0x43, 2, 0, 0, 0, 0x43, 1, 0, 0, 0, 0x03},
                                           {0x01, 0, 0, 3, 0}, // the array formula's PtgExp
                                           {0x59, 2, 0, 2, 0, 0, 0},
                                           {0x43, 3, 0, 0, 0}}));
  const auto array = RecordsWithId(recs, BIFFID_ARRAY);
  ASSERT_EQ(array.size(), 1u);
  EXPECT_EQ(TBytes(array[0].Body.begin() + 14, array[0].Body.end()), (TBytes{0x43, 1, 0, 0, 0}));

  TModelBook back;
  back.ReadBytes(book.Save());
  const TXwDefinedNames& read = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(read.Count(), 3);
  const std::pair<std::u16string, int32_t> want[] = {{u"Total", -1}, {u"Twice", -1}, {u"Here", 1}};
  for (int32_t i = 0; i < read.Count(); ++i) {
    EXPECT_EQ(read.Items(i)->Name(), want[i].first);
    EXPECT_EQ(read.Items(i)->LocalSheetId, want[i].second);
  }
}

// A record kept as read, before and as written when of the names Gone,
// Total, Gone, Twice and Here neither Gone is written: Total becomes name
// 1, Twice 2, Here 3, and a Gone a reference error. In each the name that
// moves stands in a formula after the first.
struct TStoredNamesCase {
  const char* Name;
  uint16_t Id;
  std::string Before, After;
};

class XLSWriterStoredNames : public testing::TestWithParam<TStoredNamesCase> {};

TEST_P(XLSWriterStoredNames, FollowTheNamesInEveryFormula) {
  TNamesOfMissingSheetsBook book;
  const TStoredNamesCase& c = GetParam();
  KeepInSheet(book, {{c.Id, Hex(c.Before)}});
  const auto written = RecordsWithId(SplitRecords(book.WorkbookStream()), c.Id);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].Body, Hex(c.After));
}

INSTANTIATE_TEST_SUITE_P(XLSWriter, XLSWriterStoredNames,
                         testing::Values(
                             // A validation "between" Total and a label token (PtgElfRadical)
                             // intersected with Twice (DV).
                             TStoredNamesCase{"BetweenValidation", 0x01BE, R"(
            01 00 00 00                    // whole numbers, between
            01 00 00 41  01 00 00 41       // titles
            01 00 00 41  01 00 00 41       // prompt and error text
            05 00 00 00  23 02 00 00 00    // formula 1: Total
            0C 00 00 00  18 0A 00 00 0C 80  23 04 00 00 00  0F
            01 00  00 00 00 00 00 00 00 00)",
                                              R"(
            01 00 00 00
            01 00 00 41  01 00 00 41
            01 00 00 41  01 00 00 41
            05 00 00 00  23 01 00 00 00
            0C 00 00 00  18 0A 00 00 0C 80  23 02 00 00 00  0F
            01 00  00 00 00 00 00 00 00 00)"},
                             // A conditional format of cell values between Total and Twice (CF),
                             // with a DXFN of its protection part alone.
                             TStoredNamesCase{"BetweenConditionalFormat", 0x01B1, R"(
            01 01 05 00 05 00
            00 00 00 40 00 00  00 00
            23 02 00 00 00
            23 04 00 00 00)",
                                              R"(
            01 01 05 00 05 00
            00 00 00 40 00 00  00 00
            23 01 00 00 00
            23 02 00 00 00)"},
                             // Excel 2007's rule between Total and Twice (CF12) without a format
                             // (cbdxf 0 and 2 reserved bytes); its active formula names a Gone.
                             TStoredNamesCase{"ConditionalFormat12WithoutAFormat", 0x087A, R"(
            7A 08 00 00  00 00 00 00 00 00 00 00
            01 01 05 00 05 00
            00 00 00 00  00 00
            23 02 00 00 00
            23 04 00 00 00
            05 00 43 03 00 00 00
            00 01 00 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00)",
                                              R"(
            7A 08 00 00  00 00 00 00 00 00 00 00
            01 01 05 00 05 00
            00 00 00 00  00 00
            23 01 00 00 00
            23 02 00 00 00
            05 00 4A 00 00 00 00
            00 01 00 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00)"},
                             // A text box whose text is linked to Twice (TxO: flags, rot, 6
                             // reserved bytes, cchText, cbRuns, ifntEmpty, then ObjFmla: cbFmla,
                             // cce, 4 unused bytes, the tokens, a byte of padding).
                             TStoredNamesCase{"LinkedTextBox", 0x01B6, R"(
            12 02  00 00  00 00 00 00 00 00  05 00  10 00  00 00
            0C 00  05 00  00 00 00 00  23 04 00 00 00  00)",
                                              R"(
            12 02  00 00  00 00 00 00 00 00  05 00  10 00  00 00
            0C 00  05 00  00 00 00 00  23 02 00 00 00  00)"}),
                         [](const testing::TestParamInfo<TStoredNamesCase>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

// A cell formula whose PtgName stands after a label token: the name it names
// moves up as the names before it go.
TEST(XLSWriter, ANameAfterALabelTokenFollowsTheNames) {
  TNamesOfMissingSheetsBook book;
  StoreFormula(book.Cells(0), 5, 0, {0x18, 0x0A, 0, 0, 0x0C, 0x80, 0x43, 4, 0, 0, 0, 0x0F},
               TXLSCellType::xctFloatFormula, 1);
  TBytes tokens;
  for (const auto& f : RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_FORMULA))
    if (Le16At(f.Body, 0) == 0 && Le16At(f.Body, 2) == 5) tokens.assign(f.Body.begin() + 22, f.Body.end());
  EXPECT_EQ(tokens, (TBytes{0x18, 0x0A, 0, 0, 0x0C, 0x80, 0x43, 2, 0, 0, 0, 0x0F}));
}

// Past a token the walk does not know (here a 0x18 token of an eptg BIFF8
// does not define) a PtgName would keep an index that names another name:
// with names left out, such a formula is not written, and the file is not.
// The message is one line that names the formula's place: the cell, the
// sheet of a record kept as read (a worksheet, a macro sheet or a chart sheet
// written after other sheets), or the name, without the number of the globals
// record being written. With every name written, nothing moves and the
// formula is written as it is.
TEST(XLSWriter, AFormulaThatCannotBeWalkedIsNotWrittenWithStaleNames) {
  const TBytes unknown = {0x18, 0x04, 0, 0, 0, 0, 0x43, 4, 0, 0, 0, 0x0F};
  // A chart's series link (BRAI) of that formula: id, rt, flags, ifmt, cce.
  const TBytes link = Cat({{1, 2, 0, 0, 0, 0, uint8_t(unknown.size()), 0}, unknown});
  // A substream kept as read: BOF of the kind, ARec, EOF.
  const auto keep = [](TBaseRecordStorage& ARecs, uint16_t AKind, uint16_t AId, const TBytes& ABody) {
    const TBytes bof = Cat({Le16(0x0600), Le16(AKind)});
    ARecs.AddRec({BIFFID_BOF, uint16_t(bof.size())}, bof);
    ARecs.AddRec({AId, uint16_t(ABody.size())}, ABody);
    ARecs.AddRec({BIFFID_EOF, 0}, {});
  };
  struct TCase {
    const char* Place;
    std::function<void(TNamesOfMissingSheetsBook&)> Make;
    std::string Message;
  };
  const TCase cases[] = {
      {"a worksheet's cell",
       [](auto& ABook) {
         StoreFormula(ABook.Cells(0), 5, 0, {0x18, 0x04, 0, 0, 0, 0, 0x43, 4, 0, 0, 0, 0x0F},
                      TXLSCellType::xctFloatFormula, 1);
       },
       "Sheet1!F1"},
      {"a record kept in a worksheet",
       [&](auto& ABook) {
         KeepInSheet(ABook, {{0x1051, link}});
       },
       "the record 1051 kept as read on sheet Sheet1"},
      {"a macro sheet after the worksheets",
       [&](auto& ABook) {
         // FORMULA: cell A1, XF 15, the result, flags, chn, cce, the tokens.
         const TBytes formula = Cat({Le16(0), Le16(0), Le16(15), TBytes(8, 0), Le16(0), TBytes(4, 0),
                                     Le16(uint16_t(unknown.size())), unknown});
         TSheet& macro = ABook.XLS.Sheets().Add(TWorksheetType::wtExcel4Macro);
         ABook.Manager.Worksheets().Add(3)->SetName(u"Macro1");
         keep(macro.KeptSubstream(), 0x0040, BIFFID_FORMULA, formula);
       },
       "the record 0006 kept as read on sheet Macro1"},
      {"a chart sheet between the worksheets",
       [&](auto& ABook) {
         keep(ABook.XLS.SheetCharts().Add(u"Chart1", THiddenState::hsVisible, 1).Records, 0x0020, 0x1051,
              link);
       },
       "the record 1051 kept as read on sheet Chart1"},
      {"a name",
       [&](auto& ABook) {
         ABook.Manager.Workbook().DefinedNames().Add(u"Odd", -1)->Ptgs = Cat({{0xFF}, unknown});
       },
       "the name \"Odd\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Place);
    TNamesOfMissingSheetsBook book;
    c.Make(book);
    try {
      book.WorkbookStream();
      ADD_FAILURE() << "written";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "The formula of " + c.Message +
                                           " holds a token that is not known: the names it refers to can not "
                                           "be renumbered");
    }
  }
  TWriterBook book;
  book.Manager.Workbook().DefinedNames().Add(u"Odd", -1)->Ptgs = Cat({{0xFF}, unknown});
  StoreFormula(book.Cells(0), 5, 0, {0x18, 0x04, 0, 0, 0, 0, 0x43, 1, 0, 0, 0, 0x0F},
               TXLSCellType::xctFloatFormula, 1);
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto formula = RecordsWithId(recs, BIFFID_FORMULA);
  ASSERT_EQ(formula.size(), 1u);
  EXPECT_EQ(TBytes(formula[0].Body.begin() + 22, formula[0].Body.end()),
            (TBytes{0x18, 0x04, 0, 0, 0, 0, 0x43, 1, 0, 0, 0, 0x0F}));
}

// A name whose tokens carry array constants (kept as read: 0xFE, their
// size, the tokens, the constants) is written with cce counting the tokens
// alone, the constants after them and its texts after those; its PtgName
// follows the names left out, its constants stay as they were.
TEST(XLSWriter, NameArrayConstantsAreWrittenAfterItsTokens) {
  TWriterBook book;
  TXwDefinedNames& names = book.Manager.Workbook().DefinedNames();
  names.Add(u"Gone", KMissingSheet)->Ptgs = {0xFF, 0x1E, 1, 0};
  names.Add(u"One", -1)->Ptgs = {0xFF, 0x1E, 1, 0};
  // =One+{1}: PtgName 2, PtgArray, PtgAdd; then 1 column and 1 row
  // (each less one), the number 1.
  const TBytes consts = {0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  const auto tokens = [](uint8_t AOne) {
    return TBytes{0x23, AOne, 0, 0, 0, 0x60, 0, 0, 0, 0, 0, 0, 0, 0x03};
  };
  TXwDefinedName* plus = names.Add(u"Plus", -1);
  plus->Ptgs = Cat({{0xFE, uint8_t(consts.size()), 0}, tokens(2), consts});
  plus->Description = u"D";
  const auto name = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_NAME);
  ASSERT_EQ(name.size(), 2u);
  EXPECT_EQ(name[1].Body, Cat({Le16(0),
                               {0, 4},
                               Le16(14),
                               Le16(0),
                               Le16(0),
                               {0, 1, 0, 0},
                               {1, 'P', 0, 'l', 0, 'u', 0, 's', 0},
                               tokens(1),
                               consts,
                               {1, 'D', 0}}));
  TModelBook back;
  back.ReadBytes(book.Save());
  const TXwDefinedNames& read = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Items(1)->Ptgs, Cat({{0xFE, uint8_t(consts.size()), 0}, tokens(1), consts}));
  EXPECT_EQ(read.Items(1)->Description, u"D");
}

// A name's fPublished and fWorkbookParam read back as they were.
TEST(XLSWriter, NamePublishedAndParameterBitsAreWrittenBack) {
  TWriterBook book;
  TXwDefinedNames& names = book.Manager.Workbook().DefinedNames();
  const std::pair<bool, bool> bits[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const auto& [published, parameter] : bits) {
    TXwDefinedName* n = names.Add(u"N" + Utf8ToUtf16(std::to_string(names.Count())), -1);
    n->Ptgs = {0xFF, 0x1E, 1, 0};
    n->PublishToServer = published;
    n->WorkbookParameter = parameter;
  }
  std::vector<uint16_t> options;
  for (const auto& r : RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_NAME))
    options.push_back(Le16At(r.Body, 0));
  EXPECT_EQ(options, (std::vector<uint16_t>{0x2000, 0x4000, 0x6000, 0x0000}));
  TModelBook back;
  back.ReadBytes(book.Save());
  const TXwDefinedNames& read = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(read.Count(), 4);
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(std::make_pair(read.Items(i)->PublishToServer, read.Items(i)->WorkbookParameter), bits[i]) << i;
}

// A name of the component's whose sheet was deleted, and one left without
// a definition, refer to no cell: a 3-D area through an EXTERNSHEET entry on
// no sheet, which the table made for the names gets after the sheets' own.
TEST(XLSWriter, NamesOfADeletedSheetReferToNoCell) {
  TWriterBook book(2);
  TXwDefinedNames& names = book.Manager.Workbook().DefinedNames();
  // The component's form: a 3-D area on sheet 0xFFFF (deleted), $B$2:$C$3.
  names.Add(u"Lost", -1)->Ptgs =
      Cat({{0x01, 0x3B}, Le16(0xFFFF), {1, 0, 0, 0x80}, {2, 0, 0, 0x80}, Le16(0x8001), Le16(0x8002)});
  names.Add(u"Empty", -1);
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto table = RecordsWithId(recs, BIFFID_EXTERNSHEET);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Body, Cat({Le16(3), Le16(0), Le16(0), Le16(0), Le16(0), Le16(1), Le16(1), Le16(0),
                                Le16(0xFFFF), Le16(0xFFFF)}));
  const auto name = RecordsWithId(recs, BIFFID_NAME);
  ASSERT_EQ(name.size(), 2u);
  EXPECT_EQ(TBytes(name[0].Body.end() - 11, name[0].Body.end()),
            Cat({{0x3B}, Le16(2), Le16(1), Le16(2), Le16(1), Le16(2)}));
  EXPECT_EQ(TBytes(name[1].Body.end() - 11, name[1].Body.end()),
            Cat({{0x3B}, Le16(2), Le16(0), Le16(0), Le16(0), Le16(0)}));
}

// Name indexes are found token by token: every kind of BIFF8 token before a
// PtgName is walked over, and a token the walk does not know leaves the rest
// as it was.
TEST(XLSWriter, NameIndexesAreFoundPastEveryKindOfToken) {
  const auto renumbered = [](TBytes APtgs) {
    const bool walked = MapNameIndexes(APtgs, [](int32_t AIxti, uint32_t AIndex) -> uint32_t {
      return AIndex == 1 ? 0 : AIndex + 10 * (AIxti + 2);
    });
    return std::make_pair(walked, APtgs);
  };
  const TBytes before = Cat({
      {0x01, 0, 0, 0, 0},                   // a PtgExp
      {0x02, 0, 0, 0, 0},                   // a PtgTbl
      {0x03, 0x15, 0x16},                   // an operator, a parenthesis, a missing argument
      {0x17, 2, 1, 'a', 0, 'b', 0},         // a 16-bit string
      {0x19, 0x04, 1, 0, 4, 0, 8, 0},       // a choose with its jump table
      {0x19, 0x40, 0, 1},                   // a space
      {0x1C, 0x07, 0x1D, 1, 0x1E, 1, 0},    // an error, a boolean, an integer
      {0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, // a number
      {0x20, 0, 0, 0, 0, 0, 0, 0},          // an array
      {0x41, 1, 0, 0x62, 1, 1, 0},          // a function, one with an argument count
      {0x24, 0, 0, 0, 0},                   // a reference
      {0x25, 0, 0, 0, 0, 0, 0, 0, 0},       // an area
      {0x26, 0, 0, 0, 0, 3, 0},             // a MemArea
      {0x47, 0, 0, 0, 0, 0, 0},             // a MemErr
      {0x28, 0, 0, 0, 0, 0, 0},             // a MemNoMem
      {0x29, 5, 0},                         // a MemFunc
      {0x2A, 0, 0, 0, 0},                   // a reference error
      {0x2B, 0, 0, 0, 0, 0, 0, 0, 0},       // an area error
      {0x2C, 0, 0, 0, 0},                   // a relative reference
      {0x2D, 0, 0, 0, 0, 0, 0, 0, 0},       // a relative area
      {0x3A, 0, 0, 0, 0, 0, 0},             // a 3-D reference
      {0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // a 3-D area
      {0x3C, 0, 0, 0, 0, 0, 0},             // its error forms
      {0x3D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // The 0x18 tokens, id, eptg and 4 bytes: PtgElfLel, PtgElfRw,
      // PtgElfCol, PtgElfRwV, PtgElfColV, PtgElfRadical, PtgElfRadicalS,
      // PtgElfColS, PtgElfColSV, PtgElfRadicalLel, PtgSxName.
      {0x18, 0x01, 0x23, 2, 0, 0},
      {0x18, 0x02, 0x23, 2, 0, 0},
      {0x18, 0x03, 0x23, 2, 0, 0},
      {0x18, 0x06, 0x23, 2, 0, 0},
      {0x18, 0x07, 0x23, 2, 0, 0},
      {0x18, 0x0A, 0x23, 2, 0, 0},
      {0x18, 0x0B, 0x23, 2, 0, 0},
      {0x18, 0x0D, 0x23, 2, 0, 0},
      {0x18, 0x0F, 0x23, 2, 0, 0},
      {0x18, 0x10, 0x23, 2, 0, 0},
      {0x18, 0x1D, 0x23, 2, 0, 0},
  });
  EXPECT_EQ(renumbered(Cat({before, {0x23, 2, 0, 0, 0, 0x59, 3, 0, 4, 0, 0, 0}})),
            std::make_pair(true, Cat({before, {0x23, 12, 0, 0, 0, 0x59, 3, 0, 54, 0, 0, 0}})));
  // Names gone: PtgRefErr and PtgRefErr3d on the same entry, of their class.
  EXPECT_EQ(renumbered({0x63, 1, 0, 0, 0, 0x39, 7, 0, 1, 0, 0, 0}),
            std::make_pair(true, TBytes{0x6A, 0, 0, 0, 0, 0x3C, 7, 0, 0, 0, 0, 0}));
  // Ids BIFF8 does not define, 0x18 tokens of an eptg it does not define
  // (0x0C and 0x0E among them, which older descriptions of the format give
  // a length), and tokens cut off by the end.
  for (const TBytes& unknown : std::initializer_list<TBytes>{{0x00},
                                                             {0x1A, 0, 0, 0},
                                                             {0x38, 0, 0},
                                                             {0x3E, 0, 0, 0, 0, 0, 0},
                                                             {0x80},
                                                             {0x18, 0x00, 0, 0, 0, 0},
                                                             {0x18, 0x0C, 0, 0, 0, 0},
                                                             {0x18, 0x0E, 0, 0, 0, 0},
                                                             {0x18, 0x1E, 0, 0, 0, 0}}) {
    const TBytes tokens = Cat({{0x23, 2, 0, 0, 0}, unknown, {0x23, 2, 0, 0, 0}});
    EXPECT_EQ(renumbered(tokens),
              std::make_pair(false, Cat({{0x23, 12, 0, 0, 0}, unknown, {0x23, 2, 0, 0, 0}})))
        << int(unknown[0]);
  }
  EXPECT_EQ(renumbered({0x23, 2, 0}), std::make_pair(false, TBytes{0x23, 2, 0}));
  EXPECT_EQ(renumbered({0x18, 0x0A, 0, 0}), std::make_pair(false, TBytes{0x18, 0x0A, 0, 0}));
}

// The formulas of records kept as they were read are found where their
// layout puts them, and only where the record checks out against it.
struct TStoredFormulasCase {
  const char* Name;
  uint16_t Id;
  std::string Body;
  std::vector<const char*> Formulas;
};

class XLSWriterStoredFormulas : public testing::TestWithParam<TStoredFormulasCase> {};

TEST_P(XLSWriterStoredFormulas, AreFoundWhereTheLayoutPutsThem) {
  TBytes body = Hex(GetParam().Body);
  std::vector<TBytes> found, want;
  for (const std::span<uint8_t> f : StoredFormulas(GetParam().Id, body))
    found.emplace_back(f.begin(), f.end());
  for (const char* f : GetParam().Formulas)
    want.push_back(Hex(f));
  EXPECT_EQ(found, want);
}

INSTANTIATE_TEST_SUITE_P(
    XLSWriter, XLSWriterStoredFormulas,
    testing::Values(
        // LibreOffice's list validation on the name 2 (DV).
        TStoredFormulasCase{"ListValidation",
                            0x01BE,
                            R"(
            03 01 20 00                    // list, blank allowed, drop-down shown
            01 00 00 00  01 00 00 00       // titles: 1 character each, 8-bit
            01 00 00 00  01 00 00 00       // prompt and error text
            05 00 00 00  23 02 00 00 00    // formula 1: cce 5, PtgName 2
            03 00 00 00  1E 00 00          // formula 2: cce 3, PtgInt 0
            01 00  00 00 02 00 02 00 02 00 // C1:C3)",
                            {"23 02 00 00 00", "1E 00 00"}},
        TStoredFormulasCase{"ValidationWith16BitTexts",
                            0x01BE,
                            R"(
            01 00 00 00
            02 00 01 41 00 42 00           // 16-bit "AB"
            00 00 00  00 00 00  00 00 00   // empty texts
            05 00 00 00  23 01 00 00 00
            00 00 00 00                    // no second formula
            00 00)",
                            {"23 01 00 00 00", ""}},
        // An array constant's values follow formula 1: formula 2 is not
        // looked for.
        TStoredFormulasCase{"ValidationWithArrayConstants",
                            0x01BE,
                            R"(
            03 00 00 00  01 00 00 00  01 00 00 00  01 00 00 00  01 00 00 00
            08 00 00 00  60 00 00 00 00 00 00 00  00 00 00
            05 00 00 00  23 01 00 00 00)",
                            {"60 00 00 00 00 00 00 00"}},
        TStoredFormulasCase{"ValidationCutInItsTexts", 0x01BE, "03 00 00 00  05 00 00 41 42", {}},
        // A MemArea's areas follow formula 1 too.
        TStoredFormulasCase{"ValidationWithAMemArea",
                            0x01BE,
                            R"(
            03 00 00 00  01 00 00 00  01 00 00 00  01 00 00 00  01 00 00 00
            0A 00 00 00  26 00 00 00 00 03 00  1E 00 00  01 00 00 00 00 00 00 00 00 00
            05 00 00 00  23 01 00 00 00)",
                            {"26 00 00 00 00 03 00  1E 00 00"}},
        // A formula that cannot be walked is found (whoever renumbers it
        // must hear of it), and ends the list.
        TStoredFormulasCase{"ValidationWithAnUnknownToken",
                            0x01BE,
                            R"(
            03 00 00 00  01 00 00 00  01 00 00 00  01 00 00 00  01 00 00 00
            06 00 00 00  18 04 00 00 00 00
            05 00 00 00  23 01 00 00 00)",
                            {"18 04 00 00 00 00"}},

        // A conditional format of a formula (CF): ct, cp, cce1, cce2, a
        // DXFN of its protection part alone (bit 30), rgce1, rgce2.
        TStoredFormulasCase{"ConditionalFormat",
                            0x01B1,
                            R"(
            02 00 05 00 03 00
            00 00 00 40 00 00  00 00
            23 03 00 00 00
            1E 01 00)",
                            {"23 03 00 00 00", "1E 01 00"}},
        // Font (118 bytes) and pattern (4) parts, as LibreOffice writes them.
        TStoredFormulasCase{"ConditionalFormatWithFontAndPattern",
                            0x01B1,
                            "02 00 05 00 00 00  00 00 00 24 00 00" + std::string(2 * 118, '0') + R"(
            00 00 00 00
            23 01 00 00 00)",
                            {"23 01 00 00 00", ""}},
        // A user number format counts its own bytes (cb 4, then 2 bytes).
        TStoredFormulasCase{"ConditionalFormatWithANumberFormat",
                            0x01B1,
                            R"(
            02 00 05 00 00 00
            00 00 00 02 01 00  04 00 00 00
            23 01 00 00 00)",
                            {"23 01 00 00 00", ""}},
        TStoredFormulasCase{"ConditionalFormatOfTheWrongSize",
                            0x01B1,
                            "02 00 05 00 00 00  00 00 00 40 00 00  00 00  23 03 00 00 00  00",
                            {}},
        TStoredFormulasCase{"ConditionalFormatWithArrayConstants",
                            0x01B1,
                            "02 00 08 00 00 00  00 00 00 40 00 00  00 00  60 00 00 00 00 00 00 00",
                            {}},
        // Sized by the record, a formula that cannot be walked is found.
        TStoredFormulasCase{"ConditionalFormatWithAnUnknownToken",
                            0x01B1,
                            "01 01 03 00 05 00  00 00 00 40 00 00  00 00  1A 00 00  23 01 00 00 00",
                            {"1A 00 00", "23 01 00 00 00"}},
        // A rule of a formula of Excel 2007 (CF12): FrtRefHeader, ct, cp,
        // cce1, cce2, no DXFN (cbdxf 0, then 2 reserved bytes), rgce1,
        // rgce2, the active formula, then 22 bytes of settings.
        TStoredFormulasCase{"ConditionalFormat12",
                            0x087A,
                            R"(
            7A 08 00 00  00 00 00 00 00 00 00 00
            02 00 05 00 00 00
            00 00 00 00  00 00
            23 02 00 00 00
            05 00 23 01 00 00 00
            00 01 00 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00)",
                            {"23 02 00 00 00", "", "23 01 00 00 00"}},
        // With a format (cbdxf 8: a DXFN of its protection part alone) no
        // reserved bytes follow it.
        TStoredFormulasCase{"ConditionalFormat12WithAFormat",
                            0x087A,
                            R"(
            7A 08 00 00  00 00 00 00 00 00 00 00
            01 01 05 00 05 00
            08 00 00 00  00 00 00 40 00 00  00 00
            23 02 00 00 00
            23 03 00 00 00
            00 00
            00 01 00 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00)",
                            {"23 02 00 00 00", "23 03 00 00 00", ""}},
        // A text box whose text is linked to a formula (TxO), and one whose
        // text is its own (cbFmla 0).
        TStoredFormulasCase{"LinkedTextBox",
                            0x01B6,
                            R"(
            12 02  00 00  00 00 00 00 00 00  05 00  10 00  00 00
            0C 00  05 00  00 00 00 00  23 04 00 00 00  00)",
                            {"23 04 00 00 00"}},
        TStoredFormulasCase{
            "TextBox", 0x01B6, "12 02  00 00  00 00 00 00 00 00  05 00  10 00  00 00  00 00", {}},
        // A data bar (ct 4) carries its thresholds in a layout left alone.
        TStoredFormulasCase{"ConditionalFormat12OfADataBar",
                            0x087A,
                            R"(
            7A 08 00 00  00 00 00 00 00 00 00 00
            04 00 00 00 00 00  00 00 00 00  00 00
            00 01 00 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00)",
                            {}},
        // A list box (OBJ): its linked cell and its source range.
        TStoredFormulasCase{"ControlWithLinkedCellAndList",
                            0x005D,
                            R"(
            15 00 12 00  12 00 01 00 11 60 00 00 00 00 00 00 00 00 00 00 00 00 // ftCmo
            0C 00 02 00  00 00                                                 // no formula here
            0E 00 0E 00  0C 00 05 00 00 00 00 00 23 02 00 00 00 00             // ftSbsFmla: cbFmla 12, cce 5
            04 00 02 00  00 00                                                 // ftMacro without a formula
            13 00 EE 1F  0C 00 05 00 00 00 00 00 23 01 00 00 00 00             // ftLbsData, source range
            02 00 00 00 00 00 00 00  00 00 00 00)",
                            {"23 02 00 00 00", "23 01 00 00 00"}},
        TStoredFormulasCase{"ObjectWithASubrecordPastItsEnd",
                            0x005D,
                            R"(
            09 00 0E 00  0C 00 05 00 00 00 00 00 23 02 00 00 00 00
            09 00 20 00  0C 00 05 00 00 00 00 00 23 01 00 00 00 00)",
                            {"23 02 00 00 00"}},
        // A chart's series values (BRAI): id, rt, flags, ifmt, cce, tokens.
        TStoredFormulasCase{"ChartSeriesLink",
                            0x1051,
                            "01 02 00 00 00 00 07 00  39 00 00 02 00 00 00",
                            {"39 00 00 02 00 00 00"}},
        TStoredFormulasCase{"ChartLinkCutShort", 0x1051, "01 02 00 00 00 00 07 00  39 00 00", {}},
        TStoredFormulasCase{"AnyOtherRecord", BIFFID_FORMULA, "00 00 00 00 00 00  23 01 00 00 00", {}}),
    [](const testing::TestParamInfo<TStoredFormulasCase>& AInfo) { return std::string(AInfo.param.Name); });

// An EXTERNSHEET table longer than one record goes on in CONTINUE records,
// and reads back whole: the name that refers through its last entry is on
// the sheet it was. 1,400 entries need one CONTINUE, 3,000 two.
class XLSWriterLongExternSheet : public testing::TestWithParam<std::pair<int32_t, size_t>> {};

TEST_P(XLSWriterLongExternSheet, TableReadsBackWhole) {
  const auto [entries, continues] = GetParam();
  TLongExternSheetBook book(entries);
  const auto recs = SplitRecords(book.WorkbookStream());
  const auto table = std::find_if(recs.begin(), recs.end(),
                                  [](const TWrittenRecord& r) { return r.Id == BIFFID_EXTERNSHEET; });
  ASSERT_NE(table, recs.end());
  const auto next =
      std::find_if(table + 1, recs.end(), [](const TWrittenRecord& r) { return r.Id != BIFFID_CONTINUE; });
  EXPECT_EQ(static_cast<size_t>(next - table - 1), continues);

  TModelBook back;
  back.ReadBytes(book.Save());
  const TExternalNames& ext = back.XLS.FormulaHandler().ExternalNames();
  ASSERT_EQ(ext.ExtSheetCount(), entries + 1);
  EXPECT_EQ(ext.ExtSheet(entries - 1),
            (TExtSheet{0, uint16_t((entries - 1) % 3), uint16_t((entries - 1) % 3)}));
  EXPECT_EQ(ext.IsSelf(entries), 1);
  const TXwDefinedNames& names = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names[0]->Ptgs, book.Manager.Workbook().DefinedNames()[0]->Ptgs);
}

INSTANTIATE_TEST_SUITE_P(XLSWriter, XLSWriterLongExternSheet,
                         testing::Values(std::make_pair(1400, size_t{1}), std::make_pair(3000, size_t{2})));

TEST(XLSWriter, AFailureInTheGlobalsNamesItsRecord) {
  TWriterBook book;
  // A definition whose array constants are said to be longer than it.
  book.Manager.Workbook().DefinedNames().Add(u"Consts", -1)->Ptgs = {0xFE, 9, 0, 0x1E, 1, 0};
  book.XLS.Records().MoveAllDefault(); // as the write does first
  const int32_t at = book.XLS.Records().FindRecord(INTERNAL_NAMES);
  ASSERT_GE(at, 0);
  try {
    book.WorkbookStream();
    FAIL() << "written";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Error on writing record # " + std::to_string(at) + "\rInvalid stored formula");
  }
}

// ---- Formats, columns and rows ----------------------------------------------------

TEST(XLSWriter, FontsFormatsColumnsAndRowsReadBack) {
  TWriterBook book;
  TXwDataStyleSheet& styles = book.Manager.StyleSheet();
  TXwXFEditor& editor = styles.XFEditor();
  editor.BeginEdit(styles.XFs().DefaultXF());
  editor.SetFontName(u"Arial");
  editor.SetFontSize(14);
  editor.SetFontStyle({TXwFontStyle::xfsBold, TXwFontStyle::xfsItalic});
  editor.SetNumberFormat(u"0.000");
  editor.SetFillPattern(TXwFillPattern::efpSolid);
  editor.SetFillColor(MakeIndexedColor(10, styles.Palette()));
  TXwXF* xf = editor.EndEdit();
  const int32_t style = xf->Index();
  TXLSCellMMU& c = book.Cells();
  c.StoreFloat(1, 2, style, 3.25);
  c.AddRow(2, 0).SetHeight(600);
  TXwColumn* col = book.Manager.Worksheets().Items(0)->Columns().Add();
  col->Min = 1;
  col->Max = 3;
  col->Width = 20.5;
  col->Options = {TXwColumnOption::xcoCustomWidth};

  TModelBook back;
  back.ReadBytes(book.Save());
  TXLSCellMMU& read = back.Manager.Worksheets().Items(0)->Cells();
  EXPECT_EQ(read.GetFloat(1, 2), 3.25);
  const TXwXF* rxf = back.Manager.StyleSheet().XFs().Items(read.GetStyle(1, 2));
  ASSERT_NE(rxf, nullptr);
  EXPECT_EQ(rxf->Font()->Name(), u"Arial");
  EXPECT_EQ(rxf->Font()->Size(), 14);
  EXPECT_TRUE(rxf->Font()->Style().contains(TXwFontStyle::xfsBold));
  EXPECT_TRUE(rxf->Font()->Style().contains(TXwFontStyle::xfsItalic));
  EXPECT_EQ(rxf->NumFmt()->Value(), u"0.000");
  EXPECT_GE(rxf->NumFmt()->Index(), 164);
  EXPECT_EQ(rxf->Fill()->PatternType(), TXwFillPattern::efpSolid);
  EXPECT_EQ(rxf->Fill()->FgColor().Indexed, static_cast<TXwIndexColor>(10));
  EXPECT_EQ(read.FindRow(2).Height(), 600);
  TXwColumns& cols = back.Manager.Worksheets().Items(0)->Columns();
  ASSERT_EQ(cols.Count(), 1);
  EXPECT_EQ(cols.Items(0)->Min, 1);
  EXPECT_EQ(cols.Items(0)->Max, 3);
  EXPECT_EQ(cols.Items(0)->Width, 20.5);
  EXPECT_TRUE(cols.Items(0)->Options.contains(TXwColumnOption::xcoCustomWidth));
}

// ---- Whole or nothing -------------------------------------------------------------

TEST(XLSWriter, AFailedWriteLeavesTheTargetUntouched) {
  TWriterBook book;
  book.Cells().StoreFloat(0, 0, 0, 1);
  // A formula kept as text needs the formula encoder, which is not there.
  book.Cells().AddFormula(1, 0, u"=A1+1", 2);
  TMemoryStream s;
  EXPECT_THROW(book.XLS.WriteToStream(&s), Exception);
  EXPECT_EQ(s.Size(), 0);

  const auto dir = std::filesystem::temp_directory_path() / ("xlswriter_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "out.xls";
  { std::ofstream(file) << "old contents"; }
  book.XLS.SetFilename(Utf8ToUtf16(file.string()));
  EXPECT_THROW(book.XLS.Write(), Exception);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old contents");
  std::filesystem::remove_all(dir);
}

// A workbook with a password would be enciphered, which the writer cannot
// do: nothing is written, not the file in clear.
TEST(XLSWriter, AWorkbookWithAPasswordIsNotWritten) {
  for (const bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "the manager's password" : "the BIFF object's password");
    TWriterBook book;
    book.Cells().StoreString(0, 0, 0, u"secret");
    if (manager)
      book.Manager.SetPassword(u"pw");
    else
      book.XLS.SetPassword(u"pw");
    TMemoryStream s;
    EXPECT_EQ(MessageOf([&] { book.XLS.WriteToStream(&s); }), "Enciphered workbooks can not be written");
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(MessageOf([&] { book.WorkbookStream(); }), "Enciphered workbooks can not be written");
  }
}

TEST(XLSWriter, WritesAFileTheReaderReads) {
  TWriterBook book;
  book.Cells().StoreString(0, 0, 0, u"on disk");
  const auto dir = std::filesystem::temp_directory_path() / ("xlswriter_f_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "book.xls";
  book.XLS.SetFilename(Utf8ToUtf16(file.string()));
  book.XLS.Write();
  TModelBook back;
  back.ReadFile(Utf8ToUtf16(file.string()));
  std::u16string text;
  EXPECT_TRUE(back.Manager.Worksheets().Items(0)->Cells().GetString(0, 0, text));
  EXPECT_EQ(text, u"on disk");
  std::filesystem::remove_all(dir);
}

} // namespace
