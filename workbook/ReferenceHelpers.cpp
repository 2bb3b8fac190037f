/*
 * Reads and writes cell-area texts using the A1 routines of References.h, combines areas, narrows
 * the A1 readers to the Excel 97 sheet and parses R1C1 references. The R1C1 path runs from
 * ParseR1C1CellRef or ParseR1C1AreaRef through ParseR1C1Corner, which splits the R and C parts, to
 * ParseR1C1Number for each number. The Excel 97 readers call the full-sheet readers and then
 * refuse larger values.
 */
#include "workbook/ReferenceHelpers.h"

#include "workbook/Exception.h"
#include "workbook/References.h"

#include <algorithm>
#include <limits>

namespace tallyra {

namespace {

// One corner of an R1C1 reference, with which of its parts the text gave.
struct TR1C1Corner {
  int32_t Col = -1;
  int32_t Row = -1;
  bool RelCol = false;
  bool RelRow = false;
  // Whether the text gave this part at all; ParseR1C1AreaRef stretches a missing part to the
  // sheet's edge.
  bool HasCol = false;
  bool HasRow = false;
};

// The part after an R or a C: nothing means the same row or column (offset 0).
bool ParseR1C1Part(std::u16string_view AText, int32_t& AValue, bool& ARelative) {
  if (AText.empty()) {
    AValue = 0;
    ARelative = true;
    return true;
  }
  return ParseR1C1Number(AText, AValue, ARelative);
}

bool ParseR1C1Corner(std::u16string_view AText, TR1C1Corner& ACorner) {
  ACorner = TR1C1Corner{};
  if (AText.empty()) return false;
  // Upper-cased on a copy so that only R and C need to be looked for; only ASCII a..z are changed.
  std::u16string u(AText);
  for (char16_t& c : u)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  const std::u16string_view s = u;
  const size_t p = s.find(u'C');
  // Text that does not start with C must start with R. p is the first C, so "R2C3" gives p = 2,
  // row part "2" and column part "3".
  if (p != 0 && s.front() != u'R') return false;
  if (p != 0) { // a row part first
    ACorner.HasRow = true;
    if (!ParseR1C1Part(s.substr(1, p == s.npos ? s.npos : p - 1), ACorner.Row, ACorner.RelRow)) return false;
    if (p == s.npos) return true;
  }
  ACorner.HasCol = true;
  return ParseR1C1Part(s.substr(p + 1), ACorner.Col, ACorner.RelCol);
}

} // namespace

void SetAutoColor(uint32_t AValue, TXwColor& AColor) {
  AColor.ColorType = TXwColorType::exctAuto;
  AColor.ARGB = AValue;
}

void TextToCellArea(std::u16string_view AText, TXLSCellArea& AArea) {
  TXLSCellArea a;
  bool ok = false;
  if (AText.find(u':') == std::u16string_view::npos) {
    // Without a colon, only a single cell without a sheet prefix is read, and it is copied to both
    // corners.
    ok = TryParseCellRefText(AText, a.Col1, a.Row1);
    a.Col2 = a.Col1;
    a.Row2 = a.Row1;
  } else {
    ok = ParseAreaRefText(AText, a.Col1, a.Row1, a.Col2, a.Row2);
  }
  // Any failure yields a default-constructed area rather than a partly written one.
  AArea = ok ? a : TXLSCellArea{};
}

std::u16string CellAreaToText(const TXLSCellArea& AArea) {
  if (!CellAreaAssigned(AArea)) return {};
  // A second corner below zero is treated as unset, so only the first corner is written.
  if (AArea.Col2 < 0 || AArea.Row2 < 0 || IsSingleCellArea(AArea)) return CellRefText(AArea.Col1, AArea.Row1);
  return AreaRefText(AArea.Col1, AArea.Row1, AArea.Col2, AArea.Row2);
}

bool IntersectCellAreas(const TXLSCellArea& A, const TXLSCellArea& B, TXLSCellArea& AResult) {
  // Built aside first: AResult may be A or B.
  const TXLSCellArea r = MakeCellArea(std::max(A.Col1, B.Col1), std::max(A.Row1, B.Row1),
                                      std::min(A.Col2, B.Col2), std::min(A.Row2, B.Row2));
  AResult = r;
  // For B2:D5 and C4:F9 the result is columns 2..3, rows 3..4 (C4:D5) and true; for disjoint areas
  // this test fails.
  return r.Col2 >= r.Col1 && r.Row2 >= r.Row1;
}

void UnionCellAreas(const TXLSCellArea& A, const TXLSCellArea& B, TXLSCellArea& AResult) {
  TXLSCellArea r = A;
  ExtendCellArea(r, B.Col1, B.Row1, B.Col2, B.Row2);
  AResult = r;
}

void ExtendCellArea(TXLSCellArea& AArea, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  AArea.Col1 = std::min(AArea.Col1, ACol1);
  AArea.Row1 = std::min(AArea.Row1, ARow1);
  AArea.Col2 = std::max(AArea.Col2, ACol2);
  AArea.Row2 = std::max(AArea.Row2, ARow2);
}

bool IsSingleCellArea(const TXLSCellArea& AArea) {
  return AArea.Col1 == AArea.Col2 && AArea.Row1 == AArea.Row2;
}

bool ParseColumnLetters97(std::u16string_view AText, int32_t& ACol) {
  int32_t col = 0;
  if (!ParseColumnLetters(AText, col) || col > XLS97_MAXCOL) return false;
  ACol = col;
  return true;
}

bool ParseRowNumber97(std::u16string_view AText, int32_t& ARow) {
  int32_t row = 0;
  if (!ParseRowNumber(AText, row) || row > XLS97_MAXROW) return false;
  ARow = row;
  return true;
}

bool TryParseCellRefText97(std::u16string_view AText, int32_t& ACol, int32_t& ARow) {
  int32_t col = 0, row = 0;
  // The full-sheet reader runs first; the outputs are written only when both values also fit the
  // Excel 97 limits.
  if (!TryParseCellRefText(AText, col, row) || col > XLS97_MAXCOL || row > XLS97_MAXROW) return false;
  ACol = col;
  ARow = row;
  return true;
}

bool ParseAreaRefText97(std::u16string_view AText, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2,
                        int32_t& ARow2) {
  return ParseAreaRefTextWithin(AText, XLS97_MAXCOL, XLS97_MAXROW, ACol1, ARow1, ACol2, ARow2);
}

bool ParseR1C1Number(std::u16string_view AText, int32_t& AValue, bool& ARelative) {
  if (AText.empty()) return false;
  ARelative = AText.size() >= 2 && AText.front() == u'[' && AText.back() == u']';
  if (ARelative) AText = AText.substr(1, AText.size() - 2);
  const std::u16string_view number = AText;
  bool negative = false;
  if (!AText.empty() && (AText.front() == u'+' || AText.front() == u'-')) {
    negative = AText.front() == u'-';
    AText.remove_prefix(1);
  }
  if (AText.empty()) return false;
  int64_t v = 0;
  bool tooLarge = false;
  for (char16_t c : AText) {
    if (c < u'0' || c > u'9') return false;
    // Keep reading past the 32-bit range only to see whether the text is a
    // number at all; the value is then an error, not a reference.
    if (!tooLarge) {
      v = v * 10 + (c - u'0');
      // Stops growing one past INT32_MAX, so "-2147483648" still passes after negation.
      tooLarge = v > int64_t{std::numeric_limits<int32_t>::max()} + 1;
    }
  }
  if (negative) v = -v;
  if (tooLarge || v > std::numeric_limits<int32_t>::max())
    throw Exception(u"'" + std::u16string(number) + u"' is not a valid integer value");
  // Absolute rows and columns count from 1.
  if (!ARelative) --v;
  // Absolute "0" gives -1 and passes; absolute "-2147483648" ends one below the 32-bit minimum and
  // is false.
  if (v < std::numeric_limits<int32_t>::min()) return false;
  AValue = static_cast<int32_t>(v);
  return true;
}

bool ParseR1C1CellRef(std::u16string_view AText, int32_t& ACol, int32_t& ARow, bool& ARelCol, bool& ARelRow) {
  TR1C1Corner c;
  const bool ok = ParseR1C1Corner(AText, c);
  ACol = c.Col;
  ARow = c.Row;
  ARelCol = c.RelCol;
  ARelRow = c.RelRow;
  return ok;
}

bool ParseR1C1AreaRef(std::u16string_view AText, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2,
                      int32_t& ARow2, bool& ARelCol1, bool& ARelRow1, bool& ARelCol2, bool& ARelRow2) {
  const size_t colon = AText.find(u':');
  TR1C1Corner c1, c2;
  bool ok = false;
  // Without a colon, or with one at the start, the whole text is one corner copied to both, so
  // "C2" stretches over all rows.
  if (colon == std::u16string_view::npos || colon == 0) {
    ok = ParseR1C1Corner(AText, c1);
    c2 = c1;
  } else {
    ok = ParseR1C1Corner(AText.substr(0, colon), c1) && ParseR1C1Corner(AText.substr(colon + 1), c2);
  }
  if (ok) {
    // Whole rows and columns reach to the sheet's edges.
    if (!c1.HasCol) c1.Col = 0;
    if (!c1.HasRow) c1.Row = 0;
    // The second corner takes the last column and row, so "R3:R5" gives columns 0..XLS_MAXCOL on
    // rows 2..4.
    if (!c2.HasCol) c2.Col = XLS_MAXCOL;
    if (!c2.HasRow) c2.Row = XLS_MAXROW;
  }
  // Written even on false, holding whatever the corners reached, with -1 for parts never parsed.
  ACol1 = c1.Col;
  ARow1 = c1.Row;
  ACol2 = c2.Col;
  ARow2 = c2.Row;
  ARelCol1 = c1.RelCol;
  ARelRow1 = c1.RelRow;
  ARelCol2 = c2.RelCol;
  ARelRow2 = c2.RelRow;
  return ok;
}

} // namespace tallyra
