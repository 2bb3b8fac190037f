// The BIFF reader, alone and into the workbook model, on two generated workbooks of 65,536 rows x 10 columns:
// one of numbers (integers as RK, the others as NUMBER), one of five text
// columns (shared strings spread over CONTINUE records) beside five number
// columns. The files are written at start-up into
// $TMPDIR/tallyra-bench-xls-reader/, where they stay, so that python3-xlrd can
// be timed on the very same files:
//   /usr/bin/python3 bench/xlrd_time.py $TMPDIR/tallyra-bench-xls-reader/*.xls
#include "xls/BIFF5.h"
#include "xls/CompoundFile.h"
#include "xls/XLSReader.h"

#include "workbook/CellStore.h"
#include "workbook/ClassFactory.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/StyleSheet.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace tallyra;

namespace {

constexpr int32_t kRows = 65536;
constexpr int32_t kCols = 10;

// Byte by byte: gcc 12 at -O3 warns falsely (-Wstringop-overflow) on inserting
// an initializer list at the end of an empty vector.
void Put16(TBytes& A, uint16_t V) {
  A.push_back(uint8_t(V));
  A.push_back(uint8_t(V >> 8));
}
void Put32(TBytes& A, uint32_t V) {
  Put16(A, uint16_t(V));
  Put16(A, uint16_t(V >> 16));
}
void Record(TBytes& AStream, uint16_t AId, const TBytes& ABody) {
  Put16(AStream, AId);
  Put16(AStream, uint16_t(ABody.size()));
  AStream.insert(AStream.end(), ABody.begin(), ABody.end());
}
TBytes BOF(uint16_t AType) {
  TBytes b;
  Put16(b, 0x0600);
  Put16(b, AType);
  b.insert(b.end(), {0xBB, 0x0D, 0xCC, 0x07, 0, 0, 0, 0, 0x06, 0x04, 0, 0});
  return b;
}
TBytes Cell(int32_t ARow, int32_t ACol) {
  TBytes b;
  Put16(b, uint16_t(ARow));
  Put16(b, uint16_t(ACol));
  Put16(b, 15); // the default cell format
  return b;
}

std::u16string ItemText(int32_t ARow, int32_t ACol) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "Item %d of column %d", ARow, ACol);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

// A BIFF8 workbook stream of one sheet: numbers, and with AText text in the
// even columns.
TBytes MakeStream(bool AText) {
  TBytes globals;
  Record(globals, 0x0809, BOF(0x0005));
  Record(globals, 0x0042, {0xB0, 0x04}); // CODEPAGE 1200
  TBytes font = {0xC8, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'};
  for (int i = 0; i < 4; ++i)
    Record(globals, 0x0031, font);
  TBytes styleXF = {0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20};
  for (int i = 0; i < 15; ++i)
    Record(globals, 0x00E0, styleXF);
  Record(globals, 0x00E0, {0, 0, 0, 0, 0x01, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20});
  const size_t boundsheetAt = globals.size() + 4;
  Record(globals, 0x0085, {0, 0, 0, 0, 0, 0, 4, 0, 'D', 'a', 't', 'a'});

  if (AText) {
    // The SST, split between strings.
    const uint32_t count = kRows * kCols / 2;
    TBytes rec;
    Put32(rec, count);
    Put32(rec, count);
    uint16_t id = 0x00FC;
    for (int32_t row = 0; row < kRows; ++row)
      for (int32_t col = 0; col < kCols; col += 2) {
        const std::u16string text = ItemText(row, col);
        if (rec.size() + 3 + text.size() > MAXRECSZ_97) {
          Record(globals, id, rec);
          rec.clear();
          id = 0x003C;
        }
        Put16(rec, uint16_t(text.size()));
        rec.push_back(0);
        rec.insert(rec.end(), text.begin(), text.end());
      }
    Record(globals, id, rec);
  }
  Record(globals, 0x000A, {});

  TBytes sheet;
  Record(sheet, 0x0809, BOF(0x0010));
  TBytes dims;
  Put32(dims, 0);
  Put32(dims, kRows);
  Put16(dims, 0);
  Put16(dims, kCols);
  Put16(dims, 0);
  Record(sheet, 0x0200, dims);
  uint32_t sst = 0;
  for (int32_t row = 0; row < kRows; ++row)
    for (int32_t col = 0; col < kCols; ++col) {
      TBytes b = Cell(row, col);
      if (AText && col % 2 == 0) {
        Put32(b, sst++);
        Record(sheet, 0x00FD, b);
      } else if (col % 2 == 1 || !AText ? (row + col) % 2 == 0 : false) {
        Put32(b, (uint32_t(row * kCols + col) << 2) | 0x02); // an integer RK
        Record(sheet, 0x027E, b);
      } else {
        const auto bits = std::bit_cast<uint64_t>(row * 0.1 + col / 3.0);
        Put32(b, uint32_t(bits));
        Put32(b, uint32_t(bits >> 32));
        Record(sheet, 0x0203, b);
      }
    }
  Record(sheet, 0x023E, {0xB6, 0x06, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Record(sheet, 0x000A, {});

  // The sheet's BOF offset in its BOUNDSHEET.
  const auto pos = uint32_t(globals.size());
  for (int i = 0; i < 4; ++i)
    globals[boundsheetAt + size_t(i)] = uint8_t(pos >> (8 * i));
  globals.insert(globals.end(), sheet.begin(), sheet.end());
  return globals;
}

const TBytes& File(bool AText) {
  static const auto make = [](bool text) {
    TCompoundFile doc;
    doc.Root().CreateStream(u"Workbook").SetData(MakeStream(text));
    TBytes bytes = doc.SaveToBytes();
    const auto dir = std::filesystem::temp_directory_path() / "tallyra-bench-xls-reader";
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / (text ? "mixed.xls" : "numbers.xls"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
  };
  static const TBytes numbers = make(false), mixed = make(true);
  return AText ? mixed : numbers;
}

// Takes the cells as the reader hands them over and keeps only a checksum.
class TCountingTarget : public TXLSReaderTarget {
public:
  TCountingTarget() : FSST(FStyles) {
    FGlobals.SetDefaultData();
    FSheet.SetDefaultData();
  }
  double Sum = 0;
  int64_t Cells = 0;
  void BeginRead(TExcelVersion) override {}
  void SetVersion(TExcelVersion) override {}
  TRecordStorage& GlobalsRecords() override { return FGlobals; }
  void AddBoundsheet(const TBoundsheetEntry&) override {}
  TRecordStorage& BeginSheet(int32_t, int32_t, const std::u16string&, uint8_t) override { return FSheet; }
  TRecordStorage& SheetRecords(int32_t) override { return FSheet; }
  void AddFlatSheet() override {}
  TXwDataSST& SST() override { return FSST; }
  TXwFonts& Fonts() override { return FStyles.Fonts(); }
  int32_t XFCount() const override { return 17; }
  void StoreBlank(int32_t, int32_t, int32_t) override { ++Cells; }
  void StoreFloat(int32_t, int32_t, int32_t, double AValue) override {
    Sum += AValue;
    ++Cells;
  }
  void StoreString(int32_t, int32_t, int32_t, int32_t AIndex) override {
    Sum += AIndex;
    ++Cells;
  }
  void StoreText(int32_t, int32_t, int32_t, const std::u16string&) override { ++Cells; }
  void StoreBoolean(int32_t, int32_t, int32_t, bool) override { ++Cells; }
  void StoreError(int32_t, int32_t, int32_t, TXwCellError) override { ++Cells; }
  void StoreFormula(const TXLSReadFormula&) override { ++Cells; }
  void StoreRow(const TBIFFRow&) override {}
  void SetDimension(const TBIFFDimensions&) override {}
  void ReadSettings(TXLSReader&) override {}

private:
  TXwDataStyleSheet FStyles;
  TXwDataSST FSST;
  TRecordStorageGlobals FGlobals;
  TRecordStorageSheet FSheet;
};

void ReadFile(benchmark::State& state, bool AText) {
  const TBytes& file = File(AText);
  for (auto _ : state) {
    TCountingTarget target;
    TXLSReader reader(target);
    TPointerMemoryStream s(file.data(), int64_t(file.size()));
    reader.LoadFromStream(&s);
    if (target.Cells != int64_t(kRows) * kCols) state.SkipWithError("cells missing");
    benchmark::DoNotOptimize(target.Sum);
  }
  state.counters["cells/s"] =
      benchmark::Counter(double(kRows) * kCols, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB"] = double(file.size()) / 1e6;
}

// The whole read as the program does it: into a workbook model (cell stores,
// shared strings, style sheet) through the BIFF workbook object.
void ReadIntoModel(benchmark::State& state, bool AText) {
  const TBytes& file = File(AText);
  for (auto _ : state) {
    TXwPlainClassFactory factory;
    TXLSErrorManager errors;
    TXwManager manager(factory, errors);
    TBIFF5 xls(manager);
    TPointerMemoryStream s(file.data(), int64_t(file.size()));
    xls.LoadFromStream(&s);
    benchmark::DoNotOptimize(manager.Worksheets().Items(0)->Cells().GetFloat(1, kRows - 1));
  }
  state.counters["cells/s"] =
      benchmark::Counter(double(kRows) * kCols, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadNumbers(benchmark::State& state) { ReadFile(state, false); }
void BM_ReadMixed(benchmark::State& state) { ReadFile(state, true); }
void BM_ReadNumbersIntoModel(benchmark::State& state) { ReadIntoModel(state, false); }
void BM_ReadMixedIntoModel(benchmark::State& state) { ReadIntoModel(state, true); }
BENCHMARK(BM_ReadNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNumbersIntoModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMixedIntoModel)->Unit(benchmark::kMillisecond);

} // namespace
