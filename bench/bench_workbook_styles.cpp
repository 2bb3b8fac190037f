// Format edits, shared strings and text measurement.

#include "workbook/SST.h"
#include "workbook/StyleSheet.h"
#include "workbook/TextMeasurer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using namespace tallyra;

namespace {

// Cells holding formats; each iteration edits one cell's format (one of
// about 64 x range(1) distinct results) and moves the cell to the result, as
// a format command does. Compaction runs every 25th edit.
void BM_FormatEdit(benchmark::State& AState) {
  const auto cells = static_cast<size_t>(AState.range(0));
  const auto rotations = static_cast<uint32_t>(AState.range(1));
  TXwDataStyleSheet sheet;
  TXwXFEditor& editor = sheet.XFEditor();
  std::vector<int32_t> held(cells, 0);
  for (size_t i = 0; i < cells; ++i)
    editor.UseStyle(0);
  std::mt19937 rng(5);
  for (auto _ : AState) {
    int32_t& cell = held[rng() % cells];
    editor.BeginEdit(sheet.XFs().Items(cell));
    editor.SetFontSize(8 + rng() % 16);
    editor.SetFillColorRGB(rng() % 4 * 0x3F3F3F);
    editor.SetAlignRotation(static_cast<int32_t>(rng() % rotations));
    const int32_t result = editor.EndEdit()->Index();
    editor.ReplaceStyle(cell, result);
    cell = result;
  }
  AState.counters["formats"] = static_cast<double>(sheet.XFs().Count());
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_FormatEdit)->Args({1000, 4})->Args({100000, 4})->Args({100000, 60});

// Adding distinct texts to an empty table, then finding each again.
void BM_SharedStrings(benchmark::State& AState) {
  const auto count = static_cast<int32_t>(AState.range(0));
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < count; ++i)
    texts.push_back(u"Compound " + Utf8ToUtf16(std::to_string(i)));
  TXwDataStyleSheet sheet;
  for (auto _ : AState) {
    TXwDataSST sst(sheet);
    sst.SetIsExcel97(true);
    for (const auto& t : texts)
      sst.UsesString(sst.AddString(t));
    for (const auto& t : texts)
      benchmark::DoNotOptimize(sst.AddString(t));
  }
  AState.SetItemsProcessed(AState.iterations() * count * 2);
}
BENCHMARK(BM_SharedStrings)->Arg(100000);

void BM_TextExtent(benchmark::State& AState) {
  const TXLSTableTextMeasurer measurer;
  TXLSLogFont font;
  font.FaceName = u"Arial";
  font.Height = -13;
  const std::u16string text = u"DA01.XLS 0.1234 Amount";
  for (auto _ : AState)
    benchmark::DoNotOptimize(measurer.TextExtent(font, text));
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(BM_TextExtent);

} // namespace
