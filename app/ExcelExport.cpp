#include "app/ExcelExport.h"

#include "app/Datafiles.h"
#include "app/Results.h"
#include "app/platform/Dialogs.h"
#include "app/platform/PathUtils.h"
#include "app/platform/Shell.h"
#include "component/XLSDocument.h"
#include "component/XLSFormatCommands.h"
#include "component/XLSRange.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSWorksheet.h"
#include "workbook/Exception.h"

#include <optional>
#include <vector>

namespace tallyra::app {

namespace {

constexpr int32_t FixedColumns = 6;
constexpr int32_t PathColumn = 1;
// "Path" holds long folder names: a fixed width instead of a fitted one.
constexpr int32_t PathColumnWidth = 6000;

using TCompoundValue = std::optional<double> (*)(const TCompound&);
using TPeaksumValue = std::optional<double> (*)(const TPeaksum&);

// A value of the compound's first peak, none without one.
template <double TPeak::*Field> std::optional<double> PeakValue(const TCompound& c) {
  if (!c.FirstPeak) return std::nullopt;
  return c.FirstPeak->*Field;
}

// One value sheet: its name, the value of a compound and of a peak sum (none:
// the peak-sum columns stay empty) and their number formats.
struct TValueSheet {
  const char16_t* Name;
  TCompoundValue Compound;
  TPeaksumValue Peaksum;
  const char16_t* CompoundFormat;
  const char16_t* PeaksumFormat;
};

const TValueSheet ValueSheets[] = {
    {u"Amount", [](const TCompound& c) -> std::optional<double> { return c.Amount; },
     [](const TPeaksum& p) -> std::optional<double> { return p.Amount; }, u"0.000", u"0.000"},
    {u"RT", PeakValue<&TPeak::RT>, nullptr, u"0.000", nullptr},
    {u"Area", PeakValue<&TPeak::Area>, [](const TPeaksum& p) -> std::optional<double> { return p.Area; },
     u"0.0", u"0.0"},
    {u"Width", PeakValue<&TPeak::Width>, nullptr, u"0.000", nullptr},
    {u"R2", PeakValue<&TPeak::R2>, nullptr, u"0.00000", nullptr},
    {u"UVMatch", [](const TCompound& c) -> std::optional<double> { return c.UVMatch; }, nullptr, u"0",
     nullptr},
};

std::u16string Text(const QString& s) { return s.toStdU16String(); }

class TExcelExport {
public:
  TExcelExport(const TDatafiles& Datafiles, TResults& Results)
      : FDatafiles(Datafiles), FResults(Results),
        FCompoundCount(static_cast<int32_t>(Results.Compounds.Names.size())),
        FNameCount(FCompoundCount + static_cast<int32_t>(Results.Peaksums.Names.size())),
        FRows(Datafiles.Count()) {}

  void Write(const QString& FN) {
    TXLSDocument doc;
    doc.SetVersion(TExcelVersion::xvExcel97);
    TXLSCmdFormat formats(doc.Manager());
    FDoc = &doc;
    FFormats = &formats;
    doc.Items(0)->SetName(u"Purity");
    // The value sheets come with compound names or peak-sum names; with peak
    // sums alone they hold the peak sums' columns.
    const bool values = FNameCount > 0;
    if (values)
      for (const TValueSheet& v : ValueSheets)
        doc.Add()->SetName(v.Name);
    doc.SetFilename(Text(FN));
    FillPurity(*doc.Items(0));
    if (values)
      for (int32_t k = 0; k < int32_t(std::size(ValueSheets)); ++k)
        FillValues(*doc.Items(k + 1), ValueSheets[k]);
    doc.Write();
  }

private:
  // A sheet is built in this order: the header, one row per data file, the
  // number formats, the "Path" alignment and the bold header through ranges,
  // then the widths. The values are stored with the format their column's
  // range gives them (a named default format of the workbook), so the ranges
  // find them formatted and only fill the gaps with formatted blanks: the
  // workbook is the same as when every cell is formatted afterwards, without
  // each row being rewritten once per cell.
  void Header(TXLSWorksheet& sheet, const std::vector<std::u16string>& names) {
    static const char16_t* const headers[] = {u"File", u"Path", u"Injected", u"Sample", u"Info", u"Method"};
    for (int32_t col = 0; col < FixedColumns; ++col)
      sheet.SetAsString(col, 0, headers[col]);
    for (size_t i = 0; i < names.size(); ++i)
      sheet.SetAsString(FixedColumns + static_cast<int32_t>(i), 0, names[i]);
  }

  // The default format that gives a cell of the default format AFormat
  // (a number format, or "Path" for the right alignment).
  TXLSDefaultFormat* Born(const char16_t* AFormat) {
    if (TXLSDefaultFormat* f = FFormats->Defaults().Find(AFormat)) return f;
    FFormats->BeginEdit(nullptr);
    if (std::u16string_view(AFormat) == u"Path")
      FFormats->Alignment().SetHorizontal(TXwHorizAlignment::chaRight);
    else
      FFormats->Number().SetFormat(AFormat);
    return FFormats->AddAsDefault(AFormat);
  }

  void SetText(TXLSWorksheet& sheet, int32_t ACol, int32_t ARow, const QString& AValue,
               const char16_t* AFormat = nullptr) {
    FDoc->SetDefaultFormat(AFormat ? Born(AFormat) : nullptr);
    sheet.SetAsString(ACol, ARow, Text(AValue));
    FDoc->SetDefaultFormat(nullptr);
  }

  void SetNumber(TXLSWorksheet& sheet, int32_t ACol, int32_t ARow, double AValue, const char16_t* AFormat) {
    FDoc->SetDefaultFormat(AFormat ? Born(AFormat) : nullptr);
    sheet.SetAsFloat(ACol, ARow, AValue);
    FDoc->SetDefaultFormat(nullptr);
  }

  // The six columns of data file Index.
  void Fixed(TXLSWorksheet& sheet, int32_t Index) {
    const TDatafile& d = *FDatafiles.GetFile(Index);
    const int32_t row = Index + 1;
    SetText(sheet, 0, row, d.FileName);
    SetText(sheet, 1, row, d.FilePath, u"Path");
    sheet.SetAsDateTime(2, row, d.AcqTime);
    SetText(sheet, 3, row, d.SampleName);
    SetText(sheet, 4, row, d.SampleInfo);
    SetText(sheet, 5, row, d.AcqMethod);
  }

  // A number format for the rows of the data files in columns Col1..Col2.
  void FormatColumns(TXLSWorksheet& sheet, int32_t Col1, int32_t Col2, const char16_t* Format) {
    if (FRows > 0 && Col1 <= Col2 && Format)
      sheet.Range().Items(Col1, 1, Col2, FRows).SetNumberFormat(Format);
  }

  // The "Path" alignment, the bold header over columns 0..LastCol, and the
  // widths: the fixed columns and those up to LastFitted fitted, "Path" fixed.
  void Finish(TXLSWorksheet& sheet, int32_t LastCol, int32_t LastFitted) {
    if (FRows > 0)
      sheet.Range().Items(PathColumn, 1, PathColumn, FRows).SetHorizAlignment(TXwHorizAlignment::chaRight);
    sheet.Range().Items(0, 0, LastCol, 0).SetFontStyle({TXwFontStyle::xfsBold});
    sheet.AutoWidthCol(0);
    sheet.Columns().SetColWidth(PathColumn, PathColumn, PathColumnWidth);
    sheet.AutoWidthCols(2, LastFitted);
  }

  void FillPurity(TXLSWorksheet& sheet) {
    Header(sheet, {u"BP RT", u"BP Area", u"BP Purity"});
    for (int32_t i = 0; i < FRows; ++i) {
      Fixed(sheet, i);
      const TDatafile& d = *FDatafiles.GetFile(i);
      if (d.Signals.empty() || !d.Signals.front()->BasePeak) continue;
      const TSignal& signal = *d.Signals.front();
      const TPeak& peak = *signal.BasePeak;
      SetNumber(sheet, 6, i + 1, peak.RT, u"0.00");
      SetNumber(sheet, 7, i + 1, peak.Area, u"0");
      SetNumber(sheet, 8, i + 1, signal.AreaSum > 0 ? peak.Area / signal.AreaSum * 100 : 0, u"0.0");
    }
    FormatColumns(sheet, 6, 6, u"0.00");
    FormatColumns(sheet, 7, 7, u"0");
    FormatColumns(sheet, 8, 8, u"0.0");
    // The bold header and the fitted columns end where the value sheets'
    // do, so with fewer than three names "BP Area" and "BP Purity" keep the
    // plain font and the default width, as the layout has always had them.
    Finish(sheet, FNameCount + 5, FNameCount + 6);
  }

  void FillValues(TXLSWorksheet& sheet, const TValueSheet& v) {
    const QStringList& peaksums = FResults.Peaksums.Names;
    std::vector<std::u16string> names;
    for (const QString& name : FResults.Compounds.Names)
      names.push_back(Text(name));
    for (const QString& name : peaksums)
      names.push_back(Text(name));
    Header(sheet, names);
    for (int32_t r = 0; r < FRows; ++r) {
      Fixed(sheet, r);
      const TDatafile* d = FDatafiles.GetFile(r);
      for (int32_t i = 0; i < FCompoundCount; ++i)
        if (const TCompound* c = FResults.Compounds.FindCompound(d, i))
          if (const std::optional<double> value = v.Compound(*c))
            SetNumber(sheet, FixedColumns + i, r + 1, *value, v.CompoundFormat);
      if (v.Peaksum)
        for (int32_t j = 0; j < int32_t(peaksums.size()); ++j)
          if (const TPeaksum* p = FResults.Peaksums.FindPeaksum(d, j))
            if (const std::optional<double> value = v.Peaksum(*p))
              SetNumber(sheet, FixedColumns + FCompoundCount + j, r + 1, *value, v.PeaksumFormat);
    }
    FormatColumns(sheet, FixedColumns, FixedColumns + FCompoundCount - 1, v.CompoundFormat);
    FormatColumns(sheet, FixedColumns + FCompoundCount, FixedColumns + FNameCount - 1, v.PeaksumFormat);
    Finish(sheet, FNameCount + 5, FNameCount + 6);
  }

  const TDatafiles& FDatafiles;
  TResults& FResults;
  const int32_t FCompoundCount;
  const int32_t FNameCount;
  const int32_t FRows;
  TXLSDocument* FDoc = nullptr;
  TXLSCmdFormat* FFormats = nullptr;
};

} // namespace

int32_t ExcelExportColumnCount(const TResults& Results) {
  return FixedColumns + static_cast<int32_t>(Results.Compounds.Names.size() + Results.Peaksums.Names.size());
}

QString ExcelExportLimitText(const TDatafiles& Datafiles, const TResults& Results) {
  const int32_t columns = ExcelExportColumnCount(Results);
  if (columns > ExcelMaxColumns)
    return QStringLiteral("Too many compounds and peak sums for an Excel sheet: %1 columns, at most %2")
        .arg(columns)
        .arg(ExcelMaxColumns);
  // The header row and one row per data file.
  if (Datafiles.Count() >= ExcelMaxRows)
    return QStringLiteral("Too many data files for an Excel sheet: %1, at most %2")
        .arg(Datafiles.Count())
        .arg(ExcelMaxRows - 1);
  return {};
}

void ExportExcel(const TDatafiles& Datafiles, TResults& Results, const QString& FN) {
  // Refused before anything is written: the columns or rows past the last
  // would be lost without a word.
  if (const QString limit = ExcelExportLimitText(Datafiles, Results); !limit.isEmpty())
    throw Exception(Text(limit));
  TExcelExport(Datafiles, Results).Write(FN);
}

void TDatafiles::ExportExcel(const QString& FN) const {
  if (!FContext || !FContext->Results) throw Exception(u"The data file list has no results to export");
  app::ExportExcel(*this, *FContext->Results, FN);
}

QString ProposedExcelFileName(const QString& lastFileName, TDateTime now) {
  const QString folder = lastFileName.left(lastFileName.lastIndexOf(PathDelim) + 1);
  return folder + FormatDateTime(QStringLiteral("yymmddhhnn"), now, QLocale::c()) + QStringLiteral(".xls");
}

void RunExcelExport(TSaveDialog& dialog, TDialogs& dialogs, TShell& shell, const TDatafiles& Datafiles,
                    TResults& Results, const std::function<TDateTime()>& now) {
  if (const QString limit = ExcelExportLimitText(Datafiles, Results); !limit.isEmpty()) {
    dialogs.MessageDlg(limit, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return;
  }
  dialog.Filter = QStringLiteral("Microsoft Excel Workbook (*.xls)|*.xls");
  dialog.DefaultExt = QStringLiteral("xls");
  // Only the write is tried again: the file is opened once, after it.
  for (;;) {
    dialog.FileName = ProposedExcelFileName(dialog.FileName, now());
    if (!dialogs.ExecuteSave(dialog)) return;
    try {
      ExportExcel(Datafiles, Results, dialog.FileName);
      break;
    } catch (const std::exception& e) {
      // The question stays as it always was; the system's reason tells a
      // file held open from a folder that cannot be written.
      dialogs.MessageDlg(QStringLiteral("Save error, is the file open?\n") + QString::fromUtf8(e.what()),
                         TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    }
  }
  if (dialogs.MessageDlg(QStringLiteral("Open ") + dialog.FileName + QStringLiteral(" ?"),
                         TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes &&
      !shell.Open(dialog.FileName))
    dialogs.MessageDlg(NoProgramToOpenText(dialog.FileName), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

} // namespace tallyra::app
