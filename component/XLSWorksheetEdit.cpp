// A worksheet's structure edits: clearing, deleting, inserting, copying and
// moving cells, rows and columns, merging, outline groups, panes and the few
// tests and fillers that go with them. The cell store does the work on the
// cells (CellStoreEdit.cpp); here the sheet's other lists follow the cells.

#include "component/XLSWorksheet.h"

#include "component/XLSNames.h"
#include "component/XLSWorkbook.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/References.h"
#include "workbook/StyleSheet.h"
#include "workbook/XFEditor.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tallyra {

namespace {

constexpr std::u16string_view KInvalidColumns = u"Invalid columns";
constexpr std::u16string_view KInvalidRows = u"Invalid rows";

void CheckColumns(int32_t ACol1, int32_t ACol2) {
  if (ACol1 < 0 || ACol2 > XLS_MAXCOL) throw Exception(std::u16string(KInvalidColumns));
}

void CheckRows(int32_t ARow1, int32_t ARow2) {
  if (ARow1 < 0 || ARow2 > XLS_MAXROW) throw Exception(std::u16string(KInvalidRows));
}

bool Within(const TXLSCellArea& AInner, const TXLSCellArea& AOuter) {
  return AInner.Col1 >= AOuter.Col1 && AInner.Col2 <= AOuter.Col2 && AInner.Row1 >= AOuter.Row1 &&
         AInner.Row2 <= AOuter.Row2;
}

bool Meets(const TXLSCellArea& A, const TXLSCellArea& B) {
  return A.Col1 <= B.Col2 && B.Col1 <= A.Col2 && A.Row1 <= B.Row2 && B.Row1 <= A.Row2;
}

TXLSCellArea Moved(const TXLSCellArea& A, int32_t ADeltaCol, int32_t ADeltaRow) {
  return MakeCellArea(A.Col1 + ADeltaCol, A.Row1 + ADeltaRow, A.Col2 + ADeltaCol, A.Row2 + ADeltaRow);
}

// The rows (or columns) AFrom..the sheet's end as a rectangle.
TXLSCellArea Band(bool AColumns, int32_t AFrom, int32_t ATo) {
  return AColumns ? MakeCellArea(AFrom, 0, ATo, XLS_MAXROW) : MakeCellArea(0, AFrom, XLS_MAXCOL, ATo);
}

// A generator for FillRandom, seeded once per program run.
std::mt19937& RandomGenerator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

} // namespace

int32_t TXLSWorksheet::MaxCol() const { return FOwner->MaxColCount() - 1; }
int32_t TXLSWorksheet::MaxRow() const { return FOwner->MaxRowCount() - 1; }

// --- Used area and clearing -------------------------------------------------------------------

void TXLSWorksheet::CalcDimensionsEx() {
  int32_t col1 = 0x7FFFFFFF, row1 = 0x7FFFFFFF, col2 = -2147483646, row2 = -2147483646;
  FCells->BeginIterate(0);
  while (FCells->IterateNext()) {
    if (FCells->IterCellType() == TXLSCellType::xctBlank) continue;
    col1 = std::min(col1, FCells->IterCellCol());
    col2 = std::max(col2, FCells->IterCellCol());
    row1 = std::min(row1, FCells->IterCellRow());
    row2 = std::max(row2, FCells->IterCellRow());
  }
  TXLSCellArea area;
  SetCellArea(area, col1, row1, col2, row2);
  FXwSheet->SetDimension(area);
}

void TXLSWorksheet::Clear() {
  // Whether the tab is selected is the workbook's window's, as the name and
  // the state are the workbook's: the active sheet stays selected.
  const TXwSheetViews& views = FXwSheet->SheetViews();
  const bool selected = views.Count() > 0 && views.Items(0) && views.Items(0)->TabSelected;
  FTabColor = KNoTabColorCleared;
  // The column runs give their uses back and the print area and titles (names
  // of the workbook) go; the data sheet then empties everything else (the
  // cells giving their uses) and has its one view again.
  FColumns.Clear();
  FPrintSettings.Clear();
  FXwSheet->Clear();
  if (FOwnSheetView) FOwnSheetView->Clear();
  FPane.Clear();
  FProtection.Clear();
  FSelectedAreas.Clear();
  FSelectedAreas.Init(0, 0);
  FVisibleAreas.Clear();
  FHasFindHit = false;
  FCurrFindCol = FCurrFindRow = FCurrFindPos = 0;
  if (selected) View().TabSelected = true;
}

void TXLSWorksheet::ClearData() {
  CalcDimensions();
  if (!FCells->IsEmpty()) {
    const TXLSCellArea area = FXwSheet->Dimension();
    DeleteCells(area.Col1, area.Row1, area.Col2, area.Row2, XLS_DELETE_ALL);
  }
  FXwSheet->MergedCells().Clear();
  FXwSheet->DataValidations().Clear();
  FXwSheet->Hyperlinks().Clear();
  FXwSheet->ConditionalFormatting().Clear();
  FXwSheet->Autofilter().Clear();
  FXwSheet->Comments().Clear();
  FCells->ClearRowHeaders(0, XLS_MAXROW);
  FColumns.Clear();
  CalcDimensions();
}

void TXLSWorksheet::ClearCell(int32_t ACol, int32_t ARow) {
  DeleteCell(ACol, ARow, TXLSDeleteOptions{TXLSDeleteOption::xdoCellValues});
}

void TXLSWorksheet::CelarCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  DeleteCells(ACol1, ARow1, ACol2, ARow2, TXLSDeleteOptions{TXLSDeleteOption::xdoCellValues});
}

void TXLSWorksheet::ClearColumns(int32_t ACol1, int32_t ACol2) {
  if (ACol1 > ACol2) return;
  CheckColumns(ACol1, ACol2);
  DeleteCells(ACol1, 0, ACol2, XLS_MAXROW, XLS_DELETE_ALL);
  FColumns.ClearColumns(ACol1, ACol2);
}

void TXLSWorksheet::ClearRows(int32_t ARow1, int32_t ARow2) {
  if (ARow1 > ARow2) return;
  CheckRows(ARow1, ARow2);
  DeleteCells(0, ARow1, XLS_MAXCOL, ARow2, XLS_DELETE_ALL);
  FCells->ClearRowHeaders(ARow1, ARow2);
}

// --- Deleting -------------------------------------------------------------------------------------

void TXLSWorksheet::DeleteCellValue(int32_t ACol, int32_t ARow, TXLSDeleteOptions AOptions) {
  const bool values = AOptions.contains(TXLSDeleteOption::xdoCellValues);
  const bool formats = AOptions.contains(TXLSDeleteOption::xdoFormats);
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  if (!cell.Data || (!values && !formats)) return;
  const int32_t style = TXLSCellMMU::GetStyle(cell);
  const bool blank = TXLSCellMMU::GetBlank(cell);
  if (values && formats) {
    FCells->DeleteCell(ACol, ARow);
  } else if (values) {
    // A blank without a format would hold nothing at all.
    if (style == 0)
      FCells->DeleteCell(ACol, ARow);
    else if (!blank)
      FCells->ClearCell(ACol, ARow);
  } else if (style != 0) {
    if (blank)
      FCells->DeleteCell(ACol, ARow);
    else
      FCells->SetStyle(ACol, ARow, cell, 0);
  }
}

void TXLSWorksheet::DeleteFromLists(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                                    TXLSDeleteOptions AOptions) {
  if (AOptions.contains(TXLSDeleteOption::xdoCellValues)) {
    Hyperlinks().Delete(ACol1, ARow1, ACol2, ARow2);
    TXwMergedCells& merged = FXwSheet->MergedCells();
    for (int32_t i = merged.Count() - 1; i >= 0; --i)
      if (merged.Items(i)->Intersect(ACol1, ARow1, ACol2, ARow2)) merged.Delete(i);
  }
  if (AOptions.contains(TXLSDeleteOption::xdoDataValidations))
    FXwSheet->DataValidations().DeleteLocal(ACol1, ARow1, ACol2, ARow2);
  if (AOptions.contains(TXLSDeleteOption::xdoConditionalFormats))
    FXwSheet->ConditionalFormatting().DeleteLocal(ACol1, ARow1, ACol2, ARow2);
  // Comments, autofilters and drawings are not kept on the Excel 97 road:
  // their lists hold nothing to delete.
}

void TXLSWorksheet::DeleteCell(int32_t ACol, int32_t ARow, TXLSDeleteOptions AOptions) {
  if (!IsValidCell(ACol, ARow)) return;
  DeleteCellValue(ACol, ARow, AOptions);
  DeleteFromLists(ACol, ARow, ACol, ARow, AOptions);
}

void TXLSWorksheet::DeleteCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                                TXLSDeleteOptions AOptions) {
  NormalizeCellArea(ACol1, ARow1, ACol2, ARow2);
  if (!IntersectAreaWithSheet(ACol1, ARow1, ACol2, ARow2)) return;
  CalcDimensions();
  if (ACol1 == 0 && ACol2 == XLS_MAXCOL) {
    FCells->DeleteRows(ARow1, ARow2);
  } else if (!FCells->IsEmpty()) {
    for (const TXLSCellPos& p : FCells->CellsInArea(ACol1, ARow1, ACol2, ARow2))
      DeleteCellValue(p.Col, p.Row, AOptions);
  }
  DeleteFromLists(ACol1, ARow1, ACol2, ARow2, AOptions);
}

// The sheet's lists after columns or rows were inserted (ACount > 0 at AAt)
// or deleted (ACount < 0 from AAt): merged areas follow the lines they lie
// on, hyperlinks and the other lists move with the cells.
void TXLSWorksheet::ShiftLines(bool AColumns, int32_t AAt, int32_t ACount) {
  const int32_t limit = AColumns ? MaxCol() : MaxRow();
  const int32_t sheetEnd = AColumns ? XLS_MAXCOL : XLS_MAXROW;
  ShiftAreas(FXwSheet->MergedCells(), AColumns, AAt, ACount, limit);
  const int32_t from = ACount > 0 ? AAt : AAt - ACount;
  if (ACount < 0) {
    const TXLSCellArea gone = Band(AColumns, AAt, from - 1);
    Hyperlinks().Delete(gone.Col1, gone.Row1, gone.Col2, gone.Row2);
    FXwSheet->DataValidations().DeleteLocal(gone.Col1, gone.Row1, gone.Col2, gone.Row2);
    FXwSheet->ConditionalFormatting().DeleteLocal(gone.Col1, gone.Row1, gone.Col2, gone.Row2);
  }
  if (from > sheetEnd) return;
  const TXLSCellArea band = Band(AColumns, from, sheetEnd);
  const int32_t dc = AColumns ? ACount : 0, dr = AColumns ? 0 : ACount;
  TransferHyperlinks(Hyperlinks(), band, Hyperlinks(), dc, dr, true, false, MaxCol(), MaxRow());
  FXwSheet->DataValidations().MoveLocal(band.Col1, band.Row1, band.Col2, band.Row2, dc, dr);
  FXwSheet->ConditionalFormatting().MoveLocal(band.Col1, band.Row1, band.Col2, band.Row2, dc, dr);
}

void TXLSWorksheet::DeleteColumns(int32_t ACol1, int32_t ACol2) {
  if (ACol1 > ACol2) return;
  CheckColumns(ACol1, ACol2);
  FColumns.DeleteColumns(ACol1, ACol2);
  FCells->DeleteAndShiftColumns(ACol1, ACol2);
  ShiftLines(true, ACol1, -(ACol2 - ACol1 + 1));
}

void TXLSWorksheet::DeleteRows(int32_t ARow1, int32_t ARow2) {
  if (ARow1 > ARow2) return;
  CheckRows(ARow1, ARow2);
  FCells->DeleteAndShiftRows(ARow1, ARow2);
  ShiftLines(false, ARow1, -(ARow2 - ARow1 + 1));
}

// --- Inserting -------------------------------------------------------------------------------------

// The new lines take the format of the line before them: blank cells under
// every formatted cell of it, and for rows its row format.
void TXLSWorksheet::CarryFormats(bool AColumns, int32_t AAt, int32_t ACount) {
  if (AAt <= 0) return;
  const int32_t last =
      static_cast<int32_t>(std::min<int64_t>(int64_t{AAt} + ACount - 1, AColumns ? MaxCol() : MaxRow()));
  if (!AColumns) {
    const TXLSMMURowHeaderRef header = FCells->FindRow(AAt - 1);
    const int32_t style = header ? header.Style() : 0;
    for (int32_t r = AAt; style != 0 && r <= last; ++r)
      FCells->AddRow(r, style);
  }
  CalcDimensions();
  if (FCells->IsEmpty()) return;
  const TXLSCellArea used = FXwSheet->Dimension();
  const std::vector<TXLSCellPos> before = AColumns
                                              ? FCells->CellsInArea(AAt - 1, used.Row1, AAt - 1, used.Row2)
                                              : FCells->CellsInArea(used.Col1, AAt - 1, used.Col2, AAt - 1);
  for (const TXLSCellPos& p : before) {
    const int32_t style = FCells->GetStyle(p.Col, p.Row);
    if (style == 0) continue;
    for (int32_t i = AAt; i <= last; ++i)
      if (AColumns)
        FCells->StoreBlank(i, p.Row, style);
      else
        FCells->StoreBlank(p.Col, i, style);
  }
}

void TXLSWorksheet::InsertColumns(int32_t ACol, int32_t AColCount) {
  if (AColCount < 1) return;
  CheckColumns(ACol, ACol);
  // What lies at or right of ACol must still fit.
  const TXLSCellArea right = MakeCellArea(ACol, 0, XLS_MAXCOL, XLS_MAXROW);
  CalcDimensions();
  int64_t reach = !FCells->IsEmpty() && FXwSheet->Dimension().Col2 >= ACol ? FXwSheet->Dimension().Col2 : -1;
  reach = std::max<int64_t>(reach, HyperlinkExtent(Hyperlinks(), right).Col2);
  for (const auto& area : FXwSheet->MergedCells())
    if (area->Col2() >= ACol) reach = std::max<int64_t>(reach, area->Col2());
  if (reach >= 0 && reach + AColCount > MaxCol()) RefuseOutsideSheet();

  FCells->InsertColumns(ACol, AColCount);
  ShiftLines(true, ACol, AColCount);
  FColumns.InsertColumnsKeepFmt(ACol, AColCount);
  if (MaxCol() < XLS_MAXCOL) FColumns.ClearColumns(MaxCol() + 1, XLS_MAXCOL); // no place in the file
  CarryFormats(true, ACol, AColCount);
}

void TXLSWorksheet::InsertRows(int32_t ARow, int32_t ARowCount) {
  if (ARowCount < 1) return;
  CheckRows(ARow, ARow);
  // What lies at or below ARow must still fit: the last row with a cell,
  // merged areas and hyperlinks. Row formats alone are dropped at the end.
  int64_t reach = -1;
  for (int32_t r = FCells->LastRow(); r >= ARow; --r)
    if (!FCells->CellsInArea(0, r, XLS_MAXCOL, r).empty()) {
      reach = r;
      break;
    }
  reach = std::max<int64_t>(
      reach, HyperlinkExtent(Hyperlinks(), MakeCellArea(0, ARow, XLS_MAXCOL, XLS_MAXROW)).Row2);
  for (const auto& area : FXwSheet->MergedCells())
    if (area->Row2() >= ARow) reach = std::max<int64_t>(reach, area->Row2());
  if (reach >= 0 && reach + ARowCount > MaxRow()) RefuseOutsideSheet();

  FCells->InsertRows(ARow, ARowCount);
  if (MaxRow() < XLS_MAXROW) FCells->DeleteRows(MaxRow() + 1, XLS_MAXROW);
  ShiftLines(false, ARow, ARowCount);
  CarryFormats(false, ARow, ARowCount);
}

// --- Copying and moving ----------------------------------------------------------------------------

void TXLSWorksheet::CopyCell(int32_t ACol, int32_t ARow, int32_t ADestCol, int32_t ADestRow) {
  if (!IsValidCell(ACol, ARow) || !IsValidCell(ADestCol, ADestRow) || ADestCol > MaxCol() ||
      ADestRow > MaxRow())
    return;
  TXLSCellCopy copy = FCells->CopyCell(ACol, ARow);
  FCells->InsertCell(ADestCol, ADestRow, copy);
}

void TXLSWorksheet::MoveCell(int32_t ACol, int32_t ARow, int32_t ADestCol, int32_t ADestRow) {
  if (!IsValidCell(ACol, ARow) || !IsValidCell(ADestCol, ADestRow) || ADestCol > MaxCol() ||
      ADestRow > MaxRow())
    return;
  FCells->MoveCell(ACol, ARow, ADestCol, ADestRow);
}

void TXLSWorksheet::CopyCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADestCol,
                              int32_t ADestRow, TCopyCellsOptions ACopyOptions) {
  CopyOrMove(ACol1, ARow1, ACol2, ARow2, ADestCol, ADestRow, ACopyOptions, false);
}

void TXLSWorksheet::MoveCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADestCol,
                              int32_t ADestRow, TCopyCellsOptions ACopyOptions) {
  CopyOrMove(ACol1, ARow1, ACol2, ARow2, ADestCol, ADestRow, ACopyOptions, true);
}

bool TXLSWorksheet::CopyOrMove(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADestCol,
                               int32_t ADestRow, TCopyCellsOptions AOptions, bool AMove) {
  NormalizeCellArea(ACol1, ARow1, ACol2, ARow2);
  if (!IntersectAreaWithSheet(ACol1, ARow1, ACol2, ARow2)) return false;
  const int32_t dc = ADestCol - ACol1, dr = ADestRow - ARow1;
  if (dc == 0 && dr == 0) return false;
  const TXLSCellArea rect = MakeCellArea(ACol1, ARow1, ACol2, ARow2);
  const TXLSCellArea dest = Moved(rect, dc, dr);
  const bool values = AOptions.contains(TCopyCellsOption::ccoCopyValues);
  const bool mergedToo = AOptions.contains(TCopyCellsOption::ccoCopyMerged);

  // Everything is checked before the first change.
  if (values && !FitsAfterMove(StoredExtent(*FCells, rect), dc, dr, MaxCol(), MaxRow())) RefuseOutsideSheet();
  if (!FitsAfterMove(HyperlinkExtent(Hyperlinks(), rect), dc, dr, MaxCol(), MaxRow())) RefuseOutsideSheet();
  TXwMergedCells& merged = FXwSheet->MergedCells();
  std::vector<TXLSCellArea> carried; // the merged areas that go with the cells
  if (mergedToo) {
    for (const auto& area : merged) {
      const TXLSCellArea a = area->AsRecArea();
      const bool inside = Within(a, rect);
      const bool travels = inside && AMove;
      // Part of a merged area can be neither taken away nor written over.
      if ((AMove && Meets(a, rect) && !inside) || (!travels && Meets(a, dest) && !Within(a, dest))) {
        FManager->Errors().Error(u"", XLSERR_CHANGE_MERGED_CELL);
        return false;
      }
      if (inside) {
        if (!FitsAfterMove(a, dc, dr, MaxCol(), MaxRow())) RefuseOutsideSheet();
        carried.push_back(a);
      }
    }
  }

  if (values) CopyCellRect(*FCells, rect, *FCells, ADestCol, ADestRow, AMove);
  TransferHyperlinks(Hyperlinks(), rect, Hyperlinks(), dc, dr, AMove, true, MaxCol(), MaxRow());
  if (mergedToo) {
    for (int32_t i = merged.Count() - 1; i >= 0; --i) {
      const TXLSCellArea a = merged.Items(i)->AsRecArea();
      if ((AMove && Within(a, rect)) || Within(a, dest)) merged.Delete(i);
    }
    for (const TXLSCellArea& a : carried)
      merged.Add(Moved(a, dc, dr));
  }
  auto follow = [&](TXLSMoveCopyList& AList) {
    if (AMove)
      AList.MoveLocal(ACol1, ARow1, ACol2, ARow2, dc, dr);
    else
      AList.CopyLocal(ACol1, ARow1, ACol2, ARow2, ADestCol, ADestRow);
  };
  if (AOptions.contains(TCopyCellsOption::ccoCopyValidations)) follow(FXwSheet->DataValidations());
  if (AOptions.contains(TCopyCellsOption::ccoCopyCondFmt)) follow(FXwSheet->ConditionalFormatting());
  return true;
}

void TXLSWorksheet::CopyColumns(int32_t ACol1, int32_t ACol2, int32_t ADestCol) {
  CopyOrMoveColumns(ACol1, ACol2, ADestCol, false);
}

void TXLSWorksheet::MoveColumns(int32_t ACol1, int32_t ACol2, int32_t ADestCol) {
  CopyOrMoveColumns(ACol1, ACol2, ADestCol, true);
}

void TXLSWorksheet::CopyOrMoveColumns(int32_t ACol1, int32_t ACol2, int32_t ADestCol, bool AMove) {
  if (ACol1 == ADestCol) return;
  CheckColumns(std::min(ACol1, ADestCol), std::max(ACol2, ADestCol));
  if (!CopyOrMove(ACol1, 0, ACol2, XLS_MAXROW, ADestCol, 0, XLS_COPY_WHOLE, AMove)) return;
  if (AMove)
    FColumns.MoveColumns(ACol1, ACol2, ADestCol);
  else
    FColumns.CopyColumns(ACol1, ACol2, ADestCol);
  if (MaxCol() < XLS_MAXCOL) FColumns.ClearColumns(MaxCol() + 1, XLS_MAXCOL); // no place in the file
}

// The row headers go with their rows as one block: read before the cells
// move (a row losing its last cell loses a header with nothing of its own)
// and given to the destination rows afterwards.
void TXLSWorksheet::CopyRows(int32_t ARow1, int32_t ARow2, int32_t ADestRow) {
  if (ARow1 == ADestRow) return;
  CheckRows(std::min(ARow1, ADestRow), std::max(ARow2, ADestRow));
  auto headers = FCells->RowHeaders(ARow1, ARow2);
  if (!CopyOrMove(0, ARow1, XLS_MAXCOL, ARow2, 0, ADestRow, XLS_COPY_WHOLE, false)) return;
  headers.resize(std::min<size_t>(headers.size(), static_cast<size_t>(MaxRow() - ADestRow + 1)));
  FCells->SetRowHeaders(ADestRow, headers);
}

void TXLSWorksheet::MoveRows(int32_t ARow1, int32_t ARow2, int32_t ADestRow) {
  if (ARow1 == ADestRow || ARow1 > ARow2) return;
  CheckRows(std::min(ARow1, ADestRow), std::max(ARow2, ADestRow));
  auto headers = FCells->RowHeaders(ARow1, ARow2);
  if (!CopyOrMove(0, ARow1, XLS_MAXCOL, ARow2, 0, ADestRow, XLS_COPY_WHOLE, true)) return;
  const int32_t destLast = ADestRow + (ARow2 - ARow1);
  // The source rows the block does not land on lose their headers.
  if (ARow1 < ADestRow)
    FCells->ClearRowHeaders(ARow1, std::min(ARow2, ADestRow - 1));
  else
    FCells->ClearRowHeaders(std::max(ARow1, destLast + 1), ARow2);
  headers.resize(std::min<size_t>(headers.size(), static_cast<size_t>(MaxRow() - ADestRow + 1)));
  FCells->SetRowHeaders(ADestRow, headers);
}

// --- Merging -------------------------------------------------------------------------------------------

bool TXLSWorksheet::MergeCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  NormalizeCellArea(ACol1, ARow1, ACol2, ARow2);
  if (ACol2 < 0 || ARow2 < 0 || ACol1 > MaxCol() || ARow1 > MaxRow()) return false;
  ACol1 = std::max(ACol1, 0);
  ARow1 = std::max(ARow1, 0);
  ACol2 = std::min(ACol2, MaxCol());
  ARow2 = std::min(ARow2, MaxRow());
  TXwMergedCells& merged = FXwSheet->MergedCells();
  // Two merged areas on one cell have no meaning: refused, nothing changes.
  if (merged.AreaInAreas(ACol1, ARow1, ACol2, ARow2)) {
    FManager->Errors().Error(u"", XLSERR_CHANGE_MERGED_CELL);
    return false;
  }
  merged.Add(MakeCellArea(ACol1, ARow1, ACol2, ARow2));
  const std::vector<TXLSCellPos> stored = FCells->CellsInArea(ACol1, ARow1, ACol2, ARow2);
  const TXLSCellPos kept = stored.empty() ? TXLSCellPos{ACol1, ARow1} : stored.front();
  for (int32_t r = ARow1; r <= ARow2; ++r)
    for (int32_t c = ACol1; c <= ACol2; ++c)
      if (stored.empty() || c != kept.Col || r != kept.Row) SetAsBlank(c, r, true);
  if (!stored.empty()) FCells->MoveCell(kept.Col, kept.Row, ACol1, ARow1);
  return true;
}

void TXLSWorksheet::MergeCells() { MergeCells(FSelectedAreas); }
void TXLSWorksheet::UnMergeCells() { UnMergeCells(FSelectedAreas); }

void TXLSWorksheet::MergeCells(const TBaseCellAreas& AAreas) {
  for (const auto& area : AAreas)
    if (area->CellCount() > 1) MergeCells(area->Col1(), area->Row1(), area->Col2(), area->Row2());
}

void TXLSWorksheet::UnMergeCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  NormalizeCellArea(ACol1, ARow1, ACol2, ARow2);
  TXwMergedCells& merged = FXwSheet->MergedCells();
  for (int32_t i = merged.Count() - 1; i >= 0; --i)
    if (merged.Items(i)->Intersect(ACol1, ARow1, ACol2, ARow2)) merged.Delete(i);
}

void TXLSWorksheet::UnMergeCells(const TBaseCellAreas& AAreas) {
  for (const auto& area : AAreas)
    if (area->CellCount() > 1) UnMergeCells(area->Col1(), area->Row1(), area->Col2(), area->Row2());
}

// --- Outline groups -------------------------------------------------------------------------------------

void TXLSWorksheet::GroupColumns(int32_t ACol1, int32_t ACol2, bool ACollapsed) {
  if (ACol2 < ACol1) return;
  CheckColumns(ACol1, ACol2);
  for (int32_t c = ACol1; c <= ACol2; ++c)
    CheckOutlineLevel("Column", FColumns.Items(c)->OutlineLevel() + 1);
  for (int32_t c = ACol1; c <= ACol2; ++c) {
    TXLSColumn* column = FColumns.Items(c);
    column->SetOutlineLevel(column->OutlineLevel() + 1);
    column->SetCollapsedOutline(ACollapsed);
  }
}

void TXLSWorksheet::GroupRows(int32_t ARow1, int32_t ARow2, bool ACollapsed) {
  if (ARow2 < ARow1) return;
  CheckRows(ARow1, ARow2);
  for (int32_t r = ARow1; r <= ARow2; ++r)
    CheckOutlineLevel("Row", FRows.Items(r)->OutlineLevel() + 1);
  for (int32_t r = ARow1; r <= ARow2; ++r) {
    TXLSRow* row = FRows.Items(r);
    row->SetOutlineLevel(row->OutlineLevel() + 1);
    row->SetCollapsedOutline(ACollapsed);
  }
}

// --- Panes -------------------------------------------------------------------------------------------------

// Through the pane object, which keeps the positions as the workbook's
// format wants them and marks an Excel 97 workbook's pane for its writer.
void TXLSWorksheet::FreezePanes(int32_t AColumns, int32_t ARows) {
  AColumns = std::max(AColumns, 0);
  ARows = std::max(ARows, 0);
  // The top left cell of the lower right pane is the first not frozen: one
  // of the sheet's. Refused before the pane changes.
  const TXLSSheetLimits limits = TXLSSheetLimits::Of(FManager);
  SettingInRange("Frozen columns", AColumns, 0, limits.LastCol);
  SettingInRange("Frozen rows", ARows, 0, limits.LastRow);
  TXLSPane& pane = Pane();
  pane.Clear();
  if (AColumns == 0 && ARows == 0) return; // nothing to freeze
  pane.SetSplitColX(AColumns);
  pane.SetSplitRowY(ARows);
  pane.SetLeftCol(AColumns);
  pane.SetTopRow(ARows);
  // The pane that scrolls both ways, or the only one that scrolls.
  pane.SetActivePane(AColumns > 0 && ARows > 0 ? TActivePane::apBottomRight
                     : ARows > 0               ? TActivePane::apBottomLeft
                                               : TActivePane::apTopRight);
  pane.SetPaneType(TPaneType::ptFrozen);
}

void TXLSWorksheet::UnfreezePanes() { Pane().Clear(); }

void TXLSWorksheet::SplitPanes(double APointsWidth, double APointsHeight) {
  // PANE holds the positions in whole twips, 0 to 65535; refused before the
  // pane changes.
  constexpr double KMostPoints = XLS_WORD_FIELD_MAX / 20.0;
  MeasureSetting("Split width", APointsWidth, 20, 0, KMostPoints, "twentieths of a point");
  MeasureSetting("Split height", APointsHeight, 20, 0, KMostPoints, "twentieths of a point");
  TXLSPane& pane = Pane();
  pane.Clear();
  pane.SetSplitColX(APointsWidth * 20);
  pane.SetSplitRowY(APointsHeight * 20);
  pane.SetTopRow(0);
  pane.SetLeftCol(0);
  pane.SetActivePane(TActivePane::apTopLeft);
  pane.SetPaneType(TPaneType::ptSplit);
}

void TXLSWorksheet::UnsplitPanes() { Pane().Clear(); }

// --- Other ---------------------------------------------------------------------------------------------

bool TXLSWorksheet::IsCellLocked(int32_t ACol, int32_t ARow) {
  const TXwSheetProtection& protection = FXwSheet->SheetProtection();
  // A sheet protected without a password is protected all the same: the
  // password only guards the unprotecting.
  if (!protection.Sheet) return false;
  TXwXFs& xfs = FManager->StyleSheet().XFs();
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  const TXwXF* xf = nullptr;
  if (cell.Data) {
    xf = xfs.Items(TXLSCellMMU::GetStyle(cell));
  } else {
    xf = FColumns.Items(ACol)->Style();
    if (!xf || xf->Index() == 0) {
      const TXLSMMURowHeaderRef row = FCells->FindRow(ARow);
      xf = xfs.Items(row ? row.Style() : 0);
    }
  }
  return xf && xf->Protection().contains(TXwCellProtection::cpLocked);
}

void TXLSWorksheet::FillRandom(const std::u16string& AArea, int32_t AValue) {
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  bool a1 = false, a2 = false, a3 = false, a4 = false;
  if (!ParseAreaRefTextAbs(AArea, c1, r1, c2, r2, a1, a2, a3, a4)) {
    ReportWarning(AArea, XLSERR_INVALID_CELL_REF);
    return;
  }
  NormalizeCellArea(c1, r1, c2, r2);
  c2 = std::min(c2, MaxCol());
  r2 = std::min(r2, MaxRow());
  std::uniform_int_distribution<int32_t> pick(0, std::max(AValue, 1) - 1);
  for (int32_t r = r1; r <= r2; ++r)
    for (int32_t c = c1; c <= c2; ++c)
      SetAsFloat(c, r, pick(RandomGenerator()));
}

void TXLSWorksheet::GetShapePixelSize(const TXLSShapeAnchor& AShape, int32_t& AWidth, int32_t& AHeight) {
  // Whole lines from the first to the last, less the part of the first line
  // before the shape and the part of the last line after it.
  auto span = [](int32_t AFirst, double AFirstOffset, int32_t ALast, double ALastOffset, auto AEdge) {
    if (ALast < AFirst) return 0;
    int64_t total = 0;
    for (int32_t i = AFirst; i <= ALast; ++i)
      total += AEdge(i);
    const int32_t first = AEdge(AFirst), last = AEdge(ALast);
    total -= static_cast<int64_t>(std::nearbyint(AFirstOffset * first));
    total -= last - static_cast<int64_t>(std::nearbyint(ALastOffset * last));
    return static_cast<int32_t>(total);
  };
  AWidth = span(AShape.Col1, AShape.Col1Offset, AShape.Col2, AShape.Col2Offset,
                [&](int32_t c) { return FColumns.Items(c)->PixelWidth(); });
  AHeight = span(AShape.Row1, AShape.Row1Offset, AShape.Row2, AShape.Row2Offset,
                 [&](int32_t r) { return FRows.Items(r)->PixelHeight(); });
}

void TXLSWorksheet::Assign(const TXLSWorksheet&) { throw Exception("Not implemented"); }

} // namespace tallyra
