#pragma once
// How a worksheet is shown and printed: its windows (sheet views) with split
// or frozen panes and selections, named custom views, manual page breaks, and
// the page setup, margins, print options and header/footer. Plain data with
// defaults: every class gets its defaults from Clear, which its constructor
// calls. The fields are the record's data, read and written directly by the
// reader, the writer and the settings objects.

#include "workbook/CellAreas.h"
#include "workbook/ClassFactory.h"
#include "workbook/SheetLists.h"
#include "workbook/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallyra {

enum class TXwSheetViewType : uint8_t { x12svtNormal, x12svtPageBreakPreview, x12svtPageLayout };
enum class TXwPaneState : uint8_t { x12psSplit, x12psFrozen, x12psFrozenSplit };
enum class TXwSheetState : uint8_t { x12ssVisible, x12ssHidden, x12ssVeryHidden };
enum class TXwPageOrder : uint8_t { x12poDownThenOver, x12poOverThenDown };
enum class TXwOrientation : uint8_t { x12oDefault, x12oPortrait, x12oLandscape };
enum class TXwCellComments : uint8_t { x12ccNone, x12ccAsDisplayed, x12ccAtEnd };
enum class TXwPrintError : uint8_t { x12peDisplayed, x12peBlank, x12peDash, x12peNA };

// The automatic colour index of grid lines and views.
inline constexpr int32_t XwAutomaticColorIndex = 64;

class TXwPane {
public:
  TXwPane() { Clear(); }
  void Clear();

  double XSplit;
  double YSplit;
  TXLSCellArea TopLeftCell; // top-left cell of the lower right pane
  TXwPaneEnum ActivePane;
  TXwPaneState State;
  bool Excel97; // read from an Excel 97 file
};

class TXwSelection {
public:
  TXwSelection() { Clear(); }
  TXwSelection(const TXwSelection&) = delete;
  TXwSelection& operator=(const TXwSelection&) = delete;
  // The single cell A1, active, in the top-left pane.
  void Clear();

  TXwPaneEnum Pane;
  TXLSCellArea ActiveCell;
  int32_t ActiveCellId;
  TCellAreas SQRef; // the selected areas
};

class TXwSelections : public TXLSObjectList<TXwSelection> {
public:
  TXwSelection* Add() { return Append(std::make_unique<TXwSelection>()); }
};

class TXwSheetView {
public:
  TXwSheetView();
  TXwSheetView(const TXwSheetView&) = delete;
  TXwSheetView& operator=(const TXwSheetView&) = delete;
  // Everything but ZoomToFit back to its default.
  void Clear();

  bool WindowProtection;
  bool ShowFormulas;
  bool ShowGridLines;
  bool ShowRowColHeaders;
  bool ShowZeros;
  bool RightToLeft;
  bool TabSelected;
  bool ShowRuler;
  bool ShowOutlineSymbols;
  bool DefaultGridColor;
  bool ShowWhiteSpace;
  TXwSheetViewType View;
  TXLSCellArea TopLeftCell;
  int32_t ColorId;
  // The zoom of the view the window shows (an Excel 97 file's SCL), which
  // the sheet opens with.
  int32_t ZoomScale;
  // ZoomScale is the file's (its SCL gave one) or a caller's: it, not
  // WINDOW2's cached zoom of that view, is the shown view's zoom.
  bool ZoomScaleGiven;
  int32_t ZoomScaleNormal;
  int32_t ZoomScaleSheetLayoutView;
  int32_t ZoomScalePageLayoutView;
  int32_t WorkbookViewId;
  TXwPane Pane;
  TXwSelections Selection;
  TXwPivotSelections PivotSelection;
  bool ZoomToFit = false;
};

class TXwSheetViews : public TXLSObjectList<TXwSheetView> {
public:
  TXwSheetView* Add() { return Append(std::make_unique<TXwSheetView>()); }
};

// One manual page break.
struct TXwBreak {
  int32_t Id = 0;  // the row or column before which it lies
  int32_t Min = 0; // its extent across the other direction
  int32_t Max = 0;
  bool Man = false; // manual
  bool Pt = false;  // made by a pivot table
};

class TXwPageBreaks : public TXLSObjectList<TXwBreak> {
public:
  TXwBreak* Add() { return Append(std::make_unique<TXwBreak>()); }
  // The first break with Id AId, -1 when none.
  int32_t Find(int32_t AId) const;
  // How many breaks reach across AValue (Min <= AValue <= Max).
  int32_t Hits(int32_t AValue) const;
};

class TXwPageSetup {
public:
  TXwPageSetup() { Clear(); }
  TXwPageSetup(const TXwPageSetup&) = delete;
  TXwPageSetup& operator=(const TXwPageSetup&) = delete;
  // Also frees the printer settings.
  void Clear();

  // Printer-specific settings of the other file format, a memory stream of
  // their own at position 0; nullptr when none.
  TStream* PrinterSettings() const { return FPrinterSettings.get(); }
  // Takes AValue over: keeps a copy of all its bytes, from its start
  // wherever its position stands, and frees it. nullptr leaves none. A
  // stream that gives fewer bytes than its size raises "Stream read error"
  // and the settings held before stay.
  void SetPrinterSettings(std::unique_ptr<TStream> AValue);

  int32_t PaperSize; // a TXwPaperSize code
  int32_t Scale;     // percent
  int32_t FirstPageNumber;
  int32_t FitToWidth;
  int32_t FitToHeight;
  TXwPageOrder PageOrder;
  TXwOrientation Orientation;
  bool UsePrinterDefaults;
  bool BlackAndWhite;
  bool Draft;
  TXwCellComments CellComments;
  bool UseFirstPageNumber;
  TXwPrintError Errors;
  int32_t HorizontalDpi;
  int32_t VerticalDpi;
  int32_t Copies;

private:
  std::unique_ptr<TStream> FPrinterSettings;
};

// Inches.
class TXwPageMargins {
public:
  TXwPageMargins() { Clear(); }
  void Clear();

  double Left;
  double Right;
  double Top;
  double Bottom;
  double Header;
  double Footer;
  // Which of Left, Right, Top and Bottom a file read gave a record of its
  // own: those are written back whatever their value, where a margin the
  // file left to the format's default is written only once it is changed.
  bool LeftGiven;
  bool RightGiven;
  bool TopGiven;
  bool BottomGiven;
};

class TXwPrintOptions {
public:
  TXwPrintOptions() { Clear(); }
  void Clear();

  bool HorizontalCentered;
  bool VerticalCentered;
  bool Headings;
  bool GridLines;
  bool GridLinesSet;
};

class TXwHeaderFooter {
public:
  TXwHeaderFooter() { Clear(); }
  void Clear();

  bool DifferentOddEven;
  bool DifferentFirst;
  bool ScaleWithDoc;
  bool AlignWithMargins;
  std::u16string OddHeader;
  std::u16string OddFooter;
  std::u16string EvenHeader;
  std::u16string EvenFooter;
  std::u16string FirstHeader;
  std::u16string FirstFooter;
};

// A named custom view.
class TXwCustomSheetView {
public:
  // AClassFactory makes the view's autofilter.
  explicit TXwCustomSheetView(TXLSClassFactory& AClassFactory);
  TXwCustomSheetView(const TXwCustomSheetView&) = delete;
  TXwCustomSheetView& operator=(const TXwCustomSheetView&) = delete;
  void Clear();

  TXwAutofilter& AutoFilter() const { return *FAutoFilter; }

  std::u16string GUID;
  int32_t Scale;
  int32_t ColorId;
  bool ShowPageBreaks;
  bool ShowFormulas;
  bool ShowGridLines;
  bool ShowRowCol;
  bool OutlineSymbols;
  bool ZeroValues;
  bool FitToPage;
  bool PrintArea;
  bool Filter;
  bool ShowAutoFilter;
  bool HiddenRows;
  bool HiddenColumns;
  TXwSheetState State;
  bool FilterUnique;
  TXwSheetViewType View;
  bool ShowRuler;
  TXLSCellArea TopLeftCell;
  TXwPane Pane;
  TXwSelection Selection;
  TXwPageBreaks RowBreaks;
  TXwPageBreaks ColBreaks;
  TXwPageMargins PageMargins;
  TXwPrintOptions PrintOptions;
  TXwPageSetup PageSetup;
  TXwHeaderFooter HeaderFooter;

private:
  std::unique_ptr<TXwAutofilter> FAutoFilter;
};

class TXwCustomSheetViews : public TXLSObjectList<TXwCustomSheetView> {
public:
  explicit TXwCustomSheetViews(TXLSClassFactory& AClassFactory) : FClassFactory(AClassFactory) {}
  TXwCustomSheetView* Add() { return Append(std::make_unique<TXwCustomSheetView>(FClassFactory)); }

private:
  TXLSClassFactory& FClassFactory;
};

} // namespace tallyra
