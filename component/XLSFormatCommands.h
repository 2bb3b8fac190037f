#pragma once
// Format commands: change the format of many cells at once. Open the command
// on a worksheet (BeginEdit), set only the attributes to change, and apply
// it to a cell, a rectangle, whole columns or rows, the whole sheet or the
// sheet's selected areas. Unset attributes keep each cell's own value (merge
// mode) or the default format's (replace mode); border sides are laid on the
// target as outline and inside lines. Every distinct result is a shared cell
// format of the style sheet, found or added through the XF editor, so a
// rectangle of any size adds at most one format per (base format, position)
// pair.

#include "component/XLSCell.h"
#include "workbook/CellAreas.h"
#include "workbook/Color.h"
#include "workbook/StyleItems.h"
#include "workbook/Utils.h"
#include "workbook/XFEditor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallyra {

class TXLSCellMMU;
class TXLSCmdFormat;
class TXLSEventCell;
class TXwDataStyleSheet;
class TXwDataWorksheet;
class TXwManager;

enum class TXLSCmdFormatMode : uint8_t { xcfmMerge, xcfmReplace };
enum class TCmdBorderSide : uint8_t {
  cbsTop,
  cbsLeft,
  cbsRight,
  cbsBottom,
  cbsInsideHoriz,
  cbsInsideVert,
  cbsDiagLeft,
  cbsDiagRight
};
using TCmdBorderSides = EnumSet<TCmdBorderSide>;
// The two diagonals: cbsDiagLeft runs from the top left corner down to the
// bottom right (its upper end at the left: the diagonal down), cbsDiagRight
// from the bottom left up to the top right (the diagonal up).
inline constexpr TCmdBorderSides KDiagonalSides{TCmdBorderSide::cbsDiagLeft, TCmdBorderSide::cbsDiagRight};
enum class TCmdBorderSidePreset : uint8_t { cbspNone, cbspOutline, cbspInside, cbspOutlineAndInside };
enum class TCmdTriState : uint8_t { ctsTrue, ctsFalse, ctsUnassigned };
enum class TXLSNumFmtFractions : uint8_t {
  xnffNone,
  xnffOneDigit,
  xnffTwoDigits,
  xnffThreeDigits,
  xnffAsHalves,
  xnffAsQuarters,
  xnffAsEights,
  xnffAsSixtheenths,
  xnffAsTenths,
  xnffAsHundredths
};

// Edits one colour record of a command part; a change (by the colour
// comparison) calls the part's change handler.
class TXLSCmdFormatColor {
public:
  TXLSCmdFormatColor(TXwColor& AColor, const TXwPalette& APalette, std::function<void()> AChanged)
      : FColor(&AColor), FPalette(&APalette), FChanged(std::move(AChanged)) {}

  const TXwColor& Color() const { return *FColor; }
  void SetColor(const TXwColor& AValue);
  // Getter: the Windows form; setter: an RGB colour of the value.
  uint32_t RGB() const { return XwColorToRGB(*FColor, *FPalette); }
  void SetRGB(uint32_t AValue);
  // xcAutomatic when the colour is not indexed.
  TXwIndexColor IndexColor() const;
  void SetIndexColor(TXwIndexColor AValue);
  // The tint AValue held in -1..1; NaN or an infinity raises "Tint must be
  // a finite number" and the colour stays.
  void SetTheme(TXwClrSchemeColor AScheme, double AValue);
  // Theme colour AColor (0..9) with the tint of row ATint (0..5) of Excel's
  // colour swatch.
  void ExcelSwatch(int32_t AColor, int32_t ATint);
  // Automatic, without a change event.
  void Clear();

private:
  TXwColor* FColor;
  const TXwPalette* FPalette;
  std::function<void()> FChanged;
};

class TXLSCmdFormatNumber {
public:
  explicit TXLSCmdFormatNumber(TXLSCmdFormat& AOwner) : FOwner(AOwner) {}
  const std::u16string& Format() const { return FFormat; }
  void SetFormat(const std::u16string& AValue);
  int32_t Decimals() const { return FDecimals; }
  // 0 to 30; any other count raises "Decimals must be from 0 to 30" and the
  // command keeps what it had.
  void SetDecimals(int32_t AValue);
  bool Thousands() const { return FThousands; }
  void SetThousands(bool AValue);
  // 0x20000000 for none; else one of the eight named colours (Windows form).
  uint32_t NegativeColor() const { return FNegColor; }
  void SetNegativeColor(uint32_t AValue);
  bool NegativeColorShowSign() const { return FNegColorSign; }
  void SetNegativeColorShowSign(bool AValue);
  // -1: no currency symbol; 0: the workbook's locale settings.
  int32_t CurrencySymbolLCID() const { return FCurrencyLCID; }
  void SetCurrencySymbolLCID(int32_t AValue);
  bool Percentage() const { return FPercentage; }
  void SetPercentage(bool AValue);
  TXLSNumFmtFractions Fractions() const { return FFractions; }
  void SetFractions(TXLSNumFmtFractions AValue);
  bool Scientific() const { return FScientific; }
  void SetScientific(bool AValue);
  bool Assigned() const { return FAssigned; }
  void Clear();
  // The currency settings of the locale (symbol; position 0 "$1", 1 "1$",
  // 2 "$ 1", 3 "1 $"), which currency formats take for any LCID.
  void SetCurrencyLocale(const std::u16string& ASymbol, int32_t APosition);

private:
  void Rebuild();

  TXLSCmdFormat& FOwner;
  std::u16string FFormat;
  int32_t FDecimals = 0;
  bool FThousands = false;
  uint32_t FNegColor = 0x20000000;
  bool FNegColorSign = false;
  int32_t FCurrencyLCID = -1;
  bool FPercentage = false;
  TXLSNumFmtFractions FFractions = TXLSNumFmtFractions::xnffNone;
  bool FScientific = false;
  bool FAssigned = false;
  std::u16string FCurrencySymbol = u"$";
  int32_t FCurrencyPosition = 0;
};

class TXLSCmdFormatFont {
public:
  enum TAttr : uint8_t {
    faName,
    faSize,
    faColor,
    faStyle,
    faUnderline,
    faSubSuperscript,
    faCharset,
    faCount
  };
  explicit TXLSCmdFormatFont(TXLSCmdFormat& AOwner);

  const std::u16string& Name() const { return FFont.Name(); }
  // Trimmed; an empty result is ignored.
  void SetName(const std::u16string& AValue);
  double Size() const { return FFont.Size(); }
  // A size FontSizeSetting takes (0 to 3276.75 points in twentieths); any
  // other is refused and the command keeps what it had.
  void SetSize(double AValue);
  TXwFontStyles Style() const { return FFont.Style(); }
  void SetStyle(TXwFontStyles AValue);
  bool Bold() const { return FFont.Style().contains(TXwFontStyle::xfsBold); }
  void SetBold(bool AValue) { SetStyleFlag(TXwFontStyle::xfsBold, AValue); }
  bool Italic() const { return FFont.Style().contains(TXwFontStyle::xfsItalic); }
  void SetItalic(bool AValue) { SetStyleFlag(TXwFontStyle::xfsItalic, AValue); }
  TXwUnderline Underline() const { return FFont.Underline(); }
  void SetUnderline(TXwUnderline AValue);
  TXwSubSuperscript SubSuperscript() const { return FFont.SubSuperscript(); }
  void SetSubSuperscript(TXwSubSuperscript AValue);
  int32_t Charset() const { return FFont.Charset(); }
  // 0 to 255 (FontByteSetting: "Charset must be from 0 to 255").
  void SetCharset(int32_t AValue);
  TXLSCmdFormatColor& Color() { return FColor; }
  // The style sheet's default font; the flags stay.
  void SetDefault();
  void ClearAssigned() { FAssigneds = {}; }
  bool Assigned(TAttr AAttr) const { return FAssigneds[AAttr]; }
  const TXwFont& Font() const { return FFont; }
  void Clear();

private:
  void SetStyleFlag(TXwFontStyle AFlag, bool AValue);
  void Flag(TAttr AAttr);

  TXLSCmdFormat& FOwner;
  TXwFont FFont;
  TXwColor FFontColor; // edited by FColor, copied into FFont
  TXLSCmdFormatColor FColor;
  std::array<bool, faCount> FAssigneds{};
};

class TXLSCmdFormatFill {
public:
  enum TAttr : uint8_t { faForeColor, faBackColor, faPattern, faCount };
  explicit TXLSCmdFormatFill(TXLSCmdFormat& AOwner);

  TXwFillPattern PatternStyle() const { return FPattern; }
  void SetPatternStyle(TXwFillPattern AValue);
  // The fill's foreground colour (the colour a solid fill shows).
  TXLSCmdFormatColor& BackgroundColor() { return FBgColor; }
  // The fill's background colour (behind the pattern's dots).
  TXLSCmdFormatColor& PatternColor() { return FPatColor; }
  // The result gets the default fill.
  bool NoColor() const { return FNoColor; }
  void SetNoColor(bool AValue);
  bool Assigned(TAttr AAttr) const { return FAssigneds[AAttr]; }
  const TXwColor& FgColor() const { return FFg; }
  const TXwColor& BgColor() const { return FBg; }
  void Clear();

private:
  TXLSCmdFormat& FOwner;
  TXwFillPattern FPattern = TXwFillPattern::efpNone;
  TXwColor FFg;
  TXwColor FBg;
  TXLSCmdFormatColor FBgColor;
  TXLSCmdFormatColor FPatColor;
  bool FNoColor = false;
  std::array<bool, faCount> FAssigneds{};
};

class TXLSCmdFormatBorder {
public:
  explicit TXLSCmdFormatBorder(TXLSCmdFormat& AOwner);

  // The line the next SetSide lays.
  TXwCellBorderStyle Style() const { return FStyle; }
  void SetStyle(TXwCellBorderStyle AValue) { FStyle = AValue; }
  TXLSCmdFormatColor& Color() { return FCmdColor; }
  bool GetSide(TCmdBorderSide AIndex) const { return FSides[Idx(AIndex)] == TCmdTriState::ctsTrue; }
  // Laying a diagonal with another style or colour than the other diagonal
  // has is refused (an Excel 97 cell format has one line for both) and
  // nothing changes.
  void SetSide(TCmdBorderSide AIndex, bool AValue);
  TCmdTriState SideState(TCmdBorderSide AIndex) const { return FSides[Idx(AIndex)]; }
  TXwCellBorderStyle SideStyle(TCmdBorderSide AIndex) const { return FLines[Idx(AIndex)].Style; }
  const TXwColor& SideColor(TCmdBorderSide AIndex) const { return FLines[Idx(AIndex)].Color; }
  // None takes every side away, the diagonals too; outline lays the four
  // sides around, inside the lines between the cells, outline and inside
  // both (no diagonal).
  void SetPreset(TCmdBorderSidePreset AValue);
  void Clear();

private:
  struct TLine {
    TXwCellBorderStyle Style = TXwCellBorderStyle::cbsNone;
    TXwColor Color;
  };
  static size_t Idx(TCmdBorderSide ASide) { return static_cast<size_t>(ASide); }

  TXLSCmdFormat& FOwner;
  TXwCellBorderStyle FStyle = TXwCellBorderStyle::cbsNone;
  TXwColor FColor;
  TXLSCmdFormatColor FCmdColor;
  std::array<TLine, 8> FLines{};
  std::array<TCmdTriState, 8> FSides{};
};

class TXLSCmdFormatAlignment {
public:
  enum TAttr : uint8_t {
    faHorizontal,
    faVertical,
    faIndent,
    faJustifyDistributed,
    faWrapText,
    faShrinkToFit,
    faMergeCells,
    faRotation,
    faTextDirection,
    faCount
  };
  explicit TXLSCmdFormatAlignment(TXLSCmdFormat& AOwner) : FOwner(AOwner) {}

  TXwHorizAlignment Horizontal() const { return FAlign.HorizAlignment(); }
  void SetHorizontal(TXwHorizAlignment AValue);
  TXwVertAlignment Vertical() const { return FAlign.VertAlignment(); }
  void SetVertical(TXwVertAlignment AValue);
  TXwReadOrder TextDirection() const { return FAlign.ReadingOrder(); }
  void SetTextDirection(TXwReadOrder AValue);
  int32_t Indent() const { return FAlign.Indent(); }
  // Negative values are ignored; one past 15, which no cell format holds,
  // is refused (CellIndent) and the command keeps what it had.
  void SetIndent(int32_t AValue);
  // As the cell formats keep it: -1 to -90 become 91 to 180 (clockwise), 255
  // is stacked text; an angle no cell format holds is refused
  // (CellRotation) and the command keeps what it had.
  int32_t Rotation() const { return FAlign.Rotation(); }
  void SetRotation(int32_t AValue);
  bool WrapText() const { return FAlign.Options().contains(TXwAlignmentOption::foWrapText); }
  void SetWrapText(bool AValue) { SetOption(TXwAlignmentOption::foWrapText, faWrapText, AValue); }
  bool ShrinkToFit() const { return FAlign.Options().contains(TXwAlignmentOption::foShrinkToFit); }
  void SetShrinkToFit(bool AValue) { SetOption(TXwAlignmentOption::foShrinkToFit, faShrinkToFit, AValue); }
  bool JustifyDistributed() const { return FAlign.Options().contains(TXwAlignmentOption::foJustifyLastLine); }
  void SetJustifyDistributed(bool AValue) {
    SetOption(TXwAlignmentOption::foJustifyLastLine, faJustifyDistributed, AValue);
  }
  // Stored only: applying merges no cells.
  bool MergeCells() const { return FMergeCells; }
  void SetMergeCells(bool AValue);
  bool Assigned(TAttr AAttr) const { return FAssigneds[AAttr]; }
  const TXwCellAlignment& Alignment() const { return FAlign; }
  void Clear();

private:
  friend class TXLSCmdFormat;
  void SetOption(TXwAlignmentOption AOption, TAttr AAttr, bool AValue);
  void Flag(TAttr AAttr);

  TXLSCmdFormat& FOwner;
  TXwCellAlignment FAlign;
  bool FMergeCells = false;
  std::array<bool, faCount> FAssigneds{};
};

class TXLSCmdFormatProtection {
public:
  explicit TXLSCmdFormatProtection(TXLSCmdFormat& AOwner) : FOwner(AOwner) {}
  // The tri-states: unassigned keeps each cell's own flag.
  TCmdTriState Locked() const { return FAssignLocked; }
  void SetLocked(bool AValue);
  TCmdTriState Hidden() const { return FAssignHidden; }
  void SetHidden(bool AValue);
  void Clear();

private:
  TXLSCmdFormat& FOwner;
  TCmdTriState FAssignLocked = TCmdTriState::ctsUnassigned;
  TCmdTriState FAssignHidden = TCmdTriState::ctsUnassigned;
};

// A named format locked in the style sheet for direct writing.
class TXLSDefaultFormats {
public:
  TXLSDefaultFormats() = default;
  TXLSDefaultFormats(const TXLSDefaultFormats&) = delete;
  TXLSDefaultFormats& operator=(const TXLSDefaultFormats&) = delete;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TXLSDefaultFormat* Items(int32_t AIndex) const;
  // Case-insensitive; nullptr when absent.
  TXLSDefaultFormat* Find(const std::u16string& AName) const;
  TXLSDefaultFormat* Add(TXwXF* AXF, const std::u16string& AName);
  // Unlocks each item's format and empties the list.
  void Clear();
  // The event cell gets the format.
  static void UseByDirectWrite(const TXLSDefaultFormat& AFormat, TXLSEventCell& ACell);

private:
  std::vector<std::unique_ptr<TXLSDefaultFormat>> FItems;
  std::vector<TXLSStyleObject*> FLocked; // the style objects Add locked
};

class TXLSCmdFormat {
public:
  explicit TXLSCmdFormat(TXwManager& AManager);
  ~TXLSCmdFormat();
  TXLSCmdFormat(const TXLSCmdFormat&) = delete;
  TXLSCmdFormat& operator=(const TXLSCmdFormat&) = delete;

  // Opens the command on the sheet (an object answering TXwDataWorksheet
  // through RequestObject; nullptr for none) and clears every part.
  void BeginEdit(TIndexObject* ASheet);
  // Called before a sheet goes: when it is the sheet the command was opened
  // on, the command lets go of it, so that a later Apply fails cleanly
  // instead of writing into freed memory.
  void SheetGoes(const TIndexObject& ASheet);
  void Clear();

  // Every area of the sheet's selected areas (a whole column goes to
  // ApplyCols, a whole row to ApplyRows).
  void Apply();
  void Apply(int32_t ACol, int32_t ARow) { ApplyRect(ACol, ARow, ACol, ARow); }
  void Apply(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
    ApplyRect(ACol1, ARow1, ACol2, ARow2);
  }
  void ApplyCols(int32_t ACol1, int32_t ACol2);
  void ApplyRows(int32_t ARow1, int32_t ARow2);
  void ApplySheet();
  // The result on the default format with every side, named and locked.
  TXLSDefaultFormat* AddAsDefault(const std::u16string& AName);

  TXLSCmdFormatMode Mode() const { return FMode; }
  void SetMode(TXLSCmdFormatMode AValue) { FMode = AValue; }
  bool SetRowHeight() const { return FSetRowHeight; }
  void SetSetRowHeight(bool AValue) { FSetRowHeight = AValue; }
  TXLSCmdFormatAlignment& Alignment() { return *FAlignment; }
  TXLSCmdFormatNumber& Number() { return *FNumFmt; }
  TXLSCmdFormatFont& Font() { return *FFont; }
  TXLSCmdFormatFill& Fill() { return *FFill; }
  TXLSCmdFormatBorder& Border() { return *FBorder; }
  TXLSCmdFormatProtection& Protection() { return *FProtect; }
  TXLSDefaultFormats& Defaults() { return *FDefaults; }

  // The parts, in the order of the assigned flags.
  enum TPart : uint8_t { cpAlignment, cpProtection, cpNumber, cpFill, cpFont, cpBorder, cpCount };
  bool Assigned(TPart APart) const { return FAssigneds[APart]; }
  void SetAssigned(TPart APart, bool AValue) { FAssigneds[APart] = AValue; }
  TXwDataStyleSheet& Styles() const { return *FStyles; }
  TXwManager& Manager() const { return *FManager; }
  // The result of the command on ABase for a cell at the position ASides.
  TXwXF* MakeXF(TXwXF* ABase, TCmdBorderSides ASides);

private:
  void ApplyRect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // Gives the cell at (ACol, ARow) (or a new blank when FAddBlank) AXF.
  void Give(int32_t ACol, int32_t ARow, TXwXF* AXF);
  // Rebuilds the font runs of a formatted string cell with the command font.
  void RebuildFontRuns(int32_t ACol, int32_t ARow);
  void SetRowHeights(int32_t ARow1, int32_t ARow2);
  TXwXF* XFOf(int32_t AIndex) const;
  // The sides whose state is set: the position of a whole row.
  TCmdBorderSides TrueSides() const;
  // The diagonal sides of ASides on the editor's border, over ABase's: each
  // set side adds or takes away its direction, a side laid gives its line;
  // a direction without a line, or a line without a direction, goes.
  void LayDiagonals(const TXwBorder& ABase, TCmdBorderSides ASides);

  TXwManager* FManager;
  TXwDataStyleSheet* FStyles;
  TXwDataWorksheet* FSheet = nullptr;
  TXLSCellMMU* FCells = nullptr;
  TCellAreas* FAreas = nullptr; // the sheet's selected areas
  TXLSCmdFormatMode FMode = TXLSCmdFormatMode::xcfmMerge;
  bool FSetRowHeight = false;
  // The size of the largest font produced since Clear (0: none); a size
  // rather than the font, which may be freed before it is used.
  double FMaxFontSize = 0;
  std::unique_ptr<TXLSCmdFormatAlignment> FAlignment;
  std::unique_ptr<TXLSCmdFormatNumber> FNumFmt;
  std::unique_ptr<TXLSCmdFormatFont> FFont;
  std::unique_ptr<TXLSCmdFormatFill> FFill;
  std::unique_ptr<TXLSCmdFormatBorder> FBorder;
  std::unique_ptr<TXLSCmdFormatProtection> FProtect;
  std::unique_ptr<TXLSDefaultFormats> FDefaults;
  std::array<bool, cpCount> FAssigneds{};
  bool FAddBlank = false;
};

} // namespace tallyra
