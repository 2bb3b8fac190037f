#pragma once
// The text exports of the results for particular receivers, each in a fixed
// layout: the Brisano text export (one TAB-separated line per calibrated
// compound), the Fendrake CSV export (one line per data file with its compound
// amounts), the Ulvrike LIMS text export (one line per found compound of an
// approved data file) and the area CSV export (one line per approved data file
// with its base peak). They read the data-file list and the compound rows as
// they stand and change nothing.
//
// Files are plain text in the ANSI code page (Windows-1252), every line, the
// last included, ending in CR LF, and are written whole or not at all.

#include "app/platform/Dialogs.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tallyra::app {

class TCompound;
class TCompounds;
class TDatafile;
class TDatafiles;

inline const QString TabSeparator = QStringLiteral("\t");
inline const QString CommaSeparator = QStringLiteral(",");

enum class TExportKind { ekBrisano, ekFendrake, ekUlvrikeLIMS, ekAreaToCSV };

// How the export save dialog is set up for one export, and its field separator.
struct TExportSetup {
  QString DefaultExt;
  QString Filter; // set as it stands, without a separate file mask
  bool ProposeName = false;
  QString Separator;
};
TExportSetup ExportSetup(TExportKind kind);

// Appends one field to Line and, unless Last, the separator after it. The
// value's line breaks (CR LF, LF, CR) and each separator in it become blanks,
// and blanks and control characters at both ends are trimmed, so every record
// stays on one line and no field text holds the separator ("1,4-Cineole" is
// written 1 4-Cineole in the CSV exports). Nothing is quoted: the receivers
// split a line at every separator.
void AddField(QString& Line, const QString& Value, bool Last, const QString& Separator);

// The internal standard IstdNumber of Datafile: its first compound row, in
// compound-list order, that is an ISTD with that number; nullptr when there
// is none. A compound quantified against that standard carries the same
// number, so rows that are no ISTD never count (ChemStation lists compounds
// by retention time, often before their standard).
TCompound* FindIstdCompound(const TCompounds& Compounds, const TDatafile* Datafile, int32_t IstdNumber);

// The lines of each export, without line ends. The two text exports write
// numbers and date-times with the locale's separators; the two CSV exports
// in fixed formats (a decimal point, the date pattern's own "/" and ":") for
// the programs that import them, whatever the locale.
// The Brisano lines follow the compound list alone.
QStringList BrisanoExportLines(const TCompounds& Compounds, const QLocale& locale);
QStringList FendrakeExportLines(const TDatafiles& Datafiles, const TCompounds& Compounds);
QStringList UlvrikeLIMSExportLines(const TDatafiles& Datafiles, const TCompounds& Compounds,
                                   const QLocale& locale);
QStringList AreaToCSVExportLines(const TDatafiles& Datafiles);
QStringList ExportLines(TExportKind kind, const TDatafiles& Datafiles, const TCompounds& Compounds,
                        const QLocale& locale);

// The file's bytes: each line ended by CR LF, in Windows-1252.
QByteArray ExportFileBytes(const QStringList& lines);

// Writes the file whole or not at all (a temporary file in the same folder,
// flushed, then renamed over the target). Raises Exception with the reason
// when it cannot.
void WriteExportFile(const QString& fileName, const QStringList& lines);

// The name proposed for an export: the folder of the last export's file,
// then the file-name part of the open folder's path with "." and the
// extension appended, in capitals (an open folder Run7 gives RUN7.TXT, a root
// only ".TXT").
QString ProposedExportFileName(const QString& lastFileName, const QString& openFolder, const QString& ext);

// One export command: sets up the dialog, asks for the file name and, on OK,
// writes the file (raising Exception when that fails). fieldseperator is set
// to the export's separator. False when the user cancelled.
bool RunExport(TExportKind kind, TSaveDialog& dialog, TDialogs& dialogs, const QString& openFolder,
               const TDatafiles& Datafiles, const TCompounds& Compounds, const QLocale& locale,
               QString& fieldseperator);

} // namespace tallyra::app
