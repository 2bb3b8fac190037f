#include "workbook/Color.h"
#include "workbook/Exception.h"
#include "workbook/XLSTypes.h"

#include <gtest/gtest.h>

using namespace tallyra;

namespace {

TEST(DefaultColorTable, FixedColoursPaletteAndSystemSlots) {
  const auto& t = KDefaultColorTable;
  // Windows form: red in the low byte.
  const uint32_t fixed[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(t[i], fixed[i]) << i;
    EXPECT_EQ(t[i + 8], fixed[i]) << i + 8; // the default palette repeats them
  }
  EXPECT_EQ(t[16], 0x000080u); // dark red
  EXPECT_EQ(t[22], 0xC0C0C0u);
  EXPECT_EQ(t[23], 0x808080u);
  EXPECT_EQ(t[40], 0xFFCC00u); // sky: RGB 00CCFF
  EXPECT_EQ(t[53], 0x0066FFu); // orange: RGB FF6600
  EXPECT_EQ(t[63], 0x333333u);
  EXPECT_EQ(t[64], 0x0F000000u);
  EXPECT_EQ(t[65], 0x0F000000u);
}

TEST(Palette, EachWorkbookHasItsOwn) {
  TXwPalette report, da;
  EXPECT_TRUE(report.IsDefault());
  report.SetColor(10, 0x123456);
  EXPECT_FALSE(report.IsDefault());
  EXPECT_EQ(da.Color(10), 0x0000FFu); // the other workbook keeps its colours
  EXPECT_EQ(XwColorToRGB(MakeIndexedColor(10, report), report), 0x123456u);
  EXPECT_EQ(XwColorToRGB(MakeIndexedColor(10, da), da), 0x0000FFu);
  // Entries 0..7 do not go into a PALETTE record, so they do not count.
  TXwPalette fixedOnly;
  fixedOnly.SetColor(3, 1);
  EXPECT_TRUE(fixedOnly.IsDefault());
  fixedOnly.SetColor(65, 1);
  EXPECT_FALSE(fixedOnly.IsDefault());
  report.Reset();
  EXPECT_TRUE(report.IsDefault());
  EXPECT_THROW(report.Color(66), Exception);
  EXPECT_THROW(report.SetColor(-1, 0), Exception);
}

TEST(Colors, ByteOrders) {
  const TXwPalette pal;
  const TXwColor red = MakeRGBColor(0xFF0000);
  EXPECT_EQ(red.ARGB, 0xFF0000u);
  EXPECT_EQ(red.OrigRGB, 0xFF0000u);
  EXPECT_EQ(XwColorToRGB(red, pal), 0x0000FFu);
  EXPECT_EQ(XwColorToOrigRGB(red, pal), 0xFF0000u);
  // Only the low 24 bits of an RGB value count.
  EXPECT_EQ(XwColorToRGB(MakeRGBColor(0xAB123456), pal), 0x563412u);
  EXPECT_TRUE(SameXwColorRGB(red, 0xFF0000));
  EXPECT_FALSE(SameXwColorRGB(red, 0x0000FF));

  TXwColor c = MakeIndexedColor(10, pal);
  EXPECT_EQ(c.ARGB, 0x0000FFu); // palette entry, Windows form
  EXPECT_EQ(XwColorToRGB(c, pal), 0x0000FFu);
  EXPECT_EQ(XwColorToOrigRGB(c, pal), 0xFF0000u);
  EXPECT_TRUE(XwColorIsIndexed(c));

  for (int bad : {65, -1, 255}) {
    c = MakeIndexedColor(bad, pal);
    EXPECT_EQ(c.Indexed, TXwIndexColor::xcAutomatic);
    EXPECT_EQ(c.ARGB, 0xF0000000u);
  }
  EXPECT_EQ(XwColorToRGB(MakeIndexedColor(64, pal), pal), 0x0F000000u);
  EXPECT_EQ(XwColorToOrigRGB(MakeIndexedColor(64, pal), pal), 0x0F000000u);
  EXPECT_EQ(IndexColorToXwColor(TXwIndexColor::xcGray80, pal).ARGB, 0x333333u);

  TXwColor damaged;
  damaged.ColorType = TXwColorType::exctIndexed;
  damaged.Indexed = static_cast<TXwIndexColor>(200);
  EXPECT_EQ(XwColorToRGB(damaged, pal), 0u);
  EXPECT_EQ(XwColorToRGB(TXwColor{}, pal), 0u); // automatic
}

TEST(Colors, ThemeTints) {
  const TXwPalette pal;
  TXwColor c;
  SetThemeColor(c, TXwClrSchemeColor::cscAccent1, 0);
  EXPECT_EQ(c.ARGB, 0xBD814Fu);
  EXPECT_EQ(XwColorToRGB(c, pal), 0xBD814Fu);
  EXPECT_EQ(XwColorToOrigRGB(c, pal), 0x4F81BDu);

  SetThemeColor(c, TXwClrSchemeColor::cscDk1, -0.5);
  EXPECT_EQ(XwColorToRGB(c, pal), 0u); // black stays black when darkened
  SetThemeColor(c, TXwClrSchemeColor::cscDk1, 0.5);
  EXPECT_EQ(XwColorToRGB(c, pal), 0x808080u); // L = round(127.5) = 128
  SetThemeColor(c, TXwClrSchemeColor::cscDk1, 1.0);
  EXPECT_EQ(XwColorToRGB(c, pal), 0xFFFFFFu);
  SetThemeColor(c, TXwClrSchemeColor::cscLt1, 7.0);
  EXPECT_EQ(c.Tint, 1.0); // clamped

  // A saturated colour keeps its hue through a tint: lightened blue.
  SetThemeColor(c, TXwClrSchemeColor::cscHLink, 0.5);
  EXPECT_EQ(XwColorToOrigRGB(c, pal), 0x7E7EFFu); // H 170, L 127 -> 191
  // A tint from outside the constructors (NaN, out of range) stays harmless.
  c.Tint = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(XwColorToRGB(c, pal), KThemeColorTable[10]);
  c.Tint = -40;
  EXPECT_EQ(XwColorToRGB(c, pal), 0u);
}

TEST(Colors, HslRoundTripsPrimaries) {
  struct TCase {
    uint32_t Win;
    uint8_t H, L, S;
  };
  const TCase cases[] = {
      {0x0000FF, 0, 127, 255},   // red
      {0x00FF00, 85, 127, 255},  // green
      {0xFF0000, 170, 127, 255}, // blue
      {0x808080, 0, 128, 0},     // grey
      {0xFF00FF, 214, 127, 255}, // magenta: hue -42 wraps round
  };
  for (const TCase& c : cases) {
    uint8_t h = 1, l = 1, s = 1;
    RGBToHSL(c.Win, h, l, s);
    EXPECT_EQ(h, c.H) << std::hex << c.Win;
    EXPECT_EQ(l, c.L) << std::hex << c.Win;
    EXPECT_EQ(s, c.S) << std::hex << c.Win;
  }
  EXPECT_EQ(HSLToRGB(0, 128, 0), 0x808080u);
  EXPECT_EQ(HSLToRGB(0, 127, 255), 0x0101FDu); // integer steps, not exact red
  // Every lightness and saturation of every hue stays in range.
  for (int h = 0; h < 256; h += 5)
    for (int l = 0; l < 256; l += 3)
      for (int s = 0; s < 256; s += 17)
        EXPECT_EQ(HSLToRGB(uint8_t(h), uint8_t(l), uint8_t(s)) & 0xFF000000u, 0u);
}

TEST(Colors, SamenessAndHash) {
  const TXwPalette pal;
  TXwColor unassigned;
  unassigned.ColorType = TXwColorType::exctUnassigned;
  EXPECT_FALSE(SameXwColor(unassigned, unassigned));
  EXPECT_TRUE(SameXwColor(TXwColor{}, TXwColor{}));
  EXPECT_TRUE(SameXwColor(MakeIndexedColor(10, pal), MakeIndexedColor(10, pal)));
  EXPECT_FALSE(SameXwColor(MakeIndexedColor(10, pal), MakeRGBColor(0xFF0000)));
  TXwColor a, b;
  SetThemeColor(a, TXwClrSchemeColor::cscAccent2, 0.25);
  SetThemeColor(b, TXwClrSchemeColor::cscAccent2, 0.25 + 0.00005);
  EXPECT_TRUE(SameXwColor(a, b));
  SetThemeColor(b, TXwClrSchemeColor::cscAccent2, 0.2502);
  EXPECT_FALSE(SameXwColor(a, b));

  EXPECT_EQ(XwColorHash(TXwColor{}), 1u);
  EXPECT_EQ(XwColorHash(MakeIndexedColor(10, pal)), 1u + 10u);
  EXPECT_EQ(XwColorHash(MakeRGBColor(0x123456)), 2u + 0x123456u);
  EXPECT_EQ(XwColorHash(a), 3u + 5u + 2500u);
  SetThemeColor(a, TXwClrSchemeColor::cscLt1, -0.00005); // rounds half to even: 0
  EXPECT_EQ(XwColorHash(a), 3u);
  EXPECT_EQ(XwColorHash(unassigned), 4u);
}

TEST(CellErrors, TextsBothWays) {
  EXPECT_EQ(ErrorTextToCellError(u"#DIV/0!"), TXwCellError::errDiv0);
  EXPECT_EQ(ErrorTextToCellError(u"#GETTING_DATA"), TXwCellError::errGettingData);
  EXPECT_EQ(ErrorTextToCellError(u"#n/a"), TXwCellError::errUnknown);
  EXPECT_EQ(CellErrorToErrorText(TXwCellError::errNA), u"#N/A");
  EXPECT_EQ(CellErrorToErrorText(static_cast<TXwCellError>(40)), u"_ERROR_ERROR_");
}

TEST(PtgToRefClass, MapsEveryClassToReference) {
  EXPECT_EQ(PtgToRefClass(0x24), 0x24); // tRef, class R
  EXPECT_EQ(PtgToRefClass(0x44), 0x24); // class V
  EXPECT_EQ(PtgToRefClass(0x64), 0x24); // class A
  EXPECT_EQ(PtgToRefClass(0x17), 0x17); // tStr has no class
  EXPECT_EQ(PtgToRefClass(0x80), 0x80);
  EXPECT_EQ(PtgToRefClass(0xFF), 0xFF);
}

} // namespace
