/*
 * Checks the helpers that turn numbers into cell text and back. FormatFloatArg applies one
 * printf-style real directive to a value, FormatDateTime expands classic date-time pattern letters
 * for a day count, and TryTextToFloat parses a locale's plain numbers. The TColumn formatters
 * FmtT, FmtD, FmtI and FmtFT wrap these for cells. The table tests compare exact strings, and the
 * round-trip test ties writing to reading.
 */
#include "app/Formatting.h"
#include "app/Columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tallyra;
using namespace tallyra::app;

namespace {

// Fixed locales keep results independent of the machine: C gives a decimal point, German a decimal
// comma and, for %n, points between thousands.
const QLocale kC = QLocale::c();
const QLocale kGerman(QLocale::German, QLocale::Germany);

// A pattern applied to a value in the C or the German locale.
struct TFormatCase {
  const char* pattern;
  double value;
  bool german;
  const char* expected;
};

TEST(FormatFloatArg, PatternsWithOneNumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The 0.285 and -1.005 rows matter because the nearest doubles lie just below those halves, so
  // rounding the binary value would give 0.28 and -1.00. The %.3e row shows the precision counting
  // significant digits, so 12345.678 becomes 1.23 with a three-digit exponent.
  const TFormatCase cases[] = {
      {"%.02f", 12.5, false, "12.50"},
      {"%.03f", 47.14045207910317, false, "47.140"},
      {"%.04f", 0.0, false, "0.0000"},
      {"%.02f", 1234.5, true, "1234,50"}, // no thousands separator, locale decimal comma
      {"%.02f", -2.0, true, "-2,00"},
      {"%.0f", 2.5, false, "3"}, // exact halves round away from zero
      {"%.02f", 0.125, false, "0.13"},
      {"%.02f", 0.285, false, "0.29"}, // as the shortest decimal form reads
      {"%.02f", -1.005, false, "-1.01"},
      {"%.02f", 999.995, false, "1000.00"}, // carry into a new digit
      {"%.02f", -0.001, false, "0.00"},     // no minus on a zero
      {"%.02f", 1e20, false, "100000000000000000000.00"},
      {"%.01f", 1.5e-7, false, "0.0"},
      {"%f", 3.14159, false, "3.14"}, // default precision 2
      {"%8.2f", 3.14159, false, "    3.14"},
      {"%-8.2f|", 3.14159, false, "3.14    |"},
      {"Mult %.1f%%", 2.25, false, "Mult 2.3%"},
      {"%.2n", 1234567.891, true, "1.234.567,89"},
      {"%.2n", -999.5, false, "-999.50"},
      {"%d %.1f", 5, false, "%d 5.0"},     // a directive not for a real stays text
      {"%.1f %.1f", 5, false, "5.0 %.1f"}, // only the first takes the value
      {"%.03f", nan, false, "NAN"},
      {"%.03f", -inf, false, "-INF"},
      {"%.99f", 1.0, false, "1.000000000000000000"}, // precision capped at 18
      {"%.3e", 12345.678, false, "1.23E+004"},
      {"no directive", 1, false, "no directive"},
      {"%", 1, false, "%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloatArg(QString::fromLatin1(c.pattern), c.value, c.german ? kGerman : kC),
              QString::fromLatin1(c.expected))
        << c.pattern << " " << c.value;
  }
}

TEST(FormatDateTime, ClassicPatternLetters) {
  // 45000 is 2023-03-15, a Wednesday; .5 is noon.
  const double noonish = 45000 + (13 * 3600 + 5 * 60 + 9) / 86400.0 + 0.042 / 86400.0;
  // -1.25 splits into the whole day -1, the day before 1899-12-30, and a quarter day, 06:00;
  // flooring to -2 with .75 left would give 1899-12-28 18:00. 62.345 seconds splits into 01
  // minute, 02 seconds and 345 ms.
  const TFormatCase cases[] = {
      {"yyyy-mm-dd hh:nn:ss", 45000.5, false, "2023-03-15 12:00:00"},
      {"yyyy-mm-dd hh:nn:ss", noonish, false, "2023-03-15 13:05:09"},
      {"hh:mm", noonish, false, "13:05"},           // m right after an hour is minutes
      {"hh yyyy mm", noonish, false, "13 2023 03"}, // but not after another field
      {"d/m/yy", 45000, true, "15.3.23"},           // "/" is the locale's date separator
      {"d mmm, dddd", 45000, false, "15 Mar, Wednesday"},
      {"h:nn am/pm", noonish, false, "1:05 pm"},
      {"h:nn AM/PM", 45000.25, false, "6:00 AM"},
      {"'at' hh\"h\"", noonish, false, "at 13h"},
      {"nn:ss:zzz", (62.345) / 86400.0, false, "01:02:345"},
      {"s.z", 1.005 / 86400.0, false, "1.5"},
      {"yyyy-mm-dd", -1.25, false, "1899-12-29"}, // before the epoch: date and time apart
      {"hh:nn", -1.25, false, "06:00"},
      {"yyyy", 1e10, false, ""}, // out of range
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), c.value, c.german ? kGerman : kC),
              QString::fromLatin1(c.expected))
        << c.pattern << " " << c.value;
  }
  EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy"), std::numeric_limits<double>::quiet_NaN(), kC), QString());
}

// Blanks around the number are trimmed, and a sign, an exponent and a bare leading or trailing
// point are allowed. Group separators, the other locale's mark, inner blanks, doubled signs, nan,
// inf and the overflowing 1e999 are refused.
TEST(TryTextToFloat, AcceptsOnlyPlainNumbersOfTheLocale) {
  struct TCase {
    const char* text;
    bool german;
    bool ok;
    double value;
  };
  const TCase cases[] = {
      {"12.5", false, true, 12.5},  {" 12.5 ", false, true, 12.5}, {"-3", false, true, -3},
      {"+3", false, true, 3},       {"1e3", false, true, 1000},    {".5", false, true, 0.5},
      {"5.", false, true, 5},       {"12,5", true, true, 12.5},    {"-0,25", true, true, -0.25},
      {"1,234.5", false, false, 0}, {"1.234,5", true, false, 0},   {"12.5", true, false, 0},
      {"", false, false, 0},        {"  ", false, false, 0},       {"abc", false, false, 0},
      {"Y", false, false, 0},       {"nan", false, false, 0},      {"inf", false, false, 0},
      {"1e999", false, false, 0},   {"--1", false, false, 0},      {"+-1", false, false, 0},
      {".", false, false, 0},       {"1 2", false, false, 0},      {"C:\\DATA\\A.D", false, false, 0},
  };
  for (const auto& c : cases) {
    // v starts at -7 so that a wrong value written on success would show.
    double v = -7;
    EXPECT_EQ(TryTextToFloat(QString::fromLatin1(c.text), c.german ? kGerman : kC, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// %.04f adds no group separators, which the parser refuses, and every value here is exact in four
// decimals, so back must equal v.
TEST(TryTextToFloat, ReadsBackWhatTheGridWrites) {
  for (const QLocale& locale : {kC, kGerman, QLocale(QLocale::Swedish, QLocale::Sweden)}) {
    for (double v : {-1234567.125, -0.5, 0.0, 3.25, 1e9}) {
      double back = 0;
      const QString text = FormatFloatArg(QStringLiteral("%.04f"), v, locale);
      ASSERT_TRUE(TryTextToFloat(text, locale, back)) << text.toStdString();
      EXPECT_DOUBLE_EQ(back, v);
    }
  }
}

// Each formatter shows zero, and FmtD negative zero too, as empty text; a column without Format
// prints integers plainly.
TEST(ColumnFormats, ZeroGivesTheEmptyText) {
  TColumn time;
  time.Format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
  TColumn real;
  real.Format = QStringLiteral("%.03f");
  TColumn plain;
  EXPECT_EQ(time.FmtT(0, kC), QString());
  EXPECT_EQ(time.FmtT(45000.5, kC), QStringLiteral("2023-03-15 12:00:00"));
  EXPECT_EQ(real.FmtD(0, kC), QString());
  EXPECT_EQ(real.FmtD(-0.0, kC), QString());
  EXPECT_EQ(real.FmtD(1.5, kGerman), QStringLiteral("1,500"));
  EXPECT_EQ(plain.FmtI(0), QString());
  EXPECT_EQ(plain.FmtI(-12), QStringLiteral("-12"));

  // DOS stamp: 2024-05-06 07:08:10 (seconds in steps of two).
  const int32_t stamp = int32_t(((2024 - 1980) << 25) | (5 << 21) | (6 << 16) | (7 << 11) | (8 << 5) | 5);
  // The packed fields read year 44 after 1980, month 5, day 6, hour 7, minute 8 and five
  // two-second steps, hence 07:08:10.
  EXPECT_EQ(time.FmtFT(stamp, kC), QStringLiteral("2024-05-06 07:08:10"));
  EXPECT_EQ(time.FmtFT(0, kC), QString());
  // Month 13 here and hour 25 below are out of range, and each gives empty text instead of a date
  // rolled forward.
  const int32_t badMonth = int32_t(((2024 - 1980) << 25) | (13 << 21) | (6 << 16));
  EXPECT_EQ(time.FmtFT(badMonth, kC), QString());
  const int32_t badHour = int32_t(((2024 - 1980) << 25) | (5 << 21) | (6 << 16) | (25 << 11));
  EXPECT_EQ(time.FmtFT(badHour, kC), QString());
}

} // namespace
