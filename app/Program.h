#pragma once
// The program entry's windows: created in a fixed order (the main window
// first, which loads the settings and creates the long-lived objects), only
// the main window shown, all freed together when the program ends.

#include "app/platform/Platform.h"

#include <QDialog>
#include <memory>

namespace tallyra::app {

class TfmMain;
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
  TfmButtons& fmButtons() { return *FfmButtons; }
  TfmAbout& fmAbout() { return *FfmAbout; }
  // Object names of the windows in the order they were created.
  QStringList CreationOrder() const;

private:
  // Declared in creation order; freed in the reverse order, the main window last.
  std::unique_ptr<TfmMain> FfmMain;
  std::unique_ptr<QDialog> FfmMsgBox;    // the message window's place
  std::unique_ptr<QDialog> FfmRead;      // the reading progress window's place
  std::unique_ptr<QDialog> FfmFindFiles; // the file-finding progress window's place
  std::unique_ptr<TfmButtons> FfmButtons;
  std::unique_ptr<TfmAbout> FfmAbout;
  std::unique_ptr<TfmReprocessingModal> FfmReprocessingModal;
  std::unique_ptr<TfmMultiChromReport> FfmMultiChromReport;
};

} // namespace tallyra::app
