// Tallyra: one instance per user; the windows in their fixed order; the
// message loop until the main window closes.

#include "app/CommandLine.h"
#include "app/ExceptionReport.h"
#include "app/Program.h"
#include "app/fmMain.h"
#include "app/platform/Platform.h"
#include "app/platform/SingleInstance.h"

#include <QApplication>
#include <cstdio>

using namespace tallyra::app;

namespace {

// While it lives, what escapes an event handler is shown as an error message.
class TReportInDialogs {
public:
  explicit TReportInDialogs(TDialogs& dialogs) {
    SetExceptionReporter([&dialogs](const QString& text) {
      dialogs.MessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    });
  }
  TReportInDialogs(const TReportInDialogs&) = delete;
  TReportInDialogs& operator=(const TReportInDialogs&) = delete;
  ~TReportInDialogs() { SetExceptionReporter({}); }
};

} // namespace

int main(int argc, char* argv[]) {
  // What needs no window is done before Qt looks for a display.
  QStringList args;
  for (int i = 1; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  switch (StartMode(args)) {
  case TStartMode::smHelp:
    std::fputs(UsageText().toLocal8Bit().constData(), stdout);
    return 0;
  case TStartMode::smClose: {
    // Ask the running instance to close as its close button would; one
    // already on its way out is waited for.
    QCoreApplication core(argc, argv);
    switch (TSingleInstance::Deliver(QStringLiteral("Tallyra"), {}, CloseMessage)) {
    case TDelivery::dlTaken:
    case TDelivery::dlEnded:
      return 0;
    case TDelivery::dlNotRunning:
      std::fputs("Tallyra is not running: there is nothing to close.\n", stderr);
      return 1;
    case TDelivery::dlNoAnswer:
      break;
    }
    std::fputs(NoAnswerText(TSingleInstance::EndWaitMs).toLocal8Bit().constData(), stderr);
    return 1;
  }
  case TStartMode::smUnknownOption:
    // Before the display and the running instance: a mistyped option must
    // neither start Tallyra nor hand over to the one running.
    std::fputs(UnknownOptionText(UnknownOption(args)).toLocal8Bit().constData(), stderr);
    return 2;
  case TStartMode::smRun:
    break;
  }
  const QString problem = DisplayProblem([](const char* name) { return qEnvironmentVariable(name); }, args);
  if (!problem.isEmpty()) {
    std::fputs(problem.toLocal8Bit().constData(), stderr);
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tallyra"));
  QApplication::setOrganizationName(QStringLiteral("Morvane"));

  TSingleInstance instance;
  if (!instance.Acquire()) {
    if (instance.HandedOver()) return 0; // the running instance has been brought to the front
    std::fputs(instance.Problem().toLocal8Bit().constData(), stderr);
    return 1;
  }

  TSystemPlatform platform;
  const TReportInDialogs report(*platform.Platform().Dialogs);
  TProgram program(platform.Platform());
  TfmMain& fmMain = program.fmMain();
  platform.SetDialogParent(&fmMain);
  program.ConnectInstance(instance);
  fmMain.show();
  return app.exec();
}
