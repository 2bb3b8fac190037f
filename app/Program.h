#pragma once
// The program entry's windows: created in a fixed order (the main window
// first, which loads the settings and creates the long-lived objects), only
// the main window shown, all freed together when the program ends.

#include "app/platform/Platform.h"

#include <QStringList>
#include <memory>

namespace tallyra::app {

class TSingleInstance;
class TfmMain;
class TfmMsgBox;
class TfmRead;
class TfmFindFiles;
class TfmButtons;
class TfmAbout;
class TfmReprocessingModal;
class TfmMultiChromReport;

class TProgram {
public:
  explicit TProgram(TPlatform& platform);
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;
  ~TProgram();

  TfmMain& fmMain() { return *FfmMain; }
  TfmMsgBox& fmMsgBox() { return *FfmMsgBox; }
  TfmRead& fmRead() { return *FfmRead; }
  TfmFindFiles& fmFindFiles() { return *FfmFindFiles; }
  TfmButtons& fmButtons() { return *FfmButtons; }
  TfmAbout& fmAbout() { return *FfmAbout; }
  // Ties the program to its single-instance guard, which must outlive it: a
  // later start brings the main window to the front, the close message closes
  // it as its close button would. Once the main window has closed, later
  // starts wait for this process to end, and the program's event loops end
  // as soon as the work under way (a read, a search) has stopped.
  void ConnectInstance(TSingleInstance& instance);
  // Object names of the windows in the order they were created.
  QStringList CreationOrder() const;

private:
  // Declared in creation order; freed in the reverse order, the main window last.
  std::unique_ptr<TfmMain> FfmMain;
  std::unique_ptr<TfmMsgBox> FfmMsgBox;
  std::unique_ptr<TfmRead> FfmRead;
  std::unique_ptr<TfmFindFiles> FfmFindFiles;
  std::unique_ptr<TfmButtons> FfmButtons;
  std::unique_ptr<TfmAbout> FfmAbout;
  std::unique_ptr<TfmReprocessingModal> FfmReprocessingModal;
  std::unique_ptr<TfmMultiChromReport> FfmMultiChromReport;
};

} // namespace tallyra::app
