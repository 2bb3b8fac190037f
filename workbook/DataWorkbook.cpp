/*
 * Holds workbook-level data: workbook properties, book views, defined names, and the container
 * that clears all of them together. Defined names live in slots whose indices stay fixed: deleting
 * a name marks its slot Deleted and empties its text, and TakeSlot reuses only a slot that was
 * passed to Withdraw. Workbook-wide names (LocalSheetId -1) are also kept in an upper-cased hash
 * that points at the lowest index. Any change that could make the hash stale sets FHashValid
 * false, and the next look-up rebuilds it.
 */
#include "workbook/DataWorkbook.h"

#include "workbook/TextCase.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tallyra {

// Date1904 and ShowObjects are saved first and put back after the whole record is replaced by a
// default-constructed one, so Clear resets every other field.
void TXwWorkbookPr::Clear() {
  const bool date1904 = Date1904;
  const TXwObjects showObjects = ShowObjects;
  *this = TXwWorkbookPr();
  Date1904 = date1904;
  ShowObjects = showObjects;
}

// With AAddDefault true the list is left holding one fresh view, as the workbook constructor and
// Clear ask.
void TXwBookViews::Clear(bool AAddDefault) {
  TXLSObjectList::Clear();
  if (AAddDefault) Add();
}

// --- TXwDefinedName --------------------------------------------------------------

void TXwDefinedName::Clear() {
  FName.clear();
  Comment.clear();
  CustomMenu.clear();
  Description.clear();
  Help.clear();
  StatusBar.clear();
  LocalSheetId = -1;
  Hidden = false;
  Function = false;
  VbProcedure = false;
  Xlm = false;
  CalcExp = false;
  FunctionGroupId = 0;
  ShortcutKey.clear();
  PublishToServer = false;
  WorkbookParameter = false;
  BuiltIn = TXwBuiltInName::bnNone;
  FContent.clear();
}

// A name matching one of these is stored only as its BuiltIn kind, with FName empty; for example
// "_XLNM.print_area" gives bnPrintArea.
void TXwDefinedName::SetName(std::u16string_view AValue) {
  static constexpr std::array<std::pair<std::u16string_view, TXwBuiltInName>, 8> KBuiltIns{{
      {u"_xlnm.Print_Area", TXwBuiltInName::bnPrintArea},
      {u"_xlnm.Print_Titles", TXwBuiltInName::bnPrintTitles},
      {u"_xlnm.Criteria", TXwBuiltInName::bnCriteria},
      {u"_xlnm._FilterDatabase", TXwBuiltInName::bnFilterDatabase},
      {u"_xlnm.Extract", TXwBuiltInName::bnExtract},
      {u"_xlnm.Consolidate_Area", TXwBuiltInName::bnConsolidateArea},
      {u"_xlnm.Database", TXwBuiltInName::bnDatabase},
      {u"_xlnm.Sheet_Title", TXwBuiltInName::bnSheetTitle},
  }};
  // Excel compares built-in names without case. One this list does not know
  // ("_xlnm.Auto_Open", ...) stays an ordinary name, so it is not lost.
  for (const auto& [text, kind] : KBuiltIns)
    if (SameText(AValue, text)) {
      BuiltIn = kind;
      FName.clear();
      return;
    }
  // Any other text becomes the name and drops an earlier BuiltIn kind, so a built-in name renamed
  // this way turns ordinary.
  FName = AValue;
  BuiltIn = TXwBuiltInName::bnNone;
}

// --- TXwDefinedNames -----------------------------------------------------------------

int32_t TXwDefinedNames::TakeSlot() {
  // No slot below FFreeFrom is withdrawn: a list filled name after name (a
  // read) is not searched again at every name.
  for (int32_t i = std::min(FFreeFrom, Count()); i < Count(); ++i)
    if (TXwDefinedName& n = *FItems[static_cast<size_t>(i)]; n.Deleted && n.FNeverNamed) {
      // Example: after Withdraw of slot 2, FFreeFrom is at most 2, this scan reuses slot 2 and
      // FFreeFrom becomes 3. Slots freed by Delete alone keep FNeverNamed false and are never
      // taken here.
      FFreeFrom = i + 1;
      // A reused slot starts clean: nothing of the withdrawn name carries over.
      n.Clear();
      n.SimpleName = TXwSimpleNameType::xsntNone;
      n.Area = {};
      n.Ptgs.clear();
      n.Deleted = false;
      n.FNeverNamed = false;
      n.Unused97 = 0;
      return i;
    }
  // No reusable slot: a new name from the class factory is appended, and FFreeFrom moves past the
  // end.
  Append(
      CreateFactoryObjectOr<TXwDefinedName>(FClassFactory, TXLSClassFactoryType::xcftNamesMember, nullptr));
  FFreeFrom = Count();
  return Count() - 1;
}

// Only the slot holding this exact object is freed; flagging it FNeverNamed and lowering FFreeFrom
// lets the next TakeSlot find it.
void TXwDefinedNames::Withdraw(const TXwDefinedName* AName) {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (FItems[static_cast<size_t>(i)].get() == AName) {
      FreeSlot(i);
      FItems[static_cast<size_t>(i)]->FNeverNamed = true;
      FFreeFrom = std::min(FFreeFrom, i);
      // Its hash entry, if any, goes at the next look-up.
      FHashValid = false;
      return;
    }
}

void TXwDefinedNames::HashName(const std::u16string& AName, int32_t AIndex) {
  if (AName.empty()) return;
  // Of equal names the first in the list is the one found.
  auto [it, added] = FHash.emplace(UpperCaseText(AName), AIndex);
  // Example: a name hashed from index 5 and then from index 2 ends up mapped to 2; RebuildHash
  // walks upward, so there the first insert already wins.
  if (!added && AIndex < it->second) it->second = AIndex;
}

void TXwDefinedNames::RebuildHash() {
  FHash.clear();
  for (int32_t i = 0; i < Count(); ++i) {
    const TXwDefinedName& n = *FItems[static_cast<size_t>(i)];
    if (!n.Deleted && n.LocalSheetId == -1) HashName(n.Name(), i);
  }
  FHashValid = true;
}

TXwDefinedName* TXwDefinedNames::Add(std::u16string_view AName, int32_t ALocalSheetId) {
  const int32_t i = TakeSlot();
  TXwDefinedName* n = Items(i);
  n->Clear();
  n->SetName(AName);
  n->LocalSheetId = ALocalSheetId;
  // Only a valid hash is patched; an invalid one is rebuilt at the next look-up and picks the name
  // up then.
  if (ALocalSheetId == -1 && FHashValid) HashName(n->Name(), i);
  return n;
}

TXwDefinedName* TXwDefinedNames::Add(TXwBuiltInName ABuiltIn, int32_t ALocalSheetId) {
  TXwDefinedName* n = Items(TakeSlot());
  n->BuiltIn = ABuiltIn;
  n->LocalSheetId = ALocalSheetId;
  return n;
}

int32_t TXwDefinedNames::FindIdInSheet(std::u16string_view AName, int32_t ASheetId) const {
  if (AName.empty()) return -1;
  for (int32_t i = 0; i < Count(); ++i) {
    const TXwDefinedName& n = *FItems[static_cast<size_t>(i)];
    if (!n.Deleted && n.LocalSheetId == ASheetId && SameText(n.Name(), AName)) return i;
  }
  return -1;
}

// A sheet-local name shadows a workbook-wide one of the same text, and a negative ASheetId skips
// the sheet search. An empty name is never in the hash, so it gives -1.
int32_t TXwDefinedNames::FindId(std::u16string_view AName, int32_t ASheetId) {
  if (ASheetId >= 0) {
    const int32_t i = FindIdInSheet(AName, ASheetId);
    if (i >= 0) return i;
  }
  if (!FHashValid) RebuildHash();
  const auto it = FHash.find(UpperCaseText(AName));
  return it == FHash.end() ? -1 : it->second;
}

TXwDefinedName* TXwDefinedNames::FindBuiltIn(TXwBuiltInName AId, int32_t ASheetId) const {
  for (const auto& n : FItems)
    if (!n->Deleted && n->BuiltIn == AId && n->LocalSheetId == ASheetId) return n.get();
  return nullptr;
}

// The slot stays in the list so other names keep their indices, but unless Withdraw follows,
// TakeSlot will not reuse it.
void TXwDefinedNames::FreeSlot(int32_t AIndex) {
  TXwDefinedName& n = *Items(AIndex);
  n.FName.clear();
  n.Deleted = true;
}

void TXwDefinedNames::Delete(std::u16string_view AName) {
  if (!FHashValid) RebuildHash();
  const auto it = FHash.find(UpperCaseText(AName));
  if (it == FHash.end()) return;
  FreeSlot(it->second);
  FHash.erase(it);
  // Another workbook-wide name of the same text is found again after a
  // rebuild.
  FHashValid = false;
}

void TXwDefinedNames::Delete(std::u16string_view AName, int32_t ALocalSheetId) {
  const int32_t i = FindIdInSheet(AName, ALocalSheetId);
  if (i < 0) return;
  FreeSlot(i);
  if (ALocalSheetId == -1) FHashValid = false;
}

void TXwDefinedNames::Delete(TXwBuiltInName AId, int32_t ALocalSheetId) {
  if (TXwDefinedName* n = FindBuiltIn(AId, ALocalSheetId)) {
    n->FName.clear();
    n->BuiltIn = TXwBuiltInName::bnNone;
    n->Deleted = true;
  }
}

void TXwDefinedNames::Clear() {
  TXLSObjectList::Clear();
  FFreeFrom = 0;
  FHash.clear();
  FHashValid = true;
}

// --- TXwDataWorkbook ---------------------------------------------------------------------

TXwDataWorkbook::TXwDataWorkbook(TXLSClassFactory& AClassFactory)
    : FDefinedNames(CreateFactoryObjectOr<TXwDefinedNames>(AClassFactory, TXLSClassFactoryType::xcftNames,
                                                           nullptr, AClassFactory)) {
  FBookViews.Clear(true);
}

TXwDataWorkbook::~TXwDataWorkbook() = default;

// Every part is reset in place; the defined-names list keeps the object the class factory made,
// and the book views return to one default view.
void TXwDataWorkbook::Clear() {
  FFileVersion.Clear();
  FFileSharing.Clear();
  FWorkbookPr.Clear();
  FWorkbookProtection.Clear();
  FBookViews.Clear(true);
  FSheets.Clear();
  FFunctionGroups.Clear();
  FDefinedNames->Clear();
  FCalcPr.Clear();
  FCustomWorkbookViews.Clear();
  FPivotCaches.Clear();
  FSmartTagPr.Clear();
  FSmartTagTypes.Clear();
  FWebPublishing.Clear();
  FFileRecoveryPrs.Clear();
  FWebPublishObjects.Clear();
  FConnections.Clear();
  FUserName.clear();
}

} // namespace tallyra
