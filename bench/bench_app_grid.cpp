// The grid with 5,000 rows and 300 columns: one full repaint of a 1280 x 800
// viewport into an image, repaints while scrolling, and the selection
// statistics over 100,000 selected cells.

#include "app/Formatting.h"
#include "app/Grid.h"
#include "app/MyStatusBar.h"
#include "app/SelectionStatistics.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tallyra;
using namespace tallyra::app;

namespace {

// Benchmarks painting and selection statistics of a grid whose 5,000 x 300 cell texts are produced
// on demand rather than stored. Each benchmark builds its own TBenchHost, which shows a 1280 x 800
// window holding the grid and sizes an image to the viewport, so that each Paint call renders the
// viewport into that image. The QApplication must exist before any widget, which TBenchHost
// ensures through its member order.
constexpr int32_t kRows = 5000;
constexpr int32_t kCols = 300;

// Made once, on first use. The offscreen platform is set only when none is chosen, so this runs
// without a display. argc and argv are static because they must outlive the QApplication.
QApplication& App() {
  static std::unique_ptr<QApplication> app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_app_grid";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

// Texts made on demand, the way the results grid makes them: a path, a name,
// then numbers formatted with the locale.
class TBenchGrid : public TGrid {
public:
  explicit TBenchGrid(QWidget* parent) : TGrid(parent, QStringLiteral("TBenchGrid")) {
    Columns().AddColumn(1, QStringLiteral("Path"), 200, {}, DT_PATH_ELLIPSIS);
    Columns().AddColumn(2, QStringLiteral("Name"), 120, {}, DT_LEFT);
    for (int32_t c = 3; c < kCols; ++c)
      Columns().AddColumn(15, c, QStringLiteral("Compound %1").arg(c), 60, QStringLiteral("%.04f"), DT_RIGHT);
    SetRowCount(kRows);
  }
  void Redimension() override {}
  TDatafile* GetDatafile(int32_t) const override { return nullptr; }
  TPeak* GetPeak(int32_t, int32_t) const override { return nullptr; }
  // Row 0 and column 0 are the fixed headers and go to the base class. For row 2, column 3: (62 +
  // 51) % 1000 = 113, and 113 / 7.0 formats as 16.1429.
  QString GetCellText(int32_t ACol, int32_t ARow) const override {
    if (ARow == 0 || ACol == 0) return TGrid::GetCellText(ACol, ARow);
    if (ACol == 1) return QStringLiteral("C:\\Chem32\\1\\DATA\\SEQUENCE-2024-05\\RUN%1.D").arg(ARow);
    if (ACol == 2) return QStringLiteral("Sample %1").arg(ARow);
    const double v = (ARow * 31 + ACol * 17) % 1000 / 7.0;
    return FormatFloatArg(QStringLiteral("%.04f"), v, NumberFormat());
  }
};

struct TBenchHost {
  TBenchHost() {
    window.resize(1280, 800);
    grid = new TBenchGrid(&window); // owned by the window
    window.show();
    // Lets the show and its layout take effect, so the viewport has its final size before the
    // image is sized from it.
    QApplication::processEvents();
    image = QImage(grid->viewport()->size(), QImage::Format_RGB32);
  }
  void Paint() { grid->viewport()->render(&image); }
  // Declared before window, so it is initialized first.
  QApplication& app = App(); // before any widget
  QWidget window;
  TBenchGrid* grid;
  QImage image;
};

void BM_FullRepaint(benchmark::State& state) {
  TBenchHost host;
  host.grid->SetTopRow(2000);
  for (auto _ : state)
    host.Paint();
  state.counters["cells"] = double((host.grid->VisibleRowCount() + 1) * (host.grid->VisibleColCount() + 1));
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_ScrollPageDownAndRepaint(benchmark::State& state) {
  TBenchHost host;
  const int32_t page = host.grid->VisibleRowCount();
  for (auto _ : state) {
    int32_t next = host.grid->TopRow() + page;
    // Wraps back to row 1, the first row below the header, before a page would run past the last
    // row.
    if (next + page >= kRows) next = 1;
    host.grid->SetTopRow(next);
    host.Paint();
  }
}
BENCHMARK(BM_ScrollPageDownAndRepaint)->Unit(benchmark::kMillisecond);

void BM_ScrollColumnsRightAndRepaint(benchmark::State& state) {
  TBenchHost host;
  QScrollBar* bar = host.grid->horizontalScrollBar();
  for (auto _ : state) {
    // Moves three scroll units right, or back to 0 once that would pass the maximum.
    bar->setValue(bar->value() + 3 > bar->maximum() ? 0 : bar->value() + 3);
    host.Paint();
  }
}
BENCHMARK(BM_ScrollColumnsRightAndRepaint)->Unit(benchmark::kMillisecond);

void BM_StatisticsOver100000Cells(benchmark::State& state) {
  TBenchHost host;
  TMyStatusBar bar(nullptr);
  host.grid->SetStatusBar(&bar);
  // Bounds are inclusive: columns 3 to 102 and rows 1 to 1000.
  host.grid->SetSelection({3, 1, 3 + 100 - 1, 1000}); // 100 columns x 1,000 rows
  for (auto _ : state)
    host.grid->InfoOnSelection();
  state.counters["cells"] = 100000;
  state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_StatisticsOver100000Cells)->Unit(benchmark::kMillisecond);

} // namespace
