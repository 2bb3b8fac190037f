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
  ++FChanges;
}

template <typename TRow> void TResultList<TRow>::DeleteByDatafiles(const QSet<const TDatafile*>& Files) {
  if (std::erase_if(FItems,
                    [&Files](const std::unique_ptr<TRow>& row) { return Files.contains(row->Datafile); }))
    ++FChanges; // the look-up index must not keep a freed row
}

template <typename TRow> void TNamedResultList<TRow>::RedoNameList(bool SkipEmpty) {
  ++this->FChanges;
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

template <typename TRow> size_t TNamedResultList<TRow>::TKeyHash::operator()(const TKey& k) const noexcept {
  return std::hash<const void*>()(k.Datafile) ^ (size_t(uint32_t(k.NameIndex)) * 0x9E3779B97F4A7C15ull);
}

template <typename TRow> void TNamedResultList<TRow>::UpdateIndex() {
  if (FIndexedChanges == this->FChanges) return;
  const auto& items = this->FItems;
  FFirstOf.clear();
  FNextOf.assign(items.size(), -1);
  // From the last row to the first, each row going before the ones of its
  // key already there: every chain runs in list order.
  for (size_t pos = items.size(); pos-- > 0;) {
    const auto [it, added] =
        FFirstOf.try_emplace(TKey{items[pos]->Datafile, items[pos]->NameIndex}, static_cast<int32_t>(pos));
    if (!added) {
      FNextOf[pos] = it->second;
      it->second = static_cast<int32_t>(pos);
    }
  }
  FIndexedChanges = this->FChanges;
}

template <typename TRow> TRow* TNamedResultList<TRow>::FindByName(const TDatafile* D, int32_t NameIndex) {
  const int32_t n = this->Count();
  if (n == 0) return nullptr;
  FFindHint = std::clamp(FFindHint, 0, n - 1);
  UpdateIndex();
  const auto it = FFirstOf.find(TKey{D, NameIndex});
  if (it == FFirstOf.end()) return nullptr;
  int32_t pos = it->second;
  while (pos >= 0 && pos < FFindHint)
    pos = FNextOf[static_cast<size_t>(pos)];
  if (pos < 0) pos = it->second; // round the list to the data file's first such row
  FFindHint = pos;
  return this->FItems[static_cast<size_t>(pos)].get();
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
