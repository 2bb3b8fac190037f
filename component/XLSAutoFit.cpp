/*
 * Fits worksheet columns and rows to their cells' contents. Each sizing call builds its own
 * TXLSMeasureCanvas over the style sheet. For each cell, LookOf reads the font, rotation and right
 * alignment from the cell's XF, the canvas selects that font, and the cell's formatted text is
 * measured in pixels. Column widths are set in pixels or in 1/256 of a "0", and row heights in
 * twips, each clamped to the sheet's maximum. SelectFont must run before Metrics or TextExtent,
 * because it fills the log font and the metrics they read.
 */
#include "component/XLSAutoFit.h"

#include "component/XLSWorksheet.h"
#include "workbook/Manager.h"
#include "workbook/XFEditor.h"

#include <algorithm>
#include <cmath>

namespace tallyra {

namespace {

constexpr int32_t KLastCol = XLS_MAXCOL;
constexpr int32_t KLastRow = XLS_MAXROW;

// What a cell's text is measured with.
struct TCellLook {
  const TXwFont* Font = nullptr;
  bool Vertical = false;
  bool Right = false;
};

TCellLook LookOf(const TXwDataStyleSheet& AStyles, const TXLSCellItem& ACell) {
  const TXwXFs& xfs = AStyles.XFs();
  const int32_t index = TXLSCellMMU::GetStyle(ACell);
  // A style index outside the XF list falls back to the default XF, so xf is never null below.
  const TXwXF* xf = index >= 0 && index < xfs.Count() ? xfs.Items(index) : nullptr;
  if (!xf) xf = xfs.DefaultXF();
  TCellLook look;
  look.Font = xf->Font();
  look.Vertical = IsVerticalRotation(xf->Alignment().Rotation());
  look.Right = xf->Alignment().HorizAlignment() == TXwHorizAlignment::chaRight;
  return look;
}

// The height a cell needs in pixels: the text's width standing on end,
// else one line of the font.
int32_t CellHeight(const TXLSMeasureCanvas& ACanvas, const TCellLook& ALook, const std::u16string& AText) {
  // Text standing on end needs its length as height, padded by the internal leading at each end.
  if (ALook.Vertical) return ACanvas.TextExtent(AText).cx + 2 * ACanvas.Metrics().InternalLeading;
  return ACanvas.Metrics().Height + 1;
}

} // namespace

bool IsVerticalRotation(int32_t ARotation) { return ARotation == 90 || ARotation == 180 || ARotation == 255; }

// --- The canvas ------------------------------------------------------------------------------

TXLSMeasureCanvas::TXLSMeasureCanvas(const TXwDataStyleSheet& AStyles)
    : FStyles(AStyles), FMeasurer(AStyles.TextMeasurer()) {
  int32_t x = 0, y = 0;
  AStyles.PixelsPerInchXY(x, y);
  // A non-positive resolution from the style sheet keeps the default of 96.
  if (y > 0) FPixelsPerInch = y;
}

void TXLSMeasureCanvas::SelectFont(const TXwFont* AFont) {
  if (!AFont) AFont = FStyles.Fonts().DefaultFont();
  // Reselecting the current font skips the handle and metrics lookup.
  if (AFont == FFont) return;
  FFont = AFont;
  FLogFont = AFont->GetHandle(FPixelsPerInch);
  FMetrics = FMeasurer.TextMetrics(FLogFont);
}

TXLSTextSize TXLSMeasureCanvas::TextExtent(std::u16string_view AText) const {
  return FMeasurer.TextExtent(FLogFont, AText);
}

int32_t TXLSMeasureCanvas::PixelsToTwips(int32_t APixels) const {
  // Pixels become points (72 to the inch) and then twips (20 to the point): at 96 ppi, 20 px is 15
  // pt, or 300 twips.
  return RoundToInt32(APixels / (FPixelsPerInch / 72.0) * 20.0);
}

// --- The worksheet's automatic sizes -----------------------------------------------------------

int32_t TXLSWorksheet::AutoWidthCol(int32_t ACol) {
  // An out-of-range column returns 0 and changes nothing.
  if (ACol < 0 || ACol > KLastCol) return 0;
  TXwDataStyleSheet& styles = FManager->StyleSheet();
  TXLSMeasureCanvas canvas(styles);
  // Selecting the default font first means a cell whose XF has no font still measures with the
  // default one.
  canvas.SelectFont(nullptr);
  const TXwMergedCells& merged = FXwSheet->MergedCells();
  int32_t widest = 0;
  TXLSCellItem cell;
  FCells->BeginIterateRow();
  while (FCells->IterateNextRow()) {
    const int32_t row = FCells->IterCellRow();
    if (!FCells->FindCell(ACol, row, cell)) continue;
    // A merged cell's text belongs to the whole area, not to this column.
    if (merged.CellInAreas(ACol, row) >= 0) continue;
    const TCellLook look = LookOf(styles, cell);
    canvas.SelectFont(look.Font);
    const TXLSTextSize size = canvas.TextExtent(GetFormatString(cell, nullptr));
    const int32_t ave = canvas.Metrics().AveCharWidth;
    // Vertical text takes the text's height across the column. The padding is one average
    // character plus 5 px, and right alignment adds another: cx 70 with ave 7 gives 82, or 89 when
    // right-aligned.
    int32_t width = (look.Vertical ? size.cy : size.cx) + ave + 5;
    if (look.Right) width += ave;
    widest = std::max(widest, width);
  }
  // A column with no measured cells is left as it is. The return value is the unclamped width.
  if (widest > 0) {
    // A text wider than the widest column gets the widest column.
    TXLSColumn* column = FColumns.Items(ACol);
    column->SetPixelWidth(std::min(widest, column->MaxPixelWidth()));
  }
  return widest;
}

void TXLSWorksheet::AutoWidthCols(int32_t Col1, int32_t Col2) {
  for (int32_t col = std::max(Col1, 0); col <= std::min(Col2, KLastCol); ++col)
    AutoWidthCol(col);
}

bool TXLSWorksheet::AutoHeightRow(int32_t ARow) {
  if (ARow < 0 || ARow > KLastRow) return false;
  TXwDataStyleSheet& styles = FManager->StyleSheet();
  TXLSMeasureCanvas canvas(styles);
  canvas.SelectFont(nullptr);
  int32_t tallest = 0;
  // The row is measured only if the first row the iterator yields is ARow itself; otherwise
  // tallest stays 0.
  FCells->BeginIterateRow(ARow - 1);
  if (FCells->IterateNextRow() && FCells->IterCellRow() == ARow) {
    FCells->BeginIterateCol();
    while (FCells->IterateNextCol()) {
      const TXLSCellItem cell = *FCells->IterCell();
      const TCellLook look = LookOf(styles, cell);
      canvas.SelectFont(look.Font);
      tallest =
          std::max(tallest, CellHeight(canvas, look, look.Vertical ? GetFormatString(cell, nullptr) : u""));
    }
  }
  if (tallest <= 0) return false;
  // A font taller than the tallest row gets the tallest row.
  const int32_t twips = std::min(canvas.PixelsToTwips(tallest), XLS_MAX_ROW_HEIGHT);
  TXLSRow& row = *FRows.Items(ARow);
  // Returns false when the row already has the fitted height, so callers can tell whether anything
  // changed.
  if (row.Height() == twips) return false;
  row.SetFittedHeight(twips);
  return true;
}

bool TXLSWorksheet::AutoHeightRows(int32_t Row1, int32_t Row2) {
  bool set = false;
  for (int32_t row = std::max(Row1, 0); row <= std::min(Row2, KLastRow); ++row)
    set = AutoHeightRow(row) || set;
  return set;
}

void TXLSWorksheet::AutoSizeCell(int32_t ACol, int32_t ARow, bool ASizeCol, bool ASizeRow) {
  TXLSCellItem cell;
  if (!FCells->FindCell(ACol, ARow, cell)) return;
  const TXLSCellType type = TXLSCellMMU::CellType(cell);
  // Empty and blank cells leave both sizes unchanged.
  if (type == TXLSCellType::xctNone || type == TXLSCellType::xctBlank) return;
  TXwDataStyleSheet& styles = FManager->StyleSheet();
  TXLSMeasureCanvas canvas(styles);
  const TCellLook look = LookOf(styles, cell);
  canvas.SelectFont(look.Font);
  const std::u16string text = GetFormatString(cell, nullptr);
  const int32_t leading = canvas.Metrics().InternalLeading;
  if (ASizeCol) {
    const TXLSTextSize size = canvas.TextExtent(text);
    // The padding here is twice the internal leading, not the average character width plus 5 px
    // that AutoWidthCol uses.
    int32_t measure = (look.Vertical ? size.cy : size.cx) + 2 * leading;
    if (look.Right) measure += leading;
    const int32_t zero = canvas.TextExtent(u"0").cx;
    // The width is stored in 1/256 of a "0": 90 px with a "0" 7 px wide gives 90 / 7 * 256 = 3291.
    // A zero measure or "0" width leaves the column unchanged.
    if (measure > 0 && zero > 0)
      FColumns.Items(ACol)->SetWidth(
          std::min(RoundToInt32(double(measure) / zero * 256.0), XLS_MAX_COL_WIDTH));
  }
  if (ASizeRow) {
    const int32_t height = CellHeight(canvas, look, text);
    if (height > 0)
      FRows.Items(ARow)->SetFittedHeight(std::min(canvas.PixelsToTwips(height), XLS_MAX_ROW_HEIGHT));
  }
}

} // namespace tallyra
