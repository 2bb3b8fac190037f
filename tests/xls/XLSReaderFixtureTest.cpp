// Workbooks written by other programs, read through the BIFF reader and
// dumped in the format of tests/fixtures/biff/xlrd_dump.py, compared line by
// line with the dumps python3-xlrd made of the same files.

#include "ReaderTestUtil.h"

#include "CompoundTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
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

// The record loop alone, on a target that keeps what it is handed.
TEST_P(ReaderFixtureTest, LoopHandsOverTheCellsXlrdReads) {
  const std::filesystem::path file = kBiffDir / (GetParam() + ".xls");
  TDumpTarget target;
  TXLSReader reader(target);
  reader.LoadFromStream(nullptr, Utf8ToUtf16(file.string()));
  ExpectSameDump(FileLines(kBiffDir / (GetParam() + ".xlrd.txt")), target.Dump());
}

// The whole read into the workbook model, dumped from the model. The model
// holds finite numbers only: an infinity (SheetJS writes DBL_MAX as one) is
// the #NUM! error there, where xlrd shows the number.
TEST_P(ReaderFixtureTest, ModelHoldsTheCellsXlrdReads) {
  TModelBook book;
  book.ReadFile(Utf8ToUtf16((kBiffDir / (GetParam() + ".xls")).string()));
  std::vector<std::string> want = FileLines(kBiffDir / (GetParam() + ".xlrd.txt"));
  for (std::string& line : want)
    for (const char* inf : {"\tnumber\tinf", "\tnumber\t-inf", "\tnumber\tnan"})
      if (line.ends_with(inf)) line = line.substr(0, line.size() - std::strlen(inf)) + "\terror\t#NUM!";
  ExpectSameDump(want, book.Dump());
}

INSTANTIATE_TEST_SUITE_P(Biff, ReaderFixtureTest, testing::ValuesIn(FixtureNames()), [](const auto& info) {
  std::string n = info.param;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

} // namespace
