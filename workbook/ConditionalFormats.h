#pragma once
// A worksheet's conditional formats, as data: which cells each applies to
// and its rules with their thresholds, colours, bars and icons. Nothing here
// evaluates a rule: the layer that does keeps its compiled formulas and its
// working numbers in the rules.
//
// A conditional format follows its cells when rows and columns are
// inserted, deleted, copied or moved: its area operations work on its cell
// areas (SQRef, TXwCellAreasItem), and the list's move-and-copy operations (TXLSMoveCopyList)
// call them for every format. The component may hand out subclasses through
// the class factory; without one the list makes formats of this class.

#include "workbook/CellAreasItem.h"
#include "workbook/ClassFactory.h"
#include "workbook/Color.h"
#include "workbook/ErrorManager.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallyra {

class TXwDataWorksheet;
class TXwDXF;

// The kind of a rule. x12ctNone (255) is no kind.
enum class TXwCfType : uint8_t {
  x12ctExpression,
  x12ctCellIs,
  x12ctColorScale,
  x12ctDataBar,
  x12ctIconSet,
  x12ctTop10,
  x12ctUniqueValues,
  x12ctDuplicateValues,
  x12ctContainsText,
  x12ctNotContainsText,
  x12ctBeginsWith,
  x12ctEndsWith,
  x12ctContainsBlanks,
  x12ctNotContainsBlanks,
  x12ctContainsErrors,
  x12ctNotContainsErrors,
  x12ctTimePeriod,
  x12ctAboveAverage,
  x12ctNone = 255
};

// x12cfoNone (255) is no operator.
enum class TXwConditionalFormattingOperator : uint8_t {
  x12cfoLessThan,
  x12cfoLessThanOrEqual,
  x12cfoEqual,
  x12cfoNotEqual,
  x12cfoGreaterThanOrEqual,
  x12cfoGreaterThan,
  x12cfoBetween,
  x12cfoNotBetween,
  x12cfoContainsText,
  x12cfoNotContains,
  x12cfoBeginsWith,
  x12cfoEndsWith,
  x12cfoNone = 255
};

// x12tpNone (255) is no period.
enum class TXwTimePeriod : uint8_t {
  x12tpToday,
  x12tpYesterday,
  x12tpTomorrow,
  x12tpLast7Days,
  x12tpThisMonth,
  x12tpLastMonth,
  x12tpNextMonth,
  x12tpThisWeek,
  x12tpLastWeek,
  x12tpNextWeek,
  x12tpNone = 255
};

// How a threshold value is given.
enum class TXwCfvoType : uint8_t {
  x12ctNum,
  x12ctPercent,
  x12ctMax,
  x12ctMin,
  x12ctFormula,
  x12ctPercentile
};

enum class TXwIconSetType : uint8_t {
  x12ist3Arrows,
  x12ist3ArrowsGray,
  x12ist3Flags,
  x12ist3TrafficLights1,
  x12ist3TrafficLights2,
  x12ist3Signs,
  x12ist3Symbols,
  x12ist3Symbols2,
  x12ist4Arrows,
  x12ist4ArrowsGray,
  x12ist4RedToBlack,
  x12ist4Rating,
  x12ist4TrafficLights,
  x12ist5Arrows,
  x12ist5ArrowsGray,
  x12ist5Rating,
  x12ist5Quarters
};

// A block of compiled formula tokens, owned by the rule or threshold that
// holds it.
using TXLSPtgs = std::vector<uint8_t>;
using PXLSPtgs = std::unique_ptr<TXLSPtgs>;

// "Index out of range": a formula slot or a working value that does not exist.
extern const char* const KCfIndexOutOfRangeText;

// One threshold value.
class TXwCfvo : public TXLSObject {
public:
  TXwCfvo() { Clear(); }

  TXwCfvoType Type_() const { return FType; }
  void SetType_(TXwCfvoType AValue) { FType = AValue; }
  // The value as text.
  const std::u16string& Val() const { return FVal; }
  void SetVal(std::u16string AValue) { FVal = std::move(AValue); }
  // A value equal to the threshold reaches it.
  bool Gte() const { return FGte; }
  void SetGte(bool AValue) { FGte = AValue; }
  // The compiled tokens of Val; nullptr when none. Setting frees the block
  // held before.
  TXLSPtgs* Ptgs() const { return FPtgs.get(); }
  void SetPtgs(PXLSPtgs AValue) { FPtgs = std::move(AValue); }
  int32_t PtgsSz() const { return FPtgsSz; }
  void SetPtgsSz(int32_t AValue) { FPtgsSz = AValue; }

  // Val as a number written with a point, whatever the user's locale; 0
  // for an empty text or one that is no number. Writing stores the general
  // form of the number (15 significant digits), again with a point.
  double AsFloat() const;
  void SetAsFloat(double AValue);
  double AsPercent() const { return AsFloat() / 100; }

  // A number threshold with an empty value that counts equal values as
  // reached; the token block is kept.
  void Clear();
  // Type_, Val and Gte only.
  void Clear(TXwCfvoType AType, std::u16string AVal, bool AGte);
  // Everything, the token block copied.
  void Assign(const TXwCfvo& ASource);

private:
  TXwCfvoType FType = TXwCfvoType::x12ctNum;
  std::u16string FVal;
  bool FGte = true;
  PXLSPtgs FPtgs;
  int32_t FPtgsSz = 0;
};

class TXwCfvos : public TXLSObjectList<TXwCfvo> {
public:
  // A new threshold with the values of Clear.
  TXwCfvo* Add() { return Append(std::make_unique<TXwCfvo>()); }
  TXwCfvo* Add(TXwCfvoType AType, std::u16string AVal, bool AGte);
  // Copies of ASource's thresholds in place of this list's.
  void Assign(const TXwCfvos& ASource);
};

// An ordered list of colours; every entry is a copy the list holds.
class TXwColors {
public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // A copy of the colour at AIndex; outside the list raises the list index error.
  TXwColor Items(int32_t AIndex) const;
  void Add(const TXwColor& AColor) { FItems.push_back(AColor); }
  // An RGB colour of ARGB (the RGB form 0x00RRGGBB), without tint.
  void Add(uint32_t ARGB) { FItems.push_back(MakeRGBColor(ARGB)); }
  void Clear() { FItems.clear(); }

private:
  std::vector<TXwColor> FItems;
};

class TXwColorScale : public TXLSObject {
public:
  TXwCfvos& Cfvos() { return FCfvos; }
  const TXwCfvos& Cfvos() const { return FCfvos; }
  TXwColors& Colors() { return FColors; }
  const TXwColors& Colors() const { return FColors; }
  // Empties both.
  void Clear();
  void Assign(const TXwColorScale& ASource);

private:
  TXwCfvos FCfvos;
  TXwColors FColors;
};

class TXwDataBar : public TXLSObject {
public:
  TXwDataBar() { Clear(); }

  int32_t MinLength() const { return FMinLength; }
  void SetMinLength(int32_t AValue) { FMinLength = AValue; }
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t AValue) { FMaxLength = AValue; }
  bool ShowValue() const { return FShowValue; }
  void SetShowValue(bool AValue) { FShowValue = AValue; }
  const TXwColor& Color() const { return FColor; }
  void SetColor(const TXwColor& AValue) { FColor = AValue; }
  TXwCfvo& Cfvo1() { return FCfvo1; }
  const TXwCfvo& Cfvo1() const { return FCfvo1; }
  TXwCfvo& Cfvo2() { return FCfvo2; }
  const TXwCfvo& Cfvo2() const { return FCfvo2; }

  // Lengths 10 and 90, the value shown, the colour unassigned (its other
  // fields kept), both thresholds cleared.
  void Clear();
  void Assign(const TXwDataBar& ASource);

private:
  int32_t FMinLength = 10;
  int32_t FMaxLength = 90;
  bool FShowValue = true;
  TXwColor FColor;
  TXwCfvo FCfvo1;
  TXwCfvo FCfvo2;
};

class TXwIconSet : public TXLSObject {
public:
  TXwIconSet() { Clear(); }

  TXwIconSetType IconSet() const { return FIconSet; }
  void SetIconSet(TXwIconSetType AValue) { FIconSet = AValue; }
  bool ShowValue() const { return FShowValue; }
  void SetShowValue(bool AValue) { FShowValue = AValue; }
  bool Percent() const { return FPercent; }
  void SetPercent(bool AValue) { FPercent = AValue; }
  bool Reverse() const { return FReverse; }
  void SetReverse(bool AValue) { FReverse = AValue; }
  TXwCfvos& Cfvos() { return FCfvos; }
  const TXwCfvos& Cfvos() const { return FCfvos; }

  // Three traffic lights, value shown, percent thresholds, not reversed;
  // the thresholds are kept.
  void Clear();
  void Assign(const TXwIconSet& ASource);

private:
  TXwIconSetType FIconSet = TXwIconSetType::x12ist3TrafficLights1;
  bool FShowValue = true;
  bool FPercent = true;
  bool FReverse = false;
  TXwCfvos FCfvos;
};

// One rule of a conditional format.
class TXwCfRule : public TXLSObject {
public:
  TXwCfRule() { Clear(); }

  // The number of formula slots: 3.
  static constexpr int32_t FormulaMaxCount() { return 3; }
  // The slots take AIndex 0 to 2; any other raises "Index out of range" and
  // changes nothing.
  const std::u16string& Formulas(int32_t AIndex) const;
  // Frees the slot's token block, made from the old text (its size is kept).
  void SetFormulas(int32_t AIndex, std::u16string AValue);
  // The slot's token block, nullptr when none; setting frees the one held.
  TXLSPtgs* Ptgs(int32_t AIndex) const;
  void SetPtgs(int32_t AIndex, PXLSPtgs AValue);
  int32_t PtgsSz(int32_t AIndex) const;
  void SetPtgsSz(int32_t AIndex, int32_t AValue);

  TXwCfType Type_() const { return FType; }
  void SetType_(TXwCfType AValue) { FType = AValue; }
  // The differential format applied where the rule holds (not owned).
  TXwDXF* DXF() const { return FDXF; }
  void SetDXF(TXwDXF* AValue) { FDXF = AValue; }
  int32_t Priority() const { return FPriority; }
  void SetPriority(int32_t AValue) { FPriority = AValue; }
  bool StopIfTrue() const { return FStopIfTrue; }
  void SetStopIfTrue(bool AValue) { FStopIfTrue = AValue; }
  bool AboveAverage() const { return FAboveAverage; }
  void SetAboveAverage(bool AValue) { FAboveAverage = AValue; }
  bool Percent() const { return FPercent; }
  void SetPercent(bool AValue) { FPercent = AValue; }
  bool Bottom() const { return FBottom; }
  void SetBottom(bool AValue) { FBottom = AValue; }
  TXwConditionalFormattingOperator Operator_() const { return FOperator; }
  void SetOperator_(TXwConditionalFormattingOperator AValue) { FOperator = AValue; }
  const std::u16string& Text() const { return FText; }
  void SetText(std::u16string AValue) { FText = std::move(AValue); }
  TXwTimePeriod TimePeriod() const { return FTimePeriod; }
  void SetTimePeriod(TXwTimePeriod AValue) { FTimePeriod = AValue; }
  int32_t Rank() const { return FRank; }
  void SetRank(int32_t AValue) { FRank = AValue; }
  int32_t StdDev() const { return FStdDev; }
  void SetStdDev(int32_t AValue) { FStdDev = AValue; }
  bool EqualAverage() const { return FEqualAverage; }
  void SetEqualAverage(bool AValue) { FEqualAverage = AValue; }
  TXwColorScale& ColorScale() { return FColorScale; }
  const TXwColorScale& ColorScale() const { return FColorScale; }
  TXwDataBar& DataBar() { return FDataBar; }
  const TXwDataBar& DataBar() const { return FDataBar; }
  TXwIconSet& IconSet() { return FIconSet; }
  const TXwIconSet& IconSet() const { return FIconSet; }

  // Working numbers of the layer that evaluates the rule.
  double ValAverage() const { return FValAverage; }
  void SetValAverage(double AValue) { FValAverage = AValue; }
  double ValMin() const { return FValMin; }
  void SetValMin(double AValue) { FValMin = AValue; }
  double ValMax() const { return FValMax; }
  void SetValMax(double AValue) { FValMax = AValue; }
  int32_t ValuesCount() const { return static_cast<int32_t>(FValues.size()); }
  // Keeps the first values; new ones are 0. A negative count raises.
  void SetValuesCount(int32_t AValue);
  // AIndex 0 to ValuesCount - 1; any other raises "Index out of range".
  double Values(int32_t AIndex) const;
  void SetValues(int32_t AIndex, double AValue);
  // Ascending, in place.
  void SortValues();

  // No kind, operator or period, no differential format, AboveAverage, every
  // other flag False and number 0, an empty text; the colour scale, data bar
  // and icon set cleared. Formulas, token blocks and working values stay.
  void Clear();
  // Everything, token blocks copied; the differential format is shared.
  void Assign(const TXwCfRule& ASource);

private:
  static size_t Slot(int32_t AIndex);

  std::array<std::u16string, 3> FFormulas;
  std::array<PXLSPtgs, 3> FPtgs;
  std::array<int32_t, 3> FPtgsSz{};
  TXwCfType FType = TXwCfType::x12ctNone;
  TXwDXF* FDXF = nullptr;
  int32_t FPriority = 0;
  bool FStopIfTrue = false;
  bool FAboveAverage = true;
  bool FPercent = false;
  bool FBottom = false;
  TXwConditionalFormattingOperator FOperator = TXwConditionalFormattingOperator::x12cfoNone;
  std::u16string FText;
  TXwTimePeriod FTimePeriod = TXwTimePeriod::x12tpNone;
  int32_t FRank = 0;
  int32_t FStdDev = 0;
  bool FEqualAverage = false;
  TXwColorScale FColorScale;
  TXwDataBar FDataBar;
  TXwIconSet FIconSet;
  double FValAverage = 0;
  double FValMin = 0;
  double FValMax = 0;
  TDynDoubleArray FValues;
};

class TXwCfRules : public TXLSObjectList<TXwCfRule> {
public:
  // A new, cleared rule.
  TXwCfRule* Add() { return Append(std::make_unique<TXwCfRule>()); }
  void Assign(const TXwCfRules& ASource);
};

// One conditional format: its cells and its rules in file order.
class TXwConditionalFormatting : public TXwCellAreasItem {
public:
  bool Pivot() const { return FPivot; }
  void SetPivot(bool AValue) { FPivot = AValue; }
  TCellAreas& SQRef() { return FSQRef; }
  const TCellAreas& SQRef() const { return FSQRef; }
  TXwCfRules& CfRules() { return FCfRules; }
  const TXwCfRules& CfRules() const { return FCfRules; }

  // Empties the cells and the rules; Pivot stays.
  void Clear();

  // Pivot, the cells and copies of the rules. ASource must be a conditional
  // format.
  void Assign(const TXLSMoveCopyItem& ASource) override;

protected:
  TCellAreas& ItemAreas() override { return FSQRef; }

private:
  bool FPivot = false;
  TCellAreas FSQRef;
  TXwCfRules FCfRules;
};

class TXwConditionalFormattings : public TXLSMoveCopyList {
public:
  // AClassFactory must outlive the list.
  explicit TXwConditionalFormattings(TXLSClassFactory& AClassFactory) : FClassFactory(AClassFactory) {}

  // The worksheet that owns the list (set by it), not owned.
  TXwDataWorksheet* XwSheet() const { return FXwSheet; }
  void SetXwSheet(TXwDataWorksheet* AValue) { FXwSheet = AValue; }

  // A new conditional format from CreateFormatting, appended.
  TXLSMoveCopyItem* Add() override { return AddCF(); }
  TXwConditionalFormatting* AddCF();
  TXwConditionalFormatting* Items(int32_t AIndex) const {
    return static_cast<TXwConditionalFormatting*>(TXLSMoveCopyList::Items(AIndex));
  }
  // A new conditional format of the list's kind: the class factory's
  // (kind xcftConditionalFormat), or this model's own class.
  virtual std::unique_ptr<TXwConditionalFormatting> CreateFormatting();

protected:
  TXLSClassFactory& FClassFactory;

private:
  TXwDataWorksheet* FXwSheet = nullptr;
};

} // namespace tallyra
