#pragma once
// TXLSReader: reads one .xls file (a compound document holding a "Workbook"
// or "Book" stream, or a flat BIFF2-4 file) record by record. It walks the
// substreams (the workbook globals, then one per sheet), decodes the cell
// table and the shared strings itself, hands the settings and name records to
// their handlers, and keeps every record that nothing interprets unchanged
// and in file order in the record storage of the substream it came from, so
// that the writer can put it back. The dispatch table (xls/RecordDispatch.h)
// decides each record's fate.
//
// What the records mean is kept by the reader's target: the workbook model
// and the BIFF workbook object. The reader knows them only through
// TXLSReaderTarget, so it can be run (and tested, and fuzzed) on any target.

#include "workbook/CellArea.h"
#include "workbook/CellStore.h"
#include "workbook/SST.h"
#include "workbook/XLSTypes.h"
#include "xls/ReaderCells.h"
#include "xls/ReaderSST.h"
#include "xls/ReaderSettings.h"
#include "xls/RecordStorage.h"
#include "xls/XLSStream.h"

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tallyra {

class TXLSReader;

// How a formula cell stands in the sheet.
enum class TXLSReadFormulaType : uint8_t {
  rftNormal,
  rftArray,     // the anchor of an array formula, with its target area
  rftArrayChild // another cell of an array formula, naming the anchor
};

// One formula cell as the reader hands it over. The spans point into the
// reader's buffers and are valid only during the call.
struct TXLSReadFormula {
  int32_t Col = 0;
  int32_t Row = 0;
  int32_t Style = 0; // the model's format index
  TXLSReadFormulaType FormulaType = TXLSReadFormulaType::rftNormal;
  // The BIFF8 tokens (none for a child), and the array constants that follow
  // them in memory, if any.
  std::span<const uint8_t> Ptgs;
  std::span<const uint8_t> ArrayConsts;
  TXLSCellArea TargetArea; // rftArray
  int32_t ParentCol = -1;  // rftArrayChild
  int32_t ParentRow = -1;
  uint8_t Options = 0; // 1: the array formula is always calculated
  // The cached result: xctFloatFormula, xctStringFormula, xctBooleanFormula
  // or xctErrorFormula, with the field of its kind.
  TXLSCellType CellType = TXLSCellType::xctFloatFormula;
  double Number = 0;
  std::u16string Text;
  bool Boolean = false;
  TXwCellError Error = TXwCellError::errUnknown;
};

// What a read fills.
class TXLSReaderTarget {
public:
  virtual ~TXLSReaderTarget() = default;

  // The start of a read, with the version the file's container gives.
  virtual void BeginRead(TExcelVersion AVersion) = 0;
  // The version changes during a read only on the flat BIFF4 path.
  virtual void SetVersion(TExcelVersion AVersion) = 0;
  // The kept elements of the compound document (nullptr: not kept).
  virtual TExtraObjects* ExtraObjects() { return nullptr; }
  // A defect the read passed over, or a value it changed, reported as a
  // numbered warning (never raised): AText is the message's value.
  virtual void Warning(int32_t /*AErrorNo*/, const std::u16string& /*AText*/) {}
  // Checked before every record: True stops the read.
  virtual bool Aborted() const { return false; }
  virtual bool HasProgress() const { return false; }
  virtual void Progress(int32_t /*APercent*/) {}

  virtual TRecordStorage& GlobalsRecords() = 0;
  // The workbook globals substream ended (its EOF was read): the sheet list
  // is complete.
  virtual void EndGlobals() {}
  // Each BOUNDSHEET entry in file order. One of a worksheet (or macro sheet,
  // AEntry.IsWorksheet()) makes the next worksheet of the model and of the
  // BIFF sheet list; charts and modules have none.
  virtual void AddBoundsheet(const TBoundsheetEntry& AEntry) = 0;
  // The substream of worksheet ASheet begins (ASheet counts worksheets only;
  // ABoundsheet is its BOUNDSHEET entry). AName and AHidden are its entry's;
  // a flat file's one sheet is "Sheet1". Returns the sheet's storage.
  virtual TRecordStorage& BeginSheet(int32_t ASheet, int32_t ABoundsheet, const std::u16string& AName,
                                     uint8_t AHidden) = 0;
  // The storage of worksheet ASheet.
  virtual TRecordStorage& SheetRecords(int32_t ASheet) = 0;
  // Where the whole substream of BOUNDSHEET entry ABoundsheet is kept, from
  // its BOF through its EOF as read: that of a chart sheet, or of a macro
  // sheet once BeginSheet made it the current worksheet. nullptr: its
  // records are passed over.
  virtual TBaseRecordStorage* KeptSubstream(int32_t /*ABoundsheet*/) { return nullptr; }
  // The flat BIFF4 path's one worksheet, "Sheet1".
  virtual void AddFlatSheet() = 0;

  virtual TXwDataSST& SST() = 0;
  virtual TXwFonts& Fonts() = 0;
  // The model's cell formats: a cell's style must be below this.
  virtual int32_t XFCount() const = 0;

  // The cells of the current worksheet; AStyle is the model's format index.
  virtual void StoreBlank(int32_t ACol, int32_t ARow, int32_t AStyle) = 0;
  virtual void StoreFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue) = 0;
  // True when the numbers and texts of a row may come as runs
  // (StoreFloatRun) instead of one StoreFloat or StoreString each; asked once
  // per read.
  virtual bool StoresRuns() const { return false; }
  // Finite numbers and texts (by their shared strings) of one row from
  // consecutive records, their columns rising; as StoreFloat or StoreString
  // for each in turn.
  virtual void StoreFloatRun(int32_t ARow, std::span<const TXLSFloatCell> ACells) {
    for (const TXLSFloatCell& c : ACells)
      if (c.SST >= 0)
        StoreString(c.Col, ARow, c.Style, c.SST);
      else
        StoreFloat(c.Col, ARow, c.Style, c.Value);
  }
  virtual void StoreString(int32_t ACol, int32_t ARow, int32_t AStyle, int32_t AIndex) = 0;
  virtual void StoreText(int32_t ACol, int32_t ARow, int32_t AStyle, const std::u16string& AText) = 0;
  virtual void StoreBoolean(int32_t ACol, int32_t ARow, int32_t AStyle, bool AValue) = 0;
  virtual void StoreError(int32_t ACol, int32_t ARow, int32_t AStyle, TXwCellError AValue) = 0;
  virtual void StoreFormula(const TXLSReadFormula& AFormula) = 0;
  virtual void StoreRow(const TBIFFRow& ARow) = 0;
  virtual void SetDimension(const TBIFFDimensions& ADims) = 0;

  // Every record the dispatch table has a handler read that the reader does
  // not read itself: formats, workbook and sheet settings, names. The
  // reader's Header() and Body() hold it; the handler may change both (the
  // record is kept as it leaves them) and, for a record whose fate is its
  // handler's, clear InsertRecord to drop it (DropRecord drops any record).
  // FILEPASS is handed over too (to report the kind of encryption) before
  // the read stops with "Encrypted workbooks are not supported".
  virtual void ReadSettings(TXLSReader& AReader) = 0;
};

// The records of the cell table that the reader reads without consulting
// the dispatch table; each is dropped there in every version and context.
bool IsCellTableRecord(uint16_t ARecId);

class TXLSReader {
public:
  explicit TXLSReader(TXLSReaderTarget& ATarget);
  ~TXLSReader();
  TXLSReader(const TXLSReader&) = delete;
  TXLSReader& operator=(const TXLSReader&) = delete;

  // Reads AStream (from its current position), or the file AFilename when
  // AStream is nullptr. A malformed file raises Exception; within the record
  // loop the message names the record: "Error on reading record # %d, %.4X
  // Offs: %.8X", a carriage return, then the cause. What was read before stays
  // in the target.
  void LoadFromStream(TStream* AStream, const std::u16string& AFilename = std::u16string());

  // Drawing records are kept unchanged (the drawing units are not part of
  // this reader, so they are kept either way).
  bool SkipMSO() const { return FSkipMSO; }
  void SetSkipMSO(bool AValue) { FSkipMSO = AValue; }

  // ---- For the handlers -------------------------------------------------------
  TExcelVersion Version() const { return FVersion; }
  bool IsBIFF8() const { return FVersion >= TExcelVersion::xvExcel97; }
  // The worksheet being read (counting worksheets only), -1 in the globals.
  int32_t CurrSheet() const { return FCurrSheet; }
  // On the flat BIFF4 path, where records have their BIFF4 layouts.
  bool FlatBIFF4() const { return FFlatBIFF4; }
  // The code page of byte strings: the file's CODEPAGE, else Windows-1252.
  uint16_t CodePage() const { return FCodePage; }
  TBIFFHeader& Header() { return FHeader; }
  // The body of the record being handled, Header().Length bytes.
  std::span<uint8_t> Body() { return std::span<uint8_t>(FBuf).first(FHeader.Length); }
  // Lets a handler replace the body (a longer one is kept as given).
  void SetBody(std::span<const uint8_t> ABody);
  bool InsertRecord() const { return FInsertRecord; }
  void SetInsertRecord(bool AValue) { FInsertRecord = AValue; }
  // The record is not kept, whatever the dispatch table says of it.
  void DropRecord() { FDropRecord = true; }
  TRecordStorage& CurrRecs() { return *FCurrRecs; }
  TXLSStream& Stream() { return *FStream; }
  // The id of the next record, 0 at the end of the stream.
  uint16_t PeekNextId();
  // Reads the next record whole (its CONTINUE records are separate records).
  void ReadNextRecord(TBIFFHeader& AHeader, TBytes& ABody);
  int32_t RecordCount() const { return FRecordCount; }
  // Reports a defect the read passes over (a numbered warning of the
  // target), with the place of the record; the same defect once per read.
  void Warn(const std::string& AWhat);
  // The same for a record read earlier, at APlace (a Place() kept then).
  void Warn(const std::string& AWhat, const std::string& APlace);
  // Where the record being handled stands: its number, id and offset, and
  // the substream.
  std::string Place() const;

private:
  void Reset();
  void ReadBody();
  void Loop();
  void Dispatch();
  void DispatchFlat();
  void ReadFlatBIFF4();
  bool HasSubstream(const TBoundsheetEntry& AEntry) const;
  bool SubstreamsLeft() const;
  void CheckEndOfStream();
  // Raises the exception being handled with the place the read stopped.
  [[noreturn]] void Wrap();

  std::u16string SubstreamName() const;

  // BOF and EOF.
  void ReadBOF();
  void BeginGlobals();
  void BeginSheetSubstream(uint16_t AType);
  void SkipSubstream(TBaseRecordStorage* AKeep, bool AChartSheet = false);
  void KeepString(const TBIFFCellValue& AValue);
  void ReadEOF();
  void ReadBOUNDSHEET();
  // Puts the cell table's marker into the current sheet's storage, once.
  void MarkCellTable();

  // Cells.
  int32_t Style(uint16_t AXF);
  void StoreValue(const TBIFFCellValue& AValue, int32_t AStyle);
  // A number of a NUMBER, RK or MULRK record: it joins the run of its row
  // when runs are on; StoreRun hands the run to the target.
  void StoreNumber(const TBIFFCellValue& AValue);
  void StoreLabel(const TBIFFCell& ACell, const std::u16string& AText);
  void StoreLabelSST(const TBIFFCellValue& AValue);
  void EndRunBefore(const TBIFFCell& ACell);
  void StoreRun();
  static bool IsRunRecord(uint16_t AId);
  void ReadCell();
  struct TContinuedText {
    std::u16string Text;
    std::vector<std::pair<uint16_t, uint16_t>> Runs; // character, font
  };
  void ReadContinues(std::vector<TBytes>& APieces);
  // Into FText, whose storage every text of the read reuses.
  const TContinuedText& ReadText8(size_t AAt, bool ARich);
  void ReadRSTRING();
  void ReadDIMENSIONS();
  void ReadSST();
  void ReadFORMULA();
  void ReadFORMULA34();
  void ReadFormulaResult(const TBIFFFormula& AFormula, TXLSReadFormula& AOut, bool& AStore);
  TContinuedReader ContinuedBody(std::span<const uint8_t> AFirst, const char* AMissing);

  TXLSReaderTarget& FTarget;
  std::unique_ptr<TXLSStream> FStream;
  TExcelVersion FVersion = TExcelVersion::xvExcel97;
  TBIFFHeader FHeader;
  TBytes FBuf;          // the record being handled
  TBytes FPieceBuf;     // a CONTINUE record read for it
  TBytes FStringBuf;    // a STRING record read after a formula
  TContinuedText FText; // the text of a label or rich-text cell being read
  TRecordStorage* FCurrRecs = nullptr;
  std::vector<TBoundsheetEntry> FBoundsheets;
  std::vector<int32_t> FEntrySheet; // per entry: its worksheet, -1 for charts and modules
  int32_t FEntryWorksheets = 0;     // the entries with a worksheet so far
  int32_t FBoundsheetIndex = -1;
  int32_t FCurrSheet = -1;
  int32_t FCellTableSheet = -1; // the sheet whose cell table is marked
  int32_t FRecordCount = 0;
  int32_t FLastProgress = 0;
  uint16_t FCodePage = SYSTEM_CODEPAGE;
  bool FSkipMSO = false;
  bool FInsertRecord = false;
  bool FDropRecord = false;
  bool FFlatBIFF4 = false;
  bool FSeenGlobals = false;
  bool FInSubstream = false; // between a BOF and its EOF
  bool FDone = false;
  TSharedFormulas FSharedFormulas;
  std::set<std::string> FWarned; // the defects reported in this read
  TBytes FLastARRAY;
  uint32_t FBIFFVer = 0;
  // Numbers read but not yet stored: consecutive cells of row FRunRow. They
  // are stored before any other record is handled, before the read stops
  // (abort, end, error) and before progress is reported.
  bool FRunsOn = false;
  int32_t FRunRow = -1;
  std::vector<TXLSFloatCell> FRun;
  int32_t FXFCount = 0; // the target's cell formats when last asked; 0: ask again
};

} // namespace tallyra
