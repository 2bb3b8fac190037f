#pragma once
// Results workbooks held in memory, for reading data folders without the
// workbook component: sheets of cells looked up as the results loaders look
// them up (field names in row 0 and keys in column 0, scanned from the start
// up to the first missing cell, at most 256 of each), and a results reader
// that serves them for the data folders of a tree on disk, loading a
// workbook only when its file's time differs from the time already loaded.

#include "app/Datafiles.h"
#include "app/ResultsReader.h"
#include "app/platform/DosTime.h"
#include "app/platform/PathUtils.h"

#include <QFileInfo>
#include <QLocale>
#include <QVariant>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tallyra::app::test {

struct TFakeSheet {
  QString Name;
  std::map<std::pair<int32_t, int32_t>, QVariant> Cells; // (row, column) -> value

  TFakeSheet& Set(int32_t row, int32_t col, const QVariant& v) {
    Cells[{row, col}] = v;
    return *this;
  }
};

using TFakeBook = std::vector<TFakeSheet>;

// A key/value sheet: keys in column A, values in column B, from row 0.
inline TFakeSheet KeySheet(const QString& name, const std::vector<std::pair<QString, QVariant>>& pairs) {
  TFakeSheet s{name, {}};
  for (size_t r = 0; r < pairs.size(); ++r)
    s.Set(int32_t(r), 0, pairs[r].first).Set(int32_t(r), 1, pairs[r].second);
  return s;
}

// A table sheet as ChemStation writes it: "HeaderName"/"HeaderValue" over the
// keys in columns A and B ("NumberOfRows" first, unless rows < 0 leaves it
// out), field names in row 0 from column C, data rows from row 1. An invalid
// QVariant in a row writes no cell.
inline TFakeSheet TableSheet(const QString& name, const QStringList& fields,
                             const std::vector<std::vector<QVariant>>& rows, int32_t numberOfRows = -2) {
  TFakeSheet s{name, {}};
  s.Set(0, 0, QStringLiteral("HeaderName")).Set(0, 1, QStringLiteral("HeaderValue"));
  int32_t keyRow = 1;
  if (numberOfRows != -1) {
    s.Set(keyRow, 0, QStringLiteral("NumberOfRows"))
        .Set(keyRow, 1, double(numberOfRows == -2 ? int32_t(rows.size()) : numberOfRows));
    ++keyRow;
  }
  s.Set(keyRow, 0, QStringLiteral("NumberOfCol")).Set(keyRow, 1, double(fields.size()));
  for (qsizetype c = 0; c < fields.size(); ++c)
    if (!fields[c].isEmpty()) s.Set(0, int32_t(2 + c), fields[c]);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (rows[r][c].isValid()) s.Set(int32_t(1 + r), int32_t(2 + c), rows[r][c]);
  return s;
}

// The sheet of that name (exactly), for changing a book.
inline TFakeSheet& SheetOf(TFakeBook& book, const QString& name) {
  for (auto& s : book)
    if (s.Name == name) return s;
  throw std::logic_error("no sheet " + name.toStdString());
}

// A report whose every feature a test can point at: sample fields; signal
// rows 1 FID1 A, 2 skipped (no description), 3 FID1 B, 4 FID1 C without
// peaks; compounds without a "Match" column (as in ChemStation's own sheets);
// peaks with a base-peak tie and numbers that name no row; peak sums beside a
// decoy sheet.
inline TFakeBook ExampleReportBook() {
  return {
      KeySheet("Sheet1", {{"ObjClass", 1.0},
                          {"AcqInstName", "GC-7"},
                          {"AcqMeth", "TERP.M"},
                          {"InjDateTime", "07-Mar-15, 14:05:09"},
                          {"SampleName", "Std mix"},
                          {"SampleInfo", "info"}}),
      KeySheet("QuantParm",
               {{"HeaderName", "HeaderValue"}, {"NumberOfRows", 0.0}, {"Units", "mg/l"}, {"CalcBase", 1.0}}),
      TableSheet("Signal", {"Desc", "AreaSum"},
                 {{"FID1 A", 1000.0}, {"", 5.0}, {"FID1 B", 60.0}, {"FID1 C", 0.0}}),
      TableSheet("Compound", {"Name", "FirstPeak", "Amount", "CalCompound", "IsISTD", "ISTD", "IsTimeRef"},
                 {{"Benzene", 1.0, 1.25, 1.0, false, QVariant(), 1.0},
                  {"Toluene", 3.0, 2.5, 0.0, true, 1.0, false},
                  {"", 99.0, 0.0, 0.0, false, "1", false},
                  {"Xylene", 2.0, "4", -1.0, false, 2.0, "True"}}),
      TableSheet(
          "Peak",
          {"Signal", "Compound", "CalPeak", "MeasRetTime", "ExpRetTime", "Area", "Width", "IntPeakType"},
          {{1.0, 1.0, 1.0, 1.5, 1.45, 300.0, 0.1, "BB"},
           {1.0, 1.0, 0.0, 2.0, 2.0, 500.0, 0.2, "BV"},    // larger: the base peak
           {3.0, 2.0, 2.0, 3.0, 3.0, 500.0, 0.3, "VB"},    // FID1 B's base peak
           {1.0, 0.0, -1.0, 4.0, 4.0, 500.0, 0.4, "BB"},   // equal area: not the base peak
           {2.0, 99.0, 0.0, 5.0, 5.0, 900.0, 0.5, "BB"},   // the skipped row; no compound 99
           {0.0, 4.0, 0.0, 6.0, 6.0, 9999.0, 0.6, "BB"},   // no signal 0
           {5.0, 2.0, 0.0, 7.0, 7.0, 9999.0, 0.7, "BB"}}), // no signal row 5
      TableSheet("peaksumcalc", {"segName", "PPM", "Area"}, {{"Decoy", 9.0, 9.0}}),
      TableSheet("PeakSumCalc1", {"segName", "PPM", "Area"}, {{"Terpenes", 1.5, 100.0}, {"", 0.0, 0.0}}),
  };
}

inline TFakeBook ExampleDaBook() { return {TableSheet("Peak", {"CorrCoeff"}, {{0.999}, {0.95}})}; }

class TFakeWorkbook : public TResultsWorkbook {
public:
  TFakeWorkbook(TFakeBook book, bool isReport, bool success, int32_t fileTime, QString fileName, bool loaded)
      : FBook(std::move(book)), FIsReport(isReport), FSuccess(success), FFileTime(fileTime),
        FFileName(std::move(fileName)), FLoaded(loaded) {}

  bool Success() const override { return FSuccess; }
  int32_t FileTime() const override { return FFileTime; }
  QString FileName() const override { return FFileName; }
  bool Loaded() const override { return FLoaded; }

  bool ActivateSheet(const QString& name) override {
    for (size_t i = 0; i < FBook.size(); ++i)
      if (FBook[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
        FActive = int32_t(i);
        return true;
      }
    return false;
  }

  QVariant GetCell(const QVariant& Col, const QVariant& Row) override {
    ++GetCellCalls;
    if (FActive < 0) return QString();
    int32_t col = -1, row = -1;
    if (Col.typeId() == QMetaType::QString) {
      col = Find(Col.toString(), true);
      if (col < 0 && FIsReport) return -1;
    } else {
      col = Col.toInt();
    }
    if (Row.typeId() == QMetaType::QString)
      row = Find(Row.toString(), false);
    else
      row = Row.toInt();
    if (col < 0 || row < 0) return QString();
    const auto& cells = FBook[size_t(FActive)].Cells;
    const auto it = cells.find({row, col});
    return it == cells.end() ? QVariant(QString()) : it->second;
  }

  int GetCellCalls = 0;

private:
  int32_t Find(const QString& name, bool inHeaderRow) const {
    const auto& cells = FBook[size_t(FActive)].Cells;
    for (int32_t i = 0; i < 256; ++i) {
      const auto it = cells.find(inHeaderRow ? std::pair(0, i) : std::pair(i, 0));
      if (it == cells.end()) return -1;
      if (it->second.isValid() && CellText(it->second, QLocale::c()).compare(name, Qt::CaseInsensitive) == 0)
        return i;
    }
    return -1;
  }

  TFakeBook FBook;
  bool FIsReport;
  bool FSuccess;
  int32_t FFileTime;
  QString FFileName;
  bool FLoaded;
  int32_t FActive = -1;
};

// Serves the books of Books (by data folder name) for folders on disk: a
// workbook file that is missing or not a plain file fails, one without a book
// (or with a book of no sheets) fails as an unreadable workbook would, and an
// unchanged file is not loaded.
class TFakeResultsReader : public TWorkbookResultsReader {
public:
  TFakeResultsReader() : TWorkbookResultsReader(QLocale::c()) {}

  struct TBooks {
    TFakeBook Report;
    TFakeBook Da;
  };
  std::map<QString, TBooks> Books; // by data folder name
  int Opens = 0;
  int Loads = 0;
  QStringList ReadOrder; // folder names, in the order read
  // Called with each folder name as its read begins (a test may press Cancel there).
  std::function<void(const QString&)> OnRead;

  TResultsRead ReadResults(TDatafile& Datafile, bool forceRead) override {
    ReadOrder << QFileInfo(Datafile.FullPath).fileName();
    if (OnRead) OnRead(ReadOrder.back());
    return TWorkbookResultsReader::ReadResults(Datafile, forceRead);
  }

protected:
  std::unique_ptr<TResultsWorkbook> OpenWorkbook(TResultsFile File, const QString& FolderPath,
                                                 int32_t LoadedFileTime) override {
    ++Opens;
    const bool report = File == TResultsFile::rfReport;
    const QString path =
        FindNoCase(FolderPath, report ? QStringLiteral("REPORT01.XLS") : QStringLiteral("DA01.XLS"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
      return std::make_unique<TFakeWorkbook>(TFakeBook(), report, false, 0, path, false);
    const int32_t time = FileDosTime(path);
    if (time == LoadedFileTime)
      return std::make_unique<TFakeWorkbook>(TFakeBook(), report, true, time, path, false);
    const auto it = Books.find(QFileInfo(FolderPath).fileName());
    const TFakeBook* book = it == Books.end() ? nullptr : report ? &it->second.Report : &it->second.Da;
    if (!book || book->empty())
      return std::make_unique<TFakeWorkbook>(TFakeBook(), report, false, 0, path, false);
    ++Loads;
    return std::make_unique<TFakeWorkbook>(*book, report, true, time, path, true);
  }
};

} // namespace tallyra::app::test
