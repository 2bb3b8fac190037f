#pragma once
// What the worksheet's and the workbook's structure edits share: their option
// sets, the anchor of a drawing shape, and the steps that move a sheet's cells
// and the areas that belong to them (merged areas, hyperlinks) from one place
// to another, within a sheet or between two.
//
// Rectangles are copied as a whole: the source is read completely before
// anything is written, so source and destination may be the same sheet and
// overlap. A copy makes the destination rectangle what the source rectangle
// was: a destination cell whose source place is empty is deleted.

#include "workbook/CellArea.h"
#include "workbook/CellStore.h"
#include "workbook/Types.h"

#include <cstdint>
#include <functional>

namespace tallyra {

class TXwDataStyleSheet;
class TXwHyperlinks;
class TXwMergedCells;
class TBaseCellAreas;

enum class TXLSDeleteOption : uint8_t {
  xdoCellValues,
  xdoFormats,
  xdoComments,
  xdoDataValidations,
  xdoConditionalFormats,
  xdoAutofilters,
  xdoDrawing
};
using TXLSDeleteOptions = EnumSet<TXLSDeleteOption>;
inline constexpr TXLSDeleteOptions XLS_DELETE_ALL{TXLSDeleteOption::xdoCellValues,
                                                  TXLSDeleteOption::xdoFormats,
                                                  TXLSDeleteOption::xdoComments,
                                                  TXLSDeleteOption::xdoDataValidations,
                                                  TXLSDeleteOption::xdoConditionalFormats,
                                                  TXLSDeleteOption::xdoAutofilters,
                                                  TXLSDeleteOption::xdoDrawing};

enum class TCopyCellsOption : uint8_t {
  ccoAdjustCells,
  ccoLockStartRow,
  ccoForceAdjust,
  ccoCopyValues,
  ccoCopyShapes,
  ccoCopyNotes,
  ccoCopyCondFmt,
  ccoCopyValidations,
  ccoCopyMerged
};
using TCopyCellsOptions = EnumSet<TCopyCellsOption>;
// Whole rows and columns are copied and moved with these.
inline constexpr TCopyCellsOptions XLS_COPY_WHOLE{
    TCopyCellsOption::ccoCopyValues,  TCopyCellsOption::ccoCopyShapes,      TCopyCellsOption::ccoCopyNotes,
    TCopyCellsOption::ccoCopyCondFmt, TCopyCellsOption::ccoCopyValidations, TCopyCellsOption::ccoCopyMerged};
// A selection copied between sheets: the whole set and ccoAdjustCells.
inline constexpr TCopyCellsOptions XLS_COPY_SELECTION =
    XLS_COPY_WHOLE | TCopyCellsOptions{TCopyCellsOption::ccoAdjustCells};

// Where a drawing shape lies: its first and last cell and how far into each
// it starts and ends, as a fraction (0 to 1) of the column's width and the
// row's height.
struct TXLSShapeAnchor {
  int32_t Col1 = 0;
  double Col1Offset = 0;
  int32_t Row1 = 0;
  double Row1Offset = 0;
  int32_t Col2 = 0;
  double Col2Offset = 0;
  int32_t Row2 = 0;
  double Row2Offset = 0;
};

// "Range is outside sheet limits": an edit would put cells, merged areas or
// hyperlinks where the workbook has no place for them. Raised before anything
// changes.
[[noreturn]] void RefuseOutsideSheet();

// The bounding rectangle of the cells stored in AArea; Col1 < 0 when none.
TXLSCellArea StoredExtent(TXLSCellMMU& ACells, const TXLSCellArea& AArea);

// Whether the rectangle moved by the deltas stays within columns
// 0..AMaxCol and rows 0..AMaxRow (an unassigned rectangle always does).
bool FitsAfterMove(const TXLSCellArea& AArea, int32_t ADeltaCol, int32_t ADeltaRow, int32_t AMaxCol,
                   int32_t AMaxRow);

// The cells of ASrcArea in ASrc made the cells of the same-sized rectangle at
// (ADestCol, ADestRow) in ADest, a store of the same workbook. With AMove the
// source cells the copy does not land on are deleted. Rows keep their headers
// unless they lose their last cell.
void CopyCellRect(TXLSCellMMU& ASrc, const TXLSCellArea& ASrcArea, TXLSCellMMU& ADest, int32_t ADestCol,
                  int32_t ADestRow, bool AMove);

// The same from a store of another workbook: each cell stored with its value
// and with AMapStyle of its format; formulas keep their tokens and result.
void CopyCellRectFromWorkbook(TXLSCellMMU& ASrc, const TXLSCellArea& ASrcArea, TXLSCellMMU& ADest,
                              int32_t ADestCol, int32_t ADestRow,
                              const std::function<int32_t(int32_t)>& AMapStyle);

// The hyperlink pieces of ASrc inside ARect, moved by the deltas, made
// hyperlinks of ADest (AMove: and cut out of ASrc). With AClearDest the
// links in the destination rectangle go first. Pieces that land outside
// columns 0..AMaxCol or rows 0..AMaxRow are cut there.
void TransferHyperlinks(TXwHyperlinks& ASrc, const TXLSCellArea& ARect, TXwHyperlinks& ADest,
                        int32_t ADeltaCol, int32_t ADeltaRow, bool AMove, bool AClearDest, int32_t AMaxCol,
                        int32_t AMaxRow);
// The extent of the hyperlink pieces inside ARect; Col1 < 0 when none.
TXLSCellArea HyperlinkExtent(const TXwHyperlinks& ALinks, const TXLSCellArea& ARect);

// Rows (AColumns false) or columns inserted (ACount > 0 at AAt) or deleted
// (AAt..AAt - ACount - 1 for ACount < 0): every area's corners follow the
// lines they lay on; an area spanning the inserted lines grows, one whose
// lines are all deleted goes, one that loses some shrinks. What is pushed
// past ALimit is cut there.
void ShiftAreas(TBaseCellAreas& AAreas, bool AColumns, int32_t AAt, int32_t ACount, int32_t ALimit);

} // namespace tallyra
