// The view of a sheet: its window (WINDOW2), split or frozen panes (PANE)
// and selected areas (SELECTION).

#include "xls/ReaderSettingsRecords.h"

#include "workbook/Worksheet.h"
#include "xls/ByteCursor.h"

#include <algorithm>

namespace tallyra::settings {

namespace {

TXwSheetView& SheetView0(TXwDataWorksheet& ASheet) {
  TXwSheetViews& views = ASheet.SheetViews();
  return views.Count() ? *views.Items(0) : *views.Add();
}

} // namespace

// A sheet has one WINDOW2, with its PLV, SCL, PANE and SELECTION records
// ([MS-XLS] WINDOW), for each window on the workbook (WINDOW1). The model
// keeps the first window of the workbook and of each sheet; the records of
// the others are not read, nor kept: written beside the first window's
// settings they would override them.
void CountSheetWindow(TReaderSettingsContext& ACtx) {
  if (ACtx.WindowSheet != ACtx.Sheet) {
    ACtx.WindowSheet = ACtx.Sheet;
    ACtx.SheetWindows = 0;
  }
  ++ACtx.SheetWindows;
}

bool InLaterWindow(const TReaderSettingsContext& ACtx) {
  return ACtx.Sheet && ACtx.WindowSheet == ACtx.Sheet && ACtx.SheetWindows > 1;
}

// [MS-XLS] 2.4.346 WINDOW2 of a worksheet. Its BIFF8 fields (the zooms) are
// read when the record holds them; older files have none.
void ReadWINDOW2(TReaderSettingsContext& ACtx, TXwDataWorksheet* ASheet, TBytes& ABody) {
  CheckRange(ABody, 0, 10);
  if (!IsBIFF8(ACtx))
    for (size_t i = 10; i < std::min<size_t>(ABody.size(), 18); ++i)
      ABody[i] = 0;
  if (!ASheet) return;
  const uint16_t options = GetWord(ABody, 0);
  TXwSheetView& v = SheetView0(*ASheet);
  SetSingleCellArea(v.TopLeftCell, GetWord(ABody, 4), GetWord(ABody, 2));
  v.ColorId = static_cast<int32_t>(GetLongWord(ABody, 6));
  v.ZoomScalePageLayoutView = ABody.size() >= 12 ? GetWord(ABody, 10) : 0;
  v.ZoomScaleNormal = ABody.size() >= 14 ? GetWord(ABody, 12) : 0;
  v.ShowFormulas = options & 0x0001;
  v.ShowGridLines = options & 0x0002;
  v.ShowRowColHeaders = options & 0x0004;
  v.ShowZeros = options & 0x0010;
  v.DefaultGridColor = options & 0x0020;
  v.RightToLeft = options & 0x0040;
  v.ShowOutlineSymbols = options & 0x0080;
  v.TabSelected = options & 0x0200;
  if (options & 0x0008) v.Pane.State = TXwPaneState::x12psFrozen;
  if (options & 0x0800) ASheet->CustomSheetViews().Add()->View = TXwSheetViewType::x12svtPageBreakPreview;
}

// [MS-XLS] 2.4.247 SCL: the zoom of the view the window shows, which Excel
// opens the sheet with, whatever WINDOW2 caches for that view. An SCL that
// gives no zoom leaves the view's.
void ReadSCL(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  if (const std::optional<int32_t> zoom = SCLZoom(ABody)) {
    TXwSheetView& v = SheetView0(ASheet);
    v.ZoomScale = *zoom;
    v.ZoomScaleGiven = true;
  }
}

// [MS-XLS] 2.4.189 PANE.
void ReadPANE(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, 9);
  TXwPane& pane = SheetView0(ASheet).Pane;
  pane.Excel97 = true;
  pane.ActivePane = EnumOr(ABody[8], TXwPaneEnum::x12pTopLeft, TXwPaneEnum::x12pTopLeft);
  pane.XSplit = GetWord(ABody, 0) / 20.0;
  pane.YSplit = GetWord(ABody, 2) / 20.0;
  SetSingleCellArea(pane.TopLeftCell, GetWord(ABody, 6), GetWord(ABody, 4));
}

// [MS-XLS] 2.4.248 SELECTION.
void ReadSELECTION(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, 9);
  const size_t count = CountedEntries(ABody, 9, GetWord(ABody, 7), 6);
  TXwSelection& sel = *SheetView0(ASheet).Selection.Add();
  sel.Pane = EnumOr(ABody[0], TXwPaneEnum::x12pTopLeft, TXwPaneEnum::x12pTopLeft);
  SetSingleCellArea(sel.ActiveCell, GetWord(ABody, 3), GetWord(ABody, 1));
  sel.ActiveCellId = GetWord(ABody, 5);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 9 + 6 * i;
    TCellArea& area = i == 0 && sel.SQRef.Count() ? *sel.SQRef.Items(0) : *sel.SQRef.Add();
    area.SetSize(ABody[at + 4], GetWord(ABody, at), ABody[at + 5], GetWord(ABody, at + 2));
    area.Normalize();
  }
}

} // namespace tallyra::settings

namespace tallyra {

std::optional<int32_t> SCLZoom(std::span<const uint8_t> ABody) {
  if (ABody.size() < 4) return std::nullopt;
  const auto nscl = static_cast<int16_t>(GetWord(ABody, 0));
  const auto dscl = static_cast<int16_t>(GetWord(ABody, 2));
  if (nscl < 1 || dscl < 1) return std::nullopt;
  const int32_t zoom = (nscl * 200 + dscl) / (2 * dscl); // nscl * 100 / dscl, rounded
  if (zoom < 10 || zoom > 400) return std::nullopt;
  return zoom;
}

} // namespace tallyra
