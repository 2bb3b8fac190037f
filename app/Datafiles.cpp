#include "app/Datafiles.h"

#include "app/platform/DosTime.h"
#include "app/platform/PathUtils.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace tallyra::app {

namespace {

bool IsDataFolderName(const QString& name) {
  return name.right(2).compare(QLatin1String(".D"), Qt::CaseInsensitive) == 0;
}

// Folder trees are walked only this deep; deeper is a link loop or not a data tree.
constexpr int MaxSearchDepth = 128;

// Fills SR from an existing entry.
TSearchRec SearchRecOf(const QFileInfo& info) {
  TSearchRec SR;
  SR.Time = DateTimeToDosTime(info.lastModified());
  SR.Attr = info.isDir() ? faDirectory : 0;
  SR.Size = info.isDir() ? 0 : static_cast<uint32_t>(info.size() & 0xFFFFFFFF);
  SR.Name = info.fileName();
  return SR;
}

} // namespace

TDatafile::TDatafile(const QString& APath, const TSearchRec& SR)
    : FullPath(IncludeTrailingPathDelimiter(APath) + SR.Name), FilePath(APath), FileName(SR.Name),
      FileTime(SR.Time) {}

// The result lists drop this data file's rows (compounds, peak sums, signals,
// peaks, in this order) once they exist; until then there is nothing to drop.
TDatafile::~TDatafile() = default;

// Reading a data folder's state, sample information and results comes with
// the results reader; until then a read only marks the data file as read.
void TDatafile::Read(bool /*forceRead*/) { ReadDone = true; }

void TDatafile::SetBlankFile(const QString& /*FN*/) {}

void TDatafile::SetApproved(bool AApproved) { Approved = AApproved; }

TDatafiles::~TDatafiles() = default;

void TDatafiles::PutFile(int32_t Index, std::unique_ptr<TDatafile> ADatafile) {
  FItems.at(Index) = std::move(ADatafile);
}

void TDatafiles::Add(std::unique_ptr<TDatafile> ADatafile) { FItems.push_back(std::move(ADatafile)); }

void TDatafiles::Delete(int32_t Index) {
  // Take the data file out first, so the list never holds a half-freed entry.
  std::unique_ptr<TDatafile> gone = std::move(FItems.at(Index));
  FItems.erase(FItems.begin() + Index);
}

std::unique_ptr<TDatafile> TDatafiles::Extract(TDatafile* Datafile) {
  const int32_t i = IndexOf(Datafile);
  if (i < 0) return nullptr;
  std::unique_ptr<TDatafile> out = std::move(FItems[i]);
  FItems.erase(FItems.begin() + i);
  return out;
}

int32_t TDatafiles::IndexOf(const TDatafile* Datafile) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Datafile) return static_cast<int32_t>(i);
  return -1;
}

void TDatafiles::Clear() {
  while (!FItems.empty())
    Delete(Count() - 1);
}

void TDatafiles::FindFiles(const QString& Path, bool AddToList, bool Recurse, TFindFilesProgress* progress) {
  FFindPath = Path;
  FAddToList = AddToList;
  FRecurse = Recurse;
  Searched = 0;
  Found = 0;
  MergeFoundFiles(*this, progress);
}

void TDatafiles::RemoveFiles(const std::vector<TDatafile*>& List) {
  for (TDatafile* d : List) {
    const int32_t i = IndexOf(d);
    if (i >= 0) Delete(i);
  }
  Update();
}

// The distinct-name lists of the signal, compound and peak-sum rows are
// rebuilt here once the result lists exist.
void TDatafiles::Update() {}

int32_t TDatafiles::Refresh(const QString& FullPath) {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameText(FItems[i]->FullPath, FullPath)) {
      FItems[i]->Read(false);
      return i;
    }
  return -1;
}

void TDatafiles::SortAcquisitionDateTime() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const auto& a, const auto& b) { return CompareAcquisitionDateTime(*a, *b) < 0; });
}

// Visits every data file from the last to the first (a data file whose folder
// is gone removes itself). The per-file read comes with the results reader.
void TDatafiles::Read() {
  ReadCount = 0;
  for (const auto& d : FItems)
    if (!d->ReadDone) ++ReadCount;
}

std::vector<TSearchRec> FindFolders(const QString& Path) {
  std::vector<TSearchRec> out;
  const QString base = IncludeTrailingPathDelimiter(Path);
  for (const QString& name : ListFolderNoCase(Path, QStringLiteral("*.*"), TEntryKind::Folders)) {
    const QFileInfo info(base + name);
    if (info.isDir()) out.push_back(SearchRecOf(info));
  }
  return out;
}

void GetFolderSearchRec(const QString& Path, TSearchRec& SR) {
  const QFileInfo info(Path);
  if (!info.exists()) {
    SR = TSearchRec();
    return;
  }
  SR = SearchRecOf(info);
}

namespace {

// Returns false when the search was cancelled. visited holds the real paths
// of the folders searched, so a link back up the tree is not followed again.
bool SearchFolderAt(TDatafiles& List, const QString& Path, TFindFilesProgress* progress,
                    QSet<QString>& visited, int depth) {
  const QString real = QFileInfo(Path).canonicalFilePath();
  if (depth > MaxSearchDepth || (!real.isEmpty() && visited.contains(real))) return true;
  if (!real.isEmpty()) visited.insert(real);
  for (const TSearchRec& SR : FindFolders(Path)) {
    if (IsDataFolderName(SR.Name)) {
      ++List.Found;
      List.Add(std::make_unique<TDatafile>(Path, SR));
    } else {
      ++List.Searched;
      if (List.Recurse())
        SearchFolderAt(List, IncludeTrailingPathDelimiter(Path) + SR.Name, progress, visited, depth + 1);
    }
    if (progress) {
      progress->ShowCounts(List.Searched, List.Found);
      if (progress->isCancelled()) return false;
    }
  }
  return true;
}

} // namespace

void SearchFolder(TDatafiles& List, const QString& Path, TFindFilesProgress* progress) {
  QSet<QString> visited;
  SearchFolderAt(List, Path, progress, visited, 0);
}

void MergeFoundFiles(TDatafiles& L, TFindFilesProgress* progress) {
  for (const auto& d : L.FItems)
    d->CheckExists = true;

  L.NewList = std::make_unique<TDatafiles>();
  TDatafiles& New = *L.NewList;
  New.FRecurse = L.FRecurse;
  SearchFolder(New, L.FFindPath, progress);
  // The counters shown are the fresh search's; keep them on the list too.
  L.Searched = New.Searched;
  L.Found = New.Found;

  // Match each listed data file against the fresh search. The look-up starts
  // where the last match was, so lists in the same order match in one step.
  int32_t hint = 0;
  for (int32_t i = L.Count() - 1; i >= 0; --i) {
    const int32_t n = New.Count();
    int32_t match = -1;
    if (n > 0) {
      hint = std::clamp(hint, 0, n - 1);
      for (int32_t j = n - 1; j >= 0 && match < 0; --j) {
        int32_t pos = j - hint;
        if (pos < 0) pos += n;
        if (SameText(New.GetFile(pos)->FullPath, L.GetFile(i)->FullPath)) match = pos;
      }
    }
    if (match >= 0) {
      hint = match;
      TDatafile* old = L.GetFile(i);
      old->CheckExists = false;
      if (old->FileTime == New.GetFile(match)->FileTime) {
        New.Delete(match); // unchanged: the listed one stays, results and all
      } else {
        std::unique_ptr<TDatafile> fresh = New.Extract(New.GetFile(match));
        fresh->CheckExists = false;
        L.PutFile(i, std::move(fresh));
      }
    } else if (!L.FAddToList) {
      L.Delete(i);
    }
  }

  while (New.Count() > 0) {
    std::unique_ptr<TDatafile> d = New.Extract(New.GetFile(0));
    d->CheckExists = false;
    L.Add(std::move(d));
  }
  L.NewList.reset();

  // Data files kept only because of "add": check their folders one by one.
  for (int32_t i = L.Count() - 1; i >= 0; --i) {
    TDatafile* d = L.GetFile(i);
    if (!d->CheckExists) continue;
    TSearchRec SR;
    GetFolderSearchRec(d->FullPath, SR);
    if (SR.Time == d->FileTime) continue;
    if (SR.Time == 0)
      L.Delete(i);
    else
      L.PutFile(i, std::make_unique<TDatafile>(d->FilePath, SR));
  }
}

int CompareAcquisitionDateTime(const TDatafile& Item1, const TDatafile& Item2) {
  // Whole milliseconds: "equal within a millisecond" is not transitive, and a
  // sort needs an ordering that is.
  auto ms = [](TDateTime t) -> int64_t {
    if (std::isnan(t)) return INT64_MIN;
    const double v = std::round(t * 86400000.0);
    if (v <= -9.2e18) return INT64_MIN + 1;
    if (v >= 9.2e18) return INT64_MAX;
    return static_cast<int64_t>(v);
  };
  const int64_t a = ms(Item1.AcqTime), b = ms(Item2.AcqTime);
  if (a != b) return a < b ? -1 : 1;
  return QString::compare(Item1.FileName, Item2.FileName, Qt::CaseInsensitive);
}

} // namespace tallyra::app
