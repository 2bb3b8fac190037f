/*
 * Implements the named cell styles, colour objects, differential formats and table styles, and the
 * style sheet that owns one list of each. Every setter of a cell style or colour object stores its
 * value and then calls Changed(). Equal and CalcHash give the lists the comparison and hash they
 * need. The style sheet constructor builds every list and registers the part lists as dependents'
 * sources: the part lists feed both format lists, and the format lists feed the cell styles. It
 * then resets to defaults through Clear. AfterRead resolves indexed colours through the palette
 * after a load, and BeforeWrite compacts the formats and renumbers every list before a save.
 */
#include "workbook/StyleSheet.h"

namespace tallyra {

// ---------------------------------------------------------------------------
// Cell styles

void TXwCellStyle::SetBuiltInId(int32_t AValue) {
  FBuiltInId = AValue;
  Changed();
}

void TXwCellStyle::SetCustomBuiltIn(bool AValue) {
  FCustomBuiltIn = AValue;
  Changed();
}

void TXwCellStyle::SetHidden(bool AValue) {
  FHidden = AValue;
  Changed();
}

void TXwCellStyle::SetLevel(int32_t AValue) {
  FLevel = AValue;
  Changed();
}

void TXwCellStyle::SetName(std::u16string AValue) {
  FName = std::move(AValue);
  Changed();
}

void TXwCellStyle::SetXF(TXwXF* AValue) {
  FXF = AValue;
  Changed();
}

// Copies every field, including the format pointer itself, so both styles then refer to the same
// TXwXF; Changed() is called once, after all the fields.
void TXwCellStyle::Assign(const TXwCellStyle& AItem) {
  FBuiltInId = AItem.FBuiltInId;
  FCustomBuiltIn = AItem.FCustomBuiltIn;
  FHidden = AItem.FHidden;
  FLevel = AItem.FLevel;
  FName = AItem.FName;
  FXF = AItem.FXF;
  Changed();
}

// AsStyleClass gives nullptr when AItem is not a cell style, which makes the result false. Names
// are compared with != here, so case matters, unlike in TXwCellStyles::Find.
bool TXwCellStyle::Equal(const TXLSStyleObject& AItem) const {
  const auto* o = AsStyleClass<TXwCellStyle>(AItem);
  if (!o) return false;
  if (FBuiltInId != o->FBuiltInId || FCustomBuiltIn != o->FCustomBuiltIn || FHidden != o->FHidden ||
      FLevel != o->FLevel || FName != o->FName)
    return false;
  // If either format is missing, the two match only when both are missing; otherwise the formats
  // are compared by content through Equal, not by address.
  if (!FXF || !o->FXF) return FXF == o->FXF;
  return FXF->Equal(*o->FXF);
}

// Sums the name's CRC and the numeric fields, then XORs in the format's hash when there is a
// format. Example: name CRC 0x10, built-in id 3, level 1, hidden and custom false gives 0x14; with
// a format hashing to 0x1 the result is 0x15.
uint32_t TXwCellStyle::CalcHash() const {
  const uint32_t h = TextCRC32(FName) + static_cast<uint32_t>(FCustomBuiltIn) +
                     static_cast<uint32_t>(FBuiltInId) + static_cast<uint32_t>(FHidden) +
                     static_cast<uint32_t>(FLevel);
  return FXF ? h ^ FXF->Hash() : h;
}

// Linear scan in list order that skips null items; when several names match ignoring case, the
// first one wins.
TXwCellStyle* TXwCellStyles::Find(const std::u16string& AName) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (TXwCellStyle* style = Items(i); style && SameStyleName(style->Name(), AName)) return style;
  return nullptr;
}

// A new style gets only the name; its other fields keep their initial values (id 0, level 0, no
// format).
TXwCellStyle* TXwCellStyles::AddOrGet(const std::u16string& AName) {
  if (TXwCellStyle* style = Find(AName)) return style;
  TXwCellStyle* style = Add();
  style->SetName(AName);
  return style;
}

// Adds to whatever the list already holds; it does not empty it first.
void TXwCellStyles::SetIsDefault() {
  TXwCellStyle* normal = Add();
  normal->SetName(u"Normal");
  normal->SetLocked(true);
}

// ---------------------------------------------------------------------------
// Colours

void TXwColorObj::SetColor(const TXwColor& AValue) {
  FColor = AValue;
  Changed();
}

// Only indexed colours change. The ARGB becomes the palette entry at the index, or 0 when the
// palette gives none, and the index itself stays. FColor is assigned directly here, so Changed()
// is not called, unlike in SetColor.
void TXwColorObj::FixupColor(const TXwPalette& APalette) {
  if (XwColorIsIndexed(FColor)) FColor.ARGB = APalette.ColorOr(static_cast<int32_t>(FColor.Indexed), 0);
}

bool TXwColorObj::Equal(const TXLSStyleObject& AItem) const {
  const auto* o = AsStyleClass<TXwColorObj>(AItem);
  return o && SameXwColor(FColor, o->FColor);
}

TXwColorObj* TXwColorObjs::Add(const TXwColor& AColor) {
  TXwColorObj* obj = Add();
  obj->SetColor(AColor);
  return obj;
}

void TXwIndexColorObj::SetRGB(uint32_t AValue) {
  FRGB = AValue;
  Changed();
}

// Compares the raw value only, and CalcHash returns that same value, so equal objects always hash
// equal.
bool TXwIndexColorObj::Equal(const TXLSStyleObject& AItem) const {
  const auto* o = AsStyleClass<TXwIndexColorObj>(AItem);
  return o && FRGB == o->FRGB;
}

TXwIndexColorObj* TXwIndexColorObjs::Add(uint32_t ARGB) {
  TXwIndexColorObj* obj = Add();
  obj->SetRGB(ARGB);
  return obj;
}

// ---------------------------------------------------------------------------
// Differential formats

namespace {
// Shared by four of the Add methods. If the part already exists, it throws AMessage and leaves the
// part untouched. Otherwise it creates a default-constructed part, which the DXF keeps owning, and
// returns a pointer to it.
template <class T> T* AddPart(std::unique_ptr<T>& APart, const char* AMessage) {
  if (APart) throw Exception(AMessage);
  APart = std::make_unique<T>();
  return APart.get();
}
} // namespace

TXwFont* TXwDXF::AddFont() { return AddPart(FFont, "DXF->Font is allready set"); }
TXwNumberFormat* TXwDXF::AddNumFmt() { return AddPart(FNumFmt, "DXF->NumFmt is allready set"); }
TXwFill* TXwDXF::AddFill() { return AddPart(FFill, "DXF->Fill is allready set"); }
TXwBorder* TXwDXF::AddBorder() { return AddPart(FBorder, "DXF->Border is allready set"); }

// Written out separately because the alignment is constructed with this DXF as its argument, which
// AddPart's default construction cannot pass.
TXwCellAlignment* TXwDXF::AddAlignment() {
  if (FAlignment) throw Exception("DXF->Alignment is allready set");
  FAlignment = std::make_unique<TXwCellAlignment>(this);
  return FAlignment.get();
}

void TXwDXF::Assign(const TXwDXF&) { throw Exception("TODO"); }
bool TXwDXF::Equal(const TXLSStyleObject&) const { throw Exception("TODO"); }

// XORs the hash of each part that is present, then adds the protection bits. Example: font hash
// 0x6, fill hash 0x3 and protection bits 1 give (0x6 ^ 0x3) + 1 = 0x6.
uint32_t TXwDXF::CalcHash() const {
  uint32_t h = 0;
  if (FFont) h ^= FFont->Hash();
  if (FNumFmt) h ^= FNumFmt->Hash();
  if (FFill) h ^= FFill->Hash();
  if (FBorder) h ^= FBorder->Hash();
  if (FAlignment) h ^= FAlignment->Hash();
  return h + static_cast<uint32_t>(FProtection.bits());
}

// ---------------------------------------------------------------------------
// Table styles

void TXwTableStyleElement::Clear() {
  FType = TXwTableStyleType::sttstNone;
  FSize = 1;
  FDXF = nullptr;
}

void TXwTableStyleElement::Assign(const TXwTableStyleElement&) { throw Exception("TODO"); }
bool TXwTableStyleElement::Equal(const TXwTableStyleElement&) const { throw Exception("TODO"); }

// An out-of-range index goes to ListIndexError. Elements live behind unique_ptr, so a returned
// pointer stays valid across later Adds until Clear.
TXwTableStyleElement* TXwTableStyleElements::Items(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)].get();
}

TXwTableStyleElement* TXwTableStyleElements::Add() {
  FItems.push_back(std::make_unique<TXwTableStyleElement>());
  return FItems.back().get();
}

void TXwTableStyle::Clear() {
  FTableStyleElements.Clear();
  FName.clear();
  FPivot = true;
  FTable = true;
}

void TXwTableStyle::Assign(const TXwTableStyle&) { throw Exception("TODO"); }
bool TXwTableStyle::Equal(const TXLSStyleObject&) const { throw Exception("TODO"); }
uint32_t TXwTableStyle::CalcHash() const { throw Exception("TODO"); }

// Calls the base list's Clear by qualified name, then empties both default names, which are not
// items and would otherwise survive.
void TXwTableStyles::ClearAll() {
  TIndexObjectList<TXLSStyleObject>::Clear();
  FDefaultTableStyle.clear();
  FDefaultPivotStyle.clear();
}

// ---------------------------------------------------------------------------
// The style sheet

TXwDataStyleSheet::TXwDataStyleSheet() : FTextMeasurer(&DefaultTextMeasurer()) {
  FXFs = std::make_unique<TXwXFs>(this, true);
  FDXFs = std::make_unique<TXwDXFs>();
  FStyleXFs = std::make_unique<TXwXFs>(this, false);
  FNumFmts = std::make_unique<TXwNumberFormats>();
  FFonts = std::make_unique<TXwFonts>(this);
  FFills = std::make_unique<TXwFills>();
  FBorders = std::make_unique<TXwBorders>();
  FStyles = std::make_unique<TXwCellStyles>();
  FTableStyles = std::make_unique<TXwTableStyles>();
  FMruColors = std::make_unique<TXwColorObjs>();
  FInxColors = std::make_unique<TXwIndexColorObjs>();
  // The editor takes the sheet by reference, so it is created after every list it can reach.
  FXFEditor = std::make_unique<TXwXFEditor>(*this);
  // A format's hash includes its parts' hashes, and a cell style's its format's.
  for (TXLSStyleObjectList* parts : std::initializer_list<TXLSStyleObjectList*>{
           FNumFmts.get(), FFonts.get(), FFills.get(), FBorders.get()}) {
    parts->AddDependent(FXFs.get());
    parts->AddDependent(FStyleXFs.get());
  }
  FXFs->AddDependent(FStyles.get());
  FStyleXFs->AddDependent(FStyles.get());
  // Runs last, once every list and dependency exists, because it resets the editor and empties and
  // refills every list.
  Clear();
}

TXwDataStyleSheet::~TXwDataStyleSheet() {
  // The editor's pin refers into the lists; drop it before they go.
  FXFEditor->Reset();
}

// Pixel widths depend on the resolution, so a new source drops the fonts' handles and measures the
// standard font again.
void TXwDataStyleSheet::SetOnPixelsPerInch(TPixelsPerInchEvent AEvent) {
  FOnPixelsPerInch = std::move(AEvent);
  FFonts->DeleteHandles();
  FFonts->MeasureStdFont();
}

// The measurer's values come first; the event receives them by reference and may replace either
// one.
void TXwDataStyleSheet::PixelsPerInchXY(int32_t& AX, int32_t& AY) const {
  AX = FTextMeasurer->PixelsPerInchX();
  AY = FTextMeasurer->PixelsPerInchY();
  if (FOnPixelsPerInch) FOnPixelsPerInch(AX, AY);
}

void TXwDataStyleSheet::SetTextMeasurer(const TXLSTextMeasurer* AMeasurer) {
  // A null measurer restores the default. The fonts are then measured again, as after a resolution
  // change.
  FTextMeasurer = AMeasurer ? AMeasurer : &DefaultTextMeasurer();
  FFonts->DeleteHandles();
  FFonts->MeasureStdFont();
}

void TXwDataStyleSheet::Clear() {
  FXFEditor->Reset();
  // The formats point into the part lists: empty them first so no format
  // outlives its parts, even for a moment.
  FXFs->TIndexObjectList<TXLSStyleObject>::Clear();
  FStyleXFs->TIndexObjectList<TXLSStyleObject>::Clear();
  FStyles->TIndexObjectList<TXLSStyleObject>::Clear();
  // The built-in number formats are most of what the defaults cost; a load
  // clears a sheet that is mostly still in its default state, so they are
  // made again only when they changed.
  if (!FNumFmts->IsBuiltInState()) FNumFmts->Clear();
  // The raw removal above only empties the lists; each list's own Clear then restores its
  // defaults. The cell styles get both the raw clear and their own Clear.
  FFonts->Clear();
  FFills->Clear();
  FBorders->Clear();
  FStyles->Clear();
  FTableStyles->ClearAll();
  FMruColors->Clear();
  FInxColors->Clear();
  // The format lists' own Clear runs after the part lists' Clear.
  FXFs->Clear();
  FStyleXFs->Clear();
  FDXFs->Clear();
}

// Uses each part list's default item, and sets the parent to nullptr so the format inherits from
// no other format.
void TXwDataStyleSheet::SetXFDefaultValues(TXwXF& AXF) {
  AXF.SetBorder(FBorders->DefaultBorder());
  AXF.SetFill(FFills->DefaultFill());
  AXF.SetFont(FFonts->DefaultFont());
  AXF.SetNumFmt(FNumFmts->DefaultNumFmt());
  AXF.SetXF(nullptr);
}

void TXwDataStyleSheet::AfterRead() {
  // Fills and colour objects fix their own colours. Fonts go through Color() and SetColor()
  // instead: a font with index 8 takes palette entry 8's ARGB, or 0 when there is none.
  for (int32_t i = 0; i < FFills->Count(); ++i)
    FFills->Items(i)->FixupColors(FPalette);
  for (int32_t i = 0; i < FMruColors->Count(); ++i)
    FMruColors->Items(i)->FixupColor(FPalette);
  for (int32_t i = 0; i < FFonts->Count(); ++i) {
    TXwFont* font = FFonts->Items(i);
    if (XwColorIsIndexed(font->Color())) {
      TXwColor c = font->Color();
      c.ARGB = FPalette.ColorOr(static_cast<int32_t>(c.Indexed), 0);
      font->SetColor(c);
    }
  }
}

void TXwDataStyleSheet::BeforeWrite() {
  // The compact count is set to the interval constant before CompactStyles. ReIndex then runs on
  // every list, so the numbers written out follow the compacted lists.
  FXFEditor->SetCompactCount(TXwXFEditor::KCompactInterval);
  FXFEditor->CompactStyles();
  for (TXLSStyleObjectList* list : std::initializer_list<TXLSStyleObjectList*>{
           FNumFmts.get(), FFonts.get(), FFills.get(), FBorders.get(), FStyles.get(), FTableStyles.get(),
           FMruColors.get(), FInxColors.get(), FXFs.get(), FStyleXFs.get(), FDXFs.get()})
    list->ReIndex();
}

// Null items in the format lists are skipped. Parents from both format lists and the formats of
// cell styles go into one set, so a format referred to several times appears once.
std::unordered_set<const TXwXF*> TXwDataStyleSheet::ReferencedXFs() const {
  std::unordered_set<const TXwXF*> referenced;
  for (const TXwXFs* list : {FXFs.get(), FStyleXFs.get()})
    for (int32_t i = 0; i < list->Count(); ++i)
      if (const TXwXF* xf = list->Items(i); xf && xf->XF()) referenced.insert(xf->XF());
  for (int32_t i = 0; i < FStyles->Count(); ++i)
    if (const TXwCellStyle* style = FStyles->Items(i); style->XF()) referenced.insert(style->XF());
  return referenced;
}

} // namespace tallyra
