#pragma once
// The rows and the columns of a worksheet as two collections. A row's
// settings live in the header the cell store keeps for every stored row; a
// column's settings live in the sheet model's list of column runs, each run
// covering the columns Min..Max with one width, format, outline level and
// option set. Each collection hands out one shared accessor aimed at the
// index asked for, so a reference is valid only until the next look-up.
//
// Units: row heights in twips (1/20 point), the sheet's default row height
// for a row without one of its own; column widths in 1/256 of the standard
// character, 2340 when not set; a run keeps its width in characters.
//
// Every run holds one use of its format: a run made by splitting or copying
// takes one, a run that goes (deleted, merged into a neighbour, cut away)
// gives one back, and a run whose format is replaced moves its use.
//
// The column list stays sorted by Min with no two runs overlapping; equal
// neighbours that touch are merged after every change, which keeps it short.

#include "component/XLSCell.h"
#include "workbook/CellStore.h"
#include "workbook/StyleSheet.h"
#include "workbook/Worksheet.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tallyra {

// ROW and COLINFO hold an outline level in three bits: 0 to 7, as far as
// grouping goes. A deeper level would be saved as 7, so setting one, or
// grouping past it, raises "<AWhat> grouping level more than 7." ("... less
// than 0." for a negative one); AWhat is "Row" or "Column".
inline constexpr int32_t KMaxOutlineLevel = 7;
void CheckOutlineLevel(const char* AWhat, int32_t AValue);

class TXLSRows;
class TXLSColumns;

// Called with the first and last column of the columns that changed.
using TTwoIntegerEvent = std::function<void(int32_t AValue1, int32_t AValue2)>;

// The default column width in 1/256 character.
inline constexpr int32_t XLS_DEFAULT_COL_WIDTH = 2340;
// The tallest row Excel lets a sheet have, 409.5 points, and the widest
// column, 255 characters: the auto-fit and the format command's row heights
// stop at them.
inline constexpr int32_t XLS_MAX_ROW_HEIGHT = 8190;
inline constexpr int32_t XLS_MAX_COL_WIDTH = 65280;
// What the setters take: what ROW's and COLINFO's fields hold, as other
// writers fill them (LibreOffice writes rows of 10,205 twips, files hold
// columns of 65,535). ROW's height is 15 bits: bit 15 of its word flags a
// row of the default height, as xlrd and LibreOffice read it.
inline constexpr int32_t XLS_ROW_HEIGHT_FIELD_MAX = 0x7FFF;
inline constexpr int32_t XLS_COL_WIDTH_FIELD_MAX = 0xFFFF;
// The height in twips of a row header's word as read: its low 15 bits, or
// ASheetDefault, the sheet's default row height, for a word that holds no
// height of its own: 0x8000, the flag alone (Excel writes it; xlrd, gnumeric
// and LibreOffice show such a row at the default), and 0xFFFF. The word
// itself is kept as read, flag and all.
inline constexpr int32_t RowWordHeight(uint16_t AWord, int32_t ASheetDefault) {
  return AWord == XLS_ROW_DEFAULT_HEIGHT_WORD || AWord == 0xFFFF ? ASheetDefault
                                                                 : AWord & XLS_ROW_HEIGHT_FIELD_MAX;
}
// The height in twips of a row with a header: ASheetDefault for a row
// without a height of its own (one the library made for a cell, a format or
// a state), else RowWordHeight of its word.
inline int32_t RowHeaderHeight(const TXLSMMURowHeaderRef& ARow, int32_t ASheetDefault) {
  return ARow.HasOwnHeight() ? RowWordHeight(ARow.Height(), ASheetDefault) : ASheetDefault;
}
// The same width in characters, and the width of a run made by a setter.
inline constexpr double XLS_DEFAULT_COL_CHARWIDTH = 9.140625;
inline constexpr double XLS_NEW_RUN_CHARWIDTH = 9.0;

// AValue to the nearest whole number, halves to even, held inside the int32
// range; 0 for NaN.
int32_t RoundToInt32(double AValue);

class TXLSRow : public TXLSFormattedObj {
public:
  TXLSRow(TXLSRows& AOwner, TXwDataStyleSheet& AStyles, TXLSCellMMU& ACells);

  int32_t Index() const { return FIndex; }
  TXwXF* Style() const { return FXF; }

  // RowHeaderHeight of the row's header; without a header, the sheet's
  // default row height, at which the save leaves the row.
  int32_t Height() const;
  // 0 to XLS_ROW_HEIGHT_FIELD_MAX twips; any other height raises "Row Height
  // must be from 0 to 32767" and nothing changes. The height the row reads
  // already changes nothing, even a sheet's default past that range (the
  // word keeps its flag, a row without a header stays without one); another
  // becomes the row's own, with the custom-height flag (CustomHeight), into
  // a header made for it when the row has none: a height the caller set,
  // which a spreadsheet program then does not fit to the row's content.
  void SetHeight(int32_t AValue);
  // A height fitted to the row's content (the auto-fit): the row's own
  // height as SetHeight takes it, without the custom-height flag, which
  // stays as it was.
  void SetFittedHeight(int32_t AValue);
  double HeightPt() const;
  // Points rounded to whole twips, which must lie in the same range ("Row
  // HeightPt must be from 0 to 1638.35"); NaN and the infinities are refused
  // alike.
  void SetHeightPt(double AValue);
  // Never more than MaxPixelHeight: the count a row within half a pixel of
  // the tallest rounds to is one its setter takes.
  int32_t PixelHeight() const;
  // Pixels of the screen, 0 up to MaxPixelHeight ("Row PixelHeight must be
  // from 0 to 2184" at 96 pixels an inch); the count the row reads already
  // changes nothing. Nothing happens without a resolution.
  void SetPixelHeight(int32_t AValue);
  // The most pixels whose twips stay within XLS_ROW_HEIGHT_FIELD_MAX.
  int32_t MaxPixelHeight() const;
  bool Hidden() const;
  void SetHidden(bool AValue);
  int32_t OutlineLevel() const;
  // 0 to 7, as the file holds it; a level past 7 raises "Row grouping level
  // more than 7." (a negative one "... less than 0.") and nothing changes.
  void SetOutlineLevel(int32_t AValue);
  bool CollapsedOutline() const;
  void SetCollapsedOutline(bool AValue);
  bool CustomHeight() const;

protected:
  // A row with a header has its format replaced in place (height, options
  // and outline level stay); a row without one gets a header with it.
  void ApplyXF() override;

private:
  friend class TXLSRows;
  void Aim(int32_t ARow);
  // Looked up each time: any change of the store may move the header.
  TXLSMMURowHeaderRef RowItem() const { return FCells.FindRow(FIndex); }
  // The row's header, made (format 0) when it has none.
  TXLSMMURowHeaderRef MakeRowItem();
  void SetOption(TXLSRowOption AOption, bool AValue);
  bool HasOption(TXLSRowOption AOption) const;
  void SetOwnHeight(int32_t AValue, bool ACustom);

  TXLSRows& FOwner;
  TXLSCellMMU& FCells;
  int32_t FIndex = 0;
};

class TXLSRows {
public:
  TXLSRows(TXwDataWorksheet& ASheet, TXwDataStyleSheet& AStyles);

  // The shared row aimed at AIndex; never none.
  TXLSRow* Items(int32_t AIndex);
  TXLSRow* GetItems(int32_t AIndex) { return Items(AIndex); }
  void Clear() {}
  // Collapses or expands the group whose summary row is ARow (summary rows
  // lie below their details); nothing unless the row above is grouped.
  void ToggleGrouped(int32_t ARow);
  // Hides the rows of outline level ALevel and deeper, shows the others and
  // marks the summary rows collapsed as their details are hidden.
  void ToggleGroupedAll(int32_t ALevel);

  TXLSCellMMU& Cells() const { return FCells; }
  TXwDataStyleSheet& Styles() const { return FStyles; }
  // The height of a row without one of its own, in twips.
  int32_t DefaultHeight() const { return FSheet.SheetFormatPr().RowHeightTwips(); }

private:
  TXwDataStyleSheet& FStyles;
  TXwDataWorksheet& FSheet;
  TXLSCellMMU& FCells;
  std::unique_ptr<TXLSRow> FTheRow;
};

class TXLSColumn : public TXLSFormattedObj {
public:
  TXLSColumn(TXLSColumns& AOwner, TXwDataStyleSheet& AStyles);

  int32_t Index() const { return FColIndex; }
  TXwXF* Style() const { return FXF; }
  // The run the column lies in; none when it has no settings of its own.
  TXwColumn* Col() const { return FCol; }

  int32_t Width() const;
  // 0 to XLS_COL_WIDTH_FIELD_MAX (1/256 character); any other width raises
  // "Column Width must be from 0 to 65535" and nothing changes.
  void SetWidth(int32_t AValue);
  double CharWidth() const;
  // 0 to 65535/256 characters in whole 256ths, as the file holds it: 10.3
  // is refused rather than saved as 10.30078 ("Column CharWidth ...").
  void SetCharWidth(double AValue);
  // Never more than MaxPixelWidth, so that the count a column of the
  // widest widths reads is one its setter takes.
  int32_t PixelWidth() const;
  // Whole characters of the standard font: 64 pixels at 7 pixels a
  // character give 8 characters (2048), not 8.43; the few pixels that give
  // less than none give 0. 0 to MaxPixelWidth pixels; any other count
  // raises "Column PixelWidth must be from 0 to <MaxPixelWidth>".
  void SetPixelWidth(int32_t AValue);
  // The most pixels whose whole characters stay within
  // XLS_COL_WIDTH_FIELD_MAX at the standard font's width (1793 at 7 pixels
  // a character: 255 characters).
  int32_t MaxPixelWidth() const;
  bool Hidden() const;
  void SetHidden(bool AValue);
  int32_t OutlineLevel() const;
  // 0 to 7, as for a row ("Column grouping level more than 7.").
  void SetOutlineLevel(int32_t AValue);
  bool CollapsedOutline() const;
  void SetCollapsedOutline(bool AValue);

protected:
  void ApplyXF() override;

private:
  friend class TXLSColumns;
  void Aim(int32_t ACol);
  // The run the column's own value is written to: none when AIsDefault
  // (nothing to write on a column without a run), else the column's run,
  // made when missing and split out of a wider run when ASame is false.
  TXwColumn* RunToWrite(bool AIsDefault, bool ASame);
  // After a write to FCol: sort and merge (unless ASkipMerge), the event.
  void Written(bool ASkipMerge, bool AEvent);
  void SetOption(TXwColumnOption AOption, bool AValue);

  TXLSColumns& FOwner;
  int32_t FColIndex = 0;
  TXwColumn* FCol = nullptr;
};

class TXLSColumns {
public:
  TXLSColumns(TXwColumns& AColumns, TXwDataStyleSheet& AStyles);
  ~TXLSColumns();
  TXLSColumns(const TXLSColumns&) = delete;
  TXLSColumns& operator=(const TXLSColumns&) = delete;

  // The shared column aimed at AIndex; never none.
  TXLSColumn* Items(int32_t AIndex);
  TXLSColumn* GetItems(int32_t AIndex) { return Items(AIndex); }
  int32_t GetColWidth(int32_t ACol) { return Items(ACol)->Width(); }
  int32_t GetColWidthPixels(int32_t ACol) { return Items(ACol)->PixelWidth(); }
  // Width AValue (1/256 character) for the columns ACol1..ACol2; a width
  // outside 0..XLS_COL_WIDTH_FIELD_MAX raises "ColWidth must be from 0 to
  // 65535" and nothing changes.
  void SetColWidth(int32_t ACol1, int32_t ACol2, int32_t AValue);

  // For a format command over whole columns: the runs of ACol1..ACol2 cut
  // out, with the gaps between them filled by runs of AStyle (taking uses);
  // EndSetStyle puts them back.
  std::unique_ptr<TXwColumns> BeginSetStyle(int32_t ACol1, int32_t ACol2, TXwXF* AStyle);
  void EndSetStyle(std::unique_ptr<TXwColumns> AList);
  // The parts of the runs inside ACol1..ACol2, cut out of the list (the
  // result owns them, with their uses) or copied (each copy takes a use).
  std::unique_ptr<TXwColumns> CutHitList(int32_t ACol1, int32_t ACol2);
  std::unique_ptr<TXwColumns> CopyHitList(int32_t ACol1, int32_t ACol2);
  // Moves the runs by AOffset columns; what leaves the sheet is dropped,
  // what reaches past its edge is cut there.
  void OffsetList(TXwColumns& AList, int32_t AOffset);
  // The runs of AList join the list (AList is left empty).
  void InsertList(TXwColumns& AList);
  // Gives back the uses of the runs of AList and empties it.
  void FreeList(TXwColumns& AList);

  void ClearColumns(int32_t ACol1, int32_t ACol2);
  void DeleteColumns(int32_t ACol1, int32_t ACol2);
  void CopyColumns(int32_t ACol1, int32_t ACol2, int32_t ADestCol);
  void MoveColumns(int32_t ACol1, int32_t ACol2, int32_t ADestCol);
  void InsertColumns(int32_t ACol, int32_t AColCount);
  void InsertColumnsKeepFmt(int32_t ACol, int32_t AColCount);
  // As the rows' toggles, the summary column lying right of its details.
  void ToggleGrouped(int32_t ACol);
  void ToggleGroupedAll(int32_t ALevel);
  // Empties the run list, giving back the runs' uses.
  void Clear();
  void AddIfNone(int32_t, int32_t) {}

  const TTwoIntegerEvent& OnColWidthChange() const { return FChangeEvent; }
  void SetOnColWidthChange(TTwoIntegerEvent AEvent) { FChangeEvent = std::move(AEvent); }

  TXwColumns& Cols() const { return FCols; }
  TXwDataStyleSheet& Styles() const { return FStyles; }

private:
  friend class TXLSColumn;
  // "Invalid columns" unless 0 <= ACol1 <= ACol2 <= 16383.
  static void CheckCols(int32_t ACol1, int32_t ACol2);
  // The position of the run holding ACol, -1 when none.
  int32_t FindRun(int32_t ACol) const;
  // A run of ACol1..ACol2 with AStyle (format 0 when none) taking a use.
  std::unique_ptr<TXwColumn> NewRun(int32_t ACol1, int32_t ACol2, TXwXF* AStyle, double AWidth);
  // A copy of ARun taking a use of its format.
  std::unique_ptr<TXwColumn> CopyRun(const TXwColumn& ARun);
  void UseRun(const TXwColumn& ARun);
  void ReleaseRun(const TXwColumn& ARun);
  // Splits ACol out of the run at AIndex; returns the run of ACol alone.
  TXwColumn* SplitOut(int32_t AIndex, int32_t ACol);
  // Sorts by Min and merges equal runs that touch.
  void SortAndMerge();
  // Cuts the parts inside ACol1..ACol2 out of the list (ACopy: copies them).
  std::unique_ptr<TXwColumns> HitList(int32_t ACol1, int32_t ACol2, bool ACopy);
  // Runs of the default width and AStyle for the columns of ACol1..ACol2
  // that no run of AList (sorted) covers.
  void FillGaps(TXwColumns& AList, int32_t ACol1, int32_t ACol2, TXwXF* AStyle);
  void Changed(int32_t ACol1, int32_t ACol2) const;

  TXwColumns& FCols;
  TXwDataStyleSheet& FStyles;
  std::unique_ptr<TXLSColumn> FTheColumn;
  TTwoIntegerEvent FChangeEvent;
};

} // namespace tallyra
