#include "app/platform/IniFile.h"
#include "app/platform/TextCodec.h"
#include "tests/app/TestApp.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

using test::ReadAll;
using test::WriteFile;

const char* const Sample = "; comment=ignored\r\n"
                           "stray=before any section\r\n"
                           "[PCS]\r\n"
                           "  Path = C:\\Chem32\\ \r\n"
                           "path=second occurrence\r\n"
                           "Quoted=\"  kept blanks  \"\r\n"
                           "Single='x'\r\n"
                           "Half=\"open\r\n"
                           "Empty=\r\n"
                           "Eq=a=b\r\n"
                           "Esc=C:\\new\\table\r\n"
                           ";Path=commented\r\n"
                           "[pcs,1]\r\n"
                           "_INSTPATH$=C:\\Chem32\\1\r\n"
                           "[PCS]\r\n"
                           "Only=in the second section of the name\r\n";

struct TReadCase {
  const char* Section;
  const char* Key;
  const char* Expected; // nullptr: not found
};

TEST(IniText, ReadsWithWindowsRules) {
  const TIniText ini(QString::fromLatin1(Sample));
  const TReadCase cases[] = {
      {"PCS", "Path", "C:\\Chem32\\"},      // trimmed
      {"pcs", "PATH", "C:\\Chem32\\"},      // names without regard to case; first occurrence wins
      {"PCS", "Quoted", "  kept blanks  "}, // one pair of enclosing quotes dropped
      {"PCS", "Single", "x"},
      {"PCS", "Half", "\"open"}, // an unmatched quote stays
      {"PCS", "Empty", ""},
      {"PCS", "Eq", "a=b"},             // value after the first '='
      {"PCS", "Esc", "C:\\new\\table"}, // no escaping
      {"PCS,1", "_instpath$", "C:\\Chem32\\1"},
      {"PCS", "Only", nullptr},  // only the first section of a name is read
      {"PCS", ";Path", nullptr}, // comments are not keys
      {"", "stray", nullptr},    // lines before any section belong to none
      {"Missing", "Path", nullptr},
  };
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
    const auto v = ini.Value(QString::fromLatin1(c.Section), QString::fromLatin1(c.Key));
    if (!c.Expected) {
      EXPECT_FALSE(v.has_value());
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(v->toStdString(), c.Expected);
    }
  }
  EXPECT_EQ(ini.Sections(), (QStringList{"PCS", "pcs,1"}));
  EXPECT_EQ(ini.Keys("pcs").size(), 8);
}

TEST(IniInteger, ParsesAsTheRuntimeDoes) {
  const struct {
    const char* Text;
    std::optional<int32_t> Expected;
  } cases[] = {{"1", 1},
               {" -12 ", -12},
               {"+7", 7},
               {"0x1F", 31},
               {"$ff", 255},
               {"$FFFFFFFF", -1},
               {"2147483647", INT32_MAX},
               {"2147483648", {}},
               {"12abc", {}},
               {"", {}},
               {"abc", {}},
               {"1.5", {}},
               {"0x", {}}};
  for (const auto& c : cases)
    EXPECT_EQ(ParseIniInteger(QString::fromLatin1(c.Text)), c.Expected) << c.Text;
}

TEST(IniFile, WritesInPlaceKeepingEverythingElse) {
  QTemporaryDir dir;
  const QString fn =
      WriteFile(dir.filePath("ty.ini"), "; state\r\n[sample]\r\napproved=0\r\n\r\n[blank]\r\nfile=\r\n");
  TIniFile ini(fn);
  EXPECT_TRUE(ini.WriteInteger("SAMPLE", "Approved", 1)); // replaces the line, any case
  EXPECT_TRUE(ini.WriteString("sample", "note", "n"));    // new key at the end of its section
  EXPECT_TRUE(ini.WriteString("other", "k", "v"));        // new section at the end of the file
  EXPECT_EQ(ReadAll(fn), QByteArray("; state\r\n[sample]\r\nApproved=1\r\nnote=n\r\n\r\n[blank]\r\nfile=\r\n"
                                    "\r\n[other]\r\nk=v\r\n"));
  EXPECT_TRUE(ini.ReadBool("sample", "approved"));
  EXPECT_TRUE(ini.DeleteKey("sample", "note"));
  EXPECT_TRUE(ini.EraseSection("other"));
  EXPECT_EQ(ReadAll(fn), QByteArray("; state\r\n[sample]\r\nApproved=1\r\n\r\n[blank]\r\nfile=\r\n\r\n"));
}

TEST(IniFile, CreatesAMissingFileAndKeepsEncodings) {
  QTemporaryDir dir;
  TIniFile fresh(dir.filePath("new.ini"));
  EXPECT_EQ(fresh.ReadString("blank", "file", "def"), "def");
  EXPECT_TRUE(fresh.WriteString("blank", "file", QString::fromUtf8("C:\\Daten\\Prüfung.D")));
  // ANSI: Windows-1252 bytes, CRLF.
  EXPECT_EQ(ReadAll(dir.filePath("new.ini")), QByteArray("[blank]\r\nfile=C:\\Daten\\Pr\xFC"
                                                         "fung.D\r\n"));

  // A Unicode file stays Unicode.
  const QString u = dir.filePath("u.ini");
  WriteFile(u, EncodeText(u"[s]\r\nk=\u20AC\r\n", TTextEncoding::Utf16LeBom));
  TIniFile ui(u);
  EXPECT_EQ(ui.ReadString("s", "k"), QString(QChar(0x20AC)));
  EXPECT_TRUE(ui.WriteString("s", "j", QString(QChar(0x0416))));
  EXPECT_EQ(ReadAll(u), EncodeText(u"[s]\r\nk=\u20AC\r\nj=\u0416\r\n", TTextEncoding::Utf16LeBom));
}

TEST(IniFile, NeverOverwritesWhatItCannotRead) {
  // A path that exists but cannot be read as a file (here a folder) must not
  // be replaced by a file holding only the new key.
  QTemporaryDir dir;
  WriteFile(dir.filePath("ty.ini/inside"), "x");
  TIniFile ini(dir.filePath("ty.ini"));
  EXPECT_EQ(ini.ReadString("s", "k", "def"), "def");
  EXPECT_FALSE(ini.WriteString("s", "k", "v"));
  EXPECT_EQ(ReadAll(dir.filePath("ty.ini/inside")), "x");
}

// A write that fails says why in the system's words and leaves the file as
// it was; the next write that works clears the reason.
TEST(IniFile, AFailedWriteSaysWhy) {
  QTemporaryDir dir;
  const QByteArray before = "[sample]\r\napproved=0\r\n";
  const QString readOnly = WriteFile(dir.filePath("ro/ty.ini"), before);
  ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
  WriteFile(dir.filePath("folder/ty.ini/inside"), "x");
  const struct {
    const char* Name;
    QString File;
    const char* Reason;
  } cases[] = {
      {"read-only", readOnly, "Permission denied"},
      {"a folder in its place", dir.filePath("folder/ty.ini"), "Is a directory"},
      {"no folder", dir.filePath("none/ty.ini"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TIniFile ini(c.File);
    {
      test::TFilePermissionsBind asAUser; // root too is refused what a user is refused
      EXPECT_FALSE(ini.WriteBool("sample", "approved", true));
    }
    EXPECT_EQ(ini.ErrorString(), QString(c.Reason));
  }
  EXPECT_EQ(ReadAll(readOnly), before);

  TIniFile ini(readOnly);
  {
    test::TFilePermissionsBind asAUser;
    EXPECT_FALSE(ini.WriteBool("sample", "approved", true));
  }
  ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  EXPECT_TRUE(ini.WriteBool("sample", "approved", true));
  EXPECT_EQ(ini.ErrorString(), "");
}

TEST(MemIniFile, ReadsOnce) {
  QTemporaryDir dir;
  const QString fn = WriteFile(dir.filePath("TY~1.ini"), "[ChemStation]\nDataFile=C:\\data\\X1.D\n");
  TMemIniFile mem(fn);
  WriteFile(fn, "[ChemStation]\nDataFile=changed\n");
  EXPECT_EQ(mem.ReadString("chemstation", "datafile"), "C:\\data\\X1.D");
  EXPECT_EQ(TMemIniFile(dir.filePath("none.ini")).ReadString("a", "b", "d"), "d");
}

} // namespace
} // namespace tallyra::app
