// Formatting 10^6 values with a handful of typical number formats, as the
// worksheet's formatted text and the automatic column widths do.

#include "workbook/ExcelMask.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace tallyra;

namespace {

constexpr size_t ValueCount = 1000000;

const std::vector<double>& Values() {
  // Built on the first call and kept, so generating the values is never timed; seed 42 gives the
  // same values in every run.
  static const std::vector<double> values = [] {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> amount(-1e6, 1e6), serial(36526, 47483); // 2000 .. 2030
    std::vector<double> v(ValueCount);
    for (size_t i = 0; i < v.size(); ++i)
      v[i] = (i % 2) ? amount(rng) : serial(rng);
    return v;
  }();
  return values;
}

// The position in this array is the benchmark's first argument.
const char16_t* const Masks[] = {
    u"General",   u"0.00",  u"#,##0.00_);[Red](#,##0.00)", u"0.00E+00", u"0.0%", u"dd/mm/yyyy hh:mm:ss",
    u"[h]:mm:ss", u"# ?/?",
};

void BM_FormatNumber(benchmark::State& state) {
  // A second argument of 1 selects the German settings, 0 the invariant ones.
  TExcelMask mask(state.range(1) ? TFormatSettings::German() : TFormatSettings::Invariant());
  mask.SetMask(Masks[state.range(0)]);
  const std::vector<double>& values = Values();
  for (auto _ : state) {
    size_t chars = 0;
    for (double v : values)
      chars += mask.FormatNumber(v).size();
    benchmark::DoNotOptimize(chars);
  }
  // Each char16_t is narrowed to a char, which keeps the label readable for these all-ASCII masks.
  state.SetLabel(
      std::string(Masks[state.range(0)],
                  Masks[state.range(0)] + std::char_traits<char16_t>::length(Masks[state.range(0)])));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

// Every iteration parses all 8 masks in turn.
void BM_SetMask(benchmark::State& state) {
  TExcelMask mask;
  for (auto _ : state)
    for (const char16_t* m : Masks)
      mask.SetMask(m);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * std::size(Masks)));
}

} // namespace

// All masks with the invariant settings, plus "0.00" and the date mask with the German ones.
BENCHMARK(BM_FormatNumber)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int64_t>(std::size(Masks)) - 1, 1), {0}})
    ->Args({1, 1})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetMask);
