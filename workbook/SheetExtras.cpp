/*
 * Resets each zip-format worksheet record to its defaults, including the nested lists it owns
 * (reference values, pivot references, input cells, data references, smart-tag properties), so
 * that a cleared record matches a freshly built one. Several defaults are not the first enumerator
 * of their enum. Tx12InputCells::Add appends an input cell and places it from an A1 reference
 * text.
 */
#include "workbook/SheetExtras.h"

#include "workbook/CellArea.h"
#include "workbook/References.h"

namespace tallyra {

void TXwPivotAreaReference::Clear() {
  Field = 0;
  Selected = true;
  // Every subtotal flag starts false, while Selected alone starts true.
  ByPosition = Relative = DefaultSubtotal = SumSubtotal = CountASubtotal = AvgSubtotal = MaxSubtotal =
      MinSubtotal = ProductSubtotal = CountSubtotal = StdDevSubtotal = StdDevPSubtotal = VarSubtotal =
          VarPSubtotal = false;
  FValues.Clear();
}

void TXwPivotArea::Clear() {
  Field = 0;
  Type_ = TXwPivotAreaType::x12patNormal;
  DataOnly = true;
  LabelOnly = GrandRow = GrandCol = CacheIndex = false;
  Outline = true;
  ClearCellArea(Offset);
  CollapsedLevelsAreSubtotals = false;
  Axis = TXwAxis::x12aUnknown;
  FieldPosition = 0;
  FReferences.Clear();
}

void TXwPivotSelection::Clear() {
  Pane = TXwPaneEnum::x12pTopLeft;
  ShowHeader = Label_ = Data = Extendable = false;
  Axis = TXwAxis::x12aUnknown;
  Dimension = Start = Min = Max = ActiveRow = ActiveCol = PreviousRow = PreviousCol = Click = 0;
  RId.clear();
  // The nested pivot area is reset with the selection, which also empties its reference list.
  FPivotArea.Clear();
}

void TXwProtectedRange::Clear() {
  Password = 0;
  Sqref.Clear();
  Name.clear();
  SecurityDescriptor.clear();
}

void TXwInputCell::Clear() {
  Row = Col = 0;
  Deleted = Undone = false;
  Val.clear();
  NumFmtId = 0;
}

TXwInputCell* Tx12InputCells::Add(std::u16string_view ACellRef) {
  // The cell is appended before the reference is parsed, so a text that fails to parse still adds
  // a cell.
  TXwInputCell* cell = Add();
  int32_t col = 0, row = 0;
  // A parsed column goes to Col and a parsed row to Row.
  if (TryParseCellRefText(ACellRef, col, row)) {
    cell->Col = col;
    cell->Row = row;
  }
  return cell;
}

void TXwScenario::Clear() {
  Name.clear();
  Locked = Hidden = false;
  User.clear();
  Comment.clear();
  FInputCells.Clear();
}

void TXwScenarios::Clear() {
  TXwRecordList<TXwScenario>::Clear();
  Current = 0;
  Show = 0;
}

void TXwDataRef::Clear() {
  ClearCellArea(Ref);
  Name.clear();
  Sheet.clear();
  RId.clear();
}

void TXwDataConsolidate::Clear() {
  // The default function is Sum, not Average, the enum's first value.
  Function_ = TXwDataConsolidateFunction::x12dcfSum;
  LeftLabels = TopLabels = Link = false;
  FDataRefs.Clear();
}

void TXwPhoneticPr::Clear() {
  FontId = 0;
  // The defaults are full-width katakana and left alignment, neither of which is its enum's first
  // value.
  Type_ = TXwPhoneticType::x12ptFullwidthKatakana;
  Alignment = TXwPhoneticAlignment::x12paLeft;
}

void TXwCustomProperty::Clear() {
  Name.clear();
  RId.clear();
}

void TXwIgnoredError::Clear() {
  FSqref.Clear();
  EvalError = TwoDigitTextYear = NumberStoredAsText = Formula = FormulaRange = UnlockedFormula =
      EmptyCellReference = ListDataValidation = CalculatedColumn = false;
}

void TXwCellSmartTagPr::Clear() {
  Key.clear();
  Val.clear();
}

void TXwCellSmartTag::Clear() {
  TXwRecordList<TXwCellSmartTagPr>::Clear();
  Type_ = 0;
  Deleted = false;
  XmlBased = false;
}

void TXwCellSmartTags::Clear() {
  TXwRecordList<TXwCellSmartTag>::Clear();
  FRef.SetCol(0);
  FRef.SetRow(0);
}

void TXwOleObject::Clear() {
  ProgId.clear();
  // An OLE object defaults to showing its content and to updating always.
  DvAspect = TXwDvAspect::x12daDVASPECT_CONTENT;
  Link.clear();
  OleUpdate = TXwOleUpdate::x12ouOLEUPDATE_ALWAYS;
  AutoLoad = false;
  ShapeId = 0;
  RId.clear();
}

void TXwControl::Clear() {
  ShapeId = 0;
  RId.clear();
  Name.clear();
}

void TXwWebPublishItem::Clear() {
  Id = 0;
  DivId.clear();
  SourceType = TXwWebSourceType::x12wstSheet;
  // The source reference goes back to column 0, row 0 through its setters.
  FSourceRef.SetCol(0);
  FSourceRef.SetRow(0);
  SourceObject.clear();
  DestinationFile.clear();
  Title.clear();
  AutoRepublish = false;
}

} // namespace tallyra
