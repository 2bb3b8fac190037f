#include "xls/Names.h"

#include "workbook/DataWorkbook.h"
#include "workbook/Exception.h"
#include "workbook/TextCase.h"
#include "workbook/Types.h"
#include "workbook/Utils.h"
#include "workbook/XLSTypes.h"
#include "xls/BIFFUtils.h"
#include "xls/ByteCursor.h"
#include "xls/CodePage.h"

#include <algorithm>
#include <array>

namespace tallyra {

namespace {

constexpr std::array<std::u16string_view, BUILTIN_NAME_LAST + 1> KBuiltInNames = {
    u"Consolidate_Area", u"Auto_Open",       u"Auto_Close",   u"Extract",        u"Database",
    u"Criteria",         u"Print_Area",      u"Print_Titles", u"Recorder",       u"Data_Form",
    u"Auto_Activate",    u"Auto_Deactivate", u"Sheet_Title",  u"_FilterDatabase"};

// [MS-XLS] 2.5.198.28 PtgArea3d and 2.5.198.85 PtgRef3d, reference class.
constexpr uint8_t PTG_REF3D = 0x3A;
constexpr uint8_t PTG_AREA3D = 0x3B;
constexpr uint8_t PTG_REFERR3D = 0x3C;
constexpr uint8_t PTG_AREAERR3D = 0x3D;
constexpr size_t PTG_REF3D_SIZE = 7;
constexpr size_t PTG_AREA3D_SIZE = 11;
constexpr uint16_t COL_MASK = 0x3FFF; // the relative flags sit in bits 14 and 15

constexpr int32_t MAX_ROW = BIFF8_MAXROWS - 1;
constexpr int32_t MAX_COL = BIFF8_MAXCOLS - 1;

// A 3-D token: its id, then each value as a word.
TBytes Token3d(uint8_t AId, std::initializer_list<int32_t> AWords) {
  TBytes ptgs(1, AId);
  for (const int32_t w : AWords) {
    ptgs.push_back(static_cast<uint8_t>(w));
    ptgs.push_back(static_cast<uint8_t>(w >> 8));
  }
  return ptgs;
}

void CheckArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  if (!AreaInBIFF8(ACol1, ARow1, ACol2, ARow2)) throw Exception("Range is outside sheet limits");
}

} // namespace

std::u16string_view BuiltInNameText(uint8_t ACode) {
  return ACode <= BUILTIN_NAME_LAST ? KBuiltInNames[ACode] : u"";
}

int32_t BuiltInNameCode(std::u16string_view AText) {
  if (AText.size() >= BUILTIN_NAME_PREFIX.size() &&
      SameText(AText.substr(0, BUILTIN_NAME_PREFIX.size()), BUILTIN_NAME_PREFIX))
    AText.remove_prefix(BUILTIN_NAME_PREFIX.size());
  for (size_t i = 0; i < KBuiltInNames.size(); ++i)
    if (SameText(AText, KBuiltInNames[i])) return static_cast<int32_t>(i);
  return -1;
}

// ---------------------------------------------------------------------------
// NAME records

namespace {

constexpr uint16_t NAME_HIDDEN = 0x0001;
constexpr uint16_t NAME_FUNCTION = 0x0002;
constexpr uint16_t NAME_VBPROCEDURE = 0x0004;
constexpr uint16_t NAME_PROC = 0x0008;
constexpr uint16_t NAME_CALCEXP = 0x0010;
constexpr uint16_t NAME_BUILTIN = 0x0020;
constexpr uint16_t NAME_FUNCTION_GROUP = 0x0FC0;
constexpr int NAME_FUNCTION_GROUP_SHIFT = 6;
constexpr uint16_t NAME_PUBLISHED = 0x2000;
constexpr uint16_t NAME_WORKBOOK_PARAM = 0x4000;
// The first byte of a token buffer read from a file: the tokens alone, or
// (0xFE) the size of the data that follow them as a word, the tokens, then
// those data, as a formula cell keeps them.
constexpr uint8_t PTGS_COMPILED = 0xFF;
constexpr uint8_t PTGS_COMPILED_EXTRA = 0xFE;

// The model's kind of each built-in code 0x00 to 0x0D, in code order; bnNone
// for the codes it has none for.
constexpr TXwBuiltInName KBuiltInKinds[BUILTIN_NAME_LAST + 1] = {TXwBuiltInName::bnConsolidateArea,
                                                                 TXwBuiltInName::bnNone,
                                                                 TXwBuiltInName::bnNone,
                                                                 TXwBuiltInName::bnExtract,
                                                                 TXwBuiltInName::bnDatabase,
                                                                 TXwBuiltInName::bnCriteria,
                                                                 TXwBuiltInName::bnPrintArea,
                                                                 TXwBuiltInName::bnPrintTitles,
                                                                 TXwBuiltInName::bnNone,
                                                                 TXwBuiltInName::bnNone,
                                                                 TXwBuiltInName::bnNone,
                                                                 TXwBuiltInName::bnNone,
                                                                 TXwBuiltInName::bnSheetTitle,
                                                                 TXwBuiltInName::bnFilterDatabase};

TXwBuiltInName BuiltInKind(uint16_t ACode) {
  return ACode <= BUILTIN_NAME_LAST ? KBuiltInKinds[ACode] : TXwBuiltInName::bnNone;
}

// ACount characters at the cursor, after their option byte.
std::u16string ReadText(TByteCursor& ACursor, std::span<const uint8_t> AData, int32_t ACount) {
  const TBytes raw = RawStringOfStored(AData.subspan(ACursor.Position()), ACount);
  ACursor.Skip(raw.size());
  return RawStringToText(raw);
}

} // namespace

namespace {

// A name read from a NAME record, added to the model: a built-in code the
// model has no kind for (Auto_Open, Recorder, ...) is kept as the name
// "_xlnm." + its text with the code in Unused97, so the writer puts it back.
TXwDefinedName* AddReadName(TXwDefinedNames& ANames, uint16_t AOptions, const std::u16string& AName,
                            int32_t ASheet, const std::u16string (&ATexts)[4]) {
  TXwDefinedName* n = nullptr;
  if (AOptions & NAME_BUILTIN) {
    if (AName.empty()) throw Exception("Built-in name without its code");
    const uint16_t code = AName[0];
    if (code > 0xFF) throw Exception("Invalid built-in name code");
    const TXwBuiltInName kind = BuiltInKind(code);
    if (kind != TXwBuiltInName::bnNone) {
      n = ANames.Add(kind, ASheet);
    } else {
      const std::u16string_view text = code <= BUILTIN_NAME_LAST ? BuiltInNameText(static_cast<uint8_t>(code))
                                                                 : std::u16string_view(u"Unknown");
      n = ANames.Add(std::u16string(BUILTIN_NAME_PREFIX) + std::u16string(text), ASheet);
      n->Unused97 = static_cast<uint8_t>(code);
    }
  } else {
    n = ANames.Add(AName, ASheet);
    n->CustomMenu = ATexts[0];
    n->Description = ATexts[1];
    n->Help = ATexts[2];
    n->StatusBar = ATexts[3];
  }
  n->Hidden = AOptions & NAME_HIDDEN;
  n->Function = AOptions & NAME_FUNCTION;
  n->VbProcedure = AOptions & NAME_VBPROCEDURE;
  n->Xlm = AOptions & NAME_PROC;
  n->CalcExp = AOptions & NAME_CALCEXP;
  n->PublishToServer = AOptions & NAME_PUBLISHED;
  n->WorkbookParameter = AOptions & NAME_WORKBOOK_PARAM;
  n->FunctionGroupId = (AOptions & NAME_FUNCTION_GROUP) >> NAME_FUNCTION_GROUP_SHIFT;
  return n;
}

// The component's own form of a cell or area token ("PTGS_COMPONENT_FORM" of
// component/FormulaHandler.h): 0x01, then 0x3A (sheet u16, row u32, column
// u16) or 0x3B (sheet u16, first and last row u32, first and last column
// u16); row bit 31 and column bit 15 flag an absolute coordinate.
constexpr uint8_t PTGS_OWN_FORM = 0x01;
constexpr uint32_t OWN_ABS_ROW = 0x80000000u;
constexpr uint16_t OWN_ABS_COL = 0x8000;

// An Excel 5 row word: the row in bits 0-13, bit 14 a relative column, bit 15
// a relative row.
void PutOwnCorner(TBytes& AOut, uint16_t ARowWord, uint8_t ACol, bool ARowPart) {
  if (ARowPart) {
    const uint32_t row = (ARowWord & 0x3FFFu) | ((ARowWord & 0x8000) ? 0u : OWN_ABS_ROW);
    for (int i = 0; i < 4; ++i)
      AOut.push_back(static_cast<uint8_t>(row >> (8 * i)));
  } else {
    const uint16_t col = static_cast<uint16_t>(ACol | ((ARowWord & 0x4000) ? 0 : OWN_ABS_COL));
    AOut.push_back(static_cast<uint8_t>(col));
    AOut.push_back(static_cast<uint8_t>(col >> 8));
  }
}

// The definition of an Excel 5 name when it is one 3-D cell or area on one
// sheet of this workbook (the tokens of the other names are Excel 5 tokens,
// which the model does not keep): ptgRef3d is ixals (negative: this
// workbook), 8 reserved bytes, itabFirst, itabLast, rw, col; ptgArea3d the
// same with rwFirst, rwLast, colFirst, colLast. Empty otherwise.
TBytes Excel5Reference(std::span<const uint8_t> AFormula,
                       const std::function<int32_t(int32_t)>& ASheetOfTab) {
  if (AFormula.empty()) return {};
  const uint8_t id = PtgToRefClass(AFormula[0]);
  const bool area = id == PTG_AREA3D && AFormula.size() == 21;
  if (!area && !(id == PTG_REF3D && AFormula.size() == 18)) return {};
  const auto ixals = static_cast<int16_t>(GetWord(AFormula, 1));
  const uint16_t first = GetWord(AFormula, 11), last = GetWord(AFormula, 13);
  if (ixals >= 0 || first != last) return {};
  // 0xFFFF, a sheet that is not in the workbook, is the component's deleted
  // sheet.
  const int32_t sheet = ASheetOfTab ? ASheetOfTab(first) : first;
  if (sheet < 0 || sheet > 0xFFFF) return {};
  TBytes out{PTGS_OWN_FORM, area ? PTG_AREA3D : PTG_REF3D, static_cast<uint8_t>(sheet),
             static_cast<uint8_t>(sheet >> 8)};
  if (area) {
    const uint16_t row1 = GetWord(AFormula, 15), row2 = GetWord(AFormula, 17);
    PutOwnCorner(out, row1, 0, true);
    PutOwnCorner(out, row2, 0, true);
    PutOwnCorner(out, row1, AFormula[19], false);
    PutOwnCorner(out, row2, AFormula[20], false);
  } else {
    const uint16_t row = GetWord(AFormula, 15);
    PutOwnCorner(out, row, 0, true);
    PutOwnCorner(out, row, AFormula[17], false);
  }
  return out;
}

} // namespace

TXwDefinedName* ReadNAME(TXwDefinedNames& ANames, std::span<const uint8_t> P) {
  TByteCursor c(P);
  const uint16_t options = c.Word();
  c.Skip(1); // keyboard shortcut
  const uint8_t cch = c.Byte();
  const uint16_t cce = c.Word();
  c.Skip(2);
  const int32_t sheet = static_cast<int32_t>(c.Word()) - 1;
  uint8_t textLengths[4];
  for (uint8_t& len : textLengths)
    len = c.Byte();
  // Everything is read before the model changes, so a short record adds no
  // name.
  const std::u16string name = ReadText(c, P, cch);
  const auto formula = c.Bytes(cce);
  // [MS-XLS] NameParsedFormula: the tokens, then what some of them hold
  // after all tokens (RgbExtra: the values of an array constant, ...). The
  // texts of older writers follow that.
  const std::span<const uint8_t> rest = P.subspan(c.Position());
  const bool anyText =
      std::any_of(std::begin(textLengths), std::end(textLengths), [](uint8_t l) { return l; });
  std::span<const uint8_t> extra;
  switch (FormulaEnd(formula)) {
  case TFormulaEnd::feTokensOnly:
    break;
  case TFormulaEnd::feExtraFollows:
    // Measured where their layout is known; else they end the record, as
    // BIFF8 has no texts there (the format reserves their lengths), and
    // texts an older writer put after them are kept as part of them.
    if (const std::optional<size_t> size = FormulaExtraSize(formula, rest)) {
      extra = rest.first(*size);
    } else {
      extra = rest;
      std::fill(std::begin(textLengths), std::end(textLengths), uint8_t{0});
    }
    break;
  case TFormulaEnd::feUnknown:
    // Whether anything of the formula follows its tokens cannot be told:
    // without texts, all that follows is kept with it.
    if (!anyText) extra = rest;
    break;
  }
  c.Skip(extra.size());
  std::u16string texts[4];
  for (size_t i = 0; i < 4; ++i)
    if (textLengths[i] > 0) texts[i] = ReadText(c, P, textLengths[i]);
  if (extra.size() > 0xFFFF) throw Exception("NAME record: its formula is too long");

  TXwDefinedName* n = AddReadName(ANames, options, name, sheet, texts);
  if (extra.empty()) {
    n->Ptgs.assign(1, PTGS_COMPILED);
  } else {
    n->Ptgs = {PTGS_COMPILED_EXTRA, static_cast<uint8_t>(extra.size()),
               static_cast<uint8_t>(extra.size() >> 8)};
  }
  n->Ptgs.insert(n->Ptgs.end(), formula.begin(), formula.end());
  n->Ptgs.insert(n->Ptgs.end(), extra.begin(), extra.end());
  return n;
}

TXwDefinedName* ReadNAME5(TXwDefinedNames& ANames, std::span<const uint8_t> P, uint16_t ACodePage,
                          TBytes& AFormula) {
  TByteCursor c(P);
  const uint16_t options = c.Word();
  c.Skip(1); // keyboard shortcut
  const uint8_t cch = c.Byte();
  const uint16_t cce = c.Word();
  c.Skip(2); // ixals
  const int32_t sheet = static_cast<int32_t>(c.Word()) - 1;
  uint8_t textLengths[4];
  for (uint8_t& len : textLengths)
    len = c.Byte();
  const auto nameBytes = c.Bytes(cch);
  // A built-in name's one byte is its code, not a character of a code page.
  const std::u16string name = (options & NAME_BUILTIN) ? std::u16string(nameBytes.begin(), nameBytes.end())
                                                       : CodePageToUtf16(nameBytes, ACodePage);
  const auto formula = c.Bytes(cce);
  std::u16string texts[4];
  for (size_t i = 0; i < 4; ++i)
    if (textLengths[i] > 0) texts[i] = CodePageToUtf16(c.Bytes(textLengths[i]), ACodePage);

  TXwDefinedName* n = AddReadName(ANames, options, name, sheet, texts);
  n->Ptgs.assign(1, PTGS_COMPILED);
  AFormula.assign(formula.begin(), formula.end());
  return n;
}

std::u16string DefinedNameText(const TXwDefinedName& AName) {
  if (AName.BuiltIn == TXwBuiltInName::bnNone) return AName.Name();
  for (uint8_t code = 0; code <= BUILTIN_NAME_LAST; ++code)
    if (BuiltInKind(code) == AName.BuiltIn) return std::u16string(BuiltInNameText(code));
  return AName.Name();
}

bool ReadExcel5Definition(TXwDefinedName& AName, std::span<const uint8_t> AFormula,
                          const std::function<int32_t(int32_t)>& ASheetOfTab) {
  TBytes ptgs = Excel5Reference(AFormula, ASheetOfTab);
  // Without a reference of its own form the definition is left empty.
  if (ptgs.empty()) return AFormula.empty();
  AName.Ptgs = std::move(ptgs);
  return true;
}

// ---------------------------------------------------------------------------
// TInternalName

void TInternalName::SetName(std::u16string_view AValue) {
  if (AValue.empty()) throw Exception("Name is empty");
  const bool prefixed = AValue.size() >= BUILTIN_NAME_PREFIX.size() &&
                        SameText(AValue.substr(0, BUILTIN_NAME_PREFIX.size()), BUILTIN_NAME_PREFIX);
  const int32_t code = prefixed ? BuiltInNameCode(AValue) : -1;
  const std::u16string text = code >= 0 ? std::u16string(BUILTIN_NAME_PREFIX) +
                                              std::u16string(KBuiltInNames[static_cast<size_t>(code)])
                                        : std::u16string(AValue);
  if (!FOwner->Updating() && FOwner->HasOther(this, text, FSheetIndex))
    throw Exception(u"There is allready an area named " + text);
  FName = text;
  FBuiltIn = code;
}

void TInternalName::SetDefinition(std::span<const uint8_t> APtgs) {
  if (FName.empty()) throw Exception("Name must be set before definition.");
  if ((FBuiltIn == BUILTIN_PRINT_AREA || FBuiltIn == BUILTIN_PRINT_TITLES) &&
      (APtgs.size() < PTG_AREA3D_SIZE || PtgToRefClass(APtgs[0]) != PTG_AREA3D))
    throw Exception("Name definition must be an area");
  FDefinition.assign(APtgs.begin(), APtgs.end());
}

void TInternalName::SetArea(int32_t AExtSheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  CheckArea(ACol1, ARow1, ACol2, ARow2);
  SetDefinition(Token3d(PTG_AREA3D, {AExtSheet, ARow1, ARow2, ACol1, ACol2}));
}

void TInternalName::SetCell(int32_t AExtSheet, int32_t ACol, int32_t ARow) {
  CheckArea(ACol, ARow, ACol, ARow);
  SetDefinition(Token3d(PTG_REF3D, {AExtSheet, ARow, ACol}));
}

bool TInternalName::IsArea() const {
  return FDefinition.size() >= PTG_AREA3D_SIZE && PtgToRefClass(FDefinition[0]) == PTG_AREA3D;
}

bool TInternalName::IsCell() const {
  return FDefinition.size() >= PTG_REF3D_SIZE && PtgToRefClass(FDefinition[0]) == PTG_REF3D;
}

void TInternalName::GetArea(int32_t& AExtSheet, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2,
                            int32_t& ARow2) const {
  if (!IsArea()) throw Exception("Name is not of requested type.");
  AExtSheet = GetWord(FDefinition, 1);
  ARow1 = GetWord(FDefinition, 3);
  ARow2 = GetWord(FDefinition, 5);
  ACol1 = GetWord(FDefinition, 7) & COL_MASK;
  ACol2 = GetWord(FDefinition, 9) & COL_MASK;
}

void TInternalName::GetCell(int32_t& AExtSheet, int32_t& ACol, int32_t& ARow) const {
  if (!IsCell()) throw Exception("Name is not of requested type.");
  AExtSheet = GetWord(FDefinition, 1);
  ARow = GetWord(FDefinition, 3);
  ACol = GetWord(FDefinition, 5) & COL_MASK;
}

// ---------------------------------------------------------------------------
// TInternalNames

TInternalName& TInternalNames::Items(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return *FItems[static_cast<size_t>(AIndex)];
}

TInternalName& TInternalNames::Add() { return *FItems.emplace_back(std::make_unique<TInternalName>(*this)); }

TInternalName& TInternalNames::Add(std::u16string_view AName, int32_t ASheetIndex) {
  auto name = std::make_unique<TInternalName>(*this);
  name->FSheetIndex = ASheetIndex;
  name->SetName(AName);
  return *FItems.emplace_back(std::move(name));
}

void TInternalNames::Delete(int32_t AIndex) {
  Items(AIndex);
  FItems.erase(FItems.begin() + AIndex);
  if (FOnNameDeleted) FOnNameDeleted(AIndex, -1);
}

int32_t TInternalNames::FindName(std::u16string_view AName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i]->FName, AName)) return static_cast<int32_t>(i);
  return -1;
}

bool TInternalNames::HasOther(const TInternalName* AName, std::u16string_view AText,
                              int32_t ASheetIndex) const {
  return std::any_of(FItems.begin(), FItems.end(), [&](const auto& n) {
    return n.get() != AName && n->FSheetIndex == ASheetIndex && SameText(n->FName, AText);
  });
}

TInternalName& TInternalNames::AddBuiltInName(uint8_t ACode, int32_t ASheetIndex) {
  if (ACode > BUILTIN_NAME_LAST) throw Exception("Unknown built-in name code " + std::to_string(ACode));
  if (const int32_t i = FindBuiltInName(ACode, ASheetIndex); i >= 0) {
    TInternalName& name = Items(i);
    name.FDefinition.clear();
    return name;
  }
  auto name = std::make_unique<TInternalName>(*this);
  name->FSheetIndex = ASheetIndex;
  name->FBuiltIn = ACode;
  name->FName = std::u16string(BUILTIN_NAME_PREFIX) + std::u16string(KBuiltInNames[ACode]);
  return *FItems.emplace_back(std::move(name));
}

int32_t TInternalNames::FindBuiltInName(uint8_t ACode, int32_t ASheetIndex) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->FBuiltIn == ACode && FItems[i]->FSheetIndex == ASheetIndex) return static_cast<int32_t>(i);
  return -1;
}

void TInternalNames::DeleteBuiltInName(uint8_t ACode, int32_t ASheetIndex) {
  if (const int32_t i = FindBuiltInName(ACode, ASheetIndex); i >= 0) Delete(i);
}

void TInternalNames::EndUpdate() {
  if (FUpdating > 0 && --FUpdating > 0) return;
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    const int c = CompareText(a->FName, b->FName);
    return c != 0 ? c < 0 : a->FSheetIndex < b->FSheetIndex;
  });
}

// ---------------------------------------------------------------------------
// TFormulaHandler

TFormulaHandler::TFormulaHandler(TBIFF5* AOwner) : FOwner(AOwner) {}

bool TFormulaHandler::ExternalRef(std::u16string_view APath, std::u16string_view AFile, bool AIsRef,
                                  std::u16string_view AName, int32_t& AIndex, int32_t& ANameIndex) {
  ANameIndex = -1;
  if (APath.empty() && AFile.empty()) {
    if (!FSheetNameEvent) return false;
    int32_t sheet = -1, count = 0;
    FSheetNameEvent(AName, sheet, count);
    if (sheet < 0) return false;
    AIndex = FExternalNames.AddSelf(sheet, count);
    return true;
  }
  if (AIsRef) {
    if (!FExternalNames.RefIndexByName(APath, AFile, AName, AIndex))
      AIndex = FExternalNames.AddRef(APath, AFile, AName);
    return true;
  }
  return FExternalNames.NameIndexByName(APath, AFile, AName, AIndex, ANameIndex);
}

TXLSFormulaCoder& TFormulaHandler::Coder() const {
  if (!FFormulaCoder) throw Exception("No formula encoder");
  return *FFormulaCoder;
}

int32_t TFormulaHandler::EncodeFormula(std::u16string_view AFormula, int32_t AReturnClass, TBytes& ABuf) {
  return Coder().EncodeFormula(AFormula, AReturnClass, ABuf);
}

std::u16string TFormulaHandler::DecodeFormula(std::span<const uint8_t> APtgs) {
  return Coder().DecodeFormula(APtgs);
}

std::u16string TFormulaHandler::DecodeFormulaRel(std::span<const uint8_t> APtgs, int32_t ACol, int32_t ARow) {
  return Coder().DecodeFormulaRel(APtgs, ACol, ARow);
}

std::u16string TFormulaHandler::GetName(int32_t AIndex) const {
  if (AIndex < 1 || AIndex > FInternalNames.Count())
    throw Exception(u"Can not find name " + Quoted(Utf8ToUtf16(std::to_string(AIndex))));
  return FInternalNames.Items(AIndex - 1).Name();
}

void TFormulaHandler::GetNameRef(std::u16string_view AName, int32_t& ASheet, int32_t& ACol,
                                 int32_t& ARow) const {
  const int32_t i = FInternalNames.FindName(AName);
  if (i < 0) throw Exception(u"Can not find name " + Quoted(AName));
  const TInternalName& name = FInternalNames.Items(i);
  if (name.IsArea()) throw Exception(u"Name " + Quoted(AName) + u" is an area");
  if (!name.IsCell()) throw Exception(u"Name " + Quoted(AName) + u" is not valid");
  int32_t extSheet = 0;
  name.GetCell(extSheet, ACol, ARow);
  ASheet = FExternalNames.IsSelf(extSheet);
  if (ASheet < 0) throw Exception(u"Name " + Quoted(AName) + u" is not an internal name");
}

void TFormulaHandler::MoveNames(int32_t ASheet, bool AColumns,
                                const std::function<bool(int32_t&, int32_t&)>& AMove) {
  const int32_t limit = AColumns ? MAX_COL : MAX_ROW;
  for (int32_t i = 0; i < FInternalNames.Count(); ++i) {
    TInternalName& name = FInternalNames.Items(i);
    const bool area = name.IsArea();
    if (!area && !name.IsCell()) continue;
    TBytes& ptgs = name.FDefinition;
    if (FExternalNames.IsSelf(GetWord(ptgs, 1)) != ASheet) continue;
    // Where the first and last row (or column) words of the token are.
    size_t at1, at2;
    if (area) {
      at1 = AColumns ? 7 : 3;
      at2 = AColumns ? 9 : 5;
    } else {
      at1 = at2 = AColumns ? 5 : 3;
    }
    const uint16_t flags1 = AColumns ? GetWord(ptgs, at1) & ~COL_MASK : 0;
    const uint16_t flags2 = AColumns ? GetWord(ptgs, at2) & ~COL_MASK : 0;
    int32_t v1 = AColumns ? GetWord(ptgs, at1) & COL_MASK : GetWord(ptgs, at1);
    int32_t v2 = AColumns ? GetWord(ptgs, at2) & COL_MASK : GetWord(ptgs, at2);
    if (AMove(v1, v2) && v1 >= 0 && v2 >= 0 && v1 <= limit && v2 <= limit) {
      PutWord(ptgs, at1, static_cast<uint16_t>(v1 | flags1));
      PutWord(ptgs, at2, static_cast<uint16_t>(v2 | flags2));
    } else {
      // The reference is gone: PtgAreaErr3d / PtgRefErr3d of the same class,
      // on the same EXTERNSHEET entry.
      ptgs[0] = static_cast<uint8_t>((ptgs[0] & 0x60) | ((area ? PTG_AREAERR3D : PTG_REFERR3D) & 0x1F));
      std::fill(ptgs.begin() + 3,
                ptgs.begin() + static_cast<ptrdiff_t>(area ? PTG_AREA3D_SIZE : PTG_REF3D_SIZE), uint8_t{0});
    }
  }
}

namespace {

// Rows (or columns) AAt .. AAt + ACount - 1 are new; ALimit is the last one.
bool InsertMove(int32_t& A1, int32_t& A2, int32_t AAt, int32_t ACount, int32_t ALimit) {
  if (A1 >= AAt) {
    A1 += ACount;
    A2 += ACount;
  } else if (A2 >= AAt) {
    A2 += ACount;
  }
  if (A1 > ALimit && A2 > ALimit) return false;
  A1 = std::min(A1, ALimit);
  A2 = std::min(A2, ALimit);
  return true;
}

bool DeleteMove(int32_t& A1, int32_t& A2, int32_t AFirst, int32_t ALast) {
  const int32_t n = ALast - AFirst + 1;
  if (A1 > ALast) {
    A1 -= n;
    A2 -= n;
  } else if (A2 > ALast) {
    if (A1 >= AFirst) A1 = AFirst;
    A2 -= n;
  } else if (A1 >= AFirst) {
    return false;
  } else if (A2 >= AFirst) {
    A2 = AFirst - 1;
  }
  return true;
}

} // namespace

void TFormulaHandler::InsertRows(int32_t ASheet, int32_t AAt, int32_t ACount) {
  if (ACount <= 0) return;
  ACount = std::min(ACount, BIFF8_MAXROWS);
  MoveNames(ASheet, false, [&](int32_t& a, int32_t& b) { return InsertMove(a, b, AAt, ACount, MAX_ROW); });
}

void TFormulaHandler::InsertColumns(int32_t ASheet, int32_t AAt, int32_t ACount) {
  if (ACount <= 0) return;
  ACount = std::min(ACount, BIFF8_MAXCOLS);
  MoveNames(ASheet, true, [&](int32_t& a, int32_t& b) { return InsertMove(a, b, AAt, ACount, MAX_COL); });
}

void TFormulaHandler::DeleteRows(int32_t ASheet, int32_t AFirst, int32_t ALast) {
  if (ALast < AFirst) return;
  MoveNames(ASheet, false, [&](int32_t& a, int32_t& b) { return DeleteMove(a, b, AFirst, ALast); });
}

void TFormulaHandler::DeleteColumns(int32_t ASheet, int32_t AFirst, int32_t ALast) {
  if (ALast < AFirst) return;
  MoveNames(ASheet, true, [&](int32_t& a, int32_t& b) { return DeleteMove(a, b, AFirst, ALast); });
}

void TFormulaHandler::Clear() {
  FExternalNames.Clear();
  FInternalNames.Clear();
}

} // namespace tallyra
