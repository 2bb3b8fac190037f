#pragma once
// Top-level windows of other programs: finding one by its title and placing a
// window of ours in the window order relative to it. The ChemStation window
// is the only one the application looks for; ChemStation does not run on this
// platform, so the real implementation here knows no windows.

#include <QString>
#include <cstdint>
#include <vector>

namespace tallyra::app {

// An opaque window identity; 0 is "no window".
using TWindowHandle = intptr_t;

// Where SetWindowPos puts a window: these, or the window to go directly below.
inline constexpr TWindowHandle HWND_TOP = 0;
inline constexpr TWindowHandle HWND_TOPMOST = -1;
inline constexpr TWindowHandle HWND_NOTOPMOST = -2;

// Flags of SetWindowPos, with the values the window-ordering call takes.
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr uint32_t SWP_NOOWNERZORDER = 0x0200;

struct TForeignWindow {
  TWindowHandle Handle = 0;
  QString Title;
};

class TForeignWindows {
public:
  virtual ~TForeignWindows() = default;
  // The top-level windows, front to back.
  virtual std::vector<TForeignWindow> TopLevelWindows() const = 0;
  virtual TWindowHandle ForegroundWindow() const = 0;
  virtual void SetWindowPos(TWindowHandle window, TWindowHandle insertAfter, uint32_t flags) = 0;
};

// This platform: no foreign windows, nothing to order.
class TNullForeignWindows : public TForeignWindows {
public:
  std::vector<TForeignWindow> TopLevelWindows() const override { return {}; }
  TWindowHandle ForegroundWindow() const override { return 0; }
  void SetWindowPos(TWindowHandle, TWindowHandle, uint32_t) override {}
};

// The test double: windows and foreground as the test sets them; records calls.
class TScriptedForeignWindows : public TForeignWindows {
public:
  struct TCall {
    TWindowHandle Window;
    TWindowHandle InsertAfter;
    uint32_t Flags;
  };
  std::vector<TForeignWindow> TopLevelWindows() const override { return Windows; }
  TWindowHandle ForegroundWindow() const override { return Foreground; }
  void SetWindowPos(TWindowHandle window, TWindowHandle insertAfter, uint32_t flags) override {
    Calls.push_back({window, insertAfter, flags});
  }

  std::vector<TForeignWindow> Windows;
  TWindowHandle Foreground = 0;
  std::vector<TCall> Calls;
};

} // namespace tallyra::app
