#pragma once
// A window timer with the semantics the application relies on: enabling a
// timer that already runs does not restart its interval (QTimer::start would),
// so a burst of "enable" calls leads to one tick one interval after the first.
// Changing the interval of a running timer starts a fresh interval.
//
// Timers run on Qt's event loop unless a TTimerClock is given; tests give a
// TManualTimerClock and move time by hand.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <vector>

namespace tallyra::app {

class TTimer;

class TTimerClock {
public:
  virtual ~TTimerClock() = default;
  // Starts a fresh interval for timer, from now.
  virtual void Start(TTimer& timer) = 0;
  virtual void Stop(TTimer& timer) = 0;
};

class TTimer : public QObject {
  Q_OBJECT
public:
  // clock (not owned) must outlive the timer; nullptr = Qt's event loop.
  explicit TTimer(QObject* parent = nullptr, TTimerClock* clock = nullptr);
  ~TTimer() override;

  int Interval() const { return FInterval; }
  void SetInterval(int ms);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  // The tick, as the platform's timer would deliver it; an exception from a
  // handler is reported (ReportException) and goes no further.
  void Fire();

signals:
  void OnTimer();

private:
  void Restart();

  QTimer FTimer;
  TTimerClock* FClock;
  int FInterval = 1000;
  bool FEnabled = false;
};

// Time that moves only when told to: Advance fires every tick that falls due,
// in time order (timers due at the same moment in the order they were started).
class TManualTimerClock : public TTimerClock {
public:
  ~TManualTimerClock() override;
  int64_t Now() const { return FNow; }
  void Advance(int64_t ms);
  void Start(TTimer& timer) override;
  void Stop(TTimer& timer) override;
  bool IsRunning(const TTimer& timer) const;

private:
  struct TEntry {
    TTimer* Timer;
    int64_t Due;
    uint64_t Seq;
  };
  std::vector<TEntry> FEntries;
  int64_t FNow = 0;
  uint64_t FSeq = 0;
};

} // namespace tallyra::app
