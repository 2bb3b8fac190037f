// The workbook font's conversions to and from the platform's font.

#include "workbook/StyleItems.h"
#include "workbook/StyleText.h"
#include "workbook/TextCase.h"

#include <cmath>

namespace tallyra {

void TXwFont::Assign(const TXLSPlatformFont& AFont) {
  using S = TXLSPlatformFontStyle;
  FName = AFont.Name;
  // The platform font's own charset: a font made from it must be found
  // again by Find(AFont), which compares charsets.
  FCharset = AFont.Charset;
  FFamily = 0;
  FStyle = {};
  if (AFont.Style.contains(S::fsBold)) FStyle.include(TXwFontStyle::xfsBold);
  if (AFont.Style.contains(S::fsItalic)) FStyle.include(TXwFontStyle::xfsItalic);
  if (AFont.Style.contains(S::fsStrikeOut)) FStyle.include(TXwFontStyle::xfsStrikeOut);
  FUnderline = AFont.Style.contains(S::fsUnderline) ? TXwUnderline::xulSingle : TXwUnderline::xulNone;
  FSubSuperscript = TXwSubSuperscript::xssNone;
  // The platform draws in the Windows byte order; the RGB colour keeps
  // both of its fields in the RGB form, so it compares, hashes and converts
  // as the colour that is drawn.
  FColor = MakeRGBColor(static_cast<uint32_t>(SwapBlueAndRed(static_cast<int32_t>(AFont.Color))));
  FScheme = TXwFontScheme::efsNone;
  Touch(true);
  SetSize(AFont.Size);
}

void TXwFont::CopyToTFont(TXLSPlatformFont& ADest) const {
  using S = TXLSPlatformFontStyle;
  ADest.Charset = static_cast<uint8_t>(FCharset);
  ADest.Name = FName;
  ADest.Size =
      std::isfinite(FSize) ? static_cast<int32_t>(std::nearbyint(std::clamp(FSize, -1.0e7, 1.0e7))) : 0;
  ADest.Style = {};
  if (FStyle.contains(TXwFontStyle::xfsBold)) ADest.Style.include(S::fsBold);
  if (FStyle.contains(TXwFontStyle::xfsItalic)) ADest.Style.include(S::fsItalic);
  if (FStyle.contains(TXwFontStyle::xfsStrikeOut)) ADest.Style.include(S::fsStrikeOut);
  if (FUnderline != TXwUnderline::xulNone) ADest.Style.include(S::fsUnderline);
  // The colour as it is drawn, in the platform's byte order, whatever kind
  // of colour the font holds.
  ADest.Color = XwColorToRGB(FColor, FontPalette(*this));
}

bool TXwFont::EqualTFont(const TXLSPlatformFont& AFont) const {
  using S = TXLSPlatformFontStyle;
  if (FStyle.contains(TXwFontStyle::xfsShadow) || FStyle.contains(TXwFontStyle::xfsCondense) ||
      FStyle.contains(TXwFontStyle::xfsExtend))
    return false;
  if (FUnderline != TXwUnderline::xulNone && FUnderline != TXwUnderline::xulSingle) return false;
  if (!SameText(FName, AFont.Name)) return false;
  if (FCharset != AFont.Charset) return false;
  TXLSPlatformFontStyles style;
  if (FStyle.contains(TXwFontStyle::xfsBold)) style.include(S::fsBold);
  if (FStyle.contains(TXwFontStyle::xfsItalic)) style.include(S::fsItalic);
  if (FUnderline == TXwUnderline::xulSingle) style.include(S::fsUnderline);
  if (FStyle.contains(TXwFontStyle::xfsStrikeOut)) style.include(S::fsStrikeOut);
  if (AFont.Style != style) return false;
  if (FSubSuperscript != TXwSubSuperscript::xssNone) return false;
  if (!SameXwColorRGB(FColor, static_cast<uint32_t>(SwapBlueAndRed(static_cast<int32_t>(AFont.Color)))))
    return false;
  return AFont.Size == FSize;
}

TXwFont* TXwFonts::Find(const TXLSPlatformFont& AFont) const {
  for (const auto& item : *this)
    if (item && static_cast<const TXwFont*>(item.get())->EqualTFont(AFont))
      return static_cast<TXwFont*>(item.get());
  return nullptr;
}

} // namespace tallyra
