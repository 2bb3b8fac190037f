// The main job at scale with real workbooks: a tree of 1,000 data folders,
// each with a realistic REPORT01.XLS (2 signals, ~60 peaks of 77 fields, 30
// named compounds, 3 peak sums, two extra sheets) and DA01.XLS written by
// python3-xlwt, found, read through the workbook component, and turned into
// the grid's columns.
//
// The tree is made once per run by tests/fixtures/datatree/make_datatree.py
// --scale into a temporary folder (about 40 s), or taken from the folder named
// by TALLYRA_BENCH_TREE when that is set (make it with the same command).
//
// The split: BM_Find is the folder search alone; BM_LoadWorkbooks loads every
// folder's two workbooks and nothing else; BM_Read is the whole Read command
// (state files, sample files, signal header, loading and the rows), with the
// time spent inside the workbook loads as the counter load_s, so that
// read_s - load_s is the reading of files and the building of rows;
// BM_MainJob is find + read + name lists + grid columns, as the user sees it,
// with folders read on as many threads as the machine runs at once (/0) and
// one after another (/1); rows_s means what it says only for the latter.

#include "app/Datafiles.h"
#include "app/DatafilesGrid.h"
#include "app/Results.h"
#include "app/ResultsXls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

using namespace tallyra;
using namespace tallyra::app;

namespace {

constexpr int kFolders = 1000;

QString Root() {
  static QTemporaryDir dir;
  static const QString root = [] {
    if (const char* given = std::getenv("TALLYRA_BENCH_TREE"); given && *given)
      return QString::fromLocal8Bit(given);
    const QString out = dir.path() + QStringLiteral("/tree");
    std::fprintf(stderr, "Making %d data folders in %s ...\n", kFolders, qPrintable(out));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TALLYRA_SOURCE_DIR "/tests/fixtures/datatree/make_datatree.py"),
             QStringLiteral("--scale"), QString::number(kFolders), out, QStringLiteral("--jobs"),
             QStringLiteral("4")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) return QString();
    return out;
  }();
  return root;
}

void PeakRss(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}

// The component reader, adding up the time spent opening and loading
// workbooks. Folders are read on several threads at once, so this is the sum
// over the threads, not a part of the wall time.
class TTimedReader : public TXlsResultsReader {
public:
  TTimedReader() : TXlsResultsReader(TNumberFormat(QLocale::c())) {}
  double LoadSeconds = 0;

protected:
  std::unique_ptr<TResultsWorkbook> OpenWorkbook(TResultsFile File, const QString& FolderPath,
                                                 int32_t LoadedFileTime) override {
    const auto t0 = std::chrono::steady_clock::now();
    auto w = TXlsResultsReader::OpenWorkbook(File, FolderPath, LoadedFileTime);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::lock_guard lock(FLock);
    LoadSeconds += took;
    return w;
  }

private:
  std::mutex FLock;
};

struct TFound {
  explicit TFound(TResultsReader* reader) {
    context.Results = &results;
    context.ResultsReader = reader;
    context.ReadXls = true;
    list = std::make_unique<TDatafiles>(&context);
    list->FindFiles(Root(), false, true);
  }
  ~TFound() { list.reset(); } // the data files before the lists
  TResults results;
  TReadContext context;
  std::unique_ptr<TDatafiles> list;
};

bool Ready(benchmark::State& state) {
  if (Root().isEmpty()) {
    state.SkipWithError("the data tree could not be made");
    return false;
  }
  return true;
}

void BM_Find(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    TDatafiles list;
    list.FindFiles(Root(), false, true);
    if (list.Count() != kFolders) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kFolders);
}
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadWorkbooks(benchmark::State& state) {
  if (!Ready(state)) return;
  const QStringList folders = QDir(Root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (auto _ : state) {
    for (const QString& f : folders) {
      const QString path = Root() + QLatin1Char('/') + f;
      TReportXls report(path, -1);
      TDaXls da(path, -1);
      if (!report.Loaded() || !da.Loaded()) state.SkipWithError("a workbook did not load");
    }
  }
  state.SetItemsProcessed(state.iterations() * kFolders);
  PeakRss(state);
}
BENCHMARK(BM_LoadWorkbooks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Read(benchmark::State& state) {
  if (!Ready(state)) return;
  TTimedReader reader;
  double read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto found = std::make_unique<TFound>(&reader);
    reader.LoadSeconds = 0;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    found->list->Read();
    read = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    if (found->results.Compounds.Count() < kFolders * 30) state.SkipWithError("rows missing");
    found.reset();
    state.ResumeTiming();
  }
  state.counters["read_s"] = read;
  state.counters["load_s"] = reader.LoadSeconds;
  state.SetItemsProcessed(state.iterations() * kFolders);
  PeakRss(state);
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MainJob(benchmark::State& state) {
  if (!Ready(state)) return;
  int argc = 1;
  char name[] = "bench";
  char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TTimedReader reader;
  double find = 0, read = 0, columns = 0;
  for (auto _ : state) {
    TResults results;
    TReadContext context;
    context.Results = &results;
    context.ResultsReader = &reader;
    context.ReadThreads = static_cast<int32_t>(state.range(0));
    reader.LoadSeconds = 0;
    auto list = std::make_unique<TDatafiles>(&context);
    QElapsedTimer t;
    t.start();
    list->FindFiles(Root(), false, true);
    find = t.nsecsElapsed() / 1e9;
    t.restart();
    list->Read();
    read = t.nsecsElapsed() / 1e9;
    t.restart();
    list->Update();
    {
      TDatafilesGrid grid(nullptr, *list, nullptr);
      grid.Redimension();
      benchmark::DoNotOptimize(grid.ColCount());
    }
    columns = t.nsecsElapsed() / 1e9;
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.counters["find_s"] = find;
  state.counters["load_s"] = reader.LoadSeconds;
  state.counters["read_s"] = read;
  state.counters["rows_s"] = read - reader.LoadSeconds;
  state.counters["columns_s"] = columns;
  state.SetItemsProcessed(state.iterations() * kFolders);
  PeakRss(state);
}
BENCHMARK(BM_MainJob)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

} // namespace
