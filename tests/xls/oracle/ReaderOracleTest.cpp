// The BIFF reader against python3-xlrd run live: every ChemStation
// REPORT01.xls under the shared samples is dumped by xlrd_dump.py and, after
// our reader filled the workbook model, from the model; the two dumps must
// agree line by line (sheet names, every cell's type and value, doubles to
// the bit).

#include "../CompoundTestUtil.h"
#include "../ReaderTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace tallyra;
using namespace tallyra::test;

namespace {

const std::filesystem::path kDumpScript =
    std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff" / "xlrd_dump.py";

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// xlrd_dump.py's cells section of AFile; xlrd's warnings are dropped.
std::vector<std::string> XlrdDump(const std::filesystem::path& AFile) {
  const std::string cmd = ShellQuote(TALLYRA_PYTHON) + " " + ShellQuote(kDumpScript.string()) + " " +
                          ShellQuote(AFile.string()) + " 2>/dev/null";
  std::vector<std::string> lines;
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << cmd;
    return lines;
  }
  std::string text;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
    text.append(buf, n);
  EXPECT_EQ(::pclose(pipe), 0) << "xlrd could not read " << AFile;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(ReaderOracle, EveryChemStationReportReadsAsXlrdReadsIt) {
  const std::filesystem::path samples = TALLYRA_SAMPLES_DIR;
  const auto files = FindReportWorkbooks(samples);
  if (files.empty()) GTEST_SKIP() << "no REPORT01.xls under " << samples;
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
