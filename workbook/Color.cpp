/*
 * Builds TXwColor values of each kind and turns them into a Windows-form number, and compares and
 * hashes them by the field that their ColorType names. Indexed colours take their number from the
 * palette handed in, and theme colours take theirs from KThemeColorTable. A theme colour with a
 * tint goes through the integer pair RGBToHSL/HSLToRGB, and only its lightness is changed. RGB
 * colours keep their RGB-form value in OrigRGB, and SwapRB turns it into Windows form. Nothing
 * here keeps state between calls.
 */
#include "workbook/Color.h"

#include "workbook/Utils.h"

#include <algorithm>
#include <cmath>

namespace tallyra {

namespace {

// Drops the top byte before handing the value to detail::Win. XwColorToRGB uses it to turn an
// RGB-form OrigRGB into Windows form, and XwColorToOrigRGB uses it to turn the result back.
constexpr uint32_t SwapRB(uint32_t AColor) { return detail::Win(AColor & 0xFFFFFF); }

// A theme value past the 13-entry table (13 or more) gives 0 instead of reading outside it.
uint32_t ThemeEntry(TXwClrSchemeColor ATheme) {
  const auto i = static_cast<size_t>(ATheme);
  return i < KThemeColorTable.size() ? KThemeColorTable[i] : 0;
}

// Round half to even, as tints have always been rounded.
int32_t RoundEven(double AValue) { return static_cast<int32_t>(std::nearbyint(AValue)); }

// A tint from outside (not made by SetThemeColor) may be anything; keep it in
// -1..1 so the lightness stays a byte, and treat NaN as no tint.
double SaneTint(double ATint) { return std::isnan(ATint) ? 0.0 : ClampDouble(ATint, -1.0, 1.0); }

} // namespace

TXwColor MakeIndexedColor(int32_t AIndex, const TXwPalette& APalette) {
  TXwColor c;
  c.ColorType = TXwColorType::exctIndexed;
  // Index 64 (automatic) still reads its palette entry; 65 or -1 become automatic with ARGB
  // 0xF0000000 and never touch the palette.
  if (AIndex >= 0 && AIndex <= static_cast<int32_t>(TXwIndexColor::xcAutomatic)) {
    c.Indexed = static_cast<TXwIndexColor>(AIndex);
    c.ARGB = APalette.Color(AIndex);
  } else {
    c.Indexed = TXwIndexColor::xcAutomatic;
    c.ARGB = 0xF0000000u;
  }
  return c;
}

TXwColor IndexColorToXwColor(TXwIndexColor AValue, const TXwPalette& APalette) {
  return MakeIndexedColor(static_cast<int32_t>(AValue), APalette);
}

TXwColor MakeRGBColor(uint32_t ARGB) {
  TXwColor c;
  SetRGBColor(ARGB, c);
  return c;
}

void SetRGBColor(uint32_t ARGB, TXwColor& AColor) {
  AColor.ColorType = TXwColorType::exctRgb;
  AColor.OrigRGB = ARGB;
  AColor.ARGB = ARGB;
  AColor.Tint = 0;
}

void SetThemeColor(TXwColor& AColor, TXwClrSchemeColor ATheme, double ATint) {
  AColor.ColorType = TXwColorType::exctTheme;
  AColor.Theme = ATheme;
  AColor.ARGB = ThemeEntry(ATheme);
  // Tint is a public field and can still be set to anything later, so XwColorToRGB passes it
  // through SaneTint again.
  AColor.Tint = ClampDouble(ATint, -1.0, 1.0);
}

uint32_t XwColorToRGB(const TXwColor& AColor, const TXwPalette& APalette) {
  switch (AColor.ColorType) {
  case TXwColorType::exctIndexed:
    // An index outside the palette (a damaged value) converts like automatic.
    return APalette.ColorOr(static_cast<int32_t>(AColor.Indexed), 0);
  case TXwColorType::exctRgb:
    return SwapRB(AColor.OrigRGB);
  case TXwColorType::exctTheme: {
    const uint32_t entry = ThemeEntry(AColor.Theme);
    const double tint = SaneTint(AColor.Tint);
    // An untinted theme colour is exactly the table entry, with no HSL round trip.
    if (tint == 0) return entry;
    uint8_t h = 0, l = 0, s = 0;
    RGBToHSL(entry, h, l, s);
    // A positive tint moves lightness toward 255 and a negative one toward 0; with l = 100, tint
    // 0.5 gives 50 + 127.5 = 177.5, which rounds to 178, and tint -0.5 gives 50.
    const int32_t lum =
        tint > 0 ? RoundEven(l * (1 - tint) + (255 - 255 * (1 - tint))) : RoundEven(l * (1 + tint));
    return HSLToRGB(h, static_cast<uint8_t>(std::clamp(lum, 0, 255)), s);
  }
  case TXwColorType::exctAuto:
  case TXwColorType::exctUnassigned:
    break;
  }
  return 0;
}

uint32_t XwColorToOrigRGB(const TXwColor& AColor, const TXwPalette& APalette) {
  const uint32_t c = XwColorToRGB(AColor, APalette);
  // The result's top byte is kept as it is, and only the colour bytes are swapped back to RGB
  // form.
  return (c & 0xFF000000u) | SwapRB(c);
}

bool SameXwColor(const TXwColor& A, const TXwColor& B) {
  if (A.ColorType != B.ColorType) return false;
  switch (A.ColorType) {
  case TXwColorType::exctAuto:
    return true;
  case TXwColorType::exctIndexed:
    return A.Indexed == B.Indexed;
  case TXwColorType::exctRgb:
    return A.OrigRGB == B.OrigRGB;
  case TXwColorType::exctTheme:
    // Tints closer than 0.0001 count as the same colour.
    return A.Theme == B.Theme && std::fabs(A.Tint - B.Tint) < 0.0001;
  case TXwColorType::exctUnassigned:
    break;
  }
  return false;
}

bool SameXwColorRGB(const TXwColor& AColor, uint32_t ARGB) {
  return AColor.ColorType == TXwColorType::exctRgb && AColor.OrigRGB == ARGB;
}

bool XwColorIsIndexed(const TXwColor& AColor) { return AColor.ColorType == TXwColorType::exctIndexed; }

uint32_t XwColorHash(const TXwColor& AColor) {
  uint32_t h = static_cast<uint32_t>(AColor.ColorType);
  switch (AColor.ColorType) {
  case TXwColorType::exctAuto:
    h += 1;
    break;
  case TXwColorType::exctIndexed:
    h += static_cast<uint32_t>(AColor.Indexed);
    break;
  case TXwColorType::exctRgb:
    h += AColor.OrigRGB;
    break;
  case TXwColorType::exctTheme:
    // The tint is scaled to an integer, so 0.25 adds 2500; a negative tint such as -0.5 adds
    // -5000, which wraps as unsigned, and NaN or infinity adds 0.
    h += static_cast<uint32_t>(AColor.Theme) +
         static_cast<uint32_t>(std::isfinite(AColor.Tint) ? RoundEven(ClampDouble(AColor.Tint, -1, 1) * 10000)
                                                          : 0);
    break;
  case TXwColorType::exctUnassigned:
    break;
  }
  return h;
}

void RGBToHSL(uint32_t AColor, uint8_t& AH, uint8_t& AL, uint8_t& AS) {
  // Red is read from the low byte, so the input is in Windows form.
  const int32_t r = AColor & 0xFF, g = (AColor >> 8) & 0xFF, b = (AColor >> 16) & 0xFF;
  const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int32_t delta = mx - mn, sum = mx + mn;
  AL = static_cast<uint8_t>(sum / 2);
  if (mx == mn) {
    AH = 0;
    AS = 0;
    return;
  }
  // Saturation is scaled to 256 and then capped: for pure red (255,0,0), sum = 255 and AL = 127,
  // which gives 255*256/255 = 256, stored as 255.
  const int32_t s = AL < 128 ? (delta * 256) / sum : (delta * 256) / (512 - sum);
  AS = static_cast<uint8_t>(std::min(s, 255));
  int32_t x;
  // x places the hue on a 0..1536 scale with 256 for each sixth, so red gives hue 0, green 512/6 =
  // 85 and blue 1024/6 = 170; for r=255, g=0, b=128, x = -128, and -128/6 = -21 is stored as 235.
  if (r == mx)
    x = ((g - b) * 256) / delta;
  else if (g == mx)
    x = ((b - r) * 256) / delta + 512;
  else
    x = ((r - g) * 256) / delta + 1024;
  // A negative hue wraps round through its low byte.
  AH = static_cast<uint8_t>(x / 6);
}

// Grey when there is no saturation: AL times 0x010101 puts the lightness in all three bytes. For h
// 0, l 127, s 255 the code gives m2 = 253, m1 = 1 and k = 1512. Red reads channel(85) = m2 = 253,
// while green and blue read m1 = 1, so pure red comes back as (253,1,1).
uint32_t HSLToRGB(uint8_t AH, uint8_t AL, uint8_t AS) {
  if (AS == 0) return static_cast<uint32_t>(AL) * 0x010101u;
  const int32_t l = AL, s = AS;
  const int32_t m2 = l < 128 ? ((s + 256) * l) >> 8 : l + s - ((l * s) >> 8);
  const int32_t m1 = 2 * l - m2;
  const int32_t k = (m2 - m1) * 6;
  auto channel = [&](int32_t h) -> uint32_t {
    // The ±85 offsets (a third of 256) run from -85 to 340, and one add or subtract of 256 brings
    // them back into range, so -85 becomes 171 and 340 becomes 84.
    if (h < 0)
      h += 256;
    else if (h > 256)
      h -= 256;
    int32_t v;
    if (h < 43)
      v = m1 + ((k * h) >> 8);
    else if (h < 128)
      v = m2;
    else if (h < 171)
      v = m1 + ((k * (170 - h)) >> 8);
    else
      v = m1;
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
  };
  const uint32_t r = channel(AH + 85), g = channel(AH), b = channel(AH - 85);
  return r | (g << 8) | (b << 16);
}

} // namespace tallyra
