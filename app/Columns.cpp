#include "app/Columns.h"

#include "app/Formatting.h"
#include "app/Grid.h"
#include "app/platform/DosTime.h"
#include "app/platform/SettingsStore.h"

#include <algorithm>

namespace tallyra::app {

namespace {

// One entry of a comma list: its whole number, or nothing when it is blank or
// not a whole number (such entries are skipped one by one).
std::optional<int32_t> ReadEntry(const QString& entry) {
  const QString t = entry.trimmed();
  bool ok = false;
  const int32_t n = t.toInt(&ok);
  return ok ? std::optional<int32_t>(n) : std::nullopt;
}

} // namespace

QString TColumn::FmtT(TDateTime value, const QLocale& locale) const {
  return value == 0 ? QString() : FormatDateTime(Format, value, locale);
}

QString TColumn::FmtD(double value, const TNumberFormat& format) const {
  return value == 0 ? QString() : FormatFloatArg(Format, value, format);
}

QString TColumn::FmtI(int32_t value) const { return value == 0 ? QString() : QString::number(value); }

QString TColumn::FmtFT(int32_t stamp, const QLocale& locale) const {
  TDateTime t = 0;
  if (stamp == 0 || !FileDateToDateTime(stamp, t)) return {};
  return FmtT(t, locale);
}

TColumns::TColumns(TGrid* AGrid) : FGrid(AGrid) {}

TColumns::~TColumns() { Store(); }

TColumn* TColumns::AddColumn(int32_t ID, const QString& Caption, int32_t Width, const QString& Format,
                             uint32_t DTFormat) {
  return AddColumn(ID, -1, Caption, Width, Format, DTFormat);
}

TColumn* TColumns::AddColumn(int32_t ID, int32_t Index, const QString& Caption, int32_t Width,
                             const QString& Format, uint32_t DTFormat) {
  auto column = std::make_unique<TColumn>();
  column->ID = ID;
  column->Index = Index;
  column->Caption = Caption;
  column->Width = FGrid ? FGrid->ScaledWidth(Width) : Width;
  column->Format = Format;
  column->DTFormat = DTFormat;
  TColumn* added = column.get();
  FItems.push_back(std::move(column));
  if (FGrid) {
    if (FGrid->ColCount() < Count()) FGrid->SetColCount(Count());
    FGrid->SetColWidths(Count() - 1, added->Width);
    if (Count() == 2) FGrid->SetFixedCols(1);
  }
  return added;
}

void TColumns::DelColumn(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
}

TColumn* TColumns::GetColumn(int32_t Index) const {
  return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
}

void TColumns::PutColumn(int32_t Index, std::unique_ptr<TColumn> AColumn) {
  if (Index < 0 || Index >= Count() || !AColumn) return;
  FItems[size_t(Index)] = std::move(AColumn);
}

int32_t TColumns::IndexOfID(int32_t ID) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[size_t(i)]->ID == ID) return i;
  return -1;
}

void TColumns::MoveItem(int32_t FromIndex, int32_t ToIndex) {
  if (FromIndex < 0 || FromIndex >= Count() || ToIndex < 0 || ToIndex >= Count() || FromIndex == ToIndex)
    return;
  auto item = std::move(FItems[size_t(FromIndex)]);
  FItems.erase(FItems.begin() + FromIndex);
  FItems.insert(FItems.begin() + ToIndex, std::move(item));
}

void TColumns::MoveColumn(int32_t ID, int32_t NewIndex) {
  const int32_t from = IndexOfID(ID);
  if (from < 0 || NewIndex < 0 || NewIndex >= Count() || from == NewIndex) return;
  // The grid width travels with its column, so a restored order keeps the
  // restored widths on the columns they belong to.
  if (FGrid && from < FGrid->ColCount() && NewIndex < FGrid->ColCount()) {
    const int32_t w = FGrid->ColWidths(from);
    if (from < NewIndex) {
      for (int32_t i = from; i < NewIndex; ++i)
        FGrid->SetColWidths(i, FGrid->ColWidths(i + 1));
    } else {
      for (int32_t i = from; i > NewIndex; --i)
        FGrid->SetColWidths(i, FGrid->ColWidths(i - 1));
    }
    FGrid->SetColWidths(NewIndex, w);
  }
  MoveItem(from, NewIndex);
}

void TColumns::ColumnMoved(int32_t FromIndex, int32_t ToIndex) { MoveItem(FromIndex, ToIndex); }

QString TColumns::Order() const {
  QString out;
  for (int32_t k = 0; k < Count(); ++k) {
    const int32_t at = IndexOfID(k);
    if (at >= 0) out += QString::number(at) + QLatin1Char(',');
  }
  return out;
}

QString TColumns::Widths() const {
  QString out;
  for (int32_t k = 0; k < Count(); ++k) {
    const int32_t at = IndexOfID(k);
    if (at < 0) continue;
    const int32_t w = FGrid && at < FGrid->ColCount() ? FGrid->ColWidths(at) : FItems[size_t(at)]->Width;
    out += QString::number(w) + QLatin1Char(',');
  }
  return out;
}

void TColumns::SetWidths(const QString& value) {
  // Entry k belongs to the first column of kind k, wherever it stands now.
  const QStringList entries = value.split(QLatin1Char(','));
  for (int32_t k = 0; k < int32_t(entries.size()); ++k) {
    const auto w = ReadEntry(entries[k]);
    if (!w || *w < 0 || *w > TGrid::MaxColWidth) continue;
    const int32_t at = IndexOfID(k);
    if (at < 0) continue;
    FItems[size_t(at)]->Width = *w;
    if (FGrid && at < FGrid->ColCount()) FGrid->SetColWidths(at, *w);
  }
}

void TColumns::SetOrder(const QString& value) {
  // Entry k is the position of the first column of kind k. The moves are made
  // in order of increasing target position: each move then leaves the columns
  // already placed where they are, so the saved arrangement comes back whatever
  // it was (moving in order of kind can disturb columns placed before).
  struct TMove {
    int32_t Target;
    int32_t Kind;
  };
  std::vector<TMove> moves;
  const QStringList entries = value.split(QLatin1Char(','));
  for (int32_t k = 0; k < int32_t(entries.size()); ++k) {
    const auto n = ReadEntry(entries[k]);
    if (!n || *n < 0 || *n >= Count() || IndexOfID(k) < 0) continue;
    moves.push_back({*n, k});
  }
  std::stable_sort(moves.begin(), moves.end(),
                   [](const TMove& a, const TMove& b) { return a.Target < b.Target; });
  for (const TMove& m : moves)
    MoveColumn(m.Kind, m.Target);
}

void TColumns::Store() const {
  if (!FGrid || !FGrid->Settings()) return;
  const QString name = FGrid->StorageName();
  FGrid->Settings()->WriteString(name, name + QStringLiteral(".Order"), Order());
  FGrid->Settings()->WriteString(name, name + QStringLiteral(".Width"), Widths());
}

void TColumns::Restore() {
  if (!FGrid || !FGrid->Settings()) return;
  const QString name = FGrid->StorageName();
  SetWidths(FGrid->Settings()->ReadString(name, name + QStringLiteral(".Width")));
  SetOrder(FGrid->Settings()->ReadString(name, name + QStringLiteral(".Order")));
}

} // namespace tallyra::app
