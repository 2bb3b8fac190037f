// libFuzzer target for SAMPLE.XML: any bytes give the description and the
// multiplier as the data-file read takes them (the description from the
// decoded text, the multiplier from UTF-16 in a German and an English number
// format) without a crash.
#include "app/Formatting.h"
#include "app/SampleHeader.h"
#include "app/platform/TextCodec.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace tallyra::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TNumberFormat english(QLocale(QLocale::English, QLocale::UnitedStates));
  static const TNumberFormat german(QLocale(QLocale::German, QLocale::Germany));
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  SampleInfoFromXml(DecodeText(bytes, DetectEncoding(bytes)));
  const QString utf16 = DecodeUtf16Le(bytes);
  for (const TNumberFormat* format : {&english, &german})
    if (const auto multiplier = MultiplierFromXml(utf16, *format)) (void)std::isfinite(*multiplier);
  return 0;
}
