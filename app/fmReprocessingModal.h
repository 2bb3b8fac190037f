#pragma once
// The reprocessing window: runs the ChemStation requantitation queue. It
// sends one SR_LoadAndQuantFile macro at a time and waits until ChemStation
// has taken it and reported its data folder in REFRESH.INI, reads the
// reported data files again, and asks the user whether to go on when
// ChemStation stays silent for 30 seconds.

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;

namespace tallyra::app {

class TChemStation;
class TDialogs;
class TFolderChangeNotifier;
class TTimer;
class TTimerClock;

// What the queue needs from the rest of the application (none of it owned).
struct TReprocessingLink {
  TChemStation* ChemStation = nullptr;
  TDialogs* Dialogs = nullptr;
  // The main window's watcher of the trigger folder, off while the queue runs.
  TFolderChangeNotifier* Notifier = nullptr;
  // Reads REFRESH.INI, reads the listed data files again and deletes the file.
  std::function<void()> RefreshDataFile;
  std::function<void(const QString&)> Log;
};

inline constexpr int32_t ReprocessingTimeout = 30000; // ms without an answer before the question

class TfmReprocessingModal : public QDialog {
  Q_OBJECT
public:
  // clock: the timer's clock (nullptr: Qt's event loop); it must outlive the window.
  explicit TfmReprocessingModal(QWidget* parent = nullptr, TTimerClock* clock = nullptr);
  ~TfmReprocessingModal() override;

  void SetLink(TReprocessingLink link) { FLink = std::move(link); }
  // The macro command lines, one per data file; the next command sent is the first.
  void SetQueue(const QStringList& AQueue);
  const QStringList& Queue() const { return queue; }
  int32_t CurrentIndex() const { return currentIndex; }
  int32_t Countdown() const { return SendCommandCountdown; }

  // One tick of the queue.
  void TimerTimer();

  QLabel* lbProgress;
  QPushButton* btCancel;
  TTimer* Timer;

public slots:
  // Every way of closing (OK, Cancel, Escape, the title bar) ends here.
  void done(int r) override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void SendNextCommand();
  void Log(const QString& text) const;

  TReprocessingLink FLink;
  int32_t currentIndex = 0;
  bool inTimer = false;
  QStringList queue;
  int32_t SendCommandCountdown = 0;
};

} // namespace tallyra::app
