#include "app/Program.h"

#include "app/fmAbout.h"
#include "app/fmButtons.h"
#include "app/fmMain.h"
#include "app/fmMultiChromReport.h"
#include "app/fmReprocessingModal.h"

namespace tallyra::app {

namespace {
std::unique_ptr<QDialog> Placeholder(const char* name, const char* caption) {
  auto d = std::make_unique<QDialog>();
  d->setObjectName(QString::fromLatin1(name));
  d->setWindowTitle(QString::fromLatin1(caption));
  return d;
}
} // namespace

TProgram::TProgram(TPlatform& platform) {
  FfmMain = std::make_unique<TfmMain>(platform);
  FfmMsgBox = Placeholder("fmMsgBox", "Tallyra Text");
  FfmRead = Placeholder("fmRead", "Tallyra Read");
  FfmFindFiles = Placeholder("fmFindFiles", "Tallyra Find Files");
  FfmButtons = std::make_unique<TfmButtons>();
  FfmAbout = std::make_unique<TfmAbout>(FfmMain.get());
  FfmReprocessingModal = std::make_unique<TfmReprocessingModal>(FfmMain.get());
  FfmMultiChromReport = std::make_unique<TfmMultiChromReport>(FfmMain.get());
  FfmMain->SetForms(FfmButtons.get(), FfmAbout.get());
}

TProgram::~TProgram() {
  // Windows parented to the main window go with it, so free them first, in reverse order.
  FfmMultiChromReport.reset();
  FfmReprocessingModal.reset();
  FfmAbout.reset();
  FfmMain->SetForms(nullptr, nullptr);
  FfmButtons.reset();
  FfmFindFiles.reset();
  FfmRead.reset();
  FfmMsgBox.reset();
  FfmMain.reset();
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
