#include "app/DatafilesGrid.h"

#include "app/Datafiles.h"

#include <algorithm>

namespace tallyra::app {

TDatafilesGrid::TDatafilesGrid(QWidget* AParent, const TDatafiles& ADatafiles, TSettingsStore* ASettings)
    : TGrid(AParent, QStringLiteral("TDatafilesGrid")), FDatafiles(ADatafiles) {
  setObjectName(QStringLiteral("DatafilesGrid"));
  SetSettings(ASettings);
  // Kinds 1 to 14 in the order they stand at first; kind 7 before 5 and 6.
  const struct {
    TDatafilesColumn ID;
    const char* Caption;
    int32_t Width;
    const char* Format;
    uint32_t DTFormat;
  } columns[] = {
      {dcPath, "Path", 200, "", DT_LEFT | DT_PATH_ELLIPSIS},
      {dcFile, "File", 80, "", DT_LEFT},
      {dcTime, "Time", 110, "yyyy-mm-dd hh:nn:ss", DT_CENTER},
      {dcName, "Name", 120, "", DT_LEFT},
      {dcMult, "Mult", 60, "%.03f", DT_RIGHT},
      {dcInfo, "Info", 150, "", DT_LEFT | DT_END_ELLIPSIS},
      {dcApproved, "Approved", 100, "", DT_CENTER},
      {dcMethod, "Method", 200, "", DT_LEFT},
      {dcBlank, "Blank", 200, "", DT_LEFT | DT_PATH_ELLIPSIS},
      {dcXlsRpt, "XlsRpt", 30, "", DT_CENTER},
      {dcXlsMth, "XlsMth", 30, "", DT_CENTER},
      {dcBPRT, "BP RT", 80, "%.02f", DT_RIGHT},
      {dcBPArea, "BP Area", 80, "%.01f", DT_RIGHT},
      {dcBPPurity, "BP Purity", 80, "%.01f", DT_RIGHT},
  };
  for (const auto& c : columns)
    Columns().AddColumn(c.ID, QString::fromLatin1(c.Caption), c.Width, QString::fromLatin1(c.Format),
                        c.DTFormat);
  Columns().Restore();
}

void TDatafilesGrid::Redimension() {
  // An empty list still shows one (empty) data row.
  SetRowCount(FixedRows() + std::max(FDatafiles.Count(), 1));
  SetColCount(Columns().Count());
  viewport()->update();
}

TDatafile* TDatafilesGrid::GetDatafile(int32_t ARow) const {
  const int32_t i = ARow - FixedRows();
  return i >= 0 && i < FDatafiles.Count() ? FDatafiles.GetFile(i) : nullptr;
}

TPeak* TDatafilesGrid::GetPeak(int32_t, int32_t) const { return nullptr; }

QString TDatafilesGrid::GetCellText(int32_t ACol, int32_t ARow) const {
  const QString base = TGrid::GetCellText(ACol, ARow);
  const TColumn* column = Columns().GetColumn(ACol);
  const TDatafile* d = ARow >= FixedRows() ? GetDatafile(ARow) : nullptr;
  if (!column || !d) return base;
  const QString yes = QStringLiteral("Y");
  switch (column->ID) {
  case dcPath:
    return d->FilePath;
  case dcFile:
    return d->FileName;
  case dcTime:
    return column->FmtT(d->AcqTime, Locale());
  case dcName:
    return d->SampleName;
  case dcMult:
    return column->FmtD(d->Multiplier, NumberFormat());
  case dcInfo:
    return d->SampleInfo;
  case dcApproved:
    return d->Approved ? yes : QString();
  case dcMethod:
    return d->AcqMethod;
  case dcBlank:
    return d->BlankFile;
  case dcXlsRpt:
    return d->XlsReportTime != 0 ? yes : QString();
  case dcXlsMth:
    return d->XlsDaTime != 0 ? yes : QString();
  default:
    return base;
  }
}

} // namespace tallyra::app
