#pragma once
// The saved settings: named sections of named string values, stored as one
// file and written whole or not at all. Section and key names are compared
// case-insensitively, as the settings file has always been read.

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tallyra::app {

class TSettingsStore {
public:
  virtual ~TSettingsStore() = default;

  virtual std::optional<QString> Value(const QString& section, const QString& key) const = 0;
  virtual void SetValue(const QString& section, const QString& key, const QString& value) = 0;
  virtual void RemoveKey(const QString& section, const QString& key) = 0;
  virtual void RemoveSection(const QString& section) = 0;
  virtual QStringList Sections() const = 0;
  virtual QStringList Keys(const QString& section) const = 0;
  // Writes pending changes to the backing file; returns false when that failed
  // (the previous file is then left as it was).
  virtual bool Flush() = 0;

  QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
  int ReadInteger(const QString& section, const QString& key, int def = 0) const;
  bool ReadBool(const QString& section, const QString& key, bool def = false) const;
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);
};

// Settings held in memory only: the test double, and the base of the file store.
class TMemorySettingsStore : public TSettingsStore {
public:
  std::optional<QString> Value(const QString& section, const QString& key) const override;
  void SetValue(const QString& section, const QString& key, const QString& value) override;
  void RemoveKey(const QString& section, const QString& key) override;
  void RemoveSection(const QString& section) override;
  QStringList Sections() const override;
  QStringList Keys(const QString& section) const override;
  bool Flush() override { return true; }

protected:
  struct TSection {
    QString Name;                       // as first written
    QMap<QString, QString> KeyNames;    // folded key -> key as first written
    QMap<QString, QString> Values;      // folded key -> value
  };
  QMap<QString, TSection> FSections;    // folded section name -> section
};

// The settings file: one XML document of sections holding named values,
//   <Settings><Section Name="fmMain.Properties"><Value Name="Path">/data</Value>...
// Loaded whole when created; Flush writes it whole or not at all. A missing,
// unreadable or malformed file loads as empty (the design values stay), and
// is replaced by the next Flush.
class TXmlSettingsStore : public TMemorySettingsStore {
public:
  explicit TXmlSettingsStore(const QString& fileName);
  const QString& FileName() const { return FFileName; }
  // Creates the file's folder with any missing parents, then loads the file.
  void Load();
  bool Flush() override;

private:
  QString FFileName;
};

// "Settings.xml" in "Morvane/Tallyra" under the user's configuration folder.
QString DefaultSettingsFileName();

} // namespace tallyra::app
