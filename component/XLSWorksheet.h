#pragma once
// TXLSWorksheet, the programming interface of one worksheet: typed access to
// cell values by zero-based column and row (or by A1 reference text), the
// value rendered through the cell's number format, hyperlinks, the used area,
// the text search and the sheet's name and view settings.
//
// A worksheet object holds no data of its own: every value lives in the data
// worksheet's cell store and every format in the style sheet. It stands over
// one TXwDataWorksheet of the workbook's data container and must be freed
// before that (the workbook frees its worksheet objects first).

#include "component/XLSCell.h"
#include "component/XLSRange.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSSheetSettings.h"
#include "component/XLSStructure.h"
#include "workbook/CellStore.h"
#include "workbook/Utils.h"
#include "workbook/Variant.h"
#include "workbook/Worksheet.h"
#include "workbook/XLSTypes.h"
#include "xls/Sheets.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tallyra {

class TXLSClassFactory;
class TXLSHyperlinks;
class TXLSWorkbook;
class TXwManager;

// What a sheet's window shows.
enum class TXLSSheetOption : uint8_t { soGridlines, soRowColHeadings, soShowFormulas, soShowZeros };
using TXLSSheetOptions = EnumSet<TXLSSheetOption>;
// The longest sheet name a workbook keeps, in UTF-16 units.
constexpr int32_t XLS_MAX_SHEET_NAME = 31;

// AName cut to 31 UTF-16 units; a surrogate pair the cut would split goes
// whole.
std::u16string CutSheetName(std::u16string_view AName);
// Not empty and free of : \ / ? * [ ].
bool IsValidSheetName(std::u16string_view AName);

class TXLSWorksheet : public TIndexObject {
public:
  TXLSWorksheet(TXLSClassFactory& AClassFactory, TXLSWorkbook& AOwner, TXwManager& AManager,
                TXwDataWorksheet& AXwSheet);
  ~TXLSWorksheet() override;
  TXLSWorksheet(const TXLSWorksheet&) = delete;
  TXLSWorksheet& operator=(const TXLSWorksheet&) = delete;

  // The data worksheet, the columns or the rows object, or the selected
  // areas (as TCellAreas) when asked for its class; nothing for other
  // classes.
  void* RequestObject(const std::type_info& AClass) const override;

  TXwDataWorksheet& XwSheet() const { return *FXwSheet; }
  TXLSCellMMU& MMUCells() const { return *FCells; }
  TXLSWorkbook& Owner() const { return *FOwner; }
  // The data worksheet's hyperlinks, which are the component's class.
  TXLSHyperlinks& Hyperlinks() const { return FHyperlinks ? *FHyperlinks : FindHyperlinks(); }

  // --- Cell values by column and row ----------------------------------------
  // Typed getters of a missing cell or a cell of another kind raise "Cell is
  // missing/is of wrong type". Setters outside the sheet (in an Excel 97
  // workbook: column 256 or row 65536 and beyond) store nothing and report
  // warning 3004 with the reference.
  bool GetAsBlank(int32_t ACol, int32_t ARow);
  void SetAsBlank(int32_t ACol, int32_t ARow, bool AValue);
  int32_t GetAsInteger(int32_t ACol, int32_t ARow);
  void SetAsInteger(int32_t ACol, int32_t ARow, int32_t AValue);
  double GetAsFloat(int32_t ACol, int32_t ARow);
  void SetAsFloat(int32_t ACol, int32_t ARow, double AValue);
  TDateTime GetAsDateTime(int32_t ACol, int32_t ARow) { return GetAsFloat(ACol, ARow); }
  void SetAsDateTime(int32_t ACol, int32_t ARow, TDateTime AValue);
  // Never raises: no cell or a blank gives empty text. With the workbook's
  // ShowFormulas a formula cell gives its formula text, or its value when
  // its formula cannot be made text (tokens read from a file: the library
  // has no formula decoder).
  std::u16string GetAsString(int32_t ACol, int32_t ARow);
  void SetAsString(int32_t ACol, int32_t ARow, const std::u16string& AValue);
  std::u16string GetAsSimpleTags(int32_t, int32_t) { return {}; }
  std::u16string GetAsFmtString(int32_t ACol, int32_t ARow);
  std::u16string GetAsHyperlink(int32_t ACol, int32_t ARow);
  void SetAsHyperlink(int32_t ACol, int32_t ARow, const std::u16string& AValue);
  bool GetAsBoolean(int32_t ACol, int32_t ARow);
  void SetAsBoolean(int32_t ACol, int32_t ARow, bool AValue);
  TXwCellError GetAsError(int32_t ACol, int32_t ARow);
  void SetAsError(int32_t ACol, int32_t ARow, TXwCellError AValue);
  TVariant GetAsVariant(int32_t ACol, int32_t ARow);
  void SetAsVariant(int32_t ACol, int32_t ARow, const TVariant& AValue);
  std::u16string GetAsFormula(int32_t ACol, int32_t ARow);
  void SetAsFormula(int32_t ACol, int32_t ARow, const std::u16string& AValue);
  double GetAsNumFormulaValue(int32_t ACol, int32_t ARow) { return GetAsFloat(ACol, ARow); }
  void SetAsNumFormulaValue(int32_t ACol, int32_t ARow, double AValue);
  std::u16string GetAsStrFormulaValue(int32_t ACol, int32_t ARow) { return GetAsString(ACol, ARow); }
  void SetAsStrFormulaValue(int32_t ACol, int32_t ARow, const std::u16string& AValue);
  bool GetAsBoolFormulaValue(int32_t ACol, int32_t ARow) { return GetAsBoolean(ACol, ARow); }
  void SetAsBoolFormulaValue(int32_t ACol, int32_t ARow, bool AValue);

  // --- The same by A1 reference text ------------------------------------------
  // A text that is no cell reference reports warning 3004 with the text; a
  // getter then gives the empty value of its kind, a setter stores nothing.
  bool GetAsBlankRef(std::u16string_view ARef);
  void SetAsBlankRef(std::u16string_view ARef, bool AValue);
  int32_t GetAsIntegerRef(std::u16string_view ARef);
  void SetAsIntegerRef(std::u16string_view ARef, int32_t AValue);
  double GetAsFloatRef(std::u16string_view ARef);
  void SetAsFloatRef(std::u16string_view ARef, double AValue);
  TDateTime GetAsDateTimeRef(std::u16string_view ARef) { return GetAsFloatRef(ARef); }
  void SetAsDateTimeRef(std::u16string_view ARef, TDateTime AValue);
  std::u16string GetAsStringRef(std::u16string_view ARef);
  void SetAsStringRef(std::u16string_view ARef, const std::u16string& AValue);
  std::u16string GetAsFmtStringRef(std::u16string_view ARef);
  std::u16string GetAsHyperlinkRef(std::u16string_view ARef);
  void SetAsHyperlinkRef(std::u16string_view ARef, const std::u16string& AValue);
  bool GetAsBooleanRef(std::u16string_view ARef);
  void SetAsBooleanRef(std::u16string_view ARef, bool AValue);
  TXwCellError GetAsErrorRef(std::u16string_view ARef);
  void SetAsErrorRef(std::u16string_view ARef, TXwCellError AValue);
  TVariant GetAsVariantRef(std::u16string_view ARef);
  void SetAsVariantRef(std::u16string_view ARef, const TVariant& AValue);
  std::u16string GetAsFormulaRef(std::u16string_view ARef);
  void SetAsFormulaRef(std::u16string_view ARef, const std::u16string& AValue);
  void SetAsNumFormulaValueRef(std::u16string_view ARef, double AValue);
  void SetAsStrFormulaValueRef(std::u16string_view ARef, const std::u16string& AValue);
  void SetAsBoolFormulaValueRef(std::u16string_view ARef, bool AValue);

  // --- Other cell operations ---------------------------------------------------
  // The worksheet's one cell accessor aimed at the cell; none when no cell is
  // stored there. Valid until the next look-up.
  TXLSCell* GetCell(int32_t ACol, int32_t ARow);
  // The worksheet's one format view, set to the cell's format (the default
  // format when there is no cell).
  TXLSFormattedCell* GetCellFormat(int32_t ACol, int32_t ARow);
  // The worksheet's one range selector (Range().Items(...).SetFontStyle(...)).
  TXLSRange& Range() const { return FRange; }
  TXLSCellType GetCellType(int32_t ACol, int32_t ARow);
  // xcftNormal when there is no cell; a stored cell that is no formula
  // raises "Cell is not formula".
  TXLSCellFormulaType GetFormulaType(int32_t ACol, int32_t ARow);
  // The cell's number format is a date or time format; false without a cell
  // and for a blank.
  bool GetIsDateTime(int32_t ACol, int32_t ARow);
  // The text a user would see; AColor (when given) gets the colour the
  // number format chose, 0xFF000000 for none.
  std::u16string GetFormatString(const TXLSCellItem& ACell, uint32_t* AColor);
  // "{"a","b";"c","d"}" with the data container's separators; see the .cpp.
  std::u16string GetAsArray(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t AMaxLength);
  void MakeHyperlink(int32_t ACol, int32_t ARow, const std::u16string& AAddress, const std::u16string& AText);
  void MakeHyperlink(int32_t ACol, int32_t ARow, const std::u16string& AAddress, const std::u16string& AText,
                     const std::u16string& ATooltip);

  // Formula results. Evaluating formulas is not part of this component: a
  // formula cell gives its cached result as text, an array or table member
  // the result of the cell it belongs to.
  TVariant Calculate(int32_t ACol, int32_t ARow) { return TVariant(CalculateAsString(ACol, ARow)); }
  TVariant CalculateEx(int32_t ACol, int32_t ARow) { return Calculate(ACol, ARow); }
  std::u16string CalculateAsString(int32_t ACol, int32_t ARow);
  void CalculateSheet();
  void Calculated(bool) {}

  // Store the values from (ACol, ARow) to the right (Row) or downwards (Col).
  void InsertRowValues(int32_t ACol, int32_t ARow, std::span<const TVariant> AValues);
  void InsertStringRowValues(int32_t ACol, int32_t ARow, std::span<const std::u16string> AValues);
  void InsertFloatRowValues(int32_t ACol, int32_t ARow, std::span<const double> AValues);
  void InsertColValues(int32_t ACol, int32_t ARow, std::span<const TVariant> AValues);
  void InsertStringColValues(int32_t ACol, int32_t ARow, std::span<const std::u16string> AValues);
  void InsertFloatColValues(int32_t ACol, int32_t ARow, std::span<const double> AValues);

  // The stored cells, row by row.
  void BeginIterate();
  bool IterateNext();
  void IteratePos(int32_t& ACol, int32_t& ARow) const;

  // --- Used area and search -----------------------------------------------------
  // The cell store computes its used area, which becomes the sheet's Dimension.
  void CalcDimensions();
  int32_t FirstCol() const { return FXwSheet->Dimension().Col1; }
  int32_t FirstRow() const { return FXwSheet->Dimension().Row1; }
  int32_t LastCol() const { return FXwSheet->Dimension().Col2; }
  int32_t LastRow() const { return FXwSheet->Dimension().Row2; }
  // No cell is stored (a blank formatted cell counts as a cell).
  bool IsEmpty();
  bool FindCell(int32_t ACol, int32_t ARow);
  // Text search over the cells' AsString, row by row; an empty text is
  // found nowhere.
  void BeginFindText();
  bool FindText(const std::u16string& AText, bool ACaseInsensitive);
  // The last hit: column, row, 1-based position in the cell's text, and the
  // text; raises "There is no text found" without one.
  void GetFindData(int32_t& ACol, int32_t& ARow, int32_t& ATextPos, std::u16string& AText) const;

  // --- Rows, columns and automatic sizes ----------------------------------------
  // Row heights, column widths, hidden flags and outline groups
  // (XLSRowsColumns.h).
  TXLSRows& Rows() const { return FRows; }
  TXLSColumns& Columns() const { return FColumns; }
  // Fitting to the text the cells show (XLSAutoFit.cpp). AutoWidthCol
  // returns the widest text measured in pixels, 0 when none was and the
  // column is left as it was; AutoHeightRow is true when the row's height
  // was set.
  int32_t AutoWidthCol(int32_t ACol);
  void AutoWidthCols(int32_t Col1, int32_t Col2);
  bool AutoHeightRow(int32_t ARow);
  bool AutoHeightRows(int32_t Row1, int32_t Row2);
  void AutoSizeCell(int32_t ACol, int32_t ARow, bool ASizeCol, bool ASizeRow);

  // --- Sheet properties -------------------------------------------------------------
  const std::u16string& Name() const { return FXwSheet->Name(); }
  // Cut to 31 units; an empty name or one with : \ / ? * [ ] reports warning
  // 4011, a name some sheet has already (in any case, this one included)
  // warning 3003; either leaves the name as it was.
  void SetName(const std::u16string& AValue);
  int32_t LeftCol() const;
  void SetLeftCol(int32_t AValue);
  int32_t TopRow() const;
  void SetTopRow(int32_t AValue);
  // The normal view's zoom and the page-break preview's, in percent: the
  // zoom of the view the sheet shows is the one it opens with (a file's
  // SCL), the other view's the one the window keeps for it (WINDOW2). When
  // the sheet has none of its own, the view's default: 100 for the normal
  // view, 60 for the page-break preview (one outside 10 to 400 reads 100). A
  // setter takes 0 (the default) or 10 to 400; the zoom read given back
  // changes nothing.
  int32_t Zoom() const;
  void SetZoom(int32_t AValue);
  int32_t ZoomPreview() const;
  void SetZoomPreview(int32_t AValue);
  int32_t DefaultColWidth() const;
  void SetDefaultColWidth(int32_t AValue);
  int32_t DefaultRowHeight() const;
  void SetDefaultRowHeight(int32_t AValue);
  TXLSSheetOptions Options() const;
  void SetOptions(TXLSSheetOptions AValue);
  TWorkspaceOptions WorkspaceOptions() const;
  void SetWorkspaceOptions(TWorkspaceOptions AValue);
  bool RecalcFormulas() const;
  void SetRecalcFormulas(bool AValue);
  TXwVisibility Visibility() const { return FXwSheet->State(); }
  // Hiding the active sheet makes the next visible one active; hiding the
  // last visible sheet raises "A workbook must keep at least one visible
  // sheet" and changes nothing (see TXLSWorkbook::SetSheetVisibility).
  void SetVisibility(TXwVisibility AValue);
  // The tab's colour as RGB (0x00RRGGBB), as the setter takes it; a colour
  // read from a file is its palette entry. A tab without a colour reads
  // 0xF0000000 (0x20000000 after Clear); either value given to the setter
  // takes the colour away.
  uint32_t TabColor() const;
  void SetTabColor(uint32_t AValue);
  static constexpr uint32_t KNoTabColor = 0xF0000000;
  static constexpr uint32_t KNoTabColorCleared = 0x20000000;

  // --- Structure editing (XLSWorksheetEdit.cpp, XLSWorksheetSort.cpp) ---------------
  // Limits: an edit that would push cells, merged areas or hyperlinks past
  // the workbook's last row or column (in an Excel 97 workbook row 65535 and
  // column 255) raises "Range is outside sheet limits" before anything
  // changes. Formulas and defined names keep their tokens: adjusting them is
  // a formula compiler's work, which this component does not have.
  //
  // The used area from a scan that skips blank cells; a sheet of blank cells
  // only gets first column and row 0x7FFFFFFF, last -2147483646.
  void CalcDimensionsEx();
  // Everything of the sheet back to a new sheet's (name and state stay).
  void Clear();
  void ClearWorksheet() { Clear(); }
  // The cells, the area lists, the row headers and the column settings go;
  // the sheet's settings stay.
  void ClearData();
  void ClearCell(int32_t ACol, int32_t ARow);
  void CelarCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // Every cell and setting of the columns or rows; nothing when reversed.
  void ClearColumns(int32_t ACol1, int32_t ACol2);
  void ClearRows(int32_t ARow1, int32_t ARow2);
  // With xdoCellValues and xdoFormats the cell goes; with xdoCellValues
  // alone a formatted cell becomes a blank keeping its format (one without a
  // format goes); with xdoFormats alone the cell keeps its value with format
  // 0. With xdoCellValues the hyperlinks on the cell go, and the merged areas
  // that meet it are unmerged. The other options act on their lists.
  void DeleteCell(int32_t ACol, int32_t ARow, TXLSDeleteOptions AOptions);
  // The same for every cell of the area; an area over all columns drops the
  // rows whole, with their headers, whatever the options.
  void DeleteCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, TXLSDeleteOptions AOptions);
  // The columns or rows go and those after them close the gap; nothing when
  // reversed, "Invalid columns" or "Invalid rows" outside the sheet.
  void DeleteColumns(int32_t ACol1, int32_t ACol2);
  void DeleteRows(int32_t ARow1, int32_t ARow2);
  // New empty columns or rows at ACol / ARow; nothing for a count below 1.
  // A format the column left of them (the row above them) has is carried
  // into them: blank cells under every formatted cell, and the column
  // settings (the row format).
  void InsertColumns(int32_t ACol, int32_t AColCount);
  void InsertRows(int32_t ARow, int32_t ARowCount);

  // One cell copied or moved; nothing for a destination outside the sheet.
  void CopyCell(int32_t ACol, int32_t ARow, int32_t ADestCol, int32_t ADestRow);
  void MoveCell(int32_t ACol, int32_t ARow, int32_t ADestCol, int32_t ADestRow);
  // The rectangle copied or moved so that its top-left corner lands on
  // (ADestCol, ADestRow); source and destination may overlap. ccoCopyValues
  // takes the cells (a destination cell whose source is empty goes),
  // ccoCopyMerged the merged areas lying inside the rectangle (one that only
  // partly lies in the rectangle or its destination raises error 3009 and
  // nothing changes), ccoCopyValidations and ccoCopyCondFmt those lists;
  // the hyperlinks always follow.
  void CopyCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADestCol,
                 int32_t ADestRow, TCopyCellsOptions ACopyOptions);
  void MoveCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADestCol,
                 int32_t ADestRow, TCopyCellsOptions ACopyOptions);
  // Whole columns and rows with their settings (widths, row headers).
  void CopyColumns(int32_t ACol1, int32_t ACol2, int32_t ADestCol);
  void MoveColumns(int32_t ACol1, int32_t ACol2, int32_t ADestCol);
  void CopyRows(int32_t ARow1, int32_t ARow2, int32_t ADestRow);
  void MoveRows(int32_t ARow1, int32_t ARow2, int32_t ADestRow);

  // Merges the area (corners in any order, cut to the sheet): the first
  // stored cell is kept and moved to the top-left corner, every other place
  // gets a blank cell. False for an area wholly outside the sheet; an area
  // that meets a merged area reports error 3009 and merges nothing (False
  // when a handler took the error).
  bool MergeCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // Each area of more than one cell: of the sheet's selected areas, or of
  // the list given.
  void MergeCells();
  void MergeCells(const TBaseCellAreas& AAreas);
  // Every merged area that meets the area is unmerged; cells stay.
  void UnMergeCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  void UnMergeCells();
  void UnMergeCells(const TBaseCellAreas& AAreas);

  // One outline level more and the collapsed flag; past level 7 raises
  // "Column grouping level more than 7." ("Row ...") and nothing changes.
  void GroupColumns(int32_t ACol1, int32_t ACol2, bool ACollapsed);
  void GroupRows(int32_t ARow1, int32_t ARow2, bool ACollapsed);

  // The pane of the sheet's view: frozen after AColumns columns and ARows
  // rows, the active pane the one right of and below both (or the only one
  // there is); split at points from the top-left; or none.
  void FreezePanes(int32_t AColumns, int32_t ARows);
  void UnfreezePanes();
  void SplitPanes(double APointsWidth, double APointsHeight);
  void UnsplitPanes();

  // The rows of the area ordered by the column ACol1, ties by the columns
  // after it: numbers, then texts, booleans, errors, blanks, empty places;
  // rows that compare equal keep their order. Rows above the first or below
  // the last key cell stay. Hyperlinks and merged areas of a row inside the
  // sorted columns go with its cells. A merged area over several sorted
  // rows, or reaching outside them, raises "Can not sort ..." before
  // anything changes. A reversed area raises "Invalid sort area".
  void Sort(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, bool AAscending, bool ACaseSencitive);
  // The one selected area (of the sheet's, or of the list given); with no or
  // several areas warning 6004 ("Sort").
  void Sort(bool AAscending, bool ACaseSencitive);
  void Sort(const TBaseCellAreas& AAreas, bool AAscending, bool ACaseSencitive);

  // Whether the sheet is protected and the format that rules the place (the
  // cell's, else the column's, else the row's) is locked.
  bool IsCellLocked(int32_t ACol, int32_t ARow);
  // Every cell of the A1 area text gets a whole number 0..AValue - 1; a text
  // that is no area reports warning 3004.
  void FillRandom(const std::u16string& AArea, int32_t AValue);
  // The shape's size in pixels from the column widths and row heights.
  void GetShapePixelSize(const TXLSShapeAnchor& AShape, int32_t& AWidth, int32_t& AHeight);
  // Raises "Not implemented".
  void Assign(const TXLSWorksheet& ASource);

  // --- Settings objects (XLSSheetSettings.h) ---------------------------------------
  // The areas the user selected, with the active cell; read from the view's
  // selection when the worksheet object is made, handed back to it by
  // StoreSelectedAreas (the workbook does so before it is written).
  TXLSSelectedAreas& SelectedAreas() const { return FSelectedAreas; }
  void StoreSelectedAreas() { FSelectedAreas.Store(View()); }
  // Areas for the program's own use; nothing reads them.
  TCellAreas& VisibleAreas() const { return FVisibleAreas; }
  TXLSPrintSettings& PrintSettings() const { return FPrintSettings; }
  TXLSPane& Pane() const { return FPane; }
  TXLSSheetProtection& Protection() const { return FProtection; }

private:
  // The format a new cell at (ACol, ARow) receives.
  int32_t NewCellStyle(int32_t ACol, int32_t ARow) const;
  // The position may take a value; else warning 3004 and false.
  bool CheckWrite(int32_t ACol, int32_t ARow) const;
  // The reference text as a position; else warning 3004 with the text.
  bool RefToCell(std::u16string_view ARef, int32_t& ACol, int32_t& ARow) const;
  [[noreturn]] static void WrongType();
  TXLSHyperlinks& FindHyperlinks() const;
  std::u16string CellText(const TXLSCellItem& ACell);
  // The formula of a formula cell as text.
  std::u16string FormulaText(const TXLSCellItem& ACell);
  // The formula text ShowFormulas shows in place of the cell's value; false
  // when the formula cannot be made text (tokens read from a file, and no
  // formula decoder), and the cell shows its value.
  bool ShownFormulaText(const TXLSCellItem& ACell, std::u16string& AText);
  std::u16string CalculateAsString(int32_t ACol, int32_t ARow, int32_t ADepth);
  void ReportWarning(std::u16string_view AText, int32_t AErrorNo) const;
  // The view the view properties act on: the data's first view, else one of
  // the worksheet object's own.
  TXwSheetView& View() const;
  // The sheet opens in the page-break preview.
  bool ShowsPageBreakPreview() const;
  // The zoom of the page-break preview (APreview) or of the normal view.
  int32_t ViewZoom(bool APreview) const;
  void SetViewZoom(bool APreview, int32_t AValue);
  // Structure editing helpers (XLSWorksheetEdit.cpp).
  int32_t MaxCol() const;
  int32_t MaxRow() const;
  void DeleteCellValue(int32_t ACol, int32_t ARow, TXLSDeleteOptions AOptions);
  void DeleteFromLists(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                       TXLSDeleteOptions AOptions);
  // False when nothing was done (an empty move, a refused merged area).
  bool CopyOrMove(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADestCol,
                  int32_t ADestRow, TCopyCellsOptions AOptions, bool AMove);
  void CopyOrMoveColumns(int32_t ACol1, int32_t ACol2, int32_t ADestCol, bool AMove);
  void ShiftLines(bool AColumns, int32_t AAt, int32_t ACount);
  void CarryFormats(bool AColumns, int32_t AAt, int32_t ACount);

  TXwManager* FManager;
  TXLSClassFactory* FClassFactory;
  TXLSWorkbook* FOwner;
  TXwDataWorksheet* FXwSheet;
  mutable std::unique_ptr<TXwSheetView> FOwnSheetView; // made when the data has no view
  TXLSCellMMU* FCells;
  // Looked up on first use: the data sheet makes its hyperlinks then.
  mutable TXLSHyperlinks* FHyperlinks = nullptr;
  // The helpers are held here, not each on its own: a workbook makes one
  // worksheet object per sheet whenever it is read. The accessors hand out
  // non-const references, as the objects do not belong to the sheet's state.
  mutable TXLSCell FTheCell;
  mutable TXLSFormattedCell FTheCellFormat;
  mutable TXLSRange FRange;
  mutable TXLSRows FRows;
  mutable TXLSColumns FColumns;
  mutable TXLSSelectedAreas FSelectedAreas;
  mutable TCellAreas FVisibleAreas;
  mutable TXLSPrintSettings FPrintSettings;
  mutable TXLSPane FPane;
  mutable TXLSSheetProtection FProtection;
  // What TabColor reads while the tab has no colour.
  uint32_t FTabColor = KNoTabColor;
  int32_t FCurrFindPos = 0;
  int32_t FCurrFindCol = 0;
  int32_t FCurrFindRow = 0;
  bool FHasFindHit = false;
  std::u16string FFindText;
};

} // namespace tallyra
