#pragma once
// The model of one worksheet (TXwDataWorksheet): its cell store, column runs,
// merged areas, hyperlinks, sheet properties, default sizes, protection, and
// its views and print settings; and the workbook's ordered list of them
// (TXwDataWorksheets). The reader fills them, the writer walks them and the
// component's worksheet API works on them.

#include "workbook/CellAreas.h"
#include "workbook/ClassFactory.h"
#include "workbook/Color.h"
#include "workbook/SheetLists.h"
#include "workbook/SheetSettings.h"
#include "workbook/StyleObject.h"
#include "workbook/Utils.h"
#include "workbook/XLSTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tallyra {

class TXLSCellMMU;
class TXwDataSST;
class TXwDataStyleSheet;
class TXwXF;

enum class TXwColumnOption : uint8_t { xcoHidden, xcoBestFit, xcoCustomWidth, xcoPhonetic, xcoCollapsed };
using TXwColumnOptions = EnumSet<TXwColumnOption>;

// Where a column range lies against a run of columns.
enum class TXwColumnHit : uint8_t {
  xchLess,
  xchCol2,
  xchCol1Match,
  xchMatch,
  xchTargetInside,
  xchCol2Match,
  xchInside,
  xchCol1,
  xchGreater
};

// One run of columns with equal settings. The style is not owned and holds
// no use of its own: the component counts the uses of column formats.
class TXwColumn : public TXwData {
public:
  TXwColumn() = default;
  explicit TXwColumn(TXwXF* AStyle) : Style(AStyle) {}
  // Every field 0, no style, no options.
  void Clear() { *this = TXwColumn(); }
  void Assign(const TXwColumn& ASource) { *this = ASource; }
  // All six fields.
  bool Equal(const TXwColumn& ACol) const;
  // The same width (exactly), style, outline level and options; Min and Max
  // are not compared.
  bool EqualProps(const TXwColumn& ACol) const;
  TXwColumnHit Hit(int32_t ACol) const;
  // Raises "Column hit error" for a range given backwards across the run.
  TXwColumnHit Hit(int32_t ACol1, int32_t ACol2) const;

  int32_t Min = 0; // first and last zero-based column of the run
  int32_t Max = 0;
  double Width = 0;
  TXwXF* Style = nullptr;
  int32_t OutlineLevel = 0;
  TXwColumnOptions Options;
};

// Column runs; a slot may be empty (NilAndDelete).
class TXwColumns : public TXLSObjectList<TXwColumn> {
public:
  TXwColumn* Add() { return Append(std::make_unique<TXwColumn>()); }
  TXwColumn* Add(TXwXF* AStyle) { return Append(std::make_unique<TXwColumn>(AStyle)); }
  TXwColumn* Add(std::unique_ptr<TXwColumn> ACol, TXwXF* AStyle);
  // Frees the column at AIndex and leaves an empty slot: the list keeps its
  // length.
  void NilAndDelete(int32_t AIndex);
  // The column at AIndex taken out of the list (the slot goes), not freed;
  // none for an empty slot.
  std::unique_ptr<TXwColumn> Extract(int32_t AIndex);
  // Drops the empty slots.
  void Pack();
  // Orders the columns by Min; equal Mins keep their order. Empty slots are
  // dropped first.
  void SortByMin();
};

// An area whose corners live in the record Ref.
class TXwRefCellArea : public TCellArea {
public:
  int32_t GetCol1() const override { return Ref.Col1; }
  int32_t GetRow1() const override { return Ref.Row1; }
  int32_t GetCol2() const override { return Ref.Col2; }
  int32_t GetRow2() const override { return Ref.Row2; }
  void SetCol1(int32_t AValue) override { Ref.Col1 = AValue; }
  void SetRow1(int32_t AValue) override { Ref.Row1 = AValue; }
  void SetCol2(int32_t AValue) override { Ref.Col2 = AValue; }
  void SetRow2(int32_t AValue) override { Ref.Row2 = AValue; }

  TXLSCellArea Ref;
};

// A merged area.
class TXwMergedCell : public TXwRefCellArea {};

// The merged areas of a sheet; never two on one cell (see TSolidCellAreas).
class TXwMergedCells : public TSolidCellAreas {
public:
  explicit TXwMergedCells(TXLSClassFactory& AClassFactory) : FClassFactory(AClassFactory) {}
  using TSolidCellAreas::Add;
  // A new item of the class factory (xcftMergedCellsMember) with Ref = ARef,
  // appended. An area it meets is merged into it, as Include does.
  TXwMergedCell* Add(const TXLSCellArea& ARef) { return static_cast<TXwMergedCell*>(AddRect(ARef, nullptr)); }
  TXwMergedCell* Items(int32_t AIndex) const {
    return static_cast<TXwMergedCell*>(TSolidCellAreas::Items(AIndex));
  }
  // Plain TXwMergedCell items for the cell-area operations.
  std::unique_ptr<TCellArea> CreateArea() override { return std::make_unique<TXwMergedCell>(); }

protected:
  // The class factory's items for every area added with its corners (Add,
  // AddAreas).
  std::unique_ptr<TCellArea> NewArea(const TXLSCellArea& ARect) override;

private:
  TXLSClassFactory& FClassFactory;
};

// A hyperlink; Ref holds the cells the link covers.
class TXwHyperlink : public TXwRefCellArea {
public:
  TXwHyperlink() { Clear(); }
  // TargetFrame, ScreenTip and HyperlinkEnc stay as they are.
  void Clear();
  // A piece of a link cut by a cell-area operation is still the link: the
  // link's texts come along with the corners.
  void Assign(const TCellArea& ASource) override;

  // The stored address text; setting it calls RawAddressChanged.
  const std::u16string& RawAddress() const { return FRawAddress; }
  void SetRawAddress(const std::u16string& AValue);

  TXLSHyperlinkType HyperlinkType = TXLSHyperlinkType::xhltUnknown;
  std::u16string Display;
  std::u16string Location;
  std::u16string Tooltip;
  std::u16string TargetFrame;
  std::u16string ScreenTip;
  TXLSHyperlinkType HyperlinkEnc = TXLSHyperlinkType::xhltUnknown;

protected:
  // After the address text was stored; the component parses it here.
  virtual void RawAddressChanged() {}

private:
  std::u16string FRawAddress;
};

class TXwHyperlinks : public TCellAreas {
public:
  explicit TXwHyperlinks(TXLSClassFactory& AClassFactory) : FClassFactory(AClassFactory) {}
  // A new cleared item of the class factory (xcftHyperlinksMember, owner this
  // list), appended.
  TXwHyperlink* Add() { return static_cast<TXwHyperlink*>(TCellAreas::Add()); }
  TXwHyperlink* Items(int32_t AIndex) const { return static_cast<TXwHyperlink*>(TCellAreas::Items(AIndex)); }
  std::unique_ptr<TCellArea> CreateArea() override;

private:
  TXLSClassFactory& FClassFactory;
};

struct TXwOutlinePr {
  bool ApplyStyles = false;
  bool SummaryBelow = true;
  bool SummaryRight = true;
  bool ShowOutlineSymbols = true;
};

struct TXwPageSetupPr {
  bool AutoPageBreaks = true;
  bool FitToPage = false;
};

class TXwSheetPr {
public:
  TXwSheetPr() { Clear(); }
  void Clear();

  bool SyncHorizontal;
  bool SyncVertical;
  TXLSCellArea SyncRef;
  bool TransitionEvaluation;
  bool TransitionEntry;
  bool Published_;
  std::u16string CodeName;
  bool FilterMode;
  bool EnableFormatConditionsCalculation;
  TXwColor TabColor;
  TXwOutlinePr OutlinePr;
  TXwPageSetupPr PageSetupPr;
};

class TXwSheetFormatPr {
public:
  TXwSheetFormatPr() { Clear(); }
  void Clear();
  // The height in twips of a row without one of its own, as the sheet is
  // saved: DefaultRowHeight, or Excel 97's 255 for a sheet without a height
  // of its own (a new one, or a file without DEFAULTROWHEIGHT).
  int32_t RowHeightTwips() const;

  int32_t BaseColWidth;
  double DefaultColWidth;
  double DefaultRowHeight;
  bool CustomHeight;
  bool ZeroHeight;
  bool ThickTop;
  bool ThickBottom;
  int32_t OutlineLevelRow;
  int32_t OutlineLevelCol;
};

struct TXwSheetCalcPr {
  void Clear() { FullCalcOnLoad = false; }
  bool FullCalcOnLoad = false;
};

// Sheet tells whether the sheet is protected; each other flag is true when
// that action is locked while it is.
class TXwSheetProtection {
public:
  TXwSheetProtection() { Clear(); }
  void Clear();
  // Stores the [MS-XLS] 2.2.9 password verifier of the text in 8-bit
  // characters (a character past U+00FF counts as "?"); only the first 15
  // characters count. Not readable.
  void SetPasswordAsString(std::u16string_view AValue);

  uint16_t Password; // the stored verifier, 0 for none
  bool Sheet;
  bool Objects;
  bool Scenarios;
  bool FormatCells;
  bool FormatColumns;
  bool FormatRows;
  bool InsertColumns;
  bool InsertRows;
  bool InsertHyperlinks;
  bool DeleteColumns;
  bool DeleteRows;
  bool SelectLockedCells;
  bool Sort;
  bool AutoFilter;
  bool PivotTables;
  bool SelectUnlockedCells;
};

// The members only the zip-packaged XML workbook fills, and the places for
// the layers not built here (Worksheet.cpp).
struct TXwSheetRareParts;

class TXwDataWorksheet : public TIndexObject {
public:
  // ASST, AStyles and AClassFactory must outlive the sheet. The cell store,
  // the settings and the autofilter (through AClassFactory) are made here,
  // then one sheet view is added. The other class-factory members (the
  // model's own class where the factory makes none) and the rarely filled
  // lists are made on first access: a sheet read from an Excel 97 file
  // mostly never asks for them.
  TXwDataWorksheet(TXLSClassFactory& AClassFactory, int32_t AIndex, TXwDataSST& ASST,
                   TXwDataStyleSheet& AStyles);
  ~TXwDataWorksheet() override;
  TXwDataWorksheet(const TXwDataWorksheet&) = delete;
  TXwDataWorksheet& operator=(const TXwDataWorksheet&) = delete;

  // Adds one sheet view.
  void SetDefaultValues();
  // Empties the cells (giving back their uses) and every list, returns the
  // settings to their defaults and adds the one sheet view again. Name,
  // _SheetId, State, RId and IsChartSheet stay.
  void Clear();

  TXLSCellMMU& Cells() const { return *FCells; }
  TXwColumns& Columns() { return FColumns; }
  TXwComments& Comments() { return FComments; }
  TXwHyperlinks& Hyperlinks() const { return FHyperlinks ? *FHyperlinks : MakeHyperlinks(); }
  TXwMergedCells& MergedCells() const { return FMergedCells ? *FMergedCells : MakeMergedCells(); }
  TXwAutofilter& Autofilter() const { return *FAutofilter; }
  TXwCustomSheetViews& CustomSheetViews() { return FCustomSheetViews; }
  TXwSheetViews& SheetViews() { return FSheetViews; }
  TXwPivotTables& PivotTables();
  TXwSheetPr& SheetPr() { return FSheetPr; }
  TXwSheetFormatPr& SheetFormatPr() { return FSheetFormatPr; }
  TXwSheetCalcPr& SheetCalcPr() { return FSheetCalcPr; }
  TXwSheetProtection& SheetProtection() { return FSheetProtection; }
  TXwProtectedRanges& ProtectedRanges();
  TXwScenarios& Scenarios();
  TXwSortState& SortState();
  TXwDataConsolidate& DataConsolidate();
  TXwPhoneticPr& PhoneticPr();
  TXwConditionalFormattings& ConditionalFormatting() const {
    return FConditionalFormatting ? *FConditionalFormatting : MakeConditionalFormatting();
  }
  TXwDataValidations& DataValidations() const {
    return FDataValidations ? *FDataValidations : MakeDataValidations();
  }
  TXwPrintOptions& PrintOptions() { return FPrintOptions; }
  TXwPageMargins& PageMargins() { return FPageMargins; }
  TXwPageSetup& PageSetup() { return FPageSetup; }
  TXwHeaderFooter& HeaderFooter() { return FHeaderFooter; }
  TXwPageBreaks& RowBreaks() { return FRowBreaks; }
  TXwPageBreaks& ColBreaks() { return FColBreaks; }
  TXwCustomProperties& CustomProperties();
  TCellRefs& CellWatches();
  TXwIgnoredErrors& IgnoredErrors();
  TXwSmartTags& SmartTags();
  TXwOleObjects& OleObjects();
  TXwControls& Controls();
  TXwWebPublishItems& WebPublishItems();
  TXwTables& Tables();
  TXwDrawing& Drawing() const { return FDrawing ? *FDrawing : MakeDrawing(); }
  TXwDrawingDocument& VmlDrawing();

  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& AValue) { FName = AValue; }
  int32_t _SheetId() const { return F_SheetId; }
  void Set_SheetId(int32_t AValue) { F_SheetId = AValue; }
  TXwVisibility State() const { return FState; }
  void SetState(TXwVisibility AValue) { FState = AValue; }
  const std::u16string& RId() const { return FRId; }
  void SetRId(const std::u16string& AValue) { FRId = AValue; }
  bool IsChartSheet() const { return FIsChartSheet; }
  void SetIsChartSheet(bool AValue) { FIsChartSheet = AValue; }

  // The cell store's used area.
  TXLSCellArea Dimension() const;
  void SetDimension(const TXLSCellArea& AValue);
  // The name as a formula or reference text needs it: as it is when a
  // reference can only read it as a sheet name, else in single quotes with
  // each quote inside doubled.
  std::u16string QuotedName() const { return QuoteSheetName(FName); }
  static std::u16string QuoteSheetName(std::u16string_view AName);

  TXLSClassFactory& ClassFactory() const { return FClassFactory; }
  TXwDataSST& SST() const { return FSST; }
  TXwDataStyleSheet& Styles() const { return FStyles; }

private:
  TXwHyperlinks& MakeHyperlinks() const;
  TXwMergedCells& MakeMergedCells() const;
  TXwConditionalFormattings& MakeConditionalFormatting() const;
  TXwDataValidations& MakeDataValidations() const;
  TXwDrawing& MakeDrawing() const;
  TXwSheetRareParts& Rare();

  TXLSClassFactory& FClassFactory;
  TXwDataSST& FSST;
  TXwDataStyleSheet& FStyles;
  std::unique_ptr<TXLSCellMMU> FCells;
  TXwColumns FColumns;
  TXwComments FComments;
  // The members made on first access; a const accessor makes them too.
  mutable std::unique_ptr<TXwHyperlinks> FHyperlinks;
  mutable std::unique_ptr<TXwMergedCells> FMergedCells;
  mutable std::unique_ptr<TXwConditionalFormattings> FConditionalFormatting;
  mutable std::unique_ptr<TXwDataValidations> FDataValidations;
  mutable std::unique_ptr<TXwDrawing> FDrawing;
  std::unique_ptr<TXwSheetRareParts> FRare;
  // Asked of the factory with the sheet: a factory that makes objects of the
  // wrong class shows when the sheet is made.
  std::unique_ptr<TXwAutofilter> FAutofilter;
  TXwCustomSheetViews FCustomSheetViews;
  TXwSheetViews FSheetViews;
  TXwSheetPr FSheetPr;
  TXwSheetFormatPr FSheetFormatPr;
  TXwSheetCalcPr FSheetCalcPr;
  TXwSheetProtection FSheetProtection;
  TXwPrintOptions FPrintOptions;
  TXwPageMargins FPageMargins;
  TXwPageSetup FPageSetup;
  TXwHeaderFooter FHeaderFooter;
  TXwPageBreaks FRowBreaks;
  TXwPageBreaks FColBreaks;
  std::u16string FName;
  int32_t F_SheetId = 0;
  TXwVisibility FState = TXwVisibility::x12vVisible;
  std::u16string FRId;
  bool FIsChartSheet = false;
};

// The workbook's worksheets in order; each one's Index is its position.
//
// A sheet's cell store gives its uses back only when it is cleared, not when
// it is freed (the shared strings and style sheet may be gone by then), so
// every way a single sheet leaves this list clears its cells first.
class TXwDataWorksheets : public TIndexObjectList<TXwDataWorksheet> {
public:
  // The three must outlive the list; they are handed to every sheet.
  TXwDataWorksheets(TXLSClassFactory& AClassFactory, TXwDataSST& ASST, TXwDataStyleSheet& AStyles);
  ~TXwDataWorksheets() override;

  // A new sheet at the end with _SheetId ASheetId, or Count + 1 when
  // ASheetId is negative.
  TXwDataWorksheet* Add(int32_t ASheetId);
  // A new sheet at AIndex (0..Count) with _SheetId Count + 1.
  TXwDataWorksheet* Insert(int32_t AIndex);
  // The first sheet whose name equals AName regardless of case, -1 when none.
  int32_t Find(std::u16string_view AName) const;
  // The sheet whose cell store is ACells, nullptr when none.
  TXwDataWorksheet* FindSheetFromCells(const TXLSCellMMU* ACells) const;

  void Delete(int32_t AIndex);
  int32_t Remove(const TXwDataWorksheet* AItem);
  void SetItems(int32_t AIndex, std::unique_ptr<TXwDataWorksheet> AItem);
  // Frees every sheet, then clears the shared strings and the style sheet.
  void Clear();

private:
  TXLSClassFactory& FClassFactory;
  TXwDataSST& FSST;
  TXwDataStyleSheet& FStyles;
};

} // namespace tallyra
