#include "app/DatafilesGrid.h"

#include "app/Datafiles.h"
#include "app/Results.h"
#include "app/platform/Keyboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

namespace tallyra::app {

namespace {

bool ContainsText(const QString& text, const QString& part) {
  return text.contains(part, Qt::CaseInsensitive);
}

// The per-name columns' text of a value: shown as it is, zero included.
QString ValueText(const char* pattern, double value, const TNumberFormat& format) {
  return FormatFloatArg(QString::fromLatin1(pattern), value, format);
}

} // namespace

TDatafilesGrid::TDatafilesGrid(QWidget* AParent, const TDatafiles& ADatafiles, TSettingsStore* ASettings)
    : TGrid(AParent, QStringLiteral("TDatafilesGrid")), FDatafiles(ADatafiles) {
  setObjectName(QStringLiteral("DatafilesGrid"));
  SetSettings(ASettings);
  // The widths below were made for Windows' default font; this one is wider on
  // most desktops here, and a time or a compound name would be cut.
  SetWidthScale(FontWidthScale(font()));
  connect(this, &TGrid::OnMouseMove, this, &TDatafilesGrid::GridMouseMove);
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

TResults* TDatafilesGrid::Results() const {
  return FDatafiles.Context() ? FDatafiles.Context()->Results : nullptr;
}

void TDatafilesGrid::Redimension() {
  // An empty list still shows one (empty) data row.
  SetRowCount(FixedRows() + std::max(FDatafiles.Count(), 1));
  // The per-name columns go. The column descriptions close up, but the grid's
  // widths stand by position, so the fixed columns take theirs along: one
  // dragged behind the per-name columns keeps its own width.
  std::vector<int32_t> kept;
  for (int32_t i = 0; i < Columns().Count(); ++i)
    if (Columns().GetColumn(i)->Index == -1) kept.push_back(ColWidths(i));
  for (int32_t i = Columns().Count() - 1; i >= 0; --i)
    if (Columns().GetColumn(i)->Index != -1) Columns().DelColumn(i);
  for (int32_t i = 0; i < int32_t(kept.size()); ++i)
    SetColWidths(i, kept[size_t(i)]);
  // One column per distinct name, each at the width of a new column: a width
  // set by hand lasts until the next rebuild.
  if (const TResults* results = Results()) {
    const struct {
      const QStringList& Names;
      TDatafilesColumn ID;
    } lists[] = {{results->Compounds.Names, dcCompound}, {results->Peaksums.Names, dcPeaksum}};
    for (const auto& list : lists)
      for (int32_t i = 0; i < int32_t(list.Names.size()); ++i)
        Columns().AddColumn(list.ID, i, list.Names[i], 60, QStringLiteral("%.02f"), DT_RIGHT);
  }
  SetColCount(Columns().Count());
  viewport()->update();
}

TDatafile* TDatafilesGrid::GetDatafile(int32_t ARow) const {
  const int32_t i = ARow - FixedRows();
  return i >= 0 && i < FDatafiles.Count() ? FDatafiles.GetFile(i) : nullptr;
}

TPeak* TDatafilesGrid::GetPeak(int32_t ARow, int32_t ACol) const {
  const TColumn* column = Columns().GetColumn(ACol);
  if (!column || column->ID != dcCompound) return nullptr;
  const TDatafile* d = ARow >= FixedRows() ? GetDatafile(ARow) : nullptr;
  TResults* results = Results();
  if (!d || !results) return nullptr;
  const TCompound* c = results->Compounds.FindCompound(d, column->Index);
  return c ? c->FirstPeak : nullptr;
}

void TDatafilesGrid::SetValueSelection(int32_t Value) {
  FValueSelection = Value;
  viewport()->update();
}

void TDatafilesGrid::SetHighlightText(const QString& Value) {
  FHighlightText = Value;
  viewport()->update();
}

QString TDatafilesGrid::CompoundText(const TDatafile& D, int32_t NameIndex) const {
  TResults* results = Results();
  const TCompound* c = results ? results->Compounds.FindCompound(&D, NameIndex) : nullptr;
  if (!c) return {};
  const TNumberFormat& f = NumberFormat();
  const TPeak* p = c->FirstPeak;
  switch (FValueSelection) {
  case vsAmount:
    return ValueText("%.04f", c->Amount, f);
  case vsArea:
    return p ? ValueText("%.02f", p->Area, f) : QString();
  case vsRT:
    return p ? ValueText("%.03f", p->RT, f) : QString();
  case vsWidth:
    return p ? ValueText("%.03f", p->Width, f) : QString();
  case vsR2:
    return p ? ValueText("%.05f", p->R2, f) : QString();
  case vsUVMatch:
    return ValueText("%.0f", c->UVMatch, f);
  default:
    return {};
  }
}

QString TDatafilesGrid::PeaksumText(const TDatafile& D, int32_t NameIndex) const {
  TResults* results = Results();
  const TPeaksum* s = results ? results->Peaksums.FindPeaksum(&D, NameIndex) : nullptr;
  if (!s) return {};
  switch (FValueSelection) {
  case vsAmount:
    return ValueText("%.04f", s->Amount, NumberFormat());
  case vsArea:
    return ValueText("%.02f", s->Area, NumberFormat());
  default:
    return {}; // a peak sum has no peak values
  }
}

QString TDatafilesGrid::GetCellText(int32_t ACol, int32_t ARow) const {
  const QString base = TGrid::GetCellText(ACol, ARow);
  const TColumn* column = Columns().GetColumn(ACol);
  const TDatafile* d = ARow >= FixedRows() ? GetDatafile(ARow) : nullptr;
  if (!column || !d) return base;
  const QString yes = QStringLiteral("Y");
  // The base peak is the first signal's; a file without signals has none.
  const TSignal* first = d->Signals.empty() ? nullptr : d->Signals.front();
  const TPeak* basePeak = first ? first->BasePeak : nullptr;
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
    if (!d->XlsReportProblem.isEmpty()) return XlsUnreadable;
    return d->XlsReportTime != 0 ? yes : QString();
  case dcXlsMth:
    if (!d->XlsDaProblem.isEmpty()) return XlsUnreadable;
    // The DA01.XLS time is never kept (that workbook is loaded on every read),
    // so its column tells whether the last read found one that no delete
    // has taken since.
    return !d->XlsDaFile.isEmpty() ? yes : QString();
  case dcBPRT:
    return basePeak ? column->FmtD(basePeak->RT, NumberFormat()) : QString();
  case dcBPArea:
    return basePeak ? column->FmtD(basePeak->Area, NumberFormat()) : QString();
  case dcBPPurity:
    if (!basePeak || first->AreaSum == 0) return {};
    return column->FmtD(basePeak->Area / first->AreaSum * 100, NumberFormat());
  case dcCompound:
    return CompoundText(*d, column->Index);
  case dcPeaksum:
    return PeaksumText(*d, column->Index);
  default:
    return base;
  }
}

QString TDatafilesGrid::GetCellHint(int32_t ACol, int32_t ARow) const {
  const TColumn* column = Columns().GetColumn(ACol);
  const TDatafile* d = ARow >= FixedRows() ? GetDatafile(ARow) : nullptr;
  if (column && d) {
    // Why the workbook marked unreadable gave no results.
    if (column->ID == dcXlsRpt && !d->XlsReportProblem.isEmpty()) return d->XlsReportProblem;
    if (column->ID == dcXlsMth && !d->XlsDaProblem.isEmpty()) return d->XlsDaProblem;
  }
  return TGrid::GetCellHint(ACol, ARow);
}

TColor TDatafilesGrid::GetCellColor(int32_t ACol, int32_t ARow, TGridDrawState AState) const {
  const TColor base = TGrid::GetCellColor(ACol, ARow, AState);
  if (FHighlightText.isEmpty()) return base;
  const TColumn* column = Columns().GetColumn(ACol);
  if (!column) return base;
  switch (column->ID) {
  case dcPath:
  case dcFile:
  case dcName:
  case dcInfo:
    // Header cells count too, and the highlight wins over the selection.
    return ContainsText(GetCellText(ACol, ARow), FHighlightText) ? clFindText : base;
  default:
    return base;
  }
}

bool TDatafilesGrid::FindText(const QString& Text) {
  // An empty text is contained in nothing (it would otherwise step one row on
  // each search).
  if (Text.isEmpty()) return false;
  const int32_t first = FixedRows();
  const int32_t count = RowCount() - first;
  if (count <= 0) return false;
  const int32_t current = std::clamp(Row(), first, RowCount() - 1);
  int32_t found = -1;
  // From the row after the current one, round past the last row, ending with
  // the current row itself.
  for (int32_t k = 1; k <= count && found < 0; ++k) {
    const int32_t r = first + (current - first + k) % count;
    const TDatafile* d = GetDatafile(r);
    if (!d) continue;
    if (ContainsText(d->SampleName, Text) || ContainsText(d->FilePath, Text) ||
        ContainsText(d->FileName, Text) || ContainsText(d->SampleInfo, Text))
      found = r;
  }
  if (found < 0) return false;
  const int32_t top = TopRow();
  const int32_t visible = VisibleRowCount();
  if (found >= top + visible)
    SetTopRow(found - visible + 1);
  else if (found < top && found != 0)
    SetTopRow(found - 1); // one row of what came before stays in sight
  FocusCell(Col(), found, true);
  return true;
}

QString ClipboardField(const QString& text) {
  // A TAB or a line break inside a field would start a new cell or a new row
  // where the copy is pasted; spreadsheet programs read such a field whole
  // when it stands in double quotes with its own quotes doubled.
  if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\r')) &&
      !text.contains(QLatin1Char('\n')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TDatafilesGrid::SelectionText() const {
  const TGridRect s = Selection();
  QString out;
  auto line = [&](int32_t row) {
    for (int32_t c = s.Left; c <= s.Right; ++c) {
      out += ClipboardField(GetCellText(c, row));
      out += c == s.Right ? QStringLiteral("\r\n") : QStringLiteral("\t");
    }
  };
  line(0);
  for (int32_t r = s.Top; r <= s.Bottom; ++r)
    line(r);
  return out;
}

void TDatafilesGrid::CopyToClipboard() const {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(SelectionText());
}

bool TDatafilesGrid::IsCtrlDown() const {
  static const TQtKeyboard qtKeyboard;
  return (FKeyboard ? FKeyboard : &qtKeyboard)->IsCtrlDown();
}

void TDatafilesGrid::DblClick() {
  TGrid::DblClick();
  const TGridCoord cell = MouseCoord(MousePos().x(), MousePos().y());
  if (cell.Y < FixedRows() || cell.X <= 0) return;
  const TColumn* column = Columns().GetColumn(cell.X);
  if (!column) return;
  switch (column->ID) {
  case dcPath:
    emit OnCommand(TGridCommand::gcExplore);
    break;
  case dcFile:
  case dcTime:
  case dcName:
    emit OnCommand(IsCtrlDown() ? TGridCommand::gcOverlayDataFile : TGridCommand::gcOpenDataFile);
    break;
  case dcInfo:
  case dcPeaksum:
    emit OnCommand(TGridCommand::gcView);
    break;
  case dcXlsRpt:
    emit OnCommand(TGridCommand::gcOpenReportXls);
    break;
  case dcXlsMth:
    emit OnCommand(TGridCommand::gcOpenDaXls);
    break;
  case dcCompound:
    emit OnCommand(TGridCommand::gcZoomPeak);
    break;
  default:
    break;
  }
}

bool TDatafilesGrid::KeyDown(int Key, Qt::KeyboardModifiers Shift) {
  if (TGrid::KeyDown(Key, Shift)) return true;
  if (Key == Qt::Key_F5) {
    emit OnCommand(TGridCommand::gcRead);
    return true;
  }
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return false;
  const TColumn* column = Columns().GetColumn(Col());
  if (Row() < FixedRows() || Col() == 0 || !column) return false;
  if (column->ID == dcFile) {
    emit OnCommand(IsCtrlDown() ? TGridCommand::gcOverlayDataFile : TGridCommand::gcOpenDataFile);
    return true;
  }
  if (column->ID == dcInfo) {
    emit OnCommand(TGridCommand::gcView);
    return true;
  }
  return false;
}

void TDatafilesGrid::GridMouseMove() {
  // Dragging a selection updates the statistics while the mouse moves.
  const TGridRect s = Selection();
  const TGridCoord topLeft{s.Left, s.Top};
  const TGridCoord bottomRight{s.Right, s.Bottom};
  if (topLeft == oldTopLeft && bottomRight == oldBottomRight) return;
  InfoOnSelection();
  oldTopLeft = topLeft;
  oldBottomRight = bottomRight;
}

} // namespace tallyra::app
