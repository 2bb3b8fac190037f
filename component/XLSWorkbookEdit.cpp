// Structure edits over the workbook's sheets: the per-sheet forwarders, and
// cells, columns, rows and whole sheets copied or moved from one sheet to
// another, of this workbook or of another one.

#include "component/XLSWorkbook.h"

#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/StyleSheet.h"
#include "workbook/XFEditor.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace tallyra {

namespace {

// The formats of another workbook as formats of this one: found among this
// workbook's formats or added as copies. Every format handed out holds a use
// until the map goes, so a format added but not yet stored is never handed
// out again as a free slot.
class TStyleMap {
public:
  // Holds references only, so both style sheets must outlive the map. With ANoFormat set, every
  // lookup returns 0 and the map neither finds, adds nor uses any format.
  TStyleMap(const TXwDataStyleSheet& ASource, TXwDataStyleSheet& ADest, bool ANoFormat)
      : FSource(ASource), FDest(ADest), FNoFormat(ANoFormat) {}
  // Gives back one use per entry in FMap. Each source index is entered once, however often it was
  // looked up. Example: looking up styles 3, 3 and 7 leaves two entries, so two FreeStyle calls.
  ~TStyleMap() {
    for (const auto& [from, to] : FMap)
      FDest.XFEditor().FreeStyle(to);
  }
  TStyleMap(const TStyleMap&) = delete;
  TStyleMap& operator=(const TStyleMap&) = delete;

  // Maps a source XF index to an XF index of the destination. A repeat lookup returns the cached
  // index without taking another use. An index outside the source's XF list maps to the
  // destination's default XF.
  int32_t operator()(int32_t AStyle) {
    if (FNoFormat) return 0;
    if (const auto it = FMap.find(AStyle); it != FMap.end()) return it->second;
    const TXwXF* source =
        AStyle >= 0 && AStyle < FSource.XFs().Count() ? FSource.XFs().Items(AStyle) : nullptr;
    TXwXF* xf = !source ? FDest.XFs().DefaultXF() : FDest.XFs().Find(*source);
    // A copy is added only when Find has no equal format, so a thousand cells of one format add it
    // once.
    if (!xf) xf = FDest.XFs().CopyAndAdd(*source);
    FDest.XFEditor().UseStyle(xf);
    FMap.emplace(AStyle, xf->Index());
    return xf->Index();
  }

private:
  const TXwDataStyleSheet& FSource;
  TXwDataStyleSheet& FDest;
  bool FNoFormat;
  // Source XF index to destination XF index; each key stands for exactly one use taken in
  // operator().
  std::unordered_map<int32_t, int32_t> FMap;
};

// Both corners shift by the same deltas, with no range check. Example: B2:C3 (1,1,2,2) moved by
// (3,-1) gives E1:F2 (4,0,5,1).
TXLSCellArea Moved(const TXLSCellArea& A, int32_t ADeltaCol, int32_t ADeltaRow) {
  return MakeCellArea(A.Col1 + ADeltaCol, A.Row1 + ADeltaRow, A.Col2 + ADeltaCol, A.Row2 + ADeltaRow);
}

// Columns and rows taken to another sheet carry their cells within the
// source's used area only: outside it the source has no cells, and the
// destination keeps what it holds there. A sheet without cells has no used
// area (its store still answers A1:A1).
std::optional<TXLSCellArea> UsedCellArea(TXLSWorksheet& ASheet) {
  // IsEmpty recalculates the store's dimensions first, so the First/Last values read next are
  // current.
  if (ASheet.IsEmpty()) return std::nullopt;
  return MakeCellArea(ASheet.FirstCol(), ASheet.FirstRow(), ASheet.LastCol(), ASheet.LastRow());
}

// The destination columns take the settings of the source columns.
void CopyColumnSettings(TXLSWorksheet& ASrc, int32_t ACol1, int32_t ACol2, TXLSWorksheet& ADest,
                        int32_t ADestCol, int32_t AMaxColCount) {
  // The runs are taken as a separate list before the destination changes. Then the target span is
  // cleared, the runs are shifted by the column delta and inserted. Example: source columns 2..4
  // to column 10 clears 10..12 and shifts the runs by +8.
  std::unique_ptr<TXwColumns> runs = ASrc.Columns().CopyHitList(ACol1, ACol2);
  // The cleared span stops at XLS_MAXCOL even when the shifted range would run past it.
  ADest.Columns().ClearColumns(ADestCol, std::min(ADestCol + (ACol2 - ACol1), XLS_MAXCOL));
  ADest.Columns().OffsetList(*runs, ADestCol - ACol1);
  ADest.Columns().InsertList(*runs);
  // When the workbook holds fewer columns than XLS_MAXCOL allows, runs shifted past its last
  // column are cleared again.
  if (AMaxColCount <= XLS_MAXCOL) ADest.Columns().ClearColumns(AMaxColCount, XLS_MAXCOL);
}

} // namespace

// --- One sheet ---------------------------------------------------------------------------------

void TXLSWorkbook::ClearColumns(int32_t ASheet, int32_t ACol1, int32_t ACol2) {
  // Each forwarder passes the call unchanged to the worksheet at index ASheet; any limits are that
  // worksheet's.
  Items(ASheet)->ClearColumns(ACol1, ACol2);
}
void TXLSWorkbook::ClearRows(int32_t ASheet, int32_t ARow1, int32_t ARow2) {
  Items(ASheet)->ClearRows(ARow1, ARow2);
}
void TXLSWorkbook::DeleteColumns(int32_t ASheet, int32_t ACol1, int32_t ACol2) {
  Items(ASheet)->DeleteColumns(ACol1, ACol2);
}
void TXLSWorkbook::DeleteRows(int32_t ASheet, int32_t ARow1, int32_t ARow2) {
  Items(ASheet)->DeleteRows(ARow1, ARow2);
}
void TXLSWorkbook::InsertColumns(int32_t ASheet, int32_t ACol, int32_t AColCount) {
  Items(ASheet)->InsertColumns(ACol, AColCount);
}
void TXLSWorkbook::InsertRows(int32_t ASheet, int32_t ARow, int32_t ARowCount) {
  Items(ASheet)->InsertRows(ARow, ARowCount);
}
void TXLSWorkbook::DeleteCells(int32_t ASheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  // This form always deletes with XLS_DELETE_ALL.
  Items(ASheet)->DeleteCells(ACol1, ARow1, ACol2, ARow2, XLS_DELETE_ALL);
}
void TXLSWorkbook::DeleteCells(int32_t ASheet, const TCellArea& AArea) {
  DeleteCells(ASheet, AArea.Col1(), AArea.Row1(), AArea.Col2(), AArea.Row2());
}
void TXLSWorkbook::DeleteCells(int32_t ASheet, const TBaseCellAreas& AAreas) {
  // Areas are deleted one at a time in list order; an empty list does nothing.
  for (const auto& area : AAreas)
    DeleteCells(ASheet, *area);
}

// --- Between sheets of this workbook ----------------------------------------------------------------

void TXLSWorkbook::CopyCells(int32_t ASrcSheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                             int32_t ADestSheet, int32_t ADestCol, int32_t ADestRow,
                             TCopyCellsOptions ACopyOptions, bool) {
  TXLSWorksheet& src = *Items(ASrcSheet);
  TXLSWorksheet& dest = *Items(ADestSheet);
  // Within one sheet the worksheet's own copy is used, which also sees the overlap of source and
  // target.
  if (&src == &dest) {
    src.CopyCells(ACol1, ARow1, ACol2, ARow2, ADestCol, ADestRow, ACopyOptions);
    return;
  }
  // The corners are put in order and clipped to the sheet; an area wholly outside it copies
  // nothing.
  NormalizeCellArea(ACol1, ARow1, ACol2, ARow2);
  if (!IntersectAreaWithSheet(ACol1, ARow1, ACol2, ARow2)) return;
  // Without ccoCopyValues no other option copies anything across sheets.
  if (!ACopyOptions.contains(TCopyCellsOption::ccoCopyValues)) return;
  const TXLSCellArea rect = MakeCellArea(ACol1, ARow1, ACol2, ARow2);
  // The area's stored extent, shifted by the move, must lie within the last column and row
  // indexes. Otherwise RefuseOutsideSheet is called before any cell is written.
  if (!FitsAfterMove(StoredExtent(src.MMUCells(), rect), ADestCol - ACol1, ADestRow - ARow1,
                     MaxColCount() - 1, MaxRowCount() - 1))
    RefuseOutsideSheet();
  CopyCellRect(src.MMUCells(), rect, dest.MMUCells(), ADestCol, ADestRow, false);
}

bool TXLSWorkbook::CopyCells(int32_t ASrcSheet, const TBaseCellAreas& ASrcAreas, int32_t ADestSheet,
                             int32_t ADestCol, int32_t ADestRow, bool ANoFormat) {
  // Only a single area is copied. Several give a warning and false; an empty list gives false
  // without a warning.
  if (ASrcAreas.Count() > 1) {
    FManager->Errors().Warning(u"Copy", XLSERR_MULTIPLE_AREAS);
    return false;
  }
  if (ASrcAreas.Count() == 0) return false;
  const TCellArea& area = *ASrcAreas.Items(0);
  CopyCells(ASrcSheet, area.Col1(), area.Row1(), area.Col2(), area.Row2(), ADestSheet, ADestCol, ADestRow,
            XLS_COPY_SELECTION, ANoFormat);
  return true;
}

void TXLSWorkbook::MoveCells(int32_t ASrcSheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                             int32_t ADestSheet, int32_t ADestCol, int32_t ADestRow,
                             TCopyCellsOptions ACopyOptions) {
  TXLSWorksheet& src = *Items(ASrcSheet);
  // Sheets are compared by index here, where the copies compare the worksheet pointers.
  if (ASrcSheet == ADestSheet) {
    // Deleting the source after a copy onto an overlapping place would take
    // the moved cells with it.
    src.MoveCells(ACol1, ARow1, ACol2, ARow2, ADestCol, ADestRow, ACopyOptions);
    return;
  }
  if (!ACopyOptions.contains(TCopyCellsOption::ccoCopyValues)) return; // nothing is copied, nothing goes
  // The copy runs first while the source cells still exist; as the target is another sheet,
  // deleting the source cannot reach the copied cells.
  CopyCells(ASrcSheet, ACol1, ARow1, ACol2, ARow2, ADestSheet, ADestCol, ADestRow, ACopyOptions);
  src.DeleteCells(ACol1, ARow1, ACol2, ARow2, XLS_DELETE_ALL);
}

void TXLSWorkbook::CopyColumns(int32_t ASrcSheet, int32_t ACol1, int32_t ACol2, int32_t ADestSheet,
                               int32_t ADestCol) {
  TXLSWorksheet& src = *Items(ASrcSheet);
  // Same sheet: the worksheet copies the columns itself; another sheet goes through
  // ColumnsToSheet.
  if (&src == Items(ADestSheet))
    src.CopyColumns(ACol1, ACol2, ADestCol);
  else
    ColumnsToSheet(ASrcSheet, ACol1, ACol2, ADestSheet, ADestCol, false);
}

void TXLSWorkbook::MoveColumns(int32_t ASrcSheet, int32_t ACol1, int32_t ACol2, int32_t ADestSheet,
                               int32_t ADestCol) {
  TXLSWorksheet& src = *Items(ASrcSheet);
  if (&src == Items(ADestSheet))
    src.MoveColumns(ACol1, ACol2, ADestCol);
  else
    ColumnsToSheet(ASrcSheet, ACol1, ACol2, ADestSheet, ADestCol, true);
}

// Copies or moves ACol1..ACol2 to another sheet of this workbook. A reversed range does nothing,
// as it is not put in order. Cells are taken only over the source's used rows and land on the same
// rows. Example: used rows 4..20 and columns 2..3 copy C5:D21 to the same rows at ADestCol.
void TXLSWorkbook::ColumnsToSheet(int32_t ASrcSheet, int32_t ACol1, int32_t ACol2, int32_t ADestSheet,
                                  int32_t ADestCol, bool AMove) {
  if (ACol1 > ACol2) return;
  TXLSWorksheet& src = *Items(ASrcSheet);
  if (const auto used = UsedCellArea(src)) {
    if (AMove)
      MoveCells(ASrcSheet, ACol1, used->Row1, ACol2, used->Row2, ADestSheet, ADestCol, used->Row1,
                XLS_COPY_SELECTION);
    else
      CopyCells(ASrcSheet, ACol1, used->Row1, ACol2, used->Row2, ADestSheet, ADestCol, used->Row1,
                XLS_COPY_SELECTION);
  }
  // Column settings are copied even from a sheet without cells.
  CopyColumnSettings(src, ACol1, ACol2, *Items(ADestSheet), ADestCol, MaxColCount());
  // The source settings are cleared only after CopyColumnSettings has read them.
  if (AMove) src.Columns().ClearColumns(ACol1, ACol2);
}

void TXLSWorkbook::CopyRows(int32_t ASrcSheet, int32_t ARow1, int32_t ARow2, int32_t ADestSheet,
                            int32_t ADestRow) {
  TXLSWorksheet& src = *Items(ASrcSheet);
  if (&src == Items(ADestSheet))
    src.CopyRows(ARow1, ARow2, ADestRow);
  else
    RowsToSheet(ASrcSheet, ARow1, ARow2, ADestSheet, ADestRow, false);
}

void TXLSWorkbook::MoveRows(int32_t ASrcSheet, int32_t ARow1, int32_t ARow2, int32_t ADestSheet,
                            int32_t ADestRow) {
  TXLSWorksheet& src = *Items(ASrcSheet);
  if (&src == Items(ADestSheet))
    src.MoveRows(ARow1, ARow2, ADestRow);
  else
    RowsToSheet(ASrcSheet, ARow1, ARow2, ADestSheet, ADestRow, true);
}

// The row headers are read before the cells go: a row losing its last cell
// loses a header that holds nothing of its own.
void TXLSWorkbook::RowsToSheet(int32_t ASrcSheet, int32_t ARow1, int32_t ARow2, int32_t ADestSheet,
                               int32_t ADestRow, bool AMove) {
  if (ARow1 > ARow2) return;
  TXLSWorksheet& src = *Items(ASrcSheet);
  auto headers = src.MMUCells().RowHeaders(ARow1, ARow2);
  if (const auto used = UsedCellArea(src)) {
    if (AMove)
      MoveCells(ASrcSheet, used->Col1, ARow1, used->Col2, ARow2, ADestSheet, used->Col1, ADestRow,
                XLS_COPY_SELECTION);
    else
      CopyCells(ASrcSheet, used->Col1, ARow1, used->Col2, ARow2, ADestSheet, used->Col1, ADestRow,
                XLS_COPY_SELECTION);
  }
  // Only headers that land within the sheet are kept. Example: MaxRowCount 65536, ADestRow 65530
  // and 10 headers keep 6; a ADestRow at or past the end keeps none.
  headers.resize(
      std::min<size_t>(headers.size(), static_cast<size_t>(std::max(MaxRowCount() - ADestRow, 0))));
  Items(ADestSheet)->MMUCells().SetRowHeaders(ADestRow, headers);
  // A move clears the source headers last, after they were copied.
  if (AMove) src.MMUCells().ClearRowHeaders(ARow1, ARow2);
}

// Copies one sheet's content onto another of this workbook; the same index does nothing. Cells of
// the source's used area go to the same positions, and destination cells outside that area stay.
// The destination's column settings are replaced by all source runs. Row headers are copied from
// row 0 to the source's last row.
void TXLSWorkbook::CopySheet(int32_t ASrcSheet, int32_t ADestSheet) {
  if (ASrcSheet == ADestSheet) return;
  TXLSWorksheet& src = *Items(ASrcSheet);
  TXLSWorksheet& dest = *Items(ADestSheet);
  if (const auto used = UsedCellArea(src))
    CopyCells(ASrcSheet, used->Col1, used->Row1, used->Col2, used->Row2, ADestSheet, used->Col1, used->Row1,
              XLS_COPY_SELECTION);
  dest.Columns().Clear();
  std::unique_ptr<TXwColumns> runs = src.Columns().CopyHitList(0, XLS_MAXCOL);
  dest.Columns().InsertList(*runs);
  const int32_t last = src.MMUCells().LastRow();
  // A negative LastRow means no rows, and the destination's headers are then left as they are.
  if (last >= 0) dest.MMUCells().SetRowHeaders(0, src.MMUCells().RowHeaders(0, last));
}

// --- From another workbook ---------------------------------------------------------------------------

void TXLSWorkbook::CopyCells(TXLSWorkbook& ASrcXLS, int32_t ASrcSheet, int32_t ACol1, int32_t ARow1,
                             int32_t ACol2, int32_t ARow2, int32_t ADestSheet, int32_t ADestCol,
                             int32_t ADestRow, bool ANoFormat) {
  // The same workbook goes through the selection copy. Here every cell is copied with its format
  // mapped, and no copy options are checked.
  if (&ASrcXLS == this) {
    CopyCells(ASrcSheet, ACol1, ARow1, ACol2, ARow2, ADestSheet, ADestCol, ADestRow, XLS_COPY_SELECTION,
              ANoFormat);
    return;
  }
  TXLSWorksheet& src = *ASrcXLS.Items(ASrcSheet);
  TXLSWorksheet& dest = *Items(ADestSheet);
  NormalizeCellArea(ACol1, ARow1, ACol2, ARow2);
  if (!IntersectAreaWithSheet(ACol1, ARow1, ACol2, ARow2)) return;
  const TXLSCellArea rect = MakeCellArea(ACol1, ARow1, ACol2, ARow2);
  const int32_t dc = ADestCol - ACol1, dr = ADestRow - ARow1;
  const int32_t maxCol = MaxColCount() - 1, maxRow = MaxRowCount() - 1;
  if (!FitsAfterMove(StoredExtent(src.MMUCells(), rect), dc, dr, maxCol, maxRow)) RefuseOutsideSheet();
  std::vector<TXLSCellArea> carried;
  // A merged area is carried only when it lies inside the copied area. Each one must fit after the
  // move, or RefuseOutsideSheet is called before anything is written.
  for (const auto& area : src.XwSheet().MergedCells())
    if (area->InArea(ACol1, ARow1, ACol2, ARow2)) {
      if (!FitsAfterMove(area->AsRecArea(), dc, dr, maxCol, maxRow)) RefuseOutsideSheet();
      carried.push_back(area->AsRecArea());
    }

  // The map lives until the function returns, so the formats it added keep their uses while the
  // cells are stored with them.
  TStyleMap map(ASrcXLS.Manager().StyleSheet(), FManager->StyleSheet(), ANoFormat);
  CopyCellRectFromWorkbook(src.MMUCells(), rect, dest.MMUCells(), ADestCol, ADestRow,
                           [&](int32_t AStyle) { return map(AStyle); });
  // Heights are copied only onto rows the destination already has after the cell copy; no row is
  // created here. Rows past the source's last row are not visited.
  for (int32_t r = ARow1; r <= ARow2 && r <= src.MMUCells().LastRow(); ++r) {
    const TXLSMMURowHeaderRef from = src.MMUCells().FindRow(r);
    if (!from) continue;
    if (TXLSMMURowHeaderRef to = dest.MMUCells().FindRow(r + dr)) to.SetHeightOf(from.Value());
  }
  TXwMergedCells& merged = dest.XwSheet().MergedCells();
  const TXLSCellArea destRect = Moved(rect, dc, dr);
  // Destination merges touching the target area are dropped. The loop runs backwards so each
  // Delete leaves the indexes still to visit in place.
  for (int32_t i = merged.Count() - 1; i >= 0; --i)
    if (merged.Items(i)->Intersect(destRect.Col1, destRect.Row1, destRect.Col2, destRect.Row2))
      merged.Delete(i);
  for (const TXLSCellArea& a : carried)
    merged.Add(Moved(a, dc, dr));
}

// Copies one sheet from another workbook: cells with formats, column runs and row headers. Each
// format used is mapped into this workbook's style sheet.
void TXLSWorkbook::CopySheet(TXLSWorkbook& ASrcXLS, int32_t ASrcSheet, int32_t ADestSheet) {
  if (&ASrcXLS == this) {
    CopySheet(ASrcSheet, ADestSheet);
    return;
  }
  TXLSWorksheet& src = *ASrcXLS.Items(ASrcSheet);
  TXLSWorksheet& dest = *Items(ADestSheet);
  if (const auto used = UsedCellArea(src))
    CopyCells(ASrcXLS, ASrcSheet, used->Col1, used->Row1, used->Col2, used->Row2, ADestSheet, used->Col1,
              used->Row1);
  TStyleMap map(ASrcXLS.Manager().StyleSheet(), FManager->StyleSheet(), false);
  // Each column run with its settings and its format as one of ours; every
  // run holds a use of its format.
  dest.Columns().Clear();
  TXwColumns runs;
  for (const auto& run : src.XwSheet().Columns()) {
    // Runs that start past this workbook's last column are skipped, and the rest are cut at it.
    // Example: MaxColCount 256 turns a run 250..300 into 250..255.
    if (!run || run->Min > MaxColCount() - 1) continue;
    auto copy = std::make_unique<TXwColumn>();
    copy->Assign(*run);
    copy->Max = std::min(copy->Max, MaxColCount() - 1);
    // A run without a style is mapped as source style 0.
    TXwXF* xf = FManager->StyleSheet().XFs().Items(map(run->Style ? run->Style->Index() : 0));
    FManager->StyleSheet().XFEditor().UseStyle(xf);
    runs.Add(std::move(copy), xf);
  }
  dest.Columns().InsertList(runs);
  // Headers past this workbook's last row are not copied; a negative result means the source has
  // no rows.
  const int32_t last = std::min(src.MMUCells().LastRow(), MaxRowCount() - 1);
  if (last < 0) return;
  auto headers = src.MMUCells().RowHeaders(0, last);
  for (auto& h : headers)
    if (h) h->Style = static_cast<uint16_t>(map(h->Style));
  dest.MMUCells().SetRowHeaders(0, headers);
}

} // namespace tallyra
