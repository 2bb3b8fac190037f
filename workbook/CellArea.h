#pragma once
// TXLSCellArea, a cell rectangle, and the routines that set, test and clip it
// to the sheet.

#include "workbook/XLSTypes.h"

#include <cstdint>

namespace tallyra {

// Two corners Col1/Row1 and Col2/Row2, not necessarily ordered. All four -1
// means not set; an area counts as set when Col1 >= 0 and Row1 >= 0.
struct TXLSCellArea {
  int32_t Row1 = -1;
  int32_t Row2 = -1;
  int32_t Col1 = -1;
  int32_t Col2 = -1;

  bool operator==(const TXLSCellArea&) const = default;
};

void ClearCellArea(TXLSCellArea& AArea);
void SetSingleCellArea(TXLSCellArea& AArea, int32_t ACol, int32_t ARow);
void SetCellArea(TXLSCellArea& AArea, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
TXLSCellArea MakeSingleCellArea(int32_t ACol, int32_t ARow);
TXLSCellArea MakeCellArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
bool CellAreaAssigned(const TXLSCellArea& AArea);
// Orders each pair so that ACol1 <= ACol2 and ARow1 <= ARow2.
void NormalizeCellArea(int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2);
bool IsValidCell(int32_t ACol, int32_t ARow);
bool IsValidCellArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
// A negative first corner becomes 0, a second corner past the sheet its last
// column or row; nothing else changes.
void ClampAreaToSheet(int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2);
// False (values untouched) when the area lies wholly outside the sheet;
// otherwise clamps as ClampAreaToSheet.
bool IntersectAreaWithSheet(int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2);

} // namespace tallyra
