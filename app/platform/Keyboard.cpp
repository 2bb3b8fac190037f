/*
 * Reads the Ctrl key's live state from Qt, not from an event.
 */
#include "app/platform/Keyboard.h"

#include <QGuiApplication>

namespace tallyra::app {

bool TQtKeyboard::IsCtrlDown() const {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

} // namespace tallyra::app
