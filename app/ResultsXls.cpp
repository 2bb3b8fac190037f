#include "app/ResultsXls.h"

#include "app/platform/DosTime.h"
#include "app/platform/PathUtils.h"
#include "component/XLSDocument.h"
#include "component/XLSWorksheet.h"
#include "workbook/Stream.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

namespace tallyra::app {

namespace {

// Header names stand in the first 256 columns of row 0 and keys in the first
// 256 rows of column 0, as an Excel 97 sheet is wide.
constexpr int32_t MaxLookup = 256;

QString ToQString(const std::u16string& s) { return QString::fromStdU16String(s); }

bool IsText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

} // namespace

TResultsXls::TResultsXls(const QString& FolderPath, const QString& BaseName, int32_t LoadedFileTime,
                         TXlsLookupCache& Cache, bool UnknownFieldIsMinusOne, const TNumberFormat& Format)
    : FCache(Cache), FUnknownFieldIsMinusOne(UnknownFieldIsMinusOne), FFormat(Format) {
  // ChemStation names the workbooks in any case ("Report01.xls").
  const QString found = FindNoCase(FolderPath, BaseName);
  FFileName = found.isEmpty() ? IncludeTrailingPathDelimiter(FolderPath) + BaseName : found;
  LoadIfChanged(LoadedFileTime);
}

TResultsXls::~TResultsXls() = default;

void TResultsXls::LoadIfChanged(int32_t LoadedFileTime) {
  // A file that is not there is no problem (the folder was not quantitated);
  // one that is there and cannot be read or loaded is, in words the analyst
  // can act on, with the technical reason after them.
  const QString name = QFileInfo(FFileName).fileName();
  const auto fail = [&](const QString& plain = {}, const QString& technical = {}) {
    FSuccess = false;
    FFileTime = 0;
    FSheet = nullptr;
    FXLS.reset();
    if (!plain.isEmpty())
      FProblem = ProblemText(name + QLatin1Char(' ') + plain,
                             QStringLiteral("%1 could not be read: %2").arg(FFileName, technical));
  };
  const QString quantitateAgain = QStringLiteral(": quantitate the file again");
  // A pipe or device under the file's name would block the open or never end.
  const QFileInfo info(FFileName);
  if (!info.isFile())
    return info.exists() ? fail(QStringLiteral("is not a file"), QStringLiteral("it is not a plain file"))
                         : fail();
  QFile file(FFileName);
  // Read whole at once: no buffer of the device's own in between.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    return fail(QStringLiteral("cannot be opened: ") + InSentence(file.errorString()), file.errorString());
  FFileTime = FileDosTime(FFileName);
  if (FFileTime == 0) return fail(); // gone between the open and the look at its time
  if (FFileTime == LoadedFileTime) return;

  const qint64 size = file.size();
  if (size > MaxFileSize)
    return fail(QStringLiteral("is too large to be a results workbook"),
                QStringLiteral("it is larger than %1 MB").arg(MaxFileSize / (1024 * 1024)));
  const QByteArray bytes = file.read(size);
  if (file.error() != QFileDevice::NoError)
    return fail(QStringLiteral("cannot be read: ") + InSentence(file.errorString()), file.errorString());
  if (bytes.size() != size)
    return fail(QStringLiteral("changed while it was read: read the file again"),
                QStringLiteral("it ended early"));
  try {
    auto xls = std::make_unique<TXLSDocument>();
    TPointerMemoryStream stream(bytes.constData(), bytes.size());
    xls->LoadFromStream(stream, true);
    FXLS = std::move(xls);
  } catch (const std::exception& e) {
    // Not a workbook the component can read.
    if (size == 0)
      fail(QStringLiteral("is empty") + quantitateAgain, QStringLiteral("the file is empty"));
    else
      fail(QStringLiteral("is damaged or cut short") + quantitateAgain, QString::fromUtf8(e.what()));
  }
}

bool TResultsXls::ActivateSheet(const QString& name) {
  if (!FXLS) return false;
  for (int32_t i = 0; i < FXLS->Count(); ++i) {
    TXLSWorksheet* sheet = FXLS->Items(i);
    if (SameText(ToQString(sheet->Name()), name)) {
      FSheet = sheet;
      return true;
    }
  }
  return false;
}

bool TResultsXls::CellValue(int32_t col, int32_t row, QVariant& value) const {
  if (!FSheet || col < 0 || col > XLS_MAXCOL || row < 0 || row > XLS_MAXROW) return false;
  switch (FSheet->GetCellType(col, row)) {
  case TXLSCellType::xctNone:
    return false;
  case TXLSCellType::xctBlank:
    value = QString();
    break;
  case TXLSCellType::xctBoolean:
  case TXLSCellType::xctBooleanFormula:
    value = FSheet->GetAsBoolean(col, row);
    break;
  case TXLSCellType::xctFloat:
  case TXLSCellType::xctFloatFormula:
    value = FSheet->GetAsFloat(col, row);
    break;
  case TXLSCellType::xctError:
  case TXLSCellType::xctErrorFormula:
    value = QVariant(); // converts to nothing: the read of a number or text ends
    break;
  case TXLSCellType::xctString:
  case TXLSCellType::xctStringFormula:
    value = ToQString(FSheet->GetAsString(col, row));
    break;
  }
  return true;
}

// A cell's value as text equals the name without regard to case; an error
// cell equals nothing.
bool TResultsXls::SameName(const QVariant& value, const QString& name) const {
  if (!value.isValid()) return false;
  return SameText(IsText(value) ? value.toString() : CellText(value, FFormat), name);
}

TResultsXls::TNameIndex& TResultsXls::Index(TNameIndex& index) const {
  if (index.Sheet != FSheet) {
    index = TNameIndex();
    index.Sheet = FSheet;
  }
  return index;
}

bool TResultsXls::SameNameAt(TNameIndex& index, bool headerRow, int32_t pos, const QString& name) const {
  QVariant v;
  if (pos < 0 || pos >= MaxLookup)
    return (headerRow ? CellValue(pos, 0, v) : CellValue(0, pos, v)) && SameName(v, name);
  Index(index);
  if (index.Known.empty()) {
    index.Known.assign(MaxLookup, false);
    index.Texts.assign(MaxLookup, std::nullopt);
  }
  const auto at = static_cast<size_t>(pos);
  if (!index.Known[at]) {
    if ((headerRow ? CellValue(pos, 0, v) : CellValue(0, pos, v)) && v.isValid())
      index.Texts[at] = IsText(v) ? v.toString() : CellText(v, FFormat);
    index.Known[at] = true;
  }
  return index.Texts[at] && SameText(*index.Texts[at], name);
}

int32_t TResultsXls::Lookup(TNameIndex& index, bool headerRow, const QString& name) const {
  Index(index);
  if (!index.Built) {
    index.Built = true;
    QVariant v;
    for (int32_t i = 0; i < MaxLookup && (headerRow ? CellValue(i, 0, v) : CellValue(0, i, v)); ++i) {
      if (!v.isValid()) continue; // an error cell names nothing
      const QString key = (IsText(v) ? v.toString() : CellText(v, FFormat)).toCaseFolded();
      if (!index.Positions.contains(key)) index.Positions.insert(key, i); // the first of equal names
    }
  }
  // A table read asks for the same few names at every row: each is folded once.
  if (const auto asked = index.Asked.constFind(name); asked != index.Asked.constEnd()) return *asked;
  const int32_t pos = index.Positions.value(name.toCaseFolded(), -1);
  index.Asked.insert(name, pos);
  return pos;
}

int32_t TResultsXls::FindColumn(const QString& name) const {
  if (SameNameAt(FColumnIndex, true, FCache.Col, name)) return FCache.Col;
  const int32_t col = Lookup(FColumnIndex, true, name);
  return col < 0 ? -1 : FCache.Col = col;
}

int32_t TResultsXls::FindRow(const QString& key) const {
  if (SameNameAt(FRowIndex, false, FCache.Row, key)) return FCache.Row;
  const int32_t row = Lookup(FRowIndex, false, key);
  return row < 0 ? -1 : FCache.Row = row;
}

QVariant TResultsXls::GetCell(const QVariant& Col, const QVariant& Row) {
  if (!FSheet) return QString();
  int32_t col = -1;
  if (IsText(Col)) {
    col = FindColumn(Col.toString());
    if (col < 0 && FUnknownFieldIsMinusOne) return -1;
  } else {
    col = Col.toInt();
  }
  const int32_t row = IsText(Row) ? FindRow(Row.toString()) : Row.toInt();
  QVariant value;
  if (col < 0 || row < 0 || !CellValue(col, row, value)) return QString();
  return value;
}

TReportXls::TReportXls(const QString& FolderPath, int32_t LoadedFileTime, const TNumberFormat& Format)
    : TResultsXls(FolderPath, QStringLiteral("REPORT01.XLS"), LoadedFileTime, Cache(), true, Format) {}

TXlsLookupCache& TReportXls::Cache() {
  static thread_local TXlsLookupCache cache;
  return cache;
}

TDaXls::TDaXls(const QString& FolderPath, int32_t LoadedFileTime, const TNumberFormat& Format)
    : TResultsXls(FolderPath, QStringLiteral("DA01.XLS"), LoadedFileTime, Cache(), false, Format) {}

TXlsLookupCache& TDaXls::Cache() {
  static thread_local TXlsLookupCache cache;
  return cache;
}

std::unique_ptr<TResultsWorkbook>
TXlsResultsReader::OpenWorkbook(TResultsFile File, const QString& FolderPath, int32_t LoadedFileTime) {
  if (File == TResultsFile::rfReport)
    return std::make_unique<TReportXls>(FolderPath, LoadedFileTime, Format());
  return std::make_unique<TDaXls>(FolderPath, LoadedFileTime, Format());
}

} // namespace tallyra::app
