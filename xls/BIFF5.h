#pragma once
// The Excel 97 side of a workbook: everything the BIFF reader and writer need
// beyond the workbook model. It holds the file version and the largest record
// body that follows from it, the globals record storage with its default
// records, the BIFF sheet list with one record storage per sheet, the formula
// handler with the external and internal names, the raw STYLE records, the
// FILESHARING record, the elements of the last read compound document and the
// macro project. LoadFromStream runs the reader over it and WriteToStream the
// writer.

#include "workbook/Stream.h"
#include "workbook/XLSTypes.h"
#include "xls/BIFFUtils.h"
#include "xls/Names.h"
#include "xls/RecordStorage.h"
#include "xls/SheetCharts.h"
#include "xls/Sheets.h"
#include "xls/XLSStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

class TXwManager;
class TXwFonts;
class TBIFF5;

// The largest record bodies of BIFF5 and BIFF8.
constexpr int32_t MAXRECSZ_40 = 2080;

// The STYLE record bodies met by the reader, each its own copy, in file order.
class TStyles {
public:
  // Copies the body at P: 4 bytes for a built-in style (high byte of the
  // first word 16 or more), else 4 bytes and the name (character count at 2,
  // width flag at 4). A body shorter than that raises.
  void Add(std::span<const uint8_t> P);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  std::span<const uint8_t> Items(int32_t AIndex) const;
  void Clear() { FItems.clear(); }

private:
  std::vector<TBytes> FItems;
};

// The macro project of a workbook: the "_VBA_PROJECT_CUR" storage of the last
// document read, copied whole into every document written.
class TXLSVBAProject : public TXLSVBA {
public:
  bool HasData() const override { return FProject != nullptr; }
  void ReadFromStorage(const TCompoundEntry& root) override;
  void WriteToStorage(TCompoundEntry& storage) override;
  void Clear() { FProject.reset(); }

private:
  std::unique_ptr<TCompoundFile> FProject;
};

// The picture store of the drawing group reads and writes records of its
// own; until it is built the workbook object holds this empty stand-in,
// which is cleared with it.
class TMSOPictures {
public:
  void Clear() {}
  bool HasData() const { return false; }
  std::vector<int32_t> BlipIds() const { return {}; }
};

// What runs a read or a write over a TBIFF5. The BIFF8 reader and writer are
// their own units; the workbook object makes one through its factory for each
// read or write and frees it afterwards.
class TBIFFFileReader {
public:
  virtual ~TBIFFFileReader() = default;
  // Reads AStream, or the workbook object's Filename when AStream is null.
  virtual void LoadFromStream(TStream* AStream) = 0;
};

class TBIFFFileWriter {
public:
  virtual ~TBIFFFileWriter() = default;
  // Writes AStream, or the workbook object's Filename when AStream is null.
  virtual void WriteToStream(TStream* AStream) = 0;
  // Notes, right after a read, what this writer would make of each sheet
  // kept as read, so that its save can tell a change made to one since. The
  // note is taken by the same kind of writer as the save that compares with
  // it. A writer that keeps no sheets as read notes nothing.
  virtual void NoteKeptSheets() {}
};

using TBIFFReaderFactory = std::function<std::unique_ptr<TBIFFFileReader>(TBIFF5& AXLS)>;
using TBIFFWriterFactory = std::function<std::unique_ptr<TBIFFFileWriter>(TBIFF5& AXLS)>;

// The reader and writer a new workbook object uses. Defined by the BIFF8
// reader and writer units.
std::unique_ptr<TBIFFFileReader> CreateXLSReader(TBIFF5& AXLS);
std::unique_ptr<TBIFFFileWriter> CreateXLSWriter(TBIFF5& AXLS);

class TBIFF5 {
public:
  using TNotifyEvent = std::function<void(TBIFF5& ASender)>;
  using TIntegerEvent = std::function<void(TBIFF5& ASender, int32_t AValue)>;
  // Asked for the password of an enciphered file.
  using TPasswordEvent = std::function<void(TBIFF5& ASender, std::u16string& APassword)>;
  // A function the formula evaluator does not know: its name and arguments;
  // true when the handler gave a result.
  using TFunctionEvent = std::function<bool(std::u16string_view AName, std::span<const TFormulaValue> AArgs,
                                            TFormulaValue& AResult)>;

  // A workbook object with one empty worksheet, the default globals records
  // and version Excel 97. The workbook's palette is reset to the default
  // colour table.
  explicit TBIFF5(TXwManager& AManager);
  ~TBIFF5();
  TBIFF5(const TBIFF5&) = delete;
  TBIFF5& operator=(const TBIFF5&) = delete;

  TXwManager& Manager() const { return *FManager; }
  const std::u16string& Filename() const { return FFilename; }
  void SetFilename(const std::u16string& AValue) { FFilename = AValue; }
  TExcelVersion Version() const { return FVersion; }
  // Also sets MaxBuffSize: 2080 below Excel 97, 8224 from it on.
  void SetVersion(TExcelVersion AValue);
  TExcelVersion OrigVersion() const { return FOrigVersion; }
  TSheets& Sheets() const { return *FSheets; }
  TSheet& GetSheet(int32_t AIndex) const { return FSheets->GetSheet(AIndex); }
  TXwFonts& Fonts() const { return *FFonts; }
  int32_t MaxBuffSize() const { return FMaxBuffsize; }
  TFormulaHandler& FormulaHandler() const { return *FFormulaHandler; }
  TInternalNames& InternalNames() const { return FFormulaHandler->InternalNames(); }
  TStyles& Styles() const { return *FStyles; }
  TRecordStorageGlobals& Records() const { return *FRecords; }
  TExtraObjects& ExtraObjects() const { return *FExtraObjects; }
  TXLSVBAProject* VBA() const { return FVBA.get(); }
  TMSOPictures& MSOPictures() const { return *FMSOPictures; }
  TSheetCharts& SheetCharts() const { return *FSheetCharts; }
  // The sheets a written file holds: the worksheets and the chart sheets
  // whose substreams were read.
  int32_t TabCount() const;

  bool IsMac() const { return FIsMac; }
  void SetIsMac(bool AValue) { FIsMac = AValue; }
  bool WriteDefaultData() const { return FWriteDefaultData; }
  void SetWriteDefaultData(bool AValue) { FWriteDefaultData = AValue; }
  int32_t DefaultCountryIndex() const { return FDefaultCountryIndex; }
  void SetDefaultCountryIndex(int32_t AValue) { FDefaultCountryIndex = AValue; }
  int32_t WinIniCountry() const { return FWinIniCountry; }
  void SetWinIniCountry(int32_t AValue) { FWinIniCountry = AValue; }
  bool ShowFormulas() const { return FShowFormulas; }
  void SetShowFormulas(bool AValue) { FShowFormulas = AValue; }
  bool PreserveMacros() const { return FPreserveMacros; }
  void SetPreserveMacros(bool AValue) { FPreserveMacros = AValue; }
  // When not empty, written files are enciphered with it.
  const std::u16string& Password() const { return FPassword; }
  void SetPassword(const std::u16string& AValue) { FPassword = AValue; }
  TXwPaperSize DefaultPaperSize() const { return FDefaultPaperSize; }
  void SetDefaultPaperSize(TXwPaperSize AValue) { FDefaultPaperSize = AValue; }
  // The reader keeps drawing records raw instead of decoding them.
  bool SkipDrawing() const { return FSkipDrawing; }
  void SetSkipDrawing(bool AValue) { FSkipDrawing = AValue; }
  bool SaveFormulasAs2007() const { return FSaveFormulasAs2007; }
  void SetSaveFormulasAs2007(bool AValue) { FSaveFormulasAs2007 = AValue; }
  // The macro project is read and kept only while this is set.
  bool ReadMacros() const { return FVBA != nullptr; }
  void SetReadMacros(bool AValue);

  const TNotifyEvent& OnAfterLoad() const { return FAfterLoad; }
  void SetOnAfterLoad(TNotifyEvent AEvent) { FAfterLoad = std::move(AEvent); }
  // Told 0 before and 100 after a write (the reader reports its own progress).
  const TIntegerEvent& OnProgress() const { return FProgressEvent; }
  void SetOnProgress(TIntegerEvent AEvent) { FProgressEvent = std::move(AEvent); }
  const TFunctionEvent& OnFunction() const { return FFunctionEvent; }
  void SetOnFunction(TFunctionEvent AEvent) { FFunctionEvent = std::move(AEvent); }
  const TPasswordEvent& OnPassword() const { return FPasswordEvent; }
  void SetOnPassword(TPasswordEvent AEvent) { FPasswordEvent = std::move(AEvent); }

  // What a read or a write runs; CreateXLSReader and CreateXLSWriter unless
  // set otherwise.
  void SetReaderFactory(TBIFFReaderFactory AFactory) { FReaderFactory = std::move(AFactory); }
  void SetWriterFactory(TBIFFWriterFactory AFactory) { FWriterFactory = std::move(AFactory); }

  // ---- Properties kept in the globals records
  std::u16string UserName() const { return FRecords->WRITEACCESS(); }
  void SetUserName(std::u16string_view AValue) { FRecords->SetWRITEACCESS(AValue); }
  bool BookProtected() const { return FRecords->WINDOWPROTECT(); }
  void SetBookProtected(bool AValue) { FRecords->SetWINDOWPROTECT(AValue); }
  bool Backup() const { return FRecords->BACKUP(); }
  void SetBackup(bool AValue) { FRecords->SetBACKUP(AValue); }
  bool RefreshAll() const { return FRecords->REFRESHALL(); }
  void SetRefreshAll(bool AValue) { FRecords->SetREFRESHALL(AValue); }
  uint16_t Codepage() const { return FRecords->CODEPAGE(); }
  // 0 stores 1252.
  void SetCodepage(uint16_t AValue);
  // The FILESHARING body says the file should be opened read-only.
  bool RecomendReadOnly() const;
  void SetRecomendReadOnly(bool AValue);
  static std::u16string ComponentVersion() { return u"5.20.39"; }

  // The texts a boolean cell reads as: one pair for the whole program,
  // "TRUE" and "FALSE" again whenever a workbook object is created.
  static const std::u16string& StrTRUE();
  static const std::u16string& StrFALSE();
  static void SetStrTRUE(std::u16string_view AValue);
  static void SetStrFALSE(std::u16string_view AValue);

  // Entries of the workbook's working palette in the Windows byte order:
  // read 0 to 65, written 8 to 63 (the entries a PALETTE record holds); any
  // other index raises "Palette index out of range".
  uint32_t GetPalette(int32_t AIndex) const;
  void SetPalette(int32_t AIndex, uint32_t AValue);

  // ---- Operations
  // Back to an empty workbook: default globals, one sheet, no names, no
  // styles or FILESHARING; Version, Filename and the events stay.
  void Clear();
  void ClearCells() { FSheets->Clear(); }
  // LoadFromStream(nullptr), then OrigVersion := Version.
  void Read();
  // Reads AStream, or the file Filename when AStream is null. An exception of
  // the reader passes to the caller, leaving what was read so far.
  void LoadFromStream(TStream* AStream);
  // Notes what the model makes of each sheet kept as read (an Excel 4 macro
  // sheet) now, so that a save finds a change made to it since: called by
  // the reader's caller once it has set the model up after the read. The
  // note is taken by a writer of the writer factory, as the save is.
  void NoteKeptSheets();
  void Write() { WriteToStream(nullptr); }
  // Writes AStream, or the file Filename when AStream is null. Excel 2.1 and
  // 3.0 raise "Can not write Excel 2.1/3.0 files" before anything is written.
  void WriteToStream(TStream* AStream);
  void Abort();
  bool Aborted() const { return FAborted; }
  int32_t MaxRowCount() const { return 65535; }
  // The value of external name ANameIndex (1-based) on EXTERNSHEET entry
  // ASheetIndex, for the formula evaluator.
  TFormulaValue GetExternNameValue(int32_t ANameIndex, int32_t ASheetIndex) const;
  void SetFILESHARING(std::span<const uint8_t> ABuf) { FFILESHARING.assign(ABuf.begin(), ABuf.end()); }
  // The stored body; empty when the workbook has no FILESHARING record.
  const TBytes& GetFILESHARING() const { return FFILESHARING; }
  void BeginUpdate() {}
  void EndUpdate() {}

  // Progress counters of a write: records held by all sheet storages, and
  // those written.
  int32_t CellCount() const { return FCellCount; }
  int32_t ProgressCount() const { return FProgressCount; }
  void SetProgressCount(int32_t AValue) { FProgressCount = AValue; }

private:
  void SheetNameLookup(std::u16string_view AName, int32_t& AIndex, int32_t& ACount) const;

  TXwManager* FManager;
  std::u16string FFilename;
  std::unique_ptr<TStream> FTempStream;
  TExcelVersion FVersion = TExcelVersion::xvNone;
  TExcelVersion FOrigVersion = TExcelVersion::xvNone;
  TXwFonts* FFonts = nullptr;
  int32_t FMaxBuffsize = MAXRECSZ_97;
  bool FIsMac = false;
  bool FWriteDefaultData = true;
  int32_t FDefaultCountryIndex = 0;
  int32_t FWinIniCountry = 0;
  bool FShowFormulas = false;
  TNotifyEvent FAfterLoad;
  TIntegerEvent FProgressEvent;
  TFunctionEvent FFunctionEvent;
  TPasswordEvent FPasswordEvent;
  bool FPreserveMacros = true;
  std::u16string FPassword;
  TXwPaperSize FDefaultPaperSize = TXwPaperSize::psNone;
  int32_t FCellCount = 0;
  int32_t FProgressCount = 0;
  TBytes FFILESHARING;
  bool FAborted = false;
  bool FSkipDrawing = false;
  bool FSaveFormulasAs2007 = false;
  TBIFFReaderFactory FReaderFactory = CreateXLSReader;
  TBIFFWriterFactory FWriterFactory = CreateXLSWriter;

  // Declared in the order they are made: the sheet list refers to the formula
  // handler, so it is destroyed first.
  std::unique_ptr<TRecordStorageGlobals> FRecords;
  std::unique_ptr<TExtraObjects> FExtraObjects;
  std::unique_ptr<TFormulaHandler> FFormulaHandler;
  std::unique_ptr<TMSOPictures> FMSOPictures;
  std::unique_ptr<TStyles> FStyles;
  std::unique_ptr<TSheets> FSheets;
  std::unique_ptr<TSheetCharts> FSheetCharts;
  std::unique_ptr<TXLSVBAProject> FVBA;
};

} // namespace tallyra
