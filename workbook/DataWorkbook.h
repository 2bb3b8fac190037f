#pragma once
// The workbook-level data (TXwDataWorkbook): file version and sharing,
// workbook properties and protection, book views (workbook windows), the
// sheet list of the zip-packaged format, function groups, defined names and
// calculation properties. The members that only the zip-packaged format fills
// are placeholders (SheetLists.h).

#include "workbook/CellArea.h"
#include "workbook/ClassFactory.h"
#include "workbook/SheetLists.h"
#include "workbook/StyleObject.h"
#include "workbook/XLSTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tallyra {

// An area on a sheet. The corners may carry the reference flags of a formula
// token: bit 15 of a column, bit 31 of a row.
struct TXLS3dCellArea {
  int32_t SheetIndex = 0;
  int32_t Row1 = 0;
  int32_t Row2 = 0;
  int32_t Col1 = 0;
  int32_t Col2 = 0;
};

struct TXwFileVersion {
  void Clear() { *this = TXwFileVersion(); }
  std::u16string AppName = u"xl";
  std::u16string LastEdited = u"4";
  std::u16string LowestEdited = u"4";
  std::u16string RupBuild = u"5239";
  std::u16string CodeName;
};

struct TXwFileSharing {
  void Clear() { *this = TXwFileSharing(); }
  bool ReadOnlyReccomended = false;
  std::u16string Username;
  int32_t ReservationPassword = 0; // a password verifier
};

enum class TXwObjects : uint8_t { x12oAll, x12oPlaceholders, x12oNone };
enum class TXwUpdateLinks : uint8_t { x12ulUserSet, x12ulNever, x12ulAlways };

struct TXwWorkbookPr {
  // Date1904 and ShowObjects stay: they describe the file's content.
  void Clear();
  bool Date1904 = false;
  TXwObjects ShowObjects = TXwObjects::x12oAll;
  bool ShowBorderUnselectedTables = true;
  bool FilterPrivacy = false;
  bool PromptedSolutions = false;
  bool ShowInkAnnotation = true;
  bool BackupFile = false;
  bool SaveExternalLinkValues = true;
  TXwUpdateLinks UpdateLinks = TXwUpdateLinks::x12ulUserSet;
  std::u16string CodeName;
  bool HidePivotFieldList = false;
  bool ShowPivotChartFilter = false;
  bool AllowRefreshQuery = false;
  bool PublishItems = false;
  bool CheckCompatibility = false;
  bool AutoCompressPictures = true;
  bool RefreshAllConnections = false;
  int32_t DefaultThemeVersion = 124226;
};

struct TXwWorkbookProtection {
  void Clear() { *this = TXwWorkbookProtection(); }
  int32_t WorkbookPassword = 0; // password verifiers
  int32_t RevisionPassword = 0;
  bool LockStructure = false;
  bool LockWindows = false;
  bool LockRevision = false;
};

// A workbook window.
struct TXwBookView {
  void Clear() { *this = TXwBookView(); }
  TXwVisibility Visibility = TXwVisibility::x12vVisible;
  bool Minimized = false;
  bool ShowHorizontalScroll = true;
  bool ShowVerticalScroll = true;
  bool ShowSheetTabs = true;
  int32_t XWindow = 0;
  int32_t YWindow = 0;
  int32_t WindowWidth = 0;
  int32_t WindowHeight = 0;
  int32_t TabRatio = 600;
  int32_t FirstSheet = 0;
  int32_t ActiveTab = 0;
  bool AutoFilterDateGrouping = true;
};

class TXwBookViews : public TXLSObjectList<TXwBookView> {
public:
  TXwBookView* Add() { return Append(std::make_unique<TXwBookView>()); }
  // Empties the list; with AAddDefault one default view is added.
  void Clear(bool AAddDefault);
};

// An entry of the zip-packaged format's sheet list.
struct TXwSheet {
  std::u16string Name;
  int32_t SheetId = -1;
  TXwVisibility State = TXwVisibility::x12vVisible;
  std::u16string RId;
};

class TXwSheets : public TXLSObjectList<TXwSheet> {
public:
  TXwSheet* Add() { return Append(std::make_unique<TXwSheet>()); }
};

struct TXwFunctionGroups {
  void Clear() { *this = TXwFunctionGroups(); }
  std::vector<std::u16string> Items;
  int32_t BuiltInGroupCount = 16;
};

enum class TXwCalcMode : uint8_t { cmManual, cmAutomatic, cmAutoExTables };
enum class TXwRefMode : uint8_t { x12rmA1, x12rmR1C1 };

struct TXwCalcPr {
  void Clear() { *this = TXwCalcPr(); }
  int32_t CalcId = 125725;
  TXwCalcMode CalcMode = TXwCalcMode::cmAutomatic;
  bool FullCalcOnLoad = false;
  TXwRefMode RefMode = TXwRefMode::x12rmA1;
  bool Iterate = false;
  int32_t IterateCount = 100;
  double IterateDelta = 0.001;
  bool FullPrecision = true;
  bool CalcCompleted = true;
  bool CalcOnSave = true;
  bool ConcurrentCalc = true;
  int32_t ConcurrentManualCount = 0;
  bool ForceFullCalc = false;
};

// A defined name. Built-in names ("_xlnm.Print_Area"...) are known by their
// BuiltIn kind alone: their Name is empty.
class TXwDefinedName : public TXLSObject {
public:
  TXwDefinedName() { Clear(); }
  // Empties the texts, LocalSheetId -1, the flags false, FunctionGroupId 0,
  // BuiltIn bnNone. The area, the tokens and Deleted stay.
  void Clear();

  const std::u16string& Name() const { return FName; }
  // A "_xlnm." name of a known built-in kind (compared without case) sets
  // BuiltIn and is stored empty; any other name, an unknown "_xlnm." one
  // included, is stored and sets BuiltIn to bnNone.
  void SetName(std::u16string_view AValue);
  std::u16string Content() const { return GetContent(); }
  void SetContent(const std::u16string& AValue) { FContent = AValue; }

  // The area without the reference flags.
  const TXLS3dCellArea& SimpleArea() const { return Area; }
  int32_t SheetIndex() const { return Area.SheetIndex; }
  int32_t Col1() const { return Area.Col1 & 0x7FFF; }
  int32_t Row1() const { return Area.Row1 & 0x7FFFFFFF; }
  int32_t Col2() const { return Area.Col2 & 0x7FFF; }
  int32_t Row2() const { return Area.Row2 & 0x7FFFFFFF; }
  int32_t PtgsSz() const { return static_cast<int32_t>(Ptgs.size()); }

  std::u16string Comment;
  std::u16string CustomMenu;
  std::u16string Description;
  std::u16string Help;
  std::u16string StatusBar;
  int32_t LocalSheetId;
  bool Hidden;
  bool Function;
  bool VbProcedure;
  // The name is a macro, a function or a command (a NAME record's fProc).
  // Excel requires it with Function and with VbProcedure: the writer sets it
  // for both.
  bool Xlm;
  // The definition returns an array (a NAME record's fCalcExp).
  bool CalcExp;
  int32_t FunctionGroupId;
  std::u16string ShortcutKey;
  bool PublishToServer;
  bool WorkbookParameter;
  TXwBuiltInName BuiltIn;
  TXwSimpleNameType SimpleName = TXwSimpleNameType::xsntNone;
  TXLS3dCellArea Area;
  std::vector<uint8_t> Ptgs; // the definition's formula tokens
  bool Deleted = false;      // the name is gone; its slot stays (see TXwDefinedNames)
  uint8_t Unused97 = 0;

protected:
  // The component computes the text from the tokens.
  virtual std::u16string GetContent() const { return FContent; }

private:
  friend class TXwDefinedNames;
  std::u16string FName;
  std::u16string FContent;
  // A deleted slot that nothing can name (Withdraw): the next Add takes it.
  bool FNeverNamed = false;
};

// The workbook's defined names. Formulas name a name by its slot, so a
// deleted name keeps its slot (the writers skip it, and what named it names
// no name): a new name never takes over a deleted one's references. Only the
// slot of a name withdrawn as it was added is reused. Workbook-wide names
// are found through a hash of their upper-cased texts.
class TXwDefinedNames : public TXLSObjectList<TXwDefinedName> {
public:
  explicit TXwDefinedNames(TXLSClassFactory& AClassFactory) : FClassFactory(AClassFactory) {}

  TXwDefinedName* Add(std::u16string_view AName, int32_t ALocalSheetId);
  // A clean slot with the built-in kind and sheet.
  TXwDefinedName* Add(TXwBuiltInName ABuiltIn, int32_t ALocalSheetId);
  // The local name of sheet ASheetId first (ASheetId >= 0), then the
  // workbook-wide one; -1 when none.
  int32_t FindId(std::u16string_view AName, int32_t ASheetId);
  int32_t FindIdInSheet(std::u16string_view AName, int32_t ASheetId) const;
  TXwDefinedName* FindBuiltIn(TXwBuiltInName AId, int32_t ASheetId) const;
  // The workbook-wide name AName.
  void Delete(std::u16string_view AName);
  void Delete(std::u16string_view AName, int32_t ALocalSheetId);
  void Delete(TXwBuiltInName AId, int32_t ALocalSheetId);
  // Frees every entry and empties the hash.
  void Clear();

  // Deletes a name that nothing can name yet (one refused as it was added):
  // the next Add takes its slot.
  void Withdraw(const TXwDefinedName* AName);

  bool HashValid() const { return FHashValid; }
  // The component's name objects set it false when a name's text changed.
  void SetHashValid(bool AValue) { FHashValid = AValue; }

private:
  // The index of the first withdrawn entry, reused, or of a new one.
  int32_t TakeSlot();
  void HashName(const std::u16string& AName, int32_t AIndex);
  void RebuildHash();
  void FreeSlot(int32_t AIndex);

  TXLSClassFactory& FClassFactory;
  std::unordered_map<std::u16string, int32_t> FHash;
  bool FHashValid = true;
  int32_t FFreeFrom = 0; // no slot below it is withdrawn
};

// The members of the workbook data that only the zip-packaged format fills.
class TXwCustomWorkbookViews final : public TXwPlaceholder {};
class TXLSPivotCacheDefinitions final : public TXwPlaceholder {};
class TXwSmartTagPr final : public TXwPlaceholder {};
class TXwSmartTagTypes final : public TXwPlaceholder {};
class TXwWebPublishing final : public TXwPlaceholder {};
class TXwFileRecoveryPrs final : public TXwPlaceholder {};
class TXwWebPublishObjects final : public TXwPlaceholder {};
class TXwConnections final : public TXwPlaceholder {};

class TXwDataWorkbook : public TXwData {
public:
  // AClassFactory must outlive the data; it makes the defined-name list.
  explicit TXwDataWorkbook(TXLSClassFactory& AClassFactory);
  ~TXwDataWorkbook();
  TXwDataWorkbook(const TXwDataWorkbook&) = delete;
  TXwDataWorkbook& operator=(const TXwDataWorkbook&) = delete;

  // Every member back to its defaults; one default book view. OleSize stays.
  void Clear();

  TXwFileVersion& FileVersion() { return FFileVersion; }
  TXwFileSharing& FileSharing() { return FFileSharing; }
  TXwWorkbookPr& WorkbookPr() { return FWorkbookPr; }
  TXwWorkbookProtection& WorkbookProtection() { return FWorkbookProtection; }
  TXwBookViews& BookViews() { return FBookViews; }
  TXwSheets& Sheets() { return FSheets; }
  TXwFunctionGroups& FunctionGroups() { return FFunctionGroups; }
  TXwDefinedNames& DefinedNames() const { return *FDefinedNames; }
  TXwCalcPr& CalcPr() { return FCalcPr; }
  TXLSCellArea& OleSize() { return FOleSize; }
  TXwCustomWorkbookViews& CustomWorkbookViews() { return FCustomWorkbookViews; }
  TXLSPivotCacheDefinitions& PivotCaches() { return FPivotCaches; }
  TXwSmartTagPr& SmartTagPr() { return FSmartTagPr; }
  TXwSmartTagTypes& SmartTagTypes() { return FSmartTagTypes; }
  TXwWebPublishing& WebPublishing() { return FWebPublishing; }
  TXwFileRecoveryPrs& FileRecoveryPrs() { return FFileRecoveryPrs; }
  TXwWebPublishObjects& WebPublishObjects() { return FWebPublishObjects; }
  TXwConnections& Connections() { return FConnections; }
  const std::u16string& UserName() const { return FUserName; }
  void SetUserName(const std::u16string& AValue) { FUserName = AValue; }

private:
  TXwFileVersion FFileVersion;
  TXwFileSharing FFileSharing;
  TXwWorkbookPr FWorkbookPr;
  TXwWorkbookProtection FWorkbookProtection;
  TXwBookViews FBookViews;
  TXwSheets FSheets;
  TXwFunctionGroups FFunctionGroups;
  std::unique_ptr<TXwDefinedNames> FDefinedNames;
  TXwCalcPr FCalcPr;
  TXLSCellArea FOleSize;
  TXwCustomWorkbookViews FCustomWorkbookViews;
  TXLSPivotCacheDefinitions FPivotCaches;
  TXwSmartTagPr FSmartTagPr;
  TXwSmartTagTypes FSmartTagTypes;
  TXwWebPublishing FWebPublishing;
  TXwFileRecoveryPrs FFileRecoveryPrs;
  TXwWebPublishObjects FWebPublishObjects;
  TXwConnections FConnections;
  std::u16string FUserName;
};

} // namespace tallyra
