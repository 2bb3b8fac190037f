/*
 * Implements the worksheet model: column runs and where a column range falls against one, the
 * merged-cell and hyperlink area lists, the defaults of the sheet property records, the sheet
 * itself, and the workbook's list of sheets. A sheet builds its cell store, its autofilter and one
 * sheet view when it is made. Hyperlinks, merged cells, conditional formats, validations and the
 * drawing come from the class factory on first access. The rarely filled lists share one block
 * that is also made on demand. Clear returns every part made so far to its cleared state and adds
 * the default view again; the sheet list clears a sheet's cells before it drops that sheet.
 */
#include "workbook/Worksheet.h"

#include "workbook/CellStore.h"
#include "workbook/References.h"
#include "workbook/SST.h"
#include "workbook/StyleSheet.h"
#include "workbook/TextCase.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tallyra {

// --- TXwColumn -------------------------------------------------------------------

bool TXwColumn::Equal(const TXwColumn& ACol) const {
  return Min == ACol.Min && Max == ACol.Max && EqualProps(ACol);
}

bool TXwColumn::EqualProps(const TXwColumn& ACol) const {
  return Width == ACol.Width && Style == ACol.Style && OutlineLevel == ACol.OutlineLevel &&
         Options == ACol.Options;
}

// With Min 3 and Max 7: column 2 gives xchLess, 3 and 7 give xchInside, and 8 gives xchGreater.
TXwColumnHit TXwColumn::Hit(int32_t ACol) const {
  if (ACol < Min) return TXwColumnHit::xchLess;
  if (ACol <= Max) return TXwColumnHit::xchInside;
  return TXwColumnHit::xchGreater;
}

// The tests run in order, so the earlier case takes any overlap. With Min 3 and Max 7: (1,5) gives
// xchCol2, (3,7) gives xchMatch rather than xchCol1Match, (3,5) gives xchCol1Match, (1,9) gives
// xchTargetInside, (5,7) gives xchCol2Match rather than xchInside, (4,6) gives xchInside, and both
// (3,9) and (5,9) give xchCol1.
TXwColumnHit TXwColumn::Hit(int32_t ACol1, int32_t ACol2) const {
  auto inRun = [this](int32_t c) { return Min <= c && c <= Max; };
  // The first matching case wins.
  if (ACol1 < Min && ACol2 < Min) return TXwColumnHit::xchLess;
  if (ACol1 < Min && inRun(ACol2)) return TXwColumnHit::xchCol2;
  if (ACol1 == Min && ACol2 == Max) return TXwColumnHit::xchMatch;
  if (ACol1 == Min && inRun(ACol2)) return TXwColumnHit::xchCol1Match;
  if (ACol1 < Min && ACol2 > Max) return TXwColumnHit::xchTargetInside;
  if (inRun(ACol1) && ACol2 == Max) return TXwColumnHit::xchCol2Match;
  if (inRun(ACol1) && inRun(ACol2)) return TXwColumnHit::xchInside;
  if (inRun(ACol1) && ACol2 > Max) return TXwColumnHit::xchCol1;
  if (ACol1 > Max && ACol2 > Max) return TXwColumnHit::xchGreater;
  // Reached only when the range ends before the run's end but starts inside or after the run, for
  // example (5,2) or (9,5) against 3..7; a backwards range lying wholly on one side still gives
  // xchLess or xchGreater.
  throw Exception("Column hit error");
}

// The style always replaces whatever Style ACol carried, even when AStyle is nullptr.
TXwColumn* TXwColumns::Add(std::unique_ptr<TXwColumn> ACol, TXwXF* AStyle) {
  ACol->Style = AStyle;
  return Append(std::move(ACol));
}

void TXwColumns::NilAndDelete(int32_t AIndex) {
  Items(AIndex);
  // The freed slot stays as nullptr, so the indexes of later columns do not move until Pack drops
  // it.
  FItems[static_cast<size_t>(AIndex)].reset();
}

std::unique_ptr<TXwColumn> TXwColumns::Extract(int32_t AIndex) {
  Items(AIndex);
  std::unique_ptr<TXwColumn> col = std::move(FItems[static_cast<size_t>(AIndex)]);
  // Erasing the slot shifts every later column down by one index; an empty slot hands back
  // nullptr.
  FItems.erase(FItems.begin() + AIndex);
  return col;
}

void TXwColumns::Pack() { std::erase(FItems, nullptr); }

void TXwColumns::SortByMin() {
  // The comparator reads A->Min, so the empty slots must be gone before sorting.
  Pack();
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const auto& A, const auto& B) { return A->Min < B->Min; });
}

// --- Merged cells and hyperlinks --------------------------------------------------

std::unique_ptr<TCellArea> TXwMergedCells::NewArea(const TXLSCellArea& ARect) {
  // The factory's class for merged cells, or a plain TXwMergedCell where it makes none; its
  // corners are then set from ARect.
  std::unique_ptr<TCellArea> item = CreateFactoryObjectOr<TXwMergedCell>(
      FClassFactory, TXLSClassFactoryType::xcftMergedCellsMember, nullptr);
  item->SetAsRecArea(ARect);
  return item;
}

// FRawAddress is cleared directly rather than through SetRawAddress, so RawAddressChanged is not
// called.
void TXwHyperlink::Clear() {
  HyperlinkType = TXLSHyperlinkType::xhltUnknown;
  Display.clear();
  FRawAddress.clear();
  Location.clear();
  ClearCellArea(Ref);
  Tooltip.clear();
}

void TXwHyperlink::Assign(const TCellArea& ASource) {
  // When the source is not a hyperlink, only its corners are taken and this link keeps its own
  // texts.
  if (const auto* link = dynamic_cast<const TXwHyperlink*>(&ASource)) {
    HyperlinkType = link->HyperlinkType;
    Display = link->Display;
    FRawAddress = link->FRawAddress;
    Location = link->Location;
    Tooltip = link->Tooltip;
    TargetFrame = link->TargetFrame;
    ScreenTip = link->ScreenTip;
    HyperlinkEnc = link->HyperlinkEnc;
  }
  TCellArea::Assign(ASource);
}

void TXwHyperlink::SetRawAddress(const std::u16string& AValue) {
  FRawAddress = AValue;
  // The text is stored before the notice, so an override reads the new value.
  RawAddressChanged();
}

std::unique_ptr<TCellArea> TXwHyperlinks::CreateArea() {
  std::unique_ptr<TXwHyperlink> link =
      CreateFactoryObjectOr<TXwHyperlink>(FClassFactory, TXLSClassFactoryType::xcftHyperlinksMember, this);
  // Cleared after creation, so a factory item starts with no type, texts or area.
  link->Clear();
  return link;
}

// --- Sheet properties ----------------------------------------------------------------

void TXwSheetPr::Clear() {
  SyncHorizontal = false;
  SyncVertical = false;
  ClearCellArea(SyncRef);
  TransitionEvaluation = false;
  TransitionEntry = false;
  Published_ = true;
  CodeName.clear();
  FilterMode = false;
  EnableFormatConditionsCalculation = true;
  TabColor = TXwColor{};
  // ColorType is set explicitly after the reset instead of relying on the value-initialized
  // default.
  TabColor.ColorType = TXwColorType::exctUnassigned;
  OutlinePr = TXwOutlinePr{};
  PageSetupPr = TXwPageSetupPr{};
}

void TXwSheetFormatPr::Clear() {
  BaseColWidth = 8;
  DefaultColWidth = 0;
  DefaultRowHeight = 0;
  CustomHeight = false;
  ZeroHeight = false;
  ThickTop = false;
  ThickBottom = false;
  OutlineLevelRow = 0;
  OutlineLevelCol = 0;
}

int32_t TXwSheetFormatPr::RowHeightTwips() const {
  // 0 or anything under 1 gives 255; 300.4 gives 300; 300.5 rounds away from zero to 301; 70000 is
  // capped at 65535.
  return DefaultRowHeight < 1 ? 255 : static_cast<int32_t>(std::lround(std::min(DefaultRowHeight, 65535.0)));
}

void TXwSheetProtection::Clear() {
  Password = 0;
  Sheet = false;
  Objects = false;
  Scenarios = false;
  FormatCells = true;
  FormatColumns = true;
  FormatRows = true;
  InsertColumns = true;
  InsertRows = true;
  InsertHyperlinks = true;
  DeleteColumns = true;
  DeleteRows = true;
  SelectLockedCells = false;
  Sort = true;
  AutoFilter = true;
  PivotTables = true;
  SelectUnlockedCells = false;
}

void TXwSheetProtection::SetPasswordAsString(std::u16string_view AValue) {
  std::string bytes;
  bytes.reserve(AValue.size());
  // One byte per UTF-16 unit: u"é€" gives 0xE9 then '?', and each half of a surrogate pair becomes
  // its own '?'.
  for (char16_t c : AValue)
    bytes += c <= 0xFF ? static_cast<char>(c) : '?';
  Password = HashPassword(bytes);
}

// --- TXwDataWorksheet ------------------------------------------------------------------

// Fresh, each of these equals itself cleared, so one made late is the one
// the sheet would have held all along.
struct TXwSheetRareParts {
  TXwPivotTables PivotTables;
  TXwProtectedRanges ProtectedRanges;
  TXwScenarios Scenarios;
  TXwSortState SortState;
  TXwDataConsolidate DataConsolidate;
  TXwPhoneticPr PhoneticPr;
  TXwCustomProperties CustomProperties;
  TCellRefs CellWatches;
  TXwIgnoredErrors IgnoredErrors;
  TXwSmartTags SmartTags;
  TXwOleObjects OleObjects;
  TXwControls Controls;
  TXwWebPublishItems WebPublishItems;
  TXwTables Tables;
  TXwDrawingDocument VmlDrawing;

  // The sheet's Clear calls this only when the block exists, so clearing a sheet never makes it.
  void Clear() {
    PivotTables.Clear();
    ProtectedRanges.Clear();
    Scenarios.Clear();
    SortState.Clear();
    DataConsolidate.Clear();
    PhoneticPr.Clear();
    CustomProperties.Clear();
    CellWatches.Clear();
    IgnoredErrors.Clear();
    SmartTags.Clear();
    OleObjects.Clear();
    Controls.Clear();
    WebPublishItems.Clear();
    Tables.Clear();
    VmlDrawing.Clear();
  }
};

TXwDataWorksheet::TXwDataWorksheet(TXLSClassFactory& AClassFactory, int32_t AIndex, TXwDataSST& ASST,
                                   TXwDataStyleSheet& AStyles)
    : FClassFactory(AClassFactory), FSST(ASST), FStyles(AStyles),
      FCells(std::make_unique<TXLSCellMMU>(AIndex, ASST, AStyles)),
      FAutofilter(
          CreateFactoryObjectOr<TXwAutofilter>(AClassFactory, TXLSClassFactoryType::xcftAutofilter, nullptr)),
      FCustomSheetViews(AClassFactory) {
  // Runs after every member is built, so the first sheet view lands in an empty FSheetViews.
  SetDefaultValues();
}

TXwDataWorksheet::~TXwDataWorksheet() = default;

TXwHyperlinks& TXwDataWorksheet::MakeHyperlinks() const {
  // The accessor calls this only while FHyperlinks is empty; a second call would free a list that
  // earlier references still point to.
  FHyperlinks = CreateFactoryObjectOr<TXwHyperlinks>(FClassFactory, TXLSClassFactoryType::xcftHyperlinks,
                                                     nullptr, FClassFactory);
  return *FHyperlinks;
}

TXwMergedCells& TXwDataWorksheet::MakeMergedCells() const {
  FMergedCells = CreateFactoryObjectOr<TXwMergedCells>(FClassFactory, TXLSClassFactoryType::xcftMergedCells,
                                                       nullptr, FClassFactory);
  return *FMergedCells;
}

TXwConditionalFormattings& TXwDataWorksheet::MakeConditionalFormatting() const {
  auto formats = CreateFactoryObjectOr<TXwConditionalFormattings>(
      FClassFactory, TXLSClassFactoryType::xcftConditionalFormats, nullptr, FClassFactory);
  // The list gets its back pointer to the sheet before it is stored; const_cast is needed because
  // the accessor that triggers this is const.
  formats->SetXwSheet(const_cast<TXwDataWorksheet*>(this));
  FConditionalFormatting = std::move(formats);
  return *FConditionalFormatting;
}

TXwDataValidations& TXwDataWorksheet::MakeDataValidations() const {
  FDataValidations = CreateFactoryObjectOr<TXwDataValidations>(
      FClassFactory, TXLSClassFactoryType::xcftDataValidations, nullptr, FClassFactory);
  return *FDataValidations;
}

TXwDrawing& TXwDataWorksheet::MakeDrawing() const {
  FDrawing = CreateFactoryObjectOr<TXwDrawing>(FClassFactory, TXLSClassFactoryType::xcftDrawing, nullptr);
  return *FDrawing;
}

TXwSheetRareParts& TXwDataWorksheet::Rare() {
  // Any one of the fifteen accessors makes the whole block at once.
  if (!FRare) FRare = std::make_unique<TXwSheetRareParts>();
  return *FRare;
}

TXwPivotTables& TXwDataWorksheet::PivotTables() { return Rare().PivotTables; }
TXwProtectedRanges& TXwDataWorksheet::ProtectedRanges() { return Rare().ProtectedRanges; }
TXwScenarios& TXwDataWorksheet::Scenarios() { return Rare().Scenarios; }
TXwSortState& TXwDataWorksheet::SortState() { return Rare().SortState; }
TXwDataConsolidate& TXwDataWorksheet::DataConsolidate() { return Rare().DataConsolidate; }
TXwPhoneticPr& TXwDataWorksheet::PhoneticPr() { return Rare().PhoneticPr; }
TXwCustomProperties& TXwDataWorksheet::CustomProperties() { return Rare().CustomProperties; }
TCellRefs& TXwDataWorksheet::CellWatches() { return Rare().CellWatches; }
TXwIgnoredErrors& TXwDataWorksheet::IgnoredErrors() { return Rare().IgnoredErrors; }
TXwSmartTags& TXwDataWorksheet::SmartTags() { return Rare().SmartTags; }
TXwOleObjects& TXwDataWorksheet::OleObjects() { return Rare().OleObjects; }
TXwControls& TXwDataWorksheet::Controls() { return Rare().Controls; }
TXwWebPublishItems& TXwDataWorksheet::WebPublishItems() { return Rare().WebPublishItems; }
TXwTables& TXwDataWorksheet::Tables() { return Rare().Tables; }
TXwDrawingDocument& TXwDataWorksheet::VmlDrawing() { return Rare().VmlDrawing; }

void TXwDataWorksheet::SetDefaultValues() { FSheetViews.Add(); }

void TXwDataWorksheet::Clear() {
  FCells->Clear();
  FColumns.Clear();
  FComments.Clear();
  // The members made on first access are cleared only if they exist, so Clear never creates them.
  if (FHyperlinks) FHyperlinks->Clear();
  if (FMergedCells) FMergedCells->Clear();
  FAutofilter->Clear();
  FCustomSheetViews.Clear();
  FSheetViews.Clear();
  FSheetPr.Clear();
  FSheetFormatPr.Clear();
  FSheetCalcPr.Clear();
  FSheetProtection.Clear();
  if (FConditionalFormatting) FConditionalFormatting->Clear();
  if (FDataValidations) FDataValidations->Clear();
  FPrintOptions.Clear();
  FPageMargins.Clear();
  FPageSetup.Clear();
  FHeaderFooter.Clear();
  FRowBreaks.Clear();
  FColBreaks.Clear();
  if (FDrawing) FDrawing->Clear();
  if (FRare) FRare->Clear();
  // FSheetViews was just emptied, so this leaves exactly one view; calling SetDefaultValues again
  // would add a second.
  SetDefaultValues();
}

TXLSCellArea TXwDataWorksheet::Dimension() const { return FCells->Dimension(); }

void TXwDataWorksheet::SetDimension(const TXLSCellArea& AValue) { FCells->SetDimension(AValue); }

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// R, C, R1, C1, RC, R1C, RC1, R1C1: what a reference in R1C1 style could be.
bool LooksLikeR1C1(std::u16string_view AUpper) {
  // Examples: "R" and "C12" give true; "R2X" and "CR" give false because the C test only follows
  // an optional R and the whole text must be used up; "" gives false.
  size_t i = 0;
  auto digits = [&] {
    while (i < AUpper.size() && IsAsciiDigit(AUpper[i]))
      ++i;
  };
  const bool r = i < AUpper.size() && AUpper[i] == u'R';
  if (r) {
    ++i;
    digits();
  }
  const bool c = i < AUpper.size() && AUpper[i] == u'C';
  if (c) {
    ++i;
    digits();
  }
  return (r || c) && i == AUpper.size();
}

} // namespace

std::u16string TXwDataWorksheet::QuoteSheetName(std::u16string_view AName) {
  // The loop leaves plain true only when every character is an ASCII letter or digit: "Q1 2020"
  // fails on the space and is quoted.
  bool plain = true;
  for (char16_t c : AName)
    plain = plain && (IsAsciiLetter(c) || IsAsciiDigit(c));
  // A name a reference parser could read as something else needs its quotes:
  // one that starts with a digit (2019!A1), a cell (A1!B2) or an R1C1
  // reference (R2C3!A1).
  if (plain && !AName.empty()) {
    // Both reference tests see the upper-cased text; the column and row they parse are not used.
    const std::u16string upper = UpperCaseText(AName);
    int32_t col = 0, row = 0;
    // "Sales" stays bare, while "2019", "A1" and "R2C3" become '2019', 'A1' and 'R2C3'.
    plain = !IsAsciiDigit(AName.front()) && !TryParseCellRefText(upper, col, row) && !LooksLikeR1C1(upper);
  }
  // An empty name skips the tests and comes back empty and unquoted.
  if (plain) return std::u16string(AName);
  std::u16string s = u"'";
  for (char16_t c : AName) {
    s += c;
    // Each inner quote is doubled: Bob's becomes 'Bob''s'.
    if (c == u'\'') s += c;
  }
  s += u'\'';
  return s;
}

// --- TXwDataWorksheets ---------------------------------------------------------------------

TXwDataWorksheets::TXwDataWorksheets(TXLSClassFactory& AClassFactory, TXwDataSST& ASST,
                                     TXwDataStyleSheet& AStyles)
    : FClassFactory(AClassFactory), FSST(ASST), FStyles(AStyles) {}

TXwDataWorksheets::~TXwDataWorksheets() = default;

TXwDataWorksheet* TXwDataWorksheets::Add(int32_t ASheetId) {
  // The sheet is built with Count() as its index because it is appended at that position; with two
  // sheets and ASheetId -1 it gets index 2 and _SheetId 3.
  auto sheet = std::make_unique<TXwDataWorksheet>(FClassFactory, Count(), FSST, FStyles);
  sheet->Set_SheetId(ASheetId < 0 ? Count() + 1 : ASheetId);
  return TIndexObjectList::Add(std::move(sheet));
}

TXwDataWorksheet* TXwDataWorksheets::Insert(int32_t AIndex) {
  auto sheet = std::make_unique<TXwDataWorksheet>(FClassFactory, AIndex, FSST, FStyles);
  // The id is Count + 1 whatever AIndex is; it is not checked against the ids already in use.
  sheet->Set_SheetId(Count() + 1);
  return TIndexObjectList::Insert(AIndex, std::move(sheet));
}

int32_t TXwDataWorksheets::Find(std::u16string_view AName) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), AName)) return i;
  return -1;
}

TXwDataWorksheet* TXwDataWorksheets::FindSheetFromCells(const TXLSCellMMU* ACells) const {
  // Matches by the store's address only; empty slots are skipped.
  for (const auto& sheet : *this)
    if (sheet && &sheet->Cells() == ACells) return sheet.get();
  return nullptr;
}

void TXwDataWorksheets::Delete(int32_t AIndex) {
  // The cells are cleared while the shared strings and styles still exist, before the list frees
  // the sheet.
  if (TXwDataWorksheet* sheet = Items(AIndex)) sheet->Cells().Clear();
  TIndexObjectList::Delete(AIndex);
}

int32_t TXwDataWorksheets::Remove(const TXwDataWorksheet* AItem) {
  const int32_t i = IndexOf(AItem);
  // Returns the index the sheet had, or -1 with nothing deleted when it is not in the list.
  if (i >= 0) Delete(i);
  return i;
}

void TXwDataWorksheets::SetItems(int32_t AIndex, std::unique_ptr<TXwDataWorksheet> AItem) {
  // Only the outgoing sheet's cells are cleared; the incoming sheet is stored as it is.
  if (TXwDataWorksheet* sheet = Items(AIndex)) sheet->Cells().Clear();
  TIndexObjectList::SetItems(AIndex, std::move(AItem));
}

void TXwDataWorksheets::Clear() {
  // The cells' uses need not be given back one by one: the shared strings
  // and the style sheet are emptied next.
  TIndexObjectList::Clear();
  FSST.Clear();
  FStyles.Clear();
}

} // namespace tallyra
