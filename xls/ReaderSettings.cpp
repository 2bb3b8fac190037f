// Which settings record goes to which handler: the handlers themselves stand
// in one file per record family (see ReaderSettingsRecords.h).

#include "xls/ReaderSettingsRecords.h"

#include "workbook/DataWorkbook.h"
#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"

#include <cstdarg>
#include <cstdio>

namespace tallyra {

namespace settings {

void Fail(const char* AFormat, ...) {
  char buf[256];
  va_list args;
  va_start(args, AFormat);
  std::vsnprintf(buf, sizeof buf, AFormat, args);
  va_end(args);
  throw Exception(std::string(buf));
}

namespace {

bool ReadSheetRecord(TReaderSettingsContext& ACtx, uint16_t ARecId, TXwDataWorksheet& ASheet,
                     std::span<const uint8_t> ABody) {
  switch (ARecId) {
  case BIFFID_COLINFO:
    ReadCOLINFO(ACtx, ASheet, ABody);
    return true;
  case BIFFID_WSBOOL:
    ReadWSBOOL(ASheet, ABody);
    return true;
  case BIFFID_HEADER:
    ReadHeaderFooter(ACtx, ASheet.HeaderFooter().OddHeader, ABody);
    return true;
  case BIFFID_FOOTER:
    ReadHeaderFooter(ACtx, ASheet.HeaderFooter().OddFooter, ABody);
    return true;
  case BIFFID_SETUP:
    ReadSETUP(ASheet, ABody);
    return true;
  case BIFFID_MERGEDCELLS:
    ReadMERGEDCELLS(ACtx, ASheet, ABody);
    return true;
  case BIFFID_HORIZONTALPAGEBREAKS:
    ReadPageBreaks(ACtx, ASheet.RowBreaks(), ABody);
    return true;
  case BIFFID_VERTICALPAGEBREAKS:
    ReadPageBreaks(ACtx, ASheet.ColBreaks(), ABody);
    return true;
  case BIFFID_HLINK:
    ReadHLINK(ACtx, ASheet, ABody);
    return true;
  default:
    return ReadSheetFormatValue(ARecId, ASheet, ABody) || ReadProtectionValue(ARecId, ASheet, ABody) ||
           ReadPrintValue(ARecId, ASheet, ABody);
  }
}

bool IsSheetRecord(uint16_t ARecId) {
  switch (ARecId) {
  case BIFFID_COLINFO:
  case BIFFID_WSBOOL:
  case BIFFID_HEADER:
  case BIFFID_FOOTER:
  case BIFFID_SETUP:
  case BIFFID_MERGEDCELLS:
  case BIFFID_HORIZONTALPAGEBREAKS:
  case BIFFID_VERTICALPAGEBREAKS:
  case BIFFID_HLINK:
  case BIFFID_DEFCOLWIDTH:
  case BIFFID_DEFAULTROWHEIGHT:
  case BIFFID_LEFTMARGIN:
  case BIFFID_RIGHTMARGIN:
  case BIFFID_TOPMARGIN:
  case BIFFID_BOTTOMMARGIN:
  case BIFFID_PRINTHEADERS:
  case BIFFID_PRINTGRIDLINES:
  case BIFFID_GRIDSET:
  case BIFFID_HCENTER:
  case BIFFID_VCENTER:
    return true;
  default:
    return false;
  }
}

} // namespace

} // namespace settings

TSettingsRead ReadSettingsRecord(TReaderSettingsContext& ACtx, uint16_t ARecId, TBytes& ABody) {
  using namespace settings;
  const std::span<const uint8_t> body(ABody);
  switch (ARecId) {
  // Formatting tables (globals).
  case BIFFID_FONT:
    ReadFONT(ACtx, body);
    break;
  case BIFFID_FONT_2:
    // Excel 3 and 4 files have their own FONT layout, flat or not.
    if (ACtx.FlatBIFF4 || ACtx.Version <= TExcelVersion::xvExcel40)
      ReadFONT4(ACtx, body);
    else
      ReadFONT(ACtx, body);
    break;
  case BIFFID_FORMAT:
    ReadFORMAT(ACtx, body);
    break;
  case BIFFID_XF:
    ReadXF(ACtx, body);
    break;
  case BIFFID_XF_3:
  case BIFFID_XF_4:
    ReadXF34(ACtx, body);
    break;
  case BIFFID_STYLE:
    ReadSTYLE(ACtx, body);
    break;
  case BIFFID_PALETTE:
    ReadPALETTE(ACtx, ABody);
    break;
  case BIFFID_CODEPAGE:
    ACtx.CodePage = GetWord(body, 0);
    break;
  // Workbook settings (globals).
  case BIFFID_BOUNDSHEET:
    ReadBOUNDSHEET(ACtx, body);
    break;
  case BIFFID_FILEPASS:
    ReadFILEPASS(ACtx, body);
  case BIFFID_FILESHARING:
    ACtx.FileSharing.assign(body.begin(), body.end());
    break;
  case BIFFID_WINDOW1:
    // Book view 0 is the first window; a later one (Excel writes one per
    // window opened on the workbook, hidden ones too) would take its place.
    if (ACtx.Windows1Read++ > 0) return TSettingsRead::srDrop;
    ReadWINDOW1(ACtx, body);
    break;
  case BIFFID_WRITEACCESS:
    ReadWRITEACCESS(ACtx, ABody);
    break;
  case BIFFID_CALCMODE:
    ReadCALCMODE(ACtx, body);
    break;
  case BIFFID_BOOKBOOL:
    ReadBOOKBOOL(ACtx, body);
    break;
  // Sheet settings.
  case BIFFID_WINDOW2:
    if (ACtx.Sheet) CountSheetWindow(ACtx);
    if (InLaterWindow(ACtx)) return TSettingsRead::srDrop;
    ReadWINDOW2(ACtx, ACtx.Sheet, ABody);
    break;
  case BIFFID_PANE:
  case BIFFID_SELECTION:
    if (InLaterWindow(ACtx)) return TSettingsRead::srDrop;
    if (!ACtx.Sheet) break; // a sheet record without a sheet has nothing to fill
    if (ARecId == BIFFID_PANE)
      ReadPANE(*ACtx.Sheet, body);
    else
      ReadSELECTION(*ACtx.Sheet, body);
    break;
  case BIFFID_SCL:
  case BIFFID_PLV:
    // The zoom and page layout view of a window: kept as they are (the
    // writer writes the SCL anew when the zoom changed).
    if (InLaterWindow(ACtx)) return TSettingsRead::srDrop;
    if (ARecId == BIFFID_SCL && ACtx.Sheet) ReadSCL(*ACtx.Sheet, body);
    return TSettingsRead::srKeep;
  case BIFFID_FEATHDR:
    return ACtx.Sheet && ReadFEATHDR(ACtx, *ACtx.Sheet, body) ? TSettingsRead::srRead : TSettingsRead::srKeep;
  case BIFFID_NOTE:
    ReadNOTE(ACtx, body);
    break;
  case BIFFID_SHEETEXT:
    ReadSHEETEXT(ACtx, body);
    break;
  case BIFFID_UNCALCED:
    // [MS-XLS] 2.4.331 UNCALCED: the sheet's formulas were not calculated
    // before the file was saved. The record stays where it stands; the
    // writer keeps it while the workbook is still marked so.
    WorkbookOf(ACtx).CalcPr().CalcCompleted = false;
    break;
  default:
    if (ACtx.Sheet && ReadSheetRecord(ACtx, ARecId, *ACtx.Sheet, body)) break;
    if (!ACtx.Sheet && ARecId == BIFFID_PASSWORD) {
      WorkbookOf(ACtx).WorkbookProtection().WorkbookPassword = GetWord(body, 0);
      break;
    }
    // PROTECT in the globals protects the workbook's structure.
    if (!ACtx.Sheet && ARecId == BIFFID_PROTECT) {
      WorkbookOf(ACtx).WorkbookProtection().LockStructure = WordIsOne(body);
      break;
    }
    // The calculation records stand in every worksheet substream of a BIFF8
    // file; they set the workbook's calculation properties wherever they are.
    if (ReadWorkbookValue(ACtx, ARecId, body)) break;
    // A sheet record met outside a worksheet has no sheet to fill.
    if (!ACtx.Sheet && IsSheetRecord(ARecId)) break;
    return TSettingsRead::srNotSettings;
  }
  return TSettingsRead::srRead;
}

} // namespace tallyra
