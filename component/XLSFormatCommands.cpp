/*
 * Gathers the choices of a cell-format command into six parts: number format, font, fill, border,
 * alignment and protection. Each part records which of its attributes were set and reports to the
 * owning TXLSCmdFormat whether it holds anything. MakeXF then builds a cell format (XF) through
 * the style sheet's shared XF editor. It starts from a base XF, which is the cell's own in merge
 * mode and the default otherwise, and overrides only the assigned attributes. A caller runs
 * BeginEdit with a sheet object, which clears every part, then sets attributes, then calls Apply,
 * ApplyRect, ApplyRows, ApplyCols or ApplySheet. TXLSDefaultFormats keeps the named formats made
 * by AddAsDefault, together with the style objects it locked for them.
 */
#include "component/XLSFormatCommands.h"

#include "component/SettingRange.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSSheetSettings.h"

#include "workbook/CellStore.h"
#include "workbook/Exception.h"
#include "workbook/Manager.h"
#include "workbook/SST.h"
#include "workbook/StyleSheet.h"
#include "workbook/TextCase.h"
#include "workbook/Worksheet.h"
#include "workbook/XLSTypes.h"

#include <algorithm>
#include <cmath>

namespace tallyra {

namespace {

// Sentinel compared against FNegColor by SetNegativeColor and Rebuild to mean "no colour section
// for negative numbers". Clear starts the number part from it.
constexpr uint32_t KNoColor = 0x20000000;
// Upper bound for SetDecimals. Rebuild writes this many zeros after the point at most.
constexpr int32_t KMaxDecimals = 30;

// Strips leading and trailing characters at or below space, control characters included. For
// example, "  Arial\t" gives "Arial", and all-blank text gives an empty string.
std::u16string Trimmed(const std::u16string& AText) {
  size_t b = 0, e = AText.size();
  while (b < e && AText[b] <= u' ')
    ++b;
  while (e > b && AText[e - 1] <= u' ')
    --e;
  return AText.substr(b, e - b);
}

} // namespace

// --- Colours -------------------------------------------------------------------------------

void TXLSCmdFormatColor::SetColor(const TXwColor& AValue) {
  // An equal colour is neither stored nor reported, so setting the current colour again does not
  // mark the owning attribute as assigned.
  if (SameXwColor(*FColor, AValue)) return;
  *FColor = AValue;
  // FChanged is the callback the owning part passes in (font or fill). The border passes nullptr,
  // so its colour is only stored.
  if (FChanged) FChanged();
}

void TXLSCmdFormatColor::SetRGB(uint32_t AValue) { SetColor(MakeRGBColor(AValue)); }

TXwIndexColor TXLSCmdFormatColor::IndexColor() const {
  // Only an indexed colour has an index; RGB and theme colours report automatic.
  return FColor->ColorType == TXwColorType::exctIndexed ? FColor->Indexed : TXwIndexColor::xcAutomatic;
}

void TXLSCmdFormatColor::SetIndexColor(TXwIndexColor AValue) {
  // The index is turned into a colour through the owner's palette and then goes through SetColor
  // like any other colour.
  SetColor(IndexColorToXwColor(AValue, *FPalette));
}

void TXLSCmdFormatColor::SetTheme(TXwClrSchemeColor AScheme, double AValue) {
  // A tint past -1..1 is held at its end; NaN and the infinities, which
  // have no end to be held at, are refused.
  FiniteSetting("Tint", AValue);
  TXwColor color;
  // The tint is clamped after the finiteness check, so 1.5 becomes 1.0 and -2 becomes -1.0.
  SetThemeColor(color, AScheme, std::clamp(AValue, -1.0, 1.0));
  SetColor(color);
}

void TXLSCmdFormatColor::ExcelSwatch(int32_t AColor, int32_t ATint) {
  // Tint for each swatch row: row 0 is the plain theme colour, rows 1–3 lighten and rows 4–5
  // darken.
  static constexpr double KTints[] = {0, 0.8, 0.6, 0.4, -0.25, -0.5};
  // Out-of-range arguments are clamped rather than refused: ATint 7 reads KTints[5] = -0.5, and
  // AColor -3 becomes scheme colour 0.
  SetTheme(static_cast<TXwClrSchemeColor>(std::clamp(AColor, 0, 9)), KTints[std::clamp(ATint, 0, 5)]);
}

// Writes the default colour directly, not through SetColor, so no callback fires and nothing is
// flagged as assigned.
void TXLSCmdFormatColor::Clear() { *FColor = TXwColor(); }

// --- Number formats ------------------------------------------------------------------------

void TXLSCmdFormatNumber::SetFormat(const std::u16string& AValue) {
  FFormat = AValue;
  FAssigned = true;
  // Every Rebuild ends here, so setting any number property also marks the number part as
  // assigned.
  FOwner.SetAssigned(TXLSCmdFormat::cpNumber, true);
}

// Each generated setter stores its field and rebuilds at once. The format text always follows the
// latest combination, and a text given straight to SetFormat is replaced by the next property set.
#define TALLYRA_NUMBER_SETTER(Prop, Type, Field)                                                             \
  void TXLSCmdFormatNumber::Set##Prop(Type AValue) {                                                         \
    Field = AValue;                                                                                          \
    Rebuild();                                                                                               \
  }
TALLYRA_NUMBER_SETTER(Thousands, bool, FThousands)
TALLYRA_NUMBER_SETTER(NegativeColorShowSign, bool, FNegColorSign)
TALLYRA_NUMBER_SETTER(CurrencySymbolLCID, int32_t, FCurrencyLCID)
TALLYRA_NUMBER_SETTER(Percentage, bool, FPercentage)
TALLYRA_NUMBER_SETTER(Fractions, TXLSNumFmtFractions, FFractions)
TALLYRA_NUMBER_SETTER(Scientific, bool, FScientific)
#undef TALLYRA_NUMBER_SETTER

// Up to 30 decimals, as many as the command writes into a format: 31 would
// be written as 30, and -1 as none.
void TXLSCmdFormatNumber::SetDecimals(int32_t AValue) {
  // The new count takes effect at once through Rebuild.
  FDecimals = SettingInRange("Decimals", AValue, 0, KMaxDecimals);
  Rebuild();
}

namespace {

// The colour section of a negative-number format; empty for a colour
// without a name.
const char16_t* NegativeColorSection(uint32_t AColor) {
  // Only these eight colours map to a section. SetNegativeColor refuses any other value, so
  // FNegColor is either KNoColor or one of these.
  switch (AColor) {
  case 0x000000:
    return u";[Black]";
  case 0x0000FF:
    return u";[Red]";
  case 0x008000:
    return u";[Green]";
  case 0x00FFFF:
    return u";[Yellow]";
  case 0x800080:
    return u";[Purple]";
  case 0xFF0000:
    return u";[Blue]";
  case 0xFF00FF:
    return u";[Fuchsia]";
  case 0xFFFFFF:
    return u";[White]";
  default:
    return nullptr;
  }
}

} // namespace

void TXLSCmdFormatNumber::SetNegativeColor(uint32_t AValue) {
  // Throws before storing, so a refused colour leaves the previous one and the format text
  // unchanged.
  if (AValue != KNoColor && !NegativeColorSection(AValue)) throw Exception("Invalid negative color");
  FNegColor = AValue;
  Rebuild();
}

void TXLSCmdFormatNumber::SetCurrencyLocale(const std::u16string& ASymbol, int32_t APosition) {
  // Only stores the symbol and position; the format text picks them up at the next Rebuild.
  FCurrencySymbol = ASymbol;
  FCurrencyPosition = APosition;
}

void TXLSCmdFormatNumber::Rebuild() {
  std::u16string digits = u"0";
  // For example, FDecimals 2 gives "0.00" and FDecimals 0 gives "0".
  if (FDecimals > 0) digits += u"." + std::u16string(static_cast<size_t>(FDecimals), u'0');
  std::u16string text;
  // Precedence is percentage, then scientific, then fractions, then plain. For example, Percentage
  // and Scientific both set with 1 decimal give "0.0%". Thousands, negative colour and currency
  // apply only in the plain branch.
  if (FPercentage) {
    text = digits + u"%";
  } else if (FScientific) {
    text = digits + u"E+00";
  } else if (FFractions != TXLSNumFmtFractions::xnffNone) {
    static const char16_t* const KFractions[] = {
        u"",          u"#\" \"?/?", u"#\" \"?\?/??", u"#\" \"?\?\?/???", u"#\" \"?/2",
        u"#\" \"?/4", u"#\" \"?/8", u"#\" \"?/16",   u"#\" \"?/10",      u"#\" \"?/100"};
    // Indexed by the enum's ordinal, so the table's order must follow TXLSNumFmtFractions. The
    // empty first entry stands at the position of xnffNone, which this branch never reads.
    text = KFractions[static_cast<size_t>(FFractions)];
  } else {
    text = (FThousands ? u"#,##" : u"") + digits;
    if (FNegColor != KNoColor) {
      const std::u16string section = NegativeColorSection(FNegColor);
      text = FNegColorSign ? text + u"_ " + section + u"\\-" + text + u"\\ " : text + section + text;
    }
    if (FCurrencyLCID >= 0 && !FCurrencySymbol.empty()) {
      switch (FCurrencyPosition) {
      case 0:
        text = u"\\" + FCurrencySymbol + text;
        break;
      case 1:
        text = text + u"\\" + FCurrencySymbol;
        break;
      case 2:
        text = u"\\" + FCurrencySymbol + u" " + text;
        break;
      default:
        text = text + u"\\ " + FCurrencySymbol;
        break;
      }
    }
  }
  SetFormat(text);
}

void TXLSCmdFormatNumber::Clear() {
  // Restores the default XF's format text but marks the part unassigned, so MakeXF leaves number
  // formats alone. The currency symbol and position are kept.
  FFormat = FOwner.Styles().XFs().DefaultXF()->NumFmt()->Value();
  FDecimals = 0;
  FThousands = false;
  FNegColor = KNoColor;
  FNegColorSign = false;
  FCurrencyLCID = -1;
  FPercentage = false;
  FFractions = TXLSNumFmtFractions::xnffNone;
  FScientific = false;
  FAssigned = false;
  FOwner.SetAssigned(TXLSCmdFormat::cpNumber, false);
}

// --- Font ------------------------------------------------------------------------------------

TXLSCmdFormatFont::TXLSCmdFormatFont(TXLSCmdFormat& AOwner)
    : FOwner(AOwner), FColor(FFontColor, AOwner.Styles().Palette(), [this] {
        // Whenever the wrapped colour object changes FFontColor, the font receives it and the
        // colour attribute is flagged.
        FFont.SetColor(FFontColor);
        Flag(faColor);
      }) {}

void TXLSCmdFormatFont::Flag(TAttr AAttr) {
  // The per-attribute flag lets MakeXF choose between the command font and the base font; the
  // owner's part flag gates the whole font block.
  FAssigneds[AAttr] = true;
  FOwner.SetAssigned(TXLSCmdFormat::cpFont, true);
}

void TXLSCmdFormatFont::SetName(const std::u16string& AValue) {
  std::u16string name = Trimmed(AValue);
  // A blank name is ignored and nothing is flagged.
  if (name.empty()) return;
  FFont.SetName(std::move(name));
  Flag(faName);
}

void TXLSCmdFormatFont::SetSize(double AValue) {
  // The size goes through FontSizeSetting before it reaches the font.
  FFont.SetSize(FontSizeSetting(AValue));
  Flag(faSize);
}

void TXLSCmdFormatFont::SetStyle(TXwFontStyles AValue) {
  FFont.SetStyle(AValue);
  Flag(faStyle);
}

void TXLSCmdFormatFont::SetStyleFlag(TXwFontStyle AFlag, bool AValue) {
  // Read-modify-write keeps the other style flags. The whole style is then flagged, so MakeXF
  // takes every style flag from the command font.
  TXwFontStyles style = FFont.Style();
  if (AValue)
    style.include(AFlag);
  else
    style.exclude(AFlag);
  SetStyle(style);
}

void TXLSCmdFormatFont::SetUnderline(TXwUnderline AValue) {
  FFont.SetUnderline(AValue);
  Flag(faUnderline);
}

void TXLSCmdFormatFont::SetSubSuperscript(TXwSubSuperscript AValue) {
  FFont.SetSubSuperscript(AValue);
  Flag(faSubSuperscript);
}

void TXLSCmdFormatFont::SetCharset(int32_t AValue) {
  FFont.SetCharset(FontByteSetting("Charset", AValue));
  Flag(faCharset);
}

void TXLSCmdFormatFont::SetDefault() {
  // Loads the style sheet's default font and its colour without touching any flags.
  FFont.Assign(*FOwner.Styles().Fonts().DefaultFont());
  FFontColor = FFont.Color();
}

void TXLSCmdFormatFont::Clear() {
  // The order matters: SetDefault copies the default font's colour into FFontColor, then
  // FColor.Clear resets that same field to TXwColor(), and the font is given that reset colour.
  SetDefault();
  FColor.Clear();
  FFont.SetColor(FFontColor);
  FAssigneds = {};
  FOwner.SetAssigned(TXLSCmdFormat::cpFont, false);
}

// --- Fill --------------------------------------------------------------------------------------

TXLSCmdFormatFill::TXLSCmdFormatFill(TXLSCmdFormat& AOwner)
    : FOwner(AOwner), FBgColor(FFg, AOwner.Styles().Palette(),
                               [this] {
                                 // Colour object bound to FFg: flags the fore colour. With no
                                 // pattern yet, it switches to solid, which also flags the pattern
                                 // and the part; otherwise it flags only the part.
                                 FAssigneds[faForeColor] = true;
                                 if (FPattern == TXwFillPattern::efpNone)
                                   SetPatternStyle(TXwFillPattern::efpSolid);
                                 else
                                   FOwner.SetAssigned(TXLSCmdFormat::cpFill, true);
                               }),
      FPatColor(FBg, AOwner.Styles().Palette(), [this] {
        // Colour object bound to FBg: flags pattern, fore colour and back colour together.
        FAssigneds = {true, true, true};
        FOwner.SetAssigned(TXLSCmdFormat::cpFill, true);
      }) {}

void TXLSCmdFormatFill::SetPatternStyle(TXwFillPattern AValue) {
  FPattern = AValue;
  FAssigneds[faPattern] = true;
  FOwner.SetAssigned(TXLSCmdFormat::cpFill, true);
}

void TXLSCmdFormatFill::SetNoColor(bool AValue) {
  // MakeXF then takes the default fill's colours and pattern, whatever else is assigned.
  FNoColor = AValue;
  FOwner.SetAssigned(TXLSCmdFormat::cpFill, true);
}

void TXLSCmdFormatFill::Clear() {
  // Loads the default fill so the accessors report it while nothing is assigned.
  const TXwFill& fill = *FOwner.Styles().Fills().DefaultFill();
  FPattern = fill.PatternType();
  FFg = fill.FgColor();
  FBg = fill.BgColor();
  FNoColor = false;
  FAssigneds = {};
  FOwner.SetAssigned(TXLSCmdFormat::cpFill, false);
}

// --- Border ------------------------------------------------------------------------------------

TXLSCmdFormatBorder::TXLSCmdFormatBorder(TXLSCmdFormat& AOwner)
    : FOwner(AOwner), FCmdColor(FColor, AOwner.Styles().Palette(), nullptr) {
  // Every side starts unassigned, so MakeXF keeps the base lines until a side is set.
  FSides.fill(TCmdTriState::ctsUnassigned);
}

void TXLSCmdFormatBorder::SetSide(TCmdBorderSide AIndex, bool AValue) {
  using S = TCmdBorderSide;
  // The check runs only when a diagonal is switched on while the other is already on. It throws
  // before anything changes.
  if (AValue && (AIndex == S::cbsDiagLeft || AIndex == S::cbsDiagRight)) {
    // [MS-XLS] 2.4.353 XF: one line style (dgDiag) and colour (icvDiag)
    // for both diagonals.
    const S other = AIndex == S::cbsDiagLeft ? S::cbsDiagRight : S::cbsDiagLeft;
    if (FSides[Idx(other)] == TCmdTriState::ctsTrue &&
        (FLines[Idx(other)].Style != FStyle || !SameXwColor(FLines[Idx(other)].Color, FColor)))
      throw Exception("The diagonal lines down and up of a cell can not be saved with different styles or "
                      "colours: an Excel 97 cell format has one line for both");
  }
  FSides[Idx(AIndex)] = AValue ? TCmdTriState::ctsTrue : TCmdTriState::ctsFalse;
  // The line copies FStyle and FColor as they are now, so style and colour must be set before the
  // sides. Changing them later does not alter sides already set.
  FLines[Idx(AIndex)] = {FStyle, FColor};
  FOwner.SetAssigned(TXLSCmdFormat::cpBorder, true);
}

void TXLSCmdFormatBorder::SetPreset(TCmdBorderSidePreset AValue) {
  using S = TCmdBorderSide;
  switch (AValue) {
  case TCmdBorderSidePreset::cbspNone:
    // Every side, diagonals and inside lines included, becomes ctsFalse, which MakeXF lays as no
    // line.
    for (size_t i = 0; i < FSides.size(); ++i)
      SetSide(static_cast<S>(i), false);
    break;
  case TCmdBorderSidePreset::cbspOutline:
    for (S side : {S::cbsLeft, S::cbsTop, S::cbsRight, S::cbsBottom})
      SetSide(side, true);
    break;
  case TCmdBorderSidePreset::cbspInside:
    SetSide(S::cbsInsideVert, true);
    SetSide(S::cbsInsideHoriz, true);
    break;
  case TCmdBorderSidePreset::cbspOutlineAndInside:
    // The lines around and between the cells: no diagonal, which would
    // cross every cell out.
    for (S side : {S::cbsLeft, S::cbsTop, S::cbsRight, S::cbsBottom, S::cbsInsideVert, S::cbsInsideHoriz})
      SetSide(side, true);
    break;
  }
}

void TXLSCmdFormatBorder::Clear() {
  FSides.fill(TCmdTriState::ctsUnassigned);
  FLines = {};
  const TXwBorderPr& left = FOwner.Styles().Borders().DefaultBorder()->Line(TXwBorderLine::xblLeft);
  // The style and colour for sides set next come from the default border's left line.
  FStyle = left.Style();
  FColor = left.Color();
  FOwner.SetAssigned(TXLSCmdFormat::cpBorder, false);
}

// --- Alignment ----------------------------------------------------------------------------------

void TXLSCmdFormatAlignment::Flag(TAttr AAttr) {
  FAssigneds[AAttr] = true;
  FOwner.SetAssigned(TXLSCmdFormat::cpAlignment, true);
}

void TXLSCmdFormatAlignment::SetHorizontal(TXwHorizAlignment AValue) {
  FAlign.SetHorizAlignment(AValue);
  Flag(faHorizontal);
}

void TXLSCmdFormatAlignment::SetVertical(TXwVertAlignment AValue) {
  FAlign.SetVertAlignment(AValue);
  Flag(faVertical);
}

void TXLSCmdFormatAlignment::SetTextDirection(TXwReadOrder AValue) {
  FAlign.SetReadingOrder(AValue);
  Flag(faTextDirection);
}

void TXLSCmdFormatAlignment::SetIndent(int32_t AValue) {
  // A negative indent is ignored without flagging; any other value goes through CellIndent.
  if (AValue < 0) return;
  FAlign.SetIndent(CellIndent(AValue));
  Flag(faIndent);
}

void TXLSCmdFormatAlignment::SetRotation(int32_t AValue) {
  FAlign.SetRotation(CellRotation(AValue));
  Flag(faRotation);
}

void TXLSCmdFormatAlignment::SetOption(TXwAlignmentOption AOption, TAttr AAttr, bool AValue) {
  // Same read-modify-write as the font style; only the given attribute is flagged.
  TXwAlignmentOptions options = FAlign.Options();
  if (AValue)
    options.include(AOption);
  else
    options.exclude(AOption);
  FAlign.SetOptions(options);
  Flag(AAttr);
}

void TXLSCmdFormatAlignment::SetMergeCells(bool AValue) {
  FMergeCells = AValue;
  Flag(faMergeCells);
}

void TXLSCmdFormatAlignment::Clear() {
  // FMergeCells is also reset by BeginEdit.
  FAlign.Assign(FOwner.Styles().XFs().DefaultXF()->Alignment());
  FMergeCells = false;
  FAssigneds = {};
  FOwner.SetAssigned(TXLSCmdFormat::cpAlignment, false);
}

// --- Protection ---------------------------------------------------------------------------------

void TXLSCmdFormatProtection::SetLocked(bool AValue) {
  // Tri-state, so MakeXF can tell "not set" (keep the base) from an explicit false.
  FAssignLocked = AValue ? TCmdTriState::ctsTrue : TCmdTriState::ctsFalse;
  FOwner.SetAssigned(TXLSCmdFormat::cpProtection, true);
}

void TXLSCmdFormatProtection::SetHidden(bool AValue) {
  FAssignHidden = AValue ? TCmdTriState::ctsTrue : TCmdTriState::ctsFalse;
  FOwner.SetAssigned(TXLSCmdFormat::cpProtection, true);
}

void TXLSCmdFormatProtection::Clear() {
  FAssignLocked = TCmdTriState::ctsUnassigned;
  FAssignHidden = TCmdTriState::ctsUnassigned;
  FOwner.SetAssigned(TXLSCmdFormat::cpProtection, false);
}

// --- Default formats ----------------------------------------------------------------------------

TXLSDefaultFormat* TXLSDefaultFormats::Items(int32_t AIndex) const {
  // Out-of-range indexes throw rather than returning nullptr.
  if (AIndex < 0 || AIndex >= Count()) throw Exception("Index out of range");
  return FItems[static_cast<size_t>(AIndex)].get();
}

TXLSDefaultFormat* TXLSDefaultFormats::Find(const std::u16string& AName) const {
  // Case-insensitive match; Add allows duplicate names, so the earliest item wins. Returns nullptr
  // when nothing matches.
  for (const auto& item : FItems)
    if (SameText(item->Name(), AName)) return item.get();
  return nullptr;
}

TXLSDefaultFormat* TXLSDefaultFormats::Add(TXwXF* AXF, const std::u16string& AName) {
  // Lock the format and its parts; what was locked already (the built-in
  // defaults) is not ours to unlock later.
  for (TXLSStyleObject* item :
       std::initializer_list<TXLSStyleObject*>{AXF, AXF->NumFmt(), AXF->Font(), AXF->Fill(), AXF->Border()})
    if (item && !item->Locked()) {
      item->SetLocked(true);
      FLocked.push_back(item);
    }
  // The list owns the entry; the returned pointer stays valid until Clear.
  FItems.push_back(std::make_unique<TXLSDefaultFormat>(AXF, AName));
  return FItems.back().get();
}

void TXLSDefaultFormats::Clear() {
  // Unlocks only what Add locked, so objects locked by others stay locked.
  for (TXLSStyleObject* item : FLocked)
    item->SetLocked(false);
  FLocked.clear();
  FItems.clear();
}

void TXLSDefaultFormats::UseByDirectWrite(const TXLSDefaultFormat& AFormat, TXLSEventCell& ACell) {
  ACell.SetXF(AFormat.XF());
}

// --- The command --------------------------------------------------------------------------------

TXLSCmdFormat::TXLSCmdFormat(TXwManager& AManager) : FManager(&AManager), FStyles(&AManager.StyleSheet()) {
  // Every part refers back to *this. The closing Clear reads FStyles, which the initializer list
  // set first.
  FAlignment = std::make_unique<TXLSCmdFormatAlignment>(*this);
  FNumFmt = std::make_unique<TXLSCmdFormatNumber>(*this);
  FFont = std::make_unique<TXLSCmdFormatFont>(*this);
  FFill = std::make_unique<TXLSCmdFormatFill>(*this);
  FBorder = std::make_unique<TXLSCmdFormatBorder>(*this);
  FProtect = std::make_unique<TXLSCmdFormatProtection>(*this);
  FDefaults = std::make_unique<TXLSDefaultFormats>();
  Clear();
}

TXLSCmdFormat::~TXLSCmdFormat() = default;

void TXLSCmdFormat::BeginEdit(TIndexObject* ASheet) {
  // Each edit starts by adding blank cells. The sheet object may offer a worksheet, cell areas,
  // both or neither; FCells exists only with a worksheet.
  FAddBlank = true;
  FAlignment->FMergeCells = false;
  FSheet = nullptr;
  FCells = nullptr;
  FAreas = nullptr;
  if (ASheet) {
    FSheet = static_cast<TXwDataWorksheet*>(ASheet->RequestObject(typeid(TXwDataWorksheet)));
    if (FSheet) FCells = &FSheet->Cells();
    FAreas = static_cast<TCellAreas*>(ASheet->RequestObject(typeid(TCellAreas)));
  }
  Clear();
}

void TXLSCmdFormat::SheetGoes(const TIndexObject& ASheet) {
  // The sheet is forgotten when either its worksheet or its areas match. Later apply calls then
  // throw instead of reaching the departed sheet.
  const bool same = (FSheet && ASheet.Request<TXwDataWorksheet>() == FSheet) ||
                    (FAreas && ASheet.Request<TCellAreas>() == FAreas);
  if (!same) return;
  FSheet = nullptr;
  FCells = nullptr;
  FAreas = nullptr;
}

// Resets only the six parts and the font-size tracker; sheet, mode and row-height setting stay.
void TXLSCmdFormat::Clear() {
  FAlignment->Clear();
  FProtect->Clear();
  FNumFmt->Clear();
  FFill->Clear();
  FFont->Clear();
  FBorder->Clear();
  FMaxFontSize = 0;
}

TCmdBorderSides TXLSCmdFormat::TrueSides() const {
  TCmdBorderSides sides;
  // Collects the eight border sides whose GetSide reports true.
  for (uint8_t i = 0; i < 8; ++i)
    if (FBorder->GetSide(static_cast<TCmdBorderSide>(i))) sides.include(static_cast<TCmdBorderSide>(i));
  return sides;
}

TXwXF* TXLSCmdFormat::XFOf(int32_t AIndex) const {
  TXwXF* xf = FStyles->XFs().Items(AIndex);
  // An unknown style index falls back to the default XF.
  return xf ? xf : FStyles->XFs().DefaultXF();
}

TXwXF* TXLSCmdFormat::MakeXF(TXwXF* ABase, TCmdBorderSides ASides) {
  if (!ABase) ABase = FStyles->XFs().DefaultXF();
  TXwXFEditor& editor = FStyles->XFEditor();
  // The editor is shared on the style sheet. Everything up to EndEdit, LayDiagonals included,
  // writes into this one edit.
  editor.BeginEdit(ABase);
  // Parts not assigned make no call on the editor.
  if (Assigned(cpNumber)) editor.SetNumberFormat(FNumFmt->Format());
  if (Assigned(cpAlignment)) {
    const TXLSCmdFormatAlignment& a = *FAlignment;
    const TXwCellAlignment& base = ABase->Alignment();
    using A = TXLSCmdFormatAlignment;
    editor.SetAlignHoriz(a.Assigned(A::faHorizontal) ? a.Horizontal() : base.HorizAlignment());
    editor.SetAlignVert(a.Assigned(A::faVertical) ? a.Vertical() : base.VertAlignment());
    editor.SetAlignIndent(a.Assigned(A::faIndent) ? a.Indent() : base.Indent());
    editor.SetAlignRotation(a.Assigned(A::faRotation) ? a.Rotation() : base.Rotation());
    editor.SetAlignReadingOrder(a.Assigned(A::faTextDirection) ? a.TextDirection() : base.ReadingOrder());
    // The options start empty, and only wrap, shrink and justify-distributed are written, each
    // from the command when flagged and otherwise from the base.
    TXwAlignmentOptions options;
    const auto option = [&](TXwAlignmentOption AOption, A::TAttr AAttr) {
      const bool on =
          a.Assigned(AAttr) ? a.Alignment().Options().contains(AOption) : base.Options().contains(AOption);
      if (on) options.include(AOption);
    };
    option(TXwAlignmentOption::foWrapText, A::faWrapText);
    option(TXwAlignmentOption::foShrinkToFit, A::faShrinkToFit);
    option(TXwAlignmentOption::foJustifyLastLine, A::faJustifyDistributed);
    editor.SetAlignOptions(options);
  }
  if (Assigned(cpFill)) {
    const TXLSCmdFormatFill& f = *FFill;
    const TXwFill& base = ABase->Fill() ? *ABase->Fill() : *FStyles->Fills().DefaultFill();
    const TXwFill& def = *FStyles->Fills().DefaultFill();
    using F = TXLSCmdFormatFill;
    const bool none = f.NoColor();
    // NoColor wins over everything. Otherwise each colour comes from the command when flagged and
    // from the base fill otherwise.
    editor.SetFillColor(none ? def.FgColor() : f.Assigned(F::faForeColor) ? f.FgColor() : base.FgColor());
    editor.SetFillBgColor(none ? def.BgColor() : f.Assigned(F::faBackColor) ? f.BgColor() : base.BgColor());
    // Last: a colour change makes the editor's fill solid.
    editor.SetFillPattern(none                       ? def.PatternType()
                          : f.Assigned(F::faPattern) ? f.PatternStyle()
                                                     : base.PatternType());
  }
  if (Assigned(cpFont)) {
    const TXLSCmdFormatFont& f = *FFont;
    const TXwFont& cmd = f.Font();
    const TXwFont& base = ABase->Font() ? *ABase->Font() : *FStyles->Fonts().DefaultFont();
    using F = TXLSCmdFormatFont;
    editor.SetFontName(f.Assigned(F::faName) ? cmd.Name() : base.Name());
    editor.SetFontSize(f.Assigned(F::faSize) ? cmd.Size() : base.Size());
    editor.SetFontColor(f.Assigned(F::faColor) ? cmd.Color() : base.Color());
    editor.SetFontStyle(f.Assigned(F::faStyle) ? cmd.Style() : base.Style());
    editor.SetFontUnderline(f.Assigned(F::faUnderline) ? cmd.Underline() : base.Underline());
    editor.SetFontSubSuperScript(f.Assigned(F::faSubSuperscript) ? cmd.SubSuperscript()
                                                                 : base.SubSuperscript());
    editor.SetFontCharset(static_cast<uint8_t>(f.Assigned(F::faCharset) ? cmd.Charset() : base.Charset()));
  }
  if (Assigned(cpBorder)) {
    using S = TCmdBorderSide;
    const TXwBorder* baseBorder = ABase->Border() ? ABase->Border() : FStyles->Borders().DefaultBorder();
    // Each of the four lines: which command side lays it at this position,
    // if any; a line no side lays has no style.
    const auto lay = [&](TXwBorderLine ALine, S ASide, bool AIn, auto ASetColor, auto ASetStyle) {
      // A line this cell should not carry gets no style; its colour is left as it was.
      if (!AIn) {
        (editor.*ASetStyle)(TXwCellBorderStyle::cbsNone);
        return;
      }
      // Set true lays the side's stored line, set false removes the line, and unassigned keeps the
      // base line at this position.
      switch (FBorder->SideState(ASide)) {
      case TCmdTriState::ctsTrue:
        (editor.*ASetColor)(FBorder->SideColor(ASide));
        (editor.*ASetStyle)(FBorder->SideStyle(ASide));
        break;
      case TCmdTriState::ctsFalse:
        (editor.*ASetColor)(TXwColor());
        (editor.*ASetStyle)(TXwCellBorderStyle::cbsNone);
        break;
      case TCmdTriState::ctsUnassigned:
        (editor.*ASetColor)(baseBorder->Line(ALine).Color());
        (editor.*ASetStyle)(baseBorder->Line(ALine).Style());
        break;
      }
    };
    using E = TXwXFEditor;
    lay(TXwBorderLine::xblLeft, S::cbsLeft, ASides.contains(S::cbsLeft), &E::SetBorderLeftColor,
        &E::SetBorderLeftStyle);
    lay(TXwBorderLine::xblTop, S::cbsTop, ASides.contains(S::cbsTop), &E::SetBorderTopColor,
        &E::SetBorderTopStyle);
    // The right edge comes from the outer right side on the last column and from the inside
    // vertical side elsewhere, and the bottom edge likewise. In a 3×2 rectangle, the top-left cell
    // takes its right line from cbsInsideVert and its bottom line from cbsInsideHoriz. Its
    // neighbour's left edge gets none, so each inner line is laid once.
    const bool right = ASides.contains(S::cbsRight);
    const bool insideV = !right && ASides.contains(S::cbsInsideVert);
    lay(TXwBorderLine::xblRight, right ? S::cbsRight : S::cbsInsideVert, right || insideV,
        &E::SetBorderRightColor, &E::SetBorderRightStyle);
    const bool bottom = ASides.contains(S::cbsBottom);
    const bool insideH = !bottom && ASides.contains(S::cbsInsideHoriz);
    lay(TXwBorderLine::xblBottom, bottom ? S::cbsBottom : S::cbsInsideHoriz, bottom || insideH,
        &E::SetBorderBottomColor, &E::SetBorderBottomStyle);
    // Diagonals need both lines merged into one style, so they are handled apart but still inside
    // this edit.
    LayDiagonals(*baseBorder, ASides);
  }
  if (Assigned(cpProtection)) {
    const auto flag = [&](TCmdTriState AState, TXwCellProtection AFlag) {
      // An unassigned flag keeps the base XF's protection.
      return AState == TCmdTriState::ctsUnassigned ? ABase->Protection().contains(AFlag)
                                                   : AState == TCmdTriState::ctsTrue;
    };
    editor.SetProtectionLocked(flag(FProtect->Locked(), TXwCellProtection::cpLocked));
    editor.SetProtectionHidden(flag(FProtect->Hidden(), TXwCellProtection::cpHidden));
  }
  TXwXF* result = editor.EndEdit();
  // With row heights on, the largest font of any XF built since Clear is remembered for
  // SetRowHeights.
  if (Assigned(cpFont) && FSetRowHeight && result->Font())
    FMaxFontSize = std::max(FMaxFontSize, result->Font()->Size());
  return result;
}

void TXLSCmdFormat::LayDiagonals(const TXwBorder& ABase, TCmdBorderSides ASides) {
  using S = TCmdBorderSide;
  // The diagonal down and the diagonal up (KDiagonalSides).
  static constexpr std::pair<S, TXwCellBorderOption> KSides[] = {
      {S::cbsDiagLeft, TXwCellBorderOption::ecboDiagonalDown},
      {S::cbsDiagRight, TXwCellBorderOption::ecboDiagonalUp}};
  // Starts from the base border's options and diagonal line.
  TXwCellBorderOptions options = ABase.Options();
  TXwColor color = ABase.Line(TXwBorderLine::xblDiagonal).Color();
  TXwCellBorderStyle style = ABase.Line(TXwBorderLine::xblDiagonal).Style();
  bool given = false;
  // Diagonals that are absent from ASides or unassigned are skipped. False removes the direction;
  // true adds it and takes its line. When both are true, the up diagonal's line is taken, which
  // SetSide keeps equal to the down one.
  for (const auto& [side, direction] : KSides) {
    if (!ASides.contains(side) || FBorder->SideState(side) == TCmdTriState::ctsUnassigned) continue;
    given = true;
    if (FBorder->SideState(side) == TCmdTriState::ctsFalse) {
      options.exclude(direction);
      continue;
    }
    options.include(direction);
    color = FBorder->SideColor(side);
    style = FBorder->SideStyle(side);
  }
  // With no diagonal given, the editor's diagonal settings are left untouched.
  if (!given) return;
  // A direction without a line draws nothing, nor does a line without a
  // direction: either goes with the other.
  if ((options & KDiagonalDirections).empty() || style == TXwCellBorderStyle::cbsNone) {
    options = options - KDiagonalDirections;
    color = TXwColor();
    style = TXwCellBorderStyle::cbsNone;
  }
  TXwXFEditor& editor = FStyles->XFEditor();
  editor.SetBorderOptions(options);
  editor.SetBorderDiagColor(color);
  editor.SetBorderDiagStyle(style);
}

void TXLSCmdFormat::Give(int32_t ACol, int32_t ARow, TXwXF* AXF) {
  TXLSCellItem cell;
  // A stored cell is restyled only when its style differs. A missing cell becomes a blank only
  // when FAddBlank is set.
  if (FCells->FindCell(ACol, ARow, cell)) {
    if (TXLSCellMMU::GetStyle(cell) != AXF->Index()) FCells->SetStyle(ACol, ARow, cell, AXF->Index());
  } else if (FAddBlank) {
    FCells->StoreBlank(ACol, ARow, AXF->Index());
  }
}

void TXLSCmdFormat::RebuildFontRuns(int32_t ACol, int32_t ARow) {
  TXLSCellItem cell;
  // Only cells holding a formatted shared string have runs to rebuild; a negative SST index means
  // no string.
  if (!FCells->FindCell(ACol, ARow, cell)) return;
  const int32_t index = TXLSCellMMU::GetStringSST(cell);
  if (index < 0) return;
  TXwDataSST& sst = FCells->SST();
  if (!sst.GetIsFormatted(index)) return;
  TXwDynFontRunArray runs;
  const std::u16string text = FCells->GetString(cell, runs);
  using F = TXLSCmdFormatFont;
  const TXwFont& cmd = FFont->Font();
  for (TXwFontRun& run : runs) {
    // Runs without a font are left as they are.
    if (!run.Font) continue;
    TXwFont font;
    font.Assign(*run.Font);
    if (FFont->Assigned(F::faName)) font.SetName(cmd.Name());
    if (FFont->Assigned(F::faSize)) font.SetSize(cmd.Size());
    if (FFont->Assigned(F::faColor)) font.SetColor(cmd.Color());
    if (FFont->Assigned(F::faStyle)) font.SetStyle(cmd.Style());
    if (FFont->Assigned(F::faUnderline)) font.SetUnderline(cmd.Underline());
    if (FFont->Assigned(F::faSubSuperscript)) font.SetSubSuperscript(cmd.SubSuperscript());
    if (FFont->Assigned(F::faCharset)) font.SetCharset(cmd.Charset());
    // FindOrAdd returns the style sheet's matching font, adding it if needed.
    run.Font = FStyles->Fonts().FindOrAdd(font);
  }
  // The new text takes a use of each new run font; storing it over the cell
  // gives back the old text, and with its last use the old runs' fonts.
  const int32_t renewed = sst.AddFormattedString(text, runs);
  // Called after Give, so the style read here is the one just given.
  FCells->StoreString(ACol, ARow, TXLSCellMMU::GetStyle(cell), renewed);
}

namespace {

// Where a cell lies in the rectangle, as the sides that concern it.
TCmdBorderSides PositionSides(int32_t ACol, int32_t ARow, int32_t ACol1, int32_t ARow1, int32_t ACol2,
                              int32_t ARow2) {
  using S = TCmdBorderSide;
  TCmdBorderSides sides;
  // For example, in columns 2..4 and rows 5..6, cell (4,5) gets Top, Right and InsideHoriz, plus
  // the diagonals.
  if (ARow == ARow1) sides.include(S::cbsTop);
  if (ACol == ACol1) sides.include(S::cbsLeft);
  if (ACol == ACol2) sides.include(S::cbsRight);
  if (ARow == ARow2) sides.include(S::cbsBottom);
  // Inside sides go to every cell except those in the last row or column, matching how MakeXF lays
  // them on the right and bottom edges.
  if (ARow < ARow2) sides.include(S::cbsInsideHoriz);
  if (ACol < ACol2) sides.include(S::cbsInsideVert);
  // The diagonals are each cell's own, wherever it lies.
  return sides | KDiagonalSides;
}

} // namespace

void TXLSCmdFormat::ApplyRect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  // Needs the worksheet's cells, which BeginEdit sets only for a sheet that offers a worksheet.
  if (!FCells) throw Exception("No worksheet defined fo Apply");
  // Corners are ordered first, then clamped to the sheet's limits.
  if (ACol1 > ACol2) std::swap(ACol1, ACol2);
  if (ARow1 > ARow2) std::swap(ARow1, ARow2);
  ACol1 = std::clamp(ACol1, 0, XLS_MAXCOL);
  ACol2 = std::clamp(ACol2, 0, XLS_MAXCOL);
  ARow1 = std::clamp(ARow1, 0, XLS_MAXROW);
  ARow2 = std::clamp(ARow2, 0, XLS_MAXROW);
  const bool merge = FMode == TXLSCmdFormatMode::xcfmMerge;
  const bool borders = Assigned(cpBorder);
  // Without merge and borders every cell would get the same XF, so it is built once.
  TXwXF* single = !merge && !borders ? MakeXF(nullptr, {}) : nullptr;

  const auto visit = [&](int32_t c, int32_t r, TXwXF* ACellXF) {
    const TCmdBorderSides sides =
        borders ? PositionSides(c, r, ACol1, ARow1, ACol2, ARow2) : TCmdBorderSides{};
    // In merge mode each cell builds on its own XF. A position without a cell passes nullptr, and
    // MakeXF then uses the default.
    TXwXF* result = single ? single : MakeXF(merge ? ACellXF : nullptr, sides);
    Give(c, r, result);
    // Text runs carry their own fonts, so in merge mode they are rebuilt to follow the assigned
    // font attributes.
    if (merge && Assigned(cpFont)) RebuildFontRuns(c, r);
  };
  // Every position is visited, and missing cells become blanks through Give.
  if (FAddBlank) {
    TXLSCellItem cell;
    for (int32_t r = ARow1; r <= ARow2; ++r)
      for (int32_t c = ACol1; c <= ACol2; ++c)
        visit(c, r, FCells->FindCell(c, r, cell) ? XFOf(TXLSCellMMU::GetStyle(cell)) : nullptr);
  } else {
    // Only stored cells change: walk them rather than every position of
    // what may be whole columns. Positions first, as a cell's change may
    // move the store's items.
    std::vector<std::pair<int32_t, int32_t>> stored;
    // The sheet's dimension bounds the scan, and rows not stored are skipped.
    FCells->CalcDimensions();
    if (!FCells->IsEmpty()) {
      const TXLSCellArea& dim = FCells->Dimension();
      const int32_t r2 = std::min(ARow2, dim.Row2);
      TXLSCellItem cell;
      for (int32_t r = std::max(ARow1, dim.Row1); r <= r2; ++r) {
        if (!FCells->FindRow(r)) continue;
        const int32_t c2 = std::min(ACol2, dim.Col2);
        for (int32_t c = std::max(ACol1, dim.Col1); c <= c2; ++c)
          if (FCells->FindCell(c, r, cell)) stored.emplace_back(c, r);
      }
    }
    TXLSCellItem cell;
    for (const auto& [c, r] : stored)
      if (FCells->FindCell(c, r, cell)) visit(c, r, XFOf(TXLSCellMMU::GetStyle(cell)));
  }
  // Runs once after all cells, using the largest font recorded by MakeXF.
  SetRowHeights(ARow1, ARow2);
}

void TXLSCmdFormat::SetRowHeights(int32_t ARow1, int32_t ARow2) {
  // Nothing to do when row heights are off or no font size was recorded.
  if (!FSetRowHeight || FMaxFontSize <= 0) return;
  // The font and 4 points, up to Excel's tallest row: a font may be taller
  // than any row Excel shows. A row compares by the height it reads.
  const auto height =
      static_cast<uint16_t>(std::min<long>(std::lround((FMaxFontSize + 4) * 20), XLS_MAX_ROW_HEIGHT));
  const int32_t sheetDefault = FSheet->SheetFormatPr().RowHeightTwips();
  for (int32_t r = ARow1; r <= ARow2; ++r) {
    TXLSMMURowHeaderRef row = FCells->FindRow(r);
    // Only stored rows without a custom height change, and only upward.
    if (!row || row.Options().contains(TXLSRowOption::xroCustomHeight)) continue;
    if (RowHeaderHeight(row, sheetDefault) < height) row.SetHeight(height);
  }
}

void TXLSCmdFormat::ApplyCols(int32_t ACol1, int32_t ACol2) {
  if (!FCells) throw Exception("No worksheet defined fo Apply");
  ACol1 = std::clamp(ACol1, 0, XLS_MAXCOL);
  ACol2 = std::clamp(ACol2, 0, XLS_MAXCOL);
  // The column runs' own formats belong to the columns object; here the
  // stored cells of the columns.
  const bool addBlank = FAddBlank;
  // Without blanks only stored cells change, so the whole-column rectangle creates no cells. The
  // caller's setting is restored afterwards.
  FAddBlank = false;
  ApplyRect(ACol1, 0, ACol2, XLS_MAXROW);
  FAddBlank = addBlank;
}

void TXLSCmdFormat::ApplyRows(int32_t ARow1, int32_t ARow2) {
  if (!FCells) throw Exception("No worksheet defined fo Apply");
  ARow1 = std::clamp(ARow1, 0, XLS_MAXROW);
  ARow2 = std::clamp(ARow2, 0, XLS_MAXROW);
  // Clamped before ordering; the result matches ApplyRect's order-then-clamp.
  if (ARow1 > ARow2) std::swap(ARow1, ARow2);
  const bool merge = FMode == TXLSCmdFormatMode::xcfmMerge;
  for (int32_t r = ARow1; r <= ARow2; ++r) {
    const TXLSMMURowHeaderRef row = FCells->FindRow(r);
    // In merge mode the row's own XF is the base; a missing row uses the default.
    TXwXF* base = merge && row ? XFOf(row.Style()) : nullptr;
    // Row formats take every side set true plus the diagonals, whatever the row's position.
    TXwXF* result = MakeXF(base, TrueSides() | KDiagonalSides);
    if (row) {
      // AddRow puts the header back to its defaults: keep what it held.
      const TXLSMMURowHeader kept = row.Value();
      // Only the row's style changes; height and options come back from the copy.
      FCells->AddRow(r, result->Index()).SetAllButStyle(kept);
    } else {
      // A missing row is created with the new style.
      FCells->AddRow(r, result->Index());
    }
  }
  FAddBlank = false;
  // Then the stored cells of those rows. FAddBlank ends as true whatever it was before.
  ApplyRect(0, ARow1, XLS_MAXCOL, ARow2);
  FAddBlank = true;
}

void TXLSCmdFormat::ApplySheet() {
  // Files before Excel 2007 have columns 0..255; later ones use XLS_MAXCOL.
  ApplyCols(0, FManager->Version() < TExcelVersion::xvExcel2007 ? 255 : XLS_MAXCOL);
}

void TXLSCmdFormat::Apply() {
  // Unlike the other apply methods, this checks the worksheet itself, which it needs for the
  // views.
  if (!FSheet) throw Exception("No worksheet defined fo Apply");
  // The sheet's selected areas; a sheet object without them gives the
  // selection of its first view.
  const TCellAreas* areas = FAreas;
  if (!areas) {
    TXwSheetViews& views = FSheet->SheetViews();
    // No view, no selection or an empty selection means nothing to format.
    if (views.Count() == 0 || !views.Items(0) || views.Items(0)->Selection.Count() == 0) return;
    const TXwSelection* selection = views.Items(0)->Selection.Items(0);
    if (!selection) return;
    areas = &selection->SQRef;
  }
  // Whole columns and rows as the workbook's format counts them.
  const TXLSSheetLimits limits = TXLSSheetLimits::Of(FManager);
  for (int32_t i = 0; i < areas->Count(); ++i) {
    const TCellArea* a = areas->Items(i);
    if (!a) continue;
    // Area corners may be given in either order.
    const int32_t col1 = std::min(a->GetCol1(), a->GetCol2()), col2 = std::max(a->GetCol1(), a->GetCol2());
    const int32_t row1 = std::min(a->GetRow1(), a->GetRow2()), row2 = std::max(a->GetRow1(), a->GetRow2());
    // An area spanning every row is treated as columns, and one spanning every column as rows. An
    // area spanning both counts as columns, since that test comes first.
    if (row1 == 0 && row2 >= limits.LastRow)
      ApplyCols(col1, col2);
    else if (col1 == 0 && col2 >= limits.LastCol)
      ApplyRows(row1, row2);
    else
      ApplyRect(col1, row1, col2, row2);
  }
}

TXLSDefaultFormat* TXLSCmdFormat::AddAsDefault(const std::u16string& AName) {
  using S = TCmdBorderSide;
  // All eight sides, so each assigned side is laid once: right and bottom come from the outer
  // sides, as inside lines give way to them.
  TXwXF* xf = MakeXF(nullptr, {S::cbsTop, S::cbsLeft, S::cbsRight, S::cbsBottom, S::cbsInsideHoriz,
                               S::cbsInsideVert, S::cbsDiagLeft, S::cbsDiagRight});
  // The XF and its parts are locked and the entry is kept by FDefaults until its Clear.
  return FDefaults->Add(xf, AName);
}

} // namespace tallyra
