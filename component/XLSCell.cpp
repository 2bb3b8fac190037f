#include "component/XLSCell.h"

#include "workbook/XFEditor.h"

namespace tallyra {

template <class F> void TXLSFormattedObj::Edit(F AChange) {
  TXwXFEditor& editor = FStyles.XFEditor();
  editor.BeginEdit(FXF);
  AChange(editor);
  FXF = editor.EndEdit();
  ApplyXF();
}

bool TXLSFormattedObj::IsFormatted() const { return FXF && FXF->Index() != 0; }

void TXLSFormattedObj::SetDefaultFormat() {
  if (FXF && FXF->Index() == 0) return;
  FXF = FStyles.XFs().DefaultXF();
  ApplyXF();
}

uint32_t TXLSFormattedObj::FontColor() const {
  return FXF && FXF->Font() ? XwColorToRGB(FXF->Font()->Color(), FStyles.Palette()) : 0;
}

void TXLSFormattedObj::SetFontColor(uint32_t AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontColorRGB(AValue); });
}

TXwUnderline TXLSFormattedObj::FontUnderline() const {
  return FXF && FXF->Font() ? FXF->Font()->Underline() : TXwUnderline::xulNone;
}

void TXLSFormattedObj::SetFontUnderline(TXwUnderline AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontUnderline(AValue); });
}

std::u16string TXLSFormattedObj::NumberFormat() const {
  return FXF && FXF->NumFmt() ? FXF->NumFmt()->Value() : std::u16string();
}

void TXLSFormattedObj::SetNumberFormat(const std::u16string& AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetNumberFormat(AValue); });
}

TXLSCell* TXLSCell::GetItems(int32_t ACol, int32_t ARow) {
  FCol = ACol;
  FRow = ARow;
  if (!FCells.FindCell(ACol, ARow, FRef)) {
    FRef = TXLSCellItem();
    FXF = nullptr;
    return nullptr;
  }
  FXF = FStyles.XFs().Items(TXLSCellMMU::GetStyle(FRef));
  return this;
}

void TXLSCell::ApplyXF() {
  if (!FRef.Data || !FXF) return;
  FCells.SetStyle(FCol, FRow, FRef, FXF->Index());
  // The store may have moved the cell's bytes; look it up again for the next setter.
  FCells.FindCell(FCol, FRow, FRef);
}

std::u16string TXLSFormattedCell::NumberFormat() const {
  return FXF && FXF->NumFmt() ? FXF->NumFmt()->Value() : std::u16string();
}

TXwColor TXLSFormattedCell::FontColor() const {
  return FXF && FXF->Font() ? FXF->Font()->Color() : TXwColor();
}

TXwUnderline TXLSFormattedCell::FontUnderline() const {
  return FXF && FXF->Font() ? FXF->Font()->Underline() : TXwUnderline::xulNone;
}

} // namespace tallyra
