/*
 * Turns reference texts into formula tokens and back, and reads the references out of token arrays
 * in two forms: the component's own form, which EncodeFormula writes, and Excel 97 tokens led by
 * PTGS_EXCEL97_FORM. ParseRefText and ListParts take a text apart, and EncodeFormula lays each
 * reference down as a 3-D token with its sheet index and flag bits. Analyze, RefTokens and
 * DecodeFormula read such arrays back. Excel 97 references go through Excel97Sheet, which asks the
 * manager's external names which sheet an EXTERNSHEET index stands for. With no manager set, sheet
 * names never resolve and Excel 97 tokens never decode.
 */
#include "component/FormulaHandler.h"

#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/References.h"
#include "xls/ByteCursor.h"
#include "xls/ExternalNames.h"

#include <algorithm>
#include <utility>

namespace tallyra {

namespace {

// Excel 97 3-D reference tokens in every class ([MS-XLS] 2.5.198.84 PtgRef3d,
// 2.5.198.30 PtgArea3d): id, ixti u16, then the cell or area in the BIFF8
// layout (rows u16; columns u16 whose bit 14 flags a relative column and bit
// 15 a relative row, [MS-XLS] 2.5.198.36 ColRelU).
constexpr uint8_t PTG_REF3D = 0x3A;
constexpr uint8_t PTG_AREA3D = 0x3B;
// Excel 97 sizes count the id byte: a cell is 1+2+2+2 = 7 bytes (id, ixti, row, column word), an
// area 1+2+2+2+2+2 = 11.
constexpr size_t PTG_REF3D_SIZE = 7;
constexpr size_t PTG_AREA3D_SIZE = 11;
// The component form's tokens: id, sheet u16, rows u32, columns u16.
constexpr size_t OWN_REF_SIZE = 1 + 2 + 4 + 2;
// Own-form sizes also count the id byte: a cell is 9 bytes and an area 15; these are what Analyze
// and RefTokens demand exactly.
constexpr size_t OWN_AREA_SIZE = 1 + 2 + 4 + 4 + 2 + 2;

// Column 2 made absolute gives 0x8002; a relative column passes through unchanged.
int32_t FlagCol(int32_t ACol, bool AAbs) { return ACol | (AAbs ? PTGS_ABS_COL : 0); }
int32_t FlagRow(int32_t ARow, bool AAbs) {
  // Goes through uint32_t because bit 31 is the sign bit, so an absolute row comes back as a
  // negative int32_t.
  return static_cast<int32_t>(static_cast<uint32_t>(ARow) | (AAbs ? PTGS_ABS_ROW : 0u));
}

// A BIFF8 column word: the column in bits 0-13, bit 14 relative column, bit
// 15 relative row.
int32_t Biff8Col(uint16_t AWord) { return FlagCol(AWord & 0x3FFF, (AWord & 0x4000) == 0); }
// BIFF8 marks relative coordinates, the model marks absolute ones, hence the inverted tests: word
// 0x0003 gives column 0x8003, word 0xC003 gives plain 3.
int32_t Biff8Row(uint16_t ARow, uint16_t AColWord) { return FlagRow(ARow, (AColWord & 0x8000) == 0); }

// One cell of a reference, "$" flags included; never raises.
bool ParseOneCell(std::u16string_view AText, int32_t& ACol, int32_t& ARow, bool& AAbsCol, bool& AAbsRow) {
  // The try form screens the text first, so the flag-reading parse only sees text it accepts.
  if (!TryParseCellRefText(AText, ACol, ARow)) return false;
  return ParseCellRefText(AText, ACol, ARow, AAbsCol, AAbsRow);
}

} // namespace

bool ParseRefText(std::u16string_view AText, TXLSRefText& ARef) {
  // Reset first so that a false return never leaves parts of an earlier reference behind.
  ARef = TXLSRefText();
  while (!AText.empty() && AText.front() == u' ')
    AText.remove_prefix(1);
  while (!AText.empty() && AText.back() == u' ')
    AText.remove_suffix(1);
  // Only one leading "=" is dropped; "==A1" reaches the cell parser with its second "=".
  if (!AText.empty() && AText.front() == u'=') AText.remove_prefix(1);
  if (AText.empty()) return false;

  if (AText.front() == u'\'') {
    // 'Sheet name'! with each quote inside doubled
    size_t i = 1;
    for (;;) {
      // Running off the end before the closing quote means the name was never closed.
      if (i >= AText.size()) return false;
      if (AText[i] == u'\'') {
        if (i + 1 < AText.size() && AText[i + 1] == u'\'') {
          ARef.SheetName.push_back(u'\'');
          i += 2;
          continue;
        }
        break;
      }
      ARef.SheetName.push_back(AText[i++]);
    }
    // After the closing quote the next character must be "!", and an empty name ('') is refused.
    // For example, "'It''s here'!A1" leaves SheetName "It's here" and text "A1".
    if (i + 1 >= AText.size() || AText[i + 1] != u'!' || ARef.SheetName.empty()) return false;
    ARef.HasSheet = true;
    AText.remove_prefix(i + 2);
  } else if (const size_t bang = AText.find(u'!'); bang != std::u16string_view::npos) {
    // Without quotes the name runs up to the first "!", so "!A1" with no name is refused.
    if (bang == 0) return false;
    ARef.SheetName = std::u16string(AText.substr(0, bang));
    ARef.HasSheet = true;
    AText.remove_prefix(bang + 1);
  }

  std::u16string ref(AText);
  // Only ASCII letters are uppercased, which is all that column letters need.
  for (char16_t& c : ref)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  const size_t colon = ref.find(u':');
  if (colon == std::u16string::npos) {
    if (!ParseOneCell(ref, ARef.Col1, ARef.Row1, ARef.AbsCol1, ARef.AbsRow1)) return false;
    // A single cell is stored as a one-cell range with the same corners and flags, so callers can
    // always read both corners.
    ARef.Col2 = ARef.Col1;
    ARef.Row2 = ARef.Row1;
    ARef.AbsCol2 = ARef.AbsCol1;
    ARef.AbsRow2 = ARef.AbsRow1;
    return true;
  }

  const std::u16string_view p1 = std::u16string_view(ref).substr(0, colon);
  const std::u16string_view p2 = std::u16string_view(ref).substr(colon + 1);
  ARef.IsArea = true;
  // A colon tries cell:cell first; if that fails, a first part ending in a non-digit means whole
  // columns, otherwise whole rows.
  if (ParseOneCell(p1, ARef.Col1, ARef.Row1, ARef.AbsCol1, ARef.AbsRow1)) {
    if (!ParseOneCell(p2, ARef.Col2, ARef.Row2, ARef.AbsCol2, ARef.AbsRow2)) return false;
  } else if (!p1.empty() && (p1.back() < u'0' || p1.back() > u'9')) {
    // whole columns: A:C, $A:$C
    if (!ParseColumnLetters(p1, ARef.Col1) || !ParseColumnLetters(p2, ARef.Col2)) return false;
    ARef.AbsCol1 = p1.front() == u'$';
    ARef.AbsCol2 = p2.front() == u'$';
    ARef.Row1 = 0;
    // A whole column spans rows 0 through XLS_MAXROW, always absolute; EncodeFormula recognises
    // exactly this shape to shrink it for Excel 97.
    ARef.Row2 = XLS_MAXROW;
    ARef.AbsRow1 = ARef.AbsRow2 = true;
  } else {
    // whole rows: 2:4, $2:$4
    if (!ParseRowNumber(p1, ARef.Row1) || !ParseRowNumber(p2, ARef.Row2)) return false;
    ARef.AbsRow1 = p1.front() == u'$';
    ARef.AbsRow2 = p2.front() == u'$';
    ARef.Col1 = 0;
    ARef.Col2 = XLS_MAXCOL;
    ARef.AbsCol1 = ARef.AbsCol2 = true;
  }
  if (ARef.Col1 > ARef.Col2) {
    // The corners are ordered with their flags moving with them: "C$5:A1" becomes A1:C$5, i.e.
    // Col1 0, Col2 2, Row1 0, Row2 4, with AbsRow2 set.
    std::swap(ARef.Col1, ARef.Col2);
    std::swap(ARef.AbsCol1, ARef.AbsCol2);
  }
  if (ARef.Row1 > ARef.Row2) {
    std::swap(ARef.Row1, ARef.Row2);
    std::swap(ARef.AbsRow1, ARef.AbsRow2);
  }
  return true;
}

std::u16string FlaggedRefText(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, bool AIsArea) {
  auto cell = [](int32_t ACol, int32_t ARow) {
    // The masks strip the flag bits before formatting, so the flags only choose where "$" goes.
    return FormatCellRefText(ACol & 0x7FFF, ARow & 0x7FFFFFFF, (ACol & PTGS_ABS_COL) != 0,
                             (static_cast<uint32_t>(ARow) & PTGS_ABS_ROW) != 0);
  };
  std::u16string text = cell(ACol1, ARow1);
  // An area of one cell, flags and all, is written as that cell.
  // Appended in two steps: gcc 12 at -O3 warns falsely (-Wrestrict) on
  // operator+ of a literal and a temporary string.
  if (AIsArea && (ACol1 != ACol2 || ARow1 != ARow2)) {
    text += u':';
    text += cell(ACol2, ARow2);
  }
  return text;
}

// --- TXLSFormulaHandler ---------------------------------------------------------------

int32_t TXLSFormulaHandler::SheetIndex(std::u16string_view AName) const {
  // Returns -1 without a manager, which makes every named sheet in EncodeFormula fail.
  return FManager ? FManager->Worksheets().Find(AName) : -1;
}

std::u16string TXLSFormulaHandler::QuotedSheetName(int32_t ASheetIndex) const {
  // An out-of-range index, including the -1 that Analyze sets for a deleted sheet, gives "#REF"
  // rather than a name.
  if (!FManager || ASheetIndex < 0 || ASheetIndex >= FManager->Worksheets().Count()) return u"#REF";
  return FManager->Worksheets().Items(ASheetIndex)->QuotedName();
}

namespace {

// The reference list's parts: the text cut at every comma outside a quoted
// sheet name.
std::vector<std::u16string_view> ListParts(std::u16string_view AText) {
  std::vector<std::u16string_view> parts;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    // Quote state is tracked only so that commas inside a quoted sheet name do not split.
    if (AText[i] == u'\'') quoted = !quoted; // a doubled quote toggles twice
    if (AText[i] == u',' && !quoted) {
      parts.push_back(AText.substr(start, i - start));
      start = i + 1;
    }
  }
  // There is always at least one part, so empty text or a trailing comma yields an empty part,
  // which ParseRefText rejects.
  parts.push_back(AText.substr(start));
  return parts;
}

} // namespace

int32_t TXLSFormulaHandler::EncodeFormula(std::u16string_view AFormula, int32_t ASheetIndex,
                                          std::vector<uint8_t>& APtgs, int32_t* AErrorNo) const {
  // Cleared first so that any failure leaves APtgs empty; it is only filled by the move at the
  // end.
  APtgs.clear();
  const auto fail = [AErrorNo](int32_t AError) {
    if (AErrorNo) *AErrorNo = AError;
    return 0;
  };
  // The form byte leads the array, so the returned size counts it: "Sheet1!A1" gives 1 + 9 = 10.
  std::vector<uint8_t> ptgs{PTGS_COMPONENT_FORM};
  const std::vector<std::u16string_view> parts = ListParts(AFormula);
  for (size_t i = 0; i < parts.size(); ++i) {
    TXLSRefText ref;
    if (!ParseRefText(parts[i], ref)) return fail(XLSERR_NAME_NOT_REFERENCE);
    const int32_t sheet = ref.HasSheet ? SheetIndex(ref.SheetName) : ASheetIndex;
    // 0xFFFF is reserved for a deleted sheet, so no real index may reach it.
    if (sheet < 0 || sheet >= PTGS_DELETED_SHEET) return fail(XLSERR_FMLA_INVALID_SHEET_NAME);
    if (FManager && FManager->Version() == TExcelVersion::xvExcel97) {
      // An Excel 97 workbook has 256 columns and 65,536 rows: whole columns
      // and rows end there, anything beyond is no reference.
      if (ref.Row2 == XLS_MAXROW && ref.Row1 == 0 && ref.IsArea) ref.Row2 = 65535;
      // Only a full-span area (first column 0 through XLS_MAXCOL) is cut to 255. An explicit
      // "A1:IW1" is left as it is and refused below.
      if (ref.Col2 == XLS_MAXCOL && ref.Col1 == 0 && ref.IsArea) ref.Col2 = 255;
      if (ref.Col2 > 255 || ref.Row2 > 65535) return fail(XLSERR_FMLA_INVALID_CELL_REF);
    }
    const size_t at = ptgs.size();
    // New bytes are zeroed, and t views them in place; t is taken after the resize, which may move
    // the buffer.
    ptgs.resize(at + (ref.IsArea ? OWN_AREA_SIZE : OWN_REF_SIZE), 0);
    const std::span<uint8_t> t = std::span<uint8_t>(ptgs).subspan(at);
    t[0] = ref.IsArea ? PTG_AREA3D : PTG_REF3D;
    PutWord(t, 1, static_cast<uint16_t>(sheet));
    PutLongWord(t, 3, static_cast<uint32_t>(FlagRow(ref.Row1, ref.AbsRow1)));
    if (ref.IsArea) {
      PutLongWord(t, 7, static_cast<uint32_t>(FlagRow(ref.Row2, ref.AbsRow2)));
      PutWord(t, 11, static_cast<uint16_t>(FlagCol(ref.Col1, ref.AbsCol1)));
      PutWord(t, 13, static_cast<uint16_t>(FlagCol(ref.Col2, ref.AbsCol2)));
    } else {
      PutWord(t, 7, static_cast<uint16_t>(FlagCol(ref.Col1, ref.AbsCol1)));
    }
    // The union follows the second operand (postfix), so "$A:$B,$1:$3" becomes area, area, union:
    // 1 + 15 + 15 + 1 = 32 bytes.
    if (i > 0) ptgs.push_back(PTGS_UNION);
  }
  APtgs = std::move(ptgs);
  return static_cast<int32_t>(APtgs.size());
}

int32_t TXLSFormulaHandler::Excel97Sheet(int32_t AIxti) const {
  // The EXTERNSHEET entry decides the sheet; without the BIFF object's table
  // (or for another workbook, or several sheets) there is none.
  TExternalNames* ext = FManager ? FManager->ExtNames97() : nullptr;
  // -2 means "no single sheet of this workbook", whether the external names are missing or the
  // entry refers to another workbook.
  if (!ext || ext->IsSelf(AIxti) < 0) return -2;
  int32_t first = 0, last = 0;
  ext->Get3dSheets(AIxti, first, last);
  // First or last at 0xFFFE or above, or a first sheet beyond the current count, is read as a
  // deleted sheet (-1).
  if (first >= 0xFFFE || last >= 0xFFFE || first >= FManager->Worksheets().Count()) return -1;
  return first == last ? first : -2;
}

TXwSimpleNameType TXLSFormulaHandler::Analyze(std::span<const uint8_t> APtgs, TXLS3dCellArea& AArea) const {
  // At least the form byte and one token id are needed before t[0] is read.
  if (APtgs.size() < 2) return TXwSimpleNameType::xsntNone;
  const std::span<const uint8_t> t = APtgs.subspan(1);
  const uint8_t id = PtgToRefClass(t[0]);

  if (APtgs[0] == PTGS_COMPONENT_FORM) {
    // Exact size checks make any longer array, such as a reference list with unions, fall through
    // to xsntNone here.
    if (id == PTG_REF3D && t.size() == OWN_REF_SIZE) {
      AArea.SheetIndex = GetWord(t, 1);
      AArea.Row1 = AArea.Row2 = static_cast<int32_t>(GetLongWord(t, 3));
      // The column keeps its bit-15 absolute flag as read, matching the flags that FlagCol wrote.
      AArea.Col1 = AArea.Col2 = GetWord(t, 7);
    } else if (id == PTG_AREA3D && t.size() == OWN_AREA_SIZE) {
      AArea.SheetIndex = GetWord(t, 1);
      AArea.Row1 = static_cast<int32_t>(GetLongWord(t, 3));
      AArea.Row2 = static_cast<int32_t>(GetLongWord(t, 7));
      AArea.Col1 = GetWord(t, 11);
      AArea.Col2 = GetWord(t, 13);
    } else {
      return TXwSimpleNameType::xsntNone;
    }
    // A deleted sheet still reports its corners, but SheetIndex becomes -1 and the type xsntError.
    if (AArea.SheetIndex == PTGS_DELETED_SHEET) {
      AArea.SheetIndex = -1;
      return TXwSimpleNameType::xsntError;
    }
    return id == PTG_REF3D ? TXwSimpleNameType::xsntRef : TXwSimpleNameType::xsntArea;
  }

  if (APtgs[0] != PTGS_EXCEL97_FORM) return TXwSimpleNameType::xsntNone;
  const bool isRef = id == PTG_REF3D && t.size() == PTG_REF3D_SIZE;
  const bool isArea = id == PTG_AREA3D && t.size() == PTG_AREA3D_SIZE;
  if (!isRef && !isArea) return TXwSimpleNameType::xsntNone;
  const int32_t sheet = Excel97Sheet(GetWord(t, 1));
  // A multi-sheet or external reference is not a simple name; callers keep it as an opaque
  // formula.
  if (sheet == -2) return TXwSimpleNameType::xsntNone; // the tokens stay a formula
  if (sheet < 0) {
    AArea.SheetIndex = -1;
    return TXwSimpleNameType::xsntError;
  }
  AArea.SheetIndex = sheet;
  if (isRef) {
    const uint16_t colWord = GetWord(t, 5);
    // In the Excel 97 layout the row is at offset 3 and the column word at 5; the row's relative
    // flag lives in the column word.
    AArea.Row1 = AArea.Row2 = Biff8Row(GetWord(t, 3), colWord);
    AArea.Col1 = AArea.Col2 = Biff8Col(colWord);
    return TXwSimpleNameType::xsntRef;
  }
  const uint16_t col1 = GetWord(t, 7), col2 = GetWord(t, 9);
  AArea.Row1 = Biff8Row(GetWord(t, 3), col1);
  AArea.Row2 = Biff8Row(GetWord(t, 5), col2);
  AArea.Col1 = Biff8Col(col1);
  AArea.Col2 = Biff8Col(col2);
  return TXwSimpleNameType::xsntArea;
}

bool TXLSFormulaHandler::RefTokens(std::span<const uint8_t> APtgs, std::vector<TRefToken>& ATokens) const {
  ATokens.clear();
  if (APtgs.size() < 2 || (APtgs[0] != PTGS_COMPONENT_FORM && APtgs[0] != PTGS_EXCEL97_FORM)) return false;
  const bool own = APtgs[0] == PTGS_COMPONENT_FORM;
  std::span<const uint8_t> t = APtgs.subspan(1);
  // [MS-XLS] 2.5.198.72 PtgMemFunc: id and the size of the tokens it holds;
  // 2.5.198.77 PtgParen, which only shows brackets (LibreOffice puts one
  // after the PtgMemFunc of its print titles).
  constexpr uint8_t PTG_MEMFUNC = 0x29;
  constexpr uint8_t PTG_PAREN = 0x15;
  auto onlyParens = [](std::span<const uint8_t> ARest) {
    return std::all_of(ARest.begin(), ARest.end(), [](uint8_t AId) { return AId == PTG_PAREN; });
  };
  if (!own && PtgToRefClass(t[0]) == PTG_MEMFUNC) {
    // PtgMemFunc holds a u16 byte count at offset 1. It must fit in the remaining bytes, and
    // anything after it may only be PtgParen.
    if (t.size() < 3 || GetWord(t, 1) > t.size() - 3 || !onlyParens(t.subspan(3 + GetWord(t, 1))))
      return false;
    t = t.subspan(3, GetWord(t, 1));
  }
  size_t at = 0;
  int32_t operands = 0; // what the tokens so far leave on the evaluation stack
  while (at < t.size()) {
    const uint8_t id = PtgToRefClass(t[at]);
    if (id == PTGS_UNION || id == PTG_PAREN) {
      // A union pops two operands and pushes one, so it needs at least two before it. A paren
      // needs one.
      if (id == PTGS_UNION && --operands < 1) return false;
      if (operands < 1) return false;
      ++at;
      continue;
    }
    TRefToken ref;
    ref.IsArea = id == PTG_AREA3D;
    if (id != PTG_REF3D && !ref.IsArea) return false;
    const size_t size =
        own ? (ref.IsArea ? OWN_AREA_SIZE : OWN_REF_SIZE) : (ref.IsArea ? PTG_AREA3D_SIZE : PTG_REF3D_SIZE);
    // A truncated last token makes the whole list invalid rather than being skipped.
    if (t.size() - at < size) return false;
    const std::span<const uint8_t> p = t.subspan(at, size);
    TXLS3dCellArea& a = ref.Area;
    if (own) {
      a.SheetIndex = GetWord(p, 1);
      if (a.SheetIndex == PTGS_DELETED_SHEET) return false;
      a.Row1 = static_cast<int32_t>(GetLongWord(p, 3));
      a.Row2 = ref.IsArea ? static_cast<int32_t>(GetLongWord(p, 7)) : a.Row1;
      a.Col1 = GetWord(p, ref.IsArea ? 11 : 7);
      a.Col2 = ref.IsArea ? GetWord(p, 13) : a.Col1;
    } else {
      a.SheetIndex = Excel97Sheet(GetWord(p, 1));
      // Both -1 (deleted) and -2 (not a single sheet of this workbook) reject the list.
      if (a.SheetIndex < 0) return false;
      const uint16_t col1 = GetWord(p, ref.IsArea ? 7 : 5);
      const uint16_t col2 = ref.IsArea ? GetWord(p, 9) : col1;
      a.Row1 = Biff8Row(GetWord(p, 3), col1);
      a.Row2 = ref.IsArea ? Biff8Row(GetWord(p, 5), col2) : a.Row1;
      a.Col1 = Biff8Col(col1);
      a.Col2 = Biff8Col(col2);
    }
    ATokens.push_back(ref);
    ++operands;
    at += size;
  }
  // Exactly one operand must remain: "A1,B1" without its union leaves two and fails.
  return operands == 1;
}

bool TXLSFormulaHandler::AnalyzeAreas(std::span<const uint8_t> APtgs,
                                      std::vector<TXLS3dCellArea>& AAreas) const {
  AAreas.clear();
  std::vector<TRefToken> refs;
  if (!RefTokens(APtgs, refs)) return false;
  for (const TRefToken& r : refs)
    AAreas.push_back(r.Area);
  return true;
}

std::u16string TXLSFormulaHandler::DecodeFormula(std::span<const uint8_t> APtgs) const {
  TXLS3dCellArea area;
  switch (Analyze(APtgs, area)) {
  case TXwSimpleNameType::xsntRef:
  case TXwSimpleNameType::xsntArea:
    // The area-or-cell choice comes from the token id at APtgs[1], so a one-cell area token is
    // still passed as an area and collapsed by FlaggedRefText.
    return QuotedSheetName(area.SheetIndex) + u"!" +
           FlaggedRefText(area.Col1, area.Row1, area.Col2, area.Row2, PtgToRefClass(APtgs[1]) == PTG_AREA3D);
  case TXwSimpleNameType::xsntError:
    // A single reference to a deleted sheet decodes as the error text of errRef rather than as a
    // reference.
    return CellErrorToErrorText(TXwCellError::errRef);
  default:
    break;
  }
  std::vector<TRefToken> refs;
  // Reached for lists and PtgMemFunc wrappers, which Analyze's exact size checks turn away.
  if (!RefTokens(APtgs, refs)) return {};
  std::u16string text;
  for (const TRefToken& r : refs) {
    if (!text.empty()) text += u',';
    const TXLS3dCellArea& a = r.Area;
    text += QuotedSheetName(a.SheetIndex) + u"!" + FlaggedRefText(a.Col1, a.Row1, a.Col2, a.Row2, r.IsArea);
  }
  return text;
}

void TXLSFormulaHandler::AdjustSheetIndex(std::vector<uint8_t>& APtgs, int32_t ASheetIndex,
                                          int32_t ACount) const {
  // Only the component form carries real sheet indexes; ACount 0 would change nothing.
  if (APtgs.size() < 4 || APtgs[0] != PTGS_COMPONENT_FORM || ACount == 0) return;
  // Every reference of the list, up to the first token that is none.
  size_t at = 1;
  while (at < APtgs.size()) {
    const uint8_t id = PtgToRefClass(APtgs[at]);
    if (id == PTGS_UNION) {
      ++at;
      continue;
    }
    // The walk stops at the first token that is neither a reference nor a union, leaving the rest
    // untouched.
    if (id != PTG_REF3D && id != PTG_AREA3D) return;
    const size_t size = id == PTG_AREA3D ? OWN_AREA_SIZE : OWN_REF_SIZE;
    if (APtgs.size() - at < size) return;
    const int32_t sheet = GetWord(APtgs, at + 1);
    if (sheet != PTGS_DELETED_SHEET && sheet >= ASheetIndex) {
      int32_t moved = sheet + ACount;
      // Deleting ACount = -2 sheets from index 1: sheets 1 and 2 become 0xFFFF, sheet 3 becomes 1,
      // and sheet 0 is untouched.
      if (ACount < 0 && sheet < ASheetIndex - ACount) moved = PTGS_DELETED_SHEET;
      // A result below 0 or past 0xFFFF also becomes the deleted marker, since it can no longer
      // name a sheet.
      if (moved < 0 || moved > PTGS_DELETED_SHEET) moved = PTGS_DELETED_SHEET;
      PutWord(APtgs, at + 1, static_cast<uint16_t>(moved));
    }
    at += size;
  }
}

} // namespace tallyra
