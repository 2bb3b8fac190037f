/*
 * Turns formatting items into text: indented dumps of colours, number formats, fonts, fills,
 * borders and cell formats, and CSS rules for fonts and cell formats. Each dump line is indented
 * by IndentText and ends in a carriage return, and nested items are dumped one level deeper. CSS
 * colours are resolved to six-digit RGB through the palette of the style sheet that owns the item.
 * That sheet is found through the item's owner list, with a default palette when there is none.
 * FormatFixed writes the numbers for both paths, and CSSString quotes CSS string values.
 */
#include "workbook/StyleText.h"

#include "workbook/StyleSheet.h"
#include "workbook/Variant.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tallyra {

namespace {

// Each dump line ends in a bare carriage return, not a carriage return and line feed.
constexpr char16_t KLineEnd = u'\r';

// Widens each byte to one UTF-16 unit, so it is meant only for ASCII text such as digits.
std::u16string Ascii(std::string_view AText) { return std::u16string(AText.begin(), AText.end()); }

std::u16string Dec(int64_t AValue) { return Ascii(std::to_string(AValue)); }

// At least ADigits upper-case hexadecimal digits.
std::u16string Hex(uint32_t AValue, int ADigits) {
  // Builds the digits from the lowest nibble up, so 0 still gives one digit; ADigits pads but
  // never truncates. Example: Hex(0x1F, 4) gives "1F", padded to "001F"; Hex(0x12345, 4) stays
  // "12345".
  static constexpr char KDigits[] = "0123456789ABCDEF";
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(KDigits[AValue & 0xF]));
    AValue >>= 4;
  } while (AValue != 0);
  if (static_cast<int>(text.size()) < ADigits)
    text.insert(0, static_cast<size_t>(ADigits) - text.size(), u'0');
  return text;
}

// A CSS colour has six digits: a system-colour marker in the top byte is
// not part of the colour.
std::u16string CSSColor(uint32_t ARGB) { return Hex(ARGB & 0xFFFFFF, 6); }

void AddLine(std::u16string& AText, int32_t AIndent, std::u16string_view ALine) {
  AText += IndentText(AIndent);
  AText += ALine;
  AText += KLineEnd;
}

// Built once on first use; it serves items that no style sheet owns.
const TXwPalette& DefaultPalette() {
  static const TXwPalette palette;
  return palette;
}

const TXwPalette& SheetPalette(const TXwDataStyleSheet* ASheet) {
  return ASheet ? ASheet->Palette() : DefaultPalette();
}

// Looked up by the fill pattern's ordinal through NameOf.
constexpr std::array<std::u16string_view, 19> KPatternNames = {
    u"None",           u"Solid",           u"MediumGray",    u"DarkGray",  u"LightGray",
    u"DarkHorizontal", u"DarkVertical",    u"DarkDown",      u"DarkUp",    u"DarkGrid",
    u"DarkTrellis",    u"LightHorizontal", u"LightVertical", u"LightDown", u"LightUp",
    u"LightGrid",      u"LightTrellis",    u"Gray125",       u"Gray0625"};

// Looked up by the border style's ordinal through NameOf. The CSS table in BorderLineAsCSS follows
// the same order.
constexpr std::array<std::u16string_view, 14> KBorderStyleNames = {u"None",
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

// A name from ANames by the value's ordinal; a value no name exists for (a
// damaged byte) gives its number.
template <size_t N, class E>
std::u16string NameOf(const std::array<std::u16string_view, N>& ANames, E AValue) {
  // Example: ordinal 3 in KBorderStyleNames gives "Dashed", and ordinal 20 gives "20".
  const auto i = static_cast<size_t>(AValue);
  return i < N ? std::u16string(ANames[i]) : Dec(static_cast<int64_t>(i));
}

} // namespace

const TXwPalette& FontPalette(const TXwFont& AFont) {
  // The dynamic_cast gives nullptr when the font has no owner or its owner is not a font list, and
  // that falls back to the default palette.
  const auto* fonts = dynamic_cast<const TXwFonts*>(AFont.Owner());
  return SheetPalette(fonts ? fonts->StyleSheet() : nullptr);
}

const TXwPalette& XFPalette(const TXwXF& AXF) {
  // Same lookup as FontPalette, through the format's owning format list.
  const auto* xfs = dynamic_cast<const TXwXFs*>(AXF.Owner());
  return SheetPalette(xfs ? xfs->StyleSheet() : nullptr);
}

// ---------------------------------------------------------------------------
// Numbers and strings

std::u16string FormatFixed(double AValue, int32_t ADecimals, char16_t ASeparator) {
  // NaN and the infinities are written as words, because they have no digits-and-exponent form for
  // the parsing below.
  if (std::isnan(AValue)) return u"NAN";
  if (std::isinf(AValue)) return AValue < 0 ? u"-INF" : u"INF";
  // More than 18 decimals is cut to 18, and a negative count becomes 0.
  ADecimals = std::clamp(ADecimals, 0, 18);
  // 17 significant digits name the double; rounding those halves away from
  // zero gives 0.125 -> 0.13 and 10.25 -> 10.3, as a person reads them.
  char buf[40];
  // Gives one digit, the point, 16 more digits and an exponent. For example, 10.25 becomes
  // "1.0250000000000000e+01". The sign is dropped here and added back at the end.
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(AValue), std::chars_format::scientific, 16);
  const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = sci.find('e');
  // digits holds the leading digit and the 16 after the point, 17 in all, without the point.
  std::string digits(1, sci[0]);
  digits.append(sci.substr(2, e - 2));
  int32_t exp = 0;
  // from_chars does not accept a leading '+', so that sign is skipped, while a '-' is kept; "e+01"
  // gives exp 1.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  // The value is 0.digits x 10^(exp + 1): place the point.
  int32_t point = exp + 1; // digits before the point
  // A value below 0.1 needs zeros before its first digit. For 0.00125, exp is -3 and point is -2,
  // so two zeros go in front and point becomes 0.
  if (point < 0) {
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  // keep counts the digits that survive, and the digit right after them decides the rounding. For
  // 10.25 with one decimal, point is 2 and keep is 3; digits[3] is '5', so "102" rounds up to
  // "103", written 10.3.
  const size_t keep = static_cast<size_t>(point) + static_cast<size_t>(ADecimals);
  if (digits.size() < keep) digits.append(keep - digits.size(), '0');
  const bool up = digits.size() > keep && digits[keep] >= '5';
  digits.resize(keep);
  if (up) {
    // The carry runs left through nines. If every kept digit was 9, a leading 1 is added and the
    // point moves right: 9.96 with one decimal becomes "100" with point 2, written 10.0.
    size_t i = keep;
    while (i > 0 && digits[i - 1] == '9')
      digits[--i] = '0';
    if (i == 0) {
      digits.insert(0, 1, '1');
      ++point;
    } else {
      ++digits[i - 1];
    }
  }
  std::u16string text;
  // No minus sign is written when everything rounded to zero, so -0.004 with two decimals gives
  // 0.00.
  if (AValue < 0 && digits.find_first_not_of('0') != std::string::npos) text.push_back(u'-');
  const std::string_view whole(digits.data(), static_cast<size_t>(point));
  // An empty whole part, for a value that rounds below 1, is written as a single 0. For example,
  // 0.4 with no decimals gives 0, while 0.6 carries to 1.
  text += whole.empty() ? u"0" : Ascii(whole);
  if (ADecimals > 0) {
    text.push_back(ASeparator);
    text += Ascii(std::string_view(digits).substr(static_cast<size_t>(point)));
  }
  return text;
}

std::u16string CSSString(std::u16string_view AText) {
  // The way a CSS object model writes a string value.
  std::u16string out(1, u'"');
  for (const char16_t c : AText) {
    // NUL cannot be written in a CSS string, so it becomes U+FFFD.
    if (c == 0) {
      out.push_back(u'\uFFFD');
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char KDigits[] = "0123456789abcdef";
      out.push_back(u'\\');
      if (c >= 0x10) out.push_back(static_cast<char16_t>(KDigits[c >> 4]));
      out.push_back(static_cast<char16_t>(KDigits[c & 0xF]));
      out.push_back(u' ');
    } else {
      if (c == u'"' || c == u'\\') out.push_back(u'\\');
      out.push_back(c);
    }
  }
  out.push_back(u'"');
  return out;
}

// ---------------------------------------------------------------------------
// Dumps

void ColorAsString(int32_t AIndent, const TXwColor& AColor, std::u16string& AText,
                   const TFormatSettings& ASettings) {
  // Replaces AText instead of appending to it. The ARGB line always appears, and the type line
  // then names the colour's source: the index, the original RGB or the theme number.
  AText.clear();
  AddLine(AText, AIndent, u"ARGB: " + Hex(AColor.ARGB, 8));
  AddLine(AText, AIndent, u"Tint: " + FormatFixed(AColor.Tint, 2, ASettings.DecimalSeparator));
  AddLine(AText, AIndent, u"Color type:");
  switch (AColor.ColorType) {
  case TXwColorType::exctAuto:
    AddLine(AText, AIndent, u"Auto");
    break;
  case TXwColorType::exctIndexed:
    AddLine(AText, AIndent, u"Indexed: " + Dec(static_cast<int64_t>(AColor.Indexed)));
    break;
  case TXwColorType::exctRgb:
    AddLine(AText, AIndent, u"RGB: " + Hex(AColor.OrigRGB, 8));
    break;
  case TXwColorType::exctTheme:
    AddLine(AText, AIndent, u"Theme: " + Dec(static_cast<int64_t>(AColor.Theme)));
    break;
  case TXwColorType::exctUnassigned:
    AddLine(AText, AIndent, u"!UNASSIGNED!");
    break;
  }
}

// An empty format string is shown as @. The result is one indented line with no line end, unlike
// the other dumps.
std::u16string TXwNumberFormat::AsString(int32_t AIndent, const TFormatSettings&) const {
  return IndentText(AIndent) + (FValue.empty() ? std::u16string(u"@") : FValue);
}

// The charset, family, style, underline, script and scheme lines appear only when they differ from
// zero or none. The colour dump follows under its own heading, one level deeper.
std::u16string TXwFont::AsString(int32_t AIndent, const TFormatSettings& ASettings) const {
  std::u16string text;
  AddLine(text, AIndent, u"Name   : " + FName);
  AddLine(text, AIndent, u"Size   : " + FloatToText(FSize, ASettings));
  if (FCharset != 0) AddLine(text, AIndent, u"CharSet: " + Dec(FCharset));
  if (FFamily != 0) AddLine(text, AIndent, u"Family : " + Dec(FFamily));
  if (!FStyle.empty()) {
    AddLine(text, AIndent, u"Style  :");
    static constexpr std::pair<TXwFontStyle, std::u16string_view> KStyles[] = {
        {TXwFontStyle::xfsBold, u"Bold"},           {TXwFontStyle::xfsItalic, u"Italic"},
        {TXwFontStyle::xfsStrikeOut, u"StrikeOut"}, {TXwFontStyle::xfsOutline, u"Outline"},
        {TXwFontStyle::xfsShadow, u"Shadow"},       {TXwFontStyle::xfsCondense, u"Condense"},
        {TXwFontStyle::xfsExtend, u"Extend"}};
    // Styles are listed in this table's order, each on its own line one level in.
    for (const auto& [style, name] : KStyles)
      if (FStyle.contains(style)) AddLine(text, AIndent + 1, name);
  }
  // Entry 0 is empty because xulNone is never printed; an out-of-range underline value prints its
  // number.
  static constexpr std::array<std::u16string_view, 5> KUnderlines = {u"", u"Single", u"Double",
                                                                     u"SingleAccount", u"DoubleAccount"};
  if (FUnderline != TXwUnderline::xulNone)
    AddLine(text, AIndent, u"Underline: " + NameOf(KUnderlines, FUnderline));
  if (FSubSuperscript == TXwSubSuperscript::xssSuperscript)
    AddLine(text, AIndent, u"SubSuperscript: Superscript");
  else if (FSubSuperscript == TXwSubSuperscript::xssSubscript)
    AddLine(text, AIndent, u"SubSuperscript: Subscript");
  if (FScheme == TXwFontScheme::efsMajor)
    AddLine(text, AIndent, u"Scheme : Major");
  else if (FScheme == TXwFontScheme::efsMinor)
    AddLine(text, AIndent, u"Scheme : Minor");
  AddLine(text, AIndent, u"Color  :");
  std::u16string color;
  ColorAsString(AIndent + 1, FColor, color, ASettings);
  return text + color;
}

std::u16string TXwFill::AsString(int32_t AIndent, const TFormatSettings& ASettings) const {
  std::u16string text;
  // A gradient fill gives only a marker line, with no pattern or colours.
  if (IsGradientFill()) {
    AddLine(text, AIndent, u"[Gradient - not shown]");
    return text;
  }
  AddLine(text, AIndent, u"Pattern:");
  AddLine(text, AIndent + 1, NameOf(KPatternNames, FPatternType));
  std::u16string color;
  // The colour headings are written with indent 0, while the colours themselves are written one
  // level in from AIndent.
  AddLine(text, 0, u"Foreground color:");
  ColorAsString(AIndent + 1, FFgColor, color, ASettings);
  text += color;
  AddLine(text, 0, u"Background color:");
  // color is reused here, and ColorAsString clears it first, so the foreground text does not carry
  // into the background dump.
  ColorAsString(AIndent + 1, FBgColor, color, ASettings);
  return text + color;
}

void BorderLineAsString(const TXwBorder&, int32_t AIndent, const TXwBorderPr& ALine, std::u16string& AText,
                        const TFormatSettings& ASettings) {
  // Replaces AText with the line's style name and its colour dump, one level in.
  AText.clear();
  AddLine(AText, AIndent, u"Style: " + NameOf(KBorderStyleNames, ALine.Style()));
  AddLine(AText, AIndent, u"Color: ");
  std::u16string color;
  ColorAsString(AIndent + 1, ALine.Color(), color, ASettings);
  AText += color;
}

std::u16string TXwBorder::AsString(int32_t AIndent, const TFormatSettings& ASettings) const {
  std::u16string text;
  if (!FOptions.empty()) {
    AddLine(text, AIndent, u"Options: ");
    static constexpr std::pair<TXwCellBorderOption, std::u16string_view> KOptions[] = {
        {TXwCellBorderOption::ecboDiagonalDown, u"DiagonalDown"},
        {TXwCellBorderOption::ecboDiagonalUp, u"DiagonalUp"},
        {TXwCellBorderOption::ecboOutline, u"Outline"}};
    for (const auto& [option, name] : KOptions)
      if (FOptions.contains(option)) AddLine(text, AIndent + 1, name);
  }
  // Headings are matched to FLines by position, so index 0 is the left line and index 4 the
  // diagonal one.
  static constexpr std::array<std::u16string_view, 7> KHeadings = {
      u"Left: ", u"Top: ", u"Right: ", u"Bottom: ", u"Diagonal: ", u"Horizontal: ", u"Vertical: "};
  for (size_t i = 0; i < FLines.size(); ++i) {
    // Lines whose style is none are left out entirely, heading included.
    if (FLines[i].Style() == TXwCellBorderStyle::cbsNone) continue;
    AddLine(text, AIndent, KHeadings[i]);
    std::u16string line;
    BorderLineAsString(*this, AIndent + 1, FLines[i], line, ASettings);
    text += line;
  }
  return text;
}

std::u16string TXwXF::AsString(int32_t AIndent, const TFormatSettings& ASettings) const {
  std::u16string text;
  AddLine(text, AIndent, u"This XF: " + Dec(Index()));
  // Each part: its heading, its own dump and a line break (an empty line
  // after the parts whose dump ends in one).
  auto part = [&](std::u16string_view AHeading, const TXLSStyleObject* APart) {
    // A missing part prints index -1 and has no dump.
    AddLine(text, AIndent, std::u16string(AHeading) + Dec(APart ? APart->Index() : -1));
    if (APart) text += APart->AsString(AIndent + 1, ASettings);
    text += KLineEnd;
  };
  part(u"NumberFormat: ", FNumFmt);
  part(u"Font: ", FFont);
  part(u"Fill: ", FFill);
  part(u"Border: ", FBorder);
  AddLine(text, AIndent, u"Alignment: " + FAlignment.AsString());
  // The parent format is shown only by its index, not dumped, so a chain of parents is not
  // followed.
  if (FXF) AddLine(text, AIndent, u"XF: " + Dec(FXF->Index()));
  if (!FProtection.empty()) {
    AddLine(text, AIndent, u"Protection:");
    if (FProtection.contains(TXwCellProtection::cpLocked)) AddLine(text, AIndent + 1, u"Locked");
    if (FProtection.contains(TXwCellProtection::cpHidden)) AddLine(text, AIndent + 1, u"Hidden");
  }
  if (FQuotePrefix) AddLine(text, AIndent, u"QuotePrfix: True");
  if (FPivotButton) AddLine(text, AIndent, u"PivotButton: True");
  return text;
}

// ---------------------------------------------------------------------------
// CSS

std::u16string TXwFont::CSSSelector() const { return u"Font" + Dec(int64_t{Index()} + 1); }

// Without the selector, the result is bare declarations to embed in a format's rule, as
// TXwXF::AsCSS does. Only bold and italic of the font styles reach the CSS. The size is written
// with a dot and one decimal, so 11 gives 11.0pt.
std::u16string TXwFont::AsCSS(bool AWriteSelector) const {
  std::u16string css;
  if (AWriteSelector) css = CSSSelector() + u" {";
  css += u"font-family:" + CSSString(FName) + u";";
  css += u"font-size:" + FormatFixed(FSize, 1, u'.') + u"pt;";
  css += u"color:#" + CSSColor(XwColorToOrigRGB(FColor, FontPalette(*this))) + u";";
  if (FStyle.contains(TXwFontStyle::xfsBold)) css += u"font-weight:bold;";
  if (FStyle.contains(TXwFontStyle::xfsItalic)) css += u"font-style:italic;";
  if (AWriteSelector) css += u"}";
  return css;
}

void BorderLineAsCSS(const TXwXF& AXF, const TXwBorderPr& ALine, std::u16string& AText) {
  struct TLineCSS {
    std::u16string_view Width;
    std::u16string_view Style;
  };
  // Indexed by border style ordinal in the KBorderStyleNames order; each entry is a CSS width and
  // line keyword, so ordinal 6 (Double) gives "1.5pt double".
  static constexpr std::array<TLineCSS, 14> KLines = {{{u"", u""},
                                                       {u".5pt", u" solid"},
                                                       {u"1pt", u" solid"},
                                                       {u".5pt", u" dashed"},
                                                       {u".5pt", u" dotted"},
                                                       {u"1.5pt", u" solid"},
                                                       {u"1.5pt", u" double"},
                                                       {u".5pt", u" solid"},
                                                       {u"1pt", u" dashed"},
                                                       {u".5pt", u" dashed"},
                                                       {u"1pt", u" dashed"},
                                                       {u".5pt", u" dotted"},
                                                       {u"1pt", u" dotted"},
                                                       {u".5pt", u" dashed"}}};
  const auto style = static_cast<size_t>(ALine.Style());
  // Style 0 and any ordinal past the table give "none", with no colour and no semicolon.
  if (style == 0 || style >= KLines.size()) {
    AText = u"none";
    return;
  }
  AText = std::u16string(KLines[style].Width) + std::u16string(KLines[style].Style);
  // An automatic colour maps to windowtext. Any other colour is resolved through the palette of
  // the style sheet that owns AXF, and its top byte is dropped.
  if (ALine.Color().ColorType == TXwColorType::exctAuto)
    AText += u" windowtext;";
  else
    AText += u" #" + CSSColor(XwColorToOrigRGB(ALine.Color(), XFPalette(AXF))) + u";";
}

// Selectors count from 1, so format 0 is xf1.
std::u16string TXwXF::CSSSelector() const { return u"xf" + Dec(int64_t{Index()} + 1); }

std::u16string TXwXF::BordersAsCSS() const {
  std::u16string css;
  if (!FBorder) return css;
  static constexpr std::pair<TXwBorderLine, std::u16string_view> KSides[] = {
      {TXwBorderLine::xblTop, u"border-top:"},
      {TXwBorderLine::xblRight, u"border-right:"},
      {TXwBorderLine::xblBottom, u"border-bottom:"},
      {TXwBorderLine::xblLeft, u"border-left:"}};
  // Only top, right, bottom and left reach the CSS. Each side with a line appends its property and
  // the value from BorderLineAsCSS.
  for (const auto& [side, name] : KSides) {
    const TXwBorderPr& line = FBorder->Line(side);
    if (line.Style() == TXwCellBorderStyle::cbsNone) continue;
    std::u16string value;
    BorderLineAsCSS(*this, line, value);
    css += name;
    css += value;
  }
  return css;
}

std::u16string TXwXF::AsCSS() const {
  std::u16string css = CSSSelector() + u" {";
  // Font 0 is left out, so a format with the default font carries no font declarations.
  if (FFont && FFont->Index() != 0) css += FFont->AsCSS(false);
  css += BordersAsCSS();
  // The background comes from the fill's foreground colour. It is skipped when that colour is
  // automatic, either by type or as the automatic palette index.
  if (FFill) {
    const TXwColor& fg = FFill->FgColor();
    const bool automatic =
        fg.ColorType == TXwColorType::exctAuto ||
        (fg.ColorType == TXwColorType::exctIndexed && fg.Indexed == TXwIndexColor::xcAutomatic);
    if (!automatic) css += u"background: #" + CSSColor(XwColorToOrigRGB(fg, XFPalette(*this))) + u";";
  }
  // Centre-continuous and distributed both map to center; any alignment not listed adds nothing.
  switch (FAlignment.HorizAlignment()) {
  case TXwHorizAlignment::chaLeft:
    css += u" text-align:left;";
    break;
  case TXwHorizAlignment::chaCenter:
  case TXwHorizAlignment::chaCenterContinuous:
  case TXwHorizAlignment::chaDistributed:
    css += u" text-align:center;";
    break;
  case TXwHorizAlignment::chaRight:
    css += u" text-align:right;";
    break;
  case TXwHorizAlignment::chaJustify:
    css += u" text-align:justify;";
    break;
  default:
    break;
  }
  // Superscript and subscript take the single vertical-align property ahead of the cell's vertical
  // alignment. Otherwise justify maps to top and distributed to middle.
  const TXwSubSuperscript script = FFont ? FFont->SubSuperscript() : TXwSubSuperscript::xssNone;
  if (script == TXwSubSuperscript::xssSuperscript) {
    css += u" vertical-align:sup;";
  } else if (script == TXwSubSuperscript::xssSubscript) {
    css += u" vertical-align:sub;";
  } else {
    switch (FAlignment.VertAlignment()) {
    case TXwVertAlignment::cvaTop:
    case TXwVertAlignment::cvaJustify:
      css += u" vertical-align:top;";
      break;
    case TXwVertAlignment::cvaCenter:
    case TXwVertAlignment::cvaDistributed:
      css += u" vertical-align:middle;";
      break;
    default:
      break;
    }
  }
  return css + u"}";
}

} // namespace tallyra
