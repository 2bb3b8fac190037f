// Filling a sheet's cell memory the way a file is read (row by row, column by
// column) and walking it back the way a file is written.

#include "workbook/CellMMU.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace tallyra;

namespace {

constexpr int32_t Rows = 65536;
constexpr int32_t Cols = 10;
constexpr int32_t Float = 8; // an 8-byte number item

// The cell store sets the block before every call; so does this.
void Fill(std::vector<TXLSMMUBlock>& blocks, TXLSMMUBlockManager& m, bool exactMemory) {
  for (int32_t row = 0; row < Rows; ++row)
    for (int32_t col = 0; col < Cols; ++col) {
      TXLSMMUBlock& block = blocks[static_cast<size_t>(row / 256)];
      m.SetBlock(&block);
      const double v = row * 16.0 + col;
      std::memcpy(m.AllocMem(row % 256, col, Float), &v, sizeof v);
      // Comparison only: a block that keeps no spare capacity, as when every
      // change reallocates the memory to its exact size.
      if (exactMemory) block.Memory.shrink_to_fit();
    }
}

double Walk(std::vector<TXLSMMUBlock>& blocks, TXLSMMUBlockManager& m) {
  double sum = 0;
  for (TXLSMMUBlock& block : blocks) {
    m.SetBlock(&block);
    for (int32_t row = 0; m.GetNextVector(row); ++row) {
      int32_t xl = 0;
      for (int32_t col = 0; const uint8_t* p = m.GetNextItem(col, xl); ++col) {
        double v;
        std::memcpy(&v, p, sizeof v);
        sum += v;
      }
    }
  }
  return sum;
}

void BM_FillSheet(benchmark::State& state) {
  const bool exact = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<TXLSMMUBlock> blocks(Rows / 256);
    TXLSMMUBlockManager m;
    Fill(blocks, m, exact);
    benchmark::DoNotOptimize(blocks.data());
  }
  state.SetItemsProcessed(state.iterations() * Rows * Cols);
  state.SetLabel(exact ? "exact-size memory" : "geometric growth");
}
BENCHMARK(BM_FillSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WalkSheet(benchmark::State& state) {
  std::vector<TXLSMMUBlock> blocks(Rows / 256);
  TXLSMMUBlockManager m;
  Fill(blocks, m, false);
  size_t bytes = 0;
  for (const TXLSMMUBlock& b : blocks)
    bytes += b.Memory.size();
  for (auto _ : state)
    benchmark::DoNotOptimize(Walk(blocks, m));
  state.SetItemsProcessed(state.iterations() * Rows * Cols);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WalkSheet)->Unit(benchmark::kMillisecond);

} // namespace
