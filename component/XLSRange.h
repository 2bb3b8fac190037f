#pragma once
// TXLSRange, a rectangle of one worksheet whose format properties are
// write-only: each setter gives its one attribute to every cell the property
// touches (all cells, or the cells along one side), keeping every other
// attribute of each cell's own format. The range is only a selector: Items
// re-aims it and returns it, so a call is one selector and one assignment.
// It works through the worksheet's single cell accessor; every cell and
// format lives in the cell store and the style sheet.

#include "component/XLSCell.h"
#include "workbook/CellAreas.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tallyra {

class TXwManager;

enum class TXLSRangeType : uint8_t { xrtCell, xrtColumn, xrtRow, xrtArea };

class TXLSRange : public TCellAreaImpl {
public:
  TXLSRange(TXwManager& AManager, TXLSCell& ACell) : FManager(&AManager), FCell(&ACell) {}

  // Selects the rectangle (corners in any order, clamped to the sheet);
  // one wholly outside the sheet raises "Range is outside sheet limits" and
  // keeps the previous one.
  TXLSRange& Items(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2) {
    return GetItems(AC1, AR1, AC2, AR2);
  }
  TXLSRange& GetItems(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2);
  // The rectangle as reference text (A1:B2, B5, C:D, 3:4, with an optional
  // sheet prefix), taken as it stands. A text that is no reference raises
  // "Invalid range reference" and keeps the previous rectangle.
  TXLSRange& GetItemsRef(std::u16string_view ARef);
  TXLSRangeType RangeType() const { return FRangeType; }
  TXwManager& Manager() const { return *FManager; }
  int32_t Col1() const { return GetCol1(); }
  int32_t Row1() const { return GetRow1(); }
  int32_t Col2() const { return GetCol2(); }
  int32_t Row2() const { return GetRow2(); }

  // --- Write-only properties on every cell --------------------------------------
  void SetNumberFormat(const std::u16string& AValue);
  void SetFontName(const std::u16string& AValue);
  void SetFontCharset(uint8_t AValue);
  // A family, or a size, no font holds (FontByteSetting, FontSizeSetting,
  // FontSize20Setting) is refused before any cell changes.
  void SetFontFamily(int32_t AValue);
  void SetFontColor(uint32_t AValue);
  // Whole points.
  void SetFontSize(int32_t AValue);
  void SetFontSize20(int32_t AValue);
  void SetFontStyle(TXwFontStyles AValue);
  void SetFontSubSuperScript(TXwSubSuperscript AValue);
  void SetFontUnderline(TXwUnderline AValue);
  void SetHorizAlignment(TXwHorizAlignment AValue);
  void SetVertAlignment(TXwVertAlignment AValue);
  // An indent or rotation no cell format holds (CellIndent, CellRotation) is
  // refused before any cell changes.
  void SetIndent(int32_t AValue);
  void SetRotation(int32_t AValue);
  void SetWrapText(bool AValue);
  void SetShrinkToFit(bool AValue);
  void SetProtection(TXwCellProtections AValue);
  void SetFillPatternForeColor(uint32_t AValue);
  void SetFillPatternBackColor(uint32_t AValue);
  void SetFillPatternPattern(TXwFillPattern AValue);
  void SetBorderDiagColor(uint32_t AValue);

  // --- Borders on the sides of the rectangle and between its cells --------------
  void SetBorderLeftColor(uint32_t AValue);
  void SetBorderLeftStyle(TXwCellBorderStyle AValue);
  void SetBorderRightColor(uint32_t AValue);
  void SetBorderRightStyle(TXwCellBorderStyle AValue);
  void SetBorderTopColor(uint32_t AValue);
  void SetBorderTopStyle(TXwCellBorderStyle AValue);
  void SetBorderBottomColor(uint32_t AValue);
  void SetBorderBottomStyle(TXwCellBorderStyle AValue);
  // The bottom line of every row but the last; the right line of every
  // column but the last.
  void SetBorderInsideHorizColor(uint32_t AValue);
  void SetBorderInsideHorizStyle(TXwCellBorderStyle AValue);
  void SetBorderInsideVertColor(uint32_t AValue);
  void SetBorderInsideVertStyle(TXwCellBorderStyle AValue);
  // Left, top, right, bottom, in this order.
  void SetBorderOutlineColor(uint32_t AValue);
  void SetBorderOutlineStyle(TXwCellBorderStyle AValue);

private:
  using TCellSetter = std::function<void(TXLSCell&)>;
  // Blank cells with the default format wherever the rectangle has none,
  // then ASetter on every cell of the given part, rows outer.
  void Apply(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2, const TCellSetter& ASetter);
  void ApplyAll(const TCellSetter& ASetter) { Apply(Col1(), Row1(), Col2(), Row2(), ASetter); }
  void SetKind();

  TXwManager* FManager;
  TXLSCell* FCell;
  TXLSRangeType FRangeType = TXLSRangeType::xrtCell;
};

} // namespace tallyra
