/*
 * Tests the compound document reader and writer. Trees built in memory are saved with SaveToBytes,
 * reopened and compared entry by entry. Raw bytes are patched at header, FAT and directory offsets
 * to imitate irregular files, which must still read, and broken files, which must raise Exception
 * with a telling message. A sweep over truncated copies and atomic saving to disk close the file.
 * The byte helpers assume what the writer produces: 512-byte sectors, a 512-byte header and one
 * FAT sector in sector 0.
 */
#include "xls/CompoundFile.h"

#include "CompoundTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace tallyra;
using namespace tallyra::test;

namespace {

// End-of-chain marker of a FAT chain; kFree marks an unused sector.
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;

std::unique_ptr<TCompoundFile> Reopen(const TCompoundFile& doc) {
  return TCompoundFile::Open(doc.SaveToBytes());
}

// Children are compared by index, so both trees must list them in the same order. Count is
// asserted first so Item(i) stays in range; a failed ASSERT returns only from this call, not from
// the test.
void ExpectSameTree(const TCompoundEntry& a, const TCompoundEntry& b) {
  ASSERT_EQ(a.Count(), b.Count()) << Utf16ToUtf8(a.Name());
  EXPECT_EQ(a.CLSID(), b.CLSID());
  EXPECT_EQ(a.StateBits(), b.StateBits());
  for (size_t i = 0; i < a.Count(); ++i) {
    const TCompoundEntry& x = a.Item(i);
    const TCompoundEntry& y = b.Item(i);
    ASSERT_EQ(x.Name(), y.Name());
    ASSERT_EQ(x.EntryType(), y.EntryType()) << Utf16ToUtf8(x.Name());
    if (x.IsStream()) {
      EXPECT_EQ(x.Data(), y.Data()) << Utf16ToUtf8(x.Name());
    } else {
      EXPECT_EQ(x.CreationTime(), y.CreationTime());
      EXPECT_EQ(x.ModifiedTime(), y.ModifiedTime());
      ExpectSameTree(x, y);
    }
  }
}

// The file offset of the directory entry named `name` in a document written
// by us (one FAT sector, so the FAT starts at offset 512).
size_t DirOffset(const TBytes& b, std::u16string_view name) {
  // Header field 0x30 holds the first directory sector, and each FAT entry names the next one.
  // Sector s lies at 512 + 512*s because the header fills the first 512 bytes, and each sector
  // holds four 128-byte entries.
  for (uint32_t s = Get32(b, 0x30); s != kEnd; s = Get32(b, 512 + 4 * s))
    for (size_t e = 0; e < 4; ++e) {
      const size_t at = 512 + size_t{s} * 512 + e * 128;
      // The length at 0x40 counts bytes including the terminating null; "Big" stores 8, giving 4
      // units, and the loop takes the first 3.
      const size_t units = b[at + 0x40] / 2;
      std::u16string n;
      for (size_t i = 0; i + 1 < units; ++i)
        n.push_back(char16_t(b[at + 2 * i] | b[at + 2 * i + 1] << 8));
      if (n == name) return at;
    }
  throw std::logic_error("no entry");
}
size_t FatOffset(uint32_t sector) { return 512 + 4 * size_t{sector}; }

// Root: "Big" (5,000 bytes, regular sectors), "Small" (200 bytes, mini
// stream), storage "Sub" holding "Inner" (100 bytes).
TCompoundFile& BaseDocument() {
  // Built on the first call only (the Count guard) and shared by every later test, so no test may
  // change it.
  static TCompoundFile doc;
  if (doc.Root().Count() == 0) {
    doc.Root().CreateStream(u"Big").SetData(Pattern(5000, 1));
    doc.Root().CreateStream(u"Small").SetData(Pattern(200, 2));
    doc.Root().CreateStorage(u"Sub").CreateStream(u"Inner").SetData(Pattern(100, 3));
  }
  return doc;
}

} // namespace

TEST(CompoundFile, StreamsAroundEverySizeBoundaryRoundTrip) {
  TCompoundFile doc;
  // Sizes sit on each side of the 64-byte mini sector, the 512-byte sector and the 4096-byte
  // cutoff between mini stream and regular sectors.
  const size_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 8192 + 3};
  for (size_t i = 0; i < std::size(sizes); ++i)
    doc.Root()
        .CreateStream(u"S" + Utf8ToUtf16(std::to_string(sizes[i])))
        .SetData(Pattern(sizes[i], uint32_t(i)));
  const TBytes bytes = doc.SaveToBytes();
  // Header plus whole sectors: the writer pads the last sector.
  EXPECT_EQ((bytes.size() - 512) % 512, 0u);
  const auto back = TCompoundFile::Open(bytes);
  EXPECT_EQ(back->MajorVersion(), 3);
  ExpectSameTree(doc.Root(), back->Root());
  // Writing what was read gives the same file.
  EXPECT_EQ(back->SaveToBytes(), bytes);
}

TEST(CompoundFile, StoragesClassIdsStateBitsAndTimesSurviveARoundTrip) {
  TCompoundFile doc;
  TCLSID id{};
  for (size_t i = 0; i < id.size(); ++i)
    id[i] = uint8_t(0xA0 + i);
  doc.Root().SetCLSID(id);
  TCompoundEntry& vba = doc.Root().CreateStorage(u"_VBA_PROJECT_CUR");
  id[0] = 1;
  vba.SetCLSID(id);
  vba.SetStateBits(0x12345678);
  vba.SetTimes(0x01D2000011112222ull, 0x01D2000033334444ull);
  vba.CreateStream(u"PROJECT").SetData(Pattern(300, 9));
  vba.CreateStorage(u"VBA").CreateStream(u"dir").SetData(Pattern(5000, 10));
  doc.Root().CreateStream(u"\x05SummaryInformation").SetData(Pattern(172, 11));
  doc.Root().CreateStream(u"Workbook").SetData(Pattern(9000, 12));
  ExpectSameTree(doc.Root(), Reopen(doc)->Root());
}

TEST(CompoundFile, ManySmallStreamsAndADifatSizedStreamRoundTrip) {
  TCompoundFile doc;
  for (int i = 0; i < 300; ++i)
    doc.Root()
        .CreateStream(u"s" + Utf8ToUtf16(std::to_string(i)))
        .SetData(Pattern(size_t(i * 13 % 4096), uint32_t(i)));
  // Over 109 FAT sectors (7,143,424 bytes of sectors) needs DIFAT sectors.
  doc.Root().CreateStream(u"Huge").SetData(Pattern(7400000, 77));
  const TBytes bytes = doc.SaveToBytes();
  // Header field 0x48 counts DIFAT sectors. The header lists 109 FAT sectors, each mapping 128
  // sectors of 512 bytes, so 7,400,000 bytes overflows them.
  EXPECT_GT(Get32(bytes, 0x48), 0u) << "no DIFAT sector was written";
  ExpectSameTree(doc.Root(), TCompoundFile::Open(bytes)->Root());
}

TEST(CompoundFile, NamesAreFoundWithoutCaseAndCreatingReplaces) {
  TCompoundFile doc;
  doc.Root().CreateStream(u"Workbook").SetData({1, 2, 3});
  ASSERT_NE(doc.Root().Find(u"WORKBOOK"), nullptr);
  EXPECT_EQ(doc.Root().Find(u"wOrKbOoK")->Name(), u"Workbook");
  EXPECT_EQ(doc.Root().Find(u"Book"), nullptr);
  // The name matches "Workbook" without case, so the stream is replaced and the count stays 1.
  doc.Root().CreateStorage(u"workbook");
  ASSERT_EQ(doc.Root().Count(), 1u);
  EXPECT_TRUE(doc.Root().Item(0).IsStorage());
  EXPECT_TRUE(doc.Root().DestroyElement(u"WorkBook"));
  EXPECT_FALSE(doc.Root().DestroyElement(u"WorkBook"));
  EXPECT_EQ(doc.Root().Find(u"\u00e9t\u00e9"), nullptr);
  doc.Root().CreateStream(u"\u00e9t\u00e9");
  EXPECT_NE(doc.Root().Find(u"\u00c9T\u00c9"), nullptr);

  for (const char16_t* bad : {u"", u"a/b", u"a\\b", u"a:b", u"a!b", u"12345678901234567890123456789012"})
    EXPECT_THROW(doc.Root().CreateStream(bad), Exception) << Utf16ToUtf8(bad);
  // A stream cannot hold children, and a storage has no Data.
  EXPECT_THROW(doc.Root().Find(u"\u00e9t\u00e9")->CreateStream(u"x"), Exception);
  EXPECT_THROW((void)doc.Root().Data(), Exception);
}

TEST(CompoundFile, NamesOrderShorterFirstThenByUpperCase) {
  // Length decides first: 2 units sort before 3 whatever the letters.
  EXPECT_LT(CompareCompoundNames(u"Zz", u"aaa"), 0);
  EXPECT_LT(CompareCompoundNames(u"abc", u"ABD"), 0);
  EXPECT_EQ(CompareCompoundNames(u"Book", u"bOOK"), 0);
  EXPECT_GT(CompareCompoundNames(u"\x05SummaryInformation", u"Workbook"), 0);
}

TEST(CompoundFile, CopyToKeepsEveryElementOfADocumentByteIdentical) {
  const auto source = TCompoundFile::OpenFile(TALLYRA_FIXTURE_DIR "/cfb/libreoffice.xls");
  TCompoundFile kept;
  // Everything is copied into an empty root, then "Workbook" alone is dropped, so every other
  // stream must come back unchanged.
  source->Root().CopyTo(kept.Root());
  EXPECT_TRUE(kept.Root().DestroyElement(u"Workbook"));
  const auto back = Reopen(kept);
  EXPECT_EQ(back->Root().CLSID(), source->Root().CLSID());
  ASSERT_EQ(back->Root().Count(), source->Root().Count() - 1);
  for (size_t i = 0; i < back->Root().Count(); ++i) {
    const TCompoundEntry& e = back->Root().Item(i);
    ASSERT_NE(source->Root().Find(e.Name()), nullptr);
    EXPECT_EQ(e.Data(), source->Root().Find(e.Name())->Data()) << Utf16ToUtf8(e.Name());
  }
}

TEST(CompoundFile, CopyToMergesStoragesAndReplacesStreams) {
  TCompoundFile a, b;
  a.Root().CreateStorage(u"S").CreateStream(u"x").SetData({1});
  b.Root().CreateStorage(u"s").CreateStream(u"y").SetData({2});
  b.Root().Find(u"s")->CreateStream(u"X").SetData({3});
  // "S" merges into the existing "s", "x" replaces "X", and "y" stays, so the merged storage holds
  // 2 entries.
  a.Root().CopyTo(b.Root());
  const TCompoundEntry& s = *b.Root().Find(u"S");
  ASSERT_EQ(s.Count(), 2u);
  EXPECT_EQ(s.Find(u"x")->Data(), TBytes{1});
  EXPECT_EQ(s.Find(u"y")->Data(), TBytes{2});
}

// What real files do that the format frowns on, and other readers accept.
TEST(CompoundFile, ToleratesTheIrregularitiesOfRealFiles) {
  TCompoundFile doc;
  doc.Root().CreateStream(u"Book").SetData(Pattern(5000, 4));
  const TBytes clean = doc.SaveToBytes();

  // The file ends right after the stream's last byte, part-way through its
  // last sector (as ChemStation's REPORT01.XLS files do).
  TBytes b = clean;
  // 5000 % 512 = 392, so 120 bytes of slack go and the file ends on the stream's last byte.
  b.resize(b.size() - (512 - 5000 % 512));
  EXPECT_EQ(TCompoundFile::Open(b)->Root().Find(u"Book")->Data(), Pattern(5000, 4));

  // A mini FAT is declared (all free) while the root's mini stream is empty.
  b = clean;
  // Number of the sector about to be appended. It is filled with 0xFF, all free entries, and
  // declared as the mini FAT at 0x3C with a count of 1 at 0x40.
  const uint32_t extra = uint32_t((b.size() - 512) / 512);
  b.resize(b.size() + 512, 0xFF);
  Put32(b, 0x3C, extra);
  Put32(b, 0x40, 1);
  EXPECT_EQ(TCompoundFile::Open(b)->Root().Find(u"Book")->Data(), Pattern(5000, 4));

  // A stream under the cutoff kept in regular sectors of a document without a
  // mini stream; its chain is also longer than its size needs.
  b = clean;
  // Size field 0x78 drops to 3000, below the cutoff, while the chain keeps its 10 regular sectors;
  // only the first 3000 bytes must be returned.
  Put32(b, DirOffset(b, u"Book") + 0x78, 3000);
  const TBytes all = Pattern(5000, 4);
  const TBytes first(all.begin(), all.begin() + 3000);
  EXPECT_EQ(TCompoundFile::Open(b)->Root().Find(u"Book")->Data(), first);

  // Version 3 readers use only the low 32 bits of a stream size; a DIFAT
  // start of 0 with a count of 0 means no DIFAT; unsorted sibling trees are
  // walked whatever their order.
  b = clean;
  // High half of the size at 0x7C, DIFAT start at 0x44, and the colour byte at 0x43.
  Put32(b, DirOffset(b, u"Book") + 0x7C, 0xDEADBEEF);
  Put32(b, 0x44, 0);
  b[DirOffset(b, u"Book") + 0x43] = 0; // red
  EXPECT_EQ(TCompoundFile::Open(b)->Root().Find(u"book")->Data(), Pattern(5000, 4));
}

TEST(CompoundFile, ReadsVersion4Documents) {
  const auto doc = TCompoundFile::OpenFile(TALLYRA_FIXTURE_DIR "/cfb/version4.xls");
  EXPECT_EQ(doc->MajorVersion(), 4);
  const auto v3 = TCompoundFile::OpenFile(TALLYRA_FIXTURE_DIR "/cfb/libreoffice.xls");
  // Both fixtures must hold the same streams, compared under the common label "x".
  EXPECT_EQ(StreamManifest(doc->Root(), "x"), StreamManifest(v3->Root(), "x"));
  // Written back, it becomes a version 3 document with the same streams.
  const auto back = Reopen(*doc);
  EXPECT_EQ(back->MajorVersion(), 3);
  EXPECT_EQ(StreamManifest(back->Root(), "x"), StreamManifest(v3->Root(), "x"));
}

// ---------------------------------------------------------------------------
// Broken documents: each must end in Exception (never a crash, a hang or a
// huge allocation), with a text that names the fault.

struct TBrokenCase {
  const char* Name;
  // Patches the saved bytes in place to create the fault.
  std::function<void(TBytes&)> Break;
  const char* Message; // part of the expected text
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TBrokenCase& c, std::ostream* os) { *os << c.Name; }

class CompoundFileBroken : public ::testing::TestWithParam<TBrokenCase> {};

TEST_P(CompoundFileBroken, RaisesException) {
  // Each case breaks a fresh copy. ReadAllStreams reads every stream, so faults that only show
  // when a stream is read still surface inside the try.
  TBytes b = BaseDocument().SaveToBytes();
  GetParam().Break(b);
  try {
    ReadAllStreams(TCompoundFile::Open(b)->Root());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
  }
}

namespace {

uint32_t StartOf(const TBytes& b, std::u16string_view name) { return Get32(b, DirOffset(b, name) + 0x74); }
void SetLink(TBytes& b, std::u16string_view name, size_t field, uint32_t v) {
  Put32(b, DirOffset(b, name) + field, v);
}
uint32_t MiniFatSector(const TBytes& b) { return Get32(b, 0x3C); }
// Offsets inside a 128-byte directory entry.
constexpr size_t kLeft = 0x44, kRight = 0x48, kChild = 0x4C, kStart = 0x74, kSize = 0x78;

// Chain of `depth` storages, each named "d" inside the last.
TBytes NestedStorages(int depth) {
  TCompoundFile doc;
  TCompoundEntry* s = &doc.Root();
  for (int i = 0; i < depth; ++i)
    s = &s->CreateStorage(u"d");
  return doc.SaveToBytes();
}

const TBrokenCase kBrokenCases[] = {
    {"NotACompoundDocument", [](TBytes& b) { b[0] = 'P'; }, "not a compound document"},
    {"HeaderCut", [](TBytes& b) { b.resize(300); }, "inside the header"},
    {"WrongByteOrderMark", [](TBytes& b) { Put16(b, 0x1C, 0xFEFF); }, "byte-order"},
    {"UnknownVersion", [](TBytes& b) { Put16(b, 0x1A, 5); }, "version 5"},
    {"SectorShiftNotOfVersion", [](TBytes& b) { Put16(b, 0x1E, 12); }, "shift 12"},
    {"MiniSectorShift", [](TBytes& b) { Put16(b, 0x20, 7); }, "mini sector size"},
    {"FatSelfLoop",
     [](TBytes& b) {
       // The writer gives Big contiguous sectors, so start + 2 is its third sector; its FAT entry
       // now points to itself.
       const uint32_t s = StartOf(b, u"Big") + 2;
       Put32(b, FatOffset(s), s);
     },
     "a second time"},
    {"FatLoopBack",
     [](TBytes& b) {
       const uint32_t s = StartOf(b, u"Big");
       // The sixth sector points back to the second, closing a loop.
       Put32(b, FatOffset(s + 5), s + 1);
     },
     "a second time"},
    {"ChainSectorOutOfRange", [](TBytes& b) { Put32(b, FatOffset(StartOf(b, u"Big") + 3), 100000); },
     "refers to sector 100000"},
    {"ChainEndsEarly", [](TBytes& b) { Put32(b, FatOffset(StartOf(b, u"Big") + 3), kEnd); }, "ends before"},
    {"ChainRunsIntoFreeSector", [](TBytes& b) { Put32(b, FatOffset(StartOf(b, u"Big") + 3), kFree); },
     "invalid sector id"},
    {"StreamStartOutOfRange", [](TBytes& b) { SetLink(b, u"Big", kStart, 0x00FFFFFF); }, "refers to sector"},
    {"StreamsShareASector", [](TBytes& b) { SetLink(b, u"Big", kStart, Get32(b, 0x30)); }, "a second time"},
    {"HugeStreamSize", [](TBytes& b) { SetLink(b, u"Big", kSize, 0xFFFFFFF0); }, "but the file has only"},
    {"HugeMiniStreamSize", [](TBytes& b) { SetLink(b, u"Root Entry", kSize, 0x7FFFFFC0); },
     "but the file has only"},
    {"DirectoryCycleThroughChild",
     [](TBytes& b) {
       // Inner's sibling links now point to entries already reached by the directory walk.
       SetLink(b, u"Inner", kLeft, 0);
       SetLink(b, u"Inner", kRight, 3);
     },
     "twice"},
    {"DirectorySelfSibling",
     [](TBytes& b) {
       // Both sibling links of Big name the same entry.
       SetLink(b, u"Big", kLeft, 1);
       SetLink(b, u"Big", kRight, 1);
     },
     "twice"},
    {"StorageIsItsOwnChild", [](TBytes& b) { SetLink(b, u"Sub", kChild, 2); }, "twice"},
    {"DirectoryLinkOutOfRange", [](TBytes& b) { SetLink(b, u"Big", kRight, 1000); }, "points to entry 1000"},
    {"DirectoryEntryOfUnknownType", [](TBytes& b) { b[DirOffset(b, u"Small") + 0x42] = 3; }, "type 3"},
    {"FirstEntryNotRoot", [](TBytes& b) { b[DirOffset(b, u"Root Entry") + 0x42] = 1; }, "root storage"},
    {"NameLengthOver64", [](TBytes& b) { Put16(b, DirOffset(b, u"Small") + 0x40, 66); }, "name of 66 bytes"},
    {"DirectoryChainLoop",
     [](TBytes& b) {
       // Five entries need two directory sectors, d and d + 1; the second is pointed back at the
       // first.
       const uint32_t d = Get32(b, 0x30);
       Put32(b, FatOffset(d + 1), d);
     },
     "a second time"},
    {"DirectoryStartOutOfRange", [](TBytes& b) { Put32(b, 0x30, 5000); }, "refers to sector 5000"},
    {"NoDirectory", [](TBytes& b) { Put32(b, 0x30, kEnd); }, "no directory"},
    {"DifatChainSelfLoop",
     [](TBytes& b) {
       // The DIFAT starts at Big's first sector with a count of 1. That sector's last 4 bytes, the
       // next-DIFAT link, point back at itself.
       const uint32_t s = StartOf(b, u"Big");
       Put32(b, 0x44, s);
       Put32(b, 0x48, 1);
       Put32(b, 512 + (s + 1) * 512 - 4, s);
     },
     "a second time"},
    {"DifatListsASpecialId", [](TBytes& b) { Put32(b, 0x4C + 4, 0xFFFFFFFC); }, "invalid sector id"},
    {"FatSectorListedTwice", [](TBytes& b) { Put32(b, 0x4C + 4, 0); }, "a second time"},
    {"NoFatSector", [](TBytes& b) { Put32(b, 0x4C, kFree); }, "no FAT sector"},
    {"MiniChainLoop",
     [](TBytes& b) {
       // Mini FAT entry of Small's second mini sector (200 bytes span 4) points back at its first.
       const size_t at = 512 + size_t{MiniFatSector(b)} * 512 + 4 * (StartOf(b, u"Small") + 1);
       Put32(b, at, StartOf(b, u"Small"));
     },
     "mini sector"},
    {"MiniSectorOutOfRange", [](TBytes& b) { SetLink(b, u"Small", kStart, 500); }, "mini sector 500"},
    {"MiniStreamChainBroken", [](TBytes& b) { SetLink(b, u"Root Entry", kStart, 100000); },
     "refers to sector 100000"},
    {"MiniStreamTooShort", [](TBytes& b) { SetLink(b, u"Root Entry", kSize, 64); }, "mini sectors but"},
    {"MiniFatChainLoop", [](TBytes& b) { Put32(b, FatOffset(MiniFatSector(b)), MiniFatSector(b)); },
     "a second time"},
    {"FileCutInsideAStream", [](TBytes& b) { b.resize(512 + (StartOf(b, u"Big") + 9) * 512 + 100); },
     "ends inside"},
    {"FileCutInsideTheFat", [](TBytes& b) { b.resize(700); }, "ends inside the FAT"},
    {"StoragesNestedTooDeeply", [](TBytes& b) { b = NestedStorages(100); }, "nested too deeply"},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Malformed, CompoundFileBroken, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CompoundFile, TruncatedAnywhereRaisesOrReadsTheSameStreams) {
  const TBytes whole = BaseDocument().SaveToBytes();
  const auto original = StreamManifest(BaseDocument().Root(), "x");
  size_t raised = 0;
  // Every seventh cut point from 0 up, enough to reach the header, FAT, directory and each stream.
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    const TBytes b(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
    try {
      const auto doc = TCompoundFile::Open(b);
      EXPECT_EQ(StreamManifest(doc->Root(), "x"), original) << "cut at " << cut;
    } catch (const Exception&) {
      ++raised;
    }
  }
  // Only cuts into the slack after the last stream's data can succeed.
  EXPECT_GE(raised, (whole.size() - 512) / 7);
}

TEST(CompoundFile, SavesToFileWholeOrNotAtAll) {
  // Per-process directory so parallel runs do not collide.
  const auto dir = std::filesystem::temp_directory_path() / ("tallyra-cfb-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto file = dir / "out.xls";
  WriteFileBytes(file, {'o', 'l', 'd'});

  BaseDocument().SaveToFile(file);
  EXPECT_EQ(ReadFileBytes(file), BaseDocument().SaveToBytes());
  EXPECT_TRUE(TCompoundFile::IsCompoundFile(file));

  // A failed write leaves the old target alone and no temporary file behind.
  std::filesystem::create_directories(dir / "busy.xls" / "inside");
  EXPECT_THROW(BaseDocument().SaveToFile(dir / "busy.xls"), Exception);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "busy.xls" / "inside"));
  EXPECT_THROW(BaseDocument().SaveToFile(dir / "missing" / "out.xls"), Exception);
  const auto before = ReadFileBytes(file);
  // Big's chain ends after its first sector. Exception from opening or from saving both count, and
  // the target must keep its bytes.
  EXPECT_THROW(TCompoundFile::Open([] {
                 TBytes b = BaseDocument().SaveToBytes();
                 Put32(b, FatOffset(StartOf(b, u"Big")), kEnd);
                 return b;
               }())
                   ->SaveToFile(file),
               Exception);
  EXPECT_EQ(ReadFileBytes(file), before);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
    ++files;
  // Only out.xls and the busy.xls directory may remain.
  EXPECT_EQ(files, 2u) << "a temporary file was left behind";
  EXPECT_FALSE(TCompoundFile::IsCompoundFile(dir / "missing.xls"));
  std::filesystem::remove_all(dir);
}
