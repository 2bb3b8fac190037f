#include "xls/BIFFUtils.h"

#include "xls/ByteCursor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tallyra {

namespace {

size_t CountOf(int32_t ACount) { return ACount > 0 ? static_cast<size_t>(ACount) : 0; }

std::u16string Widen8(std::span<const uint8_t> ABytes) {
  return std::u16string(ABytes.begin(), ABytes.end());
}

void Read16(std::span<const uint8_t> AData, size_t AAt, size_t ACount, std::u16string& AOut) {
  CheckRange(AData, AAt, 2 * ACount);
  AOut.resize(ACount);
  const uint8_t* p = AData.data() + AAt; // the range is checked once, above
  if constexpr (std::endian::native == std::endian::little) {
    // The file's order is the machine's: the characters are the bytes.
    if (ACount > 0) std::memcpy(AOut.data(), p, 2 * ACount);
  } else {
    for (size_t i = 0; i < ACount; ++i)
      AOut[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  }
}

std::u16string Read16(std::span<const uint8_t> AData, size_t AAt, size_t ACount) {
  std::u16string s;
  Read16(AData, AAt, ACount, s);
  return s;
}

} // namespace

// ---- Strings ---------------------------------------------------------------

std::u16string ReadStringWithOption(std::span<const uint8_t> AData, int32_t ACount) {
  std::u16string s;
  ReadStringWithOption(AData, ACount, s);
  return s;
}

void ReadStringWithOption(std::span<const uint8_t> AData, int32_t ACount, std::u16string& AOut) {
  const size_t n = CountOf(ACount);
  if (n == 0) return AOut.clear();
  CheckRange(AData, 0, 1);
  // Only bit 0 (fHighByte) chooses the width; the rich-text and phonetic bits
  // are the caller's business.
  if (AData[0] & 0x01) return Read16(AData, 1, n, AOut);
  CheckRange(AData, 1, n);
  const auto chars = AData.subspan(1, n);
  AOut.assign(chars.begin(), chars.end());
}

std::u16string Read8BitString(std::span<const uint8_t> AData, int32_t ACount) {
  const size_t n = CountOf(ACount);
  CheckRange(AData, 0, n);
  return Widen8(AData.first(n));
}

TBytes RawStringOfStored(std::span<const uint8_t> AData, int32_t ACount) {
  const size_t n = CountOf(ACount);
  CheckRange(AData, 0, 1);
  const bool wide = AData[0] != 0;
  const size_t bytes = wide ? 2 * n : n;
  CheckRange(AData, 1, bytes);
  TBytes raw;
  raw.reserve(bytes + 1);
  raw.push_back(wide ? 1 : 0);
  raw.insert(raw.end(), AData.begin() + 1, AData.begin() + 1 + static_cast<ptrdiff_t>(bytes));
  return raw;
}

TBytes RawStringOfText(std::u16string_view AText) {
  TBytes raw(1 + 2 * AText.size());
  raw[0] = 1;
  for (size_t i = 0; i < AText.size(); ++i)
    PutWord(raw, 1 + 2 * i, AText[i]);
  return raw;
}

int32_t RawStringSize(std::u16string_view AText) {
  return AText.empty() ? 0 : static_cast<int32_t>(2 * AText.size() + 1);
}

int32_t RawStringCharCount(std::span<const uint8_t> ARaw) {
  if (ARaw.empty()) return 0;
  const auto len = static_cast<int32_t>(ARaw.size());
  return ARaw[0] == 1 ? (len - 1) / 2 : len - 1;
}

std::u16string RawStringToText(std::span<const uint8_t> ARaw, uint16_t ACodePage) {
  if (ARaw.empty()) return u"";
  switch (ARaw[0]) {
  case 1:
    return Read16(ARaw, 1, (ARaw.size() - 1) / 2);
  case 0:
    return Widen8(ARaw.subspan(1));
  default:
    return CodePageToUtf16(ARaw, ACodePage);
  }
}

std::u16string ReadRawString(std::span<const uint8_t> AData, int32_t ACount, uint16_t ACodePage) {
  const size_t n = CountOf(ACount);
  if (n == 0) return u"";
  CheckRange(AData, 0, 1);
  const size_t bytes = AData[0] == 1 ? 2 * n : n;
  CheckRange(AData, 1, bytes);
  return RawStringToText(AData.first(1 + bytes), ACodePage);
}

std::u16string ReadUTF16WithEndMark(std::span<const uint8_t> AData, int32_t ALength) {
  // L / 2 - 1 characters; a length of 1 (or anything below 4) holds none.
  const int32_t chars = ALength / 2 - 1;
  if (chars <= 0) return u"";
  std::u16string s = Read16(AData, 0, static_cast<size_t>(chars));
  if (const size_t zero = s.find(u'\0'); zero != std::u16string::npos) s.resize(zero);
  return s;
}

// ---- RK numbers ------------------------------------------------------------

double RKToDouble(uint32_t ARK) {
  double d;
  if (ARK & 0x02)
    d = static_cast<double>(static_cast<int32_t>(ARK) >> 2); // arithmetic: keeps the sign
  else
    d = std::bit_cast<double>(uint64_t{ARK & 0xFFFFFFFCu} << 32);
  // A true division: multiplying by 0.01 would miss the nearest double.
  return (ARK & 0x01) ? d / 100 : d;
}

bool DoubleToRK(double AValue, uint32_t& ARK) {
  const auto want = std::bit_cast<uint64_t>(AValue);
  for (const uint32_t x100 : {0u, 1u}) {
    const double w = x100 ? AValue * 100 : AValue;
    const auto bits = std::bit_cast<uint64_t>(w);
    uint32_t rk;
    if ((bits & 0x3FFFFFFFFull) == 0)
      rk = static_cast<uint32_t>(bits >> 32) | x100;
    else if (w >= -536870912.0 && w <= 536870911.0 && w == std::trunc(w))
      rk = (static_cast<uint32_t>(static_cast<int32_t>(w)) << 2) | 0x02u | x100;
    else
      continue;
    // x 100 is a rounded product: only a candidate that decodes to the very
    // same bits is an RK form (0.7999999999999999 must not come back as 0.8).
    if (std::bit_cast<uint64_t>(RKToDouble(rk)) == want) {
      ARK = rk;
      return true;
    }
  }
  return false;
}

// ---- Error codes -----------------------------------------------------------

TXwCellError ErrorCodeToCellError(uint8_t ACode) {
  switch (ACode) {
  case 0x00:
    return TXwCellError::errNull;
  case 0x07:
    return TXwCellError::errDiv0;
  case 0x0F:
    return TXwCellError::errValue;
  case 0x17:
    return TXwCellError::errRef;
  case 0x1D:
    return TXwCellError::errName;
  case 0x24:
    return TXwCellError::errNum;
  case 0x2A:
    return TXwCellError::errNA;
  default:
    return TXwCellError::errUnknown;
  }
}

uint8_t CellErrorToErrorCode(TXwCellError AValue) {
  switch (AValue) {
  case TXwCellError::errNull:
    return 0x00;
  case TXwCellError::errDiv0:
    return 0x07;
  case TXwCellError::errValue:
    return 0x0F;
  case TXwCellError::errRef:
    return 0x17;
  case TXwCellError::errName:
    return 0x1D;
  case TXwCellError::errNum:
    return 0x24;
  default:
    return 0x2A;
  }
}

std::u16string ErrorCodeToText(uint8_t ACode) {
  const TXwCellError e = ErrorCodeToCellError(ACode);
  return e == TXwCellError::errUnknown ? u"#???" : CellErrorToErrorText(e);
}

// ---- Palette ---------------------------------------------------------------

uint32_t PaletteColor(const TXwPalette& APalette, uint8_t AIndex) {
  return APalette.ColorOr(AIndex, APalette.Color(64));
}

uint32_t PaletteColorCombined(const TXwPalette& APalette, uint8_t AIndex) {
  const uint32_t e = PaletteColor(APalette, AIndex);
  return e + (((e & 0xFF) << 16) | (e & 0xFF0000));
}

uint8_t PaletteIndexLimit(uint16_t AIndex) { return AIndex > 64 ? 64 : static_cast<uint8_t>(AIndex); }

uint8_t NearestPaletteIndex(const TXwPalette& APalette, uint32_t AColor) {
  const auto channel = [](uint32_t c, int shift) { return static_cast<int32_t>((c >> shift) & 0xFF); };
  uint8_t best = XLS_PALETTE_FIRST;
  int32_t bestDistance = 16777215;
  for (int32_t i = XLS_PALETTE_FIRST; i <= XLS_PALETTE_LAST; ++i) {
    const uint32_t e = APalette.Color(i);
    int32_t d = 0;
    for (const int shift : {0, 8, 16})
      d += std::abs(channel(e, shift) - channel(AColor, shift));
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

// ---- BIFF8 sheet limits ----------------------------------------------------

bool CellInBIFF8(int32_t ACol, int32_t ARow) {
  return ACol >= 0 && ACol < BIFF8_MAXCOLS && ARow >= 0 && ARow < BIFF8_MAXROWS;
}

bool AreaInBIFF8(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  return CellInBIFF8(ACol1, ARow1) && CellInBIFF8(ACol2, ARow2);
}

bool ClampAreaToBIFF8(int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2) {
  if (!(ACol1 < BIFF8_MAXCOLS && ARow1 < BIFF8_MAXROWS && ACol2 >= 0 && ARow2 >= 0)) return false;
  ACol1 = std::max(ACol1, 0);
  ARow1 = std::max(ARow1, 0);
  ACol2 = std::min(ACol2, BIFF8_MAXCOLS - 1);
  ARow2 = std::min(ARow2, BIFF8_MAXROWS - 1);
  return true;
}

// ---- Cached values ---------------------------------------------------------

void TFormulaValue::SetNumber(double AValue) {
  Kind = TFormulaValueType::fvNumber;
  Number = AValue;
}

void TFormulaValue::SetBoolean(bool AValue) {
  Kind = TFormulaValueType::fvBoolean;
  Boolean = AValue;
}

void TFormulaValue::SetError(uint8_t ACode) {
  Kind = TFormulaValueType::fvError;
  Error = ACode;
}

void TFormulaValue::SetText(std::u16string_view AValue) {
  Kind = TFormulaValueType::fvString;
  Text = AValue;
}

// ---- Shared formulas -------------------------------------------------------

namespace {

[[noreturn]] void PtgError(const char* AWhat, uint8_t AId) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s ptg[%.2X] in Shared Formula", AWhat, static_cast<unsigned>(AId));
  throw Exception(std::string(buf));
}

// [MS-XLS] 2.5.198.109 RgceLocRel: a row word and a column word whose bit 15
// marks a relative row and bit 14 a relative column; relative parts are
// offsets from the cell, the column a signed byte.
void RebaseCorner8(std::span<uint8_t> APtg, size_t ARowAt, size_t AColAt, uint32_t ACol, uint32_t ARow) {
  const uint16_t rw = GetWord(APtg, ARowAt);
  const uint16_t cw = GetWord(APtg, AColAt);
  uint32_t col = cw & 0xFF;
  if (cw & 0x4000) col = ACol + static_cast<uint32_t>(static_cast<int8_t>(col));
  const uint32_t row = (cw & 0x8000) ? ARow + rw : rw;
  PutWord(APtg, ARowAt, static_cast<uint16_t>(row & 0xFFFF));
  PutWord(APtg, AColAt, static_cast<uint16_t>((cw & 0xC000) | (col & 0xFF)));
}

// BIFF5: the flags sit in the row word above a 14-bit row (a signed offset
// when relative); the column is one byte.
void RebaseCorner5(std::span<uint8_t> APtg, size_t ARowAt, size_t AColAt, uint32_t ACol, uint32_t ARow) {
  const uint16_t rw = GetWord(APtg, ARowAt);
  CheckRange(APtg, AColAt, 1);
  uint32_t col = APtg[AColAt];
  if (rw & 0x4000) col += ACol;
  uint32_t row = rw & 0x3FFF;
  if (rw & 0x8000)
    row = ARow + static_cast<uint32_t>((row & 0x2000) ? static_cast<int32_t>(row) - 0x4000 : row);
  PutWord(APtg, ARowAt, static_cast<uint16_t>((rw & 0xC000) | (row & 0x3FFF)));
  APtg[AColAt] = static_cast<uint8_t>(col & 0xFF);
}

// Lengths in bytes, the id included, of the tokens a shared formula may hold,
// by base id (the reference-class form), in BIFF8 and in BIFF5; 0 marks an id
// that cannot stand there. Strings (0x17) and attributes (0x19) add what
// their own bytes announce.
struct TPtgLength {
  uint8_t BIFF8 = 0, BIFF5 = 0;
};
constexpr auto KPtgLengths = [] {
  std::array<TPtgLength, 0x40> t{};
  t[0x02] = {5, 5}; // table
  for (size_t id = 0x03; id <= 0x16; ++id)
    t[id] = {1, 1};                     // operators, parenthesis, missing argument
  t[0x17] = {3, 2};                     // string: id, count (and option byte in BIFF8)
  t[0x19] = {4, 4};                     // attribute
  t[0x1C] = t[0x1D] = {2, 2};           // error, boolean
  t[0x1E] = {3, 3};                     // integer
  t[0x1F] = {9, 9};                     // number
  t[0x20] = {8, 8};                     // array
  t[0x21] = {3, 3};                     // function
  t[0x22] = {4, 4};                     // function with argument count
  t[0x23] = {5, 15};                    // name
  t[0x24] = t[0x2A] = t[0x2C] = {5, 4}; // reference, its error and relative forms
  t[0x25] = t[0x2B] = t[0x2D] = {9, 7}; // area, its error and relative forms
  // [MS-XLS] 2.5.198.70-73: MemArea, MemErr and MemNoMem are the id, four
  // bytes and cce; MemFunc and the relative MemAreaN and MemNoMemN the id and
  // cce. cce counts the sub-expression that follows, whose tokens are walked
  // as any others.
  t[0x26] = t[0x27] = t[0x28] = {7, 7};
  t[0x29] = t[0x2E] = t[0x2F] = {3, 3};
  t[0x38] = {3, 3};
  t[0x39] = {7, 25};            // external name
  t[0x3A] = t[0x3C] = {7, 17};  // 3-D reference and its error form
  t[0x3B] = t[0x3D] = {11, 21}; // 3-D area and its error form
  return t;
}();

// The length of the token APtg begins with, its id included: 0 for a token
// the table does not know, more than APtg holds for one cut off by its end.
size_t PtgLength(bool AIsBIFF8, std::span<const uint8_t> APtg) {
  const uint8_t base = PtgToRefClass(APtg[0]);
  const TPtgLength fixed = base < KPtgLengths.size() ? KPtgLengths[base] : TPtgLength{};
  const size_t len = AIsBIFF8 ? fixed.BIFF8 : fixed.BIFF5;
  // The bytes read below must be there.
  if (len == 0 || len > APtg.size()) return len;
  if (base == 0x17) // the characters, 16-bit when the option byte says so
    return len + ((AIsBIFF8 && (APtg[2] & 0x01)) ? 2u * APtg[1] : APtg[1]);
  if (base == 0x19 && (APtg[1] & 0x04)) // a choose carries its jump table
    return len + 2 * (size_t{GetWord(APtg, 2)} + 1);
  return len;
}

// [MS-XLS] 2.5.198.25 Ptg: the length of every BIFF8 token, its id
// included, by base id; 0 where BIFF8 has none. The shared-formula table
// above with what may stand only in other formulas, PtgExp and the 0x18
// tokens, and without 0x38, which BIFF8 does not define.
constexpr auto KPtg8Lengths = [] {
  std::array<uint8_t, 0x40> t{};
  for (size_t id = 0; id < t.size(); ++id)
    t[id] = KPtgLengths[id].BIFF8;
  t[0x01] = 5; // PtgExp: row, column
  t[0x18] = 6; // the label tokens (PtgElf*) and PtgSxName: id, eptg, 4 bytes
  t[0x38] = 0;
  return t;
}();

// The second byte of a 0x18 token, eptg ([MS-XLS] 2.5.198.25): the label
// tokens PtgElfLel, PtgElfRw, PtgElfCol, PtgElfRwV, PtgElfColV,
// PtgElfRadical, PtgElfRadicalS, PtgElfColS, PtgElfColSV, PtgElfRadicalLel,
// and PtgSxName. No other value is defined.
bool KnownEptg(uint8_t AEptg) {
  switch (AEptg) {
  case 0x01:
  case 0x02:
  case 0x03:
  case 0x06:
  case 0x07:
  case 0x0A:
  case 0x0B:
  case 0x0D:
  case 0x0F:
  case 0x10:
  case 0x1D:
    return true;
  default:
    return false;
  }
}

// The length of the BIFF8 token APtg begins with, its id included: 0 for a
// token BIFF8 does not define, more than APtg holds for one cut off by its
// end.
size_t Ptg8Length(std::span<const uint8_t> APtg) {
  const uint8_t base = PtgToRefClass(APtg[0]);
  const size_t len = base < KPtg8Lengths.size() ? KPtg8Lengths[base] : 0;
  if (len == 0 || len > APtg.size()) return len;
  if (base == 0x18) return KnownEptg(APtg[1]) ? len : 0;
  if (base == 0x17 || base == 0x19) return PtgLength(true, APtg); // what their bytes announce
  return len;
}

// Whether the BIFF8 token APtg (walked over whole) has data of its own
// after the formula's tokens, in RgbExtra ([MS-XLS] 2.5.198.103): PtgArray
// its values (PtgExtraArray), PtgMemArea its areas (PtgExtraMem), and
// PtgElfRadicalS, PtgElfColS and PtgElfColSV their columns (PtgExtraElf).
bool PtgHasExtra(std::span<const uint8_t> APtg) {
  const uint8_t base = PtgToRefClass(APtg[0]);
  if (base == 0x20 || base == 0x26) return true;
  return base == 0x18 && (APtg[1] == 0x0B || APtg[1] == 0x0D || APtg[1] == 0x0F);
}

// The size of PtgExtraArray at the start of AData ([MS-XLS] 2.5.198.59:
// columns - 1 as a byte, rows - 1 as a word, then each value led by its
// type: nil, number, boolean and error 8 bytes after it, a text an
// XLUnicodeString); 0 when it runs past AData or holds an unknown type.
size_t ExtraArraySize(std::span<const uint8_t> AData) {
  if (AData.size() < 3) return 0;
  const size_t count = (size_t{AData[0]} + 1) * (size_t{GetWord(AData, 1)} + 1);
  size_t at = 3;
  // Every value takes 4 bytes or more: the count is bounded by the data.
  for (size_t i = 0; i < count; ++i) {
    if (at >= AData.size()) return 0;
    switch (AData[at]) {
    case 0x00:
    case 0x01:
    case 0x04:
    case 0x10:
      at += 9;
      break;
    case 0x02: {
      if (AData.size() - at < 4) return 0;
      const size_t cch = GetWord(AData, at + 1);
      at += 4 + ((AData[at + 3] & 0x01) ? 2 * cch : cch);
      break;
    }
    default:
      return 0;
    }
  }
  return at <= AData.size() ? at : 0;
}

} // namespace

void ExpandSharedFormula(bool AIsBIFF8, std::span<uint8_t> APtgs, int32_t ACol, int32_t ARow) {
  const auto col = static_cast<uint32_t>(ACol);
  const auto row = static_cast<uint32_t>(ARow);
  size_t p = 0;
  while (p < APtgs.size()) {
    const uint8_t id = APtgs[p];
    const std::span<uint8_t> ptg = APtgs.subspan(p);
    const uint8_t base = PtgToRefClass(id);
    const size_t len = PtgLength(AIsBIFF8, ptg);
    if (len == 0) PtgError("Unknown", id);
    if (len > ptg.size()) PtgError("Truncated", id);
    if (base == 0x2C || base == 0x2D) {
      // PtgRefN / PtgAreaN become PtgRef / PtgArea of the same class.
      ptg[0] = static_cast<uint8_t>(id - 0x08);
      const auto corner = AIsBIFF8 ? RebaseCorner8 : RebaseCorner5;
      if (base == 0x2C) {
        corner(ptg, 1, 3, col, row);
      } else {
        corner(ptg, 1, 5, col, row);
        corner(ptg, 3, AIsBIFF8 ? 7 : 6, col, row);
      }
    }
    p += len;
  }
}

bool MapNameIndexes(std::span<uint8_t> APtgs, const std::function<uint32_t(int32_t, uint32_t)>& AMap) {
  size_t p = 0;
  while (p < APtgs.size()) {
    const std::span<uint8_t> ptg = APtgs.subspan(p);
    const uint8_t base = PtgToRefClass(ptg[0]);
    const size_t len = Ptg8Length(ptg);
    if (len == 0 || len > ptg.size()) return false;
    if (base == 0x23 || base == 0x39) {
      // [MS-XLS] 2.5.198.76 PtgName: nameindex at 1; 2.5.198.77 PtgNameX:
      // ixti at 1, nameindex at 3.
      const bool external = base == 0x39;
      const size_t at = external ? 3 : 1;
      const uint32_t index = AMap(external ? GetWord(ptg, 1) : -1, GetLongWord(ptg, at));
      if (index != 0) {
        PutLongWord(ptg, at, index);
      } else {
        // A reference error of the same class and length: PtgRefErr, or
        // PtgRefErr3d on the same EXTERNSHEET entry (2.5.198.85, .86).
        ptg[0] = static_cast<uint8_t>((ptg[0] & 0x60) | (external ? 0x1C : 0x0A));
        std::fill(ptg.begin() + static_cast<ptrdiff_t>(at), ptg.begin() + static_cast<ptrdiff_t>(len), 0);
      }
    }
    p += len;
  }
  return true;
}

TFormulaEnd FormulaEnd(std::span<const uint8_t> APtgs) {
  TFormulaEnd end = TFormulaEnd::feTokensOnly;
  for (size_t p = 0; p < APtgs.size();) {
    const std::span<const uint8_t> ptg = APtgs.subspan(p);
    const size_t len = Ptg8Length(ptg);
    if (len == 0 || len > ptg.size()) return TFormulaEnd::feUnknown;
    if (PtgHasExtra(ptg)) end = TFormulaEnd::feExtraFollows;
    p += len;
  }
  return end;
}

std::optional<size_t> FormulaExtraSize(std::span<const uint8_t> APtgs, std::span<const uint8_t> AExtra) {
  size_t at = 0;
  for (size_t p = 0; p < APtgs.size();) {
    const std::span<const uint8_t> ptg = APtgs.subspan(p);
    const size_t len = Ptg8Length(ptg);
    if (len == 0 || len > ptg.size()) return std::nullopt;
    if (PtgHasExtra(ptg)) {
      const std::span<const uint8_t> rest = AExtra.subspan(at);
      switch (PtgToRefClass(ptg[0])) {
      case 0x20: { // [MS-XLS] 2.5.198.59 PtgExtraArray
        const size_t size = ExtraArraySize(rest);
        if (size == 0) return std::nullopt;
        at += size;
        break;
      }
      case 0x26: { // [MS-XLS] 2.5.198.61 PtgExtraMem: count, then count Ref8U
        if (rest.size() < 2 || rest.size() - 2 < 8 * size_t{GetWord(rest, 0)}) return std::nullopt;
        at += 2 + 8 * size_t{GetWord(rest, 0)};
        break;
      }
      default: // PtgExtraElf: its layout is not one this walk takes apart
        return std::nullopt;
      }
    }
    p += len;
  }
  return at;
}

namespace {

// The formulas of a conditional format are sized by their cce alone: none
// may carry data after its tokens (Excel allows no array constant there).
// One that cannot be walked is handed on, for the renumbering walk to
// refuse.
bool NoDataAfterTokens(const std::vector<std::span<uint8_t>>& AFormulas) {
  return std::none_of(AFormulas.begin(), AFormulas.end(), [](std::span<const uint8_t> f) {
    return FormulaEnd(f) == TFormulaEnd::feExtraFollows;
  });
}

// [MS-XLS] DXFN: its size, from the flags of the parts it holds (a
// user number format counts its own bytes); 0 when it is cut off.
size_t DXFNSize(std::span<const uint8_t> AData) {
  if (AData.size() < 6) return 0;
  const uint32_t parts = GetLongWord(AData, 0);
  size_t size = 6;
  if (parts & (1u << 25)) {
    if (GetWord(AData, 4) & 0x0001) {
      if (AData.size() < size + 2) return 0;
      size += GetWord(AData, size);
    } else {
      size += 2;
    }
  }
  static constexpr std::pair<int, size_t> KParts[] = {{26, 118}, {27, 8}, {28, 8}, {29, 4}, {30, 2}};
  for (const auto& [bit, bytes] : KParts)
    if (parts & (1u << bit)) size += bytes;
  return size <= AData.size() ? size : 0;
}

// [MS-XLS] ObjFmla at AAt of an OBJ subrecord AData: cbFmla, then
// ObjectParsedFormula: cce (15 bits), 4 unused bytes, the tokens.
void ObjFormula(std::span<uint8_t> AData, size_t AAt, std::vector<std::span<uint8_t>>& AOut) {
  const size_t cbFmla = GetWord(AData, AAt);
  if (cbFmla < 6) return; // no formula
  const size_t cce = GetWord(AData, AAt + 2) & 0x7FFF;
  if (6 + cce <= cbFmla && AAt + 8 + cce <= AData.size()) AOut.push_back(AData.subspan(AAt + 8, cce));
}

} // namespace

std::vector<std::span<uint8_t>> StoredFormulas(uint16_t ARecId, std::span<uint8_t> ABody) {
  std::vector<std::span<uint8_t>> out;
  const size_t size = ABody.size();
  try {
    switch (ARecId) {
    case 0x01BE: { // [MS-XLS] Dv
      // The flags, then four XLUnicodeString (cch, option byte, characters).
      size_t at = 4;
      for (int i = 0; i < 4; ++i) {
        CheckRange(ABody, at, 3);
        const size_t cch = GetWord(ABody, at);
        at += 3 + ((ABody[at + 2] & 0x01) ? 2 * cch : cch);
      }
      // Two DVParsedFormula: cce, 2 unused bytes, the tokens; the second
      // is found only when nothing follows the first's tokens. A formula
      // that cannot be walked is handed on all the same: the walk that
      // renumbers its names must hear of it.
      for (int i = 0; i < 2; ++i) {
        const size_t cce = GetWord(ABody, at);
        if (at + 4 + cce > size) break;
        out.push_back(ABody.subspan(at + 4, cce));
        if (FormulaEnd(out.back()) != TFormulaEnd::feTokensOnly) break;
        at += 4 + cce;
      }
      break;
    }
    case 0x01B1: { // [MS-XLS] CF: ct, cp, cce1, cce2, DXFN, rgce1, rgce2
      const size_t cce1 = GetWord(ABody, 2), cce2 = GetWord(ABody, 4);
      const size_t dxfn = DXFNSize(ABody.subspan(6));
      // The formats and the formulas must fill the record exactly.
      if (dxfn == 0 || 6 + dxfn + cce1 + cce2 != size) break;
      const std::vector<std::span<uint8_t>> found = {ABody.subspan(6 + dxfn, cce1),
                                                     ABody.subspan(6 + dxfn + cce1, cce2)};
      if (NoDataAfterTokens(found)) out = found;
      break;
    }
    case 0x087A: { // [MS-XLS] CF12
      // A rule of a cell value or a formula (ct 1, 2): FrtRefHeader, ct,
      // cp, cce1, cce2, DXFN12, rgce1, rgce2, the active formula (cce and
      // tokens), then 22 bytes of settings that end the record. DXFN12 is
      // cbdxf and its bytes, or, when cbdxf is 0, 2 reserved bytes. Other
      // kinds carry thresholds this walk leaves alone.
      if (size < 22 || (ABody[12] != 1 && ABody[12] != 2)) break;
      const size_t cce1 = GetWord(ABody, 14), cce2 = GetWord(ABody, 16);
      const size_t cbDxf = GetLongWord(ABody, 18);
      const size_t at = 22 + (cbDxf == 0 ? 2 : cbDxf);
      if (at + cce1 + cce2 + 2 > size) break;
      const size_t active = GetWord(ABody, at + cce1 + cce2);
      if (at + cce1 + cce2 + 2 + active + 22 != size) break;
      const std::vector<std::span<uint8_t>> found = {ABody.subspan(at, cce1), ABody.subspan(at + cce1, cce2),
                                                     ABody.subspan(at + cce1 + cce2 + 2, active)};
      if (NoDataAfterTokens(found)) out = found;
      break;
    }
    case 0x01B6: // [MS-XLS] TxO: flags, rot, 6 bytes of control settings,
                 // cchText, cbRuns, ifntEmpty, then the formula the text is
                 // linked to (ObjFmla); the text follows in CONTINUE records.
      if (size >= 18) ObjFormula(ABody, 16, out);
      break;
    case 0x005D: { // [MS-XLS] Obj: subrecords (ft, cb, data)
      for (size_t at = 0; at + 4 <= size;) {
        const uint16_t ft = GetWord(ABody, at), cb = GetWord(ABody, at + 2);
        if (ft == 0x0000) break; // ftEnd
        if (ft == 0x0013) {
          // FtLbsData: its cb is no length; its formula comes first, and
          // nothing after it is walked.
          ObjFormula(ABody, at + 4, out);
          break;
        }
        if (at + 4 + cb > size) break;
        // FtMacro, FtPictFmla, and the linked cell of a control (FtSbsFmla,
        // FtCblsFmla): an ObjFmla at the start of the data.
        if (ft == 0x0004 || ft == 0x0009 || ft == 0x000E || ft == 0x0014)
          ObjFormula(ABody.subspan(0, at + 4 + cb), at + 4, out);
        at += 4 + size_t{cb};
      }
      break;
    }
    case 0x1051: { // [MS-XLS] BRAI: id, rt, flags, ifmt, cce, tokens
      const size_t cce = GetWord(ABody, 6);
      if (8 + cce <= size) out.push_back(ABody.subspan(8, cce));
      break;
    }
    // A cell's formula: its tokens (cce, rgce) after the fixed fields;
    // array constants (RgbExtra) may follow them.
    case 0x0006:   // [MS-XLS] FORMULA: cell, result, flags, chn, cce at 20
    case 0x0221:   // ARRAY: RefU, flags, chn, cce at 12
    case 0x04BC: { // SHRFMLA: RefU, reserved, cUse, cce at 8
      const size_t at = ARecId == 0x0006 ? 20 : ARecId == 0x0221 ? 12 : 8;
      const size_t cce = GetWord(ABody, at);
      if (at + 2 + cce <= size) out.push_back(ABody.subspan(at + 2, cce));
      break;
    }
    default:
      break;
    }
  } catch (const Exception&) {
    // A record cut off: what was found before the cut is walked.
  }
  return out;
}

} // namespace tallyra
