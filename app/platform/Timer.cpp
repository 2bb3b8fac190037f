#include "app/platform/Timer.h"

#include "app/ExceptionReport.h"

#include <algorithm>

namespace tallyra::app {

TTimer::TTimer(QObject* parent, TTimerClock* clock) : QObject(parent), FClock(clock) {
  connect(&FTimer, &QTimer::timeout, this, &TTimer::Fire);
}

TTimer::~TTimer() {
  if (FClock) FClock->Stop(*this);
}

void TTimer::Restart() {
  const bool run = FEnabled && FInterval > 0;
  if (FClock) {
    if (run)
      FClock->Start(*this);
    else
      FClock->Stop(*this);
    return;
  }
  if (run)
    FTimer.start(FInterval);
  else
    FTimer.stop();
}

void TTimer::SetInterval(int ms) {
  if (ms < 0) ms = 0;
  if (ms == FInterval) return;
  FInterval = ms;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return; // a running timer keeps its interval
  FEnabled = enabled;
  Restart();
}

void TTimer::Fire() {
  // A tick is an event handler: what escapes its handlers is reported, never
  // let through the event loop.
  if (FEnabled) Guarded([this] { emit OnTimer(); });
}

TManualTimerClock::~TManualTimerClock() = default;

void TManualTimerClock::Start(TTimer& timer) {
  Stop(timer);
  FEntries.push_back({&timer, FNow + timer.Interval(), FSeq++});
}

void TManualTimerClock::Stop(TTimer& timer) {
  std::erase_if(FEntries, [&](const TEntry& e) { return e.Timer == &timer; });
}

bool TManualTimerClock::IsRunning(const TTimer& timer) const {
  return std::any_of(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Timer == &timer; });
}

void TManualTimerClock::Advance(int64_t ms) {
  const int64_t target = FNow + ms;
  for (;;) {
    auto next = std::min_element(FEntries.begin(), FEntries.end(), [](const TEntry& a, const TEntry& b) {
      return a.Due != b.Due ? a.Due < b.Due : a.Seq < b.Seq;
    });
    if (next == FEntries.end() || next->Due > target) break;
    FNow = next->Due;
    TTimer* timer = next->Timer;
    // The next tick is due one interval later unless the handler restarts or stops the timer.
    next->Due += std::max(1, timer->Interval());
    next->Seq = FSeq++;
    timer->Fire();
  }
  FNow = target;
}

} // namespace tallyra::app
