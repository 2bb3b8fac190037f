#pragma once
// Workbook models built cell by cell for the BIFF8 writer's tests, and the
// records of a written workbook stream.

#include "ReaderTestUtil.h"

#include "workbook/DataWorkbook.h"
#include "workbook/Stream.h"
#include "xls/BIFFIds.h"
#include "xls/ExternalNames.h"
#include "xls/Names.h"
#include "xls/XLSWriter.h"

#include <cstring>

namespace tallyra::test {

// A workbook model with ASheets empty worksheets, on a BIFF object that
// never read a file.
struct TWriterBook : TModelBook {
  explicit TWriterBook(int32_t ASheets = 1) {
    for (int32_t i = 0; i < ASheets; ++i) {
      if (i >= XLS.Sheets().Count()) XLS.Sheets().Add(TWorksheetType::wtSheet);
      Manager.Worksheets().Add(i + 1)->SetName(u"Sheet" + Utf8ToUtf16(std::to_string(i + 1)));
    }
  }
  TXLSCellMMU& Cells(int32_t ASheet = 0) { return Manager.Worksheets().Items(ASheet)->Cells(); }

  // The whole file, as the writer hands it to a stream.
  TBytes Save() {
    TMemoryStream s;
    XLS.WriteToStream(&s);
    return s.Data();
  }
  // The workbook stream alone.
  TBytes WorkbookStream() { return TXLSWriter(XLS).WriteWorkbookStream(); }
};

// A workbook of two sheets whose EXTERNSHEET table does not fit one record:
// AOtherEntries entries (1,400 fill a record and go on in one CONTINUE, over
// 2,740 in two or more) on the sheets A, B and C of x.xls in turn, then the
// last one, on its own second sheet, which the workbook name "Last"
// (=Sheet2!$A$1:$B$3) refers through.
struct TLongExternSheetBook : TWriterBook {
  explicit TLongExternSheetBook(int32_t AOtherEntries = 1400) : TWriterBook(2), OtherEntries(AOtherEntries) {
    TExternalNames& external = XLS.FormulaHandler().ExternalNames();
    external.SetSUPBOOK(SupbookOfXlsABC());
    TBytes table = Le16(uint16_t(OtherEntries));
    for (int32_t i = 0; i < OtherEntries; ++i) {
      const TBytes entry = Cat({Le16(0), Le16(uint16_t(i % 3)), Le16(uint16_t(i % 3))});
      table.insert(table.end(), entry.begin(), entry.end());
    }
    external.SetEXTERNSHEET(table);
    const int32_t last = external.AddSelf(1, 2);
    TXwDefinedName* name = Manager.Workbook().DefinedNames().Add(u"Last", -1);
    name->Ptgs = {0xFF, 0x3B, uint8_t(last), uint8_t(last >> 8), 0, 0, 2, 0, 0, 0, 1, 0};
  }
  const int32_t OtherEntries;
};

struct TWrittenRecord {
  uint16_t Id = 0;
  TBytes Body;
  int32_t Pos = 0; // stream position of the header
};

inline std::vector<TWrittenRecord> SplitRecords(const TBytes& AStream) {
  std::vector<TWrittenRecord> out;
  size_t at = 0;
  while (at + 4 <= AStream.size()) {
    const uint16_t id = static_cast<uint16_t>(AStream[at] | AStream[at + 1] << 8);
    const uint16_t len = static_cast<uint16_t>(AStream[at + 2] | AStream[at + 3] << 8);
    if (at + 4 + len > AStream.size()) throw std::runtime_error("record cut short");
    out.push_back({id,
                   TBytes(AStream.begin() + static_cast<ptrdiff_t>(at + 4),
                          AStream.begin() + static_cast<ptrdiff_t>(at + 4 + len)),
                   static_cast<int32_t>(at)});
    at += 4 + len;
  }
  return out;
}

inline std::vector<TWrittenRecord> RecordsWithId(const std::vector<TWrittenRecord>& ARecs, uint16_t AId) {
  std::vector<TWrittenRecord> out;
  for (const auto& r : ARecs)
    if (r.Id == AId) out.push_back(r);
  return out;
}

inline uint32_t Le32At(const TBytes& A, size_t AAt) {
  return static_cast<uint32_t>(A.at(AAt) | A.at(AAt + 1) << 8 | A.at(AAt + 2) << 16) |
         static_cast<uint32_t>(A.at(AAt + 3)) << 24;
}
inline uint16_t Le16At(const TBytes& A, size_t AAt) {
  return static_cast<uint16_t>(A.at(AAt) | A.at(AAt + 1) << 8);
}

// A formula cell with compiled tokens and a cached result.
inline void StoreFormula(TXLSCellMMU& ACells, int32_t ACol, int32_t ARow,
                         std::initializer_list<uint8_t> APtgs, TXLSCellType AResult, double ANumber = 0,
                         const std::u16string& AText = u"", bool ABool = false,
                         TXwCellError AError = TXwCellError::errNA) {
  TXLSFormulaHelper& h = ACells.FormulaHelper();
  h.Clear();
  h.SetCol(ACol);
  h.SetRow(ARow);
  h.SetStyle(0);
  h.SetFormulaType(TXLSCellFormulaType::xcftNormal);
  const TBytes ptgs(APtgs);
  h.AllocPtgs97(ptgs.data(), static_cast<int32_t>(ptgs.size()));
  switch (AResult) {
  case TXLSCellType::xctStringFormula:
    h.SetAsString(AText);
    break;
  case TXLSCellType::xctBooleanFormula:
    h.SetAsBoolean(ABool);
    break;
  case TXLSCellType::xctErrorFormula:
    h.SetAsError(AError);
    break;
  default:
    h.SetAsFloat(ANumber);
  }
  ACells.StoreFormula();
}

// An array formula of one cell with compiled tokens and a cached number.
inline void StoreArrayFormula(TXLSCellMMU& ACells, int32_t ACol, int32_t ARow,
                              std::initializer_list<uint8_t> APtgs, double ANumber) {
  TXLSFormulaHelper& h = ACells.FormulaHelper();
  h.Clear();
  h.SetCol(ACol);
  h.SetRow(ARow);
  h.SetStyle(0);
  h.SetFormulaType(TXLSCellFormulaType::xcftArray);
  h.SetTargetRef(ACol, ARow, ACol, ARow);
  h.SetHasApply(true);
  const TBytes ptgs(APtgs);
  h.AllocPtgs97(ptgs.data(), static_cast<int32_t>(ptgs.size()));
  h.SetAsFloat(ANumber);
  ACells.StoreFormula();
}

// A workbook of two sheets whose name list holds, before and between the
// names it writes, two names "Gone" local to a sheet it does not hold (sheet
// 0xFFFF, as the reader keeps a chart sheet's), and formulas that refer to
// names by their position in that list:
//   1 Gone (no sheet)  2 Total =Sheet1!$A$1:$A$3  3 Gone (no sheet)
//   4 Twice =Total*2   5 Here  =Sheet2!$B$2, local to Sheet2
// Sheet1: A1 =Total, B1 =Gone, C1 =Twice+Total, D1 {=Total} (an array
// formula), E1 =x.xls!Tax (name 2 of the other workbook x.xls, through
// EXTERNSHEET entry 2); Sheet2: A1 =Here.
struct TNamesOfMissingSheetsBook : TWriterBook {
  TNamesOfMissingSheetsBook() : TWriterBook(2) {
    // The workbook's own SUPBOOK, then x.xls with its names Rate and Tax;
    // entries 0 and 1 are Sheet1 and Sheet2, entry 2 the names of x.xls.
    TExternalNames& external = XLS.FormulaHandler().ExternalNames();
    external.SetSUPBOOK(Cat({Le16(2), Le16(SUPBOOK_INTERNAL)}));
    external.SetSUPBOOK(SupbookOfXlsABC());
    // Options, 4 unused bytes, the name (count, option byte, characters),
    // then its definition, =#REF!.
    external.SetEXTERNNAME(Cat({Le16(0), {0, 0, 0, 0}, {4, 0, 'R', 'a', 't', 'e'}, Le16(2), {0x1C, 0x17}}));
    external.SetEXTERNNAME(Cat({Le16(0), {0, 0, 0, 0}, {3, 0, 'T', 'a', 'x'}, Le16(2), {0x1C, 0x17}}));
    external.SetEXTERNSHEET(Cat({Le16(3), Le16(0), Le16(0), Le16(0), Le16(0), Le16(1), Le16(1), Le16(1),
                                 Le16(0xFFFE), Le16(0xFFFE)}));
    TXwDefinedNames& names = Manager.Workbook().DefinedNames();
    // 3-D areas through the entry of their sheet (entry i is sheet i).
    const TBytes sheet1A1 = {0xFF, 0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    names.Add(u"Gone", KMissingSheet)->Ptgs = sheet1A1;
    names.Add(u"Total", -1)->Ptgs = {0xFF, 0x3B, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0};
    names.Add(u"Gone", KMissingSheet)->Ptgs = sheet1A1;
    names.Add(u"Twice", -1)->Ptgs = {0xFF, 0x23, 2, 0, 0, 0, 0x1E, 2, 0, 0x05};
    names.Add(u"Here", 1)->Ptgs = {0xFF, 0x3B, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    StoreFormula(Cells(0), 0, 0, {0x43, 2, 0, 0, 0}, TXLSCellType::xctFloatFormula, 3);
    StoreFormula(Cells(0), 1, 0, {0x43, 1, 0, 0, 0}, TXLSCellType::xctFloatFormula, 1);
    StoreFormula(Cells(0), 2, 0, {0x43, 4, 0, 0, 0, 0x43, 2, 0, 0, 0, 0x03}, TXLSCellType::xctFloatFormula,
                 9);
    StoreArrayFormula(Cells(0), 3, 0, {0x43, 2, 0, 0, 0}, 3);
    StoreFormula(Cells(0), 4, 0, {0x59, 2, 0, 2, 0, 0, 0}, TXLSCellType::xctErrorFormula, 0, u"", false,
                 TXwCellError::errRef);
    StoreFormula(Cells(1), 0, 0, {0x43, 5, 0, 0, 0}, TXLSCellType::xctFloatFormula, 4);
  }
};

// Records kept as read in Sheet1 of a written book: after its cells.
inline void KeepInSheet(TWriterBook& ABook, const std::vector<std::pair<uint16_t, TBytes>>& ARecs) {
  TSheet& sheet = ABook.XLS.GetSheet(0);
  TRecordStorageSheet& recs = sheet._Int_Records();
  recs.SetDefaultData();
  const TBytes bof = {0x00, 0x06, 0x10, 0x00};
  recs.UpdateDefault({BIFFID_BOF, uint16_t(bof.size())}, bof);
  recs.UpdateInternal(INTERNAL_CELLDATA);
  for (const auto& [id, body] : ARecs)
    recs.AddRec({id, uint16_t(body.size())}, body);
  recs.UpdateDefault({BIFFID_EOF, 0}, {});
  sheet._Int_SetHasDefaultRecords(true);
}

} // namespace tallyra::test
