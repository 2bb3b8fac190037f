// Stream bytes extracted by our reader against those an independent reader
// (xlrd's compound-document reader; olefile for version 4) extracted when the
// fixtures were made: tests/fixtures/cfb/streams.txt and samples-streams.txt,
// written by tests/fixtures/cfb/make_fixtures.sh. The oracle tests run the
// independent reader live as well.

#include "tests/Samples.h"
#include "xls/CompoundFile.h"

#include "CompoundTestUtil.h"

#include <gtest/gtest.h>

using namespace tallyra;
using namespace tallyra::test;

namespace {
const std::filesystem::path kCfbDir = TALLYRA_FIXTURE_DIR "/cfb";
}

TEST(CompoundManifest, FixturesOfIndependentWritersGiveTheSameStreams) {
  for (const char* name :
       {"libreoffice.xls", "gnumeric.xls", "sheetjs.xls", "sheetjs-small.xls", "version4.xls"}) {
    SCOPED_TRACE(name);
    const auto doc = TCompoundFile::OpenFile(kCfbDir / name);
    const auto expected = ManifestLines(kCfbDir / "streams.txt", name);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(StreamManifest(doc->Root(), name), expected);
    EXPECT_NE(doc->Root().Find(u"Workbook"), nullptr);
  }
}

TEST(CompoundManifest, ChemStationReportWorkbooksGiveTheSameBookStream) {
  const std::filesystem::path samples = TALLYRA_SAMPLES_DIR;
  const auto files = FindReportWorkbooks(samples);
  if (files.empty())
    TALLYRA_SKIP_WITHOUT_SAMPLES("no REPORT01.XLS under " << samples << " (sample data absent)");
  size_t compared = 0;
  for (const auto& file : files) {
    const std::string label = SampleLabel(file, samples);
    SCOPED_TRACE(label);
    const auto doc = TCompoundFile::OpenFile(file);
    ASSERT_NE(doc->Root().Find(u"Book"), nullptr);
    const auto expected = ManifestLines(kCfbDir / "samples-streams.txt", label);
    if (expected.empty()) {
      std::cout << "note: " << label << " is not in samples-streams.txt; only the oracle test checks it\n";
      continue;
    }
    EXPECT_EQ(StreamManifest(doc->Root(), label), expected);
    ++compared;
  }
  EXPECT_GT(compared, 0u);
}

// Every input the fuzzer was seeded with or ever found is replayed here, so
// the reader is held to it in every build, sanitizers included.
TEST(CompoundCorpus, EveryInputRaisesExceptionOrReadsAndRewrites) {
  size_t inputs = 0;
  for (const auto& e : std::filesystem::directory_iterator(kCfbDir / "corpus")) {
    SCOPED_TRACE(e.path().filename().string());
    ++inputs;
    try {
      const auto doc = TCompoundFile::Open(ReadFileBytes(e.path()));
      const auto streams = StreamManifest(doc->Root(), "x");
      EXPECT_EQ(StreamManifest(TCompoundFile::Open(doc->SaveToBytes())->Root(), "x"), streams);
    } catch (const Exception&) {
    }
  }
  EXPECT_GT(inputs, 0u);
}
