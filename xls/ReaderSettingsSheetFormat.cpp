// The format of a sheet as a whole: its columns (COLINFO), default sizes
// (DEFCOLWIDTH, DEFAULTROWHEIGHT), sheet options (WSBOOL) and tab colour
// (SHEETEXT).

#include "xls/ReaderSettingsRecords.h"

#include "workbook/StyleSheet.h"
#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"

#include <algorithm>

namespace tallyra::settings {

namespace {

TBoundsheetEntry* CurrentBoundsheet(TReaderSettingsContext& ACtx) {
  const int32_t i = ACtx.BoundsheetIndex;
  return i >= 0 && i < static_cast<int32_t>(ACtx.Boundsheets.size())
             ? &ACtx.Boundsheets[static_cast<size_t>(i)]
             : nullptr;
}

} // namespace

// [MS-XLS] COLINFO: the format, width and flags of a run of columns.
void ReadCOLINFO(TReaderSettingsContext& ACtx, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  const uint16_t first = GetWord(ABody, 0), last = GetWord(ABody, 2);
  const uint16_t width = GetWord(ABody, 4), ixfe = GetWord(ABody, 6), options = GetWord(ABody, 8);
  if (first > last || first >= BIFF8_MAXCOLS)
    Fail("COLINFO of columns %u to %u", unsigned(first), unsigned(last));
  TXwDataStyleSheet& styles = StyleSheetOf(ACtx);
  TXwXF* xf = FileXF(styles, ixfe);
  styles.XFEditor().UseStyle(xf);
  TXwColumn& col = *ASheet.Columns().Add(xf);
  col.Min = first;
  // Some writers end the last run at column 256, one past the sheet.
  col.Max = std::min<int32_t>(last, BIFF8_MAXCOLS - 1);
  // [MS-XLS] coldx is in 1/256 of a character, as the column interface's
  // widths are: a width read, set through it and written back stays the same.
  col.Width = width / 256.0;
  col.OutlineLevel = (options >> 8) & 0x07;
  TXwColumnOptions flags;
  if (options & 0x0001) flags.include(TXwColumnOption::xcoHidden);
  if (options & 0x0002) flags.include(TXwColumnOption::xcoCustomWidth);
  if (options & 0x1000) flags.include(TXwColumnOption::xcoCollapsed); // fCollapsed, bit 12
  col.Options = flags;
}

// [MS-XLS] WSBOOL. Bits 10 and 11 show the outline symbols of rows and of
// columns; the model keeps one flag for both. The writer keeps the bits the
// model does not hold from the record read.
void ReadWSBOOL(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  const uint8_t low = Byte(ABody, 0), high = Byte(ABody, 1);
  TXwSheetPr& pr = ASheet.SheetPr();
  pr.PageSetupPr.AutoPageBreaks = low & 0x01;
  pr.PageSetupPr.FitToPage = high & 0x01;
  pr.OutlinePr.ApplyStyles = low & 0x20;
  pr.OutlinePr.SummaryBelow = low & 0x40;
  pr.OutlinePr.SummaryRight = low & 0x80;
  pr.OutlinePr.ShowOutlineSymbols = high & 0x0C;
}

// [MS-XLS] SHEETEXT: the colour of the sheet's tab (icvPlain).
void ReadSHEETEXT(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  const uint32_t icv = GetLongWord(ABody, 16) & 0x7F;
  if (TBoundsheetEntry* entry = CurrentBoundsheet(ACtx)) entry->TabColor = static_cast<uint8_t>(icv);
  if (ACtx.Sheet)
    ACtx.Sheet->SheetPr().TabColor = MakeIndexedColor(
        static_cast<int32_t>(icv), ACtx.StyleSheet ? ACtx.StyleSheet->Palette() : TXwPalette());
}

// The sheet records that set one value of the sheet's format.
bool ReadSheetFormatValue(uint16_t ARecId, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  switch (ARecId) {
  case BIFFID_DEFCOLWIDTH:
    ASheet.SheetFormatPr().DefaultColWidth = GetWord(ABody, 0);
    return true;
  case BIFFID_DEFAULTROWHEIGHT:
    ASheet.SheetFormatPr().DefaultRowHeight = GetWord(ABody, 2);
    return true;
  default:
    return false;
  }
}

} // namespace tallyra::settings
