/*
 * Checks the text forms of cell, column, row and area references in both directions, and the
 * helpers that build, test and clip cell areas. Parsing yields zero-based column and row numbers,
 * so text row 12 comes back as 11. Columns run A to XFD (0 to 16383) and rows run 1 to 1048576.
 * Validity cases run through both parsers, which must agree. Formatting is checked by
 * round-tripping every column.
 */
#include "workbook/References.h"
#include "workbook/CellArea.h"
#include "workbook/Exception.h"
#include "workbook/Types.h"

#include <gtest/gtest.h>

using namespace tallyra;

namespace {

// Each form carries its own pair of dollar flags, but all four must give column B (1) and row 11.
TEST(CellRefText, ParsesTheFourFormsWithFlags) {
  struct TCase {
    std::u16string_view Text;
    bool AbsCol, AbsRow;
  };
  for (const TCase& c : {TCase{u"B12", false, false}, TCase{u"$B12", true, false},
                         TCase{u"B$12", false, true}, TCase{u"$B$12", true, true}}) {
    // The impossible start values show that the parser itself wrote the coordinates.
    int32_t col = -9, row = -9;
    // Each flag starts as the opposite of its expected value, so the check proves the parser sets
    // it both to true and to false.
    bool absCol = !c.AbsCol, absRow = !c.AbsRow;
    ASSERT_TRUE(ParseCellRefText(c.Text, col, row, absCol, absRow));
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 11);
    EXPECT_EQ(absCol, c.AbsCol);
    EXPECT_EQ(absRow, c.AbsRow);
    col = row = -9;
    // The flagless parser must give the same coordinates for every form.
    ASSERT_TRUE(TryParseCellRefText(c.Text, col, row));
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 11);
  }
}

// Name becomes the test's suffix, so each one must be unique and made only of letters, digits or
// underscores. Col and Row are checked only when Valid is true.
struct TRefCase {
  const char* Name;
  std::u16string_view Text;
  bool Valid;
  int32_t Col, Row;
};

class CellRefLimits : public testing::TestWithParam<TRefCase> {};

// Only the flagless parser's coordinates are compared, but both parsers must report the same
// validity.
TEST_P(CellRefLimits, BothParsersAgree) {
  const TRefCase& c = GetParam();
  int32_t col = 0, row = 0;
  bool a = false, b = false;
  EXPECT_EQ(TryParseCellRefText(c.Text, col, row), c.Valid);
  if (c.Valid) {
    EXPECT_EQ(col, c.Col);
    EXPECT_EQ(row, c.Row);
  }
  // Even for invalid text, this parser returns false here rather than throwing.
  EXPECT_EQ(ParseCellRefText(c.Text, col, row, a, b), c.Valid);
}

// The column values are bijective base 26. ZZ is 26*26+25 = 701, so AAA follows at 702. XFD is
// 24*676+6*26+4-1 = 16383.
const TRefCase KRefCases[] = {
    {"FirstCell", u"A1", true, 0, 0},
    {"LastCell", u"XFD1048576", true, 16383, 1048575},
    {"TwoLetters", u"ZZ7", true, 701, 6},
    {"ThreeLetters", u"AAA1", true, 702, 0},
    {"LeadingZeros", u"A007", true, 0, 6},
    {"ColumnPastXFD", u"XFE1", false, 0, 0},
    {"RowPastLast", u"A1048577", false, 0, 0},
    {"RowZero", u"A0", false, 0, 0},
    {"LowerCase", u"b12", false, 0, 0},
    {"NoLetters", u"12", false, 0, 0},
    {"Empty", u"", false, 0, 0},
    {"TrailingLetter", u"B12X", false, 0, 0},
    {"DollarInside", u"B$$12", false, 0, 0},
    {"DollarAfterLetters", u"$$B1", false, 0, 0},
    {"Blank", u" A1", false, 0, 0},
    // Summed in 32 bits these letters wrap round to column 1583; bounded parsing
    // must not turn these into a valid column.
    {"LongLetterRunWrap", u"NKJDCLBT1", false, 0, 0},
    {"ManyLetters", u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1", false, 0, 0},
    {"RowMaxInt", u"A2147483647", false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, CellRefLimits, testing::ValuesIn(KRefCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A missing row number, or digits too long for 32 bits, give false from the try parser but make
// ParseCellRefText throw. An in-range-length row past the sheet, such as A1048577, only gives
// false.
TEST(CellRefText, UnconvertibleRowRaisesOnlyInParse) {
  int32_t col = 0, row = 0;
  bool a = false, b = false;
  for (std::u16string_view text : {u"B", u"$B$", u"A99999999999"}) {
    EXPECT_FALSE(TryParseCellRefText(text, col, row));
    EXPECT_THROW(ParseCellRefText(text, col, row, a, b), Exception);
  }
}

TEST(CellRefText, ColumnLettersAreBounded) {
  int32_t col = -1;
  // A leading dollar is accepted and skipped.
  EXPECT_TRUE(ParseColumnLetters(u"$XFD", col));
  EXPECT_EQ(col, 16383);
  EXPECT_FALSE(ParseColumnLetters(u"XFE", col));
  // Any all-letter text longer than three letters is past XFD, whatever the wrap.
  EXPECT_FALSE(ParseColumnLetters(u"NKJDCLBT", col));
  // A dollar with no letters after it fails.
  EXPECT_FALSE(ParseColumnLetters(u"$", col));
  int32_t row = -1;
  EXPECT_TRUE(ParseRowNumber(u"$5", row));
  // The row parser also skips a dollar and gives a zero-based result, so 5 becomes 4.
  EXPECT_EQ(row, 4);
  EXPECT_FALSE(ParseRowNumber(u"0", row));
  EXPECT_FALSE(ParseRowNumber(u"1048577", row));
  // Twenty digits overflow any 32-bit row and must fail, not wrap.
  EXPECT_FALSE(ParseRowNumber(u"99999999999999999999", row));
}

// Whole columns span every row and whole rows span every column. Reversed bounds are rejected
// rather than swapped.
TEST(AreaRefText, CellsColumnsRowsAndSheetPrefix) {
  struct TCase {
    std::u16string_view Text;
    bool Ok;
    TXLSCellArea Area; // Row1, Row2, Col1, Col2
  };
  const TCase cases[] = {
      {u"Sheet1!A1:C3", true, {0, 2, 0, 2}},
      {u"'My sheet'!$B$2", true, {1, 1, 1, 1}},
      {u"B:D", true, {0, 1048575, 1, 3}},
      {u"$B:$D", true, {0, 1048575, 1, 3}},
      {u"2:4", true, {1, 3, 0, 16383}},
      {u"D:B", false, {}},
      {u"4:2", false, {}},
      {u"A0:A1", false, {}},
      {u"B", false, {}},
      {u"B:3", false, {}},
      {u"!A1", false, {}},
  };
  for (const TCase& c : cases) {
    TXLSCellArea a;
    // The outputs are passed as Col1, Row1, Col2, Row2, which differs from the struct's field
    // order.
    EXPECT_EQ(ParseAreaRefText(c.Text, a.Col1, a.Row1, a.Col2, a.Row2), c.Ok) << Utf16ToUtf8(c.Text);
    if (c.Ok) {
      EXPECT_EQ(a, c.Area) << Utf16ToUtf8(c.Text);
    }
  }
  int32_t c1, r1, c2, r2;
  bool f[4];
  // The four flags come back as column 1, row 1, column 2, row 2.
  EXPECT_TRUE(ParseAreaRefTextAbs(u"$A1:B$2", c1, r1, c2, r2, f[0], f[1], f[2], f[3]));
  EXPECT_EQ((std::vector<bool>{f[0], f[1], f[2], f[3]}), (std::vector<bool>{true, false, false, true}));
  // Unlike ParseAreaRefText, which accepted a lone cell above, the absolute-flag variant needs two
  // corners.
  EXPECT_FALSE(ParseAreaRefTextAbs(u"A1", c1, r1, c2, r2, f[0], f[1], f[2], f[3]));
}

TEST(RefTextFormatting, LettersNumbersAndFlags) {
  const std::pair<int32_t, std::u16string_view> letters[] = {
      {0, u"A"}, {25, u"Z"}, {26, u"AA"}, {51, u"AZ"}, {701, u"ZZ"}, {702, u"AAA"}, {16383, u"XFD"}};
  for (auto [col, text] : letters) {
    EXPECT_EQ(ColumnLettersText(col, false), text);
    int32_t back = -1;
    EXPECT_TRUE(ParseColumnLetters(text, back));
    EXPECT_EQ(back, col);
  }
  // Every column round-trips through its letters.
  for (int32_t col = 0; col <= 16383; ++col) {
    int32_t back = -1, row = -1;
    // Every column is formatted with row 0, which prints as 1, and must parse back to the same
    // column.
    ASSERT_TRUE(TryParseCellRefText(CellRefText(col, 0), back, row)) << col;
    ASSERT_EQ(back, col);
  }
  EXPECT_EQ(FormatCellRefText(25, 0, false, false), u"Z1");
  // The arguments are column, row, column flag, row flag. Row 4 prints one-based as 5.
  EXPECT_EQ(FormatCellRefText(2, 4, true, true), u"$C$5");
  EXPECT_EQ(CellRefText(16383, 1048575), u"XFD1048576");
  EXPECT_EQ(AreaRefText(0, 0, 2, 2), u"A1:C3");
  EXPECT_EQ(FormatAreaRefText(0, 0, 2, 2, true, false, false, true), u"$A1:C$3");
  EXPECT_EQ(FormatColumnsRefText(0, 2, true), u"$A:$C");
  EXPECT_EQ(FormatRowsRefText(0, 4, false), u"1:5");
  // The row is printed one-based without any bound, and the largest 32-bit row prints as
  // 2147483648 rather than wrapping.
  EXPECT_EQ(RowNumberText(2147483647, false), u"2147483648");
  // A negative column prints no letters, leaving only the dollar.
  EXPECT_EQ(ColumnLettersText(-1, true), u"$");
  EXPECT_EQ(FormatPackedAreaRefText(0x8001, static_cast<int32_t>(0x80000004u), 2, 6), u"$B$5:C7");
}

TEST(CellAreas, SetTestAndClip) {
  TXLSCellArea a;
  EXPECT_FALSE(CellAreaAssigned(a));
  SetSingleCellArea(a, 3, 4);
  // MakeCellArea takes column, row, column, row, while the braced form lists Row1, Row2, Col1,
  // Col2.
  EXPECT_EQ(a, MakeCellArea(3, 4, 3, 4));
  EXPECT_TRUE(CellAreaAssigned(a));
  ClearCellArea(a);
  EXPECT_EQ(a, (TXLSCellArea{-1, -1, -1, -1}));
  EXPECT_EQ(MakeSingleCellArea(1, 2), (TXLSCellArea{2, 2, 1, 1}));

  int32_t c1 = 5, r1 = 9, c2 = 2, r2 = 3;
  // Each pair is ordered on its own, so the corners become 2,3 and 5,9.
  NormalizeCellArea(c1, r1, c2, r2);
  EXPECT_EQ((std::vector{c1, r1, c2, r2}), (std::vector{2, 3, 5, 9}));

  EXPECT_TRUE(IsValidCell(16383, 1048575));
  EXPECT_FALSE(IsValidCell(16384, 0));
  EXPECT_FALSE(IsValidCell(0, -1));
  EXPECT_FALSE(IsValidCellArea(0, 0, 0, 1048576));

  c1 = -4, r1 = -1, c2 = 20000, r2 = 2000000;
  // An area that overlaps the sheet is clipped to its bounds and reported as true.
  EXPECT_TRUE(IntersectAreaWithSheet(c1, r1, c2, r2));
  EXPECT_EQ((std::vector{c1, r1, c2, r2}), (std::vector{0, 0, 16383, 1048575}));
  c1 = 16384, r1 = 0, c2 = 16390, r2 = 5;
  EXPECT_FALSE(IntersectAreaWithSheet(c1, r1, c2, r2));
  EXPECT_EQ(c1, 16384); // untouched
  // A reversed column range counts as empty and gives false.
  c1 = 3, r1 = 3, c2 = -1, r2 = 9;
  EXPECT_FALSE(IntersectAreaWithSheet(c1, r1, c2, r2));
}

} // namespace
