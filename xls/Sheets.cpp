/*
 * Keeps the BIFF-side state of a workbook's sheets: TSheets owns each TSheet and a count of the
 * upper-cased names of listed sheets, and TBasicSheet::SetName checks and updates that count
 * through its collection. A sheet's typed properties (options, zoom, scroll position, workspace
 * options, column width) are read from and written back to its stored WINDOW2, WSBOOL, DEFCOLWIDTH
 * and DIMENSIONS records. The used area is kept in FDimension: AfterFileRead fills it from
 * DIMENSIONS, and each SetFirst/Last setter writes it back. TSelectedAreas holds the selection's
 * rectangles and active cell, and CellInAreas classifies a cell against them.
 */
#include "xls/Sheets.h"

#include "workbook/Exception.h"
#include "workbook/References.h"
#include "workbook/TextCase.h"
#include "xls/BIFF5.h"
#include "xls/BIFFUtils.h"
#include "xls/Names.h"

#include <algorithm>

namespace tallyra {

namespace {

// Only SetRightToLeft sets this bit. The option base does not contain it, so SetOptions, which
// rebuilds the whole word, clears it.
constexpr uint16_t WINDOW2_RIGHT_TO_LEFT = 0x0040;
// What a fresh option word holds besides the chosen options: default header
// colour, outline symbols, page-break preview saved ([MS-XLS] 2.4.346).
constexpr uint16_t WINDOW2_OPTIONS_BASE = 0x04A0;

// Entry i is the bit of enum value i: soShowFormulas is 0x0001 and soShowZeros is 0x0010.
constexpr uint16_t KSheetOptionBits[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010};
// The entries follow the order of TWorkspaceOption, so woFitToPage (value 4) maps to 0x0100.
constexpr uint16_t KWorkspaceOptionBits[] = {0x0001, 0x0020, 0x0040, 0x0080, 0x0100, 0x0400};

// Maps bit i of the table to enum value i. For example, WSBOOL 0x0041 yields woShowAutoBreaks and
// woRowSumsBelow. Bits that are not in the table are ignored.
template <class E, size_t N> EnumSet<E> SetFromBits(uint16_t AWord, const uint16_t (&ABits)[N]) {
  EnumSet<E> set;
  for (size_t i = 0; i < N; ++i)
    if (AWord & ABits[i]) set.include(static_cast<E>(i));
  return set;
}

template <class E, size_t N> uint16_t BitsFromSet(EnumSet<E> ASet, const uint16_t (&ABits)[N]) {
  uint16_t word = 0;
  for (size_t i = 0; i < N; ++i)
    if (ASet.contains(static_cast<E>(i))) word |= ABits[i];
  return word;
}

// For the workspace table this gives 0x05E1. SetWorkspaceOptions masks it out so that the other
// WSBOOL bits survive.
uint16_t AllBits(std::span<const uint16_t> ABits) {
  uint16_t word = 0;
  for (uint16_t b : ABits)
    word |= b;
  return word;
}

// Takes an int64_t so that callers can add 1 to an int32_t, or pass a record's unsigned field,
// without overflow before clamping.
int32_t Clamp(int64_t AValue, int32_t ALow, int32_t AHigh) {
  return static_cast<int32_t>(std::clamp<int64_t>(AValue, ALow, AHigh));
}

} // namespace

// ---------------------------------------------------------------------------
// TPane, TSelectedArea, TSelectedAreas

void TPane::Clear() {
  PaneType = TPaneType::ptNone;
  SplitColX = SplitRowY = LeftCol = TopRow = 0;
  // Pane 3 is the default active pane. SetActivePane accepts only 0 to 3.
  FActivePane = 3;
  FSelections.Clear();
}

void TPane::SetActivePane(uint8_t AValue) {
  if (AValue >= 4) throw Exception("Value out of range");
  FActivePane = AValue;
}

void TSelectedArea::SetArea(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2) {
  Col1 = AC1;
  Row1 = AR1;
  Col2 = AC2;
  Row2 = AR2;
}

// Uses min and max, so an area whose corners are given in either order still hits correctly
// without Normalize.
bool TSelectedArea::Hit(int32_t ACol, int32_t ARow) const {
  return ACol >= std::min(Col1, Col2) && ACol <= std::max(Col1, Col2) && ARow >= std::min(Row1, Row2) &&
         ARow <= std::max(Row1, Row2);
}

void TSelectedArea::Normalize() {
  if (Col1 > Col2) std::swap(Col1, Col2);
  if (Row1 > Row2) std::swap(Row1, Row2);
}

// Takes the smaller first and the larger last corner, so the area grows to cover both. For
// example, (2,2)-(4,4) with (0,3)-(3,5) becomes (0,2)-(4,5).
void TSelectedArea::Intersect(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2) {
  Col1 = std::min(Col1, AC1);
  Row1 = std::min(Row1, AR1);
  Col2 = std::max(Col2, AC2);
  Row2 = std::max(Row2, AR2);
}

TSelectedArea& TSelectedAreas::Items(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

void TSelectedAreas::Init(int32_t ACol, int32_t ARow) { Init(ACol, ARow, ACol, ARow, ACol, ARow); }

// Appends the area and does not remove earlier areas. Callers that want a fresh selection call
// Clear first.
void TSelectedAreas::Init(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2, int32_t AActC, int32_t AActR) {
  Add().SetArea(AC1, AR1, AC2, AR2);
  ActiveCol = AActC;
  ActiveRow = AActR;
}

TSelectedArea& TSelectedAreas::Add() { return FItems.emplace_back(); }

TSelectedArea& TSelectedAreas::Add(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2) {
  TSelectedArea& area = Add();
  area.SetArea(AC1, AR1, AC2, AR2);
  ActiveCol = AC1;
  ActiveRow = AR1;
  return area;
}

void TSelectedAreas::Move(int32_t ACol, int32_t ARow) {
  // Guarantees one element before the resize, so Move also works on an empty list.
  if (FItems.empty()) FItems.emplace_back();
  FItems.resize(1);
  FItems[0].SetArea(ACol, ARow, ACol, ARow);
  ActiveCol = ACol;
  ActiveRow = ARow;
}

// For example, with area (0,0)-(2,2) and active cell (0,0), cell (1,1) lies off all four edges and
// returns sahInside with no edges. Cell (0,1) lies off the top, right and bottom edges, giving
// sahEdge with AEdgeHit {sehLeft}.
int32_t TSelectedAreas::CellInAreas(int32_t ACol, int32_t ARow, TSelectedEdgeHits& AEdgeHit,
                                    TSelectedAreaHit& AAreaHit) const {
  const bool active = ACol == ActiveCol && ARow == ActiveRow;
  AAreaHit = active ? TSelectedAreaHit::sahActiveCell : TSelectedAreaHit::sahNo;
  TSelectedEdgeHits notOn;
  int32_t index = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    index = i;
    const TSelectedArea& a = FItems[static_cast<size_t>(i)];
    if (!a.Hit(ACol, ARow)) continue;
    if (!active) AAreaHit = TSelectedAreaHit::sahEdge;
    TSelectedEdgeHits off;
    if (ACol != std::min(a.Col1, a.Col2)) off.include(TSelectedEdgeHit::sehLeft);
    if (ARow != std::min(a.Row1, a.Row2)) off.include(TSelectedEdgeHit::sehTop);
    if (ACol != std::max(a.Col1, a.Col2)) off.include(TSelectedEdgeHit::sehRight);
    if (ARow != std::max(a.Row1, a.Row2)) off.include(TSelectedEdgeHit::sehBottom);
    // Collects the edges that the cell lies off in any holding area. Only edges it lies on in
    // every holding area remain in AEdgeHit.
    notOn = notOn | off;
    // The active cell is never reported as inside. It keeps sahActiveCell and goes on to report
    // its edges.
    if (off == TSelectedEdgeHits::fromBits(0xF) && !active) {
      AAreaHit = TSelectedAreaHit::sahInside;
      AEdgeHit = {};
      return i;
    }
  }
  // When no area holds the cell, notOn stays empty, so all four edges are returned.
  AEdgeHit = TSelectedEdgeHits::fromBits(0xF) - notOn;
  return index;
}

// ---------------------------------------------------------------------------
// TBasicSheet, TSheet

void TBasicSheet::SetName(std::u16string_view AValue) {
  // The sheet's own name is counted in the collection's names. Without this early return, renaming
  // a sheet to its own name, or changing only its case, would raise.
  if (SameText(AValue, FName)) return;
  // This sheet's own name is another: any sheet of the list with the name is
  // another sheet.
  if (FCollection->NameTaken(AValue))
    throw Exception(u"Sheet name \"" + std::u16string(AValue) + u"\" allready exists");
  // An unlisted sheet is not yet counted. TSheets::Add(AType, AName) names it before Listed counts
  // the final name, so the name is counted once.
  if (FListed) FCollection->NameChanged(FName, AValue);
  FName = AValue;
}

TSheet::TSheet(TSheets& ACollection, int32_t AID, TWorksheetType AType)
    : TBasicSheet(ACollection), FWorksheetType(AType) {
  FID = AID;
  FRecords.SetDefaultData();
  // For example, ID 2 yields "Sheet3". This default is not checked against the list's names.
  FName = u"Sheet" + Utf8ToUtf16(std::to_string(AID + 1));
}

void TSheet::ClearData() {
  FTabColor = TXwIndexColor::xcAutomatic;
  // A cleared sheet allows all 15 protection actions, as a new sheet does.
  FSheetProtections = AllSheetProtections();
  FRecords.Clear();
  FHasDefaultRecords = false;
  for (TBaseRecordStorage* list :
       {&FValidations, &FDrawingObjects, &FControlObjects, &FCharts, &FEscherDrawing, &FConditionalFormats,
        &FAutofilters, &FCachedMSORecs, &FKeptSubstream})
    list->Clear();
  FKeptModelRecords.reset();
  FProtectionOptionsRead.reset();
  FMergedCells.clear();
  FPane.Clear();
  FSelectedAreas.Clear();
  FVisibleAreas.clear();
  FDimension = {0, 0, 0, 0};
}

// Copies only these settings. The name, records, pane, selection and drawing storages stay.
// Options go through SetOptions, so the source's right-to-left bit is not carried over.
void TSheet::Assign(const TBasicSheet& ASource) {
  const auto* src = dynamic_cast<const TSheet*>(&ASource);
  if (!src) throw Exception("Object is not TSheet");
  SetDefaultColWidth(src->DefaultColWidth());
  SetOptions(src->Options());
  SetWorkspaceOptions(src->WorkspaceOptions());
  FSheetProtections = src->FSheetProtections;
  SetZoom(src->Zoom());
  SetZoomPreview(src->ZoomPreview());
  FRecalcFormulas = src->FRecalcFormulas;
  FHidden = src->FHidden;
  FMergedCells = src->FMergedCells;
}

void TSheet::AfterFileRead() {
  const TBIFF5* owner = FCollection->Owner();
  // Only files older than Excel 2007 take the used area from the stored DIMENSIONS record.
  if (owner && owner->Version() >= TExcelVersion::xvExcel2007) return;
  // The record comes from the file: its values are kept within the sheet.
  const TRecDIMENSIONS8 d = FRecords.DIMENSIONS();
  FDimension.Row1 = Clamp(d.FirstRow, 0, BIFF8_MAXROWS - 1);
  FDimension.Col1 = Clamp(d.FirstCol, 0, BIFF8_MAXCOLS - 1);
  // DIMENSIONS stores one past the last row. For example, LastRow 10 gives Row2 9. LastRow 0 gives
  // 0, so an empty record reads as the single cell A1.
  FDimension.Row2 = d.LastRow < 1 ? 0 : Clamp(int64_t{d.LastRow} - 1, 0, BIFF8_MAXROWS - 1);
  FDimension.Col2 = d.LastCol == 0 ? 0 : Clamp(int64_t{d.LastCol} - 1, 0, BIFF8_MAXCOLS - 1);
}

void TSheet::NameIndexChanged(int32_t, int32_t) {
  // The drawing's controls that refer to names are kept as raw records here,
  // so their name indexes stay as they are.
}

TSheetOptions TSheet::Options() const {
  return SetFromBits<TSheetOption>(Window2().Options, KSheetOptionBits);
}

void TSheet::SetOptions(TSheetOptions AValue) {
  // Every option bit outside the chosen ones is replaced by the fixed base, including the
  // right-to-left and other bits read from the file.
  EditWindow2(
      [&](TRecWINDOW2_8& w) { w.Options = WINDOW2_OPTIONS_BASE | BitsFromSet(AValue, KSheetOptionBits); });
}

void TSheet::SetRightToLeft(bool AValue) {
  EditWindow2([&](TRecWINDOW2_8& w) {
    w.Options = AValue ? (w.Options | WINDOW2_RIGHT_TO_LEFT) : (w.Options & ~WINDOW2_RIGHT_TO_LEFT);
  });
}

uint16_t TSheet::Zoom() const { return Window2().Zoom; }

void TSheet::SetZoom(uint16_t AValue) {
  EditWindow2([&](TRecWINDOW2_8& w) { w.Zoom = AValue; });
}

uint16_t TSheet::ZoomPreview() const { return Window2().ZoomPreview; }

void TSheet::SetZoomPreview(uint16_t AValue) {
  EditWindow2([&](TRecWINDOW2_8& w) { w.ZoomPreview = AValue; });
}

int32_t TSheet::LeftCol() const { return Window2().LeftCol; }

void TSheet::SetLeftCol(int32_t AValue) {
  // Out-of-range values are ignored silently, with no exception, because the record field cannot
  // hold them.
  if (AValue < 0 || AValue > BIFF8_MAXCOLS - 1) return;
  EditWindow2([&](TRecWINDOW2_8& w) { w.LeftCol = static_cast<uint16_t>(AValue); });
}

int32_t TSheet::TopRow() const { return Window2().TopRow; }

void TSheet::SetTopRow(int32_t AValue) {
  if (AValue < 0 || AValue > BIFF8_MAXROWS - 1) return;
  EditWindow2([&](TRecWINDOW2_8& w) { w.TopRow = static_cast<uint16_t>(AValue); });
}

TWorkspaceOptions TSheet::WorkspaceOptions() const {
  return SetFromBits<TWorkspaceOption>(FRecords.WSBOOL(), KWorkspaceOptionBits);
}

void TSheet::SetWorkspaceOptions(TWorkspaceOptions AValue) {
  // Keeps every WSBOOL bit that no workspace option owns.
  const uint16_t others = FRecords.WSBOOL() & ~AllBits(KWorkspaceOptionBits);
  FRecords.SetWSBOOL(others | BitsFromSet(AValue, KWorkspaceOptionBits));
}

uint16_t TSheet::DefaultColWidth() const { return FRecords.DEFCOLWIDTH(); }

void TSheet::SetDefaultColWidth(uint16_t AValue) { FRecords.SetDEFCOLWIDTH(AValue); }

// Each setter rewrites DIMENSIONS at once, so setting four bounds writes the record four times.
void TSheet::SetFirstCol(int32_t AValue) {
  FDimension.Col1 = AValue;
  WriteDimensions();
}

void TSheet::SetFirstRow(int32_t AValue) {
  FDimension.Row1 = AValue;
  WriteDimensions();
}

void TSheet::SetLastCol(int32_t AValue) {
  FDimension.Col2 = AValue;
  WriteDimensions();
}

void TSheet::SetLastRow(int32_t AValue) {
  FDimension.Row2 = AValue;
  WriteDimensions();
}

void TSheet::WriteDimensions() {
  // rwMac and colMac are one past the last row and column.
  TRecDIMENSIONS8 d = FRecords.DIMENSIONS();
  d.FirstRow = static_cast<uint32_t>(Clamp(FDimension.Row1, 0, BIFF8_MAXROWS - 1));
  d.FirstCol = static_cast<uint16_t>(Clamp(FDimension.Col1, 0, BIFF8_MAXCOLS - 1));
  // When the first row is at or beyond the last BIFF8 row, LastRow is pinned to that row's value.
  // Otherwise Row2 9 is written as 10, and Row2 -1 is written as 0.
  d.LastRow = FDimension.Row1 > BIFF8_MAXROWS - 2
                  ? BIFF8_MAXROWS - 1
                  : static_cast<uint32_t>(Clamp(int64_t{FDimension.Row2} + 1, 0, BIFF8_MAXROWS));
  d.LastCol = FDimension.Col1 > BIFF8_MAXCOLS - 2
                  ? BIFF8_MAXCOLS - 1
                  : static_cast<uint16_t>(Clamp(int64_t{FDimension.Col2} + 1, 0, BIFF8_MAXCOLS));
  FRecords.SetDIMENSIONS(d);
}

// ---------------------------------------------------------------------------
// TSheets

TSheets::TSheets(TBIFF5* AOwner, TFormulaHandler* AFormulaHandler, TXwManager* AManager)
    : FOwner(AOwner), FFormulaHandler(AFormulaHandler), FManager(AManager) {}

// FNextID is never reset, not even by ClearAll, so IDs are never reused within one TSheets.
std::unique_ptr<TSheet> TSheets::NewSheet(TWorksheetType AType) {
  return std::make_unique<TSheet>(*this, FNextID++, AType);
}

TSheet& TSheets::Listed(TSheet& ASheet) {
  ASheet.FListed = true;
  // The map counts duplicates, so that Unlist and NameChanged can decrement a name without
  // removing a name that another sheet still holds.
  ++FNames[UpperCaseText(ASheet.Name())];
  return ASheet;
}

void TSheets::Unlist(const TBasicSheet& ASheet) {
  const auto it = FNames.find(UpperCaseText(ASheet.Name()));
  if (it != FNames.end() && --it->second == 0) FNames.erase(it);
}

bool TSheets::NameTaken(std::u16string_view AName) const { return FNames.contains(UpperCaseText(AName)); }

void TSheets::NameChanged(std::u16string_view AOld, std::u16string_view ANew) {
  const auto it = FNames.find(UpperCaseText(AOld));
  if (it != FNames.end() && --it->second == 0) FNames.erase(it);
  ++FNames[UpperCaseText(ANew)];
}

TSheet& TSheets::Add(TWorksheetType AType) { return Listed(*FItems.Add(NewSheet(AType))); }

TSheet& TSheets::Add(TWorksheetType AType, std::u16string_view AName) {
  auto sheet = NewSheet(AType);
  sheet->SetName(AName);
  return Listed(*FItems.Add(std::move(sheet)));
}

TSheet& TSheets::Insert(int32_t AIndex) {
  // AIndex may equal Count(), which appends.
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  TSheet& sheet = Listed(*FItems.Insert(AIndex, NewSheet(TWorksheetType::wtSheet)));
  if (FFormulaHandler) FFormulaHandler->InsertSheet(AIndex);
  if (FOwner) FOwner->SheetCharts().SheetInserted(AIndex);
  return sheet;
}

void TSheets::Delete(int32_t AIndex, bool AAddSheet) {
  // Unlists only a valid index, before FItems.Delete is given AIndex.
  if (AIndex >= 0 && AIndex < Count()) Unlist(GetSheet(AIndex));
  FItems.Delete(AIndex);
  if (FOwner) FOwner->SheetCharts().SheetDeleted(AIndex);
  // When a replacement sheet is added, the formula handler is not told of the deletion.
  if (Count() == 0 && AAddSheet)
    Add(TWorksheetType::wtSheet);
  else if (FFormulaHandler)
    FFormulaHandler->DeleteSheet(AIndex);
}

void TSheets::ClearAll() {
  // Each sheet's data is cleared before the list drops the sheets. The name counts go with them.
  for (const auto& sheet : FItems)
    sheet->ClearData();
  FItems.Clear();
  FNames.clear();
}

void TSheets::Clear() {
  ClearAll();
  Add(TWorksheetType::wtSheet);
}

TSheet* TSheets::SheetByName(std::u16string_view AName) const {
  // Walks the list and compares names case-insensitively, so the first match wins.
  for (const auto& sheet : FItems)
    if (SameText(sheet->Name(), AName)) return sheet.get();
  return nullptr;
}

bool TSheets::SplitSheetCellRef(std::u16string_view ARef, int32_t& ASheetIndex, int32_t& ACol1,
                                int32_t& ARow1, int32_t& ACol2, int32_t& ARow2) const {
  std::u16string_view cells = ARef;
  ASheetIndex = -1;
  // The text before the first '!' is taken whole as the sheet name. For example, "Data!B3:C4"
  // looks up "Data" and parses "B3:C4".
  if (const size_t bang = ARef.find(u'!'); bang != std::u16string_view::npos) {
    const TSheet* sheet = SheetByName(ARef.substr(0, bang));
    // ASheetIndex is already -1 when an unknown sheet returns false.
    if (!sheet) return false;
    ASheetIndex = sheet->Index();
    cells = ARef.substr(bang + 1);
  }
  const size_t colon = cells.find(u':');
  // A colon in the first position is handled as no colon, so the whole text is parsed as a single
  // cell.
  if (colon == std::u16string_view::npos || colon < 1) {
    if (!TryParseCellRefText(cells, ACol1, ARow1)) return false;
    ACol2 = ACol1;
    ARow2 = ARow1;
    return true;
  }
  return ParseAreaRefText(cells, ACol1, ARow1, ACol2, ARow2);
}

} // namespace tallyra
