#pragma once
// The floating button bar: a small translucent tool window with five buttons
// (previous and next data file, previous and next peak, save) that stays above
// the ChemStation window, so that a user looking at chromatograms there can
// step through the results grid without switching windows. Each button runs
// the main window's action of the same purpose. A one-second timer keeps the
// bar in the window order: topmost while ChemStation is in front, directly
// behind any other program in front, and on top of the ordinary windows
// (without taking the focus) while the main window is in front or ChemStation
// is not known.

#include "app/platform/ForeignWindows.h"

#include <QWidget>

class QAction;
class QToolButton;

namespace tallyra::app {

class TSettingsStore;
class TTimer;
class TfmMain;
struct TPlatform;

// Section of the bar's position in the main window's settings file.
inline constexpr const char* ButtonsSettingsSection = "Form1.rsPropSaver1";

class TfmButtons : public QWidget {
  Q_OBJECT
public:
  // Belongs to the main window, whose actions the buttons run and whose
  // ChemStation link gives the ChemStation window.
  TfmButtons(TPlatform& platform, TfmMain& main);

  // Stop and start keeping the bar on top (while the About box is open).
  void OnTopOff();
  void OnTopOn();
  bool EnableTop() const { return FEnableTop; }

  // Set by the main window when it closes the bar; the bar refuses to close otherwise.
  bool CloseByMain = false;

  // The bar's identity in the window order.
  TWindowHandle Handle() const;

  QToolButton* sbUp;
  QToolButton* sbDown;
  QToolButton* sbLeft;
  QToolButton* sbRight;
  QToolButton* sbSave;
  TTimer* TimerOntop;

  // The mouse over a button: topmost at once, and ticks every 10 ms until one
  // finds the mouse gone.
  void sbButtonMouseMove();
  // One tick of TimerOntop.
  void Timer();

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormCreate();
  QToolButton* Button(QAction* action, int index, const QString& hint, const QIcon& icon);
  void SetStayOnTop(bool on);
  void PlaceWindow(TWindowHandle insertAfter, uint32_t flags);
  bool LoadPosition();
  void SavePosition();
  void SnapToScreenEdges();
  // The results grid on the screen; where the bar stands clear of it.
  QRect GridOnScreen() const;
  QPoint ClearPosition() const;
  // Moves the bar off the grid when it stands over it (or over the control bar).
  void KeepOffGrid();

  TfmMain& FMain;
  TForeignWindows* FWindows;
  TSettingsStore* FSettings;
  bool FEnableTop = true;
  bool FShownOnce = false;
  bool FSnapping = false;
  // A left press on a button, and whether it has become a drag of the bar.
  bool FPressed = false;
  bool FDragging = false;
  QPoint FDragStart;  // the press, in screen coordinates
  QPoint FDragOrigin; // the bar's position at the press
};

// Where the bar is first shown (its top left, in screen coordinates): it must
// hide nothing of the results grid. Beside the main window's frame where the
// screen area has room for it (below, above, right, left, in this order);
// where it has none (a window that fills the screen), over the lower end of
// spare, the part of the main window that holds no grid (the folder list).
QPoint FirstBarPosition(const QSize& bar, const QRect& mainFrame, const QRect& spare,
                        const QRect& screenArea);

} // namespace tallyra::app
