// The BIFF reader against python3-xlrd run live: every ChemStation
// REPORT01.xls under the shared samples is dumped by xlrd_dump.py and, after
// our reader filled the workbook model, from the model; the two dumps must
// agree line by line (sheet names, every cell's type and value, doubles to
// the bit).

#include "../CompoundTestUtil.h"
#include "../ReaderTestUtil.h"
#include "XlrdRunner.h"
#include "tests/Samples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace tallyra;
using namespace tallyra::test;

namespace {

TEST(ReaderOracle, EveryChemStationReportReadsAsXlrdReadsIt) {
  const std::filesystem::path samples = TALLYRA_SAMPLES_DIR;
  const auto files = FindReportWorkbooks(samples);
  if (files.empty()) TALLYRA_SKIP_WITHOUT_SAMPLES("no REPORT01.xls under " << samples);
  for (const auto& file : files) {
    SCOPED_TRACE(SampleLabel(file, samples));
    TModelBook book;
    book.ReadFile(Utf8ToUtf16(file.string()));
    const auto want = XlrdDump(file);
    const auto have = book.Dump();
    ASSERT_FALSE(want.empty());
    for (size_t i = 0; i < std::max(want.size(), have.size()); ++i) {
      const std::string w = i < want.size() ? want[i] : "(end)";
      const std::string h = i < have.size() ? have[i] : "(end)";
      ASSERT_EQ(w, h) << "line " << i + 1;
    }
  }
}

} // namespace
