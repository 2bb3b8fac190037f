/*
 * Free functions that build, test and clip TXLSCellArea rectangles, with the sheet's bounds taken
 * from XLS_MAXCOL and XLS_MAXROW.
 */
#include "workbook/CellArea.h"

#include <utility>

namespace tallyra {

void ClearCellArea(TXLSCellArea& AArea) { AArea = TXLSCellArea{}; }

void SetSingleCellArea(TXLSCellArea& AArea, int32_t ACol, int32_t ARow) {
  // A single cell is stored as an area whose two corners are the same cell.
  SetCellArea(AArea, ACol, ARow, ACol, ARow);
}

void SetCellArea(TXLSCellArea& AArea, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  AArea.Col1 = ACol1;
  AArea.Row1 = ARow1;
  AArea.Col2 = ACol2;
  AArea.Row2 = ARow2;
}

TXLSCellArea MakeSingleCellArea(int32_t ACol, int32_t ARow) { return MakeCellArea(ACol, ARow, ACol, ARow); }

TXLSCellArea MakeCellArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  TXLSCellArea a;
  SetCellArea(a, ACol1, ARow1, ACol2, ARow2);
  return a;
}

bool CellAreaAssigned(const TXLSCellArea& AArea) { return AArea.Col1 >= 0 && AArea.Row1 >= 0; }

void NormalizeCellArea(int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2) {
  // Columns and rows are swapped separately, e.g. (5,1)-(2,7) becomes (2,1)-(5,7).
  if (ACol1 > ACol2) std::swap(ACol1, ACol2);
  if (ARow1 > ARow2) std::swap(ARow1, ARow2);
}

bool IsValidCell(int32_t ACol, int32_t ARow) {
  return ACol >= 0 && ACol <= XLS_MAXCOL && ARow >= 0 && ARow <= XLS_MAXROW;
}

bool IsValidCellArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  // Only the two corners are tested: when both lie on the sheet, every cell between them does too,
  // in either order.
  return IsValidCell(ACol1, ARow1) && IsValidCell(ACol2, ARow2);
}

void ClampAreaToSheet(int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2) {
  if (ACol1 < 0) ACol1 = 0;
  if (ARow1 < 0) ARow1 = 0;
  if (ACol2 > XLS_MAXCOL) ACol2 = XLS_MAXCOL;
  if (ARow2 > XLS_MAXROW) ARow2 = XLS_MAXROW;
}

bool IntersectAreaWithSheet(int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2) {
  // Example: columns -4..2 and rows 0..9 pass this test, then the clamp turns column -4 into 0.
  if (ACol1 > XLS_MAXCOL || ARow1 > XLS_MAXROW || ACol2 < 0 || ARow2 < 0) return false;
  ClampAreaToSheet(ACol1, ARow1, ACol2, ARow2);
  return true;
}

} // namespace tallyra
