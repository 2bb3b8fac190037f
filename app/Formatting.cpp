/*
 * Turns doubles and date-times into text for a given locale, and reads numbers back, without ever
 * using the C runtime's locale. FormatFloatArg walks a printf-like pattern and gives its first f,
 * n, e or g directive to FixedText, ScientificText or GeneralText. Fixed output is rounded by
 * RoundFixed on decimal digit strings, not in binary arithmetic. FormatDateTime splits a day-count
 * value into a QDate and a QTime and expands the pattern's letter runs, asking the locale for
 * names and separators. TryTextToFloat maps the locale's decimal point and minus sign onto ASCII
 * and parses the result with std::from_chars.
 */
#include "app/Formatting.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>
#include <string>

namespace tallyra::app {

namespace {

constexpr int kMaxPrecision = 18; // digits after the point, as far as fixed notation goes
// Pattern widths above this are cut to it, so "%99999f" pads to at most 255 characters; ReadNumber
// has already capped the digits at 100000.
constexpr int kMaxWidth = 255;
// Milliseconds per day: a day fraction times this gives the millisecond of the day.
constexpr int64_t kMSecsPerDay = 86400000;
// 0001-01-01 and 9999-12-31 as days since 1899-12-30.
constexpr double kMinDateTime = -693593.0;
// An exclusive bound: FormatDateTime accepts values below it, so the last accepted day is
// 9999-12-31.
constexpr double kMaxDateTime = 2958466.0;

// NaN is tested first because v < 0 is false for NaN; otherwise the sign alone picks "-INF" or
// "INF".
QString NonFiniteText(double v) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// 400 bytes hold any double at the precisions passed here (at most 17). If to_chars fails, the
// result is empty rather than partial.
std::string ToChars(double v, std::chars_format fmt, int precision) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
  return std::string(buf, r.ec == std::errc{} ? r.ptr : buf);
}

// The digits of `v` rounded to `precision` places: integer and fraction digits,
// and the sign. Rounding starts from the shortest decimal form that reads back
// as `v` and takes halves away from zero, so 0.285 shows as 0.29 and 2.5 as 3,
// as the value is written, not as its binary approximation falls.
struct TFixedDigits {
  bool Negative = false;
  std::string Int;
  std::string Frac;
};

// Example: 0.285 at precision 2 gives the shortest form 2.85e-01, so digits "285" and exp -1. One
// zero is prepended ("0285", intDigits 1), keep is 3 and digits[3] is '5', so it rounds up to
// "029": Int "0", Frac "29".
TFixedDigits RoundFixed(double v, int precision) {
  char buf[64];
  // With no precision, to_chars writes the shortest scientific form that reads back as v, so
  // rounding works on the written digits, not the binary value.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  TFixedDigits out;
  if (!s.empty() && s[0] == '-') {
    out.Negative = true;
    s.erase(0, 1);
  }
  const auto e = s.find('e');
  const int exp = std::stoi(s.substr(e + 1));
  std::string digits;
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  // digits d0 d1 d2 ... stand for d0.d1d2... x 10^exp
  int intDigits = exp + 1;
  // For values below 1, leading zeros are added until there is exactly one integer digit. For
  // example 1.23e-03 has intDigits -2, gets three zeros ("000123") and reads as 0.00123.
  if (intDigits <= 0) {
    digits.insert(0, size_t(1 - intDigits), '0');
    intDigits = 1;
  }
  const size_t keep = size_t(intDigits + precision);
  // Zeros are padded on so that digits[keep] exists as the rounding digit. For 2.5 at precision 0,
  // digits is "25", keep is 1 and digits[1] is '5', so the result is "3".
  if (digits.size() < keep + 1) digits.append(keep + 1 - digits.size(), '0');
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  // The carry runs left through nines. For 9.99 at one place, "99" becomes "00", i reaches 0 and a
  // '1' is inserted, so intDigits grows to 2 and the text reads "10.0".
  if (up) {
    size_t i = keep;
    while (i > 0 && digits[i - 1] == '9')
      digits[--i] = '0';
    if (i == 0) {
      digits.insert(0, 1, '1');
      ++intDigits;
    } else {
      ++digits[i - 1];
    }
  }
  out.Int = digits.substr(0, size_t(intDigits));
  out.Frac = digits.substr(size_t(intDigits));
  // The integer part loses its leading zeros but keeps one "0" when nothing else is left.
  const auto nz = out.Int.find_first_not_of('0');
  out.Int = nz == std::string::npos ? std::string("0") : out.Int.substr(nz);
  if (digits.find_first_not_of('0') == std::string::npos) out.Negative = false; // never "-0.00"
  return out;
}

// Fixed notation, optionally with the locale's thousands separators.
QString FixedText(double v, int precision, bool grouped, const TNumberFormat& format) {
  const TFixedDigits d = RoundFixed(v, precision);
  QString out = d.Negative ? QStringLiteral("-") : QString();
  out.reserve(qsizetype(d.Int.size() + d.Frac.size()) + 4);
  for (size_t i = 0; i < d.Int.size(); ++i) {
    // A separator goes before each digit whose remaining count is a multiple of three. For
    // "1234567" that is before index 1 and index 4, giving 1,234,567 with a comma separator.
    if (grouped && i > 0 && (d.Int.size() - i) % 3 == 0) out += format.GroupSeparator;
    out += QLatin1Char(d.Int[i]);
  }
  // Precision 0 leaves Frac empty, so no decimal point is written.
  if (!d.Frac.empty()) {
    out += format.DecimalPoint;
    out += QLatin1String(d.Frac.data(), qsizetype(d.Frac.size()));
  }
  return out;
}

// Scientific notation "d.dddE+ddd" with `digits` significant digits.
QString ScientificText(double v, int digits, const TNumberFormat& format) {
  // Precision here counts digits after the point, so it is one less than the significant digits; 0
  // is treated as 1.
  std::string s = ToChars(v, std::chars_format::scientific, std::max(digits, 1) - 1);
  const auto e = s.find('e');
  std::string mant = s.substr(0, e);
  int exp = e == std::string::npos ? 0 : std::stoi(s.substr(e + 1));
  QString out = QString::fromLatin1(mant.data(), qsizetype(mant.size()));
  out.replace(QLatin1Char('.'), format.DecimalPoint);
  out += exp < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
  // The exponent is zero-padded to three digits: 1.5e-7 reads 1.5...E-007.
  out += QStringLiteral("%1").arg(std::abs(exp), 3, 10, QLatin1Char('0'));
  return out;
}

// General form with 1 to 17 significant digits; to_chars writes a lowercase "e", which is
// uppercased, so 1e+20 reads "1E+20".
QString GeneralText(double v, int digits, const TNumberFormat& format) {
  const std::string s = ToChars(v, std::chars_format::general, std::clamp(digits, 1, 17));
  QString out = QString::fromLatin1(s.data(), qsizetype(s.size())).toUpper();
  out.replace(QLatin1Char('.'), format.DecimalPoint);
  return out;
}

// Parses digits at pattern[i]; returns -1 when there are none.
int ReadNumber(const QString& pattern, qsizetype& i) {
  int n = -1;
  while (i < pattern.size() && pattern[i].isDigit() && pattern[i].unicode() < 128) {
    // Only ASCII digits count, because isDigit also accepts other scripts. The running value is
    // capped at 100000, so a long digit run cannot overflow int.
    n = std::min((n < 0 ? 0 : n) * 10 + (pattern[i].unicode() - '0'), 100000);
    ++i;
  }
  return n;
}

// Zero-pads to width; a longer value is kept whole, not cut.
QString Pad(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// The first separator character between the fields of one of the locale's formats.
QString FirstSeparator(const QString& format, const QString& fieldLetters, const QString& fallback) {
  bool seenField = false;
  for (QChar c : format) {
    if (fieldLetters.contains(c)) {
      seenField = true;
    } else if (seenField && !c.isLetter() && c != QLatin1Char('\'') && !c.isSpace()) {
      return QString(c);
    }
  }
  return fallback;
}

} // namespace

TNumberFormat::TNumberFormat(const QLocale& locale)
    : DecimalPoint(locale.decimalPoint()), GroupSeparator(locale.groupSeparator()),
      NegativeSign(locale.negativeSign()) {}

QString DateSeparator(const QLocale& locale) {
  return FirstSeparator(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("dMy"), QStringLiteral("/"));
}

QString TimeSeparator(const QLocale& locale) {
  return FirstSeparator(locale.timeFormat(QLocale::ShortFormat), QStringLiteral("hHm"), QStringLiteral(":"));
}

// Example: "Mult %8.3f" with 2.5 gives "Mult " followed by three blanks and "2.500", since the
// 5-character text is padded to width 8.
QString FormatFloatArg(const QString& pattern, double value, const TNumberFormat& format) {
  QString out;
  bool used = false;
  qsizetype i = 0;
  while (i < pattern.size()) {
    const QChar c = pattern[i];
    if (c != QLatin1Char('%')) {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      i += 2;
      continue;
    }
    const qsizetype start = i++;
    // An argument index ("%0:f") names the one argument there is.
    qsizetype j = i;
    // Digits followed by ':' are an argument index and are skipped. Without the colon, j is
    // dropped and the same digits are read again below as the width.
    if (ReadNumber(pattern, j) >= 0 && j < pattern.size() && pattern[j] == QLatin1Char(':')) i = j + 1;
    bool left = false;
    if (i < pattern.size() && pattern[i] == QLatin1Char('-')) {
      left = true;
      ++i;
    }
    // With no width digits, ReadNumber gives -1, so the text is never padded.
    const int width = std::min(ReadNumber(pattern, i), kMaxWidth);
    int precision = -1;
    if (i < pattern.size() && pattern[i] == QLatin1Char('.')) {
      ++i;
      // "%.f" has no precision digits and gets precision 0, not the default.
      precision = std::max(ReadNumber(pattern, i), 0);
    }
    // The type letter is lowercased, so F, N, E and G work as well.
    const QChar type = i < pattern.size() ? pattern[i].toLower() : QChar();
    const bool known = type == QLatin1Char('f') || type == QLatin1Char('n') || type == QLatin1Char('e') ||
                       type == QLatin1Char('g');
    // An unknown type, or any directive after the first, is copied through its type character. At
    // the end of the pattern it is copied up to the end.
    if (!known || used) {
      // Not a directive this formatter fills: keep it as it stands.
      const qsizetype end = i < pattern.size() ? i + 1 : i;
      out += pattern.mid(start, end - start);
      i = end;
      continue;
    }
    ++i;
    used = true;
    QString text;
    if (!std::isfinite(value)) {
      text = NonFiniteText(value);
    } else if (type == QLatin1Char('f') || type == QLatin1Char('n')) {
      // The default precision is 2 for f and n and 15 for e and g; g is clamped to 17 inside
      // GeneralText rather than by kMaxPrecision.
      text = FixedText(value, std::min(precision < 0 ? 2 : precision, kMaxPrecision),
                       type == QLatin1Char('n'), format);
    } else if (type == QLatin1Char('e')) {
      text = ScientificText(value, std::min(precision < 0 ? 15 : precision, kMaxPrecision), format);
    } else {
      text = GeneralText(value, precision < 0 ? 15 : precision, format);
    }
    if (width > text.size()) {
      const QString fill(width - text.size(), QLatin1Char(' '));
      // The "-" flag pads on the right (left-aligned); otherwise blanks go in front.
      text = left ? text + fill : fill + text;
    }
    out += text;
  }
  return out;
}

QString FormatDateTime(const QString& pattern, TDateTime value, const QLocale& locale) {
  if (!std::isfinite(value) || value < kMinDateTime || value >= kMaxDateTime) return {};
  // Round to the millisecond first, then split into day and time of day.
  const int64_t total = std::llround(value * double(kMSecsPerDay));
  // Division truncates toward zero and the remainder's magnitude is the time of day. So -1.25
  // (total -108000000 ms) is day -1 at 06:00, that is 1899-12-29 06:00.
  const int64_t days = total / kMSecsPerDay;
  const int64_t msOfDay = std::abs(total % kMSecsPerDay);
  const QDate date = QDate(1899, 12, 30).addDays(days);
  const QTime time = QTime::fromMSecsSinceStartOfDay(int(msOfDay));
  if (!date.isValid() || !time.isValid()) return {};

  // Any am/pm or a/p anywhere in the pattern switches every hour field to the 12-hour clock.
  const bool twelveHour = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                          pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
  QString out;
  bool afterHour = false;
  qsizetype i = 0;
  while (i < pattern.size()) {
    const QChar c = pattern[i];
    const QChar lc = c.toLower();
    qsizetype run = 1;
    // run counts how many of the same letter follow, in either case; "MMM" and "mmm" both give 3.
    while (i + run < pattern.size() && pattern[i + run].toLower() == lc)
      ++run;
    // Quoted text is copied without its quotes; an unclosed quote takes the rest of the pattern.
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const qsizetype close = pattern.indexOf(c, i + 1);
      const qsizetype end = close < 0 ? pattern.size() : close;
      out += pattern.mid(i + 1, end - i - 1);
      i = close < 0 ? end : close + 1;
      continue;
    }
    // The case of the first letter decides the case of the mark, so "AM/PM" writes "PM". A lone
    // "a" is copied as it stands.
    if (lc == QLatin1Char('a')) {
      afterHour = false;
      const bool isPm = time.hour() >= 12;
      const bool upper = c.isUpper();
      qsizetype len = 0;
      QString mark;
      if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
        len = 5;
        mark = isPm ? QStringLiteral("pm") : QStringLiteral("am");
      } else if (pattern.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
        len = 3;
        mark = isPm ? QStringLiteral("p") : QStringLiteral("a");
      } else {
        len = 1;
        mark = c;
      }
      out += upper ? mark.toUpper() : mark;
      i += len;
      continue;
    }
    if (lc == QLatin1Char('y')) {
      // One or two y's give the two-digit year; three or more give four digits.
      out += run <= 2 ? Pad(date.year() % 100, 2) : Pad(date.year(), 4);
    } else if (lc == QLatin1Char('m')) {
      if (afterHour && run <= 2) {
        out += run == 1 ? QString::number(time.minute()) : Pad(time.minute(), 2);
      } else if (run == 1) {
        out += QString::number(date.month());
      } else if (run == 2) {
        out += Pad(date.month(), 2);
      } else {
        // Three m's give the short month name; four or more give the long name.
        out += locale.monthName(date.month(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
      }
    } else if (lc == QLatin1Char('d')) {
      if (run == 1)
        out += QString::number(date.day());
      else if (run == 2)
        out += Pad(date.day(), 2);
      else if (run == 3)
        out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
      else if (run == 4)
        out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
      else
        out += locale.toString(date, run == 5 ? QLocale::ShortFormat : QLocale::LongFormat);
    } else if (lc == QLatin1Char('h')) {
      int h = time.hour();
      // On the 12-hour clock hours 0 and 12 read 12, and 13 reads 1.
      if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
      out += run == 1 ? QString::number(h) : Pad(h, 2);
    } else if (lc == QLatin1Char('n')) {
      out += run == 1 ? QString::number(time.minute()) : Pad(time.minute(), 2);
    } else if (lc == QLatin1Char('s')) {
      out += run == 1 ? QString::number(time.second()) : Pad(time.second(), 2);
    } else if (lc == QLatin1Char('z')) {
      out += run == 1 ? QString::number(time.msec()) : Pad(time.msec(), 3);
    } else {
      // Every other character is taken one at a time, so "//" writes the date separator twice.
      run = 1;
      if (c == QLatin1Char('/'))
        out += DateSeparator(locale);
      else if (c == QLatin1Char(':'))
        out += TimeSeparator(locale);
      else
        out += c;
    }
    // "m" means minutes when the letter field before it was an hour ("hh:mm");
    // separators and literals between them do not break that.
    if (c.isLetter()) afterHour = lc == QLatin1Char('h');
    i += run;
  }
  return out;
}

bool TryTextToFloat(const QString& text, const TNumberFormat& format, double& value) {
  const QStringView t = QStringView(text).trimmed();
  // The 400-character limit keeps n within ascii: each input character, or each multi-character
  // point or minus sign, adds one byte at most.
  if (t.isEmpty() || t.size() > 400) return false;
  const QStringView point(format.DecimalPoint);
  const QStringView minus(format.NegativeSign);
  // A locale minus sign other than '-' is mapped to '-'; a plain '-' is accepted in any locale.
  const bool otherMinus = !minus.isEmpty() && minus != u"-";
  char ascii[402];
  size_t n = 0;
  qsizetype i = 0;
  while (i < t.size()) {
    // With "," as the decimal point, "1,5" reads as 1.5 and "1.5" is refused, because '.' is not
    // an accepted character.
    if (!point.isEmpty() && t.sliced(i).startsWith(point)) {
      ascii[n++] = '.';
      i += point.size();
      continue;
    }
    if (otherMinus && t.sliced(i).startsWith(minus)) {
      ascii[n++] = '-';
      i += minus.size();
      continue;
    }
    const char16_t c = t[i].unicode();
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'e' || c == u'E') {
      ascii[n++] = char(c);
      ++i;
      continue;
    }
    return false; // thousands separators, foreign decimal marks, letters
  }
  const char* first = ascii;
  const char* last = ascii + n;
  bool negative = false;
  // The sign is stripped by hand because from_chars refuses a leading '+'. A second sign, as in
  // "--1", is refused on the next line.
  if (first != last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  if (first == last || *first == '+' || *first == '-') return false;
  double v = 0;
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  // Trailing text ("1e" stops before the e), out-of-range values and non-finite results are
  // refused. On any refusal, value is left unchanged.
  if (r.ec != std::errc{} || r.ptr != last || !std::isfinite(v)) return false;
  value = negative ? -v : v;
  return true;
}

TDateTime ToDateTime(const QDateTime& dt) {
  // Whole days since 1899-12-30 plus the fraction of the day, ignoring time zones: 1900-01-01
  // 12:00 gives 2.5.
  return double(QDate(1899, 12, 30).daysTo(dt.date())) +
         dt.time().msecsSinceStartOfDay() / double(kMSecsPerDay);
}

TDateTime LocalNow() { return ToDateTime(QDateTime::currentDateTime()); }

} // namespace tallyra::app
