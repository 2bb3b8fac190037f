/*
 * A hand-painted scrolling grid: fixed rows and columns stay put while the data area scrolls by
 * whole rows and columns from FTopRow and FLeftCol. Geometry comes from FColWidths, one row height
 * and a one-pixel line, so ColLeft, RowTop, ColumnAtX and RowAtY convert between cells and
 * viewport pixels. PaintCells draws only the visible cells through GetCellText, GetCellColor,
 * GetCellFontStyle and GetCellDTFormat. The selection is the rectangle spanned by FCurrent and
 * FAnchor. Qt mouse and key events feed MouseDown, MouseMove, MouseUp and KeyDown, which keep a
 * small state machine for sizing, moving and selecting.
 */
#include "app/Grid.h"

#include "app/ExceptionReport.h"
#include "app/MyStatusBar.h"
#include "app/SelectionStatistics.h"
#include "app/ToolTips.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace tallyra::app {

namespace {

constexpr int kSizingMargin = 3;  // pixels either side of a header border that start sizing
constexpr int kTextMargin = 2;    // the text stands this far inside its cell
constexpr int kMinAutoWidth = 28; // automatic widths: at least this, plus kAutoWidthPad
constexpr int kAutoWidthPad = 4;
constexpr int kFarAway = 1 << 29; // a coordinate beyond any viewport
// Lines between data cells are light; header and fixed-area lines use the darker kFixedLineColor.
const QColor kDataLineColor(0xC0, 0xC0, 0xC0);
const QColor kFixedLineColor(0x80, 0x80, 0x80);
const QString kEllipsis = QStringLiteral("...");

// Moves element `from` of a list to `to`, the others shifting between.
int32_t MovedIndex(int32_t i, int32_t from, int32_t to) {
  if (i == from) return to;
  if (from < to && i > from && i <= to) return i - 1;
  if (to < from && i >= to && i < from) return i + 1;
  return i;
}

} // namespace

QColor ColorToQColor(TColor color, const QPalette& palette) {
  // A nonzero top byte marks a system colour, resolved from the palette by its low byte, with
  // unknown indexes falling back to Window. Otherwise the low three bytes are red, green and blue.
  if ((color >> 24) != 0) {
    switch (color & 0xFF) {
    case 5:
      return palette.color(QPalette::Base); // window
    case 8:
      return palette.color(QPalette::Text); // window text
    case 13:
      return palette.color(QPalette::Highlight); // highlight
    case 14:
      return palette.color(QPalette::HighlightedText); // highlighted text
    case 15:
      return palette.color(QPalette::Button); // button face
    case 16:
      return palette.color(QPalette::Dark); // button shadow
    case 18:
      return palette.color(QPalette::ButtonText); // button text
    default:
      return palette.color(QPalette::Window);
    }
  }
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QString OneLineText(const QString& text) {
  // CR becomes LF and pairs collapse, so CR LF counts as one break; each break then becomes two
  // blanks ("a\r\nb" gives "a  b").
  if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) return text;
  QString t = text;
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  t.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\n'), QStringLiteral("  "));
  return t;
}

QString ElideCellText(const QFontMetrics& fm, const QString& text, int width, uint32_t flags) {
  // Text without an ellipsis flag, or text that fits, comes back unchanged.
  if ((flags & (DT_PATH_ELLIPSIS | DT_END_ELLIPSIS)) == 0 || fm.horizontalAdvance(text) <= width) return text;
  if (flags & DT_PATH_ELLIPSIS) {
    // Keep the last path element whole and shorten the folders before it.
    const qsizetype sep = std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')));
    // Only a separator after the first character counts; otherwise the text is cut at its end.
    if (sep > 0) {
      const QString tail = text.mid(sep);
      // If "..." plus the last element (with its separator) fits, only the folders before it are
      // shortened. Otherwise that ellipsis and element are themselves cut at the end.
      if (fm.horizontalAdvance(kEllipsis + tail) <= width)
        return FitPrefix(fm, text.left(sep), kEllipsis + tail, width);
      return FitPrefix(fm, kEllipsis + tail, kEllipsis, width);
    }
  }
  return FitPrefix(fm, text, kEllipsis, width);
}

QString FitCellText(const QFontMetrics& fm, const QString& text, int cellWidth, uint32_t flags) {
  // The test uses the whole cell width but the shortening uses the inner width. An end ellipsis is
  // forced unless a path ellipsis was asked for, so cut text is always marked.
  if (fm.horizontalAdvance(text) <= cellWidth) return text;
  return ElideCellText(fm, text, cellWidth - 2 * kTextMargin,
                       flags & DT_PATH_ELLIPSIS ? flags : flags | DT_END_ELLIPSIS);
}

// ---------------------------------------------------------------------------

TGrid::TGrid(QWidget* AParent, const QString& AStorageName)
    : QAbstractScrollArea(AParent), FStorageName(AStorageName), FLocale(QLocale::system()),
      FNumberFormat(FLocale) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Default shape: two rows and two columns, one of each fixed, with a 30-pixel row-number column.
  FRowCount = 2;
  FColWidths.assign(2, DefaultColWidth);
  FFixedRows = 1;
  FFixedCols = 1;
  FDefaultRowHeight = 17;
  FColWidths[0] = 30;
  FTopRow = FLeftCol = 1;
  FCurrent = FAnchor = {1, 1};
  // A parent without a layout gets a zero-margin layout holding only the grid, so the grid fills
  // it.
  if (AParent && !AParent->layout()) {
    auto* fill = new QVBoxLayout(AParent); // owned by the parent
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(this);
  }
  FColumns = std::make_unique<TColumns>(this);
  // Column 0 is the right-aligned row-number column; its ID 0 makes GetCellText number the rows.
  FColumns->AddColumn(0, QStringLiteral("#"), 30, QString(), DT_RIGHT);
  UpdateScrollBars();
}

TGrid::~TGrid() {
  // Each step is guarded so that an exception while storing or destroying the columns does not
  // leave the destructor.
  Guarded([this] { FColumns->Store(); });
  Guarded([this] { FColumns.reset(); }); // the list stores once more as it goes
}

// --- cell operations ---------------------------------------------------------

TColor TGrid::GetCellColor(int32_t, int32_t, TGridDrawState AState) const {
  // Fixed is tested before selected, so fixed cells never show the selection colour.
  if (AState.contains(TGridDrawFlag::gdFixed)) return clBtnFace;
  if (AState.contains(TGridDrawFlag::gdSelected)) return clSelectedCell;
  return clWindow;
}

uint32_t TGrid::GetCellDTFormat(int32_t ACol, int32_t ARow, TGridDrawState) const {
  const TColumn* column = FColumns->GetColumn(ACol);
  if (!column) return 0;
  // Caption row text is centred; data rows use the column's own format on one line. A column index
  // with no TColumn gets 0.
  if (ARow == 0) return DT_CENTER | DT_VCENTER;
  return column->DTFormat | DT_VCENTER | DT_SINGLELINE;
}

TFontStyles TGrid::GetCellFontStyle(int32_t, int32_t, TGridDrawState) const { return {}; }

QString TGrid::GetCellText(int32_t ACol, int32_t ARow) const {
  const TColumn* column = FColumns->GetColumn(ACol);
  if (!column) return {};
  if (ARow == 0) return column->Caption;
  // Data rows of the ID-0 column show 1-based numbers: the first row after the fixed ones shows 1.
  if (ARow >= FFixedRows && column->ID == 0) return column->FmtI(ARow - FFixedRows + 1);
  return {};
}

TColor TGrid::ContrastColor(TColor Color) {
  // System colours always get black text. Otherwise an RGB sum below 300 gets white: pure red
  // (255) gives white, (200,200,0) gives black.
  if ((Color >> 24) != 0) return clBlack;
  const uint32_t sum = (Color & 0xFF) + ((Color >> 8) & 0xFF) + ((Color >> 16) & 0xFF);
  return sum < 300 ? clWhite : clBlack;
}

void TGrid::SetWidthScale(double Value) {
  // Zero, negative or NaN scales and the current scale are ignored.
  if (!(Value > 0) || Value == FWidthScale) return;
  for (int32_t i = 0; i < FColumns->Count(); ++i) {
    TColumn* column = FColumns->GetColumn(i);
    // Stored widths are divided by the old scale and multiplied by the new one: 100 at 1.0 becomes
    // 150 at 1.5. Only columns inside ColCount pass the width on to the grid.
    column->Width = std::clamp(int32_t(std::lround(column->Width / FWidthScale * Value)), 0, MaxColWidth);
    if (i < ColCount()) SetColWidths(i, column->Width);
  }
  FWidthScale = Value;
}

int32_t TGrid::ScaledWidth(int32_t Width) const {
  return std::clamp(int32_t(std::lround(Width * FWidthScale)), 0, MaxColWidth);
}

double TGrid::FontWidthScale(const QFont& Font) {
  static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const double average = QFontMetricsF(Font).horizontalAdvance(letters) / letters.size();
  // A font that measures nothing (no font system) keeps the widths as they are.
  if (!(average > 0)) return 1.0;
  // The average letter width relative to DesignCharWidth, held to 0.5 to 3.0 so odd fonts cannot
  // make columns vanish or explode.
  return std::clamp(average / DesignCharWidth, 0.5, 3.0);
}

void TGrid::InfoOnSelection() {
  // The statistics are computed on every call, even when no status bar is attached.
  const TSelectionStatistics stats = ComputeSelectionStatistics(*this);
  if (FStatusBar) FStatusBar->ShowStatistics(stats);
}

void TGrid::SetLocale(const QLocale& ALocale) {
  FLocale = ALocale;
  // The cached separators must be rebuilt whenever the locale changes; otherwise cells keep the
  // old locale's separators.
  FNumberFormat = TNumberFormat(ALocale);
  viewport()->update();
}

// --- dimensions --------------------------------------------------------------

void TGrid::SetRowCount(int32_t Value) {
  FRowCount = std::max(Value, 1);
  // Fixed rows stay below the row count, so at least one data row always exists; ClampToData
  // relies on this. The same holds for columns below.
  if (FFixedRows >= FRowCount) FFixedRows = FRowCount - 1;
  ClampPositions();
  UpdateScrollBars();
  viewport()->update();
}

void TGrid::SetColCount(int32_t Value) {
  // Added columns get DefaultColWidth; at least one column remains.
  FColWidths.resize(size_t(std::max(Value, 1)), DefaultColWidth);
  if (FFixedCols >= ColCount()) FFixedCols = ColCount() - 1;
  ClampPositions();
  UpdateScrollBars();
  viewport()->update();
}

void TGrid::SetFixedRows(int32_t Value) {
  FFixedRows = std::clamp(Value, 0, FRowCount - 1);
  ClampPositions();
  UpdateScrollBars();
  viewport()->update();
}

void TGrid::SetFixedCols(int32_t Value) {
  FFixedCols = std::clamp(Value, 0, ColCount() - 1);
  ClampPositions();
  UpdateScrollBars();
  viewport()->update();
}

void TGrid::SetDefaultRowHeight(int32_t Value) {
  // Row heights are held to 1..1000 so the row pitch is never zero in the divisions below.
  FDefaultRowHeight = std::clamp(Value, 1, 1000);
  UpdateScrollBars();
  viewport()->update();
}

int32_t TGrid::ColWidths(int32_t ACol) const {
  // Out-of-range columns read as width 0.
  return ACol >= 0 && ACol < ColCount() ? FColWidths[size_t(ACol)] : 0;
}

void TGrid::SetColWidths(int32_t ACol, int32_t Value) {
  if (ACol < 0 || ACol >= ColCount()) return;
  FColWidths[size_t(ACol)] = std::clamp(Value, 0, MaxColWidth);
  UpdateScrollBars();
  viewport()->update();
}

// --- current cell and selection ----------------------------------------------

TGridCoord TGrid::ClampToData(int32_t ACol, int32_t ARow) const {
  // Clamps to data cells only; the fixed rows and columns can never hold the current cell or the
  // anchor.
  return {std::clamp(ACol, FFixedCols, ColCount() - 1), std::clamp(ARow, FFixedRows, FRowCount - 1)};
}

void TGrid::ClampPositions() {
  FCurrent = ClampToData(FCurrent.X, FCurrent.Y);
  FAnchor = ClampToData(FAnchor.X, FAnchor.Y);
  // Top row and left column are clamped too, since removing rows or columns can leave them past
  // the new maximum.
  FTopRow = std::clamp(FTopRow, FFixedRows, MaxTopRow());
  FLeftCol = std::clamp(FLeftCol, FFixedCols, MaxLeftCol());
}

TGridRect TGrid::Selection() const {
  // The normalised rectangle, whichever corner the current cell or the anchor is.
  return {std::min(FCurrent.X, FAnchor.X), std::min(FCurrent.Y, FAnchor.Y), std::max(FCurrent.X, FAnchor.X),
          std::max(FCurrent.Y, FAnchor.Y)};
}

// OnSelectCell is emitted on every call; OnSelectionChanged only when the rectangle really
// changed.
void TGrid::FocusCell(int32_t ACol, int32_t ARow, bool MoveAnchor) {
  const TGridRect old = Selection();
  FCurrent = ClampToData(ACol, ARow);
  if (MoveAnchor) FAnchor = FCurrent;
  ScrollInView(FCurrent.X, FCurrent.Y);
  viewport()->update();
  emit OnSelectCell(FCurrent.X, FCurrent.Y);
  if (Selection() != old) emit OnSelectionChanged();
}

// Moves only the anchor, so the current cell stays where it was while the selection grows or
// shrinks.
void TGrid::MoveAnchor(int32_t ACol, int32_t ARow) {
  const TGridRect old = Selection();
  FAnchor = ClampToData(ACol, ARow);
  ScrollInView(FAnchor.X, FAnchor.Y);
  viewport()->update();
  if (Selection() != old) emit OnSelectionChanged();
}

// Unlike FocusCell and MoveAnchor, this does not scroll.
void TGrid::SetCorners(TGridCoord AAnchor, TGridCoord ACurrent) {
  const TGridRect old = Selection();
  FAnchor = ClampToData(AAnchor.X, AAnchor.Y);
  FCurrent = ClampToData(ACurrent.X, ACurrent.Y);
  viewport()->update();
  if (Selection() != old) emit OnSelectionChanged();
}

void TGrid::SetSelection(const TGridRect& Value) {
  // The current cell goes to the top-left corner and the anchor to the bottom-right.
  SetCorners({Value.Right, Value.Bottom}, {Value.Left, Value.Top});
}

// --- scrolling and geometry --------------------------------------------------

int TGrid::FixedWidth() const {
  int w = 0;
  for (int32_t i = 0; i < FFixedCols; ++i)
    w += FColWidths[size_t(i)] + GridLineWidth;
  return w;
}

int TGrid::FixedHeight() const { return FFixedRows * (FDefaultRowHeight + GridLineWidth); }

int TGrid::ColLeft(int32_t ACol) const {
  // Gives -1 for columns out of range or scrolled off to the left. Data columns start after the
  // fixed width, and the sum stops at kFarAway so many wide columns cannot overflow int.
  if (ACol < 0 || ACol >= ColCount()) return -1;
  int x = 0;
  if (ACol < FFixedCols) {
    for (int32_t i = 0; i < ACol; ++i)
      x += FColWidths[size_t(i)] + GridLineWidth;
    return x;
  }
  if (ACol < FLeftCol) return -1;
  x = FixedWidth();
  for (int32_t i = FLeftCol; i < ACol && x < kFarAway; ++i)
    x += FColWidths[size_t(i)] + GridLineWidth;
  return std::min(x, kFarAway);
}

int TGrid::RowTop(int32_t ARow) const {
  if (ARow < 0 || ARow >= FRowCount) return -1;
  const int pitch = FDefaultRowHeight + GridLineWidth;
  if (ARow < FFixedRows) return ARow * pitch;
  if (ARow < FTopRow) return -1;
  // Computed in 64 bits and capped at kFarAway, so a row far below the view cannot overflow int.
  const int64_t y = int64_t(FixedHeight()) + int64_t(ARow - FTopRow) * pitch;
  return int(std::min<int64_t>(y, kFarAway));
}

int32_t TGrid::VisibleRowCount() const {
  // Whole rows that fit below the fixed rows, but never more than remain from FTopRow on.
  const int capacity = (viewport()->height() - FixedHeight()) / (FDefaultRowHeight + GridLineWidth);
  return std::clamp(capacity, 0, FRowCount - FTopRow);
}

// Counts only columns whose right edge fits; the line after a column need not fit.
int32_t TGrid::VisibleColCount() const {
  const int width = viewport()->width();
  int x = FixedWidth();
  int32_t n = 0;
  for (int32_t i = FLeftCol; i < ColCount(); ++i) {
    x += FColWidths[size_t(i)];
    if (x > width) break;
    x += GridLineWidth;
    ++n;
  }
  return n;
}

int32_t TGrid::MaxTopRow() const {
  // Room for at least one row. Example: 100 rows, 1 fixed and room for 20 give a maximum top row
  // of 80, so row 99 sits at the bottom.
  const int capacity =
      std::max(1, (viewport()->height() - FixedHeight()) / (FDefaultRowHeight + GridLineWidth));
  return std::max(FFixedRows, FRowCount - capacity);
}

int32_t TGrid::MaxLeftCol() const {
  const int avail = viewport()->width() - FixedWidth();
  int used = 0;
  int32_t first = ColCount();
  // Widths are summed from the last column leftward while they fit (the last column's line is not
  // counted); the leftmost fitting column is the furthest the view can scroll.
  for (int32_t i = ColCount() - 1; i >= FFixedCols; --i) {
    used += FColWidths[size_t(i)] + (i == ColCount() - 1 ? 0 : GridLineWidth);
    if (used > avail) break;
    first = i;
  }
  return std::max(FFixedCols, std::min(first, ColCount() - 1));
}

void TGrid::UpdateScrollBars() {
  FTopRow = std::clamp(FTopRow, FFixedRows, MaxTopRow());
  FLeftCol = std::clamp(FLeftCol, FFixedCols, MaxLeftCol());
  // While this flag is set, scrollContentsBy ignores the value changes made by setRange and
  // setValue, so it cannot overwrite the clamped positions.
  FUpdatingScrollBars = true;
  QScrollBar* v = verticalScrollBar();
  // Scroll bar values are offsets from the first data row or column, not row or column indexes.
  v->setRange(0, MaxTopRow() - FFixedRows);
  v->setPageStep(std::max(1, VisibleRowCount()));
  v->setValue(FTopRow - FFixedRows);
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, MaxLeftCol() - FFixedCols);
  h->setPageStep(std::max(1, VisibleColCount()));
  h->setValue(FLeftCol - FFixedCols);
  FUpdatingScrollBars = false;
}

void TGrid::scrollContentsBy(int, int) {
  if (FUpdatingScrollBars) return;
  // Scrolling is by whole cells, so the pixel deltas are ignored and the positions are read from
  // the scroll bar values.
  FTopRow = std::clamp(FFixedRows + verticalScrollBar()->value(), FFixedRows, MaxTopRow());
  FLeftCol = std::clamp(FFixedCols + horizontalScrollBar()->value(), FFixedCols, MaxLeftCol());
  viewport()->update();
}

void TGrid::SetTopRow(int32_t Value) {
  FTopRow = std::clamp(Value, FFixedRows, MaxTopRow());
  UpdateScrollBars();
  viewport()->update();
}

void TGrid::SetLeftCol(int32_t Value) {
  FLeftCol = std::clamp(Value, FFixedCols, MaxLeftCol());
  UpdateScrollBars();
  viewport()->update();
}

void TGrid::ScrollInView(int32_t ACol, int32_t ARow) {
  if (ARow >= FFixedRows) {
    const int capacity =
        std::max(1, (viewport()->height() - FixedHeight()) / (FDefaultRowHeight + GridLineWidth));
    // Scrolls the least distance: up to the row, or just far enough that it becomes the last row
    // in view.
    if (ARow < FTopRow)
      FTopRow = ARow;
    else if (ARow >= FTopRow + capacity)
      FTopRow = ARow - capacity + 1;
  }
  if (ACol >= FFixedCols) {
    if (ACol < FLeftCol) {
      FLeftCol = ACol;
    } else {
      // Moves the left column on until the target's right edge fits, or the target is itself the
      // left column.
      while (FLeftCol < ACol && ColLeft(ACol) + FColWidths[size_t(ACol)] > viewport()->width())
        ++FLeftCol;
    }
  }
  UpdateScrollBars();
}

QRect TGrid::CellRect(int32_t ACol, int32_t ARow) const {
  const int x = ColLeft(ACol);
  const int y = RowTop(ARow);
  // Invisible cells give an empty rectangle of width 0.
  if (x < 0 || y < 0 || x >= viewport()->width() || y >= viewport()->height()) return {};
  return QRect(x, y, FColWidths[size_t(ACol)], FDefaultRowHeight);
}

int32_t TGrid::ColumnAtX(int X, bool clampToData) const {
  // clampToData serves drags. Left of the grid gives the first data column; over the fixed columns
  // it gives the column just before FLeftCol, so MoveAnchor's ScrollInView scrolls left; past the
  // end it gives the last column.
  if (X < 0) return clampToData ? FFixedCols : -1;
  int x = 0;
  for (int32_t i = 0; i < FFixedCols; ++i) {
    x += FColWidths[size_t(i)] + GridLineWidth;
    if (X < x) return clampToData ? std::max(FFixedCols, FLeftCol - 1) : i;
  }
  for (int32_t i = FLeftCol; i < ColCount(); ++i) {
    x += FColWidths[size_t(i)] + GridLineWidth;
    if (X < x) return i;
    if (x > X + kFarAway) break;
  }
  return clampToData ? ColCount() - 1 : -1;
}

int32_t TGrid::RowAtY(int Y, bool clampToData) const {
  const int pitch = FDefaultRowHeight + GridLineWidth;
  if (Y < 0) return clampToData ? FFixedRows : -1;
  // Over the fixed rows a clamped drag gives the row above FTopRow, so dragging up over the header
  // keeps scrolling upward.
  if (Y < FixedHeight()) return clampToData ? std::max(FFixedRows, FTopRow - 1) : Y / pitch;
  const int64_t r = int64_t(FTopRow) + (Y - FixedHeight()) / pitch;
  if (r < FRowCount) return int32_t(r);
  return clampToData ? FRowCount - 1 : -1;
}

// Both axes must hit a cell; otherwise both parts are -1.
TGridCoord TGrid::MouseCoord(int X, int Y) const {
  const int32_t col = ColumnAtX(X, false);
  const int32_t row = RowAtY(Y, false);
  if (col < 0 || row < 0) return {-1, -1};
  return {col, row};
}

int32_t TGrid::SizingColumnAt(QPoint P) const {
  // Sizing starts only in the fixed-row band, within kSizingMargin of a right border, among the
  // fixed and visible columns.
  if (P.y() < 0 || P.y() >= FixedHeight()) return -1;
  int32_t best = -1;
  int bestDist = kSizingMargin + 1;
  auto consider = [&](int32_t col, int left) {
    const int dist = std::abs(P.x() - (left + FColWidths[size_t(col)]));
    if (dist <= bestDist) { // on a tie the column further right, so a zero width can grow again
      best = col;
      bestDist = dist;
    }
  };
  int x = 0;
  for (int32_t i = 0; i < FFixedCols; ++i) {
    consider(i, x);
    x += FColWidths[size_t(i)] + GridLineWidth;
  }
  for (int32_t i = FLeftCol; i < ColCount() && x <= viewport()->width(); ++i) {
    consider(i, x);
    x += FColWidths[size_t(i)] + GridLineWidth;
  }
  return best;
}

TGridDrawState TGrid::CellState(int32_t ACol, int32_t ARow) const {
  TGridDrawState state;
  // Fixed cells get only gdFixed. gdFocused needs the widget to have focus, so the focus frame
  // disappears when focus leaves.
  if (ACol < FFixedCols || ARow < FFixedRows) return state.include(TGridDrawFlag::gdFixed);
  if (hasFocus() && ACol == FCurrent.X && ARow == FCurrent.Y) state.include(TGridDrawFlag::gdFocused);
  if (Selection().Contains(ACol, ARow)) state.include(TGridDrawFlag::gdSelected);
  return state;
}

// --- painting ----------------------------------------------------------------

const QFont& TGrid::CellFont(TFontStyles Style) const {
  // Sixteen cached fonts, one for each combination of the four style bits; changeEvent clears them
  // when the font changes.
  auto& slot = FFonts[Style.bits() & 0xF];
  if (!slot) {
    QFont f = font();
    f.setBold(Style.contains(TFontStyle::fsBold));
    f.setItalic(Style.contains(TFontStyle::fsItalic));
    f.setUnderline(Style.contains(TFontStyle::fsUnderline));
    f.setStrikeOut(Style.contains(TFontStyle::fsStrikeOut));
    slot = f;
  }
  return *slot;
}

const QFontMetrics& TGrid::CellMetrics(TFontStyles Style) const {
  auto& slot = FMetrics[Style.bits() & 0xF];
  // Metrics are cached per style like the fonts, since text is measured for every painted cell.
  if (!slot) slot.emplace(CellFont(Style));
  return *slot;
}

int TGrid::TextWidth(const QString& text, TFontStyles Style) const {
  return CellMetrics(Style).horizontalAdvance(text);
}

void TGrid::DrawCell(QPainter& painter, int32_t ACol, int32_t ARow, const QRect& ARect,
                     TGridDrawState AState) {
  const TColor color = GetCellColor(ACol, ARow, AState);
  painter.fillRect(ARect, ColorToQColor(color, palette()));
  const TFontStyles style = GetCellFontStyle(ACol, ARow, AState);
  const QString text = OneLineText(GetCellText(ACol, ARow));
  if (!text.isEmpty()) {
    QRect r = ARect.adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
    const uint32_t flags = GetCellDTFormat(ACol, ARow, AState);
    const QFontMetrics& fm = CellMetrics(style);
    // Text wider than the cell is shortened with an ellipsis, never cut off
    // unmarked; its tool tip shows it whole.
    const QString shown = FitCellText(fm, text, ARect.width(), flags);
    const int w = fm.horizontalAdvance(shown);
    if (w > r.width() && shown == text) {
      // Fits the cell, not its margins: shown whole, the margins given up.
      r.setLeft(ARect.left());
      r.setRight(ARect.right());
    }
    int x = r.left();
    // Horizontal alignment within the inner rectangle; without a flag the text starts at its left.
    if (flags & DT_RIGHT)
      x = r.left() + r.width() - w;
    else if (flags & DT_CENTER)
      x = r.left() + (r.width() - w) / 2;
    int y = r.top() + fm.ascent();
    // Vertical centring uses the full font height; without DT_VCENTER or DT_BOTTOM the text hangs
    // from the top.
    if (flags & DT_VCENTER)
      y = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
    else if (flags & DT_BOTTOM)
      y = r.top() + r.height() - fm.descent();
    painter.setFont(CellFont(style));
    painter.setPen(ColorToQColor(ContrastColor(color), palette()));
    // Text is drawn as it stands: an "&" is a character, never a mnemonic mark.
    const bool clip = w > r.width();
    if (clip) painter.setClipRect(QRect(r.left(), ARect.top(), r.width(), ARect.height()));
    painter.drawText(QPoint(x, y), shown);
    if (clip) painter.setClipping(false);
  }
  if (AState.contains(TGridDrawFlag::gdFocused)) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // The dotted frame is drawn inside the cell, one pixel in from its right and bottom edges.
    painter.drawRect(ARect.adjusted(0, 0, -1, -1));
  }
}

void TGrid::PaintCells(QPainter& painter, const QRect& area) {
  painter.fillRect(area, ColorToQColor(clWindow, palette()));
  const int width = viewport()->width();
  const int height = viewport()->height();
  std::vector<int32_t> cols;
  std::vector<int32_t> rows;
  // Fixed columns and rows are listed first, then data ones until the viewport edge; cells outside
  // the damaged area or of zero width are skipped.
  for (int32_t c = 0; c < FFixedCols; ++c)
    cols.push_back(c);
  for (int32_t c = FLeftCol, x = FixedWidth(); c < ColCount() && x < width; ++c) {
    cols.push_back(c);
    x += FColWidths[size_t(c)] + GridLineWidth;
  }
  for (int32_t r = 0; r < FFixedRows; ++r)
    rows.push_back(r);
  for (int32_t r = FTopRow, y = FixedHeight(); r < FRowCount && y < height; ++r) {
    rows.push_back(r);
    y += FDefaultRowHeight + GridLineWidth;
  }
  for (int32_t r : rows) {
    const int y = RowTop(r);
    for (int32_t c : cols) {
      const QRect cell(ColLeft(c), y, FColWidths[size_t(c)], FDefaultRowHeight);
      if (!cell.intersects(area) || cell.width() <= 0) continue;
      DrawCell(painter, c, r, cell, CellState(c, r));
    }
  }
  DrawGridLines(painter, cols, rows);
  if (FMouseState == TMouseState::ColMoving && FMoveTo >= 0) {
    // Where the dragged column will land.
    const int left = ColLeft(FMoveTo);
    // The marker is drawn on the target's right edge when moving right and on its left edge when
    // moving left, where the column will land.
    const int x = FMoveTo > FMoveFrom ? left + FColWidths[size_t(FMoveTo)] : left;
    painter.fillRect(QRect(x - 1, 0, 3, FixedHeight()), Qt::black);
  }
}

void TGrid::DrawGridLines(QPainter& painter, const std::vector<int32_t>& cols,
                          const std::vector<int32_t>& rows) {
  if (cols.empty() || rows.empty()) return;
  // Each line is drawn at its cell's right or bottom edge and ends at the last visible cell. The
  // header part is always dark; the data part is dark only within the fixed columns or rows.
  const int right = ColLeft(cols.back()) + FColWidths[size_t(cols.back())];
  const int bottom = RowTop(rows.back()) + FDefaultRowHeight;
  const int fixedW = FixedWidth();
  const int fixedH = FixedHeight();
  for (int32_t c : cols) {
    const int x = ColLeft(c) + FColWidths[size_t(c)];
    painter.setPen(kFixedLineColor);
    painter.drawLine(x, 0, x, std::min(fixedH, bottom));
    if (bottom > fixedH) {
      painter.setPen(c < FFixedCols ? kFixedLineColor : kDataLineColor);
      painter.drawLine(x, fixedH, x, bottom);
    }
  }
  for (int32_t r : rows) {
    const int y = RowTop(r) + FDefaultRowHeight;
    painter.setPen(kFixedLineColor);
    painter.drawLine(0, y, std::min(fixedW, right), y);
    if (right > fixedW) {
      painter.setPen(r < FFixedRows ? kFixedLineColor : kDataLineColor);
      painter.drawLine(fixedW, y, right, y);
    }
  }
}

void TGrid::paintEvent(QPaintEvent* event) {
  // Exceptions during painting are reported through Guarded rather than passed to Qt's event loop.
  Guarded([&] {
    QPainter painter(viewport());
    PaintCells(painter, event->rect());
  });
}

void TGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Guarded([this] { UpdateScrollBars(); });
}

void TGrid::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    // The font caches are emptied before the base class handles the change, so the next paint
    // builds them from the new font.
    FFonts = {};
    FMetrics = {};
    UpdateScrollBars();
  }
  QAbstractScrollArea::changeEvent(event);
}

// --- mouse -------------------------------------------------------------------

void TGrid::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  // The grid's own handling: sizing, column moving, cell selection.
  if (Button == Qt::LeftButton) {
    // A header border beats everything else: sizing wins over a column move or a cell click.
    const int32_t sizing = SizingColumnAt({X, Y});
    const TGridCoord hit = MouseCoord(X, Y);
    if (sizing >= 0) {
      FMouseState = TMouseState::ColSizing;
      FSizingCol = sizing;
    } else if (hit.Y >= 0 && hit.Y < FFixedRows && hit.X >= FFixedCols) {
      // A header click on a data column only arms a move; MouseMove starts it after the drag
      // distance.
      FMouseState = TMouseState::ColMovePending;
      FMoveFrom = FMoveTo = hit.X;
      FPressPos = {X, Y};
    } else if (hit.X >= FFixedCols && hit.Y >= FFixedRows) {
      if (Shift & Qt::ShiftModifier)
        MoveAnchor(hit.X, hit.Y);
      else
        FocusCell(hit.X, hit.Y, true);
      FMouseState = TMouseState::Selecting;
    }
  }
  // Every button: a data cell outside the selection becomes current (so a right
  // click takes the selection with it before the pop-up menu opens), and a click
  // on row 0 or column 0 selects the whole line.
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.X < 0 || cell.Y < 0) return;
  if (!Selection().Contains(cell.X, cell.Y) && cell.X >= FFixedCols && cell.Y >= FFixedRows)
    FocusCell(cell.X, cell.Y, true);
  // Shift on a row number extends the selection to whole rows, from the
  // current row to that one, as Shift does on cells and with the arrows.
  if (cell.X == 0 && cell.Y >= FFixedRows && (Shift & Qt::ShiftModifier)) {
    SetCorners({ColCount() - 1, cell.Y}, {FFixedCols, FCurrent.Y});
    return;
  }
  // A click in row 0 selects the whole column and one in column 0 the whole row; the corner cell
  // (0,0) selects everything. Example: clicking column 3's caption puts the anchor at (3, last
  // row) and the current cell at (3, first data row).
  if (cell.X == 0 || cell.Y == 0) {
    const TGridCoord anchor{cell.X == 0 ? ColCount() - 1 : cell.X, cell.Y == 0 ? FRowCount - 1 : cell.Y};
    const TGridCoord current{cell.X == 0 ? FFixedCols : cell.X, cell.Y == 0 ? FFixedRows : cell.Y};
    SetCorners(anchor, current);
  }
}

void TGrid::MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) {
  switch (FMouseState) {
  case TMouseState::ColSizing:
    // The width follows the mouse from the column's left edge; nothing happens while that edge is
    // scrolled out of view.
    if (const int left = ColLeft(FSizingCol); left >= 0) SetColWidths(FSizingCol, X - left);
    break;
  case TMouseState::ColMovePending:
    // Moving starts only after the platform drag distance, so an ordinary header click never moves
    // a column.
    if ((QPoint(X, Y) - FPressPos).manhattanLength() < QApplication::startDragDistance()) break;
    FMouseState = TMouseState::ColMoving;
    [[fallthrough]];
  case TMouseState::ColMoving:
    FMoveTo = std::clamp(ColumnAtX(X, true), FFixedCols, ColCount() - 1);
    viewport()->update();
    break;
  case TMouseState::Selecting:
    // Selecting follows the mouse only while the left button is held.
    if (Buttons & Qt::LeftButton) MoveAnchor(ColumnAtX(X, true), RowAtY(Y, true));
    break;
  case TMouseState::None:
    if (SizingColumnAt({X, Y}) >= 0)
      viewport()->setCursor(Qt::SplitHCursor);
    else
      viewport()->unsetCursor();
    break;
  }
  // OnMouseMove is emitted on every move, in every state.
  emit OnMouseMove(Shift, X, Y);
  UpdateHint(X, Y);
}

QString TGrid::GetCellHint(int32_t ACol, int32_t ARow) const {
  const QString text = GetCellText(ACol, ARow);
  const QRect r = CellRect(ACol, ARow);
  const TFontStyles style = GetCellFontStyle(ACol, ARow, CellState(ACol, ARow));
  // A hint is given only for multi-line text or text wider than the visible cell, so text shown
  // whole has no tool tip.
  return text.contains(QLatin1Char('\n')) || TextWidth(text, style) > r.width() ? text : QString();
}

void TGrid::UpdateHint(int X, int Y) {
  const QString old = FHint;
  FHint.clear();
  // Data cells and the column captions (a caption may be cut as any text).
  const TGridCoord cell = MouseCoord(X, Y);
  // Data cells and caption cells qualify; the fixed columns of data rows (the row numbers) get no
  // hint.
  if (cell.X >= 0 && cell.Y >= 0 && (cell.Y < FFixedRows || cell.X >= FFixedCols)) {
    // A tool tip stays within the window, and a long one reads as lines
    // rather than as one line across the screen.
    FHint = WindowToolTipText(GetCellHint(cell.X, cell.Y), *this);
  }
  // A tool tip already shown is replaced or hidden at once when the hint changes; otherwise
  // viewportEvent shows it when Qt asks.
  if (FHint != old && QToolTip::isVisible()) {
    if (FHint.isEmpty())
      QToolTip::hideText();
    else
      ShowWindowToolTip(viewport()->mapToGlobal(QPoint(X, Y)), FHint, viewport());
  }
}

void TGrid::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int, int Y) {
  if (Button == Qt::LeftButton) {
    const bool moved = FMouseState == TMouseState::ColMoving;
    // A move is applied only when the drag really started and the target differs; every release
    // resets the mouse state.
    if (moved && FMoveFrom >= 0 && FMoveTo >= 0 && FMoveTo != FMoveFrom) MoveGridColumn(FMoveFrom, FMoveTo);
    FMouseState = TMouseState::None;
    FSizingCol = FMoveFrom = FMoveTo = -1;
    if (moved) viewport()->update();
  }
  // A release over the caption row repaints the view.
  if (RowAtY(Y, false) == 0) viewport()->update();
}

void TGrid::DblClick() {
  emit OnDblClick();
  // A double click on a header border auto-sizes the nearest data column.
  if (SizingColumnAt(FMousePos) >= 0) AutoSizeColumn(FMousePos.x());
}

void TGrid::AutoSizeColumn(int X) {
  // The data column whose header border is nearest; on a tie the one further right.
  int32_t best = -1;
  int bestDist = INT_MAX;
  // The loop runs from the right with a strict less-than, so on a tie the column further right
  // wins; columns out of view are skipped.
  for (int32_t c = ColCount() - 1; c >= FFixedCols; --c) {
    const int left = ColLeft(c);
    if (left < 0 || left > viewport()->width()) continue;
    const int dist = std::abs(left + FColWidths[size_t(c)] - X);
    if (dist < bestDist) {
      best = c;
      bestDist = dist;
    }
  }
  if (best < 0) return;
  int w = kMinAutoWidth;
  // Every row, captions included, is measured, so the cost grows with the row count. The width is
  // the widest one-line text, at least kMinAutoWidth, plus kAutoWidthPad.
  for (int32_t r = 0; r < FRowCount; ++r) {
    const QString text = OneLineText(GetCellText(best, r));
    if (!text.isEmpty()) w = std::max(w, TextWidth(text, GetCellFontStyle(best, r, CellState(best, r))));
  }
  SetColWidths(best, w + kAutoWidthPad);
}

void TGrid::MoveGridColumn(int32_t FromIndex, int32_t ToIndex) {
  // The width moves with its column, and the current and anchor columns follow it so the selection
  // stays on the same data.
  const int32_t w = FColWidths[size_t(FromIndex)];
  FColWidths.erase(FColWidths.begin() + FromIndex);
  FColWidths.insert(FColWidths.begin() + ToIndex, w);
  FCurrent.X = MovedIndex(FCurrent.X, FromIndex, ToIndex);
  FAnchor.X = MovedIndex(FAnchor.X, FromIndex, ToIndex);
  ColumnMoved(FromIndex, ToIndex);
  UpdateScrollBars();
  viewport()->update();
}

void TGrid::ColumnMoved(int32_t FromIndex, int32_t ToIndex) { FColumns->ColumnMoved(FromIndex, ToIndex); }

// Each Qt mouse handler notes the position and runs the grid's own handling
// with the position split into X and Y, reporting what escapes it.
template <typename F> void TGrid::HandleMouse(QMouseEvent* event, F&& handling) {
  Guarded([&] {
    FMousePos = event->position().toPoint();
    handling(event->modifiers(), FMousePos.x(), FMousePos.y());
  });
}

void TGrid::mousePressEvent(QMouseEvent* event) {
  // Focus is taken before the handling so the focus frame is already shown for the cell the press
  // selects.
  setFocus(Qt::MouseFocusReason);
  HandleMouse(event, [&](Qt::KeyboardModifiers m, int x, int y) { MouseDown(event->button(), m, x, y); });
}

void TGrid::mouseMoveEvent(QMouseEvent* event) {
  HandleMouse(event, [&](Qt::KeyboardModifiers m, int x, int y) { MouseMove(event->buttons(), m, x, y); });
}

void TGrid::mouseReleaseEvent(QMouseEvent* event) {
  HandleMouse(event, [&](Qt::KeyboardModifiers m, int x, int y) { MouseUp(event->button(), m, x, y); });
}

void TGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click arrives as this event alone.
  HandleMouse(event, [&](Qt::KeyboardModifiers m, int x, int y) {
    MouseDown(event->button(), m, x, y);
    // Only a left double click counts as DblClick; other buttons just press again.
    if (event->button() == Qt::LeftButton) DblClick();
  });
}

void TGrid::contextMenuEvent(QContextMenuEvent* event) {
  Guarded([&] {
    // Without a pop-up menu, the right click only changes the selection.
    if (FPopupMenu) FPopupMenu->popup(event->globalPos());
  });
}

bool TGrid::viewportEvent(QEvent* event) {
  // Tool tip requests are always consumed here: an empty hint hides any tip and ignores the event;
  // otherwise the hint is shown at the help position.
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (FHint.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      ShowWindowToolTip(help->globalPos(), FHint, viewport());
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Repaints because the focus frame depends on the focus state; the same holds when focus leaves.
  viewport()->update();
}

void TGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// --- keys --------------------------------------------------------------------

bool TGrid::KeyDown(int Key, Qt::KeyboardModifiers Shift) {
  const bool extend = Shift & Qt::ShiftModifier;
  const bool ctrl = Shift & Qt::ControlModifier;
  // With Shift, the anchor end moves and the current cell stays put: Shift+Down from (2,5) moves
  // the anchor to (2,6). Moves past the edges are clamped by FocusCell or MoveAnchor.
  TGridCoord to = extend ? FAnchor : FCurrent;
  // Page keys move by the number of whole rows visible, at least one.
  const int32_t page = std::max(1, VisibleRowCount());
  switch (Key) {
  case Qt::Key_Up:
    --to.Y;
    break;
  case Qt::Key_Down:
    ++to.Y;
    break;
  case Qt::Key_Left:
    --to.X;
    break;
  case Qt::Key_Right:
    ++to.X;
    break;
  case Qt::Key_PageUp:
    to.Y -= page;
    break;
  case Qt::Key_PageDown:
    to.Y += page;
    break;
  case Qt::Key_Home:
    to.X = FFixedCols;
    if (ctrl) to.Y = FFixedRows;
    break;
  case Qt::Key_End:
    to.X = ColCount() - 1;
    if (ctrl) to.Y = FRowCount - 1;
    break;
  default:
    // Unhandled keys return false, so keyPressEvent ignores them and they reach the parent.
    return false;
  }
  if (extend)
    MoveAnchor(to.X, to.Y);
  else
    FocusCell(to.X, to.Y, true);
  return true;
}

void TGrid::keyPressEvent(QKeyEvent* event) {
  bool used = false;
  // When KeyDown throws, used stays false and the key is passed on as unhandled.
  Guarded([&] { used = KeyDown(event->key(), event->modifiers()); });
  if (used)
    event->accept();
  else
    event->ignore();
}

} // namespace tallyra::app
