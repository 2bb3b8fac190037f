#pragma once
// Keeping restored windows where the user can reach them: a placement saved on
// another desktop (a larger screen, a monitor since removed) is moved back.

class QWidget;

namespace tallyra::app {

// Moves the window inside the desktop's area (the primary screen) when it lies
// partly outside: its left edge to at most the desktop's right edge minus the
// window's width and at least the desktop's left edge; the top edge likewise.
void KeepFormOnScreen(QWidget& form);

} // namespace tallyra::app
