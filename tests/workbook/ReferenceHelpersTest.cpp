/*
 * Tests the cell reference helpers: A1 text to cell areas and back; intersection, union and
 * extension of areas; parsers held to the Excel 97 sheet of 256 columns and 65536 rows; and the
 * R1C1 number, cell and area parsers. Rows and columns come out zero-based, and -1 marks a part
 * that is absent or not set. Most cases preset their outputs to values no parser gives, so an
 * output left untouched shows up as a failure. In the R1C1 parsers, numbers beyond 32 bits raise
 * an Exception, while other bad text only returns false.
 */
#include "workbook/ReferenceHelpers.h"
#include "workbook/Exception.h"
#include "workbook/Palette.h"

#include <gtest/gtest.h>

#include <array>

using namespace tallyra;

namespace {

// SetAutoColor switches the type to automatic and zeroes ARGB, but keeps the theme slot and the
// tint.
TEST(SetAutoColor, KeepsTintAndOtherFields) {
  TXwColor c;
  SetThemeColor(c, TXwClrSchemeColor::cscAccent2, 0.5);
  SetAutoColor(0, c);
  EXPECT_EQ(c.ColorType, TXwColorType::exctAuto);
  EXPECT_EQ(c.ARGB, 0u);
  EXPECT_EQ(c.Tint, 0.5);
  EXPECT_EQ(c.Theme, TXwClrSchemeColor::cscAccent2);
  EXPECT_EQ(XwColorToRGB(c, TXwPalette{}), 0u); // automatic: no colour of its own
}

struct TAreaTextCase {
  std::u16string_view Text;
  TXLSCellArea Area; // Row1, Row2, Col1, Col2
};

// The expected areas are in field order Row1, Row2, Col1, Col2, zero-based: u"C5:D7" gives rows 4
// and 6 and columns 2 and 3. A sheet prefix is accepted only before an area. Lower-case letters,
// row 0, column XFE, a dangling colon and reversed whole columns are all rejected.
TEST(CellAreaText, FromText) {
  const TAreaTextCase cases[] = {
      {u"", {-1, -1, -1, -1}},
      {u"C5", {4, 4, 2, 2}},
      {u"$C$5", {4, 4, 2, 2}},
      {u"C5:D7", {4, 6, 2, 3}},
      {u"D7:C5", {6, 4, 3, 2}}, // kept as written
      {u"Sheet1!C5:D7", {4, 6, 2, 3}},
      {u"B:D", {0, XLS_MAXROW, 1, 3}},
      {u"2:4", {1, 3, 0, XLS_MAXCOL}},
      {u"XFD1048576", {XLS_MAXROW, XLS_MAXROW, XLS_MAXCOL, XLS_MAXCOL}},
      // No reference: the area is not set.
      {u"Sheet1!C5", {-1, -1, -1, -1}},
      {u"c5", {-1, -1, -1, -1}},
      {u"XFE1", {-1, -1, -1, -1}},
      {u"A0", {-1, -1, -1, -1}},
      {u"A1:", {-1, -1, -1, -1}},
      {u"D:B", {-1, -1, -1, -1}},
  };
  for (const TAreaTextCase& c : cases) {
    // MakeCellArea takes Col1, Row1, Col2, Row2. The 9s are preset so that a failed parse is seen
    // to write -1 into all four fields.
    TXLSCellArea a = MakeCellArea(9, 9, 9, 9);
    TextToCellArea(c.Text, a);
    EXPECT_EQ(a, c.Area) << testing::PrintToString(std::u16string(c.Text));
  }
}

TEST(CellAreaText, ToTextAndBack) {
  // A default area gives empty text.
  EXPECT_EQ(CellAreaToText(TXLSCellArea{}), u"");
  EXPECT_EQ(CellAreaToText(MakeCellArea(2, 4, 2, 4)), u"C5");
  EXPECT_EQ(CellAreaToText(MakeCellArea(2, 4, 3, 6)), u"C5:D7");
  EXPECT_EQ(CellAreaToText(MakeCellArea(3, 6, 2, 4)), u"D7:C5"); // not normalised
  EXPECT_EQ(CellAreaToText(MakeCellArea(2, 4, -1, -1)), u"C5");  // second corner not set
  // The first corner lacks its row, so there is no text at all.
  EXPECT_EQ(CellAreaToText(MakeCellArea(2, -1, 3, 6)), u"");
  // Each area must survive the round trip to text and back, up to the sheet's last column and last
  // row.
  for (const TXLSCellArea& a :
       {MakeCellArea(0, 0, 0, 0), MakeCellArea(2, 4, 3, 6), MakeCellArea(0, 0, XLS_MAXCOL, XLS_MAXROW),
        MakeCellArea(27, 99, 255, 65535)}) {
    TXLSCellArea back;
    TextToCellArea(CellAreaToText(a), back);
    EXPECT_EQ(back, a) << testing::PrintToString(CellAreaToText(a));
  }
}

TEST(CellAreaOperators, IntersectUnionExtend) {
  const TXLSCellArea a1b2 = MakeCellArea(0, 0, 1, 1), c3d4 = MakeCellArea(2, 2, 3, 3);
  const TXLSCellArea a1c3 = MakeCellArea(0, 0, 2, 2), b2d4 = MakeCellArea(1, 1, 3, 3);
  TXLSCellArea r;
  // The result is written as the larger starts and the smaller ends: columns max(0,2)=2 to
  // min(1,3)=1, rows likewise 2 to 1. The start lies past the end, which makes it empty.
  EXPECT_FALSE(IntersectCellAreas(a1b2, c3d4, r));
  EXPECT_EQ(r, MakeCellArea(2, 2, 1, 1)); // written also when empty
  EXPECT_TRUE(IntersectCellAreas(a1c3, b2d4, r));
  EXPECT_EQ(r, MakeCellArea(1, 1, 2, 2)); // B2:C3
  EXPECT_TRUE(IntersectCellAreas(a1c3, MakeSingleCellArea(2, 2), r));
  EXPECT_TRUE(IsSingleCellArea(r));
  // Touching on one edge only: a one-column overlap; side by side: none.
  EXPECT_TRUE(IntersectCellAreas(a1c3, MakeCellArea(2, 0, 4, 0), r));
  EXPECT_EQ(r, MakeCellArea(2, 0, 2, 0));
  // This area starts at column 3, past column 2 where a1c3 ends, so nothing overlaps.
  EXPECT_FALSE(IntersectCellAreas(a1c3, MakeCellArea(3, 0, 4, 2), r));
  // The union is the bounding box, so two disjoint areas give the same A1:D4 as two that overlap.
  UnionCellAreas(a1c3, b2d4, r);
  EXPECT_EQ(r, MakeCellArea(0, 0, 3, 3)); // A1:D4
  UnionCellAreas(a1b2, c3d4, r);
  EXPECT_EQ(r, MakeCellArea(0, 0, 3, 3));
  // The result may be one of the inputs.
  TXLSCellArea x = a1c3;
  EXPECT_TRUE(IntersectCellAreas(x, b2d4, x));
  EXPECT_EQ(x, MakeCellArea(1, 1, 2, 2));
  x = b2d4;
  UnionCellAreas(a1b2, x, x);
  EXPECT_EQ(x, MakeCellArea(0, 0, 3, 3));
  // x grows to cover the given bounds: its last column reaches 6, while row 2 already lies within
  // rows 0 to 3.
  ExtendCellArea(x, 5, 2, 6, 2);
  EXPECT_EQ(x, MakeCellArea(0, 0, 6, 3));
  EXPECT_FALSE(IsSingleCellArea(x));
}

// Unlike TXLSCellArea, these fields run Col1, Row1, Col2, Row2. Failing cases leave them at 0, and
// they are never checked.
struct TArea97Case {
  const char* Name;
  std::u16string_view Text;
  bool Ok;
  int32_t Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
};

class AreaRef97 : public testing::TestWithParam<TArea97Case> {};

TEST_P(AreaRef97, ReadsWithinTheExcel97Sheet) {
  const TArea97Case& c = GetParam();
  // Preset to -9 so that a successful parse must write all four outputs.
  int32_t c1 = -9, r1 = -9, c2 = -9, r2 = -9;
  ASSERT_EQ(ParseAreaRefText97(c.Text, c1, r1, c2, r2), c.Ok);
  if (c.Ok) {
    EXPECT_EQ(c1, c.Col1);
    EXPECT_EQ(r1, c.Row1);
    EXPECT_EQ(c2, c.Col2);
    EXPECT_EQ(r2, c.Row2);
  }
}

// The Excel 97 limits are column IV (255) and row 65536 (65535). Whole columns span rows 0 to
// 65535, and whole rows span columns 0 to 255. Reversed cell corners are kept as written, but
// reversed column or row ranges fail. Each test is named after its case's Name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaRef97,
    testing::Values(TArea97Case{"WholeSheet", u"A1:IV65536", true, 0, 0, 255, 65535},
                    TArea97Case{"OneCell", u"$C$5", true, 2, 4, 2, 4},
                    TArea97Case{"NotNormalised", u"D7:C5", true, 3, 6, 2, 4},
                    TArea97Case{"Columns", u"B:D", true, 1, 0, 3, 65535},
                    TArea97Case{"AbsoluteColumns", u"$B:$B", true, 1, 0, 1, 65535},
                    TArea97Case{"Rows", u"2:4", true, 0, 1, 255, 3},
                    TArea97Case{"LastRow", u"$65536:65536", true, 0, 65535, 255, 65535},
                    TArea97Case{"ColumnPastIV", u"IW1", false}, TArea97Case{"RowPast65536", u"A65537", false},
                    TArea97Case{"AreaPastIV", u"A1:IW2", false}, TArea97Case{"ColumnsPastIV", u"A:IW", false},
                    TArea97Case{"RowsPast65536", u"1:65537", false},
                    TArea97Case{"ColumnsReversed", u"D:B", false}, TArea97Case{"RowsReversed", u"4:2", false},
                    TArea97Case{"SheetPrefix", u"Sheet1!A1", false}, TArea97Case{"LowerCase", u"a1", false},
                    TArea97Case{"RowZero", u"A0", false}, TArea97Case{"ColumnAndRowMixed", u"B:4", false},
                    TArea97Case{"Empty", u"", false}, TArea97Case{"HugeRow", u"A99999999999", false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(Ref97Parts, ColumnsRowsAndCells) {
  int32_t v = -9, w = -9;
  // The dollar sign is skipped, and IV reads as column 255.
  EXPECT_TRUE(ParseColumnLetters97(u"$IV", v));
  EXPECT_EQ(v, 255);
  v = -9;
  EXPECT_FALSE(ParseColumnLetters97(u"IW", v));
  EXPECT_EQ(v, -9); // an out-of-range column is not handed out
  // Row numbers are one-based in text: $65536 gives 65535, while 0 and 65537 fail.
  EXPECT_TRUE(ParseRowNumber97(u"$65536", v));
  EXPECT_EQ(v, 65535);
  EXPECT_FALSE(ParseRowNumber97(u"65537", v));
  EXPECT_FALSE(ParseRowNumber97(u"0", v));
  EXPECT_TRUE(TryParseCellRefText97(u"IV65536", v, w));
  EXPECT_EQ(v, 255);
  EXPECT_EQ(w, 65535);
  // Columns and rows past the Excel 97 sheet fail even though the newer sheet has them.
  EXPECT_FALSE(TryParseCellRefText97(u"XFD1", v, w));
  EXPECT_FALSE(TryParseCellRefText97(u"A1048576", v, w));
}

// An absolute number is one-based and lowered by 1, so "7" gives 6 and "0" gives -1. A bracketed
// offset is kept as written and marks the result relative. A leading plus sign is allowed only
// once, with digits after it.
TEST(R1C1Number, AbsoluteRelativeAndMalformed) {
  struct TCase {
    std::u16string_view Text;
    bool Ok;
    int32_t Value;
    bool Relative;
  };
  const TCase cases[] = {
      {u"7", true, 6, false},
      {u"[+5]", true, 5, true},
      {u"[-1]", true, -1, true},
      {u"[0]", true, 0, true},
      {u"+3", true, 2, false},
      {u"0", true, -1, false},
      {u"2147483647", true, 2147483646, false},
      {u"[-2147483648]", true, INT32_MIN, true},
      {u"[]", false, 0, false},
      {u"+", false, 0, false},
      {u"[", false, 0, false},
      {u"5]", false, 0, false},
      {u"[[5]]", false, 0, false},
      {u"+-5", false, 0, false},
      {u"5x", false, 0, false},
      {u"\uFF15", false, 0, false},      // a full-width digit is no digit
      {u"-2147483648", false, 0, false}, // as a row number minus 1 it has no 32-bit value
  };
  for (const TCase& c : cases) {
    int32_t v = -99;
    // Preset to the opposite of the expected flag, so a success must write it.
    bool rel = !c.Relative;
    EXPECT_EQ(ParseR1C1Number(c.Text, v, rel), c.Ok) << testing::PrintToString(std::u16string(c.Text));
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << testing::PrintToString(std::u16string(c.Text));
      EXPECT_EQ(rel, c.Relative) << testing::PrintToString(std::u16string(c.Text));
    }
  }
  int32_t v = -99;
  bool rel = true;
  EXPECT_FALSE(ParseR1C1Number(u"", v, rel));
  EXPECT_EQ(v, -99); // nothing written for the empty text
  EXPECT_TRUE(rel);
}

// Only digits that overflow 32 bits raise an Exception; other bad text returns false.
TEST(R1C1Number, BeyondThirtyTwoBitsRaises) {
  int32_t v = 0;
  bool rel = false;
  for (std::u16string_view t :
       {u"2147483648", u"[2147483648]", u"[-2147483649]", u"99999999999999999999999"}) {
    try {
      ParseR1C1Number(t, v, rel);
      ADD_FAILURE() << "no error for " << testing::PrintToString(std::u16string(t));
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("is not a valid integer value"), std::string::npos) << e.what();
    }
  }
  // Not a number at all: a plain "no", not an error.
  EXPECT_FALSE(ParseR1C1Number(u"99999999999999999999x", v, rel));
}

struct TR1C1Case {
  const char* Name;
  std::u16string_view Text;
  bool Ok;
  int32_t Col = 0, Row = 0;
  bool RelCol = false, RelRow = false;
};

class R1C1CellRef : public testing::TestWithParam<TR1C1Case> {};

// Both flags are preset to the opposite of the expected values, so a success must set each one.
TEST_P(R1C1CellRef, Reads) {
  const TR1C1Case& c = GetParam();
  int32_t col = -9, row = -9;
  bool relCol = !c.RelCol, relRow = !c.RelRow;
  ASSERT_EQ(ParseR1C1CellRef(c.Text, col, row, relCol, relRow), c.Ok);
  if (c.Ok) {
    EXPECT_EQ(col, c.Col);
    EXPECT_EQ(row, c.Row);
    EXPECT_EQ(relCol, c.RelCol);
    EXPECT_EQ(relRow, c.RelRow);
  }
}

// R and C are read in either case. A bare R or C is a relative offset of 0, and a missing R or C
// part gives -1, absolute. C must follow R, each may appear once, and no text may trail.
INSTANTIATE_TEST_SUITE_P(
    Cases, R1C1CellRef,
    testing::Values(TR1C1Case{"Absolute", u"R1C1", true, 0, 0, false, false},
                    TR1C1Case{"BothRelativeLowerCase", u"rc", true, 0, 0, true, true},
                    TR1C1Case{"Offsets", u"R[-1]C[2]", true, 2, -1, true, true},
                    TR1C1Case{"Mixed", u"r10C[-3]", true, -3, 9, true, false},
                    TR1C1Case{"ColumnOnly", u"C3", true, 2, -1, false, false},
                    TR1C1Case{"RowOnly", u"R5", true, -1, 4, false, false},
                    TR1C1Case{"SameColumn", u"C", true, 0, -1, true, false},
                    TR1C1Case{"SameRow", u"R", true, -1, 0, false, true},
                    TR1C1Case{"NeitherROrC", u"X1", false}, TR1C1Case{"LetterBeforeC", u"XC1", false},
                    TR1C1Case{"CBeforeR", u"C1R1", false}, TR1C1Case{"TwoColumns", u"R1C1C1", false},
                    TR1C1Case{"A1Text", u"A1", false}, TR1C1Case{"BadRowNumber", u"R[1C1", false},
                    TR1C1Case{"TrailingText", u"R1C1 ", false}, TR1C1Case{"Empty", u"", false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

struct TR1C1AreaCase {
  const char* Name;
  std::u16string_view Text;
  bool Ok;
  int32_t Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
  bool RelCol1 = false, RelRow1 = false, RelCol2 = false, RelRow2 = false;
};

class R1C1AreaRef : public testing::TestWithParam<TR1C1AreaCase> {};

TEST_P(R1C1AreaRef, Reads) {
  const TR1C1AreaCase& c = GetParam();
  int32_t c1 = -9, r1 = -9, c2 = -9, r2 = -9;
  bool rc1 = true, rr1 = true, rc2 = true, rr2 = true;
  // All four relative flags start true, so every false in the expected values must be written.
  ASSERT_EQ(ParseR1C1AreaRef(c.Text, c1, r1, c2, r2, rc1, rr1, rc2, rr2), c.Ok);
  if (c.Ok) {
    EXPECT_EQ((std::array{c1, r1, c2, r2}), (std::array{c.Col1, c.Row1, c.Col2, c.Row2}));
    EXPECT_EQ((std::array{rc1, rr1, rc2, rr2}), (std::array{c.RelCol1, c.RelRow1, c.RelCol2, c.RelRow2}));
  }
}

// The sheet's last column and row, which whole-column and whole-row areas run to.
constexpr int32_t KLastCol = XLS_MAXCOL, KLastRow = XLS_MAXROW;

// A single column or row reference widens to the whole column or row, and the dimension not named
// spans 0 to the last index, absolute. Exactly one colon may join two parts, with a valid part on
// each side.
INSTANTIATE_TEST_SUITE_P(
    Cases, R1C1AreaRef,
    testing::Values(
        TR1C1AreaCase{"TwoCells", u"R1C1:R2C3", true, 0, 0, 2, 1, false, false, false, false},
        TR1C1AreaCase{"OneRelativeCell", u"R[-1]C", true, 0, -1, 0, -1, true, true, true, true},
        TR1C1AreaCase{"WholeColumn", u"C2", true, 1, 0, 1, KLastRow, false, false, false, false},
        TR1C1AreaCase{"WholeColumns", u"C2:C4", true, 1, 0, 3, KLastRow, false, false, false, false},
        TR1C1AreaCase{"WholeRows", u"R3:R5", true, 0, 2, KLastCol, 4, false, false, false, false},
        TR1C1AreaCase{"RelativeRows", u"R[-1]:R[1]", true, 0, -1, KLastCol, 1, false, true, false, true},
        // A relative offset of -1 is an offset, not a missing part.
        TR1C1AreaCase{"OffsetMinusOne", u"C[-1]", true, -1, 0, -1, KLastRow, true, false, true, false},
        TR1C1AreaCase{"MixedCase", u"r1c1:R2c2", true, 0, 0, 1, 1, false, false, false, false},
        TR1C1AreaCase{"LeadingColon", u":R1C1", false}, TR1C1AreaCase{"TrailingColon", u"R1C1:", false},
        TR1C1AreaCase{"TwoColons", u"R1C1:R2C2:R3C3", false}, TR1C1AreaCase{"BadSecond", u"R1C1:X2", false},
        TR1C1AreaCase{"A1Area", u"A1:B2", false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The huge number raises an Exception through the area and cell parsers instead of returning
// false.
TEST(R1C1AreaRef, HugeNumberRaises) {
  int32_t c1, r1, c2, r2;
  bool a, b, c, d;
  EXPECT_THROW(ParseR1C1AreaRef(u"R1C1:R9999999999C1", c1, r1, c2, r2, a, b, c, d), Exception);
  EXPECT_THROW(ParseR1C1CellRef(u"RC[-9999999999]", c1, r1, a, b), Exception);
}

} // namespace
