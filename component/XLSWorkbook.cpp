/*
 * Keeps a list of worksheet wrappers, FItems, index for index beside the manager's data worksheets
 * and, when FBIFF is set, the BIFF sheet list. Adding, inserting and deleting sheets change these
 * lists together and shift the sheet indexes of defined names. The tab order from FileTabs maps
 * tab positions to sheet indexes. Kept sheets, which IsKeptSheet picks out from the index, carry
 * their selection in kept records and are not in the sheet model. The active tab lives in the
 * first book view, and the visibility and deletion steps keep at least one visible sheet.
 * InitWorkbook must run first: every other method goes through the manager, the names and the
 * format command it sets.
 */
#include "component/XLSWorkbook.h"

#include "component/FormulaHandler.h"
#include "workbook/Manager.h"
#include "workbook/StyleSheet.h"
#include "xls/SheetCharts.h"

#include <algorithm>
#include <vector>

namespace tallyra {

namespace {
// Shared by Delete and SetSheetVisibility.
constexpr const char* KOneVisibleSheet = "A workbook must keep at least one visible sheet";
} // namespace

TXLSWorkbook::~TXLSWorkbook() = default;

void TXLSWorkbook::InitWorkbook(TXLSClassFactory& AClassFactory, TXwManager& AManager,
                                TXLSFormulaHandler& AFormulas) {
  FClassFactory = &AClassFactory;
  FManager = &AManager;
  FFormulas = &AFormulas;
  // The names are used as TXLSNames for sheet index shifts and lookups; any other implementation
  // is refused here rather than failing later.
  FNames = dynamic_cast<TXLSNames*>(&AManager.Workbook().DefinedNames());
  if (!FNames) throw Exception("The workbook's defined names are not the component's");
  // psNone from the manager leaves the current default paper size.
  if (AManager.DefaultPaperSz() != TXwPaperSize::psNone) FDefaultPaperSize = AManager.DefaultPaperSz();
  FOptionsDialog = std::make_unique<TXLSOptionsDialog>(
      AManager.Workbook().CalcPr(), AManager.Workbook().WorkbookPr(), AManager.Worksheets());
  // The callbacks let the book view data select a tab, validate one against hidden sheets, and
  // count tabs without holding the workbook type.
  FWorkbookData = std::make_unique<TXLSWorkbookData>(
      AManager.Workbook().BookViews(), [this](int32_t ATab) { SelectOnlyTab(ATab); },
      [this](int32_t ATab) { CheckActiveTab(ATab); },
      [this] { return static_cast<int32_t>(FileTabs().size()); });
  FCmdFormat = std::make_unique<TXLSCmdFormat>(AManager);
  FXLSClipboard = std::make_unique<TXLSClipboard>(AManager);
}

std::unique_ptr<TXLSWorksheet> TXLSWorkbook::MakeWorksheet(TXwDataWorksheet& AXwSheet) {
  return std::make_unique<TXLSWorksheet>(*FClassFactory, *this, *FManager, AXwSheet);
}

// --- Worksheets ----------------------------------------------------------------------------

std::u16string TXLSWorkbook::UniqueSheetName() const {
  const int32_t count = FManager->Worksheets().Count();
  // Tries FDefaultName followed by count, count + 1 and so on, 1001 numbers in all, before giving
  // up.
  for (int32_t k = 0; k <= 1000; ++k) {
    std::u16string name = FDefaultName + Utf8ToUtf16(std::to_string(count + k));
    // Nor the name of a chart sheet kept beside the worksheets.
    if (FManager->Worksheets().Find(name) < 0 && !(FBIFF && FBIFF->SheetCharts().Find(name) >= 0))
      return name;
  }
  throw Exception("Can not create unique worksheet name");
}

TXLSWorksheet* TXLSWorkbook::Add() {
  TXwDataWorksheets& sheets = FManager->Worksheets();
  TXwDataWorksheet* data = sheets.Add(-1);
  try {
    data->SetName(UniqueSheetName());
    TXLSWorksheet* sheet = FItems.Add(MakeWorksheet(*data));
    if (FBIFF) FBIFF->Sheets().Add(TWorksheetType::wtSheet, data->Name());
    return sheet;
  } catch (...) {
    // The lists stay of one length: the data sheet goes again.
    if (FItems.Count() > sheets.Count() - 1) FItems.Delete(FItems.Count() - 1);
    sheets.Delete(sheets.Count() - 1);
    throw;
  }
}

void TXLSWorkbook::Insert(int32_t AIndex, int32_t ACount) {
  // An index or count out of range is ignored without an error.
  if (AIndex < 0 || AIndex > Count() || ACount < 1) return;
  // Formulas are compiled while the sheet list is still the old one.
  if (!FCompiled) CompileFormulas();
  // Taken before the insert so the same sheet can be made active again after indexes shift.
  const int32_t active = ActiveSheet();
  // Defined names referring to sheets at AIndex or later move up by ACount before the new sheets
  // exist.
  FNames->AdjustSheetIndex(AIndex, ACount);
  for (int32_t i = 0; i < ACount; ++i) {
    TXwDataWorksheet* data = FManager->Worksheets().Insert(AIndex + i);
    data->SetName(UniqueSheetName());
    FItems.Insert(AIndex + i, MakeWorksheet(*data));
    if (FBIFF) FBIFF->Sheets().Insert(AIndex + i).SetName(data->Name());
  }
  // Wrappers renumbered once after all insertions.
  FItems.ReIndex();
  // A kept sheet's index does not come from the worksheet list, so it does not shift.
  FollowActiveSheet(active >= AIndex && !IsKeptSheet(active) ? active + ACount : active);
}

void TXLSWorkbook::Delete(int32_t AIndex, int32_t ACount) {
  // A range that is not wholly inside the sheet list is ignored.
  if (AIndex < 0 || ACount < 1 || AIndex >= Count() || ACount > Count() - AIndex) return;
  // A workbook without a sheet can be neither written nor read by others.
  if (ACount == Count()) throw Exception("A workbook must keep at least one worksheet");
  {
    // Refused before anything changes if no visible tab would remain outside the deleted range.
    const std::vector<int32_t> tabs = FileTabs();
    if (std::none_of(tabs.begin(), tabs.end(), [&](int32_t ASheet) {
          return (ASheet < AIndex || ASheet >= AIndex + ACount) && TabSheetVisible(ASheet);
        }))
      throw Exception(KOneVisibleSheet);
  }
  if (!FCompiled) CompileFormulas();
  // Both taken before the lists shrink; the tab is needed to find where the active sheet stood.
  const int32_t activeTab = SelectedTab();
  const int32_t active = ActiveSheet();
  for (int32_t i = 0; i < ACount; ++i) {
    // The format command is told before the wrapper it may refer to is destroyed.
    FCmdFormat->SheetGoes(*FItems.Items(AIndex));
    FItems.Delete(AIndex);
    FManager->Worksheets().Delete(AIndex);
    // Each pass deletes at AIndex, because the following sheets have moved down into it.
    if (FBIFF) FBIFF->Sheets().Delete(AIndex, false);
  }
  FNames->AdjustSheetIndex(AIndex, -ACount);
  if (active < AIndex || IsKeptSheet(active)) {
    FollowActiveSheet(active);
  } else if (active >= AIndex + ACount) {
    FollowActiveSheet(active - ACount);
  } else {
    // The active sheet went: as in Excel, the visible tab after it (the one
    // before it when there is none) becomes the active tab, and the only one
    // selected.
    const std::vector<int32_t> tabs = FileTabs();
    // The active tab minus the deleted sheets before it is where the next sheet now stands:
    // deleting sheets 2..4 with sheet 3 on tab 3 gives tab 2.
    const int32_t tab = NearestVisibleTab(tabs, activeTab - (active - AIndex), -1);
    TXwBookViews& views = FManager->Workbook().BookViews();
    // max with 0 covers -1, when no visible tab is found.
    if (views.Count() > 0 && views.Items(0)) views.Items(0)->ActiveTab = std::max(tab, 0);
    SelectOnlyTab(SelectedTab());
  }
}

// --- The active tab --------------------------------------------------------------------------

std::vector<int32_t> TXLSWorkbook::FileTabs() const {
  // BIFF data gives the tab order, which may put kept chart sheets between the worksheets;
  // otherwise tab i shows sheet i.
  if (FBIFF) return FBIFF->SheetCharts().TabOrder(Count());
  std::vector<int32_t> tabs(static_cast<size_t>(Count()));
  for (int32_t i = 0; i < Count(); ++i)
    tabs[static_cast<size_t>(i)] = i;
  return tabs;
}

int32_t TXLSWorkbook::ActiveSheet() const {
  const std::vector<int32_t> tabs = FileTabs();
  const int32_t tab = SelectedTab();
  // -1 when the selected tab is past the tabs.
  return tab >= 0 && tab < static_cast<int32_t>(tabs.size()) ? tabs[static_cast<size_t>(tab)] : -1;
}

void TXLSWorkbook::FollowActiveSheet(int32_t ASheet) {
  if (ASheet < 0) return;
  const std::vector<int32_t> tabs = FileTabs();
  const auto at = std::find(tabs.begin(), tabs.end(), ASheet);
  // A sheet without a tab changes nothing.
  if (at == tabs.end()) return;
  const auto tab = static_cast<int32_t>(at - tabs.begin());
  if (tab == SelectedTab()) return;
  TXwBookViews& views = FManager->Workbook().BookViews();
  if (views.Count() > 0 && views.Items(0)) {
    views.Items(0)->ActiveTab = tab;
  } else {
    // Without a window to move the active tab in, the sheet now on it is
    // the active one.
    SelectOnlyTab(SelectedTab());
  }
}

void TXLSWorkbook::SelectOnlyTab(int32_t ATab) {
  const std::vector<int32_t> tabs = FileTabs();
  // A tab past the sheets is written as the first.
  if (ATab < 0 || ATab >= static_cast<int32_t>(tabs.size())) ATab = 0;
  // Every tab is written, so exactly one ends up selected.
  for (size_t t = 0; t < tabs.size(); ++t)
    SetTabSelected(tabs[t], static_cast<int32_t>(t) == ATab);
}

void TXLSWorkbook::SetTabSelected(int32_t ASheet, bool ASelected) {
  // A sheet kept whole says it in its own WINDOW2, which is written as it
  // is; its model is not written, and stays as it was.
  if (IsKeptSheet(ASheet)) {
    SetKeptSheetSelected(FBIFF->SheetCharts().Items(ASheet - KKeptSheetBase).Records, ASelected);
    return;
  }
  // A BIFF sheet read with a kept substream is written from that substream, so its selection is
  // changed there as well.
  if (FBIFF && ASheet < FBIFF->Sheets().Count() && FBIFF->GetSheet(ASheet).KeptSubstream().Count() > 0) {
    SetKeptSheetSelected(FBIFF->GetSheet(ASheet).KeptSubstream(), ASelected);
    return;
  }
  TXwSheetViews& views = FManager->Worksheets().Items(ASheet)->SheetViews();
  // A view is made only to select; deselecting a sheet without a view leaves it without one.
  if (views.Count() == 0 && ASelected) views.Add();
  if (views.Count() > 0 && views.Items(0)) views.Items(0)->TabSelected = ASelected;
}

// --- Which sheets show ---------------------------------------------------------------------
// Excel's rules: a workbook has a visible sheet, and the active tab is a
// visible one. A file that breaks them opens on a sheet the user cannot
// see, or shows none (LibreOffice shows a hidden active sheet again, gnumeric
// writes a workbook without a visible sheet on). A file read that breaks
// them already is kept as read; only what is changed here is held to them.

std::u16string TXLSWorkbook::TabSheetName(int32_t ASheet) const {
  return IsKeptSheet(ASheet) ? FBIFF->SheetCharts().Items(ASheet - KKeptSheetBase).Name
                             : FManager->Worksheets().Items(ASheet)->Name();
}

bool TXLSWorkbook::TabSheetVisible(int32_t ASheet) const {
  if (IsKeptSheet(ASheet))
    return FBIFF->SheetCharts().Items(ASheet - KKeptSheetBase).Hidden == THiddenState::hsVisible;
  return FManager->Worksheets().Items(ASheet)->State() == TXwVisibility::x12vVisible;
}

int32_t TXLSWorkbook::NearestVisibleTab(const std::vector<int32_t>& ATabs, int32_t AFrom,
                                        int32_t ASkip) const {
  const auto count = static_cast<int32_t>(ATabs.size());
  // Searches from AFrom forward, then backward from just before it, skipping ASkip; -1 when every
  // other tab is hidden.
  for (int32_t t = std::max(AFrom, 0); t < count; ++t)
    if (t != ASkip && TabSheetVisible(ATabs[static_cast<size_t>(t)])) return t;
  for (int32_t t = std::min(AFrom, count) - 1; t >= 0; --t)
    if (t != ASkip && TabSheetVisible(ATabs[static_cast<size_t>(t)])) return t;
  return -1;
}

void TXLSWorkbook::CheckActiveTab(int32_t ATab) const {
  const std::vector<int32_t> tabs = FileTabs();
  // The range check comes first, so the index below is always inside tabs.
  SettingInRange("SelectedTab", ATab, 0, static_cast<int32_t>(tabs.size()) - 1);
  const int32_t sheet = tabs[static_cast<size_t>(ATab)];
  if (!TabSheetVisible(sheet))
    throw Exception("Tab " + std::to_string(ATab) + " can not be the active tab: its sheet \"" +
                    Utf16ToUtf8(TabSheetName(sheet)) + "\" is hidden");
}

void TXLSWorkbook::SetSheetVisibility(int32_t ASheet, TXwVisibility AValue) {
  TXwDataWorksheet& data = *FManager->Worksheets().Items(ASheet);
  // Making a sheet visible cannot break either rule.
  if (AValue == TXwVisibility::x12vVisible) {
    data.SetState(AValue);
    return;
  }
  const std::vector<int32_t> tabs = FileTabs();
  const auto at = std::find(tabs.begin(), tabs.end(), ASheet);
  const int32_t tab = at == tabs.end() ? -1 : static_cast<int32_t>(at - tabs.begin());
  // The nearest other visible tab, after this one first.
  const int32_t next = NearestVisibleTab(tabs, tab + 1, tab);
  // Only a visible sheet is refused: moving an already hidden sheet between hidden states is
  // allowed even with no visible sheet left.
  if (next < 0 && data.State() == TXwVisibility::x12vVisible) throw Exception(KOneVisibleSheet);
  data.SetState(AValue);
  // Hiding the active tab hands the active tab to the next visible one; otherwise the hidden sheet
  // is only deselected.
  if (tab >= 0 && tab == SelectedTab() && next >= 0)
    FWorkbookData->SetSelectedTab(next);
  else
    SetTabSelected(ASheet, false);
}

TXLSWorksheet* TXLSWorkbook::SheetByName(std::u16string_view AName) const {
  // Only ASCII letters are folded; any other character must match exactly.
  auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
  for (const auto& sheet : FItems) {
    const std::u16string& name = sheet->Name();
    if (name.size() != AName.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < name.size(); ++i)
      same = upper(name[i]) == upper(AName[i]);
    if (same) return sheet.get();
  }
  return nullptr;
}

void TXLSWorkbook::Clear() {
  // The format command lets go of the sheet it was opened on: that goes now.
  if (FCmdFormat) FCmdFormat->BeginEdit(nullptr);
  // Wrappers go before the BIFF data they may refer to.
  FItems.Clear();
  if (FOptionsDialog) FOptionsDialog->Clear();
  FCompiled = false;
  FBIFF.reset();
}

// --- File hooks ----------------------------------------------------------------------------------

void TXLSWorkbook::AfterRead() {
  FCompiled = false;
  // One wrapper is built for each data sheet as read, so the lists have the same length again.
  FItems.Clear();
  TXwDataWorksheets& sheets = FManager->Worksheets();
  for (int32_t i = 0; i < sheets.Count(); ++i)
    FItems.Add(MakeWorksheet(*sheets.Items(i)));
  // Names are given their after-read step once the wrappers exist.
  FNames->AfterRead();
}

void TXLSWorkbook::BeforeWrite() {
  CalcDimensions();
  StoreSelections();
  // Right-to-left is written to every sheet view only when it was set through the options.
  if (!FOptionsDialog->RightToLeftAssigned()) return;
  TXwDataWorksheets& sheets = FManager->Worksheets();
  for (int32_t i = 0; i < sheets.Count(); ++i) {
    TXwDataWorksheet* sheet = sheets.Items(i);
    if (!sheet) continue;
    for (int32_t v = 0; v < sheet->SheetViews().Count(); ++v)
      if (TXwSheetView* view = sheet->SheetViews().Items(v))
        view->RightToLeft = FOptionsDialog->RightToLeft();
  }
}

void TXLSWorkbook::StoreSelections() {
  for (const auto& sheet : FItems)
    sheet->StoreSelectedAreas();
}

void TXLSWorkbook::CalcDimensions() {
  for (const auto& sheet : FItems)
    sheet->CalcDimensions();
}

void TXLSWorkbook::CompileFormulas() {
  // Progress counts one step per sheet, though the dimensions are computed for all of them in one
  // call before the steps.
  FManager->BeginProgress(TXLSProgressType::xptCompileFormulas, Count());
  CalcDimensions();
  for (int32_t i = 0; i < Count(); ++i)
    FManager->WorkProgress(i + 1);
  FManager->EndProgress();
  FCompiled = true;
}

void TXLSWorkbook::Calculate() {
  CalcDimensions();
  if (!FCompiled) CompileFormulas();
}

// A BIFF workbook has the format's 256 columns and 65536 rows; otherwise the workbook's limits
// apply.
int32_t TXLSWorkbook::MaxColCount() const { return FBIFF ? 256 : XLS_MAXCOLS; }
int32_t TXLSWorkbook::MaxRowCount() const { return FBIFF ? 65536 : XLS_MAXROWS; }

// --- Defined names as cell values -----------------------------------------------------------------

TXLSWorksheet* TXLSWorkbook::NameCell(std::u16string_view AName, int32_t& ACol, int32_t& ARow) {
  const TXLSName* name = FNames->Find(AName);
  // Only a name with an area can be read or written as a cell; the top-left cell of that area is
  // used.
  if (!name || !name->GetArea()) return nullptr;
  const TXLS3dCellArea& area = *name->GetArea();
  // A sheet index outside the sheet list, such as that of a workbook-wide reference, resolves to
  // no cell.
  if (area.SheetIndex < 0 || area.SheetIndex >= Count()) return nullptr;
  // Only the lower 15 bits of the column and the lower 31 of the row are kept.
  ACol = area.Col1 & 0x7FFF;
  ARow = area.Row1 & 0x7FFFFFFF;
  return Items(area.SheetIndex);
}

bool TXLSWorkbook::GetNameIsSimpeName(std::u16string_view AName) {
  const TXLSName* name = FNames->Find(AName);
  return name && name->GetArea();
}

template <class R, class G> R TXLSWorkbook::GetNameValue(std::u16string_view AName, R AEmpty, G AGetter) {
  int32_t col = 0, row = 0;
  TXLSWorksheet* sheet = NameCell(AName, col, row);
  // AGetter is a member of TXLSWorksheet called on the resolved sheet; AEmpty comes back when the
  // name resolves to no cell.
  return sheet ? (sheet->*AGetter)(col, row) : AEmpty;
}

template <class V, class S>
void TXLSWorkbook::SetNameValue(std::u16string_view AName, const V& AValue, S ASetter) {
  int32_t col = 0, row = 0;
  // A name that resolves to no cell is left without a write and without an error.
  if (TXLSWorksheet* sheet = NameCell(AName, col, row)) (sheet->*ASetter)(col, row, AValue);
}

double TXLSWorkbook::GetNameAsFloat(std::u16string_view AName) {
  return GetNameValue(AName, 0.0, &TXLSWorksheet::GetAsFloat);
}
void TXLSWorkbook::SetNameAsFloat(std::u16string_view AName, double AValue) {
  SetNameValue(AName, AValue, &TXLSWorksheet::SetAsFloat);
}
std::u16string TXLSWorkbook::GetNameAsString(std::u16string_view AName) {
  return GetNameValue(AName, std::u16string(), &TXLSWorksheet::GetAsString);
}
void TXLSWorkbook::SetNameAsString(std::u16string_view AName, const std::u16string& AValue) {
  SetNameValue(AName, AValue, &TXLSWorksheet::SetAsString);
}
std::u16string TXLSWorkbook::GetNameAsFmtString(std::u16string_view AName) {
  return GetNameValue(AName, std::u16string(), &TXLSWorksheet::GetAsFmtString);
}
bool TXLSWorkbook::GetNameAsBoolean(std::u16string_view AName) {
  return GetNameValue(AName, false, &TXLSWorksheet::GetAsBoolean);
}
void TXLSWorkbook::SetNameAsBoolean(std::u16string_view AName, bool AValue) {
  SetNameValue(AName, AValue, &TXLSWorksheet::SetAsBoolean);
}
TXwCellError TXLSWorkbook::GetNameAsError(std::u16string_view AName) {
  return GetNameValue(AName, TXwCellError::errUnknown, &TXLSWorksheet::GetAsError);
}
void TXLSWorkbook::SetNameAsError(std::u16string_view AName, TXwCellError AValue) {
  SetNameValue(AName, AValue, &TXLSWorksheet::SetAsError);
}
std::u16string TXLSWorkbook::GetNameAsFormula(std::u16string_view AName) {
  return GetNameValue(AName, std::u16string(), &TXLSWorksheet::GetAsFormula);
}
void TXLSWorkbook::SetNameAsFormula(std::u16string_view AName, const std::u16string& AValue) {
  SetNameValue(AName, AValue, &TXLSWorksheet::SetAsFormula);
}

// --- Text search -------------------------------------------------------------------------------------

void TXLSWorkbook::BeginFindText() {
  for (const auto& sheet : FItems)
    sheet->BeginFindText();
  // Each sheet's search is reset, and the search starts again at the first sheet.
  FCurrFindSheet = 0;
}

bool TXLSWorkbook::FindText(const std::u16string& AText, bool ACaseInsensitive) {
  // Resumes on the current sheet, so a second call continues after the last hit there before
  // moving on.
  while (FCurrFindSheet < Count()) {
    if (Items(FCurrFindSheet)->FindText(AText, ACaseInsensitive)) return true;
    ++FCurrFindSheet;
  }
  return false;
}

void TXLSWorkbook::GetFindData(int32_t& ASheet, int32_t& ACol, int32_t& ARow, int32_t& ATextPos,
                               std::u16string& AText) const {
  // Valid only after FindText returned true.
  if (FCurrFindSheet >= Count()) throw Exception("There is no text found");
  ASheet = FCurrFindSheet;
  Items(FCurrFindSheet)->GetFindData(ACol, ARow, ATextPos, AText);
}

// --- Properties ----------------------------------------------------------------------------------------

bool TXLSWorkbook::Backup() const { return FManager->Workbook().WorkbookPr().BackupFile; }
void TXLSWorkbook::SetBackup(bool AValue) { FManager->Workbook().WorkbookPr().BackupFile = AValue; }
bool TXLSWorkbook::RefreshAll() const { return FManager->Workbook().WorkbookPr().RefreshAllConnections; }
void TXLSWorkbook::SetRefreshAll(bool AValue) {
  FManager->Workbook().WorkbookPr().RefreshAllConnections = AValue;
}
const std::u16string& TXLSWorkbook::UserName() const { return FManager->Workbook().UserName(); }
void TXLSWorkbook::SetUserName(const std::u16string& AValue) { FManager->Workbook().SetUserName(AValue); }

uint32_t TXLSWorkbook::Palette(int32_t AIndex) const {
  const uint32_t color = FManager->StyleSheet().Palette().Color(AIndex);
  // [MS-XLS] 2.4.188: the fourth byte of a PALETTE entry is no part of its
  // colour, though some writers fill it (0xFF); readers show the colour
  // without it. The model keeps it as read, so that a plain save stays as
  // it was.
  return AIndex >= XLS_PALETTE_FIRST && AIndex <= XLS_PALETTE_LAST ? color & 0xFFFFFF : color;
}
void TXLSWorkbook::SetPalette(int32_t AIndex, uint32_t AValue) {
  // [MS-XLS] 2.4.188 PALETTE holds entries 8 to 63; the others are fixed.
  if (AIndex < XLS_PALETTE_FIRST || AIndex > XLS_PALETTE_LAST) throw Exception("Palette index out of range");
  // An entry is red, green and blue: a higher byte would be dropped.
  if (AValue > 0xFFFFFF) throw Exception("Palette colour must be from 0 to 0xFFFFFF (red, green and blue)");
  // The colour it has already: the entry stays as the file gave it.
  if (AValue == Palette(AIndex)) return;
  FManager->StyleSheet().Palette().SetColor(AIndex, AValue);
}

TXwDocProps& TXLSWorkbook::DocProps() const { return FManager->DocProps(); }

TXwFont* TXLSWorkbook::Font() const { return FManager->StyleSheet().Fonts().Items(0); }

void TXLSWorkbook::SetFormatSettings(const TFormatSettings& AValue) {
  FFormatSettings = AValue;
  // Dropping the cached mask makes the next Mask call build one with the new settings.
  FMask.reset();
}

TExcelMask& TXLSWorkbook::Mask(const std::u16string& AFormat) {
  // The mask is cached, and its format is set again only when it differs from the last one asked
  // for.
  if (!FMask) {
    FMask = std::make_unique<TExcelMask>(FFormatSettings);
    FMask->SetMask(AFormat);
  } else if (FMask->Mask() != AFormat) {
    FMask->SetMask(AFormat);
  }
  return *FMask;
}

} // namespace tallyra
