/*
 * Exercises TGrid through TTestGrid and the TGridHost helpers. Cell rules such as formats,
 * colours, contrast and elision are checked with direct calls. Selection, sizing, column moves,
 * scrolling and tool tips are driven by simulated clicks, drags, keys and hovers, and painting is
 * checked on pixels from Render. Coordinates are column then row; column 0 holds row numbers and
 * row 0 captions, so data starts at 1,1. Most tests build a fresh host per case, so no selection
 * or scroll position carries over.
 */
#include "AppTestSupport.h"

#include "workbook/Exception.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace tallyra;
using namespace tallyra::app;
using namespace tallyra::app::test;

namespace {

// The magenta fill makes unpainted pixels stand out, and the image matches the viewport, so
// CellRect rectangles index it directly.
QImage Render(TGrid& grid) {
  QImage image(grid.viewport()->size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  grid.viewport()->render(&image);
  return image;
}

// A new grid is two by two with one fixed row and column, and only the row-number column is
// described. That column shows its caption and each row's own index, and cells past the column
// list give empty text.
TEST(Grid, StartsWithTheRowNumberColumn) {
  TTestGrid grid(nullptr);
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.FixedRows(), 1);
  EXPECT_EQ(grid.FixedCols(), 1);
  EXPECT_EQ(grid.DefaultRowHeight(), 17);
  EXPECT_EQ(grid.ColWidths(0), 30);
  EXPECT_EQ(grid.frameShape(), QFrame::NoFrame);
  ASSERT_EQ(grid.Columns().Count(), 1);
  const TColumn* number = grid.Columns().GetColumn(0);
  EXPECT_EQ(number->ID, 0);
  EXPECT_EQ(number->Index, -1);
  EXPECT_EQ(number->Caption, QStringLiteral("#"));
  EXPECT_EQ(number->DTFormat, DT_RIGHT);
  grid.SetRowCount(12);
  EXPECT_EQ(grid.GetCellText(0, 0), QStringLiteral("#"));
  EXPECT_EQ(grid.GetCellText(0, 1), QStringLiteral("1"));
  EXPECT_EQ(grid.GetCellText(0, 11), QStringLiteral("11"));
  EXPECT_EQ(grid.GetCellText(1, 5), QString()); // beyond the column list
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 1);
}

// The path column lands at grid column 1, after the row-number column, and column 2, with no
// description, gets format 0. Data cells carry the bits 0x24 on top of their column's own format.
TEST(Grid, BaseCellOperations) {
  TTestGrid grid(nullptr);
  grid.Columns().AddColumn(1, QStringLiteral("Path"), 200, {}, DT_PATH_ELLIPSIS);
  const TGridDrawState fixed{TGridDrawFlag::gdFixed};
  const TGridDrawState selected{TGridDrawFlag::gdSelected, TGridDrawFlag::gdFocused};
  EXPECT_EQ(grid.GetCellDTFormat(2, 1, {}), 0u);    // no column description
  EXPECT_EQ(grid.GetCellDTFormat(1, 0, fixed), 5u); // header: centred
  EXPECT_EQ(grid.GetCellDTFormat(1, 1, {}), DT_PATH_ELLIPSIS | 0x24u);
  EXPECT_EQ(grid.GetCellDTFormat(0, 3, fixed), DT_RIGHT | 0x24u);
  EXPECT_EQ(grid.GetCellColor(0, 1, fixed), clBtnFace);
  EXPECT_EQ(grid.GetCellColor(1, 1, selected), clSelectedCell);
  EXPECT_EQ(grid.GetCellColor(1, 1, {}), clWindow);
  EXPECT_TRUE(grid.GetCellFontStyle(1, 1, selected).empty());
}

// Going by the pairs, the switch lies on the sum of the three colour bytes: 299 gets white and 300
// gets black. Pure 0x0000FF, which sums to 255, gets white.
TEST(Grid, ContrastColor) {
  struct TCase {
    TColor background;
    TColor text;
  };
  const TCase cases[] = {
      {0x000000, clWhite}, {0xFFFFFF, clBlack},   {0x646463, clWhite}, // 0x63+0x64+0x64 = 299
      {0x646464, clBlack},                                             // 300
      {0xF0CBA6, clBlack}, {0x0000FF, clWhite},   {clBtnFace, clBlack},
      {clWindow, clBlack}, {0x80000000, clBlack}, // any system colour
  };
  for (const auto& c : cases)
    EXPECT_EQ(TGrid::ContrastColor(c.background), c.text) << std::hex << c.background;
}

TEST(Grid, CellTextIsDrawnOnOneLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"A\r\nB", "A  B"}, {"A\nB", "A  B"}, {"A\rB", "A  B"}, {"A\n\n\nB", "A    B"}, {"AB", "AB"}};
  for (const auto& [in, out] : cases)
    EXPECT_EQ(OneLineText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;

  // The cell with a CR LF in it looks exactly like the cell with two blanks.
  TGridHost a(3, 3);
  // The hosts differ only in this cell's text, so comparing the rendered regions shows that a line
  // break is drawn as blanks, not just that OneLineText maps it so.
  TGridHost b(3, 3);
  a.grid->SetText(2, 2, QStringLiteral("A\r\nB"));
  b.grid->SetText(2, 2, QStringLiteral("A  B"));
  const QRect cell = a.grid->CellRect(2, 2);
  ASSERT_EQ(cell, b.grid->CellRect(2, 2));
  EXPECT_EQ(Render(*a.grid).copy(cell), Render(*b.grid).copy(cell));
}

TEST(Grid, TextColourFollowsTheBackground) {
  // TColoured overrides only the colour of cell 2,2, so the test sets that background and checks
  // which text colour the grid picks.
  class TColoured : public TTestGrid {
  public:
    using TTestGrid::TTestGrid;
    TColor Background = 0;
    TColor GetCellColor(int32_t ACol, int32_t ARow, TGridDrawState AState) const override {
      return ACol == 2 && ARow == 2 ? Background : TTestGrid::GetCellColor(ACol, ARow, AState);
    }
  };
  for (const TColor background : {TColor(0x000000), TColor(0xE0E0E0)}) {
    TGridHostOf<TColoured> host(3, 4, {400, 200});
    TColoured* grid = host.grid;
    grid->Background = background;
    grid->SetText(2, 2, QStringLiteral("MMMM"));
    const QImage image = Render(*grid);
    const QRect cell = grid->CellRect(2, 2);
    // On black, the background gives 0 and white text must exceed 200. On 0xE0E0E0, nothing may be
    // lighter than the background, and black text must go below 60.
    int darkest = 255;
    int lightest = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) {
        darkest = std::min(darkest, qGray(image.pixel(x, y)));
        lightest = std::max(lightest, qGray(image.pixel(x, y)));
      }
    if (background == 0) {
      EXPECT_EQ(darkest, 0);
      EXPECT_GT(lightest, 200) << "white text on black";
    } else {
      EXPECT_EQ(lightest, 0xE0);
      EXPECT_LT(darkest, 60) << "black text on light grey";
    }
  }
}

TEST(Grid, SelectedAndFixedCellsArePaintedInTheirColours) {
  TGridHost host(4, 6);
  // The selection covers cell 3,3 and leaves 1,4 out, and each sample lies one pixel in from the
  // cell's corner, off its edge.
  host.grid->SetSelection({2, 2, 3, 3});
  const QImage image = Render(*host.grid);
  const QPoint inside = host.grid->CellRect(3, 3).topLeft() + QPoint(1, 1);
  EXPECT_EQ(image.pixel(inside), QColor(0xA6, 0xCB, 0xF0).rgb());
  const QPoint outside = host.grid->CellRect(1, 4).topLeft() + QPoint(1, 1);
  EXPECT_EQ(image.pixel(outside), host.grid->palette().color(QPalette::Base).rgb());
  const QPoint header = host.grid->CellRect(2, 0).topLeft() + QPoint(1, 1);
  EXPECT_EQ(image.pixel(header), host.grid->palette().color(QPalette::Button).rgb());
}

TEST(Grid, EllipsisKeepsWhatMatters) {
  const QFontMetrics fm(QApplication::font());
  const QString path = QStringLiteral("C:\\Chem32\\1\\DATA\\SEQ-2024-05\\SAMPLE001.D");
  const int width = fm.horizontalAdvance(QStringLiteral("C:\\Chem32\\1...\\SAMPLE001.D"));
  const QString shortPath = ElideCellText(fm, path, width, DT_PATH_ELLIPSIS);
  EXPECT_TRUE(shortPath.startsWith(QStringLiteral("C:\\Chem32"))) << shortPath.toStdString();
  EXPECT_TRUE(shortPath.endsWith(QStringLiteral("...\\SAMPLE001.D"))) << shortPath.toStdString();
  EXPECT_LE(fm.horizontalAdvance(shortPath), width);

  const QString info = QStringLiteral("Calibration standard level 3, batch 17");
  const QString shortInfo = ElideCellText(fm, info, 80, DT_END_ELLIPSIS);
  EXPECT_TRUE(shortInfo.endsWith(QStringLiteral("..."))) << shortInfo.toStdString();
  EXPECT_TRUE(info.startsWith(shortInfo.chopped(3)));
  EXPECT_LE(fm.horizontalAdvance(shortInfo), 80);

  EXPECT_EQ(ElideCellText(fm, info, 80, DT_LEFT), info);            // no ellipsis asked for
  EXPECT_EQ(ElideCellText(fm, path, 5000, DT_PATH_ELLIPSIS), path); // fits
  // This width is too small even for the file name, so the name itself is cut too.
  const QString tiny =
      ElideCellText(fm, path, fm.horizontalAdvance(QStringLiteral("...\\SAMP...")), DT_PATH_ELLIPSIS);
  EXPECT_TRUE(tiny.startsWith(QStringLiteral("...\\SAMP")))
      << tiny.toStdString(); // even the name is shortened
}

// --- selection by mouse and keys ----------------------------------------------

TEST(Grid, HeaderAndCornerClicksSelectWholeLines) {
  // current is where the focus lands: a header goes to its column's first data row, a row number
  // to its row's first data column, and the corner to 1,1. Each click, left or right, must emit
  // OnSelectionChanged once.
  struct TCase {
    const char* name;
    int32_t col;
    int32_t row;
    TGridRect selection;
    TGridCoord current;
  };
  // 6 columns (0..5), 10 rows (0..9).
  const TCase cases[] = {
      {"column header", 3, 0, {3, 1, 3, 9}, {3, 1}},
      {"row number", 0, 4, {1, 4, 5, 4}, {1, 4}},
      {"top-left corner", 0, 0, {1, 1, 5, 9}, {1, 1}},
  };
  for (const auto& c : cases) {
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
      TGridHost host(6, 10);
      host.grid->FocusCell(2, 6, true);
      int changes = 0;
      QObject::connect(host.grid, &TGrid::OnSelectionChanged, [&] { ++changes; });
      Click(*host.grid, CellCenter(*host.grid, c.col, c.row), button);
      EXPECT_EQ(host.grid->Selection(), c.selection) << c.name;
      EXPECT_EQ((TGridCoord{host.grid->Col(), host.grid->Row()}), c.current) << c.name;
      EXPECT_EQ(changes, 1) << c.name;
    }
  }
}

// Shift on a row number extends the selection to whole rows from the current
// row, as Shift on a cell extends it from the current cell.
TEST(Grid, ShiftOnARowNumberExtendsToWholeRows) {
  struct TCase {
    const char* name;
    std::vector<std::pair<TGridCoord, Qt::KeyboardModifiers>> clicks;
    TGridRect selection;
  };
  // 6 columns (0..5), 10 rows (0..9); the current cell starts at 2,6.
  const TCase cases[] = {
      {"up from a cell", {{{0, 4}, Qt::ShiftModifier}}, {1, 4, 5, 6}},
      {"down from a cell", {{{0, 8}, Qt::ShiftModifier}}, {1, 6, 5, 8}},
      {"from a row number", {{{0, 3}, Qt::NoModifier}, {{0, 7}, Qt::ShiftModifier}}, {1, 3, 5, 7}},
      {"and back again",
       {{{0, 3}, Qt::NoModifier}, {{0, 7}, Qt::ShiftModifier}, {{0, 2}, Qt::ShiftModifier}},
       {1, 2, 5, 3}},
      {"on the current row", {{{0, 6}, Qt::ShiftModifier}}, {1, 6, 5, 6}},
      {"then a cell with Shift", {{{0, 3}, Qt::NoModifier}, {{4, 5}, Qt::ShiftModifier}}, {1, 3, 4, 5}},
  };
  // The anchor is the current cell, or the row of a plain row-number click. From row 6, Shift on
  // row 4 selects rows 4 to 6 across columns 1 to 5. After a plain click on row 3, Shift on 7
  // gives 3 to 7, then Shift on 2 gives 2 to 3. Shift on cell 4,5 gives the rectangle 1,3 to 4,5.
  for (const auto& c : cases) {
    TGridHost host(6, 10);
    host.grid->FocusCell(2, 6, true);
    for (const auto& [at, modifiers] : c.clicks)
      Click(*host.grid, CellCenter(*host.grid, at.X, at.Y), Qt::LeftButton, modifiers);
    EXPECT_EQ(host.grid->Selection(), c.selection) << c.name;
  }
}

TEST(Grid, MouseSelection) {
  TGridHost host(6, 10);
  TTestGrid& grid = *host.grid;
  std::vector<TGridCoord> selected;
  QObject::connect(&grid, &TGrid::OnSelectCell, [&](int32_t c, int32_t r) { selected.push_back({c, r}); });

  Click(grid, CellCenter(grid, 2, 3));
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 3, 2, 3}));
  EXPECT_EQ(selected, (std::vector<TGridCoord>{{2, 3}}));

  Drag(grid, CellCenter(grid, 2, 2), CellCenter(grid, 4, 5));
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 2, 4, 5}));
  EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), (TGridCoord{2, 2})); // the current cell stays where pressed

  // Shift spans from the current cell 2,2, left by the drag, to 5,1, and the rectangle is
  // normalised to 2,1 to 5,2.
  Click(grid, CellCenter(grid, 5, 1), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 1, 5, 2}));

  // A right click inside the selection keeps it for the pop-up menu ...
  Click(grid, CellCenter(grid, 4, 2), Qt::RightButton);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 1, 5, 2}));
  // ... one outside takes the selection with it.
  Click(grid, CellCenter(grid, 1, 7), Qt::RightButton);
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 7, 1, 7}));
  EXPECT_EQ(grid.Row(), 7);

  Click(grid, QPoint(630, 390)); // beyond the last cell: nothing
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 7, 1, 7}));
}

TEST(Grid, KeyboardSelection) {
  TGridHost host(6, 200, {640, 400});
  TTestGrid& grid = *host.grid;
  struct TStep {
    int key;
    Qt::KeyboardModifiers mods;
    TGridRect selection;
    TGridCoord current;
  };
  // Shift with an arrow or End grows the selection while the current cell stays at 2,2, and a
  // plain arrow collapses it onto the new current cell.
  const TStep steps[] = {
      {Qt::Key_Down, {}, {1, 2, 1, 2}, {1, 2}},
      {Qt::Key_Right, {}, {2, 2, 2, 2}, {2, 2}},
      {Qt::Key_Down, Qt::ShiftModifier, {2, 2, 2, 3}, {2, 2}},
      {Qt::Key_Right, Qt::ShiftModifier, {2, 2, 3, 3}, {2, 2}},
      {Qt::Key_End, Qt::ShiftModifier, {2, 2, 5, 3}, {2, 2}},
      {Qt::Key_Up, {}, {2, 1, 2, 1}, {2, 1}},
      {Qt::Key_Up, {}, {2, 1, 2, 1}, {2, 1}}, // stays on the first data row
      {Qt::Key_Left, {}, {1, 1, 1, 1}, {1, 1}},
      {Qt::Key_Left, {}, {1, 1, 1, 1}, {1, 1}}, // never onto the row numbers
      {Qt::Key_End, Qt::ControlModifier, {5, 199, 5, 199}, {5, 199}},
      {Qt::Key_Home, {}, {1, 199, 1, 199}, {1, 199}},
      {Qt::Key_Home, Qt::ControlModifier, {1, 1, 1, 1}, {1, 1}},
  };
  for (const auto& s : steps) {
    Key(grid, s.key, s.mods);
    EXPECT_EQ(grid.Selection(), s.selection) << s.key;
    EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), s.current) << s.key;
  }
  // Page down moves by the visible rows and scrolls the current row into view.
  const int32_t page = grid.VisibleRowCount();
  ASSERT_GT(page, 5);
  Key(grid, Qt::Key_PageDown);
  Key(grid, Qt::Key_PageDown);
  EXPECT_EQ(grid.Row(), 1 + 2 * page);
  EXPECT_FALSE(grid.CellRect(1, grid.Row()).isEmpty());
  EXPECT_EQ(grid.verticalScrollBar()->value(), grid.TopRow() - 1);
}

// --- widths, tool tips, moving ------------------------------------------------

TEST(Grid, DoubleClickOnABorderFitsTheColumn) {
  TGridHost host(5, 6);
  TTestGrid& grid = *host.grid;
  const QString longText = QStringLiteral("A rather long sample name");
  grid.SetText(2, 4, longText);
  grid.SetText(3, 2, QStringLiteral("ab"));
  grid.SetText(3, 0, QStringLiteral("c")); // short header too
  // The point lies one pixel past a header cell's right edge, where a double-click fits the column
  // to its left and a drag sizes it.
  const auto border = [&](int32_t col) {
    const QRect r = grid.CellRect(col, 0);
    return QPoint(r.right() + 1, r.center().y());
  };
  // Column 2 gets its widest text plus 4, and column 3's 32 matches the 28 of its note plus that
  // same 4.
  DoubleClick(grid, border(2));
  EXPECT_EQ(grid.ColWidths(2), grid.TextWidth(longText, {}) + 4);
  DoubleClick(grid, border(3));
  EXPECT_EQ(grid.ColWidths(3), 32); // everything narrower than 28
  // Not on a border: widths stay.
  DoubleClick(grid, CellCenter(grid, 4, 0));
  DoubleClick(grid, border(4) + QPoint(0, 40)); // a border, but not in the header
  EXPECT_EQ(grid.ColWidths(4), 60);

  // Dragging a border sizes the column.
  Drag(grid, border(1), border(1) + QPoint(25, 0));
  // Column 1 starts at the 60-pixel default, so a 25-pixel drag makes it 85.
  EXPECT_EQ(grid.ColWidths(1), 85);
}

TEST(Grid, ToolTipOnlyForTextThatDoesNotFit) {
  TGridHost host(3, 4);
  TTestGrid& grid = *host.grid;
  const QString text = QStringLiteral("Sample 17 / vial 3");
  grid.SetText(2, 2, text);
  grid.SetText(1, 2, QStringLiteral("two\nlines"));
  grid.SetText(2, 0, QStringLiteral("A header caption much wider than its column"));
  const int exact = grid.TextWidth(text, {});

  struct TCase {
    int width;
    bool tip;
  };
  // At exactly TextWidth there is no tip, one pixel less brings a tip holding the whole text, and
  // wider again brings none.
  for (const TCase& c : {TCase{exact, false}, TCase{exact - 1, true}, TCase{exact + 30, false}}) {
    grid.SetColWidths(2, c.width);
    Hover(grid, CellCenter(grid, 2, 2));
    EXPECT_EQ(grid.Hint(), c.tip ? text : QString()) << c.width;
  }
  Hover(grid, CellCenter(grid, 1, 2)); // a line feed always gets a tip
  EXPECT_EQ(grid.Hint(), QStringLiteral("two\nlines"));
  // A caption cut short shows whole in its tip; one that fits gets none.
  grid.SetColWidths(2, 20);
  Hover(grid, CellCenter(grid, 2, 0));
  EXPECT_EQ(grid.Hint(), QStringLiteral("A header caption much wider than its column"));
  Hover(grid, CellCenter(grid, 1, 0));
  EXPECT_EQ(grid.Hint(), QString());
  Hover(grid, QPoint(600, 350)); // nor the empty area
  EXPECT_EQ(grid.Hint(), QString());
}

// A tip is wrapped to the window's width and placed to end within the window,
// wherever over the grid the mouse is.
TEST(Grid, ToolTipStaysWithinTheWindow) {
  TGridHost host(6, 4, QSize(420, 300));
  host.window.move(40, 40);
  QApplication::processEvents();
  TTestGrid& grid = *host.grid;
  const QRect window(host.window.mapToGlobal(QPoint(0, 0)), host.window.size());
  // Qt shows a tool tip in a top-level label with this object name, so a visible one gives the
  // geometry the tip really got.
  const auto shownTip = []() -> const QWidget* {
    for (const QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) return w;
    return nullptr;
  };
  // Columns 1, 3 and 5 put the mouse at the left, middle and right, so placement is checked from
  // each side.
  for (const int32_t col : {1, 3, 5}) {
    SCOPED_TRACE(col);
    grid.SetText(col, 2,
                 QStringLiteral("Column %1: REPORT01.XLS cannot be opened: permission denied. The file was found "
                                "but could not be read; quantitate the data file again to write it anew.")
                     .arg(col));
    const QPoint at = CellCenter(grid, col, 2);
    Hover(grid, at);
    ASSERT_TRUE(grid.Hint().contains('\n')) << "wrapped to the window";
    // Hover only sets Hint, and the ToolTip help event sent to the viewport makes the grid show
    // the tip.
    QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &help);
    const QWidget* tip = shownTip();
    ASSERT_NE(tip, nullptr);
    const QRect r = tip->geometry();
    EXPECT_TRUE(window.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " in "
                                    << window.x() << "," << window.y() << " " << window.width() << "x"
                                    << window.height();
  }
  QToolTip::hideText();
}

// Text wider than its cell is never cut off unmarked: it ends in an ellipsis
// (a path keeps its last part), whatever the column's alignment. Text that
// fits the cell but not its margins is shown whole.
TEST(Grid, TextWiderThanItsCellIsShortenedWithAnEllipsis) {
  const QFontMetrics fm(QApplication::font());
  const QString time = QStringLiteral("2016-11-28 19:13:50");
  const int w = fm.horizontalAdvance(time);
  // For each alignment, width w keeps the text whole, and w - 1 cuts it to a prefix plus "..." at
  // most w - 1 - 4 wide.
  for (uint32_t flags : {DT_LEFT, DT_CENTER, DT_RIGHT, DT_LEFT | DT_END_ELLIPSIS}) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(FitCellText(fm, time, w, flags), time);
    EXPECT_EQ(FitCellText(fm, time, w + 10, flags), time);
    const QString cut = FitCellText(fm, time, w - 1, flags);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("..."))) << cut.toStdString();
    EXPECT_TRUE(time.startsWith(cut.chopped(3))) << cut.toStdString();
    EXPECT_LE(fm.horizontalAdvance(cut), w - 1 - 4);
  }
  const QString path = QStringLiteral("/data/sequences/2016/MF744.D");
  const QString shortPath = FitCellText(fm, path, fm.horizontalAdvance(path) / 2, DT_PATH_ELLIPSIS);
  EXPECT_TRUE(shortPath.endsWith(QStringLiteral(".../MF744.D"))) << shortPath.toStdString();
}

TEST(Grid, DraggingAHeaderMovesTheColumn) {
  TGridHost host(6, 5);
  TTestGrid& grid = *host.grid;
  grid.SetColWidths(2, 77);
  grid.FocusCell(2, 3, true);
  // Header 2 dropped on header 4 moves that column to position 4. Its width 77 and the current
  // cell go along, and the column now at 2 has the default 60.
  Drag(grid, CellCenter(grid, 2, 0), CellCenter(grid, 4, 0));
  std::vector<int32_t> kinds;
  for (int32_t i = 0; i < grid.Columns().Count(); ++i)
    kinds.push_back(grid.Columns().GetColumn(i)->ID);
  EXPECT_EQ(kinds, (std::vector<int32_t>{0, 1, 3, 4, 2, 5}));
  EXPECT_EQ(grid.ColWidths(4), 77);
  EXPECT_EQ(grid.ColWidths(2), 60);
  EXPECT_EQ(grid.Col(), 4); // the current cell went along
  EXPECT_EQ(grid.GetCellText(4, 0), QStringLiteral("C2"));
  // Order lists each ID's position in ID order, each followed by a comma: ID 2 sits at 4, ID 3 at
  // 2 and ID 4 at 3.
  EXPECT_EQ(grid.Columns().Order(), QStringLiteral("0,1,4,2,3,5,"));

  // A click without moving only selects the column.
  Click(grid, CellCenter(grid, 3, 0));
  // ID 4 is still at column 3 and rows 1 to 4 of it are selected, so a press without motion moves
  // nothing.
  EXPECT_EQ(grid.Columns().GetColumn(3)->ID, 4);
  EXPECT_EQ(grid.Selection(), (TGridRect{3, 1, 3, 4}));
}

TEST(Grid, ScrollsByWholeCells) {
  TGridHost host(300, 5000, {800, 600});
  TTestGrid& grid = *host.grid;
  // Top row 100 sets the bar to 99 and puts row 100 at y 18, below the 17-pixel header row, while
  // the scrolled-off row 99 has an empty rectangle.
  grid.SetTopRow(100);
  EXPECT_EQ(grid.TopRow(), 100);
  EXPECT_EQ(grid.verticalScrollBar()->value(), 99);
  EXPECT_EQ(grid.CellRect(1, 100).top(), 18); // right under the header
  EXPECT_TRUE(grid.CellRect(1, 99).isEmpty());
  // x 40 lies past the 30-pixel row-number column, so it hits column 1, or column 11 once the
  // horizontal bar is at 10.
  EXPECT_EQ(grid.MouseCoord(40, 20), (TGridCoord{1, 100}));
  grid.horizontalScrollBar()->setValue(10);
  EXPECT_EQ(grid.LeftCol(), 11);
  EXPECT_EQ(grid.MouseCoord(40, 20), (TGridCoord{11, 100}));
  grid.SetTopRow(1'000'000); // clamped: the last row stays at the bottom
  EXPECT_EQ(grid.TopRow() + grid.VisibleRowCount(), 5000);
  grid.SetLeftCol(10'000);
  EXPECT_EQ(grid.LeftCol() + grid.VisibleColCount(), 300);
  grid.FocusCell(1, 1, true);
  EXPECT_EQ(grid.TopRow(), 1);
  EXPECT_EQ(grid.LeftCol(), 1);
}

TEST(Grid, ExceptionsInCellOperationsAreReportedNotThrown) {
  // Only cell 2,2's text throws, and both painting and the hover ask for it. The catcher must get
  // at least two reports, the first with the message, while no exception leaves the grid.
  class TFailing : public TTestGrid {
  public:
    using TTestGrid::TTestGrid;
    QString GetCellText(int32_t ACol, int32_t ARow) const override {
      if (ACol == 2 && ARow == 2) throw Exception("Bad record in file");
      return TTestGrid::GetCellText(ACol, ARow);
    }
  };
  TReportCatcher catcher;
  TGridHostOf<TFailing> host(3, 4, {300, 200});
  TFailing* grid = host.grid;
  Render(*grid);
  Hover(*grid, CellCenter(*grid, 2, 2));
  ASSERT_GE(catcher.reports.size(), 2);
  EXPECT_EQ(catcher.reports.front(), QStringLiteral("Bad record in file"));
}

} // namespace
