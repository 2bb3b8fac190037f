/*
 * Converts A1 cell, column, row and area references between text and zero-based numbers. The A1
 * readers rest on ParseCell, which scans a text from its end and reports success, no reference or
 * an unreadable row. ParseCellRefText raises the last as an exception, while TryParseCellRefText
 * folds it into false. ParseAreaRefTextWithin tries two cells, then whole columns, then whole
 * rows, within the caller's limits. The writers add one to rows and use bijective base-26 letters.
 */
#include "workbook/References.h"

#include "workbook/Exception.h"
#include "workbook/Types.h"
#include "workbook/XLSTypes.h"

#include <algorithm>

namespace tallyra {

namespace {

bool IsUpperLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Bijective base-26 value of the letters, minus 1. Accumulation stops once
// the value is past the last column, so a long run of letters can never wrap
// back into range.
bool LettersToColumn(std::u16string_view ALetters, int32_t& ACol) {
  if (ALetters.empty()) return false;
  int32_t v = 0;
  for (char16_t c : ALetters) {
    if (!IsUpperLetter(c)) return false;
    // "AB" gives 1*26 + 2 = 28, so column 27.
    v = v * 26 + (c - u'A' + 1);
    if (v > XLS_MAXCOLS) return false;
  }
  ACol = v - 1;
  return true;
}

// Decimal digits as a 32-bit number; false when empty, not all digits or too large.
bool DigitsToInt(std::u16string_view ADigits, int32_t& AValue) {
  if (ADigits.empty()) return false;
  int64_t v = 0;
  for (char16_t c : ADigits) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - u'0');
    // The 64-bit total is tested after each digit, so it never wraps before the limit is seen.
    if (v > INT32_MAX) return false;
  }
  AValue = static_cast<int32_t>(v);
  return true;
}

enum class TCellParse { Ok, NoReference, BadRow };

TCellParse ParseCell(std::u16string_view AText, int32_t& ACol, int32_t& ARow, bool& AAbsCol, bool& AAbsRow) {
  if (AText.empty()) return TCellParse::NoReference;
  size_t i = AText.size();
  // Scanned from the right: "$B$12" gives digits "12", an absolute row, letters "B" and an
  // absolute column, and i reaches 0, so column 1, row 11.
  while (i > 0 && IsDigit(AText[i - 1]))
    --i;
  const std::u16string_view digits = AText.substr(i);
  AAbsRow = i > 0 && AText[i - 1] == u'$';
  if (AAbsRow) --i;
  const size_t lettersEnd = i;
  while (i > 0 && IsUpperLetter(AText[i - 1]))
    --i;
  const std::u16string_view letters = AText.substr(i, lettersEnd - i);
  AAbsCol = i > 0 && AText[i - 1] == u'$';
  if (AAbsCol) --i;
  // Leftover text in front, such as a sheet name or lower-case letters, makes it no reference; the
  // flags are already written by then.
  if (i != 0 || letters.empty()) return TCellParse::NoReference;
  int32_t row = 0;
  // No digits at all, as in "B", or a row past the 32-bit range is BadRow, which ParseCellRefText
  // raises as an exception.
  if (!DigitsToInt(digits, row)) return TCellParse::BadRow;
  // ACol is written here even when the row check below then fails.
  if (!LettersToColumn(letters, ACol)) return TCellParse::NoReference;
  ARow = row - 1;
  return ARow >= 0 && ARow <= XLS_MAXROW ? TCellParse::Ok : TCellParse::NoReference;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

} // namespace

bool ParseCellRefText(std::u16string_view AText, int32_t& ACol, int32_t& ARow, bool& AAbsCol, bool& AAbsRow) {
  switch (ParseCell(AText, ACol, ARow, AAbsCol, AAbsRow)) {
  case TCellParse::Ok:
    return true;
  case TCellParse::NoReference:
    return false;
  case TCellParse::BadRow:
    break;
  }
  // The row part of a cell reference is not a number: a caller error, not a
  // "no reference" answer.
  const size_t digitsAt = AText.find_first_of(u"0123456789");
  // The message quotes the text from its first digit on, or nothing when it has no digit.
  const std::u16string_view digits = digitsAt == std::u16string_view::npos ? u"" : AText.substr(digitsAt);
  throw Exception(u"'" + std::u16string(digits) + u"' is not a valid integer value");
}

bool TryParseCellRefText(std::u16string_view AText, int32_t& ACol, int32_t& ARow) {
  bool absCol = false, absRow = false;
  return ParseCell(AText, ACol, ARow, absCol, absRow) == TCellParse::Ok;
}

bool ParseColumnLetters(std::u16string_view AText, int32_t& ACol) {
  if (!AText.empty() && AText.front() == u'$') AText.remove_prefix(1);
  return LettersToColumn(AText, ACol);
}

bool ParseRowNumber(std::u16string_view AText, int32_t& ARow) {
  if (!AText.empty() && AText.front() == u'$') AText.remove_prefix(1);
  int32_t n = 0;
  if (!DigitsToInt(AText, n) || n < 1 || n > XLS_MAXROWS) return false;
  ARow = n - 1;
  return true;
}

bool ParseAreaRefText(std::u16string_view AText, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2,
                      int32_t& ARow2) {
  const size_t bang = AText.find(u'!');
  // Everything up to the first ! is dropped as a sheet prefix; a ! at the very start is kept and
  // makes the text fail.
  if (bang != std::u16string_view::npos && bang > 0) AText.remove_prefix(bang + 1);
  return ParseAreaRefTextWithin(AText, XLS_MAXCOL, XLS_MAXROW, ACol1, ARow1, ACol2, ARow2);
}

bool ParseAreaRefTextWithin(std::u16string_view AText, int32_t AMaxCol, int32_t AMaxRow, int32_t& ACol1,
                            int32_t& ARow1, int32_t& ACol2, int32_t& ARow2) {
  // Each helper writes its outputs only on success and refuses values past the caller's limits.
  auto cell = [&](std::u16string_view APart, int32_t& ACol, int32_t& ARow) {
    int32_t col = 0, row = 0;
    if (!TryParseCellRefText(APart, col, row) || col > AMaxCol || row > AMaxRow) return false;
    ACol = col;
    ARow = row;
    return true;
  };
  auto column = [&](std::u16string_view APart, int32_t& ACol) {
    int32_t col = 0;
    if (!ParseColumnLetters(APart, col) || col > AMaxCol) return false;
    ACol = col;
    return true;
  };
  auto row = [&](std::u16string_view APart, int32_t& ARow) {
    int32_t r = 0;
    if (!ParseRowNumber(APart, r) || r > AMaxRow) return false;
    ARow = r;
    return true;
  };
  const size_t colon = AText.find(u':');
  if (colon == std::u16string_view::npos) {
    if (!cell(AText, ACol1, ARow1)) return false;
    ACol2 = ACol1;
    ARow2 = ARow1;
    return true;
  }
  const std::u16string_view p1 = AText.substr(0, colon), p2 = AText.substr(colon + 1);
  // Two cells are taken as written, without ordering the corners.
  if (cell(p1, ACol1, ARow1) && cell(p2, ACol2, ARow2)) return true;
  // Whole columns such as "B:D" give columns 1..3 over rows 0..AMaxRow; a reversed pair like "D:B"
  // is false.
  if (column(p1, ACol1)) {
    if (!column(p2, ACol2) || ACol2 < ACol1) return false;
    ARow1 = 0;
    ARow2 = AMaxRow;
    return true;
  }
  // Whole rows such as "2:4" give rows 1..3 over columns 0..AMaxCol, again only in ascending
  // order.
  if (!row(p1, ARow1) || !row(p2, ARow2) || ARow2 < ARow1) return false;
  ACol1 = 0;
  ACol2 = AMaxCol;
  return true;
}

bool ParseAreaRefTextAbs(std::u16string_view AText, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2,
                         int32_t& ARow2, bool& AAbsCol1, bool& AAbsRow1, bool& AAbsCol2, bool& AAbsRow2) {
  const size_t colon = AText.find(u':');
  // A colon is required, and ParseCellRefText raises an exception for an unreadable row part
  // instead of returning false.
  if (colon == std::u16string_view::npos) return false;
  return ParseCellRefText(AText.substr(0, colon), ACol1, ARow1, AAbsCol1, AAbsRow1) &&
         ParseCellRefText(AText.substr(colon + 1), ACol2, ARow2, AAbsCol2, AAbsRow2);
}

std::u16string ColumnLettersText(int32_t ACol, bool AAbs) {
  std::u16string s;
  // Bijective base 26: A..Z, AA..ZZ, AAA..XFD. Built from the right.
  for (int64_t c = ACol; c >= 0; c = c / 26 - 1)
    s.insert(s.begin(), static_cast<char16_t>(u'A' + c % 26));
  if (AAbs) s.insert(s.begin(), u'$');
  return s;
}

std::u16string RowNumberText(int32_t ARow, bool AAbs) {
  // Appended rather than "$" + digits: gcc 12 at -O3 warns falsely (-Wrestrict)
  // on operator+ of a literal and a temporary string.
  std::u16string s(AAbs ? u"$" : u"");
  // Widened to 64 bits so that adding one to INT32_MAX cannot overflow; row 11 gives "12".
  s += Ascii(std::to_string(static_cast<int64_t>(ARow) + 1));
  return s;
}

std::u16string CellRefText(int32_t ACol, int32_t ARow) { return FormatCellRefText(ACol, ARow, false, false); }

std::u16string FormatCellRefText(int32_t ACol, int32_t ARow, bool AAbsCol, bool AAbsRow) {
  return ColumnLettersText(ACol, AAbsCol) + RowNumberText(ARow, AAbsRow);
}

std::u16string AreaRefText(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  return CellRefText(ACol1, ARow1) + u":" + CellRefText(ACol2, ARow2);
}

std::u16string FormatAreaRefText(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, bool AAbsCol1,
                                 bool AAbsRow1, bool AAbsCol2, bool AAbsRow2) {
  return FormatCellRefText(ACol1, ARow1, AAbsCol1, AAbsRow1) + u":" +
         FormatCellRefText(ACol2, ARow2, AAbsCol2, AAbsRow2);
}

std::u16string FormatColumnsRefText(int32_t ACol1, int32_t ACol2, bool AAbs) {
  return ColumnLettersText(ACol1, AAbs) + u":" + ColumnLettersText(ACol2, AAbs);
}

std::u16string FormatRowsRefText(int32_t ARow1, int32_t ARow2, bool AAbs) {
  return RowNumberText(ARow1, AAbs) + u":" + RowNumberText(ARow2, AAbs);
}

std::u16string FormatPackedAreaRefText(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  auto corner = [](int32_t ACol, int32_t ARow) {
    const auto col = static_cast<uint32_t>(ACol), row = static_cast<uint32_t>(ARow);
    // Bit 15 of the column and bit 31 of the row are the absolute flags and are cleared from the
    // numbers, so column 0x8001 gives "$B".
    return FormatCellRefText(static_cast<int32_t>(col & ~0x8000u), static_cast<int32_t>(row & 0x7FFFFFFFu),
                             (col & 0x8000u) != 0, (row & 0x80000000u) != 0);
  };
  return corner(ACol1, ARow1) + u":" + corner(ACol2, ARow2);
}

} // namespace tallyra
