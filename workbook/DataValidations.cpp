/*
 * Resets and copies one data validation field by field, and makes new validations for the list.
 * Clear also serves the constructor, Assign copies from another validation item, AddDV appends an
 * item from the class factory, and the list's Clear empties it and resets its prompt settings.
 */
#include "workbook/DataValidations.h"

#include "workbook/Exception.h"

namespace tallyra {

void TXwDataValidation::Clear() {
  FType = TXwDataValidationType::x12dvtNone;
  FErrorStyle = TXwDataValidationErrorStyle::x12dvesStop;
  FImeMode = TXwDataValidationImeMode::x12dvimNoControl;
  FOperator = TXwDataValidationOperator::x12dvoBetween;
  FAllowBlank = false;
  FShowDropDown = false;
  FShowInputMessage = false;
  FShowErrorMessage = false;
  FErrorTitle.clear();
  FError.clear();
  FPromptTitle.clear();
  FPrompt.clear();
  FSqref.Clear();
  FFormula1.clear();
  FFormula2.clear();
}

void TXwDataValidation::Assign(const TXLSMoveCopyItem& ASource) {
  if (&ASource == this) return;
  const auto* s = dynamic_cast<const TXwDataValidation*>(&ASource);
  // A source of another item class raises Exception before any field is written, so the target is
  // left unchanged.
  if (!s) throw Exception("A data validation can only be assigned another data validation");
  FType = s->FType;
  FErrorStyle = s->FErrorStyle;
  FImeMode = s->FImeMode;
  FOperator = s->FOperator;
  FAllowBlank = s->FAllowBlank;
  FShowDropDown = s->FShowDropDown;
  FShowInputMessage = s->FShowInputMessage;
  FShowErrorMessage = s->FShowErrorMessage;
  FErrorTitle = s->FErrorTitle;
  FError = s->FError;
  FPromptTitle = s->FPromptTitle;
  FPrompt = s->FPrompt;
  FSqref.Assign(s->FSqref);
  FFormula1 = s->FFormula1;
  FFormula2 = s->FFormula2;
}

TXwDataValidation* TXwDataValidations::AddDV() {
  return static_cast<TXwDataValidation*>(Append(CreateFactoryObjectOr<TXwDataValidation>(
      FClassFactory, TXLSClassFactoryType::xcftDataValidationsMember, nullptr)));
}

void TXwDataValidations::Clear() {
  // The base Clear frees the validations first; the three list settings then return to their
  // defaults.
  TXLSMoveCopyList::Clear();
  FDisablePrompts = false;
  FXWindow = 0;
  FYWindow = 0;
}

} // namespace tallyra
