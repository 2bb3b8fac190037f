// Compound documents: parsing a workbook-sized document and reading its
// workbook stream (copied out whole, or read where it lies, from memory and
// from a file), and writing one (assembled in memory, or handed out in pieces).
// A 10 MB document read from its file with positioned reads and through a
// mapping of the file tells which way of reading a file costs less.

#include "xls/CompoundFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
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

// A file of the size of a 65,536 x 10 sheet of numbers (10 MB), for as long
// as the benchmark program runs.
struct TLargeFile {
  std::filesystem::path Path =
      std::filesystem::temp_directory_path() / ("tallyra-bench-cfb-large-" + std::to_string(::getpid()));
  TLargeFile() {
    TCompoundFile doc;
    doc.Root().CreateStream(u"Workbook").SetData(Pattern(10'400'000));
    doc.SaveToFile(Path);
  }
  ~TLargeFile() { std::filesystem::remove(Path); }
};
const std::filesystem::path& LargeFile() {
  static const TLargeFile file;
  return file.Path;
}

void BM_LargeFileReadInPlace(benchmark::State& state) {
  for (auto _ : state) {
    const auto doc = TCompoundFile::OpenFile(LargeFile());
    ReadInPlace(state, *doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(LargeFile())));
}
BENCHMARK(BM_LargeFileReadInPlace)->Unit(benchmark::kMillisecond);

void BM_LargeFileMappedReadInPlace(benchmark::State& state) {
  const size_t size = std::filesystem::file_size(LargeFile());
  for (auto _ : state) {
    const int fd = ::open(LargeFile().c_str(), O_RDONLY | O_CLOEXEC);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      break;
    }
    {
      const auto doc = TCompoundFile::OpenView({static_cast<const uint8_t*>(map), size});
      ReadInPlace(state, *doc);
    }
    ::munmap(map, size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_LargeFileMappedReadInPlace)->Unit(benchmark::kMillisecond);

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
