/*
 * Wraps a worksheet's view, print and protection settings, checking each value against what the
 * file format can hold before anything changes. The sheet limits come from the formula manager's
 * version: Excel 97 gives a last column of 255 and a last row of 65535, anything else the default
 * limits. Selected areas are checked corner by corner, and an edit of the whole list is first
 * tried on a copy. Page-break wrappers are rebuilt from the model's break list on each access.
 * Print area and print titles live as built-in defined names of the sheet, and pane edits first
 * convert the split positions once for an Excel 97 workbook.
 */
#include "component/XLSSheetSettings.h"

#include "component/XLSNames.h"
#include "workbook/Exception.h"
#include "workbook/Manager.h"
#include "workbook/ObjectList.h"
#include "workbook/References.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tallyra {

namespace {

// Raised by PrintArea and PrintTitles when any corner they were given lies outside the sheet's
// limits.
constexpr const char* KOutsideSheet = "Range is outside sheet limits";

// CellInAreas reports all four edges when the list has no areas, and subtracts from this set the
// edges the cell is not on.
constexpr TSelectedEdgeHits KAllEdges{TSelectedEdgeHit::sehLeft, TSelectedEdgeHit::sehTop,
                                      TSelectedEdgeHit::sehRight, TSelectedEdgeHit::sehBottom};

// The selection of the view's active pane, else the first one; none when the
// view has no selection.
const TXwSelection* ActiveSelection(const TXwSheetView& AView) {
  const TXwSelection* first = nullptr;
  for (int32_t i = 0; i < AView.Selection.Count(); ++i) {
    const TXwSelection* s = AView.Selection.Items(i);
    if (!s) continue;
    // The first non-null selection of the active pane wins at once; until one is found, the first
    // non-null selection is kept as the fallback.
    if (s->Pane == AView.Pane.ActivePane) return s;
    if (!first) first = s;
  }
  return first;
}

// Only the low bits are kept, 15 for a column and 31 for a row: 0x8003 gives column 3. TitleAreas
// applies these to the areas the name's tokens yield.
int32_t PlainCol(int32_t ACol) { return ACol & 0x7FFF; }
int32_t PlainRow(int32_t ARow) { return ARow & 0x7FFFFFFF; }

} // namespace

// A null manager, or any version but Excel 97, gets the default-constructed limits.
TXLSSheetLimits TXLSSheetLimits::Of(const TXwManager* AManager) {
  if (AManager && AManager->Version() == TExcelVersion::xvExcel97) return {255, 65535};
  return {};
}

// --- Selected areas ----------------------------------------------------------------

namespace {
// A corner of a selected area: one of the format's sheet, else refused.
int32_t SelectedCol(const TXLSSheetLimits& ALimits, const char* ACorner, int32_t AValue) {
  // The setting name reads "Selected area Col1" and so on, with the range 0..LastCol; the value is
  // returned as SettingInRange gives it back.
  return SettingInRange((std::string("Selected area ") + ACorner).c_str(), AValue, 0, ALimits.LastCol);
}
int32_t SelectedRow(const TXLSSheetLimits& ALimits, const char* ACorner, int32_t AValue) {
  return SettingInRange((std::string("Selected area ") + ACorner).c_str(), AValue, 0, ALimits.LastRow);
}
} // namespace

// Corners are checked in the order Col1, Row1, Col2, Row2, so the first one refused names the
// error and nothing has been changed yet.
void TXLSSelectedArea::CheckInSheet(const TXwManager* AManager, int32_t ACol1, int32_t ARow1, int32_t ACol2,
                                    int32_t ARow2) {
  const TXLSSheetLimits limits = TXLSSheetLimits::Of(AManager);
  SelectedCol(limits, "Col1", ACol1);
  SelectedRow(limits, "Row1", ARow1);
  SelectedCol(limits, "Col2", ACol2);
  SelectedRow(limits, "Row2", ARow2);
}

// A value equal to the current one skips the check, so a corner already past the limits can be set
// to itself without an error.
void TXLSSelectedArea::SetCol1(int32_t AValue) {
  if (AValue != Col1()) TCellAreaImpl::SetCol1(SelectedCol(TXLSSheetLimits::Of(FManager), "Col1", AValue));
}
void TXLSSelectedArea::SetRow1(int32_t AValue) {
  if (AValue != Row1()) TCellAreaImpl::SetRow1(SelectedRow(TXLSSheetLimits::Of(FManager), "Row1", AValue));
}
void TXLSSelectedArea::SetCol2(int32_t AValue) {
  if (AValue != Col2()) TCellAreaImpl::SetCol2(SelectedCol(TXLSSheetLimits::Of(FManager), "Col2", AValue));
}
void TXLSSelectedArea::SetRow2(int32_t AValue) {
  if (AValue != Row2()) TCellAreaImpl::SetRow2(SelectedRow(TXLSSheetLimits::Of(FManager), "Row2", AValue));
}

// All four corners are checked before any is written, so a refused corner leaves the area as it
// was.
void TXLSSelectedArea::SetSize(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  if (Equal(ACol1, ARow1, ACol2, ARow2)) return;
  CheckInSheet(FManager, ACol1, ARow1, ACol2, ARow2);
  Place(ACol1, ARow1, ACol2, ARow2);
}

// Writes through the base setters with no check; Init and Add have checked first, and Load places
// areas exactly as read.
void TXLSSelectedArea::Place(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  TCellAreaImpl::SetCol1(ACol1);
  TCellAreaImpl::SetRow1(ARow1);
  TCellAreaImpl::SetCol2(ACol2);
  TCellAreaImpl::SetRow2(ARow2);
}

// SetArea receives the box spanning both areas: 2,2..4,4 with 3,1..6,3 gives 2,1..6,4, which
// assumes each area's first corner is its smaller one.
void TXLSSelectedArea::Intersect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  SetArea(std::min(Col1(), ACol1), std::min(Row1(), ARow1), std::max(Col2(), ACol2), std::max(Row2(), ARow2));
}

void TXLSSelectedAreas::Init(int32_t ACol, int32_t ARow) { Init(ACol, ARow, ACol, ARow, ACol, ARow); }

// This appends to the list and does not clear it; Load clears first.
void TXLSSelectedAreas::Init(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t AActCol,
                             int32_t AActRow) {
  // Checked before the list changes.
  TXLSSelectedArea::CheckInSheet(FManager, ACol1, ARow1, ACol2, ARow2);
  // The active cell is refused here too, still before the list changes.
  CheckActiveCell(AActCol, AActRow);
  Add()->Place(ACol1, ARow1, ACol2, ARow2);
  FActiveCol = AActCol;
  FActiveRow = AActRow;
}

// A new area starts at 0,0..0,0, which lies inside any limits, so the SetSize check cannot refuse
// it.
TXLSSelectedArea* TXLSSelectedAreas::Add() {
  auto* area = static_cast<TXLSSelectedArea*>(TCellAreas::Add());
  area->SetSize(0, 0, 0, 0);
  return area;
}

// The new area's first corner becomes the active cell.
TXLSSelectedArea* TXLSSelectedAreas::Add(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  TXLSSelectedArea::CheckInSheet(FManager, ACol1, ARow1, ACol2, ARow2);
  TXLSSelectedArea* area = Add();
  area->Place(ACol1, ARow1, ACol2, ARow2);
  FActiveCol = ACol1;
  FActiveRow = ARow1;
  return area;
}

// The column is checked before the row, and each raises under its own name.
void TXLSSelectedAreas::CheckActiveCell(int32_t ACol, int32_t ARow) const {
  const TXLSSheetLimits limits = TXLSSheetLimits::Of(FManager);
  SettingInRange("ActiveCol", ACol, 0, limits.LastCol);
  SettingInRange("ActiveRow", ARow, 0, limits.LastRow);
}

// SELECTION's irefAct names the area the active cell lies in; areas are
// saved with their corners ordered, so that is where the cell is looked for.
int32_t TXLSSelectedAreas::AreaOfActiveCell() const {
  // The first area holding the cell wins, unless FActiveArea also holds it: with areas 0 and 2
  // holding it, FActiveArea 2 gives 2, while FActiveArea 1 gives 0. An active cell held by no area
  // gives 0.
  int32_t holder = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    const TXLSSelectedArea& a = *Items(i);
    const bool holds =
        FActiveCol >= std::min(a.Col1(), a.Col2()) && FActiveCol <= std::max(a.Col1(), a.Col2()) &&
        FActiveRow >= std::min(a.Row1(), a.Row2()) && FActiveRow <= std::max(a.Row1(), a.Row2());
    if (holds && (holder < 0 || i == FActiveArea)) holder = i;
  }
  return std::max(holder, 0);
}

// Derived on each call, so FActiveArea counts only when that area holds the active cell.
int32_t TXLSSelectedAreas::ActiveArea() const { return AreaOfActiveCell(); }

// The range is 0..Count-1, or 0 with no areas. An index that is stored but does not hold the
// active cell still reads back as the area that does.
void TXLSSelectedAreas::SetActiveArea(int32_t AValue) {
  if (AValue == ActiveArea()) return;
  FActiveArea = SettingInRange("ActiveArea", AValue, 0, std::max(Count() - 1, 0));
}

// A cell read from a file (SELECTION holds 16-bit columns) is taken back.
void TXLSSelectedAreas::SetActiveCol(int32_t AValue) {
  if (AValue == FActiveCol) return;
  // The other coordinate is passed as 0, so only the column can be refused.
  CheckActiveCell(AValue, 0);
  FActiveCol = AValue;
}

void TXLSSelectedAreas::SetActiveRow(int32_t AValue) {
  if (AValue == FActiveRow) return;
  CheckActiveCell(0, AValue);
  FActiveRow = AValue;
}

void TXLSSelectedAreas::EditInSheet(const std::function<void(TCellAreas&)>& AEdit) {
  // The edit made on the areas themselves could stop half-way at a corner
  // refused, with some areas moved and others not (or gone).
  TCellAreas trial;
  // The edit runs on a copy first; only when every resulting area passes CheckInSheet is it run
  // again on the list itself. AEdit must therefore give the same result both times.
  trial.Assign(*this);
  AEdit(trial);
  for (int32_t i = 0; i < trial.Count(); ++i) {
    const TCellArea& a = *trial.Items(i);
    TXLSSelectedArea::CheckInSheet(FManager, a.Col1(), a.Row1(), a.Col2(), a.Row2());
  }
  AEdit(*this);
}

void TXLSSelectedAreas::Copy(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                             int32_t ADeltaRow) {
  // The call is qualified so that, run on this list, the base class's edit runs and not this
  // override.
  EditInSheet(
      [&](TCellAreas& AAreas) { AAreas.TCellAreas::Copy(ACol1, ARow1, ACol2, ARow2, ADeltaCol, ADeltaRow); });
}

void TXLSSelectedAreas::Move(int32_t ADeltaCol, int32_t ADeltaRow) {
  EditInSheet([&](TCellAreas& AAreas) { AAreas.TCellAreas::Move(ADeltaCol, ADeltaRow); });
}

void TXLSSelectedAreas::Move(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                             int32_t ADeltaRow) {
  EditInSheet(
      [&](TCellAreas& AAreas) { AAreas.TCellAreas::Move(ACol1, ARow1, ACol2, ARow2, ADeltaCol, ADeltaRow); });
}

int32_t TXLSSelectedAreas::CellInAreas(int32_t ACol, int32_t ARow, TSelectedEdgeHits& AEdgeHit,
                                       TSelectedAreaHit& AAreaHit) const {
  // The active cell takes precedence over edge and inside; the loop below never replaces it.
  AAreaHit =
      ACol == FActiveCol && ARow == FActiveRow ? TSelectedAreaHit::sahActiveCell : TSelectedAreaHit::sahNo;
  // With no areas, the cell is reported as on every edge of area 0.
  if (Count() == 0) {
    AEdgeHit = KAllEdges;
    return 0;
  }
  // The edges the cell is NOT on, gathered over every area that holds it.
  TSelectedEdgeHits notOn;
  for (int32_t i = 0; i < Count(); ++i) {
    const TXLSSelectedArea& a = *Items(i);
    if (!a.Hit(ACol, ARow)) continue;
    // Holding areas are looked at in order; a cell that is not the active cell is on an edge until
    // it proves to be inside.
    if (AAreaHit != TSelectedAreaHit::sahActiveCell) AAreaHit = TSelectedAreaHit::sahEdge;
    if (a.Col1() != ACol) notOn.include(TSelectedEdgeHit::sehLeft);
    if (a.Row1() != ARow) notOn.include(TSelectedEdgeHit::sehTop);
    if (a.Col2() != ACol) notOn.include(TSelectedEdgeHit::sehRight);
    if (a.Row2() != ARow) notOn.include(TSelectedEdgeHit::sehBottom);
    // Once the gathered areas leave the cell on no edge, it is inside: cell 2,2 in area 0,0..4,4
    // misses all four edges and returns area 0 with no edges. The active cell never returns here.
    if (AAreaHit != TSelectedAreaHit::sahActiveCell && notOn == KAllEdges) {
      AEdgeHit = {};
      AAreaHit = TSelectedAreaHit::sahInside;
      return i;
    }
  }
  // Otherwise the edges are those the cell lies on in every holding area, reported against the
  // last area: cell 0,0 in 0,0..3,3 is not on the right or bottom, so it gets left and top. A cell
  // held by no area gets all four edges.
  AEdgeHit = KAllEdges - notOn;
  return Count() - 1;
}

void TXLSSelectedAreas::Load(const TXwSheetView& AView) {
  Clear();
  FActiveArea = 0;
  const TXwSelection* sel = ActiveSelection(AView);
  // A view with no selection gives the single area A1, with the active cell there.
  if (!sel) {
    Init(0, 0);
    return;
  }
  for (int32_t i = 0; i < sel->SQRef.Count(); ++i)
    if (const TCellArea* a = sel->SQRef.Items(i)) Add()->Place(a->Col1(), a->Row1(), a->Col2(), a->Row2());
  // A negative active cell is taken as 0.
  FActiveCol = std::max(sel->ActiveCell.Col1, 0);
  FActiveRow = std::max(sel->ActiveCell.Row1, 0);
  // A selection with no areas still leaves one area: that of the active cell.
  if (Count() == 0) Add()->Place(FActiveCol, FActiveRow, FActiveCol, FActiveRow);
  // ActiveCellId is kept unchecked; AreaOfActiveCell uses it only while that area holds the active
  // cell.
  FActiveArea = sel->ActiveCellId;
}

void TXLSSelectedAreas::Store(TXwSheetView& AView) const {
  TXwSelection* sel = nullptr;
  // Only a selection of the active pane is reused, unlike Load's fallback to the first one; if
  // none exists, one is added for that pane.
  for (int32_t i = 0; i < AView.Selection.Count() && !sel; ++i)
    if (TXwSelection* s = AView.Selection.Items(i); s && s->Pane == AView.Pane.ActivePane) sel = s;
  if (!sel) {
    sel = AView.Selection.Add();
    sel->Pane = AView.Pane.ActivePane;
  }
  sel->SQRef.Clear();
  for (int32_t i = 0; i < Count(); ++i) {
    const TXLSSelectedArea& a = *Items(i);
    // Each corner pair is saved in order, smaller first, which AreaOfActiveCell relies on when it
    // looks for the active cell.
    sel->SQRef.Add(std::min(a.Col1(), a.Col2()), std::min(a.Row1(), a.Row2()), std::max(a.Col1(), a.Col2()),
                   std::max(a.Row1(), a.Row2()));
  }
  SetSingleCellArea(sel->ActiveCell, FActiveCol, FActiveRow);
  // The saved index is the derived one, not FActiveArea as stored.
  sel->ActiveCellId = AreaOfActiveCell();
}

// --- Page breaks ----------------------------------------------------------------------

template <class TItem> void TXLSPagebreakList<TItem>::Sync() const {
  const int32_t count = FXwPageBreaks->Count();
  // Nothing is rebuilt while the wrappers match the model's items in count and in address,
  // position by position.
  bool same = static_cast<int32_t>(FItems.size()) == count;
  for (int32_t i = 0; same && i < count; ++i)
    same = &FItems[static_cast<size_t>(i)]->XwPageBreak() == FXwPageBreaks->Items(i);
  if (same) return;
  std::vector<std::unique_ptr<TItem>> items;
  for (int32_t i = 0; i < count; ++i) {
    TXwBreak* b = FXwPageBreaks->Items(i);
    if (!b) continue;
    auto kept = std::find_if(FItems.begin(), FItems.end(), [b](const std::unique_ptr<TItem>& AItem) {
      return AItem && &AItem->XwPageBreak() == b;
    });
    // A break that is still present keeps its wrapper, moved over, so a pointer handed out earlier
    // stays valid; each new break gets a new wrapper, and the wrappers of breaks that are gone are
    // destroyed. Null items are skipped.
    items.push_back(kept != FItems.end() ? std::move(*kept) : std::make_unique<TItem>(*b, FManager));
  }
  FItems = std::move(items);
}

template <class TItem> TItem* TXLSPagebreakList<TItem>::Items(int32_t AIndex) const {
  Sync();
  // The index is checked against the synced list; an index out of range goes to ListIndexError.
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(FItems.size())) ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)].get();
}

template <class TItem> int32_t TXLSPagebreakList<TItem>::FindIndex(int32_t AId) const {
  Sync();
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->XwPageBreak().Id == AId) return static_cast<int32_t>(i);
  return -1;
}

template <class TItem> TItem* TXLSPagebreakList<TItem>::AddBreak(int32_t AId, bool AIdIsRow) {
  const TXLSSheetLimits limits = TXLSSheetLimits::Of(FManager);
  // A row break's Id is a row, a column break's Id a column, each within the sheet's limits.
  if (AIdIsRow)
    SettingInRange("Page break Row", AId, 0, limits.LastRow);
  else
    SettingInRange("Page break Col", AId, 0, limits.LastCol);
  // Excel keeps no more, and the writer's one record per kind holds no more.
  if (Count() >= XLS_MAX_PAGEBREAKS) throw Exception("Too many page breaks");
  TXwBreak& b = *FXwPageBreaks->Add();
  b.Id = AId;
  b.Min = 0;
  // A new break spans the whole other dimension: a row break runs over columns 0..LastCol, a
  // column break over rows 0..LastRow.
  b.Max = AIdIsRow ? limits.LastCol : limits.LastRow;
  FItems.push_back(std::make_unique<TItem>(b, FManager));
  return FItems.back().get();
}

void TXLSPagebreak::Set(int32_t TXwBreak::*AField, const char* ASetting, int32_t AValue, bool AIsRow) {
  // For Excel 97 a field takes anything up to XLS_WORD_FIELD_MAX; otherwise, or with no manager,
  // the sheet's last row or column is the bound. AField picks which field of the break is written.
  int32_t last = XLS_WORD_FIELD_MAX;
  if (!FManager || FManager->Version() != TExcelVersion::xvExcel97) {
    const TXLSSheetLimits limits = TXLSSheetLimits::Of(FManager);
    last = AIsRow ? limits.LastRow : limits.LastCol;
  }
  FXwPageBreak->*AField = SettingInRange(ASetting, AValue, 0, last);
}

// The two explicit instantiations give the template members defined here for both kinds of break.
template class TXLSPagebreakList<TXLSHorizPagebreak>;
template class TXLSPagebreakList<TXLSVertPagebreak>;

// --- Print settings ----------------------------------------------------------------------

TXLSPrintSettings::TXLSPrintSettings(TXwDataWorksheet& AXwSheet, TXLSNames& ANames)
    : FXwSheet(&AXwSheet), FNames(&ANames), FXLSHeaderFooter(AXwSheet.HeaderFooter()),
      FVertPagebreaks(AXwSheet.ColBreaks(), ANames.Formulas().Manager()),
      FHorizPagebreaks(AXwSheet.RowBreaks(), ANames.Formulas().Manager()) {}

TXLSPrintSettings::~TXLSPrintSettings() = default;

TXLSSheetLimits TXLSPrintSettings::Limits() const {
  // The limits come from the manager reached through the names' formulas.
  return TXLSSheetLimits::Of(FNames->Formulas().Manager());
}

TPrintSetupOptions TXLSPrintSettings::Options() const {
  const TXwPageSetup& ps = FXwSheet->PageSetup();
  const TXwPrintOptions& po = FXwSheet->PrintOptions();
  TPrintSetupOptions o;
  // Any orientation but landscape reads as portrait, and only comments shown as displayed read as
  // notes.
  if (ps.Orientation != TXwOrientation::x12oLandscape) o.include(TPrintSetupOption::psoPortrait);
  if (ps.PageOrder == TXwPageOrder::x12poOverThenDown) o.include(TPrintSetupOption::psoLeftToRight);
  if (ps.BlackAndWhite) o.include(TPrintSetupOption::psoNoColor);
  if (ps.Draft) o.include(TPrintSetupOption::psoDraftQuality);
  if (ps.CellComments == TXwCellComments::x12ccAsDisplayed) o.include(TPrintSetupOption::psoNotes);
  if (po.Headings) o.include(TPrintSetupOption::psoRowColHeading);
  if (po.GridLines) o.include(TPrintSetupOption::psoGridlines);
  if (po.HorizontalCentered) o.include(TPrintSetupOption::psoHorizCenter);
  if (po.VerticalCentered) o.include(TPrintSetupOption::psoVertCenter);
  return o;
}

void TXLSPrintSettings::SetOptions(TPrintSetupOptions AValue) {
  TXwPageSetup& ps = FXwSheet->PageSetup();
  TXwPrintOptions& po = FXwSheet->PrintOptions();
  // Every flag is written, so an option left out turns its setting off: no portrait gives
  // landscape, no notes gives no cell comments.
  ps.Orientation = AValue.contains(TPrintSetupOption::psoPortrait) ? TXwOrientation::x12oPortrait
                                                                   : TXwOrientation::x12oLandscape;
  ps.PageOrder = AValue.contains(TPrintSetupOption::psoLeftToRight) ? TXwPageOrder::x12poOverThenDown
                                                                    : TXwPageOrder::x12poDownThenOver;
  ps.BlackAndWhite = AValue.contains(TPrintSetupOption::psoNoColor);
  ps.Draft = AValue.contains(TPrintSetupOption::psoDraftQuality);
  ps.CellComments = AValue.contains(TPrintSetupOption::psoNotes) ? TXwCellComments::x12ccAsDisplayed
                                                                 : TXwCellComments::x12ccNone;
  po.Headings = AValue.contains(TPrintSetupOption::psoRowColHeading);
  po.GridLines = AValue.contains(TPrintSetupOption::psoGridlines);
  po.HorizontalCentered = AValue.contains(TPrintSetupOption::psoHorizCenter);
  po.VerticalCentered = AValue.contains(TPrintSetupOption::psoVertCenter);
}

void TXLSPrintSettings::Clear() {
  // Page setup, header and footer, margins, breaks and print options are each reset, and the print
  // area and print titles names are deleted.
  FXwSheet->PageSetup().Clear();
  FXwSheet->HeaderFooter().Clear();
  FXwSheet->PageMargins().Clear();
  FVertPagebreaks.Clear();
  FHorizPagebreaks.Clear();
  FXwSheet->PrintOptions().Clear();
  ClearPrintArea();
  ClearPrintTitles();
}

std::u16string TXLSPrintSettings::RefSheetName() const {
  const std::u16string& name = FXwSheet->Name();
  // A name made only of ASCII letters and digits is used as it is; any other, including an empty
  // one, is quoted with each quote doubled, so Bob's becomes 'Bob''s'.
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  });
  if (plain) return name;
  std::u16string quoted = u"'";
  for (char16_t c : name) {
    quoted += c;
    if (c == u'\'') quoted += c;
  }
  return quoted + u"'";
}

void TXLSPrintSettings::SetBuiltInName(TXwBuiltInName AKind, const std::u16string& ADefinition) {
  const int32_t sheet = FXwSheet->Index();
  TXwDefinedName* found = FNames->FindBuiltIn(AKind, sheet);
  // An existing built-in name of this kind and sheet is reused; otherwise one is added. The cast
  // requires the workbook's names to be the component's.
  auto* name = dynamic_cast<TXLSName*>(found ? found : FNames->TXwDefinedNames::Add(AKind, sheet));
  if (!name) throw Exception("The workbook's defined names are not the component's");
  try {
    name->SetDefinition(ADefinition);
  } catch (...) {
    // A definition that throws deletes the name, even one that existed before the call, and the
    // error is passed on.
    FNames->Delete(AKind, sheet);
    throw;
  }
  // With an error handler a definition that did not compile returns here; a
  // built-in name without a reference would be written as a wrong one.
  std::vector<TXLS3dCellArea> areas;
  // A name whose tokens yield no areas is deleted rather than kept.
  if (!FNames->Formulas().AnalyzeAreas(name->Ptgs, areas)) FNames->Delete(AKind, sheet);
}

void TXLSPrintSettings::PrintArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  const TXLSSheetLimits limits = Limits();
  // All four corners must lie within the limits before the name is touched.
  if (!limits.HoldsCol(ACol1) || !limits.HoldsCol(ACol2) || !limits.HoldsRow(ARow1) ||
      !limits.HoldsRow(ARow2))
    throw Exception(KOutsideSheet);
  SetBuiltInName(TXwBuiltInName::bnPrintArea,
                 RefSheetName() + u"!" +
                     FormatAreaRefText(ACol1, ARow1, ACol2, ARow2, true, true, true, true));
}

bool TXLSPrintSettings::GetPrintArea(int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2) const {
  const TXwDefinedName* name = FNames->FindBuiltIn(TXwBuiltInName::bnPrintArea, FXwSheet->Index());
  // A missing name, or one that is not a plain area, gives false and leaves the outputs as they
  // were.
  if (!name || name->SimpleName != TXwSimpleNameType::xsntArea) return false;
  ACol1 = name->Col1();
  ARow1 = name->Row1();
  ACol2 = name->Col2();
  ARow2 = name->Row2();
  return true;
}

void TXLSPrintSettings::ClearPrintArea() { FNames->Delete(TXwBuiltInName::bnPrintArea, FXwSheet->Index()); }

void TXLSPrintSettings::PrintTitles(int32_t ACol1, int32_t ACol2, int32_t ARow1, int32_t ARow2) {
  // A part exists only when both of its ends differ from -1: columns 3 and -1 mean no column
  // titles.
  const bool cols = ACol1 != -1 && ACol2 != -1;
  const bool rows = ARow1 != -1 && ARow2 != -1;
  if (!cols && !rows) {
    ClearPrintTitles();
    return;
  }
  const TXLSSheetLimits limits = Limits();
  if ((cols && (!limits.HoldsCol(ACol1) || !limits.HoldsCol(ACol2))) ||
      (rows && (!limits.HoldsRow(ARow1) || !limits.HoldsRow(ARow2))))
    throw Exception(KOutsideSheet);
  const std::u16string sheet = RefSheetName() + u"!";
  std::u16string definition;
  if (cols) definition = sheet + FormatColumnsRefText(ACol1, ACol2, true);
  // Columns come before rows, joined by a comma, each with its own sheet prefix.
  if (rows) definition += (cols ? u"," : u"") + sheet + FormatRowsRefText(ARow1, ARow2, true);
  SetBuiltInName(TXwBuiltInName::bnPrintTitles, definition);
}

bool TXLSPrintSettings::TitleAreas(std::vector<TXLS3dCellArea>& AAreas) const {
  const TXwDefinedName* name = FNames->FindBuiltIn(TXwBuiltInName::bnPrintTitles, FXwSheet->Index());
  // False for a missing name, for tokens that do not analyse, or for no areas at all.
  if (!name || !FNames->Formulas().AnalyzeAreas(name->Ptgs, AAreas) || AAreas.empty()) return false;
  for (TXLS3dCellArea& a : AAreas) {
    a.Col1 = PlainCol(a.Col1);
    a.Col2 = PlainCol(a.Col2);
    a.Row1 = PlainRow(a.Row1);
    a.Row2 = PlainRow(a.Row2);
  }
  return true;
}

bool TXLSPrintSettings::TitleParts(bool& AHasCols, int32_t& ACol1, int32_t& ACol2, bool& AHasRows,
                                   int32_t& ARow1, int32_t& ARow2) const {
  std::vector<TXLS3dCellArea> areas;
  if (!TitleAreas(areas)) return false;
  const TXLSSheetLimits limits = Limits();
  AHasCols = AHasRows = false;
  // The defaults are the whole sheet, which is what a part that is absent reports.
  ACol1 = ARow1 = 0;
  ACol2 = limits.LastCol;
  ARow2 = limits.LastRow;
  for (const TXLS3dCellArea& a : areas) {
    // Column titles span every row, row titles every column.
    if (!AHasCols && !(a.Col1 == 0 && a.Col2 >= limits.LastCol)) {
      AHasCols = true;
      ACol1 = a.Col1;
      ACol2 = a.Col2;
    }
    if (!AHasRows && !(a.Row1 == 0 && a.Row2 >= limits.LastRow)) {
      AHasRows = true;
      ARow1 = a.Row1;
      ARow2 = a.Row2;
    }
  }
  if (areas.size() == 1) {
    // One area: its own corners, whatever its kind.
    ACol1 = areas[0].Col1;
    ACol2 = areas[0].Col2;
    ARow1 = areas[0].Row1;
    ARow2 = areas[0].Row2;
  }
  return true;
}

bool TXLSPrintSettings::GetPrintTitles(int32_t& ACol1, int32_t& ACol2, int32_t& ARow1, int32_t& ARow2) const {
  bool cols = false, rows = false;
  // True whenever a titles name yields areas, whichever parts it has.
  return TitleParts(cols, ACol1, ACol2, rows, ARow1, ARow2);
}

bool TXLSPrintSettings::GetPrintTitlesCols(int32_t& ACol1, int32_t& ACol2) const {
  bool cols = false, rows = false;
  int32_t row1 = 0, row2 = 0;
  // True only when the titles have a column part.
  return TitleParts(cols, ACol1, ACol2, rows, row1, row2) && cols;
}

bool TXLSPrintSettings::GetPrintTitlesRows(int32_t& ARow1, int32_t& ARow2) const {
  bool cols = false, rows = false;
  int32_t col1 = 0, col2 = 0;
  // True only when the titles have a row part.
  return TitleParts(cols, col1, col2, rows, ARow1, ARow2) && rows;
}

void TXLSPrintSettings::ClearPrintTitles() {
  FNames->Delete(TXwBuiltInName::bnPrintTitles, FXwSheet->Index());
}

namespace {
[[noreturn]] void MarginRefused(const char* ASetting, const char* AUnit) {
  // For example "X must be a finite number of inches, at least 0".
  throw Exception(std::string(ASetting) + " must be a finite number of " + AUnit + ", at least 0");
}
} // namespace

double TXLSPrintSettings::Inches(const char* ASetting, double AInches) {
  // NaN fails the comparison, so the negated test refuses it along with negative values and the
  // infinities.
  if (!(std::isfinite(AInches) && AInches >= 0)) MarginRefused(ASetting, "inches");
  return AInches;
}

void TXLSPrintSettings::SetCm(const char* ASetting, double& AInches, double ACentimetres) {
  const double inches = ACentimetres / KCmPerInch;
  // The check is made on the converted value, so a finite value that overflows when converted is
  // refused too.
  if (!(std::isfinite(inches) && inches >= 0)) MarginRefused(ASetting, "centimetres");
  // Giving back the very centimetres the current inches produce leaves the inches untouched, so a
  // set of a value just read adds no rounding drift.
  if (ACentimetres != AInches * KCmPerInch) AInches = inches;
}

TXLSPointF TXLSPrintSettings::PaperSizeDim() const { return PaperSizeDim(PaperSize()); }

TXLSPointF TXLSPrintSettings::PaperSizeDim(TXwPaperSize ASize) {
  using P = TXwPaperSize;
  struct TDim {
    P Size;
    double X, Y;
  };
  static constexpr auto KDims = std::to_array<TDim>({
      {P::psLetter, 21.6, 27.9},    {P::psLetterSmall, 21.6, 27.9},  {P::psTabloid, 27.9, 43.2},
      {P::psLedger, 27.9, 43.2},    {P::psLegal, 21.6, 35.6},        {P::psStatement, 14.0, 21.6},
      {P::psExecutive, 18.4, 26.7}, {P::psA3, 29.7, 42.0},           {P::psA3Transverse, 29.7, 42.0},
      {P::psA4, 21.0, 29.7},        {P::psA4Small, 21.0, 29.7},      {P::psA4Transverse, 21.0, 29.7},
      {P::psA5, 14.8, 21.0},        {P::psA5Transverse, 14.8, 21.0}, {P::psB4, 25.0, 35.4},
      {P::psB5, 18.2, 25.7},        {P::psB5transverse, 18.2, 25.7}, {P::psQuarto, 21.5, 27.5},
      {P::psEnvDL, 11.0, 22.0},     {P::psEnvC5, 16.2, 22.9},        {P::psEnvC3, 32.4, 45.8},
      {P::psEnvC4, 22.9, 32.4},     {P::psEnvC6, 11.4, 16.2},        {P::psEnvC65, 11.4, 22.9},
      {P::psEnvB4, 25.0, 35.3},     {P::psISO_B4, 25.0, 35.3},       {P::psEnvB5, 17.6, 25.0},
      {P::psEnvB6, 17.6, 12.5},     {P::psEnvItaly, 11.0, 23.0},     {P::psJapanesePostcard, 10.0, 14.8},
      {P::psEnvInvite, 22.0, 22.0}, {P::psAPlus, 22.7, 35.6},        {P::psBPlus, 30.5, 48.7},
      {P::psA4Plus, 21.0, 33.0},    {P::psA3Extra, 32.2, 44.5},      {P::psA3ExtraTransverse, 32.2, 44.5},
      {P::psA5Extra, 17.4, 23.5},   {P::psB5Extra, 20.1, 27.6},      {P::psA2, 42.0, 59.4},
  });
  // A linear look-up; a transverse size gives the same X and Y as its plain one, and a size not in
  // the table gives a default-constructed point.
  for (const TDim& d : KDims)
    if (d.Size == ASize) return {d.X, d.Y};
  return {};
}

// --- Pane ---------------------------------------------------------------------------------------

TXwPane& TXLSPane::EditPane() {
  TXwPane& pane = Pane();
  // The conversion is done once, on the first edit in an Excel 97 workbook: both splits are
  // divided by 20, so 1440 becomes 72, and the Excel97 mark keeps it from being repeated. Reads
  // through Pane() never convert.
  if (!pane.Excel97 && FManager->Version() == TExcelVersion::xvExcel97) {
    // From now on the positions are kept as the Excel 97 reader keeps them.
    pane.XSplit /= 20;
    pane.YSplit /= 20;
    pane.Excel97 = true;
  }
  return pane;
}

void TXLSPane::SetActivePane(TActivePane AValue) {
  // An unchanged value does not call EditPane, so it cannot trigger the conversion.
  if (AValue == ActivePane()) return;
  EditPane().ActivePane = static_cast<TXwPaneEnum>(AValue);
}

TPaneType TXLSPane::PaneType() const {
  // A split state, or any state not matched, reads as ptSplit; ptNone is never returned.
  switch (Pane().State) {
  case TXwPaneState::x12psFrozen:
    return TPaneType::ptFrozen;
  case TXwPaneState::x12psFrozenSplit:
    return TPaneType::ptFrozenSplit;
  case TXwPaneState::x12psSplit:
    break;
  }
  return TPaneType::ptSplit;
}

void TXLSPane::SetPaneType(TPaneType AValue) {
  if (AValue == PaneType()) return;
  switch (AValue) {
  // ptNone has no pane state of its own, so it changes nothing.
  case TPaneType::ptNone:
    return;
  case TPaneType::ptFrozen:
    EditPane().State = TXwPaneState::x12psFrozen;
    return;
  case TPaneType::ptSplit:
    EditPane().State = TXwPaneState::x12psSplit;
    return;
  case TPaneType::ptFrozenSplit:
    EditPane().State = TXwPaneState::x12psFrozenSplit;
    return;
  }
}

// The stored split is multiplied by Scale of the pane.
double TXLSPane::SplitColX() const { return Pane().XSplit * Scale(Pane()); }

double TXLSPane::SplitSetting(const char* ASetting, double AValue) {
  return MeasureSetting(ASetting, AValue, 1, 0, XLS_WORD_FIELD_MAX,
                        "whole twips, or whole columns and rows for a frozen pane");
}

void TXLSPane::SetSplitColX(double AValue) {
  if (AValue == SplitColX()) return;
  // The value is checked before EditPane, so a refused value leaves the pane unconverted; the
  // stored split is AValue divided by Scale of the edited pane.
  SplitSetting("SplitColX", AValue);
  TXwPane& pane = EditPane();
  pane.XSplit = AValue / Scale(pane);
}

double TXLSPane::SplitRowY() const { return Pane().YSplit * Scale(Pane()); }

void TXLSPane::SetSplitRowY(double AValue) {
  if (AValue == SplitRowY()) return;
  SplitSetting("SplitRowY", AValue);
  TXwPane& pane = EditPane();
  pane.YSplit = AValue / Scale(pane);
}

void TXLSPane::SetLeftCol(int32_t AValue) {
  if (AValue == LeftCol()) return;
  // -1 is taken as well as 0..LastCol.
  SettingInRangeOr("Pane LeftCol", AValue, -1, 0, TXLSSheetLimits::Of(FManager).LastCol);
  EditPane().TopLeftCell.Col1 = AValue;
}
void TXLSPane::SetTopRow(int32_t AValue) {
  if (AValue == TopRow()) return;
  SettingInRangeOr("Pane TopRow", AValue, -1, 0, TXLSSheetLimits::Of(FManager).LastRow);
  EditPane().TopLeftCell.Row1 = AValue;
}

// --- Sheet protection ----------------------------------------------------------------------------

void TXLSSheetProtection::SetSheet(bool AValue) {
  if (AValue == FProtection->Sheet) return;
  FProtection->Sheet = AValue;
  // Turning protection off also clears the password to 0; turning it on keeps whatever password is
  // there.
  if (!AValue) FProtection->Password = 0;
}

// The protection flags follow only a real password: a caller that passes an
// empty text to drop a password must not lock an open sheet, nor open a
// protected one. The empty text still gets its verifier, as any text does.
void TXLSSheetProtection::SetPassword(std::u16string_view AValue) {
  FProtection->SetPasswordAsString(AValue);
  // An empty text still sets its verifier but leaves the protection flags as they were; any other
  // text turns sheet, object and scenario protection on.
  if (AValue.empty()) return;
  FProtection->Sheet = true;
  FProtection->Objects = true;
  FProtection->Scenarios = true;
}

} // namespace tallyra
