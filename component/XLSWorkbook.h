#pragma once
// TXLSWorkbook, the programming interface of a whole workbook: the ordered
// worksheet objects over the data container's worksheets, with adding,
// inserting, deleting and finding worksheets, defined names read and written
// as cell values, a text search over all sheets and the workbook-wide
// options. It is the base of the workbook component TXLSDocument, which makes
// the data container, the formula handler and (in Excel 97 mode) the BIFF
// object this class works with; it is never made alone.

#include "component/XLSFormatCommands.h"
#include "component/XLSNames.h"
#include "component/XLSWorkbookSettings.h"
#include "component/XLSWorksheet.h"
#include "workbook/ExcelMask.h"
#include "workbook/FormatSettings.h"
#include "workbook/Utils.h"
#include "xls/BIFF5.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

class TXLSClassFactory;
class TXLSFormulaHandler;
class TXwManager;
class TXwDocProps;

class TXLSWorkbook {
public:
  virtual ~TXLSWorkbook();
  TXLSWorkbook(const TXLSWorkbook&) = delete;
  TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;

  // --- Worksheets ----------------------------------------------------------------
  int32_t Count() const { return FItems.Count(); }
  // Outside 0..Count - 1 raises the list index error.
  TXLSWorksheet* Items(int32_t AIndex) const { return FItems.Items(AIndex); }
  // A new last worksheet with the next free default name ("Sheet2"...).
  TXLSWorksheet* Add();
  // ACount new worksheets at AIndex (0..Count). Nothing happens for an index
  // outside that range or a count below 1.
  void Insert(int32_t AIndex, int32_t ACount);
  // Deletes the sheets AIndex..AIndex + ACount - 1. Nothing happens unless
  // they all exist and ACount >= 1; deleting every sheet raises "A workbook
  // must keep at least one worksheet", deleting every visible one "A
  // workbook must keep at least one visible sheet", and nothing changes.
  // When the active sheet goes, the next visible tab (else the one before)
  // becomes the active tab, and the only one selected.
  void Delete(int32_t AIndex, int32_t ACount);
  // The first worksheet of that name, letters A to Z compared without case;
  // none when absent.
  TXLSWorksheet* SheetByName(std::u16string_view AName) const;
  // Worksheet ASheet takes the state AValue, as Excel lets a user hide a
  // sheet: hiding the active sheet makes the next visible tab (else the one
  // before it) the active one and the only one selected; a hidden sheet is
  // never selected; hiding the last visible sheet raises and changes nothing.
  void SetSheetVisibility(int32_t ASheet, TXwVisibility AValue);
  // Frees the worksheet objects (the data container is cleared by the
  // component), leaves Excel 97 mode.
  virtual void Clear();
  void ClearCells() { Clear(); }

  // --- File hooks --------------------------------------------------------------------
  // One worksheet object per data worksheet, then the names are compiled.
  void AfterRead();
  // The used areas, each sheet's selected areas into its view, and the
  // right-to-left choice of the options (when one was made) into every view.
  void BeforeWrite();
  void CalcDimensions();
  // Formula texts are compiled by a formula compiler this component does not
  // have: the flag only records that the step ran.
  void CompileFormulas();
  void Calculate();

  // 256 and 65536 in Excel 97 mode, 16384 and 1048576 otherwise.
  int32_t MaxColCount() const;
  int32_t MaxRowCount() const;

  // --- Defined names as cell values -------------------------------------------------
  // A workbook-level name of one cell or area reads and writes its (top-left)
  // cell; any other name reads as 0, empty text, false or errUnknown and
  // ignores writes.
  bool GetNameIsSimpeName(std::u16string_view AName);
  double GetNameAsFloat(std::u16string_view AName);
  void SetNameAsFloat(std::u16string_view AName, double AValue);
  std::u16string GetNameAsString(std::u16string_view AName);
  void SetNameAsString(std::u16string_view AName, const std::u16string& AValue);
  std::u16string GetNameAsFmtString(std::u16string_view AName);
  bool GetNameAsBoolean(std::u16string_view AName);
  void SetNameAsBoolean(std::u16string_view AName, bool AValue);
  TXwCellError GetNameAsError(std::u16string_view AName);
  void SetNameAsError(std::u16string_view AName, TXwCellError AValue);
  std::u16string GetNameAsFormula(std::u16string_view AName);
  void SetNameAsFormula(std::u16string_view AName, const std::u16string& AValue);
  double GetNameAsNumFormulaValue(std::u16string_view AName) { return GetNameAsFloat(AName); }
  void SetNameAsNumFormulaValue(std::u16string_view AName, double AValue) { SetNameAsFloat(AName, AValue); }
  std::u16string GetNameAsStrFormulaValue(std::u16string_view AName) { return GetNameAsString(AName); }
  void SetNameAsStrFormulaValue(std::u16string_view AName, const std::u16string& AValue) {
    SetNameAsString(AName, AValue);
  }
  bool GetNameAsBoolFormulaValue(std::u16string_view AName) { return GetNameAsBoolean(AName); }
  void SetNameAsBoolFormulaValue(std::u16string_view AName, bool AValue) { SetNameAsBoolean(AName, AValue); }

  // --- Structure edits of one sheet and across sheets (XLSWorkbookEdit.cpp) -----------
  // Forwarded to Items(ASheet), the deletes with every delete option.
  void ClearColumns(int32_t ASheet, int32_t ACol1, int32_t ACol2);
  void ClearRows(int32_t ASheet, int32_t ARow1, int32_t ARow2);
  void DeleteColumns(int32_t ASheet, int32_t ACol1, int32_t ACol2);
  void DeleteRows(int32_t ASheet, int32_t ARow1, int32_t ARow2);
  void InsertColumns(int32_t ASheet, int32_t ACol, int32_t AColCount);
  void InsertRows(int32_t ASheet, int32_t ARow, int32_t ARowCount);
  void DeleteCells(int32_t ASheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  void DeleteCells(int32_t ASheet, const TCellArea& AArea);
  void DeleteCells(int32_t ASheet, const TBaseCellAreas& AAreas);

  // Cells copied or moved between two sheets of this workbook (within one
  // sheet the worksheet's own CopyCells and MoveCells). Between sheets only
  // the cells go, and only with ccoCopyValues: a destination cell whose
  // source place is empty is deleted. ANoFormat has no effect.
  void CopyCells(int32_t ASrcSheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                 int32_t ADestSheet, int32_t ADestCol, int32_t ADestRow, TCopyCellsOptions ACopyOptions,
                 bool ANoFormat = false);
  // The one area of a selection; with several, warning 6004 ("Copy") and
  // false.
  bool CopyCells(int32_t ASrcSheet, const TBaseCellAreas& ASrcAreas, int32_t ADestSheet, int32_t ADestCol,
                 int32_t ADestRow, bool ANoFormat = false);
  // From a sheet of another workbook: values, formats found among this
  // workbook's formats or added (format 0 with ANoFormat), formulas with
  // their tokens and result, row heights where both rows have a header, and
  // the merged areas lying inside the area, which replace those the
  // destination rectangle meets.
  void CopyCells(TXLSWorkbook& ASrcXLS, int32_t ASrcSheet, int32_t ACol1, int32_t ARow1, int32_t ACol2,
                 int32_t ARow2, int32_t ADestSheet, int32_t ADestCol, int32_t ADestRow,
                 bool ANoFormat = false);
  // CopyCells, then the source cells and their lists deleted; without
  // ccoCopyValues nothing happens.
  void MoveCells(int32_t ASrcSheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                 int32_t ADestSheet, int32_t ADestCol, int32_t ADestRow, TCopyCellsOptions ACopyOptions);
  // Whole columns and rows with their settings (column runs, row headers).
  void CopyColumns(int32_t ASrcSheet, int32_t ACol1, int32_t ACol2, int32_t ADestSheet, int32_t ADestCol);
  void MoveColumns(int32_t ASrcSheet, int32_t ACol1, int32_t ACol2, int32_t ADestSheet, int32_t ADestCol);
  void CopyRows(int32_t ASrcSheet, int32_t ARow1, int32_t ARow2, int32_t ADestSheet, int32_t ADestRow);
  void MoveRows(int32_t ASrcSheet, int32_t ARow1, int32_t ARow2, int32_t ADestSheet, int32_t ADestRow);
  // The source's used area to the same place, its column settings (they
  // replace the destination's) and its row headers.
  void CopySheet(int32_t ASrcSheet, int32_t ADestSheet);
  void CopySheet(TXLSWorkbook& ASrcXLS, int32_t ASrcSheet, int32_t ADestSheet);

  // --- Text search over every worksheet -------------------------------------------
  void BeginFindText();
  bool FindText(const std::u16string& AText, bool ACaseInsensitive);
  void GetFindData(int32_t& ASheet, int32_t& ACol, int32_t& ARow, int32_t& ATextPos,
                   std::u16string& AText) const;

  // --- Properties -----------------------------------------------------------------------
  TXwManager& Manager() const { return *FManager; }
  TXLSFormulaHandler& Formulas() const { return *FFormulas; }
  TXLSNames& Names() const { return *FNames; }
  TXLSNames_Int& InternalNames() const { return *FNames; }
  // The BIFF object; none outside Excel 97 mode.
  TBIFF5* BIFF() const { return FBIFF.get(); }
  const std::u16string& DefaultName() const { return FDefaultName; }
  // An empty text stores "Sheet".
  void SetDefaultName(const std::u16string& AValue) { FDefaultName = AValue.empty() ? u"Sheet" : AValue; }
  bool ShowFormulas() const { return FShowFormulas; }
  void SetShowFormulas(bool AValue) { FShowFormulas = AValue; }
  // The format new cells receive when assigned (not owned).
  TXLSDefaultFormat* DefaultFormat() const { return FDefaultFormat; }
  void SetDefaultFormat(TXLSDefaultFormat* AValue) { FDefaultFormat = AValue; }
  bool Backup() const;
  void SetBackup(bool AValue);
  bool RefreshAll() const;
  void SetRefreshAll(bool AValue);
  const std::u16string& UserName() const;
  void SetUserName(const std::u16string& AValue);
  // The locale's paper size; A4 when the locale does not tell.
  TXwPaperSize DefaultPaperSize() const { return FDefaultPaperSize; }
  // The active sheet tab of the first workbook window. A tab outside 0 to
  // the number of tabs - 1, or one whose sheet is hidden, is refused
  // (raised) and the active tab stays. One a file holds past the tabs reads
  // as the first, the tab the file is saved and opens with.
  int32_t SelectedTab() const { return FWorkbookData->SelectedTab(); }
  void SetSelectedTab(int32_t AValue) { FWorkbookData->SetSelectedTab(AValue); }
  // Calculation and workbook options, the first workbook window, the
  // workbook's format command and its clipboard object.
  TXLSOptionsDialog& OptionsDialog() const { return *FOptionsDialog; }
  TXLSWorkbookData& WorkbookData() const { return *FWorkbookData; }
  TXLSCmdFormat& CmdFormat() const { return *FCmdFormat; }
  TXLSClipboard& Clipboard() const { return *FXLSClipboard; }
  // The BIFF object's macro project; none outside Excel 97 mode.
  TXLSVBAProject* VBA() const { return FBIFF ? FBIFF->VBA() : nullptr; }
  TXwDocProps& DocProps() const;
  // Entry AIndex (0..65) of the style sheet's colour palette, an entry of 8
  // to 63 as red, green and blue alone. Only entries 8 to 63 can be changed:
  // a file keeps no others (the first eight and the system colours are
  // fixed), so any other index raises "Palette index out of range" and
  // nothing changes. An entry given the colour it has stays as it was.
  uint32_t Palette(int32_t AIndex) const;
  void SetPalette(int32_t AIndex, uint32_t AValue);
  // The default font (font 0).
  TXwFont* Font() const;

  // The locale the cells' texts are made in: numbers in AsString and
  // AsFmtString, and the short-date and long-time forms of the built-in date
  // formats 14, 20 and 22 (in number-format syntax). English forms by default.
  const TFormatSettings& FormatSettings() const { return FFormatSettings; }
  void SetFormatSettings(const TFormatSettings& AValue);
  const std::u16string& ShortDateFormat() const { return FShortDateFormat; }
  void SetShortDateFormat(const std::u16string& AValue) { FShortDateFormat = AValue; }
  const std::u16string& LongTimeFormat() const { return FLongTimeFormat; }
  void SetLongTimeFormat(const std::u16string& AValue) { FLongTimeFormat = AValue; }
  // One parsed number format kept between renderings.
  TExcelMask& Mask(const std::u16string& AFormat);

protected:
  TXLSWorkbook() = default;
  // The component's constructor calls this once its members exist.
  void InitWorkbook(TXLSClassFactory& AClassFactory, TXwManager& AManager, TXLSFormulaHandler& AFormulas);
  // Every worksheet's selected areas into its view, for the writer.
  void StoreSelections();
  // The sheets in the order of the file's tabs: worksheet indexes and the
  // numbers of the chart sheets kept beside them (KKeptSheetBase + k).
  std::vector<int32_t> FileTabs() const;
  // The sheet on the active tab; -1 when there is no tab.
  int32_t ActiveSheet() const;
  // After sheets were inserted or deleted, the active tab is ASheet's again
  // (a sheet edit moves no selection).
  void FollowActiveSheet(int32_t ASheet);
  // The sheet on tab ATab is the only one selected ([MS-XLS] WINDOW2
  // fSelected), as Excel has it when a tab is chosen: else Excel opens the
  // sheets selected before grouped with it, and an entry goes into all.
  void SelectOnlyTab(int32_t ATab);

  std::unique_ptr<TBIFF5> FBIFF;

private:
  // The first DefaultName + n not in use, n counted from the data worksheet count.
  std::u16string UniqueSheetName() const;
  // Of the sheet numbers FileTabs gives: its name, whether it is visible,
  // and selecting or unselecting its tab.
  std::u16string TabSheetName(int32_t ASheet) const;
  bool TabSheetVisible(int32_t ASheet) const;
  void SetTabSelected(int32_t ASheet, bool ASelected);
  // The tab the window goes to when the active one is hidden or deleted:
  // the first visible tab of ATabs from AFrom on, else the last visible one
  // before it, the tab ASkip never; -1 when there is none.
  int32_t NearestVisibleTab(const std::vector<int32_t>& ATabs, int32_t AFrom, int32_t ASkip) const;
  // Raises unless tab ATab may become the active one.
  void CheckActiveTab(int32_t ATab) const;
  std::unique_ptr<TXLSWorksheet> MakeWorksheet(TXwDataWorksheet& AXwSheet);
  // The worksheet and cell of a workbook-level cell or area name.
  TXLSWorksheet* NameCell(std::u16string_view AName, int32_t& ACol, int32_t& ARow);
  // A getter or setter of the worksheet on the name's cell.
  template <class R, class G> R GetNameValue(std::u16string_view AName, R AEmpty, G AGetter);
  template <class V, class S> void SetNameValue(std::u16string_view AName, const V& AValue, S ASetter);
  // Columns or rows of one sheet onto another: the cells in use with the
  // column settings or row headers; a move leaves them empty on the source.
  void ColumnsToSheet(int32_t ASrcSheet, int32_t ACol1, int32_t ACol2, int32_t ADestSheet, int32_t ADestCol,
                      bool AMove);
  void RowsToSheet(int32_t ASrcSheet, int32_t ARow1, int32_t ARow2, int32_t ADestSheet, int32_t ADestRow,
                   bool AMove);

  TIndexObjectList<TXLSWorksheet> FItems;
  TXLSClassFactory* FClassFactory = nullptr;
  TXwManager* FManager = nullptr;
  std::u16string FDefaultName = u"Sheet";
  TXLSFormulaHandler* FFormulas = nullptr;
  TXLSDefaultFormat* FDefaultFormat = nullptr;
  TXLSNames* FNames = nullptr;
  std::unique_ptr<TXLSCmdFormat> FCmdFormat;
  std::unique_ptr<TXLSOptionsDialog> FOptionsDialog;
  std::unique_ptr<TXLSWorkbookData> FWorkbookData;
  std::unique_ptr<TXLSClipboard> FXLSClipboard;
  TXwPaperSize FDefaultPaperSize = TXwPaperSize::psA4;
  bool FShowFormulas = false;
  int32_t FCurrFindSheet = 0;
  bool FCompiled = false;
  TFormatSettings FFormatSettings = TFormatSettings::Invariant();
  std::u16string FShortDateFormat = u"m/d/yyyy";
  std::u16string FLongTimeFormat = u"h:mm:ss";
  std::unique_ptr<TExcelMask> FMask;
};

} // namespace tallyra
