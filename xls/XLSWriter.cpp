// The writer object, the order of the whole write and the globals substream.

#include "xls/XLSWriter.h"

#include "workbook/CellStore.h"
#include "workbook/DataWorkbook.h"
#include "workbook/Exception.h"
#include "workbook/Manager.h"
#include "workbook/PopulatePages.h"
#include "workbook/Worksheet.h"
#include "workbook/XLSTypes.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"
#include "xls/ExternalNames.h"
#include "xls/Names.h"
#include "xls/ReaderSettings.h"
#include "xls/SheetCharts.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

namespace tallyra {

std::unique_ptr<TBIFFFileWriter> CreateXLSWriter(TBIFF5& AXLS) { return std::make_unique<TXLSWriter>(AXLS); }

namespace {

// One reference of a name the component made.
struct TComponentRef {
  int32_t Sheet = 0;
  int32_t Row1 = 0, Row2 = 0, Col1 = 0, Col2 = 0;
};

// The references of a name the component made. Such a name holds the
// component's own token form (component/FormulaHandler.h): the byte 0x01,
// then 3-D cells (0x3A: sheet u16, row u32, column u16) and areas (0x3B:
// sheet u16, first and last row u32, first and last column u16), each after
// the first followed by a union (0x10); row bit 31 and column bit 15 flag an
// absolute coordinate; sheet 0xFFFF is a deleted sheet. False for tokens of
// any other form.
bool ComponentRefs(std::span<const uint8_t> APtgs, std::vector<TComponentRef>& ARefs) {
  ARefs.clear();
  if (APtgs.size() < 2 || APtgs[0] != 0x01) return false;
  size_t at = 1;
  while (at < APtgs.size()) {
    const uint8_t id = PtgToRefClass(APtgs[at]);
    if (id == 0x10 && !ARefs.empty()) {
      ++at;
      continue;
    }
    const bool area = id == 0x3B;
    const size_t size = area ? 15 : 9;
    if ((id != 0x3A && !area) || APtgs.size() - at < size) return false;
    const std::span<const uint8_t> t = APtgs.subspan(at, size);
    TComponentRef ref;
    ref.Sheet = GetWord(t, 1);
    ref.Row1 = static_cast<int32_t>(GetLongWord(t, 3) & 0x7FFFFFFF);
    ref.Row2 = area ? static_cast<int32_t>(GetLongWord(t, 7) & 0x7FFFFFFF) : ref.Row1;
    ref.Col1 = GetWord(t, area ? 11 : 7) & 0x7FFF;
    ref.Col2 = area ? GetWord(t, 13) & 0x7FFF : ref.Col1;
    ARefs.push_back(ref);
    at += size;
  }
  return !ARefs.empty();
}

// A stream's path for a message: property-set streams begin with a control
// character ("\5SummaryInformation"), which is left out.
std::u16string PrintableName(const std::u16string& APath) {
  std::u16string name;
  for (char16_t c : APath)
    if (c >= 0x20) name.push_back(c);
  return name;
}

} // namespace

// ---------------------------------------------------------------------------
// TXLSWriteBuffer

void TXLSWriteBuffer::Begin(uint16_t ARecId) {
  FHeaderPos = Pos();
  Word(ARecId);
  Word(0);
  FBodyStart = Pos();
}

void TXLSWriteBuffer::End() {
  if (FHeaderPos < 0) throw Exception("Record ended that was never begun");
  const int32_t length = Pos() - FBodyStart;
  // A writer checks that what it wrote fits the record it declared.
  if (length > MAXRECSZ_97) throw Exception("Record body too large");
  PutWord(FHeaderPos + 2, static_cast<uint16_t>(length));
  FHeaderPos = -1;
}

void TXLSWriteBuffer::Record(uint16_t ARecId, std::span<const uint8_t> ABody) {
  Begin(ARecId);
  Bytes(ABody);
  End();
}

void TXLSWriteBuffer::WordRecord(uint16_t ARecId, uint16_t AValue) {
  Begin(ARecId);
  Word(AValue);
  End();
}

void TXLSWriteBuffer::Grow(size_t ACount) {
  // Positions and lengths in the stream are 32-bit.
  if (ACount > static_cast<size_t>(INT32_MAX) - FSize) throw Exception("The workbook stream is too large");
  // Within the room reserved the buffer grows by a quarter at a time (its
  // pages made resident in one call, not faulted in one by one as they are
  // zero-filled); beyond the capacity the vector's own growth doubles it.
  size_t size = std::max(FSize + ACount, FData.size() + std::max<size_t>(65536, FData.size() / 4));
  if (FSize + ACount <= FData.capacity()) {
    size = std::min(size, FData.capacity());
    PopulatePages(FData.data() + FData.size(), FData.data() + size);
  }
  FData.resize(size);
}

void TXLSWriteBuffer::Double(double AValue) {
  const auto bits = std::bit_cast<uint64_t>(AValue);
  uint8_t* p = Room(8);
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void TXLSWriteBuffer::Chars16(std::u16string_view AText) {
  for (const char16_t c : AText)
    Word(c);
}

void TXLSWriteBuffer::PutWord(int32_t AAt, uint16_t AValue) {
  if (AAt < 0 || static_cast<size_t>(AAt) + 2 > FSize)
    throw Exception("Write buffer: word at " + std::to_string(AAt) + " is past the stream");
  FData[static_cast<size_t>(AAt)] = static_cast<uint8_t>(AValue);
  FData[static_cast<size_t>(AAt) + 1] = static_cast<uint8_t>(AValue >> 8);
}

void TXLSWriteBuffer::PutLongWord(int32_t AAt, uint32_t AValue) {
  PutWord(AAt, static_cast<uint16_t>(AValue));
  PutWord(AAt + 2, static_cast<uint16_t>(AValue >> 16));
}

// ---------------------------------------------------------------------------
// TBoundsheetList

void TBoundsheetList::AddSheet(int32_t AIndex, const std::u16string& AName, THiddenState AHidden,
                               TWorksheetType AType) {
  TBoundsheetData d;
  switch (AType) {
  case TWorksheetType::wtVBModule:
    d.BoundsheetType = TBoundsheetType::btVBModule;
    break;
  case TWorksheetType::wtExcel4Macro:
    d.BoundsheetType = TBoundsheetType::btExcel4Macro;
    break;
  default:
    d.BoundsheetType = TBoundsheetType::btSheet;
  }
  d.Index = AIndex;
  d.Name = AName;
  d.Hidden = AHidden;
  FItems.push_back(std::move(d));
}

void TBoundsheetList::AddChart(int32_t AIndex, const std::u16string& AName, THiddenState AHidden) {
  TBoundsheetData d;
  d.BoundsheetType = TBoundsheetType::btChart;
  d.Index = AIndex;
  d.Name = AName;
  d.Hidden = AHidden;
  FItems.push_back(std::move(d));
}

TBoundsheetData& TBoundsheetList::GetItems(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) throw Exception("Sheet list index out of range");
  return FItems[static_cast<size_t>(AIndex)];
}

TBoundsheetData* TBoundsheetList::GetSheets(int32_t AIndex) {
  for (auto& d : FItems)
    if (d.BoundsheetType != TBoundsheetType::btChart && d.Index == AIndex) return &d;
  return nullptr;
}

TBoundsheetData* TBoundsheetList::GetCharts(int32_t AIndex) {
  for (auto& d : FItems)
    if (d.BoundsheetType == TBoundsheetType::btChart && d.Index == AIndex) return &d;
  return nullptr;
}

int32_t TBoundsheetList::Find(std::u16string_view AName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Name == AName) return static_cast<int32_t>(i);
  return -1;
}

void TBoundsheetList::WritePos(const TBoundsheetData& AEntry, TXLSWriteBuffer& AStream) {
  if (AEntry.FilePos < 0) throw Exception("Sheet has no BOUNDSHEET record");
  AStream.PutLongWord(AEntry.FilePos, static_cast<uint32_t>(AStream.Pos()));
}

// ---------------------------------------------------------------------------
// Shared helpers

uint16_t ModelFontRef(int32_t AModelPos) {
  return AModelPos > 0 ? static_cast<uint16_t>(ModelFontToFile(AModelPos)) : uint16_t{0};
}

uint16_t ColorToPaletteIndex(const TXwColor& AColor, const TXwPalette& APalette, uint16_t AAutomatic) {
  switch (AColor.ColorType) {
  case TXwColorType::exctAuto:
  case TXwColorType::exctUnassigned:
    return AAutomatic;
  case TXwColorType::exctIndexed:
    if (AColor.Tint == 0) return static_cast<uint16_t>(AColor.Indexed);
    break;
  default:
    break;
  }
  return NearestPaletteIndex(APalette, XwColorToRGB(AColor, APalette));
}

// ---------------------------------------------------------------------------
// TXLSWriter: the whole write

TXLSWriter::TXLSWriter(TBIFF5& AXLS) : FManager(AXLS.Manager()), FXLS(AXLS) {}

void TXLSWriter::BuildBoundsheetList() {
  FBoundsheetList.Clear();
  const TXwDataWorksheets& sheets = FManager.Worksheets();
  if (sheets.Count() != FXLS.Sheets().Count())
    throw Exception("The workbook model and the sheet list do not agree on the number of sheets");
  const TSheetCharts& charts = FXLS.SheetCharts();
  FTabOfSheet.assign(static_cast<size_t>(FXLS.Sheets().Count()), -1);
  FTabOfChart.assign(static_cast<size_t>(charts.Count()), -1);
  // A chart sheet whose substream was never read (a read that failed before
  // it) is not written; a reference to it is one to a missing sheet.
  for (const int32_t tab : charts.TabOrder(FXLS.Sheets().Count())) {
    if (IsKeptSheet(tab)) {
      const int32_t k = tab - KKeptSheetBase;
      FTabOfChart[static_cast<size_t>(k)] = FBoundsheetList.Count();
      FBoundsheetList.AddChart(k, charts.Items(k).Name, charts.Items(k).Hidden);
      continue;
    }
    // The worksheet's state is the model's: what the file said, or what the
    // caller set since.
    const TXwDataWorksheet& sheet = *sheets.Items(tab);
    const THiddenState hidden = sheet.State() == TXwVisibility::x12vVeryHidden ? THiddenState::hsVeryHidden
                                : sheet.State() == TXwVisibility::x12vHidden   ? THiddenState::hsHidden
                                                                               : THiddenState::hsVisible;
    FTabOfSheet[static_cast<size_t>(tab)] = FBoundsheetList.Count();
    FBoundsheetList.AddSheet(tab, sheet.Name(), hidden, FXLS.GetSheet(tab).WorksheetType());
  }
  // An active tab past the tabs would make Excel refuse the file. The tabs
  // are the file's, chart sheets included.
  const TXwBookViews& views = FManager.Workbook().BookViews();
  FActiveTab = views.Count() > 0 && views.Items(0) ? views.Items(0)->ActiveTab : 0;
  if (FActiveTab < 0 || FActiveTab >= FBoundsheetList.Count()) FActiveTab = 0;
}

uint16_t TXLSWriter::FileSheet(int32_t ASheet) const {
  if (ASheet >= 0 && static_cast<size_t>(ASheet) < FTabOfSheet.size())
    return static_cast<uint16_t>(FTabOfSheet[static_cast<size_t>(ASheet)]);
  if (IsKeptSheet(ASheet)) {
    const auto k = static_cast<size_t>(ASheet - KKeptSheetBase);
    return k < FTabOfChart.size() && FTabOfChart[k] >= 0 ? static_cast<uint16_t>(FTabOfChart[k])
                                                         : static_cast<uint16_t>(KMissingSheet);
  }
  return static_cast<uint16_t>(ASheet);
}

TBytes TXLSWriter::WriteWorkbookStream() {
  // A workbook given a password (the document's, the BIFF object's) would be
  // enciphered, which this writer cannot do: it is not written at all rather
  // than in clear, and nothing has reached a file or stream yet.
  if (!FXLS.Password().empty() || !FManager.Password().empty())
    throw Exception("Enciphered workbooks can not be written");
  // ChemStation writes BIFF8 records into a "Book" stream, which is read as
  // Excel 5.0: what counts is the records kept, and their BOF says BIFF8.
  const bool biff8 = FXLS.Version() == TExcelVersion::xvExcel97 ||
                     (FXLS.Records().Count() > 0 && FXLS.Records().BOF().VersionNumber == 0x0600);
  if (!biff8) throw Exception("Only Excel 97 workbooks can be written");
  FOut = TXLSWriteBuffer();
  // The used areas decide DIMENSIONS and the ROW records; from them, 18
  // bytes a cell (a NUMBER record; texts and compact numbers take less) make
  // one allocation of the stream for most workbooks. Room not written to is
  // never touched, so it costs no memory.
  size_t cells = 0;
  for (int32_t i = 0; i < FManager.Worksheets().Count(); ++i) {
    TXLSCellMMU& store = FManager.Worksheets().Items(i)->Cells();
    store.CalcDimensions();
    const TXLSCellArea& d = store.Dimension();
    if (d.Col1 >= 0 && d.Row1 >= 0) cells += static_cast<size_t>(d.Col2 - d.Col1 + 1) * (d.Row2 - d.Row1 + 1);
  }
  FOut.Reserve(std::min<size_t>(64 * 1024 + cells * 18, size_t{256} << 20));
  BuildBoundsheetList();
  NumberNames();
  FChangesNotSaved.clear();
  FSettingsNotSaved.clear();
  FProtectionOptionsNotSaved.clear();
  if (FXLS.Records().Count() == 0) FXLS.Records().MoveAllDefault();
  FUncalcedRead = false;
  for (int32_t i = 0; i < FXLS.Sheets().Count(); ++i) {
    const TSheet& sheet = FXLS.GetSheet(i);
    const TBaseRecordStorage& recs =
        sheet.KeptSubstream().Count() > 0 ? sheet.KeptSubstream() : sheet._Int_Records();
    FUncalcedRead = FUncalcedRead || recs.FindOwnRecord(BIFFID_UNCALCED) >= 0;
  }
  FSubstreamSheet = nullptr;
  NoteDocPropsNotSaved();
  WriteGlobals();
  for (int32_t i = 0; i < FBoundsheetList.Count(); ++i) {
    const TBoundsheetData& d = FBoundsheetList.GetItems(i);
    if (d.BoundsheetType == TBoundsheetType::btChart)
      WriteKeptSubstream(&d, FXLS.SheetCharts().Items(d.Index).Records);
    else
      WriteSheet(d.Index);
  }
  return FOut.TakeData();
}

void TXLSWriter::WriteToStream(TStream* AStream) {
  // The stream is built whole before anything reaches the file or the
  // target stream: a failure leaves them as they were.
  TBytes workbook = WriteWorkbookStream();
  TXLSStream stream(FXLS.VBA());
  stream.SetExtraObjects(&FXLS.ExtraObjects());
  stream.SetTargetStream(AStream);
  stream.SetSaveVBA(FXLS.PreserveMacros());
  stream.OpenStorageWrite(FXLS.Filename(), TExcelVersion::xvExcel97);
  // The stream was built in one buffer; the document is written around it.
  stream.AdoptWorkbookStream(std::move(workbook));
  if (stream.SaveVBA()) stream.WriteVBA();
  stream.CloseStorage();
  // What the read file held beside the workbook and could not be read then is
  // not in the written file: the user hears of each such stream.
  for (const TCompoundLostStream& lost : stream.LostStreams())
    FManager.Errors().Warning(PrintableName(lost.Path), XLSERR_FILE_STREAM_LEFT_OUT);
  // Nor are the changes made to a sheet written as it was read.
  for (const std::u16string& sheet : FChangesNotSaved)
    FManager.Errors().Warning(sheet, XLSERR_KEPT_SHEET_CHANGES_NOT_SAVED);
  for (const std::u16string& setting : FSettingsNotSaved)
    FManager.Errors().Warning(setting, XLSERR_SETTING_NOT_SAVED);
  for (const std::u16string& property : FDocPropsNotSaved)
    FManager.Errors().Warning(property, XLSERR_DOCPROP_NOT_SAVED);
  for (const std::u16string& option : FProtectionOptionsNotSaved)
    FManager.Errors().Warning(option, XLSERR_PROTECTION_OPTION_NOT_SAVED);
}

void TXLSWriter::NoteSettingNotSaved(std::u16string_view ASetting) {
  // While a kept sheet's records are compared, a setting without a place is
  // a change to that sheet like any other.
  if (FSheetRecordsOnly) {
    FSettingNotedInSheet = true;
    return;
  }
  std::u16string what = u"\"" + std::u16string(ASetting) + u"\"";
  what += FSubstreamSheet ? u" of sheet \"" + *FSubstreamSheet + u"\"" : std::u16string(u" of the workbook");
  if (std::find(FSettingsNotSaved.begin(), FSettingsNotSaved.end(), what) == FSettingsNotSaved.end())
    FSettingsNotSaved.push_back(std::move(what));
}

void TXLSWriter::NoteDocPropsNotSaved() {
  FDocPropsNotSaved.clear();
  const TXwDocProps& props = FManager.DocProps();
  const TXwDocProps fresh;
  if (props.Creator != fresh.Creator) FDocPropsNotSaved.push_back(u"\"Creator\"");
  if (props.LastModifiedBy != fresh.LastModifiedBy) FDocPropsNotSaved.push_back(u"\"LastModifiedBy\"");
  if (props.DateCreated != fresh.DateCreated) FDocPropsNotSaved.push_back(u"\"DateCreated\"");
  if (props.DateModified != fresh.DateModified) FDocPropsNotSaved.push_back(u"\"DateModified\"");
}

void TXLSWriter::NoteKeptSheets() {
  TSheets& list = FXLS.Sheets();
  if (FManager.Worksheets().Count() != list.Count()) return;
  bool any = false;
  for (int32_t i = 0; i < list.Count(); ++i) {
    TSheet& sheet = FXLS.GetSheet(i);
    if (sheet.KeptSubstream().Count() > 0) {
      any = true;
      continue;
    }
    NoteProtectionOptions(sheet, FManager.Worksheets().Items(i)->SheetProtection());
  }
  if (!any) return;
  BuildBoundsheetList();
  NumberNames();
  for (int32_t i = 0; i < list.Count(); ++i) {
    TSheet& sheet = FXLS.GetSheet(i);
    if (sheet.KeptSubstream().Count() == 0) continue;
    // A model the writer cannot write now will not be written at the save
    // either; then there is nothing to compare.
    try {
      sheet.SetKeptModelRecords(ModelSheetRecords(i));
    } catch (const std::exception&) {
      sheet.SetKeptModelRecords(std::nullopt);
    }
  }
}

// ---------------------------------------------------------------------------
// The globals

void TXLSWriter::WriteGlobals() {
  const TRecordStorageGlobals& recs = FXLS.Records();
  TNestedSubstreams nested; // a substream kept inside the globals is written as read
  FTABIDWritten = false;
  for (int32_t i = 0; i < recs.Count(); ++i) {
    const TRecordData* rec = recs.Items(i);
    if (!rec) continue;
    try {
      if (nested.Nested(*rec))
        WriteStoredRecord(*rec);
      else
        WriteGlobalsRecord(*rec);
    } catch (const WriteRefusedException&) {
      throw;
    } catch (const std::exception& e) {
      char head[64];
      std::snprintf(head, sizeof head, "Error on writing record # %d\r", i);
      throw Exception(std::string(head) + e.what());
    }
  }
}

void TXLSWriter::WriteGlobalsRecord(const TRecordData& ARec) {
  TXwDataWorkbook& wb = FManager.Workbook();
  switch (ARec.RecId) {
  case BIFFID_WRITEACCESS:
    WriteWRITEACCESS();
    // [MS-XLS] FILESHARING (read-only recommended, the reservation's user and
    // password hash) follows WRITEACCESS; written as read.
    if (!FXLS.GetFILESHARING().empty()) FOut.Record(BIFFID_FILESHARING, FXLS.GetFILESHARING());
    break;
  case 0x00D3: // OBPROJ
    if (FXLS.PreserveMacros()) FOut.Record(0x00D3, {});
    break;
  case BIFFID_PROTECT:
    // The protection group goes at PASSWORD, which every globals storage holds.
    if (FXLS.Records().FindOwnRecord(BIFFID_PASSWORD) < 0) WriteProtection(false);
    break;
  case BIFFID_PASSWORD:
    WriteProtection(false);
    break;
  case BIFFID_WINDOW1:
    WriteWINDOW1();
    break;
  case BIFFID_BACKUP:
    FOut.WordRecord(BIFFID_BACKUP, wb.WorkbookPr().BackupFile ? 1 : 0);
    break;
  case BIFFID_HIDEOBJ: {
    // The stored record as read while it says what the model does (its
    // unused bits stay), else the model's value.
    const auto show = static_cast<uint8_t>(wb.WorkbookPr().ShowObjects);
    if (ARec.Length() >= 2 && HideObjValue(GetWord(ARec.Data(), 0)) == show)
      FOut.Record(ARec.RecId, ARec.Data());
    else
      FOut.WordRecord(BIFFID_HIDEOBJ, show);
    break;
  }
  case BIFFID_DATEMODE:
    FOut.WordRecord(BIFFID_DATEMODE, wb.WorkbookPr().Date1904 ? 1 : 0);
    break;
  case BIFFID_PRECISION:
    FOut.WordRecord(BIFFID_PRECISION, wb.CalcPr().FullPrecision ? 1 : 0);
    break;
  case BIFFID_REFRESHALL:
    FOut.WordRecord(BIFFID_REFRESHALL, wb.WorkbookPr().RefreshAllConnections ? 1 : 0);
    break;
  case BIFFID_BOOKBOOL: {
    // [MS-XLS] BOOKBOOL: bit 0 (fNoSaveSup) set means external link values
    // are NOT saved, which is how the reader takes it.
    uint16_t flags = wb.WorkbookPr().SaveExternalLinkValues ? 0 : 1;
    flags |= static_cast<uint16_t>((static_cast<uint16_t>(wb.WorkbookPr().UpdateLinks) & 0x03) << 5);
    FOut.WordRecord(BIFFID_BOOKBOOL, flags);
    break;
  }
  case BIFFID_TABID:
    if (!FTABIDWritten) WriteTABID(ARec);
    FTABIDWritten = true;
    break;
  case BIFFID_RECALCID:
    break;
  case INTERNAL_FORMATS:
    WriteFormats();
    break;
  case INTERNAL_BOUNDSHEETS:
    WriteBOUNDSHEETs();
    break;
  case INTERNAL_NAMES:
    WriteNames();
    break;
  case INTERNAL_MSODRWGRP:
    // The picture store of this program never holds data.
    break;
  case INTERNAL_SST:
    WriteSST();
    break;
  default:
    if (ARec.RecId >= BIFFID_FIRST_INVALID) break; // a marker of another storage
    FOut.Record(ARec.RecId, ARec.Data());
  }
}

void TXLSWriter::WriteWRITEACCESS() {
  // [MS-XLS] WRITEACCESS: a 112-byte body padded with spaces; the user name
  // as an XLUnicodeString of the characters that fit after its 3-byte head.
  constexpr int32_t KSize = 112;
  constexpr size_t KMaxChars = (KSize - 3) / 2;
  std::u16string name = FManager.Workbook().UserName();
  if (name.size() > KMaxChars) name.resize(KMaxChars);
  FOut.Begin(BIFFID_WRITEACCESS);
  const int32_t start = FOut.Pos();
  FOut.Word(static_cast<uint16_t>(name.size()));
  FOut.Byte(1);
  FOut.Chars16(name);
  while (FOut.Pos() - start < KSize)
    FOut.Byte(0x20);
  FOut.End();
}

void TXLSWriter::WriteProtection(bool ASheet) {
  if (!ASheet) {
    const TXwWorkbookProtection& p = FManager.Workbook().WorkbookProtection();
    FOut.WordRecord(BIFFID_PROTECT, p.LockStructure ? 1 : 0);
    FOut.WordRecord(BIFFID_PASSWORD, static_cast<uint16_t>(p.WorkbookPassword & 0xFFFF));
    return;
  }
  // A sheet is written protected exactly when the model says it is, so it
  // reads back as it read before the save: a password alone protects
  // nothing (a file's PASSWORD beside PROTECT 0, the verifier of an empty
  // password set on an open sheet). The verifier is written either way, so
  // a sheet protected again later has the password it had.
  const TXwSheetProtection& p = FCurrXwSheet->SheetProtection();
  if (p.Sheet) {
    FOut.WordRecord(BIFFID_PROTECT, 1);
    FOut.WordRecord(BIFFID_SCENPROTECT, p.Scenarios ? 1 : 0);
    FOut.WordRecord(BIFFID_OBJPROTECT, p.Objects ? 1 : 0);
  } else {
    FOut.WordRecord(BIFFID_PROTECT, 0);
  }
  FOut.WordRecord(BIFFID_PASSWORD, p.Password);
}

void TXLSWriter::WriteWINDOW1() {
  TRecWINDOW1 w;
  TXwBookViews& views = FManager.Workbook().BookViews();
  if (views.Count() > 0 && views.Items(0)) {
    const TXwBookView& v = *views.Items(0);
    w.Left = static_cast<int16_t>(v.XWindow);
    w.Top = static_cast<int16_t>(v.YWindow);
    w.Width = static_cast<uint16_t>(v.WindowWidth);
    w.Height = static_cast<uint16_t>(v.WindowHeight);
    w.FirstDispTabIndex = static_cast<uint16_t>(v.FirstSheet);
    w.TabRatio = static_cast<uint16_t>(v.TabRatio);
    uint16_t o = 0;
    if (v.Visibility != TXwVisibility::x12vVisible) o |= 0x01;
    if (v.Minimized) o |= 0x02;
    if (v.ShowHorizontalScroll) o |= 0x08;
    if (v.ShowVerticalScroll) o |= 0x10;
    if (v.ShowSheetTabs) o |= 0x20;
    if (!v.AutoFilterDateGrouping) o |= 0x40; // fNoAFDateGroup
    w.Options = o;
  } else {
    w = TRecWINDOW1{100, 100, 10000, 7000, 0x0038, 0, 0, 1, 600};
  }
  w.SelectedTabIndex = static_cast<uint16_t>(FActiveTab);
  if (w.FirstDispTabIndex >= FBoundsheetList.Count()) w.FirstDispTabIndex = 0;
  w.SelectedTabs = SelectedTabCount();
  std::array<uint8_t, TRecWINDOW1::Size> body{};
  EncodeRecord(w, body);
  FOut.Record(BIFFID_WINDOW1, body);
}

uint16_t TXLSWriter::SelectedTabCount() {
  // ctabSel counts the sheets whose WINDOW2 is written selected (grouped
  // sheets are several); never less than 1, which the active tab is
  // although a chart sheet may have no WINDOW2 to say so.
  int32_t count = 0;
  for (int32_t i = 0; i < FBoundsheetList.Count(); ++i) {
    const TBoundsheetData& d = FBoundsheetList.GetItems(i);
    if (d.BoundsheetType == TBoundsheetType::btChart) {
      count += KeptSheetSelected(FXLS.SheetCharts().Items(d.Index).Records);
    } else if (const TSheet& sheet = FXLS.GetSheet(d.Index); sheet.KeptSubstream().Count() > 0) {
      count += KeptSheetSelected(sheet.KeptSubstream());
    } else {
      const TXwSheetViews& views = FManager.Worksheets().Items(d.Index)->SheetViews();
      count += views.Count() > 0 && views.Items(0) && views.Items(0)->TabSelected;
    }
  }
  return static_cast<uint16_t>(std::clamp(count, 1, 0xFFFF));
}

void TXLSWriter::WriteTABID(const TRecordData& ARec) {
  // The sheet ids of a file read are those of its sheets then; they are
  // written anew for the sheets written now.
  (void)ARec;
  FOut.Begin(BIFFID_TABID);
  for (int32_t i = 1; i <= FBoundsheetList.Count(); ++i)
    FOut.Word(static_cast<uint16_t>(i));
  FOut.End();
}

void TXLSWriter::WriteBOUNDSHEETs() {
  for (int32_t i = 0; i < FBoundsheetList.Count(); ++i) {
    TBoundsheetData& d = FBoundsheetList.GetItems(i);
    uint8_t type = SHEETTYPE_WORKSHEET;
    switch (d.BoundsheetType) {
    case TBoundsheetType::btChart:
      type = SHEETTYPE_CHART;
      break;
    case TBoundsheetType::btVBModule:
      type = SHEETTYPE_VBMODULE;
      break;
    case TBoundsheetType::btExcel4Macro:
      type = SHEETTYPE_EXCEL4MACRO;
      break;
    default:
      break;
    }
    // A sheet name has at most 31 characters in Excel; the record's count
    // byte holds 255.
    const std::u16string name = d.Name.substr(0, 255);
    FOut.Begin(BIFFID_BOUNDSHEET);
    d.FilePos = FOut.Pos();
    FOut.LongWord(0);
    FOut.Byte(static_cast<uint8_t>(d.Hidden));
    FOut.Byte(type);
    FOut.Byte(static_cast<uint8_t>(name.size()));
    FOut.Byte(1);
    FOut.Chars16(name);
    FOut.End();
  }
}

// ---------------------------------------------------------------------------
// Names

namespace {

constexpr uint16_t KNameHidden = 0x0001, KNameFunction = 0x0002, KNameVbProcedure = 0x0004,
                   KNameProc = 0x0008, KNameCalcExp = 0x0010, KNameBuiltIn = 0x0020, KNamePublished = 0x2000,
                   KNameWorkbookParam = 0x4000;
// [MS-XLS] 2.4.150 Lbl: fGrp is bits 6 to 11, where the reader takes it.
constexpr int KNameFunctionGroupShift = 6;

int32_t BuiltInCode(TXwBuiltInName AKind) {
  switch (AKind) {
  case TXwBuiltInName::bnConsolidateArea:
    return 0x00;
  case TXwBuiltInName::bnExtract:
    return 0x03;
  case TXwBuiltInName::bnDatabase:
    return 0x04;
  case TXwBuiltInName::bnCriteria:
    return 0x05;
  case TXwBuiltInName::bnPrintArea:
    return 0x06;
  case TXwBuiltInName::bnPrintTitles:
    return 0x07;
  case TXwBuiltInName::bnSheetTitle:
    return 0x0C;
  case TXwBuiltInName::bnFilterDatabase:
    return 0x0D;
  default:
    return -1;
  }
}

// The references the writer makes a name's tokens of; false when the name
// holds tokens in the file's form. A name the component made has its own;
// a name with an area, that area. Any other refers to no cell, as a
// reference lost with its sheet: it must not land on another sheet's cells.
bool ComposedRefs(const TXwDefinedName& N, std::vector<TComponentRef>& ARefs) {
  ARefs.clear();
  if (!N.Ptgs.empty() && (N.Ptgs[0] == 0xFF || N.Ptgs[0] == 0xFE)) return false;
  if (ComponentRefs(N.Ptgs, ARefs)) return true;
  const bool hasArea =
      N.SimpleName == TXwSimpleNameType::xsntRef || N.SimpleName == TXwSimpleNameType::xsntArea;
  ARefs.push_back(
      hasArea ? TComponentRef{N.SheetIndex(), N.Row1(), N.Row2(), N.Col1() & 0x7FFF, N.Col2() & 0x7FFF}
              : TComponentRef{KMissingSheet});
  return true;
}

} // namespace

bool TXLSWriter::WritesName(const TXwDefinedName* AName) const {
  // A name local to a sheet the file does not hold (a module of the file
  // read, a chart sheet not written) goes with its sheet, as a deleted
  // sheet's do; one local to a chart sheet written stays with it.
  if (!AName || AName->Deleted) return false;
  if (IsKeptSheet(AName->LocalSheetId)) return FileSheet(AName->LocalSheetId) != KMissingSheet;
  return AName->LocalSheetId < FXLS.Sheets().Count();
}

void TXLSWriter::NumberNames() {
  const TXwDefinedNames& names = FManager.Workbook().DefinedNames();
  FNameNumbers.assign(static_cast<size_t>(names.Count()), 0);
  uint32_t written = 0;
  for (int32_t i = 0; i < names.Count(); ++i)
    if (WritesName(names.Items(i))) FNameNumbers[static_cast<size_t>(i)] = ++written;
  FNamesRenumbered = written != FNameNumbers.size();
}

void TXLSWriter::RenumberNames(std::span<uint8_t> ATokens,
                               const std::function<std::u16string()>& AWhere) const {
  if (!FNamesRenumbered) return;
  const TExternalNames& external = FXLS.FormulaHandler().ExternalNames();
  const bool walked = MapNameIndexes(ATokens, [&](int32_t AIxti, uint32_t AIndex) -> uint32_t {
    // PtgNameX through an entry on another workbook names one of its names.
    if (AIxti >= 0 && external.IsSelf(AIxti) < 0) return AIndex;
    if (AIndex == 0 || AIndex > FNameNumbers.size()) return AIndex;
    // A name that is not written: the reference becomes a reference error.
    return FNameNumbers[AIndex - 1];
  });
  // Past a token that cannot be walked a PtgName would keep its old index
  // and name another name: the file is not written rather than wrong.
  if (!walked)
    throw WriteRefusedException(
        u"The formula of " + AWhere() +
        u" holds a token that is not known: the names it refers to can not be renumbered");
}

void TXLSWriter::WriteNames() {
  TExternalNames& external = FXLS.FormulaHandler().ExternalNames();
  TXwDefinedNames& names = FManager.Workbook().DefinedNames();
  // A file's own EXTERNSHEET table gets an entry for every sheet a name the
  // writer makes refers to (WriteNAME looks them up there); the table made
  // here has one for each sheet, and one more for a missing sheet when a
  // name needs it.
  bool anyName = false, missingSheet = false;
  std::vector<TComponentRef> refs;
  FMissingSheetEntry = -1;
  for (int32_t i = 0; i < names.Count(); ++i) {
    const TXwDefinedName* n = names.Items(i);
    if (!WritesName(n)) continue;
    anyName = true;
    if (!ComposedRefs(*n, refs)) continue;
    for (const TComponentRef& r : refs) {
      if (external.HasSUPBOOK()) external.AddSelf(r.Sheet, FBoundsheetList.Count());
      missingSheet = missingSheet || r.Sheet == KMissingSheet;
    }
  }
  if (external.HasSUPBOOK()) {
    // The external name list writes through a record stream of its own;
    // its records join the workbook stream as they are.
    TXLSStream stream;
    stream.OpenRawMemStreamWrite();
    external.WriteRecords(stream, [this](uint16_t ASheet) { return FileSheet(ASheet); });
    TBytes bytes(static_cast<size_t>(stream.Pos()));
    stream.Seek(0, 0);
    stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.CloseStorage();
    FOut.Bytes(bytes);
  } else if (anyName) {
    // The names' 3-D references need an EXTERNSHEET: one entry per
    // worksheet, entry i on worksheet i, on the internal SUPBOOK (of all
    // the file's sheets); a reference to a sheet that is not in the file
    // goes through an entry on no sheet, as Excel keeps one to a deleted
    // sheet ([MS-XLS] 2.5.344 XTI, itabFirst -1).
    const auto count = static_cast<uint16_t>(FXLS.Sheets().Count());
    if (missingSheet) FMissingSheetEntry = count;
    FOut.Begin(BIFFID_SUPBOOK);
    FOut.Word(static_cast<uint16_t>(FBoundsheetList.Count()));
    FOut.Byte(0x01);
    FOut.Byte(0x04);
    FOut.End();
    FOut.Begin(BIFFID_EXTERNSHEET);
    FOut.Word(static_cast<uint16_t>(count + (missingSheet ? 1 : 0)));
    for (uint16_t i = 0; i < count; ++i) {
      FOut.Word(0);
      FOut.Word(FileSheet(i));
      FOut.Word(FileSheet(i));
    }
    if (missingSheet) {
      FOut.Word(0);
      FOut.Word(KMissingSheet);
      FOut.Word(KMissingSheet);
    }
    FOut.End();
  }
  for (int32_t i = 0; i < names.Count(); ++i)
    if (WritesName(names.Items(i))) WriteNAME(*names.Items(i));
}

void TXLSWriter::WriteNAME(const TXwDefinedName& N) {
  int32_t code = BuiltInCode(N.BuiltIn);
  if (code < 0 && N.Unused97 != 0) code = N.Unused97;
  const bool builtIn = code >= 0;
  uint16_t options = 0;
  if (N.Hidden) options |= KNameHidden;
  if (N.Function) options |= KNameFunction;
  if (N.VbProcedure) options |= KNameVbProcedure;
  // [MS-XLS] 2.4.150 Lbl: fProc must be set whenever fFunc or fOB is.
  if (N.Xlm || N.Function || N.VbProcedure) options |= KNameProc;
  if (N.CalcExp) options |= KNameCalcExp;
  if (builtIn) options |= KNameBuiltIn;
  if (N.PublishToServer) options |= KNamePublished;
  if (N.WorkbookParameter) options |= KNameWorkbookParam;
  options |= static_cast<uint16_t>((N.FunctionGroupId & 0x3F) << KNameFunctionGroupShift);

  // The definition's tokens, and the data that follow them (RgbExtra: the
  // values of its array constants) as the file held them.
  TBytes tokens, extra;
  const auto where = [&] { return u"the name \"" + DefinedNameText(N) + u"\""; };
  if (!N.Ptgs.empty()) {
    if (N.Ptgs[0] == 0xFF) {
      tokens.assign(N.Ptgs.begin() + 1, N.Ptgs.end());
      RenumberNames(tokens, where);
    } else if (N.Ptgs[0] == 0xFE) {
      // 0xFE, the size of the data as a word, the tokens, the data.
      if (N.Ptgs.size() < 3) throw Exception("Invalid stored formula");
      const size_t size = GetWord(N.Ptgs, 1);
      if (size > N.Ptgs.size() - 3) throw Exception("Invalid stored formula");
      tokens.assign(N.Ptgs.begin() + 3, N.Ptgs.end() - static_cast<ptrdiff_t>(size));
      extra.assign(N.Ptgs.end() - static_cast<ptrdiff_t>(size), N.Ptgs.end());
      RenumberNames(tokens, where);
    }
  }
  std::vector<TComponentRef> refs;
  if (ComposedRefs(N, refs)) {
    // Each reference a 3-D area ([MS-XLS] PtgArea3d) on the EXTERNSHEET
    // entry of its sheet: the file's own table's, or entry i for sheet i of
    // the table WriteNames writes. Several references are a union inside a
    // PtgMemFunc, as Excel writes print titles of rows and columns.
    TExternalNames& external = FXLS.FormulaHandler().ExternalNames();
    auto ixti = [&](int32_t ASheet) {
      if (!external.HasSUPBOOK()) return ASheet == KMissingSheet ? FMissingSheetEntry : ASheet;
      const int32_t entry = external.FindIndex(ASheet);
      return entry >= 0 ? entry : ASheet;
    };
    auto word = [&](int32_t v) {
      tokens.push_back(static_cast<uint8_t>(v));
      tokens.push_back(static_cast<uint8_t>(v >> 8));
    };
    if (refs.size() > 1) {
      tokens.push_back(0x29);
      word(static_cast<int32_t>(refs.size() * 11 + refs.size() - 1));
    }
    for (size_t k = 0; k < refs.size(); ++k) {
      tokens.push_back(0x3B);
      word(ixti(refs[k].Sheet));
      word(std::min(refs[k].Row1, 65535));
      word(std::min(refs[k].Row2, 65535));
      word(std::min(refs[k].Col1, 255));
      word(std::min(refs[k].Col2, 255));
      if (k > 0) tokens.push_back(0x10);
    }
  }
  if (tokens.size() > 0xFFFF) throw Exception("Name definition too long");
  const uint16_t cce = static_cast<uint16_t>(tokens.size());
  tokens.insert(tokens.end(), extra.begin(), extra.end());

  const std::u16string name = builtIn ? std::u16string() : N.Name().substr(0, 255);
  const std::u16string* texts[4] = {&N.CustomMenu, &N.Description, &N.Help, &N.StatusBar};
  FOut.Begin(BIFFID_NAME);
  FOut.Word(options);
  FOut.Byte(0);
  FOut.Byte(builtIn ? 1 : static_cast<uint8_t>(name.size()));
  FOut.Word(cce);
  FOut.Word(0);
  FOut.Word(static_cast<uint16_t>(N.LocalSheetId >= 0 ? FileSheet(N.LocalSheetId) + 1 : 0));
  for (const std::u16string* t : texts)
    FOut.Byte(static_cast<uint8_t>(std::min<size_t>(t->size(), 255)));
  if (builtIn) {
    FOut.Byte(0);
    FOut.Byte(static_cast<uint8_t>(code));
  } else if (!name.empty()) {
    FOut.Byte(1);
    FOut.Chars16(name);
  }
  FOut.Bytes(tokens);
  for (const std::u16string* t : texts)
    if (!t->empty()) {
      FOut.Byte(1);
      FOut.Chars16(std::u16string_view(*t).substr(0, 255));
    }
  FOut.End();
}

} // namespace tallyra
