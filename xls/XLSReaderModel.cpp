#include "xls/XLSReaderModel.h"

#include "workbook/CellStore.h"
#include "workbook/Manager.h"
#include "workbook/References.h"
#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/ExternalNames.h"
#include "xls/Names.h"
#include "xls/SheetCharts.h"

#include <algorithm>
#include <cmath>

namespace tallyra {

std::unique_ptr<TBIFFFileReader> CreateXLSReader(TBIFF5& AXLS) {
  return std::make_unique<TXLSReaderModel>(AXLS);
}

TXLSReaderModel::TXLSReaderModel(TBIFF5& AXLS) : FXLS(AXLS), FManager(AXLS.Manager()), FReader(*this) {}

void TXLSReaderModel::LoadFromStream(TStream* AStream) {
  FReader.SetSkipMSO(FXLS.SkipDrawing());
  // What the handlers kept goes to the workbook object also when the read
  // fails: what was read stays.
  struct TAfter {
    TXLSReaderModel& M;
    ~TAfter() { M.AfterRead(); }
  } after{*this};
  FReader.LoadFromStream(AStream, FXLS.Filename());
}

void TXLSReaderModel::AfterRead() {
  try {
    ApplyPendingRows();
  } catch (const std::exception&) {
    // Only after a failed read, whose error is on its way; nothing to add.
  }
  // The merged areas of the last sheet read (also of one a failure cut short).
  EndSheetSettings(FSettings);
  for (const TBytes& style : FSettings.Styles)
    FXLS.Styles().Add(style);
  if (!FSettings.FileSharing.empty()) FXLS.SetFILESHARING(FSettings.FileSharing);
  int32_t sheet = 0;
  for (const TBoundsheetEntry& entry : FSettings.Boundsheets) {
    if (!entry.IsWorksheet()) continue;
    if (sheet < FXLS.Sheets().Count() && entry.TabColor <= static_cast<uint8_t>(TXwIndexColor::xcAutomatic))
      FXLS.GetSheet(sheet).SetTabColor(static_cast<TXwIndexColor>(entry.TabColor));
    ++sheet;
  }
}

// ---- The file side ---------------------------------------------------------------

void TXLSReaderModel::BeginRead(TExcelVersion AVersion) {
  FXLS.SetVersion(AVersion);
  FXLS.SetWriteDefaultData(false);
  FSettings = TReaderSettingsContext();
  FSettings.Version = AVersion;
  FSettings.StyleSheet = &FManager.StyleSheet();
  FSettings.Workbook = &FManager.Workbook();
  FSettings.Worksheets = &FManager.Worksheets();
  // The model keeps ShowObjects over a Clear; a file read sets it from its
  // HIDEOBJ, and one without shows every object.
  FManager.Workbook().WorkbookPr().ShowObjects = TXwObjects::x12oAll;
  FSettings.Errors = &FManager.Errors();
  FSettings.Warn = [this](const std::string& AWhat) { FReader.Warn(AWhat); };
  FSettings.ReadNextIf = [this](uint16_t ARecId, TBytes& ABody) {
    if (FReader.PeekNextId() != ARecId) return false;
    TBIFFHeader header;
    FReader.ReadNextRecord(header, ABody);
    return true;
  };
  FCurrXwSheet = nullptr;
  FCurrSheet = -1;
  FPendingNames5.clear();
  FLocalNames.clear();
  FChartOfEntry.clear();
}

void TXLSReaderModel::SetVersion(TExcelVersion AVersion) {
  FXLS.SetVersion(AVersion);
  FSettings.Version = AVersion;
}

TExtraObjects* TXLSReaderModel::ExtraObjects() { return &FXLS.ExtraObjects(); }
void TXLSReaderModel::Warning(int32_t AErrorNo, const std::u16string& AText) {
  FManager.Errors().Warning(AText, AErrorNo);
}
bool TXLSReaderModel::Aborted() const { return FXLS.Aborted(); }
bool TXLSReaderModel::HasProgress() const { return static_cast<bool>(FXLS.OnProgress()); }
void TXLSReaderModel::Progress(int32_t APercent) { FXLS.OnProgress()(FXLS, APercent); }
TRecordStorage& TXLSReaderModel::GlobalsRecords() { return FXLS.Records(); }

void TXLSReaderModel::AddBoundsheet(const TBoundsheetEntry& AEntry) {
  FSettings.Boundsheets.push_back(AEntry);
  if (!AEntry.IsWorksheet()) return;
  FXLS.Sheets().Add(AEntry.SheetType == SHEETTYPE_EXCEL4MACRO ? TWorksheetType::wtExcel4Macro
                                                              : TWorksheetType::wtSheet,
                    AEntry.Name);
  TXwDataWorksheet* sheet = FManager.Worksheets().Add(FManager.Worksheets().Count() + 1);
  sheet->SetName(AEntry.Name);
  sheet->SetState(AEntry.Hidden <= 2 ? static_cast<TXwVisibility>(AEntry.Hidden) : TXwVisibility::x12vHidden);
}

void TXLSReaderModel::EndGlobals() {
  // A file numbers sheets by their BOUNDSHEET entries, chart sheets and
  // modules included; the model holds the worksheets only. Each entry's
  // worksheet; for the chart sheet of an Excel 97 file, which is kept
  // whole, its number KKeptSheetBase + k; -1 for modules and the chart
  // sheets of older files (their records are not those of the file written).
  std::vector<int32_t> sheetOfEntry;
  sheetOfEntry.reserve(FSettings.Boundsheets.size());
  FChartOfEntry.assign(FSettings.Boundsheets.size(), -1);
  int32_t worksheets = 0;
  for (size_t i = 0; i < FSettings.Boundsheets.size(); ++i) {
    const TBoundsheetEntry& e = FSettings.Boundsheets[i];
    if (e.IsWorksheet()) {
      sheetOfEntry.push_back(worksheets++);
    } else if (e.SheetType == SHEETTYPE_CHART && FSettings.Version >= TExcelVersion::xvExcel97) {
      TSheetCharts& charts = FXLS.SheetCharts();
      charts.Add(e.Name, e.Hidden <= 2 ? static_cast<THiddenState>(e.Hidden) : THiddenState::hsHidden,
                 worksheets);
      FChartOfEntry[i] = charts.Count() - 1;
      sheetOfEntry.push_back(KKeptSheetBase + charts.Count() - 1);
    } else {
      sheetOfEntry.push_back(-1);
    }
  }
  const auto entries = static_cast<int32_t>(sheetOfEntry.size());
  // The worksheet or kept sheet of a sheet number; a module has none, and
  // becomes a missing sheet as a deleted one is ([MS-XLS] XTI itab -1);
  // -1 for a number past the sheet list.
  const auto sheetOfTab = [&](int32_t ATab) {
    if (ATab < 0 || ATab >= entries) return -1;
    const int32_t sheet = sheetOfEntry[static_cast<size_t>(ATab)];
    return sheet >= 0 ? sheet : KMissingSheet;
  };
  for (TXwDefinedName* n : FLocalNames) {
    const int32_t sheet = sheetOfTab(n->LocalSheetId);
    n->LocalSheetId = sheet >= 0 ? sheet : KMissingSheet;
  }
  FLocalNames.clear();
  FXLS.FormulaHandler().ExternalNames().MapFileSheets(sheetOfEntry);
  std::vector<TPendingName5> pending = std::move(FPendingNames5);
  FPendingNames5.clear();
  for (const TPendingName5& p : pending)
    if (!ReadExcel5Definition(*p.Name, p.Formula, sheetOfTab))
      FReader.Warn("the definition of the Excel 5 name \"" + Utf16ToUtf8(DefinedNameText(*p.Name)) +
                       "\" is no reference of this workbook and is not read",
                   p.Place);
}

TRecordStorage& TXLSReaderModel::BeginSheet(int32_t ASheet, int32_t ABoundsheet, const std::u16string& AName,
                                            uint8_t AHidden) {
  if (ABoundsheet < 0 && FXLS.Sheets().Count() == 0) {
    // A flat file's one sheet has no BOUNDSHEET entry.
    FXLS.Sheets().Add(TWorksheetType::wtSheet, AName);
    FManager.Worksheets().Add(1)->SetName(AName);
  }
  if (ASheet >= FXLS.Sheets().Count() || ASheet >= FManager.Worksheets().Count())
    throw Exception("A worksheet substream has no worksheet");
  TSheet& sheet = FXLS.GetSheet(ASheet);
  sheet._Int_SetHasDefaultRecords(true);
  if (ABoundsheet >= 0) {
    sheet._Int_SetSheetIndex(ABoundsheet);
    sheet.SetHidden(AHidden <= 2 ? static_cast<THiddenState>(AHidden) : THiddenState::hsHidden);
  }
  ApplyPendingRows();
  EndSheetSettings(FSettings);
  FCurrXwSheet = FManager.Worksheets().Items(ASheet);
  FCurrSheet = ASheet;
  FCurrXwSheet->SetName(AName);
  FSettings.Sheet = FCurrXwSheet;
  FSettings.BoundsheetIndex = ABoundsheet;
  return sheet._Int_Records();
}

TRecordStorage& TXLSReaderModel::SheetRecords(int32_t ASheet) { return FXLS.GetSheet(ASheet)._Int_Records(); }

TBaseRecordStorage* TXLSReaderModel::KeptSubstream(int32_t ABoundsheet) {
  if (ABoundsheet < 0 || static_cast<size_t>(ABoundsheet) >= FSettings.Boundsheets.size()) return nullptr;
  // Only an Excel 97 file's substreams are those of the file written.
  if (FSettings.Version < TExcelVersion::xvExcel97) return nullptr;
  const TBoundsheetEntry& e = FSettings.Boundsheets[static_cast<size_t>(ABoundsheet)];
  if (e.SheetType == SHEETTYPE_EXCEL4MACRO) {
    // The macro sheet BeginSheet made current: the model keeps it, empty.
    if (FCurrSheet < 0 || FSettings.BoundsheetIndex != ABoundsheet) return nullptr;
    TBaseRecordStorage& kept = FXLS.GetSheet(FCurrSheet).KeptSubstream();
    return kept.Count() == 0 ? &kept : nullptr;
  }
  if (static_cast<size_t>(ABoundsheet) >= FChartOfEntry.size()) return nullptr;
  const int32_t chart = FChartOfEntry[static_cast<size_t>(ABoundsheet)];
  if (chart < 0) return nullptr;
  TBaseRecordStorage& kept = FXLS.SheetCharts().Items(chart).Records;
  return kept.Count() == 0 ? &kept : nullptr;
}

void TXLSReaderModel::AddFlatSheet() {
  BeginSheet(0, -1, u"Sheet1", 0);
  BeginFlatBIFF4(FSettings);
}

// ---- The model side -----------------------------------------------------------------

TXwDataSST& TXLSReaderModel::SST() { return FManager.SST(); }
TXwFonts& TXLSReaderModel::Fonts() { return FManager.StyleSheet().Fonts(); }
int32_t TXLSReaderModel::XFCount() const { return FManager.StyleSheet().XFs().Count(); }

TXLSCellMMU& TXLSReaderModel::Cells() const {
  if (!FCurrXwSheet) throw Exception("A cell record outside a worksheet");
  return FCurrXwSheet->Cells();
}

bool TXLSReaderModel::ToEvent(int32_t ACol, int32_t ARow) {
  if (!FManager.DirectRead()) return false;
  TXLSEventCell& cell = FManager.EventCell();
  cell.ClearValues();
  cell.SetSheetIndex(FReader.CurrSheet());
  cell.SetSheetName(FCurrXwSheet ? FCurrXwSheet->Name() : std::u16string());
  cell.SetCol(ACol);
  cell.SetRow(ARow);
  return true;
}

void TXLSReaderModel::StoreBlank(int32_t ACol, int32_t ARow, int32_t AStyle) {
  Cells().StoreBlank(ACol, ARow, AStyle, false);
}

void TXLSReaderModel::StoreFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue) {
  // [MS-XLS] numbers are finite; the cell store holds no other. An infinity
  // or NaN some writers put (SheetJS writes DBL_MAX as infinity) is shown as
  // Excel shows a number out of range rather than lose the workbook.
  if (!std::isfinite(AValue)) {
    NotFinite(ACol, ARow);
    return StoreError(ACol, ARow, AStyle, TXwCellError::errNum);
  }
  if (!ToEvent(ACol, ARow)) return Cells().StoreFloat(ACol, ARow, AStyle, AValue);
  FManager.EventCell().SetAsFloat(AValue);
  FManager.FireReadCellEvent();
}

// Cells read into events go one by one: a handler may stop the read after
// any of them.
bool TXLSReaderModel::StoresRuns() const { return !FManager.DirectRead(); }

void TXLSReaderModel::StoreFloatRun(int32_t ARow, std::span<const TXLSFloatCell> ACells) {
  const bool finite = std::all_of(ACells.begin(), ACells.end(),
                                  [](const TXLSFloatCell& c) { return std::isfinite(c.Value); });
  if (!finite || FManager.DirectRead()) return TXLSReaderTarget::StoreFloatRun(ARow, ACells);
  Cells().StoreFloatRun(ARow, ACells);
}

void TXLSReaderModel::NotFinite(int32_t ACol, int32_t ARow) {
  const std::u16string sheet = FCurrXwSheet ? FCurrXwSheet->QuotedName() + u"!" : std::u16string();
  Warning(XLSERR_READ_NOT_FINITE, sheet + CellRefText(ACol, ARow));
}

void TXLSReaderModel::StoreString(int32_t ACol, int32_t ARow, int32_t AStyle, int32_t AIndex) {
  if (!ToEvent(ACol, ARow)) return Cells().StoreString(ACol, ARow, AStyle, AIndex);
  FManager.EventCell().SetAsString(FManager.SST().GetItemText(AIndex));
  FManager.FireReadCellEvent();
}

void TXLSReaderModel::StoreText(int32_t ACol, int32_t ARow, int32_t AStyle, const std::u16string& AText) {
  if (!ToEvent(ACol, ARow)) return Cells().StoreString(ACol, ARow, AStyle, AText);
  FManager.EventCell().SetAsString(AText);
  FManager.FireReadCellEvent();
}

void TXLSReaderModel::StoreBoolean(int32_t ACol, int32_t ARow, int32_t AStyle, bool AValue) {
  if (!ToEvent(ACol, ARow)) return Cells().StoreBoolean(ACol, ARow, AStyle, AValue);
  FManager.EventCell().SetAsBoolean(AValue);
  FManager.FireReadCellEvent();
}

void TXLSReaderModel::StoreError(int32_t ACol, int32_t ARow, int32_t AStyle, TXwCellError AValue) {
  if (!ToEvent(ACol, ARow)) return Cells().StoreError(ACol, ARow, AStyle, AValue);
  FManager.EventCell().SetAsError(AValue);
  FManager.FireReadCellEvent();
}

void TXLSReaderModel::StoreFormula(const TXLSReadFormula& AFormula) {
  TXLSReadFormula F = AFormula;
  if (F.CellType == TXLSCellType::xctFloatFormula && !std::isfinite(F.Number)) {
    NotFinite(F.Col, F.Row);
    F.CellType = TXLSCellType::xctErrorFormula; // as StoreFloat
    F.Error = TXwCellError::errNum;
  }
  if (ToEvent(F.Col, F.Row)) {
    TXLSEventCell& cell = FManager.EventCell();
    switch (F.CellType) {
    case TXLSCellType::xctStringFormula:
      cell.SetAsString(F.Text);
      break;
    case TXLSCellType::xctBooleanFormula:
      cell.SetAsBoolean(F.Boolean);
      break;
    case TXLSCellType::xctErrorFormula:
      cell.SetAsError(F.Error);
      break;
    default:
      cell.SetAsFloat(F.Number);
      break;
    }
    FManager.FireReadCellEvent();
    return;
  }
  TXLSCellMMU& cells = Cells();
  TXLSFormulaHelper& h = cells.FormulaHelper();
  h.Clear();
  h.SetCol(F.Col);
  h.SetRow(F.Row);
  h.SetStyle(F.Style);
  switch (F.FormulaType) {
  case TXLSReadFormulaType::rftNormal:
    h.SetFormulaType(TXLSCellFormulaType::xcftNormal);
    break;
  case TXLSReadFormulaType::rftArray:
    h.SetFormulaType(TXLSCellFormulaType::xcftArray);
    h.SetTargetRef(F.TargetArea.Col1, F.TargetArea.Row1, F.TargetArea.Col2, F.TargetArea.Row2);
    h.SetHasApply(true);
    h.SetOptions(static_cast<uint16_t>(h.Options() + F.Options));
    break;
  case TXLSReadFormulaType::rftArrayChild:
    h.SetFormulaType(TXLSCellFormulaType::xcftArrayChild97);
    h.SetParentCol(F.ParentCol);
    h.SetParentRow(F.ParentRow);
    break;
  }
  if (!F.Ptgs.empty()) {
    // The constants follow the tokens in memory; the helper copies both.
    if (!F.ArrayConsts.empty())
      h.AllocPtgsArrayConsts97(F.Ptgs.data(), static_cast<int32_t>(F.Ptgs.size()),
                               static_cast<int32_t>(F.ArrayConsts.size()));
    else
      h.AllocPtgs97(F.Ptgs.data(), static_cast<int32_t>(F.Ptgs.size()));
  }
  switch (F.CellType) {
  case TXLSCellType::xctStringFormula:
    h.SetAsString(F.Text);
    break;
  case TXLSCellType::xctBooleanFormula:
    h.SetAsBoolean(F.Boolean);
    break;
  case TXLSCellType::xctErrorFormula:
    h.SetAsError(F.Error);
    break;
  default:
    h.SetAsFloat(F.Number);
    break;
  }
  cells.StoreFormula();
}

// A file gives a block of ROW records before the cells of those rows. Applied
// at once, each row would get a vector with only its header, and every cell
// after would be inserted before the vectors of the rows below it; applied
// after the cells, each row's cells are appended at the end of its block and
// the header is then set in place. Nothing in between reads a row's header.
void TXLSReaderModel::StoreRow(const TBIFFRow& ARow) {
  (void)Cells(); // a ROW record outside a worksheet fails here, where it stands
  FPendingRows.push_back(ARow);
  if (FPendingRows.size() >= kMaxPendingRows) ApplyPendingRows();
}

void TXLSReaderModel::ApplyPendingRows() {
  if (FPendingRows.empty()) return;
  TXLSCellMMU& cells = Cells();
  for (const TBIFFRow& row : FPendingRows) {
    // [MS-XLS] 2.4.221: the row's format counts only with fGhostDirty.
    TXLSMMURowHeaderRef header = cells.AddRow(row.Row, row.HasFormat() ? row.XF + 1 : 0);
    header.SetHeight(row.Height);
    header.SetOutlineLevel(row.OutlineLevel());
    TXLSRowOptions options;
    if (row.Flags & 0x10) options.include(TXLSRowOption::xroCollapsed);
    if (row.Flags & 0x20) options.include(TXLSRowOption::xroHidden);
    if (row.Flags & 0x40) options.include(TXLSRowOption::xroCustomHeight);
    header.SetOptions(options);
  }
  FPendingRows.clear();
}

void TXLSReaderModel::SetDimension(const TBIFFDimensions& ADims) {
  Cells().SetDimension(MakeCellArea(ADims.FirstCol, static_cast<int32_t>(ADims.FirstRow),
                                    ADims.LastColPlus1 - 1, static_cast<int32_t>(ADims.LastRowPlus1) - 1));
}

void TXLSReaderModel::ReadSettings(TXLSReader& AReader) {
  // The cell table is over (or interrupted): the rows take their headers.
  ApplyPendingRows();
  const uint16_t id = AReader.Header().RecID;
  const std::span<const uint8_t> body = AReader.Body();
  TExternalNames& external = FXLS.FormulaHandler().ExternalNames();
  switch (id) {
  // [MS-XLS] 2.4.271 SUPBOOK, 2.4.105 EXTERNNAME, 2.4.106 EXTERNSHEET,
  // 2.4.355 XCT with its CRN records, 2.4.150 NAME: the names of BIFF8 files.
  case BIFFID_SUPBOOK:
    external.SetSUPBOOK(body);
    return;
  case BIFFID_EXTERNNAME:
  case BIFFID_EXTERNNAME_2:
    external.SetEXTERNNAME(body);
    return;
  case BIFFID_EXTERNSHEET: {
    // More than 1,370 entries do not fit one record: the table goes on in
    // the CONTINUE records that follow ([MS-XLS] 2.4.106; our writer splits
    // it so too), read until they hold every entry the count announces.
    if (body.size() < 2) return external.SetEXTERNSHEET(body);
    const size_t size = 2 + 6 * size_t{GetWord(body, 0)};
    TBytes table(body.begin(), body.end());
    while (table.size() < size && FSettings.ReadNextIf(BIFFID_CONTINUE, FBody))
      table.insert(table.end(), FBody.begin(), FBody.end());
    external.SetEXTERNSHEET(table);
    return;
  }
  case BIFFID_XCT:
    external.SetXCT(AReader.Stream(), body);
    return;
  case BIFFID_NAME:
  case BIFFID_NAME_2: {
    TXwDefinedName* n = nullptr;
    if (AReader.IsBIFF8()) {
      n = ReadNAME(FManager.Workbook().DefinedNames(), body);
    } else {
      // Excel 5 names, whose tokens name sheets by their BOUNDSHEET index:
      // read when the sheet list is complete.
      TBytes formula;
      n = ReadNAME5(FManager.Workbook().DefinedNames(), body, AReader.CodePage(), formula);
      if (!formula.empty()) FPendingNames5.push_back({n, std::move(formula), AReader.Place()});
    }
    if (n->LocalSheetId >= 0) FLocalNames.push_back(n);
    return;
  }
  default:
    break;
  }
  // The handlers may change the record before it is kept.
  FBody.assign(body.begin(), body.end());
  FSettings.Version = AReader.Version();
  const TSettingsRead read = ReadSettingsRecord(FSettings, id, FBody);
  if (read == TSettingsRead::srNotSettings) return;
  if (read == TSettingsRead::srRead) AReader.SetInsertRecord(false);
  if (read == TSettingsRead::srDrop) AReader.DropRecord();
  AReader.SetBody(FBody);
}

} // namespace tallyra
