#pragma once
// Data files: one ChemStation data folder (a folder whose name ends in ".D")
// with what the application has learned about it, and the list of all data
// files found, in the order of the grid's rows.

#include "app/Formatting.h"
#include "workbook/Types.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tallyra::app {

class TSignal;
class TResults;
class TResultsReader;
class TParallelRead;
struct TReadEffects;

// What reading data files needs from the application. The main window owns
// one for the life of its data-file list.
struct TReadContext {
  TResults* Results = nullptr;                    // where result rows go; none: rows are not kept
  TResultsReader* ResultsReader = nullptr;        // the results workbooks; none: they cannot be read
  bool ReadXls = true;                            // the "XLS" button is down: read the results workbooks
  TNumberFormat NumberFormat = QLocale::system(); // numbers in SAMPLE.XML are in the user's locale
  std::function<void(const QString&)> Log;        // the application log; none: not logged
  // Data folders a list's read reads at once: 0 as many as the machine runs
  // at once, 1 one after another. More than one only with a results reader
  // that may be used from several threads.
  int32_t ReadThreads = 0;
};

// What one read of a data file came to.
enum class TReadResult {
  rrRead,      // read (in part or whole)
  rrUnchanged, // its folder has not changed since the last read: nothing else was read
  rrGone       // its folder has gone: the data file leaves the list
};

// What reading the list reports to its progress window, once per data file.
class TReadProgress {
public:
  virtual ~TReadProgress() = default;
  // Shows "Reading %d of %d".
  virtual void ShowReading(int32_t index, int32_t count) = 0;
  // Lets pending window messages run, then tells whether Cancel was pressed.
  virtual bool isCancelled() = 0;
};

// One entry of a folder enumeration.
struct TSearchRec {
  int32_t Time = 0;  // last-write time as a local DOS date-time; 0 = not found
  uint32_t Size = 0; // low 32 bits of the size (0 for folders)
  uint32_t Attr = 0;
  QString Name;
};

inline constexpr uint32_t faDirectory = 0x10;

class TDatafile {
public:
  // AContext: the application's lists and reading settings (none: defaults,
  // rows not kept). It must outlive the data file.
  TDatafile(const QString& APath, const TSearchRec& SR, TReadContext* AContext = nullptr);
  TDatafile(const TDatafile&) = delete;
  TDatafile& operator=(const TDatafile&) = delete;
  // Removes and frees the data file's result rows.
  ~TDatafile();

  // Reads the data folder: state file, multiplier, results workbooks and
  // sample header files, skipping what has not changed since the last read
  // unless forceRead. A file that cannot be read is skipped like a missing
  // one. rrGone asks the caller to drop the data file; a forced read never
  // gives it.
  TReadResult Read(bool forceRead);
  // Writes the blank data folder into ty.ini and puts copies of its signal
  // files into blank.d (an empty FN only clears both). BlankFile changes with
  // the next read. All or nothing: the copies are made beside blank.d first,
  // and when a copy or ty.ini cannot be written the folder stays as it was
  // and the reason is returned (empty when everything was written).
  QString SetBlankFile(const QString& FN);
  // The blank ty.ini names now (BlankFile is what the last read found).
  QString StoredBlankFile() const;
  // Deletes the results workbooks the last read loaded (XlsReportFile,
  // XlsDaFile), and when it marked a workbook unreadable, the REPORT01.XLS
  // and DA01.XLS in the folder; the mark of a workbook deleted goes with it,
  // and XlsDaFile once DA01.XLS is gone.
  // Their rows stay until the caller removes them. DA01.XLS goes only after
  // REPORT01.XLS has gone, so that a REPORT01.XLS that stays still has
  // everything its results are read from. True when REPORT01.XLS is gone
  // or was never there: only then may the caller drop the rows. Each workbook
  // that stays adds a line with its name and the system's reason to problems.
  bool DeleteResultsWorkbooks(QStringList& problems);
  // Writes the state into ty.ini at once and sets Approved when that worked;
  // otherwise Approved keeps its value and the reason is returned (empty
  // when it was written).
  QString SetApproved(bool AApproved);

  TReadContext* Context() const { return FContext; }

  bool CheckExists = false;      // used only by the merge of a fresh search
  std::vector<TSignal*> Signals; // this data file's signal rows, in sheet order (not owned)
  bool ReadDone = false;
  QString FullPath;     // the data folder
  QString FilePath;     // the folder holding it, as the search gave it
  QString FileName;     // the data folder's own name
  int32_t FileTime = 0; // DOS time of the folder; 0 gone, 1 forces a re-read
  int32_t XlsReportTime = 0;
  int32_t XlsDaTime = 0;
  QString XlsReportFile;
  QString XlsDaFile;
  // Why a results workbook that is there gave no results at the last read
  // that tried it; empty when there was none or it read.
  QString XlsReportProblem;
  QString XlsDaProblem;
  bool ReadXlsReportDone = false;
  bool ReadSampleHeaderDone = false;
  QString SampleName;
  QString SampleInfo;
  double Multiplier = 1.0;
  bool Approved = false;
  QString sAcqTime;
  TDateTime AcqTime = 0;
  QString AcqInstName;
  QString Units;
  QString RespType;
  QStringList SignalFiles;
  QString AcqMethod;
  QString BlankFile;

private:
  friend class TParallelRead;

  // What a read starts from, besides the folder's files. A read made on a
  // copy stands only while the data file still has them.
  struct TReadInputs {
    int32_t Changes = 0;
    bool ReadDone = false;
    int32_t FileTime = 0;
    int32_t XlsReportTime = 0;
    int32_t XlsDaTime = 0;
    bool ReadXlsReportDone = false;
    bool ReadSampleHeaderDone = false;
    bool operator==(const TReadInputs&) const = default;
  };

  const TReadContext& Settings() const;
  QString StateFileName() const;
  // Why the data folder cannot be opened; empty when it can or is gone.
  QString FolderOpenProblem() const;
  void ReadStateFile();
  // The read of this data file and its folder alone: what it would change in
  // the application's log and result lists is left in effects.
  TReadResult ReadOwn(bool forceRead, TReadEffects& effects);
  void ReadResults(bool forceRead, TReadEffects& effects);
  // No results and no sample fields from the workbook, and the next
  // incremental read tries again.
  void ForgetResults(TReadEffects& effects);
  // Logs and changes the result lists as the read left them in effects.
  void ApplyEffects(TReadEffects& effects);
  TReadInputs ReadInputs() const;
  // Every field a read sets, taken from another data file of the same folder.
  void CopyReadState(const TDatafile& from);

  TReadContext* FContext;
  int32_t FChanges = 0; // counts reads and writes of the state file
};

// What a search reports to its progress window, once per folder.
class TFindFilesProgress {
public:
  virtual ~TFindFilesProgress() = default;
  // Shows "Searched %d" and "Found %d".
  virtual void ShowCounts(int32_t searched, int32_t found) = 0;
  // Lets pending window messages run, then tells whether Cancel was pressed.
  virtual bool isCancelled() = 0;
};

class TDatafiles {
public:
  // AContext is handed to every data file of the list; it must outlive them.
  explicit TDatafiles(TReadContext* AContext = nullptr) : FContext(AContext) {}
  TDatafiles(const TDatafiles&) = delete;
  TDatafiles& operator=(const TDatafiles&) = delete;
  ~TDatafiles();

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TDatafile* GetFile(int32_t Index) const { return FItems.at(Index).get(); }
  // Replaces the entry at Index; the replaced data file is freed.
  void PutFile(int32_t Index, std::unique_ptr<TDatafile> ADatafile);
  void Add(std::unique_ptr<TDatafile> ADatafile);
  void Delete(int32_t Index);
  // Removes a data file without freeing it; nothing when it is not in the list.
  std::unique_ptr<TDatafile> Extract(TDatafile* Datafile);
  int32_t IndexOf(const TDatafile* Datafile) const;
  void Clear();

  // Searches Path (and its sub-folders when Recurse) for data folders and
  // merges the result into the list; keeps listed data files the search did
  // not find when AddToList. progress may be null.
  void FindFiles(const QString& Path, bool AddToList, bool Recurse, TFindFilesProgress* progress = nullptr);
  // Removes and frees each data file of List that is in the list, then Update.
  void RemoveFiles(const std::vector<TDatafile*>& List);
  // Rebuilds the distinct-name lists of the result rows.
  void Update();
  // Reads the data file whose FullPath equals FullPath without regard to
  // case; its index, or -1 when there is none or its folder has gone.
  int32_t Refresh(const QString& FullPath);
  // Earlier acquisition first; ties by file name without regard to case.
  // With unreadLast, the data files read come first in that order and those
  // never read follow in the order they had.
  void SortAcquisitionDateTime(bool unreadLast = false);
  // Reads every data file of the list, the last first; data files whose
  // folders have gone leave the list. progress may be null. Folders further
  // on are read ahead on worker threads; the data files, the log and the
  // result lists change only on the calling thread, in the list's order, as
  // in a read of one folder after another. Cancel waits for the folders
  // being read and drops their reads.
  void Read(TReadProgress* progress = nullptr);
  // Reads the data file at Index; drops it when its folder has gone. False
  // when it was dropped.
  bool ReadFile(int32_t Index, bool forceRead);
  // Writes the results of the list, by the name lists of the context's
  // results, to the Excel 97 workbook FN (ExcelExport.h). Raises Exception
  // when the list has no results to export from.
  void ExportExcel(const QString& FN) const;

  TReadContext* Context() const { return FContext; }
  const QString& FindPath() const { return FFindPath; }
  bool AddToList() const { return FAddToList; }
  bool Recurse() const { return FRecurse; }

  int32_t ReadCount = 0;
  // The data files that no read has read yet, when the last Read was
  // cancelled (a search since starts the list anew); 0 otherwise. Counted
  // from the list as it is now, so it follows data files that leave it.
  int32_t NotRead() const;
  int32_t Searched = 0;                // folders searched that are not data folders
  int32_t Found = 0;                   // data folders found
  std::unique_ptr<TDatafiles> NewList; // the fresh search, only while a merge runs

private:
  friend void MergeFoundFiles(TDatafiles& L, TFindFilesProgress* progress);
  // How many data folders Read reads at once.
  int32_t ReadThreadCount() const;
  // Takes the rows of these data files out of the result lists in one pass,
  // before they are freed: freed one by one, each would search the lists.
  void DropResultsOf(const std::vector<std::unique_ptr<TDatafile>>& Files);

  TReadContext* FContext;
  QString FFindPath;
  bool FAddToList = false;
  bool FRecurse = false;
  bool FReadCancelled = false; // the last Read was cancelled, and no search came since
  std::vector<std::unique_ptr<TDatafile>> FItems;
};

// The sub-folders of Path, as search records, in enumeration order.
std::vector<TSearchRec> FindFolders(const QString& Path);
// The search record of the folder Path itself; Time 0 when it does not exist.
void GetFolderSearchRec(const QString& Path, TSearchRec& SR);
// Appends the data folders in Path (and below it when List recurses) to List.
void SearchFolder(TDatafiles& List, const QString& Path, TFindFilesProgress* progress);
// Merges a fresh search of L's find path into L.
void MergeFoundFiles(TDatafiles& L, TFindFilesProgress* progress);
// A strict weak ordering: acquisition times compared in whole milliseconds,
// then file names without regard to case. <0, 0 or >0.
int CompareAcquisitionDateTime(const TDatafile& Item1, const TDatafile& Item2);
// The entries of the main window's method filter for the list: "[All
// methods]", the two signal names in brackets when exactly two distinct ones
// stand alone in data files, then each acquisition method once.
QStringList MethodFilterItems(const TDatafiles& List);

} // namespace tallyra::app
