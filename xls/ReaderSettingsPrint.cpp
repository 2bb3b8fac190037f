// The print settings of a sheet: page setup (SETUP), header and footer,
// page breaks, margins and print options.

#include "xls/ReaderSettingsRecords.h"

#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/BIFFRecords.h"
#include "xls/ByteCursor.h"

#include <algorithm>

namespace tallyra::settings {

// [MS-XLS] HEADER, FOOTER (BIFF8): an empty body is an empty text. The texts
// are those of every page (the odd-page ones), which the writer writes back.
void ReadHeaderFooter(const TReaderSettingsContext& ACtx, std::u16string& AText,
                      std::span<const uint8_t> ABody) {
  if (!IsBIFF8(ACtx) || ABody.empty()) return;
  AText = ReadStringWithOption(ABody.subspan(std::min<size_t>(2, ABody.size())), GetWord(ABody, 0));
}

// [MS-XLS] SETUP.
void ReadSETUP(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  // The six words up to the options are needed; the resolutions, margins and
  // copies are read when the record holds them (it has 34 bytes from BIFF5 on).
  CheckRange(ABody, 0, 12);
  TXwPageSetup& ps = ASheet.PageSetup();
  ps.PaperSize = GetWord(ABody, 0);
  ps.Scale = GetWord(ABody, 2);
  // iPageStart is signed, as LibreOffice reads it: a sheet may number its
  // pages from -5.
  ps.FirstPageNumber = static_cast<int16_t>(GetWord(ABody, 4));
  ps.FitToWidth = GetWord(ABody, 6);
  ps.FitToHeight = GetWord(ABody, 8);
  const uint16_t options = GetWord(ABody, 10);
  if (ABody.size() >= TRecSETUP::Size) {
    const TRecSETUP rec = DecodeRecord<TRecSETUP>(ABody);
    ps.HorizontalDpi = rec.Resolution;
    ps.VerticalDpi = rec.VertResolution;
    ASheet.PageMargins().Header = rec.HeaderMargin;
    ASheet.PageMargins().Footer = rec.FooterMargin;
    ps.Copies = rec.Copies;
  }
  ps.PageOrder = options & 0x0001 ? TXwPageOrder::x12poOverThenDown : TXwPageOrder::x12poDownThenOver;
  ps.Orientation = options & 0x0002 ? TXwOrientation::x12oPortrait : TXwOrientation::x12oLandscape;
  ps.BlackAndWhite = options & 0x0008;
  ps.Draft = options & 0x0010;
  if (options & 0x0020)
    ps.CellComments = options & 0x0200 ? TXwCellComments::x12ccAtEnd : TXwCellComments::x12ccAsDisplayed;
  else
    ps.CellComments = TXwCellComments::x12ccNone;
  ps.Errors = static_cast<TXwPrintError>((options & 0x0C00) >> 10);
  // fUsePage: the pages are numbered from FirstPageNumber, not from 1.
  ps.UseFirstPageNumber = options & 0x0080;
  if (options & 0x0004) { // fNoPls: the printer fields are not valid
    ps.PaperSize = 9;
    ps.Scale = 100;
    ps.HorizontalDpi = 600;
    ps.VerticalDpi = 600;
    ps.Copies = 1;
    ps.Orientation = TXwOrientation::x12oPortrait;
  }
}

// [MS-XLS] HORIZONTALPAGEBREAKS, VERTICALPAGEBREAKS.
void ReadPageBreaks(const TReaderSettingsContext& ACtx, TXwPageBreaks& ABreaks,
                    std::span<const uint8_t> ABody) {
  const uint16_t count = GetWord(ABody, 0);
  if (IsBIFF8(ACtx)) {
    CountedEntries(ABody, 2, count, 6);
    for (size_t i = 0; i < count; ++i) {
      TXwBreak& b = *ABreaks.Add();
      b.Id = GetWord(ABody, 2 + 6 * i);
      b.Min = GetWord(ABody, 4 + 6 * i);
      b.Max = GetWord(ABody, 6 + 6 * i);
    }
  } else {
    CountedEntries(ABody, 2, count, 2);
    for (size_t i = 0; i < count; ++i) {
      TXwBreak& b = *ABreaks.Add();
      b.Id = GetWord(ABody, 2 + 2 * i);
      b.Min = 0;
      b.Max = 0xFFFF;
    }
  }
}

// The sheet records that set one value of the print settings.
bool ReadPrintValue(uint16_t ARecId, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  switch (ARecId) {
  case BIFFID_LEFTMARGIN:
    ASheet.PageMargins().Left = GetDouble(ABody, 0);
    ASheet.PageMargins().LeftGiven = true;
    return true;
  case BIFFID_RIGHTMARGIN:
    ASheet.PageMargins().Right = GetDouble(ABody, 0);
    ASheet.PageMargins().RightGiven = true;
    return true;
  case BIFFID_TOPMARGIN:
    ASheet.PageMargins().Top = GetDouble(ABody, 0);
    ASheet.PageMargins().TopGiven = true;
    return true;
  case BIFFID_BOTTOMMARGIN:
    ASheet.PageMargins().Bottom = GetDouble(ABody, 0);
    ASheet.PageMargins().BottomGiven = true;
    return true;
  case BIFFID_PRINTHEADERS:
    ASheet.PrintOptions().Headings = WordIsOne(ABody);
    return true;
  case BIFFID_PRINTGRIDLINES:
    ASheet.PrintOptions().GridLines = WordIsOne(ABody);
    return true;
  case BIFFID_GRIDSET:
    ASheet.PrintOptions().GridLinesSet = WordIsOne(ABody);
    return true;
  case BIFFID_HCENTER:
    ASheet.PrintOptions().HorizontalCentered = WordIsOne(ABody);
    return true;
  case BIFFID_VCENTER:
    ASheet.PrintOptions().VerticalCentered = WordIsOne(ABody);
    return true;
  default:
    return false;
  }
}

// A margin the file has no record for is the format's default, not the
// model's (which a new sheet gets): the sheet prints as the file says, and
// the writer, which writes such a margin only once it differs from that
// default, gives it no record either.
void EndMargins(TXwDataWorksheet& ASheet) {
  TXwPageMargins& m = ASheet.PageMargins();
  if (!m.LeftGiven) m.Left = XLS_DEFAULT_MARGIN_LEFT_RIGHT;
  if (!m.RightGiven) m.Right = XLS_DEFAULT_MARGIN_LEFT_RIGHT;
  if (!m.TopGiven) m.Top = XLS_DEFAULT_MARGIN_TOP_BOTTOM;
  if (!m.BottomGiven) m.Bottom = XLS_DEFAULT_MARGIN_TOP_BOTTOM;
}

} // namespace tallyra::settings
