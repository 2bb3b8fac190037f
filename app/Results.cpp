#include "app/Results.h"

#include "app/Datafiles.h"

#include <algorithm>

namespace tallyra::app {

template <typename TRow> void TResultList<TRow>::DeleteByDatafile(const TDatafile* D) {
  const int32_t n = Count();
  if (n == 0) return;
  // Data files are freed in list order or in reverse; either way the next run
  // stands at the hint or just before it.
  FDeleteHint = std::clamp(FDeleteHint, 0, n - 1);
  int32_t found = -1;
  for (int32_t k = 0; k < n && found < 0; ++k) {
    const int32_t pos = (FDeleteHint + k) % n;
    if (FItems[static_cast<size_t>(pos)]->Datafile == D) found = pos;
  }
  if (found < 0) return;
  // The whole run, wherever in it the search came in.
  auto begin = FItems.begin() + found;
  while (begin != FItems.begin() && (*(begin - 1))->Datafile == D)
    --begin;
  auto end = FItems.begin() + found;
  while (end != FItems.end() && (*end)->Datafile == D)
    ++end;
  FDeleteHint = static_cast<int32_t>(begin - FItems.begin());
  FItems.erase(begin, end);
}

template <typename TRow> void TResultList<TRow>::DeleteByDatafiles(const QSet<const TDatafile*>& Files) {
  std::erase_if(FItems, [&Files](const std::unique_ptr<TRow>& row) { return Files.contains(row->Datafile); });
}

template <typename TRow> void TNamedResultList<TRow>::RedoNameList(bool SkipEmpty) {
  Names.clear();
  QHash<QString, int32_t> index; // case-folded name -> position in Names
  for (const auto& row : this->FItems) {
    row->NameIndex = -1;
    if (SkipEmpty && row->Name.isEmpty()) continue;
    const QString key = row->Name.toCaseFolded();
    auto it = index.constFind(key);
    if (it == index.constEnd()) {
      it = index.insert(key, static_cast<int32_t>(Names.size()));
      Names << row->Name;
    }
    row->NameIndex = it.value();
  }
}

template <typename TRow> TRow* TNamedResultList<TRow>::FindByName(const TDatafile* D, int32_t NameIndex) {
  const int32_t n = this->Count();
  if (n == 0) return nullptr;
  if (FFindHint < 0) FFindHint = 0;
  if (FFindHint >= n) FFindHint = n - 1;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t pos = (FFindHint + k) % n;
    TRow* row = this->FItems[static_cast<size_t>(pos)].get();
    if (row->NameIndex == NameIndex && row->Datafile == D) {
      FFindHint = pos;
      return row;
    }
  }
  return nullptr;
}

template class TResultList<TSignal>;
template class TResultList<TCompound>;
template class TResultList<TPeak>;
template class TResultList<TPeaksum>;
template class TNamedResultList<TSignal>;
template class TNamedResultList<TCompound>;
template class TNamedResultList<TPeaksum>;

void TSignals::DeleteByDatafile(TDatafile* D) {
  if (D) D->Signals.clear();
  TNamedResultList::DeleteByDatafile(D);
}

void TResults::Commit(TDatafile& D, TResultRows&& Rows) {
  DeleteByDatafile(D);
  // Staged rows are the data file's by construction; making sure keeps the
  // rows of one data file together whatever a reader did.
  for (auto& s : Rows.Signals)
    s->Datafile = &D;
  for (auto& c : Rows.Compounds)
    c->Datafile = &D;
  for (auto& p : Rows.Peaks)
    p->Datafile = &D;
  for (auto& p : Rows.Peaksums)
    p->Datafile = &D;
  for (auto& s : Rows.Signals) {
    D.Signals.push_back(s.get());
    Signals.AddSignal(std::move(s));
  }
  for (auto& c : Rows.Compounds)
    Compounds.AddCompound(std::move(c));
  for (auto& p : Rows.Peaks)
    Peaks.AddPeak(std::move(p));
  for (auto& p : Rows.Peaksums)
    Peaksums.AddPeaksum(std::move(p));
  if (!Rows.Signals.empty() || !Rows.Compounds.empty() || !Rows.Peaks.empty() || !Rows.Peaksums.empty())
    FWithRows.insert(&D);
  Rows = TResultRows();
}

void TResults::DeleteByDatafile(TDatafile& D) {
  if (!FWithRows.remove(&D)) return;
  Compounds.DeleteByDatafile(&D);
  Peaksums.DeleteByDatafile(&D);
  Signals.DeleteByDatafile(&D);
  Peaks.DeleteByDatafile(&D);
}

void TResults::DeleteByDatafiles(const std::vector<TDatafile*>& Files) {
  QSet<const TDatafile*> gone;
  for (TDatafile* D : Files) {
    if (!D || !FWithRows.remove(D)) continue;
    gone.insert(D);
    D->Signals.clear();
  }
  if (gone.isEmpty()) return;
  Compounds.DeleteByDatafiles(gone);
  Peaksums.DeleteByDatafiles(gone);
  Signals.DeleteByDatafiles(gone);
  Peaks.DeleteByDatafiles(gone);
}

void TResults::RedoNameLists() {
  Signals.RedoNameList();
  Compounds.RedoNameList();
  Peaksums.RedoNameList();
}

} // namespace tallyra::app
