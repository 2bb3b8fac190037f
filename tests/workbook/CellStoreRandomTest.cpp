// Random edit sequences over the typed cell store, checked against a plain
// model after every step: every cell's kind, style and value, every row
// header's style, the walk order, and the use counts (the audit recounts each
// cell's and row's format and each string cell's shared string).

#include "CellStoreFixture.h"

#include "workbook/Exception.h"

#include <bit>
#include <cfloat>
#include <limits>
#include <map>
#include <random>
#include <sstream>

using namespace tallyra;
using tallyra::test::CellStoreTest;

namespace {

// The expected state of one cell. Only the fields that belong to Type are compared.
struct TModelCell {
  TXLSCellType Type = TXLSCellType::xctBlank;
  int32_t Style = 0;
  double Num = 0;
  bool Bool = false;
  TXwCellError Err = TXwCellError::errUnknown;
  std::u16string Text;
  std::vector<uint8_t> Ptgs; // a formula's tokens as stored (0xFF first)
};

// A cell position in failure messages.
struct TPos {
  int32_t Col;
  int32_t Row;
};
// Adds " at <column>,<row>" to an assertion message.
std::ostream& operator<<(std::ostream& AOut, const TPos& APos) {
  return AOut << " at " << APos.Col << "," << APos.Row;
}

// Relies on every formula kind in the enum coming after xctFloatFormula.
bool IsFormulaType(TXLSCellType AType) { return AType >= TXLSCellType::xctFloatFormula; }

// Columns on both sides of 127/128 and the last column. Rows around 255/256 and 511/512, on
// 65535/65536, and others, so stores cross block and size boundaries.
const int32_t Cols[] = {0, 1, 2, 3, 126, 127, 128, 200, 16383};
const int32_t Rows[] = {0, 1, 2, 255, 256, 257, 511, 512, 1000, 65535, 65536};
// The texts include an empty one and some outside ASCII.
const char16_t* const Texts[] = {
    u"a", u"b", u"Area", u"\u00E9t\u00E9", u"\u0416\u0416", u"", u"a long text of a cell"};
// Values include negative zero, a subnormal, DBL_MAX and decimals that binary cannot hold exactly.
// Values are compared bit for bit, so 0.0 against -0.0 counts as a difference.
const double Numbers[] = {0.0,        -0.0,        1,    -1,      127,      128,       40000,
                          2147483647, -2147483647, 12.5, 0.1,     0.3,      0.1 + 0.2, 1.0 / 3,
                          1e-300,     DBL_MAX,     1e15, -0.0001, 4.9e-324, 123.4567,  9007199254740993.0};

// Applies random edits to C and the same edits to the FCells/FRows model, then compares the two.
class TRandomRun {
public:
  // FStyles holds format 0 and the fixture's four formats, so Style() picks among five styles.
  TRandomRun(TXLSCellMMU& ACells, TXwDataSST& ASST, const std::vector<int32_t>& AXF, uint32_t ASeed)
      : C(ACells), SST(ASST), FStyles{0, AXF[0], AXF[1], AXF[2], AXF[3]}, FRng(ASeed) {}

  // The comparison and AAudit run after every step.
  void Run(int32_t ASteps, const std::function<std::vector<std::string>()>& AAudit) {
    for (int32_t step = 0; step < ASteps; ++step) {
      std::ostringstream what;
      Step(what);
      // The trace names the step and its operation, so a failure message shows which edit caused
      // the mismatch.
      SCOPED_TRACE("step " + std::to_string(step) + ": " + what.str());
      Compare();
      const std::vector<std::string> problems = AAudit();
      EXPECT_EQ(problems, std::vector<std::string>());
      // The integrity check runs only on steps 0, 50, 100 and so on.
      if (step % 50 == 0) {
        EXPECT_TRUE(C.CheckIntegrity(nullptr));
      }
      // Stops at the first failure, so later steps do not bury it under follow-on mismatches.
      if (::testing::Test::HasFailure()) return;
    }
  }

private:
  // Returns 0..AMax-1 and needs AMax > 0.
  int32_t Pick(int32_t AMax) { return static_cast<int32_t>(FRng() % static_cast<uint32_t>(AMax)); }
  int32_t Style() { return FStyles[static_cast<size_t>(Pick(5))]; }
  // Four sources: the table, a whole number in ±1000000, a decimal with 2 or 4 places, or a random
  // 32-bit integer scaled by 2^-100..2^99 with a random sign.
  double Number() {
    switch (Pick(4)) {
    case 0:
      return Numbers[Pick(std::size(Numbers))];
    case 1:
      return Pick(2000001) - 1000000;
    case 2:
      return (Pick(2000001) - 1000000) / (Pick(2) ? 100.0 : 10000.0);
    default:
      return std::ldexp(static_cast<double>(FRng()), Pick(200) - 100) * (Pick(2) ? 1 : -1);
    }
  }
  std::u16string Text() { return Texts[Pick(std::size(Texts))]; }
  // Gives enum values 1 to 8.
  TXwCellError Error() { return static_cast<TXwCellError>(1 + Pick(8)); }

  TModelCell* At(int32_t ACol, int32_t ARow) {
    auto it = FCells.find({ARow, ACol});
    return it == FCells.end() ? nullptr : &it->second;
  }
  // try_emplace adds row ARow with style 0 only when it has no entry yet, so a header style set
  // earlier stays.
  void Put(int32_t ACol, int32_t ARow, const TModelCell& ACell) {
    FCells[{ARow, ACol}] = ACell;
    FRows.try_emplace(ARow, 0);
  }
  // Keys sort by row then column, so the first key at or after (ARow, 0) is in ARow exactly when
  // the row has a cell.
  bool RowHasCells(int32_t ARow) const {
    auto it = FCells.lower_bound({ARow, 0});
    return it != FCells.end() && it->first.first == ARow;
  }
  static TModelCell Value(TXLSCellType AType, int32_t AStyle) {
    TModelCell m;
    m.Type = AType;
    m.Style = AStyle;
    return m;
  }
  // A cell stored again by an update keeps its own style, or takes AStyle.
  static int32_t UpdateStyle(const TModelCell* ACell, int32_t AStyle) {
    return ACell && ACell->Style != 0 ? ACell->Style : AStyle;
  }
  // The formula's kind follows its result; any other result (an error) becomes an error formula.
  // Style and Ptgs are kept.
  void SetResult(TModelCell& ACell, const TModelCell& AResult) {
    switch (AResult.Type) {
    case TXLSCellType::xctFloat:
      ACell.Type = TXLSCellType::xctFloatFormula;
      break;
    case TXLSCellType::xctString:
      ACell.Type = TXLSCellType::xctStringFormula;
      break;
    case TXLSCellType::xctBoolean:
      ACell.Type = TXLSCellType::xctBooleanFormula;
      break;
    default:
      ACell.Type = TXLSCellType::xctErrorFormula;
    }
    ACell.Num = AResult.Num;
    ACell.Bool = AResult.Bool;
    ACell.Err = AResult.Err;
    ACell.Text = AResult.Text;
  }

  // A random value of one of the five plain kinds (without a blank when
  // AWithBlank is false), style AStyle.
  TModelCell RandomValue(int32_t AStyle, bool AWithBlank) {
    TModelCell m;
    m.Style = AStyle;
    switch (Pick(AWithBlank ? 5 : 4)) {
    case 0:
      m.Type = TXLSCellType::xctFloat;
      m.Num = Number();
      break;
    case 1:
      m.Type = TXLSCellType::xctString;
      m.Text = Text();
      break;
    case 2:
      m.Type = TXLSCellType::xctBoolean;
      m.Bool = Pick(2) != 0;
      break;
    case 3:
      m.Type = TXLSCellType::xctError;
      m.Err = Error();
      break;
    default:
      m.Type = TXLSCellType::xctBlank;
    }
    return m;
  }

  void Store(int32_t ACol, int32_t ARow, const TModelCell& M) {
    switch (M.Type) {
    case TXLSCellType::xctFloat:
      return C.StoreFloat(ACol, ARow, M.Style, M.Num);
    case TXLSCellType::xctString:
      return C.StoreString(ACol, ARow, M.Style, M.Text);
    case TXLSCellType::xctBoolean:
      return C.StoreBoolean(ACol, ARow, M.Style, M.Bool);
    case TXLSCellType::xctError:
      return C.StoreError(ACol, ARow, M.Style, M.Err);
    default:
      return C.StoreBlank(ACol, ARow, M.Style);
    }
  }

  void CallUpdate(int32_t ACol, int32_t ARow, const TModelCell& M, int32_t AStyle) {
    switch (M.Type) {
    case TXLSCellType::xctFloat:
      return C.UpdateFloat(ACol, ARow, M.Num, AStyle);
    case TXLSCellType::xctString:
      return C.UpdateString(ACol, ARow, M.Text, AStyle);
    case TXLSCellType::xctBoolean:
      return C.UpdateBoolean(ACol, ARow, M.Bool, AStyle);
    default:
      return C.UpdateError(ACol, ARow, M.Err, AStyle);
    }
  }

  void CallAddFormulaVal(int32_t ACol, int32_t ARow, const TModelCell& M) {
    switch (M.Type) {
    case TXLSCellType::xctFloat:
      return C.AddFormulaVal(ACol, ARow, M.Num);
    case TXLSCellType::xctString:
      return C.AddFormulaVal(ACol, ARow, M.Text);
    case TXLSCellType::xctBoolean:
      return C.AddFormulaVal(ACol, ARow, M.Bool);
    default:
      return C.AddFormulaVal(ACol, ARow, M.Err);
    }
  }

  void Step(std::ostringstream& AWhat) {
    const int32_t col = Cols[Pick(std::size(Cols))];
    const int32_t row = Rows[Pick(std::size(Rows))];
    const int32_t style = Style();
    TModelCell* old = At(col, row);
    // Stores and updates of every kind weigh three times the other operations.
    const int32_t pick = Pick(14);
    const int32_t op = Pick(200) == 0 ? 99 : pick < 3 ? 0 : pick < 6 ? 1 : pick - 4;
    AWhat << "op " << op << " at " << col << "," << row << " style " << style;
    switch (op) {
    case 0: {
      const TModelCell m = RandomValue(style, true);
      Store(col, row, m);
      Put(col, row, m);
      break;
    }
    case 1: {
      const TModelCell m = RandomValue(UpdateStyle(old, style), false);
      CallUpdate(col, row, m, style);
      Update(col, row, old, m);
      break;
    }
    case 2:
      C.DeleteCell(col, row);
      FCells.erase({row, col});
      // A row without cells keeps a header with a format of its own.
      if (const auto r = FRows.find(row); r != FRows.end() && r->second == 0 && !RowHasCells(row))
        FRows.erase(r);
      break;
    case 3:
      C.ClearCell(col, row);
      // The model changes only for a non-blank cell with a non-zero style, which becomes a blank
      // of that style.
      if (old && old->Type != TXLSCellType::xctBlank && old->Style != 0)
        *old = Value(TXLSCellType::xctBlank, old->Style);
      break;
    case 4:
      C.SetStyle(col, row, style);
      // On an empty place only a non-zero style adds a cell: a blank.
      if (old)
        old->Style = style;
      else if (style != 0)
        Put(col, row, Value(TXLSCellType::xctBlank, style));
      break;
    case 5:
      C.AddRow(row, style);
      FRows[row] = style;
      break;
    case 6: {
      // 1 to 12 random token bytes. The model expects them stored behind a 0xFF lead byte, with a
      // cached number of 0 and the old cell's style if there was one.
      std::vector<uint8_t> tokens(static_cast<size_t>(1 + Pick(12)));
      for (uint8_t& b : tokens)
        b = static_cast<uint8_t>(FRng());
      TModelCell m = Value(TXLSCellType::xctFloatFormula, old ? old->Style : style);
      m.Ptgs.assign(tokens.size() + 1, 0xFF);
      std::copy(tokens.begin(), tokens.end(), m.Ptgs.begin() + 1);
      C.AddFormula97(col, row, tokens, style);
      Put(col, row, m);
      break;
    }
    case 7: {
      const TModelCell r = RandomValue(0, false);
      // A cached result is refused on a plain cell. On an empty place the call goes through, but
      // the model adds no cell.
      if (old && !IsFormulaType(old->Type)) {
        EXPECT_THROW(CallAddFormulaVal(col, row, r), Exception);
      } else {
        CallAddFormulaVal(col, row, r);
        if (old) SetResult(*old, r);
      }
      break;
    }
    case 8: {
      // A string cell by index: a live item, a freed slot or one past the table.
      const int32_t index = Pick(SST.TotalCount() + 2) - 1;
      const bool live = index >= 0 && index < SST.TotalCount() && SST.GetItems(index);
      if (!live) {
        EXPECT_THROW(C.StoreString(col, row, style, index), Exception);
        break;
      }
      TModelCell m = Value(TXLSCellType::xctString, style);
      m.Text = SST.GetItemText(index);
      C.StoreString(col, row, style, index);
      Put(col, row, m);
      break;
    }
    case 9:
      // A format that does not exist refuses the store and changes nothing.
      EXPECT_THROW(C.StoreFloat(col, row, 999, 1), Exception);
      break;
    default:
      C.Clear();
      FCells.clear();
      FRows.clear();
      break;
    }
  }

  // An update: a new cell, a formula's cached result, or the cell stored
  // again; in place (keeping its style) for a boolean, error or string cell
  // given a value of its own kind.
  void Update(int32_t ACol, int32_t ARow, TModelCell* AOld, const TModelCell& ANew) {
    if (!AOld) return Put(ACol, ARow, ANew);
    if (IsFormulaType(AOld->Type)) return SetResult(*AOld, ANew);
    // A float update on a float cell, and any change of kind, stores the new cell with the style
    // RandomValue gave it.
    if (AOld->Type == ANew.Type && ANew.Type != TXLSCellType::xctFloat) {
      const int32_t style = AOld->Style;
      *AOld = ANew;
      AOld->Style = style;
      return;
    }
    *AOld = ANew;
  }

  void Compare() {
    // The walk visits exactly the model's cells, in row and column order.
    auto it = FCells.begin();
    // The walk must visit the model's cells in map order: by row, then by column.
    C.BeginIterate(0);
    while (C.IterateNext()) {
      ASSERT_NE(it, FCells.end()) << "extra cell" << TPos{C.IterCellCol(), C.IterCellRow()};
      ASSERT_EQ(C.IterCellRow(), it->first.first);
      ASSERT_EQ(C.IterCellCol(), it->first.second);
      CompareCell(*C.IterCell(), it->second, TPos{it->first.second, it->first.first});
      ++it;
    }
    ASSERT_EQ(it, FCells.end()) << "missing cell" << TPos{it->first.second, it->first.first};
    // Look-ups find them too.
    for (int32_t k = 0; k < 3 && !FCells.empty(); ++k) {
      auto pick = FCells.begin();
      std::advance(pick, Pick(static_cast<int32_t>(FCells.size())));
      const TPos at{pick->first.second, pick->first.first};
      const TXLSCellItem cell = C.FindCell(at.Col, at.Row);
      ASSERT_TRUE(cell.Data) << at;
      CompareCell(cell, pick->second, at);
    }

    auto r = FRows.begin();
    C.BeginIterateRow();
    // Each row with cells (added by Put) and each header-only row must show up in the row walk,
    // with the style the model recorded.
    while (C.IterateNextRow()) {
      ASSERT_NE(r, FRows.end());
      ASSERT_EQ(C.IterCellRow(), r->first);
      EXPECT_EQ(C.IterRow().Style(), r->second) << "row " << r->first;
      ++r;
    }
    ASSERT_EQ(r, FRows.end());
  }

  void CompareCell(const TXLSCellItem& cell, const TModelCell& M, const TPos& at) {
    ASSERT_EQ(C.CellType(cell), M.Type) << at;
    EXPECT_EQ(C.GetStyle(cell), M.Style) << at;
    switch (M.Type) {
    case TXLSCellType::xctFloat:
    case TXLSCellType::xctFloatFormula:
      // Float formulas are read through GetFloat as well; comparing bits catches any rounding or
      // lost sign.
      EXPECT_EQ(std::bit_cast<uint64_t>(C.GetFloat(cell)), std::bit_cast<uint64_t>(M.Num)) << M.Num << at;
      break;
    case TXLSCellType::xctString:
      EXPECT_EQ(Utf16ToUtf8(C.GetString(cell)), Utf16ToUtf8(M.Text)) << at;
      break;
    case TXLSCellType::xctStringFormula:
      EXPECT_EQ(Utf16ToUtf8(C.GetFormulaValString(cell)), Utf16ToUtf8(M.Text)) << at;
      break;
    case TXLSCellType::xctBoolean:
      EXPECT_EQ(C.GetBoolean(cell), M.Bool) << at;
      break;
    case TXLSCellType::xctBooleanFormula:
      EXPECT_EQ(C.GetFormulaValBoolean(cell), M.Bool) << at;
      break;
    case TXLSCellType::xctError:
      EXPECT_EQ(C.GetError(cell), M.Err) << at;
      break;
    case TXLSCellType::xctErrorFormula:
      EXPECT_EQ(C.GetFormulaValError(cell), M.Err) << at;
      break;
    default:
      break;
    }
    if (IsFormulaType(M.Type)) {
      const uint8_t* ptgs = nullptr;
      const int32_t size = C.GetFormulaPtgs(cell, ptgs);
      // The tokens are compared with their lead byte, as AddFormula97 put them in the model.
      EXPECT_EQ(std::vector<uint8_t>(ptgs, ptgs + size), M.Ptgs) << at;
    }
  }

  TXLSCellMMU& C;
  TXwDataSST& SST;
  std::vector<int32_t> FStyles;
  std::mt19937 FRng;
  // Keyed (row, column) so that map order matches the store's walk order.
  std::map<std::pair<int32_t, int32_t>, TModelCell> FCells; // (row, column): walk order
  // Rows the store should report, each with the style of its header; 0 for a row that only holds
  // cells.
  std::map<int32_t, int32_t> FRows;                         // row -> style of its header
};

class CellStoreRandomTest : public CellStoreTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(CellStoreRandomTest, MatchesTheModelAndKeepsEveryUseCounted) {
  TRandomRun run(Cells, SST, XF, GetParam());
  // 1000 steps per seed, with the fixture's audit after each step.
  run.Run(1000, [this] { return Audit(); });
}

// Fixed seeds make every failing sequence repeat exactly.
INSTANTIATE_TEST_SUITE_P(Seeds, CellStoreRandomTest, ::testing::Values(1u, 2u, 3u));

} // namespace
