#pragma once
// The sample description of a data folder outside its results workbooks:
// SAMPLE.MAC (the RPTSAMPLEINFO lines of the acquisition macro), SAMPLE.XML
// (description and multiplier, UTF-16) and the header of the first signal file
// (*.CH, else *.MS) with sample name, acquisition time and method, in one of
// two layouts chosen by the file's version text. Every file here is read
// without denying others access; one that cannot be opened or is not a plain
// file is skipped as if it were missing.

#include "app/Formatting.h"
#include "workbook/Types.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tallyra::app {

class TDatafile;

// Removes every character at or below the blank from both ends (control
// characters too, as the ChemStation texts are trimmed).
QString TrimText(const QString& text);

// The n-th (1-based) blank-separated word of the text; empty when there are fewer.
QString ExtractWord(const QString& text, int n);

// An acquisition date-time text in any of the forms ChemStation writes: day,
// month (number or English abbreviation), two- or four-digit year, hours,
// minutes, seconds, in day-month or month-day order, with an optional "PM".
// False when the parts form no valid date-time.
bool TryParseAcqTime(const QString& text, TDateTime& value);
// As TryParseAcqTime; a text that gives no valid date-time gives the
// creation time of signalFile (at DOS two-second resolution), or 0 without one.
TDateTime ParseAcqTime(const QString& text, const QString& signalFile = {});

// A length-prefixed string at offset: one length byte n, then n ANSI bytes
// (ReadShortString) or n UTF-16LE characters (ReadShortWideString), trimmed.
// Whatever part of it lies within the bytes is read.
QString ReadShortString(QByteArrayView header, qsizetype offset);
QString ReadShortWideString(QByteArrayView header, qsizetype offset);

struct TSignalHeader {
  QString Version;
  QString SampleName;
  QString AcqTimeText;
  QString Method;
};
// The fields of a signal file's header bytes. Versions "130", "179" and "181"
// hold UTF-16 strings at 858, 2391 and 2574; the others ANSI at 24, 178, 228.
TSignalHeader ParseSignalHeader(QByteArrayView header);
// Bytes of a signal file's header that the layouts reach.
inline constexpr qsizetype SignalHeaderSize = 2574 + 1 + 2 * 255;

// The sample information of a SAMPLE.MAC text: the text of each line after
// RPTSAMPLEINFO " up to the line's last character, trimmed, empty ones left
// out, each followed by CR LF.
QString SampleInfoFromMac(const QString& text);
// The text between <description> and </description> (tags without regard to
// case), line breaks as CR LF; empty without both tags.
QString SampleInfoFromXml(const QString& text);
// The number between <MULTIPLIER> and </MULTIPLIER> in the locale's format;
// nothing when the tags are missing or the text is no number.
std::optional<double> MultiplierFromXml(const QString& text, const TNumberFormat& format);

// A file of the data folder named name in any case, read whole when it is a
// plain file of at most maxBytes; nothing otherwise.
std::optional<QByteArray> ReadDataFolderFile(const QString& folder, const QString& name,
                                             qint64 maxBytes = 16 * 1024 * 1024);

// The routines of a data file's read. Each leaves the fields it sets as they
// were when its file cannot be read.
// SAMPLE.MAC, SAMPLE.XML and the signal header, once until the next results read.
void ReadSampleHeader(TDatafile& D);
void ReadSampleMac(TDatafile& D);
void ReadSampleXml(TDatafile& D);
// The first *.CH file's header, else the first *.MS file's.
void ReadSignalHeaders(TDatafile& D);
// False when no file matching mask can be read. Otherwise fills SampleName,
// sAcqTime, AcqMethod and AcqTime from the first readable one and lists the
// base names of every match in SignalFiles.
bool ReadSignalFiles(TDatafile& D, const QString& mask);
// The multiplier of SAMPLE.XML; unchanged when there is none.
void ReadMultiplier(TDatafile& D, const TNumberFormat& format);

} // namespace tallyra::app
