// Sorting the rows of a worksheet area by its first column, ties broken by
// the columns after it.
//
// Cells compare by the rank of their kind first (numbers, texts, booleans,
// errors, blanks, empty places: formulas rank with the kind of their
// result), then by value within a rank: numbers by value, texts by their
// units (letters a to z folded to upper case unless the sort is case
// sensitive), False before True; errors, blanks and empty places are equal.
// Rows that compare equal keep their order.
//
// A row's hyperlinks and merged areas inside the sorted columns go with its
// cells, so every cell keeps the link it had and no merged area ends over
// another row's values. A merged area the sort would have to cut (one over
// several sorted rows, or reaching past the sorted rows or columns) refuses
// the sort before anything changes, as Excel does.

#include "component/XLSWorksheet.h"

#include "component/XLSNames.h"
#include "component/XLSWorkbook.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/References.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

namespace tallyra {

namespace {

// Areas of more cells than this report their progress.
constexpr int64_t KSortProgressCells = 10000;

// One cell as the sort sees it; a text lies in the sort's list of texts.
struct TSortValue {
  int32_t Col = 0;
  int32_t Rank = 5;
  double Number = 0;
  const std::u16string* Text = nullptr;
  bool Boolean = false;
};

TSortValue SortValue(TXLSCellMMU& ACells, const TXLSCellItem& ACell, int32_t ACol,
                     std::deque<std::u16string>& ATexts) {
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
    v.Text = &ATexts.emplace_back(ACells.GetString(ACell));
    break;
  case TXLSCellType::xctStringFormula:
    v.Rank = 1;
    v.Text = &ATexts.emplace_back(TXLSCellMMU::GetFormulaValString(ACell));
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
    return CompareTexts(*A.Text, *B.Text, ACaseSensitive);
  case 2:
    return A.Boolean == B.Boolean ? 0 : A.Boolean ? 1 : -1;
  default:
    return 0;
  }
}

// One row of the sorted area: where it came from and its key cell.
struct TSortRow {
  int32_t Row = 0;
  TSortValue Key;
};

// The rows of one sort: the key column and the columns after it, which are
// read only when two keys are equal.
class TSortRows {
public:
  TSortRows(TXLSCellMMU& ACells, int32_t ACol1, int32_t ACol2, bool ACaseSensitive)
      : FCells(ACells), FCol1(ACol1), FCol2(ACol2), FCaseSensitive(ACaseSensitive) {}

  TSortValue Key(const TXLSCellItem& ACell) { return SortValue(FCells, ACell, FCol1, FTexts); }

  // The rows compared cell by cell from the key column on; a place without a
  // cell is an empty place, so only columns where one of the two has a cell
  // can differ.
  int32_t Compare(const TSortRow& A, const TSortRow& B) {
    if (const int32_t c = CompareValues(A.Key, B.Key, FCaseSensitive); c != 0 || FCol2 == FCol1) return c;
    const std::vector<TSortValue> a = Rest(A.Row), b = Rest(B.Row);
    static const TSortValue none;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
      const int32_t ca = i < a.size() ? a[i].Col : INT32_MAX;
      const int32_t cb = j < b.size() ? b[j].Col : INT32_MAX;
      const int32_t col = std::min(ca, cb);
      const int32_t c = CompareValues(ca == col ? a[i] : none, cb == col ? b[j] : none, FCaseSensitive);
      if (c != 0) return c;
      i += ca == col ? 1 : 0;
      j += cb == col ? 1 : 0;
    }
    return 0;
  }

private:
  std::vector<TSortValue> Rest(int32_t ARow) {
    std::vector<TSortValue> values;
    FCells.VisitCellsInArea(FCol1 + 1, ARow, FCol2, ARow,
                            [&](int32_t ACol, int32_t, const TXLSCellItem& ACell) {
                              values.push_back(SortValue(FCells, ACell, ACol, FTexts));
                            });
    return values;
  }

  TXLSCellMMU& FCells;
  int32_t FCol1, FCol2;
  bool FCaseSensitive;
  std::deque<std::u16string> FTexts;
};

// Each row's cells of the area written to the row's new place, cell by cell:
// all stores first, then the places left without a cell are emptied, so a
// row that ends with cells keeps its header; a row left without cells keeps a
// header of its own (the store drops only one with nothing of its own), as
// whole rows moved do.
void WriteSortedCells(TXLSCellMMU& ACells, int32_t ACol1, int32_t ACol2, int32_t AFirst,
                      const std::vector<TSortRow>& ARows) {
  const int32_t last = AFirst + static_cast<int32_t>(ARows.size()) - 1;
  // Every cell of the area copied before the first is written; each row's
  // columns in a list of their own.
  std::unordered_map<int64_t, TXLSCellCopy> copies;
  std::vector<std::vector<int32_t>> columns(ARows.size());
  auto key = [](int32_t ACol, int32_t ARow) { return (int64_t{ARow} << 16) | ACol; };
  for (const TXLSCellPos& p : ACells.CellsInArea(ACol1, AFirst, ACol2, last)) {
    copies.emplace(key(p.Col, p.Row), ACells.CopyCell(p.Col, p.Row));
    columns[static_cast<size_t>(p.Row - AFirst)].push_back(p.Col);
  }
  std::vector<TXLSCellPos> emptied;
  for (size_t i = 0; i < ARows.size(); ++i) {
    const int32_t from = ARows[i].Row, to = AFirst + static_cast<int32_t>(i);
    if (from == to) continue;
    for (const TXLSCellPos& p : ACells.CellsInArea(ACol1, to, ACol2, to))
      if (!copies.count(key(p.Col, from))) emptied.push_back(p);
    for (const int32_t col : columns[static_cast<size_t>(from - AFirst)])
      ACells.InsertCell(col, to, copies.at(key(col, from)));
  }
  copies.clear();
  for (const TXLSCellPos& p : emptied)
    ACells.DeleteCell(p.Col, p.Row);
}

// Where each row of the sort goes, by its place from AFirst on.
std::vector<int32_t> Destinations(int32_t AFirst, const std::vector<TSortRow>& ARows) {
  std::vector<int32_t> dest(ARows.size());
  for (size_t i = 0; i < ARows.size(); ++i)
    dest[static_cast<size_t>(ARows[i].Row - AFirst)] = AFirst + static_cast<int32_t>(i);
  return dest;
}

// A merged area meeting ASorted (the sorted columns over the rows that take
// part) must lie in it, in one row, to go with that row; any other would be
// cut or left over other rows' cells, and refuses the sort.
void CheckMergedAreas(const TXwMergedCells& AMerged, const TXLSCellArea& ASorted) {
  for (const auto& area : AMerged) {
    if (!area->Intersect(ASorted.Col1, ASorted.Row1, ASorted.Col2, ASorted.Row2)) continue;
    const bool inside = area->InArea(ASorted.Col1, ASorted.Row1, ASorted.Col2, ASorted.Row2);
    if (inside && area->Row1() == area->Row2()) continue;
    throw Exception(u"Can not sort " + AreaRefText(ASorted.Col1, ASorted.Row1, ASorted.Col2, ASorted.Row2) +
                    u": the merged cells " + area->AsString() +
                    (inside ? u" span several of its rows" : u" reach outside its rows and columns"));
  }
}

// The merged areas of the rows that move (each in one row of ASorted, as
// CheckMergedAreas made sure) taken off and put on the rows' new places,
// which no other merged area meets.
void MoveMergedAreas(TXwMergedCells& AMerged, const TXLSCellArea& ASorted,
                     const std::vector<int32_t>& ADest) {
  std::vector<TXLSCellArea> moved;
  for (int32_t i = AMerged.Count() - 1; i >= 0; --i) {
    const TXLSCellArea a = AMerged.Items(i)->AsRecArea();
    if (!AMerged.Items(i)->Intersect(ASorted.Col1, ASorted.Row1, ASorted.Col2, ASorted.Row2)) continue;
    const int32_t to = ADest[static_cast<size_t>(a.Row1 - ASorted.Row1)];
    if (to == a.Row1) continue;
    AMerged.Delete(i);
    moved.push_back(MakeCellArea(a.Col1, to, a.Col2, to));
  }
  for (const TXLSCellArea& a : moved)
    AMerged.Add(a);
}

// Puts the hyperlink pieces of AWaiting, which lie in rows ARow1..ARow2 of
// the sorted columns, on their rows' new places in ALinks. Rows that move
// as one block go in one step (a link over them stays whole); otherwise the
// rows are halved and each half placed on its own. A piece is thus copied
// once per halving, where looking for each row's pieces among all of them
// would take rows times pieces (seconds for a column of ten thousand links).
void PlaceHyperlinks(TXLSHyperlinks& AWaiting, TXLSHyperlinks& ALinks, TXLSClassFactory& AFactory,
                     const TXLSCellArea& ASorted, const std::vector<int32_t>& ADest, int32_t ARow1,
                     int32_t ARow2, int32_t AMaxCol, int32_t AMaxRow) {
  if (AWaiting.Count() == 0) return;
  auto shift = [&](int32_t ARow) { return ADest[static_cast<size_t>(ARow - ASorted.Row1)] - ARow; };
  bool block = true;
  for (int32_t r = ARow1 + 1; block && r <= ARow2; ++r)
    block = shift(r) == shift(ARow1);
  auto rows = [&](int32_t A1, int32_t A2) { return MakeCellArea(ASorted.Col1, A1, ASorted.Col2, A2); };
  if (block) {
    TransferHyperlinks(AWaiting, rows(ARow1, ARow2), ALinks, 0, shift(ARow1), false, false, AMaxCol, AMaxRow);
    return;
  }
  const int32_t mid = ARow1 + (ARow2 - ARow1) / 2;
  for (const auto& [r1, r2] : {std::pair(ARow1, mid), std::pair(mid + 1, ARow2)}) {
    TXLSHyperlinks half(AFactory, ALinks.Formulas());
    TransferHyperlinks(AWaiting, rows(r1, r2), half, 0, 0, false, false, AMaxCol, AMaxRow);
    PlaceHyperlinks(half, ALinks, AFactory, ASorted, ADest, r1, r2, AMaxCol, AMaxRow);
  }
}

// The hyperlink pieces in ASorted go with their rows; the parts of a link
// outside it stay. The pieces are taken out first, so that one already put
// on its new row is not taken again as that row's own.
void MoveHyperlinks(TXLSHyperlinks& ALinks, TXLSClassFactory& AFactory, const TXLSCellArea& ASorted,
                    const std::vector<int32_t>& ADest, int32_t AMaxCol, int32_t AMaxRow) {
  bool moves = false;
  for (size_t i = 0; !moves && i < ADest.size(); ++i)
    moves = ADest[i] != ASorted.Row1 + static_cast<int32_t>(i);
  if (!moves) return;
  TXLSHyperlinks waiting(AFactory, ALinks.Formulas());
  TransferHyperlinks(ALinks, ASorted, waiting, 0, 0, true, false, AMaxCol, AMaxRow);
  PlaceHyperlinks(waiting, ALinks, AFactory, ASorted, ADest, ASorted.Row1, ASorted.Row2, AMaxCol, AMaxRow);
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
  TSortRows sort(*FCells, ACol1, ACol2, ACaseSencitive);
  std::vector<TSortRow> keys;
  FCells->VisitCellsInArea(ACol1, ARow1, ACol1, ARow2, [&](int32_t, int32_t ARow, const TXLSCellItem& ACell) {
    keys.push_back({ARow, sort.Key(ACell)});
  });
  if (keys.size() < 2) return;
  const int32_t first = keys.front().Row, last = keys.back().Row;
  const TXLSCellArea sorted = MakeCellArea(ACol1, first, ACol2, last);
  CheckMergedAreas(FXwSheet->MergedCells(), sorted);

  const int64_t places = (int64_t{ARow2} - ARow1 + 1) * (int64_t{ACol2} - ACol1 + 1);
  const bool progress = places > KSortProgressCells;
  const auto half = static_cast<int32_t>(std::min<int64_t>(places / 2, INT32_MAX));
  if (progress) FManager->BeginProgress(TXLSProgressType::xptSortCells, half);

  // Rows without a key cell take part too, as empty places.
  std::vector<TSortRow> rows(static_cast<size_t>(last - first + 1));
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i].Row = first + static_cast<int32_t>(i);
  for (const TSortRow& k : keys)
    rows[static_cast<size_t>(k.Row - first)] = k;
  keys.clear();
  std::stable_sort(rows.begin(), rows.end(), [&](const TSortRow& A, const TSortRow& B) {
    const int32_t c = sort.Compare(A, B);
    return AAscending ? c < 0 : c > 0;
  });
  if (progress) FManager->WorkProgress(half);

  bool outside = false;
  FCells->VisitCellsInArea(0, first, XLS_MAXCOL, last, [&](int32_t ACol, int32_t, const TXLSCellItem&) {
    outside = outside || ACol < ACol1 || ACol > ACol2;
  });
  if (!outside) {
    // No cell of these rows lies outside the area: the rows move whole.
    std::vector<int32_t> from;
    from.reserve(rows.size());
    for (const TSortRow& row : rows)
      from.push_back(row.Row);
    FCells->PermuteRows(first, from);
  } else {
    WriteSortedCells(*FCells, ACol1, ACol2, first, rows);
  }
  const std::vector<int32_t> dest = Destinations(first, rows);
  MoveHyperlinks(Hyperlinks(), *FClassFactory, sorted, dest, MaxCol(), MaxRow());
  MoveMergedAreas(FXwSheet->MergedCells(), sorted, dest);
  if (progress) FManager->EndProgress();
}

void TXLSWorksheet::Sort(bool AAscending, bool ACaseSencitive) {
  Sort(FSelectedAreas, AAscending, ACaseSencitive);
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
