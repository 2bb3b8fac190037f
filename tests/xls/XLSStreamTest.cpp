/*
 * Tests the workbook-stream layer: opening compound documents and flat files, reading records and
 * their CONTINUE pieces, reading and writing strings, splitting long records on write, the record
 * builder, and how extra document objects and macro storage are carried along. Reads go through
 * TReadFixture, which builds a compound document in memory with DocStream and opens a TXLSStream
 * on its Workbook stream. Writes go through TWriteFixture, which writes into a memory stream and
 * pulls the Workbook stream back out only after CloseStorage, because nothing is written before
 * the close. The order is always the same: set the source or target, open, read or write, then
 * close. TempDir holds the cases that need real files.
 */
#include "xls/XLSStream.h"
#include "tests/Samples.h"

#include "BIFFTestUtil.h"
#include "CompoundTestUtil.h"
#include "ReaderTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tallyra;
using namespace tallyra::test;

namespace {

// Each byte is from + i, wrapping past 255 through the uint8_t cast, so Seq(3, 254) gives 254,
// 255, 0. Every position gets a telling value, so a piece that lands in the wrong place shows up
// in a comparison.
TBytes Seq(size_t n, uint8_t from) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(from + i);
  return b;
}

// The 16-byte body begins 00 06 05 00, which is version 0x0600 (BIFF8) and type 0x0005 read
// little-endian. With its header the record is 20 bytes; tests compare Size() against this.
const TBytes kBof8 = Rec(0x0809, {0x00, 0x06, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

// A compound document with the given streams, as a memory stream to read.
std::unique_ptr<TMemoryStream> DocStream(std::initializer_list<std::pair<std::u16string, TBytes>> streams) {
  TCompoundFile doc;
  for (const auto& [name, data] : streams)
    doc.Root().CreateStream(name).SetData(data);
  auto s = std::make_unique<TMemoryStream>();
  const TBytes bytes = doc.SaveToBytes();
  s->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Rewinds the stream, because WriteBuffer leaves the position at the end and the reader starts
  // from the current position.
  s->SetPosition(0);
  return s;
}

// A stream opened for reading over workbook-stream bytes.
struct TReadFixture {
  // Source is declared before Stream, so it is built first and destroyed last; Stream keeps only a
  // raw pointer to it.
  std::unique_ptr<TMemoryStream> Source;
  TXLSStream Stream;
  explicit TReadFixture(const TBytes& workbook) : Source(DocStream({{u"Workbook", workbook}})) {
    Stream.SetSourceStream(Source.get());
    Stream.OpenStorageRead(u"");
    // Opening reads the first record header (Pos() is 4 afterwards), so seeking back to 0 lets
    // each test read the BOF header itself.
    Stream.Seek(0, 0);
  }
};

// What a write produced: the workbook stream of the document written to memory.
struct TWriteFixture {
  // Declared before Stream so that the target outlives the stream that writes into it.
  TMemoryStream Target;
  TXLSStream Stream;
  TWriteFixture() {
    Stream.SetTargetStream(&Target);
    Stream.OpenStorageWrite(u"", TExcelVersion::xvExcel97);
  }
  // Closing the storage is what writes the compound document into Target, so this may be called
  // only once, after all writes.
  TBytes Workbook() {
    Stream.CloseStorage();
    return TCompoundFile::Open(Target.Data())->Root().Find(u"Workbook")->Data();
  }
};

class TempDir {
public:
  // The process id keeps parallel test processes apart. remove_all first clears anything left by
  // an earlier run with the same pid.
  TempDir()
      : FPath(std::filesystem::temp_directory_path() / ("tallyra-xlsstream-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
  }
  ~TempDir() { std::filesystem::remove_all(FPath); }
  // Gives back UTF-16 because the open methods take their file name as a std::u16string.
  std::u16string File(const char* name) const { return Utf8ToUtf16((FPath / name).string()); }
  const std::filesystem::path& Path() const { return FPath; }

private:
  std::filesystem::path FPath;
};

} // namespace

TEST(XLSStreamOpen, WorkbookIsPreferredToBookAndOneOfThemIsNeeded) {
  auto both = DocStream({{u"Book", Rec(0x0809, {5})}, {u"Workbook", kBof8}});
  both->SetPosition(0);
  TXLSStream s;
  s.SetSourceStream(both.get());
  EXPECT_EQ(s.OpenStorageRead(u""), TExcelVersion::xvExcel97);
  // The Book stream's record is 5 bytes and kBof8 is 20, so a Size() of 20 shows that the Workbook
  // stream was the one opened.
  EXPECT_EQ(s.Size(), static_cast<int32_t>(kBof8.size()));
  EXPECT_EQ(s.Pos(), 4) << "the first header is consumed";
  EXPECT_EQ(both->Position(), 0) << "the source stream is left at its start";

  // A "Book" stream is Excel 5 unless its BOF says BIFF8, as ChemStation's do.
  auto book = DocStream({{u"BOOK", Rec(0x0809, {0x00, 0x05, 0x05, 0x00})}});
  s.SetSourceStream(book.get());
  EXPECT_EQ(s.OpenStorageRead(u""), TExcelVersion::xvExcel50);
  auto book8 = DocStream({{u"Book", kBof8}});
  s.SetSourceStream(book8.get());
  EXPECT_EQ(s.OpenStorageRead(u""), TExcelVersion::xvExcel97);

  auto neither = DocStream({{u"Sheet", kBof8}});
  s.SetSourceStream(neither.get());
  try {
    s.OpenStorageRead(u"");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "The file is not an Excel workbook");
  }
}

TEST(XLSStreamOpen, FlatFilesAreRecognisedByTheirBof) {
  TempDir dir;
  // Each pair is a BOF record id and the version expected for a flat file with it. The 0x0809 and
  // 0x0031 ids both give xvNone.
  const std::pair<uint16_t, TExcelVersion> cases[] = {{0x0809, TExcelVersion::xvNone},
                                                      {0x0409, TExcelVersion::xvExcel40},
                                                      {0x0209, TExcelVersion::xvExcel30},
                                                      {0x0009, TExcelVersion::xvExcel21},
                                                      {0x0031, TExcelVersion::xvNone}};
  for (const auto& [id, version] : cases) {
    WriteFileBytes(dir.Path() / "flat.xls", Rec(id, {2, 0, 0x10, 0}));
    TXLSStream s;
    EXPECT_EQ(s.OpenStorageRead(dir.File("flat.xls")), version) << id;
    // A flat file is not wrapped in a compound document, so no header is used up at open: Pos()
    // stays 0 and Size() counts all 8 bytes.
    EXPECT_EQ(s.Pos(), 0);
    EXPECT_EQ(s.Size(), 8);
  }
  // Handed in as a source stream, a flat file is not recognised.
  TMemoryStream flat;
  const TBytes bytes = Rec(0x0409, {2, 0, 0x10, 0});
  flat.WriteBuffer(bytes.data(), 8);
  flat.SetPosition(0);
  TXLSStream s;
  // A source stream is only searched as a compound document, so these flat bytes throw here, as
  // does a file that does not exist.
  s.SetSourceStream(&flat);
  EXPECT_THROW(s.OpenStorageRead(u""), Exception);
  EXPECT_THROW(s.OpenStorageRead(dir.File("missing.xls")), Exception);
}

TEST(XLSStreamOpen, ChemStationReportWorkbooksOpenAsBookWithBiff8Records) {
  // Needs sample workbooks on disk and is skipped without them. Each one must open as BIFF8 and
  // hold more than 100 records.
  const auto files = FindReportWorkbooks(TALLYRA_SAMPLES_DIR);
  if (files.empty())
    TALLYRA_SKIP_WITHOUT_SAMPLES("no REPORT01.XLS under " << TALLYRA_SAMPLES_DIR << " (sample data absent)");
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    TXLSStream s;
    EXPECT_EQ(s.OpenStorageRead(Utf8ToUtf16(file.string())), TExcelVersion::xvExcel97);
    s.Seek(0, 0);
    TBIFFHeader h;
    TBytes body;
    ASSERT_TRUE(s.ReadRecord(h, body));
    EXPECT_EQ(h.RecID, 0x0809);
    EXPECT_EQ(body[0] | body[1] << 8, 0x0600) << "BIFF8 records in a 'Book' stream";
    size_t records = 1;
    while (s.ReadRecord(h, body))
      ++records;
    EXPECT_GT(records, 100u);
  }
}

// The kept elements of a read document travel into the next written one
// byte-identical, and the written one never holds the read workbook stream.
TEST(XLSStreamOpen, ExtraObjectsOfAReadDocumentAreWrittenUnchanged) {
  // Starts from a real document, then adds a Book stream and a macro storage, so the check covers
  // streams this code does not read itself.
  const auto source = TCompoundFile::OpenFile(TALLYRA_FIXTURE_DIR "/cfb/libreoffice.xls");
  TCompoundFile withBook;
  source->Root().CopyTo(withBook.Root());
  withBook.Root().CreateStream(u"Book").SetData(kBof8);
  withBook.Root().CreateStorage(u"_VBA_PROJECT_CUR").CreateStream(u"PROJECT").SetData(Seq(300, 1));
  TMemoryStream in;
  const TBytes bytes = withBook.SaveToBytes();
  in.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  in.SetPosition(0);

  TExtraObjects extra;
  TXLSStream reader;
  reader.SetSourceStream(&in);
  reader.SetExtraObjects(&extra);
  EXPECT_EQ(reader.OpenStorageRead(u""), TExcelVersion::xvExcel97);
  reader.CloseStorage();
  ASSERT_NE(extra.SavedStorage(), nullptr);

  TMemoryStream out;
  TXLSStream writer;
  writer.SetTargetStream(&out);
  writer.SetExtraObjects(&extra);
  writer.OpenStorageWrite(u"", TExcelVersion::xvExcel97);
  // Passes the BOF body without its 4-byte header, together with the record id and the body length
  // of 16.
  writer.WriteBufHeader(kBof8.data() + 4, 0x0809, 16);
  writer.CloseStorage();

  const auto written = TCompoundFile::Open(out.Data());
  EXPECT_EQ(written->Root().Find(u"Workbook")->Data(), kBof8);
  EXPECT_EQ(written->Root().Find(u"Book"), nullptr);
  std::vector<std::string> expected = StreamManifest(withBook.Root(), "x");
  // Both Workbook streams differ by design, and Book must vanish. Once those lines are removed,
  // every other stream must match in name and content.
  std::erase_if(expected, [](const std::string& l) {
    return l.starts_with("x Book ") || l.starts_with("x Workbook ");
  });
  std::vector<std::string> got = StreamManifest(written->Root(), "x");
  std::erase_if(got, [](const std::string& l) { return l.starts_with("x Workbook "); });
  EXPECT_EQ(got, expected);
  EXPECT_EQ(written->Root().CLSID(), source->Root().CLSID());
}

TEST(XLSStreamOpen, WrittenFilesAppearWholeOrNotAtAll) {
  TempDir dir;
  {
    TXLSStream s;
    s.OpenStorageWrite(dir.File("out.xls"), TExcelVersion::xvExcel97);
    s.WriteBufHeader(kBof8.data() + 4, 0x0809, 16);
    // The write happens only at CloseStorage, so a failed write never leaves a partial file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.xls")) << "nothing is written before the close";
    s.CloseStorage();
  }
  EXPECT_EQ(TCompoundFile::OpenFile(dir.Path() / "out.xls")->Root().Find(u"Workbook")->Data(), kBof8);

  TXLSStream s;
  s.OpenStorageWrite(dir.File("flat.xls"), TExcelVersion::xvExcel40);
  s.WriteHeader(0x0409, 0);
  s.CloseStorage();
  // A version before BIFF5 is written as a flat file: just the records, with no compound document
  // around them.
  EXPECT_EQ(ReadFileBytes(dir.Path() / "flat.xls"), Rec(0x0409, {}));

  s.OpenStorageWrite(dir.File("missing/out.xls"), TExcelVersion::xvExcel97);
  s.WriteHeader(0x000A, 0);
  // The directory does not exist, so the close fails, nothing is created, and the stream is left
  // closed: the next write throws.
  EXPECT_THROW(s.CloseStorage(), Exception);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
  EXPECT_THROW(s.WWord(1), Exception) << "closed after the failure";

  try {
    // There is neither a file name nor a target stream here, so opening fails with the message
    // checked below.
    s.OpenStorageWrite(u"", TExcelVersion::xvExcel97);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Filename is missing");
  }
}

TEST(XLSStreamOpen, RawFilesAreWrittenAtCloseAndReadBack) {
  TempDir dir;
  TXLSStream s;
  s.OpenRawFileStreamWrite(dir.File("raw.bin"));
  s.WLWord(0x01020304);
  s.CloseStorage();
  // WLWord writes little-endian, so 0x01020304 becomes the bytes 4, 3, 2, 1.
  EXPECT_EQ(ReadFileBytes(dir.Path() / "raw.bin"), (TBytes{4, 3, 2, 1}));
  s.OpenRawFileStreamRead(dir.File("raw.bin"));
  EXPECT_EQ(s.FileVersion(), TExcelVersion::xvExcel97);
  // A raw stream reports Size() 0 even though its 4 bytes can be read. Reading a fifth byte
  // throws.
  EXPECT_EQ(s.Size(), 0);
  uint8_t b[4];
  EXPECT_EQ(s.Read(b, 4), 4);
  EXPECT_EQ(b[0], 4);
  EXPECT_THROW(s.Read(b, 1), Exception);
}

TEST(XLSStreamRead, ContinuedReadingFollowsEachPieceByItsOwnLength) {
  const TBytes body = Seq(180, 0);
  // The 180-byte body is split into pieces of 100, 50 and 30 bytes. The third piece uses the first
  // record's id 0x00EB, not 0x003C, and is still taken as a continuation.
  const TBytes wb = Cat({Rec(0x00EB, TBytes(body.begin(), body.begin() + 100)),
                         Rec(0x003C, TBytes(body.begin() + 100, body.begin() + 150)),
                         Rec(0x00EB, TBytes(body.begin() + 150, body.end())), Rec(0x000A, {})});
  TReadFixture f(wb);
  TBIFFHeader h;
  ASSERT_EQ(f.Stream.ReadHeader(h), 4);
  f.Stream.BeginCONTINUERead();
  // CONTINUE reading cannot be started twice without ending it in between.
  EXPECT_THROW(f.Stream.BeginCONTINUERead(), Exception);
  TBytes got(180);
  f.Stream.Read(got.data(), 40);
  f.Stream.Read(got.data() + 40, 108); // crosses into the first CONTINUE
  // 40 + 108 = 148 bytes have been read, and the CONTINUE piece covers bytes 100 to 150, so 2 of
  // its bytes are left.
  EXPECT_EQ(f.Stream.CONTINUEPieceRemaining(), 2);
  f.Stream.Read(got.data() + 148, 32);
  EXPECT_EQ(got, body);
  f.Stream.EndCONTINUERead();
  ASSERT_EQ(f.Stream.ReadHeader(h), 4);
  EXPECT_EQ(h.RecID, 0x000A);
}

TEST(XLSStreamRead, ContinuedReadingRejectsAnotherRecordAndSkipsTheFrtPrefix) {
  // A record of another id (0x0031) right after the first one ends the continuation with an
  // exception.
  TReadFixture f(Cat({Rec(0x00EB, Seq(10, 0)), Rec(0x0031, Seq(10, 10))}));
  TBIFFHeader h;
  f.Stream.ReadHeader(h);
  f.Stream.BeginCONTINUERead();
  TBytes got(20);
  try {
    f.Stream.Read(got.data(), 20);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "CONTINUE record is missing");
  }

  TBytes frt = Seq(14, 200);
  frt.insert(frt.end(), {1, 2, 3});
  // The 0x0866 piece's first 14 bytes are skipped. The 8 bytes read are the first piece's 0 to 4,
  // then 1, 2, 3.
  TReadFixture g(Cat({Rec(0x00EB, Seq(5, 0)), Rec(0x0866, frt)}));
  g.Stream.ReadHeader(h);
  g.Stream.BeginCONTINUERead();
  TBytes eight(8);
  g.Stream.Read(eight.data(), 8);
  EXPECT_EQ(eight, (TBytes{0, 1, 2, 3, 4, 1, 2, 3}));
}

TEST(XLSStreamRead, ShortReadsAreErrorsAndHeadersEndLoopsQuietly) {
  TReadFixture f(Cat({Rec(0x0031, Seq(20, 0)), TBytes{0x0A, 0x00}}));
  TBIFFHeader h;
  TBytes body;
  ASSERT_TRUE(f.Stream.ReadRecord(h, body));
  EXPECT_EQ(body, Seq(20, 0));
  // Only 2 bytes follow the 24-byte record, which is too few for a header: the peek returns 0
  // instead of throwing.
  EXPECT_EQ(f.Stream.PeekHeader(), 0) << "two bytes left";
  // The peek does not rewind when it comes up short, so the position has moved from 24 to 26.
  EXPECT_EQ(f.Stream.Pos(), 26) << "left where the short read ended";
  EXPECT_EQ(f.Stream.ReadHeader(h), 0);

  TReadFixture g(Rec(0x0031, Seq(20, 0)));
  g.Stream.ReadHeader(h);
  TBytes big(30);
  // Asking for 30 bytes from a 20-byte body throws rather than reading into the next record.
  EXPECT_THROW(g.Stream.Read(big.data(), 30), Exception);

  TBytes truncated = Rec(0x0031, Seq(20, 0));
  // Keeps only 10 of the 20 body bytes, so ReadRecord throws.
  truncated.resize(14);
  TReadFixture k(truncated);
  EXPECT_THROW(k.Stream.ReadRecord(h, body), Exception);
}

TEST(XLSStreamRead, WideStringsInBothWidthsAndHostileLengths) {
  TReadFixture f(TBytes{0, 'a', 0xE9, 1, 'b', 0, 0x3A9 & 0xFF, 0x3A9 >> 8, 1, 'x', 0});
  std::u16string s;
  // Flag byte 0 means 8-bit characters, read as Latin-1 (0xE9 becomes é): 1 + 2 = 3 bytes used.
  // Flag 1 means 16-bit characters: 1 + 4 = 5 bytes.
  EXPECT_EQ(f.Stream.ReadWideString(2, s), 3);
  EXPECT_EQ(s, u"a\u00e9");
  EXPECT_EQ(f.Stream.ReadWideString(2, s), 5);
  EXPECT_EQ(s, u"b\u03a9");
  // Lengths far beyond the stream, and negative ones, throw instead of allocating.
  EXPECT_THROW(f.Stream.ReadWideString(0x7FFFFFFF, s), Exception);
  EXPECT_THROW(f.Stream.ReadWideString(-1, s), Exception);
}

TEST(XLSStreamWrite, EmptyStringsAreAZeroCountWithoutFlag) {
  TWriteFixture f;
  // An empty string is written as a zero count with no flag byte. The non-empty Str16 and Str8
  // inputs already start with their flag byte, followed by the characters.
  f.Stream.WriteUnicodeStr16("");
  f.Stream.WriteWideString(u"", true);
  f.Stream.WriteUnicodeStr16(std::string("\x01"
                                         "A\0B\0",
                                         5));
  f.Stream.WriteUnicodeStr8(std::string("\0xy", 3));
  f.Stream.WriteWideString(u"\u03a9", false);
  EXPECT_EQ(f.Stream.WrittenBytes(), 5 + 3 + 2);
  EXPECT_EQ(f.Workbook(), (TBytes{0, 0, 0, 0, 2, 0, 1, 'A', 0, 'B', 0, 2, 0, 'x', 'y', 1, 0xA9, 0x03}));
}

TEST(XLSStreamWrite, WriteCONTINUESplitsAt8224Bytes) {
  // 8224 bytes fit in one record. 8225 bytes add a 1-byte CONTINUE. 16453 bytes split into 8224 +
  // 8224 + 5.
  for (int32_t n : {8224, 8225, 16448 + 5}) {
    TWriteFixture f;
    const TBytes body = Seq(size_t(n), 7);
    f.Stream.WriteCONTINUE(0x00FC, body.data(), n);
    TBytes expected = Rec(0x00FC, TBytes(body.begin(), body.begin() + std::min(n, 8224)));
    for (int32_t at = 8224; at < n; at += 8224)
      expected =
          Cat({expected, Rec(0x003C, TBytes(body.begin() + at, body.begin() + std::min(n, at + 8224)))});
    EXPECT_EQ(f.Workbook(), expected) << n;
  }
}

TEST(XLSStreamWrite, SplittingKeepsShortBodiesWholeAndContinuesLongOnes) {
  for (int32_t n : {8224, 8225, 20000}) {
    TWriteFixture f;
    const TBytes body = Seq(size_t(n), 3);
    f.Stream.BeginCONTINUEWrite(8224);
    // The header is written with length 0 inside a CONTINUE write. Ending the write leaves the
    // same split as WriteCONTINUE, though the data came in 1000-byte slices.
    f.Stream.WriteHeader(0x00EB, 0);
    // In uneven slices, as drawing records are written.
    for (int32_t at = 0; at < n; at += 1000)
      EXPECT_EQ(f.Stream.Write(body.data() + at, std::min(1000, n - at)), 0);
    f.Stream.EndCONTINUEWrite();
    f.Stream.WriteHeader(0x000A, 0);
    TBytes expected = Rec(0x00EB, TBytes(body.begin(), body.begin() + std::min(n, 8224)));
    for (int32_t at = 8224; at < n; at += 8224)
      expected =
          Cat({expected, Rec(0x003C, TBytes(body.begin() + at, body.begin() + std::min(n, at + 8224)))});
    EXPECT_EQ(f.Workbook(), Cat({expected, Rec(0x000A, {})})) << n;
  }
}

TEST(XLSStreamWrite, TypedWriters) {
  TWriteFixture f;
  // The body is 1200 = 0x04B0, stored little-endian as B0 04 behind a length of 2.
  f.Stream.WriteWord(0x0042, 1200);
  // Each field is written as 16 bits, so 0x10002 keeps only its low word 2.
  f.Stream.WriteCellArea({1, 0x10002, 3, 4});
  // The first word packs version 0xF with instance 2 shifted left by 4, which gives 0x2F. It is
  // followed by the type 0xF000 and the length in little-endian order.
  f.Stream.WriteMSOHeader(0xF, 2, 0xF000, 0x01020304);
  EXPECT_EQ(f.Stream.WrittenBytes(), 8);
  EXPECT_EQ(f.Workbook(),
            (TBytes{0x42, 0, 2, 0, 0xB0, 0x04, 1, 0, 2, 0, 3, 0, 4, 0, 0x2F, 0, 0, 0xF0, 4, 3, 2, 1}));

  TMemoryStream target;
  TXLSStream s;
  s.SetTargetStream(&target);
  s.OpenStorageWrite(u"", TExcelVersion::xvExcel2007);
  try {
    s.WriteCellArea({});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unhandled Excel version");
  }
}

TEST(XLSStreamWrite, WriteFileTakesHexPairsAndPadsAShortFile) {
  TempDir dir;
  // Pairs are parsed as hex, and digits the parser does not take count as 0. The body is then
  // padded with zeros to the requested length of 5.
  std::ofstream(dir.Path() / "rec.txt") << "0A ff 1z 7";
  TWriteFixture f;
  f.Stream.WriteFile(0x0099, 5, dir.File("rec.txt"));
  // "ff": lower-case digits count as 0; "1z": z counts as 0.
  EXPECT_EQ(f.Workbook(), (TBytes{0x99, 0, 5, 0, 0x0A, 0x00, 0x10, 0, 0}));
}

TEST(XLSRecordBuilder, GrowsWithoutLimitAndNeverKeepsEarlierBytes) {
  TXLSRecordBuilder b;
  TWriteFixture f;
  // 9000 bytes in one builder are written as 8224 bytes plus a 776-byte CONTINUE, whatever the
  // builder's size.
  b.WBytes(Seq(9000, 1));
  b.WriteTo(f.Stream, 0x00FC);
  b.Clear();
  b.WWord(0x1234);
  b.WLWord(0xA0B0C0D0);
  b.WDouble(1.5);
  b.WZeros(2);
  b.PutWord(0, 0x5678);
  // The body is 2 + 4 + 8 + 2 = 16 bytes, so a word at offset 15 would run past its end.
  EXPECT_THROW(b.PutWord(15, 1), Exception);
  b.WriteTo(f.Stream, 0x0203);
  const TBytes big = Seq(9000, 1);
  EXPECT_EQ(f.Workbook(),
            Cat({Rec(0x00FC, TBytes(big.begin(), big.begin() + 8224)),
                 Rec(0x003C, TBytes(big.begin() + 8224, big.end())),
                 Rec(0x0203, {0x78, 0x56, 0xD0, 0xC0, 0xB0, 0xA0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0})}));
}

namespace {
// HasData returns true, so the writer asks this holder to write its storage. FSeen records whether
// a later read found _VBA_PROJECT_CUR, which only WriteVBA can have created here.
class TRecordingVBA : public TXLSVBA {
public:
  bool HasData() const override { return true; }
  void ReadFromStorage(const TCompoundEntry& root) override {
    FSeen = root.Find(u"_VBA_PROJECT_CUR") != nullptr;
  }
  void WriteToStorage(TCompoundEntry& storage) override { storage.CreateStream(u"PROJECT").SetData({1, 2}); }
  bool FSeen = false;
};
} // namespace

TEST(XLSStreamOpen, TheMacroHolderReadsAndWritesItsStorage) {
  TRecordingVBA vba;
  TMemoryStream target;
  TXLSStream w(&vba);
  w.SetTargetStream(&target);
  w.OpenStorageWrite(u"", TExcelVersion::xvExcel97);
  w.WriteVBA();
  w.CloseStorage();
  target.SetPosition(0);
  TXLSStream r(&vba);
  r.SetSourceStream(&target);
  r.OpenStorageRead(u"");
  EXPECT_TRUE(vba.FSeen);
}

// A workbook stream far larger than the read window, read from memory (in
// place) and from a file on disk (a window at a time): records, peeks and a
// body continued across the window's edges read the same either way.
TEST(XLSStreamRead, RecordsReadTheSameFromMemoryAndThroughTheFileWindow) {
  std::vector<std::pair<uint16_t, TBytes>> records;
  TBytes wb = kBof8;
  // Adds records until the stream passes 200000 bytes, well beyond the read window. Bodies run
  // from 0 to 288 bytes, with ids cycling through 0x0200 to 0x0231.
  for (uint16_t i = 0; wb.size() < 200000; ++i) {
    const TBytes body = Seq(size_t(i % 97) * 3, uint8_t(i));
    records.emplace_back(uint16_t(0x0200 + i % 50), body);
    wb = Cat({wb, Rec(records.back().first, body)});
  }
  // A body of 20,000 bytes in three pieces, across the 64 KiB marks.
  const TBytes longBody = Seq(20000, 7);
  // The 20000-byte body is split into 8224 + 8224 + 3552 bytes, and both later pieces are CONTINUE
  // records.
  wb = Cat({wb, Rec(0x00EB, TBytes(longBody.begin(), longBody.begin() + 8224)),
            Rec(0x003C, TBytes(longBody.begin() + 8224, longBody.begin() + 16448)),
            Rec(0x003C, TBytes(longBody.begin() + 16448, longBody.end())), Rec(0x000A, {})});

  TempDir dir;
  TCompoundFile doc;
  doc.Root().CreateStream(u"Workbook").SetData(wb);
  doc.SaveToFile(dir.Path() / "big.xls");
  const TBytes file = ReadFileBytes(dir.Path() / "big.xls");
  TMemoryStream memory;
  memory.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
  memory.SetPosition(0);

  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file" : "memory");
    TXLSStream s;
    if (!fromFile) s.SetSourceStream(&memory);
    ASSERT_EQ(s.OpenStorageRead(fromFile ? dir.File("big.xls") : u""), TExcelVersion::xvExcel97);
    ASSERT_EQ(s.Size(), static_cast<int32_t>(wb.size()));
    s.Seek(0, 0);
    TBIFFHeader h;
    TBytes body;
    ASSERT_TRUE(s.ReadRecord(h, body));
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(s.PeekHeader(), records[i].first) << "record " << i;
      ASSERT_TRUE(s.ReadRecord(h, body));
      ASSERT_EQ(h.RecID, records[i].first) << "record " << i;
      ASSERT_EQ(body, records[i].second) << "record " << i;
    }
    ASSERT_EQ(s.ReadHeader(h), 4);
    s.BeginCONTINUERead();
    TBytes got(longBody.size());
    s.Read(got.data(), 5);
    // The first 5-byte read moves the rest of the body off piece boundaries, so this single read
    // crosses both of them.
    s.Read(got.data() + 5, static_cast<int32_t>(got.size() - 5));
    EXPECT_EQ(got, longBody);
    s.EndCONTINUERead();
    ASSERT_EQ(s.ReadHeader(h), 4);
    EXPECT_EQ(h.RecID, 0x000A);
    EXPECT_EQ(s.ReadHeader(h), 0);
    EXPECT_EQ(s.Pos(), static_cast<int32_t>(wb.size()));
    // Back to any place, as the reader does for peeks and restarts.
    s.Seek(static_cast<int32_t>(kBof8.size()), 0);
    ASSERT_TRUE(s.ReadRecord(h, body));
    EXPECT_EQ(h.RecID, records[0].first);
    EXPECT_THROW(s.Seek(-1, 0), Exception);
  }
}
