#pragma once
// Free conversion routines for the layers around the workbook model: lines of
// a text, English Metric Units, decimal rounding, money amounts, colours given
// as hue, saturation and lightness, colour blending and UTF-8 output.
//
// Swapping the red and blue bytes of a colour is SwapBlueAndRed (Utils.h);
// the drawing layer uses that one routine as well.

#include "workbook/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tallyra {

// Cuts the first line off AText. The line ends at the first CR or LF; a CR
// followed by LF ends it as one pair. Without either, ALine takes the whole
// text, AText becomes empty and AFound is false.
void SplitFirstLine(std::u16string& AText, bool& AFound, std::u16string& ALine);

// 360000 English Metric Units make one centimetre.
double EmuToCm(int32_t AValue);
// Rounded to the nearest EMU, halves to the even neighbour. A value that is
// NaN or gives no 32-bit EMU count raises Exception.
int32_t CmToEmu(double AValue);

// AValue rounded to ADecimals places (negative: tens, hundreds...), halves
// away from zero, in extended precision. Rounding to more places than the
// type can hold leaves the value as it is; to more tens than it can hold
// gives 0.
long double RoundToDecimals(long double AValue, int32_t ADecimals);

// A money amount with the currency string of ASettings before the amount
// (CurrencyFormat 0 and 2) or after it (1 and 3); blanks and control
// characters around it are ignored. AValue is written only on success.
bool TryCurrencyTextToFloat(std::u16string_view AText, double& AValue, const TFormatSettings& ASettings);

// Hue, saturation and lightness in bits 16-23, 8-15 and 0-7 of AValue.
uint32_t HSLColorToRGB(uint32_t AValue);
// Hue, saturation and lightness, each on a scale of 0 to 255 (255 is a full
// turn of hue, full saturation, full lightness; larger values count as 255),
// to a colour 0x00RRGGBB.
uint32_t HSLToRGBValue(uint32_t AHue, uint32_t ASat, uint32_t ALum);

// The colour AFactor of the way from AColor1 to AColor2, each of the three
// low bytes on its own (so either byte order serves). Nothing is clamped: a
// factor outside 0..1 may carry a byte into its neighbour. A factor that is
// not finite, or so large that a byte has no 64-bit value, raises Exception.
uint32_t BlendColors(uint32_t AColor1, uint32_t AColor2, double AFactor);

// AResult := the UTF-8 encoding of AText (as Utf16ToUtf8).
void TextToUTF8(std::u16string_view AText, std::string& AResult);

} // namespace tallyra
