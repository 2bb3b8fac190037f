// The BIFF8 writer's files read by independent readers, run live:
// python3-xlrd (through the fixtures' xlrd_dump.py) and gnumeric's ssconvert.
// A model written by us must read in xlrd as our own model dumps it, and a
// real ChemStation REPORT01.xls read and written again must read in xlrd as
// the original does.

#include "../CompoundTestUtil.h"
#include "../WriterTestUtil.h"
#include "XlrdRunner.h"
#include "tests/Samples.h"

#include "workbook/DataWorkbook.h"
#include "workbook/XFEditor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace tallyra;
using namespace tallyra::test;

namespace {

class WriterOracle : public testing::Test {
protected:
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() / ("writer_oracle_" + std::to_string(::getpid()));
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }

  std::filesystem::path Write(TBIFF5& AXLS, const std::string& AName) {
    const auto file = FDir / AName;
    AXLS.SetFilename(Utf8ToUtf16(file.string()));
    AXLS.Write();
    return file;
  }

  std::filesystem::path FDir;
};

// The names and the formulas' references of AFile as xlrd reads them
// (tests/fixtures/names/xlrd_sheet_refs.py).
std::vector<std::string> XlrdSheetRefs(const std::filesystem::path& AFile) {
  const auto script = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "names" / "xlrd_sheet_refs.py";
  return RunCommand(ShellQuote(TALLYRA_PYTHON) + " " + ShellQuote(script.string()) + " " +
                    ShellQuote(AFile.string()));
}

void FillBook(TWriterBook& B) {
  TXLSCellMMU& c = B.Cells(0);
  const double numbers[] = {0, 1, -1, 0.5, 1.23, 1000001, 123456.78, 1.0 / 3, 1e300, -2.5e-300, 536870911};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(numbers)); ++i)
    c.StoreFloat(i, 0, 0, numbers[i]);
  for (int32_t col = 0; col < 200; ++col) // one long MULRK
    c.StoreFloat(col, 1, 0, col * 0.25);
  c.StoreString(0, 2, 0, u"plain");
  c.StoreString(1, 2, 0, u"\u03a9 \u2248 \u4e2d\u6587");
  c.StoreBoolean(0, 3, 0, true);
  c.StoreError(1, 3, 0, TXwCellError::errDiv0);
  c.StoreError(2, 3, 0, TXwCellError::errNA);
  StoreFormula(c, 0, 4, {0x1E, 0x02, 0x00}, TXLSCellType::xctFloatFormula, 2.0);
  StoreFormula(c, 1, 4, {0x17, 0x01, 0x00, 'x'}, TXLSCellType::xctStringFormula, 0, u"x");
  StoreFormula(c, 2, 4, {0x1D, 0x00}, TXLSCellType::xctBooleanFormula, 0, u"", false);
  StoreFormula(c, 3, 4, {0x1C, 0x2A}, TXLSCellType::xctErrorFormula, 0, u"", false, TXwCellError::errNA);
  for (int32_t col = 0; col < 5; ++col)
    c.StoreBlank(col, 5, 0, true);
  // A shared-string table beyond one record, with strings across the ends.
  for (int32_t r = 0; r < 400; ++r) {
    std::u16string t =
        Utf8ToUtf16("row " + std::to_string(r) + " ") +
        std::u16string(static_cast<size_t>(20 + r * 37 % 500), static_cast<char16_t>(u'A' + r % 26));
    if (r % 5 == 0) t += u"\u00e9\u0416";
    c.StoreString(3, 10 + r, 0, t);
  }
  c.StoreString(4, 10, 0, std::u16string(9000, u'\u0436'));
  B.Manager.Worksheets().Items(0)->MergedCells().Add(MakeCellArea(6, 6, 8, 7));

  TXLSCellMMU& c2 = B.Cells(1);
  c2.StoreFloat(0, 0, 0, 42);
  c2.StoreString(2, 3, 0, u"second");
  B.Manager.Worksheets().Items(1)->SetName(u"Zweite \u00dcbersicht");
  B.Manager.Worksheets().Items(2)->SetName(u"Hidden");
  B.Manager.Worksheets().Items(2)->SetState(TXwVisibility::x12vHidden);
  B.XLS.GetSheet(2).SetHidden(THiddenState::hsHidden);
}

TEST_F(WriterOracle, XlrdReadsOurCellsAsWeDo) {
  TWriterBook book(3);
  FillBook(book);
  const auto file = Write(book.XLS, "cells.xls");
  EXPECT_EQ(XlrdDump(file), book.Dump());
}

TEST_F(WriterOracle, XlrdReadsFontsWidthsHeightsAndNames) {
  TWriterBook book(2);
  TXwDataStyleSheet& styles = book.Manager.StyleSheet();
  TXwXFEditor& editor = styles.XFEditor();
  editor.BeginEdit(styles.XFs().DefaultXF());
  editor.SetFontName(u"Arial");
  editor.SetFontSize(12);
  editor.SetFontStyle({TXwFontStyle::xfsBold});
  const int32_t bold = editor.EndEdit()->Index();
  TXLSCellMMU& c = book.Cells();
  c.StoreString(0, 0, bold, u"Title");
  c.StoreFloat(0, 1, 0, 1);
  c.AddRow(1, 0).SetHeight(500);
  TXwColumn* col = book.Manager.Worksheets().Items(0)->Columns().Add();
  col->Min = 2;
  col->Max = 4;
  col->Width = 15;
  TXwDefinedName* n = book.Manager.Workbook().DefinedNames().Add(u"Data", -1);
  n->Ptgs = {0xFF, 0x3B, 0, 0, 0, 0, 1, 0, 0, 0xC0, 0, 0xC0};
  const auto file = Write(book.XLS, "extra.xls");
  const auto extra = XlrdDump(file, true);
  auto has = [&](const std::string& ALine) {
    return std::find(extra.begin(), extra.end(), ALine) != extra.end();
  };
  // FontIndex 0 is the bold Arial (black: the nearest palette colour to the
  // default font's theme colour); the title cell uses it.
  EXPECT_TRUE(has("font\t0\t\"Arial\"\t240\t700\t0\t0\t0\t0\t8")) << testing::PrintToString(extra);
  EXPECT_TRUE(has("cellfont\t0\t0\t0\t0"));
  EXPECT_TRUE(has("colwidth\t0\t2\t4\t3840\t0")); // 15 characters of 256
  EXPECT_TRUE(has("rowheight\t0\t1\t500\t1\t0") || has("rowheight\t0\t1\t500\t0\t0"));
  EXPECT_TRUE(has("name\t-1\t\"Data\"\t0\t0\t3b00000000010000c000c0"));
}

// Our EXTERNSHEET table of 1,401 entries, continued in CONTINUE records:
// xlrd and our reader read the name that refers through the last entry on
// the same sheet.
TEST_F(WriterOracle, XlrdAndWeReadAContinuedExternSheetTableAlike) {
  TLongExternSheetBook book;
  const auto file = Write(book.XLS, "externsheet.xls");
  EXPECT_EQ(XlrdSheetRefs(file), std::vector<std::string>{"name\t-1\tLast\tSheet2!$A$1:$B$3"});
  TModelBook back;
  back.ReadFile(Utf8ToUtf16(file.string()));
  const TXwDefinedNames& names = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(names.Count(), 1);
  const int32_t sheet = back.XLS.FormulaHandler().ExternalNames().IsSelf(Le16At(names[0]->Ptgs, 2));
  ASSERT_EQ(sheet, 1);
  EXPECT_EQ(back.Manager.Worksheets().Items(sheet)->Name(), u"Sheet2");
}

// Names local to a sheet that is not written are left out, and xlrd reads
// every other name on its sheet and every formula with the names it had: the
// name indexes of the formulas (an array formula's too) follow the names
// left out, and a name of another workbook keeps its index. (xlrd's
// decompiler writes the reference error that stands for a name left out as
// "?", a local name with its sheet, the PtgExp of an array formula's cell as
// a shared formula's, and an external name by its 0-based index.)
TEST_F(WriterOracle, XlrdReadsTheNamesOfFormulasPastNamesLeftOut) {
  TNamesOfMissingSheetsBook book;
  const auto file = Write(book.XLS, "names.xls");
  EXPECT_EQ(XlrdSheetRefs(file),
            (std::vector<std::string>{
                "name\t-1\tTotal\tSheet1!$A$1:$A$3", "name\t-1\tTwice\t-", "name\t1\tHere\tSheet2!$B$2",
                "formula\t0\t0\t0\tTotal", "formula\t0\t0\t1\t?", "formula\t0\t0\t2\tTwice+Total",
                "formula\t0\t0\t3\tSHARED FMLA at rowx=0 colx=3", "array\t0\t0\t3\tTotal",
                "formula\t0\t0\t4\t<<Name #1 in external(?) file #2>>", "formula\t1\t0\t0\tSheet2!Here"}));
}

// xlrd reads the macro bits of the names written: a name of Excel's newer
// functions and a VBA procedure's are macros (xlrd evaluates no macro), a
// name made with Function set is one too, and a definition that returns an
// array keeps its bit.
TEST_F(WriterOracle, XlrdReadsNamesAsMacrosAndArrayDefinitions) {
  TWriterBook book(1);
  TXwDefinedNames& names = book.Manager.Workbook().DefinedNames();
  for (const auto& [name, bits] :
       {std::pair{u"_xlfn.IFERROR", 0x000B}, std::pair{u"Macro", 0x000C}, std::pair{u"Fn", 0x0002},
        std::pair{u"Arr", 0x0010}, std::pair{u"Plain", 0}}) {
    TXwDefinedName* n = names.Add(name, -1);
    n->Ptgs = {0xFF, 0x1C, 0x2A}; // =#N/A
    n->Hidden = bits & 0x01;
    n->Function = bits & 0x02;
    n->VbProcedure = bits & 0x04;
    n->Xlm = bits & 0x08;
    n->CalcExp = bits & 0x10;
  }
  const auto file = Write(book.XLS, "macros.xls");
  const std::string script = "import sys, xlrd\n"
                             "for n in xlrd.open_workbook(sys.argv[1]).name_obj_list:\n"
                             "    print(n.name, n.hidden, n.func, n.vbasic, n.macro, n.complex, sep='\\t')\n";
  EXPECT_EQ(
      RunCommand(ShellQuote(TALLYRA_PYTHON) + " -c " + ShellQuote(script) + " " + ShellQuote(file.string())),
      (std::vector<std::string>{"_xlfn.IFERROR\t1\t1\t0\t1\t0", "Macro\t0\t0\t1\t1\t0", "Fn\t0\t1\t0\t1\t0",
                                "Arr\t0\t0\t0\t0\t1", "Plain\t0\t0\t0\t0\t0"}));
}

TEST_F(WriterOracle, GnumericConvertsOurFileToTheSameCells) {
  TWriterBook book(1);
  TXLSCellMMU& c = book.Cells();
  c.StoreString(0, 0, 0, u"name");
  c.StoreString(1, 0, 0, u"value");
  c.StoreString(0, 1, 0, u"\u00c5ngstr\u00f6m");
  c.StoreFloat(1, 1, 0, 2.5);
  c.StoreFloat(2, 1, 0, 1000001);
  c.StoreBoolean(0, 2, 0, true);
  StoreFormula(c, 1, 2, {0x1E, 0x07, 0x00}, TXLSCellType::xctFloatFormula, 7);
  for (int32_t r = 3; r < 300; ++r)
    c.StoreString(0, r, 0, u"line " + Utf8ToUtf16(std::to_string(r)) + std::u16string(40, u'\u00b5'));
  const auto file = Write(book.XLS, "gnumeric.xls");
  const auto csv = FDir / "gnumeric.csv";
  RunCommand("ssconvert --export-type=Gnumeric_stf:stf_csv " + ShellQuote(file.string()) + " " +
             ShellQuote(csv.string()) + " >/dev/null 2>&1");
  std::ifstream in(csv);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    std::erase(line, '"'); // gnumeric quotes some texts
    lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 300u);
  EXPECT_EQ(lines[0], "name,value,");
  EXPECT_EQ(lines[1], "\xc3\x85ngstr\xc3\xb6m,2.5,1000001");
  EXPECT_EQ(lines[2], "TRUE,7,");
  EXPECT_EQ(lines[299], "line 299" + Utf16ToUtf8(std::u16string(40, u'\u00b5')) + ",,");
}

TEST_F(WriterOracle, ChemStationReportsWrittenAgainReadAsTheOriginals) {
  const std::filesystem::path samples = TALLYRA_SAMPLES_DIR;
  const auto files = FindReportWorkbooks(samples);
  if (files.empty()) TALLYRA_SKIP_WITHOUT_SAMPLES("no REPORT01.xls under " << samples);
  int32_t k = 0;
  for (const auto& source : files) {
    SCOPED_TRACE(SampleLabel(source, samples));
    TModelBook book;
    book.ReadFile(Utf8ToUtf16(source.string()));
    const auto copy = Write(book.XLS, "report" + std::to_string(k++) + ".xls");
    EXPECT_EQ(XlrdDump(copy), XlrdDump(source));
    TModelBook back;
    back.ReadFile(Utf8ToUtf16(copy.string()));
    EXPECT_EQ(back.Dump(), book.Dump());
  }
}

} // namespace

namespace {

std::vector<std::string> ReadLines(const std::filesystem::path& AFile) {
  std::ifstream in(AFile);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The lines only one of the dumps has. The writer gives every row that has
// cells a ROW record; one at its sheet's default row height (ASheetDefaults,
// by xlrd's sheet index) says nothing the original did not.
void ExpectSameLines(std::vector<std::string> AHave, const std::vector<std::string>& AWant,
                     const std::vector<int32_t>& ASheetDefaults) {
  std::erase_if(AHave, [&](const std::string& ALine) {
    if (ALine.rfind("rowheight\t", 0) != 0 || std::find(AWant.begin(), AWant.end(), ALine) != AWant.end())
      return false;
    for (size_t i = 0; i < ASheetDefaults.size(); ++i)
      if (ALine.starts_with("rowheight\t" + std::to_string(i) + "\t") &&
          ALine.ends_with("\t" + std::to_string(ASheetDefaults[i]) + "\t0\t0"))
        return true;
    return false;
  });
  std::vector<std::string> onlyHave, onlyWant;
  for (const auto& l : AHave)
    if (std::find(AWant.begin(), AWant.end(), l) == AWant.end()) onlyHave.push_back(l);
  for (const auto& l : AWant)
    if (std::find(AHave.begin(), AHave.end(), l) == AHave.end()) onlyWant.push_back(l);
  EXPECT_TRUE(onlyHave.empty() && onlyWant.empty())
      << "only ours: " << testing::PrintToString(onlyHave)
      << "\nonly the original's: " << testing::PrintToString(onlyWant);
  EXPECT_EQ(AHave.size(), AWant.size());
}

// What the model knowingly keeps otherwise than the original: an infinite
// number (SheetJS writes one) is read as #NUM!, and a font colour 0 is read
// as the automatic colour, written 0x7FFF.
std::vector<std::string> Known(std::vector<std::string> ALines) {
  for (std::string& l : ALines) {
    if (l.starts_with("cell\t") && l.ends_with("\tnumber\tinf")) l.replace(l.size() - 10, 10, "error\t#NUM!");
    if (l.starts_with("font\t") && l.ends_with("\t0") && l.find("filler") == std::string::npos)
      l.replace(l.size() - 1, 1, "32767");
  }
  return ALines;
}

// Every workbook of the independent writers (LibreOffice, gnumeric, SheetJS,
// xlwt) read and written again: xlrd reads our copy as it read the original,
// cells and formatting alike.
TEST_F(WriterOracle, FixturesOfOtherWritersWrittenAgainReadAsTheOriginals) {
  const std::filesystem::path dir = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff";
  int32_t k = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const auto& source = entry.path();
    if (source.extension() != ".xls") continue;
    SCOPED_TRACE(source.filename().string());
    TModelBook book;
    book.ReadFile(Utf8ToUtf16(source.string()));
    const auto copy = Write(book.XLS, "fixture" + std::to_string(k++) + ".xls");
    auto stem = source;
    stem.replace_extension();
    std::vector<int32_t> defaults;
    for (TXwDataWorksheet* sheet : book.ListedSheets())
      defaults.push_back(sheet->SheetFormatPr().RowHeightTwips());
    ExpectSameLines(XlrdDump(copy), Known(ReadLines(stem.string() + ".xlrd.txt")), defaults);
    ExpectSameLines(XlrdDump(copy, true), Known(ReadLines(stem.string() + ".extra.xlrd.txt")), defaults);
  }
  EXPECT_GT(k, 0);
}

} // namespace
