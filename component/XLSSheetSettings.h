#pragma once
// A worksheet's settings as a library user sets them: the selected areas, the
// print settings (page setup, margins, print area and titles, header and
// footer, manual page breaks), the pane and the sheet protection.
//
// Apart from the selection, these objects hold nothing of their own: each
// property reads or writes the model object it stands over (TXwDataWorksheet
// and its page and view settings), so a value set here is what the file
// writer writes and a value read from a file is what the property returns.
// The selection is a list of its own that the worksheet fills from its view
// when it is made and hands back to the view before the workbook is written
// (Load, Store).
//
// Limits: where a setting names rows or columns, the workbook's file format
// decides how many there are: an Excel 97 workbook has 256 columns and 65,536
// rows, the other format 16,384 and 1,048,576.

#include "component/SettingRange.h"
#include "workbook/CellAreas.h"
#include "workbook/DataWorkbook.h"
#include "workbook/SheetSettings.h"
#include "workbook/Types.h"
#include "workbook/Worksheet.h"
#include "workbook/XLSTypes.h"
#include "xls/Sheets.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallyra {

class TXLSNames;
class TXwManager;

// TSelectedAreaHit, TSelectedEdgeHit(s) and TPaneType are the BIFF side's
// (xls/Sheets.h).
enum class TPrintSetupOption : uint8_t {
  psoLeftToRight,
  psoPortrait,
  psoNoColor,
  psoDraftQuality,
  psoNotes,
  psoRowColHeading,
  psoGridlines,
  psoHorizCenter,
  psoVertCenter
};
using TPrintSetupOptions = EnumSet<TPrintSetupOption>;
// The same order as the model's TXwPaneEnum (the BIFF8 pane numbers).
enum class TActivePane : uint8_t { apBottomRight, apTopRight, apBottomLeft, apTopLeft };

struct TXLSPointF {
  double X = 0;
  double Y = 0;
};

// The last column and row of the workbook's file format.
struct TXLSSheetLimits {
  int32_t LastCol = XLS_MAXCOL;
  int32_t LastRow = XLS_MAXROW;
  // Those of AManager's format (an Excel 97 workbook: 255 and 65535); the
  // other format's without a manager.
  static TXLSSheetLimits Of(const TXwManager* AManager);
  bool HoldsCol(int32_t ACol) const { return ACol >= 0 && ACol <= LastCol; }
  bool HoldsRow(int32_t ARow) const { return ARow >= 0 && ARow <= LastRow; }
};

// --- Selected areas ----------------------------------------------------------------

// One selected rectangle; its corners are its own, and are kept as given
// (not ordered). Every corner lies in the format's sheet, however it is set
// (the setters of TCellArea too, as they are virtual): the file's SELECTION
// has no place for another. A corner past it raises "Selected area Col2
// must be from 0 to 255" (naming the first corner out) and changes nothing;
// a corner given the value it has changes nothing.
class TXLSSelectedArea : public TCellAreaImpl {
public:
  // AManager tells the workbook's format, whose sheet the corners must lie in.
  explicit TXLSSelectedArea(const TXwManager* AManager = nullptr) : FManager(AManager) {}
  TXLSCellArea AsRect() const { return MakeCellArea(Col1(), Row1(), Col2(), Row2()); }
  bool Hit(int32_t ACol, int32_t ARow) const {
    return ACol >= Col1() && ACol <= Col2() && ARow >= Row1() && ARow <= Row2();
  }
  void SetCol1(int32_t AValue) override;
  void SetRow1(int32_t AValue) override;
  void SetCol2(int32_t AValue) override;
  void SetRow2(int32_t AValue) override;
  using TCellAreaImpl::SetSize;
  // All four corners checked before any changes.
  void SetSize(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) override;
  void SetArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
    SetSize(ACol1, ARow1, ACol2, ARow2);
  }
  // Widens the area to the smallest rectangle that covers it and the given
  // one (unlike TCellArea's test of the same name, which changes nothing).
  void Intersect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // Raises as SetArea does.
  static void CheckInSheet(const TXwManager* AManager, int32_t ACol1, int32_t ARow1, int32_t ACol2,
                           int32_t ARow2);

private:
  friend class TXLSSelectedAreas;
  // The corners as the view's selection holds them, unchecked: a selection
  // loaded is taken as it is.
  void Place(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);

  const TXwManager* FManager;
};

// The areas a user selected on a sheet, with the active cell. A new list
// holds the one cell A1, which is also the active cell.
class TXLSSelectedAreas : public TCellAreas {
public:
  TXLSSelectedAreas() { Init(0, 0); }
  // The selection of the view, as Load reads it; AManager tells the
  // workbook's format, whose sheet the areas and the active cell must lie in.
  explicit TXLSSelectedAreas(const TXwSheetView& AView, const TXwManager* AManager = nullptr)
      : FManager(AManager) {
    Load(AView);
  }

  std::unique_ptr<TCellArea> CreateArea() override { return std::make_unique<TXLSSelectedArea>(FManager); }

  // Appends the one cell and makes it the active cell; areas already in the
  // list stay.
  void Init(int32_t ACol, int32_t ARow);
  // Appends the area and makes (AActCol, AActRow) the active cell.
  void Init(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t AActCol, int32_t AActRow);

  using TCellAreas::Add;
  // A new area with every corner 0, appended.
  TXLSSelectedArea* Add();
  // The area, appended as given; (ACol1, ARow1) becomes the active cell.
  TXLSSelectedArea* Add(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);

  TXLSSelectedArea* Items(int32_t AIndex) const {
    return static_cast<TXLSSelectedArea*>(TCellAreas::Items(AIndex));
  }
  TXLSSelectedArea* First() const { return Items(0); }
  TXLSSelectedArea* Last() const { return Items(Count() - 1); }

  // A column or row past the format's sheet is refused ("ActiveCol must be
  // from 0 to 255").
  int32_t ActiveCol() const { return FActiveCol; }
  void SetActiveCol(int32_t AValue);
  int32_t ActiveRow() const { return FActiveRow; }
  void SetActiveRow(int32_t AValue);
  // The index of the area that holds the active cell, as the save writes
  // it: the area set here when it holds the cell, else the first that does
  // (0 when none does). An index past the areas is refused ("ActiveArea
  // must be from 0 to 3") and changes nothing.
  int32_t ActiveArea() const;
  void SetActiveArea(int32_t AValue);
  // Exactly one area.
  bool CursorVisible() const { return Count() == 1; }

  // The edits that move areas clip them to the largest sheet only: one that
  // would leave an area past the format's sheet is refused as the area's
  // setters refuse it, and changes nothing.
  void Copy(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
            int32_t ADeltaRow) override;
  void Move(int32_t ADeltaCol, int32_t ADeltaRow) override;
  void Move(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
            int32_t ADeltaRow) override;

  // Where the cell lies against the areas: AAreaHit tells whether it is the
  // active cell, inside an area or on an area's edge; AEdgeHit the edges it
  // lies on; the result is the area that decided (the last one when none).
  using TBaseCellAreas::CellInAreas;
  int32_t CellInAreas(int32_t ACol, int32_t ARow, TSelectedEdgeHits& AEdgeHit,
                      TSelectedAreaHit& AAreaHit) const;

  // The selection of the view's active pane (the first selection when no
  // selection is of that pane; the cell A1 when the view has none).
  void Load(const TXwSheetView& AView);
  // Into the selection of the view's active pane (made when there is none):
  // the areas with their corners ordered, the active cell and ActiveArea.
  void Store(TXwSheetView& AView) const;

private:
  // Raises when the format's sheet has no such cell.
  void CheckActiveCell(int32_t ACol, int32_t ARow) const;
  // ActiveArea; Store writes it.
  int32_t AreaOfActiveCell() const;
  // AEdit, made first on a copy of the areas: only when every area it
  // leaves lies in the format's sheet is it made on them.
  void EditInSheet(const std::function<void(TCellAreas&)>& AEdit);

  const TXwManager* FManager = nullptr;
  int32_t FActiveCol = 0;
  int32_t FActiveRow = 0;
  int32_t FActiveArea = 0;
};

// --- Page breaks ----------------------------------------------------------------------

// A manual page break: the break's row or column and the span it crosses.
// An Excel 97 file holds each as a 16-bit word, and other programs write
// words past the sheet (a span ending at column 256, a break at column
// 65535): a setter takes any word, so that a break read from a file can be
// given back, and refuses what the word cannot hold ("Page break Col2 must
// be from 0 to 65535"), changing nothing. In the other format each lies in
// the format's sheet (AManager tells the format).
class TXLSPagebreak {
public:
  // Marks the break as a manual one.
  TXLSPagebreak(TXwBreak& ABreak, const TXwManager* AManager) : FXwPageBreak(&ABreak), FManager(AManager) {
    ABreak.Man = true;
  }
  TXwBreak& XwPageBreak() const { return *FXwPageBreak; }

protected:
  // AField of the break := AValue, which ASetting names in a refusal.
  void Set(int32_t TXwBreak::*AField, const char* ASetting, int32_t AValue, bool AIsRow);

  TXwBreak* FXwPageBreak;
  const TXwManager* FManager;
};

// A manual page break above row Row, across the columns Col1..Col2.
class TXLSHorizPagebreak : public TXLSPagebreak {
public:
  explicit TXLSHorizPagebreak(TXwBreak& ABreak, const TXwManager* AManager = nullptr)
      : TXLSPagebreak(ABreak, AManager) {}
  int32_t Row() const { return XwPageBreak().Id; }
  void SetRow(int32_t AValue) { Set(&TXwBreak::Id, "Page break Row", AValue, true); }
  int32_t Col1() const { return XwPageBreak().Min; }
  void SetCol1(int32_t AValue) { Set(&TXwBreak::Min, "Page break Col1", AValue, false); }
  int32_t Col2() const { return XwPageBreak().Max; }
  void SetCol2(int32_t AValue) { Set(&TXwBreak::Max, "Page break Col2", AValue, false); }
};

// A manual page break left of column Col, across the rows Row1..Row2.
class TXLSVertPagebreak : public TXLSPagebreak {
public:
  explicit TXLSVertPagebreak(TXwBreak& ABreak, const TXwManager* AManager = nullptr)
      : TXLSPagebreak(ABreak, AManager) {}
  int32_t Col() const { return XwPageBreak().Id; }
  void SetCol(int32_t AValue) { Set(&TXwBreak::Id, "Page break Col", AValue, false); }
  int32_t Row1() const { return XwPageBreak().Min; }
  void SetRow1(int32_t AValue) { Set(&TXwBreak::Min, "Page break Row1", AValue, true); }
  int32_t Row2() const { return XwPageBreak().Max; }
  void SetRow2(int32_t AValue) { Set(&TXwBreak::Max, "Page break Row2", AValue, true); }
};

// The most manual breaks of one kind a sheet may hold (what Excel allows).
inline constexpr int32_t XLS_MAX_PAGEBREAKS = 1026;

// The wrappers of one of the sheet's break lists. They follow the model list:
// a break the model gained or lost since the last look (a file read, a
// cleared sheet) is wrapped or dropped before any answer.
template <class TItem> class TXLSPagebreakList {
public:
  TXLSPagebreakList(TXwPageBreaks& ABreaks, const TXwManager* AManager)
      : FXwPageBreaks(&ABreaks), FManager(AManager) {
    Sync();
  }
  int32_t Count() const {
    Sync();
    return static_cast<int32_t>(FItems.size());
  }
  // Outside the list raises the list index error.
  TItem* Items(int32_t AIndex) const;
  // The first break at that row (column), -1 when none.
  int32_t FindIndex(int32_t AId) const;
  TItem* Find(int32_t AId) const {
    const int32_t i = FindIndex(AId);
    return i >= 0 ? Items(i) : nullptr;
  }
  // Empties the model list and the wrappers.
  void Clear() {
    FXwPageBreaks->Clear();
    FItems.clear();
  }

protected:
  // A new manual break with Id AId across the whole sheet. A position past
  // the format's last row or column raises "Page break Row must be from 0 to
  // 65535" ("Page break Col ..."), one break more than XLS_MAX_PAGEBREAKS
  // "Too many page breaks"; either leaves the list as it was.
  TItem* AddBreak(int32_t AId, bool AIdIsRow);

private:
  void Sync() const;

  TXwPageBreaks* FXwPageBreaks;
  const TXwManager* FManager;
  mutable std::vector<std::unique_ptr<TItem>> FItems;
};

class TXLSHorizPagebreaks : public TXLSPagebreakList<TXLSHorizPagebreak> {
public:
  using TXLSPagebreakList::TXLSPagebreakList;
  // A break at row 0 across every column.
  TXLSHorizPagebreak* Add() { return AddBreak(0, true); }
  TXLSHorizPagebreak* Add(int32_t ARow) { return AddBreak(ARow, true); }
};

class TXLSVertPagebreaks : public TXLSPagebreakList<TXLSVertPagebreak> {
public:
  using TXLSPagebreakList::TXLSPagebreakList;
  TXLSVertPagebreak* Add() { return AddBreak(0, false); }
  TXLSVertPagebreak* Add(int32_t ACol) { return AddBreak(ACol, false); }
};

// --- Header and footer -------------------------------------------------------------------

class TXLSHeaderFooter {
public:
  explicit TXLSHeaderFooter(TXwHeaderFooter& AHeaderFooter) : FXwHeaderFooter(&AHeaderFooter) {}

  bool DifferentOddEven() const { return FXwHeaderFooter->DifferentOddEven; }
  void SetDifferentOddEven(bool AValue) { FXwHeaderFooter->DifferentOddEven = AValue; }
  bool DifferentFirst() const { return FXwHeaderFooter->DifferentFirst; }
  void SetDifferentFirst(bool AValue) { FXwHeaderFooter->DifferentFirst = AValue; }
  bool ScaleWithDoc() const { return FXwHeaderFooter->ScaleWithDoc; }
  void SetScaleWithDoc(bool AValue) { FXwHeaderFooter->ScaleWithDoc = AValue; }
  bool AlignWithMargins() const { return FXwHeaderFooter->AlignWithMargins; }
  void SetAlignWithMargins(bool AValue) { FXwHeaderFooter->AlignWithMargins = AValue; }
  // The texts of every page are the odd-page ones; an Excel 97 file keeps
  // only those.
  const std::u16string& OddHeader() const { return FXwHeaderFooter->OddHeader; }
  void SetOddHeader(const std::u16string& AValue) { FXwHeaderFooter->OddHeader = AValue; }
  const std::u16string& OddFooter() const { return FXwHeaderFooter->OddFooter; }
  void SetOddFooter(const std::u16string& AValue) { FXwHeaderFooter->OddFooter = AValue; }
  const std::u16string& EvenHeader() const { return FXwHeaderFooter->EvenHeader; }
  void SetEvenHeader(const std::u16string& AValue) { FXwHeaderFooter->EvenHeader = AValue; }
  const std::u16string& EvenFooter() const { return FXwHeaderFooter->EvenFooter; }
  void SetEvenFooter(const std::u16string& AValue) { FXwHeaderFooter->EvenFooter = AValue; }
  const std::u16string& FirstHeader() const { return FXwHeaderFooter->FirstHeader; }
  void SetFirstHeader(const std::u16string& AValue) { FXwHeaderFooter->FirstHeader = AValue; }
  const std::u16string& FirstFooter() const { return FXwHeaderFooter->FirstFooter; }
  void SetFirstFooter(const std::u16string& AValue) { FXwHeaderFooter->FirstFooter = AValue; }
  void Clear() { FXwHeaderFooter->Clear(); }

private:
  TXwHeaderFooter* FXwHeaderFooter;
};

// --- Print settings ------------------------------------------------------------------------

class TXLSPrintSettings {
public:
  // Over the sheet's page setup, margins, print options, header/footer and
  // break lists; the print area and titles are the workbook's built-in names
  // of the sheet (ANames).
  TXLSPrintSettings(TXwDataWorksheet& AXwSheet, TXLSNames& ANames);
  ~TXLSPrintSettings();
  TXLSPrintSettings(const TXLSPrintSettings&) = delete;
  TXLSPrintSettings& operator=(const TXLSPrintSettings&) = delete;

  // The page setup's numbers are 16-bit fields of the file's SETUP: a
  // setter refuses a value the field cannot hold ("Copies must be from 0 to
  // 65535") and keeps the one it had. The starting page is signed.
  int32_t Copies() const { return FXwSheet->PageSetup().Copies; }
  void SetCopies(int32_t AValue) { FXwSheet->PageSetup().Copies = WordSetting("Copies", AValue); }
  int32_t FitWidth() const { return FXwSheet->PageSetup().FitToWidth; }
  void SetFitWidth(int32_t AValue) { FXwSheet->PageSetup().FitToWidth = WordSetting("FitWidth", AValue); }
  int32_t FitHeight() const { return FXwSheet->PageSetup().FitToHeight; }
  void SetFitHeight(int32_t AValue) { FXwSheet->PageSetup().FitToHeight = WordSetting("FitHeight", AValue); }
  int32_t Resolution() const { return FXwSheet->PageSetup().HorizontalDpi; }
  void SetResolution(int32_t AValue) {
    FXwSheet->PageSetup().HorizontalDpi = WordSetting("Resolution", AValue);
  }
  int32_t ScalingFactor() const { return FXwSheet->PageSetup().Scale; }
  void SetScalingFactor(int32_t AValue) {
    FXwSheet->PageSetup().Scale = WordSetting("ScalingFactor", AValue);
  }
  int32_t StartingPage() const { return FXwSheet->PageSetup().FirstPageNumber; }
  // The pages are numbered from here on, not from 1.
  void SetStartingPage(int32_t AValue) {
    FXwSheet->PageSetup().FirstPageNumber = SignedSetting("StartingPage", AValue);
    FXwSheet->PageSetup().UseFirstPageNumber = true;
  }
  // The low byte of the page setup's paper size code (a byte, which the
  // 16-bit field always holds).
  TXwPaperSize PaperSize() const { return static_cast<TXwPaperSize>(FXwSheet->PageSetup().PaperSize & 0xFF); }
  void SetPaperSize(TXwPaperSize AValue) { FXwSheet->PageSetup().PaperSize = static_cast<int32_t>(AValue); }

  // Inches. The margin records and SETUP hold a double, and other writers
  // fill it past what Excel offers (LibreOffice writes 127 cm as 50 inches):
  // any finite margin of 0 or more is taken; a negative one, NaN and the
  // infinities are refused ("MarginLeft must be a finite number of inches, at
  // least 0"), and nothing changes.
  double MarginLeft() const { return Margins().Left; }
  void SetMarginLeft(double AValue) { Margins().Left = Inches("MarginLeft", AValue); }
  double MarginRight() const { return Margins().Right; }
  void SetMarginRight(double AValue) { Margins().Right = Inches("MarginRight", AValue); }
  double MarginTop() const { return Margins().Top; }
  void SetMarginTop(double AValue) { Margins().Top = Inches("MarginTop", AValue); }
  double MarginBottom() const { return Margins().Bottom; }
  void SetMarginBottom(double AValue) { Margins().Bottom = Inches("MarginBottom", AValue); }
  double HeaderMargin() const { return Margins().Header; }
  void SetHeaderMargin(double AValue) { Margins().Header = Inches("HeaderMargin", AValue); }
  double FooterMargin() const { return Margins().Footer; }
  void SetFooterMargin(double AValue) { Margins().Footer = Inches("FooterMargin", AValue); }
  // The same margins in centimetres. The centimetres a margin reads, given
  // back, leave its inches as they were: converted back, they could differ
  // in the last bit.
  double MarginLeftCm() const { return Margins().Left * KCmPerInch; }
  void SetMarginLeftCm(double AValue) { SetCm("MarginLeftCm", Margins().Left, AValue); }
  double MarginRightCm() const { return Margins().Right * KCmPerInch; }
  void SetMarginRightCm(double AValue) { SetCm("MarginRightCm", Margins().Right, AValue); }
  double MarginTopCm() const { return Margins().Top * KCmPerInch; }
  void SetMarginTopCm(double AValue) { SetCm("MarginTopCm", Margins().Top, AValue); }
  double MarginBottomCm() const { return Margins().Bottom * KCmPerInch; }
  void SetMarginBottomCm(double AValue) { SetCm("MarginBottomCm", Margins().Bottom, AValue); }
  double HeaderMarginCm() const { return Margins().Header * KCmPerInch; }
  void SetHeaderMarginCm(double AValue) { SetCm("HeaderMarginCm", Margins().Header, AValue); }
  double FooterMarginCm() const { return Margins().Footer * KCmPerInch; }
  void SetFooterMarginCm(double AValue) { SetCm("FooterMarginCm", Margins().Footer, AValue); }

  // Orientation, page order, colour, draft, notes and the print options.
  // psoPortrait is read for every orientation but landscape: a sheet never
  // given one (a new sheet, or after Clear) prints portrait, the printer's
  // default, and is saved so. psoLeftToRight is the page order "over, then
  // down" (pages numbered across the sheet first), without it "down, then
  // over".
  TPrintSetupOptions Options() const;
  void SetOptions(TPrintSetupOptions AValue);

  TXLSHeaderFooter& HeaderFooter() const { return FXLSHeaderFooter; }
  TXLSHorizPagebreaks& HorizPagebreaks() const { return FHorizPagebreaks; }
  TXLSVertPagebreaks& VertPagebreaks() const { return FVertPagebreaks; }

  // Page setup, header/footer, margins, breaks and print options back to
  // their defaults; the print area and titles go.
  void Clear();

  // The print area: the built-in name Print_Area of the sheet. Corners
  // outside the sheet raise "Range is outside sheet limits" and change
  // nothing.
  void PrintArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // False when the sheet has none, or its name is not one area.
  bool GetPrintArea(int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2) const;
  void ClearPrintArea();

  // The rows and columns printed on every page: the built-in name
  // Print_Titles of the sheet, whole columns ACol1..ACol2 and whole rows
  // ARow1..ARow2 (a pair with a -1 is not wanted; with neither pair the
  // titles go). A pair outside the sheet raises "Range is outside sheet
  // limits" and changes nothing.
  void PrintTitles(int32_t ACol1, int32_t ACol2, int32_t ARow1, int32_t ARow2);
  // The title columns and rows: a column title spans every row, a row title
  // every column (as the workbook's format counts them). Titles of both
  // kinds give the columns of the one and the rows of the other. False
  // without titles.
  bool GetPrintTitles(int32_t& ACol1, int32_t& ACol2, int32_t& ARow1, int32_t& ARow2) const;
  // True when the titles have columns (an area that does not span every
  // column).
  bool GetPrintTitlesCols(int32_t& ACol1, int32_t& ACol2) const;
  // True when the titles have rows (an area that does not span every row).
  bool GetPrintTitlesRows(int32_t& ARow1, int32_t& ARow2) const;
  void ClearPrintTitles();

  // Width (X) and height (Y) of the paper in centimetres; 0 x 0 for a size
  // without a table entry.
  TXLSPointF PaperSizeDim() const;
  static TXLSPointF PaperSizeDim(TXwPaperSize ASize);

private:
  static constexpr double KCmPerInch = 2.54;
  // A margin's inches when the file holds them; AInches of the margin set
  // to ACentimetres.
  static double Inches(const char* ASetting, double AInches);
  static void SetCm(const char* ASetting, double& AInches, double ACentimetres);
  TXwPageMargins& Margins() const { return FXwSheet->PageMargins(); }
  TXLSSheetLimits Limits() const;
  // The sheet's name as a reference needs it ('quoted' with doubled quotes
  // when it is not all letters and digits).
  std::u16string RefSheetName() const;
  // The sheet's built-in name of that kind given the definition; a
  // definition that does not compile takes the name away again.
  void SetBuiltInName(TXwBuiltInName AKind, const std::u16string& ADefinition);
  // The areas of the titles' name; false without one.
  bool TitleAreas(std::vector<TXLS3dCellArea>& AAreas) const;
  // The column and row parts of the titles.
  bool TitleParts(bool& AHasCols, int32_t& ACol1, int32_t& ACol2, bool& AHasRows, int32_t& ARow1,
                  int32_t& ARow2) const;

  TXwDataWorksheet* FXwSheet;
  TXLSNames* FNames;
  // Held in place: every worksheet object has them, and views of the sheet's
  // data are no part of the settings' own state.
  mutable TXLSHeaderFooter FXLSHeaderFooter;
  mutable TXLSVertPagebreaks FVertPagebreaks;
  mutable TXLSHorizPagebreaks FHorizPagebreaks;
};

// --- Pane ---------------------------------------------------------------------------------------

// The split or frozen pane of the worksheet's view. The split positions are
// those of the sheet's own terms: columns and rows for a frozen pane, twips
// (1/20 point) for a split one. The model keeps a pane read from an Excel 97
// file at 1/20 of that (the reader divides the file's values by 20); such a
// pane is converted here. Setting any value in an Excel 97 workbook makes the
// pane one the Excel 97 writer writes; a value the pane reads already
// changes nothing (a sheet without a pane is saved without one).
class TXLSPane {
public:
  // APane gives the pane each time it is used (the worksheet's view may be
  // made again); AManager tells the workbook's format.
  TXLSPane(std::function<TXwPane&()> APane, const TXwManager& AManager)
      : FXwPane(std::move(APane)), FManager(&AManager) {}

  TActivePane ActivePane() const { return static_cast<TActivePane>(Pane().ActivePane); }
  void SetActivePane(TActivePane AValue);
  // A pane with no split reads as a split pane with both positions 0.
  TPaneType PaneType() const;
  // ptNone changes nothing.
  void SetPaneType(TPaneType AValue);
  // PANE holds each position as a whole number of 0 to 65535 (twips,
  // columns or rows); another is refused, and nothing changes.
  double SplitColX() const;
  void SetSplitColX(double AValue);
  double SplitRowY() const;
  void SetSplitRowY(double AValue);
  // The first column and row of the lower right pane (-1 while not set); a
  // column or row past the format's sheet is refused ("Pane LeftCol must be
  // -1, or from 0 to 255").
  int32_t LeftCol() const { return Pane().TopLeftCell.Col1; }
  void SetLeftCol(int32_t AValue);
  int32_t TopRow() const { return Pane().TopLeftCell.Row1; }
  void SetTopRow(int32_t AValue);
  // No split, not written.
  void Clear() { Pane().Clear(); }

private:
  TXwPane& Pane() const { return FXwPane(); }
  // The pane about to change: an Excel 97 workbook's pane is marked for the
  // writer.
  TXwPane& EditPane();
  // The factor between the model's split positions and these.
  static double Scale(const TXwPane& APane) { return APane.Excel97 ? 20.0 : 1.0; }
  // AValue when PANE holds it as a split position.
  static double SplitSetting(const char* ASetting, double AValue);

  std::function<TXwPane&()> FXwPane;
  const TXwManager* FManager;
};

// --- Sheet protection ----------------------------------------------------------------------------

// Sheet tells whether the sheet is protected; each other flag whether that
// action is locked while it is.
class TXLSSheetProtection {
public:
  explicit TXLSSheetProtection(TXwSheetProtection& AProtection) : FProtection(&AProtection) {}

  bool Sheet() const { return FProtection->Sheet; }
  // Unprotecting a protected sheet drops its password with it, as Excel
  // does: protected again, it has none. A sheet left as it is keeps its.
  void SetSheet(bool AValue);
  bool Objects() const { return FProtection->Objects; }
  void SetObjects(bool AValue) { FProtection->Objects = AValue; }
  bool Scenarios() const { return FProtection->Scenarios; }
  void SetScenarios(bool AValue) { FProtection->Scenarios = AValue; }
  bool FormatCells() const { return FProtection->FormatCells; }
  void SetFormatCells(bool AValue) { FProtection->FormatCells = AValue; }
  bool FormatColumns() const { return FProtection->FormatColumns; }
  void SetFormatColumns(bool AValue) { FProtection->FormatColumns = AValue; }
  bool FormatRows() const { return FProtection->FormatRows; }
  void SetFormatRows(bool AValue) { FProtection->FormatRows = AValue; }
  bool InsertColumns() const { return FProtection->InsertColumns; }
  void SetInsertColumns(bool AValue) { FProtection->InsertColumns = AValue; }
  bool InsertRows() const { return FProtection->InsertRows; }
  void SetInsertRows(bool AValue) { FProtection->InsertRows = AValue; }
  bool InsertHyperlinks() const { return FProtection->InsertHyperlinks; }
  void SetInsertHyperlinks(bool AValue) { FProtection->InsertHyperlinks = AValue; }
  bool DeleteColumns() const { return FProtection->DeleteColumns; }
  void SetDeleteColumns(bool AValue) { FProtection->DeleteColumns = AValue; }
  bool DeleteRows() const { return FProtection->DeleteRows; }
  void SetDeleteRows(bool AValue) { FProtection->DeleteRows = AValue; }
  bool SelectLockedCells() const { return FProtection->SelectLockedCells; }
  void SetSelectLockedCells(bool AValue) { FProtection->SelectLockedCells = AValue; }
  bool Sort() const { return FProtection->Sort; }
  void SetSort(bool AValue) { FProtection->Sort = AValue; }
  bool AutoFilter() const { return FProtection->AutoFilter; }
  void SetAutoFilter(bool AValue) { FProtection->AutoFilter = AValue; }
  bool PivotTables() const { return FProtection->PivotTables; }
  void SetPivotTables(bool AValue) { FProtection->PivotTables = AValue; }
  bool SelectUnlockedCells() const { return FProtection->SelectUnlockedCells; }
  void SetSelectUnlockedCells(bool AValue) { FProtection->SelectUnlockedCells = AValue; }

  // Protects the sheet with the password: the model keeps its verifier, and
  // the sheet, its objects and its scenarios become protected. An empty
  // password protects as well (a sheet protected without a password).
  void SetPassword(std::u16string_view AValue);
  // Not protected, every action at its default.
  void Clear() { FProtection->Clear(); }

private:
  TXwSheetProtection* FProtection;
};

} // namespace tallyra
