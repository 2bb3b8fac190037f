#pragma once
// A row of widgets that goes on in a second row (and a third) when the width
// does not hold them all, instead of pressing them over each other. The last
// widget may keep to the right edge of the row it ends up in.

#include <QLayout>
#include <QList>

namespace tallyra::app {

class TWrapLayout : public QLayout {
public:
  explicit TWrapLayout(QWidget* parent = nullptr);
  TWrapLayout(const TWrapLayout&) = delete;
  TWrapLayout& operator=(const TWrapLayout&) = delete;
  ~TWrapLayout() override;

  // The last item stands at the right end of its row.
  void SetLastToTheRight(bool right) { FLastToTheRight = right; }
  // The last item, while it is shown, takes the rest of its row; it goes on to
  // a new row only when less than its minimum width is left.
  void SetLastFillsTheRow(bool fill) { FLastFillsTheRow = fill; }
  // The height of each row (items are centred in it); 0: their tallest size hint.
  void SetRowHeight(int height) { FRowHeight = height; }

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

private:
  // Lays the items out in rect (when apply) and gives the height they take.
  int DoLayout(const QRect& rect, bool apply) const;
  int RowHeight() const;

  QList<QLayoutItem*> FItems;
  bool FLastToTheRight = false;
  bool FLastFillsTheRow = false;
  int FRowHeight = 0;
};

} // namespace tallyra::app
