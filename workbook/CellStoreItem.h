#pragma once
// What the cell store's two halves (CellStore.cpp: typed cells,
// CellStoreFormula.cpp: formula cells) share about the bytes of an item: the
// bits of its code byte, doubles and error ordinals as stored, and the
// bounded reading of a formula item. Only the store's own sources include it.

#include "workbook/CellStore.h"
#include "workbook/Exception.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tallyra::cellstore {

inline constexpr const char* TextInvalidXLateCode = "Invalid XLate code";
inline constexpr const char* TextInvalidStoredFormula = "Invalid stored formula";
inline constexpr const char* TextInvalidErrorValue = "Invalid error value";
inline constexpr const char* TextInvalidNumber = "Invalid floating point value";

inline int32_t CodeOf(int32_t AXLate) { return AXLate & 0x1F; }
inline bool IsStyled(int32_t AXLate) { return (AXLate & XLS_CELL_STYLED) != 0; }
inline bool IsExtended(int32_t AXLate) { return (AXLate & XLS_CELL_EXTENDED) != 0; }

inline void PutDouble(uint8_t* p, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &bits, sizeof bits); // one store, read back whole
  } else {
    MMUSetU32(p, static_cast<uint32_t>(bits));
    MMUSetU32(p + 4, static_cast<uint32_t>(bits >> 32));
  }
}

inline double GetDouble(const uint8_t* p) {
  return std::bit_cast<double>(uint64_t{MMUGetU32(p)} | (uint64_t{MMUGetU32(p + 4)} << 32));
}

inline void CheckErrorValue(TXwCellError AValue) {
  if (AValue == TXwCellError::errUnknown || static_cast<uint8_t>(AValue) > 8)
    throw Exception(TextInvalidErrorValue);
}

inline TXwCellError ErrorFromByte(uint8_t AValue) {
  return AValue <= 8 ? static_cast<TXwCellError>(AValue) : TXwCellError::errUnknown;
}

// Reading a stored formula item, every field bounded by the item's size.
struct TFormulaItem {
  const uint8_t* P = nullptr; // the first byte after the u16 size
  int32_t Size = 0;
  int32_t Code = 0;
  uint8_t Flags = 0;
  int32_t Style = 0;
  int32_t ResultOffs = 0;
  int32_t BodySize = 0; // the u16 body size
  uint8_t Prefix = 0;
  int32_t BodyOffs = 0;  // first byte after the outer prefix
  int32_t BodyBytes = 0; // -1 for an unknown prefix
  int32_t AreaOffs = -1;
  int32_t TableOffs = -1;

  void Need(int64_t AOffs, int64_t ACount) const {
    if (AOffs < 0 || ACount < 0 || AOffs + ACount > Size) throw Exception(TextInvalidStoredFormula);
  }
  TXLSCellFormulaType Kind() const { return static_cast<TXLSCellFormulaType>(Flags & 0x1F); }
};

// The fields of a formula item up to its body, and with ABeyondBody the
// target area and data-table record behind it; a field that does not fit
// the item raises "Invalid stored formula".
TFormulaItem ParseFormulaItem(const TXLSCellItem& ACell, bool ABeyondBody);

} // namespace tallyra::cellstore
