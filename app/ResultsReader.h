#pragma once
// Reading a data folder's results workbooks, REPORT01.XLS (sample fields,
// signals, compounds, peaks, peak sums) and DA01.XLS (the calibration's
// correlation coefficients), into sample fields and staged result rows.
//
// The data file asks a TResultsReader for one read and applies what comes back
// as a whole: rows join the result lists only when the read succeeded
// completely; anything less leaves the data file without results and makes the
// next read try again. TWorkbookResultsReader does the reading over the loaded
// workbooks (TResultsWorkbook); how a workbook file is opened and loaded is
// the business of its subclass (TXlsResultsReader in ResultsXls.h, which the
// main window installs).
//
// Results need REPORT01.XLS only. Real data folders often have no DA01.XLS:
// without it (or when it cannot be loaded) the results are read all the same
// and no peak gets a correlation coefficient.

#include "app/Formatting.h"
#include "app/Results.h"
#include "workbook/Exception.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace tallyra::app {

class TDatafile;

enum class TResultsFile { rfReport, rfDa }; // REPORT01.XLS, DA01.XLS

// One results workbook of a data folder, opened for one read. It is loaded
// only when the file's time differs from the time the caller loaded last.
//
// Sheets are of two kinds: key/value sheets ("Sheet1", "QuantParm") with a key
// in column A and its value in column B, and table sheets with field names in
// row 0 and one item per row from row 1 to the value of the "NumberOfRows" key.
class TResultsWorkbook {
public:
  virtual ~TResultsWorkbook() = default;
  // False when the file could not be opened or its workbook not loaded.
  virtual bool Success() const = 0;
  // The file's last-write time as a local DOS date-time; 0 when it could not be opened.
  virtual int32_t FileTime() const = 0;
  virtual QString FileName() const = 0;
  // True when a workbook was loaded (the file's time differed).
  virtual bool Loaded() const = 0;
  // Makes the first sheet of that name (without regard to case) the active
  // one; false, and the active sheet unchanged, when there is none.
  virtual bool ActivateSheet(const QString& name) = 0;
  // A cell of the active sheet. Col is an int (column index) or a QString (a
  // field name in row 0); Row an int (row index) or a QString (a key in
  // column 0). The value: a double (number), QString (text), bool, an int (-1
  // for a field name REPORT01.XLS does not have), an empty QString for a cell
  // that is not there, and an invalid QVariant for an error cell.
  virtual QVariant GetCell(const QVariant& Col, const QVariant& Row) = 0;
  // Why a file that is there could not be loaded (ProblemText: in the
  // analyst's words, then with its full name); empty when it loaded, had not
  // changed or is not there at all (a folder that was never quantitated).
  virtual QString Problem() const { return {}; }
};

enum class TResultsStatus {
  rsRead,      // REPORT01.XLS was loaded and every sheet was read
  rsUnchanged, // REPORT01.XLS has not changed since it was loaded: keep what is there
  rsFailed     // REPORT01.XLS is missing or unreadable, or a sheet could not be read
};

// What one read of the results workbooks gave.
struct TResultsRead {
  TResultsStatus Status = TResultsStatus::rsFailed;
  // rsRead only:
  QString ReportFile;     // full names of the workbooks as loaded
  QString DaFile;         // empty when DA01.XLS was not loaded
  int32_t ReportTime = 0; // DOS time of REPORT01.XLS
  QString SampleName;
  QString SampleInfo;
  QString sAcqTime;
  QString AcqInstName;
  QString AcqMethod;
  QString Units;
  QString RespType; // "Area" or "Height"
  TResultRows Rows; // the data file's rows, linked among themselves
  // Why a workbook that is there gave no results (a file that cannot be read
  // or loaded, a sheet that does not read as expected); empty otherwise.
  QString ReportProblem;
  QString DaProblem;
};

class TResultsReader {
public:
  virtual ~TResultsReader() = default;
  // Reads the results workbooks of the data file's folder. REPORT01.XLS is
  // loaded when its time differs from the data file's XlsReportTime, and
  // always when forceRead. Never throws for a bad data folder: whatever goes
  // wrong is rsFailed, and rsRead carries everything or nothing is kept.
  virtual TResultsRead ReadResults(TDatafile& Datafile, bool forceRead) = 0;
  // True when ReadResults may run on several threads at once, each for its
  // own data file.
  virtual bool ReadsConcurrently() const { return false; }
};

// Reads nothing: every data folder looks as if it had no readable workbooks.
class TNullResultsReader : public TResultsReader {
public:
  TResultsRead ReadResults(TDatafile&, bool) override { return {}; }
  bool ReadsConcurrently() const override { return true; }
};

// The reader over the workbooks that a subclass opens. DA01.XLS is opened
// only when REPORT01.XLS was loaded.
class TWorkbookResultsReader : public TResultsReader {
public:
  // Numbers in text cells and numbers read as text use the format's separators.
  explicit TWorkbookResultsReader(const TNumberFormat& Format) : FFormat(Format) {}
  TResultsRead ReadResults(TDatafile& Datafile, bool forceRead) override;

protected:
  // The workbook File of the folder, loaded when its time differs from
  // LoadedFileTime. A failure is a workbook whose Success() is false.
  virtual std::unique_ptr<TResultsWorkbook> OpenWorkbook(TResultsFile File, const QString& FolderPath,
                                                         int32_t LoadedFileTime) = 0;
  const TNumberFormat& Format() const { return FFormat; }

private:
  TNumberFormat FFormat;
};

// Cell values as the readers need them. Each raises Exception when the value
// does not convert: an error cell, or a text that is not a number where one is
// wanted (an empty text included).
QString CellText(const QVariant& v, const TNumberFormat& format);
double CellNumber(const QVariant& v, const TNumberFormat& format);
// A number rounded to the nearest integer (halves to even).
int32_t CellInteger(const QVariant& v, const TNumberFormat& format);
// True for a non-zero number; a text may also say "True" or "False".
bool CellBoolean(const QVariant& v, const TNumberFormat& format);
// A double as text: up to 15 significant digits, the format's decimal separator.
QString FloatToText(double v, const TNumberFormat& format);

// The row readers: append one data file's rows from the active workbooks to
// Rows. Called in this order; a conversion error raises Exception.
void ReadSignals(TDatafile& Datafile, TResultsWorkbook& R, const TNumberFormat& F, TResultRows& Rows);
void ReadCompounds(TDatafile& Datafile, TResultsWorkbook& R, const TNumberFormat& F, TResultRows& Rows);
// Only when the workbook has a "peaksumcalc1" sheet.
void ReadPeaksums(TDatafile& Datafile, TResultsWorkbook& R, const TNumberFormat& F, TResultRows& Rows);
// Raised by ReadPeaks for a cell of DA01.XLS that does not convert: the read
// ends as for a sheet of REPORT01.XLS, but it is DA01.XLS that is unreadable.
class TDaCellError : public Exception {
public:
  using Exception::Exception;
};
// Links each peak to its signal and compound among Rows (the sheet's numbers
// count this data file's sheet rows from 1; anything else links nothing), and
// sets the signals' base peaks and the compounds' first peaks. D is the loaded
// DA01.XLS; without one (nullptr) every R2 stays 0. A value of D that does not
// convert raises TDaCellError.
void ReadPeaks(TDatafile& Datafile, TResultsWorkbook& R, TResultsWorkbook* D, const TNumberFormat& F,
               TResultRows& Rows);

// A reason shown in the grid's tool tip and written to the log: the first
// line says in the analyst's words what is wrong (and what to do about it),
// the second gives the technical reason, with the file's full name.
QString ProblemText(const QString& plain, const QString& technical);
// A system's error text ("Permission denied") as it reads inside a sentence.
QString InSentence(const QString& reason);

// Table sheets hold at most this many data rows (an Excel 97 sheet's rows
// less the header); a larger "NumberOfRows" is a broken sheet.
inline constexpr int32_t MaxTableRows = 65535;

} // namespace tallyra::app
