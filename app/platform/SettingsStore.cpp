#include "app/platform/SettingsStore.h"

#include "app/platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tallyra::app {

namespace {
QString Fold(const QString& s) { return s.toCaseFolded(); }
} // namespace

QString TSettingsStore::ReadString(const QString& section, const QString& key, const QString& def) const {
  return Value(section, key).value_or(def);
}

int TSettingsStore::ReadInteger(const QString& section, const QString& key, int def) const {
  const auto v = Value(section, key);
  if (!v) return def;
  bool ok = false;
  const int n = v->trimmed().toInt(&ok);
  return ok ? n : def;
}

bool TSettingsStore::ReadBool(const QString& section, const QString& key, bool def) const {
  const auto v = Value(section, key);
  if (!v) return def;
  const QString t = v->trimmed().toLower();
  if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
  if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
  return def;
}

void TSettingsStore::WriteString(const QString& section, const QString& key, const QString& value) {
  SetValue(section, key, value);
}

void TSettingsStore::WriteInteger(const QString& section, const QString& key, int value) {
  SetValue(section, key, QString::number(value));
}

void TSettingsStore::WriteBool(const QString& section, const QString& key, bool value) {
  SetValue(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

std::optional<QString> TMemorySettingsStore::Value(const QString& section, const QString& key) const {
  const auto s = FSections.constFind(Fold(section));
  if (s == FSections.constEnd()) return std::nullopt;
  const auto v = s->Values.constFind(Fold(key));
  if (v == s->Values.constEnd()) return std::nullopt;
  return *v;
}

void TMemorySettingsStore::SetValue(const QString& section, const QString& key, const QString& value) {
  TSection& s = FSections[Fold(section)];
  if (s.Name.isEmpty()) s.Name = section;
  const QString k = Fold(key);
  if (!s.KeyNames.contains(k)) s.KeyNames.insert(k, key);
  s.Values.insert(k, value);
}

void TMemorySettingsStore::RemoveKey(const QString& section, const QString& key) {
  const auto s = FSections.find(Fold(section));
  if (s == FSections.end()) return;
  s->KeyNames.remove(Fold(key));
  s->Values.remove(Fold(key));
}

void TMemorySettingsStore::RemoveSection(const QString& section) { FSections.remove(Fold(section)); }

QStringList TMemorySettingsStore::Sections() const {
  QStringList out;
  for (const auto& s : FSections) out << s.Name;
  return out;
}

QStringList TMemorySettingsStore::Keys(const QString& section) const {
  const auto s = FSections.constFind(Fold(section));
  return s == FSections.constEnd() ? QStringList{} : QStringList(s->KeyNames.values());
}

namespace {
// Settings files are small; anything larger is not ours.
constexpr qint64 MaxSettingsBytes = 16 * 1024 * 1024;
} // namespace

TXmlSettingsStore::TXmlSettingsStore(const QString& fileName) : FFileName(fileName) { Load(); }

void TXmlSettingsStore::Load() {
  FSections.clear();
  QDir().mkpath(QFileInfo(FFileName).absolutePath());
  const auto bytes = ReadFileBytes(FFileName, MaxSettingsBytes);
  if (!bytes) return;
  QXmlStreamReader xml(*bytes);
  QString section;
  bool inSettings = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto name = xml.name();
      if (!inSettings) {
        if (name != QLatin1String("Settings")) break;
        inSettings = true;
      } else if (name == QLatin1String("Section")) {
        section = xml.attributes().value(QLatin1String("Name")).toString();
      } else if (name == QLatin1String("Value") && !section.isEmpty()) {
        const QString key = xml.attributes().value(QLatin1String("Name")).toString();
        const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
        if (!key.isEmpty()) SetValue(section, key, value);
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("Section")) {
      section.clear();
    }
  }
  if (xml.hasError()) FSections.clear();
}

bool TXmlSettingsStore::Flush() {
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("Settings"));
  for (const auto& s : FSections) {
    xml.writeStartElement(QStringLiteral("Section"));
    xml.writeAttribute(QStringLiteral("Name"), s.Name);
    for (auto k = s.KeyNames.constBegin(); k != s.KeyNames.constEnd(); ++k) {
      xml.writeStartElement(QStringLiteral("Value"));
      xml.writeAttribute(QStringLiteral("Name"), k.value());
      xml.writeCharacters(s.Values.value(k.key()));
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  QDir().mkpath(QFileInfo(FFileName).absolutePath());
  return WriteFileAtomic(FFileName, out);
}

QString DefaultSettingsFileName() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Morvane/Tallyra/Settings.xml");
}

} // namespace tallyra::app
