// Compound documents: parsing a workbook-sized document and reading its
// workbook stream, and writing one.

#include "xls/CompoundFile.h"

#include <benchmark/benchmark.h>

using namespace tallyra;

namespace {

TBytes Pattern(size_t n) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
  return b;
}

// About the size of the largest ChemStation REPORT01.XLS (900 KB), with the
// property-set streams an exported workbook carries.
TCompoundFile& Document() {
  static TCompoundFile doc;
  if (doc.Root().Count() == 0) {
    doc.Root().CreateStream(u"Workbook").SetData(Pattern(900000));
    doc.Root().CreateStream(u"\x05SummaryInformation").SetData(Pattern(200));
    doc.Root().CreateStream(u"\x05DocumentSummaryInformation").SetData(Pattern(300));
  }
  return doc;
}

void BM_OpenAndReadWorkbook(benchmark::State& state) {
  const TBytes bytes = Document().SaveToBytes();
  for (auto _ : state) {
    const auto doc = TCompoundFile::Open(bytes);
    benchmark::DoNotOptimize(doc->Root().Find(u"Workbook")->Data().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OpenAndReadWorkbook);

void BM_SaveToBytes(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(Document().SaveToBytes().data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 900500));
}
BENCHMARK(BM_SaveToBytes);

} // namespace
