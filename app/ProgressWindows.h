#pragma once
// The small modal windows in which the long operations (finding data folders,
// reading data files) run on the user-interface thread: the window paints
// first, a 1 ms timer then runs the work, which polls isCancelled() between its
// items while pending events (painting, the Cancel click) are processed.

#include "app/Datafiles.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace tallyra::app {

class TMyStatusBar;

class TProgressWindow : public QDialog {
  Q_OBJECT

public:
  // The work, the steps after it (rebuilding the grid) and the status bar whose
  // timing ends with them; all optional.
  void SetWork(std::function<void()> Work) { FWork = std::move(Work); }
  void SetAfterWork(std::function<void()> AfterWork) { FAfterWork = std::move(AfterWork); }
  void SetStatusBar(TMyStatusBar* AStatusBar) { FStatusBar = AStatusBar; }

  // Lets every pending event run, then tells whether Cancel was pressed.
  bool isCancelled();
  bool Working() const { return FWorking; }

  bool Cancelled = false;
  QPushButton* btCancel = nullptr;
  QTimer* TimerStartup = nullptr;

public slots:
  // Cancel, Escape and Enter: while the work runs only the flag is set; the
  // window closes when the work has stopped.
  void reject() override;
  // Stops a start timer that has not fired yet, then closes.
  void done(int r) override;

protected:
  TProgressWindow(QWidget* AParent, const QString& Caption, int ClientWidth, int ClientHeight);
  // The labels stand above the Cancel button.
  void AddLabel(QLabel* Label);
  // Widens the window, when it must, so that Label shows Text whole; it never
  // narrows, so a window that grew does not jump back between two runs.
  void FitLabel(const QLabel& Label, const QString& Text);
  // Count's number with each digit the font's widest: a label that shows it
  // whole shows every number of as many digits whole.
  static QString WidestNumber(const QLabel& Label, int64_t Count);

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void TimerStartupTimer();

  std::function<void()> FWork;
  std::function<void()> FAfterWork;
  TMyStatusBar* FStatusBar = nullptr;
  bool FWorking = false;
};

// The folder search reports to it once per folder.
class TfmFindFiles : public TProgressWindow, public TFindFilesProgress {
  Q_OBJECT

public:
  explicit TfmFindFiles(QWidget* AParent);
  void SetSearched(int Count);
  void SetFound(int Count);

  void ShowCounts(int32_t searched, int32_t found) override;
  bool isCancelled() override { return TProgressWindow::isCancelled(); }

  QLabel* lbSearched = nullptr;
  QLabel* lbFound = nullptr;
};

// The window reading the data-file list reports to.
class TfmRead : public TProgressWindow, public TReadProgress {
  Q_OBJECT

public:
  explicit TfmRead(QWidget* AParent);
  void SetReading(int Index, int Count);

  void ShowReading(int32_t index, int32_t count) override { SetReading(index, count); }
  bool isCancelled() override { return TProgressWindow::isCancelled(); }

  QLabel* lbReading = nullptr;
};

} // namespace tallyra::app
