#include "workbook/Conversion.h"

#include "workbook/Exception.h"
#include "workbook/Types.h"
#include "workbook/Variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tallyra {

namespace {

// Round half to even (the default rounding mode, which nothing here changes)
// into a whole number. A value with no 64-bit integer is a caller error, not
// something to wrap silently.
int64_t RoundEvenChecked(double AValue) {
  const double r = std::nearbyint(AValue);
  constexpr double KLimit = 9223372036854775808.0; // 2^63
  if (!(r > -KLimit && r < KLimit)) throw Exception("The value cannot be rounded to an integer");
  return static_cast<int64_t>(r);
}

} // namespace

void SplitFirstLine(std::u16string& AText, bool& AFound, std::u16string& ALine) {
  const size_t p = AText.find_first_of(u"\r\n");
  AFound = p != std::u16string::npos;
  if (!AFound) {
    ALine = std::move(AText);
    AText.clear();
    return;
  }
  const size_t rest = AText[p] == u'\r' && p + 1 < AText.size() && AText[p + 1] == u'\n' ? p + 2 : p + 1;
  ALine = AText.substr(0, p);
  AText.erase(0, rest);
}

double EmuToCm(int32_t AValue) { return AValue / 360000.0; }

int32_t CmToEmu(double AValue) {
  const int64_t emu = RoundEvenChecked(AValue * 360000.0);
  if (emu < std::numeric_limits<int32_t>::min() || emu > std::numeric_limits<int32_t>::max())
    throw Exception("The value cannot be rounded to an integer");
  return static_cast<int32_t>(emu);
}

long double RoundToDecimals(long double AValue, int32_t ADecimals) {
  if (std::isnan(AValue)) return AValue;
  const long double p = std::pow(10.0L, static_cast<long double>(std::abs(static_cast<int64_t>(ADecimals))));
  const long double f = ADecimals >= 0 ? p : 1.0L / p;
  if (f == 0) return 0; // more tens than the type holds: nothing is left
  const long double x = AValue * f;
  // More places than the type holds (or NaN, infinity): the value is already
  // as round as it can be.
  if (!std::isfinite(f) || !std::isfinite(x)) return AValue;
  long double whole = 0;
  const long double frac = std::modf(x, &whole);
  return (whole + std::trunc(2 * frac)) / f;
}

bool TryCurrencyTextToFloat(std::u16string_view AText, double& AValue, const TFormatSettings& ASettings) {
  // Blanks and control characters around the text do not count.
  while (!AText.empty() && AText.front() <= u' ')
    AText.remove_prefix(1);
  while (!AText.empty() && AText.back() <= u' ')
    AText.remove_suffix(1);
  const std::u16string_view currency = ASettings.CurrencyString;
  if (AText.size() < currency.size()) return false;
  const bool before = ASettings.CurrencyFormat == 0 || ASettings.CurrencyFormat == 2;
  if (before) {
    if (AText.substr(0, currency.size()) != currency) return false;
    AText.remove_prefix(currency.size());
  } else {
    if (AText.substr(AText.size() - currency.size()) != currency) return false;
    AText.remove_suffix(currency.size());
  }
  return TextToFloat(AText, ASettings, AValue);
}

uint32_t HSLColorToRGB(uint32_t AValue) {
  return HSLToRGBValue((AValue >> 16) & 0xFF, (AValue >> 8) & 0xFF, AValue & 0xFF);
}

uint32_t HSLToRGBValue(uint32_t AHue, uint32_t ASat, uint32_t ALum) {
  auto unit = [](uint32_t AValue) { return std::min<uint32_t>(AValue, 255) / 255.0; };
  const double h = unit(AHue), s = unit(ASat), l = unit(ALum);
  auto byte = [](double AValue) { return static_cast<uint32_t>(RoundEvenChecked(255 * AValue)) & 0xFF; };
  if (s == 0) {
    const uint32_t c = byte(l);
    return c << 16 | c << 8 | c;
  }
  const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double m1 = 2 * l - m2;
  auto channel = [&](double AH) {
    if (AH < 0)
      AH += 1;
    else if (AH > 1)
      AH -= 1;
    double v = m1;
    if (6 * AH < 1)
      v = m1 + (m2 - m1) * 6 * AH;
    else if (2 * AH < 1)
      v = m2;
    else if (3 * AH < 2)
      v = m1 + (m2 - m1) * (2.0 / 3 - AH) * 6;
    return byte(v);
  };
  return channel(h + 1.0 / 3) << 16 | channel(h) << 8 | channel(h - 1.0 / 3);
}

uint32_t BlendColors(uint32_t AColor1, uint32_t AColor2, double AFactor) {
  auto blend = [&](int AShift) {
    const double c1 = (AColor1 >> AShift) & 0xFF, c2 = (AColor2 >> AShift) & 0xFF;
    return static_cast<uint64_t>(RoundEvenChecked(c1 + (c2 - c1) * AFactor));
  };
  // Unsigned arithmetic: a byte out of 0..255 carries into its neighbour
  // (or wraps) instead of being clamped.
  return static_cast<uint32_t>(blend(16) * 65536 + blend(8) * 256 + blend(0));
}

void TextToUTF8(std::u16string_view AText, std::string& AResult) { AResult = Utf16ToUtf8(AText); }

} // namespace tallyra
