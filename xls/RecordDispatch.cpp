/*
 * Decides, for each BIFF record id, what the reader does with that record in the record storages:
 * append it unchanged, drop it, merge it in place of a default record, or leave it to its handler.
 * It also says whether a marker record is placed and whether a handler reads the content. Every
 * decision sits in one constexpr table sorted by id and built from small row helpers.
 * RecordDisposition binary-searches the table, takes the first row of that id whose scope fits the
 * context, and applies the row's version gates. StoreRecord then carries the result into a
 * TRecordStorage after the handler has run: the default merge first, then the marker, then the
 * plain append.
 */
#include "xls/RecordDispatch.h"

#include <algorithm>
#include <array>

namespace tallyra {

namespace {

using F = TRecordFate;
using G = TRecordGate;
using S = TRecordScope;

// A record the model takes over (or the writer regenerates) in every version.
constexpr TRecordDispatchRow Dropped(uint16_t id, const char* name, G read = G::rgAll) {
  // Fate and Otherwise are both rfDropped and the gate is rgAll, so the file version never changes
  // the fate of these rows; only the read gate can vary.
  return {id, S::rsAny, G::rgAll, F::rfDropped, F::rfDropped, 0, read, name};
}
// A record kept as it stands.
constexpr TRecordDispatchRow Kept(uint16_t id, const char* name, G read = G::rgNever, S scope = S::rsAny) {
  // The read gate defaults to rgNever, so a kept row reports Interpreted as false unless a gate is
  // given, as UNCALCED and the XF rows do.
  return {id, scope, G::rgAll, F::rfKept, F::rfKept, 0, read, name};
}
// A record merged into its default from version `gate` on, dropped below.
constexpr TRecordDispatchRow Default(uint16_t id, const char* name, G gate = G::rgAll, G read = G::rgAll,
                                     S scope = S::rsAny) {
  // Below the gate the fate is rfDropped, not a merge: a CALCCOUNT in a file older than xvExcel50
  // is dropped, while from xvExcel50 on it replaces its default.
  return {id, scope, gate, F::rfDefault, F::rfDropped, 0, read, name};
}
// A record whose block a marker stands for, from version `gate` on.
constexpr TRecordDispatchRow Marked(uint16_t id, uint16_t marker, const char* name, G gate = G::rgAll,
                                    G read = G::rgAll, F otherwise = F::rfDropped, S scope = S::rsAny) {
  // The row's own fate is rfDropped because the marker stands in the storage for the block. Below
  // the gate, `otherwise` applies with no marker, so an EXTERNSHEET in a file before xvExcel97 is
  // kept as it stands.
  return {id, scope, gate, F::rfDropped, otherwise, marker, read, name};
}

// Sorted by id; rows of one id in the order they are tried.
constexpr auto KTable = std::to_array<TRecordDispatchRow>({
    // 0x0000, the BIFF2 DIMENSIONS id, is resolved in RecordDisposition.
    Dropped(BIFFID_INTEGER_2, "INTEGER"),
    Dropped(BIFFID_NUMBER_2, "NUMBER"),
    Dropped(BIFFID_LABEL_2, "LABEL"),
    Dropped(BIFFID_FORMULA, "FORMULA"), // reads the STRING, SHRFMLA and ARRAY after it
    Default(BIFFID_EOF, "EOF"),
    Default(BIFFID_CALCCOUNT, "CALCCOUNT", G::rgBIFF5, G::rgBIFF5),
    Default(BIFFID_CALCMODE, "CALCMODE", G::rgBIFF5, G::rgBIFF5),
    Default(BIFFID_PRECISION, "PRECISION", G::rgBIFF5, G::rgBIFF5),
    Default(BIFFID_REFMODE, "REFMODE", G::rgBIFF5, G::rgBIFF5),
    Default(BIFFID_DELTA, "DELTA", G::rgBIFF5, G::rgBIFF5),
    Default(BIFFID_ITERATION, "ITERATION", G::rgBIFF5, G::rgBIFF5),
    Default(BIFFID_PROTECT, "PROTECT"),
    Default(BIFFID_PASSWORD, "PASSWORD", G::rgAll, G::rgAll, S::rsGlobals),
    Kept(BIFFID_PASSWORD, "PASSWORD", G::rgAll, S::rsSheet), // the sheet password hash
    Marked(BIFFID_HEADER, INTERNAL_HEADER, "HEADER", G::rgBIFF5, G::rgBIFF8),
    Marked(BIFFID_FOOTER, INTERNAL_HEADER, "FOOTER", G::rgBIFF5, G::rgBIFF8),
    Kept(BIFFID_EXTERNCOUNT, "EXTERNCOUNT"),
    Marked(BIFFID_EXTERNSHEET, INTERNAL_NAMES, "EXTERNSHEET", G::rgBIFF8, G::rgBIFF8, F::rfKept),
    Dropped(BIFFID_NAME, "NAME", G::rgBIFF5),
    Default(BIFFID_WINDOWPROTECT, "WINDOWPROTECT", G::rgBIFF5, G::rgBIFF5),
    Marked(BIFFID_VERTICALPAGEBREAKS, INTERNAL_PAGEBREAKES, "VERTICALPAGEBREAKS"),
    Marked(BIFFID_HORIZONTALPAGEBREAKS, INTERNAL_PAGEBREAKES, "HORIZONTALPAGEBREAKS"),
    Kept(BIFFID_NOTE, "NOTE", G::rgNever, S::rsRawMSO),
    Marked(BIFFID_NOTE, INTERNAL_SUFFIXDATA, "NOTE", G::rgBIFF5, G::rgBIFF5, F::rfDropped, S::rsDecodeMSO),
    Dropped(BIFFID_SELECTION, "SELECTION", G::rgBIFF5),
    Default(BIFFID_DATEMODE, "DATEMODE", G::rgBIFF5, G::rgBIFF5),
    Marked(BIFFID_EXTERNNAME, INTERNAL_NAMES, "EXTERNNAME", G::rgBIFF8, G::rgBIFF8, F::rfKept),
    Marked(BIFFID_LEFTMARGIN, INTERNAL_MARGINS, "LEFTMARGIN", G::rgBIFF5, G::rgBIFF5),
    Marked(BIFFID_RIGHTMARGIN, INTERNAL_MARGINS, "RIGHTMARGIN", G::rgBIFF5, G::rgBIFF5),
    Marked(BIFFID_TOPMARGIN, INTERNAL_MARGINS, "TOPMARGIN", G::rgBIFF5, G::rgBIFF5),
    Marked(BIFFID_BOTTOMMARGIN, INTERNAL_MARGINS, "BOTTOMMARGIN", G::rgBIFF5, G::rgBIFF5),
    Default(BIFFID_PRINTHEADERS, "PRINTHEADERS", G::rgBIFF5, G::rgBIFF5),
    Default(BIFFID_PRINTGRIDLINES, "PRINTGRIDLINES", G::rgBIFF5, G::rgBIFF5),
    Dropped(BIFFID_FILEPASS, "FILEPASS"),
    Dropped(BIFFID_FONT, "FONT"),
    Default(BIFFID_WINDOW1, "WINDOW1", G::rgBIFF8, G::rgBIFF8, S::rsGlobals),
    Dropped(BIFFID_WINDOW1, "WINDOW1", G::rgNever),
    Default(BIFFID_BACKUP, "BACKUP", G::rgBIFF5, G::rgBIFF5),
    Dropped(BIFFID_PANE, "PANE"),
    Default(BIFFID_CODEPAGE, "CODEPAGE", G::rgBIFF5, G::rgBIFF5),
    Dropped(BIFFID_DEFCOLWIDTH, "DEFCOLWIDTH",
            G::rgBIFF5),        // the writer regenerates it in its default's place
    Dropped(BIFFID_XCT, "XCT"), // reads the CRN records after it
    Dropped(BIFFID_FILESHARING, "FILESHARING"),
    Default(BIFFID_WRITEACCESS, "WRITEACCESS"),
    // Read into the workbook's calculation state and kept where it stands.
    Kept(BIFFID_UNCALCED, "UNCALCED", G::rgAll),
    Default(BIFFID_SAVERECALC, "SAVERECALC", G::rgBIFF5, G::rgBIFF5),
    // Read into the sheet's protection, which the writer writes back.
    {BIFFID_OBJPROTECT, S::rsSheet, G::rgAll, F::rfDropped, F::rfDropped, 0, G::rgAll, "OBJPROTECT"},
    Kept(BIFFID_OBJPROTECT, "OBJPROTECT"),
    Dropped(BIFFID_COLINFO, "COLINFO"),
    Dropped(BIFFID_RK_2, "RK"),
    Default(BIFFID_GUTS, "GUTS", G::rgBIFF5, G::rgBIFF5),
    {BIFFID_WSBOOL, S::rsSheet, G::rgBIFF5, F::rfDefault, F::rfKept, 0, G::rgBIFF5, "WSBOOL"},
    Kept(BIFFID_WSBOOL, "WSBOOL"),
    Default(BIFFID_GRIDSET, "GRIDSET", G::rgBIFF5, G::rgBIFF5),
    Default(BIFFID_HCENTER, "HCENTER", G::rgBIFF5, G::rgBIFF5),
    Default(BIFFID_VCENTER, "VCENTER", G::rgBIFF5, G::rgBIFF5),
    Marked(BIFFID_BOUNDSHEET, INTERNAL_BOUNDSHEETS, "BOUNDSHEET"),
    Default(BIFFID_COUNTRY, "COUNTRY", G::rgBIFF8, G::rgBIFF8),
    Default(BIFFID_HIDEOBJ, "HIDEOBJ", G::rgBIFF5, G::rgBIFF5),
    Dropped(BIFFID_PALETTE, "PALETTE"),
    Dropped(BIFFID_FILTERMODE, "FILTERMODE", G::rgBIFF8),
    Default(BIFFID_FNGROUPCOUNT, "FNGROUPCOUNT"),
    Dropped(BIFFID_AUTOFILTERINFO, "AUTOFILTERINFO", G::rgBIFF8),
    // Kept as they are, except those of a sheet's windows after its first.
    {BIFFID_SCL, S::rsSheet, G::rgAll, F::rfHandler, F::rfHandler, 0, G::rgAll, "SCL"},
    Default(BIFFID_SETUP, "SETUP", G::rgBIFF5, G::rgAll),
    Dropped(BIFFID_MULRK, "MULRK"),
    Dropped(BIFFID_MULBLANK, "MULBLANK"),
    Dropped(BIFFID_DBCELL, "DBCELL", G::rgNever),
    {BIFFID_BOOKBOOL, S::rsAny, G::rgAll, F::rfDefault, F::rfDefault, INTERNAL_FORMATS, G::rgAll, "BOOKBOOL"},
    {BIFFID_SCENPROTECT, S::rsSheet, G::rgAll, F::rfDropped, F::rfDropped, 0, G::rgAll, "SCENPROTECT"},
    Kept(BIFFID_SCENPROTECT, "SCENPROTECT"),
    Dropped(BIFFID_XF, "XF"),
    Marked(BIFFID_MERGEDCELLS, INTERNAL_SUFFIXDATA, "MERGEDCELLS"),
    {BIFFID_MSODRAWINGGROUP, S::rsRawMSO, G::rgAll, F::rfHandler, F::rfHandler, 0, G::rgNever,
     "MSODRAWINGGROUP"},
    Marked(BIFFID_MSODRAWINGGROUP, INTERNAL_MSODRWGRP, "MSODRAWINGGROUP", G::rgAll, G::rgAll, F::rfDropped,
           S::rsDecodeMSO),
    {BIFFID_MSODRAWING, S::rsRawMSO, G::rgAll, F::rfHandler, F::rfHandler, 0, G::rgNever, "MSODRAWING"},
    Marked(BIFFID_MSODRAWING, INTERNAL_SUFFIXDATA, "MSODRAWING", G::rgAll, G::rgAll, F::rfDropped,
           S::rsDecodeMSO),
    Kept(BIFFID_MSODRAWINGSELECTION, "MSODRAWINGSELECTION", G::rgNever, S::rsRawMSO),
    Dropped(BIFFID_MSODRAWINGSELECTION, "MSODRAWINGSELECTION", G::rgNever),
    Dropped(BIFFID_SST, "SST"),
    Dropped(BIFFID_LABELSST, "LABELSST"),
    Dropped(BIFFID_EXTSST, "EXTSST", G::rgNever),
    Default(BIFFID_DSF, "DSF"),
    Dropped(BIFFID_USERBVIEW, "USERBVIEW", G::rgNever),
    Dropped(BIFFID_USERSVIEWBEGIN, "USERSVIEWBEGIN"), // starts skipping the custom view
    Marked(BIFFID_SUPBOOK, INTERNAL_NAMES, "SUPBOOK", G::rgBIFF8, G::rgBIFF8, F::rfKept),
    Default(BIFFID_PROT4REV, "PROT4REV"),
    Dropped(BIFFID_CONDFMT, "CONDFMT"),
    {BIFFID_DVAL, S::rsRawMSO, G::rgAll, F::rfDropped, F::rfDropped, 0, G::rgNever, "DVAL"},
    Dropped(BIFFID_DVAL, "DVAL"),
    Default(BIFFID_REFRESHALL, "REFRESHALL"),
    Dropped(BIFFID_HLINK, "HLINK", G::rgBIFF8),
    Kept(BIFFID_PROT4REVPASS, "PROT4REVPASS"),
    {BIFFID_DV, S::rsRawMSO, G::rgAll, F::rfDropped, F::rfDropped, 0, G::rgNever, "DV"},
    Dropped(BIFFID_DV, "DV"),
    Default(BIFFID_RECALCID, "RECALCID"),
    Default(BIFFID_DIMENSIONS, "DIMENSIONS", G::rgBIFF5, G::rgBIFF5),
    Dropped(BIFFID_BLANK, "BLANK"),
    Dropped(BIFFID_NUMBER, "NUMBER"),
    Dropped(BIFFID_LABEL, "LABEL"),
    Dropped(BIFFID_BOOLERR, "BOOLERR"),
    Dropped(BIFFID_FORMULA_3, "FORMULA"), // read as FORMULA
    Dropped(BIFFID_ROW, "ROW"),
    Dropped(BIFFID_INDEX, "INDEX"), // in flat files it switches to the sheet's storage
    Dropped(BIFFID_NAME_2, "NAME", G::rgBIFF8),
    Marked(BIFFID_EXTERNNAME_2, INTERNAL_NAMES, "EXTERNNAME", G::rgBIFF8, G::rgBIFF8, F::rfKept),
    Dropped(BIFFID_DEFAULTROWHEIGHT, "DEFAULTROWHEIGHT", G::rgBIFF5), // regenerated in its default's place
    Dropped(BIFFID_FONT_2, "FONT"),
    Default(BIFFID_WINDOW2, "WINDOW2", G::rgBIFF5, G::rgBIFF5),
    Kept(BIFFID_XF_3, "XF", G::rgAll),
    Dropped(BIFFID_RK, "RK"),
    Dropped(BIFFID_STYLE, "STYLE"),
    Dropped(BIFFID_FORMULA_4, "FORMULA"), // read as FORMULA
    Dropped(BIFFID_FORMAT, "FORMAT"),
    Kept(BIFFID_XF_4, "XF", G::rgAll),
    Kept(BIFFID_SHEETEXT, "SHEETEXT", G::rgAll),
    Dropped(BIFFID_BOOKEXT, "BOOKEXT", G::rgNever),
    Kept(BIFFID_HFPICTURE, "HFPICTURE"),
    // Dropped when it carries a sheet's protection options, else kept.
    {BIFFID_FEATHDR, S::rsAny, G::rgAll, F::rfHandler, F::rfHandler, 0, G::rgAll, "FEATHDR"},
    Dropped(BIFFID_XFCRC, "XFCRC", G::rgNever),
    Dropped(BIFFID_XFEXT, "XFEXT", G::rgNever),
    {BIFFID_PLV, S::rsSheet, G::rgAll, F::rfHandler, F::rfHandler, 0, G::rgAll, "PLV"},
    Dropped(BIFFID_COMPAT12, "COMPAT12", G::rgNever),
    Dropped(BIFFID_TABLESTYLES, "TABLESTYLES", G::rgNever),
    Dropped(BIFFID_STYLEEXT, "STYLEEXT", G::rgNever),
    Dropped(BIFFID_THEME, "THEME", G::rgNever),
    Dropped(BIFFID_MTRSETTINGS, "MTRSETTINGS", G::rgNever),
    Dropped(BIFFID_COMPRESSPICTURES, "COMPRESSPICTURES", G::rgNever),
    Dropped(BIFFID_FORCEFULLCALCULATION, "FORCEFULLCALCULATION", G::rgNever),
});

// Checks only that ids never decrease; equal neighbours are allowed because several rows share one
// id.
constexpr bool IsSorted() {
  for (size_t i = 1; i < KTable.size(); ++i)
    if (KTable[i - 1].RecId > KTable[i].RecId) return false;
  return true;
}
// The lookup in RecordDisposition relies on this order. A row inserted out of place would stop
// compiling instead of silently never matching.
static_assert(IsSorted(), "the dispatch table must stay sorted by id");

// Maps a gate to its lowest version. This relies on TExcelVersion values rising with the file
// version, so that the comparisons act as thresholds.
bool Reached(G AGate, TExcelVersion AVersion) {
  switch (AGate) {
  case G::rgAll:
    return true;
  case G::rgBIFF5:
    return AVersion >= TExcelVersion::xvExcel50;
  case G::rgBIFF8:
    return AVersion >= TExcelVersion::xvExcel97;
  case G::rgNever:
    break;
  }
  // rgNever, and any value outside the enum, is never reached.
  return false;
}

// rsRawMSO and rsDecodeMSO depend on the same flag with opposite sense. Of a pair such as the two
// MSODRAWING rows, exactly one is in scope in any context.
bool InScope(S AScope, const TRecordDispatchContext& AContext) {
  switch (AScope) {
  case S::rsAny:
    return true;
  case S::rsGlobals:
    return !AContext.InSheet;
  case S::rsSheet:
    return AContext.InSheet;
  case S::rsRawMSO:
    return AContext.SkipMSO;
  case S::rsDecodeMSO:
    return !AContext.SkipMSO;
  }
  return false;
}

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const TRecordDispatchRow> RecordDispatchTable() { return KTable; }

// BOF ids are handled first and the BIFF2 DIMENSIONS id is remapped before any table lookup. Ids
// with no row, or with no row in scope, fall through to a plain keep.
TRecordDisposition RecordDisposition(uint16_t ARecId, const TRecordDispatchContext& AContext) {
  // Every BOF form goes to its handler and is read; the table has no rows for them.
  if (IsBOFId(ARecId)) return {F::rfHandler, 0, true};
  // The BIFF2 id of DIMENSIONS: Excel 5 files use it for something else.
  if (ARecId == BIFFID_DIMENSIONS_2) {
    // In an Excel 5 file this id is dropped and not read. In any other version it becomes
    // BIFFID_DIMENSIONS, so in an xvExcel97 file it is merged as the DIMENSIONS default and read.
    if (AContext.Version == TExcelVersion::xvExcel50) return {F::rfDropped, 0, false};
    ARecId = BIFFID_DIMENSIONS;
  }
  // The comparator orders a row against a bare id, so lower_bound stops at the first row whose id
  // is not less than ARecId.
  auto row = std::lower_bound(KTable.begin(), KTable.end(), ARecId,
                              [](const TRecordDispatchRow& r, uint16_t id) { return r.RecId < id; });
  // The rows of one id are tried in table order and the first one in scope wins. A PASSWORD in the
  // globals takes the merging row; in a sheet that row is skipped and the Kept row applies.
  for (; row != KTable.end() && row->RecId == ARecId; ++row) {
    if (!InScope(row->Scope, AContext)) continue;
    // The fate gate and the read gate are judged separately. A HEADER in an xvExcel50 file reaches
    // rgBIFF5, so it is dropped with the INTERNAL_HEADER marker, but it does not reach rgBIFF8, so
    // Interpreted is false.
    const bool reached = Reached(row->Gate, AContext.Version);
    // Below the gate the marker is cleared along with the switch to Otherwise, so an ungated fate
    // never places a marker.
    return {reached ? row->Fate : row->Otherwise, reached ? row->Marker : uint16_t{0},
            Reached(row->ReadGate, AContext.Version)};
  }
  // An id such as TABID, which has no row, is appended unchanged and reported as not read.
  return {F::rfKept, 0, false};
}

// The order of the three steps matters when a row carries both a fate and a marker: BOOKBOOL is
// merged first and its INTERNAL_FORMATS marker is placed after it.
void StoreRecord(TRecordStorage& AStorage, const TRecordDisposition& ADisposition, const TBIFFHeader& AHeader,
                 std::span<const uint8_t> ABody) {
  // UpdateDefault returns false when the storage has no default of this id, or when the id is a
  // marker. The record is then appended so its content is not lost.
  if (ADisposition.Fate == F::rfDefault && !AStorage.UpdateDefault(AHeader, ABody))
    AStorage.AddRec(AHeader, ABody);
  // What a marker does is up to the storage's UpdateInternal; here it only needs to be non-zero.
  if (ADisposition.Marker != 0) AStorage.UpdateInternal(ADisposition.Marker);
  // rfDropped and rfHandler fall through all three steps without touching the storage.
  if (ADisposition.Fate == F::rfKept) AStorage.AddRec(AHeader, ABody);
}

} // namespace tallyra
