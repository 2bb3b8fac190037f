#include "workbook/ExcelMask.h"
#include "workbook/Exception.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tallyra;

namespace {

std::string Format(TExcelMask& mask, const std::string& format, double value) {
  mask.SetMask(Utf8ToUtf16(format));
  return Utf16ToUtf8(mask.FormatNumber(value));
}

std::string Format(const std::string& format, double value,
                   const TFormatSettings& settings = TFormatSettings::Invariant()) {
  TExcelMask mask(settings);
  return Format(mask, format, value);
}

// One row of tests/fixtures/numfmt/numfmt_table.tsv: the text LibreOffice and
// gnumeric show for a value under a format, and the text expected here.
struct TOracleRow {
  std::string Locale, Format, Value, LibreOffice, Gnumeric, Agree, Expected, Note;
};

std::vector<TOracleRow> ReadOracleTable() {
  std::ifstream in(std::string(TALLYRA_FIXTURE_DIR) + "/numfmt/numfmt_table.tsv", std::ios::binary);
  std::vector<TOracleRow> rows;
  std::string line;
  std::getline(in, line); // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    if (f.size() != 8) {
      ADD_FAILURE() << "malformed row: " << line;
      continue;
    }
    rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
  }
  return rows;
}

} // namespace

// Every case of the table, under English settings and, for the locale-dependent
// ones, under German settings. Where LibreOffice and gnumeric agree their text
// is expected; elsewhere the table's recorded decision.
TEST(ExcelMaskOracle, RendersLikeTheSpreadsheets) {
  const std::vector<TOracleRow> rows = ReadOracleTable();
  ASSERT_FALSE(rows.empty()) << "numfmt_table.tsv not found or empty";
  TExcelMask english(TFormatSettings::Invariant()), german(TFormatSettings::German());
  for (const TOracleRow& r : rows) {
    double value = 0;
    const auto res = std::from_chars(r.Value.data(), r.Value.data() + r.Value.size(), value);
    ASSERT_EQ(res.ec, std::errc()) << r.Value;
    ASSERT_TRUE(r.Locale == "en" || r.Locale == "de") << r.Locale;
    if (r.Agree == "1" && r.Note.empty()) {
      EXPECT_EQ(r.Expected, r.LibreOffice) << r.Format;
    }
    TExcelMask& mask = r.Locale == "en" ? english : german;
    EXPECT_EQ(Format(mask, r.Format, value), r.Expected)
        << "[" << r.Locale << "] format '" << r.Format << "' value " << r.Value << "  LibreOffice '"
        << r.LibreOffice << "' gnumeric '" << r.Gnumeric << "' " << r.Note;
  }
}

// The faults of the original rules, each with the sound result.
TEST(ExcelMask, MendedRules) {
  struct {
    const char* Format;
    double Value;
    const char* Text;
  } const cases[] = {
      {"[h]:mm:ss", 1.75, "42:00:00"},           // the first bracket group is not dropped
      {"[h]:mm", 10.75 / 24, "10:45"},           // elapsed hours are cut, not rounded
      {"000", -7, "-007"},                       // the sign takes no placeholder
      {"0.0E+0", 12345, "1.2E+4"},               // exponent digits from the placeholders
      {"# ?/?", 1.5, "1 1/2"},                   // fractions
      {"0.??", 1.5, "1.5 "},                     // "?" pads with a space
      {"0.0#", 1.5, "1.5"},                      // "#" after the point drops trailing zeros
      {"0,", 1234567, "1235"},                   // a scaling comma does not group
      {"mmmm d, yyyy", 45000, "March 15, 2023"}, // a comma in a date is a literal
      {"\"Total: \"General", 5, "Total: 5"},     // quoted text around General stays in place
      {"\"general\" 0", 5, "general 5"},         // "general" in quotes is text
      {"0;-0;;@", 0, ""},                        // an empty section hides its values
      {"$#,##0.00", -1234.5, "-$1,234.50"},      // the sign leads the text
      {"[$\u20ac]0", 5, "\u20ac5"},              // currency text without "$" or upper-casing
      {"[h]:mm;-[h]:mm", -0.1, "-2:24"},         // a negative section shows the magnitude
  };
  for (const auto& c : cases)
    EXPECT_EQ(Format(c.Format, c.Value), c.Text) << c.Format << " " << c.Value;
  // The point of dd.mm.yyyy is a literal, not the decimal separator.
  EXPECT_EQ(Format("dd.mm.yyyy", 45000, TFormatSettings::German()), "15.03.2023");
  EXPECT_EQ(Format("0.00", 3.14159, TFormatSettings::German()), "3,14");
}

TEST(ExcelMask, ValuesWithoutDateOrNumberGiveTheNoValueText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string none = Utf16ToUtf8(std::u16string(TExcelMask::NoValueText));
  for (const char* format : {"General", "0.00", "0.00E+00", "# ?/?", "dd/mm/yyyy", "[h]:mm", "@", "\"x\""}) {
    for (double v : {nan, inf, -inf})
      EXPECT_EQ(Format(format, v), none) << format << " " << v;
  }
  for (const char* format : {"dd/mm/yyyy", "h:mm", "[h]:mm:ss", "yyyy"}) {
    EXPECT_EQ(Format(format, -0.5), none) << format;
    EXPECT_EQ(Format(format, 2958466), none) << format;
    EXPECT_EQ(Format(format, 1e300), none) << format;
  }
  // The last date, and a time that rounds past it.
  EXPECT_EQ(Format("yyyy-mm-dd hh:mm:ss", 2958465.99998), "9999-12-31 23:59:58");
  EXPECT_EQ(Format("yyyy-mm-dd", 2958465.9999999999), none);
}

TEST(ExcelMask, ColoursOfTheSections) {
  TExcelMask mask;
  mask.SetMask(u"[Blue]0;[Red]-0;[Green]0;[Magenta]@");
  EXPECT_EQ(mask.FormatNumber(5), u"5");
  EXPECT_EQ(mask.Color(), 0xFF0000u); // Windows order 0x00BBGGRR
  EXPECT_EQ(mask.FormatNumber(-5), u"-5");
  EXPECT_EQ(mask.Color(), 0x0000FFu);
  EXPECT_EQ(mask.ValueColor(0), 0x008000u);
  EXPECT_EQ(mask.Color(), 0x0000FFu); // ValueColor leaves Color alone
  EXPECT_EQ(mask.Formats(3).Color, 0xFF00FFu);
  mask.SetMask(u"[cyan][>=100]0;[yellow]0");
  EXPECT_EQ(mask.ValueColor(100), 0xFFFF00u);
  EXPECT_EQ(mask.ValueColor(99), 0x00FFFFu);
  mask.SetMask(u"[Color10]0;[white]0");
  EXPECT_EQ(mask.ValueColor(1), 0u);
  EXPECT_EQ(mask.ValueColor(-1), 0xFFFFFFu);
}

TEST(ExcelMask, MaskLongerThan255CharactersIsRefused) {
  TExcelMask mask;
  mask.SetMask(u"0.00");
  mask.SetIndex(164);
  const std::u16string longest = u"0" + std::u16string(254, u'#');
  EXPECT_NO_THROW(mask.SetMask(longest));
  mask.SetMask(u"0.00");
  try {
    mask.SetMask(std::u16string(256, u'0'));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Format string more than 255 characthers");
  }
  EXPECT_EQ(mask.Mask(), u"0.00");
  EXPECT_EQ(mask.FormatNumber(2.5), u"2.50");
  EXPECT_EQ(mask.Index(), 164);
}

TEST(ExcelMask, MaskReadsBackAsWrittenAndTellsDatesFromNumbers) {
  TExcelMask mask;
  struct {
    const char16_t* Mask;
    bool DateTime;
  } const cases[] = {
      {u"General", false},     {u"0.00", false},   {u"d/m/yyyy h:mm", true},
      {u"[h]:mm:ss", true},    {u"mm:ss.0", true}, {u"[$-409]h:mm AM/PM", true},
      {u"@", false},           {u"\"d\"0", false}, {u"", false},
      {u";dd/mm/yyyy", false}, {u"# ?/?", false},  {u"[Red]yyyy", true},
  };
  for (const auto& c : cases) {
    mask.SetMask(c.Mask);
    EXPECT_EQ(mask.Mask(), c.Mask);
    EXPECT_EQ(mask.IsDateTime(), c.DateTime) << Utf16ToUtf8(c.Mask);
  }
  // An empty mask renders the general text.
  mask.SetMask(u"");
  EXPECT_EQ(mask.FormatNumber(0.5), u"0.5");
}

TEST(ExcelMask, SettingsAreUsedAsGiven) {
  TFormatSettings s = TFormatSettings::Invariant();
  s.DecimalSeparator = u'\u00b7';
  s.ThousandSeparator = u'\'';
  s.DateSeparator = u'-';
  s.TimeSeparator = u'.';
  s.LongMonthNames[2] = u"Mars";
  s.ShortDayNames[3] = u"mer";
  EXPECT_EQ(Format("#,##0.00", 1234567.891, s), "1'234'567\xc2\xb7"
                                                "89");
  EXPECT_EQ(Format("dd/mm/yyyy hh:mm", 45000.5, s), "15-03-2023 12.00");
  EXPECT_EQ(Format("ddd d mmmm", 45000, s), "mer 15 Mars");
  EXPECT_EQ(Format("General", -0.25, s), "-0\xc2\xb7"
                                         "25");
  TExcelMask mask;
  mask.SetMask(u"0.0");
  mask.SetFormatSettings(TFormatSettings::German());
  EXPECT_EQ(mask.FormatNumber(2.25), u"2,3");
}

TEST(ExcelMask, ExtremeValuesStayWithinBounds) {
  EXPECT_EQ(Format("0", 1e308).size(), 309u);
  EXPECT_EQ(Format("General", 5e-324), "4.94065645841247E-324");
  EXPECT_EQ(Format("0.00E+00", 1.7976931348623157e308), "1.80E+308");
  EXPECT_EQ(Format("0.00", 5e-324), "0.00");
  EXPECT_EQ(Format("# ?/?", 1e300).substr(0, 4), "1000");
  EXPECT_EQ(Format("?/???", 123456789.5), "246913579/2  ");
  EXPECT_EQ(Format("?/???", 1e13), "10000000000000/1  ");
  EXPECT_EQ(Format("#,##0.00", -9.99999999999999e14), "-999,999,999,999,999.00");
  EXPECT_EQ(Format("[h]", 2958465.5), "71003172");
  const std::string manyDecimals = "0." + std::string(250, '0');
  EXPECT_EQ(Format(manyDecimals, 1.0 / 3).size(), 252u);
}

// Format codes come from files: any text must render without fault.
TEST(ExcelMask, ArbitraryMasksNeverFail) {
  const std::u16string alphabet = u"0#?.,;%E+-e@\"\\_*[]$<>=/:dmyhsAMP/ Gg1234RedH\u00e9";
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 24);
  const double values[] = {0, -0.0, 1.5, -1234.5678, 45000.75, 0.999999999, 1e-300, -1e300, 7e15};
  TExcelMask mask;
  for (int32_t round = 0; round < 20000; ++round) {
    std::u16string text;
    for (size_t n = length(rng); n > 0; --n)
      text.push_back(alphabet[pick(rng)]);
    mask.SetMask(text);
    for (double v : values) {
      const std::u16string out = mask.FormatNumber(v);
      ASSERT_LT(out.size(), 2000u) << Utf16ToUtf8(text);
    }
  }
}
