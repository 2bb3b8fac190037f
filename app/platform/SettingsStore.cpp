/*
 * Keeps settings as sections of string values in maps keyed by case-folded names, and remembers
 * each section and key name as first written. The typed Read and Write helpers go through the
 * virtual Value and SetValue, parsing or formatting text. TXmlSettingsStore fills the same maps
 * from an XML file on Load and writes them all back on Flush. Values that XML text cannot carry
 * are stored as hex UTF-16.
 */
#include "app/platform/SettingsStore.h"

#include "app/platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tallyra::app {

namespace {
// Case folding makes "Path", "PATH" and "path" one key.
QString Fold(const QString& s) { return s.toCaseFolded(); }
} // namespace

QString TSettingsStore::ReadString(const QString& section, const QString& key, const QString& def) const {
  return Value(section, key).value_or(def);
}

int TSettingsStore::ReadInteger(const QString& section, const QString& key, int def) const {
  const auto v = Value(section, key);
  if (!v) return def;
  bool ok = false;
  // Spaces are trimmed: " 42 " reads as 42, while "4x" or an empty text gives def.
  const int n = v->trimmed().toInt(&ok);
  return ok ? n : def;
}

bool TSettingsStore::ReadBool(const QString& section, const QString& key, bool def) const {
  const auto v = Value(section, key);
  if (!v) return def;
  // Case-insensitive, so the "True" that WriteBool writes reads back as true; "yes" gives def.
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
  // operator[] creates a missing section. Its name keeps the spelling of the first write.
  TSection& s = FSections[Fold(section)];
  if (s.Name.isEmpty()) s.Name = section;
  const QString k = Fold(key);
  // A later write with another case changes only the value, not the stored spelling.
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
  // Ordered by folded name, not by when the sections were written.
  for (const auto& s : FSections) out << s.Name;
  return out;
}

QStringList TMemorySettingsStore::Keys(const QString& section) const {
  const auto s = FSections.constFind(Fold(section));
  // Keys come in folded-key order, spelled as first written.
  return s == FSections.constEnd() ? QStringList{} : QStringList(s->KeyNames.values());
}

namespace {
// Settings files are small; anything larger is not ours.
constexpr qint64 MaxSettingsBytes = 16 * 1024 * 1024;

// Text XML 1.0 cannot carry as it stands: control characters (a carriage
// return would come back as a line feed), U+FFFE/U+FFFF and lone surrogates.
// A file name may hold any of them, so such a value is stored as hex UTF-16.
bool NeedsEncoding(const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF) return true;
    if (QChar::isHighSurrogate(c)) {
      // A high surrogate is fine only when a low one follows; the pair is skipped together.
      if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate()) return true;
      ++i;
    } else if (QChar::isLowSurrogate(c)) {
      return true;
    }
  }
  return false;
}

const QString HexEncoding = QStringLiteral("utf16-hex");

QString EncodeHex(const QString& s) {
  QString out;
  for (QChar c : s)
    out += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
  return out;
}

// Nothing when the text is not whole groups of four hex digits.
std::optional<QString> DecodeHex(const QString& hex) {
  // "000d" decodes back to "\r"; a length that is not a multiple of four, such as "00d", is
  // rejected.
  if (hex.size() % 4 != 0) return std::nullopt;
  QString out;
  for (qsizetype i = 0; i < hex.size(); i += 4) {
    bool ok = false;
    const uint v = hex.mid(i, 4).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    out += QChar(char16_t(v));
  }
  return out;
}
} // namespace

TXmlSettingsStore::TXmlSettingsStore(const QString& fileName) : FFileName(fileName) { Load(); }

void TXmlSettingsStore::Load() {
  // Cleared first, so a reload replaces everything instead of merging.
  FSections.clear();
  QDir().mkpath(QFileInfo(FFileName).absolutePath());
  // When no bytes come back, the store stays empty.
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
        // A file whose first element is not Settings is not read further.
        if (name != QLatin1String("Settings")) break;
        inSettings = true;
      } else if (name == QLatin1String("Section")) {
        section = xml.attributes().value(QLatin1String("Name")).toString();
      } else if (name == QLatin1String("Value") && !section.isEmpty()) {
        const QString key = xml.attributes().value(QLatin1String("Name")).toString();
        const bool hex = xml.attributes().value(QLatin1String("Encoding")) == HexEncoding;
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
        const std::optional<QString> value = hex ? DecodeHex(text) : std::optional<QString>(text);
        // An empty key or bad hex is skipped. A key repeated in any case keeps the last value.
        if (!key.isEmpty() && value) SetValue(section, key, *value);
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("Section")) {
      section.clear();
    }
  }
  // Any XML error drops everything read so far, including sections before it.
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
      // The value is looked up by the same folded key as its spelling.
      const QString value = s.Values.value(k.key());
      if (NeedsEncoding(value)) {
        xml.writeAttribute(QStringLiteral("Encoding"), HexEncoding);
        xml.writeCharacters(EncodeHex(value));
      } else {
        xml.writeCharacters(value);
      }
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  // Section and key names are ours; should one ever be unwritable, keep the old file.
  if (xml.hasError()) return false;
  // The folder is created again in case it was removed after Load.
  QDir().mkpath(QFileInfo(FFileName).absolutePath());
  return WriteFileAtomic(FFileName, out);
}

QString DefaultSettingsFileName() {
  // Under the user's configuration location from QStandardPaths.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Morvane/Tallyra/Settings.xml");
}

} // namespace tallyra::app
