#pragma once
// Bounds-checked little-endian access to record bodies. Every read is checked
// against the bytes really there before it happens; a body too short for what
// is asked of it raises Exception, never reads past its end.

#include "workbook/Exception.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tallyra {

// "Record data too short: 4 bytes needed at offset 10 of 12".
[[noreturn]] void RecordTooShort(size_t ANeeded, size_t AOffset, size_t ASize);

inline void CheckRange(std::span<const uint8_t> AData, size_t AAt, size_t ACount) {
  if (AAt > AData.size() || ACount > AData.size() - AAt) RecordTooShort(ACount, AAt, AData.size());
}

inline uint16_t GetWord(std::span<const uint8_t> AData, size_t AAt) {
  CheckRange(AData, AAt, 2);
  return static_cast<uint16_t>(AData[AAt] | (AData[AAt + 1] << 8));
}
inline uint32_t GetLongWord(std::span<const uint8_t> AData, size_t AAt) {
  CheckRange(AData, AAt, 4);
  return uint32_t{AData[AAt]} | (uint32_t{AData[AAt + 1]} << 8) | (uint32_t{AData[AAt + 2]} << 16) |
         (uint32_t{AData[AAt + 3]} << 24);
}
inline uint64_t GetInt64Bits(std::span<const uint8_t> AData, size_t AAt) {
  CheckRange(AData, AAt, 8);
  return uint64_t{GetLongWord(AData, AAt)} | (uint64_t{GetLongWord(AData, AAt + 4)} << 32);
}
inline double GetDouble(std::span<const uint8_t> AData, size_t AAt) {
  return std::bit_cast<double>(GetInt64Bits(AData, AAt));
}

inline void PutWord(std::span<uint8_t> AData, size_t AAt, uint16_t AValue) {
  CheckRange(AData, AAt, 2);
  AData[AAt] = static_cast<uint8_t>(AValue);
  AData[AAt + 1] = static_cast<uint8_t>(AValue >> 8);
}
inline void PutLongWord(std::span<uint8_t> AData, size_t AAt, uint32_t AValue) {
  CheckRange(AData, AAt, 4);
  for (size_t i = 0; i < 4; ++i)
    AData[AAt + i] = static_cast<uint8_t>(AValue >> (8 * i));
}
inline void PutDouble(std::span<uint8_t> AData, size_t AAt, double AValue) {
  const auto bits = std::bit_cast<uint64_t>(AValue);
  PutLongWord(AData, AAt, static_cast<uint32_t>(bits));
  PutLongWord(AData, AAt + 4, static_cast<uint32_t>(bits >> 32));
}

// A read position moving through one record body.
class TByteCursor {
public:
  explicit TByteCursor(std::span<const uint8_t> AData) : FData(AData) {}

  size_t Position() const { return FPos; }
  size_t Size() const { return FData.size(); }
  size_t Remaining() const { return FData.size() - FPos; }
  bool AtEnd() const { return FPos == FData.size(); }

  uint8_t Byte() {
    CheckRange(FData, FPos, 1);
    return FData[FPos++];
  }
  uint16_t Word() {
    const uint16_t v = GetWord(FData, FPos);
    FPos += 2;
    return v;
  }
  uint32_t LongWord() {
    const uint32_t v = GetLongWord(FData, FPos);
    FPos += 4;
    return v;
  }
  uint64_t Int64Bits() {
    const uint64_t v = GetInt64Bits(FData, FPos);
    FPos += 8;
    return v;
  }
  double Double() {
    const double v = GetDouble(FData, FPos);
    FPos += 8;
    return v;
  }
  // The next ACount bytes, in place.
  std::span<const uint8_t> Bytes(size_t ACount) {
    CheckRange(FData, FPos, ACount);
    const auto s = FData.subspan(FPos, ACount);
    FPos += ACount;
    return s;
  }
  void Skip(size_t ACount) { Bytes(ACount); }

private:
  std::span<const uint8_t> FData;
  size_t FPos = 0;
};

} // namespace tallyra
