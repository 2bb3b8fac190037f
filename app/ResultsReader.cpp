/*
 * Reads one data file's results from its report workbook and, when one loads, its DA01.XLS, and
 * stages them as rows that link only to each other. The Cell* functions turn a cell's QVariant
 * into text, a number, an integer or a flag, and throw through ConversionError when they cannot.
 * ReadResults reads the header keys first, then the Signal, Compound, peak-sum and Peak sheets in
 * that order, because peaks look up the signals and compounds already staged. Any exception ends
 * the read with no rows and a problem text: a TDaCellError blames DA01.XLS, any other exception
 * blames the report.
 */
#include "app/ResultsReader.h"

#include "app/Datafiles.h"
#include "app/SampleHeader.h"
#include "workbook/Exception.h"

#include <QFileInfo>
#include <cmath>

namespace tallyra::app {

namespace {

// Always throws. An invalid variant is described as an error cell, text by at most its first 40
// characters and any other value by its type name, e.g. "Cannot convert the text "abc" into a
// number".
[[noreturn]] void ConversionError(const QVariant& v, const char* wanted) {
  const QString what = !v.isValid() ? QStringLiteral("an error cell")
                       : v.typeId() == QMetaType::QString
                           ? QStringLiteral("the text \"%1\"").arg(v.toString().left(40))
                           : QStringLiteral("a %1 cell").arg(QString::fromLatin1(v.typeName()));
  throw Exception(
      QStringLiteral("Cannot convert %1 into %2").arg(what, QString::fromLatin1(wanted)).toStdString());
}

// Only the four integer variant types count; a double that holds a whole value does not.
bool IsInteger(const QVariant& v) {
  const int t = v.typeId();
  return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong;
}

// A whole number with an optional sign, as a text cell may hold one.
bool TryTextToInt(const QString& text, int32_t& value) {
  const QString t = TrimText(text);
  // A lone sign or empty text fails at the next line.
  qsizetype i = t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')) ? 1 : 0;
  if (i >= t.size()) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    // Stops once the magnitude passes 2147483648, the magnitude of INT32_MIN, so v cannot overflow
    // and "-2147483648" still passes; "+2147483648" passes here but fails the range check below.
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (t.startsWith(QLatin1Char('-'))) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// The rows of the active table sheet.
int32_t RowCount(TResultsWorkbook& R, const TNumberFormat& F) {
  // NumberOfRows sits in row 1 of the active sheet; zero or a negative count gives the loops no
  // rows.
  const int32_t n = CellInteger(R.GetCell(1, QStringLiteral("NumberOfRows")), F);
  if (n > MaxTableRows) throw Exception("NumberOfRows is larger than a sheet");
  return n;
}

QVariant Field(TResultsWorkbook& R, const char* name, int32_t row) {
  return R.GetCell(QString::fromLatin1(name), row);
}

QString Key(TResultsWorkbook& R, const char* key, const TNumberFormat& F) {
  return CellText(R.GetCell(1, QString::fromLatin1(key)), F);
}

// Why the loaded workbook FileName (its full name) gave no results.
QString UnreadableResults(const QString& FileName, const std::exception& e) {
  return ProblemText(
      QStringLiteral("%1 does not hold readable results: quantitate the file again")
          .arg(QFileInfo(FileName).fileName()),
      QStringLiteral("The results of %1 could not be read: %2").arg(FileName, QString::fromUtf8(e.what())));
}

// The value of a DOS stamp field that no real stamp has (month 15): a load
// asked with it always happens.
constexpr int32_t ForceLoadTime = -1;

} // namespace

QString ProblemText(const QString& plain, const QString& technical) {
  return plain + QLatin1Char('\n') + technical;
}

// "Unexpected EOF" becomes "unexpected EOF"; "EOF" stays, its second letter being upper case.
QString InSentence(const QString& reason) {
  // An abbreviation ("EOF") keeps its capitals.
  if (reason.size() >= 2 && reason[0].isUpper() && reason[1].isLower())
    return reason[0].toLower() + reason.mid(1);
  return reason;
}

QString FloatToText(double v, const TNumberFormat& format) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  QString s;
  // Whole values under 1e15 print with no decimals or exponent: 3.0 gives "3", and -0.0 gives "0".
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    s = QString::number(static_cast<int64_t>(v));
  } else {
    // Fifteen significant digits; the exponent is rewritten through toInt, so "1.5e-07" becomes
    // "1.5E-7" and "1e+20" becomes "1E20".
    s = QString::number(v, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) s = s.left(e) + QLatin1Char('E') + QString::number(s.mid(e + 1).toInt());
  }
  // Replaced after formatting, so 2.5 with a comma decimal point gives "2,5".
  s.replace(QLatin1Char('.'), format.DecimalPoint);
  return s;
}

QString CellText(const QVariant& v, const TNumberFormat& format) {
  // A booleans shows as "True" or "False", and any integer type as its plain number.
  if (!v.isValid()) ConversionError(v, "text");
  switch (v.typeId()) {
  case QMetaType::QString:
    return v.toString();
  case QMetaType::Double:
  case QMetaType::Float:
    return FloatToText(v.toDouble(), format);
  case QMetaType::Bool:
    return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  default:
    if (IsInteger(v)) return QString::number(v.toLongLong());
    ConversionError(v, "text");
  }
}

double CellNumber(const QVariant& v, const TNumberFormat& format) {
  if (!v.isValid()) ConversionError(v, "a number");
  switch (v.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float:
    return v.toDouble();
  case QMetaType::Bool:
    return v.toBool() ? -1.0 : 0.0; // a true variant is all bits set
  case QMetaType::QString: {
    double d = 0;
    // Text is parsed with the format's decimal point; text that does not parse throws.
    if (!TryTextToFloat(v.toString(), format, d)) ConversionError(v, "a number");
    return d;
  }
  default:
    if (IsInteger(v)) return static_cast<double>(v.toLongLong());
    ConversionError(v, "a number");
  }
}

// Integer types are only range-checked. Text is tried first as a plain whole number. Anything else
// goes through CellNumber and is rounded, so 2.5 gives 2 and 3.5 gives 4.
int32_t CellInteger(const QVariant& v, const TNumberFormat& format) {
  if (IsInteger(v)) {
    const qlonglong i = v.toLongLong();
    if (i < INT32_MIN || i > INT32_MAX) ConversionError(v, "an integer");
    return static_cast<int32_t>(i);
  }
  if (v.typeId() == QMetaType::QString) {
    int32_t i = 0;
    if (TryTextToInt(v.toString(), i)) return i;
  }
  const double d = std::nearbyint(CellNumber(v, format)); // halves to even
  // The negated test also rejects NaN, for which both comparisons are false.
  if (!(d >= INT32_MIN && d <= INT32_MAX)) ConversionError(v, "an integer");
  return static_cast<int32_t>(d);
}

// A text cell reading "true" or "FALSE" in any case, once trimmed, decides directly. Other values
// count as numbers, true when not zero, so "1" is true and other text throws.
bool CellBoolean(const QVariant& v, const TNumberFormat& format) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (v.typeId() == QMetaType::QString) {
    const QString t = TrimText(v.toString());
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  }
  return CellNumber(v, format) != 0;
}

// A row with an empty "Desc" gives no signal. The sheet row of each kept signal is recorded so
// that peaks can still find it by its number.
void ReadSignals(TDatafile& Datafile, TResultsWorkbook& R, const TNumberFormat& F, TResultRows& Rows) {
  R.ActivateSheet(QStringLiteral("Signal"));
  const int32_t n = RowCount(R, F);
  for (int32_t r = 1; r <= n; ++r) {
    const QString name = CellText(Field(R, "Desc", r), F);
    if (name.isEmpty()) continue;
    auto s = std::make_unique<TSignal>(&Datafile);
    s->Name = name;
    s->AreaSum = CellNumber(Field(R, "AreaSum", r), F);
    Rows.Signals.push_back(std::move(s));
    Rows.SignalSheetRows.push_back(r);
  }
}

// Every row gives a compound, an empty name included, so a peak's compound number maps to a
// position in Rows.Compounds.
void ReadCompounds(TDatafile& Datafile, TResultsWorkbook& R, const TNumberFormat& F, TResultRows& Rows) {
  R.ActivateSheet(QStringLiteral("Compound"));
  const int32_t n = RowCount(R, F);
  for (int32_t r = 1; r <= n; ++r) {
    auto c = std::make_unique<TCompound>(&Datafile);
    c->Name = CellText(Field(R, "Name", r), F);
    c->xFirstPeak = CellInteger(Field(R, "FirstPeak", r), F);
    c->Amount = CellNumber(Field(R, "Amount", r), F);
    c->UVMatch = CellNumber(Field(R, "Match", r), F);
    c->Calibrated = CellNumber(Field(R, "CalCompound", r), F) > 0;
    c->IsISTD = CellBoolean(Field(R, "IsISTD", r), F);
    // Only a number cell names an internal standard; text or a missing column is none.
    const QVariant istd = Field(R, "ISTD", r);
    c->Istd = istd.typeId() == QMetaType::Double ? CellInteger(istd, F) : 0;
    c->IsTimeRef = CellBoolean(Field(R, "IsTimeRef", r), F);
    Rows.Compounds.push_back(std::move(c));
  }
}

void ReadPeaksums(TDatafile& Datafile, TResultsWorkbook& R, const TNumberFormat& F, TResultRows& Rows) {
  // The peak-sum sheet is optional: when it cannot be activated the data file has no peak sums.
  if (!R.ActivateSheet(QStringLiteral("peaksumcalc1"))) return;
  const int32_t n = RowCount(R, F);
  for (int32_t r = 1; r <= n; ++r) {
    auto p = std::make_unique<TPeaksum>(&Datafile);
    p->Name = CellText(Field(R, "segName", r), F);
    p->Amount = CellNumber(Field(R, "PPM", r), F);
    p->Area = CellNumber(Field(R, "Area", r), F);
    Rows.Peaksums.push_back(std::move(p));
  }
}

// Needs ReadSignals and ReadCompounds to have filled Rows first. D may be null, and then no peak
// gets an R2.
void ReadPeaks(TDatafile& Datafile, TResultsWorkbook& R, TResultsWorkbook* D, const TNumberFormat& F,
               TResultRows& Rows) {
  R.ActivateSheet(QStringLiteral("Peak"));
  if (D) D->ActivateSheet(QStringLiteral("Peak"));
  const int32_t n = RowCount(R, F);
  // Signal numbers count the "Signal" sheet's rows, skipped ones included.
  std::vector<TSignal*> signalOfRow;
  // Example: with sheet rows 1 and 3 kept and row 2 skipped, signalOfRow is [null, s1, null, s3],
  // so a peak with signal 2 links to nothing.
  for (size_t i = 0; i < Rows.Signals.size(); ++i) {
    const auto row = static_cast<size_t>(Rows.SignalSheetRows.at(i));
    if (signalOfRow.size() <= row) signalOfRow.resize(row + 1, nullptr);
    signalOfRow[row] = Rows.Signals[i].get();
  }
  for (int32_t r = 1; r <= n; ++r) {
    const int32_t s = CellInteger(Field(R, "Signal", r), F);
    const int32_t c = CellInteger(Field(R, "Compound", r), F);
    auto p = std::make_unique<TPeak>(&Datafile);
    const int32_t cal = CellInteger(Field(R, "CalPeak", r), F);
    // CalPeak is a row of DA01.XLS's Peak sheet. A failure there is rethrown as TDaCellError so
    // the caller blames that workbook.
    if (cal > 0 && D) {
      try {
        p->R2 = CellNumber(D->GetCell(QStringLiteral("CorrCoeff"), cal), F);
      } catch (const Exception& e) {
        throw TDaCellError(e.Text());
      }
    }
    p->RT = CellNumber(Field(R, "MeasRetTime", r), F);
    p->ExpRT = CellNumber(Field(R, "ExpRetTime", r), F);
    p->Area = CellNumber(Field(R, "Area", r), F);
    p->Width = CellNumber(Field(R, "Width", r), F);
    p->PeakType = CellText(Field(R, "IntPeakType", r), F);

    // Links stay within this data file: a number that names none of its rows
    // (0, -1 for a missing column, beyond the sheet) links nothing.
    if (s >= 1 && static_cast<size_t>(s) < signalOfRow.size() && signalOfRow[static_cast<size_t>(s)]) {
      TSignal* signal = signalOfRow[static_cast<size_t>(s)];
      p->Signal = signal;
      // The strict comparison keeps the earlier peak on a tie, giving the first peak of largest
      // area.
      if (!signal->BasePeak || p->Area > signal->BasePeak->Area) signal->BasePeak = p.get();
    }
    if (c >= 1 && static_cast<size_t>(c) <= Rows.Compounds.size()) {
      TCompound* compound = Rows.Compounds[static_cast<size_t>(c - 1)].get();
      p->Compound = compound;
      // FirstPeak is set only by the peak whose Peak-sheet row equals the compound's 1-based
      // xFirstPeak.
      if (compound->xFirstPeak == r) compound->FirstPeak = p.get();
    }
    Rows.Peaks.push_back(std::move(p));
  }
}

// forceRead passes the impossible stamp, so the workbooks load whatever stamps the data file
// holds.
TResultsRead TWorkbookResultsReader::ReadResults(TDatafile& Datafile, bool forceRead) {
  TResultsRead out;
  QString reportName, daName, daProblem;
  try {
    const auto report = OpenWorkbook(TResultsFile::rfReport, Datafile.FullPath,
                                     forceRead ? ForceLoadTime : Datafile.XlsReportTime);
    // With no report workbook the result is left at its defaults: no rows and no problem.
    if (!report) return out;
    reportName = report->FileName();
    if (!report->Success()) {
      out.ReportProblem = report->Problem();
      return out;
    }
    // The report opened well but did not load, so the data file's current rows stand.
    if (!report->Loaded()) {
      out.Status = TResultsStatus::rsUnchanged;
      return out;
    }
    // A DA01.XLS that is missing or does not load is as good as none.
    const auto da =
        OpenWorkbook(TResultsFile::rfDa, Datafile.FullPath, forceRead ? ForceLoadTime : Datafile.XlsDaTime);
    // DA01.XLS is used only when it opened, succeeded and loaded. A failed one only records its
    // problem, and the read goes on without R2 values.
    TResultsWorkbook* D = da && da->Success() && da->Loaded() ? da.get() : nullptr;
    if (D) daName = D->FileName();
    if (da && !da->Success()) daProblem = da->Problem();

    TResultsWorkbook& R = *report;
    const TNumberFormat& F = FFormat;
    R.ActivateSheet(QStringLiteral("Sheet1"));
    out.SampleName = Key(R, "SampleName", F);
    out.SampleInfo = Key(R, "SampleInfo", F);
    out.sAcqTime = Key(R, "InjDateTime", F);
    out.AcqInstName = Key(R, "AcqInstName", F);
    out.AcqMethod = Key(R, "AcqMeth", F);
    R.ActivateSheet(QStringLiteral("QuantParm"));
    out.Units = Key(R, "Units", F);
    // CalcBase 0 means area responses; any other number means height.
    out.RespType = CellNumber(R.GetCell(1, QStringLiteral("CalcBase")), F) == 0 ? QStringLiteral("Area")
                                                                                : QStringLiteral("Height");
    // The order matters: ReadPeaks links to the signals and compounds staged by the calls before
    // it.
    ReadSignals(Datafile, R, F, out.Rows);
    ReadCompounds(Datafile, R, F, out.Rows);
    ReadPeaksums(Datafile, R, F, out.Rows);
    ReadPeaks(Datafile, R, D, F, out.Rows);

    out.ReportFile = R.FileName();
    if (D) out.DaFile = D->FileName();
    out.DaProblem = daProblem;
    out.ReportTime = R.FileTime();
    out.Status = TResultsStatus::rsRead;
    return out;
  } catch (const TDaCellError& e) {
    // The report read well; its DA01.XLS is the workbook to blame.
    TResultsRead failed;
    // Only ReadPeaks throws TDaCellError, and only with D set, so daName already holds DA01.XLS's
    // name.
    failed.DaProblem = UnreadableResults(daName, e);
    return failed;
  } catch (const std::exception& e) {
    // A sheet that does not read as expected: no results from this read.
    TResultsRead failed;
    // Starting from a fresh result drops the header keys and rows read before the failure. A
    // DA01.XLS problem found earlier is kept.
    failed.ReportProblem = UnreadableResults(reportName, e);
    failed.DaProblem = daProblem;
    return failed;
  }
}

} // namespace tallyra::app
