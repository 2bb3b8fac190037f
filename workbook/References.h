#pragma once
// A1 reference texts: parsing and formatting cells, areas, whole columns and
// whole rows. Column letters are upper case A..Z only; rows are 1-based
// decimal numbers; "$" makes the column or the row absolute.

#include <cstdint>
#include <string>
#include <string_view>

namespace tallyra {

// One cell (B12, $B12, B$12, $B$12); the flags tell which "$" were present.
// Text that is no reference gives false, with the out-values partly written.
// A reference whose row cannot be converted ("B", or more digits than a
// 32-bit number holds) raises Exception.
bool ParseCellRefText(std::u16string_view AText, int32_t& ACol, int32_t& ARow, bool& AAbsCol, bool& AAbsRow);
// The same forms; an unconvertible row is simply false.
bool TryParseCellRefText(std::u16string_view AText, int32_t& ACol, int32_t& ARow);
// An optional "Sheet!" prefix, then one cell, two cells joined by ":", whole
// columns (B:D) or whole rows (2:4).
bool ParseAreaRefText(std::u16string_view AText, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2,
                      int32_t& ARow2);
// The same forms without a sheet prefix, held to columns 0..AMaxCol and rows
// 0..AMaxRow (a smaller sheet such as Excel 97's); whole columns and whole
// rows reach to those limits.
bool ParseAreaRefTextWithin(std::u16string_view AText, int32_t AMaxCol, int32_t AMaxRow, int32_t& ACol1,
                            int32_t& ARow1, int32_t& ACol2, int32_t& ARow2);
// Exactly two cells joined by ":", each by ParseCellRefText (which may raise).
bool ParseAreaRefTextAbs(std::u16string_view AText, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2,
                         int32_t& ARow2, bool& AAbsCol1, bool& AAbsRow1, bool& AAbsCol2, bool& AAbsRow2);
// One whole-column part: C or $C.
bool ParseColumnLetters(std::u16string_view AText, int32_t& ACol);
// One whole-row part: 5 or $5.
bool ParseRowNumber(std::u16string_view AText, int32_t& ARow);

// C, or $C when AAbs. A negative column has no letters.
std::u16string ColumnLettersText(int32_t ACol, bool AAbs);
// ARow + 1 in decimal, "$" before it when AAbs.
std::u16string RowNumberText(int32_t ARow, bool AAbs);
std::u16string CellRefText(int32_t ACol, int32_t ARow);
std::u16string FormatCellRefText(int32_t ACol, int32_t ARow, bool AAbsCol, bool AAbsRow);
std::u16string AreaRefText(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
std::u16string FormatAreaRefText(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, bool AAbsCol1,
                                 bool AAbsRow1, bool AAbsCol2, bool AAbsRow2);
std::u16string FormatColumnsRefText(int32_t ACol1, int32_t ACol2, bool AAbs);
std::u16string FormatRowsRefText(int32_t ARow1, int32_t ARow2, bool AAbs);
// Corners that carry their own absolute flags: bit 15 of a column and bit 31
// of a row; the flags are cleared before the numbers are formatted.
std::u16string FormatPackedAreaRefText(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);

} // namespace tallyra
