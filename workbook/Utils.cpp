/*
 * Implements the shared helpers declared in the header: list index checks, the integer stack, a
 * table-driven CRC-32 without final inversion, the zip-signature probe, the password verifier,
 * 1-based character searches, clamping, colour byte swapping, hex dumps and an in-place quicksort
 * of doubles. The CRC table and the hex digit table are built at compile time in an unnamed
 * namespace and are read only by CalcCRC32 and BytesToHexText. Index errors from TIntegerList and
 * TIntegerStack end in ListIndexError, so they share one message.
 */
#include "workbook/Utils.h"

#include <array>
#include <cstring>
#include <utility>

namespace tallyra {

namespace {

// Each entry is its byte index shifted right eight times, with the reflected polynomial XORed in
// whenever the bit shifted out is 1. Being constexpr, the loop runs at compile time when KCRCTable
// is initialised.
constexpr std::array<uint32_t, 256> MakeCRCTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> KCRCTable = MakeCRCTable();

constexpr char16_t KHexDigits[] = u"0123456789ABCDEF";

} // namespace

void ListIndexError(int64_t AIndex) {
  throw Exception("List index out of bounds (" + std::to_string(AIndex) + ")");
}

// With no override, Request<T>() yields nullptr for every class.
void* TIndexObject::RequestObject(const std::type_info&) const { return nullptr; }

int32_t TIntegerList::Items(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

// Peek runs first so that an empty stack raises the index error before pop_back, which on an empty
// vector is undefined.
int32_t TIntegerStack::Pop() {
  const int32_t v = Peek();
  FItems.pop_back();
  return v;
}

// On an empty stack Count() - 1 is -1, which Items rejects as "List index out of bounds (-1)".
int32_t TIntegerStack::Peek() const { return Items(Count() - 1); }

uint32_t CalcCRC32(const void* ABuffer, int32_t ASize) {
  uint32_t crc = 0xFFFFFFFFu;
  const auto* p = static_cast<const uint8_t*>(ABuffer);
  // Each byte picks a table entry by its XOR with the low byte of the running value, and the value
  // is then shifted down eight bits; no final XOR follows.
  for (int32_t i = 0; i < ASize; ++i)
    crc = KCRCTable[(p[i] ^ crc) & 0xFF] ^ (crc >> 8);
  return crc;
}

bool IsZipSignature(TStream& AStream) {
  uint8_t sig[4] = {};
  const int64_t got = AStream.Read(sig, 4);
  // Seeking back by the count actually read, not by 4, restores the position even when the stream
  // ended early, for example back 2 after reading 2 bytes.
  AStream.Seek(-got, TSeekOrigin::soCurrent);
  return got == 4 && sig[0] == 0x50 && sig[1] == 0x4B && sig[2] == 0x03 && sig[3] == 0x04;
}

uint16_t HashPassword(std::string_view APassword) {
  const std::string_view pw = APassword.substr(0, 15);
  // Walk the characters from the last to the first, rotating the 15-bit
  // verifier left by one before each, then fold in the length.
  auto step = [](uint16_t v, uint16_t c) -> uint16_t {
    // A 15-bit left rotation: bit 14 wraps to bit 0, the rest move up, and bit 15 is masked off,
    // so 0x4001 becomes 0x0003.
    const uint16_t rotated = static_cast<uint16_t>(((v >> 14) & 1) | ((v << 1) & 0x7FFF));
    return static_cast<uint16_t>(rotated ^ c);
  };
  uint16_t verifier = 0;
  // The post-decrement test lets the unsigned index walk from size-1 down to 0 without wrapping
  // below zero.
  for (size_t i = pw.size(); i-- > 0;)
    verifier = step(verifier, static_cast<uint8_t>(pw[i]));
  verifier = step(verifier, static_cast<uint16_t>(pw.size()));
  return static_cast<uint16_t>(verifier ^ 0xCE4B);
}

int32_t FindCharPos(char16_t AChar, std::u16string_view AText) {
  const size_t p = AText.find(AChar);
  // Adding 1 makes the position 1-based: 'b' in "abc" gives 2.
  return p == std::u16string_view::npos ? -1 : static_cast<int32_t>(p + 1);
}

int32_t FindLastCharPos(char16_t AChar, std::u16string_view AText) {
  const size_t p = AText.rfind(AChar);
  return p == std::u16string_view::npos ? -1 : static_cast<int32_t>(p + 1);
}

void SplitAtChar(char16_t AChar, std::u16string& AText, std::u16string& AHead) {
  const size_t p = AText.find(AChar);
  if (p == std::u16string::npos) {
    // A moved-from string is valid but unspecified, so the clear that follows is what makes AText
    // empty.
    AHead = std::move(AText);
    AText.clear();
  } else {
    // With '=' and "a=b=c", AHead becomes "a" and AText becomes "b=c"; only the first separator is
    // consumed.
    AHead = AText.substr(0, p);
    AText.erase(0, p + 1);
  }
}

int32_t ClampInteger(int32_t AValue, int32_t AMin, int32_t AMax) {
  if (AValue < AMin) return AMin;
  return AValue < AMax ? AValue : AMax;
}

double ClampDouble(double AValue, double AMin, double AMax) {
  if (AValue < AMin) return AMin;
  if (AValue > AMax) return AMax;
  return AValue;
}

int32_t SwapBlueAndRed(int32_t AColor) {
  const auto c = static_cast<uint32_t>(AColor);
  // Bytes 0 and 2 trade places and byte 3 is dropped, so 0x00112233 gives 0x00332211.
  return static_cast<int32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

bool IsAll8BitText(std::u16string_view AText) {
  for (char16_t ch : AText)
    if (ch > 0xFF) return false;
  return true;
}

std::u16string IndentText(int32_t ALevel) {
  // A zero or negative level gives empty text, and level 3 gives six blanks.
  return ALevel > 0 ? std::u16string(static_cast<size_t>(ALevel) * 2, u' ') : std::u16string();
}

std::u16string BytesToHexText(const void* APtr, int32_t ACount) {
  std::u16string text;
  if (ACount <= 0) return text;
  const auto* p = static_cast<const uint8_t*>(APtr);
  text.reserve(static_cast<size_t>(ACount) * 3);
  for (int32_t i = 0; i < ACount; ++i) {
    if (i > 0) text += u',';
    // The high nibble comes first, so 0xAF gives "AF".
    text += KHexDigits[p[i] >> 4];
    text += KHexDigits[p[i] & 0xF];
  }
  return text;
}

void SortDoubleArray(TDynDoubleArray& AValues) {
  if (AValues.size() < 2) return;
  // Quicksort with the middle element as pivot. The scans stop at the pivot
  // value or at anything not ordered against it (NaN), so they stay inside
  // the range whatever the data. Recursing into the smaller part bounds the
  // stack depth by log2(n).
  auto sort = [&AValues](auto& self, ptrdiff_t l, ptrdiff_t r) -> void {
    // Each round partitions [l, r], recurses on the shorter part and loops on the longer one.
    while (l < r) {
      ptrdiff_t i = l, j = r;
      // The pivot is copied by value, so later swaps that move its slot do not change what the
      // scans compare against.
      const double pivot = AValues[static_cast<size_t>(l + (r - l) / 2)];
      while (i <= j) {
        while (AValues[static_cast<size_t>(i)] < pivot)
          ++i;
        while (AValues[static_cast<size_t>(j)] > pivot)
          --j;
        // After the swap, i and j both step past the swapped pair, so every round makes progress
        // even when both scans stopped on values equal to the pivot.
        if (i <= j) std::swap(AValues[static_cast<size_t>(i++)], AValues[static_cast<size_t>(j--)]);
      }
      if (j - l < r - i) {
        self(self, l, j);
        l = i;
      } else {
        self(self, i, r);
        r = j;
      }
    }
  };
  sort(sort, 0, static_cast<ptrdiff_t>(AValues.size()) - 1);
}

} // namespace tallyra
