#pragma once
// The results-workbook loaders: REPORT01.XLS (TReportXls) and DA01.XLS
// (TDaXls) of one data folder, each loaded into a workbook component for one
// read, and the results reader that makes them (TXlsResultsReader).
//
// Cells are addressed by header name (row 0) and key (column 0). Each loader
// class keeps a one-entry cache of the column and the row its last name
// look-up found, shared by all its instances and kept from sheet to sheet and
// from file to file: a table is read field by field for every row, and the
// cache makes each repeated look-up one cell comparison instead of a scan.
// The cached position is used whenever its cell holds the name, so a name
// that stands twice, or beyond a gap, may be found there where a fresh scan
// would find the first one or none.

#include "app/Formatting.h"
#include "app/ResultsReader.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tallyra {
class TXLSDocument;
class TXLSWorksheet;
} // namespace tallyra

namespace tallyra::app {

// The position of the last successful name look-up: header column and key row.
// Each thread that reads workbooks keeps its own.
struct TXlsLookupCache {
  int32_t Col = 0;
  int32_t Row = 0;
};

// What the two loaders share; they differ in the file, the cache and what a
// header name that is not found gives.
class TResultsXls : public TResultsWorkbook {
public:
  ~TResultsXls() override;
  TResultsXls(const TResultsXls&) = delete;
  TResultsXls& operator=(const TResultsXls&) = delete;

  bool Success() const override { return FSuccess; }
  int32_t FileTime() const override { return FFileTime; }
  QString FileName() const override { return FFileName; }
  bool Loaded() const override { return FXLS != nullptr; }
  bool ActivateSheet(const QString& name) override;
  QVariant GetCell(const QVariant& Col, const QVariant& Row) override;
  QString Problem() const override { return FProblem; }

  // Larger files are not taken for results workbooks (real ones stay below a
  // few megabytes); the whole file is held in memory while it loads.
  static constexpr qint64 MaxFileSize = 256 * 1024 * 1024;

protected:
  // FolderPath's file BaseName (found in any case); loaded when its time
  // differs from LoadedFileTime. Numbers compared with header names and keys
  // are written with Format's separators.
  TResultsXls(const QString& FolderPath, const QString& BaseName, int32_t LoadedFileTime,
              TXlsLookupCache& Cache, bool UnknownFieldIsMinusOne, const TNumberFormat& Format);

private:
  void LoadIfChanged(int32_t LoadedFileTime);
  // The cell's value; false when the sheet holds no cell there.
  bool CellValue(int32_t col, int32_t row, QVariant& value) const;
  bool SameName(const QVariant& value, const QString& name) const;
  // Column of a header name in row 0 / row of a key in column 0; -1 when none.
  int32_t FindColumn(const QString& name) const;
  int32_t FindRow(const QString& key) const;

  // The names of the active sheet's header row or key column as a scan from
  // the start finds them (the first of equal names, up to the first missing
  // cell), made once per sheet: a table read misses the one-entry cache at
  // every change of field, and a scan there costs a conversion per cell.
  // The one-entry cache is checked at every field of every row: the text each
  // position compares by is read from the sheet once (none for no cell or an
  // error cell), not converted again at every check.
  struct TNameIndex {
    const TXLSWorksheet* Sheet = nullptr;
    bool Built = false;
    QHash<QString, int32_t> Positions; // case-folded name -> column or row
    QHash<QString, int32_t> Asked;     // each name asked for, as given -> its answer
    std::vector<bool> Known;           // per position below MaxLookup: Texts holds its text
    std::vector<std::optional<QString>> Texts;
  };
  // The index of the active sheet (emptied when the sheet changed).
  TNameIndex& Index(TNameIndex& index) const;
  // Whether the header (or key) at pos is the name, as SameName tells it.
  bool SameNameAt(TNameIndex& index, bool headerRow, int32_t pos, const QString& name) const;
  int32_t Lookup(TNameIndex& index, bool headerRow, const QString& name) const;
  mutable TNameIndex FColumnIndex;
  mutable TNameIndex FRowIndex;

  QString FFileName;
  QString FProblem;
  bool FSuccess = true;
  int32_t FFileTime = 0;
  std::unique_ptr<TXLSDocument> FXLS;
  TXLSWorksheet* FSheet = nullptr; // the active sheet, owned by FXLS
  TXlsLookupCache& FCache;
  bool FUnknownFieldIsMinusOne;
  TNumberFormat FFormat;
};

// REPORT01.XLS: sample fields, signals, compounds, peaks and peak sums. A
// header name it does not have reads as the integer -1.
class TReportXls final : public TResultsXls {
public:
  TReportXls(const QString& FolderPath, int32_t LoadedFileTime, const TNumberFormat& Format = QLocale::c());
  static TXlsLookupCache& Cache();
};

// DA01.XLS: the calibration's correlation coefficients. A header name it does
// not have reads as an empty text.
class TDaXls final : public TResultsXls {
public:
  TDaXls(const QString& FolderPath, int32_t LoadedFileTime, const TNumberFormat& Format = QLocale::c());
  static TXlsLookupCache& Cache();
};

// Reads the results workbooks of data folders through the workbook component.
class TXlsResultsReader : public TWorkbookResultsReader {
public:
  using TWorkbookResultsReader::TWorkbookResultsReader;
  // Each read opens its own workbooks; nothing else is changed.
  bool ReadsConcurrently() const override { return true; }

protected:
  std::unique_ptr<TResultsWorkbook> OpenWorkbook(TResultsFile File, const QString& FolderPath,
                                                 int32_t LoadedFileTime) override;
};

} // namespace tallyra::app
