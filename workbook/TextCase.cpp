#include "workbook/TextCase.h"

#include <algorithm>

namespace tallyra {

namespace {

// In the ranges where Unicode pairs its letters as (upper, lower) on
// neighbouring code points, the lower-case letter is the one with the given
// parity.
constexpr bool InPairs(char16_t c, char16_t first, char16_t last, bool lowerIsOdd) {
  return c >= first && c <= last && ((c & 1) != 0) == lowerIsOdd;
}

} // namespace

char16_t UpperCaseChar(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  // Latin-1: the micro sign stays a symbol, the sharp s has no one-letter capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x0178;
  if (c < 0x100) return c;
  // Latin Extended-A. The dotless i is left alone: it has no capital of its
  // own, and making it equal to "I" would merge names a Turkish user keeps apart.
  if (InPairs(c, 0x0100, 0x012F, true) || InPairs(c, 0x0132, 0x0137, true) ||
      InPairs(c, 0x0139, 0x0148, false) || InPairs(c, 0x014A, 0x0177, true) ||
      InPairs(c, 0x0179, 0x017E, false))
    return static_cast<char16_t>(c - 1);
  if (c == 0x0192) return 0x0191; // the florin sign of Windows-1252
  // Latin Extended-B, the regular part (Romanian, Livonian...).
  if (InPairs(c, 0x0200, 0x021F, true) || InPairs(c, 0x0222, 0x0233, true))
    return static_cast<char16_t>(c - 1);
  // Greek.
  if (c >= 0x0370 && c <= 0x03FF) {
    if (c == 0x03AC) return 0x0386;
    if (c >= 0x03AD && c <= 0x03AF) return static_cast<char16_t>(c - 37);
    if (c == 0x03C2) return 0x03A3; // final sigma
    if (c >= 0x03B1 && c <= 0x03CB) return static_cast<char16_t>(c - 32);
    if (c == 0x03CC) return 0x038C;
    if (c == 0x03CD || c == 0x03CE) return static_cast<char16_t>(c - 63);
    return c;
  }
  // Cyrillic.
  if (c >= 0x0400 && c <= 0x052F) {
    if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 32);
    if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 80);
    if (c == 0x04CF) return 0x04C0;
    if (InPairs(c, 0x0460, 0x0481, true) || InPairs(c, 0x048A, 0x04BF, true) ||
        InPairs(c, 0x04C1, 0x04CE, false) || InPairs(c, 0x04D0, 0x052F, true))
      return static_cast<char16_t>(c - 1);
    return c;
  }
  // Armenian.
  if (c >= 0x0561 && c <= 0x0586) return static_cast<char16_t>(c - 48);
  // Latin Extended Additional (Vietnamese, Welsh...).
  if (InPairs(c, 0x1E00, 0x1E95, true) || InPairs(c, 0x1EA0, 0x1EFF, true))
    return static_cast<char16_t>(c - 1);
  // Full-width ASCII letters.
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 32);
  return c;
}

std::u16string UpperCaseText(std::u16string_view AText) {
  std::u16string s(AText);
  for (char16_t& c : s)
    c = UpperCaseChar(c);
  return s;
}

bool SameText(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (UpperCaseChar(A[i]) != UpperCaseChar(B[i])) return false;
  return true;
}

int CompareText(std::u16string_view A, std::u16string_view B) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t a = UpperCaseChar(A[i]), b = UpperCaseChar(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

} // namespace tallyra
