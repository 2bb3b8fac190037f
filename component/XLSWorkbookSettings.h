#pragma once
// The workbook's settings as a library user sets them: the calculation and
// workbook options (TXLSOptionsDialog) and the first workbook window
// (TXLSWorkbookData). Both stand over the workbook data and hold nothing of
// their own but the right-to-left choice and SaveRecalc.

#include "component/SettingRange.h"
#include "workbook/DataWorkbook.h"
#include "workbook/Types.h"

#include <cstdint>
#include <functional>

namespace tallyra {

class TXwDataWorksheets;
class TXwManager;

enum class TWorkbookOption : uint8_t { woHidden, woIconized, woHScroll, woVScroll, woTabs };
using TWorkbookOptions = EnumSet<TWorkbookOption>;

class TXLSOptionsDialog {
public:
  TXLSOptionsDialog(TXwCalcPr& ACalcPr, TXwWorkbookPr& AWorkbookPr, const TXwDataWorksheets& ASheets)
      : FCalcPr(&ACalcPr), FWorkbookPr(&AWorkbookPr), FSheets(&ASheets) {}

  // The most iterations of a circular calculation (two names, one value):
  // CALCCOUNT holds 1 to 32767, as Excel takes it.
  int32_t CalcCount() const { return FCalcPr->IterateCount; }
  void SetCalcCount(int32_t AValue) { FCalcPr->IterateCount = SettingInRange("CalcCount", AValue, 1, 32767); }
  int32_t MaxIterations() const { return FCalcPr->IterateCount; }
  void SetMaxIterations(int32_t AValue) {
    FCalcPr->IterateCount = SettingInRange("MaxIterations", AValue, 1, 32767);
  }
  TXwCalcMode CalcMode() const { return FCalcPr->CalcMode; }
  void SetCalcMode(TXwCalcMode AValue) { FCalcPr->CalcMode = AValue; }
  // The largest change between iterations (DELTA, a double): NaN and
  // infinity are refused.
  double Delta() const { return FCalcPr->IterateDelta; }
  void SetDelta(double AValue) { FCalcPr->IterateDelta = FiniteSetting("Delta", AValue); }
  bool Iteration() const { return FCalcPr->Iterate; }
  void SetIteration(bool AValue) { FCalcPr->Iterate = AValue; }
  bool PrecisionAsDisplayed() const { return !FCalcPr->FullPrecision; }
  void SetPrecisionAsDisplayed(bool AValue) { FCalcPr->FullPrecision = !AValue; }
  bool R1C1Mode() const { return FCalcPr->RefMode == TXwRefMode::x12rmR1C1; }
  void SetR1C1Mode(bool AValue) { FCalcPr->RefMode = AValue ? TXwRefMode::x12rmR1C1 : TXwRefMode::x12rmA1; }
  bool RecalcBeforeSave() const { return FCalcPr->CalcOnSave; }
  void SetRecalcBeforeSave(bool AValue) { FCalcPr->CalcOnSave = AValue; }
  bool Uncalced() const { return !FCalcPr->CalcCompleted; }
  void SetUncalced(bool AValue) { FCalcPr->CalcCompleted = !AValue; }
  bool Date1904() const { return FWorkbookPr->Date1904; }
  void SetDate1904(bool AValue) { FWorkbookPr->Date1904 = AValue; }
  bool SaveExtLinkVal() const { return FWorkbookPr->SaveExternalLinkValues; }
  void SetSaveExtLinkVal(bool AValue) { FWorkbookPr->SaveExternalLinkValues = AValue; }
  TXwObjects ShowObjects() const { return FWorkbookPr->ShowObjects; }
  void SetShowObjects(TXwObjects AValue) { FWorkbookPr->ShowObjects = AValue; }
  // This object's own field, which nothing saves or reads: the file's
  // SAVERECALC record is written from RecalcBeforeSave (the calculation
  // properties' CalcOnSave), and read back into it.
  bool SaveRecalc() const { return FSaveRecalc; }
  void SetSaveRecalc(bool AValue) { FSaveRecalc = AValue; }
  // Once set, writing the workbook gives every view of every sheet this
  // direction; until then each view keeps its own, and this reads whether
  // every worksheet shows right to left (as a file read may say).
  bool RightToLeft() const;
  void SetRightToLeft(bool AValue) {
    FRightToLeft = AValue;
    FRightToLeftAssigned = true;
  }
  bool RightToLeftAssigned() const { return FRightToLeftAssigned; }

  // Forgets the right-to-left choice and SaveRecalc.
  void Clear() { FRightToLeftAssigned = FRightToLeft = FSaveRecalc = false; }

private:
  TXwCalcPr* FCalcPr;
  TXwWorkbookPr* FWorkbookPr;
  const TXwDataWorksheets* FSheets;
  bool FRightToLeftAssigned = false;
  bool FRightToLeft = false;
  bool FSaveRecalc = false;
};

// The first workbook window (book view 0). A workbook without one reads as a
// default window; setting a value gives it one. AOnSelectedTab, when given,
// hears of each change of the active tab; ACheckTab, when given, is asked
// first and raises for a tab that cannot be the active one; ATabCount, when
// given, tells the number of tabs.
class TXLSWorkbookData {
public:
  explicit TXLSWorkbookData(TXwBookViews& ABookViews, std::function<void(int32_t)> AOnSelectedTab = {},
                            std::function<void(int32_t)> ACheckTab = {},
                            std::function<int32_t()> ATabCount = {})
      : FBookViews(&ABookViews), FOnSelectedTab(std::move(AOnSelectedTab)), FCheckTab(std::move(ACheckTab)),
        FTabCount(std::move(ATabCount)) {}

  // Twips. The file's WINDOW1 holds the position as signed 16-bit numbers
  // and the size as unsigned ones: a setter refuses a value its field cannot
  // hold ("Left must be from -32768 to 32767", "Window Width must be from 0
  // to 65535") and keeps the one it had.
  int32_t Left() const { return View().XWindow; }
  void SetLeft(int32_t AValue) { EditView().XWindow = SignedSetting("Left", AValue); }
  int32_t Top() const { return View().YWindow; }
  void SetTop(int32_t AValue) { EditView().YWindow = SignedSetting("Top", AValue); }
  int32_t Width() const { return View().WindowWidth; }
  void SetWidth(int32_t AValue) { EditView().WindowWidth = WordSetting("Window Width", AValue); }
  int32_t Height() const { return View().WindowHeight; }
  void SetHeight(int32_t AValue) { EditView().WindowHeight = WordSetting("Window Height", AValue); }
  // The active sheet tab, chart sheets counted. A change of it selects that
  // tab alone (through AOnSelectedTab); setting the tab it is leaves the
  // sheets selected as they are, grouped ones too. A tab past the sheets or
  // on a hidden sheet is refused (through ACheckTab). A file read may hold
  // one past the tabs (ATabCount tells where they end): it reads as the
  // first tab, which a save writes for it and the file opens on, while the
  // window keeps the tab as read; setting a tab then is a change, which
  // selects that tab alone.
  int32_t SelectedTab() const;
  void SetSelectedTab(int32_t AValue);
  // The share of the window's width the sheet tabs take, in 1/1000.
  int32_t TabRatio() const { return View().TabRatio; }
  void SetTabRatio(int32_t AValue) { EditView().TabRatio = SettingInRange("TabRatio", AValue, 0, 1000); }
  TWorkbookOptions Options() const;
  void SetOptions(TWorkbookOptions AValue);

private:
  const TXwBookView& View() const;
  TXwBookView& EditView();

  TXwBookViews* FBookViews;
  std::function<void(int32_t)> FOnSelectedTab;
  std::function<void(int32_t)> FCheckTab;
  std::function<int32_t()> FTabCount;
};

// The workbook's clipboard object. What it exchanges with the platform's
// clipboard is not part of this library; it only knows its workbook.
class TXLSClipboard {
public:
  explicit TXLSClipboard(TXwManager& AManager) : FManager(&AManager) {}
  TXwManager& Manager() const { return *FManager; }

private:
  TXwManager* FManager;
};

} // namespace tallyra
