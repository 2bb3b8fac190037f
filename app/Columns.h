#pragma once
// The column descriptions of a grid: one TColumn per grid column, in grid
// column order, with the text forms its cells use, and the saving of the
// column order and widths in the settings.

#include "app/Formatting.h"
#include "workbook/Types.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace tallyra::app {

class TGrid;

// Text-drawing flags of a cell, the classic DrawText values the column
// definitions are written in.
inline constexpr uint32_t DT_LEFT = 0x0000;
inline constexpr uint32_t DT_CENTER = 0x0001;
inline constexpr uint32_t DT_RIGHT = 0x0002;
inline constexpr uint32_t DT_VCENTER = 0x0004;
inline constexpr uint32_t DT_BOTTOM = 0x0008;
inline constexpr uint32_t DT_SINGLELINE = 0x0020;
inline constexpr uint32_t DT_PATH_ELLIPSIS = 0x4000;
inline constexpr uint32_t DT_END_ELLIPSIS = 0x8000;

class TColumn {
public:
  int32_t ID = 0;     // column kind; kind 0 is the row-number column
  int32_t Index = -1; // -1 for a fixed kind, else the position of its name in a name list
  QString Caption;
  int32_t Width = 0; // pixels, as added (scaled to the grid's font) or as restored from the settings
  QString Format;    // date-time pattern for FmtT/FmtFT, one-number pattern for FmtD
  uint32_t DTFormat = 0;

  // Cell texts; each is empty for a zero argument.
  QString FmtT(TDateTime value, const QLocale& locale) const;
  QString FmtD(double value, const TNumberFormat& format) const;
  QString FmtI(int32_t value) const;
  // A DOS file date-time stamp; an invalid stamp also gives the empty text.
  QString FmtFT(int32_t stamp, const QLocale& locale) const;
};

class TColumns {
public:
  explicit TColumns(TGrid* AGrid);
  // Stores the order and widths one last time.
  ~TColumns();
  TColumns(const TColumns&) = delete;
  TColumns& operator=(const TColumns&) = delete;

  TGrid* Grid() const { return FGrid; }
  int32_t Count() const { return int32_t(FItems.size()); }

  // Width is in the pixels of the font the widths were made for; the column
  // gets the grid's ScaledWidth of it.
  TColumn* AddColumn(int32_t ID, const QString& Caption, int32_t Width, const QString& Format,
                     uint32_t DTFormat);
  TColumn* AddColumn(int32_t ID, int32_t Index, const QString& Caption, int32_t Width, const QString& Format,
                     uint32_t DTFormat);
  // Removes and frees one column; the grid's column count is left to the caller.
  // An index outside the list does nothing.
  void DelColumn(int32_t Index);
  // Null for an index outside the list.
  TColumn* GetColumn(int32_t Index) const;
  void PutColumn(int32_t Index, std::unique_ptr<TColumn> AColumn);
  // Moves the first column of kind ID to NewIndex, its grid width with it.
  void MoveColumn(int32_t ID, int32_t NewIndex);
  // The user dragged a grid column: the grid has moved its width already.
  void ColumnMoved(int32_t FromIndex, int32_t ToIndex);
  // Position of the first column of kind ID, or -1.
  int32_t IndexOfID(int32_t ID) const;

  // "p0,p1,...": the position of the first column of each kind present.
  QString Order() const;
  void SetOrder(const QString& value);
  // "w0,w1,...": the width of the first column of each kind present.
  QString Widths() const;
  void SetWidths(const QString& value);

  void Store() const;
  void Restore();

private:
  void MoveItem(int32_t FromIndex, int32_t ToIndex);

  TGrid* FGrid;
  std::vector<std::unique_ptr<TColumn>> FItems;
};

} // namespace tallyra::app
