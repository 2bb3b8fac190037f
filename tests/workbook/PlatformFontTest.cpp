// The workbook font against the platform's font, and the font hash against
// font equality.

#include "workbook/StyleSheet.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tallyra;

namespace {

using S = TXLSPlatformFontStyle;

// Builds the platform font that most cases compare against: bold and underlined, charset 1, size
// 12, with its colour in the platform's byte order.
TXLSPlatformFont Arial() {
  TXLSPlatformFont f;
  f.Name = u"Arial";
  f.Charset = 1;
  f.Size = 12;
  f.Style = {S::fsBold, S::fsUnderline};
  f.Color = 0x0000FF; // red, as the platform draws it
  return f;
}

// Assign replaces every field, not only those the platform font carries. Family drops to 0, scheme
// and sub/superscript reset to none, and the preset shadow and italic are cleared rather than
// merged. The platform underline flag becomes a single underline.
TEST(PlatformFont, AssignTakesThePlatformFont) {
  TXwFont font;
  font.SetFamily(2);
  font.SetScheme(TXwFontScheme::efsMinor);
  font.SetSubSuperscript(TXwSubSuperscript::xssSuperscript);
  font.SetStyle({TXwFontStyle::xfsShadow, TXwFontStyle::xfsItalic});
  font.Assign(Arial());
  EXPECT_EQ(font.Name(), u"Arial");
  EXPECT_EQ(font.Charset(), 1);
  EXPECT_EQ(font.Family(), 0);
  EXPECT_EQ(font.Style(), TXwFontStyles{TXwFontStyle::xfsBold});
  EXPECT_EQ(font.Underline(), TXwUnderline::xulSingle);
  EXPECT_EQ(font.SubSuperscript(), TXwSubSuperscript::xssNone);
  EXPECT_EQ(font.Scheme(), TXwFontScheme::efsNone);
  EXPECT_EQ(font.Size(), 12);
  // The colour is the red that is drawn, in both of its fields.
  EXPECT_EQ(font.Color().ColorType, TXwColorType::exctRgb);
  EXPECT_EQ(font.Color().OrigRGB, 0xFF0000u);
  EXPECT_EQ(font.Color().ARGB, 0xFF0000u);
  // The assigned font must equal its source, and CopyToTFont must give that same platform font
  // back, so the two conversions undo each other for this font.
  EXPECT_TRUE(font.EqualTFont(Arial()));

  TXLSPlatformFont back;
  font.CopyToTFont(back);
  EXPECT_EQ(back, Arial());
}

TEST(PlatformFont, CopyToTFont) {
  TXwDataStyleSheet sheet;
  TXwFont* font = sheet.Fonts().Add();
  font->SetName(u"Courier New");
  font->SetCharset(238);
  font->SetStyle({TXwFontStyle::xfsItalic, TXwFontStyle::xfsStrikeOut, TXwFontStyle::xfsOutline});
  font->SetUnderline(TXwUnderline::xulDoubleAccount);
  // Each case sets a size and a colour and gives the platform values expected. An RGB colour has
  // its bytes reversed, so 0x123456 comes out as 0x563412, and an automatic colour gives 0.
  struct TCase {
    double Size;
    TXwColor Color;
    int32_t ExpectedSize;
    uint32_t ExpectedColor;
  } cases[] = {
      {10.5, MakeRGBColor(0x123456), 10, 0x563412},
      {11.5, MakeIndexedColor(12, sheet.Palette()), 12, 0xFF0000}, // blue, in the Windows form
      {8.4, TXwColor{}, 8, 0},
      {9.6,
       [] {
         TXwColor c;
         SetThemeColor(c, TXwClrSchemeColor::cscAccent2, 0);
         return c;
       }(),
       10, 0x4D50C0},
  };
  for (const TCase& c : cases) {
    font->SetSize(c.Size);
    font->SetColor(c.Color);
    TXLSPlatformFont dest;
    // This preset bold must vanish: CopyToTFont overwrites the style set instead of adding to it.
    dest.Style = {S::fsBold};
    font->CopyToTFont(dest);
    EXPECT_EQ(dest.Name, u"Courier New");
    EXPECT_EQ(dest.Charset, 238);
    EXPECT_EQ(dest.Size, c.ExpectedSize) << c.Size;
    // Outline has no platform flag and is dropped, and the double accounting underline still maps
    // to the one platform underline flag.
    EXPECT_EQ(dest.Style, (TXLSPlatformFontStyles{S::fsItalic, S::fsStrikeOut, S::fsUnderline}));
    EXPECT_EQ(dest.Color, c.ExpectedColor) << c.Size;
  }
}

// EqualTFont ignores the letter case of the name and the outline flag. Any other difference
// counts: shadow, condense or extend, an underline that is not single, a subscript, any colour but
// the drawn red (indexed and automatic included), and even half a point of size.
TEST(PlatformFont, EqualTFont) {
  // Each case changes one thing of a font that equals Arial().
  struct TCase {
    const char* What;
    std::function<void(TXwFont&)> Change;
    bool Expected;
  } cases[] = {
      {"unchanged", [](TXwFont&) {}, true},
      {"name in another case", [](TXwFont& f) { f.SetName(u"ARIAL"); }, true},
      {"outline is not drawn",
       [](TXwFont& f) {
         f.SetStyle({TXwFontStyle::xfsBold, TXwFontStyle::xfsOutline});
       },
       true},
      {"another name", [](TXwFont& f) { f.SetName(u"Arial Black"); }, false},
      {"another charset", [](TXwFont& f) { f.SetCharset(0); }, false},
      {"shadow",
       [](TXwFont& f) {
         f.SetStyle({TXwFontStyle::xfsBold, TXwFontStyle::xfsShadow});
       },
       false},
      {"condense",
       [](TXwFont& f) {
         f.SetStyle({TXwFontStyle::xfsBold, TXwFontStyle::xfsCondense});
       },
       false},
      {"extend",
       [](TXwFont& f) {
         f.SetStyle({TXwFontStyle::xfsBold, TXwFontStyle::xfsExtend});
       },
       false},
      {"not bold", [](TXwFont& f) { f.SetStyle({}); }, false},
      {"italic too",
       [](TXwFont& f) {
         f.SetStyle({TXwFontStyle::xfsBold, TXwFontStyle::xfsItalic});
       },
       false},
      {"no underline", [](TXwFont& f) { f.SetUnderline(TXwUnderline::xulNone); }, false},
      {"double underline", [](TXwFont& f) { f.SetUnderline(TXwUnderline::xulDouble); }, false},
      {"accounting underline", [](TXwFont& f) { f.SetUnderline(TXwUnderline::xulSingleAccount); }, false},
      {"subscript", [](TXwFont& f) { f.SetSubSuperscript(TXwSubSuperscript::xssSubscript); }, false},
      {"blue", [](TXwFont& f) { f.SetColor(MakeRGBColor(0x0000FF)); }, false},
      {"indexed red", [](TXwFont& f) { f.SetColor(MakeIndexedColor(10, TXwPalette())); }, false},
      {"automatic", [](TXwFont& f) { f.SetColor(TXwColor{}); }, false},
      {"half a point more", [](TXwFont& f) { f.SetSize(12.5); }, false},
  };
  for (const TCase& c : cases) {
    TXwFont font;
    // A new font for each case, so one case's change cannot leak into the next.
    font.Assign(Arial());
    c.Change(font);
    EXPECT_EQ(font.EqualTFont(Arial()), c.Expected) << c.What;
  }
  TXwFont font;
  font.Assign(Arial());
  // Here the difference is on the platform side: a strike-out flag that the font does not have.
  TXLSPlatformFont strike = Arial();
  strike.Style.include(S::fsStrikeOut);
  EXPECT_FALSE(font.EqualTFont(strike));
}

TEST(PlatformFont, FindByPlatformFont) {
  TXwDataStyleSheet sheet;
  TXwFonts& fonts = sheet.Fonts();
  EXPECT_EQ(fonts.Find(Arial()), nullptr); // only the theme-coloured default font
  TXwFont* first = fonts.Add();
  first->Assign(Arial());
  TXwFont* second = fonts.Add();
  second->Assign(Arial());
  // With two equal fonts in the list, Find returns the one added first.
  EXPECT_EQ(fonts.Find(Arial()), first);
  first->SetSize(14);
  // Once first no longer matches, at size 14, the search moves on to second.
  EXPECT_EQ(fonts.Find(Arial()), second);
  // A font is found again by its own platform form.
  TXLSPlatformFont calibri;
  // first, now at 14 points, is turned into its platform form. Find returns it ahead of second,
  // which differs in size.
  first->CopyToTFont(calibri);
  EXPECT_EQ(fonts.Find(calibri), first);
}

// Equal fonts must hash alike, or the list's index misses fonts a scan finds.
TEST(FontHash, EqualFontsHashAlike) {
  struct TCase {
    const char* What;
    std::function<void(TXwFont&)> A;
    std::function<void(TXwFont&)> B;
  } cases[] = {
      {"name in another case", [](TXwFont& f) { f.SetName(u"arial"); },
       [](TXwFont& f) { f.SetName(u"ARIAL"); }},
      {"Latin-1 letters in another case", [](TXwFont& f) { f.SetName(u"\u00e9l\u00e9gance"); },
       [](TXwFont& f) { f.SetName(u"\u00c9L\u00c9GANCE"); }},
      {"positive and negative zero size", [](TXwFont& f) { f.SetSize(0.0); },
       [](TXwFont& f) { f.SetSize(-0.0); }},
      {"theme tints a hair apart",
       [](TXwFont& f) {
         TXwColor c;
         // Tints of 0.4 and 0.40001 count as equal, so the hash must not tell them apart.
         SetThemeColor(c, TXwClrSchemeColor::cscAccent3, 0.4);
         f.SetColor(c);
       },
       [](TXwFont& f) {
         TXwColor c;
         SetThemeColor(c, TXwClrSchemeColor::cscAccent3, 0.40001);
         f.SetColor(c);
       }},
      {"RGB colours with different ARGB fields", [](TXwFont& f) { f.SetColor(MakeRGBColor(0x102030)); },
       [](TXwFont& f) {
         TXwColor c = MakeRGBColor(0x102030);
         // Only the ARGB field differs, and for an RGB colour the fonts still compare equal.
         c.ARGB = 0x302010;
         f.SetColor(c);
       }},
      {"indexed colours with stale ARGB", [](TXwFont& f) { f.SetColor(MakeIndexedColor(10, TXwPalette())); },
       [](TXwFont& f) {
         TXwColor c = MakeIndexedColor(10, TXwPalette());
         c.ARGB = 0;
         f.SetColor(c);
       }},
      {"assigned from the same platform font", [](TXwFont& f) { f.Assign(Arial()); },
       [](TXwFont& f) {
         // Assign overwrites this upper-case name, leaving both fonts with the same fields.
         f.SetName(u"ARIAL");
         f.Assign(Arial());
       }},
  };
  for (const TCase& c : cases) {
    // A fresh list for each case. Both fonts start as Arial at size 10 before the case's changes
    // are applied.
    TXwFonts fonts;
    TXwFont* a = fonts.Add();
    TXwFont* b = fonts.Add();
    for (TXwFont* f : {a, b}) {
      f->SetName(u"Arial");
      f->SetSize(10);
    }
    c.A(*a);
    c.B(*b);
    // ASSERT ends the case when the fonts are unequal, because the hash check only means something
    // for equal fonts.
    ASSERT_TRUE(a->Equal(*b)) << c.What;
    EXPECT_EQ(a->Hash(), b->Hash()) << c.What;
    // Find(*b) must return a, the earlier of the two. It finds a only if b's hash leads to the
    // entry where a is kept.
    EXPECT_EQ(fonts.Find(*b), a) << c.What;
  }
}

} // namespace
