// Structure edits on a worksheet of 65,536 rows x 10 columns of numbers: one
// row inserted at the top and deleted again (every row of the sheet moves
// down and back up), the same through the cell store alone, and the 65,536
// rows sorted by one column (the rows shuffled again outside the timing).

#include "component/XLSDocument.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace tallyra;

namespace {

constexpr int32_t Rows = 65536;
constexpr int32_t Cols = 10;

void Fill(TXLSCellMMU& ACells, uint32_t ASeed) {
  std::mt19937 rng(ASeed);
  for (int32_t r = 0; r < Rows; ++r)
    for (int32_t c = 0; c < Cols; ++c)
      ACells.StoreFloat(c, r, 0, c == 0 ? static_cast<double>(rng() % 100000) : r * 16.0 + c);
}

void BM_InsertAndDeleteTopRow(benchmark::State& AState) {
  TXLSDocument doc;
  TXLSWorksheet& sheet = *doc.Items(0);
  Fill(sheet.MMUCells(), 1);
  for (auto _ : AState) {
    sheet.InsertRows(0, 1);
    sheet.DeleteRows(0, 0);
  }
  if (sheet.MMUCells().GetFloat(1, Rows - 1) != (Rows - 1) * 16.0 + 1) AState.SkipWithError("rows lost");
}
BENCHMARK(BM_InsertAndDeleteTopRow)->Unit(benchmark::kMillisecond);

void BM_InsertTopRow(benchmark::State& AState) {
  TXLSDocument doc;
  TXLSWorksheet& sheet = *doc.Items(0);
  Fill(sheet.MMUCells(), 1);
  for (auto _ : AState) {
    sheet.InsertRows(0, 1);
    AState.PauseTiming();
    sheet.DeleteRows(0, 0);
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_InsertTopRow)->Unit(benchmark::kMillisecond);

void BM_DeleteTopRow(benchmark::State& AState) {
  TXLSDocument doc;
  TXLSWorksheet& sheet = *doc.Items(0);
  Fill(sheet.MMUCells(), 1);
  for (auto _ : AState) {
    AState.PauseTiming();
    sheet.InsertRows(0, 1);
    AState.ResumeTiming();
    sheet.DeleteRows(0, 0);
  }
}
BENCHMARK(BM_DeleteTopRow)->Unit(benchmark::kMillisecond);

// The store's row moves alone, without the worksheet's checks and lists.
void BM_StoreInsertAndDeleteTopRow(benchmark::State& AState) {
  TXwDataStyleSheet styles;
  TXwDataSST sst{styles};
  TXLSCellMMU cells{0, sst, styles};
  Fill(cells, 1);
  for (auto _ : AState) {
    cells.InsertRows(0, 1);
    cells.DeleteAndShiftRows(0, 0);
  }
}
BENCHMARK(BM_StoreInsertAndDeleteTopRow)->Unit(benchmark::kMillisecond);

void BM_SortByOneColumn(benchmark::State& AState) {
  TXLSDocument doc;
  TXLSWorksheet& sheet = *doc.Items(0);
  uint32_t seed = 1;
  for (auto _ : AState) {
    AState.PauseTiming();
    sheet.Clear();
    Fill(sheet.MMUCells(), seed++);
    AState.ResumeTiming();
    sheet.Sort(0, 0, Cols - 1, Rows - 1, true, false);
  }
}
BENCHMARK(BM_SortByOneColumn)->Unit(benchmark::kMillisecond);

} // namespace
