#pragma once
// TXLSWriter: writes a BIFF workbook object and its workbook model as an
// Excel 97 file. It walks the record storages in order and writes each kept
// record unchanged, drops it, or writes a record regenerated from the model
// in its place; at each marker record it writes the whole block the marker
// stands for (the cell formats, the sheet list, the names, the shared
// strings, the cell table...).
//
// The workbook stream is built in memory first and handed to the compound
// document only when it is complete: a write that fails leaves the target
// file or stream untouched.

#include "workbook/Exception.h"
#include "workbook/Types.h"
#include "workbook/XLSTypes.h"
#include "xls/BIFF5.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallyra {

class TXwManager;
class TXwDataWorksheet;
class TXwSheetProtection;
class TXwFont;
class TXwDataStyleSheet;
struct TXwColor;

// The workbook stream being built: whole records appended one after the
// other, positions counted from the start of the stream. The bytes are
// written through a pointer into room made ahead of them in steps of 64 KiB
// (inside the allocation the writer sizes from the cells at the start), so
// an append costs a bounds check and a store.
class TXLSWriteBuffer {
public:
  int32_t Pos() const { return static_cast<int32_t>(FSize); }
  std::span<const uint8_t> Data() const { return {FData.data(), FSize}; }
  // The stream built so far, moved out; the buffer is empty afterwards.
  TBytes TakeData() {
    FData.resize(FSize);
    FSize = 0;
    return std::exchange(FData, {});
  }
  // Room for ABytes in one allocation; its pages are touched only as they
  // are written.
  void Reserve(size_t ABytes) { FData.reserve(ABytes); }

  // Starts a record; its length is set by End.
  void Begin(uint16_t ARecId);
  // Sets the length of the record begun last; a body over 8224 bytes raises.
  void End();
  // Bytes the current record can still take.
  int32_t Free() const { return MAXRECSZ_97 - (Pos() - FBodyStart); }
  // Stream position of the header of the record begun last.
  int32_t HeaderPos() const { return FHeaderPos; }
  // A whole record.
  void Record(uint16_t ARecId, std::span<const uint8_t> ABody);
  void WordRecord(uint16_t ARecId, uint16_t AValue);

  void Byte(uint8_t AValue) { *Room(1) = AValue; }
  void Word(uint16_t AValue) {
    uint8_t* p = Room(2);
    p[0] = static_cast<uint8_t>(AValue);
    p[1] = static_cast<uint8_t>(AValue >> 8);
  }
  void LongWord(uint32_t AValue) {
    uint8_t* p = Room(4);
    for (int i = 0; i < 4; ++i)
      p[i] = static_cast<uint8_t>(AValue >> (8 * i));
  }
  void Double(double AValue);
  void Bytes(std::span<const uint8_t> ABytes) {
    if (!ABytes.empty()) std::memcpy(Room(ABytes.size()), ABytes.data(), ABytes.size());
  }
  void Zeros(size_t ACount) {
    if (ACount > 0) std::memset(Room(ACount), 0, ACount);
  }
  // 16-bit characters.
  void Chars16(std::u16string_view AText);
  // Overwrites bytes already written.
  void PutWord(int32_t AAt, uint16_t AValue);
  void PutLongWord(int32_t AAt, uint32_t AValue);

private:
  // ACount bytes at the end, the size moved past them.
  uint8_t* Room(size_t ACount) {
    if (FData.size() - FSize < ACount) Grow(ACount);
    uint8_t* p = FData.data() + FSize;
    FSize += ACount;
    return p;
  }
  void Grow(size_t ACount);

  TBytes FData; // FSize bytes written, the rest room to write into
  size_t FSize = 0;
  int32_t FHeaderPos = -1;
  int32_t FBodyStart = 0;
};

enum class TBoundsheetType : uint8_t { btSheet, btChart, btVBModule, btExcel4Macro };

// One entry of the BOUNDSHEET list.
struct TBoundsheetData {
  TBoundsheetType BoundsheetType = TBoundsheetType::btSheet;
  int32_t Index = 0;    // among the sheets, or among the chart sheets
  int32_t FilePos = -1; // where the substream's start goes
  std::u16string Name;
  THiddenState Hidden = THiddenState::hsVisible;
};

class TBoundsheetList {
public:
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  void AddSheet(int32_t AIndex, const std::u16string& AName, THiddenState AHidden, TWorksheetType AType);
  void AddChart(int32_t AIndex, const std::u16string& AName, THiddenState AHidden = THiddenState::hsVisible);
  TBoundsheetData& GetItems(int32_t AIndex);
  // The entry that is not a chart sheet and has that Index; nullptr when none.
  TBoundsheetData* GetSheets(int32_t AIndex);
  TBoundsheetData* GetCharts(int32_t AIndex);
  // Position by exact name, -1 when none.
  int32_t Find(std::u16string_view AName) const;
  // The current end of AStream as the substream start of the entry.
  static void WritePos(const TBoundsheetData& AEntry, TXLSWriteBuffer& AStream);

private:
  std::vector<TBoundsheetData> FItems;
};

// Consecutive number cells of one row waiting to be written as RK or MULRK.
struct TRKData {
  struct TEntry {
    uint16_t XF = 0;
    uint32_t RK = 0;
  };
  std::array<TEntry, 256> Cache{};
  int32_t CachePtr = 0;
  int32_t FirstCol = -1;
  int32_t LastCol = -1;
};

// Consecutive blank cells of one row waiting to be written as BLANK or
// MULBLANK.
struct TMulblankData {
  std::array<uint16_t, 256> Cache{};
  int32_t CachePtr = 0;
  int32_t FirstCol = -1;
  int32_t LastCol = -1;
};

// The file XF index of model style index AStyle: 15 (the default cell
// format) for 0, else AStyle - 1.
constexpr uint16_t ModelStyleToFileXF(int32_t AStyle) {
  return AStyle > 0 ? static_cast<uint16_t>(AStyle - 1) : uint16_t{15};
}

// The file FontIndex of the model font at AModelPos (0 for the default font).
uint16_t ModelFontRef(int32_t AModelPos);
// A save refused because the file would be wrong: the message says why and
// names the place (a cell, a record of a sheet, a name). It reaches the caller
// as it is, not behind the number of the globals record being written.
class WriteRefusedException : public Exception {
public:
  using Exception::Exception;
};

// A colour as a palette index: an indexed colour without tint keeps its
// index; any other is its RGB value's nearest palette entry. An automatic
// colour gives AAutomatic.
uint16_t ColorToPaletteIndex(const TXwColor& AColor, const TXwPalette& APalette, uint16_t AAutomatic);

class TXLSWriter : public TBIFFFileWriter {
public:
  explicit TXLSWriter(TBIFF5& AXLS);
  // Writes the whole file to AStream, or to the BIFF object's Filename when
  // AStream is null.
  void WriteToStream(TStream* AStream) override;

  // The workbook stream alone, for tests and for callers that place it
  // themselves.
  TBytes WriteWorkbookStream();

  // Notes what the model makes of each sheet kept as read (an Excel 4 macro
  // sheet, shown as an empty worksheet) as it is now, right after a read: a
  // save that finds it otherwise writes the sheet as read all the same and
  // warns that the changes made to it are not saved. Of every other sheet
  // it notes the protection options the read gave it (ProtectionOptionsRead):
  // a file may give options to a sheet that is not protected, and a save
  // that leaves them out has no cause to warn of options the caller did not
  // set.
  void NoteKeptSheets() override;

private:
  // A setting the caller changed that the file has no place for (ASetting
  // is its name as the caller sets it, "EvenHeader"): the save goes on
  // without it and warns once, after the file is written, naming it and the
  // sheet being written (the workbook when none is). Nothing is noted while
  // a sheet's records are only being compared: then the sheet counts as
  // changed (FSettingNotedInSheet).
  void NoteSettingNotSaved(std::u16string_view ASetting);
  // The document properties, which the file's summary information would
  // hold but this writer does not write (that stream is copied as read):
  // each one set is noted, to be warned of after the write.
  void NoteDocPropsNotSaved();
  // The options of the current sheet's protection that the file leaves out
  // (those of a sheet that is not protected) and that differ from what the
  // sheet had before a caller set any: from what the read gave (noted by
  // NoteKeptSheets), or from a new sheet's. Each is noted, to be warned of
  // after the file is written. Nothing is noted while a kept sheet's records
  // are compared: there the options count as records of the sheet
  // (WriteFEATHDR).
  void NoteProtectionOptionsNotSaved();
  // Notes on ASheet the protection options its model sheet has right after
  // a read; none when they are a new sheet's.
  static void NoteProtectionOptions(TSheet& ASheet, const TXwSheetProtection& AProtection);

  // Globals.
  // The sheets in their order in the file: the worksheets, and before each
  // the chart sheets placed before it (those left over at the end).
  void BuildBoundsheetList();
  // The file's number of a sheet: of worksheet ASheet, or of the kept sheet
  // KKeptSheetBase + k (KMissingSheet when it is not written); any other
  // number (the workbook level, a missing sheet) as it is.
  uint16_t FileSheet(int32_t ASheet) const;
  void WriteGlobals();
  void WriteGlobalsRecord(const TRecordData& ARec);
  void WriteWRITEACCESS();
  void WriteProtection(bool ASheet);
  void WriteWINDOW1();
  // The sheets whose WINDOW2 says they are selected, as written.
  uint16_t SelectedTabCount();
  void WriteTABID(const TRecordData& ARec);
  void WriteBOUNDSHEETs();
  void WriteNames();
  void WriteNAME(const class TXwDefinedName& AName);
  // Which defined names the file gets, and the position of each among its
  // NAME records.
  void NumberNames();
  bool WritesName(const class TXwDefinedName* AName) const;
  // The name indexes of formula tokens going to the file follow the names
  // that the file does not get. Raises, naming the formula by AWhere, when
  // an index must move and the tokens cannot be walked to their end.
  void RenumberNames(std::span<uint8_t> ATokens, const std::function<std::u16string()>& AWhere) const;
  // A record of a sheet, or of a substream kept inside a sheet or the
  // globals, written as it was read but for the name indexes of its formulas.
  void WriteStoredRecord(const TRecordData& ARec);

  // Formats and shared strings.
  void WriteFormats();
  void WriteFONTs();
  void WriteFONT(const TXwFont& AFont);
  void WriteFORMATs();
  void WriteXFs();
  void WriteSTYLEs();
  void WritePALETTE();
  void WriteSST();

  // Sheets.
  void WriteSheet(int32_t AIndex);
  // The substream the model makes of worksheet AIndex; AEntry (its
  // BOUNDSHEET entry) gets its start when given.
  void WriteModelSheet(int32_t AIndex, const TBoundsheetData* AEntry);
  // The records of the model's sheet AIndex that come from the sheet itself
  // (not the workbook's calculation settings), in a buffer of their own.
  TBytes ModelSheetRecords(int32_t AIndex);
  // A sheet kept whole: its BOUNDSHEET entry gets its start, then its
  // records as they were read (but for the name indexes of their formulas,
  // and the stream positions its INDEX holds, which follow its records to
  // where they are written now).
  void WriteKeptSubstream(const TBoundsheetData* AEntry, const TBaseRecordStorage& ARecs);
  void WriteSheetRecord(const TRecordData& ARec);
  void WriteGUTS();
  void WriteDEFAULTROWHEIGHT();
  void WriteWSBOOL(const TRecordData& ARec);
  void WriteDEFCOLWIDTH();
  void WriteDIMENSIONS();
  void WriteSETUP();
  void WriteWINDOW2();
  // Whether the sheet with file tab ATab is the one the window shows.
  bool ShownInTheWindow(int32_t ATab) const { return !FSheetRecordsOnly && ATab == FActiveTab; }
  // The stored SCL (nullptr: the sheet has none) as read, or anew.
  void WriteSCL(const TRecordData* AStored);
  void WritePageBreaks();
  void WriteHeaderFooter();
  // The tab colour ([MS-XLS] SHEETEXT): the stored record AStored as read
  // while it gives the sheet's colour, else one that does; none for a sheet
  // without a colour and without a stored record.
  void WriteSHEETEXT(const TRecordData* AStored);
  // UNCALCED after the sheet's BOF, when the workbook is marked uncalculated
  // and the file read was not.
  void WriteUNCALCED();
  void WriteMargins();
  void WriteCOLINFOs();
  void WriteROWs();
  void WriteCells();
  void WriteRKRun();
  void WriteBlankRun();
  void WriteNumberCell(int32_t ACol, int32_t ARow, uint16_t AXF, double AValue);
  void WriteFormulaCell(int32_t ACol, int32_t ARow, uint16_t AXF);
  // The TABLE records of the sheet's storage, by their first cell: each is
  // written after that cell's FORMULA, not where the storage holds it.
  void GatherTABLEs(const TRecordStorageSheet& ARecs);

  // After the cells.
  void WriteAfterCells();
  void WritePANE();
  void WriteSELECTIONs();
  void WriteMERGEDCELLs();
  void WriteHLINKs();
  // Whether the current sheet's FEATHDR, which carries its protection
  // options, is written.
  bool WritesProtectionOptions() const;
  void WriteFEATHDR();
  // The FEATHDR of the options: which actions stay allowed on the sheet
  // while it is protected.
  static void WriteProtectionOptions(TXLSWriteBuffer& AOut, const TXwSheetProtection& AProtection);

  TXwManager& FManager;
  TBIFF5& FXLS;
  TExcelVersion FVersion = TExcelVersion::xvExcel97;
  int32_t FCurrSheet = 0;
  TXwDataWorksheet* FCurrXwSheet = nullptr;
  // The name of the sheet whose substream is being written (a worksheet, a
  // macro or chart sheet kept as read); none in the globals.
  const std::u16string* FSubstreamSheet = nullptr;
  // Writing the records the model makes of a sheet only to compare them: the
  // workbook's calculation settings, which a sheet's substream carries, are
  // left out.
  bool FSheetRecordsOnly = false;
  // The sheets kept as read whose model was changed since the read: the
  // save writes them as read and warns.
  std::vector<std::u16string> FChangesNotSaved;
  // The settings changed that the file has no place for, as the warning
  // names them ("\"EvenHeader\" of sheet \"Sheet1\""), each once.
  std::vector<std::u16string> FSettingsNotSaved;
  // The document properties set, which the file does not get ("\"Creator\"").
  std::vector<std::u16string> FDocPropsNotSaved;
  // The protection options set on sheets that are not protected, as the
  // warning names them ("\"FormatCells\" of sheet \"Sheet1\"").
  std::vector<std::u16string> FProtectionOptionsNotSaved;
  // A setting without a place in the file met while a sheet's records were
  // taken to compare.
  bool FSettingNotedInSheet = false;
  // Some sheet of the file read holds UNCALCED: its sheets keep theirs as
  // read while the workbook stays marked uncalculated.
  bool FUncalcedRead = false;
  // The storage of the sheet being written holds a SHEETEXT of its own.
  bool FSheetExtStored = false;
  TXLSWriteBuffer FOut;
  TBoundsheetList FBoundsheetList;
  // The place in FBoundsheetList of each worksheet and of each chart sheet
  // (-1 for one not written).
  std::vector<int32_t> FTabOfSheet, FTabOfChart;
  // The active tab WINDOW1 names: the first window's, the first tab when it
  // names none of the tabs written.
  int32_t FActiveTab = 0;
  TRKData FRKData;
  TMulblankData FMulblankData;
  int32_t FCurrRow = -1; // the row of the pending runs
  // By model name: its 1-based position among the NAME records, 0 when it
  // is not written; FNamesRenumbered when any position differs.
  std::vector<uint32_t> FNameNumbers;
  bool FNamesRenumbered = false;
  // The globals get one TABID: a file's own stands beside the default one.
  bool FTABIDWritten = false;
  // The EXTERNSHEET entry of a sheet that is not in the file, in the table
  // WriteNames makes; -1 when the table has none.
  int32_t FMissingSheetEntry = -1;
  int32_t FLastColPlus1 = 0;
  // The current sheet's data tables, by (row, column) of their first cell.
  std::map<std::pair<int32_t, int32_t>, std::vector<const TRecordData*>> FTables;
};

} // namespace tallyra
