/*
 * Reads a data folder's sample description into a TDatafile. ReadSampleHeader runs once per data
 * file and calls the SAMPLE.MAC, SAMPLE.XML and signal-file readers in that order, so a readable
 * SAMPLE.XML replaces the SampleInfo that SAMPLE.MAC gave. The signal-file reader takes the first
 * readable header that matches the mask and picks its string layout by the version text. It then
 * turns the header's acquisition text into a date-time, falling back to the file's own time stamp.
 * The text helpers (trimming, word extraction, ASCII-only case changes) serve these parsers and
 * keep every character position wherever a tag search needs it.
 */
#include "app/SampleHeader.h"

#include "app/Datafiles.h"
#include "app/platform/DosTime.h"
#include "app/platform/PathUtils.h"
#include "app/platform/TextCodec.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

namespace tallyra::app {

namespace {

// Three letters per month, so a month's position divided by three, plus one, is its number: "MAR"
// stands at 6, which gives 3.
const QLatin1String Months("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC");
const QLatin1String SampleInfoTag("RPTSAMPLEINFO \"");

// Case changes of ASCII letters only: they keep every position, so a tag found
// in the changed text stands at the same place in the original.
QString AsciiUpper(QString s) {
  for (QChar& c : s)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return s;
}

QString AsciiLower(QString s) {
  for (QChar& c : s)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return s;
}

// Every line, the last one too, ends in CR LF; an empty list gives an empty text.
QString JoinLines(const QStringList& lines) {
  QString out;
  for (const QString& l : lines)
    out += l + QStringLiteral("\r\n");
  return out;
}

// Replaces pairs until none is left, so a run of any length becomes one blank and ExtractWord can
// take a single blank as the word boundary.
QString CollapseBlanks(QString s) {
  while (s.contains(QLatin1String("  ")))
    s.replace(QLatin1String("  "), QLatin1String(" "));
  return s;
}

// A whole number with an optional sign; 0 for anything else (as a date part).
int32_t WordToInt(const QString& word) {
  qsizetype i = 0;
  bool negative = false;
  if (!word.isEmpty() && (word[0] == QLatin1Char('+') || word[0] == QLatin1Char('-'))) {
    negative = word[0] == QLatin1Char('-');
    i = 1;
  }
  // A lone sign or an empty word has no digits and gives 0.
  if (i >= word.size()) return 0;
  int64_t v = 0;
  for (; i < word.size(); ++i) {
    const char16_t c = word[i].unicode();
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + (c - u'0');
    // Checked after each digit in 64 bits, so a long run of digits gives 0 instead of wrapping.
    if (v > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(negative ? -v : v);
}

bool TryEncodeDateTime(int y, int mo, int d, int h, int mi, int s, TDateTime& value) {
  // QDate checks the month and day against the year; the time parts are checked here, since the
  // sum below would accept 25:70.
  if (y < 1 || y > 9999 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
  const QDate date(y, mo, d);
  if (!date.isValid()) return false;
  // Whole days from the epoch date in the code, plus the time as a fraction of a day: 12:00:00
  // adds 43200000 / 86400000 = 0.5.
  value = double(QDate(1899, 12, 30).daysTo(date)) + ((h * 3600 + mi * 60 + s) * 1000) / 86400000.0;
  return true;
}

// The time a file was made, as a DOS stamp makes it: the file systems here
// may not keep a creation time, and then the last-write time stands in.
TDateTime FileCreationTime(const QString& path) {
  const QFileInfo info(path);
  const QDateTime when = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
  TDateTime value = 0;
  // The round trip through a DOS stamp gives its two-second resolution; when the stamp does not
  // convert back, the result is 0.
  if (!FileDateToDateTime(DateTimeToDosTime(when), value)) return 0;
  return value;
}

// The first bytes of a plain file (a pipe or device would block or never end).
std::optional<QByteArray> ReadFileHead(const QString& path, qint64 bytes) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray data = f.read(bytes);
  // A read error gives nothing rather than a partial header.
  if (f.error() != QFileDevice::NoError) return std::nullopt;
  return data;
}

} // namespace

QString TrimText(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && text[b].unicode() <= u' ')
    ++b;
  while (e > b && text[e - 1].unicode() <= u' ')
    --e;
  return text.mid(b, e - b);
}

QString ExtractWord(const QString& text, int n) {
  // The appended blank ends the last word, so each word is cut at a blank: "a  b" becomes "a b "
  // and word 2 is "b".
  QString t = CollapseBlanks(TrimText(text) + QLatin1Char(' '));
  QString word;
  for (int k = 0; k < n; ++k) {
    const qsizetype p = t.indexOf(QLatin1Char(' '));
    if (p < 0) return {};
    word = t.left(p);
    t.remove(0, p + 1);
  }
  return word;
}

bool TryParseAcqTime(const QString& text, TDateTime& value) {
  QString t = TrimText(text);
  const qsizetype dot = t.indexOf(QLatin1Char('.'));
  // A dot at index 1 or 2 marks the dotted, day-first form; any other text starts month-first
  // unless its parts show otherwise.
  bool dayFirst = dot == 1 || dot == 2; // "7.3.15", "07.03.2015"
  for (const char sep : {'/', '-', '.', ',', ':'})
    t.replace(QLatin1Char(sep), QLatin1Char(' '));
  t = CollapseBlanks(t);

  // Trace for "07-MAR-15 14:05:09": the separators become blanks, a = 7, and "MAR" stands at 6 in
  // Months, so b = 3 and day-first holds; the year 15 becomes 2015, and the hours, minutes and
  // seconds are 14, 5 and 9.
  int a = WordToInt(ExtractWord(t, 1));
  // A first part above 12 can only be a day.
  if (a > 12) dayFirst = true;
  const QString w = ExtractWord(t, 2).toUpper();
  const qsizetype p = w.isEmpty() ? -1 : QString(Months).indexOf(w);
  int b;
  if (p >= 0) {
    dayFirst = true;
    b = int(p / 3) + 1;
  } else {
    b = WordToInt(w);
    // A second part above 12 can only be a day, so the order turns month-first.
    if (b > 12) dayFirst = false;
  }
  // After this, a holds the day and b the month in either order: "3/7/2015" gives month 3 and day
  // 7.
  if (!dayFirst) std::swap(a, b);
  int y = WordToInt(ExtractWord(t, 3));
  // Two-digit years 81 to 99 go to the 1900s and 0 to 80 to the 2000s; a missing year reads as 0
  // and so becomes 2000.
  if (y > 80 && y < 100) y += 1900;
  if (y < 100) y += 2000;
  int h = WordToInt(ExtractWord(t, 4));
  // "PM" anywhere in the text adds 12 to any hour below 12, so 2 becomes 14 and 12 stays 12.
  if (t.toUpper().contains(QLatin1String("PM")) && h < 12) h += 12;
  return TryEncodeDateTime(y, b, a, h, WordToInt(ExtractWord(t, 5)), WordToInt(ExtractWord(t, 6)), value);
}

TDateTime ParseAcqTime(const QString& text, const QString& signalFile) {
  TDateTime value = 0;
  if (TryParseAcqTime(text, value)) return value;
  // Without a valid text and without a signal file, the time is 0.
  return signalFile.isEmpty() ? 0 : FileCreationTime(signalFile);
}

QString ReadShortString(QByteArrayView header, qsizetype offset) {
  if (offset < 0 || offset >= header.size()) return {};
  const auto n = static_cast<unsigned char>(header[offset]);
  return TrimText(
      DecodeWindows1252(header.sliced(offset + 1).first(std::min<qsizetype>(n, header.size() - offset - 1))));
}

QString ReadShortWideString(QByteArrayView header, qsizetype offset) {
  if (offset < 0 || offset >= header.size()) return {};
  const auto n = static_cast<unsigned char>(header[offset]);
  // Each character takes two bytes, low byte first, so the count is limited to the whole pairs
  // after the length byte.
  const qsizetype chars = std::min<qsizetype>(n, (header.size() - offset - 1) / 2);
  QString out(chars, Qt::Uninitialized);
  for (qsizetype i = 0; i < chars; ++i) {
    const auto lo = static_cast<unsigned char>(header[offset + 1 + 2 * i]);
    const auto hi = static_cast<unsigned char>(header[offset + 2 + 2 * i]);
    out[i] = QChar(char16_t(lo | (hi << 8)));
  }
  return TrimText(out);
}

TSignalHeader ParseSignalHeader(QByteArrayView header) {
  TSignalHeader h;
  h.Version = ReadShortString(header, 0);
  // Any other version text, including the empty one of a header too short to hold it, selects the
  // ANSI layout.
  const bool wide = h.Version.compare(QLatin1String("130"), Qt::CaseInsensitive) == 0 ||
                    h.Version.compare(QLatin1String("179"), Qt::CaseInsensitive) == 0 ||
                    h.Version.compare(QLatin1String("181"), Qt::CaseInsensitive) == 0;
  if (wide) {
    h.SampleName = ReadShortWideString(header, 858);
    h.AcqTimeText = ReadShortWideString(header, 2391);
    h.Method = ReadShortWideString(header, 2574);
  } else {
    h.SampleName = ReadShortString(header, 24);
    h.AcqTimeText = ReadShortString(header, 178);
    h.Method = ReadShortString(header, 228);
  }
  return h;
}

QString SampleInfoFromMac(const QString& text) {
  QStringList kept;
  for (const QString& line : SplitLines(text))
    if (AsciiUpper(line).contains(SampleInfoTag)) kept << line;
  QString joined = JoinLines(kept);
  // Remove the tag wherever it stands, in any case.
  const QString upper = AsciiUpper(joined);
  QString removed;
  qsizetype from = 0;
  // Positions found in the uppercased copy cut the original, since AsciiUpper changes no lengths;
  // the text between tags keeps its case.
  for (qsizetype at = upper.indexOf(SampleInfoTag); at >= 0; at = upper.indexOf(SampleInfoTag, from)) {
    removed += joined.mid(from, at - from);
    from = at + SampleInfoTag.size();
  }
  removed += joined.mid(from);
  QStringList out;
  for (const QString& line : SplitLines(removed)) {
    // Each line ends in the closing quote.
    const QString info = line.isEmpty() ? line : TrimText(line.chopped(1));
    if (!info.isEmpty()) out << info;
  }
  return JoinLines(out);
}

QString SampleInfoFromXml(const QString& text) {
  // Joining the lines again makes every break CR LF before the search.
  const QString t = JoinLines(SplitLines(text));
  const QString lower = AsciiLower(t);
  const QLatin1String open("<description>");
  const qsizetype i = lower.indexOf(open);
  const qsizetype j = lower.indexOf(QLatin1String("</description>"));
  // Only the first opening and the first closing tag count; a closing tag that stands before the
  // opening one gives empty.
  if (i < 0 || j < 0 || j < i + open.size()) return {};
  return t.mid(i + open.size(), j - i - open.size());
}

std::optional<double> MultiplierFromXml(const QString& text, const TNumberFormat& format) {
  const QString upper = AsciiUpper(text);
  const QLatin1String open("<MULTIPLIER>");
  const qsizetype i = upper.indexOf(open);
  const qsizetype j = upper.indexOf(QLatin1String("</MULTIPLIER>"));
  if (i < 0 || j < 0 || j < i + open.size()) return std::nullopt;
  double value = 0;
  // The number is taken from the uppercased copy, at the same positions as in the text.
  if (!TryTextToFloat(TrimText(upper.mid(i + open.size(), j - i - open.size())), format, value))
    return std::nullopt;
  return value;
}

std::optional<QByteArray> ReadDataFolderFile(const QString& folder, const QString& name, qint64 maxBytes) {
  const QString path = FindNoCase(folder, name);
  if (path.isEmpty()) return std::nullopt;
  return ReadFileBytes(path, maxBytes);
}

void ReadSampleHeader(TDatafile& D) {
  // The flag is set before any file is read, so a folder whose files are missing is not searched
  // again while the flag stays set.
  if (D.ReadSampleHeaderDone) return;
  D.ReadSampleHeaderDone = true;
  ReadSampleMac(D);
  // Runs after ReadSampleMac, so SAMPLE.XML's description, when that file is readable, replaces
  // the one from SAMPLE.MAC.
  ReadSampleXml(D);
  ReadSignalHeaders(D);
}

void ReadSampleMac(TDatafile& D) {
  const auto bytes = ReadDataFolderFile(D.FullPath, QStringLiteral("SAMPLE.MAC"));
  if (!bytes) return;
  D.SampleInfo = SampleInfoFromMac(DecodeText(*bytes, DetectEncoding(*bytes)));
}

void ReadSampleXml(TDatafile& D) {
  const auto bytes = ReadDataFolderFile(D.FullPath, QStringLiteral("SAMPLE.XML"));
  if (!bytes) return;
  D.SampleInfo = SampleInfoFromXml(DecodeText(*bytes, DetectEncoding(*bytes)));
}

void ReadSignalHeaders(TDatafile& D) {
  // *.MS files are tried only when no *.CH file could be read.
  if (!ReadSignalFiles(D, QStringLiteral("*.CH"))) ReadSignalFiles(D, QStringLiteral("*.MS"));
}

bool ReadSignalFiles(TDatafile& D, const QString& mask) {
  const QStringList names = ListFolderNoCase(D.FullPath, mask, TEntryKind::Files);
  const QString folder = IncludeTrailingPathDelimiter(D.FullPath);
  for (const QString& name : names) {
    const auto header = ReadFileHead(folder + name, SignalHeaderSize);
    if (!header) continue; // locked or not a plain file: as if it were not there
    const TSignalHeader h = ParseSignalHeader(*header);
    D.SampleName = h.SampleName;
    D.sAcqTime = h.AcqTimeText;
    D.AcqMethod = h.Method;
    D.AcqTime = ParseAcqTime(D.sAcqTime, folder + name);
    // SignalFiles lists every name the mask matched, readable or not, each without its last
    // suffix.
    D.SignalFiles.clear();
    for (const QString& n : names)
      D.SignalFiles << QFileInfo(n).completeBaseName();
    return true;
  }
  return false;
}

void ReadMultiplier(TDatafile& D, const TNumberFormat& format) {
  const auto bytes = ReadDataFolderFile(D.FullPath, QStringLiteral("SAMPLE.XML"));
  if (!bytes) return;
  // Decoded as UTF-16LE here, while ReadSampleXml detects the encoding of the same file.
  if (const auto m = MultiplierFromXml(DecodeUtf16Le(*bytes), format)) D.Multiplier = *m;
}

} // namespace tallyra::app
