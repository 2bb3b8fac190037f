// Tallyra: one instance per user; the windows in their fixed order; the
// message loop until the main window closes.

#include "app/ExceptionReport.h"
#include "app/Program.h"
#include "app/fmMain.h"
#include "app/platform/Platform.h"
#include "app/platform/SingleInstance.h"

#include <QApplication>
#include <QTimer>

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
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tallyra"));
  QApplication::setOrganizationName(QStringLiteral("Morvane"));

  // "tallyra --close": ask the running instance to close as its close button would.
  if (QApplication::arguments().contains(QStringLiteral("--close")))
    return TSingleInstance::SendMessage(QStringLiteral("Tallyra"), {}, CloseMessage) ? 0 : 1;

  TSingleInstance instance;
  if (!instance.Acquire()) return 0; // the running instance has been brought to the front

  TSystemPlatform platform;
  const TReportInDialogs report(*platform.Platform().Dialogs);
  TProgram program(platform.Platform());
  TfmMain& fmMain = program.fmMain();
  platform.SetDialogParent(&fmMain);
  QObject::connect(&instance, &TSingleInstance::OnActivate, &fmMain, &TfmMain::BringToFront);
  QObject::connect(&instance, &TSingleInstance::OnCloseRequest, &fmMain, &TfmMain::WMCloseRequest);
  QObject::connect(&fmMain, &TfmMain::OnClosed, &app, &QApplication::quit, Qt::QueuedConnection);
  fmMain.show();
  return app.exec();
}
