// The workbook settings of the globals: the sheet list (BOUNDSHEET), the
// encryption header (FILEPASS, never read past), the first window (WINDOW1),
// the user name (WRITEACCESS), calculation, links and the one-value flags.

#include "xls/ReaderSettingsRecords.h"

#include "workbook/DataWorkbook.h"
#include "workbook/ErrorManager.h"
#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/BIFFRecords.h"
#include "xls/ByteCursor.h"

namespace tallyra::settings {

namespace {

// A short string of a BIFF8 record (character count byte at AAt, option byte,
// characters), or the byte string of older files (count byte, bytes in the
// file's code page).
std::u16string ReadShortString(const TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody,
                               size_t AAt) {
  const uint8_t cch = Byte(ABody, AAt);
  if (IsBIFF8(ACtx)) return ReadStringWithOption(ABody.subspan(AAt + 1), cch);
  CheckRange(ABody, AAt + 1, cch);
  return CodePageToUtf16(ABody.subspan(AAt + 1, cch), ACtx.CodePage);
}

} // namespace

// [MS-XLS] 2.4.28 BOUNDSHEET.
void ReadBOUNDSHEET(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TBoundsheetEntry entry;
  entry.BOFPos = GetLongWord(ABody, 0);
  entry.Hidden = Byte(ABody, 4) & 0x03;
  entry.SheetType = Byte(ABody, 5);
  entry.Name = ReadShortString(ACtx, ABody, 6);
  if (entry.IsWorksheet() && ACtx.Worksheets) {
    TXwDataWorksheet* sheet = ACtx.Worksheets->Add(ACtx.Worksheets->Count() + 1);
    sheet->SetName(entry.Name);
    sheet->SetState(EnumOr(entry.Hidden, TXwVisibility::x12vVeryHidden, TXwVisibility::x12vHidden));
  }
  ACtx.Boundsheets.push_back(std::move(entry));
}

// [MS-XLS] FILEPASS. Enciphered streams are not read: going on would
// read ciphertext as records.
[[noreturn]] void ReadFILEPASS(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  const uint16_t type = GetWord(ABody, 0);
  if ((type != 1 || GetWord(ABody, 2) == 0) && ACtx.Errors)
    ACtx.Errors->Error(u"", XLSERR_FILE_UNKNOWN_ENCRYPTION);
  throw Exception("Encrypted workbooks are not supported");
}

// [MS-XLS] 2.4.345 WINDOW1: the first workbook window. Bit 6
// (fNoAFDateGroup) set turns the date grouping of autofilters off.
void ReadWINDOW1(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwBookViews& views = WorkbookOf(ACtx).BookViews();
  const TRecWINDOW1 w = DecodeRecord<TRecWINDOW1>(ABody);
  TXwBookView& view = views.Count() ? *views.Items(0) : *views.Add();
  // xWn and yWn are signed: a window may start left of or above the corner
  // of the screen (xlrd's namesdemo.xls, which Excel wrote, has yWn -15).
  view.XWindow = w.Left;
  view.YWindow = w.Top;
  view.WindowWidth = w.Width;
  view.WindowHeight = w.Height;
  view.ActiveTab = w.SelectedTabIndex;
  view.FirstSheet = w.FirstDispTabIndex;
  view.TabRatio = w.TabRatio;
  const uint8_t options = static_cast<uint8_t>(w.Options);
  view.Visibility = options & 0x01 ? TXwVisibility::x12vHidden : TXwVisibility::x12vVisible;
  view.Minimized = options & 0x02;
  view.ShowHorizontalScroll = options & 0x08;
  view.ShowVerticalScroll = options & 0x10;
  view.ShowSheetTabs = options & 0x20;
  view.AutoFilterDateGrouping = (options & 0x40) == 0;
}

// [MS-XLS] WRITEACCESS: the user name, padded with spaces to the 112 bytes
// the record always has; a BIFF5 body (byte count, byte string) first takes
// the BIFF8 form (word count, option byte).
void ReadWRITEACCESS(TReaderSettingsContext& ACtx, TBytes& ABody) {
  constexpr size_t KSize = 112;
  if (!IsBIFF8(ACtx)) {
    if (ABody.empty()) RecordTooShort(1, 0, 0);
    ABody.insert(ABody.begin() + 1, {0, 0});
  }
  if (ABody.size() < KSize) ABody.resize(KSize, 0x20);
  const uint16_t cch = GetWord(ABody, 0);
  const uint8_t option = ABody[2];
  // python-xlwt writes the bare name padded with spaces, no count or option
  // byte: a name that does not fit the record is no name, and the record is
  // kept as it is.
  const size_t size = 3 + size_t{cch} * (option & 0x01 ? 2 : 1);
  WorkbookOf(ACtx).SetUserName(size <= ABody.size()
                                   ? ReadStringWithOption(std::span<const uint8_t>(ABody).subspan(2), cch)
                                   : std::u16string());
}

void ReadCALCMODE(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwCalcPr& calc = WorkbookOf(ACtx).CalcPr();
  switch (static_cast<int16_t>(GetWord(ABody, 0))) {
  case -1:
    calc.CalcMode = TXwCalcMode::cmAutoExTables;
    break;
  case 0:
    calc.CalcMode = TXwCalcMode::cmManual;
    break;
  case 1:
    calc.CalcMode = TXwCalcMode::cmAutomatic;
    break;
  default:
    break;
  }
}

// [MS-XLS] BOOKBOOL: bit 0 (fNoSaveSup) set means the values of external
// links are NOT saved.
void ReadBOOKBOOL(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwWorkbookPr& pr = WorkbookOf(ACtx).WorkbookPr();
  const uint8_t flags = Byte(ABody, 0);
  pr.SaveExternalLinkValues = (flags & 0x01) == 0;
  pr.UpdateLinks = EnumOr((flags & 0x60u) >> 5, TXwUpdateLinks::x12ulAlways, TXwUpdateLinks::x12ulUserSet);
}

// Records that set one flag or value of the workbook data.
bool ReadWorkbookValue(TReaderSettingsContext& ACtx, uint16_t ARecId, std::span<const uint8_t> ABody) {
  switch (ARecId) {
  case BIFFID_DATEMODE:
    WorkbookOf(ACtx).WorkbookPr().Date1904 = WordIsOne(ABody);
    return true;
  case BIFFID_BACKUP:
    WorkbookOf(ACtx).WorkbookPr().BackupFile = WordIsOne(ABody);
    return true;
  case BIFFID_REFRESHALL:
    WorkbookOf(ACtx).WorkbookPr().RefreshAllConnections = WordIsOne(ABody);
    return true;
  case BIFFID_WINDOWPROTECT:
    WorkbookOf(ACtx).WorkbookProtection().LockWindows = WordIsOne(ABody);
    return true;
  case BIFFID_CALCCOUNT:
    WorkbookOf(ACtx).CalcPr().IterateCount = GetWord(ABody, 0);
    return true;
  case BIFFID_PRECISION:
    WorkbookOf(ACtx).CalcPr().FullPrecision = WordIsOne(ABody);
    return true;
  case BIFFID_REFMODE:
    WorkbookOf(ACtx).CalcPr().RefMode = GetWord(ABody, 0) ? TXwRefMode::x12rmA1 : TXwRefMode::x12rmR1C1;
    return true;
  case BIFFID_DELTA:
    WorkbookOf(ACtx).CalcPr().IterateDelta = GetDouble(ABody, 0);
    return true;
  case BIFFID_ITERATION:
    WorkbookOf(ACtx).CalcPr().Iterate = WordIsOne(ABody);
    return true;
  case BIFFID_SAVERECALC:
    WorkbookOf(ACtx).CalcPr().CalcOnSave = WordIsOne(ABody);
    return true;
  case BIFFID_HIDEOBJ:
    WorkbookOf(ACtx).WorkbookPr().ShowObjects = static_cast<TXwObjects>(HideObjValue(GetWord(ABody, 0)));
    return true;
  default:
    return false;
  }
}

} // namespace tallyra::settings
