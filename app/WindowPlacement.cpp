#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tallyra::app {

void KeepFormOnScreen(QWidget& form) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect r = screen->geometry();
  const QSize size = form.frameGeometry().size();
  int left = form.x(), top = form.y();
  if (left > r.x() + r.width() - size.width()) left = r.x() + r.width() - size.width();
  if (left < r.x()) left = r.x();
  if (top > r.y() + r.height() - size.height()) top = r.y() + r.height() - size.height();
  if (top < r.y()) top = r.y();
  // A window already inside is left where it is (a move would be one more
  // frame position for a window manager to interpret).
  if (left != form.x() || top != form.y()) form.move(left, top);
}

} // namespace tallyra::app
