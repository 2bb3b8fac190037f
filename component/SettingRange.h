#pragma once
// The range of a setting whose value goes to a record field of fixed width
// (the window's position and size in WINDOW1, the page setup in SETUP). A
// value the field cannot hold would be written as its low 16 bits and read
// back as another number, so the setter refuses it and keeps what it had.

#include "workbook/Exception.h"

#include <cstdint>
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
inline int32_t WordSetting(const char* ASetting, int32_t AValue) {
  return SettingInRange(ASetting, AValue, XLS_WORD_FIELD_MIN, XLS_WORD_FIELD_MAX);
}
inline int32_t SignedSetting(const char* ASetting, int32_t AValue) {
  return SettingInRange(ASetting, AValue, XLS_SIGNED_FIELD_MIN, XLS_SIGNED_FIELD_MAX);
}

} // namespace tallyra
