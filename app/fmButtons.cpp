#include "app/fmButtons.h"

#include "app/ChemStation.h"
#include "app/DatafilesGrid.h"
#include "app/DirectoryListBox.h"
#include "app/WindowPlacement.h"
#include "app/fmMain.h"
#include "app/platform/Platform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>

namespace tallyra::app {

namespace {

constexpr int ButtonSize = 34;
constexpr int ButtonCount = 5;
// How close to a screen edge the bar snaps to it, in pixels.
constexpr int SnapBuffer = 10;
constexpr uint32_t SWP_NOSIZE_NOMOVE = SWP_NOSIZE | SWP_NOMOVE;

QString ButtonsSec() { return QString::fromLatin1(ButtonsSettingsSection); }

// Where a widget stands on the screen.
QRect OnScreen(const QWidget& AWidget) { return {AWidget.mapToGlobal(QPoint(0, 0)), AWidget.size()}; }

enum class TGlyph { gUp, gDown, gLeft, gRight, gSave };

// The buttons' icons: arrows for the steps, a disk for saving.
QIcon GlyphIcon(TGlyph glyph) {
  QPixmap pm(ButtonSize, ButtonSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x1f, 0x4e, 0x9a);
  p.setPen(QPen(ink.darker(130), 1.2));
  p.setBrush(ink);
  const double c = ButtonSize / 2.0, a = 10; // centre and half the arrow's size
  QPolygonF arrow;
  switch (glyph) {
  case TGlyph::gUp:
    arrow << QPointF(c, c - a) << QPointF(c + a, c + a * 0.6) << QPointF(c - a, c + a * 0.6);
    break;
  case TGlyph::gDown:
    arrow << QPointF(c, c + a) << QPointF(c + a, c - a * 0.6) << QPointF(c - a, c - a * 0.6);
    break;
  case TGlyph::gLeft:
    arrow << QPointF(c - a, c) << QPointF(c + a * 0.6, c - a) << QPointF(c + a * 0.6, c + a);
    break;
  case TGlyph::gRight:
    arrow << QPointF(c + a, c) << QPointF(c - a * 0.6, c - a) << QPointF(c - a * 0.6, c + a);
    break;
  case TGlyph::gSave: {
    const QRectF body(c - a, c - a, 2 * a, 2 * a);
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(body.left() + 4, body.top() + 2, body.width() - 8, 7));     // the label
    p.drawRect(QRectF(body.left() + 5, body.bottom() - 8, body.width() - 10, 6)); // the shutter
    return QIcon(pm);
  }
  }
  p.drawPolygon(arrow);
  return QIcon(pm);
}

// Between the main window's frame and the bar placed beside it.
constexpr int BesideGap = 8;

} // namespace

QPoint FirstBarPosition(const QSize& bar, const QRect& mainFrame, const QRect& spare,
                        const QRect& screenArea) {
  const auto clamp = [](int v, int low, int high) { return std::max(low, std::min(v, high)); };
  const int x = clamp(mainFrame.center().x() - bar.width() / 2, screenArea.left(),
                      screenArea.right() - bar.width() + 1);
  const int y = clamp(mainFrame.center().y() - bar.height() / 2, screenArea.top(),
                      screenArea.bottom() - bar.height() + 1);
  const QPoint beside[] = {
      {x, mainFrame.bottom() + 1 + BesideGap},
      {x, mainFrame.top() - BesideGap - bar.height()},
      {mainFrame.right() + 1 + BesideGap, y},
      {mainFrame.left() - BesideGap - bar.width(), y},
  };
  for (const QPoint& p : beside) {
    const QRect r(p, bar);
    if (screenArea.contains(r) && !r.intersects(mainFrame)) return p;
  }
  return {spare.left(), spare.bottom() + 1 - bar.height()};
}

TfmButtons::TfmButtons(TPlatform& platform, TfmMain& main)
    // A tool window without a title bar: window managers here give a title
    // bar its minimise, maximise and close buttons whatever the window asks
    // for. The bar is moved by dragging its buttons.
    : QWidget(&main, Qt::Tool | Qt::FramelessWindowHint), FMain(main), FWindows(platform.ForeignWindows),
      FSettings(platform.Settings) {
  setObjectName(QStringLiteral("fmButtons"));
  setWindowTitle(QStringLiteral("Tallyra"));
  setWindowOpacity(200.0 / 255.0);
  // Shown and kept on top without taking the focus from the window in front.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(ButtonCount * ButtonSize, ButtonSize);

  sbUp = Button(main.ActionUp, 0, QStringLiteral("Previous Data File"), GlyphIcon(TGlyph::gUp));
  sbUp->setObjectName(QStringLiteral("sbUp"));
  sbDown = Button(main.ActionDown, 1, QStringLiteral("Next Data File"), GlyphIcon(TGlyph::gDown));
  sbDown->setObjectName(QStringLiteral("sbDown"));
  sbLeft = Button(main.ActionLeft, 2, QStringLiteral("Previous Peak"), GlyphIcon(TGlyph::gLeft));
  sbLeft->setObjectName(QStringLiteral("sbLeft"));
  sbRight = Button(main.ActionRight, 3, QStringLiteral("Next Peak"), GlyphIcon(TGlyph::gRight));
  sbRight->setObjectName(QStringLiteral("sbRight"));
  sbSave =
      Button(main.ActionSave, 4, QStringLiteral("Save Manual Integration and XLS"), GlyphIcon(TGlyph::gSave));
  sbSave->setObjectName(QStringLiteral("sbSave"));

  TimerOntop = new TTimer(this, platform.Clock);
  TimerOntop->setObjectName(QStringLiteral("TimerOntop"));
  TimerOntop->SetInterval(1000);
  connect(TimerOntop, &TTimer::OnTimer, this, &TfmButtons::Timer);
  FormCreate();
  TimerOntop->SetEnabled(true);
  // Whatever size or place the main window takes, the bar does not stay over its grid.
  main.installEventFilter(this);
  main.DatafilesGrid->installEventFilter(this);
}

void TfmButtons::FormCreate() {
  CloseByMain = false;
  FEnableTop = true;
}

QToolButton* TfmButtons::Button(QAction* action, int index, const QString& hint, const QIcon& icon) {
  auto* b = new QToolButton(this);
  b->setGeometry(index * ButtonSize, 0, ButtonSize, ButtonSize);
  b->setAutoRaise(true); // flat
  b->setFocusPolicy(Qt::NoFocus);
  b->setIcon(icon);
  b->setIconSize(QSize(ButtonSize, ButtonSize));
  b->setToolTip(hint);
  b->setMouseTracking(true);
  b->installEventFilter(this);
  connect(b, &QToolButton::clicked, action, &QAction::trigger);
  return b;
}

TWindowHandle TfmButtons::Handle() const { return static_cast<TWindowHandle>(winId()); }

void TfmButtons::PlaceWindow(TWindowHandle insertAfter, uint32_t flags) {
  if (FWindows) FWindows->SetWindowPos(Handle(), insertAfter, flags);
}

void TfmButtons::SetStayOnTop(bool on) {
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
  // Changing a window's flags hides it; it comes back where it was.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) show();
}

void TfmButtons::OnTopOff() {
  FEnableTop = false;
  TimerOntop->SetEnabled(false);
  SetStayOnTop(false);
  PlaceWindow(HWND_NOTOPMOST, SWP_NOSIZE_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TfmButtons::OnTopOn() {
  FEnableTop = true;
  TimerOntop->SetEnabled(true);
  SetStayOnTop(true);
  PlaceWindow(HWND_TOPMOST, SWP_NOSIZE_NOMOVE | SWP_NOOWNERZORDER);
}

void TfmButtons::sbButtonMouseMove() {
  if (!FEnableTop) return;
  TimerOntop->SetInterval(10);
  PlaceWindow(HWND_TOPMOST, SWP_NOSIZE_NOMOVE | SWP_NOOWNERZORDER);
}

void TfmButtons::Timer() {
  if (!FEnableTop || !isVisible()) return;
  TimerOntop->SetInterval(1000); // back to the rhythm once the mouse has left
  const TWindowHandle foreground = FWindows ? FWindows->ForegroundWindow() : 0;
  if (foreground == Handle()) return;
  const TWindowHandle chemStation = FMain.ChemStation ? FMain.ChemStation->Handle() : 0;
  if (chemStation == 0)
    PlaceWindow(HWND_TOP, SWP_NOSIZE_NOMOVE | SWP_NOACTIVATE);
  else if (foreground == chemStation)
    PlaceWindow(HWND_TOPMOST, SWP_NOSIZE_NOMOVE | SWP_NOOWNERZORDER);
  else if (foreground != static_cast<TWindowHandle>(FMain.winId()))
    PlaceWindow(foreground, SWP_NOSIZE_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER); // directly behind it
  else
    PlaceWindow(HWND_TOP, SWP_NOSIZE_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

QRect TfmButtons::GridOnScreen() const { return OnScreen(*FMain.DatafilesGrid); }

QPoint TfmButtons::ClearPosition() const {
  const QScreen* s = FMain.screen();
  const QRect area = s ? s->availableGeometry() : FMain.frameGeometry();
  // The folder list's height, the whole folder panel's width.
  const QRect spare(
      QPoint(FMain.pnFolders->mapToGlobal(QPoint(0, 0)).x(), FMain.Tree->mapToGlobal(QPoint(0, 0)).y()),
      QSize(FMain.pnFolders->width(), FMain.Tree->height()));
  return FirstBarPosition(frameGeometry().size(), FMain.frameGeometry(), spare, area);
}

void TfmButtons::KeepOffGrid() {
  if (!isVisible() || !FMain.isVisible() || FDragging) return;
  // The control bar below the grid too: in a narrow window the status bar
  // takes a second row and lifts it under a bar that stood clear of the grid.
  if (frameGeometry().intersects(GridOnScreen()) || frameGeometry().intersects(OnScreen(*FMain.pnControl)))
    move(ClearPosition());
}

bool TfmButtons::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &FMain || watched == FMain.DatafilesGrid) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) KeepOffGrid();
    return QWidget::eventFilter(watched, event);
  }
  auto* button = qobject_cast<QToolButton*>(watched);
  if (!button) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseMove) sbButtonMouseMove();
  // Dragging a button further than a click would go moves the bar; the button
  // is let go, so its release is no click.
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    const auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() == Qt::LeftButton) {
      FDragStart = e->globalPosition().toPoint();
      FDragOrigin = pos();
      FDragging = false;
      FPressed = true;
    }
    break;
  }
  case QEvent::MouseMove: {
    const auto* e = static_cast<QMouseEvent*>(event);
    if (!FPressed || !(e->buttons() & Qt::LeftButton)) break;
    const QPoint moved = e->globalPosition().toPoint() - FDragStart;
    if (!FDragging && moved.manhattanLength() < QApplication::startDragDistance()) break;
    if (!FDragging) {
      FDragging = true;
      button->setDown(false);
    }
    move(FDragOrigin + moved);
    return true; // the button would take the press back while the mouse is over it
  }
  case QEvent::MouseButtonRelease:
    FPressed = false;
    if (FDragging) {
      FDragging = false;
      return true;
    }
    break;
  default:
    break;
  }
  return QWidget::eventFilter(watched, event);
}

void TfmButtons::closeEvent(QCloseEvent* event) {
  if (!CloseByMain) {
    event->ignore(); // Alt+F4 on the bar: it stays
    return;
  }
  SavePosition();
  event->accept();
}

void TfmButtons::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FShownOnce) return;
  FShownOnce = true;
  // First shown where it was last time, else where it hides nothing of the grid.
  if (!LoadPosition())
    move(ClearPosition());
  else
    KeepOffGrid(); // saved over the grid, which may have grown since
}

void TfmButtons::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow())
    LoadPosition();
  else
    SavePosition();
}

// The position saved and restored is the window's own area (its client
// area), never the frame around it: a window manager tells the frame's size
// only after the window is shown, and a frame position restored as a client
// position would move the bar by the frame's size at every restart.
bool TfmButtons::LoadPosition() {
  if (!FSettings) return false;
  const QString sec = ButtonsSec();
  if (!FSettings->Value(sec, QStringLiteral("Left")) || !FSettings->Value(sec, QStringLiteral("Top")))
    return false;
  const QPoint saved(FSettings->ReadInteger(sec, QStringLiteral("Left"), geometry().x()),
                     FSettings->ReadInteger(sec, QStringLiteral("Top"), geometry().y()));
  if (saved != geometry().topLeft()) setGeometry(QRect(saved, size()));
  KeepFormOnScreen(*this);
  return true;
}

void TfmButtons::SavePosition() {
  if (!FSettings) return;
  FSettings->WriteInteger(ButtonsSec(), QStringLiteral("Left"), geometry().x());
  FSettings->WriteInteger(ButtonsSec(), QStringLiteral("Top"), geometry().y());
}

void TfmButtons::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  SnapToScreenEdges();
  // Window managers that move a window without activating it would otherwise
  // see it jump back to the last saved place at its next activation.
  if (isVisible() && !FSnapping) SavePosition();
}

void TfmButtons::SnapToScreenEdges() {
  const QScreen* s = screen();
  if (FSnapping || !s) return;
  const QRect area = s->availableGeometry();
  const QRect frame = frameGeometry();
  auto snap = [](int low, int high, int areaLow, int areaHigh) {
    if (std::abs(low - areaLow) <= SnapBuffer) return areaLow - low;
    if (std::abs(high - areaHigh) <= SnapBuffer) return areaHigh - high;
    return 0;
  };
  const int dx = snap(frame.left(), frame.right(), area.left(), area.right());
  const int dy = snap(frame.top(), frame.bottom(), area.top(), area.bottom());
  if (dx == 0 && dy == 0) return;
  FSnapping = true;
  move(pos() + QPoint(dx, dy));
  FSnapping = false;
}

} // namespace tallyra::app
