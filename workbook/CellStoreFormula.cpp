// Formula cells: the staging helper and the store's formula items. A formula
// cell is one extended item whose layout CellStore.h gives; its tokens are
// opaque here.

#include "workbook/CellStoreItem.h"

#include "workbook/References.h"
#include "workbook/XFEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tallyra {

using namespace cellstore;

namespace {

const char* const TextInvalidFormulaCellType = "Invalid formula cell type";
const char* const TextInvalidFormula = "Invalid formula";
const char* const TextFormulaIsCompiled = "Formula is compiled";
const char* const TextFormulaNotCompiled = "Formula is not compiled";
const char* const TextCellNotFormula = "Cell is not formula";
const char* const TextFormulaTooLarge = "Formula too large";
const char* const TextInvalidCellRef = "Invalid cell reference";

constexpr int32_t MaxItemSize = XLSMMUMaxExtendedSize;

// Reads a 6-byte cell reference: a 16-bit column followed by a 32-bit row. PutRef writes the same
// layout, so the two must change together.
TXLSFormulaRef GetRef(const uint8_t* p) { return {MMUGetU16(p), MMUGetU32(p + 2)}; }

void PutRef(std::vector<uint8_t>& AOut, const TXLSFormulaRef& ARef) {
  uint8_t b[6];
  MMUSetU16(b, ARef.Col);
  MMUSetU32(b + 2, ARef.Row);
  AOut.insert(AOut.end(), b, b + 6);
}

// Appends the low byte first, then the next byte. Any bits above 16 are dropped, so callers check
// ranges before calling.
void PutU16(std::vector<uint8_t>& AOut, int32_t AValue) {
  AOut.push_back(static_cast<uint8_t>(AValue));
  AOut.push_back(static_cast<uint8_t>(AValue >> 8));
}

// Reads a 12-byte area as two back-to-back 6-byte references (column and row at offsets 0 and 2,
// then at 6 and 8), the layout WriteFormula uses for the target area.
TXLSFormulaArea GetArea(const uint8_t* p) {
  return {MMUGetU16(p), MMUGetU32(p + 2), MMUGetU16(p + 6), MMUGetU32(p + 8)};
}

// Maps a formula cell type to its store code. Any other type throws, including xctNone, which
// Clear leaves until one of the SetAs setters runs.
int32_t FormulaCodeOf(TXLSCellType AType) {
  switch (AType) {
  case TXLSCellType::xctFloatFormula:
    return XLS_CELL_FORMULA_FLOAT;
  case TXLSCellType::xctStringFormula:
    return XLS_CELL_FORMULA_STRING;
  case TXLSCellType::xctBooleanFormula:
    return XLS_CELL_FORMULA_BOOLEAN;
  case TXLSCellType::xctErrorFormula:
    return XLS_CELL_FORMULA_ERROR;
  default:
    throw Exception(TextInvalidFormulaCellType);
  }
}

// These three kinds carry no formula of their own; their body is a 7-byte record naming a parent
// cell (an id byte plus a reference).
bool IsChildKind(TXLSCellFormulaType AKind) {
  return AKind == TXLSCellFormulaType::xcftArrayChild || AKind == TXLSCellFormulaType::xcftArrayChild97 ||
         AKind == TXLSCellFormulaType::xcftDataTableChild;
}

// True when every UTF-16 unit fits in one byte, so the text can be stored one byte per character
// under prefix 1. An empty string gives true.
bool Is8BitText(const std::u16string& AText) {
  return std::all_of(AText.begin(), AText.end(), [](char16_t c) { return c < 256; });
}

} // namespace

// Finds the offsets of an item's fields without copying them; P is Data + 2, past the 16-bit size.
// Flags hold the kind in bits 0-4, 0x40 for a target area and 0x80 for a table trailer.
// ABeyondBody false stops after the body header, which is enough to read the result or the prefix.
TFormulaItem cellstore::ParseFormulaItem(const TXLSCellItem& ACell, bool ABeyondBody) {
  if (!ACell.Data) throw Exception(TextInvalidFormula);
  if (!IsExtended(ACell.XLate)) throw Exception(TextCellNotFormula);
  TFormulaItem f;
  f.Code = CodeOf(ACell.XLate);
  if (f.Code < XLS_CELL_FORMULA_FLOAT || f.Code > XLS_CELL_FORMULA_ERROR)
    throw Exception(TextInvalidXLateCode);
  f.Size = MMUGetU16(ACell.Data);
  f.P = ACell.Data + 2;
  int32_t pos = 0;
  // Need is called with the offset and length of each field before that field is read.
  f.Need(pos, 1);
  f.Flags = f.P[pos++];
  if ((f.Flags & 0x1F) > static_cast<uint8_t>(TXLSCellFormulaType::xcftDataTableChild))
    throw Exception(TextInvalidStoredFormula);
  if (IsStyled(ACell.XLate)) {
    f.Need(pos, 2);
    f.Style = MMUGetU16(f.P + pos);
    pos += 2;
  }
  // Result layout by code: float is 8 bytes; string is a 16-bit count plus two bytes per unit
  // (count 3 takes 8 bytes); boolean and error take 1 byte.
  f.ResultOffs = pos;
  switch (f.Code) {
  case XLS_CELL_FORMULA_FLOAT:
    pos += 8;
    break;
  case XLS_CELL_FORMULA_STRING:
    f.Need(pos, 2);
    pos += 2 + 2 * MMUGetU16(f.P + pos);
    break;
  default:
    pos += 1;
  }
  f.Need(pos, 3);
  f.BodySize = MMUGetU16(f.P + pos);
  f.Prefix = f.P[pos + 2];
  f.BodyOffs = pos + 3;
  // Prefix 1 (8-bit text) and 0xFF (compiled tokens) store BodySize bytes, and prefix 0 (UTF-16
  // text) stores twice that. For example, BodySize 3 with prefix 0 gives 6 bytes. Any other prefix
  // leaves the length unknown (-1).
  f.BodyBytes = f.Prefix == 0xFF || f.Prefix == 1 ? f.BodySize : f.Prefix == 0 ? 2 * f.BodySize : -1;
  if (f.BodyBytes >= 0) f.Need(f.BodyOffs, f.BodyBytes);
  if (!ABeyondBody) return f;
  // Without a known body length the trailing area and table blocks cannot be located, so only a
  // full parse refuses the unknown prefix.
  if (f.BodyBytes < 0) throw Exception(TextInvalidStoredFormula);
  pos = f.BodyOffs + f.BodyBytes;
  // The area block is two 6-byte references. The 13-byte table block is an options byte plus two
  // references; it comes after the area when both are present.
  if (f.Flags & 0x40) {
    f.Need(pos, 12);
    f.AreaOffs = pos;
    pos += 12;
  }
  if (f.Flags & 0x80) {
    f.Need(pos, 13);
    f.TableOffs = pos;
  }
  return f;
}

// --- TXLSFormulaHelper ------------------------------------------------------------

void TXLSFormulaHelper::Clear() {
  FOwnedPtgs.clear();
  FPtgs = nullptr;
  FPtgsSize = -1;
  FCol = FRow = -1;
  // Style 0 means an unstyled item with no style bytes. AddFormula always sets the style after
  // Clear, so this starting value only matters to other users of the helper.
  FStyle = 64;
  FFormula.clear();
  FFmlaIs8Bit = false;
  FCellType = TXLSCellType::xctNone;
  FFormulaType = TXLSCellFormulaType::xcftNormal;
  FHasApply = false;
  FResultFloat = 0;
  FResultByte = 0;
  FStrResult.clear();
  // Column 0xFFFF marks "no reference": RefText turns it into an empty string and ParseRef
  // produces it from one.
  FR1.Col = FR2.Col = 0xFFFF;
  FIsTABLE = false;
  FOptions = 0;
}

// Copies the tokens into FOwnedPtgs and points FPtgs at that copy, so the bytes stay valid after
// the caller's buffer goes away.
void TXLSFormulaHelper::AllocPtgs(const uint8_t* APtgs, int32_t APtgsSize) {
  if (APtgsSize < 0 || APtgsSize > MaxItemSize) throw Exception(TextFormulaTooLarge);
  std::vector<uint8_t> own(APtgs, APtgs + APtgsSize);
  FOwnedPtgs.swap(own);
  FPtgs = FOwnedPtgs.data();
  FPtgsSize = APtgsSize;
}

void TXLSFormulaHelper::AllocPtgs97(const uint8_t* APtgs, int32_t APtgsSize) {
  // Stores the tokens behind a leading 0xFF byte, so the stored size is one larger. The >= test
  // keeps APtgsSize + 1 within MaxItemSize.
  if (APtgsSize < 0 || APtgsSize >= MaxItemSize) throw Exception(TextFormulaTooLarge);
  std::vector<uint8_t> own;
  own.reserve(static_cast<size_t>(APtgsSize) + 1);
  own.push_back(0xFF);
  own.insert(own.end(), APtgs, APtgs + APtgsSize);
  FOwnedPtgs.swap(own);
  FPtgs = FOwnedPtgs.data();
  FPtgsSize = APtgsSize + 1;
}

void TXLSFormulaHelper::AllocPtgsArrayConsts97(const uint8_t* APtgs, int32_t APtgsSize,
                                               int32_t AArrayConstsSize) {
  // The 64-bit sum keeps the limit test from overflowing. Layout: 0xFE, a 16-bit array-constants
  // size, then APtgsSize + AArrayConstsSize bytes read from APtgs. For example, 10 token bytes and
  // 4 constant bytes give 17.
  if (APtgsSize < 0 || AArrayConstsSize < 0 || int64_t{APtgsSize} + 3 + AArrayConstsSize > MaxItemSize)
    throw Exception(TextFormulaTooLarge);
  std::vector<uint8_t> own;
  own.reserve(static_cast<size_t>(APtgsSize + 3 + AArrayConstsSize));
  own.push_back(0xFE);
  PutU16(own, AArrayConstsSize);
  own.insert(own.end(), APtgs, APtgs + APtgsSize + AArrayConstsSize);
  FOwnedPtgs.swap(own);
  FPtgs = FOwnedPtgs.data();
  FPtgsSize = APtgsSize + 3 + AArrayConstsSize;
}

// Borrows the caller's buffer without copying it and leaves FPtgsSize unchanged. The bytes must
// outlive every later write from this helper.
void TXLSFormulaHelper::SetPtgs(const uint8_t* APtgs) {
  FOwnedPtgs.clear();
  FPtgs = APtgs;
}

// Computes exactly the byte count WriteFormula will produce, and WriteFormula rejects any
// mismatch. It also refreshes FFmlaIs8Bit, so WriteFormula's choice of text width depends on this
// running first. For example, a styled float formula with 3 8-bit characters needs 1+2+8+2+3+1 =
// 17 bytes.
int32_t TXLSFormulaHelper::AllocSize() {
  FFmlaIs8Bit = Is8BitText(FFormula);
  int64_t size = 1 + (FStyle != 0 ? 2 : 0);
  switch (FCellType) {
  case TXLSCellType::xctFloatFormula:
    size += 8;
    break;
  case TXLSCellType::xctStringFormula:
    if (FStrResult.size() > 0xFFFF) throw Exception(TextFormulaTooLarge);
    size += 2 + 2 * static_cast<int64_t>(FStrResult.size());
    break;
  default:
    size += 1;
  }
  // The 16-bit body size field. Each branch below then adds one prefix byte plus its body:
  // children 1+7, data table 1+14, compiled tokens 1+size, text 1+chars times width.
  size += 2;
  if (IsChildKind(FFormulaType)) {
    size += 8;
  } else if (FFormulaType == TXLSCellFormulaType::xcftDataTable) {
    size += 15;
  } else if (IsCompiled()) {
    size += int64_t{FPtgsSize} + 1;
  } else {
    if (FFormula.size() > 0xFFFF) throw Exception(TextFormulaTooLarge);
    size += static_cast<int64_t>(FFormula.size()) * (FFmlaIs8Bit ? 1 : 2) + 1;
  }
  // The body size is written as 16 bits, so a larger token count cannot be encoded even when the
  // text form is used.
  if (FPtgsSize > 0xFFFF) throw Exception(TextFormulaTooLarge);
  if (FHasApply) size += 12;
  if (FIsTABLE) size += 13;
  if (size > MaxItemSize) throw Exception(TextFormulaTooLarge);
  return static_cast<int32_t>(size);
}

std::u16string TXLSFormulaHelper::Ref() const { return CellRefText(FCol, FRow); }

void TXLSFormulaHelper::SetRef(const std::u16string& AValue) {
  int32_t col = 0;
  int32_t row = 0;
  if (!TryParseCellRefText(AValue, col, row)) throw Exception(TextInvalidCellRef);
  FCol = col;
  FRow = row;
}

void TXLSFormulaHelper::SetTargetRef(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  // Values are narrowed to the stored widths: 16-bit column and 32-bit row.
  FTargetRef = {static_cast<uint16_t>(ACol1), static_cast<uint32_t>(ARow1), static_cast<uint16_t>(ACol2),
                static_cast<uint32_t>(ARow2)};
}

std::u16string TXLSFormulaHelper::StrTargetRef() const {
  return AreaRefText(FTargetRef.Col1, static_cast<int32_t>(FTargetRef.Row1), FTargetRef.Col2,
                     static_cast<int32_t>(FTargetRef.Row2));
}

void TXLSFormulaHelper::SetStrTargetRef(const std::u16string& AValue) {
  // An empty string turns the target area off, and the old area is kept but no longer written.
  // Otherwise the text must parse as an area, or the helper is left unchanged and an exception is
  // thrown.
  if (AValue.empty()) {
    FHasApply = false;
    return;
  }
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!ParseAreaRefText(AValue, c1, r1, c2, r2)) throw Exception(TextInvalidCellRef);
  SetTargetRef(c1, r1, c2, r2);
  FHasApply = true;
}

void TXLSFormulaHelper::SetAsFloat(double AValue) {
  // NaN and infinities are refused here and again in WriteFormula and AddFormulaVal, so a stored
  // float result is always finite.
  if (!std::isfinite(AValue)) throw Exception(TextInvalidNumber);
  FResultFloat = AValue;
  FCellType = TXLSCellType::xctFloatFormula;
}

void TXLSFormulaHelper::SetAsBoolean(bool AValue) {
  FResultByte = AValue ? 1 : 0;
  FCellType = TXLSCellType::xctBooleanFormula;
}

void TXLSFormulaHelper::SetAsError(TXwCellError AValue) {
  CheckErrorValue(AValue);
  FResultByte = static_cast<uint8_t>(AValue);
  FCellType = TXLSCellType::xctErrorFormula;
}

void TXLSFormulaHelper::SetAsString(const std::u16string& AValue) {
  FStrResult = AValue;
  FCellType = TXLSCellType::xctStringFormula;
}

void TXLSFormulaHelper::SetR1(int32_t ACol, int32_t ARow) {
  FR1 = {static_cast<uint16_t>(ACol), static_cast<uint32_t>(ARow)};
}

void TXLSFormulaHelper::SetR2(int32_t ACol, int32_t ARow) {
  FR2 = {static_cast<uint16_t>(ACol), static_cast<uint32_t>(ARow)};
}

namespace {
std::u16string RefText(const TXLSFormulaRef& ARef) {
  return ARef.Col == 0xFFFF ? std::u16string() : CellRefText(ARef.Col, static_cast<int32_t>(ARef.Row));
}

TXLSFormulaRef ParseRef(const std::u16string& AValue) {
  if (AValue.empty()) return {0xFFFF, 0};
  int32_t col = 0;
  int32_t row = 0;
  if (!TryParseCellRefText(AValue, col, row)) throw Exception(TextInvalidCellRef);
  return {static_cast<uint16_t>(col), static_cast<uint32_t>(row)};
}
} // namespace

std::u16string TXLSFormulaHelper::StrR1() const { return RefText(FR1); }
std::u16string TXLSFormulaHelper::StrR2() const { return RefText(FR2); }

void TXLSFormulaHelper::SetStrR1(const std::u16string& AValue) {
  // Setting R1 marks the cell as carrying a table trailer, even when the text is empty. SetStrR2
  // does not change the flag.
  FR1 = ParseRef(AValue);
  FIsTABLE = true;
}

void TXLSFormulaHelper::SetStrR2(const std::u16string& AValue) { FR2 = ParseRef(AValue); }

// --- TXLSCellMMU: formula cells ----------------------------------------------------------------

TXLSFormulaHelper& TXLSCellMMU::FormulaHelper() {
  // Most sheets hold no formula: the helper is made for the first one.
  if (!FFormulaHelper) FFormulaHelper = std::make_unique<TXLSFormulaHelper>();
  return *FFormulaHelper;
}

// Encodes the helper's cell and writes it at (ACol, ARow) over whatever is
// there; no use changes except a new row's use of XF 0.
void TXLSCellMMU::WriteFormula(TXLSFormulaHelper& H, int32_t ACol, int32_t ARow) {
  // AllocSize runs before any byte is encoded, so a value that is too large throws while the
  // buffer and the store are untouched.
  const int32_t code = FormulaCodeOf(H.CellType());
  const int32_t size = H.AllocSize();
  // FFormulaBuf is reused across calls to avoid a fresh allocation for each formula.
  std::vector<uint8_t>& b = FFormulaBuf;
  b.clear();
  b.reserve(static_cast<size_t>(size));
  const TXLSCellFormulaType kind = H.FormulaType();
  // The flags byte joins the kind with 0x40 and 0x80, the bits ParseFormulaItem tests to find the
  // area and table blocks.
  b.push_back(static_cast<uint8_t>(static_cast<uint8_t>(kind) | (H.HasApply() ? 0x40 : 0) |
                                   (H.IsTABLE() ? 0x80 : 0)));
  if (H.Style() != 0) PutU16(b, H.Style());
  switch (code) {
  case XLS_CELL_FORMULA_FLOAT: {
    if (!std::isfinite(H.AsFloat())) throw Exception(TextInvalidNumber);
    uint8_t d[8];
    PutDouble(d, H.AsFloat());
    b.insert(b.end(), d, d + 8);
    break;
  }
  case XLS_CELL_FORMULA_STRING:
    PutU16(b, static_cast<int32_t>(H.AsString().size()));
    for (const char16_t c : H.AsString())
      PutU16(b, c);
    break;
  case XLS_CELL_FORMULA_BOOLEAN:
    b.push_back(H.AsBoolean() ? 1 : 0);
    break;
  default:
    CheckErrorValue(H.AsError());
    b.push_back(static_cast<uint8_t>(H.AsError()));
  }
  // Body size 7 = the id byte plus the 6-byte parent reference, behind the 0xFF prefix.
  auto childRecord = [&](uint8_t AId) {
    PutU16(b, 7);
    b.push_back(0xFF);
    b.push_back(AId);
    PutRef(b, {static_cast<uint16_t>(H.ParentCol()), static_cast<uint32_t>(H.ParentRow())});
  };
  switch (kind) {
  case TXLSCellFormulaType::xcftDataTable:
    // Body size 14 = the 0xBA id, the options byte and two 6-byte references. Retrive checks these
    // same values.
    PutU16(b, 14);
    b.push_back(0xFF);
    b.push_back(0xBA);
    b.push_back(H.TableOptions());
    PutRef(b, H.R1());
    PutRef(b, H.R2());
    break;
  case TXLSCellFormulaType::xcftArrayChild:
    childRecord(0xB8);
    break;
  case TXLSCellFormulaType::xcftArrayChild97:
    childRecord(0xB9);
    break;
  case TXLSCellFormulaType::xcftDataTableChild:
    childRecord(0xBB);
    break;
  default:
    if (H.IsCompiled()) {
      // Compiled tokens are written under prefix 0xFF with their byte count as the body size. Text
      // is written under prefix 1 or 0 with its character count, one or two bytes per character.
      PutU16(b, H.PtgsSize());
      b.push_back(0xFF);
      b.insert(b.end(), H.Ptgs(), H.Ptgs() + H.PtgsSize());
    } else {
      const std::u16string& text = H.Formula();
      PutU16(b, static_cast<int32_t>(text.size()));
      b.push_back(H.FmlaIs8Bit() ? 1 : 0);
      for (const char16_t c : text)
        if (H.FmlaIs8Bit())
          b.push_back(static_cast<uint8_t>(c));
        else
          PutU16(b, c);
    }
  }
  if (H.HasApply()) {
    const TXLSFormulaArea& a = H.TargetRef();
    PutRef(b, {a.Col1, a.Row1});
    PutRef(b, {a.Col2, a.Row2});
  }
  if (H.IsTABLE()) {
    b.push_back(H.TableOptions());
    PutRef(b, H.R1());
    PutRef(b, H.R2());
  }
  // Any difference from AllocSize would mean the bytes do not match the space reserved for the
  // item.
  if (static_cast<int32_t>(b.size()) != size) throw Exception(TextInvalidStoredFormula);

  // SelectBlock's result is read before the allocation. A row that did not exist yet needs the
  // default XF use taken once it has been created.
  const bool newRow = !SelectBlock(ARow);
  // The styled flag is set exactly when style bytes were written, which is the condition
  // ParseFormulaItem uses to skip them.
  const int32_t xl = code | (H.Style() != 0 ? XLS_CELL_STYLED : 0);
  // Only the low 8 bits of the row are passed, as the position inside the block SelectBlock chose.
  TMMUPtr p = FBlockManager.AllocMemEx(ARow & 0xFF, ACol, xl, size);
  // The encoded fields start at offset 2 because ParseFormulaItem reads the item's 16-bit size
  // from its first two bytes.
  std::memcpy(p + 2, b.data(), b.size());
  if (newRow) Editor().UseDefault();
}

void TXLSCellMMU::StoreFormula() {
  TXLSFormulaHelper& h = FormulaHelper();
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, h.Col(), h.Row());
  // Called here only for its throw, so an invalid cell type fails before any style use is taken.
  FormulaCodeOf(h.CellType());
  h.AllocSize(); // refuses what does not fit before any use is taken
  const int32_t col = h.Col();
  const int32_t row = h.Row();
  // The new style's use is taken before writing and given back if writing throws. The old cell's
  // style and shared string are released only after the write succeeds, so a failure leaves the
  // counts as they were.
  Editor().UseStyle(h.Style());
  TXLSCellItem old;
  const bool replaced = FindCell(col, row, old);
  // The old style and string index are read before WriteFormula overwrites the item they come
  // from.
  const int32_t oldStyle = replaced ? GetStyle(old) : 0;
  const int32_t oldSST = replaced ? GetStringSST(old) : -1;
  try {
    WriteFormula(h, col, row);
  } catch (...) {
    Editor().FreeStyle(h.Style());
    throw;
  }
  if (replaced) {
    Editor().FreeStyle(oldStyle);
    if (oldSST >= 0) FSST.ReleaseString(oldSST);
  }
}

void TXLSCellMMU::RetriveFormula(const TXLSCellItem& ACell) { Retrive(ACell, FormulaHelper()); }

// Rebuilds a helper from a stored item using a full parse, so the area and table blocks can be
// reached. Clear runs first, so nothing from the helper's previous cell survives.
void TXLSCellMMU::Retrive(const TXLSCellItem& ACell, TXLSFormulaHelper& H) {
  const TFormulaItem f = ParseFormulaItem(ACell, true);
  H.Clear();
  H.SetStyle(f.Style);
  H.SetFormulaType(f.Kind());
  const uint8_t* r = f.P + f.ResultOffs;
  switch (f.Code) {
  case XLS_CELL_FORMULA_FLOAT:
    H.SetAsFloat(GetDouble(r));
    break;
  case XLS_CELL_FORMULA_STRING: {
    std::u16string s(MMUGetU16(r), u'\0');
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = static_cast<char16_t>(MMUGetU16(r + 2 + 2 * i));
    H.SetAsString(s);
    break;
  }
  case XLS_CELL_FORMULA_BOOLEAN:
    // Any nonzero byte reads as true, while writers store only 0 or 1.
    H.SetAsBoolean(r[0] != 0);
    break;
  default:
    // An error byte that does not map to a known error is treated as a damaged item instead of
    // being loaded.
    if (ErrorFromByte(r[0]) == TXwCellError::errUnknown) throw Exception(TextInvalidStoredFormula);
    H.SetAsError(ErrorFromByte(r[0]));
  }
  const uint8_t* body = f.P + f.BodyOffs;
  if (f.Prefix == 0 || f.Prefix == 1) {
    std::u16string text(static_cast<size_t>(f.BodySize), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = f.Prefix == 1 ? body[i] : static_cast<char16_t>(MMUGetU16(body + 2 * i));
    H.SetFormula(text);
  } else if (f.Prefix != 0xFF) {
    throw Exception(TextInvalidStoredFormula);
  } else {
    switch (f.Kind()) {
    case TXLSCellFormulaType::xcftDataTable:
      // Only the 14-byte, 0xBA-tagged body that WriteFormula produces is accepted. The options
      // byte and refs follow at offsets 1, 2 and 8.
      if (f.BodySize != 14 || body[0] != 0xBA) throw Exception(TextInvalidStoredFormula);
      H.SetTableOptions(body[1]);
      H.SetR1(GetRef(body + 2).Col, static_cast<int32_t>(GetRef(body + 2).Row));
      H.SetR2(GetRef(body + 8).Col, static_cast<int32_t>(GetRef(body + 8).Row));
      break;
    case TXLSCellFormulaType::xcftArrayChild:
    case TXLSCellFormulaType::xcftArrayChild97:
    case TXLSCellFormulaType::xcftDataTableChild:
      if (f.BodySize != 7) throw Exception(TextInvalidStoredFormula);
      H.SetParentCol(GetRef(body + 1).Col);
      H.SetParentRow(static_cast<int32_t>(GetRef(body + 1).Row));
      break;
    default:
      // Compiled tokens are copied into the helper's own buffer, because the stored item is
      // overwritten when the cell is written back.
      H.AllocPtgs(body, f.BodySize);
    }
  }
  // AreaOffs and TableOffs stay negative when their flag bits are clear, so these blocks are read
  // only when present.
  if (f.AreaOffs >= 0) {
    const TXLSFormulaArea a = GetArea(f.P + f.AreaOffs);
    H.SetTargetRef(a.Col1, static_cast<int32_t>(a.Row1), a.Col2, static_cast<int32_t>(a.Row2));
    H.SetHasApply(true);
  }
  if (f.TableOffs >= 0) {
    const uint8_t* t = f.P + f.TableOffs;
    H.SetTableOptions(t[0]);
    H.SetR1(GetRef(t + 1).Col, static_cast<int32_t>(GetRef(t + 1).Row));
    H.SetR2(GetRef(t + 7).Col, static_cast<int32_t>(GetRef(t + 7).Row));
    H.SetIsTABLE(true);
  }
}

// Loads the formula cell into the scratch helper, changes it and writes it
// back at the same position with the same style: no use changes.
void TXLSCellMMU::ReStoreFormula(const TXLSCellItem& ACell, int32_t ACol, int32_t ARow,
                                 const std::function<void(TXLSFormulaHelper&)>& AChange) {
  // A separate helper is used, so a formula staged in FormulaHelper is not overwritten by a
  // rewrite.
  if (!FScratch) FScratch = std::make_unique<TXLSFormulaHelper>();
  TXLSFormulaHelper& h = *FScratch;
  Retrive(ACell, h);
  AChange(h);
  WriteFormula(h, ACol, ARow);
}

// The style of the cell there, or AStyle for an empty position.
int32_t TXLSCellMMU::StyleOrDefault(int32_t ACol, int32_t ARow, int32_t AStyle) {
  TXLSCellItem cell;
  // Keeps an existing cell's style, so replacing a value with a formula does not change the cell's
  // format.
  return FindCell(ACol, ARow, cell) ? GetStyle(cell) : AStyle;
}

void TXLSCellMMU::AddFormula(int32_t ACol, int32_t ARow, const std::u16string& AFormula, double AValue) {
  TXLSFormulaHelper& h = FormulaHelper();
  h.Clear();
  h.SetCol(ACol);
  h.SetRow(ARow);
  // Style 0 writes the item without style bytes.
  h.SetStyle(0);
  h.SetFormula(AFormula);
  h.SetAsFloat(AValue);
  StoreFormula();
}

void TXLSCellMMU::AddFormula(int32_t ACol, int32_t ARow, int32_t AStyle, const std::u16string& AFormula,
                             double AValue) {
  TXLSFormulaHelper& h = FormulaHelper();
  h.Clear();
  h.SetCol(ACol);
  h.SetRow(ARow);
  h.SetStyle(StyleOrDefault(ACol, ARow, AStyle));
  h.SetFormula(AFormula);
  h.SetAsFloat(AValue);
  StoreFormula();
}

void TXLSCellMMU::AddFormula(int32_t ACol, int32_t ARow, int32_t AStyle, std::span<const uint8_t> APtgs,
                             double AValue) {
  // Checked before Clear, so an oversized span leaves the staged helper untouched.
  if (APtgs.size() > static_cast<size_t>(MaxItemSize)) throw Exception(TextFormulaTooLarge);
  TXLSFormulaHelper& h = FormulaHelper();
  h.Clear();
  h.SetCol(ACol);
  h.SetRow(ARow);
  h.SetStyle(StyleOrDefault(ACol, ARow, AStyle));
  // The helper points at the span's bytes instead of copying them; StoreFormula copies them into
  // the item before this call returns.
  h.SetPtgs(APtgs.data());
  h.SetPtgsSize(static_cast<int32_t>(APtgs.size()));
  h.SetAsFloat(AValue);
  StoreFormula();
}

void TXLSCellMMU::AddFormula97(int32_t ACol, int32_t ARow, std::span<const uint8_t> APtgs, int32_t AStyle) {
  // The 0xFF byte AllocPtgs97 adds needs one more byte, hence >=.
  if (APtgs.size() >= static_cast<size_t>(MaxItemSize)) throw Exception(TextFormulaTooLarge);
  TXLSFormulaHelper& h = FormulaHelper();
  h.Clear();
  h.SetCol(ACol);
  h.SetRow(ARow);
  h.SetStyle(StyleOrDefault(ACol, ARow, AStyle));
  h.AllocPtgs97(APtgs.data(), static_cast<int32_t>(APtgs.size()));
  // A token-only formula gets a float result of 0 until a value is set.
  h.SetAsFloat(0);
  StoreFormula();
}

namespace {
// Same offset as ResultOffs, counted from Data instead of P: 2 size bytes, 1 flags byte, then 2
// style bytes when styled.
TMMUPtr FormulaResult(const TXLSCellItem& ACell) {
  return ACell.Data + 2 + 1 + (IsStyled(ACell.XLate) ? 2 : 0);
}
} // namespace

void TXLSCellMMU::AddFormulaVal(const TXLSCellItem& ACell, int32_t ACol, int32_t ARow, double AValue) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  if (!std::isfinite(AValue)) throw Exception(TextInvalidNumber);
  const TFormulaItem f = ParseFormulaItem(ACell, false);
  // A result of the same type has the same size, so it is overwritten in place. A type change
  // alters the item's size and the cell is re-encoded.
  if (f.Code == XLS_CELL_FORMULA_FLOAT) return PutDouble(FormulaResult(ACell), AValue);
  ReStoreFormula(ACell, ACol, ARow, [&](TXLSFormulaHelper& H) { H.SetAsFloat(AValue); });
}

void TXLSCellMMU::AddFormulaVal(const TXLSCellItem& ACell, int32_t ACol, int32_t ARow, bool AValue) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  const TFormulaItem f = ParseFormulaItem(ACell, false);
  if (f.Code == XLS_CELL_FORMULA_BOOLEAN) {
    FormulaResult(ACell)[0] = AValue ? 1 : 0;
    return;
  }
  ReStoreFormula(ACell, ACol, ARow, [&](TXLSFormulaHelper& H) { H.SetAsBoolean(AValue); });
}

void TXLSCellMMU::AddFormulaVal(const TXLSCellItem& ACell, int32_t ACol, int32_t ARow, TXwCellError AValue) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  CheckErrorValue(AValue);
  const TFormulaItem f = ParseFormulaItem(ACell, false);
  if (f.Code == XLS_CELL_FORMULA_ERROR) {
    FormulaResult(ACell)[0] = static_cast<uint8_t>(AValue);
    return;
  }
  ReStoreFormula(ACell, ACol, ARow, [&](TXLSFormulaHelper& H) { H.SetAsError(AValue); });
}

void TXLSCellMMU::AddFormulaVal(const TXLSCellItem& ACell, int32_t ACol, int32_t ARow,
                                const std::u16string& AValue) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  const TFormulaItem f = ParseFormulaItem(ACell, false);
  // A string result of any other length changes the item's size, so a string is always rewritten
  // unless the text is unchanged.
  if (f.Code == XLS_CELL_FORMULA_STRING && GetFormulaValString(ACell) == AValue) return;
  ReStoreFormula(ACell, ACol, ARow, [&](TXLSFormulaHelper& H) { H.SetAsString(AValue); });
}

// An empty position is silently ignored. A non-formula cell throws inside ParseFormulaItem.
void TXLSCellMMU::AddFormulaVal(int32_t ACol, int32_t ARow, double AValue) {
  TXLSCellItem cell;
  if (FindCell(ACol, ARow, cell)) AddFormulaVal(cell, ACol, ARow, AValue);
}

void TXLSCellMMU::AddFormulaVal(int32_t ACol, int32_t ARow, bool AValue) {
  TXLSCellItem cell;
  if (FindCell(ACol, ARow, cell)) AddFormulaVal(cell, ACol, ARow, AValue);
}

void TXLSCellMMU::AddFormulaVal(int32_t ACol, int32_t ARow, TXwCellError AValue) {
  TXLSCellItem cell;
  if (FindCell(ACol, ARow, cell)) AddFormulaVal(cell, ACol, ARow, AValue);
}

void TXLSCellMMU::AddFormulaVal(int32_t ACol, int32_t ARow, const std::u16string& AValue) {
  TXLSCellItem cell;
  if (FindCell(ACol, ARow, cell)) AddFormulaVal(cell, ACol, ARow, AValue);
}

void TXLSCellMMU::SetFormulaPtgs(int32_t ACol, int32_t ARow, const TXLSCellItem& ACell,
                                 std::span<const uint8_t> APtgs) {
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  if (APtgs.size() > static_cast<size_t>(MaxItemSize)) throw Exception(TextFormulaTooLarge);
  // Called only to validate: a non-formula or damaged item throws before the rewrite.
  ParseFormulaItem(ACell, false);
  ReStoreFormula(ACell, ACol, ARow, [&](TXLSFormulaHelper& H) {
    H.AllocPtgs(APtgs.data(), static_cast<int32_t>(APtgs.size()));
  });
}

bool TXLSCellMMU::IsFormula(const TXLSCellItem& ACell) { return ACell.Data && IsExtended(ACell.XLate); }

bool TXLSCellMMU::IsFormula(int32_t ACol, int32_t ARow) { return IsFormula(FindCell(ACol, ARow)); }

bool TXLSCellMMU::IsFormulaCompiled(const TXLSCellItem& ACell) {
  // The non-formula check runs first, so a plain cell gives false instead of throwing.
  return IsFormula(ACell) && ParseFormulaItem(ACell, false).Prefix == 0xFF;
}

bool TXLSCellMMU::IsFormulaCompiled(int32_t ACol, int32_t ARow) {
  return IsFormulaCompiled(FindCell(ACol, ARow));
}

TXLSCellFormulaType TXLSCellMMU::FormulaType(const TXLSCellItem& ACell) {
  return ParseFormulaItem(ACell, false).Kind();
}

std::u16string TXLSCellMMU::GetFormula(const TXLSCellItem& ACell) {
  if (!ACell.Data) return {};
  const TFormulaItem f = ParseFormulaItem(ACell, false);
  // Compiled tokens have no text form, and prefixes other than 0 and 1 are refused.
  if (f.Prefix == 0xFF) throw Exception(TextFormulaIsCompiled);
  if (f.Prefix > 1) throw Exception(TextInvalidFormula);
  const uint8_t* body = f.P + f.BodyOffs;
  std::u16string text(static_cast<size_t>(f.BodySize), u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = f.Prefix == 1 ? body[i] : static_cast<char16_t>(MMUGetU16(body + 2 * i));
  return text;
}

std::u16string TXLSCellMMU::GetFormula(int32_t ACol, int32_t ARow) {
  return GetFormula(FindCell(ACol, ARow));
}

// The returned pointer points into the store's memory and stays valid only until that cell is
// rewritten or moved.
int32_t TXLSCellMMU::GetFormulaPtgs(const TXLSCellItem& ACell, const uint8_t*& APtgs) {
  const TFormulaItem f = ParseFormulaItem(ACell, false);
  if (f.Prefix != 0xFF) throw Exception(TextFormulaNotCompiled);
  APtgs = f.P + f.BodyOffs;
  return f.BodySize;
}

std::optional<TXLSFormulaArea> TXLSCellMMU::GetFormulaTargetArea(const TXLSCellItem& ACell) {
  const TFormulaItem f = ParseFormulaItem(ACell, true);
  if (f.AreaOffs < 0) return std::nullopt;
  return GetArea(f.P + f.AreaOffs);
}

double TXLSCellMMU::GetFormulaValFloat(const TXLSCellItem& ACell) {
  // A non-formula cell or a different result type gives the neutral value without throwing. A
  // damaged formula item still throws through the parse.
  if (!IsFormula(ACell) || CodeOf(ACell.XLate) != XLS_CELL_FORMULA_FLOAT) return 0;
  ParseFormulaItem(ACell, false);
  return GetDouble(FormulaResult(ACell));
}

std::u16string TXLSCellMMU::GetFormulaValString(const TXLSCellItem& ACell) {
  if (!IsFormula(ACell) || CodeOf(ACell.XLate) != XLS_CELL_FORMULA_STRING) return {};
  const TFormulaItem f = ParseFormulaItem(ACell, false);
  const uint8_t* r = f.P + f.ResultOffs;
  std::u16string s(MMUGetU16(r), u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char16_t>(MMUGetU16(r + 2 + 2 * i));
  return s;
}

bool TXLSCellMMU::GetFormulaValBoolean(const TXLSCellItem& ACell) {
  if (!IsFormula(ACell) || CodeOf(ACell.XLate) != XLS_CELL_FORMULA_BOOLEAN) return false;
  ParseFormulaItem(ACell, false);
  return FormulaResult(ACell)[0] != 0;
}

TXwCellError TXLSCellMMU::GetFormulaValError(const TXLSCellItem& ACell) {
  if (!IsFormula(ACell) || CodeOf(ACell.XLate) != XLS_CELL_FORMULA_ERROR) return TXwCellError::errUnknown;
  ParseFormulaItem(ACell, false);
  return ErrorFromByte(FormulaResult(ACell)[0]);
}

// The return value tells only whether any cell exists at the position, not whether it holds a
// formula of this result type.
bool TXLSCellMMU::GetFormulaValFloat(int32_t ACol, int32_t ARow, double& AValue) {
  const TXLSCellItem cell = FindCell(ACol, ARow);
  AValue = GetFormulaValFloat(cell);
  return cell.Data != nullptr;
}

bool TXLSCellMMU::GetFormulaValString(int32_t ACol, int32_t ARow, std::u16string& AValue) {
  AValue.clear();
  const TXLSCellItem cell = FindCell(ACol, ARow);
  AValue = GetFormulaValString(cell);
  return cell.Data != nullptr;
}

bool TXLSCellMMU::GetFormulaValBoolean(int32_t ACol, int32_t ARow, bool& AValue) {
  const TXLSCellItem cell = FindCell(ACol, ARow);
  AValue = GetFormulaValBoolean(cell);
  return cell.Data != nullptr;
}

bool TXLSCellMMU::GetFormulaValError(int32_t ACol, int32_t ARow, TXwCellError& AValue) {
  const TXLSCellItem cell = FindCell(ACol, ARow);
  AValue = GetFormulaValError(cell);
  return cell.Data != nullptr;
}

} // namespace tallyra
