#pragma once
// The component's formula layer, in its least form: what defined names and
// hyperlinks need. It turns a reference text ("Sheet1!$B$3",
// "'It''s here'!A1:C5", "=Data!$A:$A") into formula tokens, tells of a token
// array whether it is one cell, one area or something else (filling the
// area), writes such tokens back as text, and moves the sheet numbers inside
// them when sheets are inserted or deleted. General formulas (operators,
// functions, constants) are not compiled here: encoding them fails.
//
// Two token forms are read:
//  - Excel 97 tokens as the file reader keeps them: 0xFF, then [MS-XLS]
//    2.5.198 Ptg tokens whose 3-D references name an EXTERNSHEET entry (the
//    BIFF object's external names resolve it to a sheet of this workbook);
//  - the component's own form, written by EncodeFormula: the byte
//    PTGS_COMPONENT_FORM, then one token, 0x3A (cell: sheet u16, row u32,
//    column u16) or 0x3B (area: sheet u16, first and last row u32, first and
//    last column u16), little-endian. Row bit 31 and column bit 15 flag an
//    absolute coordinate, as the model's name areas do; sheet 0xFFFF is a
//    deleted sheet. A reference list ("Sheet1!$A:$B,Sheet1!$1:$3", the form
//    of print titles) is its references in order, each after the first
//    followed by the union token 0x10. The Excel 97 writer writes names of
//    this form as 3-D references on its EXTERNSHEET table.

#include "workbook/DataWorkbook.h"
#include "workbook/XLSTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

class TXwManager;

inline constexpr uint8_t PTGS_EXCEL97_FORM = 0xFF;
inline constexpr uint8_t PTGS_COMPONENT_FORM = 0x01;
inline constexpr uint16_t PTGS_DELETED_SHEET = 0xFFFF;
inline constexpr int32_t PTGS_ABS_COL = 0x8000;
inline constexpr uint32_t PTGS_ABS_ROW = 0x80000000u;
// [MS-XLS] 2.5.198.106 PtgUnion.
inline constexpr uint8_t PTGS_UNION = 0x10;

// A reference text taken apart: the sheet as written (unquoted; empty when
// the text names none), the corners and which of them carry "$".
struct TXLSRefText {
  std::u16string SheetName;
  bool HasSheet = false;
  bool IsArea = false;
  int32_t Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
  bool AbsCol1 = false, AbsRow1 = false, AbsCol2 = false, AbsRow2 = false;
};

// A cell ("B3", "$B$3"), an area ("A1:C5"), whole columns ("$A:$B") or whole
// rows ("2:4"), optionally after "=" and a sheet name with "!" ('quoted' with
// doubled quotes inside when needed). Letters in any case. False for any
// other text.
bool ParseRefText(std::u16string_view AText, TXLSRefText& ARef);

// The cell or area reference with "$" before each absolute coordinate; rows
// and columns carry their absolute flags in bit 31 and bit 15. An area of one
// cell (flags included) is written as that cell.
std::u16string FlaggedRefText(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, bool AIsArea);

class TXLSFormulaHandler {
public:
  // The data container is given once it exists (it is made after the
  // handler, and its name list is made with the handler already in place).
  TXLSFormulaHandler() = default;
  TXLSFormulaHandler(const TXLSFormulaHandler&) = delete;
  TXLSFormulaHandler& operator=(const TXLSFormulaHandler&) = delete;

  void SetManager(TXwManager* AManager) { FManager = AManager; }
  TXwManager* Manager() const { return FManager; }

  // Tokens of a reference text in the component form; their size, 0 (and no
  // tokens) when the text is no reference or names an unknown sheet. A text
  // without a sheet refers to sheet ASheetIndex; with ASheetIndex -1 it fails.
  // References joined by commas make a reference list. When it fails,
  // AErrorNo (when given) gets the numbered error that says why: a text that
  // is no reference (a formula: only references are compiled), a sheet that
  // is unknown or not given, a cell past an Excel 97 sheet's last row or
  // column.
  int32_t EncodeFormula(std::u16string_view AFormula, int32_t ASheetIndex, std::vector<uint8_t>& APtgs,
                        int32_t* AErrorNo = nullptr) const;

  // One cell (xsntRef), one area (xsntArea), a reference to a deleted sheet
  // (xsntError), or anything else (xsntNone). AArea gets the sheet index
  // and the corners with their absolute flags for the first three.
  TXwSimpleNameType Analyze(std::span<const uint8_t> APtgs, TXLS3dCellArea& AArea) const;

  // The references of a reference list (one cell or area, or several joined
  // by unions; in Excel 97 tokens also inside a PtgMemFunc), in order, each
  // with its sheet and its corners with their absolute flags. False for
  // anything else, and for a reference to a deleted or unknown sheet.
  bool AnalyzeAreas(std::span<const uint8_t> APtgs, std::vector<TXLS3dCellArea>& AAreas) const;

  // The text of a cell or area token array ("Sheet1!$B$3"), or of a
  // reference list ("Sheet1!$A:$B,Sheet1!$1:$3" as its areas); empty for
  // tokens this layer cannot write as text.
  std::u16string DecodeFormula(std::span<const uint8_t> APtgs) const;

  // Sheet references at or after ASheetIndex move by ACount (sheets
  // inserted, ACount > 0); for ACount < 0 (sheets deleted from ASheetIndex)
  // references to a deleted sheet become PTGS_DELETED_SHEET and those after
  // them move back. Excel 97 tokens are left alone: they name EXTERNSHEET
  // entries, which the BIFF object renumbers itself.
  void AdjustSheetIndex(std::vector<uint8_t>& APtgs, int32_t ASheetIndex, int32_t ACount) const;

  // The worksheet index of a sheet name (any case), -1 when none.
  int32_t SheetIndex(std::u16string_view AName) const;
  // The sheet's name as a reference needs it (quoted when needed); "#REF" for
  // a sheet that does not exist.
  std::u16string QuotedSheetName(int32_t ASheetIndex) const;

private:
  // One reference token of a list.
  struct TRefToken {
    TXLS3dCellArea Area;
    bool IsArea = false;
  };
  // The references of a reference list; false when the tokens are no list
  // or a reference does not resolve to a sheet of this workbook.
  bool RefTokens(std::span<const uint8_t> APtgs, std::vector<TRefToken>& ATokens) const;
  // The sheet of an Excel 97 3-D reference's EXTERNSHEET entry: the sheet,
  // -1 for a deleted sheet, -2 when it is no single sheet of this workbook.
  int32_t Excel97Sheet(int32_t AIxti) const;

  TXwManager* FManager = nullptr;
};

} // namespace tallyra
