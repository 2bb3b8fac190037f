#pragma once
// TXwColor, a colour of the workbook model (automatic, palette index, RGB or
// theme colour with a tint), and its conversions.
//
// Two byte orders are in use and every routine says which it takes or gives:
//  - the RGB form 0x00RRGGBB: OrigRGB of an RGB colour, the argument of
//    MakeRGBColor/SetRGBColor and the result of XwColorToOrigRGB;
//  - the Windows form 0x00BBGGRR: palette and theme tables, ARGB of indexed
//    and theme colours, the result of XwColorToRGB.

#include "workbook/Palette.h"

#include <array>
#include <cstdint>

namespace tallyra {

enum class TXwColorType : uint8_t { exctAuto, exctIndexed, exctRgb, exctTheme, exctUnassigned };

// A BIFF8 colour index (icv).
enum class TXwIndexColor : uint8_t {
  xc0,
  xc1,
  xc2,
  xc3,
  xc4,
  xc5,
  xc6,
  xc7,
  xcBlack,
  xcWhite,
  xcRed,
  xcBrightGreen,
  xcBlue,
  xcYellow,
  xcPink,
  xcTurquoise,
  xcDarkRed,
  xcGreen,
  xcDarkBlue,
  xcBrownGreen,
  xcViolet,
  xcBlueGreen,
  xcGray25,
  xcGray50,
  xc24,
  xc25,
  xc26,
  xc27,
  xc28,
  xc29,
  xc30,
  xc31,
  xc32,
  xc33,
  xc34,
  xc35,
  xc36,
  xc37,
  xc38,
  xc39,
  xcSky,
  xcPaleTurquois,
  xcPaleGreen,
  xcLightYellow,
  xcPaleSky,
  xcRose,
  xcLilac,
  xcLightBrown,
  xcDarkSky,
  xcDarkTurquois,
  xcGrass,
  xcGold,
  xcLightOrange,
  xcOrange,
  xcDarkBlueGray,
  xcGray40,
  xcDarkGreenGray,
  xcEmerald,
  xcDarkGreen,
  xcOlive,
  xcBrown,
  xcCherry,
  xcIndigo,
  xcGray80,
  xcAutomatic
};
static_assert(static_cast<int>(TXwIndexColor::xcAutomatic) == 64);

enum class TXwClrSchemeColor : uint8_t {
  cscLt1,
  cscDk1,
  cscLt2,
  cscDk2,
  cscAccent1,
  cscAccent2,
  cscAccent3,
  cscAccent4,
  cscAccent5,
  cscAccent6,
  cscHLink,
  cscFolHLink,
  cscExtList
};

// The theme colour table, Windows form, indexed by TXwClrSchemeColor.
inline constexpr std::array<uint32_t, 13> KThemeColorTable = [] {
  using detail::Win;
  return std::array<uint32_t, 13>{Win(0xFFFFFF), Win(0x000000), Win(0xEEECE1), Win(0x1F497D), Win(0x4F81BD),
                                  Win(0xC0504D), Win(0x9BBB59), Win(0x8064A2), Win(0x4BACC6), Win(0xF79646),
                                  Win(0x0000FF), Win(0x800080), Win(0x7F7F7F)};
}();

// Only the field that ColorType names is meaningful; the others stay 0.
struct TXwColor {
  uint32_t ARGB = 0; // as the constructor stored it (see the Make/Set routines)
  double Tint = 0;   // theme colours only: -1 (darker) .. 1 (lighter)
  TXwColorType ColorType = TXwColorType::exctAuto;
  bool Auto = false;
  TXwIndexColor Indexed = TXwIndexColor::xc0;
  uint32_t OrigRGB = 0;
  TXwClrSchemeColor Theme = TXwClrSchemeColor::cscLt1;
};

// Indexes 0..64 keep their value and take ARGB from the palette; any other
// index is automatic (64) with ARGB 0xF0000000.
TXwColor MakeIndexedColor(int32_t AIndex, const TXwPalette& APalette);
TXwColor IndexColorToXwColor(TXwIndexColor AValue, const TXwPalette& APalette);
// ARGB in RGB form, stored unchanged as OrigRGB and ARGB.
TXwColor MakeRGBColor(uint32_t ARGB);
void SetRGBColor(uint32_t ARGB, TXwColor& AColor);
// ARGB := the theme table entry; ATint clamped to -1..1.
void SetThemeColor(TXwColor& AColor, TXwClrSchemeColor ATheme, double ATint);

// The colour in Windows form: 0 for automatic and unassigned colours, the
// palette entry of an indexed colour, the theme entry lightened or darkened
// by its tint.
uint32_t XwColorToRGB(const TXwColor& AColor, const TXwPalette& APalette);
// XwColorToRGB in RGB form.
uint32_t XwColorToOrigRGB(const TXwColor& AColor, const TXwPalette& APalette);

// Same type and value; two unassigned colours are never the same.
bool SameXwColor(const TXwColor& A, const TXwColor& B);
// An RGB colour whose OrigRGB is ARGB (RGB form).
bool SameXwColorRGB(const TXwColor& AColor, uint32_t ARGB);
bool XwColorIsIndexed(const TXwColor& AColor);
uint32_t XwColorHash(const TXwColor& AColor);

// Hue, lightness and saturation, each 0..255, of a Windows-form colour, in
// the integer arithmetic tints have always been computed with.
void RGBToHSL(uint32_t AColor, uint8_t& AH, uint8_t& AL, uint8_t& AS);
uint32_t HSLToRGB(uint8_t AH, uint8_t AL, uint8_t AS);

} // namespace tallyra
