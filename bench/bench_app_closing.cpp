// Closing a long list: every data file freed, each taking its result rows out
// of the four lists, as the main window does when it goes. The rows come in
// as a read commits them (the last data file first); with "sorted" the list
// has then been sorted by acquisition time, as Find Files does after its
// read, so the list's order no longer follows the rows'.

#include "app/Datafiles.h"
#include "app/Results.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

using namespace tallyra::app;

namespace {

constexpr int kSignals = 2;
constexpr int kCompounds = 50;
constexpr int kPeaks = 50;
constexpr int kPeaksums = 3;

TResultRows RowsOf(TDatafile& D) {
  TResultRows rows;
  for (int i = 0; i < kSignals; ++i) {
    rows.Signals.push_back(std::make_unique<TSignal>(&D));
    rows.Signals.back()->Name = QStringLiteral("FID1 %1").arg(QChar('A' + i));
  }
  for (int i = 0; i < kCompounds; ++i) {
    rows.Compounds.push_back(std::make_unique<TCompound>(&D));
    rows.Compounds.back()->Name = QStringLiteral("Compound %1").arg(i);
  }
  for (int i = 0; i < kPeaks; ++i)
    rows.Peaks.push_back(std::make_unique<TPeak>(&D));
  for (int i = 0; i < kPeaksums; ++i) {
    rows.Peaksums.push_back(std::make_unique<TPeaksum>(&D));
    rows.Peaksums.back()->Name = QStringLiteral("Sum %1").arg(i);
  }
  return rows;
}

// A list of count data files with their rows, as a read and the sort after it left them.
struct TListed {
  TListed(int count, bool sorted) {
    context.Results = &results;
    list = std::make_unique<TDatafiles>(&context);
    std::vector<int> acquired(size_t(count), 0);
    std::iota(acquired.begin(), acquired.end(), 0);
    std::shuffle(acquired.begin(), acquired.end(), std::mt19937(7));
    for (int i = 0; i < count; ++i) {
      TSearchRec SR;
      SR.Name = QStringLiteral("RUN%1.D").arg(i, 5, 10, QLatin1Char('0'));
      SR.Time = 0x4A5B1234;
      auto d = std::make_unique<TDatafile>(QStringLiteral("/data/SEQ"), SR, &context);
      d->AcqTime = 42000.0 + acquired[size_t(i)] / 1440.0;
      list->Add(std::move(d));
    }
    for (int i = count - 1; i >= 0; --i)
      results.Commit(*list->GetFile(i), RowsOf(*list->GetFile(i)));
    results.RedoNameLists();
    if (sorted) list->SortAcquisitionDateTime();
  }
  ~TListed() { list.reset(); } // the data files before the lists
  TResults results;
  TReadContext context;
  std::unique_ptr<TDatafiles> list;
};

// Freeing the whole list (the data files, then the emptied lists).
void BM_FreeTheList(benchmark::State& state) {
  const int count = int(state.range(0));
  const bool sorted = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto listed = std::make_unique<TListed>(count, sorted);
    state.ResumeTiming();
    listed->list.reset();
    if (listed->results.Compounds.Count() != 0) state.SkipWithError("rows left behind");
    listed.reset();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetLabel(sorted ? "sorted" : "as read");
}
BENCHMARK(BM_FreeTheList)
    ->ArgsProduct({{1500, 3000}, {0, 1}})
    ->ArgNames({"files", "sorted"})
    ->Unit(benchmark::kMillisecond);

} // namespace
