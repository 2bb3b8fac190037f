// Broken copies of real workbooks: every one either reads or ends in a
// tallyra::Exception, never in a crash, a hang or another exception; and a
// workbook stream cut short before its last substream's EOF is always an
// Exception, never a silently smaller workbook.

#include "ReaderTestUtil.h"

#include "CompoundTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

using namespace tallyra;
using namespace tallyra::test;

namespace {

const std::filesystem::path kBiffDir = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff";

std::vector<std::filesystem::path> Fixtures() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(kBiffDir))
    if (e.path().extension() == ".xls") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The damage is drawn from a generator of our own (splitmix64) with our own
// range mapping: the standard library's distributions differ between
// implementations, and a failure must replay on every machine.
class TDamageRandom {
public:
  explicit TDamageRandom(uint64_t ASeed) : FState(ASeed) {}

  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  // Uniform in [0, ACount): values of the last, incomplete round of ACount
  // are drawn again so that no result is more likely than another.
  size_t Below(size_t ACount) {
    const uint64_t n = ACount;
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t v;
    do
      v = Next();
    while (v >= limit);
    return static_cast<size_t>(v % n);
  }
  uint8_t Bit() { return static_cast<uint8_t>(1u << Below(8)); }

private:
  uint64_t FState;
};

enum class TOutcome { Read, Raised };

// Reads a compound document into a workbook model; any exception but ours,
// or ours wrapping another kind, fails the test.
TOutcome Outcome(const TBytes& AFile) {
  TModelBook book;
  try {
    book.ReadBytes(AFile);
    book.Dump();
    return TOutcome::Read;
  } catch (const Exception& e) {
    EXPECT_EQ(ForeignCause(e), "") << e.what();
    return TOutcome::Raised;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a tallyra::Exception: " << e.what();
    return TOutcome::Raised;
  }
}

TBytes WorkbookStream(const TBytes& AFile, std::u16string& AName) {
  auto doc = TCompoundFile::Open(TBytes(AFile));
  const TCompoundEntry* e = doc->Root().Find(u"Workbook");
  if (!e) e = doc->Root().Find(u"Book");
  AName = e->Name();
  return e->Data();
}

// Where the last substream's EOF ends: the reader needs every byte before.
size_t EndOfLastSubstream(const TBytes& AStream) {
  size_t pos = 0, end = 0;
  int depth = 0;
  while (pos + 4 <= AStream.size()) {
    const uint16_t id = uint16_t(AStream[pos] | (AStream[pos + 1] << 8));
    const size_t len = size_t(AStream[pos + 2] | (AStream[pos + 3] << 8));
    if (id == 0 && len == 0 && depth == 0) break; // padding
    pos += 4 + len;
    if (IsBOFId(id)) ++depth;
    if (id == 0x000A && --depth == 0) end = pos;
  }
  return end;
}

TEST(XLSReaderMalformed, WorkbookStreamsCutShortAlwaysRaise) {
  TDamageRandom random(20240611);
  for (const auto& file : Fixtures()) {
    SCOPED_TRACE(file.filename().string());
    const TBytes bytes = ReadFileBytes(file);
    std::u16string name;
    const TBytes stream = WorkbookStream(bytes, name);
    const size_t needed = EndOfLastSubstream(stream);
    ASSERT_GT(needed, 0u);
    std::vector<size_t> cuts;
    for (size_t at = 512; at < needed; at += 512)
      cuts.push_back(at);
    for (int i = 0; i < 40; ++i)
      cuts.push_back(random.Below(needed));
    for (size_t at : cuts) {
      const TBytes cut(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(at));
      EXPECT_EQ(Outcome(CompoundOf(cut, name)), TOutcome::Raised) << "cut at " << at;
    }
    EXPECT_EQ(
        Outcome(CompoundOf(TBytes(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(needed)), name)),
        TOutcome::Read);
  }
}

TEST(XLSReaderMalformed, CompoundFilesCutShortNeverCrash) {
  TDamageRandom random(7);
  for (const auto& file : Fixtures()) {
    SCOPED_TRACE(file.filename().string());
    const TBytes bytes = ReadFileBytes(file);
    std::vector<size_t> cuts;
    for (size_t at = 0; at < bytes.size(); at += 512)
      cuts.push_back(at);
    for (int i = 0; i < 20; ++i)
      cuts.push_back(random.Below(bytes.size()));
    for (size_t at : cuts) {
      SCOPED_TRACE("cut at " + std::to_string(at));
      Outcome(TBytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(at)));
    }
  }
}

TEST(XLSReaderMalformed, FlippedBitsInHeadersAndLengthsNeverCrash) {
  TDamageRandom random(99);
  for (const auto& file : Fixtures()) {
    SCOPED_TRACE(file.filename().string());
    const TBytes bytes = ReadFileBytes(file);
    std::u16string name;
    const TBytes stream = WorkbookStream(bytes, name);
    // The record headers of the stream.
    std::vector<size_t> headers;
    for (size_t pos = 0; pos + 4 <= stream.size();) {
      headers.push_back(pos);
      pos += 4 + size_t(stream[pos + 2] | (stream[pos + 3] << 8));
    }
    for (int i = 0; i < 60; ++i) {
      TBytes broken = stream;
      const size_t at = headers[random.Below(headers.size())] + random.Below(4);
      const uint8_t bit = random.Bit();
      broken[at] ^= bit;
      SCOPED_TRACE("header byte " + std::to_string(at) + " bit mask " + std::to_string(bit));
      Outcome(CompoundOf(broken, name));
    }
    // Bits of the first bytes of record bodies: counts, lengths and offsets.
    for (int i = 0; i < 60; ++i) {
      TBytes broken = stream;
      const size_t at = headers[random.Below(headers.size())] + 4 + random.Below(12);
      const uint8_t bit = random.Bit();
      if (at >= broken.size()) continue;
      broken[at] ^= bit;
      SCOPED_TRACE("body byte " + std::to_string(at) + " bit mask " + std::to_string(bit));
      Outcome(CompoundOf(broken, name));
    }
    // And of the compound document's own header and directory.
    for (int i = 0; i < 30; ++i) {
      TBytes broken = bytes;
      const size_t at = random.Below(std::min<size_t>(bytes.size(), 1536));
      const uint8_t bit = random.Bit();
      broken[at] ^= bit;
      SCOPED_TRACE("file byte " + std::to_string(at) + " bit mask " + std::to_string(bit));
      Outcome(broken);
    }
  }
}

// Every input the fuzzer (fuzz/FuzzXLSReader.cpp) ever found, read as it
// reads them.
TEST(XLSReaderMalformed, FuzzerFindingsReadOrRaise) {
  const std::filesystem::path corpus =
      std::filesystem::path(TALLYRA_SOURCE_DIR) / "tests/xls/fuzz/reader_corpus";
  size_t count = 0;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(e.path().filename().string());
    const TBytes stream = ReadFileBytes(e.path());
    Outcome(CompoundOf(stream, !stream.empty() && (stream[0] & 1) ? u"Book" : u"Workbook"));
    ++count;
  }
  EXPECT_GT(count, 0u);
}

} // namespace
