#include "workbook/CellStoreItem.h"
#include "workbook/Variant.h"

#include "workbook/Exception.h"
#include "workbook/References.h"
#include "workbook/XFEditor.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tallyra {

using namespace cellstore;

namespace {

const char* const TextInvalidFloatXLate = "Invalid float XLate";
const char* const TextInvalidStringXLate = "Invalid string XLate";
constexpr size_t ArenaFrom = size_t{1} << 20;
constexpr int64_t ArenaFromCells = ArenaFrom / 8;

bool IsFloatCode(int32_t ACode) { return ACode >= XLS_CELL_INT8 && ACode <= XLS_CELL_DOUBLE; }
bool IsStringCode(int32_t ACode) { return ACode == XLS_CELL_SST16 || ACode == XLS_CELL_SST32; }

bool SameBits(double A, double B) { return std::bit_cast<uint64_t>(A) == std::bit_cast<uint64_t>(B); }

// std::nearbyint for |A| below 2^51 in the default rounding mode (the only one
// the program runs in), without the call into the maths library: adding and
// taking away 1.5 * 2^52 leaves no bits below the unit, rounded half to even.
// (Strict floating point, as this code is built, keeps the two steps.)
double RoundToEven(double A) {
  constexpr double Shift = 6755399441055744.0;
  return (A + Shift) - Shift;
}

int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(MMUGetU32(p)); }

// The bytes of a fixed-size cell's value (a blank has none).
int32_t ValueSize(int32_t ACode) {
  return ACode == XLS_CELL_BLANK ? 0 : XLSCellStoreLayout.XLate[static_cast<size_t>(ACode)];
}

// A value's bytes, copied with a fixed-size move for each size a value has.
void CopyValue(uint8_t* ADest, const uint8_t* ASrc, int32_t ASize) {
  switch (ASize) {
  case 0:
    break;
  case 1:
    *ADest = *ASrc;
    break;
  case 2:
    std::memcpy(ADest, ASrc, 2);
    break;
  case 4:
    std::memcpy(ADest, ASrc, 4);
    break;
  case 8:
    std::memcpy(ADest, ASrc, 8);
    break;
  default:
    std::memcpy(ADest, ASrc, static_cast<size_t>(ASize));
    break;
  }
}

// The value bytes of a fixed-size cell item (after its style word).
const uint8_t* ValueBytes(const TXLSCellItem& ACell) { return ACell.Data + (IsStyled(ACell.XLate) ? 2 : 0); }

// Numbers of the fixed-size codes 2 to 8.
double DecodeFloat(int32_t ACode, const uint8_t* p) {
  switch (ACode) {
  case XLS_CELL_INT8:
    return static_cast<int8_t>(p[0]);
  case XLS_CELL_INT16:
    return static_cast<int16_t>(MMUGetU16(p));
  case XLS_CELL_INT32:
    return GetI32(p);
  case XLS_CELL_INT32_100:
    return GetI32(p) / 100.0;
  case XLS_CELL_INT32_10000:
    return GetI32(p) / 10000.0;
  case XLS_CELL_SINGLE:
    return std::bit_cast<float>(MMUGetU32(p));
  case XLS_CELL_DOUBLE:
    return GetDouble(p);
  default:
    throw Exception(TextInvalidFloatXLate);
  }
}

} // namespace

// --- TXLSMMURowHeaderRef ------------------------------------------------------

void TXLSMMURowHeaderRef::Assign(const TXLSMMURowHeader& AValue) {
  // The whole header is written: its bytes may not have been set before.
  FData[0] = 0;
  MMUSetU16(FData + 1, AValue.Style);
  SetAllButStyle(AValue);
}

// --- TXLSCellMMU: values ------------------------------------------------------------

// The code and value bytes of a fixed-size cell, and the shared string it
// refers to.
struct TXLSCellMMU::TStoredValue {
  int32_t Code = XLS_CELL_BLANK;
  uint8_t Bytes[8] = {};
  int32_t SST = -1;

  static TStoredValue Blank() { return {}; }
  static TStoredValue Boolean(bool AValue) {
    TStoredValue v;
    v.Code = XLS_CELL_BOOLEAN;
    v.Bytes[0] = AValue ? 1 : 0;
    return v;
  }
  static TStoredValue Error(TXwCellError AValue) {
    CheckErrorValue(AValue);
    TStoredValue v;
    v.Code = XLS_CELL_ERROR;
    v.Bytes[0] = static_cast<uint8_t>(AValue);
    return v;
  }
  static TStoredValue String(int32_t AIndex) {
    TStoredValue v;
    v.SST = AIndex;
    if (AIndex <= 0xFFFF) {
      v.Code = XLS_CELL_SST16;
      MMUSetU16(v.Bytes, static_cast<uint16_t>(AIndex));
    } else {
      v.Code = XLS_CELL_SST32;
      MMUSetU32(v.Bytes, static_cast<uint32_t>(AIndex));
    }
    return v;
  }
  // The smallest form that reads back as the identical double.
  static TStoredValue Float(double AValue) {
    if (!std::isfinite(AValue)) throw Exception(TextInvalidNumber);
    TStoredValue v;
    // A whole number in range: its conversion to an integer loses nothing.
    if (std::fabs(AValue) <= 2147483647.0 && static_cast<double>(static_cast<int32_t>(AValue)) == AValue) {
      const auto i = static_cast<int32_t>(AValue);
      if (SameBits(i, AValue)) { // not -0.0
        if (i >= -128 && i <= 127) {
          v.Code = XLS_CELL_INT8;
          v.Bytes[0] = static_cast<uint8_t>(i);
          return v;
        }
        if (i >= -32768 && i <= 32767) {
          v.Code = XLS_CELL_INT16;
          MMUSetU16(v.Bytes, static_cast<uint16_t>(i));
          return v;
        }
        if (i >= -2147483646) {
          v.Code = XLS_CELL_INT32;
          MMUSetU32(v.Bytes, static_cast<uint32_t>(i));
          return v;
        }
      }
    }
    // Fixed point with two or four decimals, when that is exactly the value.
    for (const auto& [code, scale] :
         {std::pair{XLS_CELL_INT32_100, 100.0}, std::pair{XLS_CELL_INT32_10000, 1e4}}) {
      if (!(std::fabs(AValue) < 2147483647.0 / scale)) continue;
      const double scaled = AValue * scale;
      const double n = RoundToEven(scaled);
      if (std::fabs(n) > 2147483647.0) continue;
      // When n / scale is the value, the scaled value lies within a few units
      // of rounding of n; anything farther (most numbers) needs no division.
      if (std::fabs(scaled - n) > std::fabs(n) * 1e-12) continue;
      const auto i = static_cast<int32_t>(n);
      if (SameBits(i / scale, AValue)) {
        v.Code = code;
        MMUSetU32(v.Bytes, static_cast<uint32_t>(i));
        return v;
      }
    }
    v.Code = XLS_CELL_DOUBLE;
    PutDouble(v.Bytes, AValue);
    return v;
  }
  // The value of a stored fixed-size cell, to store it again.
  static TStoredValue Of(const TXLSCellItem& ACell) {
    TStoredValue v;
    v.Code = CodeOf(ACell.XLate);
    const int32_t size = ValueSize(v.Code);
    if (size > 0) std::memcpy(v.Bytes, ValueBytes(ACell), static_cast<size_t>(size));
    v.SST = GetStringSST(ACell);
    return v;
  }
};

// --- TXLSCellMMU: lifetime --------------------------------------------------------

TXLSCellMMU::TXLSCellMMU(int32_t ASheetIndex, TXwDataSST& ASST, TXwDataStyleSheet& AStyles)
    : FSheetIndex(ASheetIndex), FSST(ASST), FStyles(AStyles), FBlocks(1), FBlockManager(XLSCellStoreLayout) {
  FBlockManager.SetBlock(&FBlocks[0]);
}

void TXLSCellMMU::Clear() {
  const TXLSCellMMUDebugScope debug(FDebugData, u"Clear", {});
  ForEachUse([this](int32_t AXF) { Editor().FreeStyle(AXF); },
             [this](int32_t AString) { FSST.ReleaseString(AString); });
  FBlockManager.SetBlock(nullptr);
  FBlocks.clear();
  FArena.Release();
  FBlocks.resize(1);
  FBlocks.shrink_to_fit();
  FBlockManager.SetBlock(&FBlocks[0]);
  ClearCellArea(FDimension);
  FIterate = TXLSCellMMUIterate();
  FIterRowActive = false;
}

bool TXLSCellMMU::SelectBlock(int32_t ARow) {
  if (ARow < 0 || ARow > XLS_MAXROW) throw Exception(TextRowRange);
  const auto b = static_cast<size_t>(ARow >> 8);
  if (b >= FBlocks.size()) {
    const size_t had = FBlocks.size();
    FBlocks.resize(b + 1);
    // A sheet read or filled row after row: the next block will most likely
    // hold about what the one before it does, so it gets that room at once
    // (up to a bound) instead of being copied each time it doubles.
    if (b == had && b > 0 && !FBlocks[b - 1].Memory.empty()) {
      const size_t prev = std::min<size_t>(FBlocks[b - 1].Memory.size(), size_t{1} << 20);
      const size_t room = prev + prev / 16;
      // Once the sheet holds about a megabyte, or from its second block on
      // when its recorded used area (a file's DIMENSIONS) is that large, its
      // next blocks are cut from the arena's large areas. A used area that
      // is not true costs no more than the room the blocks really take.
      const TXLSCellArea& d = FDimension;
      const int64_t declared = d.Row1 >= 0 && d.Col1 >= 0 && d.Row2 >= d.Row1 && d.Col2 >= d.Col1
                                   ? int64_t{d.Row2 - d.Row1 + 1} * (d.Col2 - d.Col1 + 1)
                                   : 0;
      uint8_t* const arena =
          prev * b >= ArenaFrom || declared >= ArenaFromCells ? FArena.Take(room) : nullptr;
      if (arena)
        FBlocks[b].Memory.Borrow(arena, room);
      else
        FBlocks[b].Memory.reserve(room);
    }
    FBlockManager.SetBlock(&FBlocks[b]);
  } else if (FBlockManager.Block() != &FBlocks[b]) {
    FBlockManager.SetBlock(&FBlocks[b]);
  }
  return FBlocks[b].VectorsOffs[static_cast<size_t>(ARow & 0xFF)] >= 0;
}

// Selects the row's block without growing the array; false when the row lies
// past the last block (or outside the sheet).
bool TXLSCellMMU::SelectExisting(int32_t ARow) {
  if (ARow < 0 || ARow > XLS_MAXROW) return false;
  const auto b = static_cast<size_t>(ARow >> 8);
  if (b >= FBlocks.size()) return false;
  if (FBlockManager.Block() != &FBlocks[b]) FBlockManager.SetBlock(&FBlocks[b]);
  return true;
}

// --- TXLSCellMMU: storing --------------------------------------------------------------

// Room for a fixed-size item; its style word written, its value bytes left
// for the caller to write. No use is taken.
TMMUPtr TXLSCellMMU::Alloc(int32_t ACol, int32_t ARow, int32_t ACode, int32_t AStyle, bool& ANewRow) {
  ANewRow = !SelectBlock(ARow);
  const bool styled = AStyle != 0 || ACode == XLS_CELL_BLANK;
  const int32_t xl = ACode | (styled ? XLS_CELL_STYLED : 0);
  // Past the row's last cell (as a file's cells come) the room is made
  // without clearing it first: every byte of it is written below and by the
  // caller.
  bool newVector = false;
  TMMUPtr p = FBlockManager.AllocMemPast(ARow & 0xFF, ACol, xl, newVector);
  if (!p) p = FBlockManager.AllocMem(ARow & 0xFF, ACol, xl);
  if (!styled) return p;
  MMUSetU16(p, static_cast<uint16_t>(AStyle));
  return p + 2;
}

// Writes the cell over whatever is there; no use changes except the row
// header's use of XF 0 when the row is new.
void TXLSCellMMU::WriteValue(int32_t ACol, int32_t ARow, int32_t AStyle, const TStoredValue& AValue) {
  bool newRow = false;
  TMMUPtr p = Alloc(ACol, ARow, AValue.Code, AStyle, newRow);
  CopyValue(p, AValue.Bytes, ValueSize(AValue.Code));
  if (newRow) Editor().UseDefault();
}

void TXLSCellMMU::ReleaseCellUses(const TXLSCellItem& ACell) {
  Editor().FreeStyle(GetStyle(ACell));
  const int32_t sst = GetStringSST(ACell);
  if (sst >= 0) FSST.ReleaseString(sst);
}

// A stored cell's uses: its XF and its string are taken before anything
// changes (so a missing format or string refuses the call), the replaced
// cell's given back after. AWrite puts the cell in place.
void TXLSCellMMU::StoreWithUses(int32_t ACol, int32_t ARow, int32_t AStyle, int32_t ASST,
                                TFunctionRef<void()> AWrite) {
  Editor().UseStyle(AStyle);
  try {
    if (ASST >= 0) FSST.UsesString(ASST);
  } catch (...) {
    Editor().FreeStyle(AStyle);
    throw;
  }
  TXLSCellItem old;
  const bool replaced = FindCell(ACol, ARow, old);
  const int32_t oldStyle = replaced ? GetStyle(old) : 0;
  const int32_t oldSST = replaced ? GetStringSST(old) : -1;
  try {
    AWrite();
  } catch (...) {
    if (ASST >= 0) FSST.ReleaseString(ASST);
    Editor().FreeStyle(AStyle);
    throw;
  }
  if (replaced) {
    Editor().FreeStyle(oldStyle);
    if (oldSST >= 0) FSST.ReleaseString(oldSST);
  }
}

void TXLSCellMMU::StoreValue(int32_t ACol, int32_t ARow, int32_t AStyle, const TStoredValue& AValue) {
  StoreWithUses(ACol, ARow, AStyle, AValue.SST, [&] { WriteValue(ACol, ARow, AStyle, AValue); });
}

void TXLSCellMMU::StoreBlank(int32_t ACol, int32_t ARow, int32_t AStyle, bool) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  StoreValue(ACol, ARow, AStyle, TStoredValue::Blank());
}

void TXLSCellMMU::StoreBoolean(int32_t ACol, int32_t ARow, int32_t AStyle, bool AValue) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  StoreValue(ACol, ARow, AStyle, TStoredValue::Boolean(AValue));
}

void TXLSCellMMU::StoreError(int32_t ACol, int32_t ARow, int32_t AStyle, TXwCellError AValue) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  StoreValue(ACol, ARow, AStyle, TStoredValue::Error(AValue));
}

void TXLSCellMMU::StoreFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  StoreValue(ACol, ARow, AStyle, TStoredValue::Float(AValue));
}

// The run can be appended as it stands: its columns rise from past the row's
// last cell, every number is one the store holds, and no change is recorded
// cell by cell.
bool TXLSCellMMU::AppendsRun(int32_t ARow, std::span<const TXLSFloatCell> ACells) {
  if (FDebugData.Recording() || ARow < 0 || ARow > XLS_MAXROW) return false;
  int32_t col = -1;
  for (const TXLSFloatCell& c : ACells) {
    if (c.Col <= col || c.Col > XLSMMUMaxItem) return false;
    // A text must name a string of the table; a number must be one the
    // store holds. Anything else goes cell by cell, to its error.
    if (c.SST >= 0 ? c.SST >= FSST.TotalCount() || !FSST.GetItems(c.SST) : !std::isfinite(c.Value))
      return false;
    col = c.Col;
  }
  if (!SelectExisting(ARow)) return true;
  const TMMUPtr vector = FBlockManager.GetVector(ARow & 0xFF);
  return !vector || ACells.front().Col >= XLSMMUVectorCount(vector);
}

// The formats' uses of the whole run, taken once for each stretch of one
// format. False, with none taken, when a format is missing.
bool TXLSCellMMU::UseRunStyles(std::span<const TXLSFloatCell> ACells) {
  size_t i = 0;
  try {
    while (i < ACells.size()) {
      size_t j = i + 1;
      while (j < ACells.size() && ACells[j].Style == ACells[i].Style)
        ++j;
      Editor().UseStyle(ACells[i].Style, static_cast<int32_t>(j - i));
      i = j;
    }
  } catch (const Exception&) {
    for (size_t k = 0; k < i; ++k)
      Editor().FreeStyle(ACells[k].Style);
    return false;
  }
  return true;
}

void TXLSCellMMU::StoreFloatRun(int32_t ARow, std::span<const TXLSFloatCell> ACells) {
  if (ACells.empty()) return;
  const auto oneByOne = [&] {
    // Anything else goes cell by cell, which also raises what StoreFloat and
    // StoreString raise.
    for (const TXLSFloatCell& c : ACells)
      if (c.SST >= 0)
        StoreString(c.Col, ARow, c.Style, c.SST);
      else
        StoreFloat(c.Col, ARow, c.Style, c.Value);
  };
  if (!AppendsRun(ARow, ACells)) return oneByOne();
  // Each cell's item: its style word (not for format 0) and its value.
  constexpr size_t ItemBytes = 10;
  FRunItems.resize(ACells.size());
  FRunBytes.resize(ACells.size() * ItemBytes);
  for (size_t i = 0; i < ACells.size(); ++i) {
    const TXLSFloatCell& c = ACells[i];
    const TStoredValue value = c.SST >= 0 ? TStoredValue::String(c.SST) : TStoredValue::Float(c.Value);
    uint8_t* const bytes = FRunBytes.data() + i * ItemBytes;
    const bool styled = c.Style != 0;
    if (styled) MMUSetU16(bytes, static_cast<uint16_t>(c.Style));
    CopyValue(bytes + (styled ? 2 : 0), value.Bytes, ValueSize(value.Code));
    FRunItems[i] = {c.Col, value.Code | (styled ? XLS_CELL_STYLED : 0), bytes};
  }
  if (!UseRunStyles(ACells)) return oneByOne();
  const auto releaseUses = [&] {
    for (const TXLSFloatCell& c : ACells)
      Editor().FreeStyle(c.Style);
  };
  bool newRow = false, appended = false;
  try {
    newRow = !SelectBlock(ARow);
    bool newVector = false;
    appended = FBlockManager.AppendItems(ARow & 0xFF, FRunItems, newVector);
  } catch (...) {
    releaseUses(); // nothing was stored
    throw;
  }
  if (!appended) {
    releaseUses();
    return oneByOne();
  }
  // The texts' uses, once they are stored; taking them cannot fail, as
  // AppendsRun found every string. (Taken before, a failed append would give
  // a text just added its only use back and free it.)
  for (const TXLSFloatCell& c : ACells)
    if (c.SST >= 0) FSST.UsesString(c.SST);
  if (newRow) Editor().UseDefault(); // the new row header's use
}

void TXLSCellMMU::StoreString(int32_t ACol, int32_t ARow, int32_t AStyle, int32_t AValue) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  if (AValue < 0 || AValue >= FSST.TotalCount()) throw Exception("Index out of range");
  StoreValue(ACol, ARow, AStyle, TStoredValue::String(AValue));
}

void TXLSCellMMU::StoreString(int32_t ACol, int32_t ARow, int32_t AStyle, std::u16string_view AValue) {
  StoreString(ACol, ARow, AStyle, FSST.AddString(AValue));
}

// --- TXLSCellMMU: updating -----------------------------------------------------------------

void TXLSCellMMU::UpdateFloat(int32_t ACol, int32_t ARow, double AValue, int32_t AStyle) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  TXLSCellItem cell;
  if (!FindCell(ACol, ARow, cell)) return StoreFloat(ACol, ARow, AStyle, AValue);
  if (IsExtended(cell.XLate)) return AddFormulaVal(cell, ACol, ARow, AValue);
  UpdateFixed(ACol, ARow, cell, TStoredValue::Float(AValue), AStyle);
}

void TXLSCellMMU::UpdateBoolean(int32_t ACol, int32_t ARow, bool AValue, int32_t AStyle) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  TXLSCellItem cell;
  if (!FindCell(ACol, ARow, cell)) return StoreBoolean(ACol, ARow, AStyle, AValue);
  if (IsExtended(cell.XLate)) return AddFormulaVal(cell, ACol, ARow, AValue);
  UpdateFixed(ACol, ARow, cell, TStoredValue::Boolean(AValue), AStyle);
}

void TXLSCellMMU::UpdateError(int32_t ACol, int32_t ARow, TXwCellError AValue, int32_t AStyle) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  CheckErrorValue(AValue);
  TXLSCellItem cell;
  if (!FindCell(ACol, ARow, cell)) return StoreError(ACol, ARow, AStyle, AValue);
  if (IsExtended(cell.XLate)) return AddFormulaVal(cell, ACol, ARow, AValue);
  UpdateFixed(ACol, ARow, cell, TStoredValue::Error(AValue), AStyle);
}

// A boolean or error cell given a value of its own kind changes its byte in
// place; any other cell (a number always chooses its form again) is stored
// again with its own style, or with AStyle when it has none.
void TXLSCellMMU::UpdateFixed(int32_t ACol, int32_t ARow, const TXLSCellItem& ACell,
                              const TStoredValue& AValue, int32_t AStyle) {
  const int32_t code = CodeOf(ACell.XLate);
  if (code == AValue.Code && (code == XLS_CELL_BOOLEAN || code == XLS_CELL_ERROR)) {
    *const_cast<uint8_t*>(ValueBytes(ACell)) = AValue.Bytes[0];
    return;
  }
  const int32_t own = GetStyle(ACell);
  StoreValue(ACol, ARow, own != 0 ? own : AStyle, AValue);
}

void TXLSCellMMU::UpdateString(int32_t ACol, int32_t ARow, const std::u16string& AValue, int32_t AStyle) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  TXLSCellItem cell;
  if (!FindCell(ACol, ARow, cell)) return StoreString(ACol, ARow, AStyle, AValue);
  if (IsExtended(cell.XLate)) return AddFormulaVal(cell, ACol, ARow, AValue);
  const int32_t index = FSST.AddString(AValue);
  const TStoredValue value = TStoredValue::String(index);
  if (!IsStringCode(CodeOf(cell.XLate))) return UpdateFixed(ACol, ARow, cell, value, AStyle);
  const int32_t style = GetStyle(cell);
  FSST.ReplaceString(GetStringSST(cell), index);
  if (CodeOf(cell.XLate) == value.Code)
    std::memcpy(const_cast<uint8_t*>(ValueBytes(cell)), value.Bytes, value.Code == XLS_CELL_SST16 ? 2 : 4);
  else
    WriteValue(ACol, ARow, style, value); // the index changed width; the cell keeps its style
}

// --- TXLSCellMMU: reading --------------------------------------------------------------------

bool TXLSCellMMU::FindCell(int32_t ACol, int32_t ARow, TXLSCellItem& ACell) {
  ACell = TXLSCellItem();
  if (ACol < 0 || !SelectExisting(ARow)) return false;
  int32_t xl = 0;
  TMMUPtr p = FBlockManager.GetMem(ARow & 0xFF, ACol, xl);
  if (!p) return false;
  ACell.XLate = xl;
  ACell.Data = p;
  return true;
}

TXLSCellItem TXLSCellMMU::FindCell(int32_t ACol, int32_t ARow) {
  TXLSCellItem cell;
  FindCell(ACol, ARow, cell);
  return cell;
}

bool TXLSCellMMU::EmptyCell(int32_t ACol, int32_t ARow) {
  TXLSCellItem cell;
  return !FindCell(ACol, ARow, cell);
}

TXLSCellType TXLSCellMMU::CellType(const TXLSCellItem& ACell) {
  if (!ACell.Data) return TXLSCellType::xctNone;
  const int32_t code = CodeOf(ACell.XLate);
  if ((ACell.XLate & 0x20) == 0) {
    if (IsExtended(ACell.XLate)) {
      switch (code) {
      case XLS_CELL_FORMULA_FLOAT:
        return TXLSCellType::xctFloatFormula;
      case XLS_CELL_FORMULA_STRING:
        return TXLSCellType::xctStringFormula;
      case XLS_CELL_FORMULA_BOOLEAN:
        return TXLSCellType::xctBooleanFormula;
      case XLS_CELL_FORMULA_ERROR:
        return TXLSCellType::xctErrorFormula;
      }
    } else if (code == XLS_CELL_BLANK) {
      return TXLSCellType::xctBlank;
    } else if (IsFloatCode(code)) {
      return TXLSCellType::xctFloat;
    } else if (IsStringCode(code)) {
      return TXLSCellType::xctString;
    } else if (code == XLS_CELL_BOOLEAN) {
      return TXLSCellType::xctBoolean;
    } else if (code == XLS_CELL_ERROR) {
      return TXLSCellType::xctError;
    }
  }
  throw Exception(TextInvalidXLateCode);
}

TXLSCellType TXLSCellMMU::CellType(int32_t ACol, int32_t ARow) { return CellType(FindCell(ACol, ARow)); }

int32_t TXLSCellMMU::GetStyle(const TXLSCellItem& ACell) {
  if (!ACell.Data || !IsStyled(ACell.XLate)) return 0;
  if (IsExtended(ACell.XLate)) {
    if (MMUGetU16(ACell.Data) < 3) throw Exception(TextInvalidStoredFormula);
    return MMUGetU16(ACell.Data + 3); // after the u16 size and the flags byte
  }
  return MMUGetU16(ACell.Data);
}

int32_t TXLSCellMMU::GetStyle(int32_t ACol, int32_t ARow) { return GetStyle(FindCell(ACol, ARow)); }

bool TXLSCellMMU::GetBlank(const TXLSCellItem& ACell) {
  return ACell.Data && !IsExtended(ACell.XLate) && CodeOf(ACell.XLate) == XLS_CELL_BLANK;
}

bool TXLSCellMMU::GetBlank(int32_t ACol, int32_t ARow) { return GetBlank(FindCell(ACol, ARow)); }

bool TXLSCellMMU::GetBoolean(const TXLSCellItem& ACell) {
  return ACell.Data && !IsExtended(ACell.XLate) && CodeOf(ACell.XLate) == XLS_CELL_BOOLEAN &&
         ValueBytes(ACell)[0] == 1;
}

bool TXLSCellMMU::GetBoolean(int32_t ACol, int32_t ARow, bool& AValue) {
  const TXLSCellItem cell = FindCell(ACol, ARow);
  AValue = GetBoolean(cell);
  return cell.Data && !IsExtended(cell.XLate) && CodeOf(cell.XLate) == XLS_CELL_BOOLEAN;
}

TXwCellError TXLSCellMMU::GetError(const TXLSCellItem& ACell) {
  if (!ACell.Data || IsExtended(ACell.XLate) || CodeOf(ACell.XLate) != XLS_CELL_ERROR)
    return TXwCellError::errUnknown;
  return ErrorFromByte(ValueBytes(ACell)[0]);
}

bool TXLSCellMMU::GetError(int32_t ACol, int32_t ARow, TXwCellError& AValue) {
  const TXLSCellItem cell = FindCell(ACol, ARow);
  AValue = GetError(cell);
  return cell.Data && !IsExtended(cell.XLate) && CodeOf(cell.XLate) == XLS_CELL_ERROR;
}

double TXLSCellMMU::GetFloat(const TXLSCellItem& ACell) {
  if (!ACell.Data) return 0;
  if (IsExtended(ACell.XLate)) return GetFormulaValFloat(ACell);
  const int32_t code = CodeOf(ACell.XLate);
  return IsFloatCode(code) ? DecodeFloat(code, ValueBytes(ACell)) : 0;
}

double TXLSCellMMU::GetFloat(int32_t ACol, int32_t ARow) { return GetFloat(FindCell(ACol, ARow)); }

int32_t TXLSCellMMU::GetStringSST(const TXLSCellItem& ACell) {
  if (!ACell.Data || IsExtended(ACell.XLate)) return -1;
  switch (CodeOf(ACell.XLate)) {
  case XLS_CELL_SST16:
    return MMUGetU16(ValueBytes(ACell));
  case XLS_CELL_SST32:
    return GetI32(ValueBytes(ACell));
  default:
    return -1;
  }
}

std::u16string TXLSCellMMU::GetString(const TXLSCellItem& ACell) const {
  const int32_t index = GetStringSST(ACell);
  return index >= 0 ? FSST.GetItemText(index) : std::u16string();
}

std::u16string TXLSCellMMU::GetString(const TXLSCellItem& ACell, TXwDynFontRunArray& AFontRuns) const {
  AFontRuns.clear();
  const int32_t index = GetStringSST(ACell);
  if (index < 0) return {};
  PXLSString item = FSST.GetItems(index);
  if (item && item->IsFormatted()) AFontRuns = item->Runs();
  return TXwDataSST::GetText(item);
}

bool TXLSCellMMU::GetString(int32_t ACol, int32_t ARow, std::u16string& AValue) {
  const TXLSCellItem cell = FindCell(ACol, ARow);
  AValue = GetString(cell);
  return cell.Data != nullptr;
}

TXwCellError TXLSCellMMU::AsFloat(int32_t ACol, int32_t ARow, double& AResult, bool& AEmptyCell) {
  AResult = 0;
  AEmptyCell = false;
  const TXLSCellItem cell = FindCell(ACol, ARow);
  switch (CellType(cell)) {
  case TXLSCellType::xctFloat:
  case TXLSCellType::xctFloatFormula:
    AResult = GetFloat(cell);
    return TXwCellError::errUnknown;
  case TXLSCellType::xctError:
    return GetError(cell);
  case TXLSCellType::xctErrorFormula:
    return GetFormulaValError(cell);
  default:
    AEmptyCell = true;
    return TXwCellError::errUnknown;
  }
}

bool TXLSCellMMU::AsString(int32_t ACol, int32_t ARow, std::u16string& AResult) {
  static const TFormatSettings settings = TFormatSettings::Invariant();
  return AsString(ACol, ARow, AResult, settings);
}

bool TXLSCellMMU::AsString(int32_t ACol, int32_t ARow, std::u16string& AResult,
                           const TFormatSettings& ASettings) {
  AResult.clear();
  const TXLSCellItem cell = FindCell(ACol, ARow);
  switch (CellType(cell)) {
  case TXLSCellType::xctNone:
  case TXLSCellType::xctBlank:
    return false;
  case TXLSCellType::xctFloat:
  case TXLSCellType::xctFloatFormula:
    AResult = FloatToText(GetFloat(cell), ASettings);
    break;
  case TXLSCellType::xctBoolean:
    AResult = GetBoolean(cell) ? u"TRUE" : u"FALSE";
    break;
  case TXLSCellType::xctBooleanFormula:
    AResult = GetFormulaValBoolean(cell) ? u"TRUE" : u"FALSE";
    break;
  case TXLSCellType::xctError:
    AResult = CellErrorToErrorText(GetError(cell));
    break;
  case TXLSCellType::xctErrorFormula:
    AResult = CellErrorToErrorText(GetFormulaValError(cell));
    break;
  case TXLSCellType::xctString:
    AResult = GetString(cell);
    break;
  case TXLSCellType::xctStringFormula:
    AResult = GetFormulaValString(cell);
    break;
  }
  return true;
}

// --- TXLSCellMMU: styles and rows -------------------------------------------------------------

void TXLSCellMMU::SetStyle(int32_t ACol, int32_t ARow, int32_t AStyle) {
  TXLSCellItem cell;
  if (FindCell(ACol, ARow, cell))
    SetStyle(ACol, ARow, cell, AStyle);
  else if (AStyle != 0)
    StoreBlank(ACol, ARow, AStyle);
}

void TXLSCellMMU::SetStyle(int32_t ACol, int32_t ARow, const TXLSCellItem& ACell, int32_t AStyle) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  const int32_t old = GetStyle(ACell);
  if (old == AStyle) return;
  Editor().UseStyle(AStyle);
  try {
    if (IsStyled(ACell.XLate) && (AStyle != 0 || GetBlank(ACell))) {
      // The style word stays: overwritten in place.
      MMUSetU16(ACell.Data + (IsExtended(ACell.XLate) ? 3 : 0), static_cast<uint16_t>(AStyle));
    } else if (IsExtended(ACell.XLate)) {
      ReStoreFormula(ACell, ACol, ARow, [&](TXLSFormulaHelper& H) { H.SetStyle(AStyle); });
    } else {
      WriteValue(ACol, ARow, AStyle, TStoredValue::Of(ACell)); // the item changes size
    }
  } catch (...) {
    Editor().FreeStyle(AStyle);
    throw;
  }
  Editor().FreeStyle(old);
}

TXLSMMURowHeaderRef TXLSCellMMU::FindRow(int32_t ARow) {
  if (!SelectExisting(ARow)) return {};
  TMMUPtr header = FBlockManager.GetItemsHeader(ARow & 0xFF);
  return TXLSMMURowHeaderRef(header);
}

TXLSMMURowHeaderRef TXLSCellMMU::AddRow(int32_t ARow, int32_t AStyle) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskRow, 0, ARow);
  Editor().UseStyle(AStyle);
  int32_t old = -1;
  TXLSMMURowHeaderRef header;
  try {
    if (SelectBlock(ARow)) old = TXLSMMURowHeaderRef(FBlockManager.GetItemsHeader(ARow & 0xFF)).Style();
    header = TXLSMMURowHeaderRef(FBlockManager.NewVector(ARow & 0xFF));
  } catch (...) {
    Editor().FreeStyle(AStyle);
    throw;
  }
  TXLSMMURowHeader value = FDefaultRowHdr;
  value.Style = static_cast<uint16_t>(AStyle);
  header.Assign(value);
  if (old >= 0) Editor().FreeStyle(old);
  return header;
}

// --- TXLSCellMMU: deleting ---------------------------------------------------------------------

void TXLSCellMMU::DeleteCell(int32_t ACol, int32_t ARow) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskDelete, ACol, ARow);
  if (!SelectExisting(ARow)) return;
  const int32_t r = ARow & 0xFF;
  TMMUPtr header = FBlockManager.GetItemsHeader(r);
  if (!header) return;
  const int32_t rowStyle = TXLSMMURowHeaderRef(header).Style();
  TXLSCellItem cell;
  if (FindCell(ACol, ARow, cell)) {
    ReleaseCellUses(cell);
    FBlockManager.FreeMem(r, ACol); // the vector goes with its last item unless its header holds anything
  }
  if (!FBlockManager.GetVector(r)) {
    Editor().FreeStyle(rowStyle);
    return;
  }
  // A row without cells whose header holds nothing of its own goes too. One
  // whose header holds a height, a state, a level or a format keeps it, as
  // a spreadsheet program keeps a row's settings when its cells are cleared.
  TXLSMMUVectorManager& vm = FBlockManager.VectManager();
  if (vm.ItemCount() == 0 && vm.HoldsDefaultItemsHeader()) {
    FBlockManager.FreeVector(r);
    Editor().FreeStyle(rowStyle);
  }
}

void TXLSCellMMU::ClearCell(int32_t ACol, int32_t ARow) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  TXLSCellItem cell;
  if (!FindCell(ACol, ARow, cell) || GetBlank(cell)) return;
  const int32_t style = GetStyle(cell);
  if (style == 0) return;
  const int32_t sst = GetStringSST(cell);
  WriteValue(ACol, ARow, style, TStoredValue::Blank()); // the cell keeps its one use of the style
  if (sst >= 0) FSST.ReleaseString(sst);
}

// --- TXLSCellMMU: the walk ----------------------------------------------------------------------

void TXLSCellMMU::BeginIterateRow(int32_t ARow) {
  FIterate = TXLSCellMMUIterate();
  FIterate.Row = ARow;
  FIterRowActive = false;
  const auto blocks = static_cast<int32_t>(FBlocks.size());
  if (blocks == 0) return;
  const TXLSMMUBlock& last = FBlocks.back();
  FIterate.LastRow = 256 * (blocks - 1) - 1;
  for (int32_t r = XLSMMUVectorsPerBlock - 1; r >= 0; --r)
    if (last.VectorsOffs[static_cast<size_t>(r)] >= 0) {
      FIterate.LastRow = 256 * (blocks - 1) + r;
      break;
    }
}

bool TXLSCellMMU::IterateNextRow() {
  int32_t row = std::max(FIterate.Row + 1, 0);
  while (row <= FIterate.LastRow && static_cast<size_t>(row >> 8) < FBlocks.size()) {
    const int32_t b = row >> 8;
    TXLSMMUBlock& block = FBlocks[static_cast<size_t>(b)];
    if (block.Memory.empty()) {
      row = (b + 1) << 8;
      continue;
    }
    if (FBlockManager.Block() != &block) FBlockManager.SetBlock(&block);
    int32_t v = row & 0xFF;
    TMMUPtr vector = FBlockManager.GetNextVector(v);
    if (!vector) {
      row = (b + 1) << 8;
      continue;
    }
    row = (b << 8) + v;
    if (row > FIterate.LastRow) break;
    FIterate.Row = row;
    FIterate.RowHeader = TXLSMMURowHeaderRef(vector + XLSMMURowHeaderOffs);
    FIterate.Col = -1;
    FIterate.Cell = TXLSCellItem();
    FIterRowActive = true;
    return true;
  }
  FIterate.Row = std::max(FIterate.Row, FIterate.LastRow);
  FIterRowActive = false;
  return false;
}

bool TXLSCellMMU::IterateNextCol() {
  FIterate.Cell = TXLSCellItem();
  if (!FIterRowActive) return false;
  const int32_t row = FIterate.Row;
  const auto b = static_cast<size_t>(row >> 8);
  if (b >= FBlocks.size()) return false;
  // Another call between two steps moves the block manager; the walk then
  // finds its row again (and goes on from its column).
  if (FBlockManager.Block() != &FBlocks[b] || FBlockManager.CurrVectorIndex() != (row & 0xFF)) {
    if (FBlockManager.Block() != &FBlocks[b]) FBlockManager.SetBlock(&FBlocks[b]);
    if (!FBlockManager.GetVector(row & 0xFF)) return false;
  }
  int32_t col = FIterate.Col + 1;
  int32_t xl = 0;
  TMMUPtr p = FBlockManager.GetNextItem(col, xl);
  if (!p) return false;
  FIterate.Col = col;
  FIterate.Cell = {xl, p};
  return true;
}

void TXLSCellMMU::BeginIterate(int32_t ARow) { BeginIterateRow(ARow - 1); }

bool TXLSCellMMU::IterateNext() {
  for (;;) {
    if (FIterRowActive && IterateNextCol()) return true;
    if (!IterateNextRow()) return false;
  }
}

double TXLSCellMMU::IterGetFloat() const {
  if (!FIterate.Cell.Data || IsExtended(FIterate.Cell.XLate)) throw Exception(TextInvalidFloatXLate);
  return DecodeFloat(CodeOf(FIterate.Cell.XLate), ValueBytes(FIterate.Cell));
}

int32_t TXLSCellMMU::IterGetStringIndex() const {
  const int32_t index = GetStringSST(FIterate.Cell);
  if (index < 0) throw Exception(TextInvalidStringXLate);
  return index;
}

std::u16string TXLSCellMMU::IterRefStr() const { return CellRefText(FIterate.Col, FIterate.Row); }

// --- TXLSCellMMU: the used area ---------------------------------------------------------------

void TXLSCellMMU::CalcDimensions() {
  ClearCellArea(FDimension);
  if (FBlocks.empty()) return;
  int32_t col1 = 2147483647, row1 = 2147483647, col2 = -2147483646, row2 = -2147483646;
  for (size_t k = 0; k < FBlocks.size(); ++k) {
    TXLSMMUBlock& block = FBlocks[k];
    if (block.Memory.empty()) continue;
    FBlockManager.SetBlock(&block);
    int32_t minVect = 0, maxVect = 0, minItem = 0, maxItem = 0;
    FBlockManager.CalcDimensions(minVect, maxVect, minItem, maxItem);
    if (minVect <= maxVect) {
      row1 = std::min(row1, static_cast<int32_t>(k) * 256 + minVect);
      row2 = std::max(row2, static_cast<int32_t>(k) * 256 + maxVect);
    }
    col1 = std::min(col1, minItem);
    col2 = std::max(col2, maxItem);
  }
  if (col1 > XLS_MAXCOLS || col2 > XLS_MAXCOLS || row1 > XLS_MAXROWS || row2 > XLS_MAXROWS || col2 < 0 ||
      row2 < 0)
    SetCellArea(FDimension, 0, 0, 0, 0);
  else
    SetCellArea(FDimension, col1, row1, col2, row2);
}

// --- TXLSCellMMU: checks ---------------------------------------------------------------------

bool TXLSCellMMU::CheckIntegrity(TXLSMMUWalkList* AList) {
  bool sound = true;
  for (size_t k = 0; k < FBlocks.size(); ++k) {
    FBlockManager.SetBlock(&FBlocks[k]);
    try {
      FBlockManager.WalkVectors(nullptr, static_cast<int32_t>(k) * 256);
    } catch (const Exception&) {
      sound = false;
    }
    if (AList) FBlockManager.WalkVectors(AList, static_cast<int32_t>(k) * 256);
  }
  // Every item must be a cell the store knows, and a formula must decode.
  if (sound) {
    try {
      ForEachCell([](const TXLSCellItem& ACell) {
        CellType(ACell);
        if (IsExtended(ACell.XLate)) ParseFormulaItem(ACell, true);
      });
    } catch (const Exception& e) {
      sound = false;
      if (AList) AList->push_back(Utf8ToUtf16(e.what()));
    }
  }
  FBlockManager.SetBlock(FBlocks.empty() ? nullptr : &FBlocks.front()); // every row may have been deleted
  return sound;
}

void TXLSCellMMU::DebugTest(const std::u16string& ATest, TXLSMMUWalkList& AList) {
  if (ATest != u"walkvectors") {
    AList.push_back(u"Unkown debug test: " + ATest);
    return;
  }
  const ptrdiff_t k = FBlockManager.Block() - FBlocks.data();
  const bool known = k >= 0 && static_cast<size_t>(k) < FBlocks.size();
  FBlockManager.WalkVectors(&AList, known ? static_cast<int32_t>(k) * 256 : 0);
}

void TXLSCellMMU::ForEachCell(const std::function<void(const TXLSCellItem&)>& AOnCell) const {
  TXLSMMUVectorIterator it(XLSCellStoreLayout);
  for (const TXLSMMUBlock& block : FBlocks) {
    if (block.Memory.empty()) continue; // a block without memory holds no vector
    for (const int32_t offs : block.VectorsOffs) {
      if (offs < 0) continue;
      it.Clear(const_cast<TMMUPtr>(block.Memory.data()) + offs); // read only
      for (int32_t col = 0; it.FindNext(col); ++col)
        AOnCell(TXLSCellItem{it.ItemXL(), it.ResItem()});
    }
  }
}

void TXLSCellMMU::ForEachUse(const std::function<void(int32_t AXF)>& AOnXF,
                             const std::function<void(int32_t AString)>& AOnString) const {
  for (const TXLSMMUBlock& block : FBlocks) {
    if (block.Memory.empty()) continue; // no vector in it
    for (const int32_t offs : block.VectorsOffs)
      if (offs >= 0) AOnXF(MMUGetU16(block.Memory.data() + offs + XLSMMURowHeaderOffs + 1));
  }
  ForEachCell([&](const TXLSCellItem& ACell) {
    AOnXF(GetStyle(ACell));
    const int32_t sst = GetStringSST(ACell);
    if (sst >= 0) AOnString(sst);
  });
}

} // namespace tallyra
