// libFuzzer target for the compound-document reader: any input must either
// raise Exception or read completely; what was read must write and read back
// to the same streams.
//
// scripts/fuzz.sh builds and runs it (or, by hand, with the build it makes:
//   build-fuzz/tests/compound_file_fuzz -max_total_time=300 /tmp/cfb-corpus tests/fixtures/cfb/corpus).
// Copy any crash or new interesting input worth keeping into
// tests/fixtures/cfb/corpus; compound_file_fuzz_corpus and CompoundCorpus.*
// replay that folder in ctest.

#include "xls/CompoundFile.h"

#include "../CompoundTestUtil.h"

#include <cstdlib>

using namespace tallyra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> streams;
  TBytes written;
  try {
    const auto doc = TCompoundFile::Open(TBytes(data, data + size));
    streams = test::StreamManifest(doc->Root(), "x");
    written = doc->SaveToBytes();
  } catch (const Exception&) {
    return 0;
  }
  // A document we wrote must read back, with the same streams.
  if (test::StreamManifest(TCompoundFile::Open(written)->Root(), "x") != streams) std::abort();
  return 0;
}
