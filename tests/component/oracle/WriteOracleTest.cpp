// A workbook filled through the component and written with Write, read by the
// independent programs: python3-xlrd sees every value (numbers as numbers,
// dates as dates), number format, bold font, alignment and column width;
// LibreOffice and gnumeric show the numbers through their formats and the
// header in bold.

#include "../ComponentTestUtil.h"
#include "../FilledWorkbook.h"
#include "Spreadsheets.h"

#include <unistd.h>

namespace tallyra {
namespace {

// Python's repr of a float: the shortest text, with ".0" on whole numbers.
std::string PythonRepr(double AValue) {
  std::string s = test::ShortestText(AValue);
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

std::string Utf8(std::u16string_view AText) { return Utf16ToUtf8(std::u16string(AText)); }

struct TWrittenWorkbook : testing::Test {
  std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("tallyra_write_oracle_" + std::to_string(::getpid()));
  std::filesystem::path File = Dir / "filled.xls";
  test::TCapturingDocument Doc;
  std::vector<std::string> Sheets;

  void SetUp() override {
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    test::FillWorkbook(*Doc);
    Doc->SetFilename(Utf8ToUtf16(File.string()));
    Doc->Write();
    for (const std::u16string& name : test::FilledSheetNames())
      Sheets.push_back(Utf8(name));
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
};

TEST_F(TWrittenWorkbook, XlrdReadsValuesFormatsFontsAlignmentAndWidths) {
  std::vector<std::string> want;
  for (size_t s = 0; s < Sheets.size(); ++s)
    want.push_back("sheet\t" + std::to_string(s) + "\t" + test::JsonQuote(test::FilledSheetNames()[s]));
  for (const test::TFilledCell& c : test::FilledCells()) {
    std::string kind = "text", value = test::JsonQuote(c.Text);
    if (c.Kind != test::TFilledKind::Text) {
      kind = c.Kind == test::TFilledKind::Date ? "date" : "number";
      value = PythonRepr(c.Number);
    }
    // Dates carry the built-in date formats the component gives them.
    std::u16string format = c.Format.empty() ? u"General" : c.Format;
    if (c.Kind == test::TFilledKind::Date)
      format = c.Number != static_cast<int64_t>(c.Number) ? u"m/d/yy h:mm" : u"m/d/yy";
    want.push_back("cell\t" + std::to_string(c.Sheet) + "\t" + std::to_string(c.Row) + "\t" +
                   std::to_string(c.Col) + "\t" + kind + "\t" + value + "\t" + test::JsonQuote(format) +
                   "\t" + (c.Bold ? "700" : "400") + "\t" + std::to_string(static_cast<int>(c.Align)));
  }
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t col = 0; col < (s == 0 ? 5 : 4); ++col)
      want.push_back("colwidth\t" + std::to_string(s) + "\t" + std::to_string(col) + "\t" +
                     std::to_string(Doc->Items(s)->Columns().GetColWidth(col)));
  std::vector<std::string> have = test::XlrdWritten(File);
  std::sort(want.begin(), want.end());
  std::sort(have.begin(), have.end());
  EXPECT_EQ(have, want);
}

TEST_F(TWrittenWorkbook, LibreOfficeAndGnumericShowTheFormattedValues) {
  const auto libreOffice = test::LibreOfficeCsv(File, Sheets);
  const auto gnumeric = test::GnumericCsv(File, Sheets);
  for (const test::TFilledCell& c : test::FilledCells()) {
    std::string shown = c.Shown;
    if (c.Kind == test::TFilledKind::Text) shown = Utf8(c.Text);
    if (shown.empty()) continue;
    SCOPED_TRACE(std::to_string(c.Sheet) + " " + std::to_string(c.Col) + " " + std::to_string(c.Row));
    const std::string& sheet = Sheets[static_cast<size_t>(c.Sheet)];
    EXPECT_EQ(test::CsvField(libreOffice.at(sheet), c.Col, c.Row), shown) << "LibreOffice";
    EXPECT_EQ(test::CsvField(gnumeric.at(sheet), c.Col, c.Row), shown) << "gnumeric";
  }
}

// Both keep the header's bold font: LibreOffice in its flat document's cell
// styles, gnumeric in its own file's styles (the template has no bold font).
TEST_F(TWrittenWorkbook, LibreOfficeAndGnumericKeepTheBoldHeader) {
  test::LibreOfficeConvert(test::LibreOfficeProfile(Dir), "fods", Dir, {File});
  std::ifstream fods(Dir / "filled.fods");
  const std::string flat((std::istreambuf_iterator<char>(fods)), std::istreambuf_iterator<char>());
  EXPECT_NE(flat.find("fo:font-weight=\"bold\""), std::string::npos);

  const std::filesystem::path own = Dir / "filled.gnumeric";
  test::RunLines("ssconvert -T Gnumeric_XmlIO:sax:0 " + test::ShellQuote(File.string()) + " " +
                 test::ShellQuote(own.string()));
  std::ifstream in(own);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("Bold=\"1\""), std::string::npos);
}

} // namespace
} // namespace tallyra
