#pragma once
// The references of a BIFF8 workbook to its own sheets and to other workbooks:
// the SUPBOOK records with the EXTERNNAME records and cached cell values (XCT,
// CRN) that follow each, and the EXTERNSHEET table whose entries (XTI) the
// 3-D tokens and PtgNameX of formulas index ([MS-XLS] 2.4.271 SupBook, 2.4.105
// ExternName, 2.4.353 XCT, 2.4.65 CRN, 2.4.106 ExternSheet).
//
// The records are kept as read, so the writer puts them back byte for byte at
// the globals' external-names marker; the look-ups answer the questions of
// formula encoding, decoding and evaluation.

#include "xls/BIFFUtils.h"
#include "xls/CompoundFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

class TXLSStream;
class TXLSRecordBuilder;

// The SUPBOOK of references within this workbook, and that of add-in functions.
constexpr uint16_t SUPBOOK_INTERNAL = 0x0401;
constexpr uint16_t SUPBOOK_ADDIN = 0x3A01;

// The sheet number of a sheet that is not in the workbook: the one an
// EXTERNSHEET entry gets when its sheet is deleted (and the component's
// references to a deleted sheet), read as #REF!.
constexpr int32_t KMissingSheet = 0xFFFF;

// One EXTERNSHEET entry (XTI).
struct TExtSheet {
  int32_t SupBook = 0;
  uint16_t FirstSheet = 0;
  uint16_t LastSheet = 0;
  bool operator==(const TExtSheet&) const = default;
};
using TExtSheetList = std::vector<TExtSheet>;

// One CRN record: the cached values of columns Col1..Col2 of one row, as
// stored (a type byte before each value).
struct TCRN {
  uint8_t Col1 = 0;
  uint8_t Col2 = 0;
  uint16_t Row = 0;
  TBytes Values;
};
using TCRNList = std::vector<TCRN>;

enum class TExtNameType : uint8_t { entName, entDDE, entOLE };

// One EXTERNNAME record. Names are kept as raw strings: the option byte (0:
// 8-bit, 1: 16-bit characters) and the characters as stored.
class TExtName {
public:
  virtual ~TExtName() = default;
  virtual void WriteRecords(TXLSStream& AStream) const = 0;
  virtual TExtNameType NameType() const = 0;

  uint16_t Options() const { return FOptions; }
  const TBytes& RawName() const { return FName; }
  std::u16string Name() const { return RawStringToText(FName); }

protected:
  friend class TExternalNames;
  // The option word, the four bytes after it and the name as an 8-bit-length
  // string.
  void WriteHead(TXLSRecordBuilder& ABuilder, uint32_t AFour) const;

  uint16_t FOptions = 0;
  TBytes FName;
};

// An ordinary external name: a defined name of another workbook, or an
// add-in function.
class TExtNameName : public TExtName {
public:
  void WriteRecords(TXLSStream& AStream) const override;
  TExtNameType NameType() const override { return TExtNameType::entName; }
  // The name's formula tokens (cb bytes after the name).
  const TBytes& NameDef() const { return FNameDef; }

private:
  friend class TExternalNames;
  uint32_t FReserved = 0; // the sheet index of a sheet-level name and a reserved word
  TBytes FNameDef;
  bool FHasNameDef = true; // the record holds the formula's size word
};

// A DDE link: its cached values, when the record has any, are kept as bytes.
class TExtNameDDE : public TExtName {
public:
  void WriteRecords(TXLSStream& AStream) const override;
  TExtNameType NameType() const override { return TExtNameType::entDDE; }

private:
  friend class TExternalNames;
  uint32_t FReserved = 0;
  TBytes FOPER;
};

class TExtNameOLE : public TExtName {
public:
  void WriteRecords(TXLSStream& AStream) const override;
  TExtNameType NameType() const override { return TExtNameType::entOLE; }
  uint32_t OLE2Id() const { return FOLE2Id; }

private:
  friend class TExternalNames;
  uint32_t FOLE2Id = 0;
  TBytes FOPER;
};

using TExtNameList = std::vector<std::unique_ptr<TExtName>>;

// One sheet of an external workbook: its name (raw string), its cached cells,
// and whether its XCT count was stored negative.
struct TSupBookSheet {
  TBytes Name;
  TCRNList CRN;
  bool NegXCT = false;
};

// One SUPBOOK record with the EXTERNNAME and CRN records that follow it.
class TSupBook {
public:
  int32_t TabCount() const { return FTabCount; }
  uint16_t Encoded() const { return FEncoded; }
  bool IsInternal() const { return FEncoded == SUPBOOK_INTERNAL; }
  // The virtual path as stored: option byte and characters.
  const TBytes& Filename() const { return FFilename; }
  int32_t SheetCount() const { return static_cast<int32_t>(FSheets.size()); }
  const TSupBookSheet& Sheet(int32_t AIndex) const;
  std::u16string SheetName(int32_t AIndex) const { return RawStringToText(Sheet(AIndex).Name); }
  int32_t ExtNameCount() const { return static_cast<int32_t>(FExtNames.size()); }
  const TExtName& ExtName(int32_t AIndex) const;

  // The virtual path as text ([MS-XLS] 2.5.277): drive, UNC and folder codes
  // become "X:\", "\\", "\" and "..\". With ABracketed, the file name of a
  // workbook with sheets is put in "[" "]", and the sheets-less form of a DDE
  // or OLE link ("server|topic") ends with "!".
  std::u16string PathText(bool ABracketed) const;

  // SUPBOOK, then its EXTERNNAME records, then one XCT with its CRN records
  // for each sheet that has cached cells.
  void WriteRecords(TXLSStream& AStream) const;

private:
  friend class TExternalNames;
  int32_t FTabCount = 0;
  uint16_t FEncoded = 0;
  TBytes FFilename;
  std::vector<TSupBookSheet> FSheets;
  TExtNameList FExtNames;
};

class TExternalNames {
public:
  TExternalNames() = default;
  TExternalNames(const TExternalNames&) = delete;
  TExternalNames& operator=(const TExternalNames&) = delete;

  // ---- Reading (BIFF8 record bodies; each raises on a body too short for
  // what it announces).
  void SetSUPBOOK(std::span<const uint8_t> P);
  // Raises "No SUPBOOK for EXTERNNAME" before the first SUPBOOK.
  void SetEXTERNNAME(std::span<const uint8_t> P);
  // The XCT record P, then the CRN records that follow it in AStream (at most
  // as many as it announces; reading stops at the first record that is not a
  // CRN).
  void SetXCT(TXLSStream& AStream, std::span<const uint8_t> P);
  void SetCRN(int32_t ASheet, std::span<const uint8_t> P);
  void SetEXTERNSHEET(std::span<const uint8_t> P);
  // A file numbers the sheets of this workbook by their BOUNDSHEET entries,
  // chart sheets and modules included; the workbook holds worksheets only.
  // ASheetOfEntry gives each entry's worksheet, its kept sheet's number
  // (KKeptSheetBase + k) or -1 when it has none. An entry on one kept sheet
  // names it. Any other entry on this workbook keeps the worksheets of its
  // range, as if the other sheets were deleted (DeleteSheet); one left
  // without any (a module, a number past the sheet list) names a missing
  // sheet, 0xFFFF, as a deleted sheet does. An entry with the workbook level
  // (0xFFFE) or a deleted sheet stays as it is; any other number from 0xF000
  // on is past every sheet list and names a missing sheet.
  void MapFileSheets(std::span<const int32_t> ASheetOfEntry);

  // ---- Writing
  // Every SUPBOOK with what follows it, then EXTERNSHEET when the table is
  // not empty. AFileSheet, when given, turns the sheet numbers of the
  // entries on this workbook (worksheets and kept sheets) into the file's.
  using TFileSheetMap = std::function<uint16_t(uint16_t ASheet)>;
  void WriteRecords(TXLSStream& AStream, const TFileSheetMap& AFileSheet = {}) const;
  bool HasSUPBOOK() const { return !FSupBooks.empty(); }
  bool HasEXTERNSHEET() const { return !FExtSheets.empty(); }
  // When the EXTERNSHEET table is not empty, every internal SUPBOOK's sheet
  // count becomes ACount.
  void UpdateIntSupbooks(int32_t ACount);

  // ---- Look-ups. AIndex is an EXTERNSHEET index.
  // The first sheet of entry AIndex when it refers to this workbook, else -1.
  int32_t IsSelf(int32_t AIndex) const;
  // The first internal entry whose first sheet is at least ASheet and whose
  // last sheet is at most ASheet; -1 when none.
  int32_t FindIndex(int32_t ASheet) const;
  // FindIndex's entry, or a new entry (ASheet, ASheet) on the internal
  // SUPBOOK (appended, with ATabCount sheets, when there is none).
  int32_t AddSelf(int32_t ASheet, int32_t ATabCount);
  // An entry on the workbook APath + AFilename (compared without case) that
  // has an external name AName: the entry and the 1-based name index.
  bool NameIndexByName(std::u16string_view APath, std::u16string_view AFilename, std::u16string_view AName,
                       int32_t& AIndex, int32_t& ANameIndex) const;
  // The entry for the single sheet ASheetName of that workbook.
  bool RefIndexByName(std::u16string_view APath, std::u16string_view AFilename,
                      std::u16string_view ASheetName, int32_t& AIndex) const;
  // RefIndexByName's entry, or a new one: the workbook's SUPBOOK (appended
  // when there is none) gets the sheet when it lacks it.
  int32_t AddRef(std::u16string_view APath, std::u16string_view AFilename, std::u16string_view ASheetName);
  // Formula text of an external reference: "'path[file]sheet'!" for
  // ANameIndex < 0, else the path followed by external name ANameIndex
  // (1-based).
  std::u16string GetAsString(int32_t AIndex, int32_t ANameIndex) const;
  // The cached value of cell (ACol, ARow) of entry AIndex's first sheet.
  TFormulaValue GetValue(int32_t AIndex, int32_t ACol, int32_t ARow) const;
  // The value of external name ANameIndex (1-based) of entry AIndex.
  void GetNameValue(int32_t AIndex, int32_t ANameIndex, TFormulaValue& AValue) const;
  // The entry's sheets; true when they are the same sheet.
  bool Get3dSheets(int32_t AIndex, int32_t& AFirst, int32_t& ALast) const;
  // Entries referring to this workbook follow a sheet inserted or deleted at
  // ASheet.
  void InsertSheet(int32_t ASheet);
  void DeleteSheet(int32_t ASheet);
  void Clear();

  int32_t SupBookCount() const { return static_cast<int32_t>(FSupBooks.size()); }
  const TSupBook& SupBook(int32_t AIndex) const;
  int32_t ExtSheetCount() const { return static_cast<int32_t>(FExtSheets.size()); }
  const TExtSheet& ExtSheet(int32_t AIndex) const;

  // Folder of the workbook file, set after a read.
  const std::u16string& FilePath() const { return FFilePath; }
  void SetFilePath(const std::u16string& AValue) { FFilePath = AValue; }

private:
  const TExtSheet& CheckedEntry(int32_t AIndex) const;
  const TSupBook* SupBookOf(const TExtSheet& AEntry) const;
  int32_t FindSupBook(std::u16string_view APathText) const;

  TExtSheetList FExtSheets;
  std::vector<std::unique_ptr<TSupBook>> FSupBooks;
  std::u16string FFilePath;
};

} // namespace tallyra
