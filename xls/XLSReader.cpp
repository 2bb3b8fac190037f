#include "xls/XLSReader.h"

#include "workbook/ErrorManager.h"
#include "workbook/References.h"
#include "workbook/Types.h"
#include "xls/BIFFIds.h"
#include "xls/BIFFUtils.h"
#include "xls/ReaderSST.h"
#include "xls/RecordDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tallyra {

namespace {

// The largest record body below Excel 97 and from Excel 97 on.
constexpr size_t KMaxBuff5 = 2080;
constexpr size_t KMaxBuff8 = MAXRECSZ_97;

// BOF substream types ([MS-XLS] 2.4.21) besides globals and worksheet.
constexpr uint16_t BOF_VBMODULE = 0x0006;
constexpr uint16_t BOF_CHART = 0x0020;
constexpr uint16_t BOF_MACROSHEET = 0x0040;
constexpr uint16_t BOF_WORKSPACE = 0x0100;
// The first BOF of a chart embedded in another document (an OLE chart
// object), whose workbook stream holds that chart and no worksheet.
constexpr uint16_t BOF_CHART_ONLY = 0x8000;
// What the globals BOF's build field becomes (the writer writes it back).
constexpr uint16_t KBuildNumber = 6319;

size_t MaxBuffSize(TExcelVersion AVersion) {
  return AVersion >= TExcelVersion::xvExcel97 ? KMaxBuff8 : KMaxBuff5;
}

// Records whose units (conditional formats, data validation, autofilter) are
// not part of this reader: kept unchanged so that a written file still holds
// them, where the dispatch table would hand them to those units.
bool LayerNotBuilt(uint16_t ARecId) {
  switch (ARecId) {
  case BIFFID_CONDFMT:
  case BIFFID_DVAL:
  case BIFFID_DV:
  case BIFFID_FILTERMODE:
  case BIFFID_AUTOFILTERINFO:
    return true;
  default:
    return false;
  }
}

std::string Printf(const char* AFormat, int32_t A, int32_t B) {
  char buf[200];
  std::snprintf(buf, sizeof buf, AFormat, static_cast<int>(A), static_cast<int>(B));
  return buf;
}

[[noreturn]] void NoEOF() {
  throw Exception("The workbook stream ends inside a substream: its EOF record is missing");
}

// The drawing's records, which [MS-XLS] puts after a sheet's cell table.
bool StandsAfterCellTable(uint16_t ARecId) {
  switch (ARecId) {
  case BIFFID_MSODRAWING:
  case BIFFID_OBJ:
  case BIFFID_TXO:
  case BIFFID_NOTE:
    return true;
  default:
    return false;
  }
}

} // namespace

bool IsCellTableRecord(uint16_t ARecId) {
  switch (ARecId) {
  case BIFFID_BLANK:
  case BIFFID_MULBLANK:
  case BIFFID_NUMBER:
  case BIFFID_RK:
  case BIFFID_MULRK:
  case BIFFID_LABELSST:
  case BIFFID_LABEL:
  case BIFFID_BOOLERR:
  case BIFFID_ROW:
  case BIFFID_FORMULA:
  case BIFFID_FORMULA_3:
  case BIFFID_FORMULA_4:
  case BIFFID_DBCELL:
    return true;
  default:
    return false;
  }
}

TXLSReader::TXLSReader(TXLSReaderTarget& ATarget)
    : FTarget(ATarget), FStream(std::make_unique<TXLSStream>()) {}

TXLSReader::~TXLSReader() = default;

void TXLSReader::Reset() {
  FWarned.clear();
  FBoundsheets.clear();
  FEntrySheet.clear();
  FEntryWorksheets = 0;
  FBoundsheetIndex = -1;
  FCurrSheet = -1;
  FCellTableSheet = -1;
  FRecordCount = 0;
  FLastProgress = 0;
  FCodePage = SYSTEM_CODEPAGE;
  FFlatBIFF4 = false;
  FSeenGlobals = false;
  FInSubstream = false;
  FDone = false;
  FSharedFormulas.Clear();
  FLastARRAY.clear();
  FBIFFVer = 0;
  FRunsOn = false;
  FRun.clear();
  FXFCount = 0;
}

void TXLSReader::SetBody(std::span<const uint8_t> ABody) {
  if (ABody.size() > 0xFFFF) throw Exception("Record body too long");
  if (FBuf.size() < ABody.size()) FBuf.resize(ABody.size());
  std::copy(ABody.begin(), ABody.end(), FBuf.begin());
  FHeader.Length = static_cast<uint16_t>(ABody.size());
}

uint16_t TXLSReader::PeekNextId() { return FStream->PeekHeader(); }

void TXLSReader::ReadNextRecord(TBIFFHeader& AHeader, TBytes& ABody) {
  if (!FStream->ReadRecord(AHeader, ABody)) NoEOF();
}

void TXLSReader::LoadFromStream(TStream* AStream, const std::u16string& AFilename) {
  Reset();
  // The storage is closed and the buffers given back whatever happens.
  struct TCloser {
    TXLSReader& R;
    ~TCloser() {
      try {
        R.FStream->CloseStorage();
      } catch (const std::exception&) {
        // Nothing was written: closing a read cannot fail in a way that matters.
      }
      TBytes().swap(R.FBuf);
      TBytes().swap(R.FPieceBuf);
      TBytes().swap(R.FStringBuf);
      R.FText = TContinuedText();
      R.FSharedFormulas.Clear();
      TBytes().swap(R.FLastARRAY);
    }
  } closer{*this};

  // Opening is not a record: its failures pass as they are, but only as our
  // Exception, whatever the bytes.
  TBIFFHeader first;
  try {
    FStream->SetExtraObjects(FTarget.ExtraObjects());
    FStream->SetSourceStream(AStream);
    FVersion = FStream->OpenStorageRead(AFilename);
    FTarget.BeginRead(FVersion);
    FBuf.assign(MaxBuffSize(FVersion), 0);
    FCurrRecs = &FTarget.GlobalsRecords();
    if (FTarget.HasProgress()) FTarget.Progress(0);

    // Whatever the container, the records must start with a BOF; anything
    // else is not a workbook, not an empty one.
    FStream->Seek(0, 0);
    if (FStream->ReadHeader(first) < 4 || !IsBOFId(first.RecID))
      throw Exception("The file is not an Excel workbook");
    FStream->Seek(0, 0);
  } catch (...) {
    RaiseAsException();
  }
  try {
    if (first.RecID == BIFFID_BOF_4)
      ReadFlatBIFF4();
    else
      Loop();
  } catch (...) {
    // What was read before the failure stays in the target, the run too.
    try {
      StoreRun();
    } catch (...) {
      // The failure that stopped the read is the one to report.
    }
    Wrap();
  }
}

std::u16string TXLSReader::SubstreamName() const {
  if (FFlatBIFF4 || (FCurrSheet >= 0 && FBoundsheets.empty())) return u"Sheet1";
  if (FBoundsheetIndex >= 0 && static_cast<size_t>(FBoundsheetIndex) < FBoundsheets.size())
    return FBoundsheets[static_cast<size_t>(FBoundsheetIndex)].Name;
  return {};
}

// Where the read is: the record (its number, id and the stream position)
// and the substream, so that a damaged file can be told from one whose
// content is not supported.
std::string TXLSReader::Place() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "record # %d, %.4X Offs: %.8X", static_cast<int>(FRecordCount),
                static_cast<unsigned>(FHeader.RecID), static_cast<unsigned>(FStream->Pos()));
  std::string place(buf);
  if (FCurrSheet >= 0)
    place += ", sheet \"" + Utf16ToUtf8(SubstreamName()) + "\"";
  else if (FInSubstream)
    place += ", workbook globals";
  return place;
}

void TXLSReader::Wrap() { RaiseAsException("Error on reading " + Place() + "\r"); }

void TXLSReader::Warn(const std::string& AWhat) { Warn(AWhat, Place()); }

void TXLSReader::Warn(const std::string& AWhat, const std::string& APlace) {
  // A defect repeated through a file (an empty DIMENSIONS in every sheet) is
  // reported where it is first met, once.
  if (!FWarned.insert(AWhat).second) return;
  FTarget.Warning(XLSERR_READ_DEFECT, Utf8ToUtf16(AWhat + " (" + APlace + ")"));
}

void TXLSReader::ReadBody() {
  if (FHeader.Length > FBuf.size()) FBuf.resize(FHeader.Length);
  FStream->Read(FBuf.data(), FHeader.Length);
}

void TXLSReader::Loop() {
  bool skippingView = false;
  const int32_t size = FStream->Size();
  FRunsOn = FTarget.StoresRuns();
  while (!FDone) {
    if (FTarget.Aborted()) return StoreRun();
    const int32_t got = FStream->ReadHeader(FHeader);
    if (got < 4) {
      if (got > 0) throw Exception("The workbook stream ends inside a record header");
      CheckEndOfStream();
      break;
    }
    if (FHeader.RecID >= BIFFID_FIRST_INVALID) throw Exception("Bad record in file");
    ReadBody();
    if (FTarget.HasProgress() && size > 0) {
      const auto p = static_cast<int32_t>(std::lround(100.0 * FStream->Pos() / size));
      if (p > FLastProgress) {
        FLastProgress = p;
        StoreRun();
        FTarget.Progress(p);
      }
    }
    // A custom view, USERSVIEWBEGIN to USERSVIEWEND, is passed over whole.
    if (skippingView) {
      skippingView = FHeader.RecID != BIFFID_USERSVIEWEND;
      continue;
    }
    if (FHeader.RecID == BIFFID_USERSVIEWBEGIN) {
      skippingView = true;
      continue;
    }
    if (!FRun.empty() && !IsRunRecord(FHeader.RecID)) StoreRun();
    Dispatch();
    ++FRecordCount;
  }
  StoreRun();
  if (FTarget.HasProgress()) FTarget.Progress(100);
}

// The end of the stream is sound only between substreams, after the last one
// a BOUNDSHEET announced: a file cut short is an error, not a smaller workbook.
void TXLSReader::CheckEndOfStream() {
  if (FInSubstream) NoEOF();
  if (!FSeenGlobals && FBoundsheets.empty() && FCurrSheet < 0)
    throw Exception("The workbook stream holds no substream");
  if (SubstreamsLeft()) throw Exception("The workbook stream ends before the substreams of all its sheets");
}

bool TXLSReader::HasSubstream(const TBoundsheetEntry& AEntry) const {
  return AEntry.SheetType != SHEETTYPE_VBMODULE;
}

bool TXLSReader::SubstreamsLeft() const {
  for (size_t i = static_cast<size_t>(FBoundsheetIndex + 1); i < FBoundsheets.size(); ++i)
    if (HasSubstream(FBoundsheets[i])) return true;
  return false;
}

void TXLSReader::Dispatch() {
  const uint16_t id = FHeader.RecID;
  if (IsBOFId(id)) {
    ReadBOF();
    return;
  }
  if (id == BIFFID_EOF) {
    ReadEOF();
    return;
  }
  // The cell table makes up most of a file: its records, which the table
  // drops in every version once they are read, are read without a look-up.
  if (IsCellTableRecord(id)) {
    MarkCellTable();
    if (id == BIFFID_FORMULA || id == BIFFID_FORMULA_3 || id == BIFFID_FORMULA_4)
      ReadFORMULA();
    else if (id != BIFFID_DBCELL)
      ReadCell();
    return;
  }
  // Cell formats are counted again after any other record (only such a
  // record can add one).
  FXFCount = 0;
  if (StandsAfterCellTable(id)) MarkCellTable();
  // Drawing records are always kept as they are: the drawing units that
  // would take them apart are not part of this reader.
  const TRecordDispatchContext context{FVersion, FCurrSheet >= 0, true};
  TRecordDisposition disposition = RecordDisposition(id, context);
  if (LayerNotBuilt(id)) disposition = {TRecordFate::rfKept, 0, false};
  FInsertRecord = disposition.Fate == TRecordFate::rfKept || disposition.Fate == TRecordFate::rfHandler;
  FDropRecord = false;

  if (id == BIFFID_RSTRING) {
    ReadRSTRING();
    return;
  }
  if (disposition.Interpreted) {
    switch (id) {
    case BIFFID_INTEGER_2:
    case BIFFID_NUMBER_2:
    case BIFFID_LABEL_2:
    case BIFFID_BLANK:
    case BIFFID_MULBLANK:
    case BIFFID_NUMBER:
    case BIFFID_RK:
    case BIFFID_RK_2:
    case BIFFID_MULRK:
    case BIFFID_LABELSST:
    case BIFFID_LABEL:
    case BIFFID_BOOLERR:
    case BIFFID_ROW:
      ReadCell();
      break;
    case BIFFID_FORMULA:
      ReadFORMULA();
      break;
    case BIFFID_SST:
      ReadSST();
      break;
    case BIFFID_DIMENSIONS_2:
    case BIFFID_DIMENSIONS:
      ReadDIMENSIONS();
      break;
    case BIFFID_BOUNDSHEET:
      ReadBOUNDSHEET();
      break;
    case BIFFID_FILEPASS:
      // An enciphered stream is not read: what follows would be read as
      // records. The handler may report the kind of encryption first.
      FTarget.ReadSettings(*this);
      throw Exception("Encrypted workbooks are not supported");
    case BIFFID_INDEX:
      // In a flat file the cell table's records go to the sheet from here on.
      if (FVersion <= TExcelVersion::xvExcel40 && FCurrSheet >= 0)
        FCurrRecs = &FTarget.SheetRecords(FCurrSheet);
      break;
    case BIFFID_CODEPAGE:
      FCodePage = GetWord(Body(), 0);
      FTarget.ReadSettings(*this);
      break;
    default:
      FTarget.ReadSettings(*this);
      break;
    }
  }
  if (disposition.Fate == TRecordFate::rfHandler)
    disposition.Fate = FInsertRecord ? TRecordFate::rfKept : TRecordFate::rfDropped;
  if (FDropRecord) disposition = {TRecordFate::rfDropped, 0, disposition.Interpreted};
  StoreRecord(*FCurrRecs, disposition, FHeader, Body());
}

// The sheet's cell table stands in its record storage where its first record
// stood, so the records kept after it (a drawing, a data table's TABLE) are
// written after it again. Without the mark the writer's cell table would take
// the place of the sheet's next default record (WINDOW2), after them. A sheet
// without cells gets the mark where its drawing begins, which [MS-XLS] puts
// after the cell table.
void TXLSReader::MarkCellTable() {
  if (FCurrSheet < 0 || FCellTableSheet == FCurrSheet) return;
  FCellTableSheet = FCurrSheet;
  FCurrRecs->UpdateInternal(INTERNAL_CELLDATA);
}

// ---- BOF and EOF ---------------------------------------------------------------

void TXLSReader::ReadBOF() {
  uint16_t type = GetWord(Body(), 2);
  // The shared formulas and the array formula belong to the sheet before.
  FSharedFormulas.Clear();
  FLastARRAY.clear();
  if (FInSubstream) {
    // Inside a substream only an embedded one may begin (a chart on a
    // worksheet); a workbook substream here means the one before has no EOF.
    if (type == BOF_GLOBALS || type == BOF_WORKSHEET || type == BOF_MACROSHEET || type == BOF_VBMODULE)
      throw Exception("A substream ends without its EOF record");
    SkipSubstream(FCurrRecs);
    return;
  }
  if (type == BOF_CHART_ONLY && !FSeenGlobals && FBoundsheetIndex < 0 && FCurrSheet < 0)
    throw Exception("Embedded charts are not supported: the workbook holds only a chart");
  if (type == BOF_CHART_ONLY && FSeenGlobals) {
    // The workbook stream of an embedded chart object holds globals whose
    // only BOUNDSHEET is a chart sheet with an empty name, then the chart's
    // substream with this type (not 0x0020). After the globals such a
    // substream is the chart of the next chart-sheet entry: a workbook
    // without a worksheet is that chart alone, any other is read on.
    if (std::none_of(FBoundsheets.begin(), FBoundsheets.end(),
                     [](const TBoundsheetEntry& e) { return e.IsWorksheet(); }))
      throw Exception("Embedded charts are not supported: the workbook holds only a chart");
    const auto next = std::find_if(FBoundsheets.begin() + (FBoundsheetIndex + 1), FBoundsheets.end(),
                                   [&](const TBoundsheetEntry& e) { return HasSubstream(e); });
    if (next != FBoundsheets.end() && next->SheetType == SHEETTYPE_CHART) type = BOF_CHART;
  }
  switch (type) {
  case BOF_GLOBALS:
    BeginGlobals();
    break;
  case BOF_WORKSHEET:
  case BOF_VBMODULE:
  case BOF_MACROSHEET:
    BeginSheetSubstream(type);
    break;
  case BOF_CHART: {
    // A chart sheet: its BOUNDSHEET entry is used up. The chart units that
    // would read it are not part of this reader: its records are kept whole
    // where the target keeps them, else passed over.
    const auto next = std::find_if(FBoundsheets.begin() + (FBoundsheetIndex + 1), FBoundsheets.end(),
                                   [&](const TBoundsheetEntry& e) { return HasSubstream(e); });
    if (next == FBoundsheets.end()) throw Exception("A chart substream has no BOUNDSHEET entry");
    FBoundsheetIndex = static_cast<int32_t>(next - FBoundsheets.begin());
    SkipSubstream(FTarget.KeptSubstream(FBoundsheetIndex), true);
    if (!SubstreamsLeft()) FDone = true;
    break;
  }
  case BOF_WORKSPACE:
    throw Exception("BIFF4 Workbook unhandled");
  default:
    SkipSubstream(nullptr);
    break;
  }
}

void TXLSReader::BeginGlobals() {
  if (FSeenGlobals || FBoundsheetIndex >= 0) throw Exception("A second workbook globals substream");
  if (FHeader.Length > 256) throw Exception("Invalid BOF size");
  if (FHeader.Length >= 6) PutWord(Body(), 4, KBuildNumber);
  FSeenGlobals = true;
  FInSubstream = true;
  FCurrRecs = &FTarget.GlobalsRecords();
  StoreRecord(*FCurrRecs, {TRecordFate::rfDefault, 0, true}, FHeader, Body());
}

void TXLSReader::BeginSheetSubstream(uint16_t AType) {
  if (AType == BOF_VBMODULE) throw Exception("Invalid sheet type in file");
  const bool flat = FVersion <= TExcelVersion::xvExcel40;
  if (flat && FBoundsheets.empty()) {
    // A flat file is one sheet.
    if (FCurrSheet >= 0) throw Exception("A worksheet substream has no BOUNDSHEET entry");
    FBoundsheetIndex = FCurrSheet = 0;
    FTarget.BeginSheet(0, -1, u"Sheet1", 0);
  } else {
    // The next entry that has a substream: VBA modules of BIFF8 files have
    // none, so their entries are passed over.
    int32_t entry = -1;
    for (size_t i = static_cast<size_t>(FBoundsheetIndex + 1); entry < 0 && i < FBoundsheets.size(); ++i)
      if (HasSubstream(FBoundsheets[i])) entry = static_cast<int32_t>(i);
    if (entry < 0) throw Exception("A worksheet substream has no BOUNDSHEET entry");
    const TBoundsheetEntry& e = FBoundsheets[static_cast<size_t>(entry)];
    if (!e.IsWorksheet()) throw Exception("Invalid sheet type in file");
    FBoundsheetIndex = entry;
    FCurrSheet = FEntrySheet[static_cast<size_t>(entry)];
    FCurrRecs = &FTarget.BeginSheet(FCurrSheet, entry, e.Name, e.Hidden);
    if (AType == BOF_MACROSHEET) {
      // An Excel 4 macro sheet holds macros, not data, and this reader has
      // no unit for them: the sheet stays, empty, and its substream is kept
      // whole where the target keeps it, to be written back as read.
      if (TBaseRecordStorage* kept = FTarget.KeptSubstream(entry)) {
        FBIFFVer = FHeader.Length >= 16 ? GetLongWord(Body(), 12) : 0;
        SkipSubstream(kept);
        FSharedFormulas.Clear();
        FLastARRAY.clear();
        if (!SubstreamsLeft()) FDone = true;
        return;
      }
    }
    StoreRecord(*FCurrRecs, {TRecordFate::rfDefault, 0, true}, FHeader, Body());
  }
  FBIFFVer = FHeader.Length >= 16 ? GetLongWord(Body(), 12) : 0;
  FInSubstream = true;
  if (AType == BOF_MACROSHEET) {
    // Where the target does not keep it (a macro sheet of an Excel 5 file,
    // which an Excel 97 file cannot hold as it is), the rest of the workbook
    // is read and its records are passed over through its EOF.
    Warn("an Excel 4 macro sheet is read without its macros");
    SkipSubstream(nullptr);
    ReadEOF();
  }
}

// The substream whose BOF was just read, through its EOF (nested ones
// included), kept unchanged in AKeep or, without one, passed over.
void TXLSReader::SkipSubstream(TBaseRecordStorage* AKeep, bool AChartSheet) {
  if (AKeep) AKeep->AddRec(FHeader, Body());
  for (int32_t depth = 1, records = 0; depth > 0; ++records) {
    if (FStream->ReadHeader(FHeader) < 4) NoEOF();
    if (FHeader.RecID >= BIFFID_FIRST_INVALID) throw Exception("Bad record in file");
    ReadBody();
    // gnumeric begins a chart sheet's substream with two chart BOF records
    // and ends it with one EOF: a chart BOF straight after the chart sheet's
    // own opens nothing.
    const bool repeatedBOF =
        AChartSheet && records == 0 && FHeader.Length >= 4 && GetWord(Body(), 2) == BOF_CHART;
    if (IsBOFId(FHeader.RecID) && !repeatedBOF) ++depth;
    if (FHeader.RecID == BIFFID_EOF) --depth;
    if (AKeep) {
      // A text cell kept as read names its shared string by its index: the
      // string is used, so that no edit of the model's cells frees it.
      if (FHeader.RecID == BIFFID_LABELSST) KeepString(DecodeLABELSST(Body()));
      AKeep->AddRec(FHeader, Body());
    }
    ++FRecordCount;
  }
}

void TXLSReader::KeepString(const TBIFFCellValue& AValue) {
  const int32_t count = FTarget.SST().TotalCount();
  if (AValue.SSTIndex >= static_cast<uint32_t>(count))
    throw Exception(Printf("Shared string %d outside the table of %d strings",
                           static_cast<int32_t>(std::min<uint32_t>(AValue.SSTIndex, 0x7FFFFFFF)), count));
  FTarget.SST().UsesString(static_cast<int32_t>(AValue.SSTIndex));
}

void TXLSReader::ReadEOF() {
  // An EOF with no substream open closes nothing; it is passed over.
  if (!FInSubstream) return;
  StoreRecord(*FCurrRecs, {TRecordFate::rfDefault, 0, true}, FHeader, Body());
  FSharedFormulas.Clear();
  FLastARRAY.clear();
  FInSubstream = false;
  if (FCurrSheet < 0 && FBoundsheetIndex < 0) FTarget.EndGlobals();
  // Records after the last substream (some writers pad the stream) are not read.
  if (!SubstreamsLeft()) FDone = true;
}

void TXLSReader::ReadBOUNDSHEET() {
  // The sheet list is the globals'; a sheet cannot add to it.
  if (FCurrSheet >= 0 || FBoundsheetIndex >= 0)
    throw Exception("A BOUNDSHEET record outside the workbook globals");
  const std::span<const uint8_t> body = Body();
  CheckRange(body, 0, 7);
  TBoundsheetEntry e;
  e.Hidden = body[4] & 0x03;
  e.SheetType = body[5];
  const int32_t cch = body[6];
  if (cch > 0) {
    CheckRange(body, 7, 1);
    const uint8_t option = body[7];
    const auto n = static_cast<size_t>(cch);
    // Excel 5 stores the name as a byte string; ChemStation's "Book" streams
    // and every BIFF8 file as a string with an option byte.
    const bool biff8Form =
        IsBIFF8() || (FVersion == TExcelVersion::xvExcel50 &&
                      ((option == 0 && body.size() >= 8 + n) || (option == 1 && body.size() >= 8 + 2 * n)));
    if (biff8Form) {
      e.Name = ReadStringWithOption(body.subspan(7), cch);
    } else {
      CheckRange(body, 7, n);
      e.Name = CodePageToUtf16(body.subspan(7, n), FCodePage);
    }
  }
  e.BOFPos = GetLongWord(body, 0);
  FEntrySheet.push_back(e.IsWorksheet() ? FEntryWorksheets++ : -1);
  FBoundsheets.push_back(std::move(e));
  FTarget.AddBoundsheet(FBoundsheets.back());
}

// ---- Cells ----------------------------------------------------------------------

int32_t TXLSReader::Style(uint16_t AXF) {
  const int32_t style = AXF + 1;
  if (style < FXFCount) return style;
  FXFCount = FTarget.XFCount();
  if (style >= FXFCount)
    throw Exception(Printf("Cell format %d outside the %d formats of the file", AXF, FTarget.XFCount() - 1));
  return style;
}

void TXLSReader::StoreValue(const TBIFFCellValue& AValue, int32_t AStyle) {
  const int32_t col = AValue.Cell.Col, row = AValue.Cell.Row;
  switch (AValue.Kind) {
  case TBIFFValueKind::bvBlank:
    FTarget.StoreBlank(col, row, AStyle);
    break;
  case TBIFFValueKind::bvNumber:
    FTarget.StoreFloat(col, row, AStyle, AValue.Number);
    break;
  case TBIFFValueKind::bvSSTIndex: {
    const int32_t count = FTarget.SST().TotalCount();
    if (AValue.SSTIndex >= static_cast<uint32_t>(count))
      throw Exception(Printf("Shared string %d outside the table of %d strings",
                             static_cast<int32_t>(std::min<uint32_t>(AValue.SSTIndex, 0x7FFFFFFF)), count));
    FTarget.StoreString(col, row, AStyle, static_cast<int32_t>(AValue.SSTIndex));
    break;
  }
  case TBIFFValueKind::bvText:
    FTarget.StoreText(col, row, AStyle, AValue.Text);
    break;
  case TBIFFValueKind::bvBoolean:
    FTarget.StoreBoolean(col, row, AStyle, AValue.Boolean);
    break;
  case TBIFFValueKind::bvError:
    FTarget.StoreError(col, row, AStyle, ErrorCodeToCellError(AValue.ErrorCode));
    break;
  }
}

bool TXLSReader::IsRunRecord(uint16_t AId) {
  return AId == BIFFID_NUMBER || AId == BIFFID_RK || AId == BIFFID_RK_2 || AId == BIFFID_MULRK ||
         AId == BIFFID_LABEL || AId == BIFFID_LABELSST;
}

// The run so far is stored first when the cell cannot join it: another row,
// or a column not past the run's last.
void TXLSReader::EndRunBefore(const TBIFFCell& ACell) {
  if (!FRun.empty() && (ACell.Row != FRunRow || ACell.Col <= FRun.back().Col)) StoreRun();
  FRunRow = ACell.Row;
}

void TXLSReader::StoreNumber(const TBIFFCellValue& AValue) {
  const int32_t style = Style(AValue.Cell.XF);
  if (!FRunsOn || !std::isfinite(AValue.Number)) {
    StoreRun();
    return StoreValue(AValue, style);
  }
  EndRunBefore(AValue.Cell);
  FRun.push_back({AValue.Cell.Col, style, AValue.Number});
}

// A text cell joins the run by its shared string. The run before it is
// stored first, so a string it adds or finds is one no cell can free
// before the run is stored.
void TXLSReader::StoreLabel(const TBIFFCell& ACell, const std::u16string& AText) {
  const int32_t style = Style(ACell.XF);
  if (!FRunsOn) {
    StoreRun();
    return FTarget.StoreText(ACell.Col, ACell.Row, style, AText);
  }
  EndRunBefore(ACell);
  FRun.push_back({ACell.Col, style, 0, FTarget.SST().AddString(AText)});
}

void TXLSReader::StoreLabelSST(const TBIFFCellValue& AValue) {
  const int32_t style = Style(AValue.Cell.XF);
  if (!FRunsOn || AValue.SSTIndex >= static_cast<uint32_t>(FTarget.SST().TotalCount())) {
    StoreRun();
    return StoreValue(AValue, style);
  }
  EndRunBefore(AValue.Cell);
  FRun.push_back({AValue.Cell.Col, style, 0, static_cast<int32_t>(AValue.SSTIndex)});
}

void TXLSReader::StoreRun() {
  if (FRun.empty()) return;
  // The run is gone whether the target takes it or fails.
  struct TClear {
    std::vector<TXLSFloatCell>& Run;
    ~TClear() { Run.clear(); }
  } clear{FRun};
  FTarget.StoreFloatRun(FRunRow, FRun);
}

void TXLSReader::ReadCell() {
  if (FCurrSheet < 0) throw Exception("A cell record outside a worksheet");
  const std::span<const uint8_t> body = Body();
  const auto store = [this](const TBIFFCellValue& v) { StoreValue(v, Style(v.Cell.XF)); };
  switch (FHeader.RecID) {
  case BIFFID_BLANK:
    store(DecodeBLANK(body));
    break;
  case BIFFID_MULBLANK:
    DecodeMULBLANK(body, store);
    break;
  case BIFFID_NUMBER:
    StoreNumber(DecodeNUMBER(body));
    break;
  case BIFFID_RK:
  case BIFFID_RK_2:
    StoreNumber(DecodeRK(body));
    break;
  case BIFFID_MULRK:
    DecodeMULRK(body, [this](const TBIFFCellValue& v) { StoreNumber(v); });
    break;
  case BIFFID_LABELSST:
    StoreLabelSST(DecodeLABELSST(body));
    break;
  case BIFFID_LABEL: {
    const TLabelForm form = FFlatBIFF4 || FVersion <= TExcelVersion::xvExcel40 ? TLabelForm::lfBIFF4
                            : IsBIFF8()                                        ? TLabelForm::lfBIFF8
                                                                               : TLabelForm::lfBIFF5;
    if (form == TLabelForm::lfBIFF8) {
      // A long label runs on into CONTINUE records. Its text goes on from
      // the reader's buffer: only a text new to the shared strings is kept.
      const TBIFFCell cell = DecodeCell(body);
      StoreLabel(cell, ReadText8(6, false).Text);
    } else {
      StoreRun();
      store(DecodeLABEL(body, form, FCodePage));
    }
    break;
  }
  case BIFFID_BOOLERR:
    store(DecodeBOOLERR(body));
    break;
  case BIFFID_INTEGER_2:
    StoreValue(DecodeINTEGER_2(body), 0);
    break;
  case BIFFID_NUMBER_2:
    StoreValue(DecodeNUMBER_2(body), 0);
    break;
  case BIFFID_LABEL_2:
    StoreValue(DecodeLABEL_2(body, FCodePage), 0);
    break;
  case BIFFID_ROW: {
    const TBIFFRow row = DecodeROW(body);
    if (row.HasFormat()) Style(row.XF);
    FTarget.StoreRow(row);
    break;
  }
  default:
    break;
  }
}

// The CONTINUE records right after the record being handled, whose data
// belong to it; none when its body is whole.
void TXLSReader::ReadContinues(std::vector<TBytes>& APieces) {
  APieces.clear();
  while (PeekNextId() == BIFFID_CONTINUE) {
    APieces.emplace_back();
    TBIFFHeader h;
    ReadNextRecord(h, APieces.back());
  }
}

// A BIFF8 text from offset AAt of the record being handled: cch (u16), an
// option byte and the characters, and with ARich cRun (u16) and cRun runs of
// (character, font) words. A text longer than one record runs on into the
// CONTINUE records after it. Excel starts each continuation of characters
// with a fresh option byte; gnumeric continues its rich-text and label
// records without one. Both are read: the bytes are taken as one run when
// that accounts for every one of them, else with an option byte where each
// continuation begins.
const TXLSReader::TContinuedText& TXLSReader::ReadText8(size_t AAt, bool ARich) {
  const std::span<const uint8_t> body = Body();
  const size_t cch = GetWord(body, AAt);
  TContinuedText& t = FText;
  t.Text.clear();
  t.Runs.clear();
  // An empty label may leave out its option byte.
  if (cch == 0 && !ARich) return t;
  CheckRange(body, AAt + 2, 1);
  const bool wide = (body[AAt + 2] & 0x01) != 0;
  const size_t chars = 1 + cch * (wide ? 2 : 1); // the option byte and the characters
  const auto runs = [&](auto& AReader) {
    if (!ARich) return;
    const uint16_t count = AReader.Word();
    t.Runs.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
      const uint16_t at = AReader.Word();
      t.Runs.push_back({at, AReader.Word()});
    }
  };
  const auto inOneRun = [&](std::span<const uint8_t> AData) {
    TByteCursor c(AData);
    c.Skip(2);
    ReadStringWithOption(c.Bytes(chars), static_cast<int32_t>(cch), t.Text);
    runs(c);
    return c.AtEnd();
  };

  std::vector<TBytes> pieces;
  // Only a body too short for its characters (and run count) goes on.
  if (body.size() < AAt + 2 + chars + (ARich ? 2 : 0)) ReadContinues(pieces);
  if (pieces.empty()) {
    inOneRun(body.subspan(AAt));
    return t;
  }
  // One run of bytes: the body from AAt, then each continuation whole.
  TBytes joined(body.begin() + static_cast<ptrdiff_t>(AAt), body.end());
  for (const TBytes& p : pieces)
    joined.insert(joined.end(), p.begin(), p.end());
  try {
    if (inOneRun(joined)) return t;
  } catch (const Exception&) {
    // Not this form; the other one is tried.
  }
  // With an option byte at each continuation of the characters.
  t.Text.clear();
  t.Runs.clear();
  size_t next = 0;
  TContinuedReader reader(body.subspan(AAt), [&]() -> std::span<const uint8_t> {
    if (next >= pieces.size()) throw Exception("CONTINUE record is missing");
    return pieces[next++];
  });
  reader.Skip(3);
  TPieceString str;
  str.Start(static_cast<int32_t>(cch), wide);
  reader.ReadChars(str, wide);
  t.Text = str.Text();
  runs(reader);
  if (reader.PieceRemaining() != 0 || next != pieces.size())
    throw Exception("A text record and its CONTINUE records do not agree on its length");
  return t;
}

// [MS-XLS] RSTRING (0x00D6), a text cell with its font runs, as gnumeric
// writes rich text: BIFF8: cch (u16), option byte, characters, cRun (u16),
// runs of 4 bytes, running on into CONTINUE records when long; Excel 5: cch
// (u16), byte characters, cRun (byte), runs of 2 bytes. The text goes into
// the shared strings as a formatted string.
void TXLSReader::ReadRSTRING() {
  if (FCurrSheet < 0) throw Exception("A cell record outside a worksheet");
  const std::span<const uint8_t> body = Body();
  const TBIFFCell cell = DecodeCell(body);
  const int32_t style = Style(cell.XF);
  TContinuedText& text = FText;
  if (IsBIFF8()) {
    ReadText8(6, true);
  } else {
    text.Runs.clear();
    const size_t cch = GetWord(body, 6);
    CheckRange(body, 8, cch);
    text.Text = CodePageToUtf16(body.subspan(8, cch), FCodePage);
    size_t at = 8 + cch;
    CheckRange(body, at, 1);
    const size_t count = body[at++];
    for (size_t i = 0; i < count; ++i, at += 2) {
      CheckRange(body, at, 2);
      text.Runs.push_back({body[at], body[at + 1]});
    }
  }
  TXwDynFontRunArray runs;
  TXwFonts& fonts = FTarget.Fonts();
  for (const auto& [index, font] : text.Runs) {
    if (font + 1 >= fonts.Count())
      throw Exception(
          Printf("Font index %d of a formatted cell out of range (%d fonts)", font, fonts.Count() - 1));
    runs.push_back({index, fonts.Items(font + 1)});
  }
  if (runs.empty()) {
    FTarget.StoreText(cell.Col, cell.Row, style, text.Text);
    return;
  }
  const int32_t index = FTarget.SST().AddFormattedString(text.Text, runs);
  FTarget.StoreString(cell.Col, cell.Row, style, index);
}

void TXLSReader::ReadDIMENSIONS() {
  if (FHeader.RecID == BIFFID_DIMENSIONS_2) FHeader.RecID = BIFFID_DIMENSIONS;
  if (FHeader.Length == 0) {
    // The used area is only a hint (the writer works it out from the cells):
    // an empty record says nothing, and is kept as an empty area.
    Warn("an empty DIMENSIONS record is read as an empty area");
    SetBody(EncodeDIMENSIONS8(TBIFFDimensions()));
    return;
  }
  const TBIFFDimensions dims = DecodeDIMENSIONS(Body());
  // A used area that is no area of a sheet is not handed on (the record is
  // kept all the same; the writer works the area out from the cells).
  const bool sound = dims.FirstRow <= dims.LastRowPlus1 && dims.LastRowPlus1 <= uint32_t(XLS_MAXROWS) &&
                     dims.FirstCol <= dims.LastColPlus1 && dims.LastColPlus1 <= XLS_MAXCOLS;
  if (FCurrSheet >= 0 && sound) FTarget.SetDimension(dims);
  // The record is kept in the BIFF8 layout, whatever the file had.
  if (FHeader.Length < 14) {
    const auto body = EncodeDIMENSIONS8(dims);
    SetBody(body);
  }
}

TContinuedReader TXLSReader::ContinuedBody(std::span<const uint8_t> AFirst, const char* AMissing) {
  return TContinuedReader(AFirst, [this, AMissing]() -> std::span<const uint8_t> {
    TBIFFHeader h;
    if (FStream->ReadHeader(h) < 4 || h.RecID != BIFFID_CONTINUE) throw Exception(AMissing);
    FPieceBuf.resize(h.Length);
    FStream->Read(FPieceBuf.data(), h.Length);
    return FPieceBuf;
  });
}

void TXLSReader::ReadSST() {
  TContinuedReader reader = ContinuedBody(Body(), "CONTINUE record is missing in SST");
  tallyra::ReadSST(reader, FTarget.SST(), FTarget.Fonts());
}

// ---- Formulas ---------------------------------------------------------------------

// A formula of an Excel 3 or 4 file: its tokens are not those the cell store
// keeps (BIFF8's), so the cell keeps its cached result as a value, which is
// what the file shows. The record's first 16 bytes are laid out as later.
void TXLSReader::ReadFORMULA34() {
  const std::span<const uint8_t> body = Body();
  CheckRange(body, 0, 16);
  TBIFFFormula f;
  f.Cell = DecodeCell(body);
  std::copy_n(body.begin() + 6, 8, f.Result.begin());
  const int32_t style = Style(f.Cell.XF);
  TXLSReadFormula out;
  bool store = true;
  ReadFormulaResult(f, out, store);
  if (!store) return;
  TBIFFCellValue v;
  v.Cell = f.Cell;
  switch (out.CellType) {
  case TXLSCellType::xctStringFormula:
    v.Kind = TBIFFValueKind::bvText;
    v.Text = out.Text;
    break;
  case TXLSCellType::xctBooleanFormula:
    v.Kind = TBIFFValueKind::bvBoolean;
    v.Boolean = out.Boolean;
    break;
  case TXLSCellType::xctErrorFormula:
    v.Kind = TBIFFValueKind::bvError;
    v.ErrorCode = f.ResultByte();
    break;
  default:
    v.Kind = TBIFFValueKind::bvNumber;
    v.Number = out.Number;
    break;
  }
  StoreValue(v, style);
}

void TXLSReader::ReadFORMULA() {
  if (FCurrSheet < 0) throw Exception("A cell record outside a worksheet");
  if (FFlatBIFF4 || FVersion <= TExcelVersion::xvExcel40) return ReadFORMULA34();
  // [MS-XLS] 2.4.127 FORMULA; the Excel 3 and 4 ids, which some writers use
  // in later files too, have the same layout there.
  const TBIFFFormula f = DecodeFORMULA(Body());
  TXLSReadFormula out;
  out.Col = f.Cell.Col;
  out.Row = f.Cell.Row;
  out.Style = Style(f.Cell.XF);
  out.Ptgs = f.Tokens;
  out.ArrayConsts = f.Extra;
  TBytes expanded;
  bool store = true;

  if (f.IsShared() && f.IsExp()) {
    // [MS-XLS] 2.4.260 SHRFMLA: it follows the FORMULA of the first cell
    // that uses it; every cell of its range names it by its anchor.
    const uint16_t next = PeekNextId();
    if (next == BIFFID_SHRFMLA || next == BIFFID_SHRFMLA_2) {
      TBIFFHeader h;
      ReadNextRecord(h, FStringBuf);
      FSharedFormulas.Add(DecodeSHRFMLA(FStringBuf));
    }
    const TSharedFormula* shared = FSharedFormulas.Find(f.ExpCol(), f.ExpRow());
    if (!shared) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "Fixup error in shared formula at C=%d,R=%d (%s)", out.Col, out.Row,
                    Utf16ToUtf8(CellRefText(out.Col, out.Row)).c_str());
      throw Exception(buf);
    }
    // The tokens, rewritten for this cell, and the constants after them.
    expanded = shared->Tokens;
    expanded.insert(expanded.end(), shared->Extra.begin(), shared->Extra.end());
    const std::span<uint8_t> tokens = std::span<uint8_t>(expanded).first(shared->Tokens.size());
    ExpandSharedFormula(IsBIFF8(), tokens, out.Col, out.Row);
    out.Ptgs = tokens;
    out.ArrayConsts = std::span<const uint8_t>(expanded).subspan(tokens.size());
  } else if (f.IsExp()) {
    if (PeekNextId() == BIFFID_ARRAY) {
      // [MS-XLS] 2.4.4 ARRAY: after the FORMULA of its anchor cell.
      TBIFFHeader h;
      ReadNextRecord(h, FLastARRAY);
      const TBIFFArray a = DecodeARRAY(FLastARRAY);
      out.FormulaType = TXLSReadFormulaType::rftArray;
      out.TargetArea = MakeCellArea(a.Ref.ColFirst, a.Ref.RowFirst, a.Ref.ColLast, a.Ref.RowLast);
      out.Ptgs = a.Tokens;
      out.ArrayConsts = a.Extra;
      out.Options = a.Flags & 0x01;
      ReadFormulaResult(f, out, store);
      if (store) FTarget.StoreFormula(out);
      return;
    }
    if (!FLastARRAY.empty()) {
      const TBIFFArray a = DecodeARRAY(FLastARRAY);
      if (a.Ref.Contains(out.Col, out.Row)) {
        out.FormulaType = TXLSReadFormulaType::rftArrayChild;
        out.ParentCol = a.Ref.ColFirst;
        out.ParentRow = a.Ref.RowFirst;
        out.Ptgs = {};
        out.ArrayConsts = {};
        ReadFormulaResult(f, out, store);
        if (store) FTarget.StoreFormula(out);
        return;
      }
      FLastARRAY.clear();
    }
  }
  // A numeric formula without tokens is not stored.
  if (f.ResultKind() == TBIFFResultKind::brNumber && out.Ptgs.empty()) return;
  ReadFormulaResult(f, out, store);
  if (store) FTarget.StoreFormula(out);
}

// The cached result of a formula, whatever the formula's kind: a text result
// is held by the STRING record that follows (after its SHRFMLA or ARRAY).
void TXLSReader::ReadFormulaResult(const TBIFFFormula& AFormula, TXLSReadFormula& AOut, bool& AStore) {
  switch (AFormula.ResultKind()) {
  case TBIFFResultKind::brNumber:
    AOut.CellType = TXLSCellType::xctFloatFormula;
    AOut.Number = AFormula.Number();
    break;
  case TBIFFResultKind::brString: {
    uint16_t next = PeekNextId();
    if (next == BIFFID_SHRFMLA || next == BIFFID_SHRFMLA_2) throw Exception("Unxepected SHRFMLA");
    TBIFFHeader h;
    if (next == BIFFID_TABLE) {
      // [MS-XLS] 2.4.329 TABLE follows the first formula of a data table,
      // before the formula's STRING. It is kept as it stands (no unit of
      // this reader reads data tables).
      ReadNextRecord(h, FStringBuf);
      FCurrRecs->AddRec(h, FStringBuf);
      next = PeekNextId();
    }
    if (next == BIFFID_STRING) {
      ReadNextRecord(h, FStringBuf);
      TContinuedReader reader = ContinuedBody(FStringBuf, "CONTINUE record is missing in STRING");
      AOut.Text = ReadSTRING(reader, IsBIFF8(), FCodePage);
    } else if (next == BIFFID_STRING_2) {
      ReadNextRecord(h, FStringBuf);
      CheckRange(FStringBuf, 0, 1);
      AOut.Text = ReadStringWithOption(std::span<const uint8_t>(FStringBuf).subspan(1), FStringBuf[0]);
    } else {
      // Without its STRING record the cell has no value to show.
      AStore = false;
      return;
    }
    AOut.CellType = TXLSCellType::xctStringFormula;
    break;
  }
  case TBIFFResultKind::brBoolean:
    AOut.CellType = TXLSCellType::xctBooleanFormula;
    AOut.Boolean = AFormula.ResultByte() != 0;
    break;
  case TBIFFResultKind::brError:
    AOut.CellType = TXLSCellType::xctErrorFormula;
    AOut.Error = ErrorCodeToCellError(AFormula.ResultByte());
    if (AOut.Error == TXwCellError::errUnknown) throw Exception("Invalid error value");
    break;
  case TBIFFResultKind::brEmptyString:
    AOut.CellType = TXLSCellType::xctStringFormula;
    AOut.Text.clear();
    break;
  }
}

// ---- The flat BIFF4 path --------------------------------------------------------

// An Excel 4 worksheet file: one sheet, read until its EOF. Its records have
// their BIFF4 layouts; nothing is kept in a storage.
void TXLSReader::ReadFlatBIFF4() {
  FFlatBIFF4 = true;
  FTarget.AddFlatSheet();
  FCurrSheet = 0;
  FVersion = TExcelVersion::xvExcel50;
  FTarget.SetVersion(FVersion);
  FBuf.assign(KMaxBuff5, 0);
  FStream->Seek(0, 0);
  for (;;) {
    if (FTarget.Aborted()) return;
    if (FStream->ReadHeader(FHeader) < 4) NoEOF();
    if (FHeader.Length > KMaxBuff5)
      throw Exception("Bad record in file: a record longer than Excel 4 allows");
    ReadBody();
    if (FHeader.RecID == BIFFID_EOF) return;
    DispatchFlat();
  }
}

void TXLSReader::DispatchFlat() {
  switch (FHeader.RecID) {
  case BIFFID_MULRK:
  case BIFFID_MULBLANK:
  case BIFFID_BLANK:
  case BIFFID_NUMBER:
  case BIFFID_LABEL:
  case BIFFID_BOOLERR:
  case BIFFID_ROW:
  case BIFFID_RK:
    ReadCell();
    break;
  case BIFFID_FORMULA:
  case BIFFID_FORMULA_3:
  case BIFFID_FORMULA_4:
    ReadFORMULA();
    break;
  case BIFFID_COLINFO:
  case BIFFID_PALETTE:
  case BIFFID_FONT_2:
  case BIFFID_FORMAT:
  case BIFFID_XF_4:
    FXFCount = 0; // formats may be added
    FTarget.ReadSettings(*this);
    break;
  default:
    break;
  }
}

} // namespace tallyra
