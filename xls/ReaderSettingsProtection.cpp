// The protection of a sheet: PROTECT, PASSWORD, OBJPROTECT, SCENPROTECT and
// the shared-feature header of the sheet protection's options (FEATHDR).

#include "xls/ReaderSettingsRecords.h"

#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"

namespace tallyra::settings {

// [MS-XLS] 2.4.137 FEATHDR of the sheet-protection feature (isf 2): the
// EnhancedProtection flags (rgbHdrData) say which actions stay ALLOWED on the
// protected sheet; the model keeps which are locked. Other features are not
// read. Excel writes the header without its flags (19 bytes, cbHdrData 0):
// the options then stay as they are. A header whose cbHdrData announces flags
// it does not hold, or a record one byte short (the last flag byte missing, as
// some writers leave it), keeps the options of the flags it holds, and the
// load says so.
bool ReadFEATHDR(const TReaderSettingsContext& ACtx, TXwDataWorksheet& ASheet,
                 std::span<const uint8_t> ABody) {
  // frtHeader (rt, grbitFrt, 8 reserved bytes), isf, reserved, cbHdrData.
  constexpr size_t KHeaderSize = 19;
  if (GetWord(ABody, 12) != 2) return false;
  const uint32_t cbHdrData = GetLongWord(ABody, 15);
  if (ABody.size() == KHeaderSize) {
    if (cbHdrData != 0)
      Warn(ACtx, "the sheet protection's FEATHDR record ends before the flags it announces; the protection "
                 "options are passed over");
    return true;
  }
  const uint8_t low = Byte(ABody, KHeaderSize);
  const bool cut = ABody.size() == KHeaderSize + 1;
  if (cut)
    Warn(ACtx, "the sheet protection's FEATHDR record is one byte short; the options of its last flag byte "
               "are passed over");
  const uint8_t high = cut ? 0 : Byte(ABody, 20);
  TXwSheetProtection& p = ASheet.SheetProtection();
  auto locked = [](uint8_t AFlags, uint8_t ABit) { return (AFlags & ABit) == 0; };
  p.Objects = locked(low, 0x01);
  p.Scenarios = locked(low, 0x02);
  p.FormatCells = locked(low, 0x04);
  p.FormatColumns = locked(low, 0x08);
  p.FormatRows = locked(low, 0x10);
  p.InsertColumns = locked(low, 0x20);
  p.InsertRows = locked(low, 0x40);
  p.InsertHyperlinks = locked(low, 0x80);
  if (cut) return true;
  p.DeleteColumns = locked(high, 0x01);
  p.DeleteRows = locked(high, 0x02);
  p.SelectLockedCells = locked(high, 0x04);
  p.Sort = locked(high, 0x08);
  p.AutoFilter = locked(high, 0x10);
  p.PivotTables = locked(high, 0x20);
  p.SelectUnlockedCells = locked(high, 0x40);
  return true;
}

// The sheet records that set one value of the sheet's protection. A sheet
// protected without a password is protected all the same. OBJPROTECT and
// SCENPROTECT lock the objects and scenarios of a protected sheet; the
// writer writes them back with the protection.
bool ReadProtectionValue(uint16_t ARecId, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  switch (ARecId) {
  case BIFFID_PROTECT:
    ASheet.SheetProtection().Sheet = WordIsOne(ABody);
    return true;
  case BIFFID_PASSWORD:
    ASheet.SheetProtection().Password = GetWord(ABody, 0);
    return true;
  case BIFFID_OBJPROTECT:
    ASheet.SheetProtection().Objects = WordIsOne(ABody);
    return true;
  case BIFFID_SCENPROTECT:
    ASheet.SheetProtection().Scenarios = WordIsOne(ABody);
    return true;
  default:
    return false;
  }
}

} // namespace tallyra::settings
