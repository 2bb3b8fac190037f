/*
 * Unit tests of the BIFF helpers: RK number encoding, the string readers and code-page decoding,
 * cell error codes, palette lookups, sheet limits, formula values and in-place shared-formula
 * expansion. Most tests are tables of inputs and expected outputs run through the helper under
 * test. Doubles are compared through Bits, so -0.0 and 0.0 count as different. A fault is checked
 * either by its Exception type or, through Message, by its exact text. Two randomized tests with
 * fixed seeds feed arbitrary bytes, counts and doubles to the decoders and to RK conversion,
 * checking bounds, size and bit-exact round trips.
 */
#include "xls/BIFFUtils.h"

#include "workbook/Exception.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

using namespace tallyra;

namespace {

// EXPECT_EQ on doubles treats -0.0 and 0.0 as equal. Comparing the 64-bit patterns makes a lost
// sign bit fail the test.
uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

// Only an Exception is caught and turned into its text. Any other exception type propagates and
// fails the test as an error.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// ---- RK --------------------------------------------------------------------

struct TRKCase {
  double Value;
  std::optional<uint32_t> RK; // nullopt: no exact RK form, a NUMBER is written
};

// Each accepted value is checked twice: the exact 32-bit RK chosen, and that decoding it gives
// back the very same bits. Each refused value must report false.
TEST(RKTest, EncodesOnlyWhatDecodesToTheSameBits) {
  const TRKCase cases[] = {
      {1.0, 0x3FF00000},
      {0.5, 0x3FE00000},
      {2.5, 0x40040000},
      {-0.0, 0x80000000}, // the float form keeps the sign; the integer form would lose it
      {0.0, 0x00000000},
      {-1.0, 0xBFF00000},
      {0.01, 0x3FF00001}, // 1.0 in the float form, divided by 100
      {1.23, 0x405EC001}, // 123 in the float form, divided by 100
      {0.8, 0x40540001},
      {3.3, 0x4074A001},
      {1000001.0, 0x003D0906}, // integer form
      {123456.78, 0x02F1853B}, // integer form, divided by 100
      {536870911.0, 0x7FFFFFFE},
      {-536870911.0, 0x80000006},
      {536870912.0, 0x41C00000}, // 2^29: beyond the integers, but a short float
      {-536870912.0, 0xC1C00000},
      {-5368709.12, 0xC1C00001},
      {std::numeric_limits<double>::infinity(), 0x7FF00000},
      // x 100 rounds these to 80 and 330: that RK would come back as 0.8 and 3.3.
      {0.7999999999999999, std::nullopt},
      {3.3000000000000003, std::nullopt},
      {536870913.0, std::nullopt},
      {5368709.11, std::nullopt},
      {1.0 / 3, std::nullopt},
      {1e-300, std::nullopt},
      {1e300, std::nullopt},
  };
  for (const auto& c : cases) {
    // A sentinel that no case expects, so a refusal that still writes to the output is caught.
    uint32_t rk = 0xDEADBEEF;
    const bool has = DoubleToRK(c.Value, rk);
    ASSERT_EQ(has, c.RK.has_value()) << c.Value;
    if (has) {
      EXPECT_EQ(rk, *c.RK) << c.Value;
      EXPECT_EQ(Bits(RKToDouble(rk)), Bits(c.Value)) << c.Value;
    } else {
      EXPECT_EQ(rk, 0xDEADBEEF) << "a refused value leaves the output alone";
    }
  }
}

// Decoding covers each combination of bit 0 (divide by 100) and bit 1 (integer rather than float
// form). For example, 0x00000192 has bit 1 set and bit 0 clear, so its upper 30 bits, 100, are the
// value; 0x00000193 also sets bit 0, giving 100 / 100 = 1.0.
TEST(RKTest, DecodesTheFourForms) {
  const std::pair<uint32_t, double> cases[] = {
      {0x3FF00000, 1.0},          {0x3FE00000, 0.5},   {0x40040000, 2.5},    {0x80000000, -0.0},
      {0x3FF00001, 0.01},         {0x00000192, 100.0}, {0xFFFFFFFE, -1.0},   {0x7FFFFFFE, 536870911.0},
      {0x00000193, 1.0},          {0x000001EF, 1.23},  {0x0000C0E7, 123.45}, {0x0000002B, 0.1},
      {0x80000002, -536870912.0},
  };
  for (const auto& [rk, value] : cases)
    EXPECT_EQ(Bits(RKToDouble(rk)), Bits(value)) << std::hex << rk;
}

// ---- Strings ---------------------------------------------------------------

TEST(BIFFStringTest, StringWithOptionByte) {
  // The first byte is the option byte. With bit 0 set, each character takes two little-endian
  // bytes, so 3 characters need 6 bytes after it; the trailing 0xEE is left unread.
  const std::vector<uint8_t> wide = {0x01, 'A', 0, 0xAC, 0x20, 'z', 0, 0xEE};
  EXPECT_EQ(ReadStringWithOption(wide, 3), u"A\u20ACz") << "3 characters take 6 bytes";
  const std::vector<uint8_t> narrow = {0x00, 'a', 0xE9, 0x80};
  EXPECT_EQ(ReadStringWithOption(narrow, 3), u"a\u00E9\u0080")
      << "compressed bytes are code units, no code page";
  EXPECT_EQ(ReadStringWithOption(narrow, 0), u"");
  EXPECT_EQ(ReadStringWithOption({}, 0), u"") << "a count of 0 reads nothing";
  // A zero or negative count reads nothing and does not throw.
  EXPECT_EQ(ReadStringWithOption(narrow, -5), u"");
  const std::vector<uint8_t> rich = {0x09, 'O', 0, 'K', 0}; // fHighByte with the rich-text bit
  // Only bit 0 of the option byte chooses the width; the rich-text bit 0x08 is ignored here.
  EXPECT_EQ(ReadStringWithOption(rich, 2), u"OK");
  EXPECT_THROW(ReadStringWithOption(wide, 4), Exception);
  EXPECT_THROW(ReadStringWithOption(narrow, 4), Exception);
  // Read8BitString takes no option byte: the leading 0x00 comes back as the first character.
  EXPECT_EQ(Read8BitString(narrow, 2), std::u16string(u"\u0000a", 2));
  EXPECT_THROW(Read8BitString(narrow, 5), Exception);
}

// A raw string is the option byte followed by the characters. RawStringOfStored normalises any
// non-zero option to 1. RawStringOfText always writes the 16-bit form, so even an empty text gives
// the one byte {1}.
TEST(BIFFStringTest, RawStrings) {
  const std::vector<uint8_t> wide = {0x01, 'N', 0, 0x3A, 0x04};
  const std::vector<uint8_t> narrow = {0x00, 'N', 0xE4};
  EXPECT_EQ(RawStringOfStored(wide, 2), wide);
  EXPECT_EQ(RawStringOfStored(narrow, 2), narrow);
  const std::vector<uint8_t> flagged = {0x05, 'x', 0, 'y', 0};
  EXPECT_EQ(RawStringOfStored(flagged, 2), (TBytes{1, 'x', 0, 'y', 0})) << "any non-zero option means 16-bit";
  EXPECT_THROW(RawStringOfStored(wide, 3), Exception);

  EXPECT_EQ(RawStringOfText(u"N\u043A"), wide);
  EXPECT_EQ(RawStringOfText(u""), TBytes{1});
  // RawStringSize is 1 + 2 per character: 5 for two characters. An empty text gives 0 here,
  // although RawStringOfText(u"") yields one byte.
  EXPECT_EQ(RawStringSize(u"N\u043A"), 5);
  EXPECT_EQ(RawStringSize(u""), 0);
  EXPECT_EQ(RawStringCharCount(wide), 2);
  EXPECT_EQ(RawStringCharCount(narrow), 2);
  EXPECT_EQ(RawStringCharCount({}), 0);

  EXPECT_EQ(RawStringToText(wide), u"N\u043A");
  EXPECT_EQ(RawStringToText(narrow), u"N\u00E4");
  // Another first byte: an older byte string, read whole through the code page.
  const std::vector<uint8_t> bytes = {'D', 0x80, 0x9A};
  EXPECT_EQ(RawStringToText(bytes), u"D\u20AC\u0161");
  EXPECT_EQ(RawStringToText(bytes, 1251), u"D\u0402\u0459");

  EXPECT_EQ(ReadRawString(wide, 2), u"N\u043A");
  EXPECT_EQ(ReadRawString(narrow, 2), u"N\u00E4");
  EXPECT_EQ(ReadRawString(narrow, 0), u"");
  EXPECT_THROW(ReadRawString(wide, 3), Exception);
}

// The length is a byte count that includes a two-byte end mark. Length 4 gives two units and drops
// the last as the mark, leaving "A". Length 10 gives five units, and the cut at the first zero
// unit leaves "AB". Odd lengths round down.
TEST(BIFFStringTest, Utf16WithEndMark) {
  const std::vector<uint8_t> text = {'A', 0, 'B', 0, 0, 0, 'C', 0, 0, 0};
  struct {
    int32_t Length;
    std::u16string Expected;
  } cases[] = {
      {-2, u""}, {0, u""}, {1, u""}, // a length of 1 holds no character, not -1 of them
      {2, u""},  {3, u""}, {4, u"A"}, {5, u"A"}, {6, u"AB"}, {10, u"AB"}, // cut before the first 0 character
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadUTF16WithEndMark(text, c.Length), c.Expected) << c.Length;
  // Forty bytes is more than the ten given, so the reader throws instead of reading past the end.
  EXPECT_THROW(ReadUTF16WithEndMark(text, 40), Exception);
}

// 1200 turns each byte straight into the code unit of the same value, with no mapping table. 32769
// and unknown pages fall back to 1252. Bytes that 1252 leaves undefined keep their value. 65001
// decodes UTF-8, so two bytes make one character.
TEST(CodePageTest, DecodesTheCommonCodePages) {
  const std::vector<uint8_t> b = {'a', 0x80, 0x8A, 0x9F, 0xC0, 0xFF};
  EXPECT_EQ(CodePageToUtf16(b), u"a\u20AC\u0160\u0178\u00C0\u00FF") << "Windows-1252 by default";
  EXPECT_EQ(CodePageToUtf16(b, 32769), CodePageToUtf16(b, 1252));
  EXPECT_EQ(CodePageToUtf16(b, 12345), CodePageToUtf16(b, 1252)) << "unknown code pages read as 1252";
  EXPECT_EQ(CodePageToUtf16(b, 1200), u"a\u0080\u008A\u009F\u00C0\u00FF") << "BIFF8 8-bit form";
  EXPECT_EQ(CodePageToUtf16(b, 1250), u"a\u20AC\u0160\u017A\u0154\u02D9");
  EXPECT_EQ(CodePageToUtf16(b, 1251), u"a\u0402\u0409\u045F\u0410\u044F");
  EXPECT_EQ(CodePageToUtf16(b, 10000), u"a\u00C4\u00E4\u00FC\u00BF\u02C7");
  const std::vector<uint8_t> undefined = {0x81, 0x8D};
  EXPECT_EQ(CodePageToUtf16(undefined), u"\u0081\u008D") << "undefined bytes keep their value";
  const std::vector<uint8_t> utf8 = {0xC3, 0xA4, 'x'};
  EXPECT_EQ(CodePageToUtf16(utf8, 65001), u"\u00E4x");
  EXPECT_TRUE(IsKnownCodePage(1252));
  // IsKnownCodePage reports false for 437, even though CodePageToUtf16 still decodes it, as 1252.
  EXPECT_FALSE(IsKnownCodePage(437));
}

// ---- Errors, palette, limits -----------------------------------------------

TEST(BIFFErrorCodeTest, CodesValuesAndTexts) {
  const struct {
    uint8_t Code;
    TXwCellError Value;
    const char16_t* Text;
  } cases[] = {
      {0x00, TXwCellError::errNull, u"#NULL!"},   {0x07, TXwCellError::errDiv0, u"#DIV/0!"},
      {0x0F, TXwCellError::errValue, u"#VALUE!"}, {0x17, TXwCellError::errRef, u"#REF!"},
      {0x1D, TXwCellError::errName, u"#NAME?"},   {0x24, TXwCellError::errNum, u"#NUM!"},
      {0x2A, TXwCellError::errNA, u"#N/A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorCodeToCellError(c.Code), c.Value);
    EXPECT_EQ(CellErrorToErrorCode(c.Value), c.Code);
    EXPECT_EQ(ErrorCodeToText(c.Code), c.Text);
  }
  for (uint8_t code : {0x01, 0x2B, 0xFF}) {
    EXPECT_EQ(ErrorCodeToCellError(code), TXwCellError::errUnknown);
    EXPECT_EQ(ErrorCodeToText(code), u"#???");
  }
  for (auto e : {TXwCellError::errUnknown, TXwCellError::errGettingData})
    EXPECT_EQ(CellErrorToErrorCode(e), 0x2A);
}

// Colours are 0x00BBGGRR. The nearest-entry search runs over the palette object passed in, and the
// lower index wins a tie.
TEST(BIFFPaletteTest, LookUps) {
  TXwPalette pal;
  EXPECT_EQ(NearestPaletteIndex(pal, 0x00000000), 8) << "entry 8 is black";
  EXPECT_EQ(NearestPaletteIndex(pal, 0x00FFFFFF), 9);
  EXPECT_EQ(NearestPaletteIndex(pal, 0x000000FE), 10) << "nearly red (0x00BBGGRR)";
  // Entries 12 and 39 are both blue: the lower index wins.
  EXPECT_EQ(NearestPaletteIndex(pal, pal.Color(39)), 12);
  pal.SetColor(20, 0x00123456);
  EXPECT_EQ(NearestPaletteIndex(pal, 0x00123457), 20) << "the workbook's own palette is searched";

  EXPECT_EQ(PaletteColor(pal, 20), 0x00123456u);
  // Indexes past the palette return the colour of entry 64 rather than failing.
  EXPECT_EQ(PaletteColor(pal, 200), pal.Color(64)) << "beyond the palette: the system slot";
  EXPECT_EQ(PaletteColorCombined(pal, 20), 0x00123456u + (0x00560000u | 0x00120000u));
  // PaletteIndexLimit passes 63 and 64 through and caps anything larger at 64.
  EXPECT_EQ(PaletteIndexLimit(63), 63);
  EXPECT_EQ(PaletteIndexLimit(64), 64);
  EXPECT_EQ(PaletteIndexLimit(0x7FFF), 64);
}

// BIFF8 sheets hold columns 0..255 and rows 0..65535; a negative coordinate is outside.
TEST(BIFFLimitsTest, CellsAreasAndClamping) {
  EXPECT_TRUE(CellInBIFF8(255, 65535));
  EXPECT_FALSE(CellInBIFF8(256, 0));
  EXPECT_FALSE(CellInBIFF8(0, 65536));
  EXPECT_FALSE(CellInBIFF8(-1, 0));
  EXPECT_TRUE(AreaInBIFF8(0, 0, 255, 65535));
  EXPECT_FALSE(AreaInBIFF8(0, 0, 256, 1));

  // An area that overlaps the sheet is clamped corner by corner, and the call returns true.
  int32_t c1 = -3, r1 = -1, c2 = 300, r2 = 70000;
  EXPECT_TRUE(ClampAreaToBIFF8(c1, r1, c2, r2));
  EXPECT_EQ((std::array{c1, r1, c2, r2}), (std::array{0, 0, 255, 65535}));
  // An area wholly outside returns false and leaves all four values as they were.
  c1 = 256, r1 = 0, c2 = 300, r2 = 10;
  EXPECT_FALSE(ClampAreaToBIFF8(c1, r1, c2, r2)) << "wholly right of the sheet";
  EXPECT_EQ((std::array{c1, r1, c2, r2}), (std::array{256, 0, 300, 10}));
  // A last row below the first row has no cells in range, so the clamp reports false.
  c1 = 0, r1 = 0, c2 = 5, r2 = -1;
  EXPECT_FALSE(ClampAreaToBIFF8(c1, r1, c2, r2));
}

// The numeric values of the kinds are pinned: number 0, boolean 1, error 2. Reordering
// TFormulaValueType breaks this test.
TEST(FormulaValueTest, SettersSetKindAndValue) {
  TFormulaValue v;
  v.SetText(u"x");
  EXPECT_EQ(v.Kind, TFormulaValueType::fvString);
  EXPECT_EQ(v.Text, u"x");
  v.SetError(0x07);
  EXPECT_EQ(static_cast<int>(v.Kind), 2);
  EXPECT_EQ(v.Error, 0x07);
  v.SetBoolean(true);
  EXPECT_EQ(static_cast<int>(v.Kind), 1);
  v.SetNumber(2.5);
  EXPECT_EQ(static_cast<int>(v.Kind), 0);
  EXPECT_EQ(v.Number, 2.5);
}

// ---- Shared-formula expansion ----------------------------------------------

struct TExpandCase {
  const char* Name;
  bool BIFF8;
  int32_t Col, Row;
  TBytes In;
  TBytes Out;        // expected tokens
  // When Error is non-null, the case expects exactly this message, and Out is not looked at.
  const char* Error; // or the expected message
};

// A BIFF8 PtgRefN (row +1, column +1, both relative) put after a token shows
// that the token's length was right: it is rewritten only when the walk lands
// on it.
const TBytes kTailRefN = {0x2C, 0x01, 0x00, 0x01, 0xC0};
// The absolute reference (0x24) that kTailRefN must become at (col, row): row + 1 and column + 1,
// relative flags kept. For example, TailRef(3, 4) is {0x24, 5, 0, 4, 0xC0}. The uint8_t casts only
// hold for small coordinates.
TBytes TailRef(int32_t col, int32_t row) { return {0x24, uint8_t(row + 1), 0x00, uint8_t(col + 1), 0xC0}; }
TBytes Cat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Test names say what a case is; gtest need not dump its bytes.
void PrintTo(const TExpandCase& c, std::ostream* os) { *os << c.Name; }

class ExpandSharedFormulaTest : public testing::TestWithParam<TExpandCase> {};

TEST_P(ExpandSharedFormulaTest, Expands) {
  const auto& c = GetParam();
  // The rewrite works in place, so it runs on a copy and the shared table stays unchanged.
  TBytes ptgs = c.In;
  if (c.Error) {
    EXPECT_EQ(Message([&] { ExpandSharedFormula(c.BIFF8, ptgs, c.Col, c.Row); }), c.Error);
  } else {
    ExpandSharedFormula(c.BIFF8, ptgs, c.Col, c.Row);
    EXPECT_EQ(ptgs, c.Out);
  }
}

// Worked case RefN_PlusRowMinusCol: at column 5, row 10, row offset 1 gives 11 (0x0B). The column
// byte 0xFF is offset -1, giving 4. Token 0x2C becomes 0x24, and class bits (0x4C, 0x6C) and flag
// bits are kept. Rows wrap at 65536 in BIFF8 and at 16384 in BIFF5, and columns at 256; they are
// never clamped. In the memory cases, the size word counts the bytes of the tail reference, which
// the walk still visits and rewrites rather than skipping.
const TExpandCase kExpandCases[] = {
    // Relative references (BIFF8: row word, column word with bit 15 row- and bit 14 column-relative).
    {"RefN_PlusRowMinusCol",
     true,
     5,
     10,
     {0x2C, 0x01, 0x00, 0xFF, 0xC0},
     {0x24, 0x0B, 0x00, 0x04, 0xC0},
     nullptr},
    {"RefN_RowWrapsAt65536",
     true,
     0,
     0,
     {0x2C, 0xFF, 0xFF, 0x00, 0x80},
     {0x24, 0xFF, 0xFF, 0x00, 0x80},
     nullptr},
    {"RefN_RowWrapsPastLast",
     true,
     0,
     65535,
     {0x2C, 0x02, 0x00, 0x00, 0x80},
     {0x24, 0x01, 0x00, 0x00, 0x80},
     nullptr},
    {"RefN_ColumnWrapsAt256",
     true,
     0,
     0,
     {0x2C, 0x00, 0x00, 0xFF, 0x40},
     {0x24, 0x00, 0x00, 0xFF, 0x40},
     nullptr},
    {"RefN_ColumnWrapsPastLast",
     true,
     255,
     0,
     {0x2C, 0x00, 0x00, 0x02, 0x40},
     {0x24, 0x00, 0x00, 0x01, 0x40},
     nullptr},
    {"RefN_AbsolutePartsKept",
     true,
     9,
     9,
     {0x2C, 0x07, 0x00, 0x03, 0x00},
     {0x24, 0x07, 0x00, 0x03, 0x00},
     nullptr},
    {"RefN_RowOnlyRelative",
     true,
     9,
     9,
     {0x2C, 0xFE, 0xFF, 0x03, 0x80},
     {0x24, 0x07, 0x00, 0x03, 0x80},
     nullptr},
    {"RefN_ValueClass", true, 1, 1, {0x4C, 0x00, 0x00, 0x00, 0xC0}, {0x44, 0x01, 0x00, 0x01, 0xC0}, nullptr},
    {"RefN_ArrayClass", true, 1, 1, {0x6C, 0x00, 0x00, 0x00, 0xC0}, {0x64, 0x01, 0x00, 0x01, 0xC0}, nullptr},
    {"AreaN_BothCorners",
     true,
     3,
     4,
     {0x2D, 0x00, 0x00, 0x02, 0x00, 0xFF, 0xC0, 0x01, 0xC0},
     {0x25, 0x04, 0x00, 0x06, 0x00, 0x02, 0xC0, 0x04, 0xC0},
     nullptr},
    {"AreaN_MixedCorners",
     true,
     3,
     4,
     {0x4D, 0x00, 0x00, 0x09, 0x00, 0xFF, 0x40, 0x07, 0x00},
     {0x45, 0x00, 0x00, 0x09, 0x00, 0x02, 0x40, 0x07, 0x00},
     nullptr},
    {"Ref3dPassedOver", true, 3, 4, Cat({0x3A, 0, 0, 0x01, 0x00, 0x01, 0xC0}, kTailRefN),
     Cat({0x3A, 0, 0, 0x01, 0x00, 0x01, 0xC0}, TailRef(3, 4)), nullptr},
    {"AbsoluteRefPassedOver", true, 3, 4, Cat({0x24, 0x01, 0x00, 0x01, 0xC0}, kTailRefN),
     Cat({0x24, 0x01, 0x00, 0x01, 0xC0}, TailRef(3, 4)), nullptr},
    // BIFF5: flags in the row word above a 14-bit row; a column byte.
    {"BIFF5_RefN", false, 5, 10, {0x2C, 0x01, 0xC0, 0xFF}, {0x24, 0x0B, 0xC0, 0x04}, nullptr},
    {"BIFF5_RefN_RowUp", false, 5, 10, {0x2C, 0xFF, 0xBF, 0x07}, {0x24, 0x09, 0x80, 0x07}, nullptr},
    {"BIFF5_RefN_RowWrapsAt16384", false, 0, 0, {0x2C, 0xFF, 0xBF, 0x00}, {0x24, 0xFF, 0xBF, 0x00}, nullptr},
    {"BIFF5_AreaN",
     false,
     2,
     3,
     {0x2D, 0x00, 0xC0, 0x01, 0xC0, 0xFF, 0x01},
     {0x25, 0x03, 0xC0, 0x04, 0xC0, 0x01, 0x03},
     nullptr},
    // Token lengths: each token is followed by a relative reference that must
    // be found and rewritten.
    {"Operators", true, 3, 4, Cat({0x03, 0x15, 0x16}, kTailRefN), Cat({0x03, 0x15, 0x16}, TailRef(3, 4)),
     nullptr},
    {"String8", true, 3, 4, Cat({0x17, 0x02, 0x00, 0x2C, 0x2D}, kTailRefN),
     Cat({0x17, 0x02, 0x00, 0x2C, 0x2D}, TailRef(3, 4)), nullptr},
    {"String16", true, 3, 4, Cat({0x17, 0x01, 0x01, 0x2C, 0x00}, kTailRefN),
     Cat({0x17, 0x01, 0x01, 0x2C, 0x00}, TailRef(3, 4)), nullptr},
    {"AttrChoose", true, 3, 4, Cat({0x19, 0x04, 0x01, 0x00, 0xAA, 0xAA, 0xBB, 0xBB}, kTailRefN),
     Cat({0x19, 0x04, 0x01, 0x00, 0xAA, 0xAA, 0xBB, 0xBB}, TailRef(3, 4)), nullptr},
    {"AttrSum", true, 3, 4, Cat({0x19, 0x10, 0x00, 0x00}, kTailRefN),
     Cat({0x19, 0x10, 0x00, 0x00}, TailRef(3, 4)), nullptr},
    {"NumberAndFunc", true, 3, 4, Cat({0x1F, 1, 2, 3, 4, 5, 6, 7, 8, 0x41, 0x2C, 0x00}, kTailRefN),
     Cat({0x1F, 1, 2, 3, 4, 5, 6, 7, 8, 0x41, 0x2C, 0x00}, TailRef(3, 4)), nullptr},
    // Memory tokens with the lengths of [MS-XLS]: the unused bytes are not a
    // length (they hold 0x2C here, a trap for a walk that reads them).
    {"MemArea", true, 3, 4, Cat({0x26, 0x2C, 0x2C, 0x2C, 0x2C, 0x05, 0x00}, kTailRefN),
     Cat({0x26, 0x2C, 0x2C, 0x2C, 0x2C, 0x05, 0x00}, TailRef(3, 4)), nullptr},
    {"MemErr", true, 3, 4, Cat({0x47, 0x17, 0x2C, 0x2C, 0x2C, 0x05, 0x00}, kTailRefN),
     Cat({0x47, 0x17, 0x2C, 0x2C, 0x2C, 0x05, 0x00}, TailRef(3, 4)), nullptr},
    {"MemNoMem", true, 3, 4, Cat({0x68, 0x2C, 0x2C, 0x2C, 0x2C, 0x05, 0x00}, kTailRefN),
     Cat({0x68, 0x2C, 0x2C, 0x2C, 0x2C, 0x05, 0x00}, TailRef(3, 4)), nullptr},
    {"MemFunc", true, 3, 4, Cat({0x29, 0x05, 0x00}, kTailRefN), Cat({0x29, 0x05, 0x00}, TailRef(3, 4)),
     nullptr},
    {"MemAreaN", true, 3, 4, Cat({0x4E, 0x05, 0x00}, kTailRefN), Cat({0x4E, 0x05, 0x00}, TailRef(3, 4)),
     nullptr},
    {"MemNoMemN", true, 3, 4, Cat({0x6F, 0x05, 0x00}, kTailRefN), Cat({0x6F, 0x05, 0x00}, TailRef(3, 4)),
     nullptr},
    {"BIFF5_MemArea", false, 3, 4, Cat({0x26, 0x2C, 0x2C, 0x2C, 0x2C, 0x04, 0x00}, {0x2C, 0x01, 0xC0, 0x01}),
     Cat({0x26, 0x2C, 0x2C, 0x2C, 0x2C, 0x04, 0x00}, {0x24, 0x05, 0xC0, 0x04}), nullptr},
    // Faults.
    {"UnknownElfToken", true, 0, 0, {0x18, 0x01}, {}, "Unknown ptg[18] in Shared Formula"},
    {"UnknownExp", true, 0, 0, {0x01, 0, 0, 0, 0}, {}, "Unknown ptg[01] in Shared Formula"},
    {"UnknownHighId", true, 0, 0, {0x80}, {}, "Unknown ptg[80] in Shared Formula"},
    {"TruncatedRefN", true, 0, 0, {0x2C, 0x01, 0x00}, {}, "Truncated ptg[2C] in Shared Formula"},
    {"TruncatedAreaN", true, 0, 0, {0x6D, 0, 0, 0, 0, 0, 0, 0}, {}, "Truncated ptg[6D] in Shared Formula"},
    {"TruncatedNumber", true, 0, 0, {0x1F, 0, 0}, {}, "Truncated ptg[1F] in Shared Formula"},
    {"TruncatedString", true, 0, 0, {0x17, 0x09, 0x01, 'a', 0}, {}, "Truncated ptg[17] in Shared Formula"},
    {"TruncatedStringHeader", true, 0, 0, {0x17, 0x01}, {}, "Truncated ptg[17] in Shared Formula"},
    {"TruncatedChoose",
     true,
     0,
     0,
     {0x19, 0x04, 0xFF, 0xFF, 0, 0},
     {},
     "Truncated ptg[19] in Shared Formula"},
    {"TruncatedMemArea", true, 0, 0, {0x26, 0, 0, 0, 0, 0}, {}, "Truncated ptg[26] in Shared Formula"},
};

// Each case's Name becomes its test name, so a failure reports the case rather than its bytes.
INSTANTIATE_TEST_SUITE_P(Table, ExpandSharedFormulaTest, testing::ValuesIn(kExpandCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Only that the fault is raised is checked, not what ptgs holds afterwards.
TEST(ExpandSharedFormulaTest, PartialRewriteStopsAtTheFault) {
  // Tokens before the fault are already rewritten; the caller drops the
  // formula as the read fails, so no half-done formula reaches a cell.
  TBytes ptgs = Cat(kTailRefN, {0x18});
  EXPECT_THROW(ExpandSharedFormula(true, ptgs, 0, 0), Exception);
}

// ---- Random input ----------------------------------------------------------

// Random bytes and counts into every decoder: each either answers within the
// bytes it was given or raises Exception. Run under the sanitizers, this is
// the check that no decoder reads or writes out of bounds.
TEST(BIFFUtilsRandomTest, DecodersStayInBounds) {
  // A fixed seed makes every run feed the same inputs, so a failure can be repeated.
  std::mt19937 rng(20240521);
  auto byte = [&] { return static_cast<uint8_t>(rng() & 0xFF); };
  for (int round = 0; round < 20000; ++round) {
    // Buffers of 0 to 23 bytes; the counts below range from -3 to 26, so they fall both inside and
    // past the end.
    TBytes data(rng() % 24);
    for (auto& b : data)
      b = byte();
    // Counts around the buffer size, and a few wild ones.
    const int32_t count =
        (rng() % 8 == 0) ? static_cast<int32_t>(rng()) : static_cast<int32_t>(rng() % 30) - 3;
    const std::span<const uint8_t> view(data);
    // Only Exception counts as an allowed refusal; any other exception, or a sanitizer report,
    // fails the test.
    auto guarded = [](auto&& f) {
      try {
        f();
      } catch (const Exception&) {
      }
    };
    // A decoder that stays within its bytes cannot produce more characters than bytes, or, for
    // UTF-16, more than half as many.
    guarded([&] { EXPECT_LE(ReadStringWithOption(view, count).size(), view.size()); });
    guarded([&] { EXPECT_LE(Read8BitString(view, count).size(), view.size()); });
    guarded([&] { EXPECT_LE(ReadRawString(view, count, static_cast<uint16_t>(rng())).size(), view.size()); });
    guarded([&] { EXPECT_LE(RawStringOfStored(view, count).size(), view.size()); });
    guarded([&] { EXPECT_LE(ReadUTF16WithEndMark(view, count).size(), view.size() / 2); });
    // RawStringToText and RawStringCharCount run unguarded: they must answer without throwing for
    // any bytes and code page.
    EXPECT_LE(RawStringToText(view, static_cast<uint16_t>(rng())).size(), view.size());
    EXPECT_GE(RawStringCharCount(view), 0);
    // The expansion gets its own copy, so its size can be compared afterwards with the untouched
    // data.
    TBytes ptgs = data;
    guarded([&] {
      ExpandSharedFormula(rng() & 1, ptgs, static_cast<int32_t>(rng()), static_cast<int32_t>(rng()));
    });
    // Rewriting replaces tokens with ones of the same length, so the size must hold even when the
    // walk throws midway.
    EXPECT_EQ(ptgs.size(), data.size()) << "expansion never changes the size";
  }
}

// Three sources per round: any RK decoded and encoded again, any 64-bit pattern as a double, and
// hundredths near where multiplying by 100 rounds.
TEST(BIFFUtilsRandomTest, RKRoundTripsBitForBit) {
  std::mt19937_64 rng(77);
  for (int i = 0; i < 200000; ++i) {
    // An RK value read from a file: when the number has an RK form it is
    // exact; without the x 100 bit it always has one.
    const auto rk = static_cast<uint32_t>(rng());
    const double d = RKToDouble(rk);
    uint32_t again = 0;
    if (DoubleToRK(d, again)) {
      ASSERT_EQ(Bits(RKToDouble(again)), Bits(d)) << std::hex << rk;
    } else {
      // Only an RK with the divide-by-100 bit may fail to encode again; one without it always has
      // an exact form.
      ASSERT_TRUE(rk & 1) << std::hex << rk;
    }
    // Any double: an RK form, when given, is exact.
    const double v = std::bit_cast<double>(rng());
    if (DoubleToRK(v, again)) {
      ASSERT_EQ(Bits(RKToDouble(again)), Bits(v)) << v;
    }
    // Hundredths, where x 100 rounding bites.
    const double h =
        static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / 100 + 1e-16 * (i % 3);
    // The 1e-16 and 2e-16 offsets make neighbours of exact hundredths. Such a value must either be
    // refused or come back bit for bit, never as the nearby hundredth.
    if (DoubleToRK(h, again)) {
      ASSERT_EQ(Bits(RKToDouble(again)), Bits(h)) << h;
    }
  }
}

} // namespace
