/*
 * Reads and edits cell formats (XF) for the format objects and for the read-only cell view. Every
 * TXLSFormattedObj setter first checks its value, then runs Edit, which opens the style sheet's XF
 * editor on the current XF, applies one change, and takes the XF that EndEdit returns. ApplyXF
 * then lets the owner write that XF's index back. TXLSCell binds to one cell through GetItems and
 * stores the new style in the cell store. The getters treat a null FXF, or a format lacking a
 * border, fill or font, as an empty value. CellRotation, CellIndent and the font-size checks turn
 * out-of-range values into exceptions before anything is edited.
 */
#include "component/XLSCell.h"

#include "component/SettingRange.h"
#include "workbook/Exception.h"
#include "workbook/XFEditor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace tallyra {

namespace {

// Reads shared by the format objects and the read-only view. A missing
// format (an accessor that found no cell) or part reads as an empty value.

const TXwBorderPr* LineOf(const TXwXF* AXF, TXwBorderLine ALine) {
  // Returns null when there is no format or the format has no border, so callers fall back to an
  // empty line.
  return AXF && AXF->Border() ? &static_cast<const TXwBorder*>(AXF->Border())->Line(ALine) : nullptr;
}

// The slot of a line among the five a format object edits (left, top,
// right, bottom, diagonal); the inner lines fall to the diagonal's.
size_t LineSlot(TXwBorderLine ALine) { return std::min<size_t>(static_cast<size_t>(ALine), 4); }

const TXwFont* FontOf(const TXwXF* AXF) { return AXF ? AXF->Font() : nullptr; }
const TXwFill* FillOf(const TXwXF* AXF) { return AXF ? AXF->Fill() : nullptr; }

TXwColor FillColorOf(const TXwXF* AXF, bool AFore) {
  const TXwFill* fill = FillOf(AXF);
  if (!fill) return TXwColor();
  return AFore ? fill->FgColor() : fill->BgColor();
}

// The index of an indexed colour, else xc0.
TXwIndexColor IndexOf(const TXwColor& AColor) {
  // A colour of any other type reads as xc0, just like a missing one.
  return AColor.ColorType == TXwColorType::exctIndexed ? AColor.Indexed : TXwIndexColor::xc0;
}

TXwCellAlignment& DefaultAlignment() {
  // One default-built alignment, shared by every read of a missing format.
  static TXwCellAlignment alignment;
  return alignment;
}

const TXwCellAlignment& AlignmentOf(const TXwXF* AXF) { return AXF ? AXF->Alignment() : DefaultAlignment(); }

std::u16string NumberFormatOf(const TXwXF* AXF) {
  return AXF && AXF->NumFmt() ? AXF->NumFmt()->Value() : std::u16string();
}

} // namespace

int32_t CellRotation(int32_t AValue) {
  // [MS-XLS] 2.4.353 XF trot.
  if ((AValue >= 0 && AValue <= 180) || AValue == 255) return AValue;
  // Negative angles count downward from 90: -30 is stored as 120, and -90 as 180.
  if (AValue >= -90 && AValue < 0) return 90 - AValue;
  throw Exception("Rotation " + std::to_string(AValue) +
                  " can not be saved: an Excel 97 cell format holds 0 to 90 for text turned up, 91 to "
                  "180 (or -1 to -90) for text turned 1 to 90 degrees down, and 255 for stacked text");
}

int32_t CellIndent(int32_t AValue) {
  // Both 0 and 15 are allowed; anything else throws without changing the format.
  if (AValue >= 0 && AValue <= 15) return AValue;
  throw Exception("Indent " + std::to_string(AValue) +
                  " can not be saved: an Excel 97 cell format holds an indent of 0 to 15");
}

double FontSizeSetting(double AValue) {
  // Points must be whole twentieths within the font-size range: 10.5 (210) passes, while 10.53
  // (210.6) throws.
  return MeasureSetting("FontSize", AValue, 20, XLS_MIN_FONT_SIZE, XLS_MAX_FONT_SIZE,
                        "twentieths of a point");
}

// The height is already in twentieths of a point, so only its range is checked.
int32_t FontSize20Setting(int32_t AValue) {
  return SettingInRange("FontSize20", AValue, XLS_MIN_FONT_HEIGHT, XLS_MAX_FONT_HEIGHT);
}

int32_t FontByteSetting(const char* ASetting, int32_t AValue) {
  return SettingInRange(ASetting, AValue, 0, 255);
}

// --- TXLSFormattedObj ------------------------------------------------------------------

template <class F> void TXLSFormattedObj::Edit(F AChange) {
  // BeginEdit starts from the current FXF, so fields the change does not touch keep their values.
  TXwXFEditor& editor = FStyles.XFEditor();
  editor.BeginEdit(FXF);
  AChange(editor);
  // EndEdit may return a different XF from the one the edit started with, and FXF must point to it
  // before ApplyXF writes its index.
  FXF = editor.EndEdit();
  ApplyXF();
}

// Index 0 is the default format, so a missing format or the default one both read as unformatted.
bool TXLSFormattedObj::IsFormatted() const { return FXF && FXF->Index() != 0; }

void TXLSFormattedObj::SetDefaultFormat() {
  // Already on the default format: the owner is not written again.
  if (FXF && FXF->Index() == 0) return;
  FXF = FStyles.XFs().DefaultXF();
  ApplyXF();
}

TXwIndexColor TXLSFormattedObj::BorderColor(TXwBorderLine ALine) const {
  const TXwBorderPr* line = LineOf(FXF, ALine);
  // Reports the palette index. A line in an RGB or other non-indexed colour reads as xc0, so use
  // BorderColorRGB for those.
  return line ? IndexOf(line->Color()) : TXwIndexColor::xc0;
}

uint32_t TXLSFormattedObj::BorderColorRGB(TXwBorderLine ALine) const {
  const TXwBorderPr* line = LineOf(FXF, ALine);
  return line ? XwColorToRGB(line->Color(), FStyles.Palette()) : 0;
}

TXwCellBorderStyle TXLSFormattedObj::BorderStyle(TXwBorderLine ALine) const {
  const TXwBorderPr* line = LineOf(FXF, ALine);
  return line ? line->Style() : TXwCellBorderStyle::cbsNone;
}

void TXLSFormattedObj::SetBorderColor(TXwBorderLine ALine, TXwIndexColor AValue) {
  using E = TXwXFEditor;
  // The setters follow LineSlot's order: left, top, right, bottom and diagonal. Any inner line is
  // edited through the diagonal setter.
  static constexpr std::array<void (E::*)(const TXwColor&), 5> KSetters{
      &E::SetBorderLeftColor, &E::SetBorderTopColor, &E::SetBorderRightColor, &E::SetBorderBottomColor,
      &E::SetBorderDiagColor};
  // The index is resolved against the palette once, outside the edit.
  const TXwColor color = IndexColorToXwColor(AValue, FStyles.Palette());
  Edit([&](TXwXFEditor& AEditor) { (AEditor.*KSetters[LineSlot(ALine)])(color); });
}

void TXLSFormattedObj::SetBorderColorRGB(TXwBorderLine ALine, uint32_t AValue) {
  using E = TXwXFEditor;
  static constexpr std::array<void (E::*)(uint32_t), 5> KSetters{
      &E::SetBorderLeftColorRGB, &E::SetBorderTopColorRGB, &E::SetBorderRightColorRGB,
      &E::SetBorderBottomColorRGB, &E::SetBorderDiagColorRGB};
  Edit([&](TXwXFEditor& AEditor) { (AEditor.*KSetters[LineSlot(ALine)])(AValue); });
}

void TXLSFormattedObj::SetBorderStyle(TXwBorderLine ALine, TXwCellBorderStyle AValue) {
  using E = TXwXFEditor;
  static constexpr std::array<void (E::*)(TXwCellBorderStyle), 5> KSetters{
      &E::SetBorderLeftStyle, &E::SetBorderTopStyle, &E::SetBorderRightStyle, &E::SetBorderBottomStyle,
      &E::SetBorderDiagStyle};
  Edit([&](TXwXFEditor& AEditor) { (AEditor.*KSetters[LineSlot(ALine)])(AValue); });
}

// Fill colours follow the same rule as borders: only an indexed colour reads back as its index.
TXwIndexColor TXLSFormattedObj::FillPatternForeColor() const { return IndexOf(FillColorOf(FXF, true)); }

void TXLSFormattedObj::SetFillPatternForeColor(TXwIndexColor AValue) {
  const TXwColor color = IndexColorToXwColor(AValue, FStyles.Palette());
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFillColor(color); });
}

uint32_t TXLSFormattedObj::FillPatternForeColorRGB() const {
  return XwColorToRGB(FillColorOf(FXF, true), FStyles.Palette());
}

void TXLSFormattedObj::SetFillPatternForeColorRGB(uint32_t AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFillColorRGB(AValue); });
}

TXwIndexColor TXLSFormattedObj::FillPatternBackColor() const { return IndexOf(FillColorOf(FXF, false)); }

void TXLSFormattedObj::SetFillPatternBackColor(TXwIndexColor AValue) {
  const TXwColor color = IndexColorToXwColor(AValue, FStyles.Palette());
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFillBgColor(color); });
}

uint32_t TXLSFormattedObj::FillPatternBackColorRGB() const {
  return XwColorToRGB(FillColorOf(FXF, false), FStyles.Palette());
}

void TXLSFormattedObj::SetFillPatternBackColorRGB(uint32_t AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFillBgColorRGB(AValue); });
}

TXwFillPattern TXLSFormattedObj::FillPatternPattern() const {
  const TXwFill* fill = FillOf(FXF);
  return fill ? fill->PatternType() : TXwFillPattern::efpNone;
}

void TXLSFormattedObj::SetFillPatternPattern(TXwFillPattern AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFillPattern(AValue); });
}

std::u16string TXLSFormattedObj::FontName() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Name() : std::u16string();
}

void TXLSFormattedObj::SetFontName(const std::u16string& AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontName(AValue); });
}

uint8_t TXLSFormattedObj::FontCharset() const {
  const TXwFont* font = FontOf(FXF);
  // With no font, the charset reads as 0.
  return font ? static_cast<uint8_t>(font->Charset()) : 0;
}

void TXLSFormattedObj::SetFontCharset(uint8_t AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontCharset(AValue); });
}

int32_t TXLSFormattedObj::FontFamily() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Family() : 0;
}

void TXLSFormattedObj::SetFontFamily(int32_t AValue) {
  // The family is checked before the edit, so a value outside 0 to 255 throws with the format
  // unchanged.
  const int32_t family = FontByteSetting("FontFamily", AValue);
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontFamily(family); });
}

// Returns the font colour as RGB through the palette; FontColorXw keeps the stored colour type.
uint32_t TXLSFormattedObj::FontColor() const { return XwColorToRGB(FontColorXw(), FStyles.Palette()); }

void TXLSFormattedObj::SetFontColor(uint32_t AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontColorRGB(AValue); });
}

TXwColor TXLSFormattedObj::FontColorXw() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Color() : TXwColor();
}

void TXLSFormattedObj::SetFontColorXw(const TXwColor& AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontColor(AValue); });
}

double TXLSFormattedObj::FontSize() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Size() : 0;
}

void TXLSFormattedObj::SetFontSize(double AValue) {
  // The size is checked before editing, so a bad size leaves the format as it was.
  const double size = FontSizeSetting(AValue);
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontSize(size); });
}

// Divides by 20 and then checks the size again as points: 210 becomes 10.5.
void TXLSFormattedObj::SetFontSize20(int32_t AValue) { SetFontSize(FontSize20Setting(AValue) / 20.0); }

// Rounds to the nearest twentieth, so a format with no font reads as 0.
int32_t TXLSFormattedObj::FontSize20() const { return static_cast<int32_t>(std::lround(FontSize() * 20)); }

TXwFontStyles TXLSFormattedObj::FontStyle() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Style() : TXwFontStyles();
}

void TXLSFormattedObj::SetFontStyle(TXwFontStyles AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontStyle(AValue); });
}

TXwSubSuperscript TXLSFormattedObj::FontSubSuperScript() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->SubSuperscript() : TXwSubSuperscript::xssNone;
}

void TXLSFormattedObj::SetFontSubSuperScript(TXwSubSuperscript AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontSubSuperScript(AValue); });
}

TXwUnderline TXLSFormattedObj::FontUnderline() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Underline() : TXwUnderline::xulNone;
}

void TXLSFormattedObj::SetFontUnderline(TXwUnderline AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetFontUnderline(AValue); });
}

TXwHorizAlignment TXLSFormattedObj::HorizAlignment() const { return AlignmentOf(FXF).HorizAlignment(); }

void TXLSFormattedObj::SetHorizAlignment(TXwHorizAlignment AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetAlignHoriz(AValue); });
}

TXwVertAlignment TXLSFormattedObj::VertAlignment() const { return AlignmentOf(FXF).VertAlignment(); }

void TXLSFormattedObj::SetVertAlignment(TXwVertAlignment AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetAlignVert(AValue); });
}

int32_t TXLSFormattedObj::Indent() const { return AlignmentOf(FXF).Indent(); }

void TXLSFormattedObj::SetIndent(int32_t AValue) {
  const int32_t indent = CellIndent(AValue);
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetAlignIndent(indent); });
}

int32_t TXLSFormattedObj::Rotation() const { return AlignmentOf(FXF).Rotation(); }

void TXLSFormattedObj::SetRotation(int32_t AValue) {
  const int32_t rotation = CellRotation(AValue);
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetAlignRotation(rotation); });
}

bool TXLSFormattedObj::WrapText() const {
  return AlignmentOf(FXF).Options().contains(TXwAlignmentOption::foWrapText);
}

bool TXLSFormattedObj::ShrinkToFit() const {
  return AlignmentOf(FXF).Options().contains(TXwAlignmentOption::foShrinkToFit);
}

void TXLSFormattedObj::SetAlignOption(TXwAlignmentOption AOption, bool AValue) {
  // Starts from the current options and flips one, so every other option keeps its value when the
  // whole set is written back.
  TXwAlignmentOptions options = AlignmentOf(FXF).Options();
  if (AValue)
    options.include(AOption);
  else
    options.exclude(AOption);
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetAlignOptions(options); });
}

std::u16string TXLSFormattedObj::NumberFormat() const { return NumberFormatOf(FXF); }

void TXLSFormattedObj::SetNumberFormat(const std::u16string& AValue) {
  Edit([&](TXwXFEditor& AEditor) { AEditor.SetNumberFormat(AValue); });
}

TXwCellProtections TXLSFormattedObj::Protection() const {
  // With no format, the cell reads as locked and not hidden.
  return FXF ? FXF->Protection() : TXwCellProtections{TXwCellProtection::cpLocked};
}

void TXLSFormattedObj::SetProtection(TXwCellProtections AValue) {
  // Only the locked and hidden flags are written, both in one edit.
  Edit([&](TXwXFEditor& AEditor) {
    AEditor.SetProtectionLocked(AValue.contains(TXwCellProtection::cpLocked));
    AEditor.SetProtectionHidden(AValue.contains(TXwCellProtection::cpHidden));
  });
}

// --- TXLSCell ------------------------------------------------------------------------------

TXLSCell* TXLSCell::GetItems(int32_t ACol, int32_t ARow) {
  // The position is recorded even when no cell is found, so ApplyXF has a place to refer to.
  FCol = ACol;
  FRow = ARow;
  if (!FCells.FindCell(ACol, ARow, FRef)) {
    // Clearing FRef and FXF makes every getter read an empty value and makes ApplyXF do nothing
    // until a cell is bound.
    FRef = TXLSCellItem();
    FXF = nullptr;
    return nullptr;
  }
  FXF = FStyles.XFs().Items(TXLSCellMMU::GetStyle(FRef));
  // Returns this object for chaining, or null when no cell is found.
  return this;
}

void TXLSCell::ApplyXF() {
  // Does nothing when the accessor has no cell or no format.
  if (!FRef.Data || !FXF) return;
  FCells.SetStyle(FCol, FRow, FRef, FXF->Index());
  // The store may have moved the cell's bytes; look it up again for the next setter.
  FCells.FindCell(FCol, FRow, FRef);
}

// --- TXLSFormattedCell ------------------------------------------------------------------

TXwColor TXLSFormattedCell::BorderColor(TXwBorderLine ALine) const {
  const TXwBorderPr* line = LineOf(FXF, ALine);
  // Returns the stored colour with its type, unlike the format object's index and RGB reads.
  return line ? line->Color() : TXwColor();
}

TXwCellBorderStyle TXLSFormattedCell::BorderStyle(TXwBorderLine ALine) const {
  const TXwBorderPr* line = LineOf(FXF, ALine);
  return line ? line->Style() : TXwCellBorderStyle::cbsNone;
}

TXwColor TXLSFormattedCell::FillPatternForeColor() const { return FillColorOf(FXF, true); }
TXwColor TXLSFormattedCell::FillPatternBackColor() const { return FillColorOf(FXF, false); }

TXwFillPattern TXLSFormattedCell::FillPatternPattern() const {
  const TXwFill* fill = FillOf(FXF);
  return fill ? fill->PatternType() : TXwFillPattern::efpNone;
}

std::u16string TXLSFormattedCell::FontName() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Name() : std::u16string();
}

int32_t TXLSFormattedCell::FontFamily() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Family() : 0;
}

TXwColor TXLSFormattedCell::FontColor() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Color() : TXwColor();
}

double TXLSFormattedCell::FontSize() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Size() : 0;
}

TXwFontStyles TXLSFormattedCell::FontStyle() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Style() : TXwFontStyles();
}

TXwSubSuperscript TXLSFormattedCell::FontSubSuperScript() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->SubSuperscript() : TXwSubSuperscript::xssNone;
}

TXwUnderline TXLSFormattedCell::FontUnderline() const {
  const TXwFont* font = FontOf(FXF);
  return font ? font->Underline() : TXwUnderline::xulNone;
}

TXwHorizAlignment TXLSFormattedCell::HorizAlignment() const { return AlignmentOf(FXF).HorizAlignment(); }
TXwVertAlignment TXLSFormattedCell::VertAlignment() const { return AlignmentOf(FXF).VertAlignment(); }
int32_t TXLSFormattedCell::Indent() const { return AlignmentOf(FXF).Indent(); }
int32_t TXLSFormattedCell::Rotation() const { return AlignmentOf(FXF).Rotation(); }

bool TXLSFormattedCell::WrapText() const {
  return AlignmentOf(FXF).Options().contains(TXwAlignmentOption::foWrapText);
}

bool TXLSFormattedCell::ShrinkToFit() const {
  return AlignmentOf(FXF).Options().contains(TXwAlignmentOption::foShrinkToFit);
}

std::u16string TXLSFormattedCell::NumberFormat() const { return NumberFormatOf(FXF); }

TXwCellProtections TXLSFormattedCell::Protection() const {
  // A missing format reads as locked, as it does for the format objects.
  return FXF ? FXF->Protection() : TXwCellProtections{TXwCellProtection::cpLocked};
}

} // namespace tallyra
