#pragma once
// Format access to one cell. TXLSFormattedObj shows one cell format (TXwXF)
// of the style sheet; each setter edits a copy through the XF editor, takes
// the shared format that results and hands it to its target (ApplyXF).
// TXLSCell is the worksheet's one cell accessor: every look-up re-aims it, so
// what one look-up returned is valid only until the next. TXLSFormattedCell
// is a read-only view of a format.
//
// Colours: the RGB getters give the Windows form 0x00BBGGRR; the RGB setters
// take the RGB form 0x00RRGGBB, as the editor's RGB colour setters do. Index
// colour getters give 0 (xc0) for a colour that is not indexed.

#include "workbook/CellStore.h"
#include "workbook/StyleSheet.h"
#include "workbook/XFEditor.h"

#include <cstdint>
#include <string>

namespace tallyra {

// A text rotation as a cell format holds it, the way the file stores it: 0
// to 90 degrees counter-clockwise as they are, 91 to 180 for 1 to 90 degrees
// clockwise, 255 for text stacked letter under letter. A clockwise angle may
// also be given as -1 to -90: it becomes 91 to 180. Any other value has no
// place in an Excel 97 file and raises Exception saying so.
int32_t CellRotation(int32_t AValue);
// An indent a cell format holds: 0 to 15 steps ([MS-XLS] 2.4.353 XF cIndent
// has four bits); any other value raises Exception saying so.
int32_t CellIndent(int32_t AValue);
// A font size FONT holds: its height in twips, 16 bits of them, 0 to 65535
// (0 to 3276.75 points; other writers save fonts past Excel's 409 points). A
// size outside that, NaN or an infinity raises "FontSize must be from 0 to
// 3276.75"; one between two twentieths of a point (13.33) raises "FontSize
// 13.33 can not be saved: ...". A size read from a file (267 twips as 13.35)
// passes.
inline constexpr int32_t XLS_MIN_FONT_HEIGHT = 0;
inline constexpr int32_t XLS_MAX_FONT_HEIGHT = 0xFFFF;
inline constexpr double XLS_MIN_FONT_SIZE = XLS_MIN_FONT_HEIGHT / 20.0;
inline constexpr double XLS_MAX_FONT_SIZE = XLS_MAX_FONT_HEIGHT / 20.0;
double FontSizeSetting(double AValue);
// The same in twentieths of a point ("FontSize20 must be from 0 to 65535").
int32_t FontSize20Setting(int32_t AValue);
// A byte of FONT (the family, the charset): 0 to 255, else "<ASetting>
// must be from 0 to 255".
int32_t FontByteSetting(const char* ASetting, int32_t AValue);

class TXLSFormattedObj {
public:
  explicit TXLSFormattedObj(TXwDataStyleSheet& AStyles) : FStyles(AStyles) {}
  virtual ~TXLSFormattedObj() = default;
  TXLSFormattedObj(const TXLSFormattedObj&) = delete;
  TXLSFormattedObj& operator=(const TXLSFormattedObj&) = delete;

  // The format shown; none only for a cell accessor that found no cell.
  TXwXF* XF() const { return FXF; }
  // The format is not the default format (index 0).
  bool IsFormatted() const;
  // The target gets format 0 (nothing happens when it has it already).
  void SetDefaultFormat();

  // Nothing is copied into a platform font.
  void CopyToTFont(void*) const {}

  // --- Borders, by line (left, top, right, bottom, diagonal) ------------------
  // A diagonal style given to a format without diagonal directions draws the
  // line from the top left to the bottom right (TXwXFEditor::SetBorderDiagStyle).
  TXwIndexColor BorderColor(TXwBorderLine ALine) const;
  void SetBorderColor(TXwBorderLine ALine, TXwIndexColor AValue);
  uint32_t BorderColorRGB(TXwBorderLine ALine) const;
  void SetBorderColorRGB(TXwBorderLine ALine, uint32_t AValue);
  TXwCellBorderStyle BorderStyle(TXwBorderLine ALine) const;
  void SetBorderStyle(TXwBorderLine ALine, TXwCellBorderStyle AValue);
#define TALLYRA_BORDER_SIDE(Side, Line)                                                                      \
  TXwIndexColor Border##Side##Color() const { return BorderColor(TXwBorderLine::Line); }                     \
  void SetBorder##Side##Color(TXwIndexColor AValue) { SetBorderColor(TXwBorderLine::Line, AValue); }         \
  uint32_t Border##Side##ColorRGB() const { return BorderColorRGB(TXwBorderLine::Line); }                    \
  void SetBorder##Side##ColorRGB(uint32_t AValue) { SetBorderColorRGB(TXwBorderLine::Line, AValue); }        \
  TXwCellBorderStyle Border##Side##Style() const { return BorderStyle(TXwBorderLine::Line); }                \
  void SetBorder##Side##Style(TXwCellBorderStyle AValue) { SetBorderStyle(TXwBorderLine::Line, AValue); }
  TALLYRA_BORDER_SIDE(Left, xblLeft)
  TALLYRA_BORDER_SIDE(Top, xblTop)
  TALLYRA_BORDER_SIDE(Right, xblRight)
  TALLYRA_BORDER_SIDE(Bottom, xblBottom)
  TALLYRA_BORDER_SIDE(Diag, xblDiagonal)
#undef TALLYRA_BORDER_SIDE

  // --- Fill (foreground is the pattern's colour, background behind it) --------
  TXwIndexColor FillPatternForeColor() const;
  void SetFillPatternForeColor(TXwIndexColor AValue);
  uint32_t FillPatternForeColorRGB() const;
  void SetFillPatternForeColorRGB(uint32_t AValue);
  TXwIndexColor FillPatternBackColor() const;
  void SetFillPatternBackColor(TXwIndexColor AValue);
  uint32_t FillPatternBackColorRGB() const;
  void SetFillPatternBackColorRGB(uint32_t AValue);
  uint32_t CellColorRGB() const { return FillPatternForeColorRGB(); }
  void SetCellColorRGB(uint32_t AValue) { SetFillPatternForeColorRGB(AValue); }
  TXwFillPattern FillPatternPattern() const;
  void SetFillPatternPattern(TXwFillPattern AValue);

  // --- Font ----------------------------------------------------------------------
  std::u16string FontName() const;
  void SetFontName(const std::u16string& AValue);
  uint8_t FontCharset() const;
  void SetFontCharset(uint8_t AValue);
  int32_t FontFamily() const;
  // 0 to 255 (FontByteSetting); any other family is refused.
  void SetFontFamily(int32_t AValue);
  uint32_t FontColor() const;
  void SetFontColor(uint32_t AValue);
  TXwColor FontColorXw() const;
  // The whole colour record (indexed, theme and automatic colours too),
  // through the editor as every other setter: only this target's format
  // changes.
  void SetFontColorXw(const TXwColor& AValue);
  double FontSize() const;
  // A size FontSizeSetting takes; any other is refused and nothing changes.
  void SetFontSize(double AValue);
  // Twentieths of a point (FontSize20Setting).
  int32_t FontSize20() const;
  void SetFontSize20(int32_t AValue);
  TXwFontStyles FontStyle() const;
  void SetFontStyle(TXwFontStyles AValue);
  TXwSubSuperscript FontSubSuperScript() const;
  void SetFontSubSuperScript(TXwSubSuperscript AValue);
  TXwUnderline FontUnderline() const;
  void SetFontUnderline(TXwUnderline AValue);

  // --- Alignment ----------------------------------------------------------------
  TXwHorizAlignment HorizAlignment() const;
  void SetHorizAlignment(TXwHorizAlignment AValue);
  TXwVertAlignment VertAlignment() const;
  void SetVertAlignment(TXwVertAlignment AValue);
  int32_t Indent() const;
  // 0 to 15 (CellIndent); any other indent is refused and nothing changes.
  void SetIndent(int32_t AValue);
  // As the file keeps it: 91 to 180 for a clockwise angle.
  int32_t Rotation() const;
  // An angle CellRotation takes (-90 to 180, 255 for stacked text); any
  // other is refused and nothing changes.
  void SetRotation(int32_t AValue);
  bool WrapText() const;
  void SetWrapText(bool AValue) { SetAlignOption(TXwAlignmentOption::foWrapText, AValue); }
  bool ShrinkToFit() const;
  void SetShrinkToFit(bool AValue) { SetAlignOption(TXwAlignmentOption::foShrinkToFit, AValue); }

  // --- Number format and protection ---------------------------------------------
  std::u16string NumberFormat() const;
  void SetNumberFormat(const std::u16string& AValue);
  TXwCellProtections Protection() const;
  // Both flags in one edit.
  void SetProtection(TXwCellProtections AValue);

protected:
  // Writes FXF into the target (cell, row or column).
  virtual void ApplyXF() = 0;
  // The edit pattern: BeginEdit with FXF, AChange on the editor, FXF := the
  // editor's result, ApplyXF.
  template <class F> void Edit(F AChange);
  void SetAlignOption(TXwAlignmentOption AOption, bool AValue);

  TXwDataStyleSheet& FStyles;
  TXwXF* FXF = nullptr;
};

class TXLSCell : public TXLSFormattedObj {
public:
  TXLSCell(TXwDataStyleSheet& AStyles, TXLSCellMMU& ACells) : TXLSFormattedObj(AStyles), FCells(ACells) {}

  // Aims the accessor at the cell: itself when a cell is stored there, none
  // when not.
  TXLSCell* GetItems(int32_t ACol, int32_t ARow);
  TXLSCellMMU& Cells() const { return FCells; }
  int32_t Col() const { return FCol; }
  int32_t Row() const { return FRow; }

protected:
  // The cell store gives the found cell the format (and moves the use).
  void ApplyXF() override;

private:
  TXLSCellMMU& FCells;
  int32_t FCol = -1;
  int32_t FRow = -1;
  TXLSCellItem FRef;
};

// A read-only view of one format; colours come as whole colour records.
class TXLSFormattedCell {
public:
  void SetXF(TXwXF* AXF) { FXF = AXF; }
  TXwXF* XF() const { return FXF; }
  TXwColor BorderColor(TXwBorderLine ALine) const;
  TXwCellBorderStyle BorderStyle(TXwBorderLine ALine) const;
  TXwColor BorderLeftColor() const { return BorderColor(TXwBorderLine::xblLeft); }
  TXwColor BorderTopColor() const { return BorderColor(TXwBorderLine::xblTop); }
  TXwColor BorderRightColor() const { return BorderColor(TXwBorderLine::xblRight); }
  TXwColor BorderBottomColor() const { return BorderColor(TXwBorderLine::xblBottom); }
  TXwColor BorderDiagColor() const { return BorderColor(TXwBorderLine::xblDiagonal); }
  TXwCellBorderStyle BorderLeftStyle() const { return BorderStyle(TXwBorderLine::xblLeft); }
  TXwCellBorderStyle BorderTopStyle() const { return BorderStyle(TXwBorderLine::xblTop); }
  TXwCellBorderStyle BorderRightStyle() const { return BorderStyle(TXwBorderLine::xblRight); }
  TXwCellBorderStyle BorderBottomStyle() const { return BorderStyle(TXwBorderLine::xblBottom); }
  TXwCellBorderStyle BorderDiagStyle() const { return BorderStyle(TXwBorderLine::xblDiagonal); }
  TXwColor FillPatternForeColor() const;
  TXwColor FillPatternBackColor() const;
  TXwFillPattern FillPatternPattern() const;
  std::u16string FontName() const;
  int32_t FontFamily() const;
  TXwColor FontColor() const;
  double FontSize() const;
  TXwFontStyles FontStyle() const;
  TXwSubSuperscript FontSubSuperScript() const;
  TXwUnderline FontUnderline() const;
  TXwHorizAlignment HorizAlignment() const;
  TXwVertAlignment VertAlignment() const;
  int32_t Indent() const;
  int32_t Rotation() const;
  bool WrapText() const;
  bool ShrinkToFit() const;
  std::u16string NumberFormat() const;
  TXwCellProtections Protection() const;

private:
  TXwXF* FXF = nullptr;
};

// A named format the program may make the default for new cells.
class TXLSDefaultFormat {
public:
  TXLSDefaultFormat(TXwXF* AXF, std::u16string AName) : FXF(AXF), FName(std::move(AName)) {}
  TXwXF* XF() const { return FXF; }
  const std::u16string& Name() const { return FName; }

private:
  TXwXF* FXF;
  std::u16string FName;
};

} // namespace tallyra
