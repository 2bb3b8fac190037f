#include "app/ExceptionReport.h"

#include <QtGlobal>

namespace tallyra::app {

namespace {
TExceptionReporter& Reporter() {
  static TExceptionReporter reporter;
  return reporter;
}
} // namespace

TExceptionReporter SetExceptionReporter(TExceptionReporter reporter) {
  return std::exchange(Reporter(), std::move(reporter));
}

void ReportException(const QString& text) noexcept {
  try {
    if (Reporter()) {
      Reporter()(text);
      return;
    }
    qWarning("%s", qUtf8Printable(text));
  } catch (...) {
    // A report that fails itself has nowhere left to go.
  }
}

} // namespace tallyra::app
