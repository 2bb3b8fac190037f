#include "component/XLSDocument.h"

#include "component/EmptyWorkbook97.h"
#include "component/XLSNames.h"
#include "workbook/Utils.h"
#include "workbook/XFEditor.h"
#include "xls/XLSZipArchive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tallyra {

namespace {

// Files larger than this are not workbooks this program reads.
constexpr int64_t KMaxFileSize = int64_t{1} << 30;

// The whole file as a stream of its own.
std::unique_ptr<TMemoryStream> ReadFileStream(const std::u16string& AFilename) {
  std::ifstream in(std::filesystem::path(AFilename), std::ios::binary | std::ios::ate);
  if (!in) throw Exception(u"Cannot open file \"" + AFilename + u"\"");
  const std::streamoff size = in.tellg();
  if (size < 0 || size > KMaxFileSize) throw Exception(u"The file \"" + AFilename + u"\" is too large");
  std::vector<char> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(bytes.data(), size)) throw Exception(u"Cannot read file \"" + AFilename + u"\"");
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// The extension of the file name part (its last "." and what follows), in
// lower case.
std::u16string LowerExtension(const std::u16string& AFilename) {
  const size_t slash = AFilename.find_last_of(u"\\/");
  const size_t dot = AFilename.rfind(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
  std::u16string ext = AFilename.substr(dot);
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return ext;
}

// The environment's locale, read once: reading it builds a locale object,
// which costs more than loading a small workbook does.
class TProgramLocale : public TXwSystemLocale {
public:
  TProgramLocale() {
    const TXwEnvironmentLocale environment;
    FHasPaperCode = environment.PaperSizeCode(FPaperCode);
    FDecimal = environment.DecimalSeparator();
    FList = environment.ListSeparator();
  }
  bool PaperSizeCode(std::u16string& ACode) const override {
    ACode = FPaperCode;
    return FHasPaperCode;
  }
  char16_t DecimalSeparator() const override { return FDecimal; }
  char16_t ListSeparator() const override { return FList; }

private:
  std::u16string FPaperCode;
  bool FHasPaperCode = false;
  char16_t FDecimal = u'.';
  char16_t FList = u',';
};

const TXwSystemLocale& ProgramLocale() {
  static const TProgramLocale locale;
  return locale;
}

} // namespace

// --- The class factory ------------------------------------------------------------------------

std::unique_ptr<TXLSObject> TXLSClassFactoryImpl::CreateAClass(TXLSClassFactoryType AClassType,
                                                               TXLSObject* AClassOwner) {
  switch (AClassType) {
  // The data container asks for its name list while it is being made, before
  // the workbook part knows it: the document's own members are used.
  case TXLSClassFactoryType::xcftNames:
    return std::make_unique<TXLSNames>(*this, *FOwner.FFormulas);
  case TXLSClassFactoryType::xcftNamesMember:
    return std::make_unique<TXLSName>(dynamic_cast<TXLSNames&>(FOwner.FManager->Workbook().DefinedNames()));
  case TXLSClassFactoryType::xcftHyperlinks:
    return std::make_unique<TXLSHyperlinks>(*this, *FOwner.FFormulas);
  case TXLSClassFactoryType::xcftHyperlinksMember:
    return std::make_unique<TXLSHyperlink>(dynamic_cast<TXLSHyperlinks*>(AClassOwner));
  default:
    // Merged cells are the model's own; validations, conditional formats,
    // autofilters and drawings are not part of this component.
    return nullptr;
  }
}

// --- Creation -------------------------------------------------------------------------------------

TXLSDocument::TXLSDocument(const TXwSystemLocale* ALocale)
    : FErrors(std::make_unique<TXLSErrorManager>()),
      FClassFactory(std::make_unique<TXLSClassFactoryImpl>(*this)),
      FFormulas(std::make_unique<TXLSFormulaHandler>()) {
  // The data container makes its name list through the factory, which hands
  // it the formula handler; the handler learns the container right after.
  FManager = std::make_unique<TXwManager>(*FClassFactory, *FErrors, ALocale ? ALocale : &ProgramLocale());
  FFormulas->SetManager(FManager.get());
  InitWorkbook(*FClassFactory, *FManager, *FFormulas);
  // A new data container is already what its Clear makes (the tests compare
  // the two): building its default styles again would only cost time.
  TXLSWorkbook::Clear();
  AddDefaultSheets(1);
}

TXLSDocument::~TXLSDocument() {
  // The worksheet objects and the BIFF object point into the data container:
  // they go first.
  TXLSWorkbook::Clear();
}

void TXLSDocument::Clear(int32_t ADefaultSheetsCount) {
  TXLSWorkbook::Clear();
  FManager->Clear();
  FManager->SetLoadedFromFile(false);
  AddDefaultSheets(ADefaultSheetsCount);
}

void TXLSDocument::AddDefaultSheets(int32_t ACount) {
  const int32_t count = std::clamp(ACount, 0, 255);
  for (int32_t i = 0; i < count; ++i)
    Add();
}

void TXLSDocument::SetDirectWriteArea(int32_t ASheetIndex, int32_t ACol1, int32_t ARow1, int32_t ACol2,
                                      int32_t ARow2) {
  FManager->EventCell().SetTargetArea(ASheetIndex, ACol1, ARow1, ACol2, ARow2);
}

// --- Loading ----------------------------------------------------------------------------------------

TBIFF5& TXLSDocument::BeginExcel97Load() {
  FBIFF = std::make_unique<TBIFF5>(*FManager);
  FBIFF->SetSkipDrawing(FSkipExcel97Drw);
  FBIFF->SetOnPassword([this](TBIFF5&, std::u16string& APassword) {
    if (FPasswordEvent) FPasswordEvent(*this, APassword);
  });
  FManager->SetExtNames97(&FBIFF->FormulaHandler().ExternalNames());
  return *FBIFF;
}

void TXLSDocument::AfterRead() {
  TXLSWorkbook::AfterRead();
  FManager->AfterRead();
  // The style sheet's default font is the file's first font, the font of its
  // Normal style: Font gives it, automatic sizes start from it and column
  // widths count in its characters. The reader puts the file's fonts after
  // the model's own default, which no cell of the file uses; the two stay
  // twins, so that a change of the default font reaches the file's first
  // font, which the writer writes.
  TXwFonts& fonts = FManager->StyleSheet().Fonts();
  if (FBIFF) fonts.TwinDefaultFont();
  // What the model makes of a kept macro sheet is noted as it stands now,
  // before the user changes anything: after the worksheet objects just made,
  // which gave a paper size to every sheet that had none, its empty
  // worksheet too.
  if (FBIFF) FBIFF->NoteKeptSheets();
}

void TXLSDocument::LoadFromFile(const std::u16string& AFilename) {
  SetFilename(AFilename);
  const std::u16string ext = LowerExtension(AFilename);
  if (ext == u".xls" || ext == u".xlm") {
    FManager->SetVersion(TExcelVersion::xvExcel97);
    Clear(0);
    FManager->BeforeRead();
    try {
      TBIFF5& biff = BeginExcel97Load();
      biff.SetFilename(AFilename);
      biff.SetReadMacros(FReadVBA);
      biff.Read();
      AfterRead();
    } catch (...) {
      // Nothing half read stays behind: the workbook is empty. Only our
      // Exception leaves a load, whatever the bytes.
      Clear(0);
      RaiseAsException();
    }
    return;
  }
  FManager->SetVersion(TExcelVersion::xvExcel2007);
  std::unique_ptr<TMemoryStream> stream;
  try {
    stream = ReadFileStream(AFilename);
  } catch (...) {
    RaiseAsException();
  }
  LoadFromStream(*stream, true);
}

void TXLSDocument::LoadFromStream(TStream& AStream, bool AAutoDetect) {
  bool zip = true;
  try {
    zip = !AAutoDetect || IsZipSignature(AStream);
  } catch (...) {
    RaiseAsException();
  }
  if (!zip) {
    LoadFromStream97(AStream);
    FManager->SetLoadedFromFile(false);
    return;
  }
  throw Exception("Zip-packaged workbooks can not be read");
}

void TXLSDocument::LoadFromStream97(TStream& AStream) {
  FManager->SetVersion(TExcelVersion::xvExcel97);
  Clear(0);
  FManager->BeforeRead();
  try {
    BeginExcel97Load().LoadFromStream(&AStream);
    AfterRead();
  } catch (...) {
    Clear(0);
    RaiseAsException();
  }
  FManager->SetLoadedFromFile(false);
}

// --- The file format ----------------------------------------------------------------------------------

TExcelVersion TXLSDocument::Version() const {
  return FBIFF ? TExcelVersion::xvExcel97 : TExcelVersion::xvExcel2007;
}

void TXLSDocument::SetVersion(TExcelVersion AValue) {
  if (AValue == Version()) return;
  if (AValue != TExcelVersion::xvExcel97) {
    FBIFF.reset();
    FManager->SetExtNames97(nullptr);
    FManager->SetVersion(TExcelVersion::xvExcel2007);
    return;
  }
  if (Count() >= 2 || (Count() == 1 && !Items(0)->IsEmpty()))
    FErrors->Warning(u"", XLSERR_WORKBOOK_NOT_EMPTY);
  Clear(1);
  FManager->SetVersion(TExcelVersion::xvExcel97);
  // The built-in archive is read where it lies, not copied.
  const std::span<const uint8_t> zip = EmptyWorkbook97Zip();
  TMemoryStream xls;
  try {
    TPointerMemoryStream zipStream(zip.data(), static_cast<int64_t>(zip.size()));
    TXLSZipArchive archive;
    archive.OpenRead(zipStream);
    archive.Items(0).SaveToStream(xls);
    xls.SetPosition(0);
  } catch (...) {
    RaiseAsException();
  }
  LoadFromStream97(xls);
  FManager->StyleSheet().XFEditor().LockAll();
  // The built-in workbook's sheet sets no margins, so it reads with the
  // format's; it prints as every sheet added to a new workbook does.
  if (Count() > 0) {
    TXwPageMargins& margins = Items(0)->XwSheet().PageMargins();
    const TXwPageMargins fresh;
    margins.Left = fresh.Left;
    margins.Right = fresh.Right;
    margins.Top = fresh.Top;
    margins.Bottom = fresh.Bottom;
  }
}

// --- Writing ---------------------------------------------------------------------------------------------

void TXLSDocument::Write() { SaveToFile(Filename()); }

void TXLSDocument::SaveToFile(const std::u16string& AFilename) {
  SetFilename(AFilename);
  if (!FBIFF) throw Exception("Zip-packaged workbooks can not be written");
  BeforeWrite();
  FBIFF->SetFilename(AFilename);
  FBIFF->Write();
}

void TXLSDocument::SaveToStream(TStream& AStream) {
  if (!FBIFF) throw Exception("Zip-packaged workbooks can not be written");
  // Not the whole write preparation (the right-to-left choice stays with
  // SaveToFile), but the selections the user made go with the file.
  StoreSelections();
  FBIFF->WriteToStream(&AStream);
}

} // namespace tallyra
