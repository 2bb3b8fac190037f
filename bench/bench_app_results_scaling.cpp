// How the per-cell look-ups of result rows grow with the list. Rows are made
// as a Read makes them: ChemStation lists one compound row per peak, about 50
// a data file, of which only a few are named, and the Read commits the data
// files from the last to the first. Some files lack some compounds and some
// peak sums. Timed at 300, 1,000 and 3,000 data files:
// - the Excel export, written as a real .xls file into a temporary folder;
//   "s_per_file" should stay about the same at every size;
// - the text export with internal standards, which looks up each calibrated
//   compound's standard among its data file's rows;
// - the statistics of a whole compound column of the results grid, as a
//   click on the column header shows them.

#include "BenchDatafiles.h"
#include "app/Datafiles.h"
#include "app/DatafilesGrid.h"
#include "app/ExcelExport.h"
#include "app/Exports.h"
#include "app/Grid.h"
#include "app/MyStatusBar.h"
#include "app/Results.h"
#include "app/SelectionStatistics.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>

using namespace tallyra;
using namespace tallyra::app;

namespace {

constexpr int kRowsPerFile = 50;
// The named compounds; compound 0 is the internal standard of the others.
const char* const kNames[] = {"Istd",       "Benzene", "Toluene",  "Ethylbenzene",
                              "m,p-Xylene", "Styrene", "o-Xylene", "Naphthalene"};
constexpr int kNamed = int(std::size(kNames));

QApplication& App() {
  static std::unique_ptr<QApplication> app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_app_results_scaling";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

// Does data file i have named compound k? Every file has the standard; each
// of the others is missing from every third or fourth file.
bool HasCompound(int i, int k) { return k == 0 || (i + k) % (3 + k % 2) != 0; }

TResultRows RowsOf(TDatafile& file, int i) {
  TResultRows rows;
  auto signal = std::make_unique<TSignal>(&file);
  signal->Name = QStringLiteral("FID1 A");
  signal->AreaSum = 100000 + i;
  // The named compounds stand among the unnamed peaks at spread positions.
  int k = 0;
  for (int r = 0; r < kRowsPerFile; ++r) {
    auto compound = std::make_unique<TCompound>(&file);
    auto peak = std::make_unique<TPeak>(&file);
    peak->RT = 0.5 + r * 0.21 + i * 1e-5;
    peak->Area = 100.0 * (r % 7 + 1) + i;
    peak->Width = 0.04 + r * 1e-3;
    peak->R2 = 0.9995;
    peak->PeakType = QStringLiteral("BB");
    peak->Signal = signal.get();
    peak->Compound = compound.get();
    if (r % 6 == 3 && k < kNamed) {
      if (HasCompound(i, k)) {
        compound->Name = QString::fromLatin1(kNames[k]);
        compound->Amount = 0.01 * (i % 97 + 1) * (k + 1);
        compound->UVMatch = 950 - k;
        compound->Calibrated = true;
        compound->IsISTD = k == 0;
        compound->Istd = 1; // the standard carries its own number, the others the one they use
        compound->xFirstPeak = r + 1;
        compound->FirstPeak = peak.get();
      }
      ++k;
    }
    if (!signal->BasePeak || peak->Area > signal->BasePeak->Area) signal->BasePeak = peak.get();
    rows.Peaks.push_back(std::move(peak));
    rows.Compounds.push_back(std::move(compound));
  }
  // Two peak sums; the second only in even files.
  for (int p = 0; p < 1 + (i % 2 == 0); ++p) {
    auto sum = std::make_unique<TPeaksum>(&file);
    sum->Name = p == 0 ? QStringLiteral("Terpenes") : QStringLiteral("Aromatics");
    sum->Amount = 1.5 * (p + 1);
    sum->Area = 5000.0 * (p + 1) + i;
    rows.Peaksums.push_back(std::move(sum));
  }
  rows.Signals.push_back(std::move(signal));
  return rows;
}

struct TBook {
  TResults Results;
  TReadContext Context;
  TDatafiles List{&Context};

  explicit TBook(int files) {
    Context.Results = &Results;
    for (int i = 0; i < files; ++i) {
      auto d = bench::SequenceDatafile(i, &Context);
      List.Add(std::move(d));
    }
    // As the Read does it: from the last data file to the first.
    for (int i = files - 1; i >= 0; --i)
      Results.Commit(*List.GetFile(i), RowsOf(*List.GetFile(i), i));
    List.Update();
  }
};

// Seconds per data file, the figure that must not grow with the list.
void PerFile(benchmark::State& state, int files) {
  state.counters["s_per_file"] = benchmark::Counter(
      double(files), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ExcelExportAsRead(benchmark::State& state) {
  const int files = int(state.range(0));
  TBook book(files);
  QTemporaryDir dir;
  const QString file = dir.filePath("export.xls");
  for (auto _ : state)
    book.List.ExportExcel(file);
  state.counters["file_KB"] = double(QFileInfo(file).size()) / 1024.0;
  PerFile(state, files);
}
// Wall-clock time: the file is written, not only built.
BENCHMARK(BM_ExcelExportAsRead)->Arg(300)->Arg(1000)->Arg(3000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TextExportWithStandardsAsRead(benchmark::State& state) {
  const int files = int(state.range(0));
  TBook book(files);
  int64_t lines = 0;
  for (auto _ : state)
    lines += ExportLines(TExportKind::ekBrisano, book.List, book.Results.Compounds, QLocale::c()).size();
  benchmark::DoNotOptimize(lines);
  PerFile(state, files);
}
BENCHMARK(BM_TextExportWithStandardsAsRead)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// The column of "Ethylbenzene", which every fourth data file lacks.
void BM_CompoundColumnStatistics(benchmark::State& state) {
  const int files = int(state.range(0));
  App();
  TBook book(files);
  TDatafilesGrid grid(nullptr, book.List, nullptr);
  TMyStatusBar bar(nullptr);
  grid.SetStatusBar(&bar);
  grid.SetValueSelection(vsAmount);
  grid.Redimension();
  int32_t col = -1;
  for (int32_t c = 0; c < grid.Columns().Count(); ++c)
    if (grid.Columns().GetColumn(c)->ID == dcCompound &&
        grid.Columns().GetColumn(c)->Caption == "Ethylbenzene")
      col = c;
  if (col < 0) {
    state.SkipWithError("no Ethylbenzene column");
    return;
  }
  grid.SetSelection({col, grid.FixedRows(), col, grid.RowCount() - 1});
  const TSelectionStatistics once = ComputeSelectionStatistics(grid);
  if (!once.Valid || once.Count == 0) {
    state.SkipWithError("no values in the column");
    return;
  }
  for (auto _ : state)
    grid.InfoOnSelection();
  state.counters["values"] = once.Count;
  PerFile(state, files);
}
BENCHMARK(BM_CompoundColumnStatistics)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
