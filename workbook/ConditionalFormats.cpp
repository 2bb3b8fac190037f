/*
 * Stores a worksheet's conditional formats as data. Each threshold writes its value as
 * point-decimal text and reads it back the same way. Every Assign makes a deep copy: lists are
 * emptied and refilled with fresh copies, and token blocks are duplicated, but a rule's DXF
 * pointer is shared. A rule checks the index of its three formula slots and of its working values,
 * and raises "Index out of range" before touching its arrays. The list of formats makes each new
 * format through the class factory, or of the model's own class when the factory makes none.
 */
#include "workbook/ConditionalFormats.h"

#include "workbook/FormatSettings.h"
#include "workbook/Utils.h"
#include "workbook/Variant.h"

namespace tallyra {

// The slot checks and the working-value checks share this one message.
const char* const KCfIndexOutOfRangeText = "Index out of range";

namespace {

// A null block stays null; any other block is duplicated, so a copy never shares a block with its
// source.
PXLSPtgs CopyPtgs(const TXLSPtgs* APtgs) { return APtgs ? std::make_unique<TXLSPtgs>(*APtgs) : nullptr; }

// Thresholds are written with a point in every locale: the settings are
// handed in, the process's own are never touched.
const TFormatSettings& PointSettings() {
  // Built on the first call and kept for the rest of the process.
  static const TFormatSettings settings = TFormatSettings::Invariant();
  return settings;
}

} // namespace

// --- thresholds ---------------------------------------------------------------------

double TXwCfvo::AsFloat() const {
  double value = 0;
  // A failed parse, such as "" or "abc", gives 0 rather than raising.
  return TextToFloat(FVal, PointSettings(), value) ? value : 0;
}

void TXwCfvo::SetAsFloat(double AValue) { FVal = FloatToText(AValue, PointSettings()); }

// The token block is left as it is, because only the three-argument Clear runs here.
void TXwCfvo::Clear() { Clear(TXwCfvoType::x12ctNum, std::u16string(), true); }

void TXwCfvo::Clear(TXwCfvoType AType, std::u16string AVal, bool AGte) {
  FType = AType;
  FVal = std::move(AVal);
  FGte = AGte;
}

void TXwCfvo::Assign(const TXwCfvo& ASource) {
  // Copying ASource.FPtgs into FPtgs replaces the block held before, so the old one is freed.
  if (&ASource == this) return;
  Clear(ASource.FType, ASource.FVal, ASource.FGte);
  FPtgs = CopyPtgs(ASource.FPtgs.get());
  FPtgsSz = ASource.FPtgsSz;
}

TXwCfvo* TXwCfvos::Add(TXwCfvoType AType, std::u16string AVal, bool AGte) {
  TXwCfvo* cfvo = Add();
  cfvo->Clear(AType, std::move(AVal), AGte);
  return cfvo;
}

void TXwCfvos::Assign(const TXwCfvos& ASource) {
  // Without this check, a list assigned to itself would be emptied first and then copy nothing.
  if (&ASource == this) return;
  Clear();
  for (const auto& cfvo : ASource)
    Add()->Assign(*cfvo);
}

// --- colours, scales, bars and icons ---------------------------------------------------

TXwColor TXwColors::Items(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

void TXwColorScale::Clear() {
  FCfvos.Clear();
  FColors.Clear();
}

void TXwColorScale::Assign(const TXwColorScale& ASource) {
  if (&ASource == this) return;
  FCfvos.Assign(ASource.FCfvos);
  // The colours are plain structs and are copied by value, while the thresholds go through Assign
  // so that their token blocks are duplicated.
  FColors = ASource.FColors;
}

void TXwDataBar::Clear() {
  FMinLength = 10;
  FMaxLength = 90;
  FShowValue = true;
  FColor.ColorType = TXwColorType::exctUnassigned;
  FCfvo1.Clear();
  FCfvo2.Clear();
}

void TXwDataBar::Assign(const TXwDataBar& ASource) {
  if (&ASource == this) return;
  FMinLength = ASource.FMinLength;
  FMaxLength = ASource.FMaxLength;
  FShowValue = ASource.FShowValue;
  FColor = ASource.FColor;
  FCfvo1.Assign(ASource.FCfvo1);
  FCfvo2.Assign(ASource.FCfvo2);
}

void TXwIconSet::Clear() {
  FIconSet = TXwIconSetType::x12ist3TrafficLights1;
  FShowValue = true;
  FPercent = true;
  FReverse = false;
}

void TXwIconSet::Assign(const TXwIconSet& ASource) {
  if (&ASource == this) return;
  FIconSet = ASource.FIconSet;
  FShowValue = ASource.FShowValue;
  FPercent = ASource.FPercent;
  FReverse = ASource.FReverse;
  FCfvos.Assign(ASource.FCfvos);
}

// --- rules -------------------------------------------------------------------------------

size_t TXwCfRule::Slot(int32_t AIndex) {
  // Every slot accessor goes through this check first, so a bad index raises before any array is
  // read or written.
  if (AIndex < 0 || AIndex >= FormulaMaxCount()) throw Exception(KCfIndexOutOfRangeText);
  return static_cast<size_t>(AIndex);
}

const std::u16string& TXwCfRule::Formulas(int32_t AIndex) const { return FFormulas[Slot(AIndex)]; }

void TXwCfRule::SetFormulas(int32_t AIndex, std::u16string AValue) {
  const size_t i = Slot(AIndex);
  FFormulas[i] = std::move(AValue);
  // The tokens were made from the old text; they are made again when needed.
  FPtgs[i].reset();
}

TXLSPtgs* TXwCfRule::Ptgs(int32_t AIndex) const { return FPtgs[Slot(AIndex)].get(); }

void TXwCfRule::SetPtgs(int32_t AIndex, PXLSPtgs AValue) { FPtgs[Slot(AIndex)] = std::move(AValue); }

int32_t TXwCfRule::PtgsSz(int32_t AIndex) const { return FPtgsSz[Slot(AIndex)]; }

void TXwCfRule::SetPtgsSz(int32_t AIndex, int32_t AValue) { FPtgsSz[Slot(AIndex)] = AValue; }

void TXwCfRule::SetValuesCount(int32_t AValue) {
  // A negative count is rejected before the cast to size_t, where -1 would turn into a huge size.
  if (AValue < 0) throw Exception(KCfIndexOutOfRangeText);
  FValues.resize(static_cast<size_t>(AValue), 0.0);
}

double TXwCfRule::Values(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= ValuesCount()) throw Exception(KCfIndexOutOfRangeText);
  return FValues[static_cast<size_t>(AIndex)];
}

void TXwCfRule::SetValues(int32_t AIndex, double AValue) {
  if (AIndex < 0 || AIndex >= ValuesCount()) throw Exception(KCfIndexOutOfRangeText);
  FValues[static_cast<size_t>(AIndex)] = AValue;
}

void TXwCfRule::SortValues() { SortDoubleArray(FValues); }

void TXwCfRule::Clear() {
  FType = TXwCfType::x12ctNone;
  // The pointer is only dropped and not freed, because the rule does not own the differential
  // format.
  FDXF = nullptr;
  FPriority = 0;
  FStopIfTrue = false;
  FAboveAverage = true;
  FPercent = false;
  FBottom = false;
  FOperator = TXwConditionalFormattingOperator::x12cfoNone;
  FText.clear();
  FTimePeriod = TXwTimePeriod::x12tpNone;
  FRank = 0;
  FStdDev = 0;
  FEqualAverage = false;
  FColorScale.Clear();
  FDataBar.Clear();
  FIconSet.Clear();
}

void TXwCfRule::Assign(const TXwCfRule& ASource) {
  if (&ASource == this) return;
  FFormulas = ASource.FFormulas;
  // Each slot gets its own block, so a later SetFormulas on one rule frees only that rule's block.
  for (size_t i = 0; i < FPtgs.size(); ++i)
    FPtgs[i] = CopyPtgs(ASource.FPtgs[i].get());
  FPtgsSz = ASource.FPtgsSz;
  FType = ASource.FType;
  // The differential format is shared and is not copied.
  FDXF = ASource.FDXF;
  FPriority = ASource.FPriority;
  FStopIfTrue = ASource.FStopIfTrue;
  FAboveAverage = ASource.FAboveAverage;
  FPercent = ASource.FPercent;
  FBottom = ASource.FBottom;
  FOperator = ASource.FOperator;
  FText = ASource.FText;
  FTimePeriod = ASource.FTimePeriod;
  FRank = ASource.FRank;
  FStdDev = ASource.FStdDev;
  FEqualAverage = ASource.FEqualAverage;
  FColorScale.Assign(ASource.FColorScale);
  FDataBar.Assign(ASource.FDataBar);
  FIconSet.Assign(ASource.FIconSet);
  FValAverage = ASource.FValAverage;
  FValMin = ASource.FValMin;
  FValMax = ASource.FValMax;
  FValues = ASource.FValues;
}

void TXwCfRules::Assign(const TXwCfRules& ASource) {
  if (&ASource == this) return;
  Clear();
  for (const auto& rule : ASource)
    Add()->Assign(*rule);
}

// --- conditional formats ------------------------------------------------------------------

void TXwConditionalFormatting::Clear() {
  FSQRef.Clear();
  FCfRules.Clear();
}

void TXwConditionalFormatting::Assign(const TXLSMoveCopyItem& ASource) {
  if (&ASource == this) return;
  // The runtime class is checked, so any other move-and-copy item raises instead of being read as
  // a conditional format.
  const auto* source = dynamic_cast<const TXwConditionalFormatting*>(&ASource);
  if (!source) throw Exception("A conditional format can only be assigned another conditional format");
  FPivot = source->FPivot;
  FSQRef.Assign(source->FSQRef);
  FCfRules.Assign(source->FCfRules);
}

TXwConditionalFormatting* TXwConditionalFormattings::AddCF() {
  std::unique_ptr<TXwConditionalFormatting> item = CreateFormatting();
  // The virtual CreateFormatting may be overridden; the default one always returns an object, so
  // this check guards against an override that returns none.
  if (!item) throw Exception("No conditional format was made");
  // The static_cast relies on the appended object being the one that CreateFormatting made.
  return static_cast<TXwConditionalFormatting*>(Append(std::move(item)));
}

std::unique_ptr<TXwConditionalFormatting> TXwConditionalFormattings::CreateFormatting() {
  // Gives no owner. When the factory makes nothing, a default-built TXwConditionalFormatting is
  // used, and a factory object of any other class raises inside CreateFactoryObject.
  return CreateFactoryObjectOr<TXwConditionalFormatting>(
      FClassFactory, TXLSClassFactoryType::xcftConditionalFormat, nullptr);
}

} // namespace tallyra
