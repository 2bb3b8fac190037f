#include "app/ProgressWindows.h"

#include "app/ExceptionReport.h"
#include "app/MyStatusBar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tallyra::app {

TProgressWindow::TProgressWindow(QWidget* AParent, const QString& Caption, int ClientWidth, int ClientHeight)
    : QDialog(AParent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(Caption);
  setFixedSize(ClientWidth, ClientHeight);
  auto* layout = new QVBoxLayout(this); // Qt children: owned by the window
  layout->setContentsMargins(8, 6, 8, 6);
  layout->addStretch(1);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setDefault(true);
  layout->addWidget(btCancel, 0, Qt::AlignHCenter);
  connect(btCancel, &QPushButton::clicked, this, &TProgressWindow::reject);
  TimerStartup = new QTimer(this);
  TimerStartup->setInterval(1);
  TimerStartup->setSingleShot(true);
  connect(TimerStartup, &QTimer::timeout, this, &TProgressWindow::TimerStartupTimer);
}

void TProgressWindow::AddLabel(QLabel* Label) {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->insertWidget(layout->count() - 2, Label);
}

void TProgressWindow::FitLabel(const QLabel& Label, const QString& Text) {
  const QFontMetrics fm = Label.fontMetrics();
  const QMargins margins = layout()->contentsMargins();
  const int needed = std::max(fm.horizontalAdvance(Text), fm.boundingRect(Text).width()) + margins.left() +
                     margins.right() + Label.width() - Label.contentsRect().width();
  if (needed <= width()) return;
  setFixedWidth(needed);
  if (!isVisible() || !parentWidget()) return;
  // Still centred on the main window, as when it was shown; it was not moved
  // by the user, so the next showing centres it again.
  adjustPosition(parentWidget());
  setAttribute(Qt::WA_Moved, false);
}

QString TProgressWindow::WidestNumber(const QLabel& Label, int64_t Count) {
  const QFontMetrics fm = Label.fontMetrics();
  QChar widest = QLatin1Char('0');
  for (char c = '1'; c <= '9'; ++c)
    if (fm.horizontalAdvance(QLatin1Char(c)) > fm.horizontalAdvance(widest)) widest = QLatin1Char(c);
  return QString(QString::number(Count).size(), widest);
}

bool TProgressWindow::isCancelled() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return Cancelled;
}

void TProgressWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  Cancelled = false;
  TimerStartup->start();
}

void TProgressWindow::TimerStartupTimer() {
  TimerStartup->stop();
  FWorking = true;
  const bool finished = Guarded([this] {
    if (FWork) FWork();
    if (FAfterWork) FAfterWork();
    if (FStatusBar) FStatusBar->EndPerformance();
  });
  FWorking = false;
  // After a failure the window stays open, with the report shown, until the
  // user presses Cancel.
  if (finished) accept();
}

void TProgressWindow::reject() {
  Cancelled = true;
  if (!FWorking) QDialog::reject();
}

void TProgressWindow::closeEvent(QCloseEvent* event) {
  if (FWorking) {
    Cancelled = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TProgressWindow::done(int r) {
  TimerStartup->stop(); // closed before the work began: it must not start hidden
  QDialog::done(r);
}

TfmFindFiles::TfmFindFiles(QWidget* AParent)
    : TProgressWindow(AParent, QStringLiteral("Tallyra Find Files"), 136, 90) {
  setObjectName(QStringLiteral("fmFindFiles"));
  lbSearched = new QLabel(QStringLiteral("Searched"), this);
  lbFound = new QLabel(QStringLiteral("Found"), this);
  AddLabel(lbSearched);
  AddLabel(lbFound);
}

void TfmFindFiles::SetSearched(int Count) {
  lbSearched->setText(QStringLiteral("Searched %1").arg(Count));
  // Grows once per digit, not with every count.
  FitLabel(*lbSearched, QStringLiteral("Searched %1").arg(WidestNumber(*lbSearched, Count)));
}

void TfmFindFiles::SetFound(int Count) {
  lbFound->setText(QStringLiteral("Found %1").arg(Count));
  FitLabel(*lbFound, QStringLiteral("Found %1").arg(WidestNumber(*lbFound, Count)));
}

void TfmFindFiles::ShowCounts(int32_t searched, int32_t found) {
  SetSearched(searched);
  SetFound(found);
}

TfmRead::TfmRead(QWidget* AParent) : TProgressWindow(AParent, QStringLiteral("Tallyra Read"), 136, 75) {
  setObjectName(QStringLiteral("fmRead"));
  lbReading = new QLabel(QStringLiteral("Reading"), this);
  AddLabel(lbReading);
}

void TfmRead::SetReading(int Index, int Count) {
  lbReading->setText(QStringLiteral("Reading %1 of %2").arg(Index).arg(Count));
  // Sized at the first data file for every count of the run: the index runs
  // up to Count and has at most its digits.
  FitLabel(*lbReading, QStringLiteral("Reading %1 of %2")
                           .arg(WidestNumber(*lbReading, std::max<int64_t>(Index, Count)))
                           .arg(Count));
}

} // namespace tallyra::app
