/*
 * Implements the defined-name and hyperlink classes that the component's factory makes. A name
 * keeps its definition text as content. The formula handler compiles that text into tokens, then
 * Update classifies the tokens as a cell, an area, an error or a formula, and caches the 3-D area
 * for the first two; Definition, GetArea and Hit read that cache. Every TXLSNames::Add overload
 * ends in the one taking a local sheet id, which checks the name, adds it, compiles it and
 * withdraws it again on failure. AdjustSheetIndex must follow every sheet insertion or deletion to
 * keep local ids, tokens and cached areas in step, and a hyperlink reclassifies its address each
 * time the model stores one.
 */
#include "component/XLSNames.h"

#include "component/HyperlinkAddress.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/References.h"
#include "workbook/TextCase.h"
#include "xls/SheetCharts.h"

namespace tallyra {

namespace {

// Strips every character up to and including space, control characters too, from both ends; Add
// uses it only to test for emptiness, so "  " counts as an empty name.
std::u16string_view Trimmed(std::u16string_view AText) {
  while (!AText.empty() && AText.front() <= u' ')
    AText.remove_prefix(1);
  while (!AText.empty() && AText.back() <= u' ')
    AText.remove_suffix(1);
  return AText;
}

bool IsCellOrArea(TXwSimpleNameType AType) {
  return AType == TXwSimpleNameType::xsntRef || AType == TXwSimpleNameType::xsntArea;
}

} // namespace

// --- TXLSName --------------------------------------------------------------------------

void TXLSName::SetName(std::u16string_view AValue) {
  // A hit on this very object is allowed, so renaming a name to its own text in another case is
  // not a clash.
  const int32_t other = FParent->FindId(AValue, -1);
  if (other >= 0 && FParent->Items(other) != this) {
    FParent->Error(AValue, XLSERR_NAME_EXISTS);
    return;
  }
  TXwDefinedName::SetName(AValue);
  // The list's name hash no longer matches the new text; marking it invalid makes the next lookup
  // rebuild it.
  FParent->SetHashValid(false);
}

std::u16string TXLSName::Definition() const {
  switch (SimpleName) {
  case TXwSimpleNameType::xsntRef:
  case TXwSimpleNameType::xsntArea:
    return FParent->Formulas().QuotedSheetName(Area.SheetIndex) + u"!" +
           FlaggedRefText(Area.Col1, Area.Row1, Area.Col2, Area.Row2,
                          SimpleName == TXwSimpleNameType::xsntArea);
  // AdjustSheetIndex sets this type when the referenced sheet is deleted, so the text becomes
  // "#REF!".
  case TXwSimpleNameType::xsntError:
    return CellErrorToErrorText(TXwCellError::errRef);
  default:
    return Ptgs.empty() ? std::u16string() : FParent->Formulas().DecodeFormula(Ptgs);
  }
}

std::u16string TXLSName::GetContent() const { return Definition(); }

void TXLSName::SetDefinition(const std::u16string& AValue) {
  // Clearing the tokens makes Compile encode the new text rather than reclassify the old tokens;
  // the type reset means a failed compile leaves a formula name with no tokens.
  Ptgs.clear();
  SimpleName = TXwSimpleNameType::xsntNone;
  SetContent(AValue);
  if (!Compile()) FParent->CompileError(AValue);
}

bool TXLSName::Compile() {
  // The text as given: Content() is the definition of the tokens.
  if (Ptgs.empty() && FParent->Formulas().EncodeFormula(TXwDefinedName::GetContent(), -1, Ptgs) == 0) {
    SimpleName = TXwSimpleNameType::xsntNone;
    return false;
  }
  Update();
  return true;
}

std::u16string TXLSName::DefinitionText() const { return TXwDefinedName::GetContent(); }

void TXLSName::Update() {
  TXLS3dCellArea area;
  // Analyze fills a local area, and Area is overwritten only when the tokens classify as
  // something, so an unclassified name keeps its previous area.
  SimpleName = FParent->Formulas().Analyze(Ptgs, area);
  if (SimpleName != TXwSimpleNameType::xsntNone) Area = area;
}

const TXLS3dCellArea* TXLSName::GetArea() const { return IsCellOrArea(SimpleName) ? &Area : nullptr; }

bool TXLSName::Hit(int32_t ASheetIndex, int32_t ACol, int32_t ARow) const {
  // Corners are inclusive: an area with columns 2..4 and rows 5..7 takes (3, 5) and (4, 7) but not
  // (5, 5).
  if (!IsCellOrArea(SimpleName) || Deleted || Area.SheetIndex != ASheetIndex) return false;
  return ACol >= Col1() && ACol <= Col2() && ARow >= Row1() && ARow <= Row2();
}

// --- TXLSNames -------------------------------------------------------------------------

TXLSNames::TXLSNames(TXLSClassFactory& AClassFactory, TXLSFormulaHandler& AFormulas)
    : TXwDefinedNames(AClassFactory), FFormulas(AFormulas) {}

TXwManager& TXLSNames::Manager() const {
  // Names can exist before the formula handler is attached to a workbook; reporting or dumping
  // then throws instead of dereferencing null.
  if (!FFormulas.Manager()) throw Exception("The name list has no workbook");
  return *FFormulas.Manager();
}

void TXLSNames::Error(std::u16string_view AText, int32_t AErrorNo) const {
  Manager().Errors().Error(AText, AErrorNo);
}

void TXLSNames::CompileError(const std::u16string& ADefinition) const {
  // Says what is wrong with the text: a formula (only references are
  // compiled), an unknown sheet, a cell the sheet has not.
  std::vector<uint8_t> ptgs;
  // Preset so that the unknown-sheet error is the one reported when encoding leaves the code
  // unchanged.
  int32_t error = XLSERR_FMLA_INVALID_SHEET_NAME;
  FFormulas.EncodeFormula(ADefinition, -1, ptgs, &error);
  // Only the not-a-reference error carries the definition text; the other errors are reported
  // without text.
  Error(error == XLSERR_NAME_NOT_REFERENCE ? std::u16string_view(ADefinition) : std::u16string_view(), error);
}

TXLSName* TXLSNames::Add(std::u16string_view AName, const std::u16string& ADefinition,
                         int32_t ALocalSheetId) {
  if (Trimmed(AName).empty()) {
    Error(u"", XLSERR_NAME_EMPTY);
    return nullptr;
  }
  // A clash is checked at workbook level and, for a local name, also among the names of the same
  // sheet.
  if (FindId(AName, -1) >= 0 || (ALocalSheetId >= 0 && FindIdInSheet(AName, ALocalSheetId) >= 0)) {
    Error(AName, XLSERR_NAME_EXISTS);
    return nullptr;
  }
  // The cast holds because the class factory makes TXLSName items for this list.
  auto* name = static_cast<TXLSName*>(TXwDefinedNames::Add(AName, ALocalSheetId));
  name->Ptgs.clear();
  name->SimpleName = TXwSimpleNameType::xsntNone;
  name->SetContent(ADefinition);
  if (!name->Compile()) {
    // A name whose definition does not compile is not kept; nothing has
    // named it, so its slot is free for the next one.
    Withdraw(name);
    // Reported after the withdrawal, so an error handler that does not throw sees the list
    // unchanged.
    CompileError(ADefinition);
    return nullptr;
  }
  return name;
}

TXLSName* TXLSNames::Add(std::u16string_view AName, const std::u16string& ADefinition,
                         std::u16string_view ASheetName) {
  const int32_t sheet = FFormulas.SheetIndex(ASheetName);
  if (sheet < 0) {
    Error(ASheetName, XLSERR_FMLA_UNKNOWN_SHEET);
    return nullptr;
  }
  return Add(AName, ADefinition, sheet);
}

TXLSName* TXLSNames::Add(std::u16string_view AName, std::u16string_view ASheetName, int32_t ACol,
                         int32_t ARow) {
  return Add(AName, ASheetName, ACol, ARow, ACol, ARow);
}

TXLSName* TXLSNames::Add(std::u16string_view AName, std::u16string_view ASheetName, int32_t ACol1,
                         int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  const int32_t sheet = FFormulas.SheetIndex(ASheetName);
  if (sheet < 0) {
    Error(ASheetName, XLSERR_FMLA_UNKNOWN_SHEET);
    return nullptr;
  }
  // A one-cell rectangle becomes a single-cell reference rather than a degenerate area; all
  // coordinates are absolute.
  const std::u16string ref = ACol1 == ACol2 && ARow1 == ARow2
                                 ? FormatCellRefText(ACol1, ARow1, true, true)
                                 : FormatAreaRefText(ACol1, ARow1, ACol2, ARow2, true, true, true, true);
  // Local id -1 makes the name workbook-level, even though its text names a sheet.
  return Add(AName, FFormulas.QuotedSheetName(sheet) + u"!" + ref, -1);
}

TXLSName* TXLSNames::Find(std::u16string_view AName) {
  const int32_t i = FindId(AName, -1);
  return i >= 0 ? Items(i) : nullptr;
}

TXLSName* TXLSNames::Hit(int32_t ASheetIndex, int32_t ACol, int32_t ARow) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Items(i)->Hit(ASheetIndex, ACol, ARow)) return Items(i);
  return nullptr;
}

void TXLSNames::ToStrings(int32_t ASheetId, std::vector<std::pair<std::u16string, TXLSName*>>& AList,
                          bool ASetObject) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TXLSName* name = Items(i);
    // Deleted names and names local to other sheets are left out; ASheetId -1 yields only
    // workbook-level names.
    if (name->Deleted || (name->LocalSheetId != -1 && name->LocalSheetId != ASheetId)) continue;
    AList.emplace_back(name->Name(), ASetObject ? name : nullptr);
  }
}

void TXLSNames::DumpNames(std::vector<std::u16string>& AList) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const TXLSName* name = Items(i);
    if (name->Deleted) continue;
    std::u16string sheet = u"Workbook";
    if (name->LocalSheetId >= 0 && name->LocalSheetId < Manager().Worksheets().Count())
      sheet = Manager().Worksheets().Items(name->LocalSheetId)->Name();
    else if (IsKeptSheet(name->LocalSheetId))
      sheet = u"Chart sheet"; // kept beside the worksheets
    else if (name->LocalSheetId >= 0)
      sheet = u"Sheet not in the workbook"; // a module's of the file read, or a deleted sheet's
    // Each field is wrapped in double quotes and separated by commas.
    AList.push_back(u"\"" + name->Name() + u"\",\"" + name->Definition() + u"\",\"" + sheet + u"\"");
  }
}

void TXLSNames::AfterRead() {
  for (int32_t i = 0; i < Count(); ++i)
    if (!Items(i)->Deleted && !Items(i)->Compile()) CompileError(Items(i)->DefinitionText());
}

void TXLSNames::AdjustSheetIndex(int32_t ASheetIndex, int32_t ACount) {
  if (ACount == 0) return;
  // Example: deleting 2 sheets at index 3 gives ACount -2 and deletedEnd 5, so sheets 3 and 4 are
  // gone, a name local to sheet 4 is deleted and one local to sheet 6 becomes local to sheet 4.
  const int32_t deletedEnd = ASheetIndex - ACount; // sheets ASheetIndex..deletedEnd - 1 are gone
  for (int32_t i = 0; i < Count(); ++i) {
    TXLSName* name = Items(i);
    if (name->Deleted) continue;
    // A name local to a sheet that is no worksheet (a chart sheet kept
    // whole, a missing sheet) stays on it whatever the worksheets do.
    if (name->LocalSheetId >= ASheetIndex && name->LocalSheetId < KKeptSheetBase) {
      if (ACount < 0 && name->LocalSheetId < deletedEnd) {
        name->Deleted = true; // local to a deleted sheet
        continue;
      }
      name->LocalSheetId += ACount;
    }
    // The tokens are adjusted for every live name, whatever its type, before the cached area is
    // checked.
    FFormulas.AdjustSheetIndex(name->Ptgs, ASheetIndex, ACount);
    // Formula names have no cached area to shift, and areas on sheets before ASheetIndex keep
    // their index.
    if (!IsCellOrArea(name->SimpleName) || name->Area.SheetIndex < ASheetIndex) continue;
    if (ACount < 0 && name->Area.SheetIndex < deletedEnd) {
      name->Area.SheetIndex = -1;
      name->SimpleName = TXwSimpleNameType::xsntError;
      continue;
    }
    name->Area.SheetIndex += ACount;
    // A shifted index outside 0..254 is marked as no sheet (-1).
    if (name->Area.SheetIndex < 0 || name->Area.SheetIndex >= 255) name->Area.SheetIndex = -1;
  }
}

// --- TXLSHyperlink -----------------------------------------------------------------------

void TXLSHyperlink::SetAddress(const std::u16string& AValue) {
  // A new target: the place inside the old one (an anchor read from a file)
  // is not a place inside this one.
  Location.clear();
  SetRawAddress(AValue);
}

void TXLSHyperlink::RawAddressChanged() {
  // The SetRawAddress call below stores text again and so re-enters this method; the flag stops
  // that re-entry.
  if (FClassifying || !FOwner) return;
  FClassifying = true;
  const TXLSFormulaHandler& formulas = FOwner->Formulas();
  std::u16string address;
  const TXLSHyperlinkType type = ClassifyHyperlinkAddress(
      RawAddress(),
      [&](std::u16string_view AText) {
        std::vector<uint8_t> ptgs;
        return formulas.EncodeFormula(AText, 0, ptgs) > 0;
      },
      address);
  // For a workbook location, the tooltip is the classified address preceded by "#".
  if (type == TXLSHyperlinkType::xhltWorkbook) Tooltip = u"#" + address;
  SetRawAddress(address);
  HyperlinkEnc = type;
  FClassifying = false;
}

bool TXLSHyperlink::GetWorkbookTarget(int32_t& ACol, int32_t& ARow) const {
  if (HyperlinkEnc != TXLSHyperlinkType::xhltWorkbook) return false;
  std::u16string_view ref = RawAddress();
  const size_t bang = ref.rfind(u'!');
  // Only a "!" after at least one character splits off a sheet part: "Data!B2" leaves "B2", while
  // "!B2" is parsed whole.
  if (bang != std::u16string_view::npos && bang >= 1) ref.remove_prefix(bang + 1);
  return TryParseCellRefText(ref, ACol, ARow);
}

// --- TXLSHyperlinks ----------------------------------------------------------------------

TXLSHyperlink* TXLSHyperlinks::Find(int32_t ACol, int32_t ARow) const {
  // FindArea returns the index of the first hyperlink whose area holds the cell, or a negative
  // value when none does.
  const int32_t i = FindArea(ACol, ARow);
  return i >= 0 ? Items(i) : nullptr;
}

} // namespace tallyra
