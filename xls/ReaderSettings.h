#pragma once
// The BIFF reader's handlers of the workbook and sheet settings records: the
// formatting tables of the globals (FONT, FORMAT, XF, STYLE, PALETTE), the
// workbook settings (calculation, protection, window, date system, sheet
// list) and the settings of each sheet (columns, default sizes, page setup,
// margins, header and footer, print options, views, panes, selections, merged
// cells, page breaks, hyperlinks, protection).
//
// The record loop decides, through the dispatch table (RecordDispatch.h),
// whether a record's content is read and where the record itself is kept; for
// every record whose content is read it calls ReadSettingsRecord, which fills
// the model objects named in the context. Every count, length and offset is
// checked against the record body; a malformed record raises Exception.
//
// Positions between file and model:
//  - Fonts. The model's font list starts with its default font at position 0.
//    FONT records are appended in file order, and right after the fourth one
//    a filler font (locked, never used) is appended, because [MS-XLS] 2.5.129
//    FontIndex never uses 4: indexes 0..3 are FONT records 0..3 and index
//    n > 4 is FONT record n - 1. So file FontIndex k is model font k + 1 for
//    every k, the filler stands at model position 5 (file index 4), and the
//    writer writes the fonts from position 1 on, skips position 5, and writes
//    model font p as FontIndex p - 1.
//  - Cell formats. The model's format list starts with its default format at
//    position 0; XF records are appended in file order, and file XF index i is
//    model format i + 1 (for cells, rows and columns alike).
//  - Number formats. A FORMAT record's id is the model's number-format index.

#include "workbook/CellArea.h"
#include "workbook/StyleItems.h"
#include "workbook/XLSTypes.h"
#include "xls/CodePage.h"
#include "xls/CompoundFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tallyra {

class TXLSErrorManager;
class TXwDataStyleSheet;
class TXwDataWorkbook;
class TXwDataWorksheet;
class TXwDataWorksheets;
class TXwFont;
class TXwXF;

// ---- Positions between file and model --------------------------------------

// Model position of the filler font that stands for the unused FontIndex 4.
constexpr int32_t XLS_FONT_FILLER_POS = 5;
// The number of FONT records after which the filler is appended.
constexpr int32_t XLS_FONT_FILLER_AFTER = 4;

// [MS-XLS] 2.4.143 HIDEOBJ: hideObj, its low 2 bits, is 0 to show every
// object, 1 to show placeholders, 2 to show none (TXwObjects in that order);
// 3, which means nothing, shows every object.
constexpr uint8_t HideObjValue(uint16_t AHideObj) {
  const auto value = static_cast<uint8_t>(AHideObj & 0x03);
  return value == 3 ? 0 : value;
}

// [MS-XLS] LeftMargin, RightMargin, TopMargin, BottomMargin: a sheet without
// the record prints with 0.75 in at the left and right, 1 in at the top and
// bottom.
constexpr double XLS_DEFAULT_MARGIN_LEFT_RIGHT = 0.75;
constexpr double XLS_DEFAULT_MARGIN_TOP_BOTTOM = 1.0;

// [MS-XLS] 2.4.122 FONT: the style bits of the option word (fItalic,
// fStrikeOut, fOutline, fShadow, fCondense, fExtend), read and written.
// Boldness is the weight (bls); bit 0, which Excel still sets for a bold
// font, is not among them.
struct TFontStyleBit {
  uint16_t Bit;
  TXwFontStyle Style;
};
inline constexpr TFontStyleBit KFontStyleBits[] = {
    {0x0002, TXwFontStyle::xfsItalic},   {0x0008, TXwFontStyle::xfsStrikeOut},
    {0x0010, TXwFontStyle::xfsOutline},  {0x0020, TXwFontStyle::xfsShadow},
    {0x0040, TXwFontStyle::xfsCondense}, {0x0080, TXwFontStyle::xfsExtend}};

constexpr int32_t FileFontToModel(int32_t AFontIndex) { return AFontIndex + 1; }
constexpr int32_t ModelFontToFile(int32_t AModelPos) { return AModelPos - 1; }
constexpr int32_t FileXFToModel(int32_t AXFIndex) { return AXFIndex + 1; }
constexpr int32_t ModelXFToFile(int32_t AModelPos) { return AModelPos - 1; }

// The model font of file FontIndex AFontIndex (a FONT record, or the filler
// for index 4); an index beyond the fonts read raises Exception.
TXwFont* FileFont(const TXwDataStyleSheet& AStyleSheet, int32_t AFontIndex);
// The model format of file XF index AXFIndex; an index beyond the formats
// read (or an empty slot) raises Exception.
TXwXF* FileXF(const TXwDataStyleSheet& AStyleSheet, int32_t AXFIndex);

// ---- State of one read -----------------------------------------------------

// One BOUNDSHEET record ([MS-XLS] 2.4.28) in file order.
struct TBoundsheetEntry {
  std::u16string Name;
  uint8_t Hidden = 0;    // hsState: 0 visible, 1 hidden, 2 very hidden
  uint8_t SheetType = 0; // dt: a SHEETTYPE_ value
  uint32_t BOFPos = 0;   // lbPlyPos: stream offset of the sheet's BOF
  // Colour index of the sheet tab from SHEETEXT (read while this entry's
  // substream was current); 0x7F (automatic) when the file gives none.
  uint8_t TabColor = 0x7F;
  // Worksheets and macro sheets get a model worksheet; charts and modules do not.
  bool IsWorksheet() const { return (SheetType & 0x02) == 0; }
};

// One NOTE record ([MS-XLS] 2.4.179) of a worksheet, kept for the drawing
// layer, which pairs it with its comment object.
struct TNoteEntry {
  int32_t SheetIndex = -1; // the model worksheet it was read in
  uint16_t Row = 0;
  uint16_t Col = 0;
  uint16_t Options = 0;
  uint16_t ObjectId = 0;
  std::u16string Author;
};

struct TReaderSettingsContext {
  // ---- Set by the record loop ----
  // The file version (BIFF5 is xvExcel50, BIFF8 xvExcel97).
  TExcelVersion Version = TExcelVersion::xvExcel97;
  // The model objects filled. The style sheet is needed by the formatting
  // records, the workbook data by the workbook settings, the worksheet list
  // by BOUNDSHEET; a record whose object is missing raises Exception.
  TXwDataStyleSheet* StyleSheet = nullptr;
  TXwDataWorkbook* Workbook = nullptr;
  TXwDataWorksheets* Worksheets = nullptr;
  // The model worksheet whose substream is read; nullptr while the globals
  // are read. Records that exist both in the globals and in sheets (PASSWORD,
  // WSBOOL, FEATHDR) tell the two apart by it; a sheet record met without a
  // sheet has nothing to fill and is passed over. The calculation records
  // (CALCMODE, CALCCOUNT, REFMODE, DELTA, ITERATION, SAVERECALC), which BIFF8
  // files hold in every worksheet, set the workbook's wherever they stand.
  TXwDataWorksheet* Sheet = nullptr;
  // Index into Boundsheets of the substream being read (-1 in the globals).
  int32_t BoundsheetIndex = -1;
  // Reports FILEPASS errors; without one they are raised directly.
  TXLSErrorManager* Errors = nullptr;
  // Reports a defect a handler passes over (a field cut short, an index to
  // nothing), with the place of the record; unset: nothing is reported.
  std::function<void(const std::string& AWhat)> Warn;
  // Reads the next record whole when its id is ARecId, returning true; leaves
  // the stream where it is and returns false otherwise. HLINK uses it for the
  // HLINKTOOLTIP that may follow. Unset: nothing is ever read ahead.
  std::function<bool(uint16_t ARecId, TBytes& ABody)> ReadNextIf;

  // ---- Filled by the handlers ----
  // From CODEPAGE; byte strings of older files are read through it.
  uint16_t CodePage = SYSTEM_CODEPAGE;
  // FONT records read so far.
  int32_t FileFontCount = 0;
  // The BOUNDSHEET records, in file order.
  std::vector<TBoundsheetEntry> Boundsheets;
  // Each STYLE record's body, in file order (built-in styles 4 bytes, user
  // styles 4 bytes plus the name as stored).
  std::vector<TBytes> Styles;
  // The FILESHARING body; empty when the file has none.
  TBytes FileSharing;
  // WINDOW1 records read: the first is book view 0, those after it (further
  // windows on the workbook) are not kept.
  int32_t Windows1Read = 0;
  // The WINDOW2 records read in WindowSheet: its first window is its sheet
  // view 0; the later windows' WINDOW2, PLV, SCL, PANE and SELECTION records
  // are not kept.
  TXwDataWorksheet* WindowSheet = nullptr;
  int32_t SheetWindows = 0;
  std::vector<TNoteEntry> Notes;
  // The merged areas of the MERGEDCELLS records read for MergedSheet, in
  // file order, and where each record's areas end: they join the sheet at
  // once (EndSheetSettings), in time linear in their number, where adding
  // each record's areas to the sheet's made the read quadratic.
  TXwDataWorksheet* MergedSheet = nullptr;
  std::vector<TXLSCellArea> MergedAreas;
  std::vector<size_t> MergedRecordEnds;

  // ---- The flat BIFF3/4 path (a file whose first record is the BIFF4 BOF) ----
  bool FlatBIFF4 = false;
  // The Excel 4 number formats, built in and then replaced by the file's
  // FORMAT records in file order; added to the model at the first XF.
  std::vector<std::u16string> Ex40NumFmts;
  int32_t MaxFormat = 0; // model id of Ex40NumFmts[0]
  int32_t FormatCnt = 0; // FORMAT records read
  bool Ex40NumFmtsSaved = false;
};

// Starts the flat BIFF3/4 path: loads the 34 built-in Excel 4 number formats
// and sets MaxFormat to the model's number-format count (needs StyleSheet).
void BeginFlatBIFF4(TReaderSettingsContext& ACtx);

// ---- Reading one record ----------------------------------------------------

enum class TSettingsRead : uint8_t {
  srNotSettings, // not a record of these handlers: nothing done
  srRead,        // read; the record goes where its dispatch disposition says
  srKeep,        // keep the record unchanged in the current storage (a FEATHDR
                 // that is not a sheet's protection options)
  srDrop         // the record is not kept, whatever its disposition (the
                 // records of a window after the first)
};

// Reads a settings record with id ARecId into the model. The loop calls it
// only for records whose content its dispatch table says is read (the
// version gates are applied there), and stores the record afterwards as the
// table says. A handler may change ABody before the loop stores it:
// WRITEACCESS pads the user name to 112 bytes (and gives a BIFF5 body the
// BIFF8 form), PALETTE caps its colour count at 58, WINDOW2 of files older
// than BIFF8 clears its BIFF8 fields. HLINK reads the HLINKTOOLTIP after it
// through ReadNextIf. A record too short for its fields, or whose counts,
// lengths or indexes do not fit, raises Exception; FILEPASS always raises
// ("Encrypted workbooks are not supported"). Records of the units not built
// here (FILTERMODE, AUTOFILTERINFO, CONDFMT, DVAL, DV) give srNotSettings, so
// the loop keeps them raw.
TSettingsRead ReadSettingsRecord(TReaderSettingsContext& ACtx, uint16_t ARecId, TBytes& ABody);

// Completes what the handlers gathered for a sheet across its records: the
// merged areas of its MERGEDCELLS records join it (as adding each record's
// areas in turn would: those already there or given twice skipped, areas
// that meet merged), and the margins the sheet (Sheet) has no record for take
// the format's defaults. The loop calls it when a sheet's substream is over
// (and when the read ends, also on failure). Until then the sheet's merged
// areas are not in the model.
void EndSheetSettings(TReaderSettingsContext& ACtx);

// The zoom an SCL body gives ([MS-XLS] 2.4.247: nscl / dscl), in percent,
// rounded; none for a body too short, a numerator or denominator below 1 or
// a zoom outside 10 to 400 %. The reader and the writer share it, so that an
// SCL read is written as it was while the zoom is still the one it gave.
std::optional<int32_t> SCLZoom(std::span<const uint8_t> ABody);

} // namespace tallyra
