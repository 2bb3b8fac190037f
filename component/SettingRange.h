#pragma once
// The range of a setting whose value goes to a record field of fixed width
// or unit (the window's position and size in WINDOW1, the page setup in
// SETUP, the sheet's view in WINDOW2 and PANE). A value the field cannot
// hold would be written as its low 16 bits, clamped or rounded, and read
// back as another number, so the setter refuses it and keeps what it had.

#include "workbook/Exception.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tallyra {

// An unsigned 16-bit field, and a signed one.
inline constexpr int32_t XLS_WORD_FIELD_MIN = 0;
inline constexpr int32_t XLS_WORD_FIELD_MAX = 0xFFFF;
inline constexpr int32_t XLS_SIGNED_FIELD_MIN = -0x8000;
inline constexpr int32_t XLS_SIGNED_FIELD_MAX = 0x7FFF;

// AValue when it lies in AMin..AMax; otherwise raises "<ASetting> must be
// from <AMin> to <AMax>".
inline int32_t SettingInRange(const char* ASetting, int32_t AValue, int32_t AMin, int32_t AMax) {
  if (AValue < AMin || AValue > AMax)
    throw Exception(std::string(ASetting) + " must be from " + std::to_string(AMin) + " to " +
                    std::to_string(AMax));
  return AValue;
}
// The same for a setting that also takes one value of its own meaning
// outside the range (0 for "the default", -1 for "not set"): "<ASetting>
// must be <AOther>, or from <AMin> to <AMax>".
inline int32_t SettingInRangeOr(const char* ASetting, int32_t AValue, int32_t AOther, int32_t AMin,
                                int32_t AMax) {
  if (AValue != AOther && (AValue < AMin || AValue > AMax))
    throw Exception(std::string(ASetting) + " must be " + std::to_string(AOther) + ", or from " +
                    std::to_string(AMin) + " to " + std::to_string(AMax));
  return AValue;
}
inline int32_t WordSetting(const char* ASetting, int32_t AValue) {
  return SettingInRange(ASetting, AValue, XLS_WORD_FIELD_MIN, XLS_WORD_FIELD_MAX);
}
inline int32_t SignedSetting(const char* ASetting, int32_t AValue) {
  return SettingInRange(ASetting, AValue, XLS_SIGNED_FIELD_MIN, XLS_SIGNED_FIELD_MAX);
}

// AValue unless it is NaN or an infinity, which raise "<ASetting> must be
// a finite number": for a setting that has no range of its own to name.
inline double FiniteSetting(const char* ASetting, double AValue) {
  if (!std::isfinite(AValue)) throw Exception(std::string(ASetting) + " must be a finite number");
  return AValue;
}

// A number as a message shows it: as short as it reads back.
inline std::string SettingText(double AValue) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", AValue);
  return text;
}

// A measure the file holds as a whole number of units (APerUnit of them to
// one of AValue: 20 twips to a point, 256 to a character): AValue when it
// is such a number within AMin..AMax (NaN and the infinities are not);
// otherwise raises "<ASetting> must be from <AMin> to <AMax>", or
// "<ASetting> <AValue> can not be saved: an Excel 97 file holds it in
// <AUnits>". A value read from a file and given back (267 twips read as
// 13.35 points), or worked out (11 * 1.1 points), is whole within the error
// of the arithmetic.
inline double MeasureSetting(const char* ASetting, double AValue, double APerUnit, double AMin, double AMax,
                             const char* AUnits) {
  if (!std::isfinite(AValue) || !(AValue >= AMin && AValue <= AMax))
    throw Exception(std::string(ASetting) + " must be from " + SettingText(AMin) + " to " +
                    SettingText(AMax));
  const double units = AValue * APerUnit;
  if (std::fabs(units - std::nearbyint(units)) > 1e-6)
    throw Exception(std::string(ASetting) + " " + SettingText(AValue) +
                    " can not be saved: an Excel 97 file holds it in " + AUnits);
  return AValue;
}

} // namespace tallyra
