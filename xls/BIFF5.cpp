/*
 * Implements the Excel 97 workbook object, its STYLE-record list and its macro-project holder. The
 * constructor builds the globals records, the formula handler, the sheet list and the chart list.
 * It also routes the formula handler's sheet-name and name-deletion callbacks back to this object.
 * Each load or save takes a fresh reader or writer from a factory, and clears the workbook, runs
 * post-read checks or counts progress around it.
 */
#include "xls/BIFF5.h"

#include "workbook/Exception.h"
#include "workbook/Manager.h"
#include "workbook/Palette.h"
#include "workbook/Utils.h"
#include "xls/ByteCursor.h"

#include <algorithm>

namespace tallyra {

namespace {

constexpr uint16_t CODEPAGE_DEFAULT = 1252;
// The FILESHARING body written to recommend opening read-only: fReadOnlyRec 1,
// no password hash, an empty user name ([MS-XLS] 2.4.117).
constexpr uint8_t KReadOnlyFileSharing[] = {1, 0, 0, 0, 0, 0};

// Function-local statics, so there is one pair for the whole program, built on first use.
std::u16string& TrueText() {
  static std::u16string text = u"TRUE";
  return text;
}

std::u16string& FalseText() {
  static std::u16string text = u"FALSE";
  return text;
}

// The folder part of a file name: up to and including its last separator.
std::u16string FolderOf(const std::u16string& AFilename) {
  // Any backslash, colon or slash ends the folder: "C:\data\book.xls" gives "C:\data\", and a bare
  // name gives an empty folder.
  const size_t at = AFilename.find_last_of(u"\\:/");
  return at == std::u16string::npos ? u"" : AFilename.substr(0, at + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// TStyles, TXLSVBAProject

void TStyles::Add(std::span<const uint8_t> P) {
  // [MS-XLS] 2.4.269 STYLE: a built-in style has fBuiltIn (0x8000) in its
  // first word, a user style its name after it.
  size_t size = 4;
  // High byte below 16: a name follows the 4 fixed bytes, with its count at 2 and its flag at 4.
  // Count 5 with flag 1 gives size 4+1+10 = 15, flag 0 gives 10, any other flag gives 9, and count
  // 0 reads no flag.
  if ((GetWord(P, 0) >> 8) < 16) {
    const uint16_t count = GetWord(P, 2);
    if (count > 0) {
      CheckRange(P, 4, 1);
      switch (P[4]) {
      case 0:
        size += 1 + size_t{count};
        break;
      case 1:
        size += 1 + 2 * size_t{count};
        break;
      default:
        size += count;
      }
    }
  }
  CheckRange(P, 0, size);
  // Only size bytes are copied; anything after them is dropped.
  FItems.emplace_back(P.begin(), P.begin() + static_cast<ptrdiff_t>(size));
}

std::span<const uint8_t> TStyles::Items(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

void TXLSVBAProject::ReadFromStorage(const TCompoundEntry& root) {
  // Reset first so that a document without the storage leaves no project from an earlier read; the
  // copy is kept only once CopyTo returns.
  FProject.reset();
  const TCompoundEntry* project = root.Find(u"_VBA_PROJECT_CUR");
  if (!project || !project->IsStorage()) return;
  auto copy = std::make_unique<TCompoundFile>();
  project->CopyTo(copy->Root());
  FProject = std::move(copy);
}

void TXLSVBAProject::WriteToStorage(TCompoundEntry& storage) {
  if (FProject) FProject->Root().CopyTo(storage);
}

// ---------------------------------------------------------------------------
// TBIFF5

TBIFF5::TBIFF5(TXwManager& AManager) : FManager(&AManager) {
  // Every new workbook object starts from the default colours, as a file
  // without a PALETTE record has them.
  FManager->StyleSheet().Palette().Reset();
  FRecords = std::make_unique<TRecordStorageGlobals>();
  FRecords->SetDefaultData();
  FExtraObjects = std::make_unique<TExtraObjects>();
  FFonts = &FManager->StyleSheet().Fonts();

  FFormulaHandler = std::make_unique<TFormulaHandler>(this);
  // These lambdas reach FSheets when they are called; FSheets is made further down.
  FFormulaHandler->SetOnSheetName([this](std::u16string_view AName, int32_t& AIndex, int32_t& ACount) {
    SheetNameLookup(AName, AIndex, ACount);
  });
  FFormulaHandler->SetOnSheetData([this](TSheetDataType AType, int32_t AIndex) -> std::u16string {
    if (AType == TSheetDataType::sdtName) return FSheets->GetSheet(AIndex).Name();
    return u"";
  });
  FFormulaHandler->InternalNames().SetOnNameDeleted([this](int32_t AIndex, int32_t ADelta) {
    for (const auto& sheet : *FSheets)
      sheet->NameIndexChanged(AIndex, ADelta);
  });

  // Documents are made on several threads at once: the texts all of them
  // share are written only when they differ.
  if (StrTRUE() != u"TRUE") SetStrTRUE(u"TRUE");
  if (StrFALSE() != u"FALSE") SetStrFALSE(u"FALSE");

  FMSOPictures = std::make_unique<TMSOPictures>();
  FStyles = std::make_unique<TStyles>();
  FSheets = std::make_unique<TSheets>(this, FFormulaHandler.get(), FManager);
  FSheetCharts = std::make_unique<TSheetCharts>();
  // One worksheet to start; SetVersion then picks the record size limit.
  FSheets->Add(TWorksheetType::wtSheet);
  SetVersion(TExcelVersion::xvExcel97);
}

TBIFF5::~TBIFF5() = default;

void TBIFF5::SetVersion(TExcelVersion AValue) {
  FVersion = AValue;
  // xvNone and xvExcelUnknown up to xvExcel50 sort below xvExcel97 and get 2080; xvExcel97 and
  // xvExcel2007 get MAXRECSZ_97.
  FMaxBuffsize = AValue < TExcelVersion::xvExcel97 ? MAXRECSZ_40 : MAXRECSZ_97;
}

void TBIFF5::SetReadMacros(bool AValue) {
  if (!AValue)
    FVBA.reset();
  else if (!FVBA)
    FVBA = std::make_unique<TXLSVBAProject>();
}

void TBIFF5::SetCodepage(uint16_t AValue) { FRecords->SetCODEPAGE(AValue == 0 ? CODEPAGE_DEFAULT : AValue); }

// A body shorter than 2 bytes counts as not read-only; otherwise the first word must be exactly 1.
bool TBIFF5::RecomendReadOnly() const { return FFILESHARING.size() >= 2 && GetWord(FFILESHARING, 0) == 1; }

void TBIFF5::SetRecomendReadOnly(bool AValue) {
  if (AValue) {
    // An existing body keeps its hash and user name; only its first word is set.
    if (FFILESHARING.size() >= 2)
      PutWord(FFILESHARING, 0, 1);
    else
      FFILESHARING.assign(std::begin(KReadOnlyFileSharing), std::end(KReadOnlyFileSharing));
    return;
  }
  // Clearing drops a short body; a longer one is removed only if all its bytes are then zero, so a
  // hash or user name keeps it.
  if (FFILESHARING.size() < 2) {
    FFILESHARING.clear();
    return;
  }
  PutWord(FFILESHARING, 0, 0);
  if (std::all_of(FFILESHARING.begin(), FFILESHARING.end(), [](uint8_t b) { return b == 0; }))
    FFILESHARING.clear();
}

const std::u16string& TBIFF5::StrTRUE() { return TrueText(); }
const std::u16string& TBIFF5::StrFALSE() { return FalseText(); }
void TBIFF5::SetStrTRUE(std::u16string_view AValue) { TrueText() = AValue; }
void TBIFF5::SetStrFALSE(std::u16string_view AValue) { FalseText() = AValue; }

uint32_t TBIFF5::GetPalette(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= XLS_PALETTE_COUNT) throw Exception("Palette index out of range");
  return FManager->StyleSheet().Palette().Color(AIndex);
}

void TBIFF5::SetPalette(int32_t AIndex, uint32_t AValue) {
  if (AIndex < XLS_PALETTE_FIRST || AIndex > XLS_PALETTE_LAST) throw Exception("Palette index out of range");
  FManager->StyleSheet().Palette().SetColor(AIndex, AValue);
}

void TBIFF5::SheetNameLookup(std::u16string_view AName, int32_t& AIndex, int32_t& ACount) const {
  // -1 and 0 mean not found. After a file load, names resolve against the BIFF sheet list;
  // otherwise they resolve against the manager's worksheets.
  AIndex = -1;
  ACount = 0;
  if (FManager->LoadedFromFile()) {
    if (const TSheet* sheet = FSheets->SheetByName(AName)) {
      AIndex = sheet->Index();
      ACount = FSheets->Count();
    }
    return;
  }
  const TXwDataWorksheets& sheets = FManager->Worksheets();
  if (const int32_t i = sheets.Find(AName); i >= 0) {
    AIndex = i;
    ACount = sheets.Count();
  }
}

// Resets everything a load fills. The macro project is emptied but kept, so ReadMacros stays as it
// was set.
void TBIFF5::Clear() {
  FFormulaHandler->Clear();
  FRecords->SetDefaultData();
  FWriteDefaultData = true;
  FSheets->Clear();
  FStyles->Clear();
  FMSOPictures->Clear();
  FExtraObjects->Clear();
  if (FVBA) FVBA->Clear();
  FSheetCharts->Clear();
  FTempStream.reset();
  FFILESHARING.clear();
  FAborted = false;
  FOrigVersion = TExcelVersion::xvNone;
}

void TBIFF5::Read() {
  LoadFromStream(nullptr);
  FOrigVersion = FVersion;
}

void TBIFF5::LoadFromStream(TStream* AStream) {
  Clear();
  FSheets->ClearAll();
  {
    std::unique_ptr<TBIFFFileReader> reader = FReaderFactory(*this);
    reader->LoadFromStream(AStream);
    // The external names get the folder of Filename as their file path, even when the read came
    // from a stream.
    FFormulaHandler->ExternalNames().SetFilePath(FolderOf(FFilename));
    if (FAfterLoad) FAfterLoad(*this);
  }
  // A read that yielded no sheets leaves an empty workbook again.
  if (FSheets->Count() == 0) {
    Clear();
    FSheets->ClearAll();
  }
  FRecords->PostCheck();
  // The pictures' blip ids would go to each sheet's drawing here; the
  // stand-in picture store has none.
  for (const auto& sheet : *FSheets)
    sheet->AfterFileRead();
}

void TBIFF5::NoteKeptSheets() { FWriterFactory(*this)->NoteKeptSheets(); }

void TBIFF5::WriteToStream(TStream* AStream) {
  if (FVersion == TExcelVersion::xvExcel21 || FVersion == TExcelVersion::xvExcel30)
    throw Exception("Can not write Excel 2.1/3.0 files");
  FAborted = false;
  // CellCount is summed only when an event is set; it is the total record count of all sheet
  // storages.
  if (FProgressEvent) {
    FProgressEvent(*this, 0);
    FCellCount = 0;
    for (const auto& sheet : *FSheets)
      FCellCount += sheet->_Int_Records().Count();
    FProgressCount = 0;
  }
  // The internal supporting books are brought to the current tab count before the writer runs.
  FFormulaHandler->ExternalNames().UpdateIntSupbooks(TabCount());
  FWriterFactory(*this)->WriteToStream(AStream);
  if (FProgressEvent) FProgressEvent(*this, 100);
}

int32_t TBIFF5::TabCount() const {
  int32_t count = FSheets->Count();
  for (int32_t i = 0; i < FSheetCharts->Count(); ++i)
    if (FSheetCharts->Items(i).Records.Count() > 0) ++count;
  return count;
}

void TBIFF5::Abort() {
  // Clear resets FAborted, so the flag must be set after it.
  Clear();
  FAborted = true;
}

TFormulaValue TBIFF5::GetExternNameValue(int32_t ANameIndex, int32_t ASheetIndex) const {
  TFormulaValue value;
  // GetNameValue takes the sheet index first, the reverse of this method's parameters.
  FFormulaHandler->ExternalNames().GetNameValue(ASheetIndex, ANameIndex, value);
  return value;
}

} // namespace tallyra
