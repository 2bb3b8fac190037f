#pragma once
// Format access to one cell. TXLSFormattedObj shows one cell format (TXwXF)
// of the style sheet; each setter edits a copy through the XF editor, takes
// the shared format that results and hands it to its target (ApplyXF).
// TXLSCell is the worksheet's one cell accessor: every look-up re-aims it, so
// what one look-up returned is valid only until the next. TXLSFormattedCell
// is a read-only view of a format.
//
// Only the format properties the worksheet's value functions use are here
// (the number format, the font colour and underline of a hyperlink cell);
// the others come with the formatting interface.

#include "workbook/CellStore.h"
#include "workbook/StyleSheet.h"

#include <cstdint>
#include <string>

namespace tallyra {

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

  // The font colour in the Windows form 0x00BBGGRR; the setter takes the
  // RGB form 0x00RRGGBB, as the editor's RGB colour setters do.
  uint32_t FontColor() const;
  void SetFontColor(uint32_t AValue);
  TXwUnderline FontUnderline() const;
  void SetFontUnderline(TXwUnderline AValue);
  std::u16string NumberFormat() const;
  void SetNumberFormat(const std::u16string& AValue);

protected:
  // Writes FXF into the target (cell, row or column).
  virtual void ApplyXF() = 0;
  // The edit pattern: BeginEdit with FXF, AChange on the editor, FXF := the
  // editor's result, ApplyXF.
  template <class F> void Edit(F AChange);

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

// A read-only view of one format.
class TXLSFormattedCell {
public:
  void SetXF(TXwXF* AXF) { FXF = AXF; }
  TXwXF* XF() const { return FXF; }
  std::u16string NumberFormat() const;
  // The whole colour record of the font.
  TXwColor FontColor() const;
  TXwUnderline FontUnderline() const;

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
