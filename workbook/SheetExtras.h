#pragma once
// The worksheet's members that only the zip-packaged XML workbook format
// fills and writes: protected ranges, scenarios with their input cells, data
// consolidation, phonetic settings, custom properties, ignored error checks,
// smart tags, OLE objects, form controls, web-publishing items, and the
// pivot-table selections of a sheet view. On the Excel 97 road they are made
// with their owner, cleared with it and freed with it, and hold their
// defaults.
//
// Records get their defaults from Clear, which their constructor calls;
// lists own their items and start empty.

#include "workbook/CellAreas.h"
#include "workbook/ObjectList.h"
#include "workbook/Types.h"
#include "workbook/Utils.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tallyra {

// The value is the BIFF8 pane number ([MS-XLS] 2.5.189 PaneType).
enum class TXwPaneEnum : uint8_t { x12pBottomRight, x12pTopRight, x12pBottomLeft, x12pTopLeft };

enum class TXwAxis : uint8_t { x12aAxisRow, x12aAxisCol, x12aAxisPage, x12aAxisValues, x12aUnknown };
enum class TXwPivotAreaType : uint8_t {
  x12patNone,
  x12patNormal,
  x12patData,
  x12patAll,
  x12patOrigin,
  x12patButton,
  x12patTopRight
};
enum class TXwWebSourceType : uint8_t {
  x12wstSheet,
  x12wstPrintArea,
  x12wstAutoFilter,
  x12wstRange,
  x12wstChart,
  x12wstPivotTable,
  x12wstQuery,
  x12wstLabel
};
enum class TXwDvAspect : uint8_t { x12daDVASPECT_CONTENT, x12daDVASPECT_ICON };
enum class TXwOleUpdate : uint8_t { x12ouOLEUPDATE_ALWAYS, x12ouOLEUPDATE_ONCALL };
enum class TXwDataConsolidateFunction : uint8_t {
  x12dcfAverage,
  x12dcfCount,
  x12dcfCountNums,
  x12dcfMax,
  x12dcfMin,
  x12dcfProduct,
  x12dcfStdDev,
  x12dcfStdDevp,
  x12dcfSum,
  x12dcfVar,
  x12dcfVarp
};
enum class TXwPhoneticType : uint8_t {
  x12ptHalfwidthKatakana,
  x12ptFullwidthKatakana,
  x12ptHiragana,
  x12ptNoConversion
};
enum class TXwPhoneticAlignment : uint8_t { x12paNoControl, x12paLeft, x12paCenter, x12paDistributed };

// An owning list of records with the usual Add: a new record, appended.
template <class T> class TXwRecordList : public TXLSObjectList<T> {
public:
  T* Add() { return this->Append(std::make_unique<T>()); }
};

// --- Pivot-table selections of a sheet view ---------------------------------------

class TXwPivotAreaReference : public TXLSObject {
public:
  TXwPivotAreaReference() { Clear(); }
  void Clear();

  int32_t Field;
  bool Selected;
  bool ByPosition;
  bool Relative;
  bool DefaultSubtotal;
  bool SumSubtotal;
  bool CountASubtotal;
  bool AvgSubtotal;
  bool MaxSubtotal;
  bool MinSubtotal;
  bool ProductSubtotal;
  bool CountSubtotal;
  bool StdDevSubtotal;
  bool StdDevPSubtotal;
  bool VarSubtotal;
  bool VarPSubtotal;
  TIntegerList& Values() { return FValues; }

private:
  TIntegerList FValues;
};

class TXwPivotAreaReferences : public TXwRecordList<TXwPivotAreaReference> {};

class TXwPivotArea : public TXLSObject {
public:
  TXwPivotArea() { Clear(); }
  void Clear();

  int32_t Field;
  TXwPivotAreaType Type_;
  bool DataOnly;
  bool LabelOnly;
  bool GrandRow;
  bool GrandCol;
  bool CacheIndex;
  bool Outline;
  TXLSCellArea Offset; // all four -1 when not set
  bool CollapsedLevelsAreSubtotals;
  TXwAxis Axis;
  int32_t FieldPosition;
  TXwPivotAreaReferences& References() { return FReferences; }

private:
  TXwPivotAreaReferences FReferences;
};

class TXwPivotSelection : public TXLSObject {
public:
  TXwPivotSelection() { Clear(); }
  // Everything but Count.
  void Clear();

  TXwPaneEnum Pane;
  bool ShowHeader;
  bool Label_;
  bool Data;
  bool Extendable;
  int32_t Count = 0;
  TXwAxis Axis;
  int32_t Dimension;
  int32_t Start;
  int32_t Min;
  int32_t Max;
  int32_t ActiveRow;
  int32_t ActiveCol;
  int32_t PreviousRow;
  int32_t PreviousCol;
  int32_t Click;
  std::u16string RId; // relationship id in the package
  TXwPivotArea& PivotArea() { return FPivotArea; }

private:
  TXwPivotArea FPivotArea;
};

class TXwPivotSelections : public TXwRecordList<TXwPivotSelection> {};

// --- Protected ranges -------------------------------------------------------------------

class TXwProtectedRange : public TXLSObject {
public:
  TXwProtectedRange() { Clear(); }
  void Clear();

  int32_t Password; // the stored password verifier, 0 for none
  TCellAreas Sqref;
  std::u16string Name;
  std::u16string SecurityDescriptor;
};

class TXwProtectedRanges : public TXwRecordList<TXwProtectedRange> {};

// --- Scenarios ---------------------------------------------------------------------------

class TXwInputCell : public TXLSObject {
public:
  TXwInputCell() { Clear(); }
  void Clear();

  int32_t Row; // zero-based
  int32_t Col;
  bool Deleted;
  bool Undone;
  std::u16string Val;
  int32_t NumFmtId;
};

class Tx12InputCells : public TXwRecordList<TXwInputCell> {
public:
  using TXwRecordList<TXwInputCell>::Add;
  // A new input cell at the A1 reference ACellRef; a text that is no
  // reference leaves it at A1.
  TXwInputCell* Add(std::u16string_view ACellRef);
};

class TXwScenario : public TXLSObject {
public:
  TXwScenario() { Clear(); }
  // Everything but Count.
  void Clear();

  std::u16string Name;
  bool Locked;
  bool Hidden;
  int32_t Count = 0;
  std::u16string User;
  std::u16string Comment;
  Tx12InputCells& InputCells() { return FInputCells; }

private:
  Tx12InputCells FInputCells;
};

class TXwScenarios : public TXwRecordList<TXwScenario> {
public:
  int32_t Current = 0;
  int32_t Show = 0;
  // The cells of the scenarios; Clear keeps them.
  TCellAreas& _Sqref() { return F_Sqref; }
  // Frees the scenarios; Current and Show back to 0.
  void Clear();

private:
  TCellAreas F_Sqref;
};

// --- Data consolidation -----------------------------------------------------------------

class TXwDataRef : public TXLSObject {
public:
  TXwDataRef() { Clear(); }
  void Clear();

  TXLSCellArea Ref; // all four -1 when not set
  std::u16string Name;
  std::u16string Sheet;
  std::u16string RId;
};

class TXwDataRefs : public TXwRecordList<TXwDataRef> {};

class TXwDataConsolidate : public TXLSObject {
public:
  TXwDataConsolidate() { Clear(); }
  void Clear();

  TXwDataConsolidateFunction Function_;
  bool LeftLabels;
  bool TopLabels;
  bool Link;
  TXwDataRefs& DataRefs() { return FDataRefs; }

private:
  TXwDataRefs FDataRefs;
};

// --- Phonetic settings, custom properties, ignored errors --------------------------------

class TXwPhoneticPr : public TXLSObject {
public:
  TXwPhoneticPr() { Clear(); }
  void Clear();

  int32_t FontId;
  TXwPhoneticType Type_;
  TXwPhoneticAlignment Alignment;
};

class TXwCustomProperty : public TXLSObject {
public:
  TXwCustomProperty() { Clear(); }
  void Clear();

  std::u16string Name;
  std::u16string RId;
};

class TXwCustomProperties : public TXwRecordList<TXwCustomProperty> {};

class TXwIgnoredError : public TXLSObject {
public:
  TXwIgnoredError() { Clear(); }
  void Clear();

  TCellAreas& Sqref() { return FSqref; }
  bool EvalError;
  bool TwoDigitTextYear;
  bool NumberStoredAsText;
  bool Formula;
  bool FormulaRange;
  bool UnlockedFormula;
  bool EmptyCellReference;
  bool ListDataValidation;
  bool CalculatedColumn;

private:
  TCellAreas FSqref;
};

class TXwIgnoredErrors : public TXwRecordList<TXwIgnoredError> {};

// --- Smart tags -------------------------------------------------------------------------

class TXwCellSmartTagPr : public TXLSObject {
public:
  TXwCellSmartTagPr() { Clear(); }
  void Clear();

  std::u16string Key;
  std::u16string Val;
};

// One smart tag of a cell, with its properties.
class TXwCellSmartTag : public TXwRecordList<TXwCellSmartTagPr> {
public:
  int32_t Type_ = 0;
  bool Deleted = false;
  bool XmlBased = false;
  // Frees the properties; Type_ 0, the flags False.
  void Clear();
};

// The smart tags of one cell.
class TXwCellSmartTags : public TXwRecordList<TXwCellSmartTag> {
public:
  TCellRef& Ref() { return FRef; }
  // Frees the tags; the cell back to A1.
  void Clear();

private:
  TCellRef FRef;
};

class TXwSmartTags : public TXwRecordList<TXwCellSmartTags> {};

// --- OLE objects, controls, web publishing ------------------------------------------------

class TXwOleObject : public TXLSObject {
public:
  TXwOleObject() { Clear(); }
  void Clear();

  std::u16string ProgId;
  TXwDvAspect DvAspect;
  std::u16string Link;
  TXwOleUpdate OleUpdate;
  bool AutoLoad;
  int32_t ShapeId;
  std::u16string RId;
};

class TXwOleObjects : public TXwRecordList<TXwOleObject> {};

class TXwControl : public TXLSObject {
public:
  TXwControl() { Clear(); }
  void Clear();

  int32_t ShapeId;
  std::u16string RId;
  std::u16string Name;
};

class TXwControls : public TXwRecordList<TXwControl> {};

class TXwWebPublishItem : public TXLSObject {
public:
  TXwWebPublishItem() { Clear(); }
  void Clear();

  int32_t Id;
  std::u16string DivId;
  TXwWebSourceType SourceType;
  TCellRef& SourceRef() { return FSourceRef; }
  std::u16string SourceObject;
  std::u16string DestinationFile;
  std::u16string Title;
  bool AutoRepublish;

private:
  TCellRef FSourceRef;
};

class TXwWebPublishItems : public TXwRecordList<TXwWebPublishItem> {};

} // namespace tallyra
