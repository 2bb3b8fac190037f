#pragma once
// A theme colour with a tint, as the style tests build them.

#include "workbook/Color.h"

namespace tallyra::test {

inline TXwColor Theme(TXwClrSchemeColor ATheme, double ATint) {
  TXwColor c;
  SetThemeColor(c, ATheme, ATint);
  return c;
}

} // namespace tallyra::test
