/*
 * Builds the four text exports from the data file list and the compound rows, and writes them to
 * disk. RunExport takes the extension, filter, name proposal and separator from ExportSetup and
 * shows the save dialog. It then has ExportLines pick the line builder for the kind and passes the
 * lines to WriteExportFile, which joins them with CRLF, encodes them as Windows-1252 and writes
 * them through QSaveFile. Every field goes through AddField, which flattens line breaks, blanks
 * out separators and trims. The builders that need per-file compounds group them once with
 * GroupByDatafile. The two CSV kinds format numbers with the C locale, and the other two use the
 * locale passed in.
 */
#include "app/Exports.h"

#include "app/Datafiles.h"
#include "app/Formatting.h"
#include "app/Results.h"
#include "app/ResultsReader.h"
#include "app/platform/PathUtils.h"
#include "app/platform/TextCodec.h"
#include "workbook/Exception.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <vector>

namespace tallyra::app {

namespace {

// Trims as the ANSI text routines do: every character up to the blank counts.
QString TrimControls(const QString& s) {
  // Every code unit at or below 0x20 counts as blank here, so control characters such as tab or
  // NUL are trimmed along with spaces.
  qsizetype first = 0, last = s.size();
  while (first < last && s[first].unicode() <= 0x20)
    ++first;
  while (last > first && s[last - 1].unicode() <= 0x20)
    --last;
  return s.mid(first, last - first);
}

// The compound rows of each data file, in compound-list order.
using TCompoundsByFile = QHash<const TDatafile*, std::vector<TCompound*>>;

// Keeps list order within each data file; every compound lands under its own Datafile pointer,
// including a null one.
TCompoundsByFile GroupByDatafile(const TCompounds& Compounds) {
  TCompoundsByFile out;
  for (int32_t i = 0; i < Compounds.Count(); ++i) {
    TCompound* c = Compounds.GetCompound(i);
    out[c->Datafile].push_back(c);
  }
  return out;
}

const std::vector<TCompound*>& CompoundsOf(const TCompoundsByFile& byFile, const TDatafile* d) {
  // A static empty vector lets a data file without rows return a reference that stays valid.
  static const std::vector<TCompound*> none;
  const auto it = byFile.constFind(d);
  return it == byFile.constEnd() ? none : *it;
}

// The first ISTD with that number among a data file's own compound rows, as
// FindIstdCompound finds it in the whole list.
TCompound* IstdAmong(const std::vector<TCompound*>& own, int32_t IstdNumber) {
  for (TCompound* c : own)
    if (c->IsISTD && c->Istd == IstdNumber) return c;
  return nullptr;
}

// A compound counts as found only when it has a first peak with a positive RT; a peak at RT 0 is
// not found.
bool Found(const TCompound& c) { return c.FirstPeak && c.FirstPeak->RT > 0; }

// A line of fields, each added by AddField, without a separator after the last.
QString FieldsLine(const QStringList& fields, const QString& Separator) {
  // With a tab separator, the fields a, b and c give "a\tb\tc".
  QString line;
  for (qsizetype i = 0; i < fields.size(); ++i)
    AddField(line, fields[i], i == fields.size() - 1, Separator);
  return line;
}

// The last folder name of a path ("/data/seq1/" gives "seq1").
QString LastFolderName(const QString& path) {
  // The trailing delimiter is removed first; without that, fileName would return an empty name.
  return QFileInfo(ExcludeTrailingPathDelimiter(path)).fileName();
}

// The two CSV exports go to programs that import fixed formats (a LIMS), not
// to people: their numbers always have a decimal point, and their dates the
// pattern's own "/" and ":", whatever the user's locale.
const TNumberFormat& CsvNumbers() {
  static const TNumberFormat format(QLocale::c());
  return format;
}

// A date-time pattern with its "/" and ":" taken as they stand.
QString LiteralSeparators(const QString& pattern) {
  // Quoting each separator makes the formatter print it literally: "yyyy/mm/dd" becomes
  // "yyyy'/'mm'/'dd".
  QString out = pattern;
  out.replace(QLatin1Char('/'), QStringLiteral("'/'"));
  out.replace(QLatin1Char(':'), QStringLiteral("':'"));
  return out;
}

} // namespace

// ekAreaToCSV breaks out of the switch to the final return, which also serves any value the switch
// does not list.
TExportSetup ExportSetup(TExportKind kind) {
  switch (kind) {
  case TExportKind::ekBrisano:
    return {QStringLiteral("txt"), QStringLiteral("*.txt (Text files)"), true, TabSeparator};
  case TExportKind::ekFendrake:
    return {QStringLiteral("csv"), QStringLiteral("*.csv (Comma Separated Values)"), true, CommaSeparator};
  case TExportKind::ekUlvrikeLIMS:
    return {QStringLiteral("txt"), QStringLiteral("*.txt (text files)"), false, TabSeparator};
  case TExportKind::ekAreaToCSV:
    break;
  }
  return {QStringLiteral("csv"), QStringLiteral("*.csv (comma separated files)"), false, CommaSeparator};
}

void AddField(QString& Line, const QString& Value, bool Last, const QString& Separator) {
  QString v = Value;
  // CRLF is replaced first so that it turns into one space rather than two.
  v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  v.replace(QLatin1Char('\n'), QLatin1Char(' '));
  v.replace(QLatin1Char('\r'), QLatin1Char(' '));
  // The receivers read fixed formats and split a line at every separator,
  // quotes or not: a separator inside a value would shift their columns.
  if (!Separator.isEmpty()) v.replace(Separator, QStringLiteral(" "));
  // Trimming after the replacements also drops blanks that line breaks at either end turned into.
  v = TrimControls(v);
  Line += v;
  if (!Last) Line += Separator;
}

// Walks the whole list and returns the first row of that data file that is an ISTD with that
// number, or null.
TCompound* FindIstdCompound(const TCompounds& Compounds, const TDatafile* Datafile, int32_t IstdNumber) {
  for (int32_t i = 0; i < Compounds.Count(); ++i) {
    TCompound* c = Compounds.GetCompound(i);
    if (c->Datafile == Datafile && c->IsISTD && c->Istd == IstdNumber) return c;
  }
  return nullptr;
}

QStringList BrisanoExportLines(const TCompounds& Compounds, const QLocale& locale) {
  const TNumberFormat nf(locale);
  const QString& sep = TabSeparator;
  auto num = [&](double v) { return FloatToText(v, nf); };
  const QStringList header{
      "AcqInst",      "Directory",  "File",       "Name",       "Info",      "Compound", "Amount",
      "Units",        "Response",   "RespType",   "IsMI",       "IsQDel",    "RT",       "ExpRT",
      "QValue",       "Ion",        "Index",      "IsFound",    "IsTimeRef", "IsIstd",   "IstdAmount",
      "IstdResponse", "Q1Response", "Q2Response", "Q3Response", "Q1U",       "Q2U",      "Q3U",
      "Q1P",          "Q2P",        "Q3P"};
  QStringList lines{FieldsLine(header, sep)};
  // Each standard is looked for among its data file's own rows: a walk
  // through the whole list for every compound grows with the square of it.
  const TCompoundsByFile byFile = GroupByDatafile(Compounds);

  // Index counts calibrated compounds within a run of the same data file: rows from A, A, B get 1,
  // 2, 1. Uncalibrated rows are skipped before counting.
  const TDatafile* previous = nullptr;
  int32_t index = 0;
  for (int32_t i = 0; i < Compounds.Count(); ++i) {
    const TCompound* c = Compounds.GetCompound(i);
    if (!c->Calibrated) continue;
    index = c->Datafile == previous ? index + 1 : 1;
    previous = c->Datafile;
    QString line;
    if (const TPeak* pk = c->FirstPeak) {
      const TDatafile& df = *c->Datafile;
      QString istdResponse;
      // An ISTD reports "0". A compound with Istd above zero reports its standard's first-peak
      // area, and stays empty when that standard or its peak is missing. Otherwise the field stays
      // empty.
      if (c->IsISTD) {
        istdResponse = QStringLiteral("0");
      } else if (c->Istd > 0) {
        if (const TCompound* istd = IstdAmong(CompoundsOf(byFile, &df), c->Istd); istd && istd->FirstPeak)
          istdResponse = num(istd->FirstPeak->Area);
      }
      QStringList fields{
          df.AcqInstName,
          LastFolderName(df.FilePath),
          df.FileName,
          df.SampleName,
          df.SampleInfo,
          c->Name,
          num(c->Amount),
          df.Units,
          num(pk->Area),
          df.RespType,
          pk->PeakType.contains(QLatin1Char('M'), Qt::CaseInsensitive) ? QStringLiteral("1") : QString(),
          QString(), // IsQDel
          num(pk->RT),
          num(pk->ExpRT),
          QString(), // QValue
          QString(), // Ion
          QString::number(index),
          pk->RT > 0 ? QStringLiteral("1") : QStringLiteral("0"),
          c->IsTimeRef ? QStringLiteral("1") : QString(),
          c->IsISTD ? QStringLiteral("1") : QString(),
          c->IsISTD ? num(c->Amount) : QString(),
          istdResponse,
      };
      // Padding to the header's 31 fields emits the Q columns as empty fields, so every line has
      // the header's column count.
      fields.resize(header.size()); // the Q fields stay empty
      line = FieldsLine(fields, sep);
    }
    // One line per calibrated compound is kept, so Index and line positions stay aligned.
    lines << line; // a calibrated compound that was not integrated gives an empty line
  }
  return lines;
}

QStringList FendrakeExportLines(const TDatafiles& Datafiles, const TCompounds& Compounds) {
  // There is no header row. Each line holds the sample and full path, then a name and amount pair
  // per named compound, with 0 when the compound is not found. Every field is added with Last
  // false, so each line ends with a comma.
  const TNumberFormat& nf = CsvNumbers();
  const QString& sep = CommaSeparator;
  const TCompoundsByFile byFile = GroupByDatafile(Compounds);
  QStringList lines;
  for (int32_t i = 0; i < Datafiles.Count(); ++i) {
    const TDatafile* df = Datafiles.GetFile(i);
    QString line;
    AddField(line, df->SampleName, false, sep);
    AddField(line, df->FullPath, false, sep);
    for (const TCompound* c : CompoundsOf(byFile, df)) {
      if (c->Name.isEmpty()) continue;
      AddField(line, c->Name, false, sep);
      AddField(line, Found(*c) ? FloatToText(c->Amount, nf) : QStringLiteral("0"), false, sep);
    }
    lines << line;
  }
  return lines;
}

QStringList UlvrikeLIMSExportLines(const TDatafiles& Datafiles, const TCompounds& Compounds,
                                   const QLocale& locale) {
  const TNumberFormat nf(locale);
  const QString& sep = TabSeparator;
  const TCompoundsByFile byFile = GroupByDatafile(Compounds);
  QStringList lines{FieldsLine({"Name", "Final Conc", "Compound", "Acq Time"}, sep)};
  for (int32_t i = 0; i < Datafiles.Count(); ++i) {
    const TDatafile* df = Datafiles.GetFile(i);
    // Only approved data files are exported, and of them only compounds that are named and found;
    // amounts have three decimals in the given locale.
    if (!df->Approved) continue;
    for (const TCompound* c : CompoundsOf(byFile, df)) {
      if (c->Name.isEmpty() || !Found(*c)) continue;
      lines << FieldsLine({df->SampleName, FormatFloatArg(QStringLiteral("%.03f"), c->Amount, nf), c->Name,
                           FormatDateTime(QStringLiteral("yyyy-mm-dd HH:nn:ss"), df->AcqTime, locale)},
                          sep);
    }
  }
  return lines;
}

QStringList AreaToCSVExportLines(const TDatafiles& Datafiles) {
  const TNumberFormat& nf = CsvNumbers();
  const QLocale& locale = QLocale::c(); // no names in the pattern; its separators stand as they are
  const QString acquired = LiteralSeparators(QStringLiteral("yyyy/mm/dd HH:nn:ss"));
  const QString& sep = CommaSeparator;
  QStringList lines{FieldsLine({"Filename", "Acquired", "Sample", "RT", "Area"}, sep)};
  for (int32_t i = 0; i < Datafiles.Count(); ++i) {
    const TDatafile* df = Datafiles.GetFile(i);
    // Only approved files whose first signal has a base peak get a line.
    if (!df->Approved || df->Signals.empty() || !df->Signals.front()->BasePeak) continue;
    const TPeak* base = df->Signals.front()->BasePeak;
    lines << FieldsLine({df->FileName, FormatDateTime(acquired, df->AcqTime, locale), df->SampleName,
                         FormatFloatArg(QStringLiteral("%.03f"), base->RT, nf),
                         FormatFloatArg(QStringLiteral("%.1f"), base->Area, nf)},
                        sep);
  }
  return lines;
}

QStringList ExportLines(TExportKind kind, const TDatafiles& Datafiles, const TCompounds& Compounds,
                        const QLocale& locale) {
  switch (kind) {
  case TExportKind::ekBrisano:
    return BrisanoExportLines(Compounds, locale);
  case TExportKind::ekFendrake:
    return FendrakeExportLines(Datafiles, Compounds);
  case TExportKind::ekUlvrikeLIMS:
    return UlvrikeLIMSExportLines(Datafiles, Compounds, locale);
  case TExportKind::ekAreaToCSV:
    break;
  }
  return AreaToCSVExportLines(Datafiles);
}

QByteArray ExportFileBytes(const QStringList& lines) {
  QString text;
  // Every line, the last included, ends with CRLF.
  for (const QString& l : lines) {
    text += l;
    text += QStringLiteral("\r\n");
  }
  return EncodeWindows1252(text);
}

void WriteExportFile(const QString& fileName, const QStringList& lines) {
  const QByteArray bytes = ExportFileBytes(lines);
  QSaveFile f(fileName);
  // The reason is kept before commit or cancelWriting can replace it; the message prefers a later
  // error when there is one.
  bool ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  const QString reason = f.errorString();
  // Only a complete write is committed; otherwise cancelWriting discards the temporary file, so an
  // existing target is left untouched.
  if (ok)
    ok = f.commit();
  else
    f.cancelWriting();
  if (!ok)
    throw Exception(QStringLiteral("Cannot create file \"%1\". %2")
                        .arg(fileName, f.errorString().isEmpty() ? reason : f.errorString())
                        .toStdString());
}

// A last name of "/out/old.txt", open folder "/data/seq1" and "txt" give "/out/SEQ1.TXT". With no
// delimiter in the last name, no folder is prepended.
QString ProposedExportFileName(const QString& lastFileName, const QString& openFolder, const QString& ext) {
  const QString folder = lastFileName.left(lastFileName.lastIndexOf(PathDelim) + 1);
  const QString name = openFolder + QLatin1Char('.') + ext;
  return folder + name.mid(name.lastIndexOf(PathDelim) + 1).toUpper();
}

bool RunExport(TExportKind kind, TSaveDialog& dialog, TDialogs& dialogs, const QString& openFolder,
               const TDatafiles& Datafiles, const TCompounds& Compounds, const QLocale& locale,
               QString& fieldseperator) {
  const TExportSetup setup = ExportSetup(kind);
  dialog.DefaultExt = setup.DefaultExt;
  dialog.Filter = setup.Filter;
  // The dialog's extension and filter are set even when the user then cancels.
  if (setup.ProposeName)
    dialog.FileName = ProposedExportFileName(dialog.FileName, openFolder, setup.DefaultExt);
  // A cancel returns false before the separator is set; otherwise a write error escapes as an
  // Exception.
  if (!dialogs.ExecuteSave(dialog)) return false;
  fieldseperator = setup.Separator;
  WriteExportFile(dialog.FileName, ExportLines(kind, Datafiles, Compounds, locale));
  return true;
}

} // namespace tallyra::app
