// What other writers put into real files and the reader must take as other
// readers take it: rich text and labels running on into CONTINUE records (in
// gnumeric's form and in Excel's), numbers that are not finite, and the small
// defects that are passed over, each with a numbered warning, never silently.

#include "ReaderTestUtil.h"

#include "RecordTestUtil.h"

#include "tests/FixtureDir.h"
#include "workbook/SST.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

using namespace tallyra;
using namespace tallyra::test;
using testing::HasSubstr;

namespace {

using test::kFixtureDir;

// ---- Rich text across CONTINUE -----------------------------------------------

// The texts tests/fixtures/rstring/gen_rich.py gave gnumeric.
std::u16string Words(std::u16string_view AWord, int ACount) {
  std::u16string words;
  char number[16]; // room for any int, so the compiler sees no truncation
  for (int i = 0; i < ACount; ++i) {
    // The "%04d " pattern pads to four digits, so i = 7 appends "0007 ", and each repetition adds
    // AWord.size() + 5 characters.
    std::snprintf(number, sizeof number, "%04d ", i);
    words += AWord;
    words += Utf8ToUtf16(number);
  }
  return words;
}

// A font run as these tests compare it: the character where the run starts and whether its font is
// bold or italic. The defaulted == lets ElementsAre compare whole runs.
struct TRun {
  int32_t At;
  bool Bold, Italic;
  bool operator==(const TRun&) const = default;
};

// Gives gtest a readable form for a run in failure messages, such as {6 bold}.
void PrintTo(const TRun& ARun, std::ostream* AOut) {
  *AOut << "{" << ARun.At << (ARun.Bold ? " bold" : "") << (ARun.Italic ? " italic" : "") << "}";
}

// The text of a cell and its runs, from the model.
std::pair<std::u16string, std::vector<TRun>> RichCell(TModelBook& ABook, int32_t ACol, int32_t ARow) {
  // Only the first worksheet is searched. The cell's SST index leads to the shared string, and
  // TXwDataSST reads its text, run array and run count.
  TXLSCellMMU& cells = ABook.Manager.Worksheets().Items(0)->Cells();
  const TXLSCellItem item = cells.FindCell(ACol, ARow);
  const PXLSString s = ABook.Manager.SST().GetItems(TXLSCellMMU::GetStringSST(item));
  std::vector<TRun> runs;
  const TXwFontRun* r = TXwDataSST::GetFontRuns(s);
  // Each run is reduced to its start and the bold and italic flags of its font. Other font
  // properties are not compared.
  for (int32_t i = 0; i < TXwDataSST::GetFontRunsCount(s); ++i)
    runs.push_back({r[i].Index, r[i].Font->Style().contains(TXwFontStyle::xfsBold),
                    r[i].Font->Style().contains(TXwFontStyle::xfsItalic)});
  return {TXwDataSST::GetText(s), runs};
}

TEST(ReaderRobustness, GnumericRichTextRunsOnIntoContinueRecords) {
  TModelBook book;
  book.ReadFile(Utf8ToUtf16((kFixtureDir / "rstring/gnumeric-rstring.xls").string()));
  ASSERT_EQ(book.Manager.Worksheets().Count(), 1);

  // 8-bit characters, continued with no option byte.
  const std::u16string latin = u"Plain bold then " + Words(u"word", 1000) + u"italic end";
  const auto [text1, runs1] = RichCell(book, 0, 0);
  EXPECT_EQ(text1, latin);
  // The text ends in "italic end", which is 10 characters, so the italic run starts 10 before the
  // end.
  const int32_t italic = static_cast<int32_t>(latin.size()) - 10;
  // "Plain " is 6 characters, so bold starts at 6, and " then" from 10 returns to the plain font.
  EXPECT_THAT(runs1,
              testing::ElementsAre(TRun{6, true, false}, TRun{10, false, false}, TRun{italic, false, true}));

  // 16-bit characters, continued with no option byte, split inside a character.
  const std::u16string greek = u"Ωμέγα " + Words(u"λέξη", 600) + u"τέλος";
  const auto [text2, runs2] = RichCell(book, 0, 1);
  EXPECT_EQ(text2, greek);
  // "Ωμέγα" is five characters, so the bold run covers 0 to 4 and the plain run starts at the
  // space, 5.
  EXPECT_THAT(runs2, testing::ElementsAre(TRun{0, true, false}, TRun{5, false, false}));
}

// A text cell record (RSTRING or LABEL) of 300 characters split after its
// first 100, in the forms writers use.
struct TSplitCase {
  const char* Name;
  uint16_t Id; // RSTRING 0x00D6 or LABEL 0x0204
  bool Wide;   // 16-bit characters in the first part
  // The continuation: without an option byte (gnumeric), with one (Excel),
  // with one that switches to 16-bit characters.
  enum { NoOption, Option, OptionWide } Form;
};

void PrintTo(const TSplitCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class ReaderTextSplit : public testing::TestWithParam<TSplitCase> {};

// The 300 characters cycle through a to z. The first 100 go in the cell record and the other 200
// in one CONTINUE record.
TEST_P(ReaderTextSplit, ReadsTheWholeText) {
  const TSplitCase& c = GetParam();
  std::u16string text;
  for (int i = 0; i < 300; ++i)
    text.push_back(static_cast<char16_t>(u'a' + i % 26));
  // Position 200 lies in the continuation, so only that part needs 16-bit characters.
  if (c.Form == TSplitCase::OptionWide) text[200] = u'Ω';
  // Encodes text[AFrom, ATo) little-endian: one byte per character, or two when AWide.
  const auto chars = [&](size_t AFrom, size_t ATo, bool AWide) {
    TBytes b;
    for (size_t i = AFrom; i < ATo; ++i) {
      b.push_back(uint8_t(text[i]));
      if (AWide) b.push_back(uint8_t(text[i] >> 8));
    }
    return b;
  };
  const bool rich = c.Id == 0x00D6;
  TBytes first = Cat({Cell(0, 0), Le16(300), {uint8_t(c.Wide ? 1 : 0)}, chars(0, 100, c.Wide)});
  // The continuation's width is explicit in OptionWide and inherited from the first part in
  // NoOption. In Option it is 8-bit, so LabelExcelForm switches from 16-bit to 8-bit.
  const bool restWide = c.Form == TSplitCase::OptionWide || (c.Form == TSplitCase::NoOption && c.Wide);
  // The gnumeric form starts the continuation straight with characters, with no option byte.
  TBytes rest = c.Form == TSplitCase::NoOption ? TBytes{} : TBytes{uint8_t(restWide ? 1 : 0)};
  rest = Cat({rest, chars(100, 300, restWide)});
  // For RSTRING the run array follows the text, so it lands in the CONTINUE record after the last
  // character.
  if (rich) rest = Cat({rest, Le16(1), Le16(3), Le16(0)}); // one run: character 3, FontIndex 0
  TBytes s = Globals({Boundsheet("A")}, {}, 1, 1);
  // 0x003C is CONTINUE. It must directly follow the cell record it extends.
  AddSheet(s, {{c.Id, first}, {0x003C, rest}});
  TDumpTarget target;
  TXLSReader reader(target);
  ReadBytes(reader, CompoundOf(s));
  EXPECT_EQ(target.Sheets[0].Cells.at({0, 0}).Value, DumpText(text));
  EXPECT_TRUE(target.Warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Records, ReaderTextSplit,
    testing::Values(TSplitCase{"RichTextGnumericForm", 0x00D6, false, TSplitCase::NoOption},
                    TSplitCase{"RichText16BitGnumericForm", 0x00D6, true, TSplitCase::NoOption},
                    TSplitCase{"RichTextExcelForm", 0x00D6, false, TSplitCase::Option},
                    TSplitCase{"RichTextSwitchingTo16Bit", 0x00D6, false, TSplitCase::OptionWide},
                    TSplitCase{"LabelGnumericForm", 0x0204, false, TSplitCase::NoOption},
                    TSplitCase{"LabelExcelForm", 0x0204, true, TSplitCase::Option},
                    TSplitCase{"LabelSwitchingTo16Bit", 0x0204, false, TSplitCase::OptionWide}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(ReaderRobustness, ATextWhoseContinuationsDisagreeWithItsLengthRaises) {
  TBytes s = Globals({Boundsheet("A")}, {}, 1, 1);
  // 300 characters announced, 100 + 50 there.
  AddSheet(s, {{0x0204, Cat({Cell(0, 0), Le16(300), {0}, TBytes(100, 'x')})}, {0x003C, TBytes(50, 'y')}});
  TDumpTarget target;
  TXLSReader reader(target);
  // A try block is used instead of EXPECT_THROW so that the message can be checked for the
  // record's number and id and for the sheet name.
  try {
    ReadBytes(reader, CompoundOf(s));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("Error on reading record # 6, 0204"));
    EXPECT_THAT(e.what(), HasSubstr("sheet \"A\""));
  }
}

// ---- Defects passed over, each with a warning ---------------------------------

struct TToleranceCase {
  const char* Name;
  TBytes Stream;
  // These are compared in full, in order, with the dump lines that start "cell\t".
  std::vector<std::string> Cells; // the dump's cell lines
  const char* Warning;            // part of the one warning's line
};

void PrintTo(const TToleranceCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

// Globals with one font, one cell format naming number format AFormat, and
// AExtra (FORMAT records go before the XF).
TBytes GlobalsWithFormat(std::initializer_list<TBytes> ABoundsheets, uint16_t AFormat,
                         std::initializer_list<std::pair<uint16_t, TBytes>> AFormats = {}) {
  TBytes s;
  // A BOF of type 0x0005 opens the workbook globals, so the FONT is record 1 and the XF record 2
  // when no FORMAT comes between them.
  AddRecord(s, 0x0809, BOF8(0x0005));
  // FONT: height 0xC8 = 200 twips, grbit 0, colour 0x7FFF, weight 0x0190 = 400, then the name
  // length 5, the 8-bit option byte and "Arial".
  AddRecord(s, 0x0031,
            {0xC8, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'});
  for (const auto& [id, body] : AFormats)
    AddRecord(s, id, body);
  // XF: font 0, number format AFormat, and 16 zero bytes, 20 bytes in all.
  AddRecord(s, 0x00E0, Cat({{0, 0}, Le16(AFormat), TBytes(16, 0)}));
  for (const auto& b : ABoundsheets)
    AddRecord(s, 0x0085, b);
  // EOF closes the globals after the BOUNDSHEET records. AddSheet then appends the sheet
  // substreams.
  AddRecord(s, 0x000A, {});
  return s;
}

// Takes the globals by value, so each case gets its own stream with the sheet records appended.
TBytes Sheets(TBytes AGlobals, std::initializer_list<std::pair<uint16_t, TBytes>> ARecords) {
  AddSheet(AGlobals, ARecords);
  return AGlobals;
}

std::vector<TToleranceCase> ToleranceCases() {
  // A NUMBER record (0x0203) in column 0 of the given row.
  const auto number = [](uint16_t ARow, double AValue) {
    return std::make_pair(uint16_t(0x0203), Number(ARow, 0, AValue));
  };
  // Each FORMAT case announces one byte more than the record holds: 5 characters with 4 present,
  // or 2 16-bit characters (4 bytes) with 3 present.
  std::vector<TToleranceCase> cases = {
      {"InfiniteNumber",
       Sheets(GlobalsWithFormat({Boundsheet("A")}, 0), {number(2, std::numeric_limits<double>::infinity())}),
       {"cell\t0\t2\t0\terror\t#NUM!"},
       "W1006: Number in cell A!A3 is not finite; it reads as #NUM!"},
      {"NaNFormulaResult",
       Sheets(GlobalsWithFormat({Boundsheet("Two words")}, 0),
              {{0x0006, Formula(0, 1, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, 0, {0x1E, 1, 0})}}),
       {"cell\t0\t0\t1\terror\t#NUM!"},
       "W1006: Number in cell 'Two words'!B1 is not finite"},
      {"CellFormatNamingNumberFormat65535",
       Sheets(GlobalsWithFormat({Boundsheet("A")}, 0xFFFF), {number(0, 0.5)}),
       {"cell\t0\t0\t0\tnumber\t0.5"},
       "W1007: Defect in the file passed over: a cell format names the number format 65535, which the file "
       "does not define; General is used (record # 2, 00E0"},
      {"FormatOneByteShort",
       Sheets(GlobalsWithFormat({Boundsheet("A")}, 164,
                                {{0x041E, Cat({Le16(164), Le16(5), {0}, {'0', '.', '0', '0'}})}}),
              {number(0, 0.25)}),
       {"cell\t0\t0\t0\tnumber\t0.25"},
       "FORMAT record of format 164 is one byte short"},
      {"Format16BitHalfACharacterShort",
       Sheets(GlobalsWithFormat({Boundsheet("A")}, 164,
                                {{0x041E, Cat({Le16(164), Le16(2), {1}, {'0', 0, '%'}})}}),
              {number(0, 0.25)}),
       {"cell\t0\t0\t0\tnumber\t0.25"},
       "FORMAT record of format 164 is one byte short"},
      {"EmptyDimensions",
       Sheets(GlobalsWithFormat({Boundsheet("A")}, 0), {{0x0200, {}}, number(1, 7)}),
       {"cell\t0\t1\t0\tnumber\t7"},
       "an empty DIMENSIONS record is read as an empty area (record # 6, 0200"},
      {"FeatureHeaderOneByteShort",
       Sheets(GlobalsWithFormat({Boundsheet("A")}, 0),
              {number(0, 1),
               {0x0867, Cat({Le16(0x0867), TBytes(10, 0), Le16(2), {1}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x44}})}}),
       {"cell\t0\t0\t0\tnumber\t1"},
       "FEATHDR record is one byte short"},
  };
  return cases;
}

class ReaderTolerance : public testing::TestWithParam<TToleranceCase> {};

TEST_P(ReaderTolerance, ReadsTheRestAndWarnsOnce) {
  const TToleranceCase& c = GetParam();
  TModelBook book;
  // Keeps the reported problems in ErrorList so their count and text can be inspected after the
  // read.
  book.Errors.SetSaveToList(true);
  book.ReadBytes(CompoundOf(c.Stream));
  std::vector<std::string> cells;
  for (const std::string& line : book.Dump())
    if (line.starts_with("cell\t")) cells.push_back(line);
  EXPECT_EQ(cells, c.Cells);
  // Exactly one entry, and it counts as a warning, not an error, so the read itself went on.
  ASSERT_EQ(book.Errors.ErrorList().size(), 1u);
  EXPECT_THAT(Utf16ToUtf8(book.Errors.ErrorList()[0].Text), HasSubstr(c.Warning));
  EXPECT_EQ(book.Errors.WarningCount(), 1);
  EXPECT_EQ(book.Errors.ErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Defects, ReaderTolerance, testing::ValuesIn(ToleranceCases()),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Three empty DIMENSIONS records over two sheets still give one entry, and that entry names sheet
// "A", where the defect first appears.
TEST(ReaderRobustness, ADefectRepeatedThroughTheFileIsReportedOnce) {
  TBytes s = GlobalsWithFormat({Boundsheet("A"), Boundsheet("B")}, 0);
  AddSheet(s, {{0x0200, {}}, {0x0200, {}}});
  AddSheet(s, {{0x0200, {}}});
  TModelBook book;
  book.Errors.SetSaveToList(true);
  book.ReadBytes(CompoundOf(s));
  ASSERT_EQ(book.Errors.ErrorList().size(), 1u);
  EXPECT_THAT(Utf16ToUtf8(book.Errors.ErrorList()[0].Text), HasSubstr("empty DIMENSIONS record"));
  EXPECT_THAT(Utf16ToUtf8(book.Errors.ErrorList()[0].Text), HasSubstr("sheet \"A\""));
}

// The short FORMAT keeps the four characters it holds ("0.00" of the announced 5), while an
// undefined id 65535 falls back to the default number format.
TEST(ReaderRobustness, UndefinedAndShortFormatsFallBackAsTheyShould) {
  TModelBook book;
  book.ReadBytes(
      CompoundOf(Sheets(GlobalsWithFormat({Boundsheet("A")}, 164,
                                          {{0x041E, Cat({Le16(164), Le16(5), {0}, {'0', '.', '0', '0'}})}}),
                        {})));
  const TXwXFs& xfs = book.Manager.StyleSheet().XFs();
  // FileXFToModel maps the file's XF 0 to its place in the model's list.
  EXPECT_EQ(xfs.Items(FileXFToModel(0))->NumFmt()->Value(), u"0.00");

  TModelBook undefined;
  undefined.ReadBytes(CompoundOf(Sheets(GlobalsWithFormat({Boundsheet("A")}, 0xFFFF), {})));
  EXPECT_EQ(undefined.Manager.StyleSheet().XFs().Items(FileXFToModel(0))->NumFmt(),
            undefined.Manager.StyleSheet().NumFmts().DefaultNumFmt());
}

} // namespace
