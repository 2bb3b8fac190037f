// The formatting tables our settings reader builds (number formats, every XF
// with its font, alignment, protection, fill and borders, the palette) against
// python3-xlrd run live on the same workbooks (oracle/xlrd_styles.py): the
// BIFF fixtures of independent writers and the ChemStation samples.

#include "../BiffFixtureUtil.h"
#include "../CompoundTestUtil.h"
#include "tests/Samples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace tallyra;
using namespace tallyra::test;

namespace {

std::vector<std::string> XlrdStyles(const std::filesystem::path& AFile) {
  int status = 0;
  std::vector<std::string> lines = CommandLines(
      ShellQuote(TALLYRA_PYTHON) + " " + ShellQuote(TALLYRA_STYLES_SCRIPT) + " " + ShellQuote(AFile.string()),
      status);
  EXPECT_EQ(status, 0) << "xlrd failed on " << AFile;
  return lines;
}

// JSON as xlrd_styles.py writes it (json.dumps with ensure_ascii off).
std::string Json(const std::u16string& AText) {
  std::string out = "\"";
  for (char ch : Utf16ToUtf8(AText)) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(ch));
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// A colour index as the model keeps it: 0..64, anything above automatic (64).
int Index(const TXwColor& AColor) { return static_cast<int>(AColor.Indexed); }
int Capped(const std::string& AField) { return std::min(std::stoi(AField), 64); }

// The diagonal's colour index, or "-" without a diagonal line: the colour of
// an absent line carries nothing, and the model keeps it automatic.
std::string DiagonalColour(const TXwBorder& ABorder) {
  const TXwBorderPr& line = ABorder.Line(TXwBorderLine::xblDiagonal);
  return line.Style() == TXwCellBorderStyle::cbsNone ? "-" : std::to_string(Index(line.Color()));
}

// Our lines for the items xlrd lists, in its order and form.
std::vector<std::string> ModelStyles(const TFormatsReader& AReader, const std::vector<std::string>& AXlrd) {
  const TXwDataStyleSheet& styles = AReader.Styles;
  std::vector<std::string> out;
  for (const std::string& line : AXlrd) {
    TDumpLine f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
      f.push_back(field);
    std::ostringstream s;
    if (f[0] == "format") {
      const int key = std::stoi(f[1]);
      s << "format\t" << key << '\t' << Json(styles.NumFmts()[key]->Value());
    } else if (f[0] == "xf") {
      const TXwXF& xf = *FileXF(styles, std::stoi(f[1]));
      const TXwCellAlignment& a = xf.Alignment();
      TXwBorder& b = *xf.Border();
      s << "xf\t" << f[1] << '\t' << ModelFontToFile(xf.Font()->Index()) << '\t' << xf.NumFmt()->Index()
        << '\t' << xf.Protection().contains(TXwCellProtection::cpLocked) << '\t'
        << xf.Protection().contains(TXwCellProtection::cpHidden) << '\t' << int(a.HorizAlignment()) << '\t'
        << int(a.VertAlignment()) << '\t' << a.Rotation() << '\t' << a.Indent() << '\t'
        << a.Options().contains(TXwAlignmentOption::foWrapText) << '\t'
        << a.Options().contains(TXwAlignmentOption::foShrinkToFit) << '\t' << int(xf.Fill()->PatternType())
        << '\t' << Index(xf.Fill()->FgColor()) << '\t' << Index(xf.Fill()->BgColor());
      for (TXwBorderPr* l : {&b.Left(), &b.Right(), &b.Top(), &b.Bottom()})
        s << '\t' << int(l->Style()) << '\t' << Index(l->Color());
      s << '\t' << b.Options().contains(TXwCellBorderOption::ecboDiagonalDown) << '\t'
        << b.Options().contains(TXwCellBorderOption::ecboDiagonalUp) << '\t' << int(b.Diagonal().Style())
        << '\t' << DiagonalColour(b) << '\t' << int(a.ReadingOrder());
    } else if (f[0] == "palette") {
      const uint32_t c = styles.Palette().Color(std::stoi(f[1]));
      char buf[8];
      std::snprintf(buf, sizeof buf, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      s << "palette\t" << f[1] << '\t' << buf;
    }
    out.push_back(s.str());
  }
  return out;
}

// xlrd's lines with the colour indexes of fills and lines capped as the model
// caps them (above 64: automatic), and the diagonal's colour shown only with
// its line.
std::vector<std::string> Capped(std::vector<std::string> ALines) {
  for (std::string& line : ALines) {
    if (line.rfind("xf\t", 0) != 0) continue;
    TDumpLine f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
      f.push_back(field);
    for (size_t i : {13, 14, 16, 18, 20, 22, 26})
      f[i] = std::to_string(Capped(f[i]));
    if (f[25] == "0") f[26] = "-";
    line.clear();
    for (size_t i = 0; i < f.size(); ++i)
      line += (i ? "\t" : "") + f[i];
  }
  return ALines;
}

void CompareWithXlrd(const std::filesystem::path& AFile) {
  const auto xlrd = XlrdStyles(AFile);
  ASSERT_FALSE(xlrd.empty());
  TFormatsReader r;
  ReadGlobals(ReadBiffRecords(AFile), r);
  const auto expected = Capped(xlrd);
  const auto ours = ModelStyles(r, xlrd);
  ASSERT_EQ(ours.size(), expected.size());
  for (size_t i = 0; i < ours.size(); ++i)
    EXPECT_EQ(ours[i], expected[i]);
}

class ReaderStylesOracle : public testing::TestWithParam<std::string> {};

TEST_P(ReaderStylesOracle, FormatsXFsAndPaletteMatchXlrd) {
  CompareWithXlrd(BiffFixture(GetParam() + ".xls"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderStylesOracle, testing::ValuesIn(BiffFixtureNames()),
                         BiffFixtureTestName);

// Diagonal lines both ways and reading orders, as LibreOffice and gnumeric
// write them (tests/fixtures/formats).
TEST(ReaderStylesOracleFormats, DiagonalsAndReadingOrdersMatchXlrd) {
  for (const char* name : {"libreoffice-formats.xls", "gnumeric-formats.xls"}) {
    SCOPED_TRACE(name);
    CompareWithXlrd(std::filesystem::path(TALLYRA_FIXTURE_DIR) / "formats" / name);
  }
}

TEST(ReaderStylesOracleSamples, ChemStationReportsMatchXlrd) {
  const std::filesystem::path samples = TALLYRA_SAMPLES_DIR;
  if (!std::filesystem::is_directory(samples))
    TALLYRA_SKIP_WITHOUT_SAMPLES("no sample folder at " << samples);
  const auto reports = FindReportWorkbooks(samples);
  if (reports.empty()) TALLYRA_SKIP_WITHOUT_SAMPLES("no REPORT01.XLS below " << samples);
  for (const auto& file : reports) {
    SCOPED_TRACE(file.string());
    CompareWithXlrd(file);
  }
}

} // namespace
