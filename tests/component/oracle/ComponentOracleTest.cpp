// Every ChemStation REPORT01.xls under the shared samples, loaded as the
// application loads it (a file stream, LoadFromStream with format detection)
// and read through the worksheet API, against python3-xlrd run live: sheet
// names, every cell's type and value (doubles to the bit), merged areas; and
// the result sheets found by name and read by zero-based column and row.

#include "../ComponentDump.h"
#include "../ComponentTestUtil.h"
#include "Spreadsheets.h"
#include "tests/Samples.h"
#include "workbook/Manager.h"
#include "xls/ReaderSettings.h"

#include <map>
#include <sstream>

namespace tallyra {
namespace {

std::vector<std::string> Fields(const std::string& ALine) {
  std::vector<std::string> fields;
  std::istringstream in(ALine);
  for (std::string f; std::getline(in, f, '\t');)
    fields.push_back(f);
  return fields;
}

TEST(ComponentOracle, EveryChemStationReportReadsAsXlrdReadsIt) {
  const std::filesystem::path samples = TALLYRA_SAMPLES_DIR;
  const auto files = test::FindReportWorkbooks(samples);
  if (files.empty()) TALLYRA_SKIP_WITHOUT_SAMPLES("no REPORT01.xls under " << samples);
  for (const auto& file : files) {
    SCOPED_TRACE(test::SampleLabel(file, samples));
    const auto want = test::XlrdCells(file);
    ASSERT_FALSE(want.empty());
    test::TCapturingDocument doc;
    const auto stream = test::FileStream(file);
    doc->LoadFromStream(*stream, true);
    test::ExpectSameLines(want, test::ComponentDump(*doc));

    // The result sheets by name, the cells by zero-based column and row, as
    // the application reads them: a variant, and the text.
    std::map<std::string, std::string> sheetNames; // xlrd's index -> quoted name
    for (const std::string& line : want) {
      const auto f = Fields(line);
      if (f[0] == "sheet") sheetNames[f[1]] = f[3];
    }
    int32_t checked = 0;
    for (const char16_t* name : {u"Sheet1", u"Signal", u"Compound", u"Peak"}) {
      TXLSWorksheet* sheet = doc->SheetByName(name);
      ASSERT_NE(sheet, nullptr) << Utf16ToUtf8(name);
      for (const std::string& line : want) {
        const auto f = Fields(line);
        if (f[0] != "cell" || sheetNames[f[1]] != test::DumpText(name)) continue;
        const int32_t row = std::stoi(f[2]), col = std::stoi(f[3]);
        ASSERT_NE(sheet->GetCell(col, row), nullptr);
        const TVariant value = sheet->GetAsVariant(col, row);
        if (f[4] == "number") {
          ASSERT_EQ(value.VarType(), TVarType::varDouble);
          EXPECT_EQ(test::DumpNumber(value.AsDouble()), f[5]);
          EXPECT_EQ(sheet->GetAsString(col, row),
                    FloatToText(value.AsDouble(), TFormatSettings::Invariant()));
        } else if (f[4] == "text") {
          ASSERT_EQ(value.VarType(), TVarType::varString);
          EXPECT_EQ(test::DumpText(value.AsString()), f[5]);
          EXPECT_EQ(sheet->GetAsString(col, row), value.AsString());
        } else if (f[4] == "bool") {
          ASSERT_EQ(value.VarType(), TVarType::varBoolean);
          EXPECT_EQ(value.AsBoolean() ? "TRUE" : "FALSE", f[5]);
        } else {
          EXPECT_EQ(test::DumpText(value.ToText()), "\"" + f[5] + "\"");
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, 0);

    // The fonts as xlrd lists them: ChemStation's "Book" stream holds BIFF8
    // records, whose FONT names are strings with an option byte.
    int status = 0;
    const auto extra = test::CommandLines(
        test::ShellQuote(TALLYRA_PYTHON) + " " +
            test::ShellQuote(
                (std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff" / "xlrd_dump.py").string()) +
            " --extra " + test::ShellQuote(file.string()) + " 2>/dev/null",
        status);
    ASSERT_EQ(status, 0);
    const TXwFonts& fonts = doc->Manager().StyleSheet().Fonts();
    int32_t fontsChecked = 0;
    for (const std::string& line : extra) {
      const auto f = Fields(line);
      if (f[0] != "font" || f[2] == "filler") continue;
      const int32_t pos = FileFontToModel(std::stoi(f[1]));
      ASSERT_LT(pos, fonts.Count());
      EXPECT_EQ(test::DumpText(fonts.Items(pos)->Name()), f[2]) << "font " << f[1];
      ++fontsChecked;
    }
    EXPECT_GT(fontsChecked, 0);
  }
}

} // namespace
} // namespace tallyra
