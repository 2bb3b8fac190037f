#pragma once
// Tool tips that stay within their window. Shown at the mouse as it is, a long
// tip runs across the screen past the window's right edge, and one shown for
// the window's lowest line (the status bar) hangs below it. So the text is
// broken into lines that fit the window, and the tip moves left, and above the
// mouse, as far as it needs to end within the window (and the screen).

#include <QFontMetrics>
#include <QPoint>
#include <QString>

class QWidget;

namespace tallyra::app {

// Longest prefix of `text` that fits `width` with `suffix` after it; a
// character is never split.
QString FitPrefix(const QFontMetrics& fm, const QString& text, const QString& suffix, int width);
// The text broken into lines no wider than width: at blanks where it can be,
// inside a word (after a path delimiter where there is one) where a word
// alone is wider. Line breaks of the text stay.
QString WrapText(const QString& text, const QFontMetrics& fm, int width);

// The text in the lines a tool tip of w shows it in: as wide as w's window
// (the part of it on the screen) leaves room for, and at most about 100
// characters, so that a long text reads as lines.
QString WindowToolTipText(const QString& text, const QWidget& w);
// Shows Text (in lines, as WindowToolTipText makes them) as w's tool tip for
// the mouse at At (global), placed to end within w's window and the screen.
void ShowWindowToolTip(QPoint At, const QString& Text, QWidget* w);

} // namespace tallyra::app
