/*
 * Tests the readers of ChemStation sample data: the acquisition-time parser against a JSON fixture
 * table and hand-written cases, the word and trim helpers, and the signal-file header in its
 * narrow and wide layouts. They also cover sample information from .MAC and XML text and the XML
 * multiplier. DateText turns a parsed day count into comparable text, and Header builds the
 * synthetic headers that the layout tests feed to ParseSignalHeader.
 */
#include "app/SampleHeader.h"
#include "app/platform/TextCodec.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/TestApp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

// Counts days from 1899-12-30, rounded to the whole millisecond; 0 stands for "no time" and gives
// an empty string, so a failed parse and a missing time compare alike.
QString DateText(TDateTime t) {
  if (t == 0) return {};
  return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
      .addMSecs(qint64(std::llround(t * 86400000.0)))
      .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QJsonObject Expected() {
  // If the fixture cannot be opened, the EXPECT fails and the object comes back empty, so the case
  // count check below fails as well.
  QFile f(QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/expected.json"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(f.readAll()).object();
}

TEST(AcqTime, TheTableOfForms) {
  const QJsonArray cases = Expected().value("acq_time_cases").toArray();
  ASSERT_GE(cases.size(), 15);
  for (const auto& c : cases) {
    const QString text = c.toObject().value("text").toString();
    const QString want = c.toObject().value("acq_time").toString();
    TDateTime t = 0;
    const bool ok = TryParseAcqTime(text, t);
    // An empty acq_time in the fixture marks a text that must not parse.
    EXPECT_EQ(ok, !want.isEmpty()) << text.toStdString();
    EXPECT_EQ(ok ? DateText(t) : QString(), want) << text.toStdString();
    // Without a signal file an unparsable text gives 0.
    EXPECT_EQ(ParseAcqTime(text), ok ? t : 0.0) << text.toStdString();
  }
  // The value is the exact day count plus the time of day.
  TDateTime t = 0;
  ASSERT_TRUE(TryParseAcqTime(QStringLiteral("07.03.2015 14:05:09"), t));
  // 14:05:09 is 50709 seconds, so 50709000 ms over the 86400000 ms of a day is added to day 42070.
  EXPECT_EQ(t, 42070.0 + (14 * 3600 + 5 * 60 + 9) * 1000 / 86400000.0);
}

TEST(AcqTime, MoreOrdersAndOddWords) {
  const struct {
    const char* Text;
    const char* Want;
  } cases[] = {
      {"12/31/2015 23:59:59", "2015-12-31 23:59:59"}, // 31 > 12: the second word is the day
      {"31/12/2015 00:00:00", "2015-12-31 00:00:00"},
      {"1.2.2015 1:00:00 pm", "2015-02-01 13:00:00"}, // a dot at position 2: day first; "pm" in any case
      {"5 jan 2015 1:00:00 AM", "2015-01-05 01:00:00"},
      {"5 Jan 2015", "2015-01-05 00:00:00"},       // missing time words count as 0
      {"5 Jan 2015 x y z", "2015-01-05 00:00:00"}, // words that are no number count as 0
      {"5 Jan 2015 24:00:00", ""},
      {"5 Jan 15 10:60:00", ""},
      {"29-Feb-16 10:00:00", "2016-02-29 10:00:00"},
      {"29-Feb-15 10:00:00", ""},
      {"\t 5 Jan 15 10:00:00 \r\n", "2015-01-05 10:00:00"},
      {"99999999999 Jan 15", ""},
      {"5 AN 2015", "2015-01-05 00:00:00"}, // found inside the month names: January
  };
  // An empty Want means the text must be rejected; DateText is only called when the parse
  // succeeded.
  for (const auto& c : cases) {
    TDateTime t = 0;
    const bool ok = TryParseAcqTime(QString::fromUtf8(c.Text), t);
    EXPECT_EQ(ok ? DateText(t) : QString(), QString::fromUtf8(c.Want)) << c.Text;
  }
}

TEST(AcqTime, FallsBackToTheSignalFilesTimeAtTwoSeconds) {
  QTemporaryDir dir;
  const QString f = test::WriteFile(dir.path() + "/FID1A.ch", "x");
  const QFileInfo info(f);
  // Where the platform gives no creation time, the last modification time is what the parser is
  // expected to use.
  const QDateTime made = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
  const TDateTime t = ParseAcqTime(QStringLiteral("Mar 12 2015 10:11:12"), f);
  // Seconds are rounded down to an even number: a file made at 10:11:13 is expected as 10:11:12.
  EXPECT_EQ(DateText(t), made.toString(QStringLiteral("yyyy-MM-dd hh:mm:")) +
                             QStringLiteral("%1").arg(made.time().second() / 2 * 2, 2, 10, QLatin1Char('0')));
  // With a signal file named, the result is the file's time and not the parsed text; a missing
  // file gives 0.
  EXPECT_EQ(ParseAcqTime(QStringLiteral("Mar 12 2015 10:11:12"), dir.path() + "/missing.ch"), 0.0);
}

TEST(SampleText, ExtractWordAndTrim) {
  // Words are counted from 1, and runs of blanks count as one separator.
  EXPECT_EQ(ExtractWord(QStringLiteral("  a  b   c "), 1), "a");
  EXPECT_EQ(ExtractWord(QStringLiteral("  a  b   c "), 3), "c");
  EXPECT_EQ(ExtractWord(QStringLiteral("a b"), 3), "");
  EXPECT_EQ(ExtractWord(QStringLiteral(""), 1), "");
  EXPECT_EQ(ExtractWord(QStringLiteral("a\tb c"), 1), "a\tb"); // only blanks separate
  // Control characters at both ends are stripped along with blanks and line ends.
  EXPECT_EQ(TrimText(QStringLiteral("\x01 x y\r\n\x1f")), "x y");
}

// A length byte followed by the bytes.
QByteArray ShortString(const QByteArray& s) { return char(s.size()) + s; }
QByteArray WideString(const QString& s) {
  // The length byte counts characters, not bytes; each character follows as two bytes, low byte
  // first.
  QByteArray b(1, char(s.size()));
  for (QChar c : s)
    b += char(c.unicode() & 0xFF), b += char(c.unicode() >> 8);
  return b;
}
QByteArray Header(const QByteArray& version, const QString& name, const QString& when, const QString& method,
                  bool wide) {
  // Zero-filled, so every field not put here reads as empty; only the version is at the same
  // offset in both layouts.
  QByteArray h(wide ? 6144 : 512, '\0');
  auto put = [&](qsizetype at, const QByteArray& b) { h.replace(at, b.size(), b); };
  put(0, ShortString(version));
  if (wide) {
    put(858, WideString(name));
    put(2391, WideString(when));
    put(2574, WideString(method));
  } else {
    put(24, ShortString(EncodeWindows1252(name)));
    put(178, ShortString(EncodeWindows1252(when)));
    put(228, ShortString(EncodeWindows1252(method)));
  }
  return h;
}

TEST(SignalHeader, BothLayoutsByVersion) {
  // The surrounding blanks check that the name is trimmed; ☺ is outside Windows-1252 and so only
  // goes into the wide layout.
  const QString name = QStringLiteral(" Größe ☺ ");
  for (const char* v : {"130", "179", "181"}) {
    const TSignalHeader h = ParseSignalHeader(Header(v, name, "07-Mar-15, 14:05:09", "TERP.M", true));
    EXPECT_EQ(h.Version, v);
    EXPECT_EQ(h.SampleName, QStringLiteral("Größe ☺"));
    EXPECT_EQ(h.AcqTimeText, "07-Mar-15, 14:05:09");
    EXPECT_EQ(h.Method, "TERP.M");
  }
  for (const char* v : {"2", "30", "81", "180"}) {
    const TSignalHeader h =
        ParseSignalHeader(Header(v, QStringLiteral("Größe"), "8/28/95 2:09:31 PM", "A.M", false));
    EXPECT_EQ(h.Version, v);
    EXPECT_EQ(h.SampleName, QStringLiteral("Größe")); // ANSI (Windows-1252)
    EXPECT_EQ(h.AcqTimeText, "8/28/95 2:09:31 PM");
    EXPECT_EQ(h.Method, "A.M");
  }
}

TEST(SignalHeader, FieldsBeyondTheEndReadWhatIsThere) {
  const QByteArray full = Header("179", QStringLiteral("Short name"), "07-Mar-15", "S.M", true);
  // 900 bytes reach past the name (length byte at 858 and ten 2-byte characters) but not the time
  // at 2391.
  EXPECT_EQ(ParseSignalHeader(full.left(900)).SampleName, "Short name");
  EXPECT_EQ(ParseSignalHeader(full.left(900)).AcqTimeText, "");
  // 870 bytes hold the length byte, five whole characters and one byte of the sixth.
  EXPECT_EQ(ParseSignalHeader(full.left(858 + 1 + 2 * 5 + 1)).SampleName,
            "Short"); // half a character dropped
  // Cut right before the name's length byte, the name reads as empty rather than failing.
  EXPECT_EQ(ParseSignalHeader(full.left(858)).SampleName, "");
  EXPECT_EQ(ParseSignalHeader(QByteArray()).Version, "");
  // A length of 255 with only three bytes left reads those three.
  EXPECT_EQ(ReadShortString("\xff"
                            "abc",
                            0),
            "abc");
  EXPECT_EQ(ReadShortString("\x02"
                            "abc",
                            0),
            "ab");
  EXPECT_EQ(ReadShortString("abc", 3), "");
  // The size is given explicitly because the literal holds zero bytes that would otherwise end it.
  EXPECT_EQ(ReadShortWideString(QByteArray("\x02"
                                           "a\0b\0c\0",
                                           7),
                                0),
            "ab");
}

TEST(SampleText, MacLinesCarryTheInformation) {
  const QString mac = QStringLiteral("Name SAMPLEINFO\r\n"
                                     "RPTSAMPLEINFO \"Batch 7 – Lösung A\"\r\n"
                                     "rptSampleInfo \"  second line  \"\n"
                                     "RPTSAMPLEINFO \"\"\r"
                                     "ClrRptSmplInfo\r\n"
                                     "x RPTSAMPLEINFO \"inner\" y\r\n"
                                     "RETURN");
  // The tag goes wherever it stands; the line's last character goes with it.
  EXPECT_EQ(SampleInfoFromMac(mac), QStringLiteral("Batch 7 – Lösung A\r\nsecond line\r\nx inner\"\r\n"));
  // Tags are matched regardless of case, and every kept line ends with CR LF; an empty quoted text
  // adds no line.
  EXPECT_EQ(SampleInfoFromMac(QStringLiteral("no info here\r\n")), "");
}

TEST(SampleText, XmlDescriptionAndMultiplier) {
  const TNumberFormat c = QLocale::c();
  // The opening and closing tags may differ in case, and a lone LF becomes CR LF.
  EXPECT_EQ(SampleInfoFromXml(QStringLiteral("<a><Description>Line one\nLine two</DESCRIPTION></a>")),
            "Line one\r\nLine two");
  EXPECT_EQ(SampleInfoFromXml(QStringLiteral("<a><Name>x</Name></a>")), "");
  // A closing tag that comes before the opening one yields nothing.
  EXPECT_EQ(SampleInfoFromXml(QStringLiteral("</description><description>")), ""); // closing before opening
  EXPECT_EQ(SampleInfoFromXml(QStringLiteral("<description></description>")), "");

  // Blanks around the number are ignored and exponent notation is accepted.
  EXPECT_EQ(MultiplierFromXml(QStringLiteral("<Multiplier> 0.75 </Multiplier>"), c), 0.75);
  EXPECT_EQ(MultiplierFromXml(QStringLiteral("<MULTIPLIER>2.5E1</multiplier>"), c), 25.0);
  EXPECT_EQ(MultiplierFromXml(QStringLiteral("<Multiplier>abc</Multiplier>"), c), std::nullopt);
  EXPECT_EQ(MultiplierFromXml(QStringLiteral("<Multiplier></Multiplier>"), c), std::nullopt);
  EXPECT_EQ(MultiplierFromXml(QStringLiteral("</Multiplier>1<Multiplier>"), c), std::nullopt);
  // The locale decides the decimal separator: "1,5" fails with the C locale but gives 1.5 with
  // German.
  EXPECT_EQ(MultiplierFromXml(QStringLiteral("<Multiplier>1,5</Multiplier>"), c), std::nullopt);
  EXPECT_EQ(MultiplierFromXml(QStringLiteral("<Multiplier>1,5</Multiplier>"), QLocale(QLocale::German)), 1.5);
}

} // namespace
} // namespace tallyra::app
