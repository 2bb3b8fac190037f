#pragma once
// Value types every workbook layer shares: sheet limits, the file-format
// version, cell kinds, cell error values and the enumerations of names, links,
// visibility and paper sizes.

#include <cstdint>
#include <string>
#include <string_view>

namespace tallyra {

// Zero-based cell positions: columns 0..16383 (A..XFD), rows 0..1048575.
constexpr int32_t XLS_MAXCOLS = 16384;
constexpr int32_t XLS_MAXROWS = 1048576;
constexpr int32_t XLS_MAXCOL = XLS_MAXCOLS - 1;
constexpr int32_t XLS_MAXROW = XLS_MAXROWS - 1;

// In this order: a version older than Excel 2007 is below xvExcel2007.
enum class TExcelVersion : uint8_t {
  xvNone,
  xvExcelUnknown,
  xvExcel21,
  xvExcel30,
  xvExcel40,
  xvExcel50,
  xvExcel97,
  xvExcel2007
};

// The kind of a stored cell as the cell store reports it.
enum class TXLSCellType : uint8_t {
  xctNone,
  xctBlank,
  xctBoolean,
  xctError,
  xctString,
  xctFloat,
  xctFloatFormula,
  xctStringFormula,
  xctBooleanFormula,
  xctErrorFormula
};

enum class TXwCellError : uint8_t {
  errUnknown,
  errNull,
  errDiv0,
  errValue,
  errRef,
  errName,
  errNum,
  errNA,
  errGettingData
};

// Exact, case-sensitive: "#n/a" is errUnknown.
TXwCellError ErrorTextToCellError(std::u16string_view AText);
// "_ERROR_ERROR_" for errUnknown and for values outside the enumeration.
std::u16string CellErrorToErrorText(TXwCellError AValue);

enum class TXLSHyperlinkType : uint8_t { xhltUnknown, xhltURL, xhltFile, xhltUNC, xhltWorkbook };

enum class TXwVisibility : uint8_t { x12vVisible, x12vHidden, x12vVeryHidden };

// The built-in defined names in the order of their BIFF8 codes 0 to 7.
enum class TXwBuiltInName : uint8_t {
  bnConsolidateArea,
  bnExtract,
  bnDatabase,
  bnCriteria,
  bnPrintArea,
  bnPrintTitles,
  bnSheetTitle,
  bnFilterDatabase,
  bnNone
};

enum class TXwSimpleNameType : uint8_t { xsntNone, xsntRef, xsntArea, xsntError };

// [MS-XLS] 2.4.257 SETUP paper-size codes; the value is the code, 0 is none.
enum class TXwPaperSize : uint8_t {
  psNone,
  psLetter,
  psLetterSmall,
  psTabloid,
  psLedger,
  psLegal,
  psStatement,
  psExecutive,
  psA3,
  psA4,
  psA4Small,
  psA5,
  psB4,
  psB5,
  psFolio,
  psQuarto,
  ps10X14,
  ps11X17,
  psNote,
  psEnv9,
  psEnv10,
  psEnv11,
  psEnv12,
  psEnv14,
  psCSheet,
  psDSheet,
  psESheet,
  psEnvDL,
  psEnvC5,
  psEnvC3,
  psEnvC4,
  psEnvC6,
  psEnvC65,
  psEnvB4,
  psEnvB5,
  psEnvB6,
  psEnvItaly,
  psEnvMonarch,
  psEnvPersonal,
  psFanfoldUS,
  psFanfoldStdGerman,
  psFanfoldLglGerman,
  psISO_B4,
  psJapanesePostcard,
  ps9X11,
  ps10X11,
  ps15X11,
  psEnvInvite,
  psReserved48,
  psReserved49,
  psLetterExtra,
  psLegalExtra,
  psTabloidExtra,
  psA4Extra,
  psLetterTransverse,
  psA4Transverse,
  psLetterExtraTransverse,
  psAPlus,
  psBPlus,
  psLetterPlus,
  psA4Plus,
  psA5Transverse,
  psB5transverse,
  psA3Extra,
  psA5Extra,
  psB5Extra,
  psA2,
  psA3Transverse,
  psA3ExtraTransverse
};
static_assert(static_cast<int>(TXwPaperSize::psA3ExtraTransverse) == 68);

// A BIFF8 formula token id in its reference-class form: class R, V and A
// tokens (0x20-0x7F) all map to 0x20-0x3F, so tokens compare whatever their
// class; ids below 0x20 and from 0x80 on are unchanged.
constexpr uint8_t PtgToRefClass(uint8_t AId) {
  if (AId >= 0x80) return AId;
  if (AId & 0x40) AId |= 0x20;
  return AId & 0x3F;
}

} // namespace tallyra
