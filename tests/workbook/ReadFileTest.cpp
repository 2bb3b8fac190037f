// Files read where they lie: positioned reads, the whole file with one read,
// a file cut short after it was opened, and names that are no regular file.

#include "workbook/Exception.h"
#include "workbook/Stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallyra;

namespace {

class ReadFile : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() / ("tallyra-readfile-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir / "ten.bin", std::ios::binary) << "0123456789";
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::filesystem::path Dir;
};

TEST_F(ReadFile, ReadsAtAnyOffsetAndWholeAtOnce) {
  const TReadFile f(Dir / "ten.bin");
  EXPECT_EQ(f.Size(), 10);
  char buf[4] = {};
  ASSERT_TRUE(f.ReadAt(6, buf, 4));
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_FALSE(f.ReadAt(8, buf, 4)) << "the file ends first";
  const std::unique_ptr<uint8_t[]> all = f.ReadAll();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(all.get()), 10), "0123456789");

  // Its whole bytes as a stream read in place.
  TBytesStream s(f.ReadAll(), f.Size());
  EXPECT_EQ(s.InPlaceBytes().size(), 10u);
  EXPECT_EQ(s.InPlaceBytes()[3], '3');
}

TEST_F(ReadFile, AFileCutShortAfterOpeningIsAnErrorNotGarbage) {
  const TReadFile f(Dir / "ten.bin");
  std::filesystem::resize_file(Dir / "ten.bin", 4);
  char buf[8];
  EXPECT_FALSE(f.ReadAt(2, buf, 8));
  try {
    (void)f.ReadAll();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("cut short"), std::string::npos) << e.what();
  }
}

TEST_F(ReadFile, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(::mkfifo((Dir / "pipe").c_str(), 0600), 0);
  for (const char* name : {"missing.xls", "pipe", "."}) {
    SCOPED_TRACE(name);
    // A pipe would block until a writer came: it is refused at once.
    EXPECT_THROW(TReadFile(Dir / name), Exception);
  }
}

// Appending to a memory stream adds exactly the bytes written; writing past
// the end leaves a zero-filled gap.
TEST(MemoryStream, AppendsAndFillsGaps) {
  TMemoryStream s;
  for (int i = 0; i < 1000; ++i)
    s.WriteBuffer("ab", 2);
  EXPECT_EQ(s.Size(), 2000);
  EXPECT_EQ(s.Data()[1999], 'b');
  s.SetPosition(2004);
  s.WriteBuffer("z", 1);
  EXPECT_EQ(s.Size(), 2005);
  EXPECT_EQ(s.Data()[2001], 0);
  EXPECT_EQ(s.InPlaceBytes().size(), 2005u);
  std::vector<uint8_t> taken = s.TakeData();
  EXPECT_EQ(taken.size(), 2005u);
  EXPECT_EQ(s.Size(), 0);
  s.Adopt(std::move(taken));
  EXPECT_EQ(s.Size(), 2005);
  EXPECT_EQ(s.Position(), 2005) << "adopted bytes are written ones";
}

} // namespace
