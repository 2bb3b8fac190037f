// Workbooks written by other programs, read through the BIFF reader and
// dumped in the format of tests/fixtures/biff/xlrd_dump.py, compared line by
// line with the dumps python3-xlrd made of the same files.

#include "ReaderTestUtil.h"

#include "CompoundTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tallyra;
using namespace tallyra::test;

namespace {

const std::filesystem::path kBiffDir = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff";

std::vector<std::string> FileLines(const std::filesystem::path& AFile) {
  std::vector<std::string> lines;
  std::ifstream in(AFile, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kBiffDir))
    if (e.path().extension() == ".xls") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The first line where two dumps part, for a readable failure.
void ExpectSameDump(const std::vector<std::string>& AWant, const std::vector<std::string>& AHave) {
  for (size_t i = 0; i < std::max(AWant.size(), AHave.size()); ++i) {
    const std::string want = i < AWant.size() ? AWant[i] : "(end)";
    const std::string have = i < AHave.size() ? AHave[i] : "(end)";
    if (want != have) {
      ADD_FAILURE() << "line " << i + 1 << "\n  xlrd: " << want << "\n  ours: " << have;
      return;
    }
  }
}

class ReaderFixtureTest : public testing::TestWithParam<std::string> {};

TEST_P(ReaderFixtureTest, CellsAsXlrdReadsThem) {
  const std::filesystem::path file = kBiffDir / (GetParam() + ".xls");
  TDumpTarget target;
  TXLSReader reader(target);
  reader.LoadFromStream(nullptr, Utf8ToUtf16(file.string()));
  ExpectSameDump(FileLines(kBiffDir / (GetParam() + ".xlrd.txt")), target.Dump());
}

INSTANTIATE_TEST_SUITE_P(Biff, ReaderFixtureTest, testing::ValuesIn(FixtureNames()), [](const auto& info) {
  std::string n = info.param;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

} // namespace
