// libFuzzer target for SAMPLE.MAC: any bytes, decoded as the data-file read
// decodes them, give the sample information of the RPTSAMPLEINFO lines without
// a crash, and that information is whole lines, each ended by CR LF.
#include "app/SampleHeader.h"
#include "app/platform/TextCodec.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tallyra::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString info = SampleInfoFromMac(DecodeText(bytes, DetectEncoding(bytes)));
  if (!info.isEmpty() && !info.endsWith(QStringLiteral("\r\n"))) std::abort();
  return 0;
}
