#pragma once
// TXwManager, the container of all the data of one workbook: the style sheet,
// the shared strings, the workbook-level data, the worksheets and the links to
// other workbooks, with the file name, the password of an encrypted file, the
// file format, progress reporting and the cell-by-cell read and write events.
// The component creates one per workbook and hands it to the reader, the
// writer and its own worksheet API, which work on its members directly.
//
// The container is whole once its constructor returns, and its members are
// freed in an order where nothing points into data already freed: the
// document properties and the links first, then the worksheets (whose cells,
// columns and lists refer to the style sheet, the shared strings and the class
// factory), the workbook data, the event cell, the shared strings (whose
// formatted texts hold font uses), the style sheet, the graphic manager and
// the file data last. The class factory and the error manager are the
// caller's and must outlive the container.

#include "workbook/CellArea.h"
#include "workbook/ClassFactory.h"
#include "workbook/DataWorkbook.h"
#include "workbook/ErrorManager.h"
#include "workbook/SST.h"
#include "workbook/StyleSheet.h"
#include "workbook/Types.h"
#include "workbook/Worksheet.h"
#include "workbook/XLSTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tallyra {

class TExternalNames;

// What the container takes from the user's locale. A platform service: the
// real one reads the environment's locale data without touching the process
// locale; tests hand in their own.
class TXwSystemLocale {
public:
  virtual ~TXwSystemLocale() = default;
  // The default paper size as a Windows paper code text ("1" letter, "5"
  // legal, "8" A3, "9" A4); false when the locale does not tell.
  virtual bool PaperSizeCode(std::u16string& ACode) const = 0;
  virtual char16_t DecimalSeparator() const = 0;
  virtual char16_t ListSeparator() const = 0;
};

// The user's locale as the environment (LC_ALL, LC_PAPER, LC_NUMERIC, LANG)
// names it, read through a locale object of its own.
class TXwEnvironmentLocale : public TXwSystemLocale {
public:
  bool PaperSizeCode(std::u16string& ACode) const override;
  char16_t DecimalSeparator() const override;
  // ";" where the decimal separator is ",", else ",".
  char16_t ListSeparator() const override;
};

// "1" letter, "5" legal, "8" A3, any other code A4.
TXwPaperSize PaperSizeFromCode(std::u16string_view ACode);

// The one cell record handed to the cell read and write events.
class TXLSEventCell {
public:
  // Target area columns 0..255, rows 0..65535; cleared.
  TXLSEventCell();

  // Col := the target area's first column - 1, Row := its first row, no
  // previous cell, no value.
  void Clear();
  // No value: xctNone, no formula, no format.
  void ClearValues();
  void SetTargetArea(int32_t ASheetIndex, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  void ColDone() { RowDone(); }
  void RowDone() {
    FPrevCol = FCol;
    FPrevRow = FRow;
  }
  void Abort() { FAborted = true; }

  bool Active() const { return FActive && !FAborted; }
  bool Aborted() const { return FAborted; }
  int32_t SheetIndex() const { return FSheetIndex; }
  void SetSheetIndex(int32_t AValue) { FSheetIndex = AValue; }
  const std::u16string& SheetName() const { return FSheetName; }
  void SetSheetName(const std::u16string& AValue) { FSheetName = AValue; }
  int32_t Col() const { return FCol; }
  void SetCol(int32_t AValue) { FCol = AValue; }
  int32_t Row() const { return FRow; }
  void SetRow(int32_t AValue) { FRow = AValue; }
  int32_t PrevCol() const { return FPrevCol; }
  int32_t PrevRow() const { return FPrevRow; }
  // An A1 cell reference into Col and Row. Text that is no cell reference
  // raises "Invalid cell reference "<text>"" and leaves both.
  void SetRef(std::u16string_view AValue);
  const TXLSCellArea& TargetArea() const { return FTargetArea; }
  TXLSCellType CellType() const { return FCellType; }
  bool IsFormula() const { return FIsFormula; }

  // Each value setter sets CellType to its kind, or to its formula kind once
  // a formula text was given.
  bool AsBoolean() const { return FValBoolean; }
  void SetAsBoolean(bool AValue);
  TXwCellError AsError() const { return FValError; }
  void SetAsError(TXwCellError AValue);
  double AsFloat() const { return FValFloat; }
  void SetAsFloat(double AValue);
  const std::u16string& AsString() const { return FValString; }
  void SetAsString(const std::u16string& AValue);
  const std::u16string& AsFormula() const { return FFormula; }
  void SetAsFormula(const std::u16string& AValue);
  // Not owned.
  TXwXF* XF() const { return FXF; }
  void SetXF(TXwXF* AValue) { FXF = AValue; }

private:
  friend class TXwManager;
  void SetValueType(TXLSCellType AValue, TXLSCellType AFormula) {
    FCellType = FIsFormula ? AFormula : AValue;
  }

  int32_t FPrevCol = -1;
  int32_t FPrevRow = -1;
  bool FActive = false;
  bool FAborted = false;
  int32_t FSheetIndex = 0;
  std::u16string FSheetName;
  int32_t FCol = -1;
  int32_t FRow = 0;
  TXLSCellArea FTargetArea;
  TXLSCellType FCellType = TXLSCellType::xctNone;
  bool FIsFormula = false;
  bool FValBoolean = false;
  TXwCellError FValError = TXwCellError::errUnknown;
  double FValFloat = 0;
  std::u16string FValString;
  std::u16string FFormula;
  TXwXF* FXF = nullptr;
};

// Data of the zip-packaged format (parts, relations, document properties);
// on the Excel 97 road only its zip flag is used.
class TXwFileData {
public:
  void Clear() {}
  bool UseAlternateZip() const { return FUseAlternateZip; }
  void SetUseAlternateZip(bool AValue) { FUseAlternateZip = AValue; }

private:
  bool FUseAlternateZip = false;
};

// Pictures and drawings; outside the Excel 97 road of this program.
class TXwGraphicManager {
public:
  explicit TXwGraphicManager(TXLSErrorManager& AErrors) : FErrors(AErrors) {}
  void Clear() {}
  void BeforeWrite() {}
  TXLSErrorManager& Errors() const { return FErrors; }

private:
  TXLSErrorManager& FErrors;
};

// Links to other workbooks; filled only on the zip road.
class TXwDataXLinks final : public TXwPlaceholder {};

// The document properties the zip road writes.
class TXwDocProps {
public:
  bool AutoUpdate() const { return FAutoUpdate; }
  void SetAutoUpdate(bool AValue) { FAutoUpdate = AValue; }
  std::u16string Creator;
  std::u16string LastModifiedBy;
  TDateTime DateCreated = 0;
  TDateTime DateModified = 0;

private:
  bool FAutoUpdate = true;
};

class TXwManager {
public:
  using TStringEvent = std::function<void(TXwManager& ASender, const std::u16string& AText)>;
  using TCellReadWriteEvent = std::function<void(TXLSEventCell& ACell)>;
  using TXLSProgressEvent =
      std::function<void(TXLSProgressType AType, TXLSProgressState AState, double AValue)>;
  using TNotifyEvent = std::function<void(TXwManager& ASender)>;

  // Builds every member. ALocale gives the default paper size and the
  // separators of array texts; nullptr reads the environment's locale.
  TXwManager(TXLSClassFactory& AClassFactory, TXLSErrorManager& AErrors,
             const TXwSystemLocale* ALocale = nullptr);
  ~TXwManager();
  TXwManager(const TXwManager&) = delete;
  TXwManager& operator=(const TXwManager&) = delete;

  // An empty workbook with default settings (the component adds the default
  // worksheets after it); ExtNames97 is dropped.
  void Clear();
  void BeforeRead() { FIsUpdating = true; }
  // The style sheet's and the shared strings' after-read steps, then
  // OnXSSAfterRead.
  void AfterRead();
  // The zip road's: the style sheet and the graphic manager prepare, and the
  // document dates are brought up to date when DocProps.AutoUpdate is set.
  void BeforeWrite();

  void BeginProgress(TXLSProgressType AType, int32_t ACount);
  void WorkProgress(int32_t AValue);
  void EndProgress();

  void FireReadCellEvent();
  // Steps the event cell through the target area row by row and calls
  // OnWriteCell for each cell.
  void FireWriteCellEvent(bool ARowChanged);
  bool CheckDirectWrite();

  // The first table named AName (regardless of case) on any worksheet: its
  // index in ATables, the sheet's table list, and the sheet's index; -1 when
  // none.
  int32_t FindTable(std::u16string_view AName, TXwTables*& ATables, int32_t& ASheetIndex) const;

  TXLSErrorManager& Errors() const { return FErrors; }
  TXLSClassFactory& ClassFactory() const { return FClassFactory; }
  TExcelVersion Version() const { return FVersion; }
  // Also sets the shared strings' Excel 97 mode (versions before Excel 2007).
  void SetVersion(TExcelVersion AValue);
  const std::u16string& Filename() const { return FFilename; }
  void SetFilename(const std::u16string& AValue) { FFilename = AValue; }
  // C:\Data\[Book.xls] for C:\Data\Book.xls; empty without a file name.
  std::u16string FilenameAsXLS() const;
  const std::u16string& Password() const { return FPassword; }
  void SetPassword(const std::u16string& AValue) { FPassword = AValue; }
  const TStringEvent& OnPassword() const { return FPasswordEvent; }
  void SetOnPassword(TStringEvent AValue) { FPasswordEvent = std::move(AValue); }
  bool HasXSS() const { return FHasXSS; }
  void SetHasXSS(bool AValue) { FHasXSS = AValue; }

  TXwFileData& FileData() { return *FFileData; }
  TXwDataStyleSheet& StyleSheet() const { return *FStyleSheet; }
  TXwDataSST& SST() const { return *FSST; }
  TXwDataWorkbook& Workbook() const { return *FWorkbook; }
  TXwDataWorksheets& Worksheets() const { return *FWorksheets; }
  TXwDataXLinks& XLinks() const { return *FXLinks; }
  TXwGraphicManager& GrManager() const { return *FGrManager; }
  TXwDocProps& DocProps() const { return *FDocProps; }
  TXLSEventCell& EventCell() const { return *FEventCell; }

  // The BIFF object's external names while in Excel 97 mode; not owned.
  TExternalNames* ExtNames97() const { return FExtNames97; }
  void SetExtNames97(TExternalNames* AValue) { FExtNames97 = AValue; }
  bool IsUpdating() const { return FIsUpdating; }
  char16_t ColSeparator() const { return FColSeparator; }
  char16_t RowSeparator() const { return FRowSeparator; }
  bool Aborted() const { return FAborted; }
  void SetAborted(bool AValue) { FAborted = AValue; }
  bool LoadedFromFile() const { return FLoadedFromFile; }
  void SetLoadedFromFile(bool AValue) { FLoadedFromFile = AValue; }
  const TCellReadWriteEvent& OnReadCell() const { return FCellReadEvent; }
  void SetOnReadCell(TCellReadWriteEvent AValue) { FCellReadEvent = std::move(AValue); }
  const TCellReadWriteEvent& OnWriteCell() const { return FCellWriteEvent; }
  void SetOnWriteCell(TCellReadWriteEvent AValue) { FCellWriteEvent = std::move(AValue); }
  bool DirectRead() const { return FDirectRead; }
  void SetDirectRead(bool AValue) { FDirectRead = AValue; }
  bool DirectWrite() const { return FDirectWrite; }
  void SetDirectWrite(bool AValue) { FDirectWrite = AValue; }
  // Given to new worksheets whose paper size is psNone.
  TXwPaperSize DefaultPaperSz() const { return FDefaultPaperSz; }
  void SetDefaultPaperSz(TXwPaperSize AValue) { FDefaultPaperSz = AValue; }
  const TXLSProgressEvent& OnProgress() const { return FProgress; }
  void SetOnProgress(TXLSProgressEvent AValue) { FProgress = std::move(AValue); }
  const TNotifyEvent& OnXSSAfterRead() const { return FXSSAfterRead; }
  void SetOnXSSAfterRead(TNotifyEvent AValue) { FXSSAfterRead = std::move(AValue); }
  const std::u16string& StrSERIES() const { return FStrSERIES; }
  void SetStrSERIES(const std::u16string& AValue) { FStrSERIES = AValue; }
  bool UseAlternateZip() const { return FFileData->UseAlternateZip(); }
  void SetUseAlternateZip(bool AValue) { FFileData->SetUseAlternateZip(AValue); }

private:
  TXLSErrorManager& FErrors;
  TXLSClassFactory& FClassFactory;
  TExcelVersion FVersion = TExcelVersion::xvNone;
  std::u16string FFilename;
  std::u16string FPassword;
  TStringEvent FPasswordEvent;
  bool FHasXSS = false;
  TExternalNames* FExtNames97 = nullptr;
  bool FIsUpdating = false;
  char16_t FColSeparator = u',';
  char16_t FRowSeparator = u',';
  bool FAborted = false;
  bool FLoadedFromFile = false;
  TCellReadWriteEvent FCellReadEvent;
  TCellReadWriteEvent FCellWriteEvent;
  bool FDirectRead = false;
  bool FDirectWrite = false;
  TXwPaperSize FDefaultPaperSz = TXwPaperSize::psNone;
  TXLSProgressEvent FProgress;
  TXLSProgressType FProgressType = TXLSProgressType::xptReadFile;
  int32_t FProgressCount = 0;
  TNotifyEvent FXSSAfterRead;
  std::u16string FStrSERIES = u"Series";

  // Owned members, declared so that C++ frees them in the order the header
  // comment gives (last declared, first freed).
  std::unique_ptr<TXwFileData> FFileData;
  std::unique_ptr<TXwGraphicManager> FGrManager;
  std::unique_ptr<TXwDataStyleSheet> FStyleSheet;
  std::unique_ptr<TXwDataSST> FSST;
  std::unique_ptr<TXLSEventCell> FEventCell;
  std::unique_ptr<TXwDataWorkbook> FWorkbook;
  std::unique_ptr<TXwDataWorksheets> FWorksheets;
  std::unique_ptr<TXwDataXLinks> FXLinks;
  std::unique_ptr<TXwDocProps> FDocProps;
};

} // namespace tallyra
