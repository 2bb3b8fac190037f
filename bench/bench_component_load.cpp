// The unit cost of the application's main job: one results workbook loaded
// through the component (a file stream handed to LoadFromStream with format
// detection) and its result sheets found by name. A generated workbook of the
// ChemStation shape is always there; the smallest real sample runs too when
// the shared samples are.

#include "component/XLSDocument.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace tallyra;

std::vector<uint8_t> ReadAll(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The smallest REPORT01.xls under the samples; empty when there are none.
std::filesystem::path SmallestSample() {
  std::filesystem::path best;
  std::error_code ec;
  const std::filesystem::path dir = TALLYRA_SAMPLES_DIR;
  if (!std::filesystem::is_directory(dir, ec)) return best;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (name == "report01.xls" && (best.empty() || e.file_size() < std::filesystem::file_size(best)))
      best = e.path();
  }
  return best;
}

void LoadWorkbook(benchmark::State& AState, const std::filesystem::path& AFile) {
  const std::vector<uint8_t> bytes = ReadAll(AFile);
  if (bytes.empty()) {
    AState.SkipWithError("no workbook");
    return;
  }
  for (auto _ : AState) {
    TXLSDocument doc;
    TPointerMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    doc.LoadFromStream(stream, true);
    for (const char16_t* name : {u"Sheet1", u"Signal", u"Compound", u"Peak"})
      benchmark::DoNotOptimize(doc.SheetByName(name));
  }
  AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * bytes.size()));
}

void BM_LoadGeneratedReport(benchmark::State& AState) {
  LoadWorkbook(AState, std::filesystem::path(TALLYRA_SOURCE_DIR) /
                           "tests/fixtures/datatree/tree/GC_RUN01.D/REPORT01.XLS");
}
BENCHMARK(BM_LoadGeneratedReport)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_LoadSmallestSampleReport(benchmark::State& AState) {
  const std::filesystem::path file = SmallestSample();
  if (file.empty()) {
    AState.SkipWithError("no REPORT01.xls under the samples");
    return;
  }
  LoadWorkbook(AState, file);
}
BENCHMARK(BM_LoadSmallestSampleReport)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
