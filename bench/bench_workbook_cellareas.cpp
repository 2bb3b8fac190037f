// Merged-cell lists as a reader fills them: one by one every added area is
// checked against the whole list (n^2 / 2 checks for n areas); all at once
// a sweep does it in O(n log n).

#include "workbook/CellAreas.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tallyra;

namespace {

// n disjoint two-cell areas, one per row, added in file order.
void BM_SolidAdd(benchmark::State& AState) {
  const auto n = static_cast<int32_t>(AState.range(0));
  for (auto _ : AState) {
    TSolidCellAreas l;
    for (int32_t i = 0; i < n; ++i)
      l.Add(0, i, 1, i);
    benchmark::DoNotOptimize(l.Count());
  }
  AState.SetItemsProcessed(AState.iterations() * n);
}
BENCHMARK(BM_SolidAdd)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The same areas added at once, as the reader does.
void BM_SolidAddAreas(benchmark::State& AState) {
  const auto n = static_cast<int32_t>(AState.range(0));
  std::vector<TXLSCellArea> areas;
  for (int32_t i = 0; i < n; ++i)
    areas.push_back(MakeCellArea(0, i, 1, i));
  for (auto _ : AState) {
    TSolidCellAreas l;
    l.AddAreas(areas);
    benchmark::DoNotOptimize(l.Count());
  }
  AState.SetItemsProcessed(AState.iterations() * n);
}
BENCHMARK(BM_SolidAddAreas)->Arg(1000)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);

// A row inserted at the top of a sheet with n merged areas.
void BM_SolidMoveRows(benchmark::State& AState) {
  const auto n = static_cast<int32_t>(AState.range(0));
  TSolidCellAreas l;
  for (int32_t i = 0; i < n; ++i)
    l.Add(0, 2 * i, 1, 2 * i);
  for (auto _ : AState) {
    l.Move(0, 0, XLS_MAXCOL, XLS_MAXROW, 0, 1);
    l.Move(0, 1, XLS_MAXCOL, XLS_MAXROW, 0, -1);
  }
}
BENCHMARK(BM_SolidMoveRows)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
