#pragma once
// Shared pieces of the application tests: a grid whose cell texts are a table,
// and synthetic mouse and key input sent the way the window system sends it.

#include "app/ExceptionReport.h"
#include "app/Grid.h"
#include "app/MyStatusBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <map>
#include <ostream>
#include <utility>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tallyra::app::test {

class TTestGrid : public TGrid {
public:
  explicit TTestGrid(QWidget* parent, const QString& name = QStringLiteral("TTestGrid"))
      : TGrid(parent, name) {}

  void Redimension() override {}
  TDatafile* GetDatafile(int32_t) const override { return nullptr; }
  TPeak* GetPeak(int32_t, int32_t) const override { return nullptr; }
  QString GetCellText(int32_t ACol, int32_t ARow) const override {
    const auto it = Texts.find({ACol, ARow});
    return it != Texts.end() ? it->second : TGrid::GetCellText(ACol, ARow);
  }
  void SetText(int32_t ACol, int32_t ARow, const QString& text) { Texts[{ACol, ARow}] = text; }

  using TGrid::CellState;
  using TGrid::TextWidth;

  std::map<std::pair<int32_t, int32_t>, QString> Texts;
};

// A shown top-level window of a fixed size hosting one grid with `cols` columns
// (kinds 0 .. cols-1, each 60 pixels wide but the row-number column) and `rows`
// rows, header included.
template <typename TGridClass> struct TGridHostOf {
  TGridHostOf(int32_t cols, int32_t rows, QSize size = {640, 400}) {
    window.resize(size);
    grid = new TGridClass(&window); // owned by the window
    for (int32_t k = 1; k < cols; ++k)
      grid->Columns().AddColumn(k, QStringLiteral("C%1").arg(k), 60, {}, DT_LEFT);
    grid->SetRowCount(rows);
    window.show();
    QApplication::processEvents();
  }
  QWidget window;
  TGridClass* grid;
};
using TGridHost = TGridHostOf<TTestGrid>;

inline QPoint CellCenter(const TGrid& grid, int32_t col, int32_t row) {
  return grid.CellRect(col, row).center();
}

inline void SendMouse(TGrid& grid, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
  QWidget* vp = grid.viewport();
  QMouseEvent e(type, QPointF(pos), QPointF(vp->mapToGlobal(pos)), button, buttons, mods);
  QApplication::sendEvent(vp, &e);
}

inline void Click(TGrid& grid, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = {}) {
  SendMouse(grid, QEvent::MouseButtonPress, pos, button, button, mods);
  SendMouse(grid, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
}

inline void DoubleClick(TGrid& grid, QPoint pos) {
  Click(grid, pos);
  SendMouse(grid, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
  SendMouse(grid, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

inline void Drag(TGrid& grid, QPoint from, QPoint to) {
  SendMouse(grid, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(grid, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  SendMouse(grid, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(grid, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

inline void Hover(TGrid& grid, QPoint pos) {
  SendMouse(grid, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}

inline void Key(QWidget& target, int key, Qt::KeyboardModifiers mods = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(&target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(&target, &release);
}

// Collects reported exceptions for the life of the object.
struct TReportCatcher {
  TReportCatcher() {
    previous = SetExceptionReporter([this](const QString& text) { reports << text; });
  }
  ~TReportCatcher() { SetExceptionReporter(previous); }
  QStringList reports;
  TExceptionReporter previous;
};

// The five selection-statistics panels of a status bar.
inline QStringList StatsPanels(const TMyStatusBar& bar) {
  QStringList out;
  for (int i = 6; i <= 10; ++i)
    out << bar.PanelText(i);
  return out;
}

} // namespace tallyra::app::test
