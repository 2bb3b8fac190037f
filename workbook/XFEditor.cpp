/*
 * Keeps the workbook's cell formats and edits them without changing a format that is in use.
 * TXwCellAlignment and TXwXF hold a format's values and tell their owner of every change; TXwXFs
 * is the slot list that hands out free or new formats and copies formats from another workbook.
 * TXwXFEditor counts uses of formats and their four parts and runs edits: BeginEdit pins a source
 * format and copies it into scratch objects, the setters change that copy and mark which parts
 * differ, and EndEdit finds or makes a format with the result. Every KCompactInterval-th BeginEdit
 * also runs a compaction that frees what nothing uses.
 */
#include "workbook/XFEditor.h"

#include "workbook/StyleSheet.h"

#include <string>

namespace tallyra {

// ---------------------------------------------------------------------------
// Alignment

void TXwCellAlignment::Touch() {
  // A free-standing alignment (no owner) changes silently; an owned one reports every set to its
  // owner, even when the value is the same.
  if (FOwner) FOwner->Changed();
}

void TXwCellAlignment::SetHorizAlignment(TXwHorizAlignment AValue) {
  FHorizAlignment = AValue;
  Touch();
}

void TXwCellAlignment::SetVertAlignment(TXwVertAlignment AValue) {
  FVertAlignment = AValue;
  Touch();
}

void TXwCellAlignment::SetRotation(int32_t AValue) {
  FRotation = AValue;
  Touch();
}

void TXwCellAlignment::SetOptions(TXwAlignmentOptions AValue) {
  FOptions = AValue;
  Touch();
}

void TXwCellAlignment::SetIndent(int32_t AValue) {
  FIndent = AValue;
  Touch();
}

void TXwCellAlignment::SetRelativeIndent(int32_t AValue) {
  FRelativeIndent = AValue;
  Touch();
}

void TXwCellAlignment::SetReadingOrder(TXwReadOrder AValue) {
  FReadingOrder = AValue;
  Touch();
}

// Copies all seven values and reports once, not once per field.
void TXwCellAlignment::Assign(const TXwCellAlignment& AItem) {
  FHorizAlignment = AItem.FHorizAlignment;
  FVertAlignment = AItem.FVertAlignment;
  FRotation = AItem.FRotation;
  FOptions = AItem.FOptions;
  FIndent = AItem.FIndent;
  FRelativeIndent = AItem.FRelativeIndent;
  FReadingOrder = AItem.FReadingOrder;
  Touch();
}

// Compares the same seven values that Hash sums, so two Equal alignments always hash alike.
bool TXwCellAlignment::Equal(const TXwCellAlignment& AItem) const {
  return FHorizAlignment == AItem.FHorizAlignment && FVertAlignment == AItem.FVertAlignment &&
         FRotation == AItem.FRotation && FOptions == AItem.FOptions && FIndent == AItem.FIndent &&
         FRelativeIndent == AItem.FRelativeIndent && FReadingOrder == AItem.FReadingOrder;
}

// Justify and distributed count as wrapping even without foWrapText, e.g. chaJustify with empty
// options returns true.
bool TXwCellAlignment::IsWrapText() const {
  return FOptions.contains(TXwAlignmentOption::foWrapText) ||
         FHorizAlignment == TXwHorizAlignment::chaJustify ||
         FHorizAlignment == TXwHorizAlignment::chaDistributed;
}

// A plain sum: different alignments may collide, such as indent 1 with rotation 0 and indent 0
// with rotation 1, which Equal still tells apart.
uint32_t TXwCellAlignment::Hash() const {
  return static_cast<uint32_t>(FHorizAlignment) + static_cast<uint32_t>(FVertAlignment) +
         static_cast<uint32_t>(FRotation) + static_cast<uint32_t>(FOptions.bits()) +
         static_cast<uint32_t>(FIndent) + static_cast<uint32_t>(FRelativeIndent) +
         static_cast<uint32_t>(FReadingOrder);
}

// ---------------------------------------------------------------------------
// Cell formats

TXwXF::TXwXF(TXLSStyleObjectList* AOwner) : TXLSStyleObject(AOwner), FAlignment(this) {}

// Returns early on an equal value, so Changed fires only on a real change, unlike the alignment
// setters.
void TXwXF::SetProtection(TXwCellProtections AValue) {
  if (AValue == FProtection) return;
  FProtection = AValue;
  Changed();
}

// The format's current use count goes along to ReplaceUses, so the old part loses those uses and
// the new part gains them; a format with no uses moves none.
void TXwXF::SetNumFmt(TXwNumberFormat* AValue) {
  ReplaceUses(FNumFmt, AValue, RefCount());
  Changed();
}

void TXwXF::SetFont(TXwFont* AValue) {
  ReplaceUses(FFont, AValue, RefCount());
  Changed();
}

void TXwXF::SetFill(TXwFill* AValue) {
  ReplaceUses(FFill, AValue, RefCount());
  Changed();
}

void TXwXF::SetBorder(TXwBorder* AValue) {
  ReplaceUses(FBorder, AValue, RefCount());
  Changed();
}

void TXwXF::SetQuotePrefix(bool AValue) {
  if (AValue == FQuotePrefix) return;
  FQuotePrefix = AValue;
  Changed();
}

void TXwXF::SetPivotButton(bool AValue) {
  if (AValue == FPivotButton) return;
  FPivotButton = AValue;
  Changed();
}

// The properties go first, then each part through its setter so the use counts follow; Apply and
// E97XfData1 are left as they were.
void TXwXF::Assign(const TXwXF& AStyle) {
  AssignProps(AStyle);
  SetNumFmt(AStyle.FNumFmt);
  SetFont(AStyle.FFont);
  SetFill(AStyle.FFill);
  SetBorder(AStyle.FBorder);
  SetXF(AStyle.FXF);
}

// Copying from itself would do nothing, so that case returns at once.
void TXwXF::AssignProps(const TXwXF& AStyle) {
  if (&AStyle == this) return;
  FAlignment.Assign(AStyle.FAlignment);
  SetProtection(AStyle.FProtection);
  SetQuotePrefix(AStyle.FQuotePrefix);
  SetPivotButton(AStyle.FPivotButton);
}

namespace {
// Two parts match when they are the same object, or both exist and are Equal; one null and one not
// never match.
bool SamePart(const TXLSStyleObject* A, const TXLSStyleObject* B) {
  return A == B || (A && B && A->Equal(*B));
}
// A missing part hashes as 0.
uint32_t PartHash(const TXLSStyleObject* APart) { return APart ? APart->Hash() : 0; }
} // namespace

bool TXwXF::Equal(const TXLSStyleObject& AItem) const {
  // Anything that does not come back as a TXwXF here is never equal.
  const auto* o = AsStyleClass<TXwXF>(AItem);
  if (!o) return false;
  if (o == this) return true;
  if (!FAlignment.Equal(o->FAlignment) || FProtection != o->FProtection || FQuotePrefix != o->FQuotePrefix ||
      FPivotButton != o->FPivotButton)
    return false;
  if (!SamePart(FNumFmt, o->FNumFmt) || !SamePart(FFont, o->FFont) || !SamePart(FFill, o->FFill) ||
      !SamePart(FBorder, o->FBorder))
    return false;
  // Parents are compared by list index only when both formats have one: a format with no parent
  // matches one with any parent.
  return !FXF || !o->FXF || FXF->Index() == o->FXF->Index();
}

// Leaves out the parent, because Equal may ignore it; formats that differ only in parent still
// hash alike, which Equal requires.
uint32_t TXwXF::CalcHash() const {
  return (FAlignment.Hash() ^ static_cast<uint32_t>(FProtection.bits()) ^ PartHash(FNumFmt) ^
          PartHash(FFont) ^ PartHash(FFill) ^ PartHash(FBorder)) +
         static_cast<uint32_t>(FQuotePrefix) + static_cast<uint32_t>(FPivotButton);
}

// ---------------------------------------------------------------------------
// The format list

void TXwXFs::SetIsDefault() {
  // The default format is appended and locked, so AddOrGetFree and compaction never take it.
  TXwXF* xf = Add();
  xf->SetLocked(true);
  if (FStyleSheet) FStyleSheet->SetXFDefaultValues(*xf);
}

// In the cell-format list, style formats are hidden from lookups, so a Find there never returns
// one; any other list finds everything.
bool TXwXFs::Findable(const TXLSStyleObject& AItem) const {
  return !FCellFormats || !static_cast<const TXwXF&>(AItem).IsStyleFormat();
}

// Does nothing unless AXF sits at its own index in 1..Count()-1: a null, slot 0, out-of-range or
// foreign format is left alone.
void TXwXFs::FreeAndNil(TXwXF* AXF) {
  if (!AXF) return;
  const int32_t i = AXF->Index();
  if (i <= 0 || i >= Count() || Items(i) != AXF) return;
  SetItems(i, nullptr);
}

TXwXF* TXwXFs::AddOrGetFree() {
  std::unordered_set<const TXwXF*> referenced;
  // Formats used as parents or by cell styles may have no use count of their own, so they are
  // gathered here and skipped.
  if (FStyleSheet) referenced = FStyleSheet->ReferencedXFs();
  TXwXF* result = nullptr;
  // Slot 0 is never looked at; the first empty or reusable slot wins and ends the loop.
  for (int32_t i = 1; i < Count() && !result; ++i) {
    TXwXF* xf = Items(i);
    if (!xf) {
      // An empty slot gets a fresh format owned by this list, in place, so every later index stays
      // put.
      SetItems(i, std::make_unique<TXwXF>(this));
      result = Items(i);
    } else if (!xf->Locked() && xf->RefCount() < 1 && !xf->IsStyleFormat() && !referenced.count(xf)) {
      result = xf;
    }
  }
  // With no empty or reusable slot the list grows by one.
  if (!result) result = Add();
  // Every slot handed out has all four parts, so no format ever points nowhere.
  if (FStyleSheet) FStyleSheet->SetXFDefaultValues(*result);
  return result;
}

// Alignment and protection are copied as values; each part is then looked up in this workbook's
// own lists rather than pointed to across workbooks.
TXwXF* TXwXFs::CopyAndAdd(const TXwXF& AStyle) {
  TXwXF* result = AddOrGetFree();
  result->Alignment().Assign(AStyle.Alignment());
  result->SetProtection(AStyle.Protection());
  // With no style sheet the parts are left as AddOrGetFree set them; only the values and flags
  // below are copied.
  if (FStyleSheet) {
    TXwDataStyleSheet& sheet = *FStyleSheet;
    TXwNumberFormats& formats = sheet.NumFmts();
    // Example: a source format with empty text at index 14 takes this workbook's item 14 when 14
    // is below KBuiltInCount; index 0 or any index at or above it takes the default.
    if (const TXwNumberFormat* src = AStyle.NumFmt()) {
      if (src->Value().empty())
        // An empty text names a built-in format by its id.
        result->SetNumFmt(src->Index() > 0 && src->Index() < TXwNumberFormats::KBuiltInCount
                              ? formats.Items(src->Index())
                              : formats.DefaultNumFmt());
      else if (src->Value() == formats.DefaultNumFmt()->Value())
        result->SetNumFmt(formats.DefaultNumFmt());
      else
        result->SetNumFmt(formats.FindOrAddCustom(src->Value()));
    }
    // Font, fill and border each take this workbook's default object when the source is Equal to
    // it, and otherwise a found or newly added Equal copy.
    if (const TXwFont* src = AStyle.Font())
      result->SetFont(src->Equal(*sheet.Fonts().DefaultFont()) ? sheet.Fonts().DefaultFont()
                                                               : sheet.Fonts().FindOrAdd(*src));
    if (const TXwFill* src = AStyle.Fill())
      result->SetFill(src->Equal(*sheet.Fills().DefaultFill()) ? sheet.Fills().DefaultFill()
                                                               : sheet.Fills().FindOrAdd(*src));
    if (const TXwBorder* src = AStyle.Border())
      result->SetBorder(src->Equal(*sheet.Borders().DefaultBorder()) ? sheet.Borders().DefaultBorder()
                                                                     : sheet.Borders().FindOrAdd(*src));
  }
  // Apply is copied only here; Assign leaves it out.
  result->SetApply(AStyle.Apply());
  result->SetQuotePrefix(AStyle.QuotePrefix());
  result->SetPivotButton(AStyle.PivotButton());
  return result;
}

// ---------------------------------------------------------------------------
// The editor

TXwXFEditor::TXwXFEditor(TXwDataStyleSheet& AStyleSheet)
    : FStyles(AStyleSheet), FXF(std::make_unique<TXwXF>()),
      FScratchNumFmt(std::make_unique<TXwNumberFormat>()), FScratchFont(std::make_unique<TXwFont>()),
      FScratchFill(std::make_unique<TXwFill>()), FScratchBorder(std::make_unique<TXwBorder>()),
      FCmpXF(FXF.get()), FCmpNumFmt(FScratchNumFmt.get()), FCmpFont(FScratchFont.get()),
      FCmpFill(FScratchFill.get()), FCmpBorder(FScratchBorder.get()) {
  // The scratch format points at the scratch parts for its whole life, so BeginEdit fills it by
  // assigning values into those objects and never repoints it.
  FXF->SetNumFmt(FCmpNumFmt);
  FXF->SetFont(FCmpFont);
  FXF->SetFill(FCmpFill);
  FXF->SetBorder(FCmpBorder);
}

TXwXFEditor::~TXwXFEditor() = default;

// A use of a format counts once on the format and once on each part it has; a missing part is
// skipped, not counted.
void TXwXFEditor::UseStyle(TXwXF* AXF) {
  if (!AXF) throw Exception("Cell format does not exist");
  AXF->IncRefCount();
  for (TXLSStyleObject* part :
       std::initializer_list<TXLSStyleObject*>{AXF->NumFmt(), AXF->Font(), AXF->Fill(), AXF->Border()})
    if (part) part->IncRefCount();
}

namespace {
TXwXF* ExistingXF(const TXwXFs& AList, int32_t AIndex) {
  TXwXF* xf = AList.Items(AIndex);
  if (!xf) throw Exception("Cell format " + std::to_string(AIndex) + " does not exist");
  return xf;
}
} // namespace

// Looks up by index in the cell-format list; an empty slot raises, for example, "Cell format 7
// does not exist".
void TXwXFEditor::UseStyle(int32_t AIndex) { UseStyle(ExistingXF(FStyles.XFs(), AIndex)); }

// Changes the counts by AUses in one step each instead of AUses single increments.
void TXwXFEditor::UseStyle(int32_t AIndex, int32_t AUses) {
  TXwXF* xf = ExistingXF(FStyles.XFs(), AIndex);
  xf->ChangeRefCount(AUses);
  for (TXLSStyleObject* part :
       std::initializer_list<TXLSStyleObject*>{xf->NumFmt(), xf->Font(), xf->Fill(), xf->Border()})
    if (part) part->ChangeRefCount(AUses);
}

// Pins format 0 through the same path as any other format, so its parts are counted too.
TXwXF* TXwXFEditor::UseDefault() {
  TXwXF* xf = FStyles.XFs().DefaultXF();
  UseStyle(xf);
  return xf;
}

// Parts are released before the format itself; nothing is deleted here, even when a count drops to
// zero: compaction does that later.
void TXwXFEditor::FreeStyle(TXwXF* AXF) {
  if (!AXF) throw Exception("Cell format does not exist");
  for (TXLSStyleObject* part :
       std::initializer_list<TXLSStyleObject*>{AXF->NumFmt(), AXF->Font(), AXF->Fill(), AXF->Border()})
    if (part) part->DecRefCount();
  AXF->DecRefCount();
}

void TXwXFEditor::FreeStyle(int32_t AIndex) { FreeStyle(ExistingXF(FStyles.XFs(), AIndex)); }

// The new use comes first: with AOld equal to ANew the count never drops in between, and an empty
// ANew raises before the old use is given back.
void TXwXFEditor::ReplaceStyle(int32_t AOld, int32_t ANew) {
  UseStyle(ANew);
  if (AOld >= 0) FreeStyle(AOld);
}

// Same as UseStyle, but by index in the style-format list.
void TXwXFEditor::UseStyleStyle(int32_t AIndex) { UseStyle(ExistingXF(FStyles.StyleXFs(), AIndex)); }

void TXwXFEditor::UseFont(TXwFont* AFont) {
  if (AFont) AFont->IncRefCount();
}

// ACount of zero or less uses nothing; a null font in a run is skipped by UseFont.
void TXwXFEditor::UseFonts(const TXwFontRun* AFonts, int32_t ACount) {
  for (int32_t i = 0; i < ACount; ++i)
    UseFont(AFonts[i].Font);
}

bool TXwXFEditor::FontRemovable(const TXwFont& AFont,
                                const std::unordered_set<const TXLSStyleObject*>& AReferenced) const {
  const TXwFonts& fonts = FStyles.Fonts();
  // The first five positions mean something to the file (the default font,
  // the file's first fonts and the filler at 4): they never move.
  const int32_t i = AFont.Index();
  // Only a font at its own index, from position 5 to the end, unlocked, unused and not pointed to
  // by any format, passes; e.g. a font at index 3 never does.
  return !AFont.Locked() && AFont.RefCount() < 1 && i >= 5 && i < fonts.Count() && fonts.Items(i) == &AFont &&
         !AReferenced.count(&AFont);
}

namespace {
// The parts every live format points to; they stay whatever their counts say.
std::unordered_set<const TXLSStyleObject*> PartsInUse(const TXwDataStyleSheet& AStyles) {
  // Counts are not trusted here: any format still in either list keeps its parts alive whatever
  // their counts show.
  std::unordered_set<const TXLSStyleObject*> used;
  // Empty slots are skipped; a format with a missing part adds a null entry, which no real part
  // matches.
  for (const TXwXFs* list : {&AStyles.XFs(), &AStyles.StyleXFs()})
    for (int32_t i = 0; i < list->Count(); ++i)
      if (const TXwXF* xf = list->Items(i)) used.insert({xf->NumFmt(), xf->Font(), xf->Fill(), xf->Border()});
  return used;
}
} // namespace

// A null font is ignored.
void TXwXFEditor::FreeFont(TXwFont* AFont) {
  if (!AFont) return;
  AFont->DecRefCount();
  // A locked font, or one still used, or one whose count went below zero, is kept.
  if (AFont->Locked() || AFont->RefCount() != 0) return;
  // A font that some format still points to stays until compaction frees
  // that format: deleting it now would leave the format pointing nowhere.
  if (FontRemovable(*AFont, PartsInUse(FStyles))) FStyles.Fonts().Delete(AFont->Index());
}

void TXwXFEditor::FreeFonts(const TXwFontRun* AFonts, int32_t ACount) {
  for (int32_t i = 0; i < ACount; ++i)
    FreeFont(AFonts[i].Font);
}

// Finds a font Equal to AFont and takes a use of it; no font is added.
TXwFont* TXwXFEditor::UseRequiredFont(const TXwFont& AFont) {
  TXwFont* font = FStyles.Fonts().Find(AFont);
  if (!font) throw Exception("Can not find font");
  font->IncRefCount();
  return font;
}

// An edit opened while another is still open drops the old pin first, so the old source does not
// stay counted for ever.
void TXwXFEditor::BeginEdit(TXwXF* AXF) {
  if (FOrigXF) FreeStyle(FOrigXF); // an edit left open: its pin goes
  FOrigXF = AXF ? AXF : FStyles.XFs().DefaultXF();
  // The pin comes before compaction, so the source and its parts cannot be freed by the compaction
  // this call may run.
  UseStyle(FOrigXF);
  CompactStyles();
  // Alignment, protection and flags go into the scratch format; each part present in the source is
  // copied by value into its scratch object.
  FXF->AssignProps(*FOrigXF);
  if (const TXwNumberFormat* p = FOrigXF->NumFmt()) FCmpNumFmt->Assign(*p);
  if (const TXwFont* p = FOrigXF->Font()) FCmpFont->Assign(*p);
  if (const TXwFill* p = FOrigXF->Fill()) FCmpFill->Assign(*p);
  if (const TXwBorder* p = FOrigXF->Border()) FCmpBorder->Assign(*p);
  // Every part starts unchanged, so the first setter that differs from the source marks its part.
  FProtectChanged = FAlignChanged = FNumFmtChanged = FFontChanged = FFillChanged = FBorderChanged = false;
}

// With no part marked changed the source comes back as it is and no search runs.
TXwXF* TXwXFEditor::EndEdit() {
  if (!FOrigXF) throw Exception("EndEdit without BeginEdit");
  TXwXF* result = FOrigXF;
  if (FProtectChanged || FAlignChanged || FNumFmtChanged || FFontChanged || FFillChanged || FBorderChanged) {
    // Unchanged parts are the source's own objects, so the search sees
    // exactly what the result would point to.
    TXwXF key;
    // A format in no list, built only to search with.
    key.AssignProps(*FXF);
    key.SetNumFmt(FNumFmtChanged ? FCmpNumFmt : FOrigXF->NumFmt());
    key.SetFont(FFontChanged ? FCmpFont : FOrigXF->Font());
    key.SetFill(FFillChanged ? FCmpFill : FOrigXF->Fill());
    key.SetBorder(FBorderChanged ? FCmpBorder : FOrigXF->Border());
    // Find skips style formats in this list, so an edit never lands on a cell style's format.
    result = FStyles.XFs().Find(key);
    if (!result) {
      // Nothing matched: a free or new slot takes the content, with its Apply flags widened for
      // every part this edit changed.
      result = FStyles.XFs().AddOrGetFree();
      result->AssignProps(*FXF);
      TXwApplyFormats apply = result->Apply();
      if (FProtectChanged) apply.include(TXwApplyFormat::eafProtection);
      if (FAlignChanged) apply.include(TXwApplyFormat::eafAlignment);
      if (FNumFmtChanged) apply.include(TXwApplyFormat::eafNumberFormat);
      if (FFontChanged) apply.include(TXwApplyFormat::eafFont);
      if (FFillChanged) apply.include(TXwApplyFormat::eafFill);
      if (FBorderChanged) apply.include(TXwApplyFormat::eafBorder);
      result->SetApply(apply);
      // A changed part is found in or added to its list by content; an unchanged one is the
      // source's own object. A changed number format is looked up by its text.
      if (FNumFmtChanged)
        result->SetNumFmt(FStyles.NumFmts().FindOrAddCustom(FCmpNumFmt->Value()));
      else if (FOrigXF->NumFmt())
        result->SetNumFmt(FOrigXF->NumFmt());
      if (FFontChanged)
        result->SetFont(FStyles.Fonts().FindOrAdd(*FCmpFont));
      else if (FOrigXF->Font())
        result->SetFont(FOrigXF->Font());
      if (FFillChanged)
        result->SetFill(FStyles.Fills().FindOrAdd(*FCmpFill));
      else if (FOrigXF->Fill())
        result->SetFill(FOrigXF->Fill());
      if (FBorderChanged)
        result->SetBorder(FStyles.Borders().FindOrAdd(*FCmpBorder));
      else if (FOrigXF->Border())
        result->SetBorder(FOrigXF->Border());
    }
  }
  // The pin is dropped only after the result is chosen and filled, so the source's parts are still
  // counted while they are compared and copied.
  TXwXF* pinned = FOrigXF;
  FOrigXF = nullptr;
  FreeStyle(pinned);
  return result;
}

// Leaves the pin counted: the pinned objects must be released elsewhere.
void TXwXFEditor::Reset() { FOrigXF = nullptr; }

// --- setters ---------------------------------------------------------------

namespace {
// Folds only a to z to upper case; other characters must match exactly. Example: "Arial" and
// "ARIAL" match, "Arial" and "Arial " do not, by length.
bool SameAsciiName(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  for (size_t i = 0; i < A.size(); ++i)
    if (fold(A[i]) != fold(B[i])) return false;
  return true;
}

// Nothing but blanks and control characters.
bool IsBlankText(std::u16string_view AText) {
  // Every character at or below the space counts as blank, so "", " " and a tab alone are all
  // blank.
  for (char16_t c : AText)
    if (c > u' ') return false;
  return true;
}
} // namespace

void TXwXFEditor::SetFontName(const std::u16string& AValue) {
  // A name that differs only in ASCII case does not mark the font changed, but the new spelling is
  // still written.
  if (!FFontChanged) TakeFont(!SameAsciiName(FCmpFont->Name(), AValue));
  FCmpFont->SetName(AValue);
}

void TXwXFEditor::SetFontCharset(uint8_t AValue) {
  if (!FFontChanged) TakeFont(FCmpFont->Charset() != AValue);
  FCmpFont->SetCharset(AValue);
}

void TXwXFEditor::SetFontFamily(int32_t AValue) {
  if (!FFontChanged) TakeFont(FCmpFont->Family() != AValue);
  FCmpFont->SetFamily(AValue);
}

void TXwXFEditor::SetFontColorRGB(uint32_t AValue) {
  // The current colour is compared with the RGB value, and the font always gets a plain RGB colour
  // record.
  if (!FFontChanged) TakeFont(!SameXwColorRGB(FCmpFont->Color(), AValue));
  FCmpFont->SetColor(MakeRGBColor(AValue));
}

void TXwXFEditor::SetFontColor(const TXwColor& AValue) {
  if (!FFontChanged) TakeFont(!SameXwColor(FCmpFont->Color(), AValue));
  FCmpFont->SetColor(AValue);
}

void TXwXFEditor::SetFontSize(double AValue) {
  if (!FFontChanged) TakeFont(FCmpFont->Size() != AValue);
  FCmpFont->SetSize(AValue);
}

void TXwXFEditor::SetFontStyle(TXwFontStyles AValue) {
  if (!FFontChanged) TakeFont(FCmpFont->Style() != AValue);
  FCmpFont->SetStyle(AValue);
}

void TXwXFEditor::SetFontSubSuperScript(TXwSubSuperscript AValue) {
  if (!FFontChanged) TakeFont(FCmpFont->SubSuperscript() != AValue);
  FCmpFont->SetSubSuperscript(AValue);
}

void TXwXFEditor::SetFontUnderline(TXwUnderline AValue) {
  if (!FFontChanged) TakeFont(FCmpFont->Underline() != AValue);
  FCmpFont->SetUnderline(AValue);
}

// A fill that first differs from the source also becomes solid, so a colour given to an unfilled
// cell shows.
void TXwXFEditor::TakeFill(bool ADiffers) {
  if (!ADiffers) return;
  FFillChanged = true;
  FCmpFill->SetPatternType(TXwFillPattern::efpSolid);
}

void TXwXFEditor::SetFillColor(const TXwColor& AValue) {
  if (!FFillChanged) TakeFill(!SameXwColor(FCmpFill->FgColor(), AValue));
  FCmpFill->SetFgColor(AValue);
}

void TXwXFEditor::SetFillBgColor(const TXwColor& AValue) {
  if (!FFillChanged) TakeFill(!SameXwColor(FCmpFill->BgColor(), AValue));
  FCmpFill->SetBgColor(AValue);
}

void TXwXFEditor::SetFillColorRGB(uint32_t AValue) {
  // The current colour is compared as an RGB value through the style sheet's palette, so an
  // indexed colour with the same RGB does not count as a change.
  if (!FFillChanged) TakeFill(XwColorToOrigRGB(FCmpFill->FgColor(), FStyles.Palette()) != AValue);
  FCmpFill->SetFgColor(MakeRGBColor(AValue));
}

void TXwXFEditor::SetFillBgColorRGB(uint32_t AValue) {
  if (!FFillChanged) TakeFill(XwColorToOrigRGB(FCmpFill->BgColor(), FStyles.Palette()) != AValue);
  FCmpFill->SetBgColor(MakeRGBColor(AValue));
}

// Example: changing solid to none marks the fill, TakeFill makes it solid, and the next line
// writes none over it.
void TXwXFEditor::SetFillPattern(TXwFillPattern AValue) {
  if (!FFillChanged) TakeFill(FCmpFill->PatternType() != AValue);
  FCmpFill->SetPatternType(AValue);
}

void TXwXFEditor::SetNumberFormat(const std::u16string& AValue) {
  // A blank text returns before anything is compared or written.
  if (IsBlankText(AValue)) return;
  // Number formats are compared by their text alone.
  if (!FNumFmtChanged) FNumFmtChanged = FCmpNumFmt->Value() != AValue;
  FCmpNumFmt->SetValue(AValue);
}

// Only the colour of the named line is compared and written.
void TXwXFEditor::SetBorderColor(TXwBorderLine ALine, const TXwColor& AValue) {
  TXwBorderPr& line = FCmpBorder->Line(ALine);
  if (!FBorderChanged) FBorderChanged = !SameXwColor(line.Color(), AValue);
  line.SetColor(AValue);
}

// Compares through the palette as for fills; the line stores the RGB value.
void TXwXFEditor::SetBorderColorRGB(TXwBorderLine ALine, uint32_t AValue) {
  TXwBorderPr& line = FCmpBorder->Line(ALine);
  if (!FBorderChanged) FBorderChanged = XwColorToOrigRGB(line.Color(), FStyles.Palette()) != AValue;
  line.SetColorRGB(AValue);
}

// Diagonal directions are settled before the line's own style is written, because the rule needs
// the style the line had before.
void TXwXFEditor::SetBorderStyle(TXwBorderLine ALine, TXwCellBorderStyle AValue) {
  TXwBorderPr& line = FCmpBorder->Line(ALine);
  if (ALine == TXwBorderLine::xblDiagonal) {
    // A diagonal is drawn only in the directions the border names: a line
    // given to a border without one runs from the top left to the bottom
    // right, and a line taken away takes its directions along.
    TXwCellBorderOptions options = FCmpBorder->Options();
    // Example: no direction named and a thin diagonal given adds diagonal down; none given to a
    // thin diagonal removes both directions; none given to a line that is already none changes
    // nothing.
    if (AValue != TXwCellBorderStyle::cbsNone && (options & KDiagonalDirections).empty())
      options.include(TXwCellBorderOption::ecboDiagonalDown);
    else if (AValue == TXwCellBorderStyle::cbsNone && line.Style() != TXwCellBorderStyle::cbsNone)
      options = options - KDiagonalDirections;
    // A change of directions alone marks the border changed.
    if (!FBorderChanged) FBorderChanged = options != FCmpBorder->Options();
    FCmpBorder->SetOptions(options);
  }
  if (!FBorderChanged) FBorderChanged = line.Style() != AValue;
  line.SetStyle(AValue);
}

// Replaces the whole option set at once, directions included.
void TXwXFEditor::SetBorderOptions(TXwCellBorderOptions AValue) {
  if (!FBorderChanged) FBorderChanged = FCmpBorder->Options() != AValue;
  FCmpBorder->SetOptions(AValue);
}

// Builds the new protection set from the current one with the one flag set or cleared.
void TXwXFEditor::SetProtectionFlag(TXwCellProtection AFlag, bool AValue) {
  TXwCellProtections value = FCmpXF->Protection();
  if (AValue)
    value.include(AFlag);
  else
    value.exclude(AFlag);
  // Setting a flag to the value it already has marks nothing.
  if (!FProtectChanged) FProtectChanged = value != FCmpXF->Protection();
  FCmpXF->SetProtection(value);
}

// Each alignment setter marks the alignment changed only while unchanged and only on a different
// value, then writes through the matching TXwCellAlignment setter.
#define TALLYRA_ALIGN_SETTER(NAME, TYPE, FIELD)                                                              \
  void TXwXFEditor::NAME(TYPE AValue) {                                                                      \
    TXwCellAlignment& a = FCmpXF->Alignment();                                                               \
    if (!FAlignChanged) FAlignChanged = a.FIELD() != AValue;                                                 \
    a.Set##FIELD(AValue);                                                                                    \
  }
TALLYRA_ALIGN_SETTER(SetAlignHoriz, TXwHorizAlignment, HorizAlignment)
TALLYRA_ALIGN_SETTER(SetAlignVert, TXwVertAlignment, VertAlignment)
TALLYRA_ALIGN_SETTER(SetAlignRotation, int32_t, Rotation)
TALLYRA_ALIGN_SETTER(SetAlignOptions, TXwAlignmentOptions, Options)
TALLYRA_ALIGN_SETTER(SetAlignIndent, int32_t, Indent)
TALLYRA_ALIGN_SETTER(SetAlignRelIndent, int32_t, RelativeIndent)
TALLYRA_ALIGN_SETTER(SetAlignReadingOrder, TXwReadOrder, ReadingOrder)
#undef TALLYRA_ALIGN_SETTER

// --- housekeeping ----------------------------------------------------------

void TXwXFEditor::CompactStyles() {
  // Example with an interval of 25: calls 1 to 24 only count; the 25th resets the count to 0 and
  // compacts.
  if (++FCompactCount < KCompactInterval) return;
  FCompactCount = 0;
  RunCompaction();
}

// Cell formats are freed first, so the parts of the formats freed here no longer count as in use
// when the part lists are cleaned.
void TXwXFEditor::RunCompaction() {
  TXwXFs& xfs = FStyles.XFs();
  // Gathered once for this run: formats used as parents or by cell styles.
  const std::unordered_set<const TXwXF*> referenced = FStyles.ReferencedXFs();
  auto freeable = [&](const TXwXF* AXF) {
    return AXF && AXF->Index() > 0 && !AXF->Locked() && AXF->RefCount() < 1 && !AXF->IsStyleFormat() &&
           !referenced.count(AXF);
  };
  // Unused formats at the end go; elsewhere they leave an empty slot, so
  // the indexes of the formats after them stay valid.
  int32_t end = xfs.Count();
  // Scanning back from the end stops at the first format to keep, and never goes below 1, so slot
  // 0 stays.
  while (end > 1 && freeable(xfs.Items(end - 1)))
    --end;
  // The freeable tail is deleted outright; when the last format is kept the range is empty.
  xfs.DeleteWhere(end, xfs.Count() - 1, [](const TXLSStyleObject&) { return true; });
  // Freeable formats before the kept tail become empty slots, so the indexes after them still
  // hold.
  for (int32_t i = 1; i < xfs.Count(); ++i)
    if (freeable(xfs.Items(i))) xfs.FreeAndNil(xfs.Items(i));

  // Computed after the formats were freed, from what is left.
  const auto used = PartsInUse(FStyles);
  auto unused = [&](const TXLSStyleObject& AItem) {
    return !AItem.Locked() && AItem.RefCount() < 1 && !used.count(&AItem);
  };
  TXwNumberFormats& formats = FStyles.NumFmts();
  end = formats.Count();
  // Only a tail of number formats above the built-in range goes; one that keeps its id stops the
  // scan, so all before it stay at their ids.
  while (end > TXwNumberFormats::KBuiltInCount && !formats.Items(end - 1)->KeepId() &&
         unused(*formats.Items(end - 1)))
    --end;
  formats.DeleteWhere(end, formats.Count() - 1, [](const TXLSStyleObject&) { return true; });
  TXwFonts& fonts = FStyles.Fonts();
  // Fonts from index 5 to one before the last: with 8 fonts only 5 and 6 are candidates and 7
  // stays.
  fonts.DeleteWhere(5, fonts.Count() - 2, unused);
  // Fills and borders are candidates from index 0, but their last item always stays.
  FStyles.Fills().DeleteWhere(0, FStyles.Fills().Count() - 2, unused);
  FStyles.Borders().DeleteWhere(0, FStyles.Borders().Count() - 2, unused);
}

// Locked items pass none of the removal tests, neither compaction nor FreeFont; empty entries are
// skipped.
void TXwXFEditor::LockAll() {
  for (TXLSStyleObjectList* list : std::initializer_list<TXLSStyleObjectList*>{
           &FStyles.NumFmts(), &FStyles.Fonts(), &FStyles.Fills(), &FStyles.Borders()})
    for (const auto& item : *list)
      if (item) item->SetLocked(true);
}

} // namespace tallyra
