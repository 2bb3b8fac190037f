#pragma once
// Helpers of the BIFF reader tests: a reader target that keeps what it is
// given in plain containers, the dump of it in the line format of
// tests/fixtures/biff/xlrd_dump.py, and builders of workbook streams from
// records.

#include "workbook/CellStore.h"
#include "workbook/ClassFactory.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/StyleSheet.h"
#include "workbook/Types.h"
#include "workbook/Worksheet.h"
#include "xls/BIFF5.h"
#include "xls/BIFFUtils.h"
#include "xls/CompoundFile.h"
#include "xls/XLSReader.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tallyra::test {

// A cell as the dump shows it: "number", "text", "bool", "error", or "blank".
struct TDumpCell {
  std::string Kind;
  std::string Value;
  int32_t Style = 0;
  bool Formula = false;
};

// "%.17g" as C and Python print it; -0, inf, -inf and nan spelled as Python does.
inline std::string DumpNumber(double AValue) {
  if (std::isnan(AValue)) return "nan";
  if (std::isinf(AValue)) return AValue < 0 ? "-inf" : "inf";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", AValue);
  return buf;
}

// A JSON string literal: quote and backslash escaped, code points below 0x20,
// 0x7F and lone surrogates as \u00xx / \udxxx, everything else as UTF-8.
inline std::string DumpText(const std::u16string& AText) {
  std::string out = "\"";
  char buf[8];
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 &&
               AText[i + 1] <= 0xDFFF) {
      out += Utf16ToUtf8(AText.substr(i, 2));
      ++i;
    } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
      out += buf;
    } else {
      out += Utf16ToUtf8(std::u16string(1, c));
    }
  }
  return out + "\"";
}

inline const char* DumpErrorText(TXwCellError AError) {
  switch (AError) {
  case TXwCellError::errNull:
    return "#NULL!";
  case TXwCellError::errDiv0:
    return "#DIV/0!";
  case TXwCellError::errValue:
    return "#VALUE!";
  case TXwCellError::errRef:
    return "#REF!";
  case TXwCellError::errName:
    return "#NAME?";
  case TXwCellError::errNum:
    return "#NUM!";
  case TXwCellError::errNA:
    return "#N/A";
  default:
    return "#ERR";
  }
}

// Keeps everything a read gives in plain containers. The formatting records
// that this reader leaves to the settings handlers are taken only as far as
// the dump needs them: FONT (fonts for rich-text runs, with the filler after
// the fourth), XF (counted), DATEMODE, MERGEDCELLS.
class TDumpTarget : public TXLSReaderTarget {
public:
  struct TSheet {
    std::u16string Name;
    uint8_t Hidden = 0;
    bool Macro = false; // an Excel 4 macro sheet, which xlrd leaves out of its dump
    std::unique_ptr<TRecordStorageSheet> Records;
    std::map<std::pair<int32_t, int32_t>, TDumpCell> Cells; // (row, col)
    std::vector<std::array<int32_t, 4>> Merges;             // first row, first col, last row, last col
    std::vector<TBIFFRow> Rows;
    std::vector<TXLSReadFormula> Formulas; // token spans cleared
    std::vector<std::vector<uint8_t>> FormulaPtgs;
    TBIFFDimensions Dimensions;
  };

  TDumpTarget() : FSST(FStyles) { FGlobals.SetDefaultData(); }

  TExcelVersion Version = TExcelVersion::xvNone;
  int32_t DateMode = 0;
  int32_t XFs = 0;
  std::deque<TSheet> Sheets;         // a deque: the current sheet stays where it is
  std::vector<uint16_t> SettingsIds; // every record handed to ReadSettings
  std::vector<int32_t> ProgressValues;
  bool WantProgress = false;
  int32_t AbortAfterCells = -1; // Aborted() once this many cells are stored
  int32_t CellCount = 0;

  void BeginRead(TExcelVersion AVersion) override { Version = AVersion; }
  void SetVersion(TExcelVersion AVersion) override { Version = AVersion; }
  std::vector<std::u16string> Warnings; // the text of every warning
  void Warning(int32_t, const std::u16string& AText) override { Warnings.push_back(AText); }
  bool Aborted() const override { return AbortAfterCells >= 0 && CellCount >= AbortAfterCells; }
  bool HasProgress() const override { return WantProgress; }
  void Progress(int32_t APercent) override { ProgressValues.push_back(APercent); }

  TRecordStorage& GlobalsRecords() override { return FGlobals; }
  TRecordStorageGlobals& Globals() { return FGlobals; }
  void AddBoundsheet(const TBoundsheetEntry& AEntry) override {
    if (!AEntry.IsWorksheet()) return;
    AddSheet(AEntry.Name, AEntry.Hidden);
    Sheets.back().Macro = AEntry.SheetType == 1;
  }
  void AddSheet(const std::u16string& AName, uint8_t AHidden) {
    TSheet s;
    s.Name = AName;
    s.Hidden = AHidden;
    s.Records = std::make_unique<TRecordStorageSheet>();
    s.Records->SetDefaultData();
    Sheets.push_back(std::move(s));
  }
  TRecordStorage& BeginSheet(int32_t ASheet, int32_t, const std::u16string& AName, uint8_t AHidden) override {
    if (ASheet >= static_cast<int32_t>(Sheets.size())) AddSheet(AName, AHidden);
    FCurr = &Sheets.at(static_cast<size_t>(ASheet));
    return *FCurr->Records;
  }
  TRecordStorage& SheetRecords(int32_t ASheet) override {
    return *Sheets.at(static_cast<size_t>(ASheet)).Records;
  }
  void AddFlatSheet() override { BeginSheet(0, -1, u"Sheet1", 0); }

  TXwDataSST& SST() override { return FSST; }
  TXwFonts& Fonts() override { return FStyles.Fonts(); }
  int32_t XFCount() const override { return XFs + 1; }

  void StoreBlank(int32_t ACol, int32_t ARow, int32_t AStyle) override {
    Put(ACol, ARow, AStyle, "blank", "");
  }
  void StoreFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue) override {
    Put(ACol, ARow, AStyle, "number", DumpNumber(AValue));
  }
  void StoreString(int32_t ACol, int32_t ARow, int32_t AStyle, int32_t AIndex) override {
    Put(ACol, ARow, AStyle, "text", DumpText(FSST.GetItemText(AIndex)));
  }
  void StoreText(int32_t ACol, int32_t ARow, int32_t AStyle, const std::u16string& AText) override {
    Put(ACol, ARow, AStyle, "text", DumpText(AText));
  }
  void StoreBoolean(int32_t ACol, int32_t ARow, int32_t AStyle, bool AValue) override {
    Put(ACol, ARow, AStyle, "bool", AValue ? "TRUE" : "FALSE");
  }
  void StoreError(int32_t ACol, int32_t ARow, int32_t AStyle, TXwCellError AValue) override {
    Put(ACol, ARow, AStyle, "error", DumpErrorText(AValue));
  }
  void StoreFormula(const TXLSReadFormula& F) override {
    switch (F.CellType) {
    case TXLSCellType::xctStringFormula:
      Put(F.Col, F.Row, F.Style, "text", DumpText(F.Text));
      break;
    case TXLSCellType::xctBooleanFormula:
      Put(F.Col, F.Row, F.Style, "bool", F.Boolean ? "TRUE" : "FALSE");
      break;
    case TXLSCellType::xctErrorFormula:
      Put(F.Col, F.Row, F.Style, "error", DumpErrorText(F.Error));
      break;
    default:
      Put(F.Col, F.Row, F.Style, "number", DumpNumber(F.Number));
      break;
    }
    FCurr->Cells[{F.Row, F.Col}].Formula = true;
    TXLSReadFormula copy = F;
    copy.Ptgs = {};
    copy.ArrayConsts = {};
    FCurr->Formulas.push_back(copy);
    FCurr->FormulaPtgs.emplace_back(F.Ptgs.begin(), F.Ptgs.end());
  }
  void StoreRow(const TBIFFRow& ARow) override { FCurr->Rows.push_back(ARow); }
  void SetDimension(const TBIFFDimensions& ADims) override { FCurr->Dimensions = ADims; }

  void ReadSettings(TXLSReader& AReader) override {
    const std::span<const uint8_t> body = AReader.Body();
    SettingsIds.push_back(AReader.Header().RecID);
    switch (AReader.Header().RecID) {
    case 0x0031: // FONT
    case 0x0231:
      FStyles.Fonts().Add();
      if (FStyles.Fonts().Count() == 5) FStyles.Fonts().Add(); // FontIndex 4 is never used
      break;
    case 0x00E0: // XF
    case 0x0243:
    case 0x0443:
      ++XFs;
      break;
    case 0x0022: // DATEMODE
      DateMode = GetWord(body, 0) == 1 ? 1 : 0;
      break;
    case 0x00E5: { // MERGEDCELLS
      if (!FCurr) break;
      const uint16_t n = GetWord(body, 0);
      for (size_t i = 0; i < n; ++i) {
        const size_t at = 2 + 8 * i;
        FCurr->Merges.push_back(
            {GetWord(body, at), GetWord(body, at + 4), GetWord(body, at + 2), GetWord(body, at + 6)});
      }
      break;
    }
    default:
      break;
    }
  }

  // The cells section of xlrd_dump.py.
  std::vector<std::string> Dump() const {
    std::vector<std::string> lines{"book\tdatemode\t" + std::to_string(DateMode)};
    static const char* const vis[] = {"visible", "hidden", "veryhidden", "3"};
    std::vector<const TSheet*> listed; // the worksheets xlrd lists
    for (const TSheet& sheet : Sheets)
      if (!sheet.Macro) listed.push_back(&sheet);
    for (size_t i = 0; i < listed.size(); ++i)
      lines.push_back("sheet\t" + std::to_string(i) + "\t" + vis[listed[i]->Hidden & 3] + "\t" +
                      DumpText(listed[i]->Name));
    for (size_t i = 0; i < listed.size(); ++i) {
      const std::string si = std::to_string(i);
      for (const auto& [pos, cell] : listed[i]->Cells)
        if (cell.Kind != "blank")
          lines.push_back("cell\t" + si + "\t" + std::to_string(pos.first) + "\t" +
                          std::to_string(pos.second) + "\t" + cell.Kind + "\t" + cell.Value);
      auto merges = listed[i]->Merges;
      std::sort(merges.begin(), merges.end(), [](const auto& a, const auto& b) {
        return std::tie(a[0], a[1], a[2], a[3]) < std::tie(b[0], b[1], b[2], b[3]);
      });
      for (const auto& m : merges)
        lines.push_back("merge\t" + si + "\t" + std::to_string(m[0]) + "\t" + std::to_string(m[1]) + "\t" +
                        std::to_string(m[2]) + "\t" + std::to_string(m[3]));
    }
    return lines;
  }

private:
  void Put(int32_t ACol, int32_t ARow, int32_t AStyle, std::string AKind, std::string AValue) {
    FCurr->Cells[{ARow, ACol}] = TDumpCell{std::move(AKind), std::move(AValue), AStyle, false};
    ++CellCount;
  }

  TXwDataStyleSheet FStyles;
  TXwDataSST FSST;
  TRecordStorageGlobals FGlobals;
  TSheet* FCurr = nullptr;
};

// ---- The workbook model after a read ----------------------------------------

// A workbook model and the BIFF workbook object on it, read by the reader
// TBIFF5 makes (TXLSReaderModel), and dumped from the model in the format of
// xlrd_dump.py: sheets from the worksheet list, cells by walking each cell
// store, merged areas from each sheet's list.
struct TModelBook {
  TXwPlainClassFactory Factory;
  TXLSErrorManager Errors;
  TXwManager Manager{Factory, Errors};
  TBIFF5 XLS{Manager};

  void ReadFile(const std::u16string& AFilename) {
    XLS.SetFilename(AFilename);
    XLS.Read();
  }
  void ReadBytes(const TBytes& AFile) {
    TPointerMemoryStream s(AFile.data(), static_cast<int64_t>(AFile.size()));
    XLS.LoadFromStream(&s);
  }

  // The worksheets xlrd lists: not the Excel 4 macro sheets.
  std::vector<TXwDataWorksheet*> ListedSheets() const {
    std::vector<TXwDataWorksheet*> listed;
    for (int32_t i = 0; i < Manager.Worksheets().Count(); ++i)
      if (i >= XLS.Sheets().Count() || XLS.GetSheet(i).WorksheetType() != TWorksheetType::wtExcel4Macro)
        listed.push_back(Manager.Worksheets().Items(i));
    return listed;
  }

  std::vector<std::string> Dump() const {
    std::vector<std::string> lines{"book\tdatemode\t" +
                                   std::to_string(Manager.Workbook().WorkbookPr().Date1904 ? 1 : 0)};
    static const char* const vis[] = {"visible", "hidden", "veryhidden"};
    const std::vector<TXwDataWorksheet*> listed = ListedSheets();
    for (size_t i = 0; i < listed.size(); ++i)
      lines.push_back("sheet\t" + std::to_string(i) + "\t" + vis[static_cast<int>(listed[i]->State())] +
                      "\t" + DumpText(listed[i]->Name()));
    for (size_t i = 0; i < listed.size(); ++i) {
      const std::string si = std::to_string(i);
      TXLSCellMMU& cells = listed[i]->Cells();
      cells.BeginIterate(0);
      while (cells.IterateNext()) {
        const TXLSCellItem& c = *cells.IterCell();
        std::string kind, value;
        switch (cells.IterCellType()) {
        case TXLSCellType::xctFloat:
          kind = "number", value = DumpNumber(TXLSCellMMU::GetFloat(c));
          break;
        case TXLSCellType::xctFloatFormula:
          kind = "number", value = DumpNumber(TXLSCellMMU::GetFormulaValFloat(c));
          break;
        case TXLSCellType::xctString:
          kind = "text", value = DumpText(cells.GetString(c));
          break;
        case TXLSCellType::xctStringFormula:
          kind = "text", value = DumpText(TXLSCellMMU::GetFormulaValString(c));
          break;
        case TXLSCellType::xctBoolean:
          kind = "bool", value = TXLSCellMMU::GetBoolean(c) ? "TRUE" : "FALSE";
          break;
        case TXLSCellType::xctBooleanFormula:
          kind = "bool", value = TXLSCellMMU::GetFormulaValBoolean(c) ? "TRUE" : "FALSE";
          break;
        case TXLSCellType::xctError:
          kind = "error", value = DumpErrorText(TXLSCellMMU::GetError(c));
          break;
        case TXLSCellType::xctErrorFormula:
          kind = "error", value = DumpErrorText(TXLSCellMMU::GetFormulaValError(c));
          break;
        default:
          continue;
        }
        lines.push_back("cell\t" + si + "\t" + std::to_string(cells.IterCellRow()) + "\t" +
                        std::to_string(cells.IterCellCol()) + "\t" + kind + "\t" + value);
      }
      std::vector<std::array<int32_t, 4>> merges;
      const TXwMergedCells& m = listed[i]->MergedCells();
      for (int32_t k = 0; k < m.Count(); ++k)
        merges.push_back({m.Items(k)->Row1(), m.Items(k)->Col1(), m.Items(k)->Row2(), m.Items(k)->Col2()});
      std::sort(merges.begin(), merges.end());
      for (const auto& a : merges)
        lines.push_back("merge\t" + si + "\t" + std::to_string(a[0]) + "\t" + std::to_string(a[1]) + "\t" +
                        std::to_string(a[2]) + "\t" + std::to_string(a[3]));
    }
    return lines;
  }
};

// ---- Building workbook streams ----------------------------------------------

inline void AddRecord(TBytes& AStream, uint16_t AId, std::initializer_list<uint8_t> ABody) {
  const auto n = static_cast<uint16_t>(ABody.size());
  AStream.insert(AStream.end(), {uint8_t(AId), uint8_t(AId >> 8), uint8_t(n), uint8_t(n >> 8)});
  AStream.insert(AStream.end(), ABody);
}

inline void AddRecord(TBytes& AStream, uint16_t AId, const TBytes& ABody) {
  const auto n = static_cast<uint16_t>(ABody.size());
  AStream.insert(AStream.end(), {uint8_t(AId), uint8_t(AId >> 8), uint8_t(n), uint8_t(n >> 8)});
  AStream.insert(AStream.end(), ABody.begin(), ABody.end());
}

inline TBytes Le16(uint16_t A) { return {uint8_t(A), uint8_t(A >> 8)}; }
inline TBytes Cat(std::initializer_list<TBytes> AParts) {
  TBytes out;
  for (const auto& p : AParts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A BIFF8 BOF of substream type AType.
inline TBytes BOF8(uint16_t AType) {
  return Cat({{0x00, 0x06}, Le16(AType), {0xBB, 0x0D, 0xCC, 0x07, 0, 0, 0, 0, 0x06, 0x04, 0, 0}});
}
// A BOUNDSHEET with a compressed name; APos 0 leaves the offset unset.
inline TBytes Boundsheet(const std::string& AName, uint8_t AHidden = 0, uint8_t AType = 0,
                         uint32_t APos = 0) {
  TBytes b = {uint8_t(APos),
              uint8_t(APos >> 8),
              uint8_t(APos >> 16),
              uint8_t(APos >> 24),
              AHidden,
              AType,
              uint8_t(AName.size()),
              0};
  b.insert(b.end(), AName.begin(), AName.end());
  return b;
}
// An Excel 5 BOF: vers 0x0500, dt, rupBuild, rupYear.
inline TBytes BOF5(uint16_t AType) { return Cat({Le16(0x0500), Le16(AType), Le16(0x0DBB), Le16(0x07CC)}); }
// An Excel 5 BOUNDSHEET: lbPlyPos, hsState, dt, cch, the name as a byte string.
inline TBytes Boundsheet5(const std::string& AName, uint8_t AType) {
  TBytes b = {0, 0, 0, 0, 0, AType, uint8_t(AName.size())};
  b.insert(b.end(), AName.begin(), AName.end());
  return b;
}
inline TBytes Cell(uint16_t ARow, uint16_t ACol, uint16_t AXF = 0) {
  return Cat({Le16(ARow), Le16(ACol), Le16(AXF)});
}
inline TBytes Number(uint16_t ARow, uint16_t ACol, double AValue) {
  TBytes b = Cell(ARow, ACol);
  const auto bits = std::bit_cast<uint64_t>(AValue);
  for (int i = 0; i < 8; ++i)
    b.push_back(uint8_t(bits >> (8 * i)));
  return b;
}
// A FORMULA with an 8-byte result, flags and tokens.
inline TBytes Formula(uint16_t ARow, uint16_t ACol, TBytes AResult, uint16_t AFlags, TBytes ATokens) {
  return Cat(
      {Cell(ARow, ACol), AResult, Le16(AFlags), {0, 0, 0, 0}, Le16(uint16_t(ATokens.size())), ATokens});
}
inline const TBytes kStringResult = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
inline const TBytes kNumberResult = {0, 0, 0, 0, 0, 0, 0x45, 0x40}; // 42
inline TBytes Exp(uint16_t ARow, uint16_t ACol) { return Cat({{0x01}, Le16(ARow), Le16(ACol)}); }
inline TBytes StringRec(const std::string& AText) {
  TBytes b = Cat({Le16(uint16_t(AText.size())), {0}});
  b.insert(b.end(), AText.begin(), AText.end());
  return b;
}

// Globals with AFonts fonts (Arial 10) and AXFs cell formats, one BOUNDSHEET
// per name, and AExtra.
inline TBytes Globals(std::initializer_list<TBytes> ABoundsheets,
                      std::initializer_list<std::pair<uint16_t, TBytes>> AExtra = {}, int AXFs = 1,
                      int AFonts = 0) {
  TBytes s;
  AddRecord(s, 0x0809, BOF8(0x0005));
  for (int i = 0; i < AFonts; ++i)
    AddRecord(s, 0x0031,
              {0xC8, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'});
  for (int i = 0; i < AXFs; ++i)
    AddRecord(s, 0x00E0, TBytes(20, 0));
  for (const auto& b : ABoundsheets)
    AddRecord(s, 0x0085, b);
  for (const auto& [id, body] : AExtra)
    AddRecord(s, id, body);
  AddRecord(s, 0x000A, {});
  return s;
}

inline void AddSheet(TBytes& AStream, std::initializer_list<std::pair<uint16_t, TBytes>> ARecords,
                     bool AEOF = true) {
  AddRecord(AStream, 0x0809, BOF8(0x0010));
  for (const auto& [id, body] : ARecords)
    AddRecord(AStream, id, body);
  if (AEOF) AddRecord(AStream, 0x000A, {});
}

// A SUPBOOK of the other workbook x.xls with its sheets A, B and C: ctab,
// the path's cch, option byte and characters, then each sheet name's cch,
// option byte and character.
inline TBytes SupbookOfXlsABC() {
  return Cat({Le16(3),
              Le16(5),
              {0, 'x', '.', 'x', 'l', 's'},
              Le16(1),
              {0, 'A'},
              Le16(1),
              {0, 'B'},
              Le16(1),
              {0, 'C'}});
}

// A compound document holding AStream as its stream AName.
inline TBytes CompoundOf(const TBytes& AStream, std::u16string_view AName = u"Workbook") {
  TCompoundFile doc;
  doc.Root().CreateStream(AName).SetData(AStream);
  return doc.SaveToBytes();
}

// Reads a whole file or compound document held in memory.
inline void ReadBytes(TXLSReader& AReader, const TBytes& AFile) {
  TPointerMemoryStream s(AFile.data(), static_cast<int64_t>(AFile.size()));
  AReader.LoadFromStream(&s);
}

} // namespace tallyra::test
