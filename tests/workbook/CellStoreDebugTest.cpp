// The cell store's debug record: its lines, a recording of random cell
// operations replayed into a second store, and records that must be refused.

#include "CellStoreFixture.h"

#include "workbook/Exception.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace tallyra;
using tallyra::test::CellStoreTest;

namespace {

// A folder of its own for the files of one test, removed afterwards.
class TTempDir {
public:
  TTempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    FPath = std::filesystem::temp_directory_path() /
            ("tallyra_debug_" + std::string(info->name()) + "_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(FPath);
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  std::filesystem::path File(const std::string& AName) const { return FPath / AName; }

private:
  std::filesystem::path FPath;
};

void WriteFile(const std::filesystem::path& AFile, const std::string& ABytes) {
  std::ofstream out(AFile, std::ios::binary);
  out << ABytes;
}

std::string ReadFile(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Everything a store holds, one line a cell or row header, in walk order:
// what the record must bring about again.
std::string Describe(TXLSCellMMU& ACells) {
  std::ostringstream out;
  ACells.BeginIterateRow(-1);
  while (ACells.IterateNextRow()) {
    out << "row " << ACells.IterCellRow() << " style " << ACells.IterRow().Style() << "\n";
    ACells.BeginIterateCol();
    while (ACells.IterateNextCol()) {
      const TXLSCellItem& cell = *ACells.IterCell();
      out << "  " << ACells.IterCellCol() << " type " << static_cast<int>(TXLSCellMMU::CellType(cell))
          << " style " << TXLSCellMMU::GetStyle(cell);
      switch (TXLSCellMMU::CellType(cell)) {
      case TXLSCellType::xctBoolean:
        out << " " << TXLSCellMMU::GetBoolean(cell);
        break;
      case TXLSCellType::xctError:
        out << " #" << static_cast<int>(TXLSCellMMU::GetError(cell));
        break;
      case TXLSCellType::xctFloat:
        out << " " << std::bit_cast<uint64_t>(TXLSCellMMU::GetFloat(cell));
        break;
      case TXLSCellType::xctString:
        out << " $" << TXLSCellMMU::GetStringSST(cell);
        break;
      case TXLSCellType::xctBlank:
        break;
      default:
        if (TXLSCellMMU::IsFormulaCompiled(cell)) {
          const uint8_t* ptgs = nullptr;
          out << " tokens " << TXLSCellMMU::GetFormulaPtgs(cell, ptgs);
        } else {
          out << " text " << Utf16ToUtf8(TXLSCellMMU::GetFormula(cell));
        }
        out << " = " << std::bit_cast<uint64_t>(TXLSCellMMU::GetFormulaValFloat(cell)) << " "
            << TXLSCellMMU::GetFormulaValBoolean(cell) << " "
            << static_cast<int>(TXLSCellMMU::GetFormulaValError(cell));
      }
      out << "\n";
    }
  }
  return out.str();
}

// --- the lines ---------------------------------------------------------------------------

TEST_F(CellStoreTest, DebugLines) {
  TXLSCellMMUDebugData& d = Cells.DebugData();
  d.AddBlank(1, 2, 3);
  d.AddBoolean(0, 65535, 0, true);
  d.AddBoolean(16383, 0, 4, false);
  d.AddError(2, 3, 0, TXwCellError::errNA);
  d.AddFloat(4, 5, 1, 0.1);
  d.AddFloat(4, 5, 1, -2.5e-300);
  d.AddFloat(4, 5, 1, 12);
  d.AddString(6, 7, 0, u"two\r\nlines: here");
  d.AddFormula(8, 9, 2, u"SUM(A1:A3)&\"\u00e9\"");
  d.AddFormula(8, 9, 2, u"\"a\r\nb\"");
  d.AddFormulaFloat(1, 1048575, 0, 1.0 / 3, 8);
  d.AddRow(300, 4);
  d.Delete(5, 6);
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
  Cells.StoreFloat(0, 0, 0, 1); // before the recording: not in it
  Cells.BeginDebug();
  EXPECT_TRUE(Cells.DebugData().Recording());
  Cells.StoreFloat(1, 0, XF[0], 2.5);
  Cells.UpdateFloat(1, 0, 3.5, XF[1]); // keeps its own style
  Cells.StoreString(2, 0, 0, u"text");
  Cells.AddRow(256, XF[2]);
  Cells.DeleteCell(0, 0);
  Cells.SetStyle(3, 1, XF[3]);                                      // a styled blank where nothing was
  EXPECT_THROW(Cells.StoreFloat(3, 3, 0, std::nan("")), Exception); // refused: nothing to record
  Cells.AddFormula(4, 1, 0, u"A1*2", 7);
  int64_t used = 0;
  for (int32_t b = 0; b < Cells.BlockCount(); ++b) {
    Cells.SelectBlock(b * 256);
    used += Cells.BlockManager().Block()->MemSize();
  }
  Cells.EndDebug();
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
                                                u"Float:4:1:0:7",
                                                u"Memory used: " + Utf8ToUtf16(std::to_string(used))};
  EXPECT_EQ(Cells.DebugData().List(), expected);
}

// --- replay -------------------------------------------------------------------------------

class CellStoreDebugReplay : public CellStoreTest {
protected:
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
    auto pick = [&](int32_t AMax) { return static_cast<int32_t>(ARng() % static_cast<uint32_t>(AMax)); };
    static const int32_t cols[] = {0, 1, 2, 3, 4, 126, 127, 128, 300, 16383};
    static const int32_t rows[] = {0, 1, 2, 255, 256, 300, 511, 512, 70000};
    const int32_t c = cols[pick(std::size(cols))];
    const int32_t r = rows[pick(std::size(rows))];
    const int32_t styles[] = {0, XF[0], XF[1], XF[2], XF[3]};
    const int32_t s = styles[pick(5)];
    const double numbers[] = {0,    -0.0, 1,       -1,     127,   40000,
                              12.5, 0.1,  1.0 / 3, 1e-300, 1e300, 9007199254740993.0};
    const double v = numbers[pick(std::size(numbers))];
    const TXwCellError e = static_cast<TXwCellError>(1 + pick(8));
    const char16_t* texts[] = {u"a", u"b", u"", u"\u0416 z", u"x:y"};
    const std::u16string t = texts[pick(std::size(texts))];
    const bool formula = Cells.IsFormula(c, r);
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
      return Cells.AddFormula(c, r, s, u"SUM(A1:B" + t + u")", v);
    case 14: {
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

  TXLSCellMMU Other{1, SST, Styles};
};

TEST_F(CellStoreDebugReplay, ARecordOfRandomOperationsReplaysToTheSameStore) {
  TTempDir dir;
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
    Other.LoadDebug(file);
    const std::string described = Describe(Cells);
    EXPECT_EQ(Describe(Other), described);
    // Enough happened to show something: rows, cells of every kind.
    EXPECT_GT(std::count(described.begin(), described.end(), '\n'), 20);
    for (const char* kind : {"type 1 ", "type 2 ", "type 3 ", "type 4 ", "type 5 ", "tokens", "text"})
      EXPECT_NE(described.find(kind), std::string::npos) << kind << "\n" << described;
    Cells.CalcDimensions();
    Other.CalcDimensions();
    EXPECT_EQ(Other.Dimension(), Cells.Dimension());
    EXPECT_TRUE(Other.CheckIntegrity(nullptr));
    EXPECT_EQ(AuditBoth(), std::vector<std::string>());
    EXPECT_TRUE(Other.DebugData().List().empty()); // emptied, and not recording
    if (HasFailure()) return;
  }
}

TEST_F(CellStoreDebugReplay, HandWrittenRecords) {
  TTempDir dir;
  const std::string x1 = std::to_string(XF[1]);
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
  Other.StoreFloat(0, 0, 0, 1); // replayed onto what is there
  Other.DebugData().Add(u"old line");
  Other.LoadDebug(dir.File("r.txt"));
  EXPECT_TRUE(Other.DebugData().List().empty());
  EXPECT_EQ(Other.GetFloat(0, 0), 1);
  EXPECT_TRUE(Other.GetBlank(2, 7));
  EXPECT_EQ(Other.GetStyle(2, 7), XF[1]);
  // A number into a styled blank keeps the blank's style.
  EXPECT_EQ(Other.GetFloat(3, 7), 2.25);
  EXPECT_EQ(Other.GetStyle(3, 7), XF[1]);
  bool b = true;
  EXPECT_TRUE(Other.GetBoolean(5, 7, b));
  EXPECT_FALSE(b);
  TXwCellError err = TXwCellError::errUnknown;
  EXPECT_TRUE(Other.GetError(6, 7, err));
  EXPECT_EQ(err, TXwCellError::errValue);
  EXPECT_TRUE(Other.EmptyCell(4, 7));
  EXPECT_EQ(Other.FindRow(8).Style(), XF[1]);
  const uint8_t* ptgs = nullptr;
  ASSERT_EQ(TXLSCellMMU::GetFormulaPtgs(Other.FindCell(0, 9), ptgs), 3);
  EXPECT_EQ(ptgs[0], 0xDC);
  EXPECT_EQ(Other.GetFormulaValFloat(Other.FindCell(0, 9)), 4);
  EXPECT_EQ(Other.GetFormula(1, 9), u"IF(A1<>\"\";1:2)");
  std::u16string text;
  EXPECT_TRUE(Other.GetString(7, 7, text));
  EXPECT_EQ(text, u"a: b");
  EXPECT_EQ(AuditBoth(), std::vector<std::string>());
}

TEST_F(CellStoreDebugReplay, SavedFilesAreWholeLinesOfUTF8) {
  TTempDir dir;
  Cells.DebugData().AddFormula(0, 0, 0, u"\"\u00e9\"");
  Cells.DebugData().Delete(1, 2);
  const std::filesystem::path file = dir.File("r.txt");
  WriteFile(file, "an older record");
  Cells.SaveDebug(file);
  EXPECT_EQ(ReadFile(file), "Formula:0:0:0:\"\xC3\xA9\"\r\nDelete:1:2\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 1); // no temporary left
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
  };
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
    EXPECT_EQ(Describe(Other), before) << c.Name;
  }
  // What only the store can refuse stops the replay there.
  WriteFile(dir.File("bad.txt"), "Blank:0:0:0\nBlank:0:1:999\nBlank:0:2:0\n");
  EXPECT_THROW(Other.LoadDebug(dir.File("bad.txt")), Exception);
  EXPECT_TRUE(Other.GetBlank(0, 0));
  EXPECT_TRUE(Other.EmptyCell(0, 2));
  EXPECT_EQ(AuditBoth(), std::vector<std::string>());
}

} // namespace
