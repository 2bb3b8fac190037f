/*
 * Exercises TXLSZipArchive and its entries. Fixture archives from independent writers must read
 * back as their source files. Damaged or truncated copies must raise Exception rather than yield
 * wrong bytes. Archives written in memory or to a file must read back whole. Small helpers read
 * and patch the little-endian ZIP records (end record, central directory, local headers) directly,
 * so a test can change one field without going through the reader. Reading goes OpenRead, then
 * Items(i) with OpenRead/Read/Seek or SaveToStream; writing goes OpenWrite, AddStream or
 * CreateStream/CloseStream, then Close, after which the same object can be reopened for reading.
 */
#include "xls/XLSZipArchive.h"

#include "workbook/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

using namespace tallyra;
using ::testing::HasSubstr;
using TBytes = std::vector<uint8_t>;

namespace {

const std::string kZipDir = std::string(TALLYRA_FIXTURE_DIR) + "/zip/";

// A file that cannot be opened is recorded as a test failure, but the function goes on and returns
// an empty vector.
TBytes LoadBytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  EXPECT_TRUE(in) << APath;
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

TBytes Fixture(const std::string& AName) { return LoadBytes(kZipDir + AName); }
TBytes Source(const std::string& AName) { return LoadBytes(kZipDir + "source/" + AName); }

// The stream lives only for this call. Every caller keeps ABytes alive for as long as the
// archive's entries are read from it.
void OpenBytes(TXLSZipArchive& AZip, const TBytes& ABytes) {
  TPointerMemoryStream stream(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  AZip.OpenRead(stream);
}

// AddStream takes the stream from its current position; a fresh pointer stream starts at 0, so the
// whole vector is added.
void Add(TXLSZipArchive& AZip, std::u16string_view AName, const TBytes& ABytes) {
  TPointerMemoryStream stream(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  AZip.AddStream(AName, stream);
}

// SaveToStream writes the whole entry into a fresh memory stream; any read, size or CRC error
// comes out of here as an Exception.
TBytes Extract(TXLSZipFile& AEntry) {
  TMemoryStream out;
  AEntry.SaveToStream(out);
  return out.Data();
}

// Keyed by name so two archives compare regardless of entry order; if two entries had the same
// name, the later one would win.
std::map<std::u16string, TBytes> ExtractAll(TXLSZipArchive& AZip) {
  std::map<std::u16string, TBytes> all;
  for (int32_t i = 0; i < AZip.Count(); ++i)
    all[AZip.Items(i).Name()] = Extract(AZip.Items(i));
  return all;
}

// Little-endian: bytes 50 4B 05 06 give 0x06054B50. The top byte is widened first so that shifting
// it by 24 stays unsigned.
uint32_t GetU32(const TBytes& B, size_t APos) {
  return B[APos] | B[APos + 1] << 8 | B[APos + 2] << 16 | uint32_t(B[APos + 3]) << 24;
}
uint16_t GetU16(const TBytes& B, size_t APos) { return static_cast<uint16_t>(B[APos] | B[APos + 1] << 8); }
// Low byte first: 1000 = 0x3E8 is written as E8 03 00 00.
void SetU32(TBytes& B, size_t APos, uint32_t AValue) {
  for (int i = 0; i < 4; ++i)
    B[APos + i] = static_cast<uint8_t>(AValue >> (8 * i));
}
void SetU16(TBytes& B, size_t APos, uint16_t AValue) {
  B[APos] = static_cast<uint8_t>(AValue);
  B[APos + 1] = static_cast<uint8_t>(AValue >> 8);
}

// Where the records of a well-formed archive are, found the plain way.
struct TLayout {
  size_t EndPos;     // end of central directory record
  size_t CentralPos; // first central directory record
};
// Starts where a bare 22-byte end record would sit and steps back over any archive comment until
// the end record signature turns up. Offset 16 of that record holds the central directory's
// offset. Only for archives known to have an end record.
TLayout LayoutOf(const TBytes& B) {
  size_t pos = B.size() - 22;
  while (GetU32(B, pos) != 0x06054B50)
    --pos;
  return {pos, GetU32(B, pos + 16)};
}
// Offset of the n-th local header, from the central directory.
size_t LocalPos(const TBytes& B, int AIndex) {
  // Each central record is 46 fixed bytes plus the name, extra and comment lengths stored at
  // offsets 28, 30 and 32. Offset 42 of the record reached holds its local header's offset.
  size_t c = LayoutOf(B).CentralPos;
  for (int i = 0; i < AIndex; ++i)
    c += 46 + GetU16(B, c + 28) + GetU16(B, c + 30) + GetU16(B, c + 32);
  return GetU32(B, c + 42);
}

TBytes Text(const std::string& AText) { return TBytes(AText.begin(), AText.end()); }

// A deterministic mix of compressible and random bytes.
TBytes MixedBytes(size_t ASize) {
  // Alternates 4096-byte blocks: even blocks repeat i % 61 and deflate well, odd blocks take bits
  // of a linear congruential generator. 3 MiB + 17 bytes is 768 whole blocks and a partial one.
  TBytes out(ASize);
  uint32_t x = 7;
  for (size_t i = 0; i < ASize; ++i) {
    // The generator advances on every byte, even in the patterned blocks, so each byte depends
    // only on its position.
    x = x * 1103515245u + 12345u;
    out[i] = (i / 4096) % 2 ? static_cast<uint8_t>(x >> 16) : static_cast<uint8_t>(i % 61);
  }
  return out;
}

} // namespace

// ---- archives of independent writers ----------------------------------------

struct TFixtureCase {
  const char* File;
  // Entry names in archive order with the source file each holds ("" for a folder).
  std::vector<std::pair<std::u16string, std::string>> Entries;
};

// Order matters, because the test compares entry i with row i. Here the folder record comes before
// its file; in kPythonEntries it comes after, and the non-ASCII name holds hello.txt's bytes.
const std::vector<std::pair<std::u16string, std::string>> kInfoZipEntries = {
    {u"hello.txt", "hello.txt"},
    {u"lorem.txt", "lorem.txt"},
    {u"empty.txt", "empty.txt"},
    {u"sub/", ""},
    {u"sub/data.bin", "sub/data.bin"}};
const std::vector<std::pair<std::u16string, std::string>> kPythonEntries = {
    {u"hello.txt", "hello.txt"},
    {u"lorem.txt", "lorem.txt"},
    {u"sub/data.bin", "sub/data.bin"},
    {u"sub/", ""},
    {u"Gr\u00fc\u00dfe.txt", "hello.txt"}};
const std::vector<std::pair<std::u16string, std::string>> kStreamEntries = {{u"hello.txt", "hello.txt"},
                                                                            {u"lorem.txt", "lorem.txt"}};

// Lets gtest print a case by its file name instead of raw bytes.
void PrintTo(const TFixtureCase& ACase, std::ostream* AOut) { *AOut << ACase.File; }

class ZipIndependentWriters : public ::testing::TestWithParam<TFixtureCase> {};

TEST_P(ZipIndependentWriters, EveryEntryReadsBackAsItsSource) {
  const TFixtureCase& c = GetParam();
  const TBytes bytes = Fixture(c.File);
  TXLSZipArchive zip;
  OpenBytes(zip, bytes);
  EXPECT_FALSE(zip.HasBadEntries());
  ASSERT_EQ(zip.Count(), static_cast<int32_t>(c.Entries.size()));
  for (int32_t i = 0; i < zip.Count(); ++i) {
    // An empty source marks a folder, which must report IsFolder and extract to no bytes.
    const auto& [name, source] = c.Entries[static_cast<size_t>(i)];
    TXLSZipFile& entry = zip.Items(i);
    EXPECT_EQ(entry.Name(), name);
    EXPECT_EQ(entry.IsFolder(), source.empty()) << i;
    EXPECT_EQ(Extract(entry), source.empty() ? TBytes() : Source(source)) << i;
    // Find must map each name back to its own index.
    EXPECT_EQ(zip.Find(name), i);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ZipIndependentWriters,
                         ::testing::Values(TFixtureCase{"infozip_deflate.zip", kInfoZipEntries},
                                           TFixtureCase{"infozip_stored.zip", kInfoZipEntries},
                                           TFixtureCase{"infozip_max.zip", {{u"lorem.txt", "lorem.txt"}}},
                                           TFixtureCase{"infozip_fast.zip", {{u"lorem.txt", "lorem.txt"}}},
                                           TFixtureCase{"infozip_comment.zip", {{u"hello.txt", "hello.txt"}}},
                                           TFixtureCase{"infozip_stream.zip", kStreamEntries},
                                           TFixtureCase{"python_deflate.zip", kPythonEntries},
                                           TFixtureCase{"python_stored.zip", kPythonEntries},
                                           TFixtureCase{"python_stream.zip", kStreamEntries}),
                         [](const auto& info) {
                           // The test name is the file name up to its first dot, e.g.
                           // "infozip_deflate.zip" gives "infozip_deflate".
                           std::string name = info.param.File;
                           return name.substr(0, name.find('.'));
                         });

TEST(ZipReader, EntryPropertiesComeFromTheHeaders) {
  const TBytes deflate = Fixture("infozip_deflate.zip");
  TXLSZipArchive zip;
  OpenBytes(zip, deflate);
  EXPECT_EQ(zip.Items(0).CompressionType(), TZipCompressionType::ctUnknown); // stored
  EXPECT_EQ(zip.Items(1).CompressionType(), TZipCompressionType::ctNormal);
  // 1162 compressed against 23520 uncompressed bytes, both taken from the headers rather than
  // measured.
  EXPECT_EQ(zip.Items(1).CompressedSize(), 1162u);
  EXPECT_EQ(zip.Items(1).UncompressedSize(), 23520u);
  EXPECT_EQ(zip.Items(1).LocalFile().ExtraFieldLength, 28);       // Info-ZIP's UT and ux fields
  EXPECT_DOUBLE_EQ(zip.Items(1).Date(), 44259 + 18368 / 86400.0); // 2021-03-04 05:06:08

  const TBytes max = Fixture("infozip_max.zip"), fast = Fixture("infozip_fast.zip");
  OpenBytes(zip, max);
  EXPECT_EQ(zip.Items(0).CompressionType(), TZipCompressionType::ctMaximum);
  OpenBytes(zip, fast);
  EXPECT_EQ(zip.Items(0).CompressionType(), TZipCompressionType::ctFast);

  const TBytes python = Fixture("python_deflate.zip");
  OpenBytes(zip, python);
  EXPECT_DOUBLE_EQ(zip.Items(0).Date(), 43968 + 49530 / 86400.0); // 2020-05-17 13:45:30
  // Bit 11 of the general purpose flags marks a UTF-8 name; entry 4 is the non-ASCII one.
  EXPECT_EQ(zip.Items(4).LocalFile().Flags & 0x800, 0x800);
  // Find matches names without regard to case; an absent name gives -1.
  EXPECT_EQ(zip.Find(u"HELLO.TXT"), 0);
  EXPECT_EQ(zip.Find(u"Sub/Data.Bin"), 2);
  EXPECT_EQ(zip.Find(u"missing.txt"), -1);
  // Five entries means index 5 is out of range, and the message carries that index.
  EXPECT_THAT([&] { zip.Items(5); },
              ::testing::ThrowsMessage<Exception>(HasSubstr("List index out of bounds (5)")));
}

TEST(ZipReader, DataDescriptorEntriesTakeTheirSizesFromTheDirectory) {
  const TBytes bytes = Fixture("python_stream.zip");
  TXLSZipArchive zip;
  OpenBytes(zip, bytes);
  const TXLSZipFile& lorem = zip.Items(1);
  // Bit 3 means the sizes and CRC follow the data. The local header as loaded still carries the
  // directory's size and CRC.
  EXPECT_EQ(lorem.LocalFile().Flags & 8, 8);
  EXPECT_EQ(lorem.UncompressedSize(), 23520u);
  EXPECT_EQ(lorem.LocalFile().CRC32, lorem.CentralDirectoryFile().CRC32);
}

TEST(ZipReader, EndRecordBehindALongCommentIsFound) {
  const TBytes bytes = Fixture("infozip_comment.zip");
  TXLSZipArchive zip;
  OpenBytes(zip, bytes);
  EXPECT_EQ(zip.EndOfCentralDir().CommentLength, 302);
  // The end record begins 22 fixed bytes plus the 302-byte comment before the end of the file.
  EXPECT_EQ(zip.EndOfCentralDirPos(), bytes.size() - 22 - 302);
  EXPECT_EQ(zip.Count(), 1);
}

TEST(ZipReader, StreamsTooShortForAnEndRecordOpenEmpty) {
  // 21 bytes is one short of an end record, so these open in read mode with no entries and no
  // error.
  for (const size_t size : {0, 3, 21}) {
    const TBytes bytes(size, 0);
    TXLSZipArchive zip;
    OpenBytes(zip, bytes);
    EXPECT_EQ(zip.OpenMode(), TXLSZipOpenMode::xzomRead);
    EXPECT_EQ(zip.Count(), 0);
    EXPECT_FALSE(zip.HasBadEntries());
  }
}

TEST(ZipReader, WithoutEndRecordTheEntriesAreFoundFromTheLocalHeaders) {
  // Data descriptors (the stream fixtures) have to be found by inflating.
  for (const char* file :
       {"python_deflate.zip", "infozip_deflate.zip", "python_stream.zip", "infozip_stream.zip"}) {
    SCOPED_TRACE(file);
    const TBytes whole = Fixture(file);
    TXLSZipArchive zip;
    OpenBytes(zip, whole);
    const auto expected = ExtractAll(zip);

    // Cutting at the central directory removes it and the end record, leaving only local headers
    // and data.
    const size_t centralPos = LayoutOf(whole).CentralPos;
    const TBytes headless(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(centralPos));
    OpenBytes(zip, headless);
    // The rebuilt list is flagged, counted, and described by a made-up end record whose directory
    // offset is where the local headers stopped.
    EXPECT_TRUE(zip.HasBadEntries());
    EXPECT_EQ(zip.LocalHeaderNumFiles(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(zip.EndOfCentralDir().CentralDirOffset, centralPos);
    EXPECT_EQ(zip.EndOfCentralDir().EntriesThisDisk, expected.size());
    EXPECT_EQ(ExtractAll(zip), expected);
  }
}

TEST(ZipReader, StatedSizeBeyondTheDataYieldsTheBytesThereAre) {
  TBytes bytes = Fixture("python_stored.zip");
  // Offset 22 of a local header is the uncompressed size; 1000 is more than hello.txt holds.
  SetU32(bytes, LocalPos(bytes, 0) + 22, 1000);
  TBytes deflate = Fixture("python_deflate.zip");
  // The largest size accepted; no reservation follows it.
  SetU32(deflate, LocalPos(deflate, 1) + 22, TXLSZipArchive::kDefaultMaxEntrySize);
  TXLSZipArchive zip;
  OpenBytes(zip, bytes);
  EXPECT_EQ(zip.Items(0).UncompressedSize(), 1000u);
  EXPECT_EQ(Extract(zip.Items(0)), Source("hello.txt"));
  OpenBytes(zip, deflate);
  EXPECT_EQ(Extract(zip.Items(1)), Source("lorem.txt"));
}

// A zip bomb states, or inflates to, gigabytes from a few kilobytes: nothing
// beyond the size the caller accepts is inflated.
TEST(ZipReader, EntriesLargerThanTheCallerAcceptsAreRefused) {
  const auto tooLarge = [](const char* AName) {
    return ::testing::ThrowsMessage<Exception>(
        HasSubstr("Zip entry \"" + std::string(AName) + "\" is too large"));
  };
  TBytes stated = Fixture("python_deflate.zip");
  // One byte over the default limit is refused before any inflating, and the entry is left closed.
  SetU32(stated, LocalPos(stated, 1) + 22, TXLSZipArchive::kDefaultMaxEntrySize + 1);
  TXLSZipArchive zip;
  OpenBytes(zip, stated);
  EXPECT_THAT([&] { Extract(zip.Items(1)); }, tooLarge("lorem.txt"));
  EXPECT_FALSE(zip.Items(1).IsOpen());

  // The caller's own limit: lorem.txt (23,520 bytes) is refused, hello.txt read.
  const TBytes whole = Fixture("python_stream.zip");
  // Set before opening, and the limit still holds after OpenBytes.
  zip.SetMaxEntrySize(1000);
  OpenBytes(zip, whole);
  EXPECT_EQ(Extract(zip.Items(0)), Source("hello.txt"));
  EXPECT_THAT([&] { Extract(zip.Items(1)); }, tooLarge("lorem.txt"));

  // Sizes after the data and no directory: the entry's end is found by
  // inflating it, which stops past the limit.
  const TBytes headless(whole.begin(),
                        whole.begin() + static_cast<std::ptrdiff_t>(LayoutOf(whole).CentralPos));
  // Without a directory the reader must inflate lorem.txt to find its end, so the limit already
  // fails the open.
  EXPECT_THAT([&] { OpenBytes(zip, headless); }, tooLarge("lorem.txt"));
  // The limit is inclusive: exactly 23520 bytes opens and reads.
  zip.SetMaxEntrySize(23520);
  OpenBytes(zip, headless);
  EXPECT_EQ(Extract(zip.Items(1)), Source("lorem.txt"));
}

TEST(ZipReader, SeekWalksForwardAndRestartsBackwards) {
  const TBytes lorem = Source("lorem.txt");
  for (const char* file : {"infozip_deflate.zip", "infozip_stored.zip"}) {
    SCOPED_TRACE(file);
    const TBytes bytes = Fixture(file);
    TXLSZipArchive zip;
    OpenBytes(zip, bytes);
    TXLSZipFile& entry = zip.Items(1);
    entry.OpenRead();
    TBytes part(100);
    ASSERT_EQ(entry.Read(part.data(), 100), 100u);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), lorem.begin()));
    // A seek backwards restarts reading from the entry's start, for deflated and stored data
    // alike.
    EXPECT_EQ(entry.Seek(50, TSeekOrigin::soBeginning), 50);
    ASSERT_EQ(entry.Read(part.data(), 100), 100u);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), lorem.begin() + 50));
    // From position 150 (50 plus the 100 just read), 1000 further gives 1150.
    EXPECT_EQ(entry.Seek(1000, TSeekOrigin::soCurrent), 1150);
    EXPECT_EQ(entry.Seek(-10, TSeekOrigin::soEnd), static_cast<int64_t>(lorem.size() - 10));
    // Only 10 bytes remain after seeking 10 before the end; a further read at the end returns 0.
    ASSERT_EQ(entry.Read(part.data(), 100), 10u);
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + 10, lorem.end() - 10));
    EXPECT_EQ(entry.Read(part.data(), 100), 0u);
    entry.Close();
    EXPECT_FALSE(entry.IsOpen());
  }
}

TEST(ZipReader, EntriesThatCannotBeReadSaySo) {
  const TBytes bytes = Fixture("python_deflate.zip");
  TBytes bzip2 = bytes;
  SetU16(bzip2, LocalPos(bzip2, 1) + 8, 12); // method 12: bzip2
  TBytes encrypted = bytes;
  SetU16(encrypted, LayoutOf(encrypted).CentralPos + 8, 1); // flag bit 0 in the directory

  TXLSZipArchive zip;
  OpenBytes(zip, bytes);
  TBytes buffer(10);
  // Read needs a prior OpenRead on the entry; writing to an entry of a read archive is not
  // implemented.
  EXPECT_THAT([&] { zip.Items(0).Read(buffer.data(), 10); },
              ::testing::ThrowsMessage<Exception>("ZIP file is not open"));
  EXPECT_THAT([&] { zip.Items(0).Write(buffer.data(), 10); },
              ::testing::ThrowsMessage<Exception>("Not implemented, write"));
  OpenBytes(zip, bzip2);
  // Only the local header's method is changed, and extraction already refuses the entry.
  EXPECT_THAT([&] { Extract(zip.Items(1)); }, ::testing::ThrowsMessage<Exception>("ZIP file is not open"));
  OpenBytes(zip, encrypted);
  EXPECT_TRUE(zip.Items(0).IsEncrypted());
  EXPECT_THAT([&] { Extract(zip.Items(0)); }, ::testing::ThrowsMessage<Exception>("ZIP file is not open"));
}

// ---- damaged archives ---------------------------------------------------------

struct TDamageCase {
  const char* Name;
  const char* File;
  std::function<void(TBytes&)> Damage;
  const char* Message; // part of the exception text
};

void PrintTo(const TDamageCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

// A fresh archive per call, so damage may surface either on opening or on extracting.
void OpenAndExtractAll(const TBytes& ABytes) {
  TXLSZipArchive zip;
  OpenBytes(zip, ABytes);
  ExtractAll(zip);
}

class ZipDamaged : public ::testing::TestWithParam<TDamageCase> {};

// Only part of the message is matched, since several checks can catch the same damage.
TEST_P(ZipDamaged, RaisesAnException) {
  TBytes bytes = Fixture(GetParam().File);
  GetParam().Damage(bytes);
  EXPECT_THAT([&] { OpenAndExtractAll(bytes); },
              ::testing::ThrowsMessage<Exception>(HasSubstr(GetParam().Message)));
}

// Raised for a broken end record or central directory; kUnknown for a bad local header.
const char* const kNotValid = "File is not a valid ZIP file";
const char* const kUnknown = "Unknown zip file";

// End record fields are patched at 8 (entries on this disk), 12 (directory size), 16 (directory
// offset) and 20 (comment length). Central fields are patched at 8 (flags), 28/30/32 (lengths) and
// 42 (local offset). Local fields are patched at 14 (CRC), 18 (compressed size), 22 (uncompressed
// size) and 26/28 (name and extra lengths). Data errors must name the entry.
INSTANTIATE_TEST_SUITE_P(
    Headers, ZipDamaged,
    ::testing::Values(
        TDamageCase{"DirectoryOffsetPastEnd", "python_deflate.zip",
                    [](TBytes& b) { SetU32(b, LayoutOf(b).EndPos + 16, static_cast<uint32_t>(b.size())); },
                    kNotValid},
        TDamageCase{"DirectoryOffsetWrapsAround", "python_deflate.zip",
                    [](TBytes& b) { SetU32(b, LayoutOf(b).EndPos + 16, 0xFFFFFFF0); }, kNotValid},
        TDamageCase{
            "DirectorySizePastEndRecord", "python_deflate.zip",
            [](TBytes& b) { SetU32(b, LayoutOf(b).EndPos + 12, GetU32(b, LayoutOf(b).EndPos + 12) + 1); },
            kNotValid},
        TDamageCase{"OneEntryMoreThanTheDirectoryHolds", "python_deflate.zip",
                    [](TBytes& b) { SetU16(b, LayoutOf(b).EndPos + 8, 6); }, kNotValid},
        TDamageCase{"EntryCountBeyondDirectorySize", "python_deflate.zip",
                    [](TBytes& b) { SetU16(b, LayoutOf(b).EndPos + 8, 0xFFFF); }, kNotValid},
        TDamageCase{"CommentPastEnd", "python_deflate.zip",
                    [](TBytes& b) { SetU16(b, LayoutOf(b).EndPos + 20, 19); }, kNotValid},
        TDamageCase{"CentralSignatureBroken", "python_deflate.zip",
                    [](TBytes& b) { b[LayoutOf(b).CentralPos + 2] = 9; }, kNotValid},
        TDamageCase{"CentralNameLengthPastDirectory", "python_deflate.zip",
                    [](TBytes& b) { SetU16(b, LayoutOf(b).CentralPos + 28, 0xFFFF); }, kNotValid},
        TDamageCase{"CentralExtraLengthPastDirectory", "infozip_deflate.zip",
                    [](TBytes& b) { SetU16(b, LayoutOf(b).CentralPos + 30, 0xF000); }, kNotValid},
        TDamageCase{"CentralCommentLengthPastDirectory", "infozip_deflate.zip",
                    [](TBytes& b) { SetU16(b, LayoutOf(b).CentralPos + 32, 400); }, kNotValid},
        TDamageCase{
            "LocalHeaderOffsetPastEnd", "python_deflate.zip",
            [](TBytes& b) { SetU32(b, LayoutOf(b).CentralPos + 42, static_cast<uint32_t>(b.size() - 2)); },
            kUnknown},
        TDamageCase{"LocalHeaderOffsetMisplaced", "python_deflate.zip",
                    [](TBytes& b) { SetU32(b, LayoutOf(b).CentralPos + 42, 1); }, kUnknown},
        TDamageCase{"LocalNameLengthPastEnd", "infozip_comment.zip", [](TBytes& b) { SetU16(b, 26, 0xFFFF); },
                    kUnknown},
        TDamageCase{"LocalExtraLengthPastEnd", "infozip_comment.zip",
                    [](TBytes& b) { SetU16(b, 28, 0xFFFF); }, kUnknown},
        TDamageCase{"CompressedSizePastEnd", "python_deflate.zip",
                    [](TBytes& b) { SetU32(b, LocalPos(b, 1) + 18, 0x7FFFFFFF); },
                    "lies outside the archive"},
        TDamageCase{"DataLongerThanStated", "python_deflate.zip",
                    [](TBytes& b) { SetU32(b, LocalPos(b, 1) + 22, 23519); }, "larger than its stated size"},
        TDamageCase{"StoredDataLongerThanStated", "python_stored.zip",
                    [](TBytes& b) { SetU32(b, LocalPos(b, 0) + 22, 11); }, "larger than its stated size"},
        TDamageCase{"DeflateCRCWrong", "python_deflate.zip", [](TBytes& b) { b[LocalPos(b, 1) + 14] ^= 1; },
                    "CRC-32 mismatch in zip entry \"lorem.txt\""},
        TDamageCase{"StoredCRCWrong", "infozip_stored.zip", [](TBytes& b) { b[LocalPos(b, 4) + 17] ^= 0x80; },
                    "CRC-32 mismatch in zip entry \"sub/data.bin\""},
        TDamageCase{"StoredByteFlipped", "python_stored.zip",
                    [](TBytes& b) { b[LocalPos(b, 0) + 30 + 9 + 3] ^= 0x20; }, "CRC-32 mismatch"},
        TDamageCase{"DeflateBytesFlipped", "python_deflate.zip",
                    [](TBytes& b) {
                      // Data starts after the 30-byte local header and the 9-byte name
                      // "lorem.txt"; the offset takes the extra field as empty.
                      const size_t data = LocalPos(b, 1) + 30 + 9;
                      // Sixteen bytes inside the deflate stream are scrambled. Only the entry name
                      // is matched, since the damage may show as bad data or as a CRC mismatch.
                      for (size_t i = 200; i < 216; ++i)
                        b[data + i] ^= 0x5A;
                    },
                    "\"lorem.txt\""},
        TDamageCase{"DeflateDataCutShort", "python_deflate.zip",
                    [](TBytes& b) { SetU32(b, LocalPos(b, 1) + 18, GetU32(b, LocalPos(b, 1) + 18) - 100); },
                    "Zip entry \"lorem.txt\" is truncated"},
        TDamageCase{"DescriptorEntryCutWithoutDirectory", "python_stream.zip",
                    [](TBytes& b) { b.resize(LocalPos(b, 1) + 30 + 9 + 500); }, "is truncated"},
        TDamageCase{"StoredDescriptorEntryWithoutDirectory", "python_stream.zip",
                    [](TBytes& b) {
                      // Dropping the directory leaves the sizes of a data-descriptor entry unknown
                      // until its data is read.
                      b.resize(LayoutOf(b).CentralPos);
                      // Offset 8 of the first local header is its method. Marked stored, the
                      // data's end cannot be found by inflating, and the archive is refused.
                      SetU16(b, 8, 0);
                    },
                    kNotValid}),
    [](const auto& info) { return std::string(info.param.Name); });

// An archive cut anywhere never crashes or yields wrong bytes: the cut either
// raises, or (having removed the end record) leaves the entries in front of it,
// found from their local headers and flagged as such.
TEST(ZipReader, TruncatedAnywhereRaisesOrKeepsOnlyWholeEntries) {
  for (const char* file :
       {"infozip_deflate.zip", "python_deflate.zip", "python_stream.zip", "infozip_comment.zip"}) {
    SCOPED_TRACE(file);
    const TBytes whole = Fixture(file);
    TXLSZipArchive zip;
    OpenBytes(zip, whole);
    const auto expected = ExtractAll(zip);
    std::vector<size_t> entryStarts;
    for (int32_t i = 0; i < zip.Count(); ++i)
      entryStarts.push_back(LocalPos(whole, i));
    const size_t centralPos = LayoutOf(whole).CentralPos;

    // Every length from empty to one byte short is tried, for each fixture.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      const TBytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      try {
        OpenBytes(zip, part);
        const auto got = ExtractAll(zip);
        for (const auto& [name, data] : got)
          EXPECT_EQ(data, expected.at(name)) << cut;
        // Any cut that opens has lost its end record, so entries found must be flagged as rebuilt;
        // only a cut too short for an end record opens with nothing.
        EXPECT_EQ(zip.HasBadEntries(), !got.empty()) << cut;
        // Cutting into an entry's header or data always raises; less than a
        // signature left over is taken for trailing bytes.
        const bool onBoundary =
            cut >= centralPos || std::any_of(entryStarts.begin(), entryStarts.end(),
                                             [&](size_t start) { return cut - start < 4; });
        // The difference is unsigned, so cuts before an entry wrap to a huge value and do not
        // match. A cut keeping 0 to 3 bytes of the next local signature counts as a boundary.
        EXPECT_TRUE(onBoundary) << "cut at " << cut << " opened";
      } catch (const Exception&) {
      }
    }
  }
}

// ---- writing -------------------------------------------------------------------

TEST(ZipWriter, EntriesWrittenReadBack) {
  const TBytes lorem = Source("lorem.txt");
  // Large enough to span many deflate blocks, with both patterned and random stretches.
  const TBytes mixed = MixedBytes(3 * 1024 * 1024 + 17);
  TMemoryStream archive;
  TXLSZipArchive zip;
  zip.OpenWrite(archive);
  EXPECT_EQ(zip.OpenMode(), TXLSZipOpenMode::xzomWrite);
  // Written in 7-byte pieces, so the entry is fed through many small writes.
  TXLSZipWriteStream& stream = zip.CreateStream(u"text/lorem.txt");
  for (size_t i = 0; i < lorem.size(); i += 7)
    stream.WriteBuffer(lorem.data() + i, static_cast<int64_t>(std::min<size_t>(7, lorem.size() - i)));
  EXPECT_EQ(stream.Seek(0, TSeekOrigin::soCurrent), static_cast<int64_t>(lorem.size()));
  // The write stream only reports its position: seeking elsewhere and reading both throw.
  EXPECT_THROW(stream.Seek(0, TSeekOrigin::soBeginning), Exception);
  char byte;
  EXPECT_THROW(stream.Read(&byte, 1), Exception);
  zip.CloseStream(stream);
  Add(zip, u"mixed.bin", mixed);
  // An empty entry is kept stored (method 0) with size 0.
  Add(zip, u"empty.txt", {});
  const TBytes digits = Text("0123456789");
  TPointerMemoryStream rest(digits.data(), 10);
  rest.SetPosition(3);
  zip.AddStream(u"rest.txt", rest); // from the stream's position on
  rest.SetPosition(10);
  // With the position already at the end, the entry is empty and stored.
  zip.AddStream(u"nothing-left.txt", rest);
  zip.Close();
  // Close finishes the archive and leaves no entries listed until it is reopened.
  EXPECT_EQ(zip.OpenMode(), TXLSZipOpenMode::xzomClosed);
  EXPECT_EQ(zip.Count(), 0);

  zip.OpenRead(archive);
  EXPECT_FALSE(zip.HasBadEntries());
  // No archive comment is written, so the end record is the last 22 bytes.
  EXPECT_EQ(zip.EndOfCentralDirPos(), archive.Size() - 22);
  EXPECT_EQ(zip.EndOfCentralDir().TotalEntries, 5);
  ASSERT_EQ(zip.Count(), 5);
  EXPECT_EQ(zip.Items(0).Name(), u"text/lorem.txt");
  EXPECT_EQ(Extract(zip.Items(0)), lorem);
  EXPECT_EQ(Extract(zip.Items(1)), mixed);
  // The stored CRC must equal zlib's CRC-32 of the uncompressed bytes.
  EXPECT_EQ(zip.Items(1).LocalFile().CRC32, crc32_z(0, mixed.data(), mixed.size()));
  EXPECT_EQ(zip.Items(1).CompressionType(), TZipCompressionType::ctNormal);
  EXPECT_EQ(zip.Items(2).LocalFile().CompressionMethod, 0);
  EXPECT_EQ(zip.Items(2).UncompressedSize(), 0u);
  EXPECT_EQ(Extract(zip.Items(2)), TBytes());
  EXPECT_EQ(Extract(zip.Items(3)), Text("3456789"));
  EXPECT_EQ(zip.Items(4).LocalFile().CompressionMethod, 0);
  EXPECT_GT(zip.Items(0).Date(), 29221); // a stamp of the 21st century
}

// With a fixed stamp the same entries make the same archive, byte for byte.
TEST(ZipWriter, AFixedStampMakesTheSameBytesEveryTime) {
  const TBytes lorem = Source("lorem.txt");
  auto write = [&] {
    TMemoryStream archive;
    TXLSZipArchive zip;
    zip.OpenWrite(archive);
    // The low 16 bits of a DOS date-time are the time of day; here they are zero, so Date() at the
    // end is a whole day.
    zip.SetEntryDateTime(0x52650000); // 2021-03-05 00:00:00
    Add(zip, u"lorem.txt", lorem);
    zip.Close();
    return archive.Data();
  };
  const TBytes first = write();
  // A second independent write must give identical bytes.
  EXPECT_EQ(write(), first);
  TPointerMemoryStream in(first.data(), static_cast<int64_t>(first.size()));
  TXLSZipArchive zip;
  zip.OpenRead(in);
  EXPECT_EQ(zip.Items(0).LocalFile().DateTime, 0x52650000u);
  EXPECT_EQ(zip.Items(0).CentralDirectoryFile().DateTime, 0x52650000u);
  EXPECT_DOUBLE_EQ(zip.Items(0).Date(), 44260);
}

// An entry is a stream like any other: an archive inside an archive is read
// through it (copied into memory, as it is no memory stream).
TEST(ZipWriter, ArchiveInsideAnArchiveReadsThroughTheEntry) {
  TMemoryStream inner;
  TXLSZipArchive zip;
  zip.OpenWrite(inner);
  Add(zip, u"deep.txt", Text("deep down"));
  zip.Close();
  TMemoryStream outer;
  zip.OpenWrite(outer);
  // AddStream reads from the current position, which is at the end after writing, so it is rewound
  // first.
  inner.SetPosition(0);
  zip.AddStream(u"inner.zip", inner);
  zip.Close();

  zip.OpenRead(outer);
  TXLSZipFile& entry = zip.Items(0);
  entry.OpenRead();
  TXLSZipArchive nested;
  // The open entry itself is the stream the nested archive reads from.
  nested.OpenRead(entry);
  ASSERT_EQ(nested.Count(), 1);
  EXPECT_EQ(Extract(nested.Items(0)), Text("deep down"));
  // A position before the entry's start is refused.
  EXPECT_THAT([&] { entry.Seek(-1, TSeekOrigin::soBeginning); },
              ::testing::ThrowsMessage<Exception>("Stream seek out of range"));
}

struct TNameCase {
  std::u16string Given;
  bool StoreRelativePath;
  std::u16string Stored;
};

TEST(ZipWriter, NamesAreStoredRelativeWithForwardSlashes) {
  const TNameCase cases[] = {
      {u"C:\\data\\x.txt", true, u"data/x.txt"},
      {u"\\\\server\\share\\dir\\y.txt", true, u"dir/y.txt"},
      {u"/abs/z.txt", true, u"abs/z.txt"},
      {u"a/../../b.txt", true, u"a/b.txt"},
      {u"./c.txt", true, u"c.txt"},
      {u"folder\\", true, u"folder/"},
      {u"C:\\data\\x.txt", false, u"x.txt"},
      {u"Gr\u00fc\u00dfe.txt", true, u"Gr\u00fc\u00dfe.txt"},
  };
  for (const TNameCase& c : cases) {
    TMemoryStream archive;
    TXLSZipArchive zip;
    // Set before OpenWrite. With false, only the last path component is kept, as the seventh case
    // shows.
    zip.SetStoreRelativePath(c.StoreRelativePath);
    zip.OpenWrite(archive);
    Add(zip, c.Given, Text("x"));
    zip.Close();
    zip.OpenRead(archive);
    ASSERT_EQ(zip.Count(), 1);
    EXPECT_EQ(zip.Items(0).Name(), c.Stored) << Utf16ToUtf8(c.Given);
    const bool ascii = std::all_of(c.Stored.begin(), c.Stored.end(), [](char16_t ch) { return ch < 0x80; });
    // Only a name with a non-ASCII character gets the UTF-8 flag and the other MadeBy value.
    EXPECT_EQ(zip.Items(0).LocalFile().Flags, ascii ? 0 : 0x800);
    EXPECT_EQ(zip.Items(0).CentralDirectoryFile().MadeBy, ascii ? 20 : 0x0A14);
  }
  TMemoryStream archive;
  TXLSZipArchive zip;
  zip.OpenWrite(archive);
  // Each of these leaves no name once the drive, root and dot segments are removed.
  for (const char16_t* bad : {u"", u"..", u"C:\\", u"/./"})
    EXPECT_THAT([&] { Add(zip, bad, Text("x")); },
                ::testing::ThrowsMessage<Exception>(HasSubstr("Invalid file name")));
}

TEST(ZipWriter, MisuseIsRefused) {
  TMemoryStream archive;
  TXLSZipArchive zip;
  // Adding before OpenWrite throws.
  EXPECT_THROW(Add(zip, u"a.txt", Text("a")), Exception); // not open for writing
  zip.OpenWrite(archive);
  Add(zip, u"a.txt", Text("a"));
  // Duplicates are found without regard to case.
  EXPECT_THAT([&] { Add(zip, u"A.TXT", Text("b")); },
              ::testing::ThrowsMessage<Exception>("Duplicate file \"A.TXT\" in Zip"));
  TXLSZipWriteStream& first = zip.CreateStream(u"b.txt");
  // While a CreateStream entry is open, neither another stream nor AddStream is allowed.
  EXPECT_THAT([&] { zip.CreateStream(u"c.txt"); },
              ::testing::ThrowsMessage<Exception>("There is an active zip"));
  EXPECT_THAT([&] { Add(zip, u"c.txt", Text("c")); },
              ::testing::ThrowsMessage<Exception>("There is an active zip"));
  first.WriteBuffer("bee", 3);
  // The open entry with its 3 bytes becomes the second entry.
  zip.Close(); // completes the open entry

  zip.OpenRead(archive);
  ASSERT_EQ(zip.Count(), 2);
  EXPECT_EQ(Extract(zip.Items(1)), Text("bee"));
}

TEST(ZipWriter, FileIsWrittenWholeOnClose) {
  // A folder of this run's own: runs side by side must not share one.
  std::string made = (std::filesystem::path(::testing::TempDir()) / "tallyra_zip_writer_XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so the buffer must be writable; it returns null on
  // failure.
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const std::filesystem::path folder = made;
  const auto target = folder / "out.zip";
  { std::ofstream(target) << "old contents"; }
  TXLSZipArchive zip;
  zip.OpenWrite(target);
  Add(zip, u"a.txt", Text("alpha"));
  EXPECT_EQ(LoadBytes(target.string()), Text("old contents")); // nothing written before Close
  zip.Close();
  // The folder holds only out.zip, so whatever Close used on the way is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1); // no temporary left

  zip.OpenRead(target);
  ASSERT_EQ(zip.Count(), 1);
  EXPECT_EQ(Extract(zip.Items(0)), Text("alpha"));
  zip.Close();

  // The missing folder is not noticed until Close writes.
  zip.OpenWrite(folder / "missing" / "x.zip");
  Add(zip, u"a.txt", Text("alpha"));
  // A failed Close still leaves the archive closed.
  EXPECT_THAT([&] { zip.Close(); }, ::testing::ThrowsMessage<Exception>(HasSubstr("Cannot write file")));
  EXPECT_EQ(zip.OpenMode(), TXLSZipOpenMode::xzomClosed);
  // Opening a file that does not exist for reading throws.
  EXPECT_THROW(zip.OpenRead(folder / "missing.zip"), Exception);
  std::filesystem::remove_all(folder);
}
