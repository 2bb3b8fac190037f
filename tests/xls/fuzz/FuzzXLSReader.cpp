// libFuzzer target for the BIFF reader: the input is a workbook stream, put
// into a compound document as its "Workbook" stream (or "Book" when its first
// byte is odd, so the Excel 5 forms are reached too) and read whole into a
// workbook model, which is then dumped. Every
// input must end in a read or an Exception, never a crash, a hang or a leak.
// Inputs it ever found are kept in fuzz/reader_corpus, which the reader tests
// replay.
#include "../ReaderTestUtil.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tallyra;
  const TBytes stream(data, data + size);
  const TBytes file = test::CompoundOf(stream, size > 0 && (data[0] & 1) ? u"Book" : u"Workbook");
  test::TModelBook book;
  try {
    book.ReadBytes(file);
    book.Dump();
  } catch (const Exception&) {
  }
  return 0;
}
