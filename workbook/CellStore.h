#pragma once
// TXLSCellMMU: the cell store of one worksheet. Rows lie in the blocks and
// run-coded row vectors of CellMMU.h; this layer gives the items a meaning.
//
// An item's code byte: bits 0-4 the cell code, bit 6 (+64) a u16 XF index
// (the style word) comes first, bit 7 an extended item (formula cells). The
// value follows the style word:
//
//   code  cell                                      value bytes
//    1    blank (always stored with a style word)   -
//    2    number, signed 8-bit integer              1
//    3    number, signed 16-bit integer             2
//    4    number, signed 32-bit integer             4
//    5    number, signed 32-bit integer / 100       4
//    6    number, signed 32-bit integer / 10000     4
//    7    number, 32-bit float (read, never written) 4
//    8    number, 64-bit float                      8
//    9    string, 16-bit shared-string index        2
//   10    string, 32-bit shared-string index        4
//   11    boolean, 1 or 0                           1
//   12    error, TXwCellError ordinal               1
//   20-23 formula with a numeric, string, boolean or error result (extended)
//
// Numbers are kept exactly: a compact form (2 to 6) is chosen only when
// reading it back gives the identical double, bit for bit; every other
// finite number is stored as itself (code 8). NaN and infinities are refused.
//
// Use counts. Every stored cell holds one use of its XF (style 0 included),
// every row header one use of its row XF, and every string cell one use of
// its shared string. The store alone takes and releases them: storing takes
// them, replacing or deleting a cell gives the old cell's back, and Clear
// gives back every use the store holds.
//
// A formula cell is one extended item; after its u16 size:
//   flags    1   bits 0-4 TXLSCellFormulaType; bit 6 target area; bit 7 data table
//   style    2   only with code +64
//   result   8 / 2+2n / 1 / 1   Double; u16 n + n UTF-16 units; 1 or 0; error ordinal
//   body size 2  n
//   prefix   1   0xFF tokens; 0 text in UTF-16; 1 text in 8-bit characters
//   body     n, 2n or n
//   target area 12 (Col1 u16, Row1 u32, Col2 u16, Row2 u32), with flag bit 6
//   data table 13 (options, R1 Col u16 Row u32, R2 Col u16 Row u32), with flag bit 7
// The kinds without tokens keep a fixed record behind the prefix 0xFF:
// a data table 0xBA, options, R1, R2 (body size 14); the child kinds 0xB8
// (array), 0xB9 (Excel 97 array), 0xBB (data table), parent Col u16, Row u32
// (body size 7). Token arrays are opaque here ([MS-XLS] 2.5.198 Ptg).

#include "workbook/CellArea.h"
#include "workbook/CellMMU.h"
#include "workbook/CellStoreDebug.h"
#include "workbook/FormatSettings.h"
#include "workbook/FunctionRef.h"
#include "workbook/SST.h"
#include "workbook/StyleSheet.h"
#include "workbook/XLSTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tallyra {

// Cell codes and the two flag bits of a code byte.
enum : int32_t {
  XLS_CELL_BLANK = 1,
  XLS_CELL_INT8 = 2,
  XLS_CELL_INT16 = 3,
  XLS_CELL_INT32 = 4,
  XLS_CELL_INT32_100 = 5,
  XLS_CELL_INT32_10000 = 6,
  XLS_CELL_SINGLE = 7,
  XLS_CELL_DOUBLE = 8,
  XLS_CELL_SST16 = 9,
  XLS_CELL_SST32 = 10,
  XLS_CELL_BOOLEAN = 11,
  XLS_CELL_ERROR = 12,
  XLS_CELL_FORMULA_FLOAT = 20,
  XLS_CELL_FORMULA_STRING = 21,
  XLS_CELL_FORMULA_BOOLEAN = 22,
  XLS_CELL_FORMULA_ERROR = 23,
  XLS_CELL_STYLED = 64,
  XLS_CELL_EXTENDED = 128,
};

enum class TXLSRowOption : uint8_t {
  xroHidden,
  xroCustomHeight,
  xroCollapsed,
  xroThickTop,
  xroThickBottom,
  xroPhonetic
};
using TXLSRowOptions = EnumSet<TXLSRowOption>;

// A row's header as a value. A new row has options none, style 0, outline
// level 0 and no height of its own (Height none): it reads the sheet's
// default row height, also one set later, and is saved at it without the
// custom-height flag. A header read from a file has its word as read.
struct TXLSMMURowHeader {
  TXLSRowOptions Options;
  uint16_t Style = 0;
  uint8_t OutlineLevel = 0;
  std::optional<uint16_t> Height;

  bool operator==(const TXLSMMURowHeader&) const = default;
};

// The 6-byte row header inside a vector (options u8, style u16, outline
// level u8, height u16; CellMMU.h gives the mark of a row without a height
// of its own). Valid until the next change of the store. The style has no
// setter here: a row's XF use is the store's (TXLSCellMMU::AddRow).
class TXLSMMURowHeaderRef {
public:
  TXLSMMURowHeaderRef() = default;
  explicit TXLSMMURowHeaderRef(TMMUPtr AData) : FData(AData) {}

  explicit operator bool() const { return FData != nullptr; }
  TMMUPtr Data() const { return FData; }

  TXLSRowOptions Options() const { return TXLSRowOptions::fromBits(FData[0] & XLS_ROW_OPTION_BITS); }
  // The options; whether the row has a height of its own stays.
  void SetOptions(TXLSRowOptions AValue) {
    FData[0] =
        static_cast<uint8_t>((FData[0] & XLS_ROW_NO_OWN_HEIGHT_BIT) | (AValue.bits() & XLS_ROW_OPTION_BITS));
  }
  uint16_t Style() const { return MMUGetU16(FData + 1); }
  uint8_t OutlineLevel() const { return FData[3]; }
  void SetOutlineLevel(uint8_t AValue) { FData[3] = AValue; }
  // The word as stored; XLS_ROW_DEFAULT_HEIGHT_WORD without a height of its own.
  uint16_t Height() const { return MMUGetU16(FData + 4); }
  // A height of the row's own: the word, as a file or a caller gives it.
  void SetHeight(uint16_t AValue) {
    MMUSetU16(FData + 4, AValue);
    FData[0] = static_cast<uint8_t>(FData[0] & ~XLS_ROW_NO_OWN_HEIGHT_BIT);
  }
  // False when the row follows the sheet's default row height, which the
  // writer then writes into its ROW.
  bool HasOwnHeight() const { return (FData[0] & XLS_ROW_NO_OWN_HEIGHT_BIT) == 0; }
  // The row follows the sheet's default row height again.
  void ClearOwnHeight() {
    MMUSetU16(FData + 4, XLS_ROW_DEFAULT_HEIGHT_WORD);
    FData[0] = static_cast<uint8_t>(FData[0] | XLS_ROW_NO_OWN_HEIGHT_BIT);
  }
  // The height AValue has: its word, or none of its own.
  void SetHeightOf(const TXLSMMURowHeader& AValue) {
    if (AValue.Height)
      SetHeight(*AValue.Height);
    else
      ClearOwnHeight();
  }
  // Options, outline level and height of AValue; the style stays (its use
  // is the store's).
  void SetAllButStyle(const TXLSMMURowHeader& AValue) {
    SetOptions(AValue.Options);
    SetOutlineLevel(AValue.OutlineLevel);
    SetHeightOf(AValue);
  }
  TXLSMMURowHeader Value() const {
    return {Options(), Style(), OutlineLevel(),
            HasOwnHeight() ? std::optional<uint16_t>(Height()) : std::nullopt};
  }

private:
  friend class TXLSCellMMU;
  void Assign(const TXLSMMURowHeader& AValue);

  TMMUPtr FData = nullptr;
};
using PXLSMMURowHeader = TXLSMMURowHeaderRef;

// A found cell: its code byte as stored and the address of its bytes (for a
// formula item the address of its u16 size). Data is none when no cell was
// found. Valid until the next change of the store.
struct TXLSCellItem {
  int32_t XLate = 0;
  TMMUPtr Data = nullptr;
};
using PXLSCellItem = TXLSCellItem*;

enum class TXLSCellFormulaType : uint8_t {
  xcftNormal,
  xcftArray,
  xcftDataTable,
  xcftArrayChild,
  xcftArrayChild97,
  xcftDataTableChild
};

struct TXLSFormulaRef {
  uint16_t Col = 0;
  uint32_t Row = 0;
  bool operator==(const TXLSFormulaRef&) const = default;
};

struct TXLSFormulaArea {
  uint16_t Col1 = 0;
  uint32_t Row1 = 0;
  uint16_t Col2 = 0;
  uint32_t Row2 = 0;
  bool operator==(const TXLSFormulaArea&) const = default;
};

// The staging record of one formula cell between the reader or the
// interface and the cell store.
class TXLSFormulaHelper {
public:
  TXLSFormulaHelper() { Clear(); }
  TXLSFormulaHelper(const TXLSFormulaHelper&) = delete;
  TXLSFormulaHelper& operator=(const TXLSFormulaHelper&) = delete;

  // Frees owned tokens; Col = Row = -1; Style 64 (every user sets it);
  // no text, no tokens (PtgsSize -1); cell type xctNone; kind xcftNormal;
  // no target area, no data table; result 0 and empty; R1.Col = R2.Col =
  // 0xFFFF; Options 0. Parent cell, target area and table options stay.
  void Clear();

  // Owned copies of a token array: as it stands (its prefix included); of
  // Excel 97 tokens behind 0xFF; of tokens and array constants behind 0xFE
  // and the u16 size of the constants.
  void AllocPtgs(const uint8_t* APtgs, int32_t APtgsSize);
  void AllocPtgs97(const uint8_t* APtgs, int32_t APtgsSize);
  void AllocPtgsArrayConsts97(const uint8_t* APtgs, int32_t APtgsSize, int32_t AArrayConstsSize);
  const uint8_t* Ptgs() const { return FPtgs; }
  // Keeps APtgs without copying it (owned tokens are freed first).
  void SetPtgs(const uint8_t* APtgs);
  int32_t PtgsSize() const { return FPtgsSize; }
  void SetPtgsSize(int32_t AValue) { FPtgsSize = AValue; }
  bool IsCompiled() const { return FPtgsSize > 0; }

  // The item size of the staged cell; sets FmlaIs8Bit. Raises "Formula too
  // large" when the item or its body would not fit their 16-bit sizes.
  int32_t AllocSize();

  int32_t Col() const { return FCol; }
  void SetCol(int32_t AValue) { FCol = AValue; }
  int32_t Row() const { return FRow; }
  void SetRow(int32_t AValue) { FRow = AValue; }
  std::u16string Ref() const;
  void SetRef(const std::u16string& AValue);
  int32_t ParentCol() const { return FParentCol; }
  void SetParentCol(int32_t AValue) { FParentCol = AValue; }
  int32_t ParentRow() const { return FParentRow; }
  void SetParentRow(int32_t AValue) { FParentRow = AValue; }
  int32_t Style() const { return FStyle; }
  void SetStyle(int32_t AValue) { FStyle = AValue; }
  const std::u16string& Formula() const { return FFormula; }
  void SetFormula(const std::u16string& AValue) { FFormula = AValue; }
  bool FmlaIs8Bit() const { return FFmlaIs8Bit; }
  TXLSCellType CellType() const { return FCellType; }
  void SetCellType(TXLSCellType AValue) { FCellType = AValue; }
  TXLSCellFormulaType FormulaType() const { return FFormulaType; }
  void SetFormulaType(TXLSCellFormulaType AValue) { FFormulaType = AValue; }

  const TXLSFormulaArea& TargetRef() const { return FTargetRef; }
  void SetTargetRef(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // A1 area text; a non-empty text also sets HasApply, an empty one clears it.
  std::u16string StrTargetRef() const;
  void SetStrTargetRef(const std::u16string& AValue);
  bool HasApply() const { return FHasApply; }
  void SetHasApply(bool AValue) { FHasApply = AValue; }

  // The cached result; each setter also sets the cell type.
  double AsFloat() const { return FResultFloat; }
  void SetAsFloat(double AValue);
  bool AsBoolean() const { return FResultByte != 0; }
  void SetAsBoolean(bool AValue);
  TXwCellError AsError() const { return static_cast<TXwCellError>(FResultByte); }
  // errUnknown (or a value outside the enumeration) raises "Invalid error value".
  void SetAsError(TXwCellError AValue);
  std::u16string AsErrorStr() const { return CellErrorToErrorText(AsError()); }
  void SetAsErrorStr(const std::u16string& AValue) { SetAsError(ErrorTextToCellError(AValue)); }
  const std::u16string& AsString() const { return FStrResult; }
  void SetAsString(const std::u16string& AValue);

  // The input cells of a data table (Col 0xFFFF = none).
  const TXLSFormulaRef& R1() const { return FR1; }
  const TXLSFormulaRef& R2() const { return FR2; }
  void SetR1(int32_t ACol, int32_t ARow);
  void SetR2(int32_t ACol, int32_t ARow);
  std::u16string StrR1() const;
  std::u16string StrR2() const;
  // Also sets IsTABLE.
  void SetStrR1(const std::u16string& AValue);
  void SetStrR2(const std::u16string& AValue);
  bool IsTABLE() const { return FIsTABLE; }
  void SetIsTABLE(bool AValue) { FIsTABLE = AValue; }
  uint16_t Options() const { return FOptions; }
  void SetOptions(uint16_t AValue) { FOptions = AValue; }
  uint8_t TableOptions() const { return FTableOptions; }
  void SetTableOptions(uint8_t AValue) { FTableOptions = AValue; }

private:
  int32_t FCol = -1;
  int32_t FRow = -1;
  int32_t FParentCol = 0;
  int32_t FParentRow = 0;
  int32_t FStyle = 64;
  std::u16string FFormula;
  bool FFmlaIs8Bit = false;
  const uint8_t* FPtgs = nullptr;
  int32_t FPtgsSize = -1;
  std::vector<uint8_t> FOwnedPtgs; // FPtgs points here when the helper owns its tokens
  TXLSCellType FCellType = TXLSCellType::xctNone;
  TXLSCellFormulaType FFormulaType = TXLSCellFormulaType::xcftNormal;
  TXLSFormulaArea FTargetRef;
  bool FHasApply = false;
  double FResultFloat = 0;
  uint8_t FResultByte = 0;
  std::u16string FStrResult;
  TXLSFormulaRef FR1;
  TXLSFormulaRef FR2;
  bool FIsTABLE = false;
  uint16_t FOptions = 0;
  uint8_t FTableOptions = 0;
};

// A detached copy of one cell: its code byte and its bytes as stored (the
// style word included; for a formula its u16 size and the bytes it counts).
// While it lives it holds one use of its format and of its shared string, so
// nothing it refers to is freed under it; Free (or the destructor) gives
// them back. A copy belongs to the workbook of the store it came from and can
// only be stored again in a store of that workbook.
class TXLSCellCopy {
public:
  TXLSCellCopy() = default;
  ~TXLSCellCopy() { Free(); }
  TXLSCellCopy(TXLSCellCopy&& AOther) noexcept { *this = std::move(AOther); }
  TXLSCellCopy& operator=(TXLSCellCopy&& AOther) noexcept;
  TXLSCellCopy(const TXLSCellCopy&) = delete;
  TXLSCellCopy& operator=(const TXLSCellCopy&) = delete;

  // No cell was copied (or the copy was freed).
  bool Empty() const { return !FStyles; }
  // The copy as a found cell, for the store's static readers (CellType,
  // GetStyle, GetFloat, ...); Data is none for an empty copy. Read only.
  TXLSCellItem Item() const;
  void Free();

private:
  friend class TXLSCellMMU;
  int32_t FXLate = 0;
  std::vector<uint8_t> FBytes;
  TXwDataStyleSheet* FStyles = nullptr; // the style sheet and strings it holds uses of
  TXwDataSST* FSST = nullptr;
};

// One cell of a row's run (TXLSCellMMU::StoreFloatRun): a number, or with
// SST set a text, by the index of its shared string (Value unused).
struct TXLSFloatCell {
  int32_t Col = 0;
  int32_t Style = 0;
  double Value = 0;
  int32_t SST = -1;
};

// A cell position.
struct TXLSCellPos {
  int32_t Col = 0;
  int32_t Row = 0;
  bool operator==(const TXLSCellPos&) const = default;
};

// The state of the store's walk.
struct TXLSCellMMUIterate {
  int32_t Col = -1;
  int32_t Row = -1;
  int32_t LastRow = -1;
  TXLSMMURowHeaderRef RowHeader;
  TXLSCellItem Cell;
};

class TXLSCellMMU {
public:
  // ASST and AStyles are the workbook's and must outlive the store's uses:
  // clear the store (or destroy it) before they are cleared or destroyed.
  TXLSCellMMU(int32_t ASheetIndex, TXwDataSST& ASST, TXwDataStyleSheet& AStyles);
  // Frees the memory only: the style sheet and the shared strings may be
  // gone already when a whole workbook is freed. A sheet removed from a
  // workbook that lives on is cleared first.
  ~TXLSCellMMU() = default;
  TXLSCellMMU(const TXLSCellMMU&) = delete;
  TXLSCellMMU& operator=(const TXLSCellMMU&) = delete;

  // Gives back every use the cells and row headers hold, frees all memory
  // and starts again as a new store: one empty block 0, current; the used
  // area -1 in all four fields.
  void Clear();

  int32_t SheetIndex() const { return FSheetIndex; }
  void SetSheetIndex(int32_t AValue) { FSheetIndex = AValue; }
  TXwDataSST& SST() const { return FSST; }
  TXwDataStyleSheet& Styles() const { return FStyles; }

  // --- Storing (what was at the position is replaced, its uses given back) --
  void StoreBlank(int32_t ACol, int32_t ARow, int32_t AStyle, bool AAcceptDefStyle = true);
  void StoreBoolean(int32_t ACol, int32_t ARow, int32_t AStyle, bool AValue);
  void StoreError(int32_t ACol, int32_t ARow, int32_t AStyle, TXwCellError AValue);
  void StoreFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue);
  // The numbers and texts of one row, stored as StoreFloat and StoreString
  // store each in turn (and with their errors). When their columns rise and
  // lie past the row's last cell, as a file's cells come, nothing needs to be
  // found or replaced: they are appended in one step, each format's uses
  // taken at once.
  void StoreFloatRun(int32_t ARow, std::span<const TXLSFloatCell> ACells);
  // By shared-string index: the index is checked against the table.
  void StoreString(int32_t ACol, int32_t ARow, int32_t AStyle, int32_t AValue);
  void StoreString(int32_t ACol, int32_t ARow, int32_t AStyle, std::u16string_view AValue);

  // --- Updating (the worksheet API's setters; AStyle is for a new cell) -----
  void UpdateFloat(int32_t ACol, int32_t ARow, double AValue, int32_t AStyle);
  void UpdateBoolean(int32_t ACol, int32_t ARow, bool AValue, int32_t AStyle);
  void UpdateError(int32_t ACol, int32_t ARow, TXwCellError AValue, int32_t AStyle);
  void UpdateString(int32_t ACol, int32_t ARow, const std::u16string& AValue, int32_t AStyle);

  // --- Reading -------------------------------------------------------------
  bool FindCell(int32_t ACol, int32_t ARow, TXLSCellItem& ACell);
  TXLSCellItem FindCell(int32_t ACol, int32_t ARow);
  bool EmptyCell(int32_t ACol, int32_t ARow);
  // Raises "Invalid XLate code" for a code that is no cell.
  static TXLSCellType CellType(const TXLSCellItem& ACell);
  TXLSCellType CellType(int32_t ACol, int32_t ARow);
  static int32_t GetStyle(const TXLSCellItem& ACell);
  int32_t GetStyle(int32_t ACol, int32_t ARow);
  static bool GetBlank(const TXLSCellItem& ACell);
  bool GetBlank(int32_t ACol, int32_t ARow);
  static bool GetBoolean(const TXLSCellItem& ACell);
  bool GetBoolean(int32_t ACol, int32_t ARow, bool& AValue);
  static TXwCellError GetError(const TXLSCellItem& ACell);
  bool GetError(int32_t ACol, int32_t ARow, TXwCellError& AValue);
  // The number of a number cell, the cached result of a numeric formula, 0 otherwise.
  static double GetFloat(const TXLSCellItem& ACell);
  double GetFloat(int32_t ACol, int32_t ARow);
  // True when any cell is there; AValue is the text of a string cell.
  bool GetString(int32_t ACol, int32_t ARow, std::u16string& AValue);
  std::u16string GetString(const TXLSCellItem& ACell) const;
  // The text and, for a formatted string, its font runs (empty otherwise).
  std::u16string GetString(const TXLSCellItem& ACell, TXwDynFontRunArray& AFontRuns) const;
  // The shared-string index, -1 for other cells.
  static int32_t GetStringSST(const TXLSCellItem& ACell);
  void RenewStringCellsIndex(int32_t) {}
  // AResult := 0; AEmptyCell for no cell, blank, boolean, string and string or
  // boolean formula; numbers give AResult; error cells return their error.
  TXwCellError AsFloat(int32_t ACol, int32_t ARow, double& AResult, bool& AEmptyCell);
  // The cell as text (numbers in the general form, 15 significant digits);
  // False with an empty text for no cell or a blank.
  bool AsString(int32_t ACol, int32_t ARow, std::u16string& AResult);
  bool AsString(int32_t ACol, int32_t ARow, std::u16string& AResult, const TFormatSettings& ASettings);

  // --- Styles and rows ---------------------------------------------------------
  void SetStyle(int32_t ACol, int32_t ARow, int32_t AStyle);
  void SetStyle(int32_t ACol, int32_t ARow, const TXLSCellItem& ACell, int32_t AStyle);
  // None when the row has no vector.
  TXLSMMURowHeaderRef FindRow(int32_t ARow);
  // The row's header back to the defaults with Style AStyle (made when
  // missing); the old row style's use is given back, AStyle's taken.
  TXLSMMURowHeaderRef AddRow(int32_t ARow, int32_t AStyle);
  void SetRowStyle(int32_t ARow, int32_t AStyle) { AddRow(ARow, AStyle); }
  const TXLSMMURowHeader& DefaultRowHdr() const { return FDefaultRowHdr; }

  // --- Deleting one cell ----------------------------------------------------
  // Gives back the cell's uses and removes it. A row left without cells (or
  // without any before) loses its vector and header, and the row style's use,
  // when its header holds nothing of its own (DefaultRowHdr); a header with a
  // height, options, a level or a format of its own stays.
  void DeleteCell(int32_t ACol, int32_t ARow);
  // A styled cell that is not blank becomes a blank with that style.
  void ClearCell(int32_t ACol, int32_t ARow);

  // --- Formula cells ----------------------------------------------------------
  // Made on first use.
  TXLSFormulaHelper& FormulaHelper();
  // Stores the cell staged in FormulaHelper at (Col, Row).
  void StoreFormula();
  // Loads a stored formula item into the helper (Col and Row stay -1).
  void RetriveFormula(const TXLSCellItem& ACell);
  void AddFormula(int32_t ACol, int32_t ARow, const std::u16string& AFormula, double AValue);
  void AddFormula(int32_t ACol, int32_t ARow, int32_t AStyle, const std::u16string& AFormula, double AValue);
  // APtgs carries its prefix; the item gets a copy.
  void AddFormula(int32_t ACol, int32_t ARow, int32_t AStyle, std::span<const uint8_t> APtgs, double AValue);
  void AddFormula97(int32_t ACol, int32_t ARow, std::span<const uint8_t> APtgs, int32_t AStyle);
  void AddFormulaVal(const TXLSCellItem& ACell, int32_t ACol, int32_t ARow, double AValue);
  void AddFormulaVal(const TXLSCellItem& ACell, int32_t ACol, int32_t ARow, bool AValue);
  void AddFormulaVal(const TXLSCellItem& ACell, int32_t ACol, int32_t ARow, TXwCellError AValue);
  void AddFormulaVal(const TXLSCellItem& ACell, int32_t ACol, int32_t ARow, const std::u16string& AValue);
  void AddFormulaVal(int32_t ACol, int32_t ARow, double AValue);
  void AddFormulaVal(int32_t ACol, int32_t ARow, bool AValue);
  void AddFormulaVal(int32_t ACol, int32_t ARow, TXwCellError AValue);
  void AddFormulaVal(int32_t ACol, int32_t ARow, const std::u16string& AValue);
  // A text literal would otherwise convert to bool.
  void AddFormulaVal(int32_t ACol, int32_t ARow, const char16_t* AValue) = delete;
  void SetFormulaPtgs(int32_t ACol, int32_t ARow, const TXLSCellItem& ACell, std::span<const uint8_t> APtgs);
  static bool IsFormula(const TXLSCellItem& ACell);
  bool IsFormula(int32_t ACol, int32_t ARow);
  static bool IsFormulaCompiled(const TXLSCellItem& ACell);
  bool IsFormulaCompiled(int32_t ACol, int32_t ARow);
  static TXLSCellFormulaType FormulaType(const TXLSCellItem& ACell);
  static std::u16string GetFormula(const TXLSCellItem& ACell);
  std::u16string GetFormula(int32_t ACol, int32_t ARow);
  // The body size and its bytes (beginning with the token array's own prefix).
  static int32_t GetFormulaPtgs(const TXLSCellItem& ACell, const uint8_t*& APtgs);
  static std::optional<TXLSFormulaArea> GetFormulaTargetArea(const TXLSCellItem& ACell);
  static double GetFormulaValFloat(const TXLSCellItem& ACell);
  static std::u16string GetFormulaValString(const TXLSCellItem& ACell);
  static bool GetFormulaValBoolean(const TXLSCellItem& ACell);
  static TXwCellError GetFormulaValError(const TXLSCellItem& ACell);
  bool GetFormulaValFloat(int32_t ACol, int32_t ARow, double& AValue);
  bool GetFormulaValString(int32_t ACol, int32_t ARow, std::u16string& AValue);
  bool GetFormulaValBoolean(int32_t ACol, int32_t ARow, bool& AValue);
  bool GetFormulaValError(int32_t ACol, int32_t ARow, TXwCellError& AValue);

  // --- The walk: row by row, within a row by column; one walk at a time --------
  void BeginIterate(int32_t ARow);
  bool IterateNext();
  void BeginIterateRow(int32_t ARow = -1);
  bool IterateNextRow();
  void BeginIterateCol() { FIterate.Col = -1; }
  bool IterateNextCol();
  PXLSCellItem IterCell() { return &FIterate.Cell; }
  int32_t IterCellCol() const { return FIterate.Col; }
  int32_t IterCellRow() const { return FIterate.Row; }
  TXLSMMURowHeaderRef IterRow() const { return FIterate.RowHeader; }
  TXLSCellType IterCellType() const { return CellType(FIterate.Cell); }
  TXLSCellFormulaType IterFormulaType() const { return FormulaType(FIterate.Cell); }
  int32_t IterGetStyleIndex() const { return GetStyle(FIterate.Cell); }
  bool IterGetBoolean() const { return GetBoolean(FIterate.Cell); }
  TXwCellError IterGetError() const { return GetError(FIterate.Cell); }
  // Codes 2 to 8; another raises "Invalid float XLate".
  double IterGetFloat() const;
  // Codes 9 and 10; another raises "Invalid string XLate".
  int32_t IterGetStringIndex() const;
  void IterGetFormula() { RetriveFormula(FIterate.Cell); }
  int32_t IterGetFormulaPtgs(const uint8_t*& APtgs) const { return GetFormulaPtgs(FIterate.Cell, APtgs); }
  std::u16string IterRefStr() const;
  const TXLSCellMMUIterate& Iterate() const { return FIterate; }

  // --- The used area ------------------------------------------------------------
  void CalcDimensions();
  const TXLSCellArea& Dimension() const { return FDimension; }
  void SetDimension(const TXLSCellArea& AValue) { FDimension = AValue; }
  bool IsEmpty() const { return FDimension.Col1 < 0 || FDimension.Row1 < 0; }

  // --- Rows, columns and cell copies (CellStoreEdit.cpp) ----------------------------
  // Every cell and row header that leaves the store gives its uses back, also
  // those pushed past the last row or column.
  //
  // The rows from ARow down move ACount rows down (rows pushed past the last
  // row are dropped); rows ARow..ARow + ACount - 1 are left without vectors.
  // Nothing unless ARow is a row of the sheet at or above the last stored row
  // and ACount >= 1. Rows move within a block by their offsets alone.
  void InsertRows(int32_t ARow, int32_t ACount);
  // Drops the rows ARow1..ARow2 with their headers; trailing blocks without
  // memory are removed. Nothing unless 0 <= ARow1 <= ARow2 <= 1048575.
  void DeleteRows(int32_t ARow1, int32_t ARow2);
  // DeleteRows, then every row below ARow2 moves up to close the gap.
  void DeleteAndShiftRows(int32_t ARow1, int32_t ARow2);
  // Each row's header back to the default; a row without cells loses its
  // vector.
  void ClearRowHeaders(int32_t ARow1, int32_t ARow2);
  // The headers of ARow1..ARow2 given to the rows from ADestRow on, the
  // source rows read before any is written (so the ranges may overlap): a
  // row whose source has no header gets the default one (or loses its
  // vector when it has no cells). Cells are not copied. ASrcMMU must belong
  // to this store's workbook.
  void CopyRowHeaders(int32_t ARow1, int32_t ARow2, int32_t ADestRow) {
    CopyRowHeaders(*this, ARow1, ARow2, ADestRow);
  }
  void CopyRowHeaders(TXLSCellMMU& ASrcMMU, int32_t ARow1, int32_t ARow2, int32_t ADestRow);
  // The headers of ARow1..ARow2 (none for a row without one) and the same
  // given to the rows from ADestRow on, as CopyRowHeaders does. The styles
  // must be formats of this store's workbook.
  std::vector<std::optional<TXLSMMURowHeader>> RowHeaders(int32_t ARow1, int32_t ARow2);
  void SetRowHeaders(int32_t ADestRow, std::span<const std::optional<TXLSMMURowHeader>> AHeaders);
  // ACount empty columns at ACol in every row; cells pushed past column
  // 16383 are dropped. Nothing unless 0 <= ACol <= 16383 and ACount >= 1.
  void InsertColumns(int32_t ACol, int32_t ACount);
  // The cells of the columns ACol1..ACol2 removed from every row (a row left
  // without cells loses its vector unless its header holds anything of its
  // own, as DeleteCell); DeleteAndShiftColumns also moves the
  // cells right of ACol2 left to start at ACol1. Nothing unless 0 <= ACol1
  // <= ACol2 <= 16383.
  void DeleteColumns(int32_t ACol1, int32_t ACol2);
  void DeleteAndShiftColumns(int32_t ACol1, int32_t ACol2);
  // Row AFirstRow + i takes the cells of row AFrom[i], AFrom being an order
  // of the rows AFirstRow..AFirstRow + AFrom.size() - 1; the row headers stay
  // where they are (a row left without cells keeps a header other than the
  // default). The blocks are written anew once, whatever the count. False
  // (nothing changed) when AFrom is no such order.
  bool PermuteRows(int32_t AFirstRow, std::span<const int32_t> AFrom);
  // The highest row that has a vector (cells or a header); -1 when none.
  int32_t LastRow() const;
  // The cells stored in the rectangle, row by row, left to right. The visit
  // hands each cell over as found; AOnCell must not change the store.
  std::vector<TXLSCellPos> CellsInArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  void
  VisitCellsInArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                   const std::function<void(int32_t ACol, int32_t ARow, const TXLSCellItem& ACell)>& AOnCell);

  // A detached copy of the cell (empty when none is there). A code byte the
  // store does not know raises "Invalid XLate value "<code>"".
  TXLSCellCopy CopyCell(int32_t ACol, int32_t ARow);
  // Stores the copy at the position as StoreBlank and the others store:
  // what was there is replaced and gives its uses back. An empty copy
  // changes nothing.
  void InsertCell(int32_t ACol, int32_t ARow, const TXLSCellCopy& ACell);
  static void FreeCell(TXLSCellCopy& ACell) { ACell.Free(); }
  // The cell moves; nothing happens when the positions are equal or the
  // source holds no cell.
  void MoveCell(int32_t ASrcCol, int32_t ASrcRow, int32_t ADestCol, int32_t ADestRow);
  // The two positions swap what they hold, an empty position included.
  void ExchangeCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);

  // --- Checks -------------------------------------------------------------------
  // The integrity walk over every block (rows numbered from 256 x the block),
  // then every item checked to be a cell this store writes. False when a
  // fault was found; with AList every vector is listed there too.
  bool CheckIntegrity(TXLSMMUWalkList* AList);
  // "walkvectors": the integrity walk of the current block into AList; any
  // other name adds "Unkown debug test: " and the name.
  void DebugTest(const std::u16string& ATest, TXLSMMUWalkList& AList);
  // Every use the cells and row headers hold: AOnXF once per cell and row
  // header, AOnString once per string cell. Walks without disturbing a walk.
  void ForEachUse(const std::function<void(int32_t AXF)>& AOnXF,
                  const std::function<void(int32_t AString)>& AOnString) const;
  int32_t BlockCount() const { return static_cast<int32_t>(FBlocks.size()); }

  // --- The debug record (CellStoreDebug.h) ------------------------------------------
  TXLSCellMMUDebugData& DebugData() { return FDebugData; }
  void SaveDebug(const std::filesystem::path& AFilename) const { FDebugData.Save(AFilename); }
  void LoadDebug(const std::filesystem::path& AFilename) { FDebugData.Load(AFilename); }
  // Adds "[Headers = 12 bytes]" (the bytes before a vector's runs) and starts
  // recording every operation that changes the store.
  void BeginDebug();
  // Lists the memory, every vector of every row (see the three below), adds
  // "Memory used: " and the bytes listed, and stops recording.
  void EndDebug();
  // Lines of that listing, one run of a vector each at its offset AOffs in
  // the vector, AItem the run's first column: an empty run (its byte); a
  // run of fixed-size items (numbers as well as the other fixed-size cells:
  // its header, then each item's bytes at its offset); an extended item (a
  // formula: its header and size, the offset and size of its tokens when it
  // is compiled, and its bytes).
  void DebugAddEmpty(int32_t AOffs, uint8_t ARunByte, int32_t AItem);
  void DebugAddFloat(int32_t AOffs, std::span<const uint8_t> ARun, int32_t AItem);
  void DebugAddFormulaFloat(int32_t AOffs, std::span<const uint8_t> ARun, int32_t AItem);

  // The row's block made current (the block array grows to reach it); True
  // when the row has a vector. Rows outside 0..1048575 raise "Row index out
  // of range". For the reader and tests: changing items through the block
  // manager bypasses the use counts.
  bool SelectBlock(int32_t ARow);
  TXLSMMUBlockManager& BlockManager() { return FBlockManager; }

private:
  struct TStoredValue;
  TXwXFEditor& Editor() const { return FStyles.XFEditor(); }
  bool SelectExisting(int32_t ARow);
  TMMUPtr Alloc(int32_t ACol, int32_t ARow, int32_t ACode, int32_t AStyle, bool& ANewRow);
  void ReleaseCellUses(const TXLSCellItem& ACell);
  void StoreWithUses(int32_t ACol, int32_t ARow, int32_t AStyle, int32_t ASST, TFunctionRef<void()> AWrite);
  void StoreValue(int32_t ACol, int32_t ARow, int32_t AStyle, const TStoredValue& AValue);
  bool AppendsRun(int32_t ARow, std::span<const TXLSFloatCell> ACells);
  bool UseRunStyles(std::span<const TXLSFloatCell> ACells);
  void WriteValue(int32_t ACol, int32_t ARow, int32_t AStyle, const TStoredValue& AValue);
  void UpdateFixed(int32_t ACol, int32_t ARow, const TXLSCellItem& ACell, const TStoredValue& AValue,
                   int32_t AStyle);
  void WriteFormula(TXLSFormulaHelper& AHelper, int32_t ACol, int32_t ARow);
  static void Retrive(const TXLSCellItem& ACell, TXLSFormulaHelper& AHelper);
  void ReStoreFormula(const TXLSCellItem& ACell, int32_t ACol, int32_t ARow,
                      const std::function<void(TXLSFormulaHelper&)>& AChange);
  int32_t StyleOrDefault(int32_t ACol, int32_t ARow, int32_t AStyle);
  void ForEachCell(const std::function<void(const TXLSCellItem&)>& AOnCell) const;
  int64_t DebugListMemory();
  // Structure editing (CellStoreEdit.cpp).
  TXLSMMUBlockManager& AtBlock(size_t ABlock);
  void GrowBlocks(size_t ACount);
  void TrimBlocks();
  // The uses of the cells of columns ACol1..ACol2 of a vector, and with
  // AHeader of its row header.
  void ReleaseVectorUses(const uint8_t* AVector, int32_t ACol1, int32_t ACol2, bool AHeader);
  // Removes the cells of ACol1..ACol2 from the row (AShift: and closes the
  // gap), giving back their uses and, when the row loses its vector, the
  // header's.
  void CutRowItems(int32_t ARowInBlock, int32_t ACol1, int32_t ACol2, bool AShift);

  int32_t FSheetIndex;
  TXwDataSST& FSST;
  TXwDataStyleSheet& FStyles;
  TXLSMMURowHeader FDefaultRowHdr;
  TXLSMMUArena FArena; // room of blocks of a large sheet; outlives FBlocks
  std::vector<TXLSMMUBlock> FBlocks;
  TXLSMMUBlockManager FBlockManager;
  TXLSCellArea FDimension;
  std::unique_ptr<TXLSFormulaHelper> FFormulaHelper;
  // Re-stores of formula cells; leaves the caller's helper alone. Made on
  // first use.
  std::unique_ptr<TXLSFormulaHelper> FScratch;
  TXLSCellMMUIterate FIterate;
  bool FIterRowActive = false;
  std::vector<uint8_t> FFormulaBuf;      // the bytes of the formula item being written
  std::vector<TXLSMMUNewItem> FRunItems; // the items of the run being stored
  std::vector<uint8_t> FRunBytes;
  TXLSCellMMUDebugData FDebugData{*this};
};

} // namespace tallyra
