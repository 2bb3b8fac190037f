#pragma once
// Decoders of the BIFF cell-table records: each takes one record body and
// gives its values as typed fields, reading only bytes that are there. A body
// too short for its layout, a count that does not fit its record, or a cell
// outside the sheet raises Exception; none of them looks at the workbook.
//
// Positions are the file's: zero-based row and column, and the file's XF
// index (the model's cell format is that index + 1).

#include "workbook/XLSTypes.h"
#include "xls/BIFFUtils.h"
#include "xls/ByteCursor.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tallyra {

// Records this reader reads that the shared id list does not name.
constexpr uint16_t BIFFID_STRING_2 = 0x0007; // the BIFF2 STRING
constexpr uint16_t BIFFID_RSTRING = 0x00D6;  // a text cell with font runs

// Columns every BIFF version has (A..IV); a cell record naming another is
// broken.
constexpr int32_t BIFF_MAXCOLS = 256;

// rw, col and ixfe: the first six bytes of every cell record ([MS-XLS] 2.5.19).
struct TBIFFCell {
  uint16_t Row = 0;
  uint16_t Col = 0;
  uint16_t XF = 0;
  bool operator==(const TBIFFCell&) const = default;
};

enum class TBIFFValueKind : uint8_t {
  bvBlank,
  bvNumber,
  bvSSTIndex, // a shared string by its index
  bvText,     // a string held by the record itself
  bvBoolean,
  bvError
};

// One decoded cell. Only the field of its kind is meaningful.
struct TBIFFCellValue {
  TBIFFCell Cell;
  TBIFFValueKind Kind = TBIFFValueKind::bvBlank;
  double Number = 0;
  uint32_t SSTIndex = 0;
  std::u16string Text;
  bool Boolean = false;
  uint8_t ErrorCode = 0; // the BIFF error code ([MS-XLS] 2.5.10)
};

// The first six bytes of a cell record; the column must lie in the sheet.
TBIFFCell DecodeCell(std::span<const uint8_t> ABody);
// Raises "Cell column %d outside the sheet" for a column from 256 on.
void CheckCellColumn(int32_t ACol);

// [MS-XLS] 2.4.20 BLANK.
TBIFFCellValue DecodeBLANK(std::span<const uint8_t> ABody);
// [MS-XLS] 2.4.180 NUMBER: an IEEE double at 6.
TBIFFCellValue DecodeNUMBER(std::span<const uint8_t> ABody);
// [MS-XLS] 2.4.220 RK (0x027E, and 0x007E of older files): an RK value at 6.
TBIFFCellValue DecodeRK(std::span<const uint8_t> ABody);
// [MS-XLS] 2.4.149 LABELSST: the shared-string index (u32) at 6.
TBIFFCellValue DecodeLABELSST(std::span<const uint8_t> ABody);
// [MS-XLS] 2.4.24 BOOLERR: value byte at 6, fError at 7.
TBIFFCellValue DecodeBOOLERR(std::span<const uint8_t> ABody);

// Where a LABEL record comes from decides the layout of its string.
enum class TLabelForm : uint8_t {
  lfBIFF8, // cch (u16) at 6, option byte at 8, characters from 9
  // Excel 5 and the "Book" streams other programs write: cch (u16) at 6;
  // a byte 0 or 1 at 8 is an option byte (8- or 16-bit characters from 9),
  // anything else the first of cch 8-bit characters.
  lfBIFF5,
  lfBIFF4 // flat BIFF3/4 files: cch (u16) at 6, 8-bit characters from 8
};
// [MS-XLS] 2.4.148 LABEL. The 8-bit characters after an option byte are the
// low bytes of UTF-16 units, as in every BIFF8 string; byte strings without
// one are decoded from ACodePage.
TBIFFCellValue DecodeLABEL(std::span<const uint8_t> ABody, TLabelForm AForm,
                           uint16_t ACodePage = SYSTEM_CODEPAGE);

// The BIFF2 cell records, whose cell attributes stand in three bytes from 4:
// INTEGER (unsigned 16-bit at 7), NUMBER (double at 7) and LABEL (length
// byte at 7, 8-bit characters from 8 in ACodePage). XF is 0.
TBIFFCellValue DecodeINTEGER_2(std::span<const uint8_t> ABody);
TBIFFCellValue DecodeNUMBER_2(std::span<const uint8_t> ABody);
TBIFFCellValue DecodeLABEL_2(std::span<const uint8_t> ABody, uint16_t ACodePage);

// [MS-XLS] 2.4.175 MULRK / 2.4.174 MULBLANK: rw, colFirst, n entries, colLast.
// The body must hold a whole number of entries (at least one), and every
// column must lie in the sheet. AEach is called with one value per column.
template <class F> void DecodeMULRK(std::span<const uint8_t> ABody, F&& AEach);
template <class F> void DecodeMULBLANK(std::span<const uint8_t> ABody, F&& AEach);
// n of a MULRK or MULBLANK body with entries of AEntrySize bytes, checked.
int32_t MultipleCellCount(std::span<const uint8_t> ABody, int32_t AEntrySize, const char* ARecord);

// [MS-XLS] 2.4.221 ROW.
struct TBIFFRow {
  uint16_t Row = 0;
  uint16_t Height = 0; // miyRw, twips as stored
  uint16_t Flags = 0;  // the grbit word at 12
  uint16_t XF = 0;     // ixfe, the low 12 bits of the word at 14
  bool HasFormat() const { return (Flags & 0x0080) != 0; }
  uint8_t OutlineLevel() const { return static_cast<uint8_t>(Flags & 0x07); }
};
TBIFFRow DecodeROW(std::span<const uint8_t> ABody);

// [MS-XLS] 2.4.90 DIMENSIONS: first row and column, and one past the last.
struct TBIFFDimensions {
  uint32_t FirstRow = 0;
  uint32_t LastRowPlus1 = 0;
  uint16_t FirstCol = 0;
  uint16_t LastColPlus1 = 0;
};
// A 14-byte body is the BIFF8 form (rows 32-bit); a shorter one the Excel 5
// form (rows, columns as words at 0, 2, 4, 6). The form is told by the body
// and not by the stream's name: ChemStation's "Book" streams hold BIFF8 records.
TBIFFDimensions DecodeDIMENSIONS(std::span<const uint8_t> ABody);
// The 14-byte BIFF8 body of ADims (reserved word 0).
std::array<uint8_t, 14> EncodeDIMENSIONS8(const TBIFFDimensions& ADims);

// ---- Formulas ----------------------------------------------------------------

// The kinds of cached formula results ([MS-XLS] 2.5.133 FormulaValue).
enum class TBIFFResultKind : uint8_t {
  brNumber,
  brString, // the text follows in a STRING record
  brBoolean,
  brError,
  brEmptyString // "" with no STRING record
};

// [MS-XLS] 2.4.127 FORMULA.
struct TBIFFFormula {
  TBIFFCell Cell;
  std::array<uint8_t, 8> Result{}; // the cached result as stored
  uint16_t Flags = 0;              // grbit at 14
  std::span<const uint8_t> Tokens; // cce bytes from 22
  std::span<const uint8_t> Extra;  // what follows the tokens up to the record's end

  TBIFFResultKind ResultKind() const;
  double Number() const;                                  // brNumber
  uint8_t ResultByte() const { return Result[2]; }        // brBoolean, brError
  bool IsShared() const { return (Flags & 0x0008) != 0; } // fShrFmla
  // The first token is PtgExp: the cell belongs to a shared or array formula
  // whose anchor is ExpRow/ExpCol.
  bool IsExp() const { return Tokens.size() >= 5 && Tokens[0] == 0x01; }
  uint16_t ExpRow() const { return GetWord(Tokens, 1); }
  uint16_t ExpCol() const { return GetWord(Tokens, 3); }
};
// The tokens and the array constants after them must fit the record.
TBIFFFormula DecodeFORMULA(std::span<const uint8_t> ABody);

// A cell range of 6 bytes: rwFirst, rwLast (u16), colFirst, colLast (u8).
struct TBIFFRefU {
  uint16_t RowFirst = 0;
  uint16_t RowLast = 0;
  uint8_t ColFirst = 0;
  uint8_t ColLast = 0;
  bool Contains(int32_t ACol, int32_t ARow) const {
    return ARow >= RowFirst && ARow <= RowLast && ACol >= ColFirst && ACol <= ColLast;
  }
};

// One SHRFMLA record ([MS-XLS] 2.4.260) of the sheet being read: its range,
// its tokens, and the array constants that may follow them.
struct TSharedFormula {
  TBIFFRefU Ref;
  std::vector<uint8_t> Tokens;
  std::vector<uint8_t> Extra;
};
TSharedFormula DecodeSHRFMLA(std::span<const uint8_t> ABody);

// The shared formulas of the sheet being read, in file order, found by a
// cell of their range: Find gives the first whose range holds the cell, as a
// walk of them all in file order would, but in O(log n). Each column keeps
// its rows in runs that never overlap, each naming the first range (in file
// order) that holds them. While no two ranges of a column overlap (as in
// every file Excel writes) the runs are its ranges; once two do (other
// writers and crafted files), a range added later takes only the rows no
// earlier range holds, found in the column's covered rows, kept as joined
// runs, in time of the runs the range joins.
class TSharedFormulas {
public:
  void Add(TSharedFormula AFormula);
  // The first formula whose range holds the cell; nullptr when none does.
  const TSharedFormula* Find(int32_t ACol, int32_t ARow) const;
  void Clear() {
    FItems.clear();
    FColumns.clear();
  }

private:
  struct TColumn {
    std::map<int32_t, std::pair<int32_t, size_t>> ByRow; // first row -> last row, index
    std::map<int32_t, int32_t> Covered;                  // first row -> last row, once Overlap
    bool Overlap = false;
  };
  std::vector<TSharedFormula> FItems;
  std::vector<TColumn> FColumns;
};

// [MS-XLS] 2.4.4 ARRAY: range, flags, and the formula's tokens (cce at 12,
// tokens from 14) with their array constants.
struct TBIFFArray {
  TBIFFRefU Ref;
  uint8_t Flags = 0; // fAlwaysCalc in bit 0
  std::span<const uint8_t> Tokens;
  std::span<const uint8_t> Extra;
};
TBIFFArray DecodeARRAY(std::span<const uint8_t> ABody);

// ---- Strings that continue ----------------------------------------------------

// A string's characters read in pieces ([MS-XLS] 2.5.293, and the practice of
// every writer): a piece that starts a CONTINUE record begins with a fresh
// option byte whose bit 0 gives that piece's width, which may differ from the
// string's. Widened to 16 bits as soon as one piece is 16-bit.
class TPieceString {
public:
  void Start(int32_t ACount, bool AWide);
  // Appends the whole characters of AData (at most the ones still wanted) in
  // the width AWide; returns the bytes taken.
  size_t Append(std::span<const uint8_t> AData, bool AWide);
  bool Done() const { return static_cast<int32_t>(FText.size()) == FCount; }
  int32_t Remaining() const { return FCount - static_cast<int32_t>(FText.size()); }
  bool Wide() const { return FWide; }
  const std::u16string& Text() const { return FText; }

private:
  std::u16string FText;
  int32_t FCount = 0;
  bool FWide = false;
};

template <class F> void DecodeMULRK(std::span<const uint8_t> ABody, F&& AEach) {
  const int32_t n = MultipleCellCount(ABody, 6, "MULRK");
  TBIFFCellValue v;
  v.Kind = TBIFFValueKind::bvNumber;
  v.Cell.Row = GetWord(ABody, 0);
  const uint16_t first = GetWord(ABody, 2);
  for (int32_t i = 0; i < n; ++i) {
    const size_t at = 4 + 6 * static_cast<size_t>(i);
    v.Cell.Col = static_cast<uint16_t>(first + i);
    v.Cell.XF = GetWord(ABody, at);
    v.Number = RKToDouble(GetLongWord(ABody, at + 2));
    AEach(static_cast<const TBIFFCellValue&>(v));
  }
}

template <class F> void DecodeMULBLANK(std::span<const uint8_t> ABody, F&& AEach) {
  const int32_t n = MultipleCellCount(ABody, 2, "MULBLANK");
  TBIFFCellValue v;
  v.Cell.Row = GetWord(ABody, 0);
  const uint16_t first = GetWord(ABody, 2);
  for (int32_t i = 0; i < n; ++i) {
    v.Cell.Col = static_cast<uint16_t>(first + i);
    v.Cell.XF = GetWord(ABody, 4 + 2 * static_cast<size_t>(i));
    AEach(static_cast<const TBIFFCellValue&>(v));
  }
}

} // namespace tallyra
