/*
 * Builds the two preset TFormatSettings. Each starts from the struct's defaults ('.', ',', '/',
 * ':', CurrencyFormat 0) and fills the month and day name tables and the currency text. Only
 * German replaces separators, and CurrencyFormat stays 0 in both.
 */
#include "workbook/FormatSettings.h"

namespace tallyra {

TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings s;
  s.ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                       u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  s.LongMonthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                      u"July",    u"August",   u"September", u"October", u"November", u"December"};
  s.ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  s.LongDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
  s.CurrencyString = u"$";
  return s;
}

TFormatSettings TFormatSettings::German() {
  TFormatSettings s;
  // German's TimeSeparator is the same ':' as the default; it is set anyway, so all four
  // separators appear together.
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u'.';
  s.DateSeparator = u'.';
  s.TimeSeparator = u':';
  s.ShortMonthNames = {u"Jan", u"Feb", u"M\u00e4r", u"Apr", u"Mai", u"Jun",
                       u"Jul", u"Aug", u"Sep",      u"Okt", u"Nov", u"Dez"};
  s.LongMonthNames = {u"Januar", u"Februar", u"M\u00e4rz", u"April",   u"Mai",      u"Juni",
                      u"Juli",   u"August",  u"September", u"Oktober", u"November", u"Dezember"};
  s.ShortDayNames = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
  s.LongDayNames = {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"};
  s.CurrencyString = u"\u20ac";
  return s;
}

} // namespace tallyra
