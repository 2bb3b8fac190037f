// Our compound-document reader and writer against an independent reader run
// live: tests/fixtures/cfb/manifest.py (python3-xlrd's compound-document
// reader; olefile for version 4 files) lists each stream's size and CRC-32.

#include "tests/Samples.h"
#include "xls/CompoundFile.h"

#include "../CompoundTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <unistd.h>

using namespace tallyra;
using namespace tallyra::test;

namespace {

const std::filesystem::path kCfbDir = TALLYRA_FIXTURE_DIR "/cfb";

// Runs manifest.py on the files; fails the test when the reader fails.
std::vector<std::string> OracleManifest(const std::vector<std::filesystem::path>& files,
                                        const std::string& options = {}) {
  std::string cmd =
      ShellQuote(TALLYRA_PYTHON) + " " + ShellQuote((kCfbDir / "manifest.py").string()) + " " + options;
  for (const auto& f : files)
    cmd += " " + ShellQuote(f.string());
  cmd += " 2>&1";
  int status = 0;
  std::string text;
  std::vector<std::string> lines = CommandLines(cmd, status, &text);
  EXPECT_EQ(status, 0) << "the independent reader failed:\n" << text;
  std::sort(lines.begin(), lines.end());
  return lines;
}

} // namespace

// Outside the anonymous namespace: in a unity build the test classes derived
// from it would otherwise have a base of internal linkage, which gcc refuses.
class CompoundOracle : public ::testing::Test {
protected:
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() / ("tallyra-cfb-oracle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  std::filesystem::path FDir;
};

TEST_F(CompoundOracle, FixturesOfIndependentWritersGiveTheSameStreams) {
  std::vector<std::filesystem::path> files;
  std::vector<std::string> ours;
  for (const char* name :
       {"libreoffice.xls", "gnumeric.xls", "sheetjs.xls", "sheetjs-small.xls", "version4.xls"}) {
    files.push_back(kCfbDir / name);
    const auto lines = StreamManifest(TCompoundFile::OpenFile(files.back())->Root(), name);
    ours.insert(ours.end(), lines.begin(), lines.end());
  }
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(ours, OracleManifest(files));
}

TEST_F(CompoundOracle, EveryChemStationReportWorkbookGivesTheSameStreams) {
  const std::filesystem::path samples = TALLYRA_SAMPLES_DIR;
  const auto files = FindReportWorkbooks(samples);
  if (files.empty())
    TALLYRA_SKIP_WITHOUT_SAMPLES("no REPORT01.XLS under " << samples << " (sample data absent)");
  std::vector<std::string> ours;
  for (const auto& file : files) {
    const auto lines = StreamManifest(TCompoundFile::OpenFile(file)->Root(), SampleLabel(file, samples));
    ours.insert(ours.end(), lines.begin(), lines.end());
  }
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(ours, OracleManifest(files, "--relative-to " + ShellQuote(samples.string())));
}

// Documents we write are read by xlrd's reader, which checks that no sector is
// used twice and that each chain has exactly the length its stream's size
// needs; any warning it gives fails the test.
TEST_F(CompoundOracle, DocumentsWeWriteAreReadWithTheSameStreams) {
  std::vector<std::pair<std::string, TCompoundFile>> docs(5);
  docs[0].first = "cutoff.xls";
  for (size_t n : {4095, 4096, 4097, 0, 1, 64, 512, 8192})
    docs[0]
        .second.Root()
        .CreateStream(u"S" + Utf8ToUtf16(std::to_string(n)))
        .SetData(Pattern(n, uint32_t(n)));
  docs[1].first = "many-small.xls";
  for (int i = 0; i < 400; ++i)
    docs[1]
        .second.Root()
        .CreateStream(u"Stream " + Utf8ToUtf16(std::to_string(i)))
        .SetData(Pattern(size_t(i * 37 % 4000), uint32_t(i)));
  docs[2].first = "difat.xls";
  docs[2].second.Root().CreateStream(u"Workbook").SetData(Pattern(7400000, 5));
  docs[2].second.Root().CreateStream(u"\x05SummaryInformation").SetData(Pattern(200, 6));
  docs[3].first = "storages.xls";
  {
    TCompoundEntry& vba = docs[3].second.Root().CreateStorage(u"_VBA_PROJECT_CUR");
    vba.SetCLSID(TCLSID{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    vba.CreateStream(u"PROJECT").SetData(Pattern(500, 1));
    vba.CreateStorage(u"VBA").CreateStream(u"dir").SetData(Pattern(6000, 2));
    docs[3].second.Root().CreateStream(u"Workbook").SetData(Pattern(5000, 3));
  }
  // Kept elements: everything but the workbook stream of a LibreOffice file,
  // copied into a new document beside a new workbook stream.
  docs[4].first = "kept.xls";
  const auto source = TCompoundFile::OpenFile(kCfbDir / "libreoffice.xls");
  source->Root().CopyTo(docs[4].second.Root());
  docs[4].second.Root().CreateStream(u"Workbook").SetData(Pattern(12345, 4));

  std::vector<std::filesystem::path> files;
  std::vector<std::string> ours;
  for (auto& [name, doc] : docs) {
    files.push_back(FDir / name);
    doc.SaveToFile(files.back());
    const auto lines = StreamManifest(doc.Root(), name);
    ours.insert(ours.end(), lines.begin(), lines.end());
  }
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(ours, OracleManifest(files, "--strict"));
}
