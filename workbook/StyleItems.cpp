/*
 * Implements the objects that cell formats point to: number formats, fonts, gradient stops and
 * fills, and borders, along with the lists that hold them. Each object reports its edits through
 * Changed and defines Equal and CalcHash so that its list can find an equal object; equal objects
 * hash alike. Each list's SetIsDefault adds the locked entries a new document starts with. The
 * built-in number formats share one allocation that TXwNumberFormat's own operator new and delete
 * know how to free. Fonts cache a log-font description per screen density. Font 0 can be twinned
 * with font 1, so that an edit to either is copied to the other.
 */
#include "workbook/StyleItems.h"

#include "workbook/StyleSheet.h"

#include <cmath>

namespace tallyra {

namespace {

// The built-in format texts, as they have always been listed ("d-mmm-y",
// "h:mm:SS" and "# #0.0E+0" included); empty ids are General (0) or formats
// that depend on the locale.
const std::array<std::u16string, TXwNumberFormats::KBuiltInCount> KBuiltInFormats = [] {
  std::array<std::u16string, TXwNumberFormats::KBuiltInCount> t;
  t[1] = u"0";
  t[2] = u"0.00";
  t[3] = u"#,##0";
  t[4] = u"#,##0.00";
  t[9] = u"0%";
  t[10] = u"0.00%";
  t[11] = u"0.00E+00";
  t[12] = u"# ?/?";
  t[13] = u"# ?\?/??";
  t[14] = u"m/d/yy";
  t[15] = u"d-mmm-y";
  t[16] = u"d-mmm";
  t[17] = u"mmmm-yy";
  t[18] = u"h:mm AM/PM";
  t[19] = u"h:mm:ss AM/PM";
  t[20] = u"h:mm";
  t[21] = u"h:mm:SS";
  t[22] = u"m/d/yy h:mm";
  t[37] = u"_(#,##0_);(#,##0)";
  t[38] = u"_(#,##0_);[Red](#,##0)";
  t[39] = u"_(#,##0.00_);(#,##0.00)";
  t[40] = u"_(#,##0.00_);[Red](#,##0.00)";
  t[45] = u"mm:ss";
  t[46] = u"[h]:mm:ss";
  t[47] = u"mm:ss.0";
  t[48] = u"# #0.0E+0";
  t[49] = u"@";
  return t;
}();

// Round(ASize x 20) as an integer, half to even; sizes no font can have are
// kept in range.
int32_t SizeToTwips(double ASize) {
  // NaN and infinities give 0.
  if (!std::isfinite(ASize)) return 0;
  // Clamping before the multiply keeps the result within int32 range: 1.0e7 times 20 is 2.0e8. For
  // example, size 10.5 gives 210 and size 1e9 gives 2e8.
  return static_cast<int32_t>(std::nearbyint(std::clamp(ASize, -1.0e7, 1.0e7) * 20));
}

} // namespace

// ---------------------------------------------------------------------------
// Number formats

const std::u16string& BuiltInNumberFormat(int32_t AId) {
  // Ids outside the built-in range return a reference to this static string, so callers may keep
  // the reference.
  static const std::u16string empty;
  return AId >= 0 && AId < TXwNumberFormats::KBuiltInCount ? KBuiltInFormats[static_cast<size_t>(AId)]
                                                           : empty;
}

// Each format gets a header just before the object. A null Block marks a format allocated on its
// own.
void* TXwNumberFormat::operator new(size_t ASize) {
  auto* header = static_cast<THeader*>(::operator new(sizeof(THeader) + ASize));
  header->Block = nullptr;
  return header + 1;
}

// A format inside the shared block only lowers the block's Live count, and the block is freed with
// the last of them. For example, with three formats left, deleting one leaves Live at 2 and keeps
// the block.
void TXwNumberFormat::operator delete(void* APtr) {
  if (!APtr) return;
  THeader* header = static_cast<THeader*>(APtr) - 1;
  if (TBlock* block = header->Block) {
    if (--block->Live == 0) ::operator delete(block);
  } else {
    ::operator delete(header);
  }
}

void TXwNumberFormat::SetValue(std::u16string AValue) {
  // Setting the same text sends no Changed notice.
  if (AValue == FValue) return;
  FValue = std::move(AValue);
  Changed();
}

// A format is assigned when it is non-empty and is either custom or differs from its built-in
// text. For example, id 3 holding "#,##0" is not assigned, but id 3 holding "0.000" is.
bool TXwNumberFormat::Assigned() const {
  if (FValue.empty()) return false;
  return Index() >= TXwNumberFormats::KBuiltInCount || FValue != BuiltInNumberFormat(Index());
}

void TXwNumberFormat::Assign(const TXwNumberFormat& AItem) {
  // A locked format keeps its value.
  if (!Locked()) SetValue(AItem.FValue);
}

bool TXwNumberFormat::Equal(const TXLSStyleObject& AItem) const {
  const auto* other = AsStyleClass<TXwNumberFormat>(AItem);
  if (!other) return false;
  if (other == this) return true;
  // Empty formats are equal only under the same id, so two empty built-in ids stay distinct
  // entries.
  return FValue == other->FValue && (!FValue.empty() || Index() == other->Index());
}

uint32_t TXwNumberFormat::CalcHash() const {
  // Empty formats hash by id and others by text, matching Equal, so that equal formats hash alike.
  return FValue.empty() ? 0x9E3779B9u * static_cast<uint32_t>(Index() + 1) : TextCRC32(FValue);
}

// A built-in id that is already present reuses its object and marks it StdRedefined. Any other id
// grows the list with blank formats up to that id. For example, with Count 10 and AIndex 12,
// entries 10, 11 and 12 are added and 12 is set. Ids below 0 or above KMaxId throw.
TXwNumberFormat* TXwNumberFormats::Add(const std::u16string& AValue, int32_t AIndex) {
  if (AIndex < 0 || AIndex > KMaxId) throw Exception("Number format id out of range");
  TXwNumberFormat* format;
  if (AIndex < KBuiltInCount && AIndex < Count()) {
    format = Items(AIndex);
    format->SetStdRedefined(true);
  } else {
    while (Count() <= AIndex)
      Add();
    format = Items(AIndex);
  }
  format->SetValue(AValue);
  format->SetKeepId(true);
  return format;
}

TXwNumberFormat* TXwNumberFormats::AddCustom(const std::u16string& AValue) {
  // Padding up to KFirstCustomId means a custom format never takes a lower id.
  while (Count() < KFirstCustomId)
    Add();
  // The new format takes id Count(), so Count() equal to KMaxId is still allowed.
  if (Count() > KMaxId) throw Exception("Number format id out of range");
  TXwNumberFormat* format = Add();
  format->SetValue(AValue);
  return format;
}

TXwNumberFormat* TXwNumberFormats::FindOrAddCustom(const std::u16string& AValue) {
  // The key belongs to no list and is only used for the lookup. If a built-in format has the same
  // text, that built-in is returned instead of a new custom one.
  TXwNumberFormat key;
  key.SetValue(AValue);
  if (TXwNumberFormat* found = Find(key)) return found;
  return AddCustom(AValue);
}

// True only when the list holds exactly the built-ins, each as SetIsDefault leaves it: unused,
// locked, not redefined, not KeepId, in its own slot and holding its built-in text.
bool TXwNumberFormats::IsBuiltInState() const {
  if (Count() != KBuiltInCount) return false;
  for (int32_t id = 0; id < KBuiltInCount; ++id) {
    const TXwNumberFormat* f = Items(id);
    if (!f || f->Owner() != this || f->Index() != id || f->RefCount() != 0 || !f->Locked() ||
        f->StdRedefined() || f->KeepId() || f->Value() != BuiltInNumberFormat(id))
      return false;
  }
  return true;
}

void TXwNumberFormats::SetIsDefault() {
  // Every document makes the built-in formats: one allocation holds them
  // all, each behind its header as operator new would place it.
  using THeader = TXwNumberFormat::THeader;
  using TBlock = TXwNumberFormat::TBlock;
  // Each slot is a header plus the object size rounded up to a whole number of headers, so every
  // header and object keep the alignment operator new gives. For example, a 16-byte header and a
  // 72-byte object give 16 + 80 = 96.
  constexpr size_t stride =
      sizeof(THeader) + (sizeof(TXwNumberFormat) + sizeof(THeader) - 1) / sizeof(THeader) * sizeof(THeader);
  // The block record sits in the first header-sized space of the allocation, ahead of the slots.
  static_assert(sizeof(TBlock) <= sizeof(THeader));
  void* raw = ::operator new(sizeof(THeader) + KBuiltInCount * stride);
  auto* block = ::new (raw) TBlock{0};
  auto* slots = reinterpret_cast<std::byte*>(raw) + sizeof(THeader);
  // From the first format on, the formats own the block: a failure part-way
  // frees it with the last of those made.
  for (int32_t id = 0; id < KBuiltInCount; ++id) {
    std::byte* slot = slots + static_cast<size_t>(id) * stride;
    ::new (slot) THeader{block};
    // The unique_ptr owns the format until the list takes it. If SetValue or Add throws, the
    // format is deleted through operator delete, which lowers Live.
    std::unique_ptr<TXwNumberFormat> format(::new (slot + sizeof(THeader)) TXwNumberFormat(this));
    ++block->Live;
    format->SetValue(BuiltInNumberFormat(id));
    format->SetLocked(true);
    Add(std::move(format));
  }
}

// ---------------------------------------------------------------------------
// Fonts

void TXwFont::Touch(bool ADropHandle) {
  // After the change is recorded, a twinned partner copies it through FollowTwin.
  if (ADropHandle) DeleteHandle();
  Changed();
  if (auto* fonts = dynamic_cast<TXwFonts*>(Owner())) fonts->FollowTwin(*this);
}

void TXwFont::SetName(std::u16string AValue) {
  FName = std::move(AValue);
  Touch(true);
}

void TXwFont::SetCharset(int32_t AValue) {
  FCharset = AValue;
  Touch(false);
}

void TXwFont::SetFamily(int32_t AValue) {
  FFamily = AValue;
  Touch(true);
}

void TXwFont::SetStyle(TXwFontStyles AValue) {
  FStyle = AValue;
  Touch(true);
}

void TXwFont::SetUnderline(TXwUnderline AValue) {
  FUnderline = AValue;
  Touch(false);
}

void TXwFont::SetSubSuperscript(TXwSubSuperscript AValue) {
  FSubSuperscript = AValue;
  Touch(true);
}

void TXwFont::SetColor(const TXwColor& AValue) {
  FColor = AValue;
  Touch(false);
}

void TXwFont::SetSize(double AValue) {
  FSize = AValue;
  Touch(true);
  // A positive size on font 0 re-measures the standard character size, since that font sets the
  // measurements.
  if (AValue > 0)
    if (auto* fonts = dynamic_cast<TXwFonts*>(Owner());
        fonts && fonts->Count() > 0 && fonts->Items(0) == this)
      fonts->MeasureStdFont();
}

void TXwFont::SetScheme(TXwFontScheme AValue) {
  FScheme = AValue;
  Touch(false);
}

void TXwFont::Clear() {
  FName.clear();
  FCharset = 0;
  FFamily = 0;
  FStyle = {};
  FUnderline = TXwUnderline::xulNone;
  FSubSuperscript = TXwSubSuperscript::xssNone;
  FColor.ColorType = TXwColorType::exctAuto;
  FSize = 0;
  FScheme = TXwFontScheme::efsNone;
  Touch(true);
}

// The size is set last through SetSize, so a copy into font 0 also re-measures. Touch's follow to
// the twin runs before the size is copied.
void TXwFont::Assign(const TXwFont& AItem) {
  if (&AItem == this) return;
  FName = AItem.FName;
  FCharset = AItem.FCharset;
  FFamily = AItem.FFamily;
  FStyle = AItem.FStyle;
  FUnderline = AItem.FUnderline;
  FSubSuperscript = AItem.FSubSuperscript;
  FColor = AItem.FColor;
  FScheme = AItem.FScheme;
  Touch(true);
  SetSize(AItem.FSize);
}

bool TXwFont::Equal(const TXLSStyleObject& AItem) const {
  const auto* o = AsStyleClass<TXwFont>(AItem);
  if (!o) return false;
  // Sizes are compared exactly, while CalcHash rounds them to hundredths, so equal fonts still
  // hash alike.
  return SameStyleName(FName, o->FName) && FCharset == o->FCharset && FFamily == o->FFamily &&
         FStyle == o->FStyle && FUnderline == o->FUnderline && FSubSuperscript == o->FSubSuperscript &&
         SameXwColor(FColor, o->FColor) && FSize == o->FSize && FScheme == o->FScheme;
}

uint32_t TXwFont::CalcHash() const {
  uint32_t h = 0;
  // The name adds its folded characters, so the order of the characters does not change the hash.
  for (char16_t c : FName)
    h += FoldStyleChar(c);
  // Equal sizes give the same hundredths; NaN never equals anything.
  const double hundredths = std::isfinite(FSize) ? std::nearbyint(std::clamp(FSize, -1.0e7, 1.0e7) * 100) : 0;
  // The size counts in hundredths, so size 11 adds 1100.
  h += static_cast<uint32_t>(FCharset) + static_cast<uint32_t>(FFamily) +
       static_cast<uint32_t>(FStyle.bits()) + static_cast<uint32_t>(FUnderline) +
       static_cast<uint32_t>(FSubSuperscript) + StyleColorHash(FColor) +
       static_cast<uint32_t>(static_cast<int64_t>(hundredths)) + static_cast<uint32_t>(FScheme);
  return h;
}

// The face name is cut to 31 characters. The height is in twips, so 11 points gives 220. Bold
// gives weight 700, otherwise 400. Only a single underline sets Underline.
void TXwFont::CopyToLOGFONT(TXLSLogFont& ADest, uint32_t& AFontColor) const {
  ADest = TXLSLogFont{};
  ADest.Charset = static_cast<uint8_t>(FCharset);
  ADest.FaceName = FName.substr(0, 31);
  ADest.Height = SizeToTwips(FSize);
  ADest.Italic = FStyle.contains(TXwFontStyle::xfsItalic);
  ADest.StrikeOut = FStyle.contains(TXwFontStyle::xfsStrikeOut);
  ADest.Underline = FUnderline == TXwUnderline::xulSingle;
  ADest.Weight = FStyle.contains(TXwFontStyle::xfsBold) ? 700 : 400;
  AFontColor = FColor.ARGB;
}

// The description is rebuilt only when the cache was dropped or the density changed. With a
// density of 0 or less, the height stays in twips.
const TXLSLogFont& TXwFont::GetHandle(int32_t APixelsPerInch) const {
  if (!FHandleValid || FHandlePixelsPerInch != APixelsPerInch) {
    uint32_t color = 0;
    CopyToLOGFONT(FLF, color);
    // Whole points only: a 10.5 point font is measured at 10 points.
    if (APixelsPerInch > 0) FLF.Height = PointsToLogFontHeight(FLF.Height / 20, APixelsPerInch);
    FLF.OutPrecision = 7;
    FHandleValid = true;
    FHandlePixelsPerInch = APixelsPerInch;
  }
  return FLF;
}

// Measures with the owning list's measurer and density, or with the default measurer when the font
// has no font list.
int32_t TXwFont::Width() const {
  if (auto* fonts = dynamic_cast<const TXwFonts*>(Owner()))
    return fonts->Measurer().StdCharWidth(GetHandle(fonts->PixelsPerInchY()));
  return DefaultTextMeasurer().StdCharWidth(GetHandle(DefaultTextMeasurer().PixelsPerInchY()));
}

// Twinning is switched off while the default font is built. The size is set after the font is
// added, so it is already font 0 when SetSize re-measures.
void TXwFonts::SetIsDefault() {
  FTwinned = false;
  TXwFont* font = Add();
  font->SetName(u"Calibri");
  font->SetFamily(2);
  font->SetScheme(TXwFontScheme::efsMinor);
  TXwColor color;
  SetThemeColor(color, TXwClrSchemeColor::cscDk1, 0);
  font->SetColor(color);
  font->SetSize(11);
  font->SetLocked(true);
}

// Twinning is switched off during the copy so that it does not echo back into font 1.
void TXwFonts::TwinDefaultFont() {
  if (Count() < 2 || !Items(0) || !Items(1)) return;
  FTwinned = false;
  Items(0)->Assign(*Items(1));
  FTwinned = true;
}

// For example, an edit to font 1 is copied into font 0, and the edit that copy makes to font 0 is
// not followed back to font 1.
void TXwFonts::FollowTwin(const TXwFont& AFont) {
  if (!FTwinned || FFollowing || Count() < 2) return;
  TXwFont* twin = Items(0) == &AFont ? Items(1) : Items(1) == &AFont ? Items(0) : nullptr;
  if (!twin) return;
  // The twin's own change comes back here: it is not followed again.
  FFollowing = true;
  twin->Assign(AFont);
  FFollowing = false;
}

// The key is not in the list. FindOrAdd returns an equal font already there or adds one, and the
// result is locked either way.
TXwFont* TXwFonts::MakeCommentFont(bool ABold) {
  auto key = std::make_unique<TXwFont>();
  key->SetName(u"Tahoma");
  key->SetSize(8);
  key->SetColor(MakeRGBColor(0));
  key->SetFamily(2);
  if (ABold) key->SetStyle({TXwFontStyle::xfsBold});
  TXwFont* font = FindOrAdd(*key);
  font->SetLocked(true);
  return font;
}

void TXwFonts::DeleteHandles() {
  for (const auto& font : *this)
    if (font) static_cast<const TXwFont*>(font.get())->DeleteHandle();
}

const TXLSTextMeasurer& TXwFonts::Measurer() const {
  return FStyleSheet ? FStyleSheet->TextMeasurer() : DefaultTextMeasurer();
}

// Only the vertical density is used.
int32_t TXwFonts::PixelsPerInchY() const {
  if (!FStyleSheet) return DefaultTextMeasurer().PixelsPerInchY();
  int32_t x = 0, y = 0;
  FStyleSheet->PixelsPerInchXY(x, y);
  return y;
}

// The height is the log-font height at the list's density, not twips, unless that density is 0 or
// less.
void TXwFonts::MeasureStdFont() {
  if (Count() == 0) return;
  const TXLSLogFont& lf = DefaultFont()->GetHandle(PixelsPerInchY());
  FStdFontWidth = Measurer().StdCharWidth(lf);
  FStdFontHeight = lf.Height;
}

// ---------------------------------------------------------------------------
// Gradients and fills

TXwGradientStop* TXwGradientStopList::Items(int32_t AIndex) const {
  // An index out of range goes to ListIndexError.
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)].get();
}

TXwGradientStop* TXwGradientStopList::Add() {
  FItems.push_back(std::make_unique<TXwGradientStop>());
  return FItems.back().get();
}

TXwGradientStop* TXwGradientStopList::Add(const TXwColor& AColor, double APosition) {
  TXwGradientStop* stop = Add();
  stop->SetColor(AColor);
  stop->SetPosition(APosition);
  return stop;
}

namespace {
// Positions, degrees and edges count as equal within 0.000001.
bool Near(double A, double B) { return std::fabs(A - B) <= 0.000001; }
} // namespace

bool TXwGradientStopList::Equal(const TXwGradientStopList& AList) const {
  // Stops are compared pairwise in order, so the same stops in another order are not equal.
  if (Count() != AList.Count()) return false;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (!SameXwColor(FItems[i]->Color(), AList.FItems[i]->Color()) ||
        !Near(FItems[i]->Position(), AList.FItems[i]->Position()))
      return false;
  return true;
}

// Each edge setter also marks its corner flag.
void TXwGradientFill::SetLeft(double AValue) {
  FLeft = AValue;
  SetCorners(TXwGradientFillCorners::gfcLeft, true);
}

void TXwGradientFill::SetRight(double AValue) {
  FRight = AValue;
  SetCorners(TXwGradientFillCorners::gfcRight, true);
}

void TXwGradientFill::SetTop(double AValue) {
  FTop = AValue;
  SetCorners(TXwGradientFillCorners::gfcTop, true);
}

void TXwGradientFill::SetBottom(double AValue) {
  FBottom = AValue;
  SetCorners(TXwGradientFillCorners::gfcBottom, true);
}

void TXwGradientFill::Clear() {
  FStops.Clear();
  FGradientType = TXwGradientFillType::gftLinear;
  FDegree = FLeft = FRight = FTop = FBottom = 0;
  FCorners = {};
}

void TXwGradientFill::Assign(const TXwGradientFill& AItem) {
  if (&AItem == this) return;
  FStops.Clear();
  for (int32_t i = 0; i < AItem.FStops.Count(); ++i)
    FStops.Add(AItem.FStops.Items(i)->Color(), AItem.FStops.Items(i)->Position());
  FGradientType = AItem.FGradientType;
  FDegree = AItem.FDegree;
  SetLeft(AItem.FLeft);
  SetRight(AItem.FRight);
  SetTop(AItem.FTop);
  SetBottom(AItem.FBottom);
}

bool TXwGradientFill::Equal(const TXLSStyleObject& AItem) const {
  const auto* o = AsStyleClass<TXwGradientFill>(AItem);
  if (!o) return false;
  return FStops.Equal(o->FStops) && FGradientType == o->FGradientType && Near(FDegree, o->FDegree) &&
         Near(FLeft, o->FLeft) && Near(FRight, o->FRight) && Near(FTop, o->FTop) && Near(FBottom, o->FBottom);
}

// Turning the gradient on creates a fresh, empty one, and turning it off discards the old one.
void TXwFill::SetIsGradientFill(bool AValue) {
  if (AValue == IsGradientFill()) return;
  if (AValue)
    FGradientFill = std::make_unique<TXwGradientFill>();
  else
    FGradientFill.reset();
  Changed();
}

void TXwFill::SetPatternType(TXwFillPattern AValue) {
  FPatternType = AValue;
  Changed();
}

void TXwFill::SetFgColor(const TXwColor& AValue) {
  FFgColor = AValue;
  Changed();
}

void TXwFill::SetBgColor(const TXwColor& AValue) {
  FBgColor = AValue;
  Changed();
}

void TXwFill::Clear() {
  FGradientFill.reset();
  FPatternType = TXwFillPattern::efpNone;
  FFgColor.ColorType = TXwColorType::exctAuto;
  FBgColor.ColorType = TXwColorType::exctAuto;
  Changed();
}

void TXwFill::Assign(const TXwFill& AItem) {
  if (&AItem == this) return;
  if (AItem.IsGradientFill()) {
    SetIsGradientFill(true);
    FGradientFill->Assign(*AItem.FGradientFill);
  } else {
    // A copy is exact: a gradient left from earlier content would make the
    // copy differ from its source.
    FGradientFill.reset();
    FPatternType = AItem.FPatternType;
    FFgColor = AItem.FFgColor;
    FBgColor = AItem.FBgColor;
  }
  Changed();
}

bool TXwFill::Equal(const TXLSStyleObject& AItem) const {
  const auto* o = AsStyleClass<TXwFill>(AItem);
  if (!o || IsGradientFill() != o->IsGradientFill()) return false;
  // Two gradient fills compare only their gradients; the pattern and colours are ignored.
  if (IsGradientFill()) return FGradientFill->Equal(*o->FGradientFill);
  return FPatternType == o->FPatternType && SameXwColor(FFgColor, o->FFgColor) &&
         SameXwColor(FBgColor, o->FBgColor);
}

uint32_t TXwFill::CalcHash() const {
  // A gradient fill hashes only its gradient, which matches Equal.
  if (IsGradientFill()) return FGradientFill->Hash();
  return StyleColorHash(FFgColor) + StyleColorHash(FBgColor) + static_cast<uint32_t>(FPatternType);
}

void TXwFill::FixupColors(const TXwPalette& APalette) {
  auto fix = [&](TXwColor& c) {
    // Indexed colours take their ARGB value from the palette, with 0 as the fallback.
    if (XwColorIsIndexed(c)) c.ARGB = APalette.ColorOr(static_cast<int32_t>(c.Indexed), 0);
  };
  fix(FFgColor);
  fix(FBgColor);
  if (FGradientFill)
    for (int32_t i = 0; i < FGradientFill->Stops().Count(); ++i) {
      // Each stop's colour is copied, fixed and written back through SetColor.
      TXwGradientStop* stop = FGradientFill->Stops().Items(i);
      TXwColor c = stop->Color();
      fix(c);
      stop->SetColor(c);
    }
}

void TXwFills::SetIsDefault() {
  // A new document starts with two locked fills: an empty fill at 0 and a gray-125 pattern at 1.
  Add()->SetLocked(true);
  TXwFill* gray = Add();
  gray->SetPatternType(TXwFillPattern::efpGray125);
  gray->SetLocked(true);
}

// ---------------------------------------------------------------------------
// Borders

void TXwBorderPr::SetColor(const TXwColor& AValue) {
  FColor = AValue;
  // Edits to one line are reported as a change of the border that owns it.
  FOwner.Changed();
}

void TXwBorderPr::SetStyle(TXwCellBorderStyle AValue) {
  FStyle = AValue;
  FOwner.Changed();
}

void TXwBorderPr::Clear() {
  FColor = TXwColor{};
  FStyle = TXwCellBorderStyle::cbsNone;
  FOwner.Changed();
}

void TXwBorderPr::Assign(const TXwBorderPr& AItem) {
  FColor = AItem.FColor;
  FStyle = AItem.FStyle;
  FOwner.Changed();
}

bool TXwBorderPr::Equal(const TXwBorderPr& AItem) const {
  return SameXwColor(FColor, AItem.FColor) && FStyle == AItem.FStyle;
}

// All seven lines are bound to this border, so their edits call its Changed.
TXwBorder::TXwBorder(TXLSStyleObjectList* AOwner)
    : TXLSStyleObject(AOwner), FLines{{TXwBorderPr(*this), TXwBorderPr(*this), TXwBorderPr(*this),
                                       TXwBorderPr(*this), TXwBorderPr(*this), TXwBorderPr(*this),
                                       TXwBorderPr(*this)}} {}

void TXwBorder::SetOptions(TXwCellBorderOptions AValue) {
  FOptions = AValue;
  Changed();
}

void TXwBorder::Clear() {
  FOptions = {};
  for (auto& line : FLines)
    line.Clear();
  Changed();
}

void TXwBorder::Assign(const TXwBorder& AItem) {
  if (&AItem == this) return;
  FOptions = AItem.FOptions;
  for (size_t i = 0; i < FLines.size(); ++i)
    FLines[i].Assign(AItem.FLines[i]);
  Changed();
}

bool TXwBorder::Equal(const TXLSStyleObject& AItem) const {
  const auto* o = AsStyleClass<TXwBorder>(AItem);
  if (!o || FOptions != o->FOptions) return false;
  for (size_t i = 0; i < FLines.size(); ++i)
    if (!FLines[i].Equal(o->FLines[i])) return false;
  return true;
}

uint32_t TXwBorder::CalcHash() const {
  uint32_t h = static_cast<uint32_t>(FOptions.bits());
  for (const auto& line : FLines)
    h = h * 31 + line.Hash();
  return h;
}

// A new document starts with one locked, empty border.
void TXwBorders::SetIsDefault() { Add()->SetLocked(true); }

} // namespace tallyra
