#pragma once
// The BIFF reader on a workbook: TXLSReader's target that fills the workbook
// model (TXwManager: cells into each worksheet's cell store, strings into the
// shared strings, formats and settings through the settings handlers) and the
// BIFF workbook object (TBIFF5: the globals and sheet record storages, the
// BIFF sheet list, the external names). One lives for one read; TBIFF5 makes
// it through CreateXLSReader.
//
// In direct-read mode (TXwManager::DirectRead) value cells are not stored:
// each is handed to the manager's read-cell event instead; blank cells and
// rows are stored either way. A number that is not finite (which [MS-XLS]
// does not allow, and the cell store cannot hold) becomes a #NUM! error, with
// a warning that names the cell.

#include "xls/BIFF5.h"
#include "xls/ReaderSettings.h"
#include "xls/XLSReader.h"

#include <memory>

namespace tallyra {

class TXLSCellMMU;
class TXwDataWorksheet;
class TXwManager;

class TXLSReaderModel final : public TBIFFFileReader, private TXLSReaderTarget {
public:
  explicit TXLSReaderModel(TBIFF5& AXLS);

  // Reads AStream, or the workbook object's Filename when AStream is nullptr.
  void LoadFromStream(TStream* AStream) override;

  TXLSReader& Reader() { return FReader; }
  // The state the settings handlers kept during the read.
  const TReaderSettingsContext& Settings() const { return FSettings; }

private:
  void BeginRead(TExcelVersion AVersion) override;
  void SetVersion(TExcelVersion AVersion) override;
  TExtraObjects* ExtraObjects() override;
  void Warning(int32_t AErrorNo, const std::u16string& AText) override;
  bool Aborted() const override;
  bool HasProgress() const override;
  void Progress(int32_t APercent) override;
  TRecordStorage& GlobalsRecords() override;
  void EndGlobals() override;
  void AddBoundsheet(const TBoundsheetEntry& AEntry) override;
  TRecordStorage& BeginSheet(int32_t ASheet, int32_t ABoundsheet, const std::u16string& AName,
                             uint8_t AHidden) override;
  TRecordStorage& SheetRecords(int32_t ASheet) override;
  TBaseRecordStorage* KeptSubstream(int32_t ABoundsheet) override;
  void AddFlatSheet() override;
  TXwDataSST& SST() override;
  TXwFonts& Fonts() override;
  int32_t XFCount() const override;
  void StoreBlank(int32_t ACol, int32_t ARow, int32_t AStyle) override;
  void StoreFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue) override;
  bool StoresRuns() const override;
  void StoreFloatRun(int32_t ARow, std::span<const TXLSFloatCell> ACells) override;
  void StoreString(int32_t ACol, int32_t ARow, int32_t AStyle, int32_t AIndex) override;
  void StoreText(int32_t ACol, int32_t ARow, int32_t AStyle, const std::u16string& AText) override;
  void StoreBoolean(int32_t ACol, int32_t ARow, int32_t AStyle, bool AValue) override;
  void StoreError(int32_t ACol, int32_t ARow, int32_t AStyle, TXwCellError AValue) override;
  void StoreFormula(const TXLSReadFormula& AFormula) override;
  void StoreRow(const TBIFFRow& ARow) override;
  void SetDimension(const TBIFFDimensions& ADims) override;
  void ReadSettings(TXLSReader& AReader) override;

  // The worksheet whose cells are read; raises outside a worksheet.
  TXLSCellMMU& Cells() const;
  // True when the cell goes to the read-cell event (set up for it).
  bool ToEvent(int32_t ACol, int32_t ARow);
  // Warns that the number of the cell was not finite.
  void NotFinite(int32_t ACol, int32_t ARow);
  // The settings the handlers kept, into the workbook object.
  void AfterRead();
  // The ROW records kept back until the cells of their rows are stored.
  void ApplyPendingRows();
  static constexpr size_t kMaxPendingRows = 4096;

  TBIFF5& FXLS;
  TXwManager& FManager;
  TReaderSettingsContext FSettings;
  TXLSReader FReader;
  TXwDataWorksheet* FCurrXwSheet = nullptr;
  TBytes FBody;                       // a settings record handed to its handler
  std::vector<TBIFFRow> FPendingRows; // of FCurrXwSheet
  // Excel 5 names whose definitions wait for the sheet list (the end of the
  // workbook globals): the name, its formula's Excel 5 tokens, and where its
  // NAME record stood.
  struct TPendingName5 {
    TXwDefinedName* Name;
    TBytes Formula;
    std::string Place;
  };
  std::vector<TPendingName5> FPendingNames5;
  // The names local to a sheet, whose sheet is a number of the file until
  // the sheet list is complete (the end of the workbook globals).
  std::vector<TXwDefinedName*> FLocalNames;
  // The sheets of an Excel 97 file that the model does not hold are kept
  // whole: per BOUNDSHEET entry, its chart sheet in the workbook object's
  // list, -1 for any other entry.
  std::vector<int32_t> FChartOfEntry;
  int32_t FCurrSheet = -1; // the BIFF sheet of FCurrXwSheet
};

} // namespace tallyra
