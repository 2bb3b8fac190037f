// The text forms of the style objects: exact dumps and CSS, and that CSS
// never depends on, nor touches, the process's locale.

#include "workbook/StyleText.h"
#include "workbook/StyleSheet.h"
#include "workbook/Variant.h"

#include "ThemeColor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>
#include <thread>

using namespace tallyra;

namespace {

using test::Theme;

// The default palette used to resolve indexed colours in these tests.
const TXwPalette KPalette;

// An indexed colour resolved from the default palette.
TXwColor Indexed(int32_t AIndex) { return MakeIndexedColor(AIndex, KPalette); }

// --- numbers and strings -------------------------------------------------------

TEST(StyleText, FormatFixedRoundsHalvesAwayFromZero) {
  // Halves round away from zero, as 0.125 to 0.13 and -0.125 to -0.13 show; 1.005 is stored just
  // below a half, so it gives 1.00. A negative value that rounds to zero loses its sign, and 1e20
  // is written out in full without an exponent.
  struct TCase {
    double Value;
    int32_t Decimals;
    const char16_t* Expected;
  } cases[] = {{0, 2, u"0.00"},
               {0.125, 2, u"0.13"},
               {10.25, 1, u"10.3"},
               {10.24, 1, u"10.2"},
               {-0.125, 2, u"-0.13"},
               {1.005, 2, u"1.00"},
               {9.96, 1, u"10.0"},
               {99.95, 1, u"100.0"},
               {-0.001, 2, u"0.00"},
               {1e-7, 1, u"0.0"},
               {123456789, 0, u"123456789"},
               {0.5, 0, u"1"},
               {1e20, 1, u"100000000000000000000.0"}};
  for (const TCase& c : cases)
    EXPECT_EQ(FormatFixed(c.Value, c.Decimals, u'.'), c.Expected) << c.Value << " to " << c.Decimals;
  // The separator is a parameter, so a comma gives the German form.
  EXPECT_EQ(FormatFixed(-0.25, 2, u','), u"-0,25");
}

TEST(StyleText, CSSStringQuotesAndEscapes) {
  // Even a plain name is always quoted.
  EXPECT_EQ(CSSString(u"Arial"), u"\"Arial\"");
  EXPECT_EQ(CSSString(u"Times New Roman"), u"\"Times New Roman\"");
  // A quote and a backslash are each escaped with a backslash.
  EXPECT_EQ(CSSString(u"a\"b\\c"), u"\"a\\\"b\\\\c\"");
  // A line break, a control character and NUL cannot stand in a CSS string.
  EXPECT_EQ(CSSString(std::u16string(u"x\ny\x1Fz\0", 6)), u"\"x\\a y\\1f z\uFFFD\"");
  // Inside quotes a semicolon or brace cannot end the value, so both stay unescaped.
  EXPECT_EQ(CSSString(u"x;}body{"), u"\"x;}body{\"");
}

// --- dumps ---------------------------------------------------------------------------

TEST(StyleText, ColorDumps) {
  struct TCase {
    TXwColor Color;
    int32_t Indent;
    const char16_t* Expected;
  } cases[] = {
      {MakeRGBColor(0xFF0000), 0, u"ARGB: 00FF0000\rTint: 0.00\rColor type:\rRGB: 00FF0000\r"},
      {TXwColor{}, 1, u"  ARGB: 00000000\r  Tint: 0.00\r  Color type:\r  Auto\r"},
      {Indexed(10), 0, u"ARGB: 000000FF\rTint: 0.00\rColor type:\rIndexed: 10\r"},
      {Theme(TXwClrSchemeColor::cscAccent1, -0.25), 0,
       u"ARGB: 00BD814F\rTint: -0.25\rColor type:\rTheme: 4\r"},
      {[] {
         TXwColor c;
         c.ColorType = TXwColorType::exctUnassigned;
         return c;
       }(),
       2, u"    ARGB: 00000000\r    Tint: 0.00\r    Color type:\r    !UNASSIGNED!\r"},
  };
  for (const TCase& c : cases) {
    // The text starts non-empty, which proves that ColorAsString replaces it rather than
    // appending.
    std::u16string text = u"left over";
    ColorAsString(c.Indent, c.Color, text);
    EXPECT_EQ(text, c.Expected);
  }
  std::u16string german;
  // German settings write the tint with a decimal comma.
  ColorAsString(0, Theme(TXwClrSchemeColor::cscAccent1, 0.5), german, TFormatSettings::German());
  EXPECT_EQ(german, u"ARGB: 00BD814F\rTint: 0,50\rColor type:\rTheme: 4\r");
}

TEST(StyleText, NumberFormatDump) {
  TXwDataStyleSheet sheet;
  // A dump is indented two spaces per level, so level 1 adds two spaces.
  EXPECT_EQ(sheet.NumFmts().Items(0)->AsString(1), u"  @");
  EXPECT_EQ(sheet.NumFmts().Items(2)->AsString(0), u"0.00");
  // A custom format dumps its own text, here at level 2 with four spaces.
  EXPECT_EQ(sheet.NumFmts().AddCustom(u"#,##0.000")->AsString(2), u"    #,##0.000");
}

TEST(StyleText, FontDumps) {
  TXwDataStyleSheet sheet;
  EXPECT_EQ(sheet.Fonts().DefaultFont()->AsString(0), u"Name   : Calibri\r"
                                                      u"Size   : 11\r"
                                                      u"Family : 2\r"
                                                      u"Scheme : Minor\r"
                                                      u"Color  :\r"
                                                      u"  ARGB: 00000000\r"
                                                      u"  Tint: 0.00\r"
                                                      u"  Color type:\r"
                                                      u"  Theme: 1\r");

  TXwFont font;
  font.SetName(u"Arial");
  font.SetSize(10.5);
  font.SetCharset(238);
  // The styles are given out of order; the dump lists them in its own fixed order, Bold, Shadow,
  // Extend.
  font.SetStyle({TXwFontStyle::xfsExtend, TXwFontStyle::xfsBold, TXwFontStyle::xfsShadow});
  font.SetUnderline(TXwUnderline::xulDoubleAccount);
  font.SetSubSuperscript(TXwSubSuperscript::xssSubscript);
  font.SetScheme(TXwFontScheme::efsMajor);
  font.SetColor(MakeRGBColor(0x123456));
  const std::u16string expected = u"  Name   : Arial\r"
                                  u"  Size   : 10#5\r"
                                  u"  CharSet: 238\r"
                                  u"  Style  :\r"
                                  u"    Bold\r"
                                  u"    Shadow\r"
                                  u"    Extend\r"
                                  u"  Underline: DoubleAccount\r"
                                  u"  SubSuperscript: Subscript\r"
                                  u"  Scheme : Major\r"
                                  u"  Color  :\r"
                                  u"    ARGB: 00123456\r"
                                  u"    Tint: 0#00\r"
                                  u"    Color type:\r"
                                  u"    RGB: 00123456\r";
  // The expected text marks decimal separators with '#', so one text serves for both separators.
  auto with = [&](char16_t ASeparator) {
    std::u16string s = expected;
    for (char16_t& c : s)
      if (c == u'#') c = ASeparator;
    return s;
  };
  EXPECT_EQ(font.AsString(1), with(u'.'));
  EXPECT_EQ(font.AsString(1, TFormatSettings::German()), with(u','));

  // A plain font shows which lines are left out for default values: no charset, family, scheme or
  // style lines.
  TXwFont plain;
  plain.SetUnderline(TXwUnderline::xulSingle);
  plain.SetSubSuperscript(TXwSubSuperscript::xssSuperscript);
  EXPECT_EQ(plain.AsString(0), u"Name   : \r"
                               u"Size   : 0\r"
                               u"Underline: Single\r"
                               u"SubSuperscript: Superscript\r"
                               u"Color  :\r"
                               u"  ARGB: 00000000\r"
                               u"  Tint: 0.00\r"
                               u"  Color type:\r"
                               u"  Auto\r");
}

TEST(StyleText, FillDumps) {
  TXwFill solid;
  solid.SetPatternType(TXwFillPattern::efpSolid);
  solid.SetFgColor(MakeRGBColor(0xFF0000));
  // At level 1 the pattern lines are indented, but the colour headings start at the margin while
  // their content is indented.
  EXPECT_EQ(solid.AsString(1), u"  Pattern:\r"
                               u"    Solid\r"
                               u"Foreground color:\r"
                               u"    ARGB: 00FF0000\r"
                               u"    Tint: 0.00\r"
                               u"    Color type:\r"
                               u"    RGB: 00FF0000\r"
                               u"Background color:\r"
                               u"    ARGB: 00000000\r"
                               u"    Tint: 0.00\r"
                               u"    Color type:\r"
                               u"    Auto\r");

  TXwFill gray;
  gray.SetPatternType(TXwFillPattern::efpGray0625);
  // Indexed 64 has its own ARGB; the foreground stays automatic.
  gray.SetBgColor(Indexed(64));
  EXPECT_EQ(gray.AsString(0), u"Pattern:\r"
                              u"  Gray0625\r"
                              u"Foreground color:\r"
                              u"  ARGB: 00000000\r"
                              u"  Tint: 0.00\r"
                              u"  Color type:\r"
                              u"  Auto\r"
                              u"Background color:\r"
                              u"  ARGB: 0F000000\r"
                              u"  Tint: 0.00\r"
                              u"  Color type:\r"
                              u"  Indexed: 64\r");

  TXwFill gradient;
  gradient.SetIsGradientFill(true);
  // A gradient fill is not dumped in detail, only this one line at the given indent.
  EXPECT_EQ(gradient.AsString(2), u"    [Gradient - not shown]\r");
}

TEST(StyleText, BorderDumps) {
  TXwBorder none;
  // A border with nothing drawn and no options dumps as empty text.
  EXPECT_EQ(none.AsString(0), u"");

  TXwBorder border;
  border.SetOptions({TXwCellBorderOption::ecboOutline, TXwCellBorderOption::ecboDiagonalDown});
  border.Top().SetStyle(TXwCellBorderStyle::cbsThin);
  border.Top().SetColor(MakeRGBColor(0));
  border.Vertical().SetStyle(TXwCellBorderStyle::cbsSlantedDashDot);
  border.Bottom().SetStyle(TXwCellBorderStyle::cbsDouble);
  border.Bottom().SetColor(Indexed(10));
  // Options are listed in a fixed order whatever order they were set in; only drawn lines appear,
  // in the order top, bottom, vertical.
  EXPECT_EQ(border.AsString(0), u"Options: \r"
                                u"  DiagonalDown\r"
                                u"  Outline\r"
                                u"Top: \r"
                                u"  Style: Thin\r"
                                u"  Color: \r"
                                u"    ARGB: 00000000\r"
                                u"    Tint: 0.00\r"
                                u"    Color type:\r"
                                u"    RGB: 00000000\r"
                                u"Bottom: \r"
                                u"  Style: Double\r"
                                u"  Color: \r"
                                u"    ARGB: 000000FF\r"
                                u"    Tint: 0.00\r"
                                u"    Color type:\r"
                                u"    Indexed: 10\r"
                                u"Vertical: \r"
                                u"  Style: SlantedDashDot\r"
                                u"  Color: \r"
                                u"    ARGB: 00000000\r"
                                u"    Tint: 0.00\r"
                                u"    Color type:\r"
                                u"    Auto\r");

  // Every style has its name.
  const char16_t* names[] = {u"None",
                             u"Thin",
                             u"Medium",
                             u"Dashed",
                             u"Dotted",
                             u"Thick",
                             u"Double",
                             u"Hair",
                             u"MediumDashed",
                             u"DashDot",
                             u"MediumDashDot",
                             u"DashDotDot",
                             u"MediumDashDotDot",
                             u"SlantedDashDot"};
  // One pass for each of the 14 styles, comparing only the first line of each dump.
  for (int i = 0; i < 14; ++i) {
    border.Left().SetStyle(static_cast<TXwCellBorderStyle>(i));
    std::u16string text;
    // Level 3 gives six spaces before each line.
    BorderLineAsString(border, 3, border.Left(), text);
    EXPECT_EQ(text.substr(0, text.find(u'\r')), u"      Style: " + std::u16string(names[i]));
  }
}

TEST(StyleText, XFDumps) {
  TXwDataStyleSheet sheet;
  const std::u16string defaultFont = u"  Name   : Calibri\r"
                                     u"  Size   : 11\r"
                                     u"  Family : 2\r"
                                     u"  Scheme : Minor\r"
                                     u"  Color  :\r"
                                     u"    ARGB: 00000000\r"
                                     u"    Tint: 0.00\r"
                                     u"    Color type:\r"
                                     u"    Theme: 1\r";
  const std::u16string autoColor = u"    ARGB: 00000000\r"
                                   u"    Tint: 0.00\r"
                                   u"    Color type:\r"
                                   u"    Auto\r";
  const std::u16string noFill =
      u"  Pattern:\r    None\rForeground color:\r" + autoColor + u"Background color:\r" + autoColor;
  // The default format's dump: ids of each part followed by the part's own dump, a blank line
  // after font, fill and border, an empty alignment and only the locked protection.
  EXPECT_EQ(sheet.XFs().DefaultXF()->AsString(0), u"This XF: 0\r"
                                                  u"NumberFormat: 0\r"
                                                  u"  @\r"
                                                  u"Font: 0\r" +
                                                      defaultFont +
                                                      u"\r"
                                                      u"Fill: 0\r" +
                                                      noFill +
                                                      u"\r"
                                                      u"Border: 0\r"
                                                      u"\r"
                                                      u"Alignment: \r"
                                                      u"Protection:\r"
                                                      u"  Locked\r");

  // A format with a parent, both protections and both flags; at indent 1.
  TXwXFEditor& e = sheet.XFEditor();
  // The editor makes a new format with a custom number format (id 164), hidden protection and a
  // hair left border, which gives a new border with id 1.
  e.BeginEdit(nullptr);
  e.SetNumberFormat(u"0.0");
  e.SetProtectionHidden(true);
  e.SetBorderLeftStyle(TXwCellBorderStyle::cbsHair);
  TXwXF* xf = e.EndEdit();
  e.UseStyle(xf);
  // The default style format is set as parent, so the dump gets its XF line.
  xf->SetXF(sheet.StyleXFs().DefaultXF());
  xf->SetQuotePrefix(true);
  xf->SetPivotButton(true);
  const std::u16string dump = xf->AsString(1);
  // The index is turned into one digit, which holds only while the index is below ten.
  const std::u16string head = u"  This XF: " + std::u16string(1, static_cast<char16_t>(u'0' + xf->Index())) +
                              u"\r  NumberFormat: 164\r    0.0\r  Font: 0\r";
  // Only the start and the end are compared, which leaves out the font and fill dumps between
  // them.
  EXPECT_EQ(dump.substr(0, head.size()), head);
  const std::u16string tail = u"  Border: 1\r"
                              u"    Left: \r"
                              u"      Style: Hair\r"
                              u"      Color: \r"
                              u"        ARGB: 00000000\r"
                              u"        Tint: 0.00\r"
                              u"        Color type:\r"
                              u"        Auto\r"
                              u"\r"
                              u"  Alignment: \r"
                              u"  XF: 0\r"
                              u"  Protection:\r"
                              u"    Locked\r"
                              u"    Hidden\r"
                              u"  QuotePrfix: True\r"
                              u"  PivotButton: True\r";
  ASSERT_GE(dump.size(), tail.size());
  EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
}

// --- CSS -------------------------------------------------------------------------------

TEST(StyleText, FontCSS) {
  // Fonts added one at a time get selectors numbered from 1, so the n-th added font's rule is
  // named Font n.
  TXwFonts fonts;
  struct TCase {
    const char16_t* Name;
    double Size;
    TXwFontStyles Style;
    TXwColor Color;
    // 10.25 points rounds to 10.3 and 9.75 to 9.8. Strike-out is not written, and a font without
    // bold or italic gets no weight or style.
    const char16_t* Expected; // with the selector; Font<n> {...}
  } cases[] = {
      {u"Arial",
       10,
       {TXwFontStyle::xfsBold},
       MakeRGBColor(0),
       u"Font1 {font-family:\"Arial\";font-size:10.0pt;color:#000000;font-weight:bold;}"},
      {u"Times New Roman",
       10.25,
       {TXwFontStyle::xfsItalic},
       Indexed(10),
       u"Font2 {font-family:\"Times New Roman\";font-size:10.3pt;color:#FF0000;font-style:italic;}"},
      {u"Odd \"name\"\n",
       8,
       {TXwFontStyle::xfsBold, TXwFontStyle::xfsItalic, TXwFontStyle::xfsStrikeOut},
       Theme(TXwClrSchemeColor::cscAccent1, 0),
       u"Font3 {font-family:\"Odd \\\"name\\\"\\a \";font-size:8.0pt;color:#4F81BD;font-weight:bold;"
       u"font-style:italic;}"},
      {u"", 0, {}, TXwColor{}, u"Font4 {font-family:\"\";font-size:0.0pt;color:#000000;}"},
      // The system-colour slot's marker byte is no part of a CSS colour.
      {u"Tahoma", 9.75, {}, Indexed(64), u"Font5 {font-family:\"Tahoma\";font-size:9.8pt;color:#000000;}"},
  };
  for (const TCase& c : cases) {
    TXwFont* font = fonts.Add();
    font->SetName(c.Name);
    font->SetSize(c.Size);
    font->SetStyle(c.Style);
    font->SetColor(c.Color);
    const std::u16string rule = c.Expected;
    // With the selector the rule is wrapped as Font n followed by the declarations in braces.
    EXPECT_EQ(font->AsCSS(true), rule);
    // Without the selector: the declarations alone.
    EXPECT_EQ(font->AsCSS(false), rule.substr(rule.find(u'{') + 1, rule.size() - rule.find(u'{') - 2));
  }
  // The first font, at position 0, is named Font1.
  EXPECT_EQ(fonts.Items(0)->CSSSelector(), u"Font1");
}

TEST(StyleText, BorderLineCSS) {
  TXwXF xf;
  TXwBorder border;
  struct TCase {
    TXwCellBorderStyle Style;
    // Thin, hair and every non-medium dashed kind give .5pt, medium kinds 1pt, thick and double
    // 1.5pt; dash-dot kinds become dashed and dash-dot-dot kinds dotted; none gives "none" with no
    // semicolon.
    const char16_t* Expected; // with a red line
  } cases[] = {{TXwCellBorderStyle::cbsNone, u"none"},
               {TXwCellBorderStyle::cbsThin, u".5pt solid #FF0000;"},
               {TXwCellBorderStyle::cbsMedium, u"1pt solid #FF0000;"},
               {TXwCellBorderStyle::cbsDashed, u".5pt dashed #FF0000;"},
               {TXwCellBorderStyle::cbsDotted, u".5pt dotted #FF0000;"},
               {TXwCellBorderStyle::cbsThick, u"1.5pt solid #FF0000;"},
               {TXwCellBorderStyle::cbsDouble, u"1.5pt double #FF0000;"},
               {TXwCellBorderStyle::cbsHair, u".5pt solid #FF0000;"},
               {TXwCellBorderStyle::cbsMediumDashed, u"1pt dashed #FF0000;"},
               {TXwCellBorderStyle::cbsDashDot, u".5pt dashed #FF0000;"},
               {TXwCellBorderStyle::cbsMediumDashDot, u"1pt dashed #FF0000;"},
               {TXwCellBorderStyle::cbsDashDotDot, u".5pt dotted #FF0000;"},
               {TXwCellBorderStyle::cbsMediumDashDotDot, u"1pt dotted #FF0000;"},
               {TXwCellBorderStyle::cbsSlantedDashDot, u".5pt dashed #FF0000;"}};
  // Indexed colour 10 is written as #FF0000.
  border.Left().SetColor(Indexed(10));
  for (const TCase& c : cases) {
    border.Left().SetStyle(c.Style);
    std::u16string css;
    BorderLineAsCSS(xf, border.Left(), css);
    EXPECT_EQ(css, c.Expected) << static_cast<int>(c.Style);
  }
  border.Left().SetStyle(TXwCellBorderStyle::cbsMedium);
  // An automatic colour is written as windowtext.
  border.Left().SetColor(TXwColor{});
  std::u16string css;
  BorderLineAsCSS(xf, border.Left(), css);
  EXPECT_EQ(css, u"1pt solid windowtext;");
}

// Formats at a known index over fonts, fills and borders of their own lists.
class XFCSSTest : public ::testing::Test {
protected:
  XFCSSTest() {
    // Five formats, so the one at position 4 has index 4 and is named xf5.
    for (int i = 0; i < 5; ++i)
      XFs.Add();
    Fonts.Add()->SetName(u"Calibri");
    // Font 0 is Calibri 11 and font 1 a blue bold Arial 10.
    Fonts.Items(0)->SetSize(11);
    TXwFont* arial = Fonts.Add();
    arial->SetName(u"Arial");
    arial->SetSize(10);
    arial->SetStyle({TXwFontStyle::xfsBold});
    arial->SetColor(MakeRGBColor(0x0000FF));
    Fills.Add();
    Borders.Add();
  }
  // Format 4 with font AFont, a thin black top line, a solid red fill and
  // centred text.
  TXwXF& Sample(int32_t AFont) {
    // The sample always uses format 4 and fill and border 0, so each call sets them again.
    TXwXF& xf = *XFs.Items(4);
    xf.SetFont(Fonts.Items(AFont));
    xf.SetFill(Fills.Items(0));
    xf.SetBorder(Borders.Items(0));
    Borders.Items(0)->Top().SetStyle(TXwCellBorderStyle::cbsThin);
    Borders.Items(0)->Top().SetColor(MakeRGBColor(0));
    Fills.Items(0)->SetPatternType(TXwFillPattern::efpSolid);
    Fills.Items(0)->SetFgColor(MakeRGBColor(0xFF0000));
    xf.Alignment().SetHorizAlignment(TXwHorizAlignment::chaCenter);
    return xf;
  }

  TXwXFs XFs{nullptr, false};
  TXwFonts Fonts;
  TXwFills Fills;
  TXwBorders Borders;
};

TEST_F(XFCSSTest, Rules) {
  TXwXF& xf = Sample(0);
  // The selector is "xf" followed by the index plus one.
  EXPECT_EQ(xf.CSSSelector(), u"xf5");
  // With font 0 the rule has no font declarations; borders come first, then the background, then
  // the alignment.
  EXPECT_EQ(xf.AsCSS(), u"xf5 {border-top:.5pt solid #000000;background: #FF0000; text-align:center;}");
  // With font 1 the font declarations come first, before the border.
  xf.SetFont(Fonts.Items(1));
  EXPECT_EQ(xf.AsCSS(), u"xf5 {font-family:\"Arial\";font-size:10.0pt;color:#0000FF;font-weight:bold;"
                        u"border-top:.5pt solid #000000;background: #FF0000; text-align:center;}");

  // All four drawn sides in the order top, right, bottom, left; the others
  // are not written.
  TXwBorder& b = *Borders.Items(0);
  b.Left().SetStyle(TXwCellBorderStyle::cbsDouble);
  b.Right().SetStyle(TXwCellBorderStyle::cbsDotted);
  b.Right().SetColor(Indexed(12));
  b.Bottom().SetStyle(TXwCellBorderStyle::cbsThick);
  b.Diagonal().SetStyle(TXwCellBorderStyle::cbsThick);
  // Right is indexed colour 12, and left and bottom keep automatic colours, so they give
  // windowtext; the diagonal is not written.
  EXPECT_EQ(xf.BordersAsCSS(), u"border-top:.5pt solid #000000;border-right:.5pt dotted #0000FF;"
                               u"border-bottom:1.5pt solid windowtext;border-left:1.5pt double windowtext;");
}

TEST_F(XFCSSTest, AlignmentsAndBackground) {
  TXwXF& xf = Sample(0);
  // The top line is removed so the rule holds only background and alignment.
  Borders.Items(0)->Top().SetStyle(TXwCellBorderStyle::cbsNone);
  struct TCase {
    TXwHorizAlignment Horiz;
    TXwVertAlignment Vert;
    TXwSubSuperscript Script;
    const char16_t* Expected;
  } cases[] = {
      {TXwHorizAlignment::chaGeneral, TXwVertAlignment::cvaBottom, TXwSubSuperscript::xssNone, u""},
      {TXwHorizAlignment::chaLeft, TXwVertAlignment::cvaTop, TXwSubSuperscript::xssNone,
       u" text-align:left; vertical-align:top;"},
      {TXwHorizAlignment::chaCenterContinuous, TXwVertAlignment::cvaCenter, TXwSubSuperscript::xssNone,
       u" text-align:center; vertical-align:middle;"},
      {TXwHorizAlignment::chaDistributed, TXwVertAlignment::cvaDistributed, TXwSubSuperscript::xssNone,
       u" text-align:center; vertical-align:middle;"},
      {TXwHorizAlignment::chaRight, TXwVertAlignment::cvaJustify, TXwSubSuperscript::xssNone,
       u" text-align:right; vertical-align:top;"},
      {TXwHorizAlignment::chaJustify, TXwVertAlignment::cvaTop, TXwSubSuperscript::xssSuperscript,
       u" text-align:justify; vertical-align:sup;"},
      {TXwHorizAlignment::chaFill, TXwVertAlignment::cvaCenter, TXwSubSuperscript::xssSubscript,
       u" vertical-align:sub;"},
  };
  for (const TCase& c : cases) {
    xf.Alignment().SetHorizAlignment(c.Horiz);
    xf.Alignment().SetVertAlignment(c.Vert);
    Fonts.Items(0)->SetSubSuperscript(c.Script);
    EXPECT_EQ(xf.AsCSS(), u"xf5 {background: #FF0000;" + std::u16string(c.Expected) + u"}");
  }

  // No background for an automatic foreground, automatic or indexed 64;
  // the pattern is not looked at.
  xf.Alignment().SetHorizAlignment(TXwHorizAlignment::chaGeneral);
  xf.Alignment().SetVertAlignment(TXwVertAlignment::cvaBottom);
  Fonts.Items(0)->SetSubSuperscript(TXwSubSuperscript::xssNone);
  // An automatic foreground colour gives no background.
  Fills.Items(0)->SetFgColor(TXwColor{});
  EXPECT_EQ(xf.AsCSS(), u"xf5 {}");
  // Indexed 64 gives no background either.
  Fills.Items(0)->SetFgColor(Indexed(64));
  EXPECT_EQ(xf.AsCSS(), u"xf5 {}");
  // Indexed 13 gives a background even with no pattern, since the pattern is not looked at.
  Fills.Items(0)->SetFgColor(Indexed(13));
  Fills.Items(0)->SetPatternType(TXwFillPattern::efpNone);
  EXPECT_EQ(xf.AsCSS(), u"xf5 {background: #FFFF00;}");
}

TEST(StyleText, CSSColoursComeFromTheWorkbookPalette) {
  TXwDataStyleSheet sheet;
  sheet.Palette().SetColor(10, 0x00563412); // Windows form of 0x123456
  TXwFont* font = sheet.Fonts().Add();
  font->SetName(u"Arial");
  font->SetSize(10);
  // The colour is resolved from the sheet's own palette, so the CSS shows the sheet's entry 10.
  font->SetColor(MakeIndexedColor(10, sheet.Palette()));
  EXPECT_EQ(font->AsCSS(false), u"font-family:\"Arial\";font-size:10.0pt;color:#123456;");
}

// --- the process's locale is never consulted or changed --------------------------------------

// A decimal comma for the C++ global locale, which a German user's program
// might install.
struct TCommaPunct : std::numpunct<char> {
  // Makes streams write a decimal comma.
  char do_decimal_point() const override { return ','; }
};

TEST_F(XFCSSTest, CSSUnderOtherLocalesAndFromAnotherThread) {
  TXwXF& xf = Sample(1);
  Fonts.Items(1)->SetSize(10.5);
  const std::u16string expected =
      u"xf5 {font-family:\"Arial\";font-size:10.5pt;color:#0000FF;font-weight:bold;"
      u"border-top:.5pt solid #000000;background: #FF0000; text-align:center;}";
  // First the text under the default locales, the reference for every check below.
  EXPECT_EQ(xf.AsCSS(), expected);

  // A comma-decimal C++ global locale changes nothing, and is still there
  // afterwards.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new TCommaPunct));
  EXPECT_EQ(xf.AsCSS(), expected);
  std::ostringstream out;
  out << 1.5;
  // Proves that the comma locale really is in effect for streams.
  EXPECT_EQ(out.str(), "1,5");
  std::locale::global(previous);

  // A German C locale, where this machine has one.
  const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
  bool german = false;
  // Common names for a German locale on different systems; the first one accepted is used.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252"})
    if (std::setlocale(LC_NUMERIC, name)) {
      german = true;
      break;
    }
  if (german) {
    EXPECT_EQ(xf.AsCSS(), expected);
    // Proves that the C numeric locale really uses a decimal comma while the CSS is made.
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
    // The old numeric locale is put back before the threads start.
    std::setlocale(LC_NUMERIC, oldNumeric.c_str());
  }

  // Rendering in another thread while this one formats numbers: neither
  // sees the other.
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  // The renderer makes CSS over and over until the main thread is done; each mismatch is counted
  // atomically.
  std::thread renderer([&] {
    while (!stop)
      if (xf.AsCSS() != expected) ++wrong;
  });
  for (int i = 0; i < 20000; ++i) {
    char buf[16];
    // At the same time the main thread formats with the C library and with German settings; each
    // must keep its own separator.
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    if (std::string(buf) != "2.5") ++wrong;
    if (FloatToText(2.5, TFormatSettings::German()) != u"2,5") ++wrong;
  }
  stop = true;
  renderer.join();
  EXPECT_EQ(wrong, 0);
  // After the restore, the C numeric locale must use a point again.
  EXPECT_EQ(std::string(std::localeconv()->decimal_point), ".");
  // Without one only the C++ global locale above was tried.
  RecordProperty("GermanCLocale", german ? "tested" : "not installed");
}

} // namespace
