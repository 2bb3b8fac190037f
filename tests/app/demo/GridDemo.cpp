// A window hosting the grid and the status bar with made-up results, for looking
// at them without the main window: columns like the results grid's, a selection
// of compound amounts with its statistics, and the counts in the status bar.
//
//   app_grid_demo [--quit-after MS]

#include "app/Formatting.h"
#include "app/Grid.h"
#include "app/MyStatusBar.h"
#include "app/SelectionStatistics.h"
#include "app/platform/SettingsStore.h"
#include "app/platform/Timer.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

using namespace tallyra;
using namespace tallyra::app;

namespace {

// One made-up result row; Amounts holds one value per entry of kCompounds, indexed by the compound
// column's Index.
struct TDemoRow {
  QString Path;
  QString Name;
  TDateTime Time;
  QString Sample;
  double Mult;
  QString Info;
  bool Approved;
  std::vector<double> Amounts;
};

const QStringList kCompounds = {"Benzene",    "Toluene",     "Ethylbenzene", "m/p-Xylene",
                                "o-Xylene",   "Styrene",     "Cumene",       "Propylbenzene",
                                "Mesitylene", "Naphthalene", "Indane",       "Biphenyl"};

// A grid whose cell texts come from rows generated in the constructor; it has no datafiles or
// peaks, so those lookups return null.
class TDemoGrid : public TGrid {
public:
  explicit TDemoGrid(QWidget* parent) : TGrid(parent, QStringLiteral("TDemoGrid")) {
    Columns().AddColumn(1, QStringLiteral("Path"), 200, {}, DT_LEFT | DT_PATH_ELLIPSIS);
    Columns().AddColumn(2, QStringLiteral("File"), 80, {}, DT_LEFT);
    Columns().AddColumn(3, QStringLiteral("Time"), 110, QStringLiteral("yyyy-mm-dd hh:nn:ss"), DT_CENTER);
    Columns().AddColumn(4, QStringLiteral("Name"), 120, {}, DT_LEFT);
    Columns().AddColumn(7, QStringLiteral("Mult"), 60, QStringLiteral("%.03f"), DT_RIGHT);
    Columns().AddColumn(5, QStringLiteral("Info"), 150, {}, DT_LEFT | DT_END_ELLIPSIS);
    Columns().AddColumn(6, QStringLiteral("Approved"), 60, {}, DT_CENTER);
    for (int i = 0; i < kCompounds.size(); ++i)
      Columns().AddColumn(15, i, kCompounds[i], 70, QStringLiteral("%.04f"), DT_RIGHT);
    // Three sequences of 14 rows: seq = 1 + r / 14, so r = 15 is the second file of sequence 2,
    // named "VOC2002.D".
    for (int r = 0; r < 42; ++r) {
      TDemoRow row;
      const int seq = 1 + r / 14;
      row.Name = QStringLiteral("VOC%1%2.D").arg(seq).arg(r % 14 + 1, 3, 10, QLatin1Char('0'));
      row.Path = QStringLiteral("C:\\Chem32\\1\\DATA\\2024-05-0%1 VOC SEQ %2\\%3")
                     .arg(seq + 5)
                     .arg(seq)
                     .arg(row.Name);
      // Time is in days: one day per sequence, plus 8:00 and 23 minutes per file, so r = 15 is
      // 503/1440 of a day after its sequence's day, 08:23.
      row.Time = 45418 + seq - 1 + (8 * 60 + r % 14 * 23) / 1440.0;
      row.Sample =
          r % 7 == 0 ? QStringLiteral("Blank") : QStringLiteral("Std L%1 vial %2").arg(r % 5 + 1).arg(r + 3);
      row.Mult = r % 7 == 0 ? 0 : 1.0 + (r % 3) * 0.25;
      row.Info = QStringLiteral("Operator: M. Keller\nVial %1, inj. vol. 1 uL, split 20:1").arg(r + 3);
      row.Approved = r % 4 != 3;
      for (int c = 0; c < kCompounds.size(); ++c)
        row.Amounts.push_back(r % 7 == 0 ? 0 : (c + 1) * 1.7 * (r % 5 + 1) + std::sin(r * 3.1 + c) * 0.35);
      FRows.push_back(row);
    }
    // One row more than the data, for the header row 0.
    SetRowCount(int32_t(FRows.size()) + 1);
  }

  void Redimension() override {}
  TDatafile* GetDatafile(int32_t) const override { return nullptr; }
  TPeak* GetPeak(int32_t, int32_t) const override { return nullptr; }

  QString GetCellText(int32_t ACol, int32_t ARow) const override {
    const QString base = TGrid::GetCellText(ACol, ARow);
    const TColumn* column = Columns().GetColumn(ACol);
    // Data rows are counted after the fixed rows; header, out-of-range rows and unknown columns
    // fall back to the base text.
    const int32_t r = ARow - FixedRows();
    if (!column || ARow == 0 || r < 0 || r >= int32_t(FRows.size())) return base;
    const TDemoRow& row = FRows[size_t(r)];
    switch (column->ID) {
    case 1:
      return row.Path;
    case 2:
      return row.Name;
    case 3:
      return column->FmtT(row.Time, Locale());
    case 4:
      return row.Sample;
    case 7:
      return column->FmtD(row.Mult, NumberFormat());
    case 5:
      return row.Info;
    case 6:
      return row.Approved ? QStringLiteral("Y") : QString();
    case 15:
      // Amounts use a fixed four-decimal format rather than the column's own.
      return FormatFloatArg(QStringLiteral("%.04f"), row.Amounts[size_t(column->Index)], NumberFormat());
    default:
      return base;
    }
  }

private:
  std::vector<TDemoRow> FRows;
};

} // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tallyra"));
  int quitAfter = 0;
  const QStringList args = QApplication::arguments();
  // A missing or non-numeric value leaves quitAfter 0, so the window stays until closed.
  if (const auto i = args.indexOf(QStringLiteral("--quit-after")); i >= 0 && i + 1 < args.size())
    quitAfter = args[i + 1].toInt();

  // Settings are kept in memory, so nothing is written out.
  TMemorySettingsStore settings;
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Tallyra"));
  auto* panel = new QWidget(&window);
  window.setCentralWidget(panel);
  auto* grid = new TDemoGrid(panel);
  grid->SetSettings(&settings);
  auto* bar = new TMyStatusBar(&window);
  window.setStatusBar(bar);
  grid->SetStatusBar(bar);

  // One statistics update 10 ms after the first of a burst of selections.
  TTimer statsTimer;
  statsTimer.SetInterval(10);
  QObject::connect(&statsTimer, &TTimer::OnTimer, [&statsTimer, grid] {
    // The timer is disabled before the update, so it fires once and waits for the next selection
    // event to enable it again.
    statsTimer.SetEnabled(false);
    grid->InfoOnSelection();
  });
  const auto enable = [&statsTimer] { statsTimer.SetEnabled(true); };
  QObject::connect(grid, &TGrid::OnSelectionChanged, enable);
  QObject::connect(grid, &TGrid::OnSelectCell, enable);

  // A fixed clock advanced by 2.418 s gives the time panel a steady reading instead of a real
  // measurement.
  TDateTime fakeNow = 45418.5;
  bar->SetClock([&fakeNow] { return fakeNow; });
  bar->StartPerformance(QStringLiteral("Reading Files"));
  fakeNow += 2.418 / 86400.0;
  bar->EndPerformance();
  bar->SetClock({});
  bar->SetFileCount(42);
  bar->SetSignalCount(1);
  bar->SetCompoundCount(int32_t(kCompounds.size()));
  bar->SetPeakCount(468);
  bar->SetChemStation(QStringLiteral("Instrument 1 ready"));

  // A block of compound amounts selected, with the current cell at its top left.
  const int32_t first = grid->Columns().IndexOfID(15);
  // Two compound columns over rows 9 to 13, ten cells in all.
  grid->SetSelection({first + 1, 9, first + 2, 13});
  window.resize(1280, 760);
  window.move(0, 0);
  window.show();
  grid->setFocus();
  // Called directly, since setting the selection in code above ran before the timer could deliver
  // an update.
  grid->InfoOnSelection();

  // A single-shot quit lets the demo run unattended.
  if (quitAfter > 0) QTimer::singleShot(quitAfter, &app, &QApplication::quit);
  return app.exec();
}
