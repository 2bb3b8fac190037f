// The cell-record decoders on hand-written record bodies, one field per line.

#include "xls/ReaderCells.h"

#include "workbook/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <vector>

using namespace tallyra;
using testing::HasSubstr;

namespace {

// Fields are little-endian words. The last eight bytes are the IEEE double 0x3FF8000000000000,
// which is 1.5.
TEST(ReaderCells, CellValuesOfEachRecord) {
  const TBytes number = {0x05, 0x00,                                      // rw 5
                         0x02, 0x00,                                      // col 2
                         0x0F, 0x00,                                      // ixfe 15
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}; // 1.5
  // The body is 14 bytes: row, column and XF index as 16-bit words, then the 8-byte value.
  const TBIFFCellValue n = DecodeNUMBER(number);
  EXPECT_EQ(n.Cell, (TBIFFCell{5, 2, 15}));
  EXPECT_EQ(n.Kind, TBIFFValueKind::bvNumber);
  EXPECT_EQ(n.Number, 1.5);

  // RK with both low bits set: the integer (v >> 2) / 100.
  EXPECT_EQ(DecodeRK(TBytes{0, 0, 1, 0, 0, 0, /* RK */ 0x93, 0x01, 0x00, 0x00}).Number, 1.0);
  // RK 0x192 = 402 has only the integer bit set, so the value is 402 >> 2 = 100 with no division
  // by 100.
  EXPECT_EQ(DecodeRK(TBytes{0, 0, 1, 0, 0, 0, /* RK */ 0x92, 0x01, 0x00, 0x00}).Number, 100.0);

  // isst is a 32-bit field, so bytes 01 02 03 00 read as 0x030201. Row 1, column 0 and XF 0x10
  // come before it.
  const TBIFFCellValue sst = DecodeLABELSST(TBytes{1, 0, 0, 0, 0x10, 0, /* isst */ 0x01, 0x02, 0x03, 0x00});
  EXPECT_EQ(sst.Kind, TBIFFValueKind::bvSSTIndex);
  EXPECT_EQ(sst.SSTIndex, 0x030201u);

  // With fError 0, the value byte is a boolean, and any nonzero value is true.
  const TBIFFCellValue yes = DecodeBOOLERR(TBytes{0, 0, 0, 0, 0, 0, /* value */ 1, /* fError */ 0});
  EXPECT_EQ(yes.Kind, TBIFFValueKind::bvBoolean);
  EXPECT_TRUE(yes.Boolean);
  // With fError 1, the same byte is kept as a raw error code.
  const TBIFFCellValue err = DecodeBOOLERR(TBytes{0, 0, 0, 0, 0, 0, /* #DIV/0! */ 0x07, /* fError */ 1});
  EXPECT_EQ(err.Kind, TBIFFValueKind::bvError);
  EXPECT_EQ(err.ErrorCode, 0x07);

  // A blank cell is the 6-byte cell header alone: row 3, column 4, XF 7.
  const TBIFFCellValue blank = DecodeBLANK(TBytes{3, 0, 4, 0, 7, 0});
  EXPECT_EQ(blank.Kind, TBIFFValueKind::bvBlank);
  EXPECT_EQ(blank.Cell, (TBIFFCell{3, 4, 7}));

  // BIFF2 records carry three attribute bytes and no XF index.
  const TBIFFCellValue integer =
      DecodeINTEGER_2(TBytes{2, 0, 1, 0, /* attributes */ 0x40, 0, 0, /* 1000 */ 0xE8, 0x03});
  // Without an XF field, the third member of TBIFFCell stays 0. The value word 0x03E8 is 1000.
  EXPECT_EQ(integer.Cell, (TBIFFCell{2, 1, 0}));
  EXPECT_EQ(integer.Number, 1000.0);
  // The length byte sits at offset 7, after row, column and three attribute bytes. Byte 0x80 turns
  // into the euro sign under code page 1252.
  EXPECT_EQ(DecodeLABEL_2(TBytes{0, 0, 0, 0, 0, 0, 0, /* length */ 2, 0x80, 'x'}, 1252).Text, u"\u20ACx");
}

// Name becomes the test name suffix, and Form picks the body layout DecodeLABEL expects.
struct TLabelCase {
  const char* Name;
  TLabelForm Form;
  TBytes Body;
  std::u16string Text;
};

class ReaderLabel : public testing::TestWithParam<TLabelCase> {};

TEST_P(ReaderLabel, Text) {
  // Code page 1252 applies only to strings stored as single bytes.
  EXPECT_EQ(DecodeLABEL(GetParam().Body, GetParam().Form, 1252).Text, GetParam().Text);
}

// Each body is a 6-byte cell header, then a 2-byte character count. The BIFF8 form adds an option
// byte whose value 1 marks 16-bit characters; in Biff5ByteStringStartingWithOne the body holds
// only 2 bytes after cch 2, too few for a flag plus two 16-bit units.
const TLabelCase kLabelCases[] = {
    {"Biff8Compressed",
     TLabelForm::lfBIFF8,
     {0, 0, 0, 0, 0, 0, /* cch */ 2, 0, /* option */ 0, 0xE9, 'a'},
     u"\u00E9a"},
    {"Biff8Wide", TLabelForm::lfBIFF8, {0, 0, 0, 0, 0, 0, 2, 0, 1, 0xA9, 0x03, 'a', 0}, u"\u03A9a"},
    {"Biff8Empty", TLabelForm::lfBIFF8, {0, 0, 0, 0, 0, 0, 0, 0, 0}, u""},
    // ChemStation's "Book" streams: BIFF8 strings, always flagged 16-bit.
    {"BookStreamWide", TLabelForm::lfBIFF5, {0, 0, 0, 0, 0, 0, 2, 0, 1, 0xB5, 0x00, 'g', 0}, u"\u00B5g"},
    {"Biff5ByteString", TLabelForm::lfBIFF5, {0, 0, 0, 0, 0, 0, 3, 0, 'a', 0x80, 'c'}, u"a\u20ACc"},
    // A byte string whose first byte is 1 is not a 16-bit string when the
    // body is too short for one.
    {"Biff5ByteStringStartingWithOne", TLabelForm::lfBIFF5, {0, 0, 0, 0, 0, 0, 2, 0, 1, 'x'}, u"\u0001x"},
    {"Biff4ByteString", TLabelForm::lfBIFF4, {0, 0, 0, 0, 0, 0, 2, 0, 'o', 'k'}, u"ok"},
};

// gtest requires generated names to be unique and made of letters, digits and underscores, so each
// Name must be too.
INSTANTIATE_TEST_SUITE_P(Forms, ReaderLabel, testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Cell count is (18 - 6) / 6 = 2 entries of XF plus RK. RK 0x3FF00000 has both low bits clear, so
// it is the top 32 bits of the double 1.0.
TEST(ReaderCells, MulRkAndMulBlankCellsByColumn) {
  const TBytes mulrk = {7,    0,                      // rw 7
                        3,    0,                      // colFirst 3
                        0x10, 0, 0x92, 1, 0,    0,    // ixfe 16, RK 100
                        0x11, 0, 0x00, 0, 0xF0, 0x3F, // ixfe 17, RK 1.0
                        4,    0};                     // colLast 4
  std::vector<TBIFFCellValue> cells;
  // The callback runs once per cell, from colFirst upward.
  DecodeMULRK(mulrk, [&](const TBIFFCellValue& v) { cells.push_back(v); });
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].Cell, (TBIFFCell{7, 3, 16}));
  EXPECT_EQ(cells[0].Number, 100.0);
  EXPECT_EQ(cells[1].Cell, (TBIFFCell{7, 4, 17}));
  EXPECT_EQ(cells[1].Number, 1.0);

  // Record length 10: two blank cells, each with its own format.
  std::vector<TBIFFCell> blanks;
  // Entry count is (10 - 6) / 2 = 2 XF words. Columns 254 and 255 are the last two of a 256-column
  // sheet, so this run is still in range.
  DecodeMULBLANK(TBytes{1, 0, 0xFE, 0, 5, 0, 6, 0, 0xFF, 0},
                 [&](const TBIFFCellValue& v) { blanks.push_back(v.Cell); });
  EXPECT_EQ(blanks, (std::vector<TBIFFCell>{{1, 254, 5}, {1, 255, 6}}));
}

TEST(ReaderCells, RowAndDimensions) {
  // grbit 0x01A2 holds level 2 in its low three bits plus 0x20, 0x80 and 0x100. The last word
  // 0x8017 has its top bit set, yet XF comes out as 23, so only its low bits form the index.
  const TBIFFRow row = DecodeROW(TBytes{0x2C, 0x01,   // rw 300
                                        0, 0, 4, 0,   // colMic, colMac
                                        0xFF, 0x00,   // miyRw 255
                                        0, 0, 0, 0,   // reserved, unused
                                        0xA2, 0x01,   // grbit: level 2, hidden, fGhostDirty, 0x100
                                        0x17, 0x80}); // ixfe 23 and fExAsc
  EXPECT_EQ(row.Row, 300);
  EXPECT_EQ(row.Height, 255);
  EXPECT_TRUE(row.HasFormat());
  EXPECT_EQ(row.OutlineLevel(), 2);
  EXPECT_EQ(row.XF, 23);

  // The 14-byte layout has two 32-bit row fields (0x2710 = 10000), two column words and a reserved
  // word.
  const TBIFFDimensions d8 = DecodeDIMENSIONS(TBytes{1, 0, 0, 0, 0x10, 0x27, 0, 0, 2, 0, 9, 0, 0, 0});
  EXPECT_EQ(d8.FirstRow, 1u);
  EXPECT_EQ(d8.LastRowPlus1, 10000u);
  EXPECT_EQ(d8.FirstCol, 2);
  EXPECT_EQ(d8.LastColPlus1, 9);
  // The Excel 5 form: words at 0, 2, 4, 6; written back in the BIFF8 form.
  const TBIFFDimensions d5 = DecodeDIMENSIONS(TBytes{1, 0, 0x10, 0x27, 2, 0, 9, 0, 0, 0});
  // Rows widen to 32 bits, so the output repeats d8's 14-byte input exactly.
  const auto as8 = EncodeDIMENSIONS8(d5);
  EXPECT_EQ(TBytes(as8.begin(), as8.end()), (TBytes{1, 0, 0, 0, 0x10, 0x27, 0, 0, 2, 0, 9, 0, 0, 0}));
}

// The layout is a cell header (row 4, column 1, XF 15), an 8-byte result, flags, 4 zero bytes,
// cce, the tokens and any extra bytes. That puts cce at offset 20, and three tokens make a 25-byte
// record.
TBytes FormulaBody(std::initializer_list<uint8_t> AResult, uint16_t AFlags, TBytes ATokens,
                   TBytes AExtra = {}) {
  TBytes b = {4, 0, 1, 0, 0x0F, 0};
  b.insert(b.end(), AResult);
  b.insert(b.end(), {uint8_t(AFlags), uint8_t(AFlags >> 8), 0, 0, 0, 0});
  b.insert(b.end(), {uint8_t(ATokens.size()), uint8_t(ATokens.size() >> 8)});
  b.insert(b.end(), ATokens.begin(), ATokens.end());
  b.insert(b.end(), AExtra.begin(), AExtra.end());
  return b;
}

// A result ending in 0xFFFF is not a number, and its first byte gives the kind. 0x4008000000000000
// is 3.0.
TEST(ReaderCells, FormulaResultsAndTokens) {
  struct TCase {
    std::initializer_list<uint8_t> Result;
    TBIFFResultKind Kind;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0x08, 0x40}, TBIFFResultKind::brNumber}, // 3.0
      {{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, TBIFFResultKind::brString},
      {{1, 0, 1, 0, 0, 0, 0xFF, 0xFF}, TBIFFResultKind::brBoolean},
      {{2, 0, 0x2A, 0, 0, 0, 0xFF, 0xFF}, TBIFFResultKind::brError},
      {{3, 0, 0, 0, 0, 0, 0xFF, 0xFF}, TBIFFResultKind::brEmptyString},
      // A kind byte of 4 or more is read as the number its bytes form.
      {{4, 0, 0, 0, 0, 0, 0xFF, 0xFF}, TBIFFResultKind::brNumber},
  };
  for (const auto& c : cases) {
    // The same 3-byte token list and cce 3 are used for every case, so only the result bytes vary.
    const TBytes body = FormulaBody(c.Result, 0, {0x1E, 3, 0});
    EXPECT_EQ(DecodeFORMULA(body).ResultKind(), c.Kind);
  }
  const TBytes number = FormulaBody({0, 0, 0, 0, 0, 0, 0x08, 0x40}, 0, {0x1E, 3, 0});
  EXPECT_EQ(DecodeFORMULA(number).Number(), 3.0);

  // A shared formula's cell: fShrFmla and one PtgExp naming the anchor C2;
  // whatever follows the tokens is array constants.
  const TBytes shared = FormulaBody({0, 0, 0, 0, 0, 0, 0, 0}, 0x0008, {0x01, 1, 0, 2, 0}, {0xAA, 0xBB});
  // Flag 0x0008 marks the formula as shared. The 5-byte token gives row 1 and column 2, and the
  // two bytes past cce land in Extra.
  const TBIFFFormula f = DecodeFORMULA(shared);
  EXPECT_TRUE(f.IsShared());
  EXPECT_TRUE(f.IsExp());
  EXPECT_EQ(f.ExpRow(), 1);
  EXPECT_EQ(f.ExpCol(), 2);
  EXPECT_EQ(TBytes(f.Extra.begin(), f.Extra.end()), (TBytes{0xAA, 0xBB}));

  // Rows 1..9 come as words and columns 2..2 as bytes. Contains takes the column first, so (2, 9)
  // is inside the range and (3, 1) lies in column 3, outside it.
  const TSharedFormula s =
      DecodeSHRFMLA(TBytes{1, 0, 9, 0, 2, 2, /* reserved, cUse */ 0, 8, /* cce */ 3, 0, 0x1E, 7, 0});
  EXPECT_TRUE(s.Ref.Contains(2, 9));
  EXPECT_FALSE(s.Ref.Contains(3, 1));
  EXPECT_EQ(s.Tokens, (TBytes{0x1E, 7, 0}));

  // Range rows 0..1 and columns 0..1, grbit 1, a 4-byte chn, then cce 1 at offset 12 and one token
  // byte.
  const TBytes array = {0, 0, 1, 0, 0, 1, /* grbit */ 1, 0, /* chn */ 0, 0, 0, 0, /* cce */ 1, 0, 0x16};
  const TBIFFArray a = DecodeARRAY(array); // its spans point into the body
  EXPECT_EQ(a.Flags & 1, 1);
  EXPECT_EQ(TBytes(a.Tokens.begin(), a.Tokens.end()), (TBytes{0x16}));
}

struct TBrokenCase {
  const char* Name;
  std::function<void()> Decode;
  const char* Message;
};

class ReaderCellsBroken : public testing::TestWithParam<TBrokenCase> {};

// A normal return reaches FAIL. Any other exception type escapes the catch and gtest reports it as
// a failure.
TEST_P(ReaderCellsBroken, RaisesWithClearText) {
  try {
    GetParam().Decode();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().Message));
  }
}

const TBrokenCase kBrokenCases[] = {
    {"NumberCutShort",
     [] {
       // NUMBER needs 14 bytes; this body has 9.
       DecodeNUMBER(TBytes{0, 0, 0, 0, 0, 0, 1, 2, 3});
     },
     "too short"},
    {"ColumnPastTheSheet",
     [] {
       // The column word 0x0100 is 256, one past the last column, 255.
       DecodeBLANK(TBytes{0, 0, 0, 1, 0, 0});
     },
     "Cell column 256 outside the sheet"},
    {"LabelLongerThanItsRecord",
     [] {
       // cch 9 is given, but only one character byte follows the option byte.
       DecodeLABEL(TBytes{0, 0, 0, 0, 0, 0, 9, 0, 0, 'a'}, TLabelForm::lfBIFF8);
     },
     "too short"},
    {"MulRkWithHalfAnEntry",
     [] {
       // 13 - 6 = 7 bytes of entries, not a multiple of 6.
       DecodeMULRK(TBytes{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, [](auto&) {});
     },
     "MULRK record of 13 bytes holds no whole number of cells"},
    {"MulBlankWithNoEntry",
     [] {
       // Only the 6 fixed bytes are present, so there is no XF entry.
       DecodeMULBLANK(TBytes{0, 0, 0, 0, 0, 0}, [](auto&) {});
     },
     "MULBLANK record of 6 bytes"},
    {"MulBlankRunningPastTheSheet",
     [] {
       // colFirst is 255 with two XF entries, so the second cell falls in column 256.
       DecodeMULBLANK(TBytes{0, 0, 0xFF, 0, 1, 0, 1, 0, 0, 1}, [](auto&) {});
     },
     "Cell column 256"},
    {"FormulaTokensPastTheRecord",
     [] {
       TBytes b = FormulaBody({0, 0, 0, 0, 0, 0, 0, 0}, 0, {0x1E, 3, 0});
       b[20] = 4; // cce one more than there is
       DecodeFORMULA(b);
     },
     "FORMULA formula of 4 bytes does not fit its record of 25 bytes"},
    {"ShrFmlaTokensPastTheRecord",
     [] {
       // cce 5 sits at offset 8, but only one token byte follows it.
       DecodeSHRFMLA(TBytes{0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 1});
     },
     "SHRFMLA formula of 5 bytes"},
    {"ArrayWithoutTokenSize",
     [] {
       // cce would be at offset 12, past this 8-byte body. RowCutShort below gives ROW 15 bytes.
       DecodeARRAY(TBytes{0, 0, 0, 0, 0, 0, 0, 0});
     },
     "too short"},
    {"RowCutShort", [] { DecodeROW(TBytes(15, 0)); }, "too short"},
};

INSTANTIATE_TEST_SUITE_P(Records, ReaderCellsBroken, testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ReaderCells, PieceStringWidensWhenAPieceIsWide) {
  TPieceString s;
  // Four characters are expected, and the first piece stores one byte each.
  s.Start(4, false);
  EXPECT_EQ(s.Append(TBytes{'a', 'b'}, false), 2u);
  // Half a character is left for the caller to skip.
  EXPECT_EQ(s.Append(TBytes{0xA9, 0x03, 'c'}, true), 2u);
  EXPECT_TRUE(s.Wide());
  // Only one of the four characters is still due, so one byte of the three is taken.
  EXPECT_EQ(s.Append(TBytes{'d', 'e', 'f'}, false), 1u);
  EXPECT_TRUE(s.Done());
  EXPECT_EQ(s.Text(), u"ab\u03A9d");
}

// The shared formula of a cell is the first of the sheet (in file order)
// whose range holds it, as a walk of them all finds it, also where ranges
// overlap (no file Excel writes has them) or hold no cell.
TEST(ReaderCells, SharedFormulasFoundAsAWalkFindsThem) {
  // A 64-bit linear congruential generator with Knuth's MMIX constants. The fixed seed makes every
  // run build the same ranges.
  uint64_t state = 7;
  auto rnd = [&](int lo, int hi) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return lo + static_cast<int>((state >> 33) % static_cast<uint64_t>(hi - lo + 1));
  };
  for (int iter = 0; iter < 300; ++iter) {
    TSharedFormulas index;
    std::vector<TSharedFormula> all;
    // Even iterations keep ranges one column wide and drop any that meet an earlier one in the
    // same column. Odd iterations allow wide, overlapping ranges.
    const bool overlapping = iter % 2;
    for (int n = rnd(0, 40); n > 0; --n) {
      TSharedFormula f;
      const int r = rnd(0, 60), c = rnd(0, 20);
      f.Ref.RowFirst = static_cast<uint16_t>(r);
      // An offset of -1 can put the last row before the first, making a range that holds no cell.
      f.Ref.RowLast = static_cast<uint16_t>(overlapping || rnd(0, 1) ? r + rnd(-1, 6) : r);
      f.Ref.ColFirst = static_cast<uint8_t>(c);
      f.Ref.ColLast = static_cast<uint8_t>(overlapping ? c + rnd(0, 3) : c);
      // The token byte is the insertion index, so a lookup result can be matched against the
      // walk's.
      f.Tokens = {static_cast<uint8_t>(all.size())};
      if (!overlapping && std::any_of(all.begin(), all.end(), [&](const TSharedFormula& g) {
            return g.Ref.ColFirst == c && g.Ref.RowFirst <= f.Ref.RowLast && f.Ref.RowFirst <= g.Ref.RowLast;
          }))
        continue;
      all.push_back(f);
      index.Add(f);
    }
    // Starts are at most row 60 and column 20, so ranges end by row 66 and column 23. The scan
    // from -1 to 69 and 25 therefore also covers cells outside every range.
    for (int r = -1; r < 70; ++r)
      for (int c = -1; c < 26; ++c) {
        // The walk is the reference: the first range in insertion order that holds the cell.
        const auto walk = std::find_if(all.begin(), all.end(),
                                       [&](const TSharedFormula& g) { return g.Ref.Contains(c, r); });
        const TSharedFormula* found = index.Find(c, r);
        // ASSERT stops at the first mismatch and reports its iteration and cell.
        ASSERT_EQ(found == nullptr, walk == all.end()) << iter << " R" << r << "C" << c;
        if (found) {
          ASSERT_EQ(found->Tokens, walk->Tokens) << iter << " R" << r << "C" << c;
        }
      }
  }
}

} // namespace
