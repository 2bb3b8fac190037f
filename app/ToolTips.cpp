#include "app/ToolTips.h"

#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace tallyra::app {

namespace {

constexpr int kTipMargin = 40; // a tool tip's frame and margins, with room to spare
constexpr int kTipChars = 100; // a tool tip's lines hold at most about this many characters
constexpr int kTipMinChars = 10;
// Qt puts a tip this far right of the point it is shown for, and a mouse
// pointer's height below it (16 pixels unless the platform's pointer is larger).
constexpr int kTipShift = 2;
constexpr int kTipDrop = 16;
constexpr int kTipSpare = 4; // room to spare beside a tool tip's measured size

// The part of w's window that is on the screen, in global coordinates.
QRect WindowArea(const QWidget& w) {
  const QWidget* window = w.window();
  QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
  if (const QScreen* s = window->screen()) area &= s->geometry();
  return area;
}

} // namespace

QString FitPrefix(const QFontMetrics& fm, const QString& text, const QString& suffix, int width) {
  qsizetype lo = 0;
  qsizetype hi = text.size();
  while (lo < hi) {
    const qsizetype mid = (lo + hi + 1) / 2;
    if (fm.horizontalAdvance(text.left(mid) + suffix) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  if (lo > 0 && text[lo - 1].isHighSurrogate()) --lo; // never split a character
  return text.left(lo) + suffix;
}

QString WrapText(const QString& text, const QFontMetrics& fm, int width) {
  QStringList out;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    for (QString word : paragraph.split(QLatin1Char(' '))) {
      const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (fm.horizontalAdvance(joined) <= width) {
        line = joined;
        continue;
      }
      if (!line.isEmpty()) out << line;
      // A word wider than a line is cut, at its last delimiter that fits.
      while (fm.horizontalAdvance(word) > width) {
        qsizetype cut = FitPrefix(fm, word, QString(), width).size();
        const qsizetype slash = word.lastIndexOf(QLatin1Char('/'), cut - 1);
        if (slash > 0) cut = slash + 1;
        if (cut < 1) cut = word[0].isHighSurrogate() && word.size() > 1 ? 2 : 1; // one character at least
        out << word.left(cut);
        word = word.mid(cut);
      }
      line = word;
    }
    out << line;
  }
  return out.join(QLatin1Char('\n'));
}

QString WindowToolTipText(const QString& text, const QWidget& w) {
  const QFontMetrics fm(QToolTip::font());
  const int width = std::min(WindowArea(w).width() - kTipMargin, fm.averageCharWidth() * kTipChars);
  return WrapText(text, fm, std::max(width, fm.averageCharWidth() * kTipMinChars));
}

void ShowWindowToolTip(QPoint At, const QString& Text, QWidget* w) {
  // The tip's size as Qt's tip label makes it: the lines, within a margin.
  const QFontMetrics fm(QToolTip::font());
  const int frame = 1 + w->style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, w);
  const QSize tip =
      fm.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::AlignLeft, Text).size() +
      QSize(2 * frame, 2 * frame);
  const QRect area = WindowArea(*w);
  // Left as far as it needs to end within the window.
  const int right = area.x() + area.width() - kTipSpare - tip.width();
  const int x = std::max(std::min(At.x() + kTipShift, right), area.x());
  // Above the mouse where there is no room below it.
  int y = At.y() + kTipDrop;
  if (y + tip.height() > area.y() + area.height() - kTipSpare) y = At.y() - kTipSpare - tip.height();
  y = std::max(y, area.y());
  QToolTip::showText(QPoint(x - kTipShift, y - kTipDrop), Text, w);
}

} // namespace tallyra::app
