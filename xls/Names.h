#pragma once
// Defined names on the BIFF side: the formula handler that holds the external
// references (TExternalNames) and the BIFF-side list of defined names that the
// formula encoder and the drawing and filter objects use (TInternalNames), and
// the reading of NAME records into the workbook model's defined names.

#include "xls/CompoundFile.h"
#include "xls/ExternalNames.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

class TBIFF5;
class TXwDefinedName;
class TXwDefinedNames;

// ---- Built-in names ([MS-XLS] 2.4.150 Lbl) ---------------------------------

// The prefix of a built-in name's text, as Excel compares it: in any case.
inline constexpr std::u16string_view BUILTIN_NAME_PREFIX = u"_xlnm.";
// The built-in codes a NAME record may carry (0x00 to 0x0D).
constexpr uint8_t BUILTIN_NAME_LAST = 0x0D;
constexpr uint8_t BUILTIN_PRINT_AREA = 0x06;
constexpr uint8_t BUILTIN_PRINT_TITLES = 0x07;

// "Consolidate_Area", "Auto_Open", ... "_FilterDatabase"; empty for a code
// past the table.
std::u16string_view BuiltInNameText(uint8_t ACode);
// The code of a built-in name's text, with or without the prefix, in any
// case; -1 for any other text.
int32_t BuiltInNameCode(std::u16string_view AText);

// A NAME record (BIFF8) as a defined name of the workbook model: the name or
// built-in kind, the sheet it is local to (itab - 1), the flags, the function
// group (bits 6 to 11), the formula, and the four texts after it. The formula
// is kept as 0xFF followed by the cce token bytes, or, when data of its
// tokens follow them (the values of an array constant, ...), as a formula
// cell keeps it: 0xFE, the size of those data as a word, the tokens, the
// data. Where their size cannot be told they run to the record's end, and
// texts an older writer put there stay part of them. A built-in code the
// model has no kind for (Auto_Open, Recorder, ...) is kept as the name
// "_xlnm." + its text with the code in Unused97, so the writer puts it back.
// Raises when the body is shorter than its counts say.
TXwDefinedName* ReadNAME(TXwDefinedNames& ANames, std::span<const uint8_t> P);

// A NAME record of an Excel 5 file: the same fields, the name and its texts
// as byte strings in ACodePage. The definition is left empty and AFormula
// receives the formula's Excel 5 tokens: they name sheets by their BOUNDSHEET
// index, and Excel 5 writers may put the NAME records before the BOUNDSHEET
// records, so ReadExcel5Definition reads them once the sheet list is known.
TXwDefinedName* ReadNAME5(TXwDefinedNames& ANames, std::span<const uint8_t> P, uint16_t ACodePage,
                          TBytes& AFormula);
// The definition of an Excel 5 name from the Excel 5 tokens of its formula. A
// formula that is one 3-D cell or area on one sheet of this workbook becomes
// the component's own form of that reference (its sheet through ASheetOfTab,
// from the token's sheet index among the BOUNDSHEET records; 0xFFFF for a
// sheet that is not in the workbook, which the component reads as a deleted
// sheet); any other, or one whose sheet ASheetOfTab does not know (-1),
// leaves the definition empty and returns false, so the name is still there.
bool ReadExcel5Definition(TXwDefinedName& AName, std::span<const uint8_t> AFormula,
                          const std::function<int32_t(int32_t)>& ASheetOfTab);
// A defined name as messages name it: its name, or a built-in name's text
// ("Print_Area").
std::u16string DefinedNameText(const TXwDefinedName& AName);

// ---- BIFF-side defined names -----------------------------------------------

class TInternalNames;

// One defined name: its text, the sheet it is local to (-1 for the whole
// workbook), and its definition as formula tokens. Built-in names carry their
// code and the text "_xlnm." followed by the standard spelling.
class TInternalName {
public:
  explicit TInternalName(TInternalNames& AOwner) : FOwner(&AOwner) {}

  const std::u16string& Name() const { return FName; }
  // Raises "Name is empty" for an empty text, and "There is allready an area
  // named X" when the list holds the name for the same sheet (not while the
  // list is being updated). A text starting with "_xlnm." in any case names a
  // built-in name when the rest is one; any other such text is kept as it is.
  void SetName(std::u16string_view AValue);
  // The built-in code, -1 for an ordinary name.
  int32_t BuiltIn() const { return FBuiltIn; }
  int32_t SheetIndex() const { return FSheetIndex; }
  void SetSheetIndex(int32_t AValue) { FSheetIndex = AValue; }
  bool Hidden() const { return FHidden; }
  void SetHidden(bool AValue) { FHidden = AValue; }

  const TBytes& Definition() const { return FDefinition; }
  // Raises "Name must be set before definition." on a name without text, and
  // "Name definition must be an area" for a print area or print titles whose
  // tokens do not start with an area.
  void SetDefinition(std::span<const uint8_t> APtgs);
  // The definition as one 3-D area or cell on EXTERNSHEET entry AExtSheet.
  void SetArea(int32_t AExtSheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  void SetCell(int32_t AExtSheet, int32_t ACol, int32_t ARow);
  bool IsArea() const;
  bool IsCell() const;
  // Raise "Name is not of requested type." for a name of another kind.
  void GetArea(int32_t& AExtSheet, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2) const;
  void GetCell(int32_t& AExtSheet, int32_t& ACol, int32_t& ARow) const;

private:
  friend class TInternalNames;
  friend class TFormulaHandler;

  TInternalNames* FOwner;
  std::u16string FName;
  int32_t FBuiltIn = -1;
  int32_t FSheetIndex = -1;
  bool FHidden = false;
  TBytes FDefinition;
};

class TInternalNames {
public:
  // Told (index, -1) when the name at index is deleted.
  using TNameDeletedEvent = std::function<void(int32_t AIndex, int32_t ADelta)>;

  TInternalNames() = default;
  TInternalNames(const TInternalNames&) = delete;
  TInternalNames& operator=(const TInternalNames&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TInternalName& Items(int32_t AIndex) const;
  // A new name without text, to be named before it is defined.
  TInternalName& Add();
  TInternalName& Add(std::u16string_view AName, int32_t ASheetIndex = -1);
  void Delete(int32_t AIndex);
  // The first name equal to AName in any case; -1 when none.
  int32_t FindName(std::u16string_view AName) const;
  // Replaces the definition of the built-in name of that code and sheet, or
  // adds one.
  TInternalName& AddBuiltInName(uint8_t ACode, int32_t ASheetIndex);
  int32_t FindBuiltInName(uint8_t ACode, int32_t ASheetIndex) const;
  void DeleteBuiltInName(uint8_t ACode, int32_t ASheetIndex);
  void BeginUpdate() { ++FUpdating; }
  // The last EndUpdate sorts the names by text, then by sheet.
  void EndUpdate();
  bool Updating() const { return FUpdating > 0; }
  void Clear() { FItems.clear(); }

  const TNameDeletedEvent& OnNameDeleted() const { return FOnNameDeleted; }
  void SetOnNameDeleted(TNameDeletedEvent AEvent) { FOnNameDeleted = std::move(AEvent); }

private:
  friend class TInternalName;
  // Another name of that text (in any case) on that sheet.
  bool HasOther(const TInternalName* AName, std::u16string_view AText, int32_t ASheetIndex) const;

  std::vector<std::unique_ptr<TInternalName>> FItems;
  int32_t FUpdating = 0;
  TNameDeletedEvent FOnNameDeleted;
};

// ---- The formula handler ---------------------------------------------------

enum class TSheetDataType : uint8_t { sdtName, sdtCell };

// The formula encoder and decoder are their own unit; the handler hands
// formulas through to the one it is given.
class TXLSFormulaCoder {
public:
  virtual ~TXLSFormulaCoder() = default;
  // Tokens of AFormula into ABuf; returns their length.
  virtual int32_t EncodeFormula(std::u16string_view AFormula, int32_t AReturnClass, TBytes& ABuf) = 0;
  virtual std::u16string DecodeFormula(std::span<const uint8_t> APtgs) = 0;
  // Tokens relative to cell (ACol, ARow), as in shared formulas.
  virtual std::u16string DecodeFormulaRel(std::span<const uint8_t> APtgs, int32_t ACol, int32_t ARow) = 0;
};

class TFormulaHandler {
public:
  // The sheet index of a sheet name (-1 when unknown) and the sheet count.
  using TSheetNameEvent = std::function<void(std::u16string_view AName, int32_t& AIndex, int32_t& ACount)>;
  using TSheetDataEvent = std::function<std::u16string(TSheetDataType AType, int32_t AIndex)>;

  explicit TFormulaHandler(TBIFF5* AOwner);
  TFormulaHandler(const TFormulaHandler&) = delete;
  TFormulaHandler& operator=(const TFormulaHandler&) = delete;

  TBIFF5* Owner() const { return FOwner; }
  TExternalNames& ExternalNames() { return FExternalNames; }
  const TExternalNames& ExternalNames() const { return FExternalNames; }
  TInternalNames& InternalNames() { return FInternalNames; }
  const TInternalNames& InternalNames() const { return FInternalNames; }

  const TSheetNameEvent& OnSheetName() const { return FSheetNameEvent; }
  void SetOnSheetName(TSheetNameEvent AEvent) { FSheetNameEvent = std::move(AEvent); }
  const TSheetDataEvent& OnSheetData() const { return FSheetDataEvent; }
  void SetOnSheetData(TSheetDataEvent AEvent) { FSheetDataEvent = std::move(AEvent); }
  // The encoder and decoder; until one is given, formulas raise "No formula
  // encoder".
  void SetFormulaCoder(std::unique_ptr<TXLSFormulaCoder> ACoder) { FFormulaCoder = std::move(ACoder); }
  bool HasFormulaCoder() const { return FFormulaCoder != nullptr; }

  // ---- The answers the encoder asks for
  // A sheet index for a sheet name: the encoder refers to sheets through
  // ExternalRef, so always -1.
  int32_t SheetIndexOfName(std::u16string_view) const { return -1; }
  // The index of a defined name, -1 when none.
  int32_t NameIndexOfName(std::u16string_view AName) const { return FInternalNames.FindName(AName); }
  // The EXTERNSHEET index of a reference to a sheet of this workbook (no path
  // or file) or of another one; AIsRef chooses a sheet (AName a sheet name)
  // over an external name (ANameIndex gets its 1-based index). False when
  // there is none.
  bool ExternalRef(std::u16string_view APath, std::u16string_view AFile, bool AIsRef,
                   std::u16string_view AName, int32_t& AIndex, int32_t& ANameIndex);

  int32_t EncodeFormula(std::u16string_view AFormula, int32_t AReturnClass, TBytes& ABuf);
  std::u16string DecodeFormula(std::span<const uint8_t> APtgs);
  std::u16string DecodeFormulaRel(std::span<const uint8_t> APtgs, int32_t ACol, int32_t ARow);

  // The text of defined name AIndex (1-based, as PtgName holds it).
  std::u16string GetName(int32_t AIndex) const;
  // The sheet and cell a defined name refers to.
  void GetNameRef(std::u16string_view AName, int32_t& ASheet, int32_t& ACol, int32_t& ARow) const;

  // Defined names on sheet ASheet follow rows and columns inserted at AAt or
  // deleted from AFirst to ALast.
  void InsertRows(int32_t ASheet, int32_t AAt, int32_t ACount);
  void InsertColumns(int32_t ASheet, int32_t AAt, int32_t ACount);
  void DeleteRows(int32_t ASheet, int32_t AFirst, int32_t ALast);
  void DeleteColumns(int32_t ASheet, int32_t AFirst, int32_t ALast);
  void InsertSheet(int32_t ASheet) { FExternalNames.InsertSheet(ASheet); }
  void DeleteSheet(int32_t ASheet) { FExternalNames.DeleteSheet(ASheet); }
  void Clear();

private:
  TXLSFormulaCoder& Coder() const;
  void MoveNames(int32_t ASheet, bool AColumns, const std::function<bool(int32_t&, int32_t&)>& AMove);

  TBIFF5* FOwner;
  TSheetNameEvent FSheetNameEvent;
  TSheetDataEvent FSheetDataEvent;
  std::unique_ptr<TXLSFormulaCoder> FFormulaCoder;
  TExternalNames FExternalNames;
  TInternalNames FInternalNames;
};

} // namespace tallyra
