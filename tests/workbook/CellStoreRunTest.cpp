// A row's numbers and texts stored as one run against the same cells stored
// one by one in a second store of the same workbook: the blocks must hold the
// same bytes, the formats and strings the same uses, and a refused run the
// same error with the same cells stored before it. The run goes first, so its
// texts are new strings that no cell holds yet.

#include "CellStoreFixture.h"

#include "workbook/Exception.h"

#include <cmath>
#include <limits>

using namespace tallyra;
using tallyra::test::CellStoreTest;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t NoFormat = 999; // a format the style sheet does not have
constexpr int32_t NoText = 99;    // a run cell's SST past the table
const std::u16string Texts[] = {u"Area", u"Retention time [min]", u"Area"};

struct TPlaced {
  int32_t Col;
  int32_t Row;
  int32_t Style; // fixture format 1..4, 0 for format 0, NoFormat
  double Value;
};

struct TRunCase {
  const char* Name;
  std::vector<TPlaced> Before; // stored one by one into both stores first
  int32_t Row;
  std::vector<TXLSFloatCell> Run; // Style as in TPlaced; SST: Texts[SST], or NoText
  const char* Error;              // what both refuse the run with, or none
};

std::vector<TXLSFloatCell> Columns(int32_t AFirst, int32_t ACount, int32_t AStyle, double AValue) {
  std::vector<TXLSFloatCell> run;
  for (int32_t i = 0; i < ACount; ++i)
    run.push_back({AFirst + i, AStyle, AValue});
  return run;
}

const TRunCase RunCases[] = {
    {"NewRowWithEveryForm",
     {},
     3,
     {{0, 0, 0.0},
      {1, 1, -0.0},
      {2, 1, 1},
      {3, 2, -1},
      {4, 2, 127},
      {5, 0, 128},
      {6, 3, 40000},
      {7, 3, 2147483647},
      {8, 4, -2147483647},
      {9, 4, 12.5},
      {10, 0, 0.1},
      {11, 1, 123.4567},
      {12, 1, 1e300},
      {13, 0, 4.9e-324}},
     nullptr},
    {"AfterTheRowsLastCell",
     {{0, 5, 2, 1.5}, {2, 5, 0, 7}},
     5,
     {{3, 1, 2}, {4, 1, 2.25}, {9, 2, 1e-3}},
     nullptr},
    {"ContinuesTheRowsLastRun", {{0, 1, 1, 5}}, 1, {{1, 1, 6}, {2, 1, 7}, {4, 1, 8}}, nullptr},
    {"GapsLongerThanOneEmptyRun", {}, 7, {{0, 1, 1}, {130, 1, 1}, {400, 2, 0.5}, {16383, 0, 3}}, nullptr},
    {"MoreThanOneRunOfOneForm", {}, 9, Columns(0, 300, 1, 5), nullptr},
    {"OverCellsAlreadyThere", {{5, 2, 3, 1}, {6, 2, 0, 2}}, 2, {{2, 1, 8}, {5, 2, 9}, {7, 0, 10}}, nullptr},
    {"RowOfAnEarlierBlockBeforeAnother",
     {{0, 600, 1, 1}, {0, 10, 1, 1}, {0, 11, 2, 2}},
     10,
     {{1, 1, 1}, {2, 0, 2.5}},
     nullptr},
    {"ColumnsThatDoNotRise", {}, 4, {{3, 1, 1}, {2, 1, 2}, {2, 0, 3}}, nullptr},
    {"NumberThatIsNotFinite", {}, 6, {{0, 1, 1}, {1, 1, NaN}, {2, 1, 3}}, "Invalid floating point value"},
    {"FormatThatIsMissing",
     {{0, 8, 1, 1}},
     8,
     {{1, 1, 1}, {2, NoFormat, 2}, {3, 1, 3}},
     "List index out of bounds"},
    {"ColumnPastTheSheet", {}, 1, {{16383, 1, 1}, {16384, 1, 2}}, "Column index out of range"},
    {"RowPastTheSheet", {}, XLS_MAXROWS, {{0, 1, 1}}, "Row index out of range"},
    {"TextsAndNumbers",
     {},
     2,
     {{0, 1, 0, 0}, {1, 0, 2.5}, {2, 2, 0, 1}, {3, 0, 0, 2}, {4, 3, 7}, {5, 0, 0, 1}},
     nullptr},
    {"TextsAfterTheRowsLastCell", {{0, 5, 2, 1.5}}, 5, {{2, 1, 0, 1}, {3, 1, 4}}, nullptr},
    {"TextOverACellAlreadyThere", {{3, 2, 1, 1}}, 2, {{1, 1, 0, 0}, {3, 2, 0, 1}, {4, 0, 0, 1}}, nullptr},
    {"TextThatIsMissing", {}, 3, {{0, 1, 0, 0}, {1, 1, 0, NoText}, {2, 1, 5}}, "Index out of range"},
};

class CellStoreRunTest : public CellStoreTest, public ::testing::WithParamInterface<TRunCase> {
protected:
  int32_t Format(int32_t AStyle) const {
    return AStyle >= 1 && AStyle <= 4 ? XF[static_cast<size_t>(AStyle - 1)] : AStyle;
  }
  std::vector<int32_t> FormatUses() const {
    std::vector<int32_t> uses{Styles.XFs().Items(0)->RefCount()};
    for (const int32_t x : XF)
      uses.push_back(XFUses(x));
    for (const int32_t t : TextIndex)
      uses.push_back(StringUses(t));
    return uses;
  }
  // The texts' strings, added (without a use) before anything is stored.
  std::vector<int32_t> TextIndex;
  // Fills AStore with the case, the run as one run or cell by cell; the
  // error it ends with ("" for none).
  std::string Fill(TXLSCellMMU& AStore, bool AAsRun) {
    const TRunCase& c = GetParam();
    for (const TPlaced& p : c.Before)
      AStore.StoreFloat(p.Col, p.Row, Format(p.Style), p.Value);
    std::vector<TXLSFloatCell> run = c.Run;
    for (TXLSFloatCell& cell : run) {
      cell.Style = Format(cell.Style);
      if (cell.SST >= 0)
        cell.SST = cell.SST == NoText ? SST.TotalCount() : TextIndex[static_cast<size_t>(cell.SST)];
    }
    try {
      if (AAsRun) {
        AStore.StoreFloatRun(c.Row, run);
      } else {
        for (const TXLSFloatCell& cell : run)
          if (cell.SST >= 0)
            AStore.StoreString(cell.Col, c.Row, cell.Style, cell.SST);
          else
            AStore.StoreFloat(cell.Col, c.Row, cell.Style, cell.Value);
      }
    } catch (const Exception& e) {
      return e.what();
    }
    return "";
  }
  // Every block's vectors and bytes.
  static std::vector<std::vector<uint8_t>> Blocks(TXLSCellMMU& AStore) {
    std::vector<std::vector<uint8_t>> out;
    for (int32_t b = 0; b < AStore.BlockCount(); ++b) {
      AStore.SelectBlock(b * XLSMMUVectorsPerBlock);
      const TXLSMMUBlock& block = *AStore.BlockManager().Block();
      std::vector<uint8_t> bytes(block.Memory.begin(), block.Memory.end());
      for (const int32_t offs : block.VectorsOffs)
        for (int k = 0; k < 4; ++k)
          bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(offs) >> (8 * k)));
      out.push_back(std::move(bytes));
    }
    return out;
  }
};

TEST_P(CellStoreRunTest, StoresWhatStoringCellByCellStores) {
  const TRunCase& c = GetParam();
  TXLSCellMMU single{1, SST, Styles};
  for (const std::u16string& text : Texts)
    TextIndex.push_back(SST.AddString(text));
  const std::vector<int32_t> uses0 = FormatUses();
  const std::string runError = Fill(Cells, true);
  const std::vector<int32_t> uses1 = FormatUses();
  const std::string singleError = Fill(single, false);
  const std::vector<int32_t> uses2 = FormatUses();

  if (c.Error)
    EXPECT_NE(singleError.find(c.Error), std::string::npos) << singleError;
  else
    EXPECT_EQ(singleError, "");
  EXPECT_EQ(runError, singleError);
  EXPECT_EQ(Blocks(Cells), Blocks(single));
  for (size_t i = 0; i < uses0.size(); ++i)
    EXPECT_EQ(uses2[i] - uses1[i], uses1[i] - uses0[i]) << "format or text slot " << i;
  EXPECT_TRUE(Cells.CheckIntegrity(nullptr));
  single.Clear();
  EXPECT_EQ(Audit(), std::vector<std::string>());
}

// A sheet large enough to take its blocks from the arena, filled row after
// row as a file is read, then edited so that blocks outgrow their room and
// are cleared.
TEST_F(CellStoreTest, LargeSheetInTheArenaThroughEditsAndClear) {
  constexpr int32_t Rows = 2048, Cols = 60;
  std::vector<TXLSFloatCell> run(Cols);
  for (int32_t r = 0; r < Rows; ++r) {
    for (int32_t c = 0; c < Cols; ++c)
      run[static_cast<size_t>(c)] = {c, XF[static_cast<size_t>(c % 2)], r + c / 7.0};
    Cells.StoreFloatRun(r, run);
  }
  for (int32_t r = 0; r < Rows; r += 97)
    for (int32_t c = 0; c < Cols; c += 13)
      ASSERT_EQ(Cells.GetFloat(c, r), r + c / 7.0) << c << "," << r;
  EXPECT_TRUE(Cells.CheckIntegrity(nullptr));

  Cells.InsertColumns(0, 2); // every vector grows past its room
  Cells.StoreFloat(70, 1500, XF[2], 0.25);
  Cells.DeleteRows(100, 900);
  EXPECT_EQ(Cells.GetFloat(2, 1000), 1000.0);
  EXPECT_EQ(Cells.GetFloat(72, 1500), 0.0);
  EXPECT_EQ(Cells.GetFloat(70, 1500), 0.25);
  EXPECT_TRUE(Cells.EmptyCell(2, 500));
  EXPECT_TRUE(Cells.CheckIntegrity(nullptr));
  EXPECT_EQ(Audit(), std::vector<std::string>());
  Cells.Clear();
  EXPECT_EQ(Audit(), std::vector<std::string>());
  Cells.StoreFloatRun(3, run); // the store works on after its arena is gone
  EXPECT_EQ(Cells.GetFloat(Cols - 1, 3), Rows - 1 + (Cols - 1) / 7.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CellStoreRunTest, ::testing::ValuesIn(RunCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
