#include "app/MyStatusBar.h"

#include "app/Formatting.h"

#include <QLabel>
#include <cmath>

namespace tallyra::app {

namespace {
enum TPanel {
  pnTime,
  pnFiles,
  pnSignals,
  pnCompounds,
  pnPeaks,
  pnChemStation,
  pnLines,
  pnCount,
  pnSum,
  pnMean,
  pnRsd
};
constexpr int64_t kMSecsPerHour = 3600000;
} // namespace

TMyStatusBar::TMyStatusBar(QWidget* AOwner)
    : QStatusBar(AOwner), FLocale(QLocale::system()), FNumberFormat(FLocale), FClock(&LocalNow) {
  for (int i = 0; i < PanelCount; ++i) {
    auto* panel = new QLabel(this); // owned by the bar
    // The design widths were measured for a smaller font than most desktops
    // use here; a panel grows rather than cut off the number it shows.
    panel->setMinimumWidth(PanelWidths[size_t(i)]);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    addWidget(panel);
    FPanels[size_t(i)] = panel;
  }
}

void TMyStatusBar::SetClock(std::function<TDateTime()> Clock) {
  FClock = Clock ? std::move(Clock) : std::function<TDateTime()>(&LocalNow);
}

void TMyStatusBar::SetPanel(int Index, const QString& Text) { FPanels[size_t(Index)]->setText(Text); }

QString TMyStatusBar::PanelText(int Index) const {
  return Index >= 0 && Index < PanelCount ? FPanels[size_t(Index)]->text() : QString();
}

QLabel* TMyStatusBar::Panel(int Index) const {
  return Index >= 0 && Index < PanelCount ? FPanels[size_t(Index)] : nullptr;
}

void TMyStatusBar::StartPerformance(const QString& Text) {
  Tt0 = FClock();
  SetPanel(pnTime, Text);
}

void TMyStatusBar::EndPerformance() {
  Tt1 = FClock();
  // Whole hours are not shown. Taking the rest of an hour also keeps the text
  // right when the local clock jumped back an hour (daylight saving) meanwhile.
  const int64_t ms = std::llround((Tt1 - Tt0) * 86400000.0);
  const int64_t shown = ((ms % kMSecsPerHour) + kMSecsPerHour) % kMSecsPerHour;
  SetPanel(pnTime, QStringLiteral("Time ") +
                       FormatDateTime(QStringLiteral("nn:ss:zzz"), double(shown) / 86400000.0, FLocale));
}

void TMyStatusBar::ShowReadCancelled(int32_t NotRead) {
  SetPanel(pnTime, NotRead == 1 ? QStringLiteral("Read cancelled: 1 file not read")
                                : QStringLiteral("Read cancelled: %1 files not read").arg(NotRead));
}

void TMyStatusBar::SetFileCount(int32_t Value) {
  SetPanel(pnFiles, QStringLiteral("Files ") + QString::number(Value));
}

void TMyStatusBar::SetSignalCount(int32_t Value) {
  SetPanel(pnSignals, QStringLiteral("Signals ") + QString::number(Value));
}

void TMyStatusBar::SetCompoundCount(int32_t Value) {
  SetPanel(pnCompounds, QStringLiteral("Compounds ") + QString::number(Value));
}

void TMyStatusBar::SetPeakCount(int32_t Value) {
  SetPanel(pnPeaks, QStringLiteral("Peaks ") + QString::number(Value));
}

void TMyStatusBar::SetChemStation(const QString& Value) {
  SetPanel(pnChemStation, Value);
  FPanels[pnChemStation]->setToolTip(QString());
}

void TMyStatusBar::ShowChemStationRefusal(const QString& Problem, const QString& StateText) {
  if (Problem.isEmpty()) {
    SetChemStation(StateText);
    return;
  }
  SetPanel(pnChemStation, QStringLiteral("Not sent to ChemStation"));
  FPanels[pnChemStation]->setToolTip(Problem);
}

void TMyStatusBar::SetLines(int32_t Value) {
  SetPanel(pnLines, QStringLiteral("Lines: ") + QString::number(Value));
}

void TMyStatusBar::SetCount(int32_t Value) {
  SetPanel(pnCount, QStringLiteral("Count: ") + QString::number(Value));
}

void TMyStatusBar::SetSum(double Value) {
  SetPanel(pnSum, QStringLiteral("Sum: ") + FormatFloatArg(QStringLiteral("%.02f"), Value, FNumberFormat));
}

void TMyStatusBar::SetMean(double Value) {
  SetPanel(pnMean, QStringLiteral("Avg: ") + FormatFloatArg(QStringLiteral("%.02f"), Value, FNumberFormat));
}

void TMyStatusBar::SetRsdPerc(double Value) {
  // One value, or a mean of zero or below, has no relative deviation: a dash
  // says so, where "NAN" would read like a broken number.
  SetPanel(pnRsd, QStringLiteral("RSD%: ") +
                      (std::isfinite(Value) ? FormatFloatArg(QStringLiteral("%.03f"), Value, FNumberFormat)
                                            : QString(RsdNone)));
}

void TMyStatusBar::ClearStats() {
  for (int i = pnLines; i <= pnRsd; ++i)
    SetPanel(i, QString());
}

void TMyStatusBar::ShowStatistics(const TSelectionStatistics& Stats) {
  if (!Stats.Valid) {
    ClearStats();
    return;
  }
  SetLines(Stats.Lines);
  SetCount(Stats.Count);
  SetSum(Stats.Sum);
  SetMean(Stats.Mean);
  SetRsdPerc(Stats.RsdPerc);
}

} // namespace tallyra::app
