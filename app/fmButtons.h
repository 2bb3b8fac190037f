#pragma once
// The floating button bar that stays above ChemStation. Its buttons and its
// keeping on top come with the bar itself; this window holds what the main
// window drives: it is shown after start-up, steps back while the About box
// is open, and closes only when the main window closes it.

#include <QWidget>

namespace tallyra::app {

class TfmButtons : public QWidget {
  Q_OBJECT
public:
  explicit TfmButtons(QWidget* parent = nullptr);

  // Stop and start keeping the bar on top.
  void OnTopOff();
  void OnTopOn();
  bool EnableTop() const { return FEnableTop; }

  // Set by the main window when it closes the bar; the bar refuses to close otherwise.
  bool CloseByMain = false;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  bool FEnableTop = true;
};

} // namespace tallyra::app
