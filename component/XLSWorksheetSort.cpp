// Sorting the rows of a worksheet area by its first column, ties broken by
// the columns after it.
//
// Cells compare by the rank of their kind first (numbers, texts, booleans,
// errors, blanks, empty places: formulas rank with the kind of their
// result), then by value within a rank: numbers by value, texts by their
// units (letters a to z folded to upper case unless the sort is case
// sensitive), False before True; errors, blanks and empty places are equal.
// Rows that compare equal keep their order.

#include "component/XLSWorksheet.h"

#include "component/XLSWorkbook.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace tallyra {

namespace {

// Areas of more cells than this report their progress.
constexpr int64_t KSortProgressCells = 10000;

// One cell as the sort sees it.
struct TSortValue {
  int32_t Col = 0;
  int32_t Rank = 5;
  double Number = 0;
  std::u16string Text;
  bool Boolean = false;
};

TSortValue SortValue(TXLSCellMMU& ACells, const TXLSCellItem& ACell, int32_t ACol) {
  TSortValue v;
  v.Col = ACol;
  switch (TXLSCellMMU::CellType(ACell)) {
  case TXLSCellType::xctFloat:
  case TXLSCellType::xctFloatFormula:
    v.Rank = 0;
    v.Number = TXLSCellMMU::GetFloat(ACell);
    break;
  case TXLSCellType::xctString:
    v.Rank = 1;
    v.Text = ACells.GetString(ACell);
    break;
  case TXLSCellType::xctStringFormula:
    v.Rank = 1;
    v.Text = TXLSCellMMU::GetFormulaValString(ACell);
    break;
  case TXLSCellType::xctBoolean:
    v.Rank = 2;
    v.Boolean = TXLSCellMMU::GetBoolean(ACell);
    break;
  case TXLSCellType::xctBooleanFormula:
    v.Rank = 2;
    v.Boolean = TXLSCellMMU::GetFormulaValBoolean(ACell);
    break;
  case TXLSCellType::xctError:
  case TXLSCellType::xctErrorFormula:
    v.Rank = 3;
    break;
  case TXLSCellType::xctBlank:
    v.Rank = 4;
    break;
  case TXLSCellType::xctNone:
    break;
  }
  return v;
}

char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

int32_t CompareTexts(const std::u16string& A, const std::u16string& B, bool ACaseSensitive) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t a = ACaseSensitive ? A[i] : Fold(A[i]);
    const char16_t b = ACaseSensitive ? B[i] : Fold(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

int32_t CompareValues(const TSortValue& A, const TSortValue& B, bool ACaseSensitive) {
  if (A.Rank != B.Rank) return A.Rank < B.Rank ? -1 : 1;
  switch (A.Rank) {
  case 0:
    return A.Number == B.Number ? 0 : A.Number < B.Number ? -1 : 1;
  case 1:
    return CompareTexts(A.Text, B.Text, ACaseSensitive);
  case 2:
    return A.Boolean == B.Boolean ? 0 : A.Boolean ? 1 : -1;
  default:
    return 0;
  }
}

// One row of the sorted area: where it came from and its stored cells in
// column order.
struct TSortRow {
  int32_t Row = 0;
  std::vector<TSortValue> Cells;
};

// The rows compared column by column from the key column on; a place
// without a cell is an empty place, so only columns where one of the two
// has a cell can differ.
int32_t CompareRows(const TSortRow& A, const TSortRow& B, bool ACaseSensitive) {
  static const TSortValue none;
  size_t i = 0, j = 0;
  while (i < A.Cells.size() || j < B.Cells.size()) {
    const int32_t ca = i < A.Cells.size() ? A.Cells[i].Col : INT32_MAX;
    const int32_t cb = j < B.Cells.size() ? B.Cells[j].Col : INT32_MAX;
    const int32_t col = std::min(ca, cb);
    const int32_t c =
        CompareValues(ca == col ? A.Cells[i] : none, cb == col ? B.Cells[j] : none, ACaseSensitive);
    if (c != 0) return c;
    i += ca == col ? 1 : 0;
    j += cb == col ? 1 : 0;
  }
  return 0;
}

} // namespace

void TXLSWorksheet::Sort(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, bool AAscending,
                         bool ACaseSencitive) {
  // The key column must lie in the area and the area hold at least a row.
  if (ACol1 > ACol2 || ARow1 > ARow2 || ACol1 < 0 || ARow1 < 0) throw Exception("Invalid sort area");
  ACol2 = std::min(ACol2, XLS_MAXCOL);
  ARow2 = std::min(ARow2, XLS_MAXROW);
  if (ACol1 > ACol2 || ARow1 > ARow2) return;
  // Only the rows from the first to the last key cell take part.
  const std::vector<TXLSCellPos> keys = FCells->CellsInArea(ACol1, ARow1, ACol1, ARow2);
  if (keys.size() < 1) return;
  const int32_t first = keys.front().Row, last = keys.back().Row;
  if (last - first < 1) return;

  const int64_t cells = (int64_t{ARow2} - ARow1 + 1) * (int64_t{ACol2} - ACol1 + 1);
  const bool progress = cells > KSortProgressCells;
  const auto half = static_cast<int32_t>(std::min<int64_t>(cells / 2, INT32_MAX));
  if (progress) FManager->BeginProgress(TXLSProgressType::xptSortCells, half);

  std::vector<TSortRow> rows(static_cast<size_t>(last - first + 1));
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i].Row = first + static_cast<int32_t>(i);
  // Every cell of the area, read once, with a copy to write back.
  std::unordered_map<int64_t, TXLSCellCopy> copies;
  auto key = [](int32_t ACol, int32_t ARow) { return (int64_t{ARow} << 16) | ACol; };
  for (const TXLSCellPos& p : FCells->CellsInArea(ACol1, first, ACol2, last)) {
    const TXLSCellItem cell = FCells->FindCell(p.Col, p.Row);
    rows[static_cast<size_t>(p.Row - first)].Cells.push_back(SortValue(*FCells, cell, p.Col));
    copies.emplace(key(p.Col, p.Row), FCells->CopyCell(p.Col, p.Row));
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const TSortRow& A, const TSortRow& B) {
    const int32_t c = CompareRows(A, B, ACaseSencitive);
    return AAscending ? c < 0 : c > 0;
  });
  if (progress) FManager->WorkProgress(half);

  // Each row's cells written to the row's new place: all stores first, then
  // the places left without a cell are emptied, so a row that ends with
  // cells keeps its header.
  std::vector<TXLSCellPos> emptied;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int32_t from = rows[i].Row, to = first + static_cast<int32_t>(i);
    if (from == to) continue;
    const std::vector<TXLSCellPos> there = FCells->CellsInArea(ACol1, to, ACol2, to);
    for (const TXLSCellPos& p : there)
      if (!copies.count(key(p.Col, from))) emptied.push_back(p);
    for (const TSortValue& v : rows[i].Cells)
      FCells->InsertCell(v.Col, to, copies.at(key(v.Col, from)));
  }
  copies.clear();
  for (const TXLSCellPos& p : emptied)
    FCells->DeleteCell(p.Col, p.Row);
  if (progress) FManager->EndProgress();
}

void TXLSWorksheet::Sort(const TBaseCellAreas& AAreas, bool AAscending, bool ACaseSencitive) {
  if (AAreas.Count() != 1) {
    ReportWarning(u"Sort", XLSERR_MULTIPLE_AREAS);
    return;
  }
  const TCellArea& area = *AAreas.Items(0);
  Sort(area.Col1(), area.Row1(), area.Col2(), area.Row2(), AAscending, ACaseSencitive);
}

} // namespace tallyra
