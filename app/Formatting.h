#pragma once
// Text forms of numbers and date-times as the grid and the status bar show them.
// Every routine takes the locale explicitly; the process-wide locale is never
// consulted (printf would follow LC_NUMERIC, which Qt sets from the environment).

#include "workbook/Types.h"

#include <QLocale>
#include <QString>
#include <cstdint>

namespace tallyra::app {

// The separators numbers are written and read with, taken from a locale once:
// asking the system locale for them costs a query each time, and cells are
// formatted and read by the hundred thousand.
struct TNumberFormat {
  TNumberFormat(const QLocale& locale); // implicit: a locale serves wherever this does
  QString DecimalPoint;
  QString GroupSeparator;
  QString NegativeSign;
};

// A format pattern with one floating-point argument ("%.02f", "Mult %8.3f").
// Directives: %[-][width][.precision] followed by f (fixed), n (fixed with
// thousands separators), e (scientific) or g (general); "%%" is a percent sign.
// Only the first directive takes the value; anything not understood is kept as
// literal text. The decimal separator is the locale's; no thousands separators
// except for n. Non-finite values read "NAN", "INF" and "-INF".
QString FormatFloatArg(const QString& pattern, double value, const TNumberFormat& format);

// A date-time rendered with a pattern of the classic letters: y, yy, yyyy; m, mm,
// mmm, mmmm (minutes right after an hour); d, dd, ddd, dddd; h, hh; n, nn; s, ss;
// z, zzz; am/pm and a/p; "/" the locale's date separator, ":" its time separator;
// text in single or double quotes is literal. Out-of-range or non-finite values
// give the empty text.
QString FormatDateTime(const QString& pattern, TDateTime value, const QLocale& locale);

// Reads a decimal number written with the locale's decimal separator: optional
// blanks around, optional sign, digits, optional fraction and exponent. Thousands
// separators, other decimal marks, NaN and infinities are refused.
bool TryTextToFloat(const QString& text, const TNumberFormat& format, double& value);

// The local wall-clock time as a date-time.
TDateTime ToDateTime(const QDateTime& dt);
TDateTime LocalNow();

// The locale's separators, as the date-time patterns use them.
QString DateSeparator(const QLocale& locale);
QString TimeSeparator(const QLocale& locale);

} // namespace tallyra::app
