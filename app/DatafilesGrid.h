#pragma once
// The results grid of the main window: one row per data file of the data-file
// list, in list order, with the fixed columns of what the search and the
// reader learn about each data file and its base peak, then one column per
// distinct compound name and one per distinct peak-sum name showing the value
// the main window's value selection chooses. Its settings keys are
// "TDatafilesGrid.Order" and "TDatafilesGrid.Width".
//
// The grid holds no data of its own besides its columns: it reads the
// data-file list and the result lists (those of the list's read context) at
// paint time, so a change of the value selection or the find text needs only
// a repaint.

#include "app/Grid.h"

namespace tallyra::app {

class TDatafiles;
class TKeyboard;
class TResults;

// Column kinds (TColumn::ID) of the results grid.
enum TDatafilesColumn : int32_t {
  dcRowNumber = 0,
  dcPath = 1,
  dcFile = 2,
  dcTime = 3,
  dcName = 4,
  dcInfo = 5,
  dcApproved = 6,
  dcMult = 7,
  dcMethod = 8,
  dcBlank = 9,
  dcXlsRpt = 10,
  dcXlsMth = 11,
  dcBPRT = 12,
  dcBPArea = 13,
  dcBPPurity = 14,
  dcCompound = 15,
  dcPeaksum = 16
};

// The items of the main window's value selection, by item index; -1 is none chosen.
enum TValueSelection : int32_t {
  vsNone = -1,
  vsAmount = 0,
  vsArea = 1,
  vsRT = 2,
  vsWidth = 3,
  vsR2 = 4,
  vsUVMatch = 5
};

// The main-window commands a double-click or a key in the grid asks for.
enum class TGridCommand {
  gcExplore,
  gcOpenDataFile,
  gcOverlayDataFile,
  gcView,
  gcOpenReportXls,
  gcOpenDaXls,
  gcZoomPeak,
  gcRead
};

// A cell's text as one field of the clipboard text: a text holding a TAB, CR
// or LF in double quotes with its quotes doubled, any other text as it is.
QString ClipboardField(const QString& text);

// The XlsRpt or XlsMth cell of a data file whose workbook is there but gave
// no results, or (XlsRpt) whose data folder cannot be opened; its tool tip
// says why.
inline const QString XlsUnreadable = QStringLiteral("!");

// The highlight of cells holding the find text (0x00BBGGRR: light yellow).
inline constexpr TColor clFindText = 0x80FFFF;

class TDatafilesGrid : public TGrid {
  Q_OBJECT

public:
  // Shows ADatafiles and the result rows of its read context (both must
  // outlive the grid); the column order and widths are restored from
  // ASettings (may be null) and saved there when the grid goes.
  TDatafilesGrid(QWidget* AParent, const TDatafiles& ADatafiles, TSettingsStore* ASettings);

  void Redimension() override;
  TDatafile* GetDatafile(int32_t ARow) const override;
  TPeak* GetPeak(int32_t ARow, int32_t ACol) const override;
  QString GetCellText(int32_t ACol, int32_t ARow) const override;
  QString GetCellHint(int32_t ACol, int32_t ARow) const override;
  TColor GetCellColor(int32_t ACol, int32_t ARow, TGridDrawState AState) const override;

  // The value the per-name columns show (a TValueSelection; anything else
  // shows nothing) and the text whose cells are highlighted. Both repaint.
  int32_t ValueSelection() const { return FValueSelection; }
  void SetValueSelection(int32_t Value);
  const QString& HighlightText() const { return FHighlightText; }
  void SetHighlightText(const QString& Value);

  // Where the Ctrl key's state is asked (not owned); none: Ctrl is never down.
  void SetKeyboard(const TKeyboard* AKeyboard) { FKeyboard = AKeyboard; }

  // Makes the next data file whose sample name, folder, name or sample
  // information contains Text (without regard to case) current, searching
  // from the row after the current one round to the current one itself.
  // False, and nothing changed, when none does.
  bool FindText(const QString& Text);
  // The selected cells as tab-separated lines, the column captions first,
  // each line ending in CR LF; a cell holding a TAB or a line break is quoted
  // (ClipboardField).
  QString SelectionText() const;
  void CopyToClipboard() const;

signals:
  // A double-click or a key asks the main window for a command.
  void OnCommand(TGridCommand Command);

protected:
  void DblClick() override;
  bool KeyDown(int Key, Qt::KeyboardModifiers Shift) override;

private:
  TResults* Results() const;
  bool IsCtrlDown() const;
  QString CompoundText(const TDatafile& D, int32_t NameIndex) const;
  QString PeaksumText(const TDatafile& D, int32_t NameIndex) const;
  void GridMouseMove();

  const TDatafiles& FDatafiles;
  const TKeyboard* FKeyboard = nullptr;
  int32_t FValueSelection = vsNone;
  QString FHighlightText;
  // The corners of the selection last reported to the status bar.
  TGridCoord oldTopLeft{-1, -1};
  TGridCoord oldBottomRight{-1, -1};
};

} // namespace tallyra::app
