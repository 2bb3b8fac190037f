#include "component/FormulaHandler.h"

#include "ComponentTestUtil.h"
#include "workbook/DataWorkbook.h"
#include "xls/ExternalNames.h"

namespace tallyra {
namespace {

struct TRefCase {
  const char16_t* Text = u"";
  bool Ok = false;
  const char16_t* Sheet = u"";
  int32_t Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
  bool IsArea = false;
};

class ParseRefTextTest : public ::testing::TestWithParam<TRefCase> {};

TEST_P(ParseRefTextTest, TakesReferencesApart) {
  const TRefCase& c = GetParam();
  TXLSRefText ref;
  ASSERT_EQ(ParseRefText(c.Text, ref), c.Ok) << Utf16ToUtf8(c.Text);
  if (!c.Ok) return;
  EXPECT_EQ(ref.SheetName, c.Sheet);
  EXPECT_EQ(ref.HasSheet, c.Sheet[0] != 0);
  EXPECT_EQ(ref.Col1, c.Col1);
  EXPECT_EQ(ref.Row1, c.Row1);
  EXPECT_EQ(ref.Col2, c.Col2);
  EXPECT_EQ(ref.Row2, c.Row2);
  EXPECT_EQ(ref.IsArea, c.IsArea);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRefTextTest,
    ::testing::Values(TRefCase{u"B3", true, u"", 1, 2, 1, 2, false},
                      TRefCase{u"=Sheet1!$B$3", true, u"Sheet1", 1, 2, 1, 2, false},
                      TRefCase{u"sheet1!b3", true, u"sheet1", 1, 2, 1, 2, false},
                      TRefCase{u"'It''s here'!A1:C5", true, u"It's here", 0, 0, 2, 4, true},
                      TRefCase{u"'My!Sheet'!A1", true, u"My!Sheet", 0, 0, 0, 0, false},
                      TRefCase{u"Data!C5:A1", true, u"Data", 0, 0, 2, 4, true},
                      TRefCase{u"Data!$A:$B", true, u"Data", 0, 0, 1, XLS_MAXROW, true},
                      TRefCase{u"Data!2:4", true, u"Data", 0, 1, XLS_MAXCOL, 3, true},
                      TRefCase{u" XFD1048576 ", true, u"", XLS_MAXCOL, XLS_MAXROW, XLS_MAXCOL, XLS_MAXROW,
                               false},
                      TRefCase{u"XFE1", false}, TRefCase{u"A1048577", false}, TRefCase{u"A0", false},
                      TRefCase{u"!A1", false}, TRefCase{u"''!A1", false}, TRefCase{u"'Open!A1", false},
                      TRefCase{u"'Sheet'A1", false}, TRefCase{u"Sheet1!", false}, TRefCase{u"SUM(A1)", false},
                      TRefCase{u"A1+B1", false}, TRefCase{u"0.05", false}, TRefCase{u"", false},
                      TRefCase{u"=", false}, TRefCase{u"A1:B", false}, TRefCase{u"B", false},
                      TRefCase{u"A:1", false}));

class FormulaHandlerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Doc->Items(0)->SetName(u"Sheet1");
    Doc->Add()->SetName(u"It's here");
    Doc->Add()->SetName(u"Data");
  }
  TXLSFormulaHandler& Formulas() { return Doc->Formulas(); }

  test::TCapturingDocument Doc;
};

TEST_F(FormulaHandlerTest, EncodedReferencesReadBackAsTheirText) {
  for (const char16_t* text : {u"Sheet1!$B$3", u"'It''s here'!A1:$C5", u"Data!B$2", u"Data!$A$1:$B$65536"}) {
    std::vector<uint8_t> ptgs;
    ASSERT_GT(Formulas().EncodeFormula(text, -1, ptgs), 0) << Utf16ToUtf8(text);
    EXPECT_EQ(Formulas().DecodeFormula(ptgs), text);
  }
}

TEST_F(FormulaHandlerTest, AnalyzeFillsTheAreaWithItsFlags) {
  std::vector<uint8_t> ptgs;
  ASSERT_GT(Formulas().EncodeFormula(u"Data!$B3:C$4", -1, ptgs), 0);
  TXLS3dCellArea area;
  EXPECT_EQ(Formulas().Analyze(ptgs, area), TXwSimpleNameType::xsntArea);
  EXPECT_EQ(area.SheetIndex, 2);
  EXPECT_EQ(area.Col1, 1 | PTGS_ABS_COL);
  EXPECT_EQ(area.Row1, 2);
  EXPECT_EQ(area.Col2, 2);
  EXPECT_EQ(static_cast<uint32_t>(area.Row2), 3 | PTGS_ABS_ROW);
}

TEST_F(FormulaHandlerTest, WhatDoesNotEncode) {
  std::vector<uint8_t> ptgs{1, 2, 3};
  for (const char16_t* text : {u"Nowhere!A1", u"A1", u"SUM(Data!A1)", u"0.05", u"Sheet1:Data!A1"}) {
    EXPECT_EQ(Formulas().EncodeFormula(text, -1, ptgs), 0) << Utf16ToUtf8(text);
    EXPECT_TRUE(ptgs.empty());
  }
  // A text without a sheet refers to the sheet given.
  ASSERT_GT(Formulas().EncodeFormula(u"A1", 1, ptgs), 0);
  EXPECT_EQ(Formulas().DecodeFormula(ptgs), u"'It''s here'!A1");
}

TEST_F(FormulaHandlerTest, SheetNumbersFollowInsertedAndDeletedSheets) {
  std::vector<uint8_t> ptgs;
  ASSERT_GT(Formulas().EncodeFormula(u"Data!A1", -1, ptgs), 0);
  TXLS3dCellArea area;
  Formulas().AdjustSheetIndex(ptgs, 1, 2); // two sheets inserted at 1
  Formulas().Analyze(ptgs, area);
  EXPECT_EQ(area.SheetIndex, 4);
  Formulas().AdjustSheetIndex(ptgs, 5, 1); // after it: no change
  Formulas().Analyze(ptgs, area);
  EXPECT_EQ(area.SheetIndex, 4);
  Formulas().AdjustSheetIndex(ptgs, 0, -2); // sheets 0 and 1 deleted
  Formulas().Analyze(ptgs, area);
  EXPECT_EQ(area.SheetIndex, 2);
  Formulas().AdjustSheetIndex(ptgs, 2, -1); // its own sheet deleted
  EXPECT_EQ(Formulas().Analyze(ptgs, area), TXwSimpleNameType::xsntError);
  EXPECT_EQ(Formulas().DecodeFormula(ptgs), u"#REF!");
}

// Print titles of columns and rows are a reference list: the references in
// order, each after the first followed by a union.
TEST_F(FormulaHandlerTest, ReferenceListsEncodeAsUnions) {
  std::vector<uint8_t> ptgs;
  ASSERT_GT(Formulas().EncodeFormula(u"Sheet1!$A:$B,'It''s here'!$1:$3,Data!C4", -1, ptgs), 0);
  EXPECT_EQ(ptgs.back(), PTGS_UNION);
  EXPECT_EQ(Formulas().DecodeFormula(ptgs), u"Sheet1!$A$1:$B$1048576,'It''s here'!$A$1:$XFD$3,Data!C4");
  TXLS3dCellArea area;
  EXPECT_EQ(Formulas().Analyze(ptgs, area), TXwSimpleNameType::xsntNone); // no single area
  std::vector<TXLS3dCellArea> areas;
  ASSERT_TRUE(Formulas().AnalyzeAreas(ptgs, areas));
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_EQ(areas[1].SheetIndex, 1);
  EXPECT_EQ(areas[1].Row2 & 0x7FFFFFFF, 2);
  EXPECT_EQ(areas[2].Col1, 2);
  // Sheets inserted before the second and third move both.
  Formulas().AdjustSheetIndex(ptgs, 1, 1);
  ASSERT_TRUE(Formulas().AnalyzeAreas(ptgs, areas));
  EXPECT_EQ(std::vector<int32_t>({areas[0].SheetIndex, areas[1].SheetIndex, areas[2].SheetIndex}),
            std::vector<int32_t>({0, 2, 3}));
  // One part that is no reference spoils the list.
  EXPECT_EQ(Formulas().EncodeFormula(u"Sheet1!A1,SUM(A1)", -1, ptgs), 0);
  EXPECT_EQ(Formulas().EncodeFormula(u"Sheet1!A1,", -1, ptgs), 0);
}

// Excel 97 tokens name EXTERNSHEET entries; the BIFF object's table says which sheet.
TEST_F(FormulaHandlerTest, Excel97TokensGoThroughTheExternSheetTable) {
  TExternalNames ext;
  ext.SetSUPBOOK(std::vector<uint8_t>{3, 0, 0x01, 0x04}); // this workbook, 3 sheets
  // entries: (0, 2, 2), (0, 0, 1) several sheets, (0, 0xFFFF, 0xFFFF) a deleted sheet, (5, 0, 0) no SUPBOOK
  ext.SetEXTERNSHEET(std::vector<uint8_t>{4, 0, 0, 0,    2,    0,    2,    0, 0, 0, 0, 0, 1,
                                          0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0, 0});
  Doc->Manager().SetExtNames97(&ext);
  // PtgArea3d (class V) ixti 0, rows 1..3, columns B (absolute) .. C (relative row and column)
  const std::vector<uint8_t> area97{0xFF, 0x5B, 0, 0, 1, 0, 3, 0, 1, 0, 2, 0xC0};
  TXLS3dCellArea area;
  EXPECT_EQ(Formulas().Analyze(area97, area), TXwSimpleNameType::xsntArea);
  EXPECT_EQ(area.SheetIndex, 2);
  EXPECT_EQ(area.Col1, 1 | PTGS_ABS_COL);
  EXPECT_EQ(static_cast<uint32_t>(area.Row1), 1 | PTGS_ABS_ROW);
  EXPECT_EQ(area.Col2, 2);
  EXPECT_EQ(area.Row2, 3);
  EXPECT_EQ(Formulas().DecodeFormula(area97), u"Data!$B$2:C4");

  // The column word's bit 14 flags a relative column, bit 15 a relative row;
  // an area of one cell reads as that cell; a list of references (a print
  // area of several areas) reads as the list.
  const std::pair<std::vector<uint8_t>, std::u16string> texts[] = {
      {{0xFF, 0x3A, 0, 0, 4, 0, 5, 0x80}, u"Data!$F5"},
      {{0xFF, 0x3A, 0, 0, 4, 0, 5, 0x40}, u"Data!F$5"},
      {{0xFF, 0x3B, 0, 0, 21, 0, 21, 0, 5, 0, 5, 0}, u"Data!$F$22"},
      {{0xFF, 0x3B, 0, 0, 21, 0, 21, 0, 5, 0, 5, 0x80}, u"Data!$F$22:$F22"},
      {{0xFF, 0x29, 19, 0, 0x3B, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x3A, 0, 0, 3, 0, 2, 0, 0x10, 0x15},
       u"Data!$A$1:$B$2,Data!$C$4"},
      {{0xFF, 0x3A, 0, 0, 0, 0, 0, 0, 0x3A, 0, 0, 0, 0, 0, 0, 0x03}, u""}, // an addition is no list
      {{0xFF, 0x3A, 0, 0, 0, 0, 0, 0, 0x10}, u""},                         // a union of one
      {{0xFF, 0x29, 15, 0, 0x3B, 0, 0}, u""},                              // cut short
  };
  for (const auto& [ptgs, text] : texts)
    EXPECT_EQ(Formulas().DecodeFormula(ptgs), text) << Utf16ToUtf8(text);

  auto ref97 = [](uint8_t AIxti) { return std::vector<uint8_t>{0xFF, 0x3A, AIxti, 0, 4, 0, 0, 0}; };
  EXPECT_EQ(Formulas().Analyze(ref97(0), area), TXwSimpleNameType::xsntRef);
  EXPECT_EQ(Formulas().Analyze(ref97(1), area), TXwSimpleNameType::xsntNone); // two sheets
  EXPECT_EQ(Formulas().Analyze(ref97(2), area), TXwSimpleNameType::xsntError);
  EXPECT_EQ(Formulas().Analyze(ref97(3), area), TXwSimpleNameType::xsntNone);   // SUPBOOK index out of range
  EXPECT_EQ(Formulas().Analyze(ref97(200), area), TXwSimpleNameType::xsntNone); // entry out of range
  // Cut short, longer than one token, or more than a reference.
  EXPECT_EQ(Formulas().Analyze(std::vector<uint8_t>{0xFF, 0x3A, 0, 0, 4}, area), TXwSimpleNameType::xsntNone);
  EXPECT_EQ(Formulas().Analyze(std::vector<uint8_t>{0xFF, 0x3A, 0, 0, 4, 0, 0, 0, 0x03}, area),
            TXwSimpleNameType::xsntNone);
  EXPECT_EQ(Formulas().Analyze(std::vector<uint8_t>{0xFF, 0x1E, 5, 0}, area), TXwSimpleNameType::xsntNone);
  EXPECT_EQ(Formulas().DecodeFormula(std::vector<uint8_t>{0xFF, 0x1E, 5, 0}), u"");

  // Print titles as Excel writes them: a PtgMemFunc holding two areas and
  // their union.
  const std::vector<uint8_t> titles97{0xFF, 0x29, 23, 0, 0x3B, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0,   1,
                                      0,    0x3B, 0,  0, 0,    0, 2, 0, 0, 0,    0xFF, 0, 0x10};
  std::vector<TXLS3dCellArea> areas;
  ASSERT_TRUE(Formulas().AnalyzeAreas(titles97, areas));
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].SheetIndex, 2);
  EXPECT_EQ(areas[0].Col2 & 0x7FFF, 1);
  EXPECT_EQ(areas[1].Row2 & 0x7FFFFFFF, 2);
  EXPECT_EQ(Formulas().DecodeFormula(titles97), u"Data!$A$1:$B$65536,Data!$A$1:$IV$3");
  // LibreOffice puts brackets (a PtgParen) after the PtgMemFunc.
  std::vector<uint8_t> bracketed = titles97;
  bracketed.push_back(0x15);
  ASSERT_TRUE(Formulas().AnalyzeAreas(bracketed, areas));
  EXPECT_EQ(areas.size(), 2u);
  // What is no reference list: a PtgMemFunc whose size is wrong, a union
  // short of an operand, two references without their union, a deleted sheet.
  std::vector<uint8_t> bad = titles97;
  bad[2] = 22;
  EXPECT_FALSE(Formulas().AnalyzeAreas(bad, areas));
  bad[2] = 24;
  EXPECT_FALSE(Formulas().AnalyzeAreas(bad, areas));
  bad = bracketed;
  bad.push_back(0x10);
  EXPECT_FALSE(Formulas().AnalyzeAreas(bad, areas)); // more than brackets after it
  EXPECT_FALSE(Formulas().AnalyzeAreas(std::vector<uint8_t>{0xFF, 0x10}, areas));
  bad = titles97;
  bad.pop_back();
  bad[2] = 22;
  EXPECT_FALSE(Formulas().AnalyzeAreas(bad, areas));
  EXPECT_FALSE(Formulas().AnalyzeAreas(ref97(2), areas));
  EXPECT_TRUE(Formulas().AnalyzeAreas(ref97(0), areas));
  Doc->Manager().SetExtNames97(nullptr);
  EXPECT_EQ(Formulas().Analyze(ref97(0), area), TXwSimpleNameType::xsntNone);
}

} // namespace
} // namespace tallyra
