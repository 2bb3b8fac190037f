#pragma once
// The text forms of the style objects: diagnostic dumps (AsString, one value
// a line, each line ending in a carriage return) and the CSS an HTML form of
// cells is styled with (AsCSS). The member forms are declared with their
// classes; these are the pieces they are built from.
//
// The dumps write numbers with the decimal separator of the settings they
// are given. CSS always writes a point, whatever the settings or the
// process's locale: nothing here reads or changes process-wide state, so
// any thread may render at any time.

#include "workbook/FormatSettings.h"
#include "workbook/StyleItems.h"
#include "workbook/XFEditor.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tallyra {

// ARGB, tint, type and the value the type names, each a line at AIndent.
void ColorAsString(int32_t AIndent, const TXwColor& AColor, std::u16string& AText,
                   const TFormatSettings& ASettings = TFormatSettings::Invariant());
// The line's style name and its colour; ABorder is the line's border.
void BorderLineAsString(const TXwBorder& ABorder, int32_t AIndent, const TXwBorderPr& ALine,
                        std::u16string& AText,
                        const TFormatSettings& ASettings = TFormatSettings::Invariant());
// One line's CSS border value ("none", or width, style and colour and ";");
// the colour is taken through AXF's workbook palette.
void BorderLineAsCSS(const TXwXF& AXF, const TXwBorderPr& ALine, std::u16string& AText);

// The palette indexed colours of AFont or AXF convert through: their
// workbook's, or the default palette for an item of no workbook.
const TXwPalette& FontPalette(const TXwFont& AFont);
const TXwPalette& XFPalette(const TXwXF& AXF);

// AText as a CSS string: in double quotes, with quotes, backslashes and
// control characters escaped, so no font name can end the declaration.
std::u16string CSSString(std::u16string_view AText);
// AValue with ADecimals decimals and ASeparator, halves rounded away from
// zero on the value's decimal digits.
std::u16string FormatFixed(double AValue, int32_t ADecimals, char16_t ASeparator);

} // namespace tallyra
