#pragma once
// A font as the platform's text drawing knows it: what a font dialog hands
// over and what a canvas is set up from. The workbook's fonts convert to and
// from it (TXwFont::Assign, CopyToTFont, EqualTFont); the application turns
// it into its toolkit's font at its own boundary.

#include "workbook/Types.h"

#include <cstdint>
#include <string>

namespace tallyra {

enum class TXLSPlatformFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TXLSPlatformFontStyles = EnumSet<TXLSPlatformFontStyle>;

struct TXLSPlatformFont {
  std::u16string Name;
  uint8_t Charset = 0;
  int32_t Size = 0; // whole points
  TXLSPlatformFontStyles Style;
  uint32_t Color = 0; // Windows form 0x00BBGGRR, as the platform draws with it

  bool operator==(const TXLSPlatformFont&) const = default;
};

} // namespace tallyra
