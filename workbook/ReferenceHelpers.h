#pragma once
// Further routines on cell areas, colours and reference texts: areas to and
// from their text, intersection and union of areas, A1 texts held to the
// Excel 97 sheet (256 columns, 65536 rows) and references in R1C1 notation.
//
// The tests whether an area is set and whether it lies on the sheet are
// CellAreaAssigned and IsValidCellArea (CellArea.h).

#include "workbook/CellArea.h"
#include "workbook/Color.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tallyra {

// The last column (IV) and row of an Excel 97 sheet, zero-based.
constexpr int32_t XLS97_MAXCOL = 255;
constexpr int32_t XLS97_MAXROW = 65535;

// An automatic colour with ARGB AValue; Tint and the type's own fields keep
// their values.
void SetAutoColor(uint32_t AValue, TXwColor& AColor);

// The empty text gives an area that is not set; a single cell (no sheet
// prefix) both corners; two cells, whole columns or whole rows with an
// optional sheet prefix the area as ParseAreaRefText reads it. A text that is
// no reference also gives an area that is not set.
void TextToCellArea(std::u16string_view AText, TXLSCellArea& AArea);
// C5 for a single cell (or when the second corner is not set), C5:D7 for an
// area, as stored (not normalised, no "$"); the empty text when not set.
std::u16string CellAreaToText(const TXLSCellArea& AArea);

// AResult := the overlap of A and B: the larger first and the smaller second
// corners. True when it holds a cell; AResult is written either way.
bool IntersectCellAreas(const TXLSCellArea& A, const TXLSCellArea& B, TXLSCellArea& AResult);
// AResult := the smallest area that holds both.
void UnionCellAreas(const TXLSCellArea& A, const TXLSCellArea& B, TXLSCellArea& AResult);
// Widens AArea so that it holds the given corners as well.
void ExtendCellArea(TXLSCellArea& AArea, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
bool IsSingleCellArea(const TXLSCellArea& AArea);

// The A1 readers of References.h, true only inside the Excel 97 sheet.
bool ParseColumnLetters97(std::u16string_view AText, int32_t& ACol);
bool ParseRowNumber97(std::u16string_view AText, int32_t& ARow);
bool TryParseCellRefText97(std::u16string_view AText, int32_t& ACol, int32_t& ARow);
// One cell, two cells joined by ":", whole columns (B:D, rows 0..65535) or
// whole rows (2:4, columns 0..255); no sheet prefix.
bool ParseAreaRefText97(std::u16string_view AText, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2,
                        int32_t& ARow2);

// R1C1 notation. A relative flag means the value is an offset from the cell
// that holds the formula; a clear flag means a zero-based column or row.
//
// The number after an R or a C: 5 (absolute, gives 4) or [-1] (relative, gives
// -1); one leading sign is allowed. A number beyond 32 bits raises Exception;
// an absolute number whose zero-based value has no 32-bit form is false.
bool ParseR1C1Number(std::u16string_view AText, int32_t& AValue, bool& ARelative);
// One cell (R2C3, RC[1]), one row (R5) or one column (C3), letters in either
// case. A part the text does not give is -1 with a clear flag. The two flags
// are always written; the numbers may be partly written on false.
bool ParseR1C1CellRef(std::u16string_view AText, int32_t& ACol, int32_t& ARow, bool& ARelCol, bool& ARelRow);
// One or two cell references joined by ":". A part the text does not give
// takes the sheet's edge: first column and row 0, last column and row of the
// sheet; so C2 is the whole column B and R3:R5 are the whole rows 3 to 5.
bool ParseR1C1AreaRef(std::u16string_view AText, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2,
                      int32_t& ARow2, bool& ARelCol1, bool& ARelRow1, bool& ARelCol2, bool& ARelRow2);

} // namespace tallyra
