// Writes a zip archive with TXLSZipArchive for independent readers to check
// (check_zip_writer.py). The contents are made by the same rules there.
#include "xls/XLSZipArchive.h"

#include "workbook/Exception.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tallyra;

namespace {

std::vector<uint8_t> Bytes(const std::string& AText) { return {AText.begin(), AText.end()}; }

void Add(TXLSZipArchive& AZip, std::u16string_view AName, const std::vector<uint8_t>& ABytes) {
  TPointerMemoryStream stream(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  AZip.AddStream(AName, stream);
}

std::string LoremText() {
  std::string text;
  // Each line is 34 bytes (five digits, then 29 more), so the text comes to 2000 × 34 = 68,000
  // bytes.
  for (int i = 0; i < 2000; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%05d line of text for the oracle\n", i);
    text += line;
  }
  return text;
}

std::vector<uint8_t> RandomBytes(size_t ACount) {
  std::vector<uint8_t> out(ACount);
  uint32_t x = 1;
  for (auto& b : out) {
    // A linear congruential generator seeded with 1, keeping bits 16 to 23 of each state as the
    // byte, so every run yields the same 200,000 bytes and the checker can make them by the same
    // rule.
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

} // namespace

int main(int argc, char** argv) {
  // Exit status 2 means wrong usage, 1 means the archive code threw an Exception, and 0 means
  // success.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ARCHIVE\n", argv[0]);
    return 2;
  }
  try {
    TXLSZipArchive zip;
    zip.OpenWrite(std::filesystem::path(argv[1]));
    Add(zip, u"empty.txt", {});
    TXLSZipWriteStream& stream = zip.CreateStream(u"text/lorem.txt");
    const std::vector<uint8_t> lorem = Bytes(LoremText());
    // Writes the text in 1000-byte pieces, 68 of them here; the min keeps a last piece in range
    // when the length is not a multiple of 1000.
    for (size_t i = 0; i < lorem.size(); i += 1000)
      stream.WriteBuffer(lorem.data() + i, static_cast<int64_t>(std::min<size_t>(1000, lorem.size() - i)));
    zip.CloseStream(stream);
    Add(zip, u"bin/random.bin", RandomBytes(200000));
    Add(zip, u"zeros.bin", std::vector<uint8_t>(1 << 20, 0));
    Add(zip, u"Gr\u00fc\u00dfe/\u00f1.txt", Bytes("unicode name\n"));
    Add(zip, u"dir\\win.txt", Bytes("windows path\n"));
    zip.Close();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
