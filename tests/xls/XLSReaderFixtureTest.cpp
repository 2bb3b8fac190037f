// Workbooks written by other programs, read through the BIFF reader and
// dumped in the format of tests/fixtures/biff/xlrd_dump.py, compared line by
// line with the dumps python3-xlrd made of the same files.

#include "ReaderTestUtil.h"

#include "CompoundTestUtil.h"
#include "tests/FixtureDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace tallyra;
using namespace tallyra::test;

namespace {

using test::kFixtureDir;

// Each workbook of the folders, as "folder/name" without ".xls".
std::vector<std::string> FixtureNames(const char* AFolder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kFixtureDir / AFolder))
    if (e.path().extension() == ".xls")
      names.push_back(std::string(AFolder) + "/" + e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What xlrd dumped of a fixture. xlrd names the one sheet of a flat Excel 2
// to 4 file "Sheet 1"; the reader names it "Sheet1", as the component has
// always named it.
std::vector<std::string> XlrdLines(const std::string& AFixture) {
  std::vector<std::string> lines;
  std::ifstream in(kFixtureDir / (AFixture + ".xlrd.txt"), std::ios::binary);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  const std::filesystem::path file = kFixtureDir / (AFixture + ".xls");
  if (!TCompoundFile::IsCompoundFile(file))
    for (std::string& line : lines)
      if (line == "sheet\t0\tvisible\t\"Sheet 1\"") line = "sheet\t0\tvisible\t\"Sheet1\"";
  return lines;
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
  TDumpTarget target;
  TXLSReader reader(target);
  reader.LoadFromStream(nullptr, Utf8ToUtf16((kFixtureDir / (GetParam() + ".xls")).string()));
  ExpectSameDump(XlrdLines(GetParam()), target.Dump());
}

// The whole read into the workbook model, dumped from the model. The model
// holds finite numbers only: an infinity (SheetJS writes DBL_MAX as one) is
// the #NUM! error there, where xlrd shows the number.
TEST_P(ReaderFixtureTest, ModelHoldsTheCellsXlrdReads) {
  TModelBook book;
  book.ReadFile(Utf8ToUtf16((kFixtureDir / (GetParam() + ".xls")).string()));
  std::vector<std::string> want = XlrdLines(GetParam());
  for (std::string& line : want)
    for (const char* inf : {"\tnumber\tinf", "\tnumber\t-inf", "\tnumber\tnan"})
      if (line.ends_with(inf)) line = line.substr(0, line.size() - std::strlen(inf)) + "\terror\t#NUM!";
  ExpectSameDump(want, book.Dump());
}

std::string CaseName(const testing::TestParamInfo<std::string>& AInfo) {
  std::string n = AInfo.param.substr(AInfo.param.find('/') + 1);
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Biff, ReaderFixtureTest, testing::ValuesIn(FixtureNames("biff")), CaseName);
// Files with the records other readers take and this one once refused: a
// chart's MARKERFORMAT, a data table's TABLE, the Excel 3 and 4 FORMULA ids,
// flat Excel 3 and 4 files, and small defects passed over with a warning.
INSTANTIATE_TEST_SUITE_P(Robust, ReaderFixtureTest, testing::ValuesIn(FixtureNames("robust")), CaseName);

} // namespace
