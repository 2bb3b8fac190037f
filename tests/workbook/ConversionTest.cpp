/*
 * Checks the workbook conversion helpers, mostly with tables of cases. The helpers cover splitting
 * the first line off UTF-16 text, converting between EMU and centimetres, rounding to decimal
 * places, parsing currency text, converting HSL to RGB, blending colours and encoding UTF-16 as
 * UTF-8. A failing row prints its input so the case can be found. Many rows pin edge behaviour:
 * how halves round, refusal of values outside the 32-bit EMU range, and outputs left untouched
 * when parsing fails.
 */
#include "workbook/Conversion.h"
#include "workbook/Exception.h"
#include "workbook/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tallyra;

namespace {

// SplitFirstLine works in place. The text keeps whatever follows the first line end, and the line
// output gets what came before it. With no line end, Found is false, the whole text becomes the
// line and the text is left empty.
TEST(SplitFirstLine, LineEndsAndWhatRemains) {
  struct TCase {
    std::u16string Text;
    bool Found;
    std::u16string Line, Rest;
  };
  const TCase cases[] = {
      {u"ab\r\ncd", true, u"ab", u"cd"},   // CR LF is one line end
      {u"ab\n\rcd", true, u"ab", u"\rcd"}, // LF CR is not
      {u"ab\rcd", true, u"ab", u"cd"},
      {u"ab\ncd\nef", true, u"ab", u"cd\nef"},
      {u"ab\r", true, u"ab", u""}, // CR at the very end
      {u"\r", true, u"", u""},
      {u"\n\n", true, u"", u"\n"},
      {u"ab", false, u"ab", u""},
      {u"", false, u"", u""},
  };
  for (const TCase& c : cases) {
    // The outputs start as "stale" and the opposite of the expected flag, so every row proves that
    // SplitFirstLine writes the line, the flag and the remaining text.
    std::u16string text = c.Text, line = u"stale";
    bool found = !c.Found;
    SplitFirstLine(text, found, line);
    EXPECT_EQ(found, c.Found) << testing::PrintToString(c.Text);
    EXPECT_EQ(line, c.Line) << testing::PrintToString(c.Text);
    EXPECT_EQ(text, c.Rest) << testing::PrintToString(c.Text);
  }
}

TEST(EmuConversion, CentimetresAndBack) {
  EXPECT_DOUBLE_EQ(EmuToCm(360000), 1.0);
  EXPECT_DOUBLE_EQ(EmuToCm(-180000), -0.5);
  EXPECT_EQ(CmToEmu(2.5), 900000);
  EXPECT_EQ(CmToEmu(-1.0), -360000);
  // 1.5 and 2.5 EMU: halves go to the even neighbour.
  EXPECT_EQ(CmToEmu(1.5 / 360000), 2);
  EXPECT_EQ(CmToEmu(2.5 / 360000), 2);
  // Converting INT32_MAX EMU to centimetres and back must land exactly on INT32_MAX, so the top
  // value itself is inside the accepted range.
  EXPECT_EQ(CmToEmu(EmuToCm(std::numeric_limits<int32_t>::max())), std::numeric_limits<int32_t>::max());
}

// 6000 cm is 6000 × 360000 = 2,160,000,000 EMU, which is above INT32_MAX (2,147,483,647). Both
// signs, NaN, infinity and 1e300 must throw Exception instead of yielding a wrapped integer.
TEST(EmuConversion, NoSilentWrapOutsideThe32BitRange) {
  for (double cm : {6000.0, -6000.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
    EXPECT_THROW(CmToEmu(cm), Exception) << cm;
}

// Negative Decimals round to tens and hundreds: 1250 at -2 is 12.5 hundreds, which rounds away
// from zero to 13, giving 1300. 1249.9 stays at 1200.
TEST(RoundToDecimals, HalvesAwayFromZero) {
  struct TCase {
    long double Value;
    int32_t Decimals;
    long double Expected;
  };
  const TCase cases[] = {
      {0.125L, 2, 0.13L},    {2.5L, 0, 3},       {-2.5L, 0, -3},      {1234, -2, 1200},
      {1250, -2, 1300},      {-1250, -2, -1300}, {1249.9L, -2, 1200}, {-0.125L, 2, -0.13L},
      {3.14159L, 3, 3.142L}, {2.4999L, 0, 2},    {0, 5, 0},           {7, 0, 7},
  };
  // Expected values such as 0.13L are not exact in binary, so both sides are narrowed to double
  // and compared with EXPECT_DOUBLE_EQ's tolerance of a few ULPs.
  for (const TCase& c : cases)
    EXPECT_DOUBLE_EQ(static_cast<double>(RoundToDecimals(c.Value, c.Decimals)),
                     static_cast<double>(c.Expected))
        << static_cast<double>(c.Value) << " to " << c.Decimals;
}

TEST(RoundToDecimals, ExtremeDecimalsStayFinite) {
  // More places than extended precision holds: the value is already round.
  EXPECT_EQ(RoundToDecimals(1.5L, 6000), 1.5L);
  // Even INT32_MAX decimal places must give back 1.5 unchanged, not an infinity or NaN.
  EXPECT_EQ(RoundToDecimals(1.5L, std::numeric_limits<int32_t>::max()), 1.5L);
  // More tens than it holds: nothing is left.
  EXPECT_EQ(RoundToDecimals(1234.0L, -6000), 0.0L);
  EXPECT_EQ(RoundToDecimals(1234.0L, std::numeric_limits<int32_t>::min()), 0.0L);
  // NaN and infinity pass through unchanged, whatever the number of places.
  EXPECT_TRUE(std::isnan(RoundToDecimals(std::nanl(""), -6000)));
  EXPECT_TRUE(std::isinf(RoundToDecimals(std::numeric_limits<long double>::infinity(), 2)));
}

// From the rows, CurrencyFormat puts the symbol as follows: 0 before the amount, 1 after it, 2
// before it with a space, 3 after it with a space. Surrounding blanks are allowed and the sign may
// follow a leading symbol. A comma is not the decimal separator under the invariant settings.
TEST(TryCurrencyTextToFloat, SymbolBeforeOrAfterTheAmount) {
  struct TCase {
    uint8_t Format;
    std::u16string_view Text;
    bool Ok;
    double Value;
  };
  const TCase cases[] = {
      {0, u"  $12.50\t", true, 12.5}, {0, u"$-3", true, -3},      {0, u"12.50", false, 0},
      {0, u"12.50$", false, 0},       {0, u"$", false, 0},        {0, u"$12,50", false, 0},
      {2, u"$ 7.25", true, 7.25},     {1, u"12.50$", true, 12.5}, {1, u"$12.50", false, 0},
      {3, u"7.25 $", true, 7.25},     {1, u"", false, 0},
  };
  for (const TCase& c : cases) {
    // The settings are rebuilt for every row, so one row's CurrencyFormat cannot leak into the
    // next.
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.CurrencyString = u"$";
    fs.CurrencyFormat = c.Format;
    // -99 is a sentinel: on failure the parser must leave the output exactly as it was.
    double v = -99;
    EXPECT_EQ(TryCurrencyTextToFloat(c.Text, v, fs), c.Ok) << testing::PrintToString(c.Text);
    EXPECT_EQ(v, c.Ok ? c.Value : -99) << testing::PrintToString(c.Text); // untouched on failure
  }
}

TEST(TryCurrencyTextToFloat, LocaleSeparatorAndMultiCharacterSymbol) {
  // German settings use a comma as decimal separator, and format 3 expects the symbol after the
  // amount with a space. The whole multi-character symbol must match, so "EU" is rejected.
  TFormatSettings fs = TFormatSettings::German();
  fs.CurrencyString = u"EUR";
  fs.CurrencyFormat = 3;
  double v = 0;
  EXPECT_TRUE(TryCurrencyTextToFloat(u"12,5 EUR", v, fs));
  EXPECT_EQ(v, 12.5);
  EXPECT_FALSE(TryCurrencyTextToFloat(u"12,5 EU", v, fs));
  // An empty currency string matches any amount.
  fs.CurrencyString.clear();
  EXPECT_TRUE(TryCurrencyTextToFloat(u" 3,25 ", v, fs));
  EXPECT_EQ(v, 3.25);
}

// H, S and L each run on a 0..255 scale, so hue 85 is a third of a turn (green) and 170 is two
// thirds (blue). Full saturation at L 128 gives 0xFF0101 rather than 0xFF0000, which pins the
// exact rounding.
TEST(HSLToRGBValue, KnownColours) {
  struct TCase {
    uint32_t H, S, L, Rgb;
  };
  const TCase cases[] = {
      {0, 0, 0, 0x000000},     {0, 0, 255, 0xFFFFFF},     {0, 0, 128, 0x808080},
      {0, 255, 128, 0xFF0101}, {85, 255, 128, 0x01FF01},  {170, 255, 128, 0x0101FF},
      {0, 255, 255, 0xFFFFFF}, {255, 255, 128, 0xFF0101}, // a full turn is red again
      {0, 255, 64, 0x800000},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(HSLToRGBValue(c.H, c.S, c.L), c.Rgb) << c.H << "," << c.S << "," << c.L;
    // The packed form holds H in bits 16–23, S in bits 8–15 and L in bits 0–7, and it must give
    // the same colour as the three-argument call.
    EXPECT_EQ(HSLColorToRGB(c.H << 16 | c.S << 8 | c.L), c.Rgb);
  }
  // Components beyond the byte scale count as its top.
  EXPECT_EQ(HSLToRGBValue(1000, 1000, 1000), 0xFFFFFFu);
  // Only the low three bytes of a packed value count.
  EXPECT_EQ(HSLColorToRGB(0xFF000080), 0x808080u);
}

TEST(BlendColors, EachByteOnItsOwn) {
  EXPECT_EQ(BlendColors(0x000000, 0xFFFFFF, 0.5), 0x808080u); // 127.5 to the even 128
  EXPECT_EQ(BlendColors(0x123456, 0xABCDEF, 0), 0x123456u);
  EXPECT_EQ(BlendColors(0x123456, 0xABCDEF, 1), 0xABCDEFu);
  EXPECT_EQ(BlendColors(0x0000FF, 0x000000, 0.5), 0x000080u); // 127.5 to 128
  EXPECT_EQ(BlendColors(0x000003, 0x000000, 0.5), 0x000002u); // 1.5 to 2
  EXPECT_EQ(BlendColors(0x000005, 0x000000, 0.5), 0x000002u); // 2.5 to 2
  // Each byte is mixed separately. Red is 255 × 0.75 = 191.25, rounding to 191 (0xBF). Green is
  // 255 × 0.25 = 63.75, rounding to 64 (0x40).
  EXPECT_EQ(BlendColors(0xFF0000, 0x00FF00, 0.25), 0xBF4000u);
  // Factors outside 0..1 are not clamped: the blue byte carries into green.
  EXPECT_EQ(BlendColors(0x000000, 0x000080, 2), 0x000100u);
  // A non-finite or huge factor must raise Exception rather than produce an arbitrary colour.
  for (double f : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
    EXPECT_THROW(BlendColors(0, 0xFFFFFF, f), Exception) << f;
}

TEST(TextToUTF8, EncodesAllPlanes) {
  // out starts non-empty, so the test proves the encoder replaces its contents rather than
  // appending. The empty call also clears it.
  std::string out = "stale";
  TextToUTF8(u"a\u00e9\u20ac\U0001F600", out);
  // U+00E9 takes two UTF-8 bytes, U+20AC three, and U+1F600 (a surrogate pair in UTF-16) four, so
  // the test covers every UTF-8 length.
  EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  TextToUTF8(u"", out);
  EXPECT_EQ(out, "");
}

} // namespace
