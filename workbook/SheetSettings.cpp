/*
 * Resets the display and print settings of a sheet to their defaults. The Clear methods of a sheet
 * view and of a custom view cascade into the pane, selections, page breaks, margins, print
 * options, page setup and header/footer that they hold. Page-break lookups are linear scans.
 * SetPrinterSettings copies a given stream into a memory stream that it then owns.
 */
#include "workbook/SheetSettings.h"

#include <algorithm>

namespace tallyra {

void TXwPane::Clear() {
  XSplit = 0;
  YSplit = 0;
  ClearCellArea(TopLeftCell);
  ActivePane = TXwPaneEnum::x12pTopLeft;
  State = TXwPaneState::x12psSplit;
  Excel97 = false;
}

void TXwSelection::Clear() {
  Pane = TXwPaneEnum::x12pTopLeft;
  // The active cell goes back to A1 (row 0, column 0).
  SetSingleCellArea(ActiveCell, 0, 0);
  ActiveCellId = 0;
  // SQRef is emptied and then given the single area at 0,0, so the selected areas match the active
  // cell.
  SQRef.Clear();
  SQRef.Add(0, 0);
}

TXwSheetView::TXwSheetView() { Clear(); }

void TXwSheetView::Clear() {
  WindowProtection = false;
  ShowFormulas = false;
  ShowGridLines = true;
  ShowRowColHeaders = true;
  ShowZeros = true;
  RightToLeft = false;
  TabSelected = false;
  ShowRuler = true;
  ShowOutlineSymbols = true;
  DefaultGridColor = true;
  ShowWhiteSpace = true;
  View = TXwSheetViewType::x12svtNormal;
  ClearCellArea(TopLeftCell);
  ColorId = XwAutomaticColorIndex;
  ZoomScale = 100;
  ZoomScaleGiven = false;
  ZoomScaleNormal = 0;
  ZoomScaleSheetLayoutView = 0;
  ZoomScalePageLayoutView = 0;
  WorkbookViewId = 0;
  // The nested pane, the selection list and the pivot selections are reset along with the view.
  Pane.Clear();
  Selection.Clear();
  PivotSelection.Clear();
}

int32_t TXwPageBreaks::Find(int32_t AId) const {
  // The scan starts at the front, so the earliest duplicate wins: with Ids 5, 5, Find(5) returns
  // 0.
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->Id == AId) return i;
  return -1;
}

int32_t TXwPageBreaks::Hits(int32_t AValue) const {
  int32_t n = 0;
  // Both ends are inclusive: a break with Min 0 and Max 255 counts for AValue 255. A break whose
  // Min exceeds its Max never counts.
  for (const auto& b : FItems)
    if (b->Min <= AValue && AValue <= b->Max) ++n;
  return n;
}

void TXwPageSetup::Clear() {
  PaperSize = 0;
  Scale = 100;
  FirstPageNumber = 1;
  FitToWidth = 1;
  FitToHeight = 1;
  PageOrder = TXwPageOrder::x12poDownThenOver;
  Orientation = TXwOrientation::x12oDefault;
  UsePrinterDefaults = true;
  BlackAndWhite = false;
  Draft = false;
  CellComments = TXwCellComments::x12ccNone;
  UseFirstPageNumber = false;
  Errors = TXwPrintError::x12peDisplayed;
  HorizontalDpi = 600;
  VerticalDpi = 600;
  Copies = 1;
  // Clearing drops any printer settings held.
  FPrinterSettings.reset();
}

void TXwPageSetup::SetPrinterSettings(std::unique_ptr<TStream> AValue) {
  // A null stream removes the settings that were held before.
  if (!AValue) {
    FPrinterSettings.reset();
    return;
  }
  // The copy is only moved in at the end, so a read error thrown midway frees the partial copy and
  // leaves FPrinterSettings as it was. AValue itself is freed when the call returns.
  auto copy = std::make_unique<TMemoryStream>();
  // The size is taken first and the source is rewound, so the copy starts at byte 0 whatever the
  // source's position was.
  const int64_t size = AValue->Size();
  AValue->SetPosition(0);
  // In pieces: the size a stream claims is only believed as far as it
  // really gives bytes.
  uint8_t buffer[65536];
  for (int64_t done = 0; done < size;) {
    // A size of 100000 is copied as 65536 bytes and then 34464 bytes.
    const int64_t n = std::min<int64_t>(size - done, sizeof buffer);
    AValue->ReadBuffer(buffer, n);
    copy->WriteBuffer(buffer, n);
    done += n;
  }
  // The copy is rewound so that readers start at its first byte.
  copy->SetPosition(0);
  FPrinterSettings = std::move(copy);
}

void TXwPageMargins::Clear() {
  // The defaults are 0.7 inch at the sides, 0.75 inch at the top and bottom, and 0.3 inch for the
  // header and footer.
  Left = 0.7;
  Right = 0.7;
  Top = 0.75;
  Bottom = 0.75;
  Header = 0.3;
  Footer = 0.3;
  LeftGiven = false;
  RightGiven = false;
  TopGiven = false;
  BottomGiven = false;
}

void TXwPrintOptions::Clear() {
  HorizontalCentered = false;
  VerticalCentered = false;
  Headings = false;
  GridLines = false;
  GridLinesSet = true;
}

void TXwHeaderFooter::Clear() {
  DifferentOddEven = false;
  DifferentFirst = false;
  ScaleWithDoc = true;
  AlignWithMargins = true;
  OddHeader.clear();
  OddFooter.clear();
  EvenHeader.clear();
  EvenFooter.clear();
  FirstHeader.clear();
  FirstFooter.clear();
}

TXwCustomSheetView::TXwCustomSheetView(TXLSClassFactory& AClassFactory)
    : FAutoFilter(CreateFactoryObjectOr<TXwAutofilter>(AClassFactory, TXLSClassFactoryType::xcftAutofilter,
                                                       nullptr)) {
  // The initializer list has already made the autofilter, which Clear resets as well.
  Clear();
}

void TXwCustomSheetView::Clear() {
  GUID.clear();
  Scale = 100;
  ColorId = XwAutomaticColorIndex;
  ShowPageBreaks = false;
  ShowFormulas = false;
  ShowGridLines = true;
  ShowRowCol = true;
  OutlineSymbols = true;
  ZeroValues = true;
  FitToPage = false;
  PrintArea = false;
  Filter = false;
  ShowAutoFilter = false;
  HiddenRows = false;
  HiddenColumns = false;
  State = TXwSheetState::x12ssVisible;
  FilterUnique = false;
  View = TXwSheetViewType::x12svtNormal;
  ShowRuler = true;
  ClearCellArea(TopLeftCell);
  Pane.Clear();
  Selection.Clear();
  RowBreaks.Clear();
  ColBreaks.Clear();
  PageMargins.Clear();
  PrintOptions.Clear();
  PageSetup.Clear();
  HeaderFooter.Clear();
  FAutoFilter->Clear();
}

} // namespace tallyra
