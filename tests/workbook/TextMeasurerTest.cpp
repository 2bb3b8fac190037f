#include "workbook/TextMeasurer.h"
#include "workbook/Types.h"

#include <gtest/gtest.h>

using namespace tallyra;

namespace {

TXLSLogFont Font(const char16_t* AName, int32_t AHeight, bool ABold = false) {
  TXLSLogFont f;
  f.FaceName = AName;
  f.Height = AHeight;
  f.Weight = ABold ? 700 : 400;
  return f;
}

// Expected values computed independently from the Liberation font files
// with fontTools (sum of each glyph's advance x ppem / unitsPerEm, rounded;
// ascent and descent from usWinAscent and usWinDescent).
TEST(TableTextMeasurer, MatchesTheLiberationMetrics) {
  struct TCase {
    const char16_t* Face;
    int32_t Height;
    bool Bold;
    const char16_t* Text;
    int32_t Width, Ascent, Descent, Digit;
  };
  const TCase cases[] = {
      {u"Arial", -13, false, u"Tallyra 0.125", 75, 12, 3, 7},
      {u"ARIAL", -13, true, u"Tallyra 0.125", 78, 12, 3, 7},
      {u"Times New Roman", -16, false, u"Amount (ng/mL)", 108, 14, 3, 8},
      {u"Courier New", -13, false, u"RT 12.345", 72, 11, 4, 8},
      {u"Helvetica", -15, false, u"\u00C4\u20AC\u2014\u2026", 48, 14, 3, 8},
      {u"Some Unknown Face", -27, false, u"W", 25, 24, 6, 15},
  };
  const TXLSTableTextMeasurer measurer;
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Text));
    const TXLSLogFont f = Font(c.Face, c.Height, c.Bold);
    const TXLSTextSize size = measurer.TextExtent(f, c.Text);
    const TXLSTextMetric m = measurer.TextMetrics(f);
    EXPECT_EQ(size.cx, c.Width);
    EXPECT_EQ(m.Ascent, c.Ascent);
    EXPECT_EQ(m.Descent, c.Descent);
    EXPECT_EQ(size.cy, m.Height);
    EXPECT_EQ(m.InternalLeading, m.Height + c.Height);
    EXPECT_EQ(measurer.StdCharWidth(f), c.Digit);
  }
  // Arial 10 pt at 96 pixels per inch: 13 pixels per em, average width
  // 904/2048 em (the classic OS/2 average over a-z and space).
  const TXLSTextMetric arial10 = measurer.TextMetrics(Font(u"Arial", PointsToLogFontHeight(10, 96)));
  EXPECT_EQ(arial10.AveCharWidth, 6);
  EXPECT_EQ(arial10.Height, 15);
  EXPECT_EQ(arial10.MaxCharWidth, 14);
  EXPECT_EQ(arial10.ExternalLeading, 0);
}

TEST(TableTextMeasurer, HeightsResolutionsAndOddText) {
  const TXLSTableTextMeasurer measurer;
  EXPECT_EQ(PointsToLogFontHeight(10, 96), -13);
  EXPECT_EQ(PointsToLogFontHeight(11, 96), -15);
  EXPECT_EQ(PointsToLogFontHeight(10, 120), -17);
  // A positive height is the cell height: 15 pixels of Liberation Sans are
  // 13 pixels per em.
  EXPECT_EQ(measurer.TextMetrics(Font(u"Arial", 15)), measurer.TextMetrics(Font(u"Arial", -13)));
  // 0 is the default size, 12 points.
  EXPECT_EQ(measurer.TextMetrics(Font(u"Arial", 0)), measurer.TextMetrics(Font(u"Arial", -16)));
  EXPECT_EQ(measurer.TextExtent(Font(u"Arial", -13), u"").cx, 0);
  // A character the tables do not know measures as the missing glyph, a
  // surrogate pair as one character.
  const int32_t missing = measurer.TextExtent(Font(u"Arial", -13), u"\u4E00").cx;
  EXPECT_GT(missing, 0);
  EXPECT_EQ(measurer.TextExtent(Font(u"Arial", -13), u"\U0001F600").cx, missing);
  // Absurd heights stay finite.
  EXPECT_GT(measurer.TextExtent(Font(u"Arial", INT32_MIN), u"x").cx, 0);
  EXPECT_EQ(measurer.PixelsPerInchX(), 96);
  EXPECT_EQ(TXLSTableTextMeasurer(144).PixelsPerInchY(), 144);
  EXPECT_EQ(DefaultTextMeasurer().TextExtent(Font(u"Arial", -13), u"Tallyra 0.125").cx, 75);
}

TEST(FixedTextMeasurer, GivesItsFixedNumbersAndAWidthOfAtLeastOne) {
  const TXLSFixedTextMeasurer fixed(9, 20, 4, 8, 120);
  EXPECT_EQ(fixed.TextExtent(Font(u"Any", -50), u"abc"), (TXLSTextSize{27, 20}));
  EXPECT_EQ(fixed.TextMetrics(Font(u"Other", 1)).InternalLeading, 4);
  EXPECT_EQ(fixed.TextMetrics(Font(u"Other", 1)).AveCharWidth, 8);
  EXPECT_EQ(fixed.PixelsPerInchY(), 120);
  EXPECT_EQ(fixed.StdCharWidth(Font(u"Any", -13)), 9);
  EXPECT_EQ(TXLSFixedTextMeasurer(0).StdCharWidth(Font(u"Any", -13)), 1);
}

} // namespace
