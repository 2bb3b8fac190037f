#pragma once
// The owner-drawn grid every grid of the program is built on. Cells are painted
// entirely from a handful of virtual operations (text, colour, font style and
// text-drawing flags); row 0 and column 0 are real cells that paint, highlight,
// copy and select. The grid keeps its column descriptions (TColumns) in step with
// its columns and adds the shared behaviour: whole-line selection by clicking a
// header, tool tips for clipped text, automatic width on a double-click of a
// column border, columns dragged to a new place, and the saving of column order
// and widths.

#include "app/Columns.h"
#include "workbook/Types.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QPainter;
class QPalette;

namespace tallyra::app {

class TSettingsStore;
class TMyStatusBar;
// The data model of the results grid, defined with the data files.
class TDatafile;
class TPeak;

struct TGridCoord {
  int32_t X = 0; // column
  int32_t Y = 0; // row
  bool operator==(const TGridCoord&) const = default;
};

struct TGridRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool Contains(int32_t ACol, int32_t ARow) const {
    return ACol >= Left && ACol <= Right && ARow >= Top && ARow <= Bottom;
  }
  bool operator==(const TGridRect&) const = default;
};

enum class TGridDrawFlag { gdSelected, gdFocused, gdFixed };
using TGridDrawState = EnumSet<TGridDrawFlag>;

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = EnumSet<TFontStyle>;

// A colour as 0x00BBGGRR; a value with a non-zero top byte names a system colour.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clSelectedCell = 0xF0CBA6; // light blue

QColor ColorToQColor(TColor color, const QPalette& palette);

// A cell text as one line: CR becomes LF, each LF pair one LF, each LF two blanks.
QString OneLineText(const QString& text);
// The text shortened with "..." to fit `width` as the drawing flags ask
// (path or end ellipsis); unchanged when it fits or no ellipsis is asked for.
QString ElideCellText(const QFontMetrics& fm, const QString& text, int width, uint32_t flags);
// The text a cell `cellWidth` wide shows: the text itself when it fits the
// cell, else shortened to fit inside the cell's margins with "...", where the
// flags ask for a path ellipsis, at the end otherwise.
QString FitCellText(const QFontMetrics& fm, const QString& text, int cellWidth, uint32_t flags);

class TGrid : public QAbstractScrollArea {
  Q_OBJECT

public:
  // AParent becomes the grid's owner and parent (the grid fills it when it has no
  // layout of its own). AStorageName is the concrete grid's class name; the
  // settings keys are made from it.
  explicit TGrid(QWidget* AParent, const QString& AStorageName = QStringLiteral("TGrid"));
  ~TGrid() override;

  TColumns& Columns() { return *FColumns; }
  const TColumns& Columns() const { return *FColumns; }

  // The descendant's part.
  virtual void Redimension() = 0;
  virtual TDatafile* GetDatafile(int32_t ARow) const = 0;
  virtual TPeak* GetPeak(int32_t ARow, int32_t ACol) const = 0;
  virtual TColor GetCellColor(int32_t ACol, int32_t ARow, TGridDrawState AState) const;
  virtual uint32_t GetCellDTFormat(int32_t ACol, int32_t ARow, TGridDrawState AState) const;
  virtual TFontStyles GetCellFontStyle(int32_t ACol, int32_t ARow, TGridDrawState AState) const;
  virtual QString GetCellText(int32_t ACol, int32_t ARow) const;
  // The tool tip of a cell under the mouse: its text when the text is wider
  // than the cell (so it is shown shortened) or holds a line feed; else empty.
  virtual QString GetCellHint(int32_t ACol, int32_t ARow) const;

  // Black or white text for a background.
  static TColor ContrastColor(TColor Color);

  // Selection statistics shown on the status bar (none when no bar is set).
  void SetStatusBar(TMyStatusBar* AStatusBar) { FStatusBar = AStatusBar; }
  TMyStatusBar* StatusBar() const { return FStatusBar; }
  virtual void InfoOnSelection();

  // Where the column order and widths are saved; the store must outlive the grid.
  void SetSettings(TSettingsStore* ASettings) { FSettings = ASettings; }
  TSettingsStore* Settings() const { return FSettings; }
  const QString& StorageName() const { return FStorageName; }

  // The user's locale, used for every number and date in the cells, and its
  // number separators taken once.
  const QLocale& Locale() const { return FLocale; }
  const TNumberFormat& NumberFormat() const { return FNumberFormat; }
  void SetLocale(const QLocale& ALocale);

  // The pop-up menu shown on a right click (not owned).
  void SetPopupMenu(QMenu* AMenu) { FPopupMenu = AMenu; }
  QMenu* PopupMenu() const { return FPopupMenu; }

  int32_t RowCount() const { return FRowCount; }
  void SetRowCount(int32_t Value);
  int32_t ColCount() const { return int32_t(FColWidths.size()); }
  void SetColCount(int32_t Value);
  int32_t FixedRows() const { return FFixedRows; }
  void SetFixedRows(int32_t Value);
  int32_t FixedCols() const { return FFixedCols; }
  void SetFixedCols(int32_t Value);
  int32_t DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int32_t Value);
  int32_t ColWidths(int32_t ACol) const;
  void SetColWidths(int32_t ACol, int32_t Value);

  // Column widths given in code were chosen for Windows' default dialog font;
  // a column added with width w gets ScaledWidth(w) pixels. 1 (the default)
  // takes them as they are; setting another scale resizes the columns there
  // are by the same change.
  double WidthScale() const { return FWidthScale; }
  void SetWidthScale(double Value);
  int32_t ScaledWidth(int32_t Width) const;
  // The scale for a font: its average character width (of the 52 letters)
  // over that of the font the widths were made for, 6 pixels.
  static double FontWidthScale(const QFont& Font);
  static constexpr double DesignCharWidth = 6.0;
  static constexpr int32_t GridLineWidth = 1;
  static constexpr int32_t DefaultColWidth = 64;
  static constexpr int32_t MaxColWidth = 4096;

  // The current (focused) cell and the selection between it and the anchor.
  int32_t Col() const { return FCurrent.X; }
  int32_t Row() const { return FCurrent.Y; }
  void SetCol(int32_t Value) { FocusCell(Value, FCurrent.Y, true); }
  void SetRow(int32_t Value) { FocusCell(FCurrent.X, Value, true); }
  // Makes a data cell current, collapsing the selection onto it when MoveAnchor.
  void FocusCell(int32_t ACol, int32_t ARow, bool MoveAnchor);
  TGridRect Selection() const;
  // Selects the data cells of the rectangle with the current cell at its top left.
  void SetSelection(const TGridRect& Value);
  TGridCoord Anchor() const { return FAnchor; }

  int32_t TopRow() const { return FTopRow; }
  void SetTopRow(int32_t Value);
  int32_t LeftCol() const { return FLeftCol; }
  void SetLeftCol(int32_t Value);
  // Data rows and columns that are fully visible.
  int32_t VisibleRowCount() const;
  int32_t VisibleColCount() const;

  // A cell's rectangle in viewport coordinates; empty when it is scrolled away.
  QRect CellRect(int32_t ACol, int32_t ARow) const;
  // The cell at a viewport point, or {-1, -1}.
  TGridCoord MouseCoord(int X, int Y) const;
  // The column whose right border lies at a point of the header rows, or -1.
  int32_t SizingColumnAt(QPoint P) const;

  // The tool tip of the cell under the mouse (empty when its text fits).
  const QString& Hint() const { return FHint; }
  // The last mouse position seen by the grid, in viewport coordinates.
  QPoint MousePos() const { return FMousePos; }

  // Paints the cells meeting `area` (viewport coordinates).
  void PaintCells(QPainter& painter, const QRect& area);

signals:
  // The user made a cell current (keyboard or mouse).
  void OnSelectCell(int32_t ACol, int32_t ARow);
  // The selection rectangle changed, whatever changed it.
  void OnSelectionChanged();
  void OnMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void OnDblClick();

protected:
  virtual void DrawCell(QPainter& painter, int32_t ACol, int32_t ARow, const QRect& ARect,
                        TGridDrawState AState);
  // The user dragged column FromIndex to ToIndex; the grid has moved the width.
  virtual void ColumnMoved(int32_t FromIndex, int32_t ToIndex);
  // The grid's own handling of mouse and keys, run inside the Qt handlers where
  // exceptions are caught and reported. Descendants call the base first.
  virtual void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  virtual void MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
  virtual void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  virtual void DblClick();
  // Returns true when the key was used.
  virtual bool KeyDown(int Key, Qt::KeyboardModifiers Shift);

  const QFont& CellFont(TFontStyles Style) const;
  const QFontMetrics& CellMetrics(TFontStyles Style) const;
  int TextWidth(const QString& text, TFontStyles Style) const;
  // The drawing state a cell is painted with.
  TGridDrawState CellState(int32_t ACol, int32_t ARow) const;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;

private:
  enum class TMouseState { None, Selecting, ColSizing, ColMovePending, ColMoving };

  template <typename F> void HandleMouse(QMouseEvent* event, F&& handling);
  void MoveAnchor(int32_t ACol, int32_t ARow);
  void SetCorners(TGridCoord AAnchor, TGridCoord ACurrent);
  TGridCoord ClampToData(int32_t ACol, int32_t ARow) const;
  void ScrollInView(int32_t ACol, int32_t ARow);
  void ClampPositions();
  void UpdateScrollBars();
  int32_t MaxTopRow() const;
  int32_t MaxLeftCol() const;
  int FixedWidth() const;
  int FixedHeight() const;
  int ColLeft(int32_t ACol) const; // -1 when scrolled away
  int RowTop(int32_t ARow) const;
  int32_t ColumnAtX(int X, bool clampToData) const;
  int32_t RowAtY(int Y, bool clampToData) const;
  void AutoSizeColumn(int X);
  void MoveGridColumn(int32_t FromIndex, int32_t ToIndex);
  void UpdateHint(int X, int Y);
  void DrawGridLines(QPainter& painter, const std::vector<int32_t>& cols, const std::vector<int32_t>& rows);

  std::unique_ptr<TColumns> FColumns;
  QString FStorageName;
  TSettingsStore* FSettings = nullptr;
  TMyStatusBar* FStatusBar = nullptr;
  QMenu* FPopupMenu = nullptr;
  QLocale FLocale;
  TNumberFormat FNumberFormat;

  int32_t FRowCount = 0;
  std::vector<int32_t> FColWidths;
  int32_t FFixedRows = 0;
  int32_t FFixedCols = 0;
  int32_t FDefaultRowHeight = 17;
  double FWidthScale = 1.0;
  int32_t FTopRow = 0;
  int32_t FLeftCol = 0;
  TGridCoord FCurrent;
  TGridCoord FAnchor;
  bool FUpdatingScrollBars = false;

  QString FHint;
  QPoint FMousePos;
  TMouseState FMouseState = TMouseState::None;
  int32_t FSizingCol = -1;
  int32_t FMoveFrom = -1;
  int32_t FMoveTo = -1;
  QPoint FPressPos;

  mutable std::array<std::optional<QFont>, 16> FFonts;
  mutable std::array<std::optional<QFontMetrics>, 16> FMetrics;
};

} // namespace tallyra::app
