/*
 * Selects a rectangle of one worksheet and writes one format attribute at a time to its cells.
 * GetItems and GetItemsRef set the four corners and then SetKind, which reads them to classify the
 * range. Every setter goes through Apply: it first stores blanks wherever the rectangle has no
 * cell, then runs one per-cell setter over the whole rectangle or over one side of it. Values that
 * need checking are converted before Apply is called, and the four outline setters call the side
 * setters one after another.
 */
#include "component/XLSRange.h"

#include "workbook/Exception.h"
#include "workbook/References.h"
#include "workbook/XLSTypes.h"

#include <algorithm>

namespace tallyra {

TXLSRange& TXLSRange::GetItems(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2) {
  // The test runs before clamping and before any corner is written, and compares AC1/AR1 against
  // the upper limits and AC2/AR2 against zero. A rejected call therefore leaves the previous
  // rectangle and kind in place.
  if (AC1 > XLS_MAXCOL || AR1 > XLS_MAXROW || AC2 < 0 || AR2 < 0)
    throw Exception("Range is outside sheet limits");
  // Clamping and then ordering the corners turns (5, 2, 1, -3) into columns 1..5 and rows 0..2.
  AC1 = std::max(AC1, 0);
  AR1 = std::max(AR1, 0);
  AC2 = std::min(AC2, XLS_MAXCOL);
  AR2 = std::min(AR2, XLS_MAXROW);
  SetCol1(std::min(AC1, AC2));
  SetCol2(std::max(AC1, AC2));
  SetRow1(std::min(AR1, AR2));
  SetRow2(std::max(AR1, AR2));
  // SetKind must come after all four setters, since it reads the stored corners.
  SetKind();
  return *this;
}

TXLSRange& TXLSRange::GetItemsRef(std::u16string_view ARef) {
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  // A failed parse would leave the corners half written; keep the old ones.
  if (!ParseAreaRefText(ARef, c1, r1, c2, r2))
    throw Exception(u"Invalid range reference: " + std::u16string(ARef));
  SetCol1(c1);
  SetRow1(r1);
  SetCol2(c2);
  SetRow2(r2);
  // The parsed corners are stored as the parser returned them, with no clamping or reordering.
  SetKind();
  return *this;
}

void TXLSRange::SetKind() {
  // For example, A1 is xrtCell, A1:A5 (one column) is xrtColumn, A1:E1 (one row) is xrtRow and
  // A1:B2 is xrtArea.
  if (Col1() == Col2() && Row1() == Row2())
    FRangeType = TXLSRangeType::xrtCell;
  else if (Col1() == Col2())
    FRangeType = TXLSRangeType::xrtColumn;
  else if (Row1() != Row2())
    FRangeType = TXLSRangeType::xrtArea;
  else
    FRangeType = TXLSRangeType::xrtRow;
}

void TXLSRange::Apply(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2, const TCellSetter& ASetter) {
  TXLSCellMMU& cells = FCell->Cells();
  // Blanks over the whole rectangle, also when the property touches one side.
  TXLSCellItem item;
  // FindCell fills item, but only its result is used here. The blanks are stored with format 0.
  for (int32_t r = Row1(); r <= Row2(); ++r)
    for (int32_t c = Col1(); c <= Col2(); ++c)
      if (!cells.FindCell(c, r, item)) cells.StoreBlank(c, r, 0);
  // Cells the accessor cannot give back are skipped. A part with AR2 < AR1 or AC2 < AC1 runs no
  // setter, but the blanks above are still stored.
  for (int32_t r = AR1; r <= AR2; ++r)
    for (int32_t c = AC1; c <= AC2; ++c)
      if (TXLSCell* cell = FCell->GetItems(c, r)) ASetter(*cell);
}

// Defines Set<Prop> as ApplyAll with a setter that forwards AValue to the cell setter of the same
// meaning. AValue is captured by reference, and ApplyAll uses it only during the call.
#define TALLYRA_RANGE_ALL(Prop, Type, CellSetter)                                                            \
  void TXLSRange::Set##Prop(Type AValue) {                                                                   \
    ApplyAll([&](TXLSCell& ACell) { ACell.CellSetter(AValue); });                                            \
  }
TALLYRA_RANGE_ALL(NumberFormat, const std::u16string&, SetNumberFormat)
TALLYRA_RANGE_ALL(FontName, const std::u16string&, SetFontName)
TALLYRA_RANGE_ALL(FontCharset, uint8_t, SetFontCharset)
TALLYRA_RANGE_ALL(FontColor, uint32_t, SetFontColor)
TALLYRA_RANGE_ALL(FontStyle, TXwFontStyles, SetFontStyle)
TALLYRA_RANGE_ALL(FontSubSuperScript, TXwSubSuperscript, SetFontSubSuperScript)
TALLYRA_RANGE_ALL(FontUnderline, TXwUnderline, SetFontUnderline)
TALLYRA_RANGE_ALL(HorizAlignment, TXwHorizAlignment, SetHorizAlignment)
TALLYRA_RANGE_ALL(VertAlignment, TXwVertAlignment, SetVertAlignment)
TALLYRA_RANGE_ALL(WrapText, bool, SetWrapText)
TALLYRA_RANGE_ALL(ShrinkToFit, bool, SetShrinkToFit)
TALLYRA_RANGE_ALL(Protection, TXwCellProtections, SetProtection)
TALLYRA_RANGE_ALL(FillPatternForeColor, uint32_t, SetFillPatternForeColorRGB)
TALLYRA_RANGE_ALL(FillPatternBackColor, uint32_t, SetFillPatternBackColorRGB)
TALLYRA_RANGE_ALL(FillPatternPattern, TXwFillPattern, SetFillPatternPattern)
TALLYRA_RANGE_ALL(BorderDiagColor, uint32_t, SetBorderDiagColorRGB)
#undef TALLYRA_RANGE_ALL

// A value no cell format holds is refused before any cell of the rectangle
// is made or changed.
void TXLSRange::SetIndent(int32_t AValue) {
  const int32_t indent = CellIndent(AValue);
  ApplyAll([&](TXLSCell& ACell) { ACell.SetIndent(indent); });
}

void TXLSRange::SetRotation(int32_t AValue) {
  const int32_t rotation = CellRotation(AValue);
  ApplyAll([&](TXLSCell& ACell) { ACell.SetRotation(rotation); });
}

void TXLSRange::SetFontFamily(int32_t AValue) {
  const int32_t family = FontByteSetting("FontFamily", AValue);
  ApplyAll([&](TXLSCell& ACell) { ACell.SetFontFamily(family); });
}

void TXLSRange::SetFontSize(int32_t AValue) {
  const double size = FontSizeSetting(AValue);
  ApplyAll([&](TXLSCell& ACell) { ACell.SetFontSize(size); });
}

void TXLSRange::SetFontSize20(int32_t AValue) {
  const int32_t size = FontSize20Setting(AValue);
  ApplyAll([&](TXLSCell& ACell) { ACell.SetFontSize20(size); });
}

// Each side: the cells it covers, and the accessor setters of the colour and
// the style it lays.
#define TALLYRA_RANGE_SIDE(Side, C1, R1, C2, R2, CellSide)                                                   \
  void TXLSRange::SetBorder##Side##Color(uint32_t AValue) {                                                  \
    Apply(C1, R1, C2, R2, [&](TXLSCell& ACell) { ACell.SetBorder##CellSide##ColorRGB(AValue); });            \
  }                                                                                                          \
  void TXLSRange::SetBorder##Side##Style(TXwCellBorderStyle AValue) {                                        \
    Apply(C1, R1, C2, R2, [&](TXLSCell& ACell) { ACell.SetBorder##CellSide##Style(AValue); });               \
  }
// Each line gives the part a side covers, as (first col, first row, last col, last row). For rows
// 3..5, InsideHoriz sets the bottom line of rows 3 and 4. For a single row its part is empty.
TALLYRA_RANGE_SIDE(Left, Col1(), Row1(), Col1(), Row2(), Left)
TALLYRA_RANGE_SIDE(Right, Col2(), Row1(), Col2(), Row2(), Right)
TALLYRA_RANGE_SIDE(Top, Col1(), Row1(), Col2(), Row1(), Top)
TALLYRA_RANGE_SIDE(Bottom, Col1(), Row2(), Col2(), Row2(), Bottom)
TALLYRA_RANGE_SIDE(InsideHoriz, Col1(), Row1(), Col2(), Row2() - 1, Bottom)
TALLYRA_RANGE_SIDE(InsideVert, Col1(), Row1(), Col2() - 1, Row2(), Right)
#undef TALLYRA_RANGE_SIDE

void TXLSRange::SetBorderOutlineColor(uint32_t AValue) {
  // Each call runs Apply on its own, so the blanks pass repeats four times, and corner cells
  // receive two sides.
  SetBorderLeftColor(AValue);
  SetBorderTopColor(AValue);
  SetBorderRightColor(AValue);
  SetBorderBottomColor(AValue);
}

void TXLSRange::SetBorderOutlineStyle(TXwCellBorderStyle AValue) {
  SetBorderLeftStyle(AValue);
  SetBorderTopStyle(AValue);
  SetBorderRightStyle(AValue);
  SetBorderBottomStyle(AValue);
}

} // namespace tallyra
