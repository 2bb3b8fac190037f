#include "component/XLSWorksheet.h"

#include "component/SettingRange.h"
#include "component/XLSNames.h"
#include "component/XLSWorkbook.h"
#include "workbook/ErrorManager.h"
#include "workbook/ExcelMask.h"
#include "workbook/Manager.h"
#include "workbook/References.h"
#include "workbook/StyleSheet.h"
#include "workbook/TextCase.h"
#include "workbook/XFEditor.h"
#include "xls/ByteCursor.h"

#include <cmath>

namespace tallyra {

namespace {

constexpr std::u16string_view KWrongType = u"Cell is missing/is of wrong type";

// Array and table members keep the position of the cell they belong to
// instead of tokens: 0xB8 (array), 0xBB (data table), then the column u16
// and the row u32.
constexpr uint8_t KArrayChildRecord = 0xB8;
constexpr uint8_t KTableChildRecord = 0xBB;
// Members point to their parent, so a chain is short; a longer one is a loop.
constexpr int32_t KMaxReferenceDepth = 64;

bool IsFormulaType(TXLSCellType AType) {
  return AType == TXLSCellType::xctFloatFormula || AType == TXLSCellType::xctStringFormula ||
         AType == TXLSCellType::xctBooleanFormula || AType == TXLSCellType::xctErrorFormula;
}

// The texts a search compares: letters a to z upper-cased, nothing else.
std::u16string UpperAsciiText(std::u16string_view AText) {
  std::u16string s(AText);
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

} // namespace

// --- Sheet names --------------------------------------------------------------------------

std::u16string CutSheetName(std::u16string_view AName) {
  size_t n = std::min<size_t>(AName.size(), XLS_MAX_SHEET_NAME);
  // A high surrogate as the last unit kept would lose its partner.
  if (n < AName.size() && n > 0 && AName[n - 1] >= 0xD800 && AName[n - 1] <= 0xDBFF) --n;
  return std::u16string(AName.substr(0, n));
}

bool IsValidSheetName(std::u16string_view AName) {
  return !AName.empty() && AName.find_first_of(u":\\/?*[]") == std::u16string_view::npos;
}

// --- Creation ------------------------------------------------------------------------------

TXLSWorksheet::TXLSWorksheet(TXLSClassFactory& AClassFactory, TXLSWorkbook& AOwner, TXwManager& AManager,
                             TXwDataWorksheet& AXwSheet)
    : FManager(&AManager), FClassFactory(&AClassFactory), FOwner(&AOwner), FXwSheet(&AXwSheet),
      FCells(&AXwSheet.Cells()), FTheCell(AManager.StyleSheet(), *FCells), FRange(AManager, FTheCell),
      FRows(AXwSheet, AManager.StyleSheet()), FColumns(AXwSheet.Columns(), AManager.StyleSheet()),
      FSelectedAreas(View(), &AManager), FPrintSettings(AXwSheet, AOwner.Names()),
      FPane([this]() -> TXwPane& { return View().Pane; }, AManager), FProtection(AXwSheet.SheetProtection()) {
  if (FPrintSettings.PaperSize() == TXwPaperSize::psNone)
    FPrintSettings.SetPaperSize(AManager.DefaultPaperSz());
  FSelectedAreas.Load(View());
}

TXLSHyperlinks& TXLSWorksheet::FindHyperlinks() const {
  FHyperlinks = dynamic_cast<TXLSHyperlinks*>(&FXwSheet->Hyperlinks());
  if (!FHyperlinks) throw Exception("The worksheet's hyperlinks are not the component's");
  return Hyperlinks();
}

TXLSWorksheet::~TXLSWorksheet() = default;

void* TXLSWorksheet::RequestObject(const std::type_info& AClass) const {
  if (AClass == typeid(TXwDataWorksheet)) return FXwSheet;
  if (AClass == typeid(TXLSColumns)) return &FColumns;
  if (AClass == typeid(TXLSRows)) return &FRows;
  if (AClass == typeid(TCellAreas)) return static_cast<TCellAreas*>(&FSelectedAreas);
  return nullptr;
}

TXwSheetView& TXLSWorksheet::View() const {
  // Looked up each time: the sheet's view list may be rebuilt under us.
  TXwSheetViews& views = FXwSheet->SheetViews();
  if (views.Count() > 0) return *views.Items(0);
  if (!FOwnSheetView) FOwnSheetView = std::make_unique<TXwSheetView>();
  return *FOwnSheetView;
}

void TXLSWorksheet::ReportWarning(std::u16string_view AText, int32_t AErrorNo) const {
  FManager->Errors().Warning(AText, AErrorNo);
}

void TXLSWorksheet::WrongType() { throw Exception(std::u16string(KWrongType)); }

bool TXLSWorksheet::CheckWrite(int32_t ACol, int32_t ARow) const {
  if (ACol >= 0 && ARow >= 0 && ACol < FOwner->MaxColCount() && ARow < FOwner->MaxRowCount()) return true;
  // Outside the sheet; in an Excel 97 workbook also a cell its file has no
  // place for, refused here rather than dropped without a word when the file
  // is written. A position no A1 reference can name is given in R1C1 form.
  ReportWarning(ACol >= 0 && ARow >= 0 && ACol <= XLS_MAXCOL
                    ? CellRefText(ACol, ARow)
                    : u"R" + Utf8ToUtf16(std::to_string(int64_t{ARow} + 1)) + u"C" +
                          Utf8ToUtf16(std::to_string(int64_t{ACol} + 1)),
                XLSERR_INVALID_CELL_REF);
  return false;
}

bool TXLSWorksheet::RefToCell(std::u16string_view ARef, int32_t& ACol, int32_t& ARow) const {
  if (TryParseCellRefText(ARef, ACol, ARow)) return true;
  ReportWarning(ARef, XLSERR_INVALID_CELL_REF);
  return false;
}

int32_t TXLSWorksheet::NewCellStyle(int32_t ACol, int32_t ARow) const {
  if (FOwner->DefaultFormat() && FOwner->DefaultFormat()->XF()) return FOwner->DefaultFormat()->XF()->Index();
  for (const auto& col : FXwSheet->Columns())
    if (col && ACol >= col->Min && ACol <= col->Max && col->Style && col->Style->Index() != 0)
      return col->Style->Index();
  if (const TXLSMMURowHeaderRef row = FCells->FindRow(ARow)) return row.Style();
  return 0;
}

// --- Reading values --------------------------------------------------------------------------

std::u16string TXLSWorksheet::CellText(const TXLSCellItem& ACell) {
  switch (TXLSCellMMU::CellType(ACell)) {
  case TXLSCellType::xctNone:
  case TXLSCellType::xctBlank:
    return {};
  case TXLSCellType::xctBoolean:
    return TXLSCellMMU::GetBoolean(ACell) ? TBIFF5::StrTRUE() : TBIFF5::StrFALSE();
  case TXLSCellType::xctBooleanFormula:
    return TXLSCellMMU::GetFormulaValBoolean(ACell) ? TBIFF5::StrTRUE() : TBIFF5::StrFALSE();
  case TXLSCellType::xctError:
    return CellErrorToErrorText(TXLSCellMMU::GetError(ACell));
  case TXLSCellType::xctErrorFormula:
    return CellErrorToErrorText(TXLSCellMMU::GetFormulaValError(ACell));
  case TXLSCellType::xctString:
    return FCells->GetString(ACell);
  case TXLSCellType::xctStringFormula:
    return TXLSCellMMU::GetFormulaValString(ACell);
  case TXLSCellType::xctFloat:
  case TXLSCellType::xctFloatFormula:
    return FloatToText(TXLSCellMMU::GetFloat(ACell), FOwner->FormatSettings());
  }
  return {};
}

bool TXLSWorksheet::GetAsBlank(int32_t ACol, int32_t ARow) {
  return FCells->CellType(ACol, ARow) == TXLSCellType::xctBlank;
}

std::u16string TXLSWorksheet::GetAsString(int32_t ACol, int32_t ARow) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  if (!cell.Data) return {};
  if (std::u16string text;
      FOwner->ShowFormulas() && TXLSCellMMU::IsFormula(cell) && ShownFormulaText(cell, text))
    return text;
  return CellText(cell);
}

double TXLSWorksheet::GetAsFloat(int32_t ACol, int32_t ARow) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  const TXLSCellType type = TXLSCellMMU::CellType(cell);
  if (type != TXLSCellType::xctFloat && type != TXLSCellType::xctFloatFormula) WrongType();
  return TXLSCellMMU::GetFloat(cell);
}

int32_t TXLSWorksheet::GetAsInteger(int32_t ACol, int32_t ARow) {
  const double value = std::nearbyint(GetAsFloat(ACol, ARow)); // halves to even
  if (!(value >= INT32_MIN && value <= INT32_MAX)) throw Exception("The cell's number is no 32-bit integer");
  return static_cast<int32_t>(value);
}

bool TXLSWorksheet::GetAsBoolean(int32_t ACol, int32_t ARow) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  switch (TXLSCellMMU::CellType(cell)) {
  case TXLSCellType::xctBoolean:
    return TXLSCellMMU::GetBoolean(cell);
  case TXLSCellType::xctBooleanFormula:
    return TXLSCellMMU::GetFormulaValBoolean(cell);
  default:
    WrongType();
  }
}

TXwCellError TXLSWorksheet::GetAsError(int32_t ACol, int32_t ARow) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  switch (TXLSCellMMU::CellType(cell)) {
  case TXLSCellType::xctError:
    return TXLSCellMMU::GetError(cell);
  case TXLSCellType::xctErrorFormula:
    return TXLSCellMMU::GetFormulaValError(cell);
  default:
    WrongType();
  }
}

TVariant TXLSWorksheet::GetAsVariant(int32_t ACol, int32_t ARow) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  switch (TXLSCellMMU::CellType(cell)) {
  case TXLSCellType::xctNone:
  case TXLSCellType::xctBlank:
    return TVariant(uint8_t{0});
  case TXLSCellType::xctBoolean:
    return TVariant(TXLSCellMMU::GetBoolean(cell));
  case TXLSCellType::xctBooleanFormula:
    return TVariant(TXLSCellMMU::GetFormulaValBoolean(cell));
  case TXLSCellType::xctFloat:
  case TXLSCellType::xctFloatFormula:
    return TVariant(TXLSCellMMU::GetFloat(cell));
  default:
    return TVariant(CellText(cell));
  }
}

std::u16string TXLSWorksheet::GetAsFormula(int32_t ACol, int32_t ARow) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  if (!cell.Data || !TXLSCellMMU::IsFormula(cell)) WrongType();
  return FormulaText(cell);
}

std::u16string TXLSWorksheet::FormulaText(const TXLSCellItem& ACell) {
  if (!TXLSCellMMU::IsFormulaCompiled(ACell)) {
    // Formula text as it was given. A "[n]" external-workbook prefix would
    // name a workbook of the links list; the Excel 97 road keeps no such list,
    // so the text stands as written.
    return TXLSCellMMU::GetFormula(ACell);
  }
  const uint8_t* ptgs = nullptr;
  const int32_t size = TXLSCellMMU::GetFormulaPtgs(ACell, ptgs);
  if (size <= 1 || !ptgs) return {};
  const std::span<const uint8_t> tokens(ptgs, static_cast<size_t>(size));
  if (tokens[0] == PTGS_EXCEL97_FORM && FOwner->BIFF())
    return FOwner->BIFF()->FormulaHandler().DecodeFormula(tokens.subspan(1));
  return FOwner->Formulas().DecodeFormula(tokens);
}

bool TXLSWorksheet::ShownFormulaText(const TXLSCellItem& ACell, std::u16string& AText) {
  // The text getters never raise. A formula read from a file is held as
  // tokens, and only a formula decoder makes them text; without one (the
  // library has none) the cell shows the value the file holds with it, as it
  // does without ShowFormulas, rather than nothing, which would read as a
  // blank cell.
  try {
    AText = FormulaText(ACell);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

std::u16string TXLSWorksheet::GetFormatString(const TXLSCellItem& ACell, uint32_t* AColor) {
  if (AColor) *AColor = 0xFF000000;
  const TXLSCellType type = TXLSCellMMU::CellType(ACell);
  if (type == TXLSCellType::xctNone || type == TXLSCellType::xctBlank) return {};
  if (std::u16string text; FOwner->ShowFormulas() && IsFormulaType(type) && ShownFormulaText(ACell, text))
    return text;
  if (type != TXLSCellType::xctFloat && type != TXLSCellType::xctFloatFormula) return CellText(ACell);

  const double value = TXLSCellMMU::GetFloat(ACell);
  const TXwXF* xf = FManager->StyleSheet().XFs().Items(TXLSCellMMU::GetStyle(ACell));
  const TXwNumberFormat* format = xf ? xf->NumFmt() : nullptr;
  const int32_t id = format ? format->Index() : 0;
  TExcelMask* mask = nullptr;
  auto render = [&](const std::u16string& AFormat) {
    mask = &FOwner->Mask(AFormat);
    return mask->FormatNumber(value);
  };
  switch (id) {
  case 14:
    return render(FOwner->ShortDateFormat());
  case 20:
    return render(FOwner->LongTimeFormat());
  case 22: {
    std::u16string text = render(FOwner->ShortDateFormat());
    // The time of day is left out when it is exactly midnight, and after a
    // value that is no date at all.
    if (value != std::floor(value) && text != TExcelMask::NoValueText)
      text += u" " + render(FOwner->LongTimeFormat());
    return text;
  }
  default:
    break;
  }
  if (!format || format->Value().empty()) return FloatToText(value, FOwner->FormatSettings());
  std::u16string text = render(format->Value());
  if (AColor) *AColor = mask->Color();
  return text;
}

std::u16string TXLSWorksheet::GetAsFmtString(int32_t ACol, int32_t ARow) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  if (!cell.Data) return {};
  return GetFormatString(cell, nullptr);
}

bool TXLSWorksheet::GetIsDateTime(int32_t ACol, int32_t ARow) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  const TXLSCellType type = TXLSCellMMU::CellType(cell);
  if (type == TXLSCellType::xctNone || type == TXLSCellType::xctBlank) return false;
  const TXwXF* xf = FManager->StyleSheet().XFs().Items(TXLSCellMMU::GetStyle(cell));
  const TXwNumberFormat* format = xf ? xf->NumFmt() : nullptr;
  if (!format) return false;
  if (format->IsDateTime()) return true;
  return !format->Value().empty() && FOwner->Mask(format->Value()).IsDateTime();
}

std::u16string TXLSWorksheet::GetAsHyperlink(int32_t ACol, int32_t ARow) {
  const TXLSHyperlink* link = Hyperlinks().Find(ACol, ARow);
  return link ? link->Address() : std::u16string();
}

std::u16string TXLSWorksheet::GetAsArray(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                                         int32_t AMaxLength) {
  std::u16string text = u"{";
  for (int32_t row = ARow1; row <= ARow2; ++row) {
    bool full = false;
    for (int32_t col = ACol1; col <= ACol2; ++col) {
      text += u"\"" + GetAsString(col, row) + u"\"";
      if (col < ACol2) text += FManager->ColSeparator();
      if (static_cast<int64_t>(text.size()) > AMaxLength) {
        full = true;
        break;
      }
    }
    if (row < ARow2) text += FManager->RowSeparator();
    if (full) break;
  }
  return text + u"}";
}

// --- Writing values ----------------------------------------------------------------------------

void TXLSWorksheet::SetAsBlank(int32_t ACol, int32_t ARow, bool) {
  if (CheckWrite(ACol, ARow)) FCells->StoreBlank(ACol, ARow, NewCellStyle(ACol, ARow));
}

void TXLSWorksheet::SetAsFloat(int32_t ACol, int32_t ARow, double AValue) {
  if (CheckWrite(ACol, ARow)) FCells->UpdateFloat(ACol, ARow, AValue, NewCellStyle(ACol, ARow));
}

void TXLSWorksheet::SetAsInteger(int32_t ACol, int32_t ARow, int32_t AValue) {
  SetAsFloat(ACol, ARow, AValue);
}

void TXLSWorksheet::SetAsString(int32_t ACol, int32_t ARow, const std::u16string& AValue) {
  if (CheckWrite(ACol, ARow)) FCells->UpdateString(ACol, ARow, AValue, NewCellStyle(ACol, ARow));
}

void TXLSWorksheet::SetAsBoolean(int32_t ACol, int32_t ARow, bool AValue) {
  if (CheckWrite(ACol, ARow)) FCells->UpdateBoolean(ACol, ARow, AValue, NewCellStyle(ACol, ARow));
}

void TXLSWorksheet::SetAsError(int32_t ACol, int32_t ARow, TXwCellError AValue) {
  if (CheckWrite(ACol, ARow)) FCells->UpdateError(ACol, ARow, AValue, NewCellStyle(ACol, ARow));
}

void TXLSWorksheet::SetAsDateTime(int32_t ACol, int32_t ARow, TDateTime AValue) {
  if (!CheckWrite(ACol, ARow)) return;
  if (FOwner->DefaultFormat()) {
    SetAsFloat(ACol, ARow, AValue);
    return;
  }
  const double whole = std::trunc(AValue);
  const double fraction = AValue - whole;
  const int32_t id = whole != 0 && fraction != 0 ? 22 : (whole == 0 && fraction != 0 ? 20 : 14);

  TXwDataStyleSheet& styles = FManager->StyleSheet();
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  TXwXF* xf = cell.Data ? styles.XFs().Items(TXLSCellMMU::GetStyle(cell)) : styles.XFs().DefaultXF();
  if (!xf->NumFmt() || xf->NumFmt()->Index() != id) {
    // Only the number format changes; the cell keeps the rest of its format.
    TXwXFEditor& editor = styles.XFEditor();
    editor.BeginEdit(xf);
    editor.SetNumberFormat(BuiltInNumberFormat(id));
    xf = editor.EndEdit();
    if (cell.Data) FCells->SetStyle(ACol, ARow, xf->Index());
  }
  FCells->UpdateFloat(ACol, ARow, AValue, xf->Index());
}

void TXLSWorksheet::SetAsVariant(int32_t ACol, int32_t ARow, const TVariant& AValue) {
  if (AValue.IsArray()) {
    if (AValue.DimCount() == 1) {
      const TVarBound b = AValue.Bound(0);
      for (int32_t i = 0; i < b.Count; ++i)
        SetAsVariant(ACol, ARow + i, AValue.Element({b.LowBound + i}));
    } else if (AValue.DimCount() == 2) {
      const TVarBound b0 = AValue.Bound(0), b1 = AValue.Bound(1);
      for (int32_t i = 0; i < b0.Count; ++i)
        for (int32_t j = 0; j < b1.Count; ++j)
          SetAsVariant(ACol + i, ARow + j, AValue.Element({b0.LowBound + i, b1.LowBound + j}));
    } else {
      ReportWarning(u"", XLSERR_INVALID_CELL_VALUE);
    }
    return;
  }
  switch (AValue.VarType()) {
  case TVarType::varSmallint:
  case TVarType::varInteger:
  case TVarType::varShortInt:
  case TVarType::varByte:
  case TVarType::varWord:
  case TVarType::varLongWord: // as a number: 2^31 and more must not turn negative
  case TVarType::varInt64:
  case TVarType::varUInt64:
  case TVarType::varSingle:
  case TVarType::varDouble:
  case TVarType::varCurrency:
    SetAsFloat(ACol, ARow, AValue.ToDouble());
    break;
  case TVarType::varDate:
    SetAsDateTime(ACol, ARow, AValue.AsDouble());
    break;
  case TVarType::varBoolean:
    SetAsBoolean(ACol, ARow, AValue.AsBoolean());
    break;
  default:
    SetAsString(ACol, ARow, AValue.ToText(FOwner->FormatSettings()));
    break;
  }
}

void TXLSWorksheet::SetAsFormula(int32_t ACol, int32_t ARow, const std::u16string& AValue) {
  // Without a formula compiler the text is kept as it is; the cached result
  // starts at 0.
  if (CheckWrite(ACol, ARow)) FCells->AddFormula(ACol, ARow, NewCellStyle(ACol, ARow), AValue, 0.0);
}

void TXLSWorksheet::SetAsNumFormulaValue(int32_t ACol, int32_t ARow, double AValue) {
  if (FCells->IsFormula(ACol, ARow)) FCells->AddFormulaVal(ACol, ARow, AValue);
}

void TXLSWorksheet::SetAsStrFormulaValue(int32_t ACol, int32_t ARow, const std::u16string& AValue) {
  if (FCells->IsFormula(ACol, ARow)) FCells->AddFormulaVal(ACol, ARow, AValue);
}

void TXLSWorksheet::SetAsBoolFormulaValue(int32_t ACol, int32_t ARow, bool AValue) {
  if (FCells->IsFormula(ACol, ARow)) FCells->AddFormulaVal(ACol, ARow, AValue);
}

void TXLSWorksheet::SetAsHyperlink(int32_t ACol, int32_t ARow, const std::u16string& AValue) {
  if (!CheckWrite(ACol, ARow)) return;
  TXLSHyperlink* link = Hyperlinks().Find(ACol, ARow);
  if (!link) link = Hyperlinks().Add();
  SetCellArea(link->Ref, ACol, ARow, ACol, ARow);
  const bool web = AValue.size() >= 3 && UpperAsciiText(AValue.substr(0, 3)) == u"WWW";
  link->SetAddress(web ? u"http://" + AValue : AValue);
}

void TXLSWorksheet::MakeHyperlink(int32_t ACol, int32_t ARow, const std::u16string& AAddress,
                                  const std::u16string& AText) {
  if (!CheckWrite(ACol, ARow)) return;
  SetAsHyperlink(ACol, ARow, AAddress);
  SetAsString(ACol, ARow, AText);
  if (TXLSCell* cell = FTheCell.GetItems(ACol, ARow)) {
    cell->SetFontColor(0x0000FF);
    cell->SetFontUnderline(TXwUnderline::xulSingle);
  }
}

void TXLSWorksheet::MakeHyperlink(int32_t ACol, int32_t ARow, const std::u16string& AAddress,
                                  const std::u16string& AText, const std::u16string& ATooltip) {
  if (!CheckWrite(ACol, ARow)) return;
  MakeHyperlink(ACol, ARow, AAddress, AText);
  if (TXLSHyperlink* link = Hyperlinks().Find(ACol, ARow)) link->SetToolTip(ATooltip);
}

// --- By reference text ---------------------------------------------------------------------------

#define TALLYRA_REF_GETTER(NAME, TYPE, EMPTY)                                                                \
  TYPE TXLSWorksheet::Get##NAME##Ref(std::u16string_view ARef) {                                             \
    int32_t col = 0, row = 0;                                                                                \
    return RefToCell(ARef, col, row) ? Get##NAME(col, row) : EMPTY;                                          \
  }
#define TALLYRA_REF_SETTER(NAME, TYPE)                                                                       \
  void TXLSWorksheet::Set##NAME##Ref(std::u16string_view ARef, TYPE AValue) {                                \
    int32_t col = 0, row = 0;                                                                                \
    if (RefToCell(ARef, col, row)) Set##NAME(col, row, AValue);                                              \
  }

TALLYRA_REF_GETTER(AsBlank, bool, false)
TALLYRA_REF_SETTER(AsBlank, bool)
TALLYRA_REF_GETTER(AsInteger, int32_t, 0)
TALLYRA_REF_SETTER(AsInteger, int32_t)
TALLYRA_REF_GETTER(AsFloat, double, 0.0)
TALLYRA_REF_SETTER(AsFloat, double)
TALLYRA_REF_SETTER(AsDateTime, TDateTime)
TALLYRA_REF_GETTER(AsString, std::u16string, std::u16string())
TALLYRA_REF_SETTER(AsString, const std::u16string&)
TALLYRA_REF_GETTER(AsFmtString, std::u16string, std::u16string())
TALLYRA_REF_GETTER(AsHyperlink, std::u16string, std::u16string())
TALLYRA_REF_SETTER(AsHyperlink, const std::u16string&)
TALLYRA_REF_GETTER(AsBoolean, bool, false)
TALLYRA_REF_SETTER(AsBoolean, bool)
TALLYRA_REF_GETTER(AsError, TXwCellError, TXwCellError::errUnknown)
TALLYRA_REF_SETTER(AsError, TXwCellError)
TALLYRA_REF_GETTER(AsVariant, TVariant, TVariant())
TALLYRA_REF_SETTER(AsVariant, const TVariant&)
TALLYRA_REF_GETTER(AsFormula, std::u16string, std::u16string())
TALLYRA_REF_SETTER(AsFormula, const std::u16string&)
TALLYRA_REF_SETTER(AsNumFormulaValue, double)
TALLYRA_REF_SETTER(AsStrFormulaValue, const std::u16string&)
TALLYRA_REF_SETTER(AsBoolFormulaValue, bool)

#undef TALLYRA_REF_GETTER
#undef TALLYRA_REF_SETTER

// --- Other cell operations ------------------------------------------------------------------------

TXLSCell* TXLSWorksheet::GetCell(int32_t ACol, int32_t ARow) { return FTheCell.GetItems(ACol, ARow); }

TXLSFormattedCell* TXLSWorksheet::GetCellFormat(int32_t ACol, int32_t ARow) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  TXwXFs& xfs = FManager->StyleSheet().XFs();
  FTheCellFormat.SetXF(cell.Data ? xfs.Items(TXLSCellMMU::GetStyle(cell)) : xfs.DefaultXF());
  return &FTheCellFormat;
}

TXLSCellType TXLSWorksheet::GetCellType(int32_t ACol, int32_t ARow) { return FCells->CellType(ACol, ARow); }

TXLSCellFormulaType TXLSWorksheet::GetFormulaType(int32_t ACol, int32_t ARow) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  if (!cell.Data) return TXLSCellFormulaType::xcftNormal;
  if (!TXLSCellMMU::IsFormula(cell)) throw Exception("Cell is not formula");
  return TXLSCellMMU::FormulaType(cell);
}

std::u16string TXLSWorksheet::CalculateAsString(int32_t ACol, int32_t ARow) {
  return CalculateAsString(ACol, ARow, 0);
}

std::u16string TXLSWorksheet::CalculateAsString(int32_t ACol, int32_t ARow, int32_t ADepth) {
  const TXLSCellItem cell = FCells->FindCell(ACol, ARow);
  if (!cell.Data || !TXLSCellMMU::IsFormula(cell)) return {};
  if (!TXLSCellMMU::IsFormulaCompiled(cell)) return CellText(cell);
  const uint8_t* ptgs = nullptr;
  const int32_t size = TXLSCellMMU::GetFormulaPtgs(cell, ptgs);
  // Prefix 0xFF, then the member record: id, column u16, row u32.
  if (ptgs && size >= 8 && ptgs[0] == PTGS_EXCEL97_FORM &&
      (ptgs[1] == KArrayChildRecord || ptgs[1] == KTableChildRecord)) {
    if (ADepth >= KMaxReferenceDepth) return {};
    const std::span<const uint8_t> member(ptgs, static_cast<size_t>(size));
    const int32_t col = GetWord(member, 2);
    const auto row = static_cast<int32_t>(GetLongWord(member, 4));
    if (row < 0) return {};
    return CalculateAsString(col, row, ADepth + 1);
  }
  return CellText(cell);
}

void TXLSWorksheet::CalculateSheet() { FOwner->Calculate(); }

void TXLSWorksheet::InsertRowValues(int32_t ACol, int32_t ARow, std::span<const TVariant> AValues) {
  for (size_t i = 0; i < AValues.size(); ++i)
    SetAsVariant(ACol + static_cast<int32_t>(i), ARow, AValues[i]);
}
void TXLSWorksheet::InsertStringRowValues(int32_t ACol, int32_t ARow,
                                          std::span<const std::u16string> AValues) {
  for (size_t i = 0; i < AValues.size(); ++i)
    SetAsString(ACol + static_cast<int32_t>(i), ARow, AValues[i]);
}
void TXLSWorksheet::InsertFloatRowValues(int32_t ACol, int32_t ARow, std::span<const double> AValues) {
  for (size_t i = 0; i < AValues.size(); ++i)
    SetAsFloat(ACol + static_cast<int32_t>(i), ARow, AValues[i]);
}
void TXLSWorksheet::InsertColValues(int32_t ACol, int32_t ARow, std::span<const TVariant> AValues) {
  for (size_t i = 0; i < AValues.size(); ++i)
    SetAsVariant(ACol, ARow + static_cast<int32_t>(i), AValues[i]);
}
void TXLSWorksheet::InsertStringColValues(int32_t ACol, int32_t ARow,
                                          std::span<const std::u16string> AValues) {
  for (size_t i = 0; i < AValues.size(); ++i)
    SetAsString(ACol, ARow + static_cast<int32_t>(i), AValues[i]);
}
void TXLSWorksheet::InsertFloatColValues(int32_t ACol, int32_t ARow, std::span<const double> AValues) {
  for (size_t i = 0; i < AValues.size(); ++i)
    SetAsFloat(ACol, ARow + static_cast<int32_t>(i), AValues[i]);
}

void TXLSWorksheet::BeginIterate() { FCells->BeginIterate(0); }
bool TXLSWorksheet::IterateNext() { return FCells->IterateNext(); }
void TXLSWorksheet::IteratePos(int32_t& ACol, int32_t& ARow) const {
  ACol = FCells->IterCellCol();
  ARow = FCells->IterCellRow();
}

// --- Used area and search ---------------------------------------------------------------------------

void TXLSWorksheet::CalcDimensions() {
  FCells->CalcDimensions();
  FXwSheet->SetDimension(FCells->Dimension());
}

bool TXLSWorksheet::IsEmpty() {
  CalcDimensions();
  // The store gives an empty sheet the used area A1:A1, as a sheet holding
  // only A1 has.
  const TXLSCellArea& area = FCells->Dimension();
  return FCells->IsEmpty() ||
         (area.Col1 == 0 && area.Col2 == 0 && area.Row1 == 0 && area.Row2 == 0 && !FindCell(0, 0));
}

bool TXLSWorksheet::FindCell(int32_t ACol, int32_t ARow) {
  return FCells->FindCell(ACol, ARow).Data != nullptr;
}

void TXLSWorksheet::BeginFindText() {
  CalcDimensions();
  FCurrFindCol = 0;
  FCurrFindRow = 0;
  FCurrFindPos = 0;
  FHasFindHit = false;
  FFindText.clear();
}

bool TXLSWorksheet::FindText(const std::u16string& AText, bool ACaseInsensitive) {
  // An empty text would be "found" at the start of every cell.
  if (AText.empty()) return false;
  const std::u16string key = ACaseInsensitive ? UpperAsciiText(AText) : AText;
  if (FCurrFindRow < FirstRow()) FCurrFindRow = FirstRow();
  if (FCurrFindCol < FirstCol()) FCurrFindCol = FirstCol();
  while (FCurrFindRow <= LastRow()) {
    while (FCurrFindCol <= LastCol()) {
      const std::u16string text = GetAsString(FCurrFindCol, FCurrFindRow);
      const std::u16string hay = ACaseInsensitive ? UpperAsciiText(text) : text;
      // Within the cell of the last hit the search goes on after its first character.
      const size_t at = hay.find(key, static_cast<size_t>(FCurrFindPos));
      if (at != std::u16string::npos) {
        FCurrFindPos = static_cast<int32_t>(at) + 1;
        FHasFindHit = true;
        FFindText = text;
        return true;
      }
      FCurrFindPos = 0;
      ++FCurrFindCol;
    }
    FCurrFindCol = FirstCol();
    ++FCurrFindRow;
  }
  FHasFindHit = false;
  return false;
}

void TXLSWorksheet::GetFindData(int32_t& ACol, int32_t& ARow, int32_t& ATextPos,
                                std::u16string& AText) const {
  if (!FHasFindHit) throw Exception("There is no text found");
  ACol = FCurrFindCol;
  ARow = FCurrFindRow;
  ATextPos = FCurrFindPos;
  AText = FFindText;
}

// --- Sheet properties ----------------------------------------------------------------------------------

void TXLSWorksheet::SetName(const std::u16string& AValue) {
  const std::u16string name = CutSheetName(AValue);
  if (!IsValidSheetName(name)) {
    // A name Excel would not open the file with (or one a reference could not
    // spell) is refused.
    ReportWarning(name, XLSERR_FMLA_INVALID_SHEET_NAME);
    return;
  }
  TBIFF5* biff = FOwner->BIFF();
  // A chart sheet of the workbook, kept beside its worksheets, has its name.
  if (FManager->Worksheets().Find(name) >= 0 || (biff && biff->SheetCharts().Find(name) >= 0)) {
    ReportWarning(name, XLSERR_SHEET_NAME_EXISTS);
    return;
  }
  FXwSheet->SetName(name);
  if (biff && Index() >= 0 && Index() < biff->Sheets().Count()) biff->GetSheet(Index()).SetName(name);
}

void TXLSWorksheet::SetVisibility(TXwVisibility AValue) {
  if (Index() >= 0 && Index() < FOwner->Count() && FOwner->Items(Index()) == this)
    FOwner->SetSheetVisibility(Index(), AValue);
  else
    FXwSheet->SetState(AValue);
}

int32_t TXLSWorksheet::LeftCol() const { return std::max(View().TopLeftCell.Col1, 0); }
// WINDOW2 holds a cell of the sheet; another would be written as A1.
void TXLSWorksheet::SetLeftCol(int32_t AValue) {
  if (AValue == LeftCol()) return;
  View().TopLeftCell.Col1 = SettingInRange("Sheet LeftCol", AValue, 0, TXLSSheetLimits::Of(FManager).LastCol);
}
int32_t TXLSWorksheet::TopRow() const { return std::max(View().TopLeftCell.Row1, 0); }
void TXLSWorksheet::SetTopRow(int32_t AValue) {
  if (AValue == TopRow()) return;
  View().TopLeftCell.Row1 = SettingInRange("Sheet TopRow", AValue, 0, TXLSSheetLimits::Of(FManager).LastRow);
}

// An Excel 97 file keeps two zooms: WINDOW2 caches the normal view's and the
// page-break preview's, and SCL gives the zoom of the view the window shows,
// which Excel opens the sheet with (as xlrd and LibreOffice read it). So the
// shown view's zoom is the SCL's when the file had one (or the caller set
// that zoom since: the view's ZoomScale, which the writer writes as SCL);
// the other view's, and the shown one's in a file without SCL, WINDOW2's.
namespace {
// WINDOW2 and SCL hold a zoom of 10 to 400 %; WINDOW2's 0 is the view's
// default: 100 % for the normal view, 60 % for the page-break preview (as
// Excel, xlrd and LibreOffice show it). Files hold other numbers there too (a
// normal zoom of 6, gnumeric's preview zoom of 1), which Excel does not take
// either: they read as 100 %.
constexpr int32_t KZoomLeast = 10;
constexpr int32_t KZoomMost = 400;
constexpr int32_t KZoomDefault = 100;
constexpr int32_t KPreviewZoomDefault = 60;
int32_t CachedZoom(int32_t AZoom) { return AZoom >= KZoomLeast && AZoom <= KZoomMost ? AZoom : KZoomDefault; }
// The zoom WINDOW2's word for the view stands for.
int32_t ViewDefaultZoom(bool APreview, int32_t AWord) {
  return APreview && AWord == 0 ? KPreviewZoomDefault : CachedZoom(AWord);
}
int32_t ZoomSetting(const char* ASetting, int32_t AValue) {
  return SettingInRangeOr(ASetting, AValue, 0, KZoomLeast, KZoomMost);
}
} // namespace
int32_t TXLSWorksheet::ViewZoom(bool APreview) const {
  if (FXwSheet->SheetViews().Count() == 0) return ViewDefaultZoom(APreview, 0);
  const TXwSheetView& v = View();
  if (v.ZoomScaleGiven && APreview == ShowsPageBreakPreview()) return CachedZoom(v.ZoomScale);
  return ViewDefaultZoom(APreview, APreview ? v.ZoomScalePageLayoutView : v.ZoomScaleNormal);
}
void TXLSWorksheet::SetViewZoom(bool APreview, int32_t AValue) {
  // The zoom read given back changes nothing: where WINDOW2 and SCL differ,
  // or WINDOW2 holds 0, either would be written anew.
  if (AValue == ViewZoom(APreview)) return;
  ZoomSetting(APreview ? "ZoomPreview" : "Zoom", AValue);
  TXwSheetView& v = View();
  (APreview ? v.ZoomScalePageLayoutView : v.ZoomScaleNormal) = AValue;
  if (APreview == ShowsPageBreakPreview()) {
    v.ZoomScale = ViewDefaultZoom(APreview, AValue);
    v.ZoomScaleGiven = true;
  }
}
int32_t TXLSWorksheet::Zoom() const { return ViewZoom(false); }
void TXLSWorksheet::SetZoom(int32_t AValue) { SetViewZoom(false, AValue); }
// The page-break preview's zoom (WINDOW2 wScaleSLV).
int32_t TXLSWorksheet::ZoomPreview() const { return ViewZoom(true); }
void TXLSWorksheet::SetZoomPreview(int32_t AValue) { SetViewZoom(true, AValue); }
// As the file's WINDOW2 says (fSLV), which the writer writes back.
bool TXLSWorksheet::ShowsPageBreakPreview() const {
  const TXwCustomSheetViews& custom = FXwSheet->CustomSheetViews();
  return custom.Count() > 0 && custom.Items(0) &&
         custom.Items(0)->View == TXwSheetViewType::x12svtPageBreakPreview;
}

int32_t TXLSWorksheet::DefaultColWidth() const {
  return static_cast<int32_t>(std::lround(FXwSheet->SheetFormatPr().DefaultColWidth));
}
// DEFCOLWIDTH, in characters: Excel's widest column is 255 of them. 0 writes
// no record, which reads back as 0.
void TXLSWorksheet::SetDefaultColWidth(int32_t AValue) {
  FXwSheet->SheetFormatPr().DefaultColWidth = SettingInRange("DefaultColWidth", AValue, 0, 255);
}

// A sheet without a height of its own (a file without DEFAULTROWHEIGHT, as
// ChemStation writes them) is saved with Excel 97's 255 twips, and reads so
// here too, before the save as after it.
int32_t TXLSWorksheet::DefaultRowHeight() const { return FXwSheet->SheetFormatPr().RowHeightTwips(); }
// DEFAULTROWHEIGHT, in twips: its 16 bits, as other writers fill them. A
// height of 0 would be written as the record of a sheet without a height of
// its own and read back as 255, so it is refused. The height the sheet reads
// already changes nothing: a sheet without a height of its own stays so.
void TXLSWorksheet::SetDefaultRowHeight(int32_t AValue) {
  SettingInRange("DefaultRowHeight", AValue, 1, 0xFFFF);
  if (AValue == DefaultRowHeight()) return;
  FXwSheet->SheetFormatPr().DefaultRowHeight = AValue;
}

TXLSSheetOptions TXLSWorksheet::Options() const {
  TXLSSheetOptions options;
  const TXwSheetView& v = View();
  if (v.ShowGridLines) options.include(TXLSSheetOption::soGridlines);
  if (v.ShowRowColHeaders) options.include(TXLSSheetOption::soRowColHeadings);
  if (v.ShowFormulas) options.include(TXLSSheetOption::soShowFormulas);
  if (v.ShowZeros) options.include(TXLSSheetOption::soShowZeros);
  return options;
}

void TXLSWorksheet::SetOptions(TXLSSheetOptions AValue) {
  TXwSheetView& v = View();
  v.ShowGridLines = AValue.contains(TXLSSheetOption::soGridlines);
  v.ShowRowColHeaders = AValue.contains(TXLSSheetOption::soRowColHeadings);
  v.ShowFormulas = AValue.contains(TXLSSheetOption::soShowFormulas);
  v.ShowZeros = AValue.contains(TXLSSheetOption::soShowZeros);
}

TWorkspaceOptions TXLSWorksheet::WorkspaceOptions() const {
  const TXwSheetPr& pr = FXwSheet->SheetPr();
  TWorkspaceOptions options;
  if (pr.PageSetupPr.AutoPageBreaks) options.include(TWorkspaceOption::woShowAutoBreaks);
  if (pr.OutlinePr.ApplyStyles) options.include(TWorkspaceOption::woApplyStyles);
  if (pr.OutlinePr.SummaryBelow) options.include(TWorkspaceOption::woRowSumsBelow);
  if (pr.OutlinePr.SummaryRight) options.include(TWorkspaceOption::woColSumsRight);
  if (pr.PageSetupPr.FitToPage) options.include(TWorkspaceOption::woFitToPage);
  if (pr.OutlinePr.ShowOutlineSymbols) options.include(TWorkspaceOption::woOutlineSymbols);
  return options;
}

void TXLSWorksheet::SetWorkspaceOptions(TWorkspaceOptions AValue) {
  TXwSheetPr& pr = FXwSheet->SheetPr();
  pr.PageSetupPr.AutoPageBreaks = AValue.contains(TWorkspaceOption::woShowAutoBreaks);
  pr.OutlinePr.ApplyStyles = AValue.contains(TWorkspaceOption::woApplyStyles);
  pr.OutlinePr.SummaryBelow = AValue.contains(TWorkspaceOption::woRowSumsBelow);
  pr.OutlinePr.SummaryRight = AValue.contains(TWorkspaceOption::woColSumsRight);
  pr.PageSetupPr.FitToPage = AValue.contains(TWorkspaceOption::woFitToPage);
  pr.OutlinePr.ShowOutlineSymbols = AValue.contains(TWorkspaceOption::woOutlineSymbols);
}

bool TXLSWorksheet::RecalcFormulas() const { return FXwSheet->SheetCalcPr().FullCalcOnLoad; }
void TXLSWorksheet::SetRecalcFormulas(bool AValue) { FXwSheet->SheetCalcPr().FullCalcOnLoad = AValue; }

namespace {

// A tab with a colour: automatic and unassigned colours, and palette indexes
// from 64 on (which the file calls automatic), are none.
bool HasTabColor(const TXwColor& AColor) {
  switch (AColor.ColorType) {
  case TXwColorType::exctIndexed:
    return AColor.Indexed < TXwIndexColor::xcAutomatic;
  case TXwColorType::exctRgb:
  case TXwColorType::exctTheme:
    return true;
  default:
    return false;
  }
}

} // namespace

uint32_t TXLSWorksheet::TabColor() const {
  const TXwColor& color = FXwSheet->SheetPr().TabColor;
  return HasTabColor(color) ? XwColorToOrigRGB(color, FManager->StyleSheet().Palette()) : FTabColor;
}

void TXLSWorksheet::SetTabColor(uint32_t AValue) {
  TXwColor& color = FXwSheet->SheetPr().TabColor;
  if (AValue == KNoTabColor || AValue == KNoTabColorCleared) {
    color = TXwColor();
    color.ColorType = TXwColorType::exctUnassigned;
    return;
  }
  SetRGBColor(AValue, color);
}

} // namespace tallyra
