#include "app/Program.h"

#include "app/MessageWindow.h"
#include "app/ProgressWindows.h"
#include "app/fmAbout.h"
#include "app/fmButtons.h"
#include "app/fmMain.h"
#include "app/fmMultiChromReport.h"
#include "app/fmReprocessingModal.h"
#include "app/platform/SingleInstance.h"

#include <QCoreApplication>

namespace tallyra::app {

TProgram::TProgram(TPlatform& platform) {
  FfmMain = std::make_unique<TfmMain>(platform);
  // Parented to the main window, which centres them.
  FfmMsgBox = std::make_unique<TfmMsgBox>(FfmMain.get(), platform.Settings);
  FfmRead = std::make_unique<TfmRead>(FfmMain.get());
  FfmFindFiles = std::make_unique<TfmFindFiles>(FfmMain.get());
  FfmButtons = std::make_unique<TfmButtons>(platform, *FfmMain);
  FfmAbout = std::make_unique<TfmAbout>(FfmMain.get());
  FfmReprocessingModal = std::make_unique<TfmReprocessingModal>(FfmMain.get(), platform.Clock);
  FfmMultiChromReport = std::make_unique<TfmMultiChromReport>(FfmMain.get(), platform.Settings);
  FfmMain->SetForms({FfmButtons.get(), FfmAbout.get(), FfmFindFiles.get(), FfmRead.get(),
                     FfmReprocessingModal.get(), FfmMsgBox.get(), FfmMultiChromReport.get()});
}

TProgram::~TProgram() {
  // Windows parented to the main window go with it, so free them first, in reverse order.
  FfmMain->SetForms({});
  FfmMultiChromReport.reset();
  FfmReprocessingModal.reset();
  FfmAbout.reset();
  FfmButtons.reset();
  FfmFindFiles.reset();
  FfmRead.reset();
  FfmMsgBox.reset();
  FfmMain.reset();
}

void TProgram::ConnectInstance(TSingleInstance& instance) {
  TfmMain* main = FfmMain.get();
  QObject::connect(&instance, &TSingleInstance::OnActivate, main, &TfmMain::BringToFront);
  QObject::connect(&instance, &TSingleInstance::OnCloseRequest, main, &TfmMain::WMCloseRequest);
  QObject::connect(main, &TfmMain::OnClosed, &instance, &TSingleInstance::StopListening);
  // Every event loop ends, a modal window's too. A quit would first ask each
  // window to close and give up when one still working stays open.
  QObject::connect(
      main, &TfmMain::OnClosed, main, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

QStringList TProgram::CreationOrder() const {
  QStringList out;
  for (const QObject* w : std::initializer_list<const QObject*>{
           FfmMain.get(), FfmMsgBox.get(), FfmRead.get(), FfmFindFiles.get(), FfmButtons.get(),
           FfmAbout.get(), FfmReprocessingModal.get(), FfmMultiChromReport.get()})
    out << w->objectName();
  return out;
}

} // namespace tallyra::app
