// Storing a sheet of 65,536 rows x 10 columns of numbers or strings through
// the typed cell store the way a file is read (row by row, column by column),
// and reading it back by position and through the walk.

#include "workbook/CellStore.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace tallyra;

namespace {

// Each fill stores 65,536 x 10 = 655,360 cells, the count every benchmark below reports as items
// per iteration.
constexpr int32_t Rows = 65536;
constexpr int32_t Cols = 10;

// Whole numbers take the compact forms, the others are stored as themselves.
double Number(int32_t ARow, int32_t ACol, bool AFractions) {
  // Worked values for row 2, column 3: with fractions (20 + 3) / 3 = 7.666..., without it 2 * 16 +
  // 3 = 35; since the column stays below 16, the whole numbers never repeat.
  return AFractions ? (ARow * 10.0 + ACol) / 3.0 : ARow * 16.0 + ACol;
}

// Members are initialised in declaration order, so Styles must come before SST, and both before
// Cells, which is handed references to them.
struct TSheet {
  TXwDataStyleSheet Styles;
  TXwDataSST SST{Styles};
  TXLSCellMMU Cells{0, SST, Styles};
};

// Row by row and then column by column, passing the column before the row, as GetFloat does below.
void FillNumbers(TXLSCellMMU& ACells, bool AFractions) {
  for (int32_t r = 0; r < Rows; ++r)
    for (int32_t c = 0; c < Cols; ++c)
      ACells.StoreFloat(c, r, 0, Number(r, c, AFractions));
}

// ADistinct texts, shared by the cells in turn.
std::vector<std::u16string> Texts(int32_t ADistinct) {
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < ADistinct; ++i)
    texts.push_back(u"Compound " + Utf8ToUtf16(std::to_string(i)));
  return texts;
}

void FillStrings(TXLSCellMMU& ACells, const std::vector<std::u16string>& ATexts) {
  // k walks the texts in turn and wraps to 0 at the end, so ATexts must hold at least one text;
  // with 1,000 texts each is stored about 655 times.
  size_t k = 0;
  for (int32_t r = 0; r < Rows; ++r)
    for (int32_t c = 0; c < Cols; ++c, k = k + 1 == ATexts.size() ? 0 : k + 1)
      ACells.StoreString(c, r, 0, ATexts[k]);
}

void BM_StoreNumbers(benchmark::State& state) {
  const bool fractions = state.range(0) != 0;
  // A fresh sheet each iteration, so building and freeing the store are timed along with the fill.
  for (auto _ : state) {
    TSheet sheet;
    FillNumbers(sheet.Cells, fractions);
    benchmark::DoNotOptimize(&sheet.Cells);
  }
  state.SetItemsProcessed(state.iterations() * Rows * Cols);
  state.SetLabel(fractions ? "64-bit numbers" : "compact whole numbers");
}
BENCHMARK(BM_StoreNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadNumbersByPosition(benchmark::State& state) {
  const bool fractions = state.range(0) != 0;
  // Filled once, outside the timed loop, so only the reads are measured.
  TSheet sheet;
  FillNumbers(sheet.Cells, fractions);
  for (auto _ : state) {
    double sum = 0;
    for (int32_t r = 0; r < Rows; ++r)
      for (int32_t c = 0; c < Cols; ++c)
        sum += sheet.Cells.GetFloat(c, r);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Rows * Cols);
  state.SetLabel(fractions ? "64-bit numbers" : "compact whole numbers");
}
BENCHMARK(BM_ReadNumbersByPosition)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Only the fractional values are walked; BeginIterate must come before the IterateNext loop, and
// IterGetFloat reads the cell that loop stands on.
void BM_WalkNumbers(benchmark::State& state) {
  TSheet sheet;
  FillNumbers(sheet.Cells, true);
  for (auto _ : state) {
    double sum = 0;
    sheet.Cells.BeginIterate(0);
    while (sheet.Cells.IterateNext())
      sum += sheet.Cells.IterGetFloat();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Rows * Cols);
}
BENCHMARK(BM_WalkNumbers)->Unit(benchmark::kMillisecond);

void BM_StoreStrings(benchmark::State& state) {
  // Built before the loop, so making the texts is not timed. Arg 1000 shares texts between cells;
  // Arg 655,360 gives each cell its own.
  const std::vector<std::u16string> texts = Texts(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    TSheet sheet;
    FillStrings(sheet.Cells, texts);
    benchmark::DoNotOptimize(&sheet.Cells);
  }
  state.SetItemsProcessed(state.iterations() * Rows * Cols);
  state.SetLabel(std::to_string(texts.size()) + " distinct texts");
}
BENCHMARK(BM_StoreStrings)->Arg(1000)->Arg(Rows* Cols)->Unit(benchmark::kMillisecond);

void BM_ReadStringsByPosition(benchmark::State& state) {
  const std::vector<std::u16string> texts = Texts(static_cast<int32_t>(state.range(0)));
  TSheet sheet;
  FillStrings(sheet.Cells, texts);
  // Declared outside the loop, so every GetString call writes into the same string.
  std::u16string text;
  for (auto _ : state) {
    size_t length = 0;
    for (int32_t r = 0; r < Rows; ++r)
      for (int32_t c = 0; c < Cols; ++c) {
        sheet.Cells.GetString(c, r, text);
        length += text.size();
      }
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * Rows * Cols);
  state.SetLabel(std::to_string(texts.size()) + " distinct texts");
}
BENCHMARK(BM_ReadStringsByPosition)->Arg(1000)->Arg(Rows* Cols)->Unit(benchmark::kMillisecond);

// Freeing a sheet's cells gives every use back.
void BM_ClearStrings(benchmark::State& state) {
  const std::vector<std::u16string> texts = Texts(1000);
  for (auto _ : state) {
    // Building and filling are left out of the time, as is freeing the sheet after Clear, so only
    // Clear is measured.
    state.PauseTiming();
    auto sheet = std::make_unique<TSheet>();
    FillStrings(sheet->Cells, texts);
    state.ResumeTiming();
    sheet->Cells.Clear();
    state.PauseTiming();
    sheet.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Rows * Cols);
}
BENCHMARK(BM_ClearStrings)->Unit(benchmark::kMillisecond);

} // namespace
