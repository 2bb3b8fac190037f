// libFuzzer target for the header of a signal file (*.CH, *.MS): any bytes, as
// much of them as the read takes, give the version, sample name, acquisition
// time and method in either layout without a crash or a read outside the
// bytes, and the acquisition time text parses or is refused.
#include "app/SampleHeader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace tallyra;
using namespace tallyra::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the bytes the read would take, on the heap, so that ASan sees any
  // read past them.
  const std::vector<char> bytes(data, data + std::min<size_t>(size, SignalHeaderSize));
  const QByteArrayView header(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const TSignalHeader h = ParseSignalHeader(header);
  TDateTime when = 0;
  TryParseAcqTime(h.AcqTimeText, when);
  ParseAcqTime(h.AcqTimeText);
  // The string readers at any offset the input names, before the start too.
  if (size >= 2) {
    const auto offset = static_cast<int16_t>(data[0] | (data[1] << 8));
    ReadShortString(header, offset);
    ReadShortWideString(header, offset);
  }
  return 0;
}
