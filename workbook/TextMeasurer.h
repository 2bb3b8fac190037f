#pragma once
// Text measurement in screen pixels: what the style sheet needs for the
// standard character width of the default font, and what automatic column
// widths and row heights need for a cell's text. The interface is modelled
// on a display's text measuring (a font made from a logical-font record, its
// text metrics and the extent of one line of text).
//
// TXLSTableTextMeasurer measures from metric tables taken once from the
// metric-compatible Liberation fonts, so every machine gives the same
// numbers; TXLSFixedTextMeasurer is a double with fixed metrics for tests.

#include <cstdint>
#include <string>
#include <string_view>

namespace tallyra {

// A logical-font record: the description a font is made from.
struct TXLSLogFont {
  // < 0: the character height (the em) in pixels; > 0: the cell height
  // (ascent + descent) in pixels; 0: the default size (12 points).
  int32_t Height = 0;
  int32_t Weight = 400; // 700 bold
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint8_t Charset = 0;
  uint8_t OutPrecision = 0;
  std::u16string FaceName; // at most 31 characters

  bool operator==(const TXLSLogFont&) const = default;
};

// The text metrics of a font, in pixels.
struct TXLSTextMetric {
  int32_t Height = 0; // Ascent + Descent
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t InternalLeading = 0; // Height less the em
  int32_t ExternalLeading = 0;
  int32_t AveCharWidth = 0;
  int32_t MaxCharWidth = 0;

  bool operator==(const TXLSTextMetric&) const = default;
};

struct TXLSTextSize {
  int32_t cx = 0;
  int32_t cy = 0;

  bool operator==(const TXLSTextSize&) const = default;
};

// -MulDiv(APoints, APixelsPerInch, 72): the logical-font height of a font of
// APoints whole points (rounded half away from zero, as MulDiv does).
int32_t PointsToLogFontHeight(int32_t APoints, int32_t APixelsPerInch);

class TXLSTextMeasurer {
public:
  virtual ~TXLSTextMeasurer() = default;

  virtual int32_t PixelsPerInchX() const = 0;
  virtual int32_t PixelsPerInchY() const = 0;
  virtual TXLSTextMetric TextMetrics(const TXLSLogFont& AFont) const = 0;
  // The extent of AText as one line: every character is measured, line
  // breaks included.
  virtual TXLSTextSize TextExtent(const TXLSLogFont& AFont, std::u16string_view AText) const = 0;

  // The standard character width: the widest of the ten digits, never 0.
  int32_t StdCharWidth(const TXLSLogFont& AFont) const;
};

// Measures from the Liberation metric tables: Arial, Helvetica and Liberation
// Sans from the sans tables, Times New Roman, Times and Liberation Serif from
// the serif ones, Courier New, Courier and Liberation Mono from the mono ones;
// any other face falls back to sans. Bold (weight 600 or more) has its own
// tables; italic measures as upright.
class TXLSTableTextMeasurer : public TXLSTextMeasurer {
public:
  explicit TXLSTableTextMeasurer(int32_t APixelsPerInch = 96) : FPixelsPerInch(APixelsPerInch) {}

  int32_t PixelsPerInchX() const override { return FPixelsPerInch; }
  int32_t PixelsPerInchY() const override { return FPixelsPerInch; }
  TXLSTextMetric TextMetrics(const TXLSLogFont& AFont) const override;
  TXLSTextSize TextExtent(const TXLSLogFont& AFont, std::u16string_view AText) const override;

private:
  int32_t FPixelsPerInch;
};

// Every font has the same metrics and every character the same width.
class TXLSFixedTextMeasurer : public TXLSTextMeasurer {
public:
  TXLSFixedTextMeasurer(int32_t ACharWidth = 7, int32_t AHeight = 16, int32_t AInternalLeading = 3,
                        int32_t AAveCharWidth = 6, int32_t APixelsPerInch = 96);

  int32_t PixelsPerInchX() const override { return FPixelsPerInch; }
  int32_t PixelsPerInchY() const override { return FPixelsPerInch; }
  TXLSTextMetric TextMetrics(const TXLSLogFont& AFont) const override;
  TXLSTextSize TextExtent(const TXLSLogFont& AFont, std::u16string_view AText) const override;

private:
  int32_t FCharWidth;
  TXLSTextMetric FMetric;
  int32_t FPixelsPerInch;
};

// The table measurer at 96 pixels per inch, shared (it holds no state).
const TXLSTextMeasurer& DefaultTextMeasurer();

} // namespace tallyra
