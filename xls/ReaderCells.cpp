/*
 * Decodes the bodies of BIFF cell, row, dimension and formula records into plain value structs,
 * keeps a per-column index that maps cells to the shared formula covering them, and gathers
 * strings whose characters arrive in pieces across records. Each decoder checks the body length
 * and cell column before reading and raises an Exception with a readable message on bad input.
 * Formula-bearing records are split into their token bytes and the trailing data after them.
 * TSharedFormulas expects SHRFMLA records to be added in file order, since the first range added
 * wins any row it shares with a later one.
 */
#include "xls/ReaderCells.h"

#include "xls/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace tallyra {

namespace {

// snprintf cuts the message at 159 characters rather than overflowing the buffer.
std::string Format(const char* AFormat, int32_t AValue) {
  char buf[160];
  std::snprintf(buf, sizeof buf, AFormat, static_cast<int>(AValue));
  return buf;
}

// The first six bytes give row, column and XF through DecodeCell, which raises on a short body or
// an out-of-range column; callers fill in the value fields.
TBIFFCellValue ValueOf(std::span<const uint8_t> ABody, TBIFFValueKind AKind) {
  TBIFFCellValue v;
  v.Cell = DecodeCell(ABody);
  v.Kind = AKind;
  return v;
}

// The three attribute bytes of the BIFF2 records carry no usable XF index.
TBIFFCellValue ValueOf2(std::span<const uint8_t> ABody, TBIFFValueKind AKind) {
  TBIFFCellValue v;
  v.Cell.Row = GetWord(ABody, 0);
  v.Cell.Col = GetWord(ABody, 2);
  CheckCellColumn(v.Cell.Col);
  v.Kind = AKind;
  return v;
}

// A RefU holds its rows as words and its columns as single bytes, six bytes in all.
TBIFFRefU DecodeRefU(std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, 6);
  TBIFFRefU r;
  r.RowFirst = GetWord(ABody, 0);
  r.RowLast = GetWord(ABody, 2);
  r.ColFirst = ABody[4];
  r.ColLast = ABody[5];
  return r;
}

// cce bytes of tokens at ACceAt + 2; the rest of the body are their array
// constants. A cce running past the record is refused.
void SplitTokens(std::span<const uint8_t> ABody, size_t ACceAt, const char* ARecord,
                 std::span<const uint8_t>& ATokens, std::span<const uint8_t>& AExtra) {
  // Example: with cce at 20 in a 30-byte body the tokens start at 22, so a cce of 8 fits exactly
  // and leaves Extra empty, while a cce of 9 raises.
  const size_t cce = GetWord(ABody, ACceAt);
  const size_t at = ACceAt + 2;
  if (cce > ABody.size() - at) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s formula of %u bytes does not fit its record of %u bytes", ARecord,
                  static_cast<unsigned>(cce), static_cast<unsigned>(ABody.size()));
    throw Exception(buf);
  }
  ATokens = ABody.subspan(at, cce);
  AExtra = ABody.subspan(at + cce);
}

} // namespace

void CheckCellColumn(int32_t ACol) {
  if (ACol < 0 || ACol >= BIFF_MAXCOLS) throw Exception(Format("Cell column %d outside the sheet", ACol));
}

TBIFFCell DecodeCell(std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, 6);
  TBIFFCell c;
  c.Row = GetWord(ABody, 0);
  c.Col = GetWord(ABody, 2);
  c.XF = GetWord(ABody, 4);
  CheckCellColumn(c.Col);
  return c;
}

TBIFFCellValue DecodeBLANK(std::span<const uint8_t> ABody) { return ValueOf(ABody, TBIFFValueKind::bvBlank); }

// The value is the IEEE double at byte 6.
TBIFFCellValue DecodeNUMBER(std::span<const uint8_t> ABody) {
  TBIFFCellValue v = ValueOf(ABody, TBIFFValueKind::bvNumber);
  v.Number = GetDouble(ABody, 6);
  return v;
}

// The 32-bit RK value at byte 6 is widened to a double by RKToDouble.
TBIFFCellValue DecodeRK(std::span<const uint8_t> ABody) {
  TBIFFCellValue v = ValueOf(ABody, TBIFFValueKind::bvNumber);
  v.Number = RKToDouble(GetLongWord(ABody, 6));
  return v;
}

// Byte 6 holds a 32-bit index into the shared string table, not the text itself.
TBIFFCellValue DecodeLABELSST(std::span<const uint8_t> ABody) {
  TBIFFCellValue v = ValueOf(ABody, TBIFFValueKind::bvSSTIndex);
  v.SSTIndex = GetLongWord(ABody, 6);
  return v;
}

// Byte 6 is the value and byte 7 the flag; a nonzero flag makes byte 6 an error code instead of a
// boolean.
TBIFFCellValue DecodeBOOLERR(std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, 8);
  const bool isError = ABody[7] != 0;
  TBIFFCellValue v = ValueOf(ABody, isError ? TBIFFValueKind::bvError : TBIFFValueKind::bvBoolean);
  if (isError)
    v.ErrorCode = ABody[6];
  else
    v.Boolean = ABody[6] != 0;
  return v;
}

TBIFFCellValue DecodeLABEL(std::span<const uint8_t> ABody, TLabelForm AForm, uint16_t ACodePage) {
  TBIFFCellValue v = ValueOf(ABody, TBIFFValueKind::bvText);
  // A zero count returns an empty text without reading past the count word.
  const int32_t cch = GetWord(ABody, 6);
  if (cch == 0) return v;
  const auto n = static_cast<size_t>(cch);
  switch (AForm) {
  case TLabelForm::lfBIFF8:
    v.Text = ReadStringWithOption(ABody.subspan(8), cch);
    break;
  case TLabelForm::lfBIFF5: {
    CheckRange(ABody, 8, 1);
    // A leading 0 or 1 is an option byte only when the body holds the
    // characters that byte announces; a byte string starting with such a
    // character is told apart by its length.
    const uint8_t option = ABody[8];
    // Example: for three characters, option 0 needs at least 12 bytes and option 1 at least 15, so
    // an 11-byte body whose first character is 0x01 is read as a three-byte code-page string.
    if ((option == 0 && ABody.size() >= 9 + n) || (option == 1 && ABody.size() >= 9 + 2 * n)) {
      v.Text = ReadStringWithOption(ABody.subspan(8), cch);
    } else {
      CheckRange(ABody, 8, n);
      v.Text = CodePageToUtf16(ABody.subspan(8, n), ACodePage);
    }
    break;
  }
  case TLabelForm::lfBIFF4:
    CheckRange(ABody, 8, n);
    v.Text = CodePageToUtf16(ABody.subspan(8, n), ACodePage);
    break;
  }
  return v;
}

// BIFF2 records keep three attribute bytes after row and column, so the value starts at byte 7.
TBIFFCellValue DecodeINTEGER_2(std::span<const uint8_t> ABody) {
  TBIFFCellValue v = ValueOf2(ABody, TBIFFValueKind::bvNumber);
  v.Number = GetWord(ABody, 7);
  return v;
}

TBIFFCellValue DecodeNUMBER_2(std::span<const uint8_t> ABody) {
  TBIFFCellValue v = ValueOf2(ABody, TBIFFValueKind::bvNumber);
  v.Number = GetDouble(ABody, 7);
  return v;
}

TBIFFCellValue DecodeLABEL_2(std::span<const uint8_t> ABody, uint16_t ACodePage) {
  TBIFFCellValue v = ValueOf2(ABody, TBIFFValueKind::bvText);
  CheckRange(ABody, 7, 1);
  // The length is a single byte, so a BIFF2 label holds at most 255 characters.
  const size_t n = ABody[7];
  CheckRange(ABody, 8, n);
  v.Text = CodePageToUtf16(ABody.subspan(8, n), ACodePage);
  return v;
}

// Six fixed bytes frame the entries: row, first column and the trailing last-column word. Example:
// a 24-byte body with 6-byte entries holds 3 cells, so from first column 10 the columns 10 to 12
// are checked.
int32_t MultipleCellCount(std::span<const uint8_t> ABody, int32_t AEntrySize, const char* ARecord) {
  const auto size = static_cast<int32_t>(ABody.size());
  if (size < 6 + AEntrySize || (size - 6) % AEntrySize != 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s record of %d bytes holds no whole number of cells", ARecord,
                  static_cast<int>(size));
    throw Exception(buf);
  }
  const int32_t n = (size - 6) / AEntrySize;
  CheckCellColumn(GetWord(ABody, 2));
  CheckCellColumn(GetWord(ABody, 2) + n - 1);
  return n;
}

TBIFFRow DecodeROW(std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, 16);
  TBIFFRow r;
  r.Row = GetWord(ABody, 0);
  r.Height = GetWord(ABody, 6);
  r.Flags = GetWord(ABody, 12);
  // Only the low 12 bits of this word are the XF index; the top bits are flags.
  r.XF = GetWord(ABody, 14) & 0x0FFF;
  return r;
}

TBIFFDimensions DecodeDIMENSIONS(std::span<const uint8_t> ABody) {
  TBIFFDimensions d;
  // A body of 14 or more bytes is the BIFF8 form with 32-bit rows; shorter bodies use words
  // throughout. Both last values are one past the used range.
  if (ABody.size() >= 14) {
    d.FirstRow = GetLongWord(ABody, 0);
    d.LastRowPlus1 = GetLongWord(ABody, 4);
    d.FirstCol = GetWord(ABody, 8);
    d.LastColPlus1 = GetWord(ABody, 10);
  } else {
    d.FirstRow = GetWord(ABody, 0);
    d.LastRowPlus1 = GetWord(ABody, 2);
    d.FirstCol = GetWord(ABody, 4);
    d.LastColPlus1 = GetWord(ABody, 6);
  }
  return d;
}

std::array<uint8_t, 14> EncodeDIMENSIONS8(const TBIFFDimensions& ADims) {
  // The last two bytes stay zero as the reserved word of the BIFF8 form.
  std::array<uint8_t, 14> b{};
  PutLongWord(b, 0, ADims.FirstRow);
  PutLongWord(b, 4, ADims.LastRowPlus1);
  PutWord(b, 8, ADims.FirstCol);
  PutWord(b, 10, ADims.LastColPlus1);
  return b;
}

// ---- Formulas ----------------------------------------------------------------

TBIFFResultKind TBIFFFormula::ResultKind() const {
  // [MS-XLS] 2.5.133: bytes 6 and 7 both 0xFF mark a result that is not a
  // number; byte 0 then says which. (A kind byte of 4 or more is read as the
  // number those bytes form.)
  if (Result[0] >= 4 || Result[6] != 0xFF || Result[7] != 0xFF) return TBIFFResultKind::brNumber;
  // Here byte 0 is 0 to 3, so only 3 reaches the default and means an empty string.
  switch (Result[0]) {
  case 0:
    return TBIFFResultKind::brString;
  case 1:
    return TBIFFResultKind::brBoolean;
  case 2:
    return TBIFFResultKind::brError;
  default:
    return TBIFFResultKind::brEmptyString;
  }
}

// Meaningful only when ResultKind is brNumber; otherwise these bytes are not a double.
double TBIFFFormula::Number() const { return GetDouble(Result, 0); }

TBIFFFormula DecodeFORMULA(std::span<const uint8_t> ABody) {
  // Cell (6), result (8), flags (2) and four bytes that are skipped precede the cce word at 20.
  CheckRange(ABody, 0, 22);
  TBIFFFormula f;
  f.Cell = DecodeCell(ABody);
  std::copy_n(ABody.begin() + 6, 8, f.Result.begin());
  f.Flags = GetWord(ABody, 14);
  SplitTokens(ABody, 20, "FORMULA", f.Tokens, f.Extra);
  return f;
}

TSharedFormula DecodeSHRFMLA(std::span<const uint8_t> ABody) {
  TSharedFormula s;
  s.Ref = DecodeRefU(ABody);
  std::span<const uint8_t> tokens, extra;
  SplitTokens(ABody, 8, "SHRFMLA", tokens, extra);
  // The bytes are copied because a shared formula is looked up long after its record body is gone.
  s.Tokens.assign(tokens.begin(), tokens.end());
  s.Extra.assign(extra.begin(), extra.end());
  return s;
}

// Per column, ByRow maps a run's first row to its last row and item index, and its runs never
// overlap. A column stays in the simple form until two ranges intersect; it then keeps Covered,
// the merged rows already held, and a later range only gets the rows still free.
void TSharedFormulas::Add(TSharedFormula AFormula) {
  const size_t index = FItems.size();
  const TBIFFRefU ref = AFormula.Ref;
  FItems.push_back(std::move(AFormula));
  // An empty range still takes its slot in FItems so that item indexes stay in step with the order
  // of adding.
  if (ref.RowFirst > ref.RowLast || ref.ColFirst > ref.ColLast) return; // holds no cell
  if (FColumns.size() <= ref.ColLast) FColumns.resize(size_t{ref.ColLast} + 1);
  const int32_t first = ref.RowFirst, last = ref.RowLast;
  for (size_t c = ref.ColFirst; c <= ref.ColLast; ++c) {
    TColumn& col = FColumns[c];
    if (!col.Overlap) {
      const auto next = col.ByRow.upper_bound(first);
      const bool meetsNext = next != col.ByRow.end() && next->first <= last;
      // Only rows that intersect count here; a range that merely touches a run keeps the column in
      // the simple form.
      const bool meetsPrev = next != col.ByRow.begin() && std::prev(next)->second.first >= first;
      if (!meetsNext && !meetsPrev) {
        col.ByRow.emplace_hint(next, first, std::make_pair(last, index));
        continue;
      }
      col.Overlap = true;
      for (const auto& [row, run] : col.ByRow)
        col.Covered.emplace_hint(col.Covered.end(), row, run.first);
    }
    // The covered runs that meet or touch the range join it; the rows
    // between them are the ones this range is the first to hold.
    auto it = col.Covered.upper_bound(first);
    // Example: with rows 0 to 9 held and rows 5 to 14 added, this steps back to run 0 to 9. The
    // loop then moves free to 10, and ByRow gets 10 to 14 for the new range. Covered becomes 0 to
    // 14, so row 7 still finds the first formula and row 12 the second.
    if (it != col.Covered.begin() && std::prev(it)->second >= first - 1) --it;
    int32_t joinedFirst = first, joinedLast = last;
    int32_t free = first; // the first row of the range not covered before it
    while (it != col.Covered.end() && it->first <= last + 1) {
      // The rows of the gap before this covered run belong to the new range.
      if (it->first > free) col.ByRow.emplace(free, std::make_pair(it->first - 1, index));
      free = std::max(free, it->second + 1);
      joinedFirst = std::min(joinedFirst, it->first);
      joinedLast = std::max(joinedLast, it->second);
      it = col.Covered.erase(it);
    }
    if (free <= last) col.ByRow.emplace(free, std::make_pair(last, index));
    // The hint is the position after the erased runs, where the merged run sorts.
    col.Covered.emplace_hint(it, joinedFirst, joinedLast);
  }
}

const TSharedFormula* TSharedFormulas::Find(int32_t ACol, int32_t ARow) const {
  if (ACol < 0 || static_cast<size_t>(ACol) >= FColumns.size()) return nullptr;
  const TColumn& col = FColumns[static_cast<size_t>(ACol)];
  // The run starting nearest at or before ARow is the only one that can hold it, because runs in
  // ByRow do not overlap.
  auto it = col.ByRow.upper_bound(ARow);
  if (it == col.ByRow.begin()) return nullptr;
  --it;
  return it->second.first >= ARow ? &FItems[it->second.second] : nullptr;
}

TBIFFArray DecodeARRAY(std::span<const uint8_t> ABody) {
  TBIFFArray a;
  a.Ref = DecodeRefU(ABody);
  // Byte 6 holds the flags; bytes 8 to 11 are skipped, and the cce word is at 12.
  CheckRange(ABody, 6, 1);
  a.Flags = ABody[6];
  SplitTokens(ABody, 12, "ARRAY", a.Tokens, a.Extra);
  return a;
}

// ---- Strings that continue ----------------------------------------------------

void TPieceString::Start(int32_t ACount, bool AWide) {
  FText.clear();
  // A negative count is treated as zero characters.
  FCount = std::max(ACount, 0);
  FText.reserve(static_cast<size_t>(FCount));
  FWide = AWide;
}

size_t TPieceString::Append(std::span<const uint8_t> AData, bool AWide) {
  const size_t width = AWide ? 2 : 1;
  // Only whole characters are taken, up to what Remaining allows, and the return is the byte count
  // used. An odd trailing byte of wide data is therefore left for the caller.
  const size_t n = std::min(static_cast<size_t>(Remaining()), AData.size() / width);
  if (AWide) {
    // Once any piece is wide, the string stays marked wide; narrow bytes become characters of the
    // same value.
    FWide = true;
    for (size_t i = 0; i < n; ++i)
      FText.push_back(static_cast<char16_t>(AData[2 * i] | (AData[2 * i + 1] << 8)));
  } else {
    FText.append(AData.begin(), AData.begin() + static_cast<ptrdiff_t>(n));
  }
  return n * width;
}

} // namespace tallyra
