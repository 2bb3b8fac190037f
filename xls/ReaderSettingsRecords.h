#pragma once
// Internal to the settings handlers of the BIFF reader (ReaderSettings.h):
// the helpers they share and the handler of each record family, one source
// file per family:
//   ReaderSettingsFormats.cpp     FONT, FORMAT, XF, STYLE, PALETTE (globals)
//   ReaderSettingsWorkbook.cpp    BOUNDSHEET, FILEPASS, WINDOW1, WRITEACCESS,
//                                 calculation and workbook flags (globals)
//   ReaderSettingsSheetFormat.cpp COLINFO, WSBOOL, SHEETEXT, default sizes
//   ReaderSettingsView.cpp        WINDOW2, SCL, PANE, SELECTION
//   ReaderSettingsPrint.cpp       SETUP, HEADER/FOOTER, page breaks, margins,
//                                 print options
//   ReaderSettingsProtection.cpp  FEATHDR, PROTECT, PASSWORD
//   ReaderSettingsCellAreas.cpp   MERGEDCELLS, HLINK, NOTE
//   ReaderSettings.cpp            which record goes to which handler
// Every handler raises Exception on a record too short for its fields or
// whose counts, lengths or indexes do not fit.

#include "workbook/Exception.h"
#include "xls/BIFFUtils.h"
#include "xls/ByteCursor.h"
#include "xls/ReaderSettings.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tallyra {

class TXwPageBreaks;

namespace settings {

// ---- Shared helpers --------------------------------------------------------

// Raises Exception with the printf-formatted message.
[[noreturn]] void Fail(const char* AFormat, ...) __attribute__((format(printf, 1, 2)));

inline void Warn(const TReaderSettingsContext& ACtx, const std::string& AWhat) {
  if (ACtx.Warn) ACtx.Warn(AWhat);
}

inline TXwDataStyleSheet& StyleSheetOf(const TReaderSettingsContext& ACtx) {
  if (!ACtx.StyleSheet) throw Exception("Formatting record read without a style sheet");
  return *ACtx.StyleSheet;
}

inline TXwDataWorkbook& WorkbookOf(const TReaderSettingsContext& ACtx) {
  if (!ACtx.Workbook) throw Exception("Workbook settings record read without workbook data");
  return *ACtx.Workbook;
}

inline bool IsBIFF8(const TReaderSettingsContext& ACtx) { return ACtx.Version >= TExcelVersion::xvExcel97; }

inline uint8_t Byte(std::span<const uint8_t> AData, size_t AAt) {
  CheckRange(AData, AAt, 1);
  return AData[AAt];
}

inline bool WordIsOne(std::span<const uint8_t> ABody) { return GetWord(ABody, 0) == 1; }

// An enumeration value from a file field; values the enumeration lacks give
// ADefault, so no out-of-range value ever enters the model.
template <class E> E EnumOr(uint32_t AValue, E ALast, E ADefault) {
  return AValue <= static_cast<uint32_t>(ALast) ? static_cast<E>(AValue) : ADefault;
}

// A count of fixed-size entries after a count field at AAt, checked against
// what the record holds.
inline size_t CountedEntries(std::span<const uint8_t> ABody, size_t AAt, size_t ACount, size_t AEntrySize) {
  CheckRange(ABody, AAt, ACount * AEntrySize);
  return ACount;
}

// ---- Formatting tables (ReaderSettingsFormats.cpp) -------------------------

void ReadFONT(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
void ReadFONT4(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
void ReadFORMAT(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
void ReadXF(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
void ReadXF34(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
void ReadSTYLE(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
void ReadPALETTE(TReaderSettingsContext& ACtx, TBytes& ABody);

// ---- Workbook settings (ReaderSettingsWorkbook.cpp) ------------------------

void ReadBOUNDSHEET(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
[[noreturn]] void ReadFILEPASS(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
void ReadWINDOW1(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
void ReadWRITEACCESS(TReaderSettingsContext& ACtx, TBytes& ABody);
void ReadCALCMODE(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
void ReadBOOKBOOL(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
// Records that set one flag or value of the workbook data; false for others.
bool ReadWorkbookValue(TReaderSettingsContext& ACtx, uint16_t ARecId, std::span<const uint8_t> ABody);

// ---- Sheet format (ReaderSettingsSheetFormat.cpp) --------------------------

void ReadCOLINFO(TReaderSettingsContext& ACtx, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);
void ReadWSBOOL(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);
void ReadSHEETEXT(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);
// DEFCOLWIDTH, DEFAULTROWHEIGHT; false for other records.
bool ReadSheetFormatValue(uint16_t ARecId, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);

// ---- Sheet view and selection (ReaderSettingsView.cpp) ---------------------

void ReadWINDOW2(TReaderSettingsContext& ACtx, TXwDataWorksheet* ASheet, TBytes& ABody);
// Counts a WINDOW2 of the current sheet.
void CountSheetWindow(TReaderSettingsContext& ACtx);
// True while the records read belong to a window of the current sheet after
// its first: a WINDOW2 after the first and the records after it.
bool InLaterWindow(const TReaderSettingsContext& ACtx);
void ReadPANE(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);
void ReadSCL(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);
void ReadSELECTION(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);

// ---- Print settings (ReaderSettingsPrint.cpp) ------------------------------

void ReadHeaderFooter(const TReaderSettingsContext& ACtx, std::u16string& AText,
                      std::span<const uint8_t> ABody);
void ReadSETUP(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);
void ReadPageBreaks(const TReaderSettingsContext& ACtx, TXwPageBreaks& ABreaks,
                    std::span<const uint8_t> ABody);
// The margins and print options; false for other records.
bool ReadPrintValue(uint16_t ARecId, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);
// The margins the sheet's substream gave no record for take the format's
// defaults.
void EndMargins(TXwDataWorksheet& ASheet);

// ---- Protection and features (ReaderSettingsProtection.cpp) ----------------

// True when the FEATHDR is the sheet protection's and was read; false when it
// is another feature's, which the loop keeps unchanged.
bool ReadFEATHDR(const TReaderSettingsContext& ACtx, TXwDataWorksheet& ASheet,
                 std::span<const uint8_t> ABody);
// PROTECT, PASSWORD, OBJPROTECT, SCENPROTECT of a sheet; false for other
// records.
bool ReadProtectionValue(uint16_t ARecId, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);

// ---- Merged cells, hyperlinks and notes (ReaderSettingsCellAreas.cpp) ------

void ReadMERGEDCELLS(TReaderSettingsContext& ACtx, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);
void ReadHLINK(TReaderSettingsContext& ACtx, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody);
void ReadNOTE(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody);

} // namespace settings
} // namespace tallyra
