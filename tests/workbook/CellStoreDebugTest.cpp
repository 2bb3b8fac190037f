// The cell store's debug record: its lines, a recording of random cell
// operations replayed into a second store, and records that must be refused.

#include "CellStoreFixture.h"

#include "workbook/Exception.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

using namespace tallyra;
using tallyra::test::CellStoreTest;

namespace {

// A folder of its own for the files of one test, removed afterwards.
class TTempDir {
public:
  // The folder name joins the test's name with a random number, so runs of the same test in
  // parallel or one after another never share a folder; create_directories throws if the folder
  // cannot be made.
  TTempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    FPath = std::filesystem::temp_directory_path() /
            ("tallyra_debug_" + std::string(info->name()) + "_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(FPath);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor while a
  // test is unwinding.
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  // Only joins the name to the folder and creates nothing; File("") gives the folder itself, which
  // the saving test lists.
  std::filesystem::path File(const std::string& AName) const { return FPath / AName; }

private:
  std::filesystem::path FPath;
};

// Binary mode writes the bytes exactly as given, so "\r\n" and a missing last newline reach the
// reader unchanged; an existing file is truncated.
void WriteFile(const std::filesystem::path& AFile, const std::string& ABytes) {
  std::ofstream out(AFile, std::ios::binary);
  out << ABytes;
}

// Reads the whole file in binary mode, so line ends are compared byte for byte.
std::string ReadFile(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A cell's value as the store descriptions below give it: a string cell as
// AString gives it, a formula with its tokens or text and its cached
// results (the string result only with AStringResult).
template <class TString>
void DescribeValue(std::ostream& out, const TXLSCellItem& cell, TString AString, bool AStringResult) {
  // Each type not listed, formulas above all, falls to default; a blank adds nothing after its
  // type and style.
  switch (TXLSCellMMU::CellType(cell)) {
  case TXLSCellType::xctBoolean:
    out << " " << TXLSCellMMU::GetBoolean(cell);
    break;
  case TXLSCellType::xctError:
    out << " #" << static_cast<int>(TXLSCellMMU::GetError(cell));
    break;
  case TXLSCellType::xctFloat:
    // The float goes out as its bit pattern, so 0 and -0.0 differ and two stores agree only on the
    // exact same double.
    out << " " << std::bit_cast<uint64_t>(TXLSCellMMU::GetFloat(cell));
    break;
  case TXLSCellType::xctString:
    // AString is called only here, so a description of a string costs nothing for cells of other
    // kinds.
    out << AString();
    break;
  case TXLSCellType::xctBlank:
    break;
  default:
    // A compiled formula is described by its token count, the value GetFormulaPtgs returns; the
    // pointer it fills is not read.
    if (TXLSCellMMU::IsFormulaCompiled(cell)) {
      const uint8_t* ptgs = nullptr;
      out << " tokens " << TXLSCellMMU::GetFormulaPtgs(cell, ptgs);
    } else {
      out << " text " << Utf16ToUtf8(TXLSCellMMU::GetFormula(cell));
    }
    out << " = " << std::bit_cast<uint64_t>(TXLSCellMMU::GetFormulaValFloat(cell)) << " ";
    // Describe passes false: a formula's string result set by UpdateString is not in the record,
    // so the replay test leaves it out of the comparison.
    if (AStringResult) out << "'" << Utf16ToUtf8(TXLSCellMMU::GetFormulaValString(cell)) << "' ";
    out << TXLSCellMMU::GetFormulaValBoolean(cell) << " "
        << static_cast<int>(TXLSCellMMU::GetFormulaValError(cell));
  }
}

// Everything a store holds, one line a cell or row header, in walk order:
// what the record must bring about again.
std::string Describe(TXLSCellMMU& ACells) {
  // Rows and then the cells of each row come out in the store's walk order, so two stores with
  // equal contents give equal strings.
  std::ostringstream out;
  ACells.BeginIterateRow(-1);
  while (ACells.IterateNextRow()) {
    out << "row " << ACells.IterCellRow() << " style " << ACells.IterRow().Style() << "\n";
    ACells.BeginIterateCol();
    while (ACells.IterateNextCol()) {
      const TXLSCellItem& cell = *ACells.IterCell();
      out << "  " << ACells.IterCellCol() << " type " << static_cast<int>(TXLSCellMMU::CellType(cell))
          << " style " << TXLSCellMMU::GetStyle(cell);
      // A string cell is shown by its shared-string index; this works for the replay test because
      // Other uses the same SST as Cells, so the same text has the same index in both.
      DescribeValue(
          out, cell, [&] { return " $" + std::to_string(TXLSCellMMU::GetStringSST(cell)); }, false);
      out << "\n";
    }
  }
  return out.str();
}

// --- the lines ---------------------------------------------------------------------------

TEST_F(CellStoreTest, DebugLines) {
  // Lines added straight to the debug data, with no store operation behind them, show each kind's
  // text: the keyword, then column, row and style, then the value.
  TXLSCellMMUDebugData& d = Cells.DebugData();
  d.AddBlank(1, 2, 3);
  d.AddBoolean(0, 65535, 0, true);
  d.AddBoolean(16383, 0, 4, false);
  d.AddError(2, 3, 0, TXwCellError::errNA);
  d.AddFloat(4, 5, 1, 0.1);
  d.AddFloat(4, 5, 1, -2.5e-300);
  d.AddFloat(4, 5, 1, 12);
  // The CR and LF each become a space, so a value never breaks the one-line-per-entry form of the
  // record.
  d.AddString(6, 7, 0, u"two\r\nlines: here");
  d.AddFormula(8, 9, 2, u"SUM(A1:A3)&\"\u00e9\"");
  d.AddFormula(8, 9, 2, u"\"a\r\nb\"");
  // The last field is the token size, as the refused "token size 0" record further down shows; 1.0
  // / 3 is written with enough digits to read back as the same double.
  d.AddFormulaFloat(1, 1048575, 0, 1.0 / 3, 8);
  d.AddRow(300, 4);
  d.Delete(5, 6);
  // The error is written as its number, booleans as True and False, and floats in their shortest
  // form (0.1, not 0.1000000000000000055...).
  const std::vector<std::u16string> expected = {u"Blank:1:2:3",
                                                u"Boolean:0:65535:0:True",
                                                u"Boolean:16383:0:4:False",
                                                u"Error:2:3:0:7",
                                                u"Float:4:5:1:0.1",
                                                u"Float:4:5:1:-2.5e-300",
                                                u"Float:4:5:1:12",
                                                u"String:6:7:0:two  lines: here",
                                                u"Formula:8:9:2:SUM(A1:A3)&\"\u00e9\"",
                                                u"Formula:8:9:2:\"a  b\"",
                                                u"FormulaFloat:1:1048575:0:0.3333333333333333:8",
                                                u"Row:300:4",
                                                u"Delete:5:6"};
  EXPECT_EQ(d.List(), expected);
  d.Clear();
  EXPECT_TRUE(d.List().empty());
}

TEST_F(CellStoreTest, DebugBracketsAndWhatIsRecorded) {
  // The recording starts only at BeginDebug, and the first line it writes is the header size line.
  Cells.StoreFloat(0, 0, 0, 1); // before the recording: not in it
  Cells.BeginDebug();
  EXPECT_TRUE(Cells.DebugData().Recording());
  // Each store is recorded as a Blank line with the cell's style and then the value line;
  // UpdateFloat's Blank line keeps XF[0], the style the cell already had, not the XF[1] it was
  // given.
  Cells.StoreFloat(1, 0, XF[0], 2.5);
  Cells.UpdateFloat(1, 0, 3.5, XF[1]); // keeps its own style
  Cells.StoreString(2, 0, 0, u"text");
  Cells.AddRow(256, XF[2]);
  // A cell made before the recording can still be deleted inside it; the replay must meet that
  // cell or treat the delete as a no-op.
  Cells.DeleteCell(0, 0);
  Cells.SetStyle(3, 1, XF[3]);                                      // a styled blank where nothing was
  // NaN is refused by an Exception, and no line is written for it.
  EXPECT_THROW(Cells.StoreFloat(3, 3, 0, std::nan("")), Exception); // refused: nothing to record
  // A formula with a cached result is recorded as three lines: Blank, the formula text, then a
  // Float line with the result.
  Cells.AddFormula(4, 1, 0, u"A1*2", 7);
  int64_t used = 0;
  // The memory total is summed here, before EndDebug, by selecting each block in turn (block b
  // starting at row b * 256), to match the "Memory used" line that EndDebug appends.
  for (int32_t b = 0; b < Cells.BlockCount(); ++b) {
    Cells.SelectBlock(b * 256);
    used += Cells.BlockManager().Block()->MemSize();
  }
  Cells.EndDebug();
  // A store after EndDebug is neither recorded nor in the memory listing.
  Cells.StoreFloat(9, 9, 0, 1); // after it: not recorded
  EXPECT_FALSE(Cells.DebugData().Recording());
  auto n = [](int32_t v) { return Utf8ToUtf16(std::to_string(v)); };
  const std::vector<std::u16string> expected = {u"[Headers = 12 bytes]",
                                                u"Blank:1:0:" + n(XF[0]),
                                                u"Float:1:0:" + n(XF[0]) + u":2.5",
                                                u"Blank:1:0:" + n(XF[0]),
                                                u"Float:1:0:" + n(XF[0]) + u":3.5",
                                                u"Blank:2:0:0",
                                                u"String:2:0:0:text",
                                                u"Row:256:" + n(XF[2]),
                                                u"Delete:0:0",
                                                u"Blank:3:1:" + n(XF[3]),
                                                u"Blank:4:1:0",
                                                u"Formula:4:1:0:A1*2",
                                                u"Float:4:1:0:7"};
  // The record, then the memory listing of EndDebug (one heading per row
  // that has a vector: rows 0, 1 and 256), then the bytes it counted.
  const std::vector<std::u16string>& list = Cells.DebugData().List();
  // The memory listing follows the record, so the list must be longer than the record; only its
  // first heading, the count of headings and the total are checked.
  ASSERT_GT(list.size(), expected.size());
  EXPECT_EQ(std::vector<std::u16string>(list.begin(), list.begin() + static_cast<ptrdiff_t>(expected.size())),
            expected);
  EXPECT_EQ(list[expected.size()], u"Vector #0 =========================");
  EXPECT_EQ(std::count_if(list.begin(), list.end(),
                          [](const std::u16string& l) { return l.starts_with(u"Vector #"); }),
            3);
  EXPECT_EQ(list.back(), u"Memory used: " + Utf8ToUtf16(std::to_string(used)));
}

// An empty BeginDebug/EndDebug pair below makes a list with nothing but the header line, the
// listing of each row's vector and the total.
TEST_F(CellStoreTest, DebugListingOfTheMemory) {
  // Row 0: 42 (one byte), 1000 (two bytes), a gap of one column, two
  // booleans in one run. Row 2: a compiled formula behind 130 empty columns.
  // Row 3: a formula kept as 8-bit text.
  Cells.StoreFloat(0, 0, 0, 42);
  Cells.StoreFloat(1, 0, 0, 1000);
  Cells.StoreBoolean(3, 0, 0, true);
  Cells.StoreBoolean(4, 0, 0, false);
  const uint8_t tokens[] = {0x1E, 0x05, 0x00};
  // A formula given as tokens is kept compiled, while one given as text stays text (row 3), so
  // both listing forms appear.
  Cells.AddFormula97(130, 2, tokens, 0);
  Cells.AddFormula(0, 3, u"A1", 0);
  Cells.BeginDebug();
  Cells.EndDebug();
  const std::vector<std::u16string> expected = {
      u"[Headers = 12 bytes]", u"Vector #0 =========================",
      // count 5, last run at 0x14, row header: no options, style 0, level 0, height 300
      u"0000 05,00,14,00,00,00,80,00,00,00,00,80", u"000C 01,02                    Item# 0", u"000E 2A",
      u"000F 01,03                    Item# 1", u"0011 E8,03", u"0013 81                       Item# 2 Empty",
      u"0014 02,0B                    Item# 3..4", u"0016 01", u"0017 00",
      u"Vector #2 =========================", u"0000 83,00,0E,00,00,00,80,00,00,00,00,80",
      u"000C FF                       Item# 0..126 Empty",
      u"000D 83                       Item# 127..129 Empty",
      // code 20 + 128, 16 bytes: flags, result 0, body size 4, prefix, tokens with their own prefix
      u"000E 01,94 0010               Item# 130 [Formula]", u"001E [Ptgs: 4]",
      u"0012 00,00,00,00,00,00,00,00,00,04,00,FF,FF,1E,05,00", u"Vector #3 =========================",
      u"0000 01,00,0C,00,00,00,80,00,00,00,00,80", u"000C 01,94 000E               Item# 0 [Formula]",
      u"0010 00,00,00,00,00,00,00,00,00,02,00,01,41,31", u"Memory used: 88"};
  // The whole list is compared line by line, offsets in hex included, so any change to the byte
  // layout of a row's vector shows up here.
  EXPECT_EQ(Cells.DebugData().List(), expected);
  // The listing helpers on their own: one empty slot, one item, a formula
  // whose body does not decode (listed by its bytes alone).
  Cells.DebugData().Clear();
  // The helpers list one slot at the offset given, printed as four hex digits, with its item
  // number; they need no cell in the store.
  Cells.DebugAddEmpty(0x1234, 0x81, 7);
  const uint8_t one[] = {0x01, 0x4B, 0x03, 0x00, 0x01};
  Cells.DebugAddFloat(0x20, one, 9);
  const uint8_t broken[] = {0x01, 0x94, 0x02, 0x00, 0x00, 0x00};
  // The body stated in the formula's header does not decode as a formula, so the helper shows its
  // bytes alone, with no "[Ptgs" line.
  Cells.DebugAddFormulaFloat(0x30, broken, 16383);
  EXPECT_EQ(Cells.DebugData().List(),
            (std::vector<std::u16string>{
                u"1234 81                       Item# 7 Empty", u"0020 01,4B                    Item# 9",
                u"0022 03,00,01", u"0030 01,94 0002               Item# 16383 [Formula]", u"0034 00,00"}));
}

// Edits of the sheet's structure are recorded as one line naming the call and its numbers, not as
// the cell changes they cause; the replay must repeat the call.
TEST_F(CellStoreTest, StructureEditsAreRecordedAsTheCallsTheyAre) {
  Cells.BeginDebug();
  Cells.StoreFloat(0, 0, 0, 1); // A1
  Cells.StoreFloat(0, 5, 0, 2); // A6
  Cells.InsertRows(0, 5);       // A6, A11
  Cells.MoveCell(0, 10, 4, 10); // A6, E11
  // DeleteColumns(0, 0) empties column A, which removes A6 and leaves only E11.
  Cells.DeleteColumns(0, 0);    // E11
  Cells.EndDebug();
  const std::vector<std::u16string>& list = Cells.DebugData().List();
  const std::vector<std::u16string> expected = {
      u"[Headers = 12 bytes]", u"Blank:0:0:0",    u"Float:0:0:0:1",      u"Blank:0:5:0",
      u"Float:0:5:0:2",        u"InsertRows:0:5", u"MoveCell:0:10:4:10", u"DeleteColumns:0:0"};
  ASSERT_GT(list.size(), expected.size());
  EXPECT_EQ(std::vector<std::u16string>(list.begin(), list.begin() + static_cast<ptrdiff_t>(expected.size())),
            expected);

  // Each of the others, and a row header given from a list: as the row's
  // own line; a row given none as what ClearRowHeaders does to it.
  Cells.DebugData().Clear();
  Cells.BeginDebug();
  Cells.DeleteRows(3, 4);
  Cells.DeleteAndShiftRows(1, 2);
  Cells.InsertColumns(2, 3);
  Cells.DeleteAndShiftColumns(0, 1);
  Cells.ClearRowHeaders(0, 9);
  const int32_t from[] = {11, 10};
  // PermuteRows is recorded as its first row followed by the whole list of source rows, here
  // 10:11:10.
  Cells.PermuteRows(10, from);
  Cells.ExchangeCells(4, 10, 0, 0);
  TXLSMMURowHeader header;
  header.Style = static_cast<uint16_t>(XF[1]);
  header.Options = TXLSRowOptions{TXLSRowOption::xroHidden, TXLSRowOption::xroCustomHeight};
  header.OutlineLevel = 2;
  header.Height = 600;
  // A present header becomes a RowHeader line with style, option bits (3 for the two options
  // here), outline level and height; the absent one becomes ClearRowHeaders for its single row,
  // 21:21.
  const std::optional<TXLSMMURowHeader> headers[] = {header, std::nullopt};
  Cells.SetRowHeaders(20, headers);
  // A copy of row headers is recorded as RowHeader lines for the target rows, so the replay needs
  // no source rows.
  Cells.CopyRowHeaders(20, 20, 30);
  // CopyCell and InsertCell are recorded as the plain store of the copied value, Blank then Float
  // at the target, not as a copy.
  Cells.InsertCell(7, 7, Cells.CopyCell(5, 8)); // the 2 that went from A6 to E11, then to F9
  // Clear is recorded as its own line, and the memory total after it is 0.
  Cells.Clear();
  Cells.EndDebug();
  const std::u16string x1 = Utf8ToUtf16(std::to_string(XF[1]));
  const std::vector<std::u16string> edits = {u"[Headers = 12 bytes]",
                                             u"DeleteRows:3:4",
                                             u"DeleteAndShiftRows:1:2",
                                             u"InsertColumns:2:3",
                                             u"DeleteAndShiftColumns:0:1",
                                             u"ClearRowHeaders:0:9",
                                             u"PermuteRows:10:11:10",
                                             u"ExchangeCells:4:10:0:0",
                                             u"RowHeader:20:" + x1 + u":3:2:600",
                                             u"ClearRowHeaders:21:21",
                                             u"RowHeader:30:" + x1 + u":3:2:600",
                                             u"Blank:7:7:0",
                                             u"Float:7:7:0:2",
                                             u"Clear",
                                             u"Memory used: 0"};
  EXPECT_EQ(Cells.DebugData().List(), edits);
  // After all these edits every style and text use the store holds must still match the counts.
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// --- replay -------------------------------------------------------------------------------

class CellStoreDebugReplay : public CellStoreTest {
protected:
  // Both stores share Styles and SST here, so the census must count the cells of both, along with
  // the fixture's formats, before the use counts can agree.
  std::vector<std::string> AuditBoth() const {
    TXwUseCensus census;
    census.AddCells(Cells);
    census.AddCells(Other);
    for (const int32_t x : XF)
      census.AddXF(x);
    return AuditStyleUses(Styles, &SST, census);
  }

  // One random operation on a cell of Cells.
  void Step(std::mt19937& ARng) {
    // Draws a value in 0 .. AMax - 1 from the test's generator, so each seed gives one fixed
    // sequence of operations.
    auto pick = [&](int32_t AMax) { return static_cast<int32_t>(ARng() % static_cast<uint32_t>(AMax)); };
    // Columns and rows sit on both sides of the edges at 127/128 columns and 255/256, 511/512
    // rows, at the last column, and far down at 70000.
    static const int32_t cols[] = {0, 1, 2, 3, 4, 126, 127, 128, 300, 16383};
    static const int32_t rows[] = {0, 1, 2, 255, 256, 300, 511, 512, 70000};
    const int32_t c = cols[pick(std::size(cols))];
    const int32_t r = rows[pick(std::size(rows))];
    // Style 0 and the four fixture formats; style changes must move use counts between them.
    const int32_t styles[] = {0, XF[0], XF[1], XF[2], XF[3]};
    const int32_t s = styles[pick(5)];
    const double numbers[] = {0,    -0.0, 1,       -1,     127,   40000,
                              12.5, 0.1,  1.0 / 3, 1e-300, 1e300, 9007199254740993.0};
    // The numbers include -0.0, tiny and huge magnitudes and a value above 2^53, each of which
    // must come back bit for bit.
    const double v = numbers[pick(std::size(numbers))];
    // Errors 1 to 8, the range the record reads back; a number out of range is refused, as a later
    // test shows.
    const TXwCellError e = static_cast<TXwCellError>(1 + pick(8));
    // Texts include an empty one, a non-ASCII one and one with a colon, which must survive in the
    // record's last field.
    const char16_t* texts[] = {u"a", u"b", u"", u"\u0416 z", u"x:y"};
    const std::u16string t = texts[pick(std::size(texts))];
    // Checked before the operation, since the operations on formula values apply only to a formula
    // that is already there.
    const bool formula = Cells.IsFormula(c, r);
    // Eighteen kinds, 0 to 17; default is the error result of a formula.
    switch (pick(18)) {
    case 0:
      return Cells.StoreBlank(c, r, s);
    case 1:
      return Cells.StoreBoolean(c, r, s, pick(2) == 1);
    case 2:
      return Cells.StoreError(c, r, s, e);
    case 3:
      return Cells.StoreFloat(c, r, s, v);
    case 4:
      return Cells.StoreString(c, r, s, t);
    case 5:
      return Cells.UpdateFloat(c, r, v, s);
    case 6:
      return Cells.UpdateBoolean(c, r, pick(2) == 1, s);
    case 7:
      return Cells.UpdateError(c, r, e, s);
    case 8:
      // A formula's string result is not in the record.
      if (!formula) Cells.UpdateString(c, r, t, s);
      return;
    case 9:
      return Cells.SetStyle(c, r, s);
    case 10:
      return Cells.ClearCell(c, r);
    case 11:
      return Cells.DeleteCell(c, r);
    case 12:
      Cells.AddRow(r, s);
      return;
    case 13:
      // The text t goes into the formula, so empty text and colons appear inside formula lines
      // too.
      return Cells.AddFormula(c, r, s, u"SUM(A1:B" + t + u")", v);
    case 14: {
      // 1 to 40 copies of one token byte, so the token size changes from one formula to the next.
      const std::vector<uint8_t> tokens(static_cast<size_t>(1 + pick(40)), 0x1E);
      return Cells.AddFormula97(c, r, tokens, s);
    }
    case 15:
      if (formula) Cells.AddFormulaVal(c, r, v);
      return;
    case 16:
      if (formula) Cells.AddFormulaVal(c, r, pick(2) == 1);
      return;
    default:
      if (formula) Cells.AddFormulaVal(c, r, e);
      return;
    }
  }

  // A second store on the same SST and Styles, filled only by LoadDebug.
  TXLSCellMMU Other{1, SST, Styles};
};

TEST_F(CellStoreDebugReplay, ARecordOfRandomOperationsReplaysToTheSameStore) {
  TTempDir dir;
  // Twelve seeds of 400 operations; each seed starts from two empty stores and an empty record, so
  // one seed's state never leaks into the next.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Cells.Clear();
    Other.Clear();
    Cells.DebugData().Clear();
    Cells.BeginDebug();
    for (int i = 0; i < 400; ++i)
      Step(rng);
    Cells.EndDebug();
    const std::filesystem::path file = dir.File("record" + std::to_string(seed) + ".txt");
    Cells.SaveDebug(file);
    // The file written by SaveDebug is the only path from the recording store to Other, so a line
    // that cannot be read back breaks the comparison.
    Other.LoadDebug(file);
    const std::string described = Describe(Cells);
    EXPECT_EQ(Describe(Other), described);
    // Enough happened to show something: rows, cells of every kind.
    EXPECT_GT(std::count(described.begin(), described.end(), '\n'), 20);
    // Each cell type and both formula forms must occur in the description, or the seed tested too
    // little.
    for (const char* kind : {"type 1 ", "type 2 ", "type 3 ", "type 4 ", "type 5 ", "tokens", "text"})
      EXPECT_NE(described.find(kind), std::string::npos) << kind << "\n" << described;
    // Dimensions are computed again on both sides before they are compared, so the compared values
    // are the stores' current ones.
    Cells.CalcDimensions();
    Other.CalcDimensions();
    EXPECT_EQ(Other.Dimension(), Cells.Dimension());
    EXPECT_TRUE(Other.CheckIntegrity(nullptr));
    EXPECT_EQ(AuditBoth(), std::vector<std::string>());
    // LoadDebug leaves Other's own debug list empty, even after a replay of many lines.
    EXPECT_TRUE(Other.DebugData().List().empty()); // emptied, and not recording
    // Stops at the first failing seed, so one fault is not reported twelve times.
    if (HasFailure()) return;
  }
}

// --- the differential test: every recorded operation, replayed into a store of another workbook ---

// SplitMix64: a generator of our own, so that a seed gives the same
// sequence with every compiler and standard library.
class TSplitMix64 {
public:
  explicit TSplitMix64(uint64_t ASeed) : FState(ASeed) {}
  // A fixed mix of one add and two xor-shift-multiply steps; the constants must stay as they are,
  // or every seed gives other operations.
  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. ACount - 1.
  int32_t Below(size_t ACount) { return static_cast<int32_t>(Next() % ACount); }
  // The array's size is taken from its type, so each call picks one of its items with equal weight
  // apart from modulo bias.
  template <class T, size_t N> T Of(const T (&AItems)[N]) { return AItems[Below(N)]; }

private:
  uint64_t FState;
};

// The recording store (Cells) lives in the fixture's workbook; the replay
// goes into a store of a second workbook made the same way, so that each
// side's use counts can be compared with the other's. A third store of the
// first workbook is the source of copies and row headers from elsewhere.
class CellStoreDebugDifferential : public CellStoreTest {
protected:
  // Four formats with font sizes 12 to 15 are made in the second style sheet, each held once by
  // UseStyle; the test requires the same indices as XF, so a style number in the record means the
  // same format in both workbooks.
  CellStoreDebugDifferential() {
    for (int32_t i = 0; i < 4; ++i) {
      Styles2.XFEditor().BeginEdit(nullptr);
      Styles2.XFEditor().SetFontSize(12 + i);
      XF2.push_back(Styles2.XFEditor().EndEdit()->Index());
      Styles2.XFEditor().UseStyle(XF2.back());
    }
  }

  // Everything a store holds, its strings by their text: cells and full
  // row headers, in walk order.
  static std::string Contents(TXLSCellMMU& ACells) {
    std::ostringstream out;
    ACells.BeginIterateRow(-1);
    while (ACells.IterateNextRow()) {
      // The full header is read, so options, outline level and height are compared too; a row
      // without a height of its own shows "none".
      const TXLSMMURowHeader h = ACells.IterRow().Value();
      out << "row " << ACells.IterCellRow() << " style " << h.Style << " options " << h.Options.bits()
          << " level " << int{h.OutlineLevel} << " height " << (h.Height ? std::to_string(*h.Height) : "none")
          << "\n";
      ACells.BeginIterateCol();
      while (ACells.IterateNextCol()) {
        const TXLSCellItem& cell = *ACells.IterCell();
        // XLate is the cell's raw code, so the two stores must also agree on how each cell is
        // kept, not only on its value.
        out << "  " << ACells.IterCellCol() << " code " << cell.XLate << " style "
            << TXLSCellMMU::GetStyle(cell);
        DescribeValue(
            out, cell, [&] { return " '" + Utf16ToUtf8(ACells.GetString(cell)) + "'"; }, true);
        out << "\n";
      }
    }
    return out.str();
  }

  // The uses each format and each text has in a workbook.
  static std::string Uses(const TXwDataStyleSheet& AStyles, const TXwDataSST& ASST) {
    std::ostringstream out;
    for (int32_t i = 0; i < AStyles.XFs().Count(); ++i)
      if (const auto* xf = AStyles.XFs().Items(i)) out << "xf " << i << ": " << xf->RefCount() << "\n";
    std::map<std::string, int32_t> texts;
    for (int32_t i = 0; i < ASST.TotalCount(); ++i)
      if (PXLSString item = ASST.GetItems(i); item && item->RefCount() > 0)
        texts[Utf16ToUtf8(ASST.GetItemText(i))] += item->RefCount();
    for (const auto& [text, uses] : texts)
      out << "'" << text << "': " << uses << "\n";
    return out.str();
  }

  // Audits the second workbook against Other's cells and the four formats the constructor holds.
  std::vector<std::string> Audit2() const {
    TXwUseCensus census;
    census.AddCells(Other);
    for (const int32_t x : XF2)
      census.AddXF(x);
    return AuditStyleUses(Styles2, &SST2, census);
  }

  // One random operation of every kind the record knows, on the recording
  // store. Positions lie close together, at the edges of runs and blocks
  // and at the end of the sheet; counts make rows and cells cross blocks
  // and fall off the sheet.
  void Step(TSplitMix64& ARng) {
    // Positions lie near run and block edges and at the last column; rows reach beyond 512 and to
    // 70000.
    static const int32_t cols[] = {0, 1, 2, 3, 5, 126, 127, 128, 300, 16382, 16383};
    static const int32_t rows[] = {0, 1, 2, 3, 5, 255, 256, 257, 300, 511, 512, 1000, 70000};
    // The last rows of the sheet now and then, in some of the sequences:
    // while a row lies there, every row insertion walks the whole sheet.
    static const int32_t lastRows[] = {1048570, 1048575};
    // Only when FLastRows is set, and then one draw in 32, does a row come from the last rows of
    // the sheet.
    auto row = [&] { return FLastRows && ARng.Below(32) == 0 ? ARng.Of(lastRows) : ARng.Of(rows); };
    // Counts of one are listed twice, so small edits come more often; the large counts make rows
    // and columns cross blocks or fall off the sheet.
    static const int32_t rowCounts[] = {1, 1, 2, 3, 255, 256, 300};
    static const int32_t colCounts[] = {1, 1, 2, 3, 127, 300, 16383};
    static const double numbers[] = {0,    -0.0, 1,       -1,     127,   40000,
                                     12.5, 0.1,  1.0 / 3, 1e-300, 1e300, 9007199254740993.0};
    static const char16_t* texts[] = {u"a", u"b", u"", u"\u0416 z", u"x:y", u"; not a comment"};
    // Half of the time a cell that is there (a formula for the operations
    // on formulas), so that operations meet what the ones before left.
    const std::vector<TXLSCellPos> cells = Cells.CellsInArea(0, 0, XLS_MAXCOL, XLS_MAXROW);
    // Half of the time, when there is a fitting cell, picks one of the cells that are there,
    // formulas only when AFormula is set; the coin is not drawn when none is found.
    auto there = [&](bool AFormula) -> std::optional<TXLSCellPos> {
      std::vector<TXLSCellPos> found;
      for (const TXLSCellPos& p : cells)
        if (!AFormula || Cells.IsFormula(p.Col, p.Row)) found.push_back(p);
      if (found.empty() || ARng.Below(2) == 0) return std::nullopt;
      return found[static_cast<size_t>(ARng.Below(found.size()))];
    };
    // Forty kinds, 0 to 39; the pair cases 20/21, 29/30, 35/36 and 37/38 give those edits twice
    // the weight.
    const int32_t kind = ARng.Below(40);
    // Kinds 9, 18 and 19 work on formulas, so their first cell is picked among the formulas.
    const std::optional<TXLSCellPos> at = there(kind == 9 || kind == 18 || kind == 19);
    const int32_t c = at ? at->Col : ARng.Of(cols);
    const int32_t r = at ? at->Row : row();
    const std::optional<TXLSCellPos> at2 = there(false);
    const int32_t c2 = at2 ? at2->Col : ARng.Of(cols);
    const int32_t r2 = at2 ? at2->Row : row();
    const int32_t styles[] = {0, XF[0], XF[1], XF[2], XF[3]};
    const int32_t s = ARng.Of(styles);
    const double v = ARng.Of(numbers);
    const auto e = static_cast<TXwCellError>(1 + ARng.Below(8));
    const std::u16string t = ARng.Of(texts);
    const bool b = ARng.Below(2) == 1;
    const bool formula = Cells.IsFormula(c, r);
    // Gives the smaller number first, as the range edits need.
    auto ordered = [](int32_t A, int32_t B) { return std::pair{std::min(A, B), std::max(A, B)}; };
    // A quarter of the headers are absent; option bits lie in 0 to 63 and outline levels in 0 to
    // 7.
    auto header = [&]() -> std::optional<TXLSMMURowHeader> {
      if (ARng.Below(4) == 0) return std::nullopt;
      TXLSMMURowHeader h;
      h.Style = static_cast<uint16_t>(ARng.Of(styles));
      h.Options = TXLSRowOptions::fromBits(static_cast<uint64_t>(ARng.Below(64)));
      h.OutlineLevel = static_cast<uint8_t>(ARng.Below(8));
      // A third without a height of its own, as a row made for a cell.
      if (const auto k = ARng.Below(3); k > 0)
        h.Height = static_cast<uint16_t>(k == 1 ? 300 : ARng.Below(8192));
      return h;
    };
    switch (kind) {
    case 0:
      return Cells.StoreBlank(c, r, s);
    case 1:
      return Cells.StoreBoolean(c, r, s, b);
    case 2:
      return Cells.StoreError(c, r, s, e);
    case 3:
      return Cells.StoreFloat(c, r, s, v);
    case 4:
      return Cells.StoreString(c, r, s, t);
    case 5: {
      // A row's run as the reader stores it, texts by their index.
      std::vector<TXLSFloatCell> run;
      // A run starts at column 0 to 3 and holds 1 to 6 cells, each 1 to 3 columns after the one
      // before; a third of them are texts given by the index SST.AddString returns, the rest
      // numbers with -1 in that place.
      for (int32_t col = ARng.Below(4), n = 1 + ARng.Below(6); n > 0; --n, col += 1 + ARng.Below(3))
        run.push_back(ARng.Below(3) == 0
                          ? TXLSFloatCell{col, ARng.Of(styles), 0, SST.AddString(ARng.Of(texts))}
                          : TXLSFloatCell{col, ARng.Of(styles), ARng.Of(numbers), -1});
      return Cells.StoreFloatRun(r, run);
    }
    case 6:
      return Cells.UpdateFloat(c, r, v, s);
    case 7:
      return Cells.UpdateBoolean(c, r, b, s);
    case 8:
      return Cells.UpdateError(c, r, e, s);
    case 9:
      return Cells.UpdateString(c, r, t, s); // a formula's string result too
    case 10:
      return Cells.SetStyle(c, r, s);
    case 11:
      return Cells.ClearCell(c, r);
    case 12:
      return Cells.DeleteCell(c, r);
    case 13:
      Cells.AddRow(r, s);
      return;
    case 14:
      return Cells.AddFormula(c, r, s, u"SUM(A1:B" + t + u")", v);
    case 15:
      // AddFormula without a style, the overload that takes no style argument.
      return Cells.AddFormula(c, r, u"\u0416+1", v);
    case 16: {
      const std::vector<uint8_t> tokens(static_cast<size_t>(1 + ARng.Below(40)), 0x1E);
      // The token overload without a cached value or the one with it, chosen by a coin.
      return ARng.Below(2) == 0 ? Cells.AddFormula97(c, r, tokens, s) : Cells.AddFormula(c, r, s, tokens, v);
    }
    case 17: {
      TXLSFormulaHelper& h = Cells.FormulaHelper();
      // Cleared first, so no field set for an earlier formula goes into this one.
      h.Clear();
      h.SetCol(c);
      h.SetRow(r);
      h.SetStyle(s);
      h.SetFormula(u"NOT(A1)");
      h.SetAsBoolean(b);
      return Cells.StoreFormula();
    }
    case 18:
      if (!formula) return;
      switch (ARng.Below(4)) {
      case 0:
        return Cells.AddFormulaVal(c, r, v);
      case 1:
        return Cells.AddFormulaVal(c, r, b);
      case 2:
        return Cells.AddFormulaVal(c, r, e);
      default:
        return Cells.AddFormulaVal(c, r, t);
      }
    case 19:
      if (formula) {
        const std::vector<uint8_t> tokens(static_cast<size_t>(1 + ARng.Below(20)), 0x1F);
        // Swaps the tokens of a formula that is there for 1 to 20 copies of another byte, through
        // the cell FindCell returns.
        Cells.SetFormulaPtgs(c, r, Cells.FindCell(c, r), tokens);
      }
      return;
    case 20:
    case 21:
      return Cells.InsertRows(r, ARng.Of(rowCounts));
    case 22: {
      const auto [a, z] = ordered(r, r2);
      return Cells.DeleteRows(a, z);
    }
    case 23:
    case 24: {
      const auto [a, z] = ordered(r, r2);
      // Deletes from a and shifts up from a or from z, both allowed orders of the pair.
      return Cells.DeleteAndShiftRows(a, ARng.Below(2) == 0 ? a : z);
    }
    case 25: {
      const auto [a, z] = ordered(r, r2);
      return Cells.ClearRowHeaders(a, z);
    }
    case 26: {
      const auto [a, z] = ordered(r, r2);
      // Up to six rows of headers, copied to a row picked on its own, which may overlap the rows
      // copied.
      return Cells.CopyRowHeaders(a, std::min(z, a + 5), row());
    }
    case 27: // from another store of the workbook: the record must carry the headers
      // Rows 0 to 4 of Source, which the replay side does not have.
      return Cells.CopyRowHeaders(Source, 0, 4, r);
    case 28: {
      std::vector<std::optional<TXLSMMURowHeader>> headers(static_cast<size_t>(1 + ARng.Below(4)));
      for (auto& h : headers)
        h = header();
      return Cells.SetRowHeaders(r, headers);
    }
    case 29:
    case 30:
      return Cells.InsertColumns(c, ARng.Of(colCounts));
    case 31: {
      const auto [a, z] = ordered(c, c2);
      return Cells.DeleteColumns(a, z);
    }
    case 32: {
      const auto [a, z] = ordered(c, c2);
      return Cells.DeleteAndShiftColumns(a, ARng.Below(2) == 0 ? a : z);
    }
    case 33: {
      // An order of a few rows from r on (a sort's).
      const auto n = static_cast<int32_t>(std::min<int64_t>(1 + ARng.Below(6), int64_t{XLS_MAXROW} - r + 1));
      std::vector<int32_t> from(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i)
        from[static_cast<size_t>(i)] = r + i;
      // A Fisher-Yates shuffle of the rows r .. r + n - 1, using the test's generator.
      for (int32_t i = n - 1; i > 0; --i)
        std::swap(from[static_cast<size_t>(i)],
                  from[static_cast<size_t>(ARng.Below(static_cast<size_t>(i) + 1))]);
      Cells.PermuteRows(r, from);
      return;
    }
    case 34: {
      // The copy comes from a cell of Cells or from one of the four Source cells in columns 0 to 3
      // of row 0.
      TXLSCellCopy copy = ARng.Below(2) == 0 ? Cells.CopyCell(c2, r2) : Source.CopyCell(ARng.Below(4), 0);
      return Cells.InsertCell(c, r, copy);
    }
    case 35:
    case 36:
      return Cells.MoveCell(c, r, c2, r2);
    case 37:
    case 38:
      return Cells.ExchangeCells(c, r, c2, r2);
    default:
      // Kind 39; only one draw in eight clears the store, so a clear seldom wipes out a long run
      // of operations.
      if (ARng.Below(8) == 0) Cells.Clear(); // rarely: it empties all
      return;
    }
  }

  // Declared in this order because SST2 is built from Styles2 and Other from both; XF2 is filled
  // later, in the constructor body.
  TXwDataStyleSheet Styles2;
  TXwDataSST SST2{Styles2};
  TXLSCellMMU Other{0, SST2, Styles2};
  std::vector<int32_t> XF2;
  // Shares the first workbook's SST and Styles, so its cells add to the first workbook's use
  // counts until it is cleared.
  TXLSCellMMU Source{1, SST, Styles};
  // Set for each seed by the test, read by Step's row picker.
  bool FLastRows = false;
};

TEST_F(CellStoreDebugDifferential, EveryRecordedOperationReplaysToAnEqualStore) {
  // Style numbers in the record are replayed as they are, so both workbooks must have the same
  // formats at the same indices.
  ASSERT_EQ(XF2, XF); // the two workbooks name their formats alike
  TTempDir dir;
  constexpr uint64_t Seeds = 16;
  constexpr int Operations = 400;
  size_t lines = 0;
  for (uint64_t seed = 1; seed <= Seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TSplitMix64 rng(seed);
    // Every fourth seed uses the last rows too, where each row insertion walks the whole sheet.
    FLastRows = seed % 4 == 0;
    Cells.Clear();
    Other.Clear();
    Source.Clear();
    // The other store's cells and row headers: a formula, a text, numbers.
    Source.AddFormula(0, 0, XF[1], u"B1*2", 4);
    Source.StoreString(1, 0, XF[2], u"source text");
    Source.StoreFloat(2, 0, 0, 0.25);
    Source.AddFormula97(3, 0, std::vector<uint8_t>{0x1E, 0x02, 0x00}, 0);
    Source.AddRow(2, XF[3]);
    Cells.DebugData().Clear();
    Cells.BeginDebug();
    for (int i = 0; i < Operations; ++i)
      Step(rng);
    Cells.EndDebug();
    // Stores write a Blank line before each value line, so the record is expected to be longer
    // than the count of operations.
    lines += Cells.DebugData().List().size();
    const std::filesystem::path file = dir.File("record" + std::to_string(seed) + ".txt");
    Cells.SaveDebug(file);
    Other.LoadDebug(file);

    const std::string recorded = Contents(Cells);
    EXPECT_EQ(Contents(Other), recorded);
    Cells.CalcDimensions();
    Other.CalcDimensions();
    EXPECT_EQ(Other.Dimension(), Cells.Dimension());
    EXPECT_TRUE(Other.CheckIntegrity(nullptr));
    // The source's uses are the first workbook's alone: given back first.
    Source.Clear();
    EXPECT_EQ(Uses(Styles2, SST2), Uses(Styles, SST));
    EXPECT_EQ(Audit(), std::vector<std::string>());
    EXPECT_EQ(Audit2(), std::vector<std::string>());
    if (HasFailure()) return;
  }
  // Enough happened to show something.
  EXPECT_GT(lines, Seeds * Operations);
}

TEST_F(CellStoreDebugReplay, HandWrittenRecords) {
  TTempDir dir;
  const std::string x1 = std::to_string(XF[1]);
  // Comment lines, empty lines and "\r\n" ends are all accepted, keywords are matched without
  // regard to case, and the listing's total line is skipped.
  WriteFile(dir.File("r.txt"), "; a comment, then an empty line\n"
                               "\n"
                               "[Headers = 12 bytes]\r\n"
                               "MulBlank:2:4:7:" +
                                   x1 +
                                   "\n"
                                   "float:3:7:0:2.25\n"
                                   "BOOLEAN:5:7:0:yes\n"
                                   "Error:6:7:0:3\n"
                                   "Row:8:" +
                                   x1 +
                                   "\n"
                                   "FormulaFloat:0:9:0:4:3\n"
                                   "Formula:1:9:0:IF(A1<>\"\";1:2)\n"
                                   "Delete:4:7\n"
                                   "String:7:7:0:a: b\n"
                                   "Memory used: 99\n");
  // LoadDebug applies the record on top of the cell already there and does not clear the store
  // first.
  Other.StoreFloat(0, 0, 0, 1); // replayed onto what is there
  // Its list is emptied by the load, as the check below shows.
  Other.DebugData().Add(u"old line");
  Other.LoadDebug(dir.File("r.txt"));
  EXPECT_TRUE(Other.DebugData().List().empty());
  EXPECT_EQ(Other.GetFloat(0, 0), 1);
  // MulBlank:2:4:7 gave blanks in columns 2 to 4 of row 7, each with XF[1].
  EXPECT_TRUE(Other.GetBlank(2, 7));
  EXPECT_EQ(Other.GetStyle(2, 7), XF[1]);
  // A number into a styled blank keeps the blank's style.
  EXPECT_EQ(Other.GetFloat(3, 7), 2.25);
  EXPECT_EQ(Other.GetStyle(3, 7), XF[1]);
  bool b = true;
  EXPECT_TRUE(Other.GetBoolean(5, 7, b));
  // The word "yes" is read as false.
  EXPECT_FALSE(b);
  TXwCellError err = TXwCellError::errUnknown;
  EXPECT_TRUE(Other.GetError(6, 7, err));
  EXPECT_EQ(err, TXwCellError::errValue);
  // The Delete line removed the blank that the MulBlank line made at column 4.
  EXPECT_TRUE(Other.EmptyCell(4, 7));
  EXPECT_EQ(Other.FindRow(8).Style(), XF[1]);
  const uint8_t* ptgs = nullptr;
  // FormulaFloat:0:9:0:4:3 gives three tokens and a cached result of 4.
  ASSERT_EQ(TXLSCellMMU::GetFormulaPtgs(Other.FindCell(0, 9), ptgs), 3);
  EXPECT_EQ(ptgs[0], 0xDC);
  EXPECT_EQ(Other.GetFormulaValFloat(Other.FindCell(0, 9)), 4);
  // The formula text keeps its colon and quotes: only the first fields are split off.
  EXPECT_EQ(Other.GetFormula(1, 9), u"IF(A1<>\"\";1:2)");
  std::u16string text;
  EXPECT_TRUE(Other.GetString(7, 7, text));
  EXPECT_EQ(text, u"a: b");
  EXPECT_EQ(AuditBoth(), std::vector<std::string>());
}

TEST_F(CellStoreDebugReplay, HandWrittenStructureEdits) {
  TTempDir dir;
  const std::string x1 = std::to_string(XF[1]);
  // The keyword is again matched without regard to case; the comments after each line give the
  // cells after it, and the listing lines are skipped.
  WriteFile(dir.File("r.txt"), "Float:0:0:0:1\n"
                               "Float:0:1:0:2\n"
                               "insertrows:0:3\n"   // A4 = 1, A5 = 2
                               "MoveCell:0:3:2:3\n" // C4 = 1
                               "RowHeader:9:" +
                                   x1 +
                                   ":3:2:600\n"
                                   "PermuteRows:3:4:3\n"     // A4 = 2, C5 = 1
                                   "ExchangeCells:0:3:5:5\n" // F6 = 2
                                   "Vector #3 =========================\n"
                                   "000C 01,02                    Item# 2\n"
                                   "000E 01\n"
                                   "Memory used: 40\n");
  Other.LoadDebug(dir.File("r.txt"));
  // Only C5 and F6 are left, as column and row pairs (2, 4) and (5, 5).
  EXPECT_EQ(Other.CellsInArea(0, 0, XLS_MAXCOL, XLS_MAXROW), (std::vector<TXLSCellPos>{{2, 4}, {5, 5}}));
  EXPECT_EQ(Other.GetFloat(2, 4), 1);
  EXPECT_EQ(Other.GetFloat(5, 5), 2);
  const TXLSMMURowHeader header = Other.FindRow(9).Value();
  EXPECT_EQ(header.Style, XF[1]);
  EXPECT_EQ(header.Options, (TXLSRowOptions{TXLSRowOption::xroHidden, TXLSRowOption::xroCustomHeight}));
  EXPECT_EQ(header.OutlineLevel, 2);
  EXPECT_EQ(header.Height, 600);
  EXPECT_EQ(AuditBoth(), std::vector<std::string>());
  // A record with only Clear empties the store, leaving no last row.
  WriteFile(dir.File("clear.txt"), "Clear\n");
  Other.LoadDebug(dir.File("clear.txt"));
  EXPECT_EQ(Other.LastRow(), -1);
  EXPECT_EQ(AuditBoth(), std::vector<std::string>());
}

TEST_F(CellStoreDebugReplay, SavedFilesAreWholeLinesOfUTF8) {
  TTempDir dir;
  // Lines added straight to the debug data are saved without any BeginDebug.
  Cells.DebugData().AddFormula(0, 0, 0, u"\"\u00e9\"");
  Cells.DebugData().Delete(1, 2);
  const std::filesystem::path file = dir.File("r.txt");
  WriteFile(file, "an older record");
  Cells.SaveDebug(file);
  // The file is replaced, not appended to, and holds UTF-8 with "\r\n" after every line, the last
  // one included.
  EXPECT_EQ(ReadFile(file), "Formula:0:0:0:\"\xC3\xA9\"\r\nDelete:1:2\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 1); // no temporary left
  // A folder that does not exist and a file that is not there both throw Exception.
  EXPECT_THROW(Cells.SaveDebug(dir.File("missing/r.txt")), Exception);
  EXPECT_THROW(Other.LoadDebug(dir.File("absent.txt")), Exception);
}

TEST_F(CellStoreDebugReplay, BadRecordsStopWithAClearErrorAndChangeNothing) {
  TTempDir dir;
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::string Message;
  } cases[] = {
      {"unknown keyword", "Blank:0:0:0\nText:1:1:0:abc\n", "Invalid debug data: Text"},
      {"no colon at all", "Blank:0:0:0\nnonsense\n", "Invalid debug data: nonsense"},
      {"cut short inside a line", "Blank:0:0:0\nFloat:1:2:0:3.1",
       "Invalid debug data: cut short after Float:1:2:0:3.1"},
      {"cut short inside the keyword", "Blank:0:0:0\nFlo", "Invalid debug data: cut short after Flo"},
      {"field missing", "Blank:0:0\n", "Invalid debug data: Blank:0:0"},
      {"field too many", "Delete:1:2:3\n", "Invalid debug data: Delete:1:2:3"},
      {"not a number", "Float:1:x:0:3\n", "Invalid debug data: Float:1:x:0:3"},
      {"number with trailing text", "Row:5:1abc\n", "Invalid debug data: Row:5:1abc"},
      {"number too large", "Row:99999999999:0\n", "Invalid debug data: Row:99999999999:0"},
      {"float not a number", "Float:1:1:0:1,5\n", "Invalid debug data: Float:1:1:0:1,5"},
      {"reversed run of blanks", "MulBlank:5:2:0:0\n", "Invalid debug data: MulBlank:5:2:0:0"},
      {"run of blanks off the sheet", "MulBlank:0:16384:0:0\n", "Invalid debug data: MulBlank:0:16384:0:0"},
      {"error out of range", "Error:0:0:0:200\n", "Invalid debug data: Error:0:0:0:200"},
      {"token size 0", "FormulaFloat:0:0:0:1:0\n", "Invalid debug data: FormulaFloat:0:0:0:1:0"},
      {"token size too large", "FormulaFloat:0:0:0:1:70000\n",
       "Invalid debug data: FormulaFloat:0:0:0:1:70000"},
      {"edit without its numbers", "InsertRows\n", "Invalid debug data: InsertRows"},
      {"edit number missing", "MoveCell:1:2:3\n", "Invalid debug data: MoveCell:1:2:3"},
      {"edit number not a number", "DeleteColumns:1:two\n", "Invalid debug data: DeleteColumns:1:two"},
      {"clear with a number", "Clear:1\n", "Invalid debug data: Clear:1"},
      {"permutation without rows", "PermuteRows:5\n", "Invalid debug data: PermuteRows:5"},
      {"row header options out of range", "RowHeader:1:0:64:0:300\n",
       "Invalid debug data: RowHeader:1:0:64:0:300"},
      {"row header style out of range", "RowHeader:1:65536:0:0:300\n",
       "Invalid debug data: RowHeader:1:65536:0:0:300"},
      {"row header height out of range", "RowHeader:1:0:0:0:65536\n",
       "Invalid debug data: RowHeader:1:0:0:0:65536"},
  };
  // Every case starts from this one cell, and the first valid lines of a case must not be applied
  // either.
  Other.StoreFloat(1, 1, 0, 5);
  const std::string before = Describe(Other);
  for (const TCase& c : cases) {
    const std::filesystem::path file = dir.File("bad.txt");
    WriteFile(file, c.Bytes);
    try {
      Other.LoadDebug(file);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.Message) << c.Name;
    }
    // The store is unchanged after each refused file, so the whole file is checked before any line
    // is applied.
    EXPECT_EQ(Describe(Other), before) << c.Name;
  }
  // What only the store can refuse stops the replay there.
  WriteFile(dir.File("bad.txt"), "Blank:0:0:0\nBlank:0:1:999\nBlank:0:2:0\n");
  EXPECT_THROW(Other.LoadDebug(dir.File("bad.txt")), Exception);
  EXPECT_TRUE(Other.GetBlank(0, 0));
  EXPECT_TRUE(Other.EmptyCell(0, 2));
  // Use counts must still agree after the replay that stopped halfway.
  EXPECT_EQ(AuditBoth(), std::vector<std::string>());
}

} // namespace
