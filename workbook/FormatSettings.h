#pragma once
// The locale data used to render and build number formats. It is always handed
// in explicitly: nothing here reads or changes the process-wide locale, so two
// workbooks may be rendered under different settings side by side.

#include <array>
#include <cstdint>
#include <string>

namespace tallyra {

struct TFormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  // Index 0 is January.
  std::array<std::u16string, 12> ShortMonthNames;
  std::array<std::u16string, 12> LongMonthNames;
  // Index 0 is Sunday.
  std::array<std::u16string, 7> ShortDayNames;
  std::array<std::u16string, 7> LongDayNames;
  std::u16string CurrencyString;
  // Where CurrencyString stands in a positive amount: 0 "$1", 1 "1$",
  // 2 "$ 1", 3 "1 $".
  uint8_t CurrencyFormat = 0;

  // English names with point decimals, comma thousands, "/" and ":" (the
  // settings a format code is written in).
  static TFormatSettings Invariant();
  // German style: comma decimals, point thousands, "." dates, German names.
  static TFormatSettings German();
};

} // namespace tallyra
