#include "app/platform/SettingsStore.h"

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

} // namespace tallyra::app
