// DOS time stamps, path look-up without regard to case, and the text codecs.
#include "app/platform/DosTime.h"
#include "app/platform/Environment.h"
#include "app/platform/PathUtils.h"
#include "app/platform/TextCodec.h"
#include "tests/app/TestApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

TEST(DosTime, Table) {
  const struct {
    QDate Date;
    QTime Time;
    uint32_t Expected;
  } cases[] = {
      {{1980, 1, 1}, {0, 0, 0}, 0x00210000},      // the earliest stamp
      {{1979, 12, 31}, {23, 59, 59}, 0x00210000}, // earlier clamps, never 0
      {{1970, 1, 1}, {0, 0, 0}, 0x00210000},
      {{2024, 2, 29}, {13, 45, 31}, (44u << 25) | (2u << 21) | (29u << 16) | (13u << 11) | (45u << 5) | 15u},
      {{2024, 2, 29}, {13, 45, 30}, (44u << 25) | (2u << 21) | (29u << 16) | (13u << 11) | (45u << 5) | 15u},
      {{2107, 12, 31}, {23, 59, 59}, static_cast<uint32_t>(DosTimeMax)},
      {{2200, 1, 1}, {0, 0, 0}, static_cast<uint32_t>(DosTimeMax)}, // later clamps
  };
  for (const auto& c : cases) {
    // Each case is built in local time, so the stamps hold wall-clock fields with no time-zone
    // shift.
    const QDateTime dt(c.Date, c.Time, Qt::LocalTime);
    EXPECT_EQ(static_cast<uint32_t>(DateTimeToDosTime(dt)), c.Expected) << dt.toString().toStdString();
  }
  // An invalid QDateTime gives 0, while a valid date before 1980 clamps to the earliest stamp,
  // whose month and day fields are both 1 (1 << 21 | 1 << 16), so 0 can only mean "no time".
  EXPECT_EQ(DateTimeToDosTime(QDateTime()), 0);
  // Back to wall-clock days: 2024-02-29 is day 45351; odd seconds were rounded down.
  TDateTime back = 0;
  ASSERT_TRUE(
      FileDateToDateTime(DateTimeToDosTime(QDateTime({2024, 2, 29}, {13, 45, 31}, Qt::LocalTime)), back));
  // The expected value is whole days plus the day fraction: 13:45:30 is 49530 seconds, and 49530 /
  // 86400 is added to 45351.
  EXPECT_EQ(back, 45351 + (13 * 3600 + 45 * 60 + 30) / 86400.0);
  // A stamp of 0 has month and day 0, so it cannot be converted and the call reports failure.
  EXPECT_FALSE(FileDateToDateTime(0, back));
}

TEST(DosTime, FileTimes) {
  QTemporaryDir dir;
  const QString f = test::WriteFile(dir.filePath("a.txt"), "x");
  QFile file(f);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The seconds are even (10), so the two-second resolution of the stamp loses nothing and the
  // comparison below is exact.
  const QDateTime when(QDate(2023, 5, 6), QTime(7, 8, 10), Qt::LocalTime);
  ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
  file.close();
  EXPECT_EQ(FileDosTime(f), DateTimeToDosTime(when));
  // A folder has a stamp too; only a missing path gives 0.
  EXPECT_NE(FileDosTime(dir.path()), 0);
  EXPECT_EQ(FileDosTime(dir.filePath("gone")), 0);
}

TEST(PathUtils, MasksAndNames) {
  const struct {
    const char* Name;
    const char* Mask;
    bool Match;
  } cases[] = {{"A.CH", "*.ch", true},
               {"a.ch", "*.CH", true},
               {"DAD1A.ch", "*.CH", true},
               {"A.CHX", "*.ch", false},
               {"NODOT", "*.*", true},
               {"X001.D", "*.d", true},
               {"report01.xls", "REPORT01.XLS", true},
               {"TY~1.MAC", "TY~?.mac", true},
               {"TY~12.MAC", "TY~?.mac", false},
               {"", "*", true},
               {"abc", "a*c*", true}};
  // Matching ignores case on both sides: "?" takes exactly one character, "*" any run including
  // none, and "*.*" also matches a name with no dot.
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMaskNoCase(QString::fromLatin1(c.Name), QString::fromLatin1(c.Mask)), c.Match)
        << c.Name << " ~ " << c.Mask;
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  // Every trailing delimiter is stripped, but the root "/" is kept as it is.
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a//"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(PathUtils, FindsFilesInAnyCase) {
  QTemporaryDir dir;
  test::WriteFile(dir.filePath("X1.D/report01.xls"), "r");
  test::WriteFile(dir.filePath("X1.D/DAD1B.ch"), "b");
  test::WriteFile(dir.filePath("X1.D/dad1a.CH"), "a");
  test::WriteFile(dir.filePath("X1.D/Sample.Mac"), "m");
  QDir().mkpath(dir.filePath("X1.D/SUB.CH"));
  const QString d = dir.filePath("X1.D");
  EXPECT_EQ(FindNoCase(d, "REPORT01.XLS"), d + "/report01.xls");
  EXPECT_EQ(FindNoCase(d, "DA01.XLS"), QString());
  // Empty names, dot entries and names holding a separator give no result, so a look-up never
  // leaves the folder d.
  for (const char* notAName : {"", ".", "..", "../X1.D", "sub/../report01.xls"})
    EXPECT_EQ(FindNoCase(d, notAName), QString()) << notAName;
  // DAD1B.ch was written first and sorts first by byte value, so the expected case-insensitive
  // order passes with neither writing order nor a plain byte sort; the folder SUB.CH is left out
  // of Files.
  EXPECT_EQ(ListFolderNoCase(d, "*.ch", TEntryKind::Files), (QStringList{"dad1a.CH", "DAD1B.ch"}));
  EXPECT_EQ(ListFolderNoCase(d, "*.ch", TEntryKind::Folders), (QStringList{"SUB.CH"}));
  EXPECT_EQ(ListFolderNoCase(dir.filePath("missing"), "*.*"), QStringList());
  // Each path component is matched without regard to case against what is on disk.
  EXPECT_EQ(ResolvePathNoCase(dir.path() + "/x1.d/SAMPLE.MAC"), d + "/Sample.Mac");
  // Once a component is not found, it and everything after it are kept as written.
  EXPECT_EQ(ResolvePathNoCase(dir.path() + "/x1.d/new/file"), d + "/new/file"); // the rest as written

  TMemoryEnvironment env;
  // The variable maps drive C to the temporary folder; its backslashes become slashes and each
  // component is looked up without regard to case.
  env.Set("TALLYRA_DRIVE_C", dir.path());
  EXPECT_EQ(FromWindowsPath("C:\\X1.D\\REPORT01.XLS", env), d + "/report01.xls");
  EXPECT_EQ(FromWindowsPath("c:\\x1.d\\", env), d + "/");
  EXPECT_EQ(FromWindowsPath("D:\\data\\X.D", env), "/data/X.D"); // unmapped drive: the root
  EXPECT_EQ(FromWindowsPath("relative\\a", env), "relative/a");
}

// Within a names scope each folder is listed once: a look-up answers as
// without one, a file added meanwhile in another case is not seen, and a
// look-up after the scope sees it.
TEST(PathUtils, NamesScopeListsEachFolderOnce) {
  QTemporaryDir dir;
  test::WriteFile(dir.filePath("X1.D/report01.xls"), "r");
  const QString d = dir.filePath("X1.D");
  {
    const TFolderNamesScope scope;
    EXPECT_EQ(FindNoCase(d, "REPORT01.XLS"), d + "/report01.xls");
    EXPECT_EQ(FindNoCase(d, "SAMPLE.MAC"), QString());
    EXPECT_EQ(FindNoCase(dir.filePath("missing"), "SAMPLE.MAC"), QString());
    // Written while the scope already holds a listing of d that lacks it.
    test::WriteFile(dir.filePath("X1.D/sample.mac"), "m");
    EXPECT_EQ(FindNoCase(d, "SAMPLE.MAC"), QString());
    EXPECT_EQ(FindNoCase(d, "sample.mac"), d + "/sample.mac"); // the exact spelling is looked up directly
  }
  EXPECT_EQ(FindNoCase(d, "SAMPLE.MAC"), d + "/sample.mac");
}

TEST(Environment, Folders) {
  TMemoryEnvironment env;
  // With no TALLYRA_PROGRAMDATA set, the answer is empty rather than a default.
  EXPECT_EQ(CommonAppDataFolder(env), QString());
  // With no TEMP set, Qt's temporary path is used, with a trailing delimiter added.
  EXPECT_EQ(GetTempFolder(env), IncludeTrailingPathDelimiter(QDir::tempPath()));
  env.Set("TEMP", "/var/tmp/x");
  env.Set("TALLYRA_PROGRAMDATA", "/srv/programdata/");
  env.Set("TALLYRA_WINDIR", "/srv/windows");
  EXPECT_EQ(GetTempFolder(env), "/var/tmp/x/");
  // A trailing delimiter is removed here but added for the temporary folder above.
  EXPECT_EQ(CommonAppDataFolder(env), "/srv/programdata");
  EXPECT_EQ(WindowsFolder(env), "/srv/windows");
}

TEST(TextCodec, Windows1252) {
  QByteArray all;
  // All 256 byte values, so the table is checked in both directions.
  for (int i = 0; i < 256; ++i)
    all.append(static_cast<char>(i));
  const QString text = DecodeWindows1252(all);
  EXPECT_EQ(text[0x80], QChar(0x20AC));
  EXPECT_EQ(text[0x81], QChar(0x81)); // unassigned bytes keep their value
  EXPECT_EQ(text[0x9F], QChar(0x0178));
  EXPECT_EQ(text[0xE9], QChar(0xE9));
  EXPECT_EQ(EncodeWindows1252(text), all); // every byte survives the round trip
  // Characters outside the code page become "?"; the emoji, two UTF-16 units, gives a single "?".
  EXPECT_EQ(EncodeWindows1252(u"\u0416\U0001F600x"), QByteArray("??x"));
}

TEST(TextCodec, Utf16AndBoms) {
  // The BOM FF FE, then "<", "a" and U+20AC, each as two little-endian bytes.
  const QByteArray xml("\xFF\xFE<\0a\0\xAC\x20", 8);
  EXPECT_EQ(DetectEncoding(xml), TTextEncoding::Utf16LeBom);
  EXPECT_EQ(DecodeUtf16Le(xml), QStringLiteral(u"<a\u20AC"));
  EXPECT_EQ(DecodeUtf16Le(QByteArray("a\0b", 3)), "a"); // an odd last byte is dropped
  // The UTF-8 BOM selects UTF-8, and the decoded text leaves the BOM out.
  EXPECT_EQ(DecodeText("\xEF\xBB\xBFx\xC3\xA9", DetectEncoding("\xEF\xBB\xBFx\xC3\xA9")),
            QStringLiteral(u"x\u00E9"));
  EXPECT_EQ(DecodeText(QByteArray("\xFE\xFF\0A", 4), TTextEncoding::Utf16BeBom), "A");
  // Without a BOM, text is taken as Windows-1252.
  EXPECT_EQ(DetectEncoding("plain"), TTextEncoding::Windows1252);
  for (auto enc : {TTextEncoding::Windows1252, TTextEncoding::Utf8Bom, TTextEncoding::Utf16LeBom,
                   TTextEncoding::Utf16BeBom}) {
    const QString t = QStringLiteral(u"K\u00E4se\r\n");
    // Detection must recover each encoding from what EncodeText wrote, so the three BOM encodings
    // have to write their BOM.
    EXPECT_EQ(DecodeText(EncodeText(t, enc), DetectEncoding(EncodeText(t, enc))), t);
  }
}

TEST(TextCodec, ReadsBoundedAndWritesWhole) {
  QTemporaryDir dir;
  const QString f = test::WriteFile(dir.filePath("big"), QByteArray(100, 'x'));
  // The limit is a byte count: a file one byte larger than the limit is refused, and an equal size
  // is read.
  EXPECT_FALSE(ReadFileBytes(f, 99).has_value());
  EXPECT_EQ(ReadFileBytes(f, 100)->size(), 100);
  EXPECT_FALSE(ReadFileBytes(dir.filePath("none")).has_value());
  EXPECT_TRUE(WriteFileAtomic(f, "new"));
  EXPECT_EQ(test::ReadAll(f), "new");
  // A missing parent folder makes the write fail instead of creating the folders.
  EXPECT_FALSE(WriteFileAtomic(dir.filePath("no/such/folder/f"), "x"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"big"}); // no temporary left behind
}

} // namespace
} // namespace tallyra::app
