#include "app/MyStatusBar.h"

#include "app/Formatting.h"
#include "app/ToolTips.h"
#include "app/WrapLayout.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <cmath>

namespace tallyra::app {

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void TStatusPanel::SetText(const QString& text) {
  setText(text);
  UpdateToolTip();
}

void TStatusPanel::SetNote(const QString& note) {
  FNote = note;
  UpdateToolTip();
}

bool TStatusPanel::Cut() const { return !text().isEmpty() && width() < sizeHint().width(); }

QString TStatusPanel::ShownText() const {
  return Cut() ? fontMetrics().elidedText(text(), Qt::ElideRight, TextRect().width()) : text();
}

bool TStatusPanel::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QLabel::event(event);
  if (toolTip().isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    ShowWindowToolTip(static_cast<QHelpEvent*>(event)->globalPos(), WindowToolTipText(toolTip(), *this),
                      this);
  }
  return true;
}

void TStatusPanel::paintEvent(QPaintEvent* event) {
  if (!Cut()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, TextRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())),
                        palette(), isEnabled(), ShownText(), foregroundRole());
}

void TStatusPanel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateToolTip();
}

// Where QLabel draws its text: inside the frame and the margin, after the
// indent that a framed label takes when it is given none.
QRect TStatusPanel::TextRect() const {
  QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  int shift = indent();
  if (shift < 0 && frameWidth() > 0) shift = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
  if (shift > 0) r.setLeft(r.left() + shift);
  return r;
}

void TStatusPanel::UpdateToolTip() {
  QString tip = Cut() ? text() : QString();
  if (!FNote.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + FNote;
  if (tip != toolTip()) setToolTip(tip);
}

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
constexpr int kPanelGap = 4;          // between two panels, and between two rows of them
constexpr int kMessageMinWidth = 200; // less than this beside the panels: the message takes a row of its own
} // namespace

TMyStatusBar::TMyStatusBar(QWidget* AOwner)
    : QStatusBar(AOwner), FLocale(QLocale::system()), FNumberFormat(FLocale), FClock(&LocalNow) {
  // The panels stand in rows that wrap, so that a narrow window puts them in
  // a second row instead of past its right edge.
  auto* host = new QWidget(this); // owned by the bar
  auto* rows = new TWrapLayout(host);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(kPanelGap);
  rows->SetLastFillsTheRow(true);
  for (int i = 0; i < PanelCount; ++i) {
    auto* panel = new TStatusPanel(host);
    // The design widths were measured for a smaller font than most desktops
    // use here; a panel grows rather than cut off the number it shows.
    panel->setMinimumWidth(PanelWidths[size_t(i)]);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    rows->addWidget(panel);
    FPanels[size_t(i)] = panel;
  }
  // The message takes what the last row leaves beside the panels.
  FMessage = new TStatusPanel(host);
  FMessage->setObjectName(QStringLiteral("Message"));
  FMessage->setMinimumWidth(kMessageMinWidth);
  FMessage->hide();
  rows->addWidget(FMessage);
  addWidget(host, 1);
  // A status tip (QStatusBar's own message) hides the panels for a moment; the
  // bar keeps the height of their rows meanwhile, so that the window does not
  // move under the menu that shows the tip.
  connect(this, &QStatusBar::messageChanged, this,
          [this](const QString& text) { setMinimumHeight(text.isEmpty() ? 0 : height()); });
  FMessageTimer = new QTimer(this);
  FMessageTimer->setSingleShot(true);
  connect(FMessageTimer, &QTimer::timeout, this, [this] { ShowMessage(QString(), 0); });
}

void TMyStatusBar::SetClock(std::function<TDateTime()> Clock) {
  FClock = Clock ? std::move(Clock) : std::function<TDateTime()>(&LocalNow);
}

void TMyStatusBar::SetPanel(int Index, const QString& Text) { FPanels[size_t(Index)]->SetText(Text); }

QString TMyStatusBar::PanelText(int Index) const {
  return Index >= 0 && Index < PanelCount ? FPanels[size_t(Index)]->text() : QString();
}

void TMyStatusBar::ShowMessage(const QString& Text, int Milliseconds) {
  FMessage->SetText(Text);
  FMessage->setVisible(!Text.isEmpty());
  if (Text.isEmpty() || Milliseconds <= 0)
    FMessageTimer->stop();
  else
    FMessageTimer->start(Milliseconds);
}

QString TMyStatusBar::Message() const { return FMessage->text(); }

TStatusPanel* TMyStatusBar::Panel(int Index) const {
  return Index >= 0 && Index < PanelCount ? FPanels[size_t(Index)] : nullptr;
}

void TMyStatusBar::StartPerformance(const QString& Text) {
  Tt0 = FClock();
  FReadCancelled = false;
  SetPanel(pnTime, Text);
}

void TMyStatusBar::EndPerformance() {
  Tt1 = FClock();
  FReadCancelled = false;
  // Whole hours are not shown. Taking the rest of an hour also keeps the text
  // right when the local clock jumped back an hour (daylight saving) meanwhile.
  const int64_t ms = std::llround((Tt1 - Tt0) * 86400000.0);
  const int64_t shown = ((ms % kMSecsPerHour) + kMSecsPerHour) % kMSecsPerHour;
  SetPanel(pnTime, QStringLiteral("Time ") +
                       FormatDateTime(QStringLiteral("nn:ss:zzz"), double(shown) / 86400000.0, FLocale));
}

void TMyStatusBar::ShowReadCancelled(int32_t NotRead) {
  FReadCancelled = true;
  SetPanel(pnTime, NotRead == 1 ? QStringLiteral("Read cancelled: 1 file not read")
                                : QStringLiteral("Read cancelled: %1 files not read").arg(NotRead));
}

void TMyStatusBar::UpdateReadCancelled(int32_t NotRead) {
  if (FReadCancelled) ShowReadCancelled(NotRead);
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
  FPanels[pnChemStation]->SetNote(QString());
}

void TMyStatusBar::ShowChemStationRefusal(const QString& Problem, const QString& StateText) {
  if (Problem.isEmpty()) {
    SetChemStation(StateText);
    return;
  }
  SetPanel(pnChemStation, QStringLiteral("Not sent to ChemStation"));
  FPanels[pnChemStation]->SetNote(Problem);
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
