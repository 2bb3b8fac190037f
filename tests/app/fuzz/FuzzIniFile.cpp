// libFuzzer target for INI files: any bytes, decoded as the INI reader decodes
// a file (byte-order mark, else Windows-1252), parsed into lines and looked up
// section by section and key by key. The text written back (and encoded again)
// must parse to the same sections and values, and an edit must read back,
// whatever the input.
#include "app/platform/IniFile.h"
#include "app/platform/TextCodec.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tallyra::app;

namespace {

// Every section's keys and values, in order.
QStringList Contents(const TIniText& ini) {
  QStringList out;
  for (const QString& section : ini.Sections()) {
    out << QStringLiteral("[") + section + QStringLiteral("]");
    for (const QString& key : ini.Keys(section)) {
      const auto value = ini.Value(section, key);
      out << key + QStringLiteral("=") + value.value_or(QStringLiteral("<none>"));
      ParseIniInteger(value.value_or(QString()));
    }
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const TTextEncoding encoding = DetectEncoding(bytes);
  TIniText ini(DecodeText(bytes, encoding));
  const QStringList contents = Contents(ini);
  // Written and read again, the lines mean the same.
  if (Contents(TIniText(ini.Text())) != contents) std::abort();
  // Encoded as the file was and decoded again, too: an edit rewrites the
  // whole file, and every other line must survive it.
  if (Contents(TIniText(DecodeText(EncodeText(ini.Text(), encoding), encoding))) != contents) std::abort();

  // An edit of the first key (or of a new one) reads back as written.
  const QStringList sections = ini.Sections();
  const QString section = sections.isEmpty() ? QStringLiteral("S") : sections.first();
  const QStringList keys = ini.Keys(section);
  const QString key = keys.isEmpty() ? QStringLiteral("K") : keys.first();
  ini.SetValue(section, key, QStringLiteral("v1"));
  if (ini.Value(section, key) != QStringLiteral("v1")) std::abort();
  ini.DeleteKey(section, key);
  ini.EraseSection(section);
  Contents(ini);
  return 0;
}
