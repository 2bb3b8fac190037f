// Streams read where they lie: from the caller's memory, from a document of
// its own bytes and from an open file; contiguous and fragmented chains; a
// file cut short under an open document; streams that cannot be read, carried
// by copies and left out of writes; a document written in pieces.

#include "xls/CompoundFile.h"

#include "CompoundTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tallyra;
using namespace tallyra::test;

namespace {

// Exchanges the places of the stream's k-th and m-th sectors in a version 3
// document with one FAT sector (as ours are), keeping its bytes: the chain
// then jumps back and forth through the file.
void SwapSectors(TBytes& b, std::u16string_view name, uint32_t k, uint32_t m) {
  const auto fat = [&](uint32_t s) { return 512 + size_t{s} * 4; };
  std::vector<uint32_t> chain;
  for (uint32_t s = Get32(b, DirEntry(b, name) + 0x74); s < 0xFFFFFFFA; s = Get32(b, fat(s)))
    chain.push_back(s);
  std::swap_ranges(b.begin() + 512 + chain[k] * 512, b.begin() + 512 + (chain[k] + 1) * 512,
                   b.begin() + 512 + chain[m] * 512);
  std::swap(chain[k], chain[m]);
  Put32(b, DirEntry(b, name) + 0x74, chain[0]);
  for (size_t i = 0; i < chain.size(); ++i)
    Put32(b, fat(chain[i]), i + 1 < chain.size() ? chain[i + 1] : 0xFFFFFFFE);
}

// Root: "Big" (5,000 bytes), "Huge" (300,000 bytes, past any read window),
// "Small" (200 bytes, in the mini stream); storage "Sub" with "Inner".
TBytes Document(bool fragmented) {
  TCompoundFile doc;
  doc.Root().CreateStream(u"Big").SetData(Pattern(5000, 1));
  doc.Root().CreateStream(u"Huge").SetData(Pattern(300000, 2));
  doc.Root().CreateStream(u"Small").SetData(Pattern(200, 3));
  doc.Root().CreateStorage(u"Sub").CreateStream(u"Inner").SetData(Pattern(100, 4));
  TBytes b = doc.SaveToBytes();
  if (fragmented) {
    SwapSectors(b, u"Big", 1, 7);
    SwapSectors(b, u"Huge", 0, 500);
    SwapSectors(b, u"Huge", 130, 131);
  }
  return b;
}

class TTempDir {
public:
  TTempDir()
      : FPath(std::filesystem::temp_directory_path() / ("tallyra-cfbread-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
  }
  ~TTempDir() { std::filesystem::remove_all(FPath); }
  const std::filesystem::path& Path() const { return FPath; }

private:
  std::filesystem::path FPath;
};

enum class TSource { Owned, View, File };

struct TOpened {
  TBytes Bytes; // under a view
  TTempDir Dir;
  std::unique_ptr<TCompoundFile> Doc;
};

std::unique_ptr<TOpened> OpenAs(TSource ASource, const TBytes& ABytes) {
  auto o = std::make_unique<TOpened>();
  switch (ASource) {
  case TSource::Owned:
    o->Doc = TCompoundFile::Open(ABytes);
    break;
  case TSource::View:
    o->Bytes = ABytes;
    o->Doc = TCompoundFile::OpenView(o->Bytes);
    break;
  case TSource::File:
    WriteFileBytes(o->Dir.Path() / "doc.xls", ABytes);
    o->Doc = TCompoundFile::OpenFile(o->Dir.Path() / "doc.xls");
    break;
  }
  return o;
}

// The stream read whole through OpenStream in pieces of `piece` bytes.
TBytes ReadInPieces(TStream& s, size_t piece) {
  TBytes out;
  TBytes buf(piece);
  for (;;) {
    const int64_t n = s.Read(buf.data(), static_cast<int64_t>(piece));
    out.insert(out.end(), buf.begin(), buf.begin() + n);
    if (n < static_cast<int64_t>(piece)) return out;
  }
}

struct TReadCase {
  TSource Source;
  bool Fragmented;
};

class CompoundStreamRead : public ::testing::TestWithParam<TReadCase> {};

TEST_P(CompoundStreamRead, InPlaceReadsGiveTheStreamsBytes) {
  const auto opened = OpenAs(GetParam().Source, Document(GetParam().Fragmented));
  const TCompoundEntry& root = opened->Doc->Root();
  const std::pair<const TCompoundEntry*, TBytes> streams[] = {
      {root.Find(u"Big"), Pattern(5000, 1)},
      {root.Find(u"Huge"), Pattern(300000, 2)},
      {root.Find(u"Small"), Pattern(200, 3)},
      {root.Find(u"Sub")->Find(u"Inner"), Pattern(100, 4)}};
  for (const auto& [entry, expected] : streams) {
    const std::string name = Utf16ToUtf8(entry->Name());
    for (size_t piece : {1, 7, 512, 4100, 70000}) {
      const std::unique_ptr<TStream> s = entry->OpenStream();
      EXPECT_EQ(s->Size(), static_cast<int64_t>(expected.size())) << name;
      EXPECT_EQ(ReadInPieces(*s, piece), expected) << name << " in pieces of " << piece;
    }
    // Seeking anywhere, and past the end.
    const std::unique_ptr<TStream> s = entry->OpenStream();
    for (int64_t at : {int64_t(expected.size()) - 3, int64_t(0), int64_t(expected.size()) / 2 + 1}) {
      s->SetPosition(at);
      uint8_t two[2] = {};
      ASSERT_EQ(s->Read(two, 2), std::min<int64_t>(2, int64_t(expected.size()) - at)) << name;
      EXPECT_EQ(two[0], expected[static_cast<size_t>(at)]) << name << " at " << at;
    }
    s->SetPosition(int64_t(expected.size()) + 10);
    uint8_t one = 0;
    EXPECT_EQ(s->Read(&one, 1), 0) << name;
    EXPECT_THROW(s->Seek(-1, TSeekOrigin::soBeginning), Exception) << name;
    EXPECT_THROW(s->Write(&one, 1), Exception) << name;
    // Reading in place takes nothing away from Data(), and the other way round.
    EXPECT_EQ(entry->Data(), expected) << name;
    EXPECT_EQ(ReadInPieces(*entry->OpenStream(), 999), expected) << name;
  }
}

std::string ReadCaseName(const ::testing::TestParamInfo<TReadCase>& AInfo) {
  static const char* const names[] = {"Owned", "View", "File"};
  return std::string(names[int(AInfo.param.Source)]) + (AInfo.param.Fragmented ? "Fragmented" : "Contiguous");
}

INSTANTIATE_TEST_SUITE_P(Sources, CompoundStreamRead,
                         ::testing::Values(TReadCase{TSource::Owned, false}, TReadCase{TSource::Owned, true},
                                           TReadCase{TSource::View, false}, TReadCase{TSource::View, true},
                                           TReadCase{TSource::File, false}, TReadCase{TSource::File, true}),
                         ReadCaseName);

TEST(CompoundStreamRead, AFileCutShortWhileOpenGivesAnErrorNotACrash) {
  TTempDir dir;
  const auto file = dir.Path() / "doc.xls";
  WriteFileBytes(file, Document(false));
  const auto doc = TCompoundFile::OpenFile(file);
  const std::unique_ptr<TStream> huge = doc->Root().Find(u"Huge")->OpenStream();
  TBytes buf(1000);
  ASSERT_EQ(huge->Read(buf.data(), 1000), 1000);
  // The rest of the file goes while the document is open on it.
  std::filesystem::resize_file(file, 4096);
  try {
    huge->SetPosition(200000);
    huge->Read(buf.data(), 1000);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("cut short"), std::string::npos) << e.what();
  }
  EXPECT_THROW((void)doc->Root().Find(u"Big")->Data(), Exception);
}

// A damaged stream: copies carry the loss instead of failing, and a write can
// leave it out by name.
TEST(CompoundStreamRead, UnreadableStreamsTravelWithCopiesAndAreRemovedByName) {
  TBytes b = Document(false);
  Put32(b, DirEntry(b, u"Small") + 0x74, 0x00FFFF00); // mini sector far out of range
  Put32(b, DirEntry(b, u"Inner") + 0x74, 0x00FFFF00);
  const auto doc = TCompoundFile::Open(b);
  std::string reason;
  try {
    (void)doc->Root().Find(u"Small")->Data();
  } catch (const Exception& e) {
    reason = e.what();
  }
  ASSERT_FALSE(reason.empty());

  TCompoundFile copy;
  doc->Root().CopyTo(copy.Root());
  const TCompoundEntry& small = *copy.Root().Find(u"Small");
  EXPECT_TRUE(small.Unreadable());
  EXPECT_FALSE(copy.Root().Find(u"Big")->Unreadable());
  try {
    (void)small.Data();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.what(), reason);
  }
  EXPECT_THROW((void)copy.SaveToBytes(), Exception);

  const std::vector<TCompoundLostStream> lost = copy.Root().RemoveUnreadable();
  ASSERT_EQ(lost.size(), 2u);
  // In the directory's order: shorter names first.
  EXPECT_EQ(lost[0].Path, u"Sub/Inner");
  EXPECT_EQ(lost[1].Path, u"Small");
  EXPECT_EQ(lost[1].Reason, reason);
  const auto back = TCompoundFile::Open(copy.SaveToBytes());
  EXPECT_EQ(back->Root().Find(u"Small"), nullptr);
  ASSERT_NE(back->Root().Find(u"Sub"), nullptr);
  EXPECT_EQ(back->Root().Find(u"Sub")->Count(), 0u);
  EXPECT_EQ(back->Root().Find(u"Huge")->Data(), Pattern(300000, 2));

  // Leaving out by name: the skipped element is not read at all.
  TCompoundFile some;
  static constexpr std::u16string_view skip[] = {u"Small", u"sub"};
  doc->Root().CopyTo(some.Root(), skip);
  EXPECT_EQ(some.Root().Count(), 2u);
  EXPECT_TRUE(some.Root().RemoveUnreadable().empty());
}

TEST(CompoundFileWrite, TheSinkGetsTheStructuresThenEachLargeStreamFromItsOwnBytes) {
  const auto doc = TCompoundFile::Open(Document(false));
  const TBytes& huge = doc->Root().Find(u"Huge")->Data();
  TBytes joined;
  bool hugeInPlace = false;
  doc->SaveTo([&](std::span<const uint8_t> piece) {
    hugeInPlace = hugeInPlace || piece.data() == huge.data();
    joined.insert(joined.end(), piece.begin(), piece.end());
  });
  EXPECT_TRUE(hugeInPlace) << "the large stream was copied before it was written";
  EXPECT_EQ(joined, doc->SaveToBytes());
  EXPECT_EQ((joined.size() - 512) % 512, 0u);
}

TEST(CompoundFileWrite, AProducerThatFailsLeavesTheTargetAsItWas) {
  TTempDir dir;
  const auto file = dir.Path() / "out.xls";
  WriteFileBytes(file, {'o', 'l', 'd'});
  const TBytes piece = Pattern(100000, 5);
  EXPECT_THROW(WriteFileAtomically(file,
                                   [&](const TCompoundSink& sink) {
                                     sink(piece);
                                     throw Exception("the producer failed");
                                   }),
               Exception);
  EXPECT_EQ(ReadFileBytes(file), (TBytes{'o', 'l', 'd'}));
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
    ++files;
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";

  WriteFileAtomically(file, [&](const TCompoundSink& sink) {
    sink(piece);
    sink(piece);
  });
  TBytes twice = piece;
  twice.insert(twice.end(), piece.begin(), piece.end());
  EXPECT_EQ(ReadFileBytes(file), twice);
}

} // namespace
