// The BIFF8 writer on two workbook models built in memory, written to a
// memory stream (the compound document included):
//  - a results-sized workbook: 4 sheets of 200 rows x 12 columns, a text
//    header row, mostly numbers with a text column (like an export of the
//    results of some hundred data files);
//  - a sheet of 100,000 cells: 10,000 rows x 10 columns, half numbers (RK and
//    NUMBER forms), half shared strings beyond many CONTINUE records.
#include "xls/BIFF5.h"
#include "xls/XLSWriter.h"

#include "workbook/CellStore.h"
#include "workbook/ClassFactory.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/Stream.h"
#include "workbook/Worksheet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace tallyra;

namespace {

struct TBook {
  TXwPlainClassFactory Factory;
  TXLSErrorManager Errors;
  TXwManager Manager{Factory, Errors};
  TBIFF5 XLS{Manager};

  explicit TBook(int32_t ASheets) {
    for (int32_t i = 0; i < ASheets; ++i) {
      if (i >= XLS.Sheets().Count()) XLS.Sheets().Add(TWorksheetType::wtSheet);
      char name[16];
      std::snprintf(name, sizeof name, "Sheet%d", i + 1);
      Manager.Worksheets().Add(i + 1)->SetName(std::u16string(name, name + std::char_traits<char>::length(name)));
    }
  }
  TXLSCellMMU& Cells(int32_t ASheet) { return Manager.Worksheets().Items(ASheet)->Cells(); }
};

std::u16string Text(const char* AFormat, int32_t A, int32_t B) {
  char buf[64];
  std::snprintf(buf, sizeof buf, AFormat, A, B);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

void FillResults(TBook& B) {
  for (int32_t s = 0; s < 4; ++s) {
    TXLSCellMMU& c = B.Cells(s);
    for (int32_t col = 0; col < 12; ++col)
      c.StoreString(col, 0, 0, Text("Column %d of sheet %d", col, s));
    for (int32_t r = 1; r <= 200; ++r) {
      c.StoreString(0, r, 0, Text("Compound %d-%d", r, s));
      for (int32_t col = 1; col < 12; ++col)
        c.StoreFloat(col, r, 0, col % 3 == 0 ? r * col : r * 1.0137 + col / 7.0);
    }
  }
}

void Fill100k(TBook& B) {
  TXLSCellMMU& c = B.Cells(0);
  for (int32_t r = 0; r < 10000; ++r)
    for (int32_t col = 0; col < 10; ++col) {
      if (col < 5)
        c.StoreFloat(col, r, 0, col % 2 ? r * 0.1 + col : r + col);
      else
        c.StoreString(col, r, 0, Text("Item %d of column %d", r, col));
    }
}

void Write(benchmark::State& AState, TBook& ABook) {
  int64_t bytes = 0;
  for (auto _ : AState) {
    TMemoryStream s;
    ABook.XLS.WriteToStream(&s);
    bytes = s.Size();
    benchmark::DoNotOptimize(bytes);
  }
  AState.counters["file_bytes"] = static_cast<double>(bytes);
  AState.SetBytesProcessed(AState.iterations() * bytes);
}

void BM_WriteResultsWorkbook(benchmark::State& AState) {
  TBook book(4);
  FillResults(book);
  Write(AState, book);
}
BENCHMARK(BM_WriteResultsWorkbook)->Unit(benchmark::kMillisecond);

void BM_Write100kCellSheet(benchmark::State& AState) {
  TBook book(1);
  Fill100k(book);
  Write(AState, book);
}
BENCHMARK(BM_Write100kCellSheet)->Unit(benchmark::kMillisecond);

// The workbook stream alone, without the compound document around it.
void BM_Write100kCellStreamOnly(benchmark::State& AState) {
  TBook book(1);
  Fill100k(book);
  for (auto _ : AState) {
    TBytes stream = TXLSWriter(book.XLS).WriteWorkbookStream();
    benchmark::DoNotOptimize(stream.data());
  }
}
BENCHMARK(BM_Write100kCellStreamOnly)->Unit(benchmark::kMillisecond);

} // namespace
