/*
 * Maps cell error values to and from their error texts through one table whose position is the
 * enumeration value.
 */
#include "workbook/XLSTypes.h"

#include <array>

namespace tallyra {

namespace {

// Indexed by TXwCellError.
constexpr std::array<std::u16string_view, 9> KErrorTexts{u"_ERROR_ERROR_", u"#NULL!", u"#DIV/0!",
                                                         u"#VALUE!",       u"#REF!",  u"#NAME?",
                                                         u"#NUM!",         u"#N/A",   u"#GETTING_DATA"};

} // namespace

TXwCellError ErrorTextToCellError(std::u16string_view AText) {
  // Linear search for an exact match, so the text "_ERROR_ERROR_" itself gives errUnknown.
  for (size_t i = 0; i < KErrorTexts.size(); ++i)
    if (KErrorTexts[i] == AText) return static_cast<TXwCellError>(i);
  return TXwCellError::errUnknown;
}

std::u16string CellErrorToErrorText(TXwCellError AValue) {
  const auto i = static_cast<size_t>(AValue);
  // A value past the end of the table falls back to entry 0.
  return std::u16string(i < KErrorTexts.size() ? KErrorTexts[i] : KErrorTexts[0]);
}

} // namespace tallyra
