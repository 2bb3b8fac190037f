#include "app/Datafiles.h"

#include "app/Results.h"
#include "app/ResultsReader.h"
#include "app/SampleHeader.h"
#include "app/platform/DosTime.h"
#include "app/platform/IniFile.h"
#include "app/platform/PathUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include <dirent.h>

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

// A problem's lines as one line of the log.
QString LogLineOf(QString problem) { return problem.replace(QLatin1Char('\n'), QStringLiteral("; ")); }

} // namespace

TDatafile::TDatafile(const QString& APath, const TSearchRec& SR, TReadContext* AContext)
    : FullPath(IncludeTrailingPathDelimiter(APath) + SR.Name), FilePath(APath), FileName(SR.Name),
      FileTime(SR.Time), FContext(AContext) {}

TDatafile::~TDatafile() {
  if (FContext && FContext->Results) FContext->Results->DeleteByDatafile(*this);
}

const TReadContext& TDatafile::Settings() const {
  static const TReadContext defaults;
  return FContext ? *FContext : defaults;
}

QString TDatafile::FolderOpenProblem() const {
  const QByteArray path = QFile::encodeName(FullPath);
  if (DIR* dir = ::opendir(path.constData())) {
    ::closedir(dir);
    return {};
  }
  const int error = errno;
  if (error == ENOENT) return {}; // gone: the read handles that as it always has
  const QString reason = qt_error_string(error);
  return ProblemText(QStringLiteral("%1 cannot be opened: %2").arg(FileName, InSentence(reason)),
                     QStringLiteral("Cannot open the folder \"%1\": %2").arg(FullPath, reason));
}

QString TDatafile::StateFileName() const {
  const QString found = FindNoCase(FullPath, QStringLiteral("ty.ini"));
  return found.isEmpty() ? IncludeTrailingPathDelimiter(FullPath) + QStringLiteral("ty.ini") : found;
}

void TDatafile::ReadStateFile() {
  const TMemIniFile ini(StateFileName());
  BlankFile = ini.ReadString(QStringLiteral("blank"), QStringLiteral("file"));
  Approved = ini.ReadInteger(QStringLiteral("sample"), QStringLiteral("approved"), 0) != 0;
}

// What a data file's read changes outside the data file: the application's
// log and result lists. A read leaves them here, and they are changed after
// it on the thread that owns them.
struct TReadEffects {
  QStringList Log;
  bool CommitRows = false; // the rows replace the data file's rows
  bool DropRows = false;   // the data file's rows go
  TResultRows Rows;
};

TReadResult TDatafile::Read(bool forceRead) {
  ++FChanges;
  TReadEffects effects;
  TReadResult result;
  try {
    result = ReadOwn(forceRead, effects);
  } catch (...) {
    ApplyEffects(effects); // what the read got to before it broke
    throw;
  }
  ApplyEffects(effects);
  return result;
}

TReadResult TDatafile::ReadOwn(bool forceRead, TReadEffects& effects) {
  // The read looks for several files by name, most of them usually absent.
  const TFolderNamesScope names;
  const TReadContext& ctx = Settings();
  int32_t NewTime = 0;
  if (ReadDone) {
    TSearchRec SR;
    GetFolderSearchRec(FullPath, SR);
    NewTime = SR.Time;
  }
  ReadStateFile();
  // Read before: skip an unchanged folder, unless its results have never been
  // read and should be.
  if (!forceRead && ReadDone && (!ctx.ReadXls || ReadXlsReportDone)) {
    if (NewTime == 0) return TReadResult::rrGone;
    if (FileTime == NewTime) return TReadResult::rrUnchanged;
  }
  ReadMultiplier(*this, ctx.NumberFormat);
  if (ReadDone) FileTime = NewTime;
  ReadDone = true;
  // A folder the user may not open would otherwise look like one that was
  // never quantitated: it is marked as an unreadable workbook is.
  if (const QString problem = FolderOpenProblem(); !problem.isEmpty()) {
    // The read passes after a search each come here again: what the data
    // file already shows has been logged.
    if (problem != XlsReportProblem) effects.Log << LogLineOf(problem);
    XlsReportProblem = problem;
    XlsDaProblem.clear();
    ForgetResults(effects);
    return TReadResult::rrRead;
  }
  if (ctx.ReadXls) ReadResults(forceRead, effects);
  ReadSampleHeader(*this);
  return TReadResult::rrRead;
}

void TDatafile::ApplyEffects(TReadEffects& effects) {
  const TReadContext& ctx = Settings();
  if (ctx.Log)
    for (const QString& line : effects.Log)
      ctx.Log(line);
  effects.Log.clear();
  if (!ctx.Results) return;
  if (effects.CommitRows)
    ctx.Results->Commit(*this, std::move(effects.Rows));
  else if (effects.DropRows)
    ctx.Results->DeleteByDatafile(*this);
  effects.CommitRows = effects.DropRows = false;
}

TDatafile::TReadInputs TDatafile::ReadInputs() const {
  return {FChanges, ReadDone, FileTime, XlsReportTime, XlsDaTime, ReadXlsReportDone, ReadSampleHeaderDone};
}

void TDatafile::CopyReadState(const TDatafile& from) {
  ReadDone = from.ReadDone;
  FileTime = from.FileTime;
  XlsReportTime = from.XlsReportTime;
  XlsDaTime = from.XlsDaTime;
  XlsReportFile = from.XlsReportFile;
  XlsDaFile = from.XlsDaFile;
  XlsReportProblem = from.XlsReportProblem;
  XlsDaProblem = from.XlsDaProblem;
  ReadXlsReportDone = from.ReadXlsReportDone;
  ReadSampleHeaderDone = from.ReadSampleHeaderDone;
  SampleName = from.SampleName;
  SampleInfo = from.SampleInfo;
  Multiplier = from.Multiplier;
  Approved = from.Approved;
  sAcqTime = from.sAcqTime;
  AcqTime = from.AcqTime;
  AcqInstName = from.AcqInstName;
  Units = from.Units;
  RespType = from.RespType;
  SignalFiles = from.SignalFiles;
  AcqMethod = from.AcqMethod;
  BlankFile = from.BlankFile;
}

void TDatafile::ReadResults(bool forceRead, TReadEffects& effects) {
  const TReadContext& ctx = Settings();
  TResultsRead r;
  if (ctx.ResultsReader) {
    try {
      r = ctx.ResultsReader->ReadResults(*this, forceRead);
    } catch (const std::exception&) {
      r = TResultsRead(); // a reader that broke its word: no results
    }
  }
  // A workbook that is there but gave no results is told, not taken for a
  // folder that was never quantitated. The read passes after a search each
  // come here again: what the data file already shows has been logged.
  if (r.Status != TResultsStatus::rsUnchanged) {
    if (!r.ReportProblem.isEmpty() && r.ReportProblem != XlsReportProblem)
      effects.Log << LogLineOf(r.ReportProblem);
    if (!r.DaProblem.isEmpty() && r.DaProblem != XlsDaProblem) effects.Log << LogLineOf(r.DaProblem);
    XlsReportProblem = r.ReportProblem;
    XlsDaProblem = r.DaProblem;
  }
  switch (r.Status) {
  case TResultsStatus::rsRead:
    XlsReportFile = r.ReportFile;
    XlsDaFile = r.DaFile;
    effects.CommitRows = true;
    effects.DropRows = false;
    effects.Rows = std::move(r.Rows);
    XlsReportTime = r.ReportTime;
    SampleName = r.SampleName;
    SampleInfo = r.SampleInfo;
    sAcqTime = r.sAcqTime;
    AcqInstName = r.AcqInstName;
    AcqTime = ParseAcqTime(sAcqTime);
    AcqMethod = r.AcqMethod;
    Units = r.Units;
    RespType = r.RespType;
    ReadXlsReportDone = true;
    // The sample header files are read again only when the workbook named the sample.
    ReadSampleHeaderDone = SampleName.isEmpty();
    break;
  case TResultsStatus::rsUnchanged:
    break;
  case TResultsStatus::rsFailed:
    ForgetResults(effects);
    break;
  }
}

void TDatafile::ForgetResults(TReadEffects& effects) {
  FileTime = 1;
  XlsDaFile.clear();
  effects.CommitRows = false;
  effects.DropRows = true;
  effects.Rows = TResultRows();
  XlsReportTime = 0;
  SampleName.clear();
  SampleInfo.clear();
  sAcqTime.clear();
  AcqInstName.clear();
  AcqMethod.clear();
  Units.clear();
  RespType.clear();
  AcqTime = 0;
  ReadSampleHeaderDone = false;
}

namespace {

// Copies a plain file whole or not at all. The system's reason when it
// could not, empty when it was copied.
QString CopyFileWhole(const QString& from, const QString& to) {
  if (!QFileInfo(from).isFile())
    return QFileInfo::exists(from) ? QStringLiteral("Not a plain file") : qt_error_string(ENOENT);
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return in.errorString();
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly)) return out.errorString();
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    if (in.error() != QFileDevice::NoError) {
      out.cancelWriting();
      return in.errorString();
    }
    if (out.write(chunk) != chunk.size()) {
      const QString reason = out.errorString();
      out.cancelWriting();
      return reason;
    }
  }
  return out.commit() ? QString() : out.errorString();
}

// Creates a folder and any missing parents. The system's reason when it
// could not, empty when the folder is there.
QString MakeFolder(const QString& path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
  return error ? qt_error_string(error.value()) : QString();
}

QString CannotWrite(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot write \"%1\": %2").arg(path, reason);
}

// Renames a file or folder in place. The system's reason when it could not,
// empty when it was renamed.
QString RenameEntry(const QString& from, const QString& to) {
  std::error_code error;
  std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                          std::filesystem::path(QFile::encodeName(to).toStdString()), error);
  return error ? qt_error_string(error.value()) : QString();
}

// Removes a file, a link (never what it points to) or a folder with everything in it.
bool RemoveEntry(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return true;
  if (info.isSymLink() || !info.isDir()) return QFile::remove(path);
  return QDir(path).removeRecursively();
}

} // namespace

QString TDatafile::StoredBlankFile() const {
  return TMemIniFile(StateFileName()).ReadString(QStringLiteral("blank"), QStringLiteral("file"));
}

QString TDatafile::SetBlankFile(const QString& FN) {
  ++FChanges;
  const QString folder = IncludeTrailingPathDelimiter(FullPath);
  const QString target = folder + QStringLiteral("blank.d");
  const QString fresh = target + QStringLiteral("~new"); // the new copies until they are complete
  const QString stale = target + QStringLiteral("~old"); // the old copies until ty.ini names the new blank
  RemoveEntry(fresh);
  RemoveEntry(stale);
  if (!FN.isEmpty()) {
    if (const QString reason = MakeFolder(fresh); !reason.isEmpty())
      return QStringLiteral("Cannot create \"%1\": %2").arg(fresh, reason);
    // The blank's path may come from ChemStation in Windows form.
    const QString source = FromWindowsPath(FN);
    for (const QString& name : ListFolderNoCase(source, QStringLiteral("*.ch"), TEntryKind::Files)) {
      const QString from = IncludeTrailingPathDelimiter(source) + name;
      if (const QString reason = CopyFileWhole(from, IncludeTrailingPathDelimiter(fresh) + name);
          !reason.isEmpty()) {
        RemoveEntry(fresh);
        return QStringLiteral("Cannot copy \"%1\" into \"%2\": %3").arg(from, target, reason);
      }
    }
  }
  const QString old = FindNoCase(FullPath, QStringLiteral("blank.d"));
  if (!old.isEmpty()) {
    if (const QString reason = RenameEntry(old, stale); !reason.isEmpty()) {
      RemoveEntry(fresh);
      return QStringLiteral("Cannot replace \"%1\": %2").arg(old, reason);
    }
  }
  const QString stateFile = StateFileName();
  TIniFile state(stateFile);
  if (!state.WriteString(QStringLiteral("blank"), QStringLiteral("file"), FN)) {
    if (!old.isEmpty()) QFile::rename(stale, old);
    RemoveEntry(fresh);
    return CannotWrite(stateFile, state.ErrorString());
  }
  RemoveEntry(stale);
  if (!FN.isEmpty()) {
    if (const QString reason = RenameEntry(fresh, target); !reason.isEmpty())
      return CannotWrite(target, reason);
  }
  return {};
}

bool TDatafile::DeleteResultsWorkbooks(QStringList& problems) {
  // A workbook the last read found but could not read is this data file's
  // all the same, and so is the one beside it: the read kept no name for
  // them, so they are looked for in the folder.
  const bool unreadable = !XlsReportProblem.isEmpty() || !XlsDaProblem.isEmpty();
  const auto workbook = [&](const QString& loaded, const QString& baseName) {
    return loaded.isEmpty() && unreadable ? FindNoCase(FullPath, baseName) : loaded;
  };
  const QString report = workbook(XlsReportFile, QStringLiteral("REPORT01.XLS"));
  const QString da = workbook(XlsDaFile, QStringLiteral("DA01.XLS"));
  // Only files of this data folder: the names come from our own read, but a
  // delete is no place to trust a path.
  const QString folder = QFileInfo(FullPath).absoluteFilePath();
  for (const QString& name : {report, da}) {
    if (name.isEmpty() || QFileInfo(name).absolutePath() != folder) continue;
    QFile file(name);
    const bool removed = file.remove();
    // Its mark would tell of a workbook that is no longer there.
    if (removed) (name == report ? XlsReportProblem : XlsDaProblem).clear();
    const QFileInfo left(name);
    if (removed || (!left.exists() && !left.isSymLink())) { // gone, or gone already
      // XlsDaFile names only a workbook that is there: the grid shows it.
      if (name == da) XlsDaFile.clear();
      continue;
    }
    problems << QStringLiteral("Cannot delete \"%1\": %2").arg(name, file.errorString());
    if (name == report) return false;
  }
  return true;
}

QString TDatafile::SetApproved(bool AApproved) {
  ++FChanges;
  const QString stateFile = StateFileName();
  TIniFile state(stateFile);
  if (!state.WriteBool(QStringLiteral("sample"), QStringLiteral("approved"), AApproved))
    return CannotWrite(stateFile, state.ErrorString());
  Approved = AApproved;
  return {};
}

TDatafiles::~TDatafiles() { Clear(); }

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
  DropResultsOf(FItems);
  while (!FItems.empty())
    Delete(Count() - 1);
}

void TDatafiles::FindFiles(const QString& Path, bool AddToList, bool Recurse, TFindFilesProgress* progress) {
  FFindPath = Path;
  FAddToList = AddToList;
  FRecurse = Recurse;
  Searched = 0;
  Found = 0;
  FReadCancelled = false;
  MergeFoundFiles(*this, progress);
}

int32_t TDatafiles::NotRead() const {
  if (!FReadCancelled) return 0;
  return static_cast<int32_t>(
      std::count_if(FItems.begin(), FItems.end(), [](const auto& d) { return !d->ReadDone; }));
}

void TDatafiles::RemoveFiles(const std::vector<TDatafile*>& List) {
  const QSet<const TDatafile*> chosen(List.begin(), List.end());
  // The listed ones move to the end, in their order, and leave the list
  // before they are freed; their rows go in one pass first.
  const auto kept = std::stable_partition(FItems.begin(), FItems.end(),
                                          [&chosen](const auto& d) { return !chosen.contains(d.get()); });
  std::vector<std::unique_ptr<TDatafile>> gone(std::make_move_iterator(kept),
                                               std::make_move_iterator(FItems.end()));
  FItems.erase(kept, FItems.end());
  DropResultsOf(gone);
  gone.clear();
  Update();
}

void TDatafiles::DropResultsOf(const std::vector<std::unique_ptr<TDatafile>>& Files) {
  if (!FContext || !FContext->Results) return;
  std::vector<TDatafile*> going;
  going.reserve(Files.size());
  for (const auto& d : Files)
    going.push_back(d.get());
  FContext->Results->DeleteByDatafiles(going);
}

void TDatafiles::Update() {
  if (FContext && FContext->Results) FContext->Results->RedoNameLists();
}

int32_t TDatafiles::Refresh(const QString& FullPath) {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameText(FItems[i]->FullPath, FullPath)) return ReadFile(i, false) ? i : -1;
  return -1;
}

bool TDatafiles::ReadFile(int32_t Index, bool forceRead) {
  try {
    if (FItems.at(Index)->Read(forceRead) == TReadResult::rrGone) {
      Delete(Index);
      return false;
    }
  } catch (const std::exception&) {
    // One bad data folder never stops the others; it stays for the next read.
  }
  return true;
}

void TDatafiles::SortAcquisitionDateTime(bool unreadLast) {
  const auto read = unreadLast ? std::stable_partition(FItems.begin(), FItems.end(),
                                                       [](const auto& d) { return d->ReadDone; })
                               : FItems.end();
  std::stable_sort(FItems.begin(), read,
                   [](const auto& a, const auto& b) { return CompareAcquisitionDateTime(*a, *b) < 0; });
}

// Reads data folders on worker threads, each into a copy of its data file
// whose context reaches neither the result lists nor the log. The list takes
// a read over on its own thread when it comes to that data file, and only
// when the data file has not changed since the copy was made (a refresh or
// a command may run while the progress window lets window messages through);
// otherwise the data file is read there as it would be without workers.
class TParallelRead {
public:
  TParallelRead(const TReadContext& context, int32_t threads) : FContext(context) {
    FContext.Results = nullptr;
    FContext.Log = nullptr;
    for (int32_t i = 0; i < threads; ++i)
      FThreads.emplace_back([this] { Work(); });
  }
  TParallelRead(const TParallelRead&) = delete;
  TParallelRead& operator=(const TParallelRead&) = delete;
  // Reads not yet started are dropped; those running are waited for.
  ~TParallelRead() {
    {
      const std::lock_guard lock(FLock);
      FStop = true;
      FQueue.clear();
    }
    FWork.notify_all();
    for (std::thread& t : FThreads)
      t.join();
  }

  // Starts the read of d unless it has started already.
  void Start(TDatafile& d) {
    if (FJobs.contains(&d)) return;
    auto job = std::make_unique<TJob>();
    job->Inputs = d.ReadInputs();
    job->Copy = std::make_unique<TDatafile>(d.FilePath, TSearchRec{d.FileTime, 0, faDirectory, d.FileName},
                                            &FContext);
    job->Copy->FullPath = d.FullPath;
    job->Copy->CopyReadState(d);
    TJob* queued = job.get();
    FJobs.emplace(&d, std::move(job));
    {
      const std::lock_guard lock(FLock);
      FQueue.push_back(queued);
    }
    FWork.notify_one();
  }

  // Takes the started read of d over: its fields, log lines and rows, and
  // what it came to. False when none was started or d has changed since.
  // An exception of the read is raised here, after what it got to is taken.
  bool Finish(TDatafile& d, TReadResult& result) {
    const auto it = FJobs.find(&d);
    if (it == FJobs.end()) return false;
    const std::unique_ptr<TJob> job = std::move(it->second);
    FJobs.erase(it);
    {
      std::unique_lock lock(FLock);
      FDone.wait(lock, [&] { return job->Done; });
    }
    if (d.ReadInputs() != job->Inputs || d.FullPath != job->Copy->FullPath) return false;
    ++d.FChanges;
    d.CopyReadState(*job->Copy);
    d.ApplyEffects(job->Effects);
    if (job->Error) std::rethrow_exception(job->Error);
    result = job->Result;
    return true;
  }

private:
  struct TJob {
    TDatafile::TReadInputs Inputs;
    std::unique_ptr<TDatafile> Copy;
    TReadEffects Effects;
    TReadResult Result = TReadResult::rrRead;
    std::exception_ptr Error;
    bool Done = false; // under FLock
  };

  void Work() {
    for (;;) {
      TJob* job = nullptr;
      {
        std::unique_lock lock(FLock);
        FWork.wait(lock, [&] { return FStop || !FQueue.empty(); });
        if (FStop) return;
        job = FQueue.front();
        FQueue.pop_front();
      }
      try {
        job->Result = job->Copy->ReadOwn(false, job->Effects);
      } catch (...) {
        job->Error = std::current_exception();
      }
      {
        const std::lock_guard lock(FLock);
        job->Done = true;
      }
      FDone.notify_all();
    }
  }

  TReadContext FContext;
  std::unordered_map<const TDatafile*, std::unique_ptr<TJob>> FJobs; // the calling thread's
  std::mutex FLock;
  std::condition_variable FWork;
  std::condition_variable FDone;
  std::deque<TJob*> FQueue;
  bool FStop = false;
  std::vector<std::thread> FThreads;
};

int32_t TDatafiles::ReadThreadCount() const {
  if (!FContext || FContext->ReadThreads == 1 || Count() < 2) return 1;
  if (FContext->ReadXls && FContext->ResultsReader && !FContext->ResultsReader->ReadsConcurrently()) return 1;
  const int32_t machine = std::max(1, QThread::idealThreadCount());
  const int32_t asked = FContext->ReadThreads > 0 ? FContext->ReadThreads : machine;
  return std::min({asked, machine, Count()});
}

void TDatafiles::Read(TReadProgress* progress) {
  ReadCount = 0;
  FReadCancelled = false;
  for (const auto& d : FItems)
    if (!d->ReadDone) ++ReadCount;
  const int32_t threads = ReadThreadCount();
  std::optional<TParallelRead> ahead;
  if (threads > 1) ahead.emplace(*FContext, threads);
  // From the end, so that a data file leaving the list moves none still to come.
  int32_t visited = 0;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (progress) {
      // Window messages run here; a refresh among them may shorten the list.
      if (progress->isCancelled()) {
        FReadCancelled = true;
        break;
      }
      progress->ShowReading(visited, ReadCount);
    }
    if (i >= Count()) continue;
    TDatafile& d = *FItems[i];
    const bool unread = !d.ReadDone;
    if (!ahead || d.Context() != FContext) {
      ReadFile(i, false);
    } else {
      // Keep the workers busy with the folders that come next.
      for (int32_t j = i; j >= 0 && j > i - 2 * threads; --j)
        if (FItems[j]->Context() == FContext) ahead->Start(*FItems[j]);
      try {
        TReadResult result;
        if (!ahead->Finish(d, result)) result = d.Read(false);
        if (result == TReadResult::rrGone) Delete(i);
      } catch (const std::exception&) {
        // One bad data folder never stops the others; it stays for the next read.
      }
    }
    if (unread) ++visited;
  }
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
      List.Add(std::make_unique<TDatafile>(Path, SR, List.Context()));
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

  L.NewList = std::make_unique<TDatafiles>(L.FContext);
  TDatafiles& New = *L.NewList;
  New.FRecurse = L.FRecurse;
  SearchFolder(New, L.FFindPath, progress);
  // The counters shown are the fresh search's; keep them on the list too.
  L.Searched = New.Searched;
  L.Found = New.Found;

  // Match each listed data file against the fresh search. The look-up starts
  // where the last match was, so lists in the same order match in one step.
  // Listed files that go are freed after the loop (DropResultsOf).
  std::vector<std::unique_ptr<TDatafile>> gone;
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
        gone.push_back(std::exchange(L.FItems[i], std::move(fresh)));
      }
    } else if (!L.FAddToList) {
      gone.push_back(std::move(L.FItems[i]));
      L.FItems.erase(L.FItems.begin() + i);
    }
  }
  L.DropResultsOf(gone);
  gone.clear();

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
      L.PutFile(i, std::make_unique<TDatafile>(d->FilePath, SR, L.FContext));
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

QStringList MethodFilterItems(const TDatafiles& List) {
  QStringList items{QStringLiteral("[All methods]")};
  QStringList signalNames; // of data files with a single signal file, compared with case
  for (int32_t i = 0; i < List.Count(); ++i) {
    const TDatafile* d = List.GetFile(i);
    if (d->SignalFiles.size() == 1 && !signalNames.contains(d->SignalFiles.first()))
      signalNames << d->SignalFiles.first();
    if (!items.contains(d->AcqMethod, Qt::CaseInsensitive)) items << d->AcqMethod;
  }
  if (signalNames.size() == 2) {
    std::sort(signalNames.begin(), signalNames.end(), [](const QString& a, const QString& b) {
      return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    items.insert(1, QLatin1Char('[') + signalNames[0] + QLatin1Char(']'));
    items.insert(2, QLatin1Char('[') + signalNames[1] + QLatin1Char(']'));
  }
  return items;
}

} // namespace tallyra::app
