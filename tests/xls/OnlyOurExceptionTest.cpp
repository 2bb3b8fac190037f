// The file layer's entry points on damaged inputs, many times over: opening
// a compound document (and reading, writing and reopening every stream) and
// opening a zip archive (and extracting every entry). Each input ends in a
// result or in our Exception; any other exception type fails the test, and
// so does ours when it holds another kind (RaiseAsException's nesting), since
// then a check is missing where the bytes were read. The workbook reader's
// own loop is XLSReaderMalformed's; the component's, DamagedFiles'.

#include "CompoundTestUtil.h"

#include "tests/FixtureDir.h"
#include "xls/CompoundFile.h"
#include "xls/XLSZipArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

using namespace tallyra;
using namespace tallyra::test;

namespace {

using test::kFixtureDir;

std::vector<std::filesystem::path> Files(const char* AFolder, const char* AExtension) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(kFixtureDir / AFolder))
    if (e.is_regular_file() && (!*AExtension || e.path().extension() == AExtension))
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Damages AIn in one to eight places: flipped bits, bytes and words set to an
// extreme (a count or a size that lies), or the end cut off.
TBytes Damaged(const TBytes& AIn, std::mt19937& ARandom) {
  TBytes b = AIn;
  const int changes = std::uniform_int_distribution<int>(1, 8)(ARandom);
  for (int k = 0; k < changes && !b.empty(); ++k) {
    const size_t at = std::uniform_int_distribution<size_t>(0, b.size() - 1)(ARandom);
    switch (std::uniform_int_distribution<int>(0, 4)(ARandom)) {
    case 0:
      b[at] ^= uint8_t(1u << std::uniform_int_distribution<int>(0, 7)(ARandom));
      break;
    case 1:
      b[at] = 0xFF;
      break;
    case 2:
      for (size_t i = at; i < std::min(b.size(), at + 4); ++i)
        b[i] = 0xFF;
      break;
    case 3:
      for (size_t i = at; i < std::min(b.size(), at + 8); ++i)
        b[i] = 0xFF;
      break;
    default:
      b.resize(at);
      break;
    }
  }
  return b;
}

// Runs AUse on AInput; an exception other than ours (or ours wrapping
// another) fails the test.
void OnlyOursLeaves(const std::function<void()>& AUse) {
  try {
    AUse();
  } catch (const Exception& e) {
    EXPECT_EQ(ForeignCause(e), "") << e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a tallyra::Exception: " << typeid(e).name() << ": " << e.what();
  }
}

TEST(OnlyOurException, LeavesTheCompoundDocumentReader) {
  std::mt19937 random(101);
  std::vector<std::filesystem::path> files = Files("cfb/corpus", "");
  for (const char* folder : {"biff", "robust", "rstring", "names"})
    for (const auto& f : Files(folder, ".xls"))
      files.push_back(f);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const TBytes bytes = ReadFileBytes(file);
    for (int i = 0; i < 80; ++i) {
      const TBytes broken = Damaged(bytes, random);
      OnlyOursLeaves([&] {
        const auto doc = TCompoundFile::Open(broken);
        ReadAllStreams(doc->Root());
        ReadAllStreams(TCompoundFile::Open(doc->SaveToBytes())->Root());
      });
    }
  }
}

TEST(OnlyOurException, LeavesTheZipReader) {
  std::mt19937 random(202);
  for (const auto& file : Files("zip", ".zip")) {
    SCOPED_TRACE(file.filename().string());
    const TBytes bytes = ReadFileBytes(file);
    for (int i = 0; i < 150; ++i) {
      const TBytes broken = Damaged(bytes, random);
      OnlyOursLeaves([&] {
        TXLSZipArchive zip;
        TPointerMemoryStream stream(broken.data(), static_cast<int64_t>(broken.size()));
        zip.OpenRead(stream);
        for (int32_t k = 0; k < zip.Count(); ++k)
          OnlyOursLeaves([&] {
            TMemoryStream out;
            zip.Items(k).SaveToStream(out);
          });
      });
    }
  }
}

} // namespace
