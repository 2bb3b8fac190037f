// Zip archive: opening an archive and inflating its entry, and writing one.
// The small case has the shape of the built-in empty workbook (one entry of
// 13,824 bytes, mostly zeros); the large one is 4 MiB of mixed bytes.
#include "xls/XLSZipArchive.h"

#include <benchmark/benchmark.h>

using namespace tallyra;

namespace {

std::vector<uint8_t> EntryBytes(size_t ASize) {
  std::vector<uint8_t> out(ASize);
  uint32_t x = 3;
  for (size_t i = 0; i < ASize; ++i) {
    x = x * 1103515245u + 12345u;
    // Runs of record-like bytes between stretches of zero padding.
    out[i] = (i % 4096) < 700 ? static_cast<uint8_t>((x >> 16) % 24) : 0;
  }
  return out;
}

std::vector<uint8_t> ArchiveOf(const std::vector<uint8_t>& AEntry) {
  TMemoryStream archive;
  TPointerMemoryStream entry(AEntry.data(), static_cast<int64_t>(AEntry.size()));
  TXLSZipArchive zip;
  zip.OpenWrite(archive);
  zip.AddStream(u"Empty.xls", entry);
  zip.Close();
  return archive.Data();
}

void BM_ZipOpenAndInflate(benchmark::State& state) {
  const std::vector<uint8_t> archive = ArchiveOf(EntryBytes(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    TPointerMemoryStream stream(archive.data(), static_cast<int64_t>(archive.size()));
    TXLSZipArchive zip;
    zip.OpenRead(stream);
    TMemoryStream out;
    zip.Items(0).SaveToStream(out);
    benchmark::DoNotOptimize(out.Data().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.counters["archive_bytes"] = static_cast<double>(archive.size());
}
BENCHMARK(BM_ZipOpenAndInflate)->Arg(13824)->Arg(4 << 20);

void BM_ZipWrite(benchmark::State& state) {
  const std::vector<uint8_t> entry = EntryBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(ArchiveOf(entry).size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ZipWrite)->Arg(13824)->Arg(4 << 20);

} // namespace
