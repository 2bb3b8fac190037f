/*
 * Steps through a queue of macro command lines on a 300 ms timer. Each tick looks at two files
 * named by ChemStation: when no macro file waits and the refresh file exists, it runs the link's
 * RefreshDataFile, then sends the next command or accepts once the queue is spent; otherwise it
 * counts down and, past zero, asks whether to go on. SetQueue must come before exec; showEvent
 * starts the timer, and done stops it, clears the queue and switches the folder watcher back on.
 */
#include "app/fmReprocessingModal.h"

#include "app/ChemStation.h"
#include "app/platform/Dialogs.h"
#include "app/platform/FolderChangeNotifier.h"
#include "app/platform/Timer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallyra::app {

TfmReprocessingModal::TfmReprocessingModal(QWidget* parent, TTimerClock* clock) : QDialog(parent) {
  setObjectName(QStringLiteral("fmReprocessingModal"));
  setWindowTitle(QStringLiteral("Reprocessing data"));
  setModal(true);

  auto* caption = new QLabel(QStringLiteral("Progress"), this);
  lbProgress = new QLabel(this);
  lbProgress->setObjectName(QStringLiteral("lbProgress"));
  lbProgress->setMinimumWidth(120);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btCancel->setAutoDefault(false);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(caption);
  row->addWidget(lbProgress, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btCancel);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);

  Timer = new TTimer(this, clock);
  Timer->setObjectName(QStringLiteral("Timer"));
  // Each tick subtracts this interval from the countdown, so ReprocessingTimeout of 30000 ms takes
  // 100 silent ticks.
  Timer->SetInterval(300);
  connect(Timer, &TTimer::OnTimer, this, &TfmReprocessingModal::TimerTimer);
}

TfmReprocessingModal::~TfmReprocessingModal() = default;

void TfmReprocessingModal::SetQueue(const QStringList& AQueue) {
  queue = AQueue;
  // The countdown is set only after a command is sent, so a first tick that finds no refresh file
  // asks the question at once.
  currentIndex = 0;
}

void TfmReprocessingModal::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  lbProgress->clear();
  Timer->SetEnabled(true);
}

void TfmReprocessingModal::done(int r) {
  // Watching the trigger folder was switched off for the queue; REFRESH.INI
  // files written from now on go to the main window again.
  if (TFolderChangeNotifier* n = FLink.Notifier) {
    const QString folder = n->Folder();
    // A watched folder that has gone is not watched again.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) n->SetActive(true);
  }
  Timer->SetEnabled(false);
  queue.clear();
  QDialog::done(r);
}

void TfmReprocessingModal::TimerTimer() {
  // The question and the refresh let messages run; a tick arriving then waits its turn.
  if (inTimer) return;
  inTimer = true;
  const TChemStation* cs = FLink.ChemStation;
  const QString macro = cs ? cs->MacroFileName() : QString();
  const QString refresh = cs ? cs->RefreshFileName() : QString();
  const bool macroWaiting = !macro.isEmpty() && QFileInfo::exists(macro);
  const bool answered = !refresh.isEmpty() && QFileInfo::exists(refresh);
  // The macro file gone means ChemStation took the last command; the refresh file means it
  // answered. RefreshDataFile deletes that file, so the next tick waits for the next answer.
  if (!macroWaiting && answered) {
    if (FLink.RefreshDataFile) FLink.RefreshDataFile();
    // With three commands, three answers send indexes 0, 1 and 2; the fourth finds currentIndex 3
    // and accepts.
    if (currentIndex >= queue.size()) {
      Timer->SetEnabled(false);
      accept(); // clears the queue
    } else {
      SendNextCommand();
      SendCommandCountdown = ReprocessingTimeout;
    }
  } else {
    SendCommandCountdown -= Timer->Interval();
    if (SendCommandCountdown < 0) {
      // Off while the question is open; on No it stays off and the dialog waits for Cancel.
      Timer->SetEnabled(false);
      const TModalResult answer =
          FLink.Dialogs ? FLink.Dialogs->MessageDlg(
                              QStringLiteral("It appears that ChemStation crashed while executing a Tallyra "
                                             "command. Do you want to continue nevertheless?"),
                              TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo})
                        : mrNo;
      // Cancel may have closed the dialog while the question was open; then nothing restarts.
      if (answer == mrYes && isVisible()) {
        // Go on as if ChemStation had answered.
        if (FLink.ChemStation) FLink.ChemStation->CreateRefreshFile();
        Timer->SetEnabled(true);
      }
    }
  }
  inTimer = false;
}

void TfmReprocessingModal::SendNextCommand() {
  const QString cmd = queue.at(currentIndex);
  // Shows the command about to go, for example "2 of 5" at index 1.
  lbProgress->setText(QString::number(currentIndex + 1) + QStringLiteral(" of ") +
                      QString::number(queue.size()));
  Log(QStringLiteral("TY to CS ") + cmd);
  if (FLink.ChemStation) FLink.ChemStation->RunMacro(QStringList{cmd});
  ++currentIndex;
}

void TfmReprocessingModal::Log(const QString& text) const {
  if (FLink.Log) FLink.Log(text);
}

} // namespace tallyra::app
