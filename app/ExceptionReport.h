#pragma once
// Exceptions must not cross Qt's event handlers: every handler, slot and timer
// tick of the application runs its work through Guarded(), which reports what
// escapes and lets the event loop go on.

#include <QString>
#include <functional>
#include <utility>

namespace tallyra::app {

using TExceptionReporter = std::function<void(const QString& text)>;

// Installs the program-wide report (the main window shows a message box); an
// empty reporter restores the default, a warning on the log. Returns the old one.
TExceptionReporter SetExceptionReporter(TExceptionReporter reporter);
void ReportException(const QString& text) noexcept;

// Runs f; an exception that escapes it is reported. Returns false in that case.
template <typename F> bool Guarded(F&& f) noexcept {
  try {
    std::forward<F>(f)();
    return true;
  } catch (const std::exception& e) {
    ReportException(QString::fromUtf8(e.what()));
  } catch (...) {
    ReportException(QStringLiteral("Unknown error"));
  }
  return false;
}

} // namespace tallyra::app
