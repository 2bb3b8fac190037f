/*
 * Exercises a worksheet cell store through the shared fixture's store, shared-string table and
 * style sheet: numbers kept in the smallest form that reads back exactly, the codes and style
 * words of each cell kind, string indexes and their width, updates, style changes, row headers,
 * clearing, the cell and row walks, the used area, and formula items with their cached results and
 * token layouts. Cells are addressed as column then row, both zero-based. Most tests end by
 * checking that the fixture's Audit lists nothing, after the counts of format uses (XFUses) and
 * string uses (StringUses) have been checked, so that every store, overwrite, update and delete
 * gives back exactly the uses it took.
 */
#include "CellStoreFixture.h"

#include "workbook/Exception.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

using namespace tallyra;
using tallyra::test::CellStoreTest;

namespace {

// Compares numbers by their bit pattern, because comparing doubles with EXPECT_EQ treats -0.0 and
// 0.0 as equal, and the negative_zero case must read back as -0.0.
uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// The item code FindCell reports for a position; the tests compare it with fixed numbers, and with
// the XLS_CELL_ constants where those exist.
int32_t CodeAt(TXLSCellMMU& ACells, int32_t ACol, int32_t ARow) { return ACells.FindCell(ACol, ARow).XLate; }

// The value bytes of a fixed-size item after its style word, as a signed number.
int64_t RawValue(const TXLSCellItem& ACell) {
  // A styled item keeps a two-byte style word before its value, so the value starts two bytes
  // further on.
  const uint8_t* p = ACell.Data + ((ACell.XLate & XLS_CELL_STYLED) ? 2 : 0);
  // Only the low five bits pick the form, so a styled code reads the same way as an unstyled one;
  // codes other than the 8- and 16-bit ones fall to the 32-bit read, which covers the plain,
  // hundredths and ten-thousandths forms.
  switch (ACell.XLate & 0x1F) {
  case XLS_CELL_INT8:
    return static_cast<int8_t>(p[0]);
  case XLS_CELL_INT16:
    return static_cast<int16_t>(MMUGetU16(p));
  default:
    return static_cast<int32_t>(MMUGetU32(p));
  }
}

// Raw is the integer the item itself holds; for the scaled forms this is the value times 100 or
// 10000, for example 12.5 as 1250 and 0.0001 as 1.
struct TNumberCase {
  const char* Name;
  double Value;
  int32_t Code;    // the form it must be stored in
  int64_t Raw = 0; // the stored integer for codes 2 to 6
};

// Every number reads back as the identical double; compact forms only where exact.
const TNumberCase NumberCases[] = {
    {"zero", 0.0, XLS_CELL_INT8, 0},
    {"negative_zero", -0.0, XLS_CELL_DOUBLE},
    {"int8", 42, XLS_CELL_INT8, 42},
    {"int8_low", -128, XLS_CELL_INT8, -128},
    {"int8_past_high", 128, XLS_CELL_INT16, 128},
    {"int16", 1000, XLS_CELL_INT16, 1000},
    {"int16_low", -32768, XLS_CELL_INT16, -32768},
    {"int32", 70000, XLS_CELL_INT32, 70000},
    {"int32_100000", 100000, XLS_CELL_INT32, 100000},
    {"int32_high", 2147483647, XLS_CELL_INT32, 2147483647},
    {"int32_lowest_kept", -2147483646, XLS_CELL_INT32, -2147483646},
    {"int32_minus_2147483647", -2147483647, XLS_CELL_DOUBLE},
    {"past_int32", 2147483648.0, XLS_CELL_DOUBLE},
    {"cents", 12.5, XLS_CELL_INT32_100, 1250},
    {"cents_1_25", 1.25, XLS_CELL_INT32_100, 125},
    {"nearest_to_0_3", 0.3, XLS_CELL_INT32_100, 30},
    {"ten_thousandths", 0.0001, XLS_CELL_INT32_10000, 1},
    {"ten_thousandths_0_1234", 0.1234, XLS_CELL_INT32_10000, 1234},
    {"cents_past_int32", 21474836.48, XLS_CELL_DOUBLE},
    {"pi_digits", 3.14159, XLS_CELL_DOUBLE},
    {"one_e15", 1e15, XLS_CELL_DOUBLE},
    {"one_e_minus_13", 1e-13, XLS_CELL_DOUBLE},
    {"point1_plus_point2", 0.1 + 0.2, XLS_CELL_DOUBLE},
    {"one_third", 1.0 / 3.0, XLS_CELL_DOUBLE},
    {"one_e_minus_9", 1e-9, XLS_CELL_DOUBLE},
    {"many_digits_e_minus_9", 1.23456789e-9, XLS_CELL_DOUBLE},
    {"one_e_minus_300", 1e-300, XLS_CELL_DOUBLE},
    {"one_e300", 1e300, XLS_CELL_DOUBLE},
    {"two_pow_53_plus_1", 9007199254740993.0, XLS_CELL_DOUBLE},
    {"two_pow_53_plus_2", 9007199254740994.0, XLS_CELL_DOUBLE},
    {"smallest_denormal", std::numeric_limits<double>::denorm_min(), XLS_CELL_DOUBLE},
    {"denormal", DBL_MIN / 3, XLS_CELL_DOUBLE},
    {"largest", DBL_MAX, XLS_CELL_DOUBLE},
    {"lowest", -DBL_MAX, XLS_CELL_DOUBLE},
};

// Runs the test below once for each row of NumberCases, on a fresh fixture each time.
class NumberRoundTrip : public CellStoreTest, public ::testing::WithParamInterface<TNumberCase> {};

// Each value goes in four ways: stored without a style, stored with one, written by UpdateFloat
// into an empty position, and written by UpdateFloat over a string cell. All four must choose the
// same form, and only the styled ones carry the style bit.
TEST_P(NumberRoundTrip, ReadsBackTheIdenticalDoubleInTheSmallestExactForm) {
  const TNumberCase& c = GetParam();
  Cells.StoreFloat(0, 0, 0, c.Value);
  Cells.StoreFloat(1, 0, XF[1], c.Value);
  Cells.UpdateFloat(2, 300, c.Value, 0);
  // The string cell has style 0, so the update below gives it XF[2], and the check expects it
  // styled.
  Cells.StoreString(2, 301, 0, u"x");
  Cells.UpdateFloat(2, 301, c.Value, XF[2]); // a string cell becomes this number

  for (const auto& [col, row, styled] :
       {std::tuple{0, 0, false}, {1, 0, true}, {2, 300, false}, {2, 301, true}}) {
    const TXLSCellItem cell = Cells.FindCell(col, row);
    ASSERT_TRUE(cell.Data);
    EXPECT_EQ(cell.XLate, c.Code | (styled ? XLS_CELL_STYLED : 0)) << col << "," << row;
    // Raw is checked only for the integer and scaled forms; a double's bytes are checked through
    // Bits below.
    if (c.Code <= XLS_CELL_INT32_10000) {
      EXPECT_EQ(RawValue(cell), c.Raw);
    }
    EXPECT_EQ(Bits(Cells.GetFloat(col, row)), Bits(c.Value));
    EXPECT_EQ(Cells.CellType(cell), TXLSCellType::xctFloat);
  }
  // Walks from row 0 and checks each number cell met; the string stored at (2, 301) has already
  // become a number, so every cell here is checked.
  Cells.BeginIterate(0);
  while (Cells.IterateNext())
    if (Cells.IterCellType() == TXLSCellType::xctFloat) {
      EXPECT_EQ(Bits(Cells.IterGetFloat()), Bits(c.Value));
    }
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// The case names become the test names, which is why they are written with underscores and no
// spaces.
INSTANTIATE_TEST_SUITE_P(Table, NumberRoundTrip, ::testing::ValuesIn(NumberCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Each refused value must leave the store as it was: the 7 stays, and neither (1, 0) nor (2, 0)
// gets a cell, not even one without a value.
TEST_F(CellStoreTest, NaNAndInfinitiesAreRefusedAndChangeNothing) {
  Cells.StoreFloat(0, 0, XF[0], 7);
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(Cells.StoreFloat(1, 0, XF[1], bad), Exception);
    EXPECT_THROW(Cells.UpdateFloat(0, 0, bad, 0), Exception);
    EXPECT_THROW(Cells.AddFormula(2, 0, u"A1", bad), Exception);
  }
  EXPECT_EQ(Cells.GetFloat(0, 0), 7);
  EXPECT_TRUE(Cells.EmptyCell(1, 0));
  EXPECT_TRUE(Cells.EmptyCell(2, 0));
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// Builds a 32-bit float item by hand through the block manager, since no store call writes this
// form, and checks that reading and typing still work on it.
TEST_F(CellStoreTest, SingleFloatFormIsRead) {
  // Code 7 is never written; a store can still read one.
  ASSERT_FALSE(Cells.SelectBlock(4));
  const float f = 1.5f;
  // AllocMem is called with the row first and the column second, so the item lands at column 3,
  // row 4.
  MMUSetU32(Cells.BlockManager().AllocMem(4, 3, XLS_CELL_SINGLE), std::bit_cast<uint32_t>(f));
  EXPECT_EQ(Cells.GetFloat(3, 4), 1.5);
  EXPECT_EQ(Cells.CellType(3, 4), TXLSCellType::xctFloat);
  // The hand-made item is freed straight from the block manager, because it took no format use
  // that a cell delete would give back.
  Cells.BlockManager().FreeVector(4); // the raw item held no uses
}

// Stores one cell of each simple kind in row 0 and pins the code each is stored with; the styled
// code of a kind is its plain code plus 64, as 11 and 75, or 12 and 76 show.
TEST_F(CellStoreTest, KindsCodesAndStyleWords) {
  Cells.StoreBlank(0, 0, 0);
  Cells.StoreBlank(1, 0, XF[0]);
  Cells.StoreBoolean(2, 0, 0, true);
  Cells.StoreBoolean(3, 0, XF[0], false);
  Cells.StoreError(4, 0, 0, TXwCellError::errNA);
  Cells.StoreError(5, 0, XF[1], TXwCellError::errDiv0);
  Cells.StoreString(6, 0, XF[2], u"text");

  // A blank always carries its style word, also for style 0.
  EXPECT_EQ(CodeAt(Cells, 0, 0), 65);
  // A style-0 blank still reads back as a blank with style 0, even though it keeps its style word.
  EXPECT_EQ(Cells.CellType(0, 0), TXLSCellType::xctBlank);
  EXPECT_EQ(Cells.GetStyle(0, 0), 0);
  EXPECT_EQ(CodeAt(Cells, 1, 0), 65);
  EXPECT_EQ(Cells.GetStyle(1, 0), XF[0]);
  EXPECT_EQ(CodeAt(Cells, 2, 0), 11);
  EXPECT_EQ(CodeAt(Cells, 3, 0), 75);
  EXPECT_EQ(CodeAt(Cells, 4, 0), 12);
  EXPECT_EQ(CodeAt(Cells, 5, 0), 76);
  EXPECT_EQ(CodeAt(Cells, 6, 0), 73);

  bool b = false;
  EXPECT_TRUE(Cells.GetBoolean(2, 0, b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(Cells.GetBoolean(3, 0, b));
  EXPECT_FALSE(b);
  EXPECT_FALSE(Cells.GetBoolean(4, 0, b));
  TXwCellError e = TXwCellError::errUnknown;
  EXPECT_TRUE(Cells.GetError(5, 0, e));
  EXPECT_EQ(e, TXwCellError::errDiv0);
  EXPECT_FALSE(Cells.GetError(2, 0, e));
  EXPECT_EQ(e, TXwCellError::errUnknown);
  std::u16string s;
  EXPECT_TRUE(Cells.GetString(6, 0, s));
  EXPECT_EQ(s, u"text");
  // GetString answers true for any cell at the position, here a boolean, and gives an empty text;
  // it answers false only where no cell exists, as at (9, 0).
  EXPECT_TRUE(Cells.GetString(2, 0, s)); // a cell, but no string
  EXPECT_EQ(s, u"");
  EXPECT_FALSE(Cells.GetString(9, 0, s));
  // A cell without a string has -1 as its string index, and a boolean reads as the number 0.
  EXPECT_EQ(Cells.GetStringSST(Cells.FindCell(2, 0)), -1);
  EXPECT_EQ(Cells.GetFloat(2, 0), 0);

  // The error value errUnknown is no cell value.
  EXPECT_THROW(Cells.StoreError(7, 0, 0, TXwCellError::errUnknown), Exception);
  // Both refusals leave the cells and uses as they were, so XF[0] has just its two uses, the
  // styled blank and the false boolean.
  EXPECT_THROW(Cells.UpdateError(4, 0, TXwCellError::errUnknown, 0), Exception);
  EXPECT_EQ(XFUses(XF[0]), 2);
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// Loads 70001 strings so that indexes beyond 16 bits exist: 65535 still fits the 16-bit form,
// 65536 needs the 32-bit one.
TEST_F(CellStoreTest, StringIndexWidthFollowsTheIndexAndIsRangeChecked) {
  for (int32_t i = 0; i <= 70000; ++i)
    SST.FileAddString(u"s" + Utf8ToUtf16(std::to_string(i)));
  Cells.StoreString(0, 0, 0, 65535);
  Cells.StoreString(1, 0, 0, 65536);
  Cells.StoreString(2, 0, XF[3], 70000);
  EXPECT_EQ(CodeAt(Cells, 0, 0), XLS_CELL_SST16);
  EXPECT_EQ(CodeAt(Cells, 1, 0), XLS_CELL_SST32);
  EXPECT_EQ(CodeAt(Cells, 2, 0), XLS_CELL_SST32 | XLS_CELL_STYLED);
  EXPECT_EQ(Cells.GetStringSST(Cells.FindCell(1, 0)), 65536);

  // From index 70000 to a text at index 5: stored again in 16 bits with its style.
  Cells.UpdateString(2, 0, u"s5", 0);
  // Updating to a smaller index stores the cell again in the narrower form, and the cell keeps its
  // style word.
  EXPECT_EQ(CodeAt(Cells, 2, 0), XLS_CELL_SST16 | XLS_CELL_STYLED);
  EXPECT_EQ(Cells.GetStringSST(Cells.FindCell(2, 0)), 5);
  EXPECT_EQ(Cells.GetStyle(2, 0), XF[3]);
  // After its one use goes, the fixture reports the old string's slot as -1, as it does for any
  // freed slot.
  EXPECT_EQ(StringUses(70000), -1); // its only use went with the old value
  EXPECT_EQ(StringUses(5), 1);

  // Indexes outside the table or at a freed slot are refused before anything changes.
  Cells.StoreString(3, 0, 0, 100);
  Cells.DeleteCell(3, 0);
  ASSERT_EQ(StringUses(100), -1);
  // The three refused indexes are one below the table, one past its end, and the freed slot 100;
  // each refusal must happen before the style use is taken, so XF[1] stays at 0 uses.
  for (const int32_t bad : {-1, SST.TotalCount(), 100})
    EXPECT_THROW(Cells.StoreString(3, 0, XF[1], bad), Exception) << bad;
  EXPECT_TRUE(Cells.EmptyCell(3, 0));
  EXPECT_EQ(XFUses(XF[1]), 0);
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// Storing over an occupied position replaces the cell, giving back the string use and the format
// use the old cell held, and taking those of the new one.
TEST_F(CellStoreTest, StoringOverACellGivesItsUsesBack) {
  Cells.StoreString(0, 0, XF[0], u"a");
  const int32_t a = Cells.GetStringSST(Cells.FindCell(0, 0));
  Cells.StoreFloat(0, 0, XF[1], 5); // a file with two cells at one position
  EXPECT_EQ(StringUses(a), -1);
  EXPECT_EQ(XFUses(XF[0]), 0);
  EXPECT_EQ(XFUses(XF[1]), 1);

  Cells.StoreString(1, 0, 0, u"b");
  Cells.StoreString(1, 0, 0, u"b"); // the same string again: still one use
  EXPECT_EQ(StringUses(Cells.GetStringSST(Cells.FindCell(1, 0))), 1);
  // A compiled formula stored over the string cell keeps the cell's style 0 rather than taking
  // XF[2]; afterwards no string in the table has a use left.
  Cells.AddFormula97(1, 0, std::vector<uint8_t>{0x1E, 0x01, 0x00}, XF[2]); // keeps the cell's style 0
  EXPECT_EQ(Cells.GetStyle(1, 0), 0);
  EXPECT_EQ(SST.TotalCount() - SST.FreeCount(), 0);
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// The Update calls keep the style of a cell that already has one, and give their style argument
// only to a cell stored with style 0.
TEST_F(CellStoreTest, UpdatesKeepTheirStyleAndUses) {
  Cells.StoreString(0, 0, XF[0], u"old");
  Cells.UpdateFloat(0, 0, 2.5, XF[1]); // own style wins; the string's use goes with it
  EXPECT_EQ(Cells.GetStyle(0, 0), XF[0]);
  EXPECT_EQ(Cells.GetFloat(0, 0), 2.5);
  EXPECT_EQ(SST.TotalCount() - SST.FreeCount(), 0);

  Cells.StoreFloat(1, 0, 0, 1);
  Cells.UpdateBoolean(1, 0, true, XF[2]); // an unstyled cell takes the given style
  EXPECT_EQ(Cells.GetStyle(1, 0), XF[2]);
  // The boolean is changed in place: the code stays styled and the style stays XF[2], even though
  // XF[3] was passed.
  Cells.UpdateBoolean(1, 0, false, XF[3]); // in place
  EXPECT_EQ(CodeAt(Cells, 1, 0), XLS_CELL_BOOLEAN | XLS_CELL_STYLED);
  EXPECT_EQ(Cells.GetStyle(1, 0), XF[2]);

  Cells.UpdateError(2, 0, TXwCellError::errRef, XF[3]);
  Cells.UpdateError(2, 0, TXwCellError::errNum, 0);
  TXwCellError e{};
  EXPECT_TRUE(Cells.GetError(2, 0, e));
  EXPECT_EQ(e, TXwCellError::errNum);

  Cells.UpdateString(3, 0, u"x", 0);
  Cells.UpdateString(3, 0, u"y", XF[1]);
  Cells.UpdateString(4, 0, u"y", 0);
  std::u16string s;
  Cells.GetString(3, 0, s);
  EXPECT_EQ(s, u"y");
  // Only the text changed in place; the string cell keeps style 0 even though XF[1] was passed,
  // and "y" now has two uses, here and at (4, 0).
  EXPECT_EQ(Cells.GetStyle(3, 0), 0); // in place: the string cell keeps style 0
  EXPECT_EQ(StringUses(Cells.GetStringSST(Cells.FindCell(3, 0))), 2);
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// SetStyle changes a style word in place when the cell already has one, and otherwise stores the
// cell again with or without the word, keeping its value and its string or formula.
TEST_F(CellStoreTest, SetStyleChangesTheWordOrStoresTheCellAgain) {
  Cells.StoreFloat(0, 0, 0, 12.5);
  Cells.SetStyle(0, 0, XF[1]);
  EXPECT_EQ(CodeAt(Cells, 0, 0), XLS_CELL_INT32_100 | XLS_CELL_STYLED);
  const TMMUPtr before = Cells.FindCell(0, 0).Data;
  // Both the old and the new style are non-zero, so only the word changes and the item does not
  // move: its data pointer stays the same.
  Cells.SetStyle(0, 0, XF[2]); // both styled: the word is overwritten in place
  EXPECT_EQ(Cells.FindCell(0, 0).Data, before);
  EXPECT_EQ(Cells.GetStyle(0, 0), XF[2]);
  EXPECT_EQ(Cells.GetFloat(0, 0), 12.5);
  Cells.SetStyle(0, 0, 0);
  EXPECT_EQ(CodeAt(Cells, 0, 0), XLS_CELL_INT32_100);

  Cells.StoreString(1, 0, 0, u"keep");
  // The string cell is stored again with its style word; its string keeps exactly one use rather
  // than gaining a second.
  Cells.SetStyle(1, 0, XF[3]); // a string stored again keeps its one use
  EXPECT_EQ(StringUses(Cells.GetStringSST(Cells.FindCell(1, 0))), 1);

  Cells.AddFormula(2, 0, u"1+1", 2);
  Cells.SetStyle(2, 0, XF[0]);
  EXPECT_EQ(Cells.GetStyle(2, 0), XF[0]);
  EXPECT_EQ(Cells.GetFormula(2, 0), u"1+1");
  EXPECT_EQ(Cells.GetFloat(2, 0), 2);

  // On an empty position, style 0 does nothing, while a real style creates a styled blank.
  Cells.SetStyle(3, 0, 0); // no cell and style 0: nothing
  EXPECT_TRUE(Cells.EmptyCell(3, 0));
  Cells.SetStyle(3, 0, XF[0]);
  EXPECT_TRUE(Cells.GetBlank(3, 0));
  EXPECT_THROW(Cells.SetStyle(0, 0, 9999), Exception); // no such format: the cell stays
  EXPECT_EQ(Cells.GetStyle(0, 0), 0);
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// A cell stored into a new row also creates a row header with default values, which takes a use of
// format 0.
TEST_F(CellStoreTest, RowsHoldTheirStyleAndKeepAHeaderOfTheirOwnWithoutCells) {
  Cells.StoreFloat(5, 10, 0, 1);
  TXLSMMURowHeaderRef row = Cells.FindRow(10);
  ASSERT_TRUE(row);
  EXPECT_EQ(row.Value(), TXLSMMURowHeader()) << "no options, format 0, level 0, no height of its own";
  EXPECT_EQ(XFUses(0), 2); // the cell's and the row header's

  // AddRow on a row that already has a header gives it the new format, and gives format 0's use
  // back.
  row = Cells.AddRow(10, XF[1]);
  row.SetHeight(450);
  row.SetOptions({TXLSRowOption::xroHidden, TXLSRowOption::xroCustomHeight});
  row.SetOutlineLevel(2);
  EXPECT_EQ(Cells.FindRow(10).Value(),
            (TXLSMMURowHeader{
                {TXLSRowOption::xroHidden, TXLSRowOption::xroCustomHeight}, uint16_t(XF[1]), 2, 450}));
  EXPECT_EQ(XFUses(0), 1);
  // SetRowStyle resets height, options and outline level, and moves the format use from XF[1] to
  // XF[2].
  Cells.SetRowStyle(10, XF[2]); // back to the defaults with the new style
  EXPECT_EQ(Cells.FindRow(10).Value(), (TXLSMMURowHeader{{}, uint16_t(XF[2]), 0, std::nullopt}));
  EXPECT_EQ(XFUses(XF[1]), 0);

  // The row's format is its own: the header stays without the row's last
  // cell, and keeps the format's use; a delete in the empty row keeps it too.
  Cells.DeleteCell(5, 10);
  Cells.DeleteCell(7, 10);
  EXPECT_EQ(Cells.FindRow(10).Value(), (TXLSMMURowHeader{{}, uint16_t(XF[2]), 0, std::nullopt}));
  EXPECT_EQ(XFUses(XF[2]), 1);

  // A header with nothing of its own goes with the row's last cell, and
  // from a row without cells on a delete anywhere in it.
  Cells.StoreFloat(5, 11, XF[3], 1);
  Cells.DeleteCell(5, 11);
  // Row 11's header came with its cell and has format 0 and nothing of its own, so it goes with
  // that cell, and row 300's header-only row goes on a delete at any column; positions outside the
  // sheet find no row.
  EXPECT_FALSE(Cells.FindRow(11));
  Cells.AddRow(300, 0);
  Cells.DeleteCell(7, 300);
  EXPECT_FALSE(Cells.FindRow(300));
  EXPECT_FALSE(Cells.FindRow(-1));
  EXPECT_FALSE(Cells.FindRow(XLS_MAXROWS));
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// ClearCell keeps only a style: a styled cell of any kind becomes a blank with that style, an
// unstyled cell is left as it is, and an empty position stays empty.
TEST_F(CellStoreTest, ClearCellLeavesAStyledBlank) {
  Cells.StoreString(0, 0, XF[0], u"gone");
  Cells.StoreFloat(1, 0, 0, 3);
  Cells.StoreBlank(2, 0, XF[1]);
  // This AddFormula call takes the style before the text, so the formula cell is styled with XF[2]
  // and becomes a styled blank when cleared.
  Cells.AddFormula(3, 0, XF[2], u"A1", 1);
  for (int32_t c = 0; c <= 4; ++c)
    Cells.ClearCell(c, 0);
  EXPECT_TRUE(Cells.GetBlank(0, 0));
  EXPECT_EQ(Cells.GetStyle(0, 0), XF[0]);
  EXPECT_EQ(SST.TotalCount() - SST.FreeCount(), 0);
  EXPECT_EQ(Cells.CellType(1, 0), TXLSCellType::xctFloat); // unstyled: stays
  EXPECT_TRUE(Cells.GetBlank(3, 0));
  EXPECT_TRUE(Cells.EmptyCell(4, 0));
  EXPECT_EQ(XFUses(XF[0]), 1);
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// After Clear every format and string use is back, the store holds one block, and the used area
// returns to its not-yet-computed value even though CalcDimensions ran before.
TEST_F(CellStoreTest, ClearGivesBackEveryUseAndLeavesAUsableStore) {
  Cells.StoreString(0, 0, XF[0], u"a");
  Cells.StoreFloat(3, 70000, XF[1], 1.5);
  Cells.AddRow(500, XF[2]);
  Cells.AddFormula97(1, 1, std::vector<uint8_t>{0x1E, 0x01, 0x00}, XF[3]);
  Cells.CalcDimensions();
  Cells.Clear();
  EXPECT_EQ(Audit(), std::vector<std::string>());
  for (const int32_t x : {0, XF[0], XF[1], XF[2], XF[3]})
    EXPECT_EQ(XFUses(x), 0);
  EXPECT_EQ(SST.TotalCount() - SST.FreeCount(), 0);
  EXPECT_EQ(Cells.BlockCount(), 1);
  EXPECT_EQ(Cells.Dimension(), TXLSCellArea());
  EXPECT_TRUE(Cells.IsEmpty());
  EXPECT_FALSE(Cells.FindRow(500));

  // Block 0 is current and sound: storing, reading and walking work at once.
  Cells.StoreFloat(2, 2, 0, 4);
  EXPECT_EQ(Cells.GetFloat(2, 2), 4);
  Cells.BeginIterate(0);
  ASSERT_TRUE(Cells.IterateNext());
  EXPECT_EQ(Cells.IterRefStr(), u"C3");
  EXPECT_FALSE(Cells.IterateNext());
  EXPECT_TRUE(Cells.CheckIntegrity(nullptr));
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// Rows run from 0 to XLS_MAXROWS - 1 and columns from 0 to XLS_MAXCOLS - 1; past that, stores and
// AddRow throw, while EmptyCell simply answers true.
TEST_F(CellStoreTest, PositionsOutsideTheSheetAreRefused) {
  EXPECT_THROW(Cells.StoreFloat(0, -1, 0, 1), Exception);
  EXPECT_THROW(Cells.StoreFloat(0, XLS_MAXROWS, 0, 1), Exception);
  EXPECT_THROW(Cells.StoreFloat(XLS_MAXCOLS, 0, 0, 1), Exception);
  EXPECT_THROW(Cells.AddRow(XLS_MAXROWS, 0), Exception);
  EXPECT_TRUE(Cells.EmptyCell(0, -1));
  EXPECT_TRUE(Cells.EmptyCell(-1, 0));
  // Storing in the last row makes the store hold blocks all the way up to it, 4096 in all.
  Cells.StoreFloat(XLS_MAXCOL, XLS_MAXROW, XF[0], 1);
  EXPECT_EQ(Cells.GetFloat(XLS_MAXCOL, XLS_MAXROW), 1);
  EXPECT_EQ(Cells.BlockCount(), 4096);
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

struct TTextCase {
  double Value;
  const char16_t* Text;
};

// AsString writes numbers with at most 15 significant digits and switches to exponent form from
// 1E15 on, while 123456789012345 still prints in full; 15 digits is also why 1/3 ends after 15
// threes and why 0.1 + 0.2 prints as 0.3.
TEST_F(CellStoreTest, AsFloatAndAsStringReadEveryKind) {
  const TTextCase numbers[] = {{0.1, u"0.1"},         {-2.5, u"-2.5"},
                               {1e20, u"1E20"},       {1.5e-7, u"1.5E-7"},
                               {0.00001, u"0.00001"}, {123456789012345.0, u"123456789012345"},
                               {1e15, u"1E15"},       {1.0 / 3.0, u"0.333333333333333"},
                               {0.1 + 0.2, u"0.3"},   {100, u"100"}};
  std::u16string s;
  int32_t col = 0;
  for (const TTextCase& c : numbers) {
    Cells.StoreFloat(col, 0, 0, c.Value);
    EXPECT_TRUE(Cells.AsString(col, 0, s));
    EXPECT_EQ(s, c.Text) << c.Value;
    ++col;
  }
  TFormatSettings german = TFormatSettings::German();
  // The German settings give a comma as the decimal separator.
  Cells.AsString(0, 0, s, german);
  EXPECT_EQ(s, u"0,1");

  Cells.StoreBoolean(0, 1, 0, true);
  Cells.StoreError(1, 1, 0, TXwCellError::errNA);
  Cells.StoreString(2, 1, 0, u"str");
  Cells.StoreBlank(3, 1, 0);
  Cells.AddFormula(4, 1, u"A1", 2.5);
  // AddFormulaVal only sets the result of a formula cell that already exists; at an empty position
  // it creates nothing.
  Cells.AddFormulaVal(5, 1, true); // no cell there: nothing
  Cells.AddFormula(5, 1, u"B1", 0);
  Cells.AddFormulaVal(5, 1, TXwCellError::errDiv0);
  Cells.AddFormula(6, 1, u"C1", 0);
  Cells.AddFormulaVal(6, 1, std::u16string(u"res"));
  Cells.AddFormula(7, 1, u"D1", 0);
  Cells.AddFormulaVal(7, 1, false);

  struct TExpect {
    int32_t Col;
    bool Has;
    const char16_t* Text;
    TXwCellError Error;
    bool Empty;
    double Value;
  };
  // AsFloat reports an error cell's error and gives 0 for any value that is not a number, booleans
  // included; the empty flag is false only for error cells and for number results.
  const TExpect expect[] = {{0, true, u"TRUE", TXwCellError::errUnknown, true, 0},
                            {1, true, u"#N/A", TXwCellError::errNA, false, 0},
                            {2, true, u"str", TXwCellError::errUnknown, true, 0},
                            {3, false, u"", TXwCellError::errUnknown, true, 0},
                            {4, true, u"2.5", TXwCellError::errUnknown, false, 2.5},
                            {5, true, u"#DIV/0!", TXwCellError::errDiv0, false, 0},
                            {6, true, u"res", TXwCellError::errUnknown, true, 0},
                            {7, true, u"FALSE", TXwCellError::errUnknown, true, 0},
                            {8, false, u"", TXwCellError::errUnknown, true, 0}};
  for (const TExpect& x : expect) {
    EXPECT_EQ(Cells.AsString(x.Col, 1, s), x.Has) << x.Col;
    EXPECT_EQ(s, x.Text) << x.Col;
    double v = -1;
    bool empty = false;
    EXPECT_EQ(Cells.AsFloat(x.Col, 1, v, empty), x.Error) << x.Col;
    EXPECT_EQ(empty, x.Empty) << x.Col;
    EXPECT_EQ(v, x.Value) << x.Col;
  }
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

TEST_F(CellStoreTest, FormattedStringsGiveTheirRuns) {
  // The string is stored with one font run; GetString must replace the whole prefilled array with
  // that run, and for a cell without a string must leave the array empty.
  TXwDynFontRunArray runs{{2, Styles.Fonts().Items(0)}};
  const int32_t index = SST.AddFormattedString(u"bold part", runs);
  Cells.StoreString(0, 0, 0, index);
  TXwDynFontRunArray got{{9, nullptr}};
  EXPECT_EQ(Cells.GetString(Cells.FindCell(0, 0), got), u"bold part");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Font, Styles.Fonts().Items(0));
  Cells.StoreFloat(1, 0, 0, 1);
  EXPECT_EQ(Cells.GetString(Cells.FindCell(1, 0), got), u"");
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// --- The walk and the used area ------------------------------------------------

TEST_F(CellStoreTest, WalkVisitsRowsThenColumns) {
  // The walk goes by rows and, within each row, by column; the column 300, row 256 cell reads as
  // KO257 and the column 16383, row 70000 cell as XFD70001.
  Cells.StoreFloat(0, 0, 0, 1);     // A1
  Cells.StoreFloat(2, 0, 0, 2);     // C1
  Cells.StoreFloat(1, 4, 0, 3);     // B5
  Cells.StoreFloat(300, 256, 0, 4); // next block
  // Row 600 has a header but no cells, so the cell walk skips it while the row walk further down
  // visits it.
  Cells.AddRow(600, XF[0]);         // a row without cells: no cell visited
  Cells.StoreString(16383, 70000, XF[1], u"far");
  std::vector<std::u16string> seen;
  Cells.BeginIterate(0);
  while (Cells.IterateNext())
    seen.push_back(Cells.IterRefStr());
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"A1", u"C1", u"B5", u"KO257", u"XFD70001"}));

  // From a row on.
  seen.clear();
  Cells.BeginIterate(5);
  while (Cells.IterateNext())
    seen.push_back(Cells.IterRefStr());
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"KO257", u"XFD70001"}));

  // Rows with a vector, a header-only row included.
  std::vector<int32_t> rows;
  // The row walk visits each row with a header, and within a row the column walk counts its cells:
  // two in row 0, none in the header-only row 600.
  Cells.BeginIterateRow();
  while (Cells.IterateNextRow()) {
    rows.push_back(Cells.IterCellRow());
    if (Cells.IterCellRow() == 600) {
      EXPECT_EQ(Cells.IterRow().Style(), XF[0]);
    }
    Cells.BeginIterateCol();
    int32_t cells = 0;
    while (Cells.IterateNextCol())
      ++cells;
    EXPECT_EQ(cells, Cells.IterCellRow() == 0 ? 2 : Cells.IterCellRow() == 600 ? 0 : 1);
  }
  EXPECT_EQ(rows, (std::vector<int32_t>{0, 4, 256, 600, 70000}));

  Cells.BeginIterate(70000);
  ASSERT_TRUE(Cells.IterateNext());
  EXPECT_EQ(Cells.IterCellType(), TXLSCellType::xctString);
  EXPECT_EQ(Cells.IterGetStyleIndex(), XF[1]);
  EXPECT_EQ(SST.GetItemText(Cells.IterGetStringIndex()), u"far");
  // Reading a string cell as a number, or a number as a string index, throws rather than giving a
  // default value.
  EXPECT_THROW(Cells.IterGetFloat(), Exception);
  Cells.BeginIterate(0);
  ASSERT_TRUE(Cells.IterateNext());
  EXPECT_THROW(Cells.IterGetStringIndex(), Exception);
}

// Stores and look-ups made between walk steps must not disturb the walk's position in row 3.
TEST_F(CellStoreTest, WalkSurvivesChangesBetweenItsSteps) {
  for (int32_t c = 0; c < 5; ++c)
    Cells.StoreFloat(c, 3, 0, c);
  std::vector<int32_t> cols;
  Cells.BeginIterate(0);
  while (Cells.IterateNext()) {
    cols.push_back(Cells.IterCellCol());
    // A store far away grows the block array; a look-up moves the current row.
    if (Cells.IterCellCol() == 1) Cells.StoreFloat(0, 200000, 0, 9);
    if (Cells.IterCellCol() == 2) Cells.FindCell(0, 200000);
  }
  EXPECT_EQ(cols, (std::vector<int32_t>{0, 1, 2, 3, 4})); // the later row lies past the walk's last row
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// The used area is reported as first column, first row, last column, last row.
TEST_F(CellStoreTest, UsedArea) {
  // A new store: no area until computed, then 0,0,0,0.
  EXPECT_TRUE(Cells.IsEmpty());
  EXPECT_EQ(Cells.Dimension(), TXLSCellArea());
  Cells.CalcDimensions();
  EXPECT_EQ(Cells.Dimension(), MakeCellArea(0, 0, 0, 0));

  // Header-only rows do not make an area.
  Cells.AddRow(700, 0);
  Cells.CalcDimensions();
  EXPECT_EQ(Cells.Dimension(), MakeCellArea(0, 0, 0, 0));

  for (int32_t r = 300; r <= 310; ++r)
    Cells.StoreFloat(4 + r % 3, r, 0, r);
  Cells.CalcDimensions();
  EXPECT_EQ(Cells.Dimension(), MakeCellArea(4, 300, 6, 700)); // now the header row counts
  EXPECT_FALSE(Cells.IsEmpty());
  // Row 700's header has format 0 and nothing of its own, so a delete anywhere in that row removes
  // it, and the area shrinks back to row 310.
  Cells.DeleteCell(0, 700);
  Cells.CalcDimensions();
  EXPECT_EQ(Cells.Dimension(), MakeCellArea(4, 300, 6, 310));
  Cells.StoreBlank(XLS_MAXCOL, 5, XF[0]);
  Cells.CalcDimensions();
  EXPECT_EQ(Cells.Dimension(), MakeCellArea(4, 5, XLS_MAXCOL, 310));
}

// --- Formula cells -------------------------------------------------------------------

const std::vector<uint8_t> Tokens7 = {0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x03}; // 1+2

// A compiled formula item starts with a size word, then one byte, eight bytes, a two-byte token
// length and a marker byte, 1 + 8 + 2 + 1 = 12 bytes, then the tokens; here the size is 12 + 8 =
// 20, because the stored tokens are the seven given ones behind an 0xFF byte, and the marker byte
// is 0xFF as well.
TEST_F(CellStoreTest, CompiledFormulaItemLayout) {
  Cells.AddFormula97(0, 0, Tokens7, 0);
  TXLSCellItem cell = Cells.FindCell(0, 0);
  EXPECT_EQ(cell.XLate, 148);
  ASSERT_EQ(MMUGetU16(cell.Data), 20);
  const std::vector<uint8_t> item(cell.Data + 2, cell.Data + 22);
  std::vector<uint8_t> expect = {0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0xFF, 0xFF};
  expect.insert(expect.end(), Tokens7.begin(), Tokens7.end());
  EXPECT_EQ(item, expect);
  const uint8_t* ptgs = nullptr;
  EXPECT_EQ(Cells.GetFormulaPtgs(cell, ptgs), 8);
  EXPECT_EQ(ptgs[0], 0xFF);
  EXPECT_EQ(std::vector<uint8_t>(ptgs + 1, ptgs + 8), Tokens7);
  EXPECT_TRUE(Cells.IsFormulaCompiled(0, 0));
  // A compiled formula has no text to return, so GetFormula throws.
  EXPECT_THROW(Cells.GetFormula(cell), Exception);

  Cells.DeleteCell(0, 0);
  Cells.AddFormula97(0, 0, Tokens7, XF[2]);
  cell = Cells.FindCell(0, 0);
  // With a style the code grows from 148 to 212 and the size word from 20 to 22, the two extra
  // bytes being the style word.
  EXPECT_EQ(cell.XLate, 212);
  EXPECT_EQ(MMUGetU16(cell.Data), 22);
  EXPECT_EQ(Cells.GetStyle(cell), XF[2]);
  EXPECT_EQ(Cells.CellType(cell), TXLSCellType::xctFloatFormula);
  EXPECT_EQ(Cells.FormulaType(cell), TXLSCellFormulaType::xcftNormal);
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// Text formulas keep the same 12-byte head, with the marker byte 1 for one byte per character and
// 0 for two; é fits in 8 bits, Ж does not, so the Ж text takes 2 × 3 bytes.
TEST_F(CellStoreTest, FormulaTextIsKeptInEightOrSixteenBits) {
  Cells.AddFormula(0, 0, u"SUM(A1:B2)*\u00E9", 1);
  Cells.AddFormula(1, 0, u"\u0416+1", 1);
  const TXLSCellItem narrow = Cells.FindCell(0, 0);
  const TXLSCellItem wide = Cells.FindCell(1, 0);
  EXPECT_EQ(MMUGetU16(narrow.Data), 1 + 8 + 2 + 1 + 12);
  EXPECT_EQ(narrow.Data[2 + 1 + 8 + 2], 1);
  EXPECT_EQ(MMUGetU16(wide.Data), 1 + 8 + 2 + 1 + 2 * 3);
  EXPECT_EQ(wide.Data[2 + 1 + 8 + 2], 0);
  EXPECT_EQ(Cells.GetFormula(0, 0), u"SUM(A1:B2)*\u00E9");
  EXPECT_EQ(Cells.GetFormula(1, 0), u"\u0416+1");
  EXPECT_FALSE(Cells.IsFormulaCompiled(1, 0));
  const uint8_t* ptgs = nullptr;
  EXPECT_THROW(Cells.GetFormulaPtgs(wide, ptgs), Exception);
  EXPECT_EQ(Cells.GetFormula(5, 5), u"");
  // FormulaType on an empty position, or on a number cell, throws, and so does setting a formula
  // result on a number cell.
  EXPECT_THROW(Cells.FormulaType(Cells.FindCell(5, 5)), Exception);
  Cells.StoreFloat(2, 0, 0, 1);
  EXPECT_THROW(Cells.FormulaType(Cells.FindCell(2, 0)), Exception);
  EXPECT_THROW(Cells.AddFormulaVal(2, 0, 3.0), Exception);
}

TEST_F(CellStoreTest, CachedResultsChangeInPlaceOrStoreTheCellAgain) {
  Cells.AddFormula(0, 0, XF[1], u"A2&\"x\"", 5);
  double v = 0;
  EXPECT_TRUE(Cells.GetFormulaValFloat(0, 0, v));
  EXPECT_EQ(v, 5);
  // On a formula cell, UpdateFloat changes the cached result rather than replacing the cell, so
  // the formula and its style stay.
  Cells.UpdateFloat(0, 0, 6, 0); // a formula cell gets the value as its result
  EXPECT_EQ(Cells.GetFloat(0, 0), 6);
  EXPECT_EQ(CodeAt(Cells, 0, 0), 20 | 64 | 128);

  // A string result changes the code from 20 to 21 with the same high bits; the text is kept in
  // the item itself, so the shared-string table stays empty.
  Cells.AddFormulaVal(0, 0, std::u16string(u"text"));
  EXPECT_EQ(CodeAt(Cells, 0, 0), 21 | 64 | 128);
  EXPECT_EQ(Cells.GetFormula(0, 0), u"A2&\"x\"");
  EXPECT_EQ(Cells.GetStyle(0, 0), XF[1]);
  std::u16string s;
  EXPECT_TRUE(Cells.GetFormulaValString(0, 0, s));
  EXPECT_EQ(s, u"text");
  EXPECT_EQ(Cells.GetFloat(0, 0), 0);
  Cells.UpdateString(0, 0, u"next", 0);
  EXPECT_EQ(Cells.GetFormulaValString(Cells.FindCell(0, 0)), u"next");
  EXPECT_EQ(SST.TotalCount(), 0); // a formula result is no shared string

  Cells.UpdateBoolean(0, 0, true, 0);
  bool b = false;
  EXPECT_TRUE(Cells.GetFormulaValBoolean(0, 0, b));
  EXPECT_TRUE(b);
  Cells.UpdateError(0, 0, TXwCellError::errValue, 0);
  TXwCellError e{};
  EXPECT_TRUE(Cells.GetFormulaValError(0, 0, e));
  EXPECT_EQ(e, TXwCellError::errValue);
  EXPECT_EQ(Cells.CellType(0, 0), TXLSCellType::xctErrorFormula);
  // A formula cell whose result is an error reads as the number 0.
  EXPECT_EQ(Cells.GetFormulaValFloat(Cells.FindCell(0, 0)), 0);

  // SetFormulaPtgs replaces the tokens of an existing formula, here with four bytes; on a position
  // without a formula it throws.
  Cells.SetFormulaPtgs(0, 0, Cells.FindCell(0, 0), std::vector<uint8_t>{0xFF, 0x1E, 0x07, 0x00});
  const uint8_t* ptgs = nullptr;
  EXPECT_EQ(Cells.GetFormulaPtgs(Cells.FindCell(0, 0), ptgs), 4);
  EXPECT_EQ(ptgs[2], 0x07);
  EXPECT_THROW(Cells.SetFormulaPtgs(3, 3, Cells.FindCell(3, 3), std::vector<uint8_t>{0xFF}), Exception);
  EXPECT_EQ(XFUses(XF[1]), 1);
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// Stores an array formula, one of its child cells and a data table through the formula helper,
// then reads each back through RetriveFormula and through the walk, which fills the same helper.
TEST_F(CellStoreTest, ArrayTableAndChildFormulasRoundTrip) {
  TXLSFormulaHelper& h = Cells.FormulaHelper();
  h.Clear();
  h.SetCol(2);
  h.SetRow(3);
  h.SetStyle(XF[0]);
  h.SetFormula(u"{=\u0416(B1:B4)}");
  h.SetFormulaType(TXLSCellFormulaType::xcftArray);
  h.SetStrTargetRef(u"C4:D9");
  h.SetAsFloat(1);
  Cells.StoreFormula();

  h.Clear();
  h.SetCol(3);
  h.SetRow(3);
  h.SetStyle(0);
  h.SetFormulaType(TXLSCellFormulaType::xcftArrayChild97);
  h.SetParentCol(2);
  h.SetParentRow(3);
  h.SetAsBoolean(true);
  Cells.StoreFormula();

  h.Clear();
  h.SetCol(4);
  h.SetRow(3);
  h.SetStyle(0);
  h.SetFormulaType(TXLSCellFormulaType::xcftDataTable);
  h.SetTableOptions(5);
  h.SetStrR1(u"A1");
  h.SetStrR2(u"B2");
  h.SetAsError(TXwCellError::errNA);
  Cells.StoreFormula();

  const std::optional<TXLSFormulaArea> area = Cells.GetFormulaTargetArea(Cells.FindCell(2, 3));
  ASSERT_TRUE(area);
  // C4:D9 as zero-based columns and rows is columns 2 to 3 and rows 3 to 8; the child cell at (3,
  // 3) has no target area of its own.
  EXPECT_EQ(*area, (TXLSFormulaArea{2, 3, 3, 8}));
  EXPECT_FALSE(Cells.GetFormulaTargetArea(Cells.FindCell(3, 3)));

  Cells.RetriveFormula(Cells.FindCell(2, 3));
  EXPECT_EQ(h.Formula(), u"{=\u0416(B1:B4)}");
  EXPECT_EQ(h.FormulaType(), TXLSCellFormulaType::xcftArray);
  EXPECT_TRUE(h.HasApply());
  EXPECT_EQ(h.StrTargetRef(), u"C4:D9");
  EXPECT_EQ(h.Style(), XF[0]);
  // Reading a formula back does not fill in the helper's column, which stays -1.
  EXPECT_EQ(h.Col(), -1);

  Cells.RetriveFormula(Cells.FindCell(3, 3));
  EXPECT_EQ(h.FormulaType(), TXLSCellFormulaType::xcftArrayChild97);
  EXPECT_EQ(h.ParentCol(), 2);
  EXPECT_EQ(h.ParentRow(), 3);
  EXPECT_TRUE(h.AsBoolean());
  EXPECT_EQ(h.CellType(), TXLSCellType::xctBooleanFormula);

  Cells.RetriveFormula(Cells.FindCell(4, 3));
  EXPECT_EQ(h.FormulaType(), TXLSCellFormulaType::xcftDataTable);
  EXPECT_EQ(h.TableOptions(), 5);
  EXPECT_EQ(h.StrR1(), u"A1");
  EXPECT_EQ(h.StrR2(), u"B2");
  EXPECT_TRUE(h.IsTABLE());
  EXPECT_EQ(h.AsErrorStr(), u"#N/A");
  EXPECT_EQ(MMUGetU16(Cells.FindCell(4, 3).Data), 1 + 1 + 2 + 15 + 13);

  // The walk hands each to the helper in turn.
  std::vector<TXLSCellFormulaType> kinds;
  Cells.BeginIterate(3);
  while (Cells.IterateNext()) {
    kinds.push_back(Cells.IterFormulaType());
    Cells.IterGetFormula();
    EXPECT_EQ(h.FormulaType(), kinds.back());
  }
  EXPECT_EQ(kinds.size(), 3u);

  // Tokens with array constants: 0xFE, the u16 size of the constants, the
  // tokens, the constants.
  const std::vector<uint8_t> tokens = {0x20, 0, 0, 0, 0, 0, 0, 0x07, 0x01, 0x00, 0x00};
  h.Clear();
  h.SetCol(0);
  h.SetRow(9);
  h.SetStyle(0);
  h.AllocPtgsArrayConsts97(tokens.data(), 8, 3);
  h.SetAsFloat(0);
  Cells.StoreFormula();
  const uint8_t* ptgs = nullptr;
  ASSERT_EQ(Cells.GetFormulaPtgs(Cells.FindCell(0, 9), ptgs), 14);
  EXPECT_EQ(std::vector<uint8_t>(ptgs, ptgs + 3), (std::vector<uint8_t>{0xFE, 3, 0}));
  EXPECT_EQ(std::vector<uint8_t>(ptgs + 3, ptgs + 14), tokens);
  // errUnknown is refused as a formula result just as it is as a cell value.
  EXPECT_THROW(h.SetAsError(TXwCellError::errUnknown), Exception);
  EXPECT_TRUE(Cells.CheckIntegrity(nullptr));
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// An item's size word is 16 bits, so a formula whose text, tokens or result would make the item
// larger than 65535 bytes is refused and the cell stays as it was; for example, 65530 tokens plus
// the 12-byte head would take 65542 bytes.
TEST_F(CellStoreTest, FormulasThatDoNotFitTheirSizesAreRefused) {
  Cells.StoreFloat(0, 0, XF[0], 1);
  const std::u16string longResult(40000, u'r'); // 80002 bytes of result
  Cells.AddFormula(1, 0, u"A1", 1);
  EXPECT_THROW(Cells.AddFormulaVal(1, 0, longResult), Exception);
  EXPECT_EQ(Cells.GetFloat(1, 0), 1); // the cell stays as it was
  EXPECT_THROW(Cells.AddFormula(0, 0, XF[1], std::u16string(70000, u'1'), 1), Exception);
  EXPECT_THROW(Cells.AddFormula(0, 0, XF[1], std::u16string(40000, u'\u0416'), 1), Exception);
  EXPECT_THROW(Cells.AddFormula97(0, 0, std::vector<uint8_t>(65535, 0x03), XF[1]), Exception);
  EXPECT_THROW(Cells.AddFormula(0, 0, XF[1], std::vector<uint8_t>(65530, 0x03), 1), Exception);
  EXPECT_EQ(Cells.CellType(0, 0), TXLSCellType::xctFloat);

  // The largest that fits: item size 65535 exactly.
  const int32_t ptgs = 65535 - (1 + 8 + 2 + 1);
  Cells.AddFormula(2, 0, 0, std::vector<uint8_t>(static_cast<size_t>(ptgs), 0xFF), 3);
  EXPECT_EQ(MMUGetU16(Cells.FindCell(2, 0).Data), 65535);
  EXPECT_EQ(Cells.GetFloat(2, 0), 3);
  EXPECT_TRUE(Cells.CheckIntegrity(nullptr));
  // None of the refused formulas kept XF[1]'s use.
  EXPECT_EQ(XFUses(XF[1]), 0);
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// The integrity walk and the walkvectors debug test both list each vector, starting with the row
// of the only cell, 257; an unknown debug test name gives one line naming it.
TEST_F(CellStoreTest, IntegrityWalkListsTheVectors) {
  Cells.StoreFloat(1, 257, 0, 1);
  TXLSMMUWalkList list;
  EXPECT_TRUE(Cells.CheckIntegrity(&list));
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), u"Vector #257 =========================");

  list.clear();
  Cells.FindCell(0, 257); // makes block 1 current
  Cells.DebugTest(u"walkvectors", list);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), u"Vector #257 =========================");
  list.clear();
  Cells.DebugTest(u"other", list);
  EXPECT_EQ(list, TXLSMMUWalkList{u"Unkown debug test: other"});

  // An item whose code has a size but is no cell (84 is a formula code
  // without the extended bit) is found.
  Cells.SelectBlock(3);
  // Code 84 has an item size but no cell kind, so CellType throws on it and the integrity check
  // fails with this message as its last line.
  Cells.BlockManager().AllocMem(3, 0, 84);
  EXPECT_THROW(Cells.CellType(0, 3), Exception);
  list.clear();
  EXPECT_FALSE(Cells.CheckIntegrity(&list));
  EXPECT_EQ(list.back(), u"Invalid XLate code");
}

} // namespace
