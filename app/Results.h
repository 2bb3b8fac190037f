#pragma once
// The results of all data files: signal, compound, peak and peak-sum rows,
// each standing for one row of a table sheet of its data file's REPORT01.XLS,
// and the four application-wide lists that hold them.
//
// Rows link to each other (a peak to its signal and compound, a signal to its
// base peak, a compound to its first peak) only within their own data file, so
// removing one data file's rows never leaves another file's rows dangling. A
// data file's rows reach the lists in one step (TResults::Commit), after its
// old rows have gone, so the rows of one data file always stand together.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tallyra::app {

class TDatafile;
class TPeak;

class TSignal {
public:
  explicit TSignal(TDatafile* ADatafile) : Datafile(ADatafile) {}
  QString Name;              // "Desc"
  int32_t NameIndex = 0;     // position of Name in the signal list's Names
  TDatafile* Datafile;       // owner data file
  double AreaSum = 0;        // "AreaSum"
  TPeak* BasePeak = nullptr; // the first peak of largest area
};

class TCompound {
public:
  explicit TCompound(TDatafile* ADatafile) : Datafile(ADatafile) {}
  QString Name;
  int32_t NameIndex = 0; // -1 for an empty name after RedoNameList
  TDatafile* Datafile;
  TPeak* FirstPeak = nullptr;
  double Amount = 0;
  double UVMatch = 0;      // "Match"
  int32_t xFirstPeak = 0;  // 1-based row of the first peak in the "Peak" sheet
  bool Calibrated = false; // "CalCompound" > 0
  bool IsISTD = false;
  int32_t Istd = 0; // number of the compound's internal standard, 0 = none
  bool IsTimeRef = false;
};

class TPeak {
public:
  explicit TPeak(TDatafile* ADatafile) : Datafile(ADatafile) {}
  TDatafile* Datafile;
  TCompound* Compound = nullptr;
  TSignal* Signal = nullptr;
  double RT = 0;
  double ExpRT = 0;
  double Area = 0;
  double Width = 0;
  double R2 = 0; // correlation coefficient of the calibration, from DA01.XLS
  QString PeakType;
};

class TPeaksum {
public:
  explicit TPeaksum(TDatafile* ADatafile) : Datafile(ADatafile) {}
  QString Name; // "segName"
  int32_t NameIndex = 0;
  TDatafile* Datafile;
  double Amount = 0; // "PPM"
  double Area = 0;
};

// The rows of one data file as one read of its workbooks gave them, linked
// among themselves, before they join the lists.
struct TResultRows {
  std::vector<std::unique_ptr<TSignal>> Signals;
  std::vector<std::unique_ptr<TCompound>> Compounds;
  std::vector<std::unique_ptr<TPeak>> Peaks;
  std::vector<std::unique_ptr<TPeaksum>> Peaksums;
  // The "Signal" sheet row of each signal: rows with an empty "Desc" give no
  // signal, so a peak's signal number is looked up here, not by position.
  std::vector<int32_t> SignalSheetRows;
};

// A list of rows. It frees its rows only when a data file's rows are deleted
// and when the list itself goes (by then every data file has removed its own).
template <typename TRow> class TResultList {
public:
  TResultList() = default;
  TResultList(const TResultList&) = delete;
  TResultList& operator=(const TResultList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TRow* Get(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  // Appends the row; its index.
  int32_t Add(std::unique_ptr<TRow> Row) {
    FItems.push_back(std::move(Row));
    ++FChanges;
    return Count() - 1;
  }
  // Removes and frees the data file's rows. The search starts where the last
  // one ended, so deleting data files in list order finds each at once.
  void DeleteByDatafile(const TDatafile* D);
  // Removes and frees the rows of all these data files in one pass.
  void DeleteByDatafiles(const QSet<const TDatafile*>& Files);

protected:
  std::vector<std::unique_ptr<TRow>> FItems;
  // Counts every change of the rows (and of their name indexes): what was
  // worked out from the rows is good while the count is the same.
  uint64_t FChanges = 0;

private:
  int32_t FDeleteHint = 0;
};

// A list whose rows have names, with the distinct names the grid turns into
// columns and the look-up of a data file's row by name index.
template <typename TRow> class TNamedResultList : public TResultList<TRow> {
public:
  // Every distinct name in order of first appearance, compared without regard
  // to case; the spelling kept is the one seen first.
  QStringList Names;
  // Rebuilds Names and every row's NameIndex. With SkipEmpty an empty name
  // gets -1 and no entry.
  void RedoNameList(bool SkipEmpty);
  // The data file's row with that name index; none when it has none. When
  // the data file has several such rows, the first one at or after the last
  // hit, else its first one: as a search that runs on from the last hit, round
  // the list, finds it. The grid asks for every visible cell and the exports
  // for every cell, so the row is found through an index by data file and name
  // index, not by a walk through the list.
  TRow* FindByName(const TDatafile* D, int32_t NameIndex);

private:
  struct TKey {
    const TDatafile* Datafile;
    int32_t NameIndex;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    size_t operator()(const TKey& k) const noexcept;
  };
  // Builds the index when a row or a name index has changed since it was built.
  void UpdateIndex();

  int32_t FFindHint = 0;
  // The position of the first row of each data file and name index, and for
  // each row the position of the next row with its key (-1 after the last).
  // Built on the first look-up after any change, so it never names a row that
  // has gone or moved.
  std::unordered_map<TKey, int32_t, TKeyHash> FFirstOf;
  std::vector<int32_t> FNextOf;
  uint64_t FIndexedChanges = ~uint64_t(0);
};

class TSignals : public TNamedResultList<TSignal> {
public:
  int32_t AddSignal(std::unique_ptr<TSignal> Row) { return Add(std::move(Row)); }
  TSignal* GetSignal(int32_t Index) const { return Get(Index); }
  // Also empties the data file's own signal list.
  void DeleteByDatafile(TDatafile* D);
  // Signal names are never empty: the reader skips rows without one.
  void RedoNameList() { TNamedResultList::RedoNameList(false); }
};

class TCompounds : public TNamedResultList<TCompound> {
public:
  int32_t AddCompound(std::unique_ptr<TCompound> Row) { return Add(std::move(Row)); }
  TCompound* GetCompound(int32_t Index) const { return Get(Index); }
  void RedoNameList() { TNamedResultList::RedoNameList(true); }
  TCompound* FindCompound(const TDatafile* D, int32_t NameIndex) { return FindByName(D, NameIndex); }
};

class TPeaks : public TResultList<TPeak> {
public:
  int32_t AddPeak(std::unique_ptr<TPeak> Row) { return Add(std::move(Row)); }
  TPeak* GetPeak(int32_t Index) const { return Get(Index); }
};

class TPeaksums : public TNamedResultList<TPeaksum> {
public:
  int32_t AddPeaksum(std::unique_ptr<TPeaksum> Row) { return Add(std::move(Row)); }
  TPeaksum* GetPeaksum(int32_t Index) const { return Get(Index); }
  void RedoNameList() { TNamedResultList::RedoNameList(true); }
  TPeaksum* FindPeaksum(const TDatafile* D, int32_t NameIndex) { return FindByName(D, NameIndex); }
};

// The four lists of the application. The main window owns one and frees it
// after the data files, each of which removes its own rows when freed.
class TResults {
public:
  TSignals Signals;
  TCompounds Compounds;
  TPeaks Peaks;
  TPeaksums Peaksums;

  // Replaces the data file's rows by the staged ones, appended at the ends of
  // the lists; the data file's own signal list becomes the new signals. Rows
  // enter the lists this way only.
  void Commit(TDatafile& D, TResultRows&& Rows);
  // Removes and frees the data file's rows from the four lists.
  void DeleteByDatafile(TDatafile& D);
  // The same for many data files at once, in one pass over each list: one
  // search per data file would cost a pass each when the list's order no
  // longer follows the rows' (after a sort).
  void DeleteByDatafiles(const std::vector<TDatafile*>& Files);
  // Rebuilds the name lists of signals, compounds and peak sums.
  void RedoNameLists();

private:
  // The data files that have rows here: looking for the rows of one that has
  // none would visit every row of every list, for each of a thousand files.
  QSet<const TDatafile*> FWithRows;
};

} // namespace tallyra::app
