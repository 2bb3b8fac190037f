// The Excel export at scale: 1,000 data files, each with 30 named compounds
// (every one with a first peak), 3 peak sums and a signal with its base peak,
// written as the seven-sheet workbook with its number formats, bold headers
// and fitted columns. Peak memory is the process's; the rows themselves take
// a few megabytes of it.

#include "BenchDatafiles.h"
#include "app/Datafiles.h"
#include "app/ExcelExport.h"
#include "app/Results.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

using namespace tallyra;
using namespace tallyra::app;

namespace {

constexpr int kFiles = 1000;
constexpr int kCompounds = 30;
constexpr int kPeaksums = 3;

struct TBook {
  TResults Results;
  TReadContext Context;
  TDatafiles List{&Context};

  TBook() {
    Context.Results = &Results;
    for (int i = 0; i < kFiles; ++i) {
      auto d = bench::SequenceDatafile(i, &Context);
      TDatafile& file = *d;
      List.Add(std::move(d));

      TResultRows rows;
      auto signal = std::make_unique<TSignal>(&file);
      signal->Name = QStringLiteral("FID1 A");
      signal->AreaSum = 100000 + i;
      for (int c = 0; c < kCompounds; ++c) {
        auto compound = std::make_unique<TCompound>(&file);
        compound->Name = QStringLiteral("Compound %1").arg(c);
        compound->Amount = 0.001 * (i + 1) * (c + 1);
        compound->UVMatch = 900 + c;
        auto peak = std::make_unique<TPeak>(&file);
        peak->RT = 1.0 + c * 0.37 + i * 1e-4;
        peak->Area = 1000.0 * (c + 1) + i;
        peak->Width = 0.05 + c * 1e-3;
        peak->R2 = 0.999 - c * 1e-5;
        peak->Compound = compound.get();
        peak->Signal = signal.get();
        compound->FirstPeak = peak.get();
        if (c == 0) signal->BasePeak = peak.get();
        rows.Peaks.push_back(std::move(peak));
        rows.Compounds.push_back(std::move(compound));
      }
      for (int p = 0; p < kPeaksums; ++p) {
        auto sum = std::make_unique<TPeaksum>(&file);
        sum->Name = QStringLiteral("Sum %1").arg(p);
        sum->Amount = 1.5 * (p + 1);
        sum->Area = 5000.0 * (p + 1) + i;
        rows.Peaksums.push_back(std::move(sum));
      }
      rows.Signals.push_back(std::move(signal));
      Results.Commit(file, std::move(rows));
    }
    Results.RedoNameLists();
  }
};

void BM_ExportExcel(benchmark::State& state) {
  TBook book;
  QTemporaryDir dir;
  const QString file = dir.filePath("export.xls");
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (auto _ : state)
    book.List.ExportExcel(file);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  state.counters["peak_rss_MB"] = double(after.ru_maxrss) / 1024.0;
  state.counters["rows_rss_MB"] = double(before.ru_maxrss) / 1024.0;
  state.counters["file_KB"] = double(QFileInfo(file).size()) / 1024.0;
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ExportExcel)->Unit(benchmark::kMillisecond);

} // namespace
