#pragma once
// Helpers of the BIFF name and sheet tests: record bytes written as commented
// hex, a workbook stream to read records from, and the bytes a writer puts
// out.

#include "workbook/Exception.h"
#include "workbook/Stream.h"
#include "xls/CompoundFile.h"
#include "xls/XLSStream.h"

#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tallyra::test {

// Hex pairs; blanks, line breaks and "//" comments to the end of a line are
// skipped, so a fixture can show one field per line.
inline TBytes Hex(std::string_view AText) {
  TBytes out;
  int nibble = -1;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '/' && i + 1 < AText.size() && AText[i + 1] == '/') {
      while (i < AText.size() && AText[i] != '\n')
        ++i;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<uint8_t>(nibble << 4 | v));
      nibble = -1;
    }
  }
  if (nibble >= 0) throw Exception("odd number of hex digits");
  return out;
}

// The text of the Exception AAction raises; "(no exception)" when none.
inline std::string MessageOf(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// A record as bytes: id, length, body.
inline TBytes Rec(uint16_t AId, const TBytes& ABody) {
  TBytes r = {uint8_t(AId), uint8_t(AId >> 8), uint8_t(ABody.size()), uint8_t(ABody.size() >> 8)};
  r.insert(r.end(), ABody.begin(), ABody.end());
  return r;
}

// A stream opened for reading over workbook-stream bytes (in a compound
// document, as a file holds them).
class TRecordSource {
  TMemoryStream FSource; // before the stream that reads it

public:
  explicit TRecordSource(const TBytes& AWorkbook) {
    TCompoundFile doc;
    doc.Root().CreateStream(u"Workbook").SetData(AWorkbook);
    const TBytes bytes = doc.SaveToBytes();
    FSource.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    FSource.SetPosition(0);
    Stream.SetSourceStream(&FSource);
    Stream.OpenStorageRead(u"");
    Stream.Seek(0, 0);
  }
  TXLSStream Stream;
};

// A stream whose written bytes are kept as they are (no compound document).
class TRecordSink {
  TMemoryStream FTarget; // before the stream that writes it

public:
  TRecordSink() {
    Stream.SetTargetStream(&FTarget);
    Stream.OpenStorageWrite(u"", TExcelVersion::xvExcel40);
  }
  const TBytes& Bytes() const { return FTarget.Data(); }
  TXLSStream Stream;
};

} // namespace tallyra::test
