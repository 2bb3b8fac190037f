/*
 * Turns a logical-font record into pixel measures. FaceOf picks a metric table by face name and
 * weight, PixelsPerEm turns the record's height into an em in pixels, and Scale converts the
 * table's font units to pixels at that em, rounding each value on its own. TextMetrics and
 * TextExtent of the table measurer run that whole path again on every call, so the measurer holds
 * no state beyond its resolution. The fixed measurer instead returns metrics built once in its
 * constructor.
 */
#include "workbook/TextMeasurer.h"

#include "workbook/TextMetricsTables.h"

#include <algorithm>
#include <cstdlib>

namespace tallyra {

namespace {

using textmetrics::KFaces;
using textmetrics::TFaceMetrics;

// ANumber * ANumerator / ADenominator rounded half away from zero, in 64 bits.
int32_t MulDivRound(int64_t ANumber, int64_t ANumerator, int64_t ADenominator) {
  // A zero denominator gives -1, as MulDiv does.
  if (ADenominator == 0) return -1;
  const int64_t p = ANumber * ANumerator;
  // Doubling both sides rounds halves away from zero on the magnitudes: 5*3/2 gives (30+2)/4 = 8,
  // and 7*96/72 gives (1344+72)/144 = 9.
  const int64_t q = (std::llabs(p) * 2 + std::llabs(ADenominator)) / (std::llabs(ADenominator) * 2);
  // The sign is put back afterwards, so -7.5 becomes -8, not -7.
  return static_cast<int32_t>((p < 0) != (ADenominator < 0) ? -q : q);
}

bool NameIs(std::u16string_view AName, std::initializer_list<std::u16string_view> ANames) {
  // Folding touches only ASCII letters, which is enough for the listed face names.
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  for (std::u16string_view n : ANames) {
    if (n.size() != AName.size()) continue;
    if (std::equal(n.begin(), n.end(), AName.begin(),
                   [&](char16_t a, char16_t b) { return fold(a) == fold(b); }))
      return true;
  }
  return false;
}

const TFaceMetrics& FaceOf(const TXLSLogFont& AFont) {
  int family = textmetrics::fiSans;
  if (NameIs(AFont.FaceName, {u"Times New Roman", u"Times", u"Liberation Serif"}))
    family = textmetrics::fiSerif;
  else if (NameIs(AFont.FaceName, {u"Courier New", u"Courier", u"Liberation Mono"}))
    family = textmetrics::fiMono;
  // The bold table of each family sits at the index after its regular one.
  return KFaces[family + (AFont.Weight >= 600 ? 1 : 0)];
}

// The em in pixels, as a display maps a logical-font height to a font size.
int32_t PixelsPerEm(const TFaceMetrics& AFace, const TXLSLogFont& AFont, int32_t APixelsPerInch) {
  int32_t ppem;
  // INT32_MIN has no positive counterpart, so it becomes INT32_MAX and then the clamp's upper
  // bound. A height of 0 at 96 pixels per inch gives 12 points as -16, so a 16-pixel em.
  if (AFont.Height < 0)
    ppem = AFont.Height == INT32_MIN ? INT32_MAX : -AFont.Height;
  else if (AFont.Height > 0)
    ppem = MulDivRound(AFont.Height, AFace.UnitsPerEm, AFace.WinAscent + AFace.WinDescent);
  else
    ppem = -PointsToLogFontHeight(12, APixelsPerInch);
  // Far beyond any screen font; keeps every product below in 64 bits.
  return std::clamp(ppem, 1, 100000);
}

int32_t Scale(int32_t AUnits, int32_t APpem, const TFaceMetrics& AFace) {
  return MulDivRound(AUnits, APpem, AFace.UnitsPerEm);
}

int32_t AdvanceOf(const TFaceMetrics& AFace, char32_t ACode) {
  const auto* first = AFace.Ranges;
  const auto* last = AFace.Ranges + AFace.RangeCount;
  // Ranges must be sorted by First and must not overlap. upper_bound finds the first range
  // starting past ACode, and only the range before it can hold ACode.
  const auto* it = std::upper_bound(
      first, last, ACode, [](char32_t c, const textmetrics::TGlyphRange& r) { return c < r.First; });
  if (it != first) {
    --it;
    if (ACode < static_cast<char32_t>(it->First) + it->Count)
      return AFace.Advances[it->Offset + (ACode - it->First)];
  }
  // Codes before the first range, or in a gap between ranges, take the face's missing-glyph width.
  return AFace.MissingAdvance;
}

} // namespace

int32_t PointsToLogFontHeight(int32_t APoints, int32_t APixelsPerInch) {
  return -MulDivRound(APoints, APixelsPerInch, 72);
}

int32_t TXLSTextMeasurer::StdCharWidth(const TXLSLogFont& AFont) const {
  int32_t widest = 0;
  for (char16_t c = u'0'; c <= u'9'; ++c)
    widest = std::max(widest, TextExtent(AFont, std::u16string_view(&c, 1)).cx);
  // At least 1, so callers may divide by it.
  return std::max(widest, 1);
}

TXLSTextMetric TXLSTableTextMeasurer::TextMetrics(const TXLSLogFont& AFont) const {
  const TFaceMetrics& face = FaceOf(AFont);
  const int32_t ppem = PixelsPerEm(face, AFont, FPixelsPerInch);
  TXLSTextMetric m;
  m.Ascent = Scale(face.WinAscent, ppem, face);
  m.Descent = Scale(face.WinDescent, ppem, face);
  m.Height = m.Ascent + m.Descent;
  // Height less the em, held at 0 when the win ascent and descent scale to less than the em.
  m.InternalLeading = std::max(m.Height - ppem, 0);
  // The hhea line gap, less the amount by which the win ascent plus descent exceeds the hhea
  // height (ascender less descender). A negative result counts as no external leading.
  const int32_t gap =
      face.HheaLineGap - ((face.WinAscent + face.WinDescent) - (face.HheaAscender - face.HheaDescender));
  m.ExternalLeading = std::max(Scale(gap, ppem, face), 0);
  m.AveCharWidth = Scale(face.AvgCharWidth, ppem, face);
  m.MaxCharWidth = Scale(face.MaxAdvance, ppem, face);
  return m;
}

TXLSTextSize TXLSTableTextMeasurer::TextExtent(const TXLSLogFont& AFont, std::u16string_view AText) const {
  const TFaceMetrics& face = FaceOf(AFont);
  const int32_t ppem = PixelsPerEm(face, AFont, FPixelsPerInch);
  // Each glyph advances by its own rounded width, as a hinted screen font does.
  int64_t width = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    // A high surrogate followed by a low one is measured as one code point. A lone surrogate is
    // looked up as its own unit value.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 &&
        AText[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    }
    width += Scale(AdvanceOf(face, c), ppem, face);
  }
  TXLSTextSize size;
  size.cx = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
  // The height comes from TextMetrics, which picks the face and em again.
  size.cy = TextMetrics(AFont).Height;
  return size;
}

TXLSFixedTextMeasurer::TXLSFixedTextMeasurer(int32_t ACharWidth, int32_t AHeight, int32_t AInternalLeading,
                                             int32_t AAveCharWidth, int32_t APixelsPerInch)
    : FCharWidth(ACharWidth), FPixelsPerInch(APixelsPerInch) {
  FMetric.Height = AHeight;
  FMetric.InternalLeading = AInternalLeading;
  // An integer fifth of the height: the default 16 gives a descent of 3 and an ascent of 13.
  FMetric.Descent = AHeight / 5;
  FMetric.Ascent = AHeight - FMetric.Descent;
  FMetric.AveCharWidth = AAveCharWidth;
  FMetric.MaxCharWidth = ACharWidth;
}

TXLSTextMetric TXLSFixedTextMeasurer::TextMetrics(const TXLSLogFont&) const { return FMetric; }

TXLSTextSize TXLSFixedTextMeasurer::TextExtent(const TXLSLogFont&, std::u16string_view AText) const {
  // The width is the count of UTF-16 units times the fixed width, so a surrogate pair counts as
  // two characters. The 64-bit product is capped at INT32_MAX.
  return {static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(AText.size()) * FCharWidth, INT32_MAX)),
          FMetric.Height};
}

const TXLSTextMeasurer& DefaultTextMeasurer() {
  // A function-local static: it is built on the first call, only once even when threads race to
  // it, and then shared.
  static const TXLSTableTextMeasurer measurer(96);
  return measurer;
}

} // namespace tallyra
