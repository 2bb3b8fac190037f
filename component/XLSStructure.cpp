/*
 * Copies, moves and clips a sheet's cells and the areas tied to them, such as hyperlinks and
 * merged areas, from one rectangle to another. A cell copy first takes a snapshot of the source
 * (places, detached copies and a key set), then writes the copies at the offset place, and last
 * deletes what the snapshot says should not remain. Within a workbook the copies are inserted as
 * they are; from another workbook each value is stored again through the typed store calls with a
 * mapped style. Hyperlinks are cut to the rectangle and copied out before anything is deleted.
 * Extents use Col1 < 0 to mean "none".
 */
#include "component/XLSStructure.h"

#include "workbook/CellAreas.h"
#include "workbook/Exception.h"
#include "workbook/Worksheet.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace tallyra {

namespace {

// Row in the bits above 16, column in the low 16: column 3, row 2 gives (2 << 16) | 3 = 131075.
// Keys stay distinct only while columns fit in 0..65535.
int64_t Key(int32_t ACol, int32_t ARow) { return (int64_t{ARow} << 16) | ACol; }

// An extent whose Col1 is negative is still empty, so the first rectangle sets it; each later one
// widens it to the bounding box of both.
void Extend(TXLSCellArea& AExtent, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  if (AExtent.Col1 < 0) {
    SetCellArea(AExtent, ACol1, ARow1, ACol2, ARow2);
    return;
  }
  AExtent.Col1 = std::min(AExtent.Col1, ACol1);
  AExtent.Row1 = std::min(AExtent.Row1, ARow1);
  AExtent.Col2 = std::max(AExtent.Col2, ACol2);
  AExtent.Row2 = std::max(AExtent.Row2, ARow2);
}

TXLSCellArea Intersection(const TXLSCellArea& A, const TXLSCellArea& B) {
  return MakeCellArea(std::max(A.Col1, B.Col1), std::max(A.Row1, B.Row1), std::min(A.Col2, B.Col2),
                      std::min(A.Row2, B.Row2));
}

// Bounds are inclusive, so rectangles sharing only an edge line (columns 0..2 and 2..4) meet.
bool Meets(const TXLSCellArea& A, const TXLSCellArea& B) {
  return A.Col1 <= B.Col2 && B.Col1 <= A.Col2 && A.Row1 <= B.Row2 && B.Row1 <= A.Row2;
}

// The stored cells of the rectangle, each with a detached copy.
struct TCellSnapshot {
  // Parallel to Copies: entry i of each describes the same cell.
  std::vector<TXLSCellPos> Places;
  std::vector<TXLSCellCopy> Copies;
  // Key of every place, so the cleanup can test whether a source place held a cell.
  std::unordered_set<int64_t> Keys;
};

// Everything is read before any write, so a copy within one store whose source and destination
// overlap still sees the original cells.
TCellSnapshot Snapshot(TXLSCellMMU& ACells, const TXLSCellArea& AArea) {
  TCellSnapshot s;
  s.Places = ACells.CellsInArea(AArea.Col1, AArea.Row1, AArea.Col2, AArea.Row2);
  s.Copies.reserve(s.Places.size());
  for (const TXLSCellPos& p : s.Places) {
    s.Copies.push_back(ACells.CopyCell(p.Col, p.Row));
    s.Keys.insert(Key(p.Col, p.Row));
  }
  return s;
}

// Deletes the cells of the destination rectangle whose source place held no
// cell, and with AMove the source cells nothing was copied onto.
void DeleteLeftovers(TXLSCellMMU& ASrc, const TXLSCellArea& ASrcArea, const TCellSnapshot& ASnap,
                     TXLSCellMMU& ADest, int32_t ADeltaCol, int32_t ADeltaRow, bool AMove) {
  // Each destination cell is mapped back to its source place by subtracting the deltas (dc = 2
  // takes (5,1) back to (3,1)); if the snapshot had no cell there, the copy must leave this place
  // empty.
  for (const TXLSCellPos& p : ADest.CellsInArea(ASrcArea.Col1 + ADeltaCol, ASrcArea.Row1 + ADeltaRow,
                                                ASrcArea.Col2 + ADeltaCol, ASrcArea.Row2 + ADeltaRow))
    if (!ASnap.Keys.count(Key(p.Col - ADeltaCol, p.Row - ADeltaRow))) ADest.DeleteCell(p.Col, p.Row);
  // A plain copy leaves the source as it was.
  if (!AMove) return;
  const bool sameStore = &ASrc == &ADest;
  for (const TXLSCellPos& p : ASnap.Places) {
    // Computed in 64 bits so a large delta cannot wrap. A source place lies inside the destination
    // exactly when its place minus the deltas lies inside the source rectangle.
    const int64_t col = int64_t{p.Col} - ADeltaCol, row = int64_t{p.Row} - ADeltaRow;
    // A source place inside the destination holds what was copied onto it.
    const bool landedOn = sameStore && col >= ASrcArea.Col1 && col <= ASrcArea.Col2 && row >= ASrcArea.Row1 &&
                          row <= ASrcArea.Row2;
    // Moving columns 2..4 right by one in one store: column 3 maps back to 2, inside the range,
    // and keeps the copy written onto it; column 2 maps back to 1 and is deleted.
    if (!landedOn) ASrc.DeleteCell(p.Col, p.Row);
  }
}

} // namespace

void RefuseOutsideSheet() { throw Exception("Range is outside sheet limits"); }

// Every stored cell widens the extent; a default-built extent stays Col1 < 0 when the area holds
// none.
TXLSCellArea StoredExtent(TXLSCellMMU& ACells, const TXLSCellArea& AArea) {
  TXLSCellArea extent;
  for (const TXLSCellPos& p : ACells.CellsInArea(AArea.Col1, AArea.Row1, AArea.Col2, AArea.Row2))
    Extend(extent, p.Col, p.Row, p.Col, p.Row);
  return extent;
}

bool FitsAfterMove(const TXLSCellArea& AArea, int32_t ADeltaCol, int32_t ADeltaRow, int32_t AMaxCol,
                   int32_t AMaxRow) {
  // Sums are 64-bit, so a delta near the int32 limit is refused instead of wrapping: Col2 252
  // moved by 10 with AMaxCol 255 gives 262 and fails.
  if (AArea.Col1 < 0) return true;
  return int64_t{AArea.Col1} + ADeltaCol >= 0 && int64_t{AArea.Row1} + ADeltaRow >= 0 &&
         int64_t{AArea.Col2} + ADeltaCol <= AMaxCol && int64_t{AArea.Row2} + ADeltaRow <= AMaxRow;
}

void CopyCellRect(TXLSCellMMU& ASrc, const TXLSCellArea& ASrcArea, TXLSCellMMU& ADest, int32_t ADestCol,
                  int32_t ADestRow, bool AMove) {
  // Offset from the source's top-left to the destination: both writes and cleanup add it to each
  // place.
  const int32_t dc = ADestCol - ASrcArea.Col1, dr = ADestRow - ASrcArea.Row1;
  // Copying a rectangle onto itself changes nothing, so no snapshot is taken.
  if (&ASrc == &ADest && dc == 0 && dr == 0) return;
  TCellSnapshot snap = Snapshot(ASrc, ASrcArea);
  // The copies are stored before anything is deleted, so a row that ends
  // with cells keeps its header.
  for (size_t i = 0; i < snap.Places.size(); ++i)
    ADest.InsertCell(snap.Places[i].Col + dc, snap.Places[i].Row + dr, snap.Copies[i]);
  // The inserted copies have been used up; cleanup needs only Places and Keys.
  snap.Copies.clear();
  DeleteLeftovers(ASrc, ASrcArea, snap, ADest, dc, dr, AMove);
}

void CopyCellRectFromWorkbook(TXLSCellMMU& ASrc, const TXLSCellArea& ASrcArea, TXLSCellMMU& ADest,
                              int32_t ADestCol, int32_t ADestRow,
                              const std::function<int32_t(int32_t)>& AMapStyle) {
  // Source and destination always belong to different workbooks here, so there is no shortcut for
  // the same place and the source is never cut.
  const int32_t dc = ADestCol - ASrcArea.Col1, dr = ADestRow - ASrcArea.Row1;
  TCellSnapshot snap = Snapshot(ASrc, ASrcArea);
  for (size_t i = 0; i < snap.Places.size(); ++i) {
    const TXLSCellItem cell = snap.Copies[i].Item();
    const int32_t col = snap.Places[i].Col + dc, row = snap.Places[i].Row + dr;
    // A format index of the source workbook has no meaning in the destination; AMapStyle turns it
    // into one there.
    const int32_t style = AMapStyle(TXLSCellMMU::GetStyle(cell));
    switch (TXLSCellMMU::CellType(cell)) {
    case TXLSCellType::xctBlank:
      ADest.StoreBlank(col, row, style);
      break;
    case TXLSCellType::xctFloat:
      ADest.StoreFloat(col, row, style, TXLSCellMMU::GetFloat(cell));
      break;
    case TXLSCellType::xctString:
      // Unlike the other getters, text is read through the source store, which holds the string.
      ADest.StoreString(col, row, style, ASrc.GetString(cell));
      break;
    case TXLSCellType::xctBoolean:
      ADest.StoreBoolean(col, row, style, TXLSCellMMU::GetBoolean(cell));
      break;
    case TXLSCellType::xctError:
      ADest.StoreError(col, row, style, TXLSCellMMU::GetError(cell));
      break;
    // Any other cell type is taken to be a formula.
    default: {
      // A formula: its item read into the destination's helper, which the
      // bytes alone describe.
      ADest.RetriveFormula(cell);
      TXLSFormulaHelper& h = ADest.FormulaHelper();
      h.SetCol(col);
      h.SetRow(row);
      h.SetStyle(style);
      ADest.StoreFormula();
    }
    }
  }
  snap.Copies.clear();
  DeleteLeftovers(ASrc, ASrcArea, snap, ADest, dc, dr, false);
}

TXLSCellArea HyperlinkExtent(const TXwHyperlinks& ALinks, const TXLSCellArea& ARect) {
  TXLSCellArea extent;
  for (const auto& link : ALinks) {
    // Only the part inside ARect counts: a link on B2:D10 against A1:C5 adds B2:C5.
    const TXLSCellArea a = link->AsRecArea();
    if (!Meets(a, ARect)) continue;
    const TXLSCellArea piece = Intersection(a, ARect);
    Extend(extent, piece.Col1, piece.Row1, piece.Col2, piece.Row2);
  }
  return extent;
}

void TransferHyperlinks(TXwHyperlinks& ASrc, const TXLSCellArea& ARect, TXwHyperlinks& ADest,
                        int32_t ADeltaCol, int32_t ADeltaRow, bool AMove, bool AClearDest, int32_t AMaxCol,
                        int32_t AMaxRow) {
  // Standalone pieces first: cutting the source and clearing the destination
  // free the links they came from.
  std::vector<std::unique_ptr<TCellArea>> pieces;
  for (const auto& link : ASrc) {
    const TXLSCellArea a = link->AsRecArea();
    if (!Meets(a, ARect)) continue;
    // Pieces are made by the destination list and hold their own copy, so they outlive the links
    // deleted below.
    std::unique_ptr<TCellArea> piece = ADest.CreateArea();
    piece->Assign(*link);
    piece->SetAsRecArea(Intersection(a, ARect));
    pieces.push_back(std::move(piece));
  }
  // Nothing is cut when no link met the rectangle.
  if (AMove && !pieces.empty()) ASrc.Delete(ARect.Col1, ARect.Row1, ARect.Col2, ARect.Row2);
  if (AClearDest) {
    // The shifted destination rectangle is clamped to the sheet; when the clamp leaves it empty,
    // nothing is cleared.
    const int64_t c1 = std::max<int64_t>(int64_t{ARect.Col1} + ADeltaCol, 0);
    const int64_t r1 = std::max<int64_t>(int64_t{ARect.Row1} + ADeltaRow, 0);
    const int64_t c2 = std::min<int64_t>(int64_t{ARect.Col2} + ADeltaCol, XLS_MAXCOL);
    const int64_t r2 = std::min<int64_t>(int64_t{ARect.Row2} + ADeltaRow, XLS_MAXROW);
    if (c1 <= c2 && r1 <= r2)
      ADest.Delete(static_cast<int32_t>(c1), static_cast<int32_t>(r1), static_cast<int32_t>(c2),
                   static_cast<int32_t>(r2));
  }
  for (const auto& piece : pieces) {
    const TXLSCellArea a = piece->AsRecArea();
    // The top-left is not clamped: a piece that starts off the sheet is dropped. The bottom-right
    // is cut at the limits, so columns 250..260 with AMaxCol 255 become 250..255, and a piece
    // starting past the limit ends with c1 > c2 and is dropped.
    const int64_t c1 = int64_t{a.Col1} + ADeltaCol, r1 = int64_t{a.Row1} + ADeltaRow;
    const int64_t c2 = std::min<int64_t>(int64_t{a.Col2} + ADeltaCol, AMaxCol);
    const int64_t r2 = std::min<int64_t>(int64_t{a.Row2} + ADeltaRow, AMaxRow);
    if (c1 < 0 || r1 < 0 || c1 > c2 || r1 > r2) continue;
    TCellArea* added = ADest.Add();
    added->Assign(*piece);
    added->SetAsRecArea(MakeCellArea(static_cast<int32_t>(c1), static_cast<int32_t>(r1),
                                     static_cast<int32_t>(c2), static_cast<int32_t>(r2)));
  }
}

void ShiftAreas(TBaseCellAreas& AAreas, bool AColumns, int32_t AAt, int32_t ACount, int32_t ALimit) {
  // Where the first and the last line of an area go.
  auto first = [&](int64_t v) -> int64_t {
    // On insertion both corners follow the same rule, so an area with lo < AAt <= hi grows by
    // ACount.
    if (ACount > 0) return v >= AAt ? v + ACount : v;
    const int64_t last = int64_t{AAt} - ACount - 1;
    // A first line that is deleted moves to AAt, the line after the gap. Deleting rows 5..7 (AAt
    // 5, ACount -3) turns an area on 6..10 into 5..7.
    return v < AAt ? v : v > last ? v + ACount : AAt;
  };
  auto second = [&](int64_t v) -> int64_t {
    if (ACount > 0) return v >= AAt ? v + ACount : v;
    const int64_t last = int64_t{AAt} - ACount - 1;
    // A last line that is deleted moves to AAt - 1, the line before the gap: an area on 3..6
    // becomes 3..4, while one on 6..7 becomes 5..4 and goes.
    return v < AAt ? v : v > last ? v + ACount : int64_t{AAt} - 1;
  };
  // Walked backwards so that deleting item i leaves the indexes still to be visited unchanged.
  for (int32_t i = AAreas.Count() - 1; i >= 0; --i) {
    TCellArea* area = AAreas.Items(i);
    TXLSCellArea a = area->AsRecArea();
    // References into the local copy pick the pair to edit; the other pair of corners is written
    // back unchanged.
    int32_t& lo = AColumns ? a.Col1 : a.Row1;
    int32_t& hi = AColumns ? a.Col2 : a.Row2;
    // Only the last line is clamped to ALimit; an area whose first line is pushed past it has no
    // part left and goes.
    const int64_t nlo = first(lo), nhi = std::min<int64_t>(second(hi), ALimit);
    if (nhi < nlo || nlo > ALimit) {
      AAreas.Delete(i);
      continue;
    }
    lo = static_cast<int32_t>(nlo);
    hi = static_cast<int32_t>(nhi);
    area->SetAsRecArea(a);
  }
}

} // namespace tallyra
