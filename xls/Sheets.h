#pragma once
// The BIFF side of a workbook's worksheets: one TSheet per worksheet, held in
// TSheets beside the workbook model. A sheet owns the records of its substream
// that the model does not interpret (with the sheet's default records), its
// name and position as the file knows them, typed views on some of those
// records, and its BIFF-side pane and selection.

#include "workbook/CellArea.h"
#include "workbook/Color.h"
#include "workbook/Types.h"
#include "workbook/Utils.h"
#include "workbook/XLSTypes.h"
#include "xls/RecordStorage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tallyra {

class TBIFF5;
class TFormulaHandler;
class TXwManager;
class TSheets;

enum class THiddenState : uint8_t { hsVisible, hsHidden, hsVeryHidden };
enum class TWorksheetType : uint8_t { wtSheet, wtVBModule, wtExcel4Macro };
// ptFrozenSplit is the worksheet interface's fourth kind; the BIFF side
// itself uses the first three.
enum class TPaneType : uint8_t { ptNone, ptFrozen, ptSplit, ptFrozenSplit };

// WINDOW2 option bits 0x0001 to 0x0010, in bit order.
enum class TSheetOption : uint8_t {
  soShowFormulas,
  soGridlines,
  soRowColHeadings,
  soFrozenPanes,
  soShowZeros
};
using TSheetOptions = EnumSet<TSheetOption>;

enum class TWorkspaceOption : uint8_t {
  woShowAutoBreaks, // 0x0001
  woApplyStyles,    // 0x0020
  woRowSumsBelow,   // 0x0040
  woColSumsRight,   // 0x0080
  woFitToPage,      // 0x0100
  woOutlineSymbols  // 0x0400
};
using TWorkspaceOptions = EnumSet<TWorkspaceOption>;

// The 15 things a protected sheet may still allow ([MS-XLS] 2.5.137
// EnhancedProtection), in bit order.
enum class TSheetProtection : uint8_t {
  spObjects,
  spScenarios,
  spFormatCells,
  spFormatColumns,
  spFormatRows,
  spInsertColumns,
  spInsertRows,
  spInsertHyperlinks,
  spDeleteColumns,
  spDeleteRows,
  spSelectLockedCells,
  spSort,
  spAutoFilter,
  spPivotTables,
  spSelectUnlockedCells
};
using TSheetProtections = EnumSet<TSheetProtection>;
constexpr TSheetProtections AllSheetProtections() { return TSheetProtections::fromBits(0x7FFF); }

enum class TSelectedAreaHit : uint8_t { sahNo, sahInside, sahEdge, sahActiveCell };
enum class TSelectedEdgeHit : uint8_t { sehLeft, sehTop, sehRight, sehBottom };
using TSelectedEdgeHits = EnumSet<TSelectedEdgeHit>;

// The BIFF-side pane of a sheet.
class TPane {
public:
  TPane() { Clear(); }
  void Clear();

  TPaneType PaneType = TPaneType::ptNone;
  int32_t SplitColX = 0;
  int32_t SplitRowY = 0;
  int32_t LeftCol = 0;
  int32_t TopRow = 0;
  uint8_t ActivePane() const { return FActivePane; }
  // 0 to 3; anything else raises "Value out of range".
  void SetActivePane(uint8_t AValue);
  // The SELECTION records of the pane.
  TBaseRecordStorage& Selections() { return FSelections; }

private:
  uint8_t FActivePane = 3;
  TBaseRecordStorage FSelections;
};

class TSelectedArea {
public:
  int32_t Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;

  void SetArea(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2);
  // The cell lies inside the area (corners included).
  bool Hit(int32_t ACol, int32_t ARow) const;
  void Normalize();
  // Grows the area to the bounding rectangle of itself and the given one.
  void Intersect(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2);
  TXLSCellArea AsRect() const { return {Row1, Row2, Col1, Col2}; }
};

class TSelectedAreas {
public:
  TSelectedAreas() { Init(0, 0); }

  int32_t ActiveCol = 0;
  int32_t ActiveRow = 0;
  int32_t ActiveArea = 0;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TSelectedArea& Items(int32_t AIndex);
  TSelectedArea& First() { return Items(0); }
  TSelectedArea& Last() { return Items(Count() - 1); }
  void Clear() { FItems.clear(); }

  // Appends the one-cell area and makes it the active cell.
  void Init(int32_t ACol, int32_t ARow);
  void Init(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2, int32_t AActC, int32_t AActR);
  TSelectedArea& Add();
  // Appends the area; (AC1, AR1) becomes the active cell.
  TSelectedArea& Add(int32_t AC1, int32_t AR1, int32_t AC2, int32_t AR2);
  // Only the first area stays, as the one cell, which becomes the active cell.
  void Move(int32_t ACol, int32_t ARow);
  // How the cell meets the selection: the active cell, inside an area, or on
  // the edges AEdgeHit of the areas holding it. Returns the area's index.
  int32_t CellInAreas(int32_t ACol, int32_t ARow, TSelectedEdgeHits& AEdgeHit,
                      TSelectedAreaHit& AAreaHit) const;
  bool CursorVisible() const { return Count() == 1; }

private:
  std::vector<TSelectedArea> FItems;
};

// What every BIFF-side sheet has: its name and its position among the file's
// BOUNDSHEET entries.
class TBasicSheet : public TIndexObject {
public:
  explicit TBasicSheet(TSheets& ACollection) : FCollection(&ACollection) {}

  const std::u16string& Name() const { return FName; }
  // Unchanged when AValue is the current name in any case; raises
  // "Sheet name "X" allready exists" when another sheet of the list has that
  // name in any case.
  void SetName(std::u16string_view AValue);
  int32_t _Int_SheetIndex() const { return FSheetIndex; }
  void _Int_SetSheetIndex(int32_t AValue) { FSheetIndex = AValue; }
  // A number given once, when the sheet is made, never reused in its list.
  int32_t ID() const { return FID; }

protected:
  friend class TSheets;
  TSheets* FCollection;
  std::u16string FName;
  int32_t FSheetIndex = 0;
  int32_t FID = 0;
  bool FListed = false; // in its collection's list (and its name in the list's names)
};

class TSheet : public TBasicSheet {
public:
  // Use TSheets::Add and Insert; the sheet gets its default records and the
  // name "Sheet" followed by its ID + 1.
  TSheet(TSheets& ACollection, int32_t AID, TWorksheetType AType);

  TRecordStorageSheet& _Int_Records() { return FRecords; }
  const TRecordStorageSheet& _Int_Records() const { return FRecords; }
  bool _Int_HasDefaultRecords() const { return FHasDefaultRecords; }
  void _Int_SetHasDefaultRecords(bool AValue) { FHasDefaultRecords = AValue; }

  void ClearData();
  // Raises "Object is not TSheet" unless ASource is a TSheet.
  void Assign(const TBasicSheet& ASource);
  const std::u16string& GetDisplayName() const { return FName; }
  // Takes the used area from the stored DIMENSIONS record.
  void AfterFileRead();
  // The drawing's controls refer to defined names by index; the name at
  // AIndex was removed (ADelta -1) or inserted (+1).
  void NameIndexChanged(int32_t AIndex, int32_t ADelta);

  bool RecalcFormulas() const { return FRecalcFormulas; }
  void SetRecalcFormulas(bool AValue) { FRecalcFormulas = AValue; }
  THiddenState Hidden() const { return FHidden; }
  void SetHidden(THiddenState AValue) { FHidden = AValue; }
  TWorksheetType WorksheetType() const { return FWorksheetType; }
  TSheetProtections SheetProtections() const { return FSheetProtections; }
  void SetSheetProtections(TSheetProtections AValue) { FSheetProtections = AValue; }
  TXwIndexColor TabColor() const { return FTabColor; }
  void SetTabColor(TXwIndexColor AValue) { FTabColor = AValue; }
  TPane& Pane() { return FPane; }
  TSelectedAreas& SelectedAreas() { return FSelectedAreas; }
  std::vector<TXLSCellArea>& MergedCells() { return FMergedCells; }
  std::vector<TXLSCellArea>& VisibleAreas() { return FVisibleAreas; }

  // Views on the stored records.
  TSheetOptions Options() const;
  // The option word becomes 0x04A0 with the chosen bits.
  void SetOptions(TSheetOptions AValue);
  void SetRightToLeft(bool AValue);
  uint16_t Zoom() const;
  void SetZoom(uint16_t AValue);
  uint16_t ZoomPreview() const;
  void SetZoomPreview(uint16_t AValue);
  int32_t LeftCol() const;
  // A column outside 0..255 is ignored.
  void SetLeftCol(int32_t AValue);
  int32_t TopRow() const;
  // A row outside 0..65535 is ignored.
  void SetTopRow(int32_t AValue);
  TWorkspaceOptions WorkspaceOptions() const;
  // Only the bits of the options change; the other WSBOOL bits stay.
  void SetWorkspaceOptions(TWorkspaceOptions AValue);
  uint16_t DefaultColWidth() const;
  void SetDefaultColWidth(uint16_t AValue);

  // The used area, kept here and written to DIMENSIONS within the BIFF8
  // limits.
  int32_t FirstCol() const { return FDimension.Col1; }
  int32_t FirstRow() const { return FDimension.Row1; }
  int32_t LastCol() const { return FDimension.Col2; }
  int32_t LastRow() const { return FDimension.Row2; }
  void SetFirstCol(int32_t AValue);
  void SetFirstRow(int32_t AValue);
  void SetLastCol(int32_t AValue);
  void SetLastRow(int32_t AValue);

  // Records of the sheet's drawing, charts, controls, validations,
  // conditional formats and autofilters. Those units keep what is handed to
  // them; here they need only exist, be cleared and be copied.
  TBaseRecordStorage& Validations() { return FValidations; }
  TBaseRecordStorage& DrawingObjects() { return FDrawingObjects; }
  TBaseRecordStorage& ControlObjects() { return FControlObjects; }
  TBaseRecordStorage& Charts() { return FCharts; }
  TBaseRecordStorage& EscherDrawing() { return FEscherDrawing; }
  TBaseRecordStorage& ConditionalFormats() { return FConditionalFormats; }
  TBaseRecordStorage& Autofilters() { return FAutofilters; }
  TBaseRecordStorage& CachedMSORecs() { return FCachedMSORecs; }

  // The substream of a sheet the list holds but the model cannot (an Excel 4
  // macro sheet, whose cells are macros), from its BOF through its EOF as
  // read: the writer writes it back in the sheet's place instead of a
  // worksheet made from the model. Empty for every other sheet.
  TBaseRecordStorage& KeptSubstream() { return FKeptSubstream; }
  const TBaseRecordStorage& KeptSubstream() const { return FKeptSubstream; }
  // What the model made of such a sheet right after the read (the records
  // the writer makes of its empty worksheet): a save that finds the model
  // otherwise knows it was changed. None until noted.
  const std::optional<std::vector<uint8_t>>& KeptModelRecords() const { return FKeptModelRecords; }
  void SetKeptModelRecords(std::optional<std::vector<uint8_t>> AValue) {
    FKeptModelRecords = std::move(AValue);
  }
  // The protection options (the actions locked, as FEATHDR's bits) the
  // model gave the sheet right after the read, when they are not a new
  // sheet's: a file may give them to a sheet that is not protected, whose
  // save leaves them out without a word. None until noted.
  std::optional<uint32_t> ProtectionOptionsRead() const { return FProtectionOptionsRead; }
  void SetProtectionOptionsRead(std::optional<uint32_t> AValue) { FProtectionOptionsRead = AValue; }

private:
  TRecWINDOW2_8 Window2() const { return FRecords.WINDOW2(); }
  template <class F> void EditWindow2(F AEdit) {
    TRecWINDOW2_8 w = Window2();
    AEdit(w);
    FRecords.SetWINDOW2(w);
  }
  void WriteDimensions();

  TRecordStorageSheet FRecords;
  bool FHasDefaultRecords = false;
  bool FRecalcFormulas = true;
  std::vector<TXLSCellArea> FMergedCells;
  TBaseRecordStorage FValidations, FDrawingObjects, FControlObjects, FCharts, FEscherDrawing,
      FConditionalFormats, FAutofilters, FCachedMSORecs, FKeptSubstream;
  std::optional<std::vector<uint8_t>> FKeptModelRecords;
  std::optional<uint32_t> FProtectionOptionsRead;
  TPane FPane;
  TSelectedAreas FSelectedAreas;
  THiddenState FHidden = THiddenState::hsVisible;
  TSheetProtections FSheetProtections = AllSheetProtections();
  TWorksheetType FWorksheetType;
  TXwIndexColor FTabColor = TXwIndexColor::xcAutomatic;
  TXLSCellArea FDimension{0, 0, 0, 0};
  std::vector<TXLSCellArea> FVisibleAreas;
};

class TSheets {
public:
  // AOwner (the workbook object) gives the file version; without one a sheet
  // counts as Excel 97. The formula handler is told of inserted and deleted
  // sheets when given.
  TSheets(TBIFF5* AOwner, TFormulaHandler* AFormulaHandler, TXwManager* AManager);
  TSheets(const TSheets&) = delete;
  TSheets& operator=(const TSheets&) = delete;

  int32_t Count() const { return FItems.Count(); }
  // The sheet at AIndex; an index outside the list raises.
  TSheet& GetSheet(int32_t AIndex) const { return *FItems.Items(AIndex); }
  TSheet& operator[](int32_t AIndex) const { return GetSheet(AIndex); }

  TSheet& Add(TWorksheetType AType);
  // Appends a sheet named AName (checked against the other sheets first).
  // The reader names each sheet from its BOUNDSHEET entry this way, so a file
  // whose sheets are called like the names new sheets get ("Sheet3",
  // "Sheet2", ...) reads without a false duplicate.
  TSheet& Add(TWorksheetType AType, std::u16string_view AName);
  // Inserts a worksheet at AIndex and tells the formula handler.
  TSheet& Insert(int32_t AIndex);
  // Deletes the sheet at AIndex. When that empties the list and AAddSheet is
  // set, a new worksheet is appended and the formula handler is not told.
  void Delete(int32_t AIndex, bool AAddSheet);
  void ClearAll();
  // ClearAll, then one worksheet.
  void Clear();
  // The first sheet whose name equals AName in any case, or nullptr.
  TSheet* SheetByName(std::u16string_view AName) const;
  // "Sheet!A1", "A1", "Sheet!A1:B2" or "A1:B2": ASheetIndex is the named
  // sheet's index, -1 without a sheet; false when the sheet is unknown or the
  // cell part is no reference.
  bool SplitSheetCellRef(std::u16string_view ARef, int32_t& ASheetIndex, int32_t& ACol1, int32_t& ARow1,
                         int32_t& ACol2, int32_t& ARow2) const;

  TBIFF5* Owner() const { return FOwner; }
  TFormulaHandler* FormulaHandler() const { return FFormulaHandler; }
  TXwManager* Manager() const { return FManager; }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  friend class TBasicSheet;
  std::unique_ptr<TSheet> NewSheet(TWorksheetType AType);
  // The names of the sheets in the list, upper-cased, counted: whether a
  // name is taken is one look-up, not a walk of the list (a workbook of n
  // sheets read took n^2 / 2 comparisons).
  TSheet& Listed(TSheet& ASheet);
  void Unlist(const TBasicSheet& ASheet);
  bool NameTaken(std::u16string_view AName) const;
  void NameChanged(std::u16string_view AOld, std::u16string_view ANew);

  TBIFF5* FOwner;
  TFormulaHandler* FFormulaHandler;
  TXwManager* FManager;
  TIndexObjectList<TSheet> FItems;
  std::unordered_map<std::u16string, int32_t> FNames;
  int32_t FNextID = 0;
};

} // namespace tallyra
