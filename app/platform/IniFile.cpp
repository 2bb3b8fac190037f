/*
 * TIniText parses and edits INI text line by line, and two file front ends use it. TIniFile
 * reloads the file for every call and writes the whole edited text back atomically; TMemIniFile
 * reads it once. Look-ups go through FindSection, which bounds a section by the next header line,
 * and FindKey, which searches only inside those bounds, both ignoring case. Loading records the
 * detected encoding and line break so a save writes them back unchanged.
 */
#include "app/platform/IniFile.h"

#include "app/platform/PathUtils.h"
#include "app/platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace tallyra::app {

namespace {

// Windows trims blanks and tabs around names and values.
QString TrimIni(const QString& s) {
  // Only trailing carriage returns are trimmed; a leading '\r' stays part of the text.
  qsizetype b = 0, e = s.size();
  while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
    ++b;
  while (e > b &&
         (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t') || s[e - 1] == QLatin1Char('\r')))
    --e;
  return s.mid(b, e - b);
}

// "[name]" (anything after the bracket ignored) -> name; nothing for other lines.
std::optional<QString> SectionName(const QString& line) {
  const QString t = TrimIni(line);
  if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
  const qsizetype close = t.indexOf(QLatin1Char(']'));
  // A header without ']' takes the rest of the line: "[ Main " gives "Main".
  return TrimIni(t.mid(1, close < 0 ? -1 : close - 1));
}

bool IsComment(const QString& line) { return TrimIni(line).startsWith(QLatin1Char(';')); }

// Key of a "key=value" line, nothing for lines without '='.
std::optional<QString> KeyName(const QString& line) {
  if (IsComment(line)) return std::nullopt;
  // A comment line containing '=' is not a key. The first '=' splits the line, so "a=b=c" has key
  // "a".
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return std::nullopt;
  return TrimIni(line.left(eq));
}

QString LineValue(const QString& line) {
  // Everything after the first '=' is the value, and matching outer quotes are removed: "a =
  // 'b=c'" gives b=c. Mismatched quotes such as "x' stay.
  QString v = TrimIni(line.mid(line.indexOf(QLatin1Char('=')) + 1));
  if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
      v.back() == v.front())
    v = v.mid(1, v.size() - 2);
  return v;
}

// Why a path that exists could not be read as a text file, in the system's
// words where it has them.
QString ReadProblem(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir()) return qt_error_string(EISDIR);
  if (!info.isFile()) return QStringLiteral("Not a plain file");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  return QStringLiteral("Too large or unreadable");
}

} // namespace

TIniText::TIniText(const QString& text) {
  FLines = text.split(QLatin1Char('\n'));
  for (QString& l : FLines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  // A text ending in a line break has no extra empty line after it.
  if (!FLines.isEmpty() && FLines.back().isEmpty()) FLines.removeLast();
}

qsizetype TIniText::FindSection(const QString& section, qsizetype* end) const {
  for (qsizetype i = 0; i < FLines.size(); ++i) {
    const auto name = SectionName(FLines[i]);
    if (!name || !SameText(*name, section)) continue;
    qsizetype j = i + 1;
    // The section ends at the next header or at the end of the text. Later sections with the same
    // name are never reached.
    while (j < FLines.size() && !SectionName(FLines[j]))
      ++j;
    if (end) *end = j;
    return i;
  }
  return -1;
}

qsizetype TIniText::FindKey(qsizetype begin, qsizetype end, const QString& key) const {
  for (qsizetype i = begin; i < end; ++i) {
    const auto k = KeyName(FLines[i]);
    if (k && SameText(*k, key)) return i;
  }
  return -1;
}

std::optional<QString> TIniText::Value(const QString& section, const QString& key) const {
  qsizetype end = 0;
  const qsizetype s = FindSection(section, &end);
  if (s < 0) return std::nullopt;
  const qsizetype k = FindKey(s + 1, end, TrimIni(key));
  if (k < 0) return std::nullopt;
  return LineValue(FLines[k]);
}

QStringList TIniText::Sections() const {
  QStringList out;
  for (const QString& l : FLines)
    if (const auto n = SectionName(l)) {
      bool seen = false;
      for (const QString& o : out)
        seen = seen || SameText(o, *n);
      if (!seen) out << *n;
    }
  return out;
}

QStringList TIniText::Keys(const QString& section) const {
  qsizetype end = 0;
  const qsizetype s = FindSection(section, &end);
  QStringList out;
  if (s < 0) return out;
  for (qsizetype i = s + 1; i < end; ++i)
    if (const auto k = KeyName(FLines[i])) out << *k;
  return out;
}

void TIniText::SetValue(const QString& section, const QString& key, const QString& value) {
  const QString line = TrimIni(key) + QLatin1Char('=') + value;
  qsizetype end = 0;
  const qsizetype s = FindSection(section, &end);
  if (s < 0) {
    // A new section is appended after one blank separator line, unless the text is empty or
    // already ends with a blank line.
    if (!FLines.isEmpty() && !TrimIni(FLines.back()).isEmpty()) FLines << QString();
    FLines << QLatin1Char('[') + section + QLatin1Char(']') << line;
    return;
  }
  const qsizetype k = FindKey(s + 1, end, TrimIni(key));
  if (k >= 0) {
    // The whole line is replaced, so the former spacing and quotes around the value are lost.
    // Comments on other lines stay.
    FLines[k] = line;
    return;
  }
  // After the last non-blank line of the section, so blank separators stay between sections.
  qsizetype at = end;
  // For lines "[A]", "x=1", "", "[B]", end is 3 and at steps back to 2, so the new key goes in
  // before the blank line.
  while (at > s + 1 && TrimIni(FLines[at - 1]).isEmpty())
    --at;
  FLines.insert(at, line);
}

void TIniText::DeleteKey(const QString& section, const QString& key) {
  qsizetype end = 0;
  const qsizetype s = FindSection(section, &end);
  if (s < 0) return;
  const qsizetype k = FindKey(s + 1, end, TrimIni(key));
  // Only the first matching key is removed; a later duplicate then becomes the one that is read.
  if (k >= 0) FLines.removeAt(k);
}

void TIniText::EraseSection(const QString& section) {
  qsizetype end = 0;
  const qsizetype s = FindSection(section, &end);
  // Removes the header and every line up to the next header, including blank lines and comments
  // within it.
  if (s >= 0) FLines.remove(s, end - s);
}

QString TIniText::Text(const QString& lineBreak) const {
  QString out;
  for (const QString& l : FLines)
    out += l + lineBreak;
  return out;
}

std::optional<int32_t> ParseIniInteger(const QString& text) {
  QString t = text.trimmed();
  bool negative = false;
  // The sign comes before any hex prefix: "-$10" is -16, and "$-10" is rejected.
  if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
    negative = t.front() == QLatin1Char('-');
    t.remove(0, 1);
  }
  int base = 10;
  if (t.startsWith(QLatin1Char('$'))) {
    base = 16;
    t.remove(0, 1);
  } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    t.remove(0, 2);
  }
  if (t.isEmpty()) return std::nullopt;
  int64_t v = 0;
  for (QChar c : t) {
    // Only ASCII digits count. Other Unicode digits, inner spaces or suffixes reject the whole
    // text.
    const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                  : base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')
                      ? c.toLower().unicode() - 'a' + 10
                      : -1;
    if (d < 0 || d >= base) return std::nullopt;
    v = v * base + d;
    // Stops before int64 can overflow on long digit strings; no value above 2^32 fits either
    // reading.
    if (v > (int64_t{1} << 32)) return std::nullopt;
  }
  if (negative) v = -v;
  // Hex may spell the bit pattern of a negative number ($FFFFFFFF = -1).
  if (base == 16 && !negative && v <= 0xFFFFFFFF) return static_cast<int32_t>(static_cast<uint32_t>(v));
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

// The file's text, plus what Save needs to write it back in the same form.
struct TIniFile::TLoaded {
  TIniText Text;
  TTextEncoding Encoding;
  QString LineBreak;
  bool Unreadable = false; // exists but could not be read: never overwrite it
};

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {}

TIniFile::TLoaded TIniFile::Load() const {
  const auto bytes = ReadFileBytes(FFileName);
  // A missing file reads as empty text in Windows-1252 with CRLF, so a write creates it. A file
  // that exists but could not be read is marked Unreadable.
  if (!bytes)
    return {TIniText(), TTextEncoding::Windows1252, QStringLiteral("\r\n"), QFileInfo::exists(FFileName)};
  const TTextEncoding enc = DetectEncoding(*bytes);
  const QString text = DecodeText(*bytes, enc);
  // LF is kept only for a text that has line feeds but no CRLF at all. Mixed, single-line and
  // empty texts are written with CRLF.
  const bool crlf = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n'));
  return {TIniText(text), enc, crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")};
}

bool TIniFile::Save(const TLoaded& loaded) {
  FErrorString.clear();
  // Writing the edited empty text would overwrite a file whose contents were never seen, so the
  // save is refused and the reason is stored.
  if (loaded.Unreadable) {
    FErrorString = ReadProblem(FFileName);
    return false;
  }
  return WriteFileAtomic(FFileName, EncodeText(loaded.Text.Text(loaded.LineBreak), loaded.Encoding),
                         &FErrorString);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  return Load().Text.Value(section, key).value_or(def);
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& key, int32_t def) const {
  const auto v = Load().Text.Value(section, key);
  if (!v) return def;
  return ParseIniInteger(*v).value_or(def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  // The default is passed on as 1 or 0. A value such as "yes" does not parse and returns def,
  // while "2" reads as true.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
  return Load().Text.Value(section, key).has_value();
}

bool TIniFile::SectionExists(const QString& section) const {
  for (const QString& s : Load().Text.Sections())
    if (SameText(s, section)) return true;
  return false;
}

QStringList TIniFile::ReadSections() const { return Load().Text.Sections(); }
QStringList TIniFile::ReadSection(const QString& section) const { return Load().Text.Keys(section); }

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  // Each write reloads the file first, so changes made by others between calls are kept.
  TLoaded l = Load();
  l.Text.SetValue(section, key, value);
  return Save(l);
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int32_t value) {
  return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::DeleteKey(const QString& section, const QString& key) {
  TLoaded l = Load();
  l.Text.DeleteKey(section, key);
  return Save(l);
}

bool TIniFile::EraseSection(const QString& section) {
  TLoaded l = Load();
  l.Text.EraseSection(section);
  return Save(l);
}

TMemIniFile::TMemIniFile(const QString& fileName) {
  // A file that cannot be read leaves the text empty, and later changes on disk are not seen.
  if (const auto bytes = ReadFileBytes(fileName))
    FText = TIniText(DecodeText(*bytes, DetectEncoding(*bytes)));
}

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  return FText.Value(section, key).value_or(def);
}

int32_t TMemIniFile::ReadInteger(const QString& section, const QString& key, int32_t def) const {
  const auto v = FText.Value(section, key);
  return v ? ParseIniInteger(*v).value_or(def) : def;
}

} // namespace tallyra::app
