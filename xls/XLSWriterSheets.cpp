// The worksheet substreams: the sheet's stored records, its settings records
// regenerated from the model and the cell table.

#include "xls/XLSWriter.h"

#include "workbook/CellStore.h"
#include "workbook/DataWorkbook.h"
#include "workbook/Exception.h"
#include "workbook/Manager.h"
#include "workbook/References.h"
#include "workbook/Types.h"
#include "workbook/Worksheet.h"
#include "workbook/XFEditor.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"
#include "xls/ReaderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace tallyra {

namespace {

constexpr int32_t KMaxCol = BIFF8_MAXCOLS - 1;
constexpr int32_t KMaxRow = BIFF8_MAXROWS - 1;
// [MS-XLS] 2.4.346 WINDOW2 fPaged.
constexpr uint16_t KWindowPaged = 0x0400;

uint16_t ClampWord(double AValue) {
  const double r = std::round(AValue);
  return r <= 0 ? uint16_t{0} : r >= 0xFFFF ? uint16_t{0xFFFF} : static_cast<uint16_t>(r);
}

} // namespace

void TXLSWriter::WriteKeptSubstream(const TBoundsheetData* AEntry, const TBaseRecordStorage& ARecs) {
  if (!AEntry) throw Exception("Sheet has no BOUNDSHEET record");
  TBoundsheetList::WritePos(*AEntry, FOut);
  FSubstreamSheet = &AEntry->Name;
  // INDEX holds stream positions: of the sheet's DEFCOLWIDTH and of each of
  // its DBCELLs (the embedded charts' records are not the sheet's). Those
  // records are written as read, but not where they were read: the INDEX
  // gets their places in the stream written. One that does not match them
  // (another count of DBCELLs than of positions, no DEFCOLWIDTH, a body of
  // another size, more than one INDEX) cannot be mended and is left out:
  // readers find the rows without it.
  bool keepIndex = false;
  {
    const TRecordData* index = nullptr;
    int32_t indexes = 0, dbCells = 0;
    bool defColWidth = false;
    TNestedSubstreams nested;
    for (int32_t i = 0; i < ARecs.Count(); ++i) {
      const TRecordData* rec = ARecs.Items(i);
      if (!rec || nested.Nested(*rec)) continue;
      if (rec->RecId == BIFFID_INDEX) {
        index = rec;
        ++indexes;
      }
      dbCells += rec->RecId == BIFFID_DBCELL;
      defColWidth = defColWidth || rec->RecId == BIFFID_DEFCOLWIDTH;
    }
    constexpr int32_t KIndexHead = 16; // reserved, rwMic, rwMac, ibXF
    keepIndex = indexes == 1 && defColWidth && index->Length() == KIndexHead + 4 * dbCells;
  }
  int32_t indexBody = -1, defColWidth = -1;
  std::vector<int32_t> dbCells;
  // The sheet's own WINDOW2 says whether the window shows it, as a model
  // sheet's does: a file read that had that on another sheet than the
  // active one would open there in gnumeric.
  const bool shown = FActiveTab < FBoundsheetList.Count() && &FBoundsheetList.GetItems(FActiveTab) == AEntry;
  bool windowSeen = false;
  TNestedSubstreams nested;
  for (int32_t i = 0; i < ARecs.Count(); ++i) {
    const TRecordData* rec = ARecs.Items(i);
    if (!rec) continue;
    if (!nested.Nested(*rec)) {
      if (rec->RecId == BIFFID_WINDOW2 && !windowSeen && rec->Length() >= 2) {
        windowSeen = true;
        TRecordData window(*rec);
        const uint16_t o = static_cast<uint16_t>(window.Data()[0] | window.Data()[1] << 8);
        const uint16_t paged = shown ? o | KWindowPaged : o & ~KWindowPaged;
        window.Data()[1] = static_cast<uint8_t>(paged >> 8);
        WriteStoredRecord(window);
        continue;
      }
      if (rec->RecId == BIFFID_INDEX) {
        if (!keepIndex) continue;
        indexBody = FOut.Pos() + 4;
      } else if (rec->RecId == BIFFID_DEFCOLWIDTH && defColWidth < 0) {
        defColWidth = FOut.Pos();
      } else if (rec->RecId == BIFFID_DBCELL) {
        dbCells.push_back(FOut.Pos());
      }
    }
    WriteStoredRecord(*rec);
  }
  if (indexBody >= 0) {
    FOut.PutLongWord(indexBody + 12, static_cast<uint32_t>(defColWidth));
    for (size_t k = 0; k < dbCells.size(); ++k)
      FOut.PutLongWord(indexBody + 16 + 4 * static_cast<int32_t>(k), static_cast<uint32_t>(dbCells[k]));
  }
}

void TXLSWriter::WriteSheet(int32_t AIndex) {
  TSheet& sheet = FXLS.GetSheet(AIndex);
  if (sheet.KeptSubstream().Count() == 0) return WriteModelSheet(AIndex, FBoundsheetList.GetSheets(AIndex));
  // A macro sheet, whose cells the model does not hold, as it was read. What
  // was changed in its worksheet since the read is not in the file, and the
  // user hears of it.
  // A setting the records have no place for counts as a change too; at the
  // read the sheet had none.
  FSettingNotedInSheet = false;
  if (const auto& noted = sheet.KeptModelRecords();
      noted && (ModelSheetRecords(AIndex) != *noted || FSettingNotedInSheet))
    FChangesNotSaved.push_back(FManager.Worksheets().Items(AIndex)->Name());
  WriteKeptSubstream(FBoundsheetList.GetSheets(AIndex), sheet.KeptSubstream());
}

TBytes TXLSWriter::ModelSheetRecords(int32_t AIndex) {
  // Taken to compare only: the cell store's used area and the sheet's own
  // record storage are left as they were.
  TXLSCellMMU& cells = FManager.Worksheets().Items(AIndex)->Cells();
  const TXLSCellArea area = cells.Dimension();
  cells.CalcDimensions();
  TXLSWriteBuffer stream = std::exchange(FOut, TXLSWriteBuffer());
  const std::u16string* sheetName = FSubstreamSheet;
  FSheetRecordsOnly = true;
  const auto restore = [&] {
    cells.SetDimension(area);
    FSheetRecordsOnly = false;
    FSubstreamSheet = sheetName;
    std::swap(FOut, stream);
  };
  try {
    WriteModelSheet(AIndex, nullptr);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return stream.TakeData();
}

void TXLSWriter::WriteModelSheet(int32_t AIndex, const TBoundsheetData* AEntry) {
  TSheet& sheet = FXLS.GetSheet(AIndex);
  TRecordStorageSheet* stored = &sheet._Int_Records();
  TRecordStorageSheet defaults;
  if (!sheet._Int_HasDefaultRecords() || stored->Count() == 0) {
    if (FSheetRecordsOnly) {
      defaults.SetDefaultData();
      defaults.MoveAllDefault();
      stored = &defaults;
    } else {
      stored->MoveAllDefault();
      sheet._Int_SetHasDefaultRecords(true);
    }
  }
  const TRecordStorageSheet& recs = *stored;
  FCurrSheet = AIndex;
  FCurrXwSheet = FManager.Worksheets().Items(AIndex);
  FSubstreamSheet = &FCurrXwSheet->Name();
  FSheetExtStored = recs.FindOwnRecord(BIFFID_SHEETEXT) >= 0;
  // Recalculating a sheet's formulas when the file is opened has no record
  // of its own in an Excel 97 file that is read back.
  if (FCurrXwSheet->SheetCalcPr().FullCalcOnLoad) NoteSettingNotSaved(u"RecalcFormulas");
  NoteProtectionOptionsNotSaved();
  const TXLSCellArea& dim = FCurrXwSheet->Cells().Dimension();
  FLastColPlus1 = FCurrXwSheet->Cells().IsEmpty() ? 0 : dim.Col2 > KMaxCol ? BIFF8_MAXCOLS : dim.Col2 + 1;

  if (!FSheetRecordsOnly) {
    if (!AEntry) throw Exception("Sheet has no BOUNDSHEET record");
    TBoundsheetList::WritePos(*AEntry, FOut);
  }
  GatherTABLEs(recs);
  // A sheet without an SCL of its own gets one, when its zoom asks for it,
  // where the window's records have it: after WINDOW2 and the PLV after it.
  const TRecordData* newSCLAfter = nullptr;
  if (recs.FindOwnRecord(BIFFID_SCL) < 0) {
    const int32_t window = recs.FindOwnRecord(BIFFID_WINDOW2);
    if (window >= 0) {
      const TRecordData* next = window + 1 < recs.Count() ? recs.Items(window + 1) : nullptr;
      newSCLAfter = next && next->RecId == BIFFID_PLV ? next : recs.Items(window);
    }
  }
  // The records of a chart embedded in the sheet are the chart's: written as
  // they were read, never regenerated from the sheet's settings; only the
  // names its series and texts link to follow the names left out.
  TNestedSubstreams nested;
  for (int32_t i = 0; i < recs.Count(); ++i)
    if (const TRecordData* rec = recs.Items(i)) {
      if (nested.Nested(*rec)) {
        WriteStoredRecord(*rec);
      } else {
        WriteSheetRecord(*rec);
        if (rec == newSCLAfter) WriteSCL(nullptr);
      }
    }
  FTables.clear();
}

void TXLSWriter::GatherTABLEs(const TRecordStorageSheet& ARecs) {
  FTables.clear();
  TNestedSubstreams nested;
  for (int32_t i = 0; i < ARecs.Count(); ++i)
    if (const TRecordData* rec = ARecs.Items(i); rec && !nested.Nested(*rec) && rec->RecId == BIFFID_TABLE) {
      // [MS-XLS] 2.4.329 TABLE: rwFirst, rwLast, colFirst (a byte). One too
      // short to name its cell has no place and is left out.
      const auto body = rec->Data();
      if (body.size() < 5) continue;
      FTables[{body[0] | body[1] << 8, body[4]}].push_back(rec);
    }
}

void TXLSWriter::WriteSheetRecord(const TRecordData& ARec) {
  TXwCalcPr& calc = FManager.Workbook().CalcPr();
  TXwPrintOptions& print = FCurrXwSheet->PrintOptions();
  if (FSheetRecordsOnly) switch (ARec.RecId) {
    case BIFFID_CALCCOUNT:
    case BIFFID_CALCMODE:
    case BIFFID_REFMODE:
    case BIFFID_DELTA:
    case BIFFID_ITERATION:
    case BIFFID_SAVERECALC:
    case BIFFID_UNCALCED:
      return;
    default:
      break;
    }
  switch (ARec.RecId) {
  case BIFFID_CALCCOUNT:
    FOut.WordRecord(BIFFID_CALCCOUNT, static_cast<uint16_t>(calc.IterateCount));
    break;
  case BIFFID_CALCMODE:
    FOut.WordRecord(BIFFID_CALCMODE, calc.CalcMode == TXwCalcMode::cmManual      ? 0
                                     : calc.CalcMode == TXwCalcMode::cmAutomatic ? 1
                                                                                 : 0xFFFF);
    break;
  case BIFFID_REFMODE:
    FOut.WordRecord(BIFFID_REFMODE, calc.RefMode == TXwRefMode::x12rmA1 ? 1 : 0);
    break;
  case BIFFID_DELTA:
    FOut.Begin(BIFFID_DELTA);
    FOut.Double(calc.IterateDelta);
    FOut.End();
    break;
  case BIFFID_ITERATION:
    FOut.WordRecord(BIFFID_ITERATION, calc.Iterate ? 1 : 0);
    break;
  case BIFFID_SAVERECALC:
    FOut.WordRecord(BIFFID_SAVERECALC, calc.CalcOnSave ? 1 : 0);
    break;
  case BIFFID_UNCALCED:
    // Kept as read while the workbook is marked uncalculated, dropped once
    // it is not.
    if (!calc.CalcCompleted) WriteStoredRecord(ARec);
    break;
  case BIFFID_SHEETEXT:
    WriteSHEETEXT(&ARec);
    break;
  case BIFFID_PROTECT:
    // The protection group goes at PASSWORD; a storage without one (every
    // sheet the reader filled drops its PASSWORD into the model, and the
    // default sequence has none) gets it here.
    if (FXLS.GetSheet(FCurrSheet)._Int_Records().FindOwnRecord(BIFFID_PASSWORD) < 0) WriteProtection(true);
    break;
  case BIFFID_PASSWORD:
    WriteProtection(true);
    break;
  case BIFFID_PRINTHEADERS:
    FOut.WordRecord(BIFFID_PRINTHEADERS, print.Headings ? 1 : 0);
    break;
  case BIFFID_PRINTGRIDLINES:
    FOut.WordRecord(BIFFID_PRINTGRIDLINES, print.GridLines ? 1 : 0);
    break;
  case BIFFID_GRIDSET:
    FOut.WordRecord(BIFFID_GRIDSET, print.GridLinesSet ? 1 : 0);
    break;
  case BIFFID_HCENTER:
    FOut.WordRecord(BIFFID_HCENTER, print.HorizontalCentered ? 1 : 0);
    break;
  case BIFFID_VCENTER:
    FOut.WordRecord(BIFFID_VCENTER, print.VerticalCentered ? 1 : 0);
    break;
  case BIFFID_GUTS:
    WriteGUTS();
    break;
  case BIFFID_DEFAULTROWHEIGHT:
    WriteDEFAULTROWHEIGHT();
    break;
  case BIFFID_WSBOOL:
    WriteWSBOOL(ARec);
    break;
  case BIFFID_SETUP:
    WriteSETUP();
    break;
  case BIFFID_DEFCOLWIDTH:
    WriteDEFCOLWIDTH();
    break;
  case BIFFID_DIMENSIONS:
    WriteDIMENSIONS();
    break;
  case BIFFID_WINDOW2:
    WriteWINDOW2();
    break;
  case BIFFID_SCL:
    WriteSCL(&ARec);
    break;
  case BIFFID_INDEX:
  case BIFFID_DBCELL:
    // Row-block indexes of the file read no longer fit; none are written.
    break;
  case BIFFID_TABLE:
    // Written after the FORMULA of its first cell (WriteFormulaCell); one
    // whose cell holds no formula any more belongs nowhere and is left out.
    break;
  case INTERNAL_PAGEBREAKES:
    WritePageBreaks();
    break;
  case INTERNAL_HEADER:
    WriteHeaderFooter();
    break;
  case INTERNAL_MARGINS:
    WriteMargins();
    break;
  case INTERNAL_COLINFO:
    WriteCOLINFOs();
    break;
  case INTERNAL_CELLDATA:
    WriteROWs();
    WriteCells();
    {
      const TBaseRecordStorage& drawing = FXLS.GetSheet(FCurrSheet).CachedMSORecs();
      for (int32_t i = 0; i < drawing.Count(); ++i)
        if (const TRecordData* rec = drawing.Items(i)) WriteStoredRecord(*rec);
    }
    break;
  case INTERNAL_SUFFIXDATA:
    WriteAfterCells();
    break;
  default:
    if (ARec.RecId >= BIFFID_FIRST_INVALID) break;
    WriteStoredRecord(ARec);
    if (IsBOFId(ARec.RecId)) WriteUNCALCED();
  }
}

void TXLSWriter::WriteStoredRecord(const TRecordData& ARec) {
  if (!FNamesRenumbered) {
    FOut.Record(ARec.RecId, ARec.Data());
    return;
  }
  // The formulas of a record kept as it was read name names by their
  // position too: they follow the names the file does not get. A formula
  // whose layout is not known is written as it was read.
  std::vector<uint8_t> body(ARec.Data().begin(), ARec.Data().end());
  const auto where = [&] {
    char id[48];
    std::snprintf(id, sizeof id, "the record %.4X kept as read", static_cast<unsigned>(ARec.RecId));
    return Utf8ToUtf16(id) + (FSubstreamSheet ? u" on sheet " + *FSubstreamSheet : u"");
  };
  for (const std::span<uint8_t> tokens : StoredFormulas(ARec.RecId, body))
    RenumberNames(tokens, where);
  FOut.Record(ARec.RecId, body);
}

// ---------------------------------------------------------------------------
// Sheet format and page records

void TXLSWriter::WriteGUTS() {
  TXLSCellMMU& cells = FCurrXwSheet->Cells();
  int32_t rowLevel = 0, colLevel = 0;
  cells.BeginIterateRow();
  while (cells.IterateNextRow())
    rowLevel = std::max<int32_t>(rowLevel, cells.IterRow().OutlineLevel());
  TXwColumns& cols = FCurrXwSheet->Columns();
  for (int32_t i = 0; i < cols.Count(); ++i)
    if (const TXwColumn* c = cols.Items(i)) colLevel = std::max(colLevel, c->OutlineLevel);
  auto levels = [](int32_t ALevel) { return ALevel > 0 ? std::min(ALevel, 7) + 1 : 0; };
  FOut.Begin(BIFFID_GUTS);
  FOut.Word(0);
  FOut.Word(0);
  FOut.Word(static_cast<uint16_t>(levels(rowLevel)));
  FOut.Word(static_cast<uint16_t>(levels(colLevel)));
  FOut.End();
}

void TXLSWriter::WriteDEFAULTROWHEIGHT() {
  const double height = FCurrXwSheet->SheetFormatPr().DefaultRowHeight;
  FOut.Begin(BIFFID_DEFAULTROWHEIGHT);
  if (height > 0) {
    FOut.Word(1);
    FOut.Word(ClampWord(height));
  } else {
    FOut.Word(0);
    FOut.Word(255);
  }
  FOut.End();
}

void TXLSWriter::WriteWSBOOL(const TRecordData& ARec) {
  const TXwSheetPr& pr = FCurrXwSheet->SheetPr();
  // The bits the model does not hold (a dialog sheet, the window
  // synchronisation, the alternate evaluation and entry of formulas) stay as
  // the stored record has them.
  constexpr uint16_t KOutlineSymbols = 0x0C00; // of rows (bit 10) and columns (bit 11)
  constexpr uint16_t KModelBits = 0x0001 | 0x0020 | 0x0040 | 0x0080 | 0x0100 | KOutlineSymbols;
  const uint16_t stored = ARec.Length() >= 2 ? GetWord(ARec.Data(), 0) : uint16_t{0};
  uint16_t v = stored & ~KModelBits;
  if (pr.PageSetupPr.AutoPageBreaks) v |= 0x0001;
  if (pr.OutlinePr.ApplyStyles) v |= 0x0020;
  if (pr.OutlinePr.SummaryBelow) v |= 0x0040;
  if (pr.OutlinePr.SummaryRight) v |= 0x0080;
  if (pr.PageSetupPr.FitToPage) v |= 0x0100;
  // The outline symbols shown: those of rows, of columns or both, as the
  // record read says; those of rows, as Excel's own files have it, where it
  // showed none.
  if (pr.OutlinePr.ShowOutlineSymbols) v |= (stored & KOutlineSymbols) ? stored & KOutlineSymbols : 0x0400;
  FOut.WordRecord(BIFFID_WSBOOL, v);
}

void TXLSWriter::WriteDEFCOLWIDTH() {
  const double width = FCurrXwSheet->SheetFormatPr().DefaultColWidth;
  if (width > 0) FOut.WordRecord(BIFFID_DEFCOLWIDTH, ClampWord(width));
}

void TXLSWriter::WriteDIMENSIONS() {
  TXLSCellMMU& cells = FCurrXwSheet->Cells();
  FOut.Begin(BIFFID_DIMENSIONS);
  if (cells.IsEmpty()) {
    FOut.Zeros(14);
  } else {
    const TXLSCellArea& d = cells.Dimension();
    FOut.LongWord(static_cast<uint32_t>(d.Row1));
    FOut.LongWord(d.Row2 > KMaxRow ? 0x10000u : static_cast<uint32_t>(d.Row2 + 1));
    FOut.Word(static_cast<uint16_t>(std::min(d.Col1, KMaxCol)));
    FOut.Word(static_cast<uint16_t>(FLastColPlus1));
    FOut.Word(0);
  }
  FOut.End();
}

void TXLSWriter::WriteSETUP() {
  const TXwPageSetup& ps = FCurrXwSheet->PageSetup();
  const TXwPageMargins& m = FCurrXwSheet->PageMargins();
  TRecSETUP r;
  r.PaperSize = static_cast<uint16_t>(ps.PaperSize);
  r.Scale = static_cast<uint16_t>(ps.Scale);
  r.PageStart = static_cast<uint16_t>(ps.FirstPageNumber);
  r.FitWidth = static_cast<uint16_t>(ps.FitToWidth);
  r.FitHeight = static_cast<uint16_t>(ps.FitToHeight);
  r.Resolution = static_cast<uint16_t>(ps.HorizontalDpi);
  r.VertResolution = static_cast<uint16_t>(ps.VerticalDpi);
  r.HeaderMargin = m.Header;
  r.FooterMargin = m.Footer;
  r.Copies = static_cast<uint16_t>(ps.Copies);
  uint16_t o = 0;
  if (ps.PageOrder == TXwPageOrder::x12poOverThenDown) o |= 0x0001;
  // A sheet never given an orientation prints as the printer's default,
  // which is portrait; without the bit every reader would turn it landscape.
  if (ps.Orientation != TXwOrientation::x12oLandscape) o |= 0x0002;
  if (ps.BlackAndWhite) o |= 0x0008;
  if (ps.Draft) o |= 0x0010;
  if (ps.CellComments == TXwCellComments::x12ccAsDisplayed) o |= 0x0020;
  if (ps.CellComments == TXwCellComments::x12ccAtEnd) o |= 0x0220;
  // fUsePage: the pages are numbered from iPageStart, not from 1.
  if (ps.UseFirstPageNumber) o |= 0x0080;
  o |= static_cast<uint16_t>((static_cast<uint16_t>(ps.Errors) & 0x03) << 10);
  r.Options = o;
  std::array<uint8_t, TRecSETUP::Size> body{};
  EncodeRecord(r, body);
  FOut.Record(BIFFID_SETUP, body);
}

void TXLSWriter::WriteWINDOW2() {
  TXwSheetViews& views = FCurrXwSheet->SheetViews();
  const TXwSheetView* v = views.Count() > 0 ? views.Items(0) : nullptr;
  TXwSheetView fallback;
  if (!v) v = &fallback;
  // fPaged (0x0400) says the sheet is the one the window shows: Excel sets
  // it on the active sheet alone, and gnumeric opens the last sheet that
  // has it, whatever WINDOW1's active tab.
  uint16_t o = 0x00A0;
  if (ShownInTheWindow(FTabOfSheet[static_cast<size_t>(FCurrSheet)])) o |= KWindowPaged;
  if (v->ShowFormulas) o |= 0x0001;
  if (v->ShowGridLines) o |= 0x0002;
  if (v->ShowRowColHeaders) o |= 0x0004;
  if (v->ShowZeros) o |= 0x0010;
  if (v->DefaultGridColor) o |= 0x0020;
  if (v->RightToLeft) o |= 0x0040;
  if (v->ShowOutlineSymbols) o |= 0x0080;
  if (v->TabSelected) o |= 0x0200;
  if (v->Pane.Excel97 && v->Pane.State == TXwPaneState::x12psFrozen) o |= 0x0108;
  TXwCustomSheetViews& custom = FCurrXwSheet->CustomSheetViews();
  if (custom.Count() > 0 && custom.Items(0) &&
      custom.Items(0)->View == TXwSheetViewType::x12svtPageBreakPreview)
    o |= 0x0800;
  FOut.Begin(BIFFID_WINDOW2);
  FOut.Word(o);
  // The first visible cell, which the reader reads back.
  const TXLSCellArea& tl = v->TopLeftCell;
  FOut.Word(static_cast<uint16_t>(tl.Row1 >= 0 && tl.Row1 <= KMaxRow ? tl.Row1 : 0));
  FOut.Word(static_cast<uint16_t>(tl.Col1 >= 0 && tl.Col1 <= KMaxCol ? tl.Col1 : 0));
  FOut.LongWord(static_cast<uint32_t>(v->ColorId));
  FOut.Word(static_cast<uint16_t>(v->ZoomScalePageLayoutView));
  FOut.Word(static_cast<uint16_t>(v->ZoomScaleNormal));
  FOut.LongWord(0);
  FOut.End();
}

// [MS-XLS] 2.4.247 SCL: the zoom of the view the sheet shows, the one Excel
// opens it with; Excel writes none for 100 %. The view's ZoomScale is that
// zoom: as the file's SCL gave it, or as the caller set it since. An SCL the
// file gave is written as it was while the zoom is still the one it says.
void TXLSWriter::WriteSCL(const TRecordData* AStored) {
  const TXwSheetViews& views = FCurrXwSheet->SheetViews();
  const TXwSheetView* v = views.Count() > 0 ? views.Items(0) : nullptr;
  const int32_t zoom = v && v->ZoomScale > 0 ? std::clamp(v->ZoomScale, 10, 400) : 100;
  if (AStored && zoom == SCLZoom(AStored->Data()).value_or(100)) return WriteStoredRecord(*AStored);
  if (zoom == 100) return;
  const int32_t common = std::gcd(zoom, 100);
  FOut.Begin(BIFFID_SCL);
  FOut.Word(static_cast<uint16_t>(zoom / common));
  FOut.Word(static_cast<uint16_t>(100 / common));
  FOut.End();
}

void TXLSWriter::WritePageBreaks() {
  auto write = [&](uint16_t ARecId, TXwPageBreaks& ABreaks) {
    // At most as many as one record holds.
    const int32_t count = std::min(ABreaks.Count(), (MAXRECSZ_97 - 2) / 6);
    if (count == 0) return;
    FOut.Begin(ARecId);
    FOut.Word(static_cast<uint16_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const TXwBreak* b = ABreaks.Items(i);
      FOut.Word(static_cast<uint16_t>(b ? b->Id : 0));
      FOut.Word(static_cast<uint16_t>(b ? b->Min : 0));
      FOut.Word(static_cast<uint16_t>(b ? b->Max : 0));
    }
    FOut.End();
  };
  write(BIFFID_HORIZONTALPAGEBREAKS, FCurrXwSheet->RowBreaks());
  write(BIFFID_VERTICALPAGEBREAKS, FCurrXwSheet->ColBreaks());
}

void TXLSWriter::WriteHeaderFooter() {
  auto write = [&](uint16_t ARecId, const std::u16string& AText) {
    FOut.Begin(ARecId);
    if (!AText.empty()) {
      const std::u16string text = AText.substr(0, 255);
      FOut.Word(static_cast<uint16_t>(text.size()));
      FOut.Byte(1);
      FOut.Chars16(text);
    }
    FOut.End();
  };
  const TXwHeaderFooter& hf = FCurrXwSheet->HeaderFooter();
  write(BIFFID_HEADER, hf.OddHeader);
  write(BIFFID_FOOTER, hf.OddFooter);
  // The texts of even and first pages and the options about them belong to
  // [MS-XLS] HEADERFOOTER, which the reader keeps unread: written there they
  // would not come back, so a value other than a new sheet's is reported.
  const TXwHeaderFooter fresh;
  if (hf.EvenHeader != fresh.EvenHeader) NoteSettingNotSaved(u"EvenHeader");
  if (hf.EvenFooter != fresh.EvenFooter) NoteSettingNotSaved(u"EvenFooter");
  if (hf.FirstHeader != fresh.FirstHeader) NoteSettingNotSaved(u"FirstHeader");
  if (hf.FirstFooter != fresh.FirstFooter) NoteSettingNotSaved(u"FirstFooter");
  if (hf.DifferentOddEven != fresh.DifferentOddEven) NoteSettingNotSaved(u"DifferentOddEven");
  if (hf.DifferentFirst != fresh.DifferentFirst) NoteSettingNotSaved(u"DifferentFirst");
  if (hf.ScaleWithDoc != fresh.ScaleWithDoc) NoteSettingNotSaved(u"ScaleWithDoc");
  if (hf.AlignWithMargins != fresh.AlignWithMargins) NoteSettingNotSaved(u"AlignWithMargins");
}

void TXLSWriter::WriteSHEETEXT(const TRecordData* AStored) {
  // [MS-XLS] 2.4.269 SHEETEXT: frtHeader (12 bytes), cb (0x14, or 0x28 with
  // sheetExtOptional), icvPlain (7 bits of 32), then optionally icvPlain12
  // (7 bits of 32) and the tab colour as a CFColor (xclrType, xclrValue,
  // numTint). 0x7F is no colour; the reader takes every index from 64 on so.
  constexpr uint8_t KNoColor = 0x7F;
  const TXwColor& color = FCurrXwSheet->SheetPr().TabColor;
  uint8_t icv = KNoColor;
  switch (color.ColorType) {
  case TXwColorType::exctIndexed:
    if (color.Indexed < TXwIndexColor::xcAutomatic) icv = static_cast<uint8_t>(color.Indexed);
    break;
  case TXwColorType::exctRgb:
  case TXwColorType::exctTheme:
    icv = static_cast<uint8_t>(ColorToPaletteIndex(color, FManager.StyleSheet().Palette(), KNoColor));
    break;
  default:
    break;
  }
  const auto plain = [](uint8_t AIcv) -> uint8_t { return AIcv >= 64 ? 0x7F : AIcv; };
  constexpr size_t KPlainSize = 20, KOptionalSize = 40;
  if (AStored && AStored->Length() >= KPlainSize) {
    if (plain(AStored->Data()[16] & 0x7F) == icv) return WriteStoredRecord(*AStored);
    TBytes body(AStored->Data().begin(), AStored->Data().end());
    body[16] = static_cast<uint8_t>((body[16] & 0x80) | icv);
    if (body.size() >= KOptionalSize && GetLongWord(body, 12) >= KOptionalSize) {
      body[20] = static_cast<uint8_t>((body[20] & 0x80) | icv);
      // xclrType automatic (its value 0), or indexed with the index.
      PutLongWord(body, 24, icv == KNoColor ? 0 : 1);
      PutLongWord(body, 28, icv == KNoColor ? 0 : icv);
      std::fill(body.begin() + 32, body.begin() + 40, uint8_t{0}); // no tint
    }
    FOut.Record(BIFFID_SHEETEXT, body);
    return;
  }
  // A stored record too short to hold a colour stays while the sheet has
  // none; a colour replaces it.
  if (icv == KNoColor) {
    if (AStored) WriteStoredRecord(*AStored);
    return;
  }
  FOut.Begin(BIFFID_SHEETEXT);
  FOut.Word(BIFFID_SHEETEXT);
  FOut.Zeros(10);
  FOut.LongWord(KPlainSize);
  FOut.LongWord(icv);
  FOut.End();
}

void TXLSWriter::WriteUNCALCED() {
  // [MS-XLS] 2.4.331 UNCALCED, right after the BOF: 2 unused bytes.
  if (FSheetRecordsOnly || FManager.Workbook().CalcPr().CalcCompleted || FUncalcedRead) return;
  static constexpr uint8_t KUnused[2] = {0, 0};
  FOut.Record(BIFFID_UNCALCED, KUnused);
}

void TXLSWriter::WriteMargins() {
  // A margin the file read gave is written as it was, 0 too; any other only
  // where it differs from what a sheet without the record prints with.
  const TXwPageMargins& m = FCurrXwSheet->PageMargins();
  struct TMargin {
    uint16_t Id;
    double Value;
    bool Given;
    double Default;
  };
  const TMargin margins[] = {{BIFFID_LEFTMARGIN, m.Left, m.LeftGiven, XLS_DEFAULT_MARGIN_LEFT_RIGHT},
                             {BIFFID_TOPMARGIN, m.Top, m.TopGiven, XLS_DEFAULT_MARGIN_TOP_BOTTOM},
                             {BIFFID_RIGHTMARGIN, m.Right, m.RightGiven, XLS_DEFAULT_MARGIN_LEFT_RIGHT},
                             {BIFFID_BOTTOMMARGIN, m.Bottom, m.BottomGiven, XLS_DEFAULT_MARGIN_TOP_BOTTOM}};
  for (const TMargin& margin : margins)
    if (margin.Given || margin.Value != margin.Default) {
      FOut.Begin(margin.Id);
      FOut.Double(margin.Value);
      FOut.End();
    }
}

void TXLSWriter::WriteCOLINFOs() {
  TXwColumns& cols = FCurrXwSheet->Columns();
  for (int32_t i = 0; i < cols.Count(); ++i) {
    const TXwColumn* c = cols.Items(i);
    if (!c || c->Min > KMaxCol || c->Max < 0) continue;
    uint16_t options = 0;
    if (c->Options.contains(TXwColumnOption::xcoHidden)) options |= 0x0001;
    if (c->Options.contains(TXwColumnOption::xcoCustomWidth)) options |= 0x0002;
    // [MS-XLS] COLINFO fCollapsed is bit 12, where the reader takes it.
    if (c->Options.contains(TXwColumnOption::xcoCollapsed)) options |= 0x1000;
    options |= static_cast<uint16_t>((std::clamp(c->OutlineLevel, 0, 7)) << 8);
    FOut.Begin(BIFFID_COLINFO);
    FOut.Word(static_cast<uint16_t>(std::max(c->Min, 0)));
    FOut.Word(static_cast<uint16_t>(std::min(c->Max, KMaxCol)));
    FOut.Word(ClampWord(c->Width * 256)); // 1/256 of a character, as read
    FOut.Word(ModelStyleToFileXF(c->Style ? c->Style->Index() : 0));
    FOut.Word(options);
    FOut.Word(0);
    FOut.End();
  }
}

// ---------------------------------------------------------------------------
// The cell table

void TXLSWriter::WriteROWs() {
  TXLSCellMMU& cells = FCurrXwSheet->Cells();
  // A row without a height of its own is written at the sheet's default, as
  // Excel writes it; a default past what ROW's 15 bits hold as the flag
  // alone, which readers show at the default too.
  const int32_t sheetDefault = FCurrXwSheet->SheetFormatPr().RowHeightTwips();
  const uint16_t defaultWord =
      sheetDefault <= 0x7FFF ? static_cast<uint16_t>(sheetDefault) : XLS_ROW_DEFAULT_HEIGHT_WORD;
  cells.BeginIterateRow();
  while (cells.IterateNextRow()) {
    const int32_t row = cells.IterCellRow();
    if (row > KMaxRow) break;
    const TXLSMMURowHeaderRef h = cells.IterRow();
    const uint16_t xf = ModelStyleToFileXF(h.Style());
    uint16_t options = static_cast<uint16_t>(std::min<int32_t>(h.OutlineLevel(), 7));
    const TXLSRowOptions o = h.Options();
    if (o.contains(TXLSRowOption::xroCollapsed)) options |= 0x0010;
    if (o.contains(TXLSRowOption::xroHidden)) options |= 0x0020;
    if (o.contains(TXLSRowOption::xroCustomHeight)) options |= 0x0040;
    if (h.Style() != 0) options |= 0x0080; // fGhostDirty: the row's format counts
    options |= 0x0100;
    FOut.Begin(BIFFID_ROW);
    FOut.Word(static_cast<uint16_t>(row));
    FOut.Word(0);
    FOut.Word(static_cast<uint16_t>(FLastColPlus1));
    FOut.Word(h.HasOwnHeight() ? h.Height() : defaultWord);
    FOut.LongWord(0);
    FOut.Word(options);
    FOut.Word(xf);
    FOut.End();
  }
}

void TXLSWriter::WriteRKRun() {
  TRKData& r = FRKData;
  if (r.CachePtr == 0) return;
  if (r.CachePtr == 1) {
    FOut.Begin(BIFFID_RK);
    FOut.Word(static_cast<uint16_t>(FCurrRow));
    FOut.Word(static_cast<uint16_t>(r.FirstCol));
    FOut.Word(r.Cache[0].XF);
    FOut.LongWord(r.Cache[0].RK);
  } else {
    FOut.Begin(BIFFID_MULRK);
    FOut.Word(static_cast<uint16_t>(FCurrRow));
    FOut.Word(static_cast<uint16_t>(r.FirstCol));
    for (int32_t i = 0; i < r.CachePtr; ++i) {
      FOut.Word(r.Cache[static_cast<size_t>(i)].XF);
      FOut.LongWord(r.Cache[static_cast<size_t>(i)].RK);
    }
    FOut.Word(static_cast<uint16_t>(r.LastCol));
  }
  FOut.End();
  r.CachePtr = 0;
  r.FirstCol = r.LastCol = -1;
}

void TXLSWriter::WriteBlankRun() {
  TMulblankData& b = FMulblankData;
  if (b.CachePtr == 0) return;
  if (b.CachePtr == 1) {
    FOut.Begin(BIFFID_BLANK);
    FOut.Word(static_cast<uint16_t>(FCurrRow));
    FOut.Word(static_cast<uint16_t>(b.FirstCol));
    FOut.Word(b.Cache[0]);
  } else {
    FOut.Begin(BIFFID_MULBLANK);
    FOut.Word(static_cast<uint16_t>(FCurrRow));
    FOut.Word(static_cast<uint16_t>(b.FirstCol));
    for (int32_t i = 0; i < b.CachePtr; ++i)
      FOut.Word(b.Cache[static_cast<size_t>(i)]);
    FOut.Word(static_cast<uint16_t>(b.LastCol));
  }
  FOut.End();
  b.CachePtr = 0;
  b.FirstCol = b.LastCol = -1;
}

void TXLSWriter::WriteNumberCell(int32_t ACol, int32_t ARow, uint16_t AXF, double AValue) {
  FOut.Begin(BIFFID_NUMBER);
  FOut.Word(static_cast<uint16_t>(ARow));
  FOut.Word(static_cast<uint16_t>(ACol));
  FOut.Word(AXF);
  FOut.Double(AValue);
  FOut.End();
}

void TXLSWriter::WriteCells() {
  TXLSCellMMU& cells = FCurrXwSheet->Cells();
  FRKData.CachePtr = 0;
  FRKData.FirstCol = FRKData.LastCol = -1;
  FMulblankData.CachePtr = 0;
  FMulblankData.FirstCol = FMulblankData.LastCol = -1;
  FCurrRow = -1;
  auto flush = [&] {
    WriteRKRun();
    WriteBlankRun();
  };
  cells.BeginIterate(0);
  while (cells.IterateNext()) {
    const int32_t col = cells.IterCellCol(), row = cells.IterCellRow();
    if (col > KMaxCol || row > KMaxRow) continue;
    if (row != FCurrRow) {
      flush();
      FCurrRow = row;
    }
    const TXLSCellType type = cells.IterCellType();
    if (type != TXLSCellType::xctBlank && type != TXLSCellType::xctFloat) flush();
    const uint16_t xf = ModelStyleToFileXF(cells.IterGetStyleIndex());
    switch (type) {
    case TXLSCellType::xctBlank: {
      TMulblankData& b = FMulblankData;
      if (b.CachePtr > 0 && col != b.LastCol + 1) {
        WriteBlankRun();
        FOut.Begin(BIFFID_BLANK);
        FOut.Word(static_cast<uint16_t>(row));
        FOut.Word(static_cast<uint16_t>(col));
        FOut.Word(xf);
        FOut.End();
        break;
      }
      if (b.CachePtr >= static_cast<int32_t>(b.Cache.size())) throw Exception("Mulblank Cache overflow");
      if (b.CachePtr == 0) b.FirstCol = col;
      b.Cache[static_cast<size_t>(b.CachePtr++)] = xf;
      b.LastCol = col;
      break;
    }
    case TXLSCellType::xctBoolean:
    case TXLSCellType::xctError: {
      uint8_t value = 0, isError = 0;
      if (type == TXLSCellType::xctBoolean) {
        value = cells.IterGetBoolean() ? 1 : 0;
      } else {
        const TXwCellError e = cells.IterGetError();
        if (e == TXwCellError::errUnknown) {
          char msg[64];
          std::snprintf(msg, sizeof msg, "Invalid error value in cell %d:%d", row, col);
          throw Exception(msg);
        }
        value = CellErrorToErrorCode(e);
        isError = 1;
      }
      FOut.Begin(BIFFID_BOOLERR);
      FOut.Word(static_cast<uint16_t>(row));
      FOut.Word(static_cast<uint16_t>(col));
      FOut.Word(xf);
      FOut.Byte(value);
      FOut.Byte(isError);
      FOut.End();
      break;
    }
    case TXLSCellType::xctString:
      FOut.Begin(BIFFID_LABELSST);
      FOut.Word(static_cast<uint16_t>(row));
      FOut.Word(static_cast<uint16_t>(col));
      FOut.Word(xf);
      FOut.LongWord(static_cast<uint32_t>(cells.IterGetStringIndex()));
      FOut.End();
      break;
    case TXLSCellType::xctFloat: {
      const double value = cells.IterGetFloat();
      uint32_t rk = 0;
      TRKData& r = FRKData;
      // Only exact compact forms: the value read back is the same double.
      if (DoubleToRK(value, rk) && (r.CachePtr == 0 || col == r.LastCol + 1)) {
        if (r.CachePtr >= static_cast<int32_t>(r.Cache.size())) throw Exception("RK Cache overflow");
        if (r.CachePtr == 0) r.FirstCol = col;
        r.Cache[static_cast<size_t>(r.CachePtr++)] = {xf, rk};
        r.LastCol = col;
      } else {
        WriteRKRun();
        WriteNumberCell(col, row, xf, value);
      }
      break;
    }
    case TXLSCellType::xctFloatFormula:
    case TXLSCellType::xctStringFormula:
    case TXLSCellType::xctBooleanFormula:
    case TXLSCellType::xctErrorFormula:
      WriteFormulaCell(col, row, xf);
      break;
    default:
      break;
    }
  }
  flush();
}

namespace {

// A STRING record body's characters may run on into CONTINUE records, each
// starting with the width flag.
void WriteLongString(TXLSWriteBuffer& AOut, uint16_t ARecId, std::u16string_view AText) {
  AOut.Begin(ARecId);
  AOut.Word(static_cast<uint16_t>(AText.size()));
  AOut.Byte(1);
  size_t done = 0;
  for (;;) {
    const size_t n = std::min<size_t>(AText.size() - done, static_cast<size_t>(AOut.Free() / 2));
    AOut.Chars16(AText.substr(done, n));
    done += n;
    if (done >= AText.size()) break;
    AOut.End();
    AOut.Begin(BIFFID_CONTINUE);
    AOut.Byte(1);
  }
  AOut.End();
}

} // namespace

void TXLSWriter::WriteFormulaCell(int32_t ACol, int32_t ARow, uint16_t AXF) {
  TXLSCellMMU& cells = FCurrXwSheet->Cells();
  const TXLSCellType type = cells.IterCellType();
  cells.IterGetFormula();
  const TXLSFormulaHelper& h = cells.FormulaHelper();
  const TXLSCellFormulaType kind = h.FormulaType();
  if (kind == TXLSCellFormulaType::xcftDataTable || kind == TXLSCellFormulaType::xcftDataTableChild) return;

  // The tokens, and for an array formula's anchor the ARRAY record's.
  TBytes tokens, arrayTokens;
  auto ptgExp = [&](int32_t ARow2, int32_t ACol2) {
    return TBytes{0x01, static_cast<uint8_t>(ARow2), static_cast<uint8_t>(ARow2 >> 8),
                  static_cast<uint8_t>(ACol2), static_cast<uint8_t>(ACol2 >> 8)};
  };
  // A token buffer with its flag byte: 0xFF compiled tokens; 0xFE a word n,
  // then tokens and n bytes of array constants, written together.
  auto compiled = [&](TBytes& AOut, uint16_t& ACce) {
    const uint8_t* p = h.Ptgs();
    const int32_t size = h.PtgsSize();
    if (p && size > 0 && p[0] == 0xFF) {
      AOut.assign(p + 1, p + size);
      ACce = static_cast<uint16_t>(size - 1);
    } else if (p && size >= 3 && p[0] == 0xFE) {
      const int32_t consts = p[1] | p[2] << 8;
      if (consts > size - 3) throw Exception("Invalid stored formula");
      AOut.assign(p + 3, p + size);
      ACce = static_cast<uint16_t>(size - 3 - consts);
    } else {
      return false;
    }
    RenumberNames(std::span(AOut).first(ACce),
                  [&] { return FCurrXwSheet->Name() + u"!" + CellRefText(ACol, ARow); });
    return true;
  };
  uint16_t cce = 0, arrayCce = 0;
  switch (kind) {
  case TXLSCellFormulaType::xcftArray:
    tokens = ptgExp(ARow, ACol);
    cce = 5;
    if (!compiled(arrayTokens, arrayCce)) throw Exception("Array formula without tokens");
    break;
  case TXLSCellFormulaType::xcftArrayChild:
  case TXLSCellFormulaType::xcftArrayChild97:
    tokens = ptgExp(h.ParentRow(), h.ParentCol());
    cce = 5;
    break;
  default:
    if (!compiled(tokens, cce)) {
      // A formula kept as text goes through the formula encoder. Without one
      // (the library has none) it cannot be written, and a FORMULA without
      // tokens is no formula Excel reads: the save is refused, naming the
      // cell and saying why.
      const auto refuse = [&](std::u16string_view AWhy) {
        throw WriteRefusedException(u"The formula \"" + h.Formula() + u"\" in cell " +
                                    CellRefText(ACol, ARow) + u" of sheet \"" + FCurrXwSheet->Name() +
                                    u"\" can not be written: " + std::u16string(AWhy));
      };
      if (!FXLS.FormulaHandler().HasFormulaCoder()) refuse(u"formulas given as text are not compiled");
      const int32_t n = FXLS.FormulaHandler().EncodeFormula(h.Formula(), 0, tokens);
      if (n <= 0) refuse(u"it does not compile");
      tokens.resize(static_cast<size_t>(n));
      cce = static_cast<uint16_t>(tokens.size());
    }
  }

  FOut.Begin(BIFFID_FORMULA);
  FOut.Word(static_cast<uint16_t>(ARow));
  FOut.Word(static_cast<uint16_t>(ACol));
  FOut.Word(AXF);
  switch (type) {
  case TXLSCellType::xctStringFormula:
    FOut.Byte(h.AsString().empty() ? 3 : 0);
    FOut.Zeros(5);
    FOut.Word(0xFFFF);
    break;
  case TXLSCellType::xctBooleanFormula:
    FOut.Byte(1);
    FOut.Byte(0);
    FOut.Byte(h.AsBoolean() ? 1 : 0);
    FOut.Zeros(3);
    FOut.Word(0xFFFF);
    break;
  case TXLSCellType::xctErrorFormula:
    FOut.Byte(2);
    FOut.Byte(0);
    FOut.Byte(CellErrorToErrorCode(h.AsError()));
    FOut.Zeros(3);
    FOut.Word(0xFFFF);
    break;
  default:
    FOut.Double(h.AsFloat());
  }
  // [MS-XLS] FORMULA fAlwaysCalc: recalculated when the file is opened.
  FOut.Word(FManager.Workbook().CalcPr().FullCalcOnLoad ? 0x0001 : 0);
  FOut.LongWord(0);
  FOut.Word(cce);
  FOut.Bytes(tokens);
  FOut.End();

  // [MS-XLS] CELL: a data table's TABLE follows the FORMULA of its first
  // cell, before the formula's STRING.
  if (const auto table = FTables.find({ARow, ACol}); table != FTables.end())
    for (const TRecordData* rec : table->second)
      WriteStoredRecord(*rec);

  if (kind == TXLSCellFormulaType::xcftArray) {
    const TXLSFormulaArea& a = h.TargetRef();
    FOut.Begin(BIFFID_ARRAY);
    FOut.Word(static_cast<uint16_t>(a.Row1));
    FOut.Word(static_cast<uint16_t>(a.Row2));
    FOut.Byte(static_cast<uint8_t>(a.Col1));
    FOut.Byte(static_cast<uint8_t>(a.Col2));
    FOut.Word(h.Options() & 0x0001);
    FOut.LongWord(0);
    FOut.Word(arrayCce);
    FOut.Bytes(arrayTokens);
    FOut.End();
  }
  if (type == TXLSCellType::xctStringFormula && !h.AsString().empty())
    WriteLongString(FOut, BIFFID_STRING, h.AsString());
}

} // namespace tallyra
