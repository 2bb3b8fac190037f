#pragma once
// INI files as Windows reads and writes them (GetPrivateProfileString and
// friends), not as QSettings does: section and key names are compared without
// regard to case, the first section of a name and the first key in it win,
// names and values are trimmed, one pair of enclosing quotes is dropped, there
// is no escaping, lines starting with ';' are comments. A write changes the
// one line in place and keeps every other line, comment and encoding as it was.
//
// Files are text in Windows-1252, or Unicode when they begin with a byte-order
// mark. Reading never fails: an unreadable file reads as empty. Writes are
// whole-file-or-nothing.

#include <QString>
#include <QStringList>
#include <optional>

namespace tallyra::app {

enum class TTextEncoding;

// The parsed lines of one INI text, with the look-ups and in-place edits.
class TIniText {
public:
  TIniText() = default;
  explicit TIniText(const QString& text);

  std::optional<QString> Value(const QString& section, const QString& key) const;
  QStringList Sections() const;
  QStringList Keys(const QString& section) const;

  void SetValue(const QString& section, const QString& key, const QString& value);
  void DeleteKey(const QString& section, const QString& key);
  void EraseSection(const QString& section);

  // The text with the given line break after every line.
  QString Text(const QString& lineBreak = QStringLiteral("\r\n")) const;

private:
  // Index of the first line of the first section named section, -1 if none;
  // end receives the index one past its last line.
  qsizetype FindSection(const QString& section, qsizetype* end) const;
  qsizetype FindKey(qsizetype begin, qsizetype end, const QString& key) const;

  QStringList FLines;
};

// An INI file on disk, read afresh for every call as the Windows functions do.
class TIniFile {
public:
  explicit TIniFile(const QString& fileName);

  const QString& FileName() const { return FFileName; }

  QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
  // The whole trimmed value as a decimal integer with optional sign, or hex
  // after "$" or "0x"; def when it is anything else or out of range.
  int32_t ReadInteger(const QString& section, const QString& key, int32_t def = 0) const;
  // An integer, non-zero meaning true; written as "1" or "0".
  bool ReadBool(const QString& section, const QString& key, bool def = false) const;
  bool ValueExists(const QString& section, const QString& key) const;
  bool SectionExists(const QString& section) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;

  // Each write loads, edits and saves the whole file; false when saving failed.
  bool WriteString(const QString& section, const QString& key, const QString& value);
  bool WriteInteger(const QString& section, const QString& key, int32_t value);
  bool WriteBool(const QString& section, const QString& key, bool value);
  bool DeleteKey(const QString& section, const QString& key);
  bool EraseSection(const QString& section);
  // Why the last write failed, in the system's words; empty after one that worked.
  const QString& ErrorString() const { return FErrorString; }

private:
  struct TLoaded;
  TLoaded Load() const;
  bool Save(const TLoaded& loaded);

  QString FFileName;
  QString FErrorString;
};

// An INI file read once into memory.
class TMemIniFile {
public:
  explicit TMemIniFile(const QString& fileName);
  QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
  int32_t ReadInteger(const QString& section, const QString& key, int32_t def = 0) const;
  QStringList ReadSections() const { return FText.Sections(); }
  QStringList ReadSection(const QString& section) const { return FText.Keys(section); }

private:
  TIniText FText;
};

// The integer reading of TIniFile::ReadInteger.
std::optional<int32_t> ParseIniInteger(const QString& text);

} // namespace tallyra::app
