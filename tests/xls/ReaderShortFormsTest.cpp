// Records that end before a trailing field the published format ([MS-XLS])
// lets them leave out: each is read without it, the rest of the workbook is
// read, and the load warns only where data the record announces is really
// missing.

#include "ReaderTestUtil.h"

#include "workbook/Worksheet.h"
#include "xls/Names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tallyra;
using namespace tallyra::test;
using testing::HasSubstr;

namespace {

using TRecords = std::vector<std::pair<uint16_t, TBytes>>;

struct TShortForm {
  const char* Name;
  TRecords Globals;                       // after the BOUNDSHEET, before the globals' EOF
  TRecords Sheet;                         // the sheet's records; a number cell follows them
  std::function<void(TModelBook&)> Check; // what the short record gave
  const char* Warning;                    // part of the one warning, or nullptr for none
};

void PrintTo(const TShortForm& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

// [MS-XLS] 2.4.137 FEATHDR of the sheet protection: frtHeader (rt, grbitFrt,
// 8 reserved bytes), isf 2, reserved, cbHdrData; no rgbHdrData.
TBytes Le32(uint32_t A) { return Cat({Le16(uint16_t(A)), Le16(uint16_t(A >> 16))}); }

TBytes FeatureHeader(uint32_t ACbHdrData) {
  return Cat({Le16(0x0867), Le16(0), TBytes(8, 0), Le16(2), {1}, Le32(ACbHdrData)});
}

TXwDataWorksheet& Sheet(TModelBook& ABook) { return *ABook.Manager.Worksheets().Items(0); }

std::vector<TShortForm> ShortForms() {
  return {
      // Excel's form: cbHdrData 0 says there are no flags.
      {"FeatureHeaderWithoutFlags",
       {},
       {{0x0012, Le16(1)}, {0x0867, FeatureHeader(0)}},
       [](TModelBook& ABook) {
         const TXwSheetProtection& p = Sheet(ABook).SheetProtection();
         EXPECT_TRUE(p.Sheet);
         // The options stay those of a sheet protected without a header.
         const TXwSheetProtection fresh;
         EXPECT_EQ(p.SelectLockedCells, fresh.SelectLockedCells);
         EXPECT_EQ(p.FormatCells, fresh.FormatCells);
       },
       nullptr},
      // cbHdrData 0xFFFFFFFF announces the flags, which are not there.
      {"FeatureHeaderEndingBeforeItsAnnouncedFlags",
       {},
       {{0x0867, FeatureHeader(0xFFFFFFFF)}},
       [](TModelBook& ABook) { EXPECT_FALSE(Sheet(ABook).SheetProtection().Sheet); },
       "the sheet protection's FEATHDR record ends before the flags it announces"},
      // [MS-XLS] 2.4.346 WINDOW2: the fields after icvHdr exist only in the
      // window of a worksheet; the 10-byte form is that of a chart sheet.
      {"Window2WithoutTheWorksheetFields",
       {},
       {{0x023E, Cat({Le16(0x06B6), Le16(3), Le16(2), Le16(64), Le16(0)})}},
       [](TModelBook& ABook) {
         const TXwSheetView& v = *Sheet(ABook).SheetViews().Items(0);
         EXPECT_TRUE(v.ShowGridLines);
         EXPECT_EQ(v.TopLeftCell.Row1, 3);
         EXPECT_EQ(v.TopLeftCell.Col1, 2);
         EXPECT_EQ(v.ZoomScaleNormal, 0);
       },
       nullptr},
      // [MS-XLS] 2.4.269 SHEETEXT: cb 0x14, and then no sheetExtOptional.
      {"SheetExtWithoutItsOptionalPart",
       {},
       {{0x0862, Cat({Le16(0x0862), Le16(0), TBytes(8, 0), Le32(0x14), Le32(10)})}},
       [](TModelBook& ABook) { EXPECT_EQ(ABook.XLS.GetSheet(0).TabColor(), static_cast<TXwIndexColor>(10)); },
       nullptr},
      // [MS-XLS] 2.4.136 HEADER and 2.4.124 FOOTER: an empty record is a
      // sheet without that text.
      {"EmptyHeader",
       {},
       {{0x0014, {}}},
       [](TModelBook& ABook) { EXPECT_EQ(Sheet(ABook).HeaderFooter().OddHeader, u""); },
       nullptr},
      {"EmptyFooter",
       {},
       {{0x0015, {}}},
       [](TModelBook& ABook) { EXPECT_EQ(Sheet(ABook).HeaderFooter().OddFooter, u""); },
       nullptr},
      // [MS-XLS] 2.4.105 EXTERNNAME of a DDE link (ExternDdeLinkNoOper): no
      // cached values after the link's name.
      {"ExternNameOfADdeLinkWithoutValues",
       {{0x01AE, Cat({Le16(0), Le16(9), {0}, {'s', 'o', 'f', 'f', 'i', 'c', 'e', 0x03, 'x'}})},
        {0x0023, Cat({Le16(0x0002), Le32(0), {2, 0, 'R', '1'}})}},
       {},
       [](TModelBook& ABook) {
         const TExternalNames& names = ABook.XLS.FormulaHandler().ExternalNames();
         ASSERT_EQ(names.SupBookCount(), 1);
         EXPECT_EQ(names.SupBook(0).ExtNameCount(), 1);
       },
       nullptr},
      // [MS-XLS] 2.4.150 NAME: a name with no formula (cce 0), as macro
      // names have.
      {"NameWithoutFormula",
       {{0x0018, Cat({Le16(0x000A),
                      {0, 6},
                      Le16(0),
                      Le16(0),
                      Le16(0),
                      {0, 0, 0, 0},
                      {0},
                      {'M', 'a', 'c', 'r', 'o', '1'}})}},
       {},
       [](TModelBook& ABook) {
         const TXwDefinedNames& names = ABook.Manager.Workbook().DefinedNames();
         ASSERT_EQ(names.Count(), 1);
         EXPECT_EQ(names[0]->Name(), u"Macro1");
         EXPECT_EQ(names[0]->Ptgs, TBytes{0xFF});
       },
       nullptr},
  };
}

class ReaderShortForms : public testing::TestWithParam<TShortForm> {};

TEST_P(ReaderShortForms, ReadWithoutTheirOptionalFields) {
  const TShortForm& c = GetParam();
  TBytes s;
  AddRecord(s, 0x0809, BOF8(0x0005));
  AddRecord(s, 0x0031,
            {0xC8, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'});
  AddRecord(s, 0x00E0, TBytes(20, 0));
  AddRecord(s, 0x0085, Boundsheet("A"));
  for (const auto& [id, body] : c.Globals)
    AddRecord(s, id, body);
  AddRecord(s, 0x000A, {});
  AddRecord(s, 0x0809, BOF8(0x0010));
  for (const auto& [id, body] : c.Sheet)
    AddRecord(s, id, body);
  AddRecord(s, 0x0203, Number(5, 0, 2.5));
  AddRecord(s, 0x000A, {});

  TModelBook book;
  book.Errors.SetSaveToList(true);
  book.ReadBytes(CompoundOf(s));
  // The records after the short one are read.
  ASSERT_EQ(book.Manager.Worksheets().Count(), 1);
  EXPECT_EQ(Sheet(book).Cells().GetFloat(0, 5), 2.5);
  c.Check(book);
  if (!c.Warning) {
    for (const auto& e : book.Errors.ErrorList())
      ADD_FAILURE() << Utf16ToUtf8(e.Text);
    return;
  }
  ASSERT_EQ(book.Errors.ErrorList().size(), 1u);
  EXPECT_THAT(Utf16ToUtf8(book.Errors.ErrorList()[0].Text), HasSubstr(c.Warning));
  EXPECT_EQ(book.Errors.ErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Records, ReaderShortForms, testing::ValuesIn(ShortForms()),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
