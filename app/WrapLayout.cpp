/*
 * Places a layout's shown items left to right and starts a new row when the next one would pass
 * the right edge. DoLayout does this work both for setGeometry, which applies it, and for
 * heightForWidth, which only measures, so the parent's height follows its width. All rows share
 * RowHeight, which is either the set height or the tallest size hint among the shown items.
 */
#include "app/WrapLayout.h"

#include <QWidget>
#include <algorithm>

namespace tallyra::app {

TWrapLayout::TWrapLayout(QWidget* parent) : QLayout(parent) {}

TWrapLayout::~TWrapLayout() {
  while (QLayoutItem* item = takeAt(0))
    delete item; // the layout owns its items (not their widgets)
}

void TWrapLayout::addItem(QLayoutItem* item) { FItems.append(item); }

int TWrapLayout::count() const { return int(FItems.size()); }

QLayoutItem* TWrapLayout::itemAt(int index) const {
  return index >= 0 && index < FItems.size() ? FItems[index] : nullptr;
}

QLayoutItem* TWrapLayout::takeAt(int index) {
  return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

Qt::Orientations TWrapLayout::expandingDirections() const { return {}; }

bool TWrapLayout::hasHeightForWidth() const { return true; }

int TWrapLayout::heightForWidth(int width) const { return DoLayout(QRect(0, 0, width, 0), false); }

int TWrapLayout::RowHeight() const {
  if (FRowHeight > 0) return FRowHeight;
  int h = 0;
  for (const QLayoutItem* item : FItems)
    if (!item->isEmpty()) h = std::max(h, item->sizeHint().height());
  return h;
}

QSize TWrapLayout::minimumSize() const {
  // As narrow as the widest item; as high as one row.
  QSize size;
  for (const QLayoutItem* item : FItems)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return QSize(size.width(), RowHeight()) + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TWrapLayout::sizeHint() const {
  // Everything in one row.
  int width = 0;
  for (const QLayoutItem* item : FItems)
    if (!item->isEmpty()) width += item->sizeHint().width() + spacing();
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), RowHeight() + m.top() + m.bottom());
}

void TWrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  DoLayout(rect, true);
}

int TWrapLayout::DoLayout(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int rowHeight = RowHeight();
  const int gap = std::max(0, spacing());
  int x = area.x(), y = area.y();
  bool rowEmpty = true;
  QList<QLayoutItem*> visible;
  for (QLayoutItem* item : FItems)
    if (!item->isEmpty()) visible << item;
  for (qsizetype i = 0; i < visible.size(); ++i) {
    QLayoutItem* item = visible[i];
    const QSize hint = item->sizeHint();
    // Compares with the last of all items, so while that item is hidden no item fills the row.
    const bool fills = FLastFillsTheRow && item == FItems.last();
    int w = std::min(fills ? item->minimumSize().width() : hint.width(), area.width());
    // Wraps only when the row already holds an item, so an item wider than the area still gets a
    // row of its own, at its clamped width.
    if (!rowEmpty && x + w > area.x() + area.width()) {
      x = area.x();
      y += rowHeight + gap;
      rowEmpty = true;
    }
    // In an area from 0 to 300 with x = 220, the filling item gets width 80, or its minimum width
    // if that is larger.
    if (fills) w = std::max(w, area.x() + area.width() - x);
    const int h = std::min(rowHeight, std::max(hint.height(), item->minimumSize().height()));
    int left = x;
    // Moved right only as far as the room allows, and never left of x.
    if (FLastToTheRight && i == visible.size() - 1) left = std::max(x, area.x() + area.width() - w);
    if (apply) item->setGeometry(QRect(left, y + (rowHeight - h) / 2, w, h));
    x = left + w + gap;
    rowEmpty = false;
  }
  const QMargins m = contentsMargins();
  // The height from the area's top to the end of the last row, plus the margins; with no shown
  // items it is one row height.
  return y + rowHeight - area.y() + m.top() + m.bottom();
}

} // namespace tallyra::app
