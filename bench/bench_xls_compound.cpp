// Compound documents: parsing a workbook-sized document and reading its
// workbook stream (copied out whole, or read where it lies, from memory and
// from a file), and writing one (assembled in memory, or handed out in pieces).

#include "xls/CompoundFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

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
    doc.Root().CreateStream(u"\u0005DocumentSummaryInformation").SetData(Pattern(300));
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

// The workbook stream read where it lies, a record's worth (18 bytes) at a
// time, as the reader takes it.
void ReadInPlace(benchmark::State& state, TCompoundFile& doc) {
  const std::unique_ptr<TStream> s = doc.Root().Find(u"Workbook")->OpenStream();
  uint8_t record[18];
  while (s->Read(record, sizeof record) == sizeof record)
    benchmark::DoNotOptimize(record);
  state.counters["stream_bytes"] = static_cast<double>(s->Size());
}

void BM_OpenViewAndReadInPlace(benchmark::State& state) {
  const TBytes bytes = Document().SaveToBytes();
  for (auto _ : state) {
    const auto doc = TCompoundFile::OpenView(bytes);
    ReadInPlace(state, *doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OpenViewAndReadInPlace);

void BM_OpenFileAndReadInPlace(benchmark::State& state) {
  const auto file =
      std::filesystem::temp_directory_path() / ("tallyra-bench-cfb-" + std::to_string(::getpid()));
  Document().SaveToFile(file);
  for (auto _ : state) {
    const auto doc = TCompoundFile::OpenFile(file);
    ReadInPlace(state, *doc);
  }
  std::filesystem::remove(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 900500));
}
BENCHMARK(BM_OpenFileAndReadInPlace);

void BM_SaveToSink(benchmark::State& state) {
  for (auto _ : state) {
    size_t total = 0;
    Document().SaveTo([&](std::span<const uint8_t> piece) { total += piece.size(); });
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 900500));
}
BENCHMARK(BM_SaveToSink);

void BM_SaveToBytes(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(Document().SaveToBytes().data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 900500));
}
BENCHMARK(BM_SaveToBytes);

} // namespace
