#pragma once
// Helpers of the settings-reader tests: the records of a fixture workbook's
// BIFF stream, hand-built record bodies, the lines of the committed xlrd dumps
// (tests/fixtures/biff/README.md gives their format), and a style sheet read
// from a fixture's globals.

#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/StyleSheet.h"
#include "workbook/Types.h"
#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/CompoundFile.h"
#include "xls/ReaderSettings.h"
#include "xls/RecordDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallyra::test {

inline std::filesystem::path BiffFixture(const std::string& AName) {
  return std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff" / AName;
}

// The names (without ".xls") of every fixture workbook, sorted.
inline std::vector<std::string> BiffFixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(BiffFixture("")))
    if (entry.path().extension() == ".xls") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}
// A fixture name as a gtest parameter name.
inline std::string BiffFixtureTestName(const testing::TestParamInfo<std::string>& AInfo) {
  std::string s = AInfo.param;
  std::replace(s.begin(), s.end(), '-', '_');
  return s;
}

struct TBiffRecord {
  uint16_t Id = 0;
  TBytes Body;
};

// Every record of a workbook stream, in order; stops at a header or body cut
// short (xlwt pads the stream with zero bytes, which read as empty records of
// id 0).
inline std::vector<TBiffRecord> SplitBiffRecords(const TBytes& AStream) {
  std::vector<TBiffRecord> out;
  size_t at = 0;
  while (at + 4 <= AStream.size()) {
    const uint16_t id = static_cast<uint16_t>(AStream[at] | (AStream[at + 1] << 8));
    const size_t length = static_cast<size_t>(AStream[at + 2] | (AStream[at + 3] << 8));
    if (at + 4 + length > AStream.size()) break;
    out.push_back({id, TBytes(AStream.begin() + static_cast<ptrdiff_t>(at + 4),
                              AStream.begin() + static_cast<ptrdiff_t>(at + 4 + length))});
    at += 4 + length;
  }
  return out;
}

// Every record of the workbook stream ("Workbook", or "Book" as ChemStation
// names it), in file order.
inline std::vector<TBiffRecord> ReadBiffRecords(const std::filesystem::path& AFile) {
  auto doc = TCompoundFile::OpenFile(AFile);
  const TCompoundEntry* stream = doc->Root().Find(u"Workbook");
  if (!stream) stream = doc->Root().Find(u"Book");
  if (!stream) throw std::runtime_error("no workbook stream in " + AFile.string());
  return SplitBiffRecords(stream->Data());
}

// A record body built field by field, little-endian.
class TBody {
public:
  TBody& B(uint8_t AValue) {
    FBytes.push_back(AValue);
    return *this;
  }
  TBody& W(uint16_t AValue) { return B(static_cast<uint8_t>(AValue)).B(static_cast<uint8_t>(AValue >> 8)); }
  TBody& L(uint32_t AValue) {
    return W(static_cast<uint16_t>(AValue)).W(static_cast<uint16_t>(AValue >> 16));
  }
  TBody& D(double AValue) {
    const auto bits = std::bit_cast<uint64_t>(AValue);
    return L(static_cast<uint32_t>(bits)).L(static_cast<uint32_t>(bits >> 32));
  }
  // Characters: the low byte of each unit (8-bit) or each unit (16-bit).
  TBody& Chars8(std::u16string_view AText) {
    for (char16_t ch : AText)
      B(static_cast<uint8_t>(ch));
    return *this;
  }
  TBody& Chars16(std::u16string_view AText) {
    for (char16_t ch : AText)
      W(ch);
    return *this;
  }
  TBody& Zeros(size_t ACount) {
    FBytes.insert(FBytes.end(), ACount, 0);
    return *this;
  }
  operator TBytes() const { return FBytes; }
  const TBytes& Bytes() const { return FBytes; }

private:
  TBytes FBytes;
};

// A record that must raise: a table row of the malformed-record suites,
// named after its fault.
struct TMalformedRecord {
  const char* Name;
  TExcelVersion Version;
  uint16_t Id;
  TBytes Body;
};
inline void PrintTo(const TMalformedRecord& c, std::ostream* os) { *os << c.Name; }
inline std::string MalformedTestName(const testing::TestParamInfo<TMalformedRecord>& AInfo) {
  return AInfo.param.Name;
}
constexpr TExcelVersion kBIFF5 = TExcelVersion::xvExcel50;
constexpr TExcelVersion kBIFF8 = TExcelVersion::xvExcel97;

// A dump line split at its tabs.
using TDumpLine = std::vector<std::string>;

// The lines of a committed dump whose tag is ATag.
inline std::vector<TDumpLine> DumpLines(const std::filesystem::path& AFile, const std::string& ATag) {
  std::ifstream in(AFile);
  std::vector<TDumpLine> out;
  for (std::string line; std::getline(in, line);) {
    TDumpLine fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    if (fields[0] == ATag) out.push_back(std::move(fields));
  }
  return out;
}

// A text value of the dump: a JSON string literal, its escapes undone.
inline std::u16string DumpText(const std::string& AField) {
  if (AField.size() < 2 || AField.front() != '"' || AField.back() != '"')
    throw std::runtime_error("not a dump text: " + AField);
  std::string utf8;
  std::u16string out;
  auto flush = [&] {
    out += Utf8ToUtf16(utf8);
    utf8.clear();
  };
  for (size_t i = 1; i + 1 < AField.size(); ++i) {
    const char c = AField[i];
    if (c != '\\') {
      utf8.push_back(c);
      continue;
    }
    const char e = AField[++i];
    if (e == 'u') {
      flush();
      out.push_back(static_cast<char16_t>(std::stoul(AField.substr(i + 1, 4), nullptr, 16)));
      i += 4;
    } else {
      utf8.push_back(e); // \" and \\ stand for themselves
    }
  }
  flush();
  return out;
}

// A style sheet being read, as the record loop holds it.
struct TFormatsReader {
  TXwDataStyleSheet Styles;
  TReaderSettingsContext Ctx;

  explicit TFormatsReader(TExcelVersion AVersion = TExcelVersion::xvExcel97) {
    Ctx.Version = AVersion;
    Ctx.StyleSheet = &Styles;
  }
  TSettingsRead Read(uint16_t AId, TBytes ABody) { return ReadSettingsRecord(Ctx, AId, ABody); }
};

// The globals of a fixture read as the record loop reads them: every record up
// to the first EOF whose content the dispatch table says is read.
inline void ReadGlobals(const std::vector<TBiffRecord>& ARecords, TFormatsReader& AReader) {
  const TRecordDispatchContext dispatch{AReader.Ctx.Version, false, false};
  for (const TBiffRecord& rec : ARecords) {
    if (rec.Id == BIFFID_EOF) return;
    if (IsBOFId(rec.Id) || !RecordDisposition(rec.Id, dispatch).Interpreted) continue;
    if (rec.Id == BIFFID_FONT || rec.Id == BIFFID_FONT_2 || rec.Id == BIFFID_FORMAT || rec.Id == BIFFID_XF ||
        rec.Id == BIFFID_STYLE || rec.Id == BIFFID_PALETTE || rec.Id == BIFFID_CODEPAGE)
      AReader.Read(rec.Id, rec.Body);
  }
}

// A workbook being read: the model, and the reader's context over it with
// one worksheet current.
struct TBookReader {
  TXwPlainClassFactory Factory;
  TXLSErrorManager Errors;
  TXwManager Manager{Factory, Errors};
  TReaderSettingsContext Ctx;
  std::vector<TBiffRecord> Following; // what ReadNextIf may read
  size_t FollowingAt = 0;

  explicit TBookReader(TExcelVersion AVersion = TExcelVersion::xvExcel97, bool AWithSheet = true) {
    Ctx.Version = AVersion;
    Ctx.StyleSheet = &Manager.StyleSheet();
    Ctx.Workbook = &Manager.Workbook();
    Ctx.Worksheets = &Manager.Worksheets();
    Ctx.Errors = &Errors;
    Ctx.ReadNextIf = [this](uint16_t AId, TBytes& ABody) {
      if (FollowingAt >= Following.size() || Following[FollowingAt].Id != AId) return false;
      ABody = Following[FollowingAt++].Body;
      return true;
    };
    if (AWithSheet) {
      Read(BIFFID_BOUNDSHEET, TBody().L(0).B(0).B(0).B(6).B(0).Chars8(u"Sheet1"));
      Read(BIFFID_FONT, TBody().W(200).W(0).W(0x7FFF).W(400).W(0).B(0).B(0).B(0).B(0).B(1).B(0).Chars8(u"A"));
      Read(BIFFID_XF, TBody().W(0).W(0).W(1).Zeros(14));
      Ctx.Sheet = Manager.Worksheets()[0];
      Ctx.BoundsheetIndex = 0;
    }
  }
  // Each record's merged areas join the sheet at once, as the record loop
  // adds them when the sheet ends.
  TSettingsRead Read(uint16_t AId, TBytes ABody) {
    const TSettingsRead read = ReadSettingsRecord(Ctx, AId, ABody);
    EndSheetSettings(Ctx);
    return read;
  }

  // Reads a workbook's records through the settings handlers as the record
  // loop reads them: each record whose content the dispatch table says is
  // read, with the worksheet of its substream current. AProbe, when given,
  // sees each such record first.
  void ReadRecords(const std::vector<TBiffRecord>& ARecords,
                   const std::function<void(const TBiffRecord&)>& AProbe = {}) {
    int32_t sheet = -1, boundsheet = -1;
    bool skip = false;
    for (size_t i = 0; i < ARecords.size(); ++i) {
      const TBiffRecord& rec = ARecords[i];
      if (IsBOFId(rec.Id)) {
        const uint16_t type = GetWord(rec.Body, 2);
        if (type == BOF_GLOBALS) continue;
        // Every substream has its BOUNDSHEET entry; only worksheets a model sheet.
        ++boundsheet;
        skip = type != BOF_WORKSHEET;
        if (!skip) {
          EndSheetSettings(Ctx);
          Ctx.Sheet = Manager.Worksheets()[++sheet];
          Ctx.BoundsheetIndex = boundsheet;
        }
        continue;
      }
      if (skip || rec.Id == BIFFID_EOF) continue;
      const TRecordDispatchContext dispatch{Ctx.Version, Ctx.Sheet != nullptr, false};
      if (!RecordDisposition(rec.Id, dispatch).Interpreted) continue;
      if (AProbe) AProbe(rec);
      Following.assign(ARecords.begin() + static_cast<ptrdiff_t>(i + 1),
                       ARecords.begin() + static_cast<ptrdiff_t>(std::min(i + 2, ARecords.size())));
      FollowingAt = 0;
      TBytes body = rec.Body;
      ReadSettingsRecord(Ctx, rec.Id, body);
      i += FollowingAt; // a HLINKTOOLTIP read with its HLINK
    }
    EndSheetSettings(Ctx);
  }
  TXwDataWorksheet& Sheet() { return *Ctx.Sheet; }
  TXwSheetView& View() { return *Sheet().SheetViews()[0]; }
};

} // namespace tallyra::test
