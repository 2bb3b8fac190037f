#pragma once
// A worksheet's data validations, as data: which cells each applies to, what
// it allows and what it says. Nothing here checks a value against them.
//
// Like the conditional formats, a validation follows its cells when rows and
// columns are inserted, deleted, copied or moved: its area operations work
// on its cell areas (Sqref). The component may hand out subclasses through
// the class factory; without one the list makes validations of this class.

#include "workbook/CellAreasItem.h"
#include "workbook/ClassFactory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tallyra {

enum class TXwDataValidationType : uint8_t {
  x12dvtNone,
  x12dvtWhole,
  x12dvtDecimal,
  x12dvtList,
  x12dvtDate,
  x12dvtTime,
  x12dvtTextLength,
  x12dvtCustom
};
enum class TXwDataValidationErrorStyle : uint8_t { x12dvesStop, x12dvesWarning, x12dvesInformation };
enum class TXwDataValidationImeMode : uint8_t {
  x12dvimNoControl,
  x12dvimOff,
  x12dvimOn,
  x12dvimDisabled,
  x12dvimHiragana,
  x12dvimFullKatakana,
  x12dvimHalfKatakana,
  x12dvimFullAlpha,
  x12dvimHalfAlpha,
  x12dvimFullHangul,
  x12dvimHalfHangul
};
enum class TXwDataValidationOperator : uint8_t {
  x12dvoBetween,
  x12dvoNotBetween,
  x12dvoEqual,
  x12dvoNotEqual,
  x12dvoLessThan,
  x12dvoLessThanOrEqual,
  x12dvoGreaterThan,
  x12dvoGreaterThanOrEqual
};

class TXwDataValidation : public TXwCellAreasItem {
public:
  TXwDataValidation() { Clear(); }

  TXwDataValidationType Type_() const { return FType; }
  void SetType_(TXwDataValidationType AValue) { FType = AValue; }
  TXwDataValidationErrorStyle ErrorStyle() const { return FErrorStyle; }
  void SetErrorStyle(TXwDataValidationErrorStyle AValue) { FErrorStyle = AValue; }
  TXwDataValidationImeMode ImeMode() const { return FImeMode; }
  void SetImeMode(TXwDataValidationImeMode AValue) { FImeMode = AValue; }
  TXwDataValidationOperator Operator_() const { return FOperator; }
  void SetOperator_(TXwDataValidationOperator AValue) { FOperator = AValue; }
  bool AllowBlank() const { return FAllowBlank; }
  void SetAllowBlank(bool AValue) { FAllowBlank = AValue; }
  bool ShowDropDown() const { return FShowDropDown; }
  void SetShowDropDown(bool AValue) { FShowDropDown = AValue; }
  bool ShowInputMessage() const { return FShowInputMessage; }
  void SetShowInputMessage(bool AValue) { FShowInputMessage = AValue; }
  bool ShowErrorMessage() const { return FShowErrorMessage; }
  void SetShowErrorMessage(bool AValue) { FShowErrorMessage = AValue; }
  const std::u16string& ErrorTitle() const { return FErrorTitle; }
  void SetErrorTitle(std::u16string AValue) { FErrorTitle = std::move(AValue); }
  const std::u16string& Error() const { return FError; }
  void SetError(std::u16string AValue) { FError = std::move(AValue); }
  const std::u16string& PromptTitle() const { return FPromptTitle; }
  void SetPromptTitle(std::u16string AValue) { FPromptTitle = std::move(AValue); }
  const std::u16string& Prompt() const { return FPrompt; }
  void SetPrompt(std::u16string AValue) { FPrompt = std::move(AValue); }
  // The cells the validation applies to.
  TCellAreas& Sqref() { return FSqref; }
  const TCellAreas& Sqref() const { return FSqref; }
  const std::u16string& Formula1() const { return FFormula1; }
  void SetFormula1(std::u16string AValue) { FFormula1 = std::move(AValue); }
  const std::u16string& Formula2() const { return FFormula2; }
  void SetFormula2(std::u16string AValue) { FFormula2 = std::move(AValue); }

  // Any value, stop style, no input control, between; no flags, texts or
  // cells.
  void Clear();

  // Every field and the cells. ASource must be a validation.
  void Assign(const TXLSMoveCopyItem& ASource) override;

protected:
  TCellAreas& ItemAreas() override { return FSqref; }

private:
  TXwDataValidationType FType;
  TXwDataValidationErrorStyle FErrorStyle;
  TXwDataValidationImeMode FImeMode;
  TXwDataValidationOperator FOperator;
  bool FAllowBlank;
  bool FShowDropDown;
  bool FShowInputMessage;
  bool FShowErrorMessage;
  std::u16string FErrorTitle;
  std::u16string FError;
  std::u16string FPromptTitle;
  std::u16string FPrompt;
  TCellAreas FSqref;
  std::u16string FFormula1;
  std::u16string FFormula2;
};

class TXwDataValidations : public TXLSMoveCopyList {
public:
  // AClassFactory must outlive the list.
  explicit TXwDataValidations(TXLSClassFactory& AClassFactory) : FClassFactory(AClassFactory) {}

  // A new validation from the class factory (kind xcftDataValidationsMember),
  // or of this model's own class, appended.
  TXLSMoveCopyItem* Add() override { return AddDV(); }
  TXwDataValidation* AddDV();
  TXwDataValidation* Items(int32_t AIndex) const {
    return static_cast<TXwDataValidation*>(TXLSMoveCopyList::Items(AIndex));
  }

  // Input prompts are not shown.
  bool DisablePrompts() const { return FDisablePrompts; }
  void SetDisablePrompts(bool AValue) { FDisablePrompts = AValue; }
  // Where the prompt window stands.
  int32_t XWindow() const { return FXWindow; }
  void SetXWindow(int32_t AValue) { FXWindow = AValue; }
  int32_t YWindow() const { return FYWindow; }
  void SetYWindow(int32_t AValue) { FYWindow = AValue; }

  // Frees every validation and resets the three settings.
  void Clear();

protected:
  TXLSClassFactory& FClassFactory;

private:
  bool FDisablePrompts = false;
  int32_t FXWindow = 0;
  int32_t FYWindow = 0;
};

} // namespace tallyra
