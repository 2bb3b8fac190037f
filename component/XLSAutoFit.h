#pragma once
// The measuring canvas behind the worksheet's automatic column widths and
// row heights (TXLSWorksheet::AutoWidthCol, AutoHeightRow, AutoSizeCell, in
// XLSAutoFit.cpp): a cell's text as its number format renders it, measured in
// screen pixels with the font of the cell's format through the style sheet's
// text measurer.
//
// The canvas holds one font at a time and reads that font's metrics only
// when another font is selected, so a column of cells in one format costs
// one selection.

#include "workbook/StyleSheet.h"
#include "workbook/TextMeasurer.h"

#include <cstdint>
#include <string_view>

namespace tallyra {

class TXLSMeasureCanvas {
public:
  explicit TXLSMeasureCanvas(const TXwDataStyleSheet& AStyles);

  // The font and its metrics, unless AFont is the font selected already.
  // None selects the default font.
  void SelectFont(const TXwFont* AFont);
  const TXwFont* Font() const { return FFont; }
  const TXLSTextMetric& Metrics() const { return FMetrics; }
  TXLSTextSize TextExtent(std::u16string_view AText) const;
  // The screen's vertical resolution the fonts are made for.
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  // Pixels as twips at the screen's resolution.
  int32_t PixelsToTwips(int32_t APixels) const;

private:
  const TXwDataStyleSheet& FStyles;
  const TXLSTextMeasurer& FMeasurer;
  int32_t FPixelsPerInch = 96;
  const TXwFont* FFont = nullptr;
  TXLSLogFont FLogFont;
  TXLSTextMetric FMetrics;
};

// Rotations that stand the text on end: up 90 degrees, down 90 degrees
// (kept as 180) and letters stacked (255).
bool IsVerticalRotation(int32_t ARotation);

} // namespace tallyra
