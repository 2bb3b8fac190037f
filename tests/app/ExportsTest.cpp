/*
 * Tests the export line builders, the byte encoding and atomic writing of export files, the
 * proposed file names, and the main window's export commands. Most tests build data files by hand
 * through TExportData, whose compound rows land in Results.Compounds in the order added. One test
 * reads a fixture tree through the real results reader instead. The main window tests drive the
 * actions through a test platform whose fake dialogs answer from queued names and answers and
 * record every request.
 */
#include "app/Exports.h"

#include "app/Datafiles.h"
#include "app/DirectoryListBox.h"
#include "app/Formatting.h"
#include "app/Program.h"
#include "app/Results.h"
#include "app/ResultsXls.h"
#include "app/fmMain.h"
#include "app/platform/TextCodec.h"
#include "component/XLSDocument.h"
#include "component/XLSWorksheet.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ExportTestData.h"
#include "tests/app/TestApp.h"
#include "workbook/Exception.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

// English gives a decimal point and German a decimal comma, so the pair shows which exports follow
// the locale and which do not.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);

// Acquisition times are built from date and time parts, so At(2015, 3, 7, 14, 5, 9) is expected
// back as "2015-03-07 14:05:09" in the Ulvrike export and "2015/03/07 14:05:09" in the AreaToCSV
// export.
TDateTime At(int y, int mo, int d, int h, int mi, int s) {
  return ToDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// A Brisano line from its first fields; the rest of the 31 are empty.
QString BrisanoLine(QStringList fields) {
  // Padding to 31 fields makes the join put exactly 30 TABs in every row, matching the 31 names of
  // the header line; the Brisano test checks that count.
  while (fields.size() < 31)
    fields << QString();
  return fields.join('\t');
}

// Each case starts from "x;" to show that AddField only appends to the line. With Last false the
// separator follows the field, and with Last true nothing does.
TEST(ExportsTest, AddFieldKeepsEveryRecordOnOneLine) {
  const struct {
    const char* Value;
    const char* Separator;
    bool Last;
    const char* Expected;
  } cases[] = {
      // TAB exports: line breaks and TABs become blanks, both ends trimmed.
      {"  a\tb\r\nc\nd\re \r\n", "\t", false, "a b c d e\t"},
      {"\tlead", "\t", true, "lead"},
      {"\x01mid\x1f", "\t", true, "mid"},
      {"say \"hi\"", "\t", true, "say \"hi\""},
      {"a,b", "\t", true, "a,b"},
      {"", "\t", false, "\t"},
      // CSV exports: line breaks and commas become blanks, both ends trimmed;
      // nothing is quoted, so a receiver may split the line at every comma.
      {"line\r\nbreak", ",", false, "line break,"},
      {" plain ", ",", false, "plain,"},
      {"1,4-Cineole", ",", false, "1 4-Cineole,"},
      {"a,,b", ",", true, "a  b"},
      {",lead\r\n,", ",", true, "lead"},
      {"say \"hi\"", ",", true, "say \"hi\""},
      {"\"lead", ",", true, "\"lead"},
      {"tab\tinside", ",", true, "tab\tinside"},
      {"", ",", false, ","},
  };
  for (const auto& c : cases) {
    QString line = "x;";
    // For example "1,4-Cineole" with separator "," becomes "1 4-Cineole," after the prefix. Under
    // TAB the comma stays, and under "," the TAB stays, so only the chosen separator is replaced.
    AddField(line, QString::fromUtf8(c.Value), c.Last, QString::fromLatin1(c.Separator));
    EXPECT_EQ(line, "x;" + QString::fromUtf8(c.Expected)) << c.Value;
  }
}

// Two data files with their compound rows; a third without any, a fourth
// approved without a base peak.
class ExportLinesTest : public ::testing::Test {
protected:
  // A.D is approved and has five compounds: Benzene is a time reference using ISTD 1, Istd is ISTD
  // 1, Unused is uncalibrated, one calibrated row has no name, and Missing has RT 0 and asks for
  // ISTD 2, which no row carries. Its sample info holds line breaks and a TAB.
  void SetUp() override {
    using C = test::TExportCompound;
    Data.Add({"/data/SEQ1",
              "A.D",
              "Mix A",
              true,
              At(2015, 3, 7, 14, 5, 9),
              {C{"Benzene", 1.25, true, true, 1.5, 200, "bMm", false, 1, true, 1.45},
               C{"Istd", 5, true, true, 2, 400, "BB", true, 1, false, 2}, C{"Unused", 0.75, false},
               C{"", 9, true, true, 3, 300}, C{"Missing", 0.5, true, true, 0, 100, "BB", false, 2}},
              std::pair(2.0005, 1234.56),
              "  first line\r\nsecond\tpart\n",
              "GC-7",
              "mg/l",
              "Area"});
    // The trailing slash on the folder still gives "/data/SEQ2/B.D" in the Fendrake export, not a
    // doubled slash. B.D is not approved: Y is calibrated without a peak, W is an uncalibrated
    // ISTD 3 without a peak, and Z uses ISTD 3.
    Data.Add({"/data/SEQ2/",
              "B.D",
              "Mix B",
              false,
              At(2015, 3, 8, 9, 0, 0),
              {C{"X", 2, true}, C{"Y", 1, true, false}, C{"W", 1, false, false, 1, 100, "BB", true, 3},
               C{"Z", 3, true, true, 1, 100, "BB", false, 3}},
              std::pair(1.0, 10.0)});
    // C.D has no compounds but has a base peak, and its sample name has a comma and quotes; the
    // CSV exports turn the comma into a blank, giving "Mix  \"C\"".
    Data.Add({"/data/SEQ1", "C.D", "Mix, \"C\"", true, At(2016, 1, 2, 3, 4, 5), {}, std::pair(0.5, 0.04)});
    // D.D is approved with one compound but has no base peak, so it appears in the Ulvrike export
    // but not in the AreaToCSV export.
    Data.Add({"/data/SEQ1", "D.D", "Mix D", true, At(2016, 1, 2, 3, 4, 5), {C{"Q", 1, true}}});
  }
  test::TExportData Data;
};

// Only calibrated rows are exported, so Unused and W are missing. The index column counts
// calibrated rows within each data file. In A.D that gives Benzene 1, Istd 2, the unnamed row 3
// and Missing 4. In B.D, Y still takes index 2 as an empty line, so Z is 3. The response is the
// first peak's area, even for Missing, whose RT of 0 marks it as not found.
TEST_F(ExportLinesTest, Brisano) {
  const QString info = "first line second part";
  const QStringList expected{
      "AcqInst\tDirectory\tFile\tName\tInfo\tCompound\tAmount\tUnits\tResponse\tRespType\tIsMI\tIsQDel\tRT\t"
      "ExpRT\tQValue\tIon\tIndex\tIsFound\tIsTimeRef\tIsIstd\tIstdAmount\tIstdResponse\tQ1Response\t"
      "Q2Response\tQ3Response\tQ1U\tQ2U\tQ3U\tQ1P\tQ2P\tQ3P",
      // ISTD 1 is the ISTD row with that number, not this row before it: its first peak's area.
      BrisanoLine({"GC-7", "SEQ1", "A.D",  "Mix A", info, "Benzene", "1.25", "mg/l", "200", "Area", "1",
                   "",     "1.5",  "1.45", "",      "",   "1",       "1",    "1",    "",    "",     "400"}),
      // The ISTD: its own amount and a response of 0.
      BrisanoLine({"GC-7", "SEQ1", "A.D", "Mix A", info, "Istd", "5", "mg/l", "400", "Area", "",
                   "",     "2",    "2",   "",      "",   "2",    "1", "",     "1",   "5",    "0"}),
      // The unnamed calibrated row counts too; RT 0 is not found; no row with ISTD 2.
      BrisanoLine({"GC-7", "SEQ1", "A.D", "Mix A", info, "", "9", "mg/l", "300", "Area", "", "", "3", "1", "",
                   "", "3", "1"}),
      BrisanoLine({"GC-7", "SEQ1", "A.D", "Mix A", info, "Missing", "0.5", "mg/l", "100", "Area", "", "", "0",
                   "1", "", "", "4", "0"}),
      // The next data file starts at 1 again.
      BrisanoLine(
          {"", "SEQ2", "B.D", "Mix B", "", "X", "2", "", "100", "", "", "", "1", "1", "", "", "1", "1"}),
      "", // calibrated, not integrated
      // The ISTD with number 3 has no peak: no response.
      BrisanoLine(
          {"", "SEQ2", "B.D", "Mix B", "", "Z", "3", "", "100", "", "", "", "1", "1", "", "", "3", "1"}),
      BrisanoLine(
          {"", "SEQ1", "D.D", "Mix D", "", "Q", "1", "", "100", "", "", "", "1", "1", "", "", "1", "1"}),
  };
  const QStringList lines = BrisanoExportLines(Data.Results.Compounds, English);
  EXPECT_EQ(lines, expected);
  for (const QString& l : lines) {
    // Empty lines are allowed; every other line must have exactly 31 fields.
    EXPECT_TRUE(l.isEmpty() || l.count('\t') == 30) << l.toStdString();
  }
  // The locale's decimal comma stays in the TAB export.
  EXPECT_TRUE(BrisanoExportLines(Data.Results.Compounds, German).at(1).contains("\t1,25\tmg/l\t"));
}

TEST_F(ExportLinesTest, Fendrake) {
  EXPECT_EQ(FendrakeExportLines(Data.List, Data.Results.Compounds),
            (QStringList{"Mix A,/data/SEQ1/A.D,Benzene,1.25,Istd,5,Unused,0.75,Missing,0,",
                         "Mix B,/data/SEQ2/B.D,X,2,Y,0,W,0,Z,3,", "Mix  \"C\",/data/SEQ1/C.D,",
                         "Mix D,/data/SEQ1/D.D,Q,1,"}));
}

// Only the approved files with rows appear: A.D and D.D, with amounts to three decimals. The
// unnamed row and Missing, whose peak was not found, are dropped, while the uncalibrated Unused is
// kept.
TEST_F(ExportLinesTest, UlvrikeLIMSAndAreaToCSV) {
  EXPECT_EQ(
      UlvrikeLIMSExportLines(Data.List, Data.Results.Compounds, English),
      (QStringList{"Name\tFinal Conc\tCompound\tAcq Time", "Mix A\t1.250\tBenzene\t2015-03-07 14:05:09",
                   "Mix A\t5.000\tIstd\t2015-03-07 14:05:09", "Mix A\t0.750\tUnused\t2015-03-07 14:05:09",
                   "Mix D\t1.000\tQ\t2016-01-02 03:04:05"}));
  // AreaToCSV writes one line per approved file with a base peak, so B.D is missing (not approved)
  // and so is D.D (no base peak). RT has three decimals and area one: 2.0005 shows as 2.001,
  // 1234.56 as 1234.6 and 0.04 as 0.0.
  EXPECT_EQ(AreaToCSVExportLines(Data.List),
            (QStringList{"Filename,Acquired,Sample,RT,Area", "A.D,2015/03/07 14:05:09,Mix A,2.001,1234.6",
                         "C.D,2016/01/02 03:04:05,Mix  \"C\",0.500,0.0"}));
  // The TAB export keeps the locale's decimal comma.
  EXPECT_EQ(UlvrikeLIMSExportLines(Data.List, Data.Results.Compounds, German).at(1),
            "Mix A\t1,250\tBenzene\t2015-03-07 14:05:09");
}

// A LIMS reads the CSV exports in fixed formats: a decimal point and the date
// pattern's own "/" and ":", in every locale. The TAB exports follow the locale.
TEST_F(ExportLinesTest, CsvExportsAreTheSameInEveryLocale) {
  // Each of these locales is checked against the very same expected strings as the English run, so
  // any locale-driven digits, separators or date parts in a CSV line would show up as a failure.
  const struct {
    const char* Name;
    QLocale Locale;
  } locales[] = {{"German", German},
                 {"French", QLocale(QLocale::French, QLocale::France)},
                 {"Finnish", QLocale(QLocale::Finnish, QLocale::Finland)},
                 {"Arabic", QLocale(QLocale::Arabic, QLocale::Egypt)}};
  const auto& compounds = Data.Results.Compounds;
  for (const auto& l : locales) {
    SCOPED_TRACE(l.Name);
    // ExportLines picks the builder by kind; the Fendrake and AreaToCSV builders take no locale,
    // and the loop shows the locale passed to ExportLines does not reach them.
    EXPECT_EQ(ExportLines(TExportKind::ekFendrake, Data.List, compounds, l.Locale).at(0),
              "Mix A,/data/SEQ1/A.D,Benzene,1.25,Istd,5,Unused,0.75,Missing,0,");
    EXPECT_EQ(ExportLines(TExportKind::ekAreaToCSV, Data.List, compounds, l.Locale).at(1),
              "A.D,2015/03/07 14:05:09,Mix A,2.001,1234.6");
  }
  // Through ExportLines the TAB exports still use the locale they are given.
  EXPECT_EQ(ExportLines(TExportKind::ekUlvrikeLIMS, Data.List, compounds, German).at(1),
            "Mix A\t1,250\tBenzene\t2015-03-07 14:05:09");
  EXPECT_TRUE(
      ExportLines(TExportKind::ekBrisano, Data.List, compounds, German).at(1).contains("\t1,25\tmg/l\t"));
}

// A file that is not approved gives only the header lines. With no data files at all, every kind
// gives just its header, except Fendrake, which has no header and so gives no lines.
TEST(ExportsTest, WithoutApprovedFilesOnlyTheHeadersAreWritten) {
  test::TExportData data;
  data.Add({"/data", "A.D", "A", false, 0, {{"X", 1, true}}, std::pair(1.0, 1.0)});
  EXPECT_EQ(UlvrikeLIMSExportLines(data.List, data.Results.Compounds, English).size(), 1);
  EXPECT_EQ(AreaToCSVExportLines(data.List).size(), 1);
  test::TExportData none;
  for (TExportKind k : {TExportKind::ekBrisano, TExportKind::ekFendrake, TExportKind::ekUlvrikeLIMS,
                        TExportKind::ekAreaToCSV})
    EXPECT_EQ(ExportLines(k, none.List, none.Results.Compounds, English).size(),
              k == TExportKind::ekFendrake ? 0 : 1);
}

TEST(ExportsTest, FileBytesAreAnsiWithCrLfAfterEveryLine) {
  EXPECT_EQ(ExportFileBytes({"Pr\u00fcfung 5 \u00b5g \u2013 \u20ac", "", "\u4e2d"}),
            QByteArray("Pr\xfc"
                       "fung 5 \xb5g \x96 \x80\r\n\r\n?\r\n"));
  // An empty list gives no bytes at all, not a lone line break.
  EXPECT_EQ(ExportFileBytes({}), QByteArray());
}

// The proposal takes the folder of the last chosen file, the open directory's last name in upper
// case and the upper-cased extension. A last file without a folder gives a bare name. Dots in the
// directory name stay, as in "SEQ.1.TXT". The root "/" has an empty last name, giving "/out/.TXT".
TEST(ExportsTest, ProposedFileName) {
  const struct {
    const char* Last;
    const char* Open;
    const char* Ext;
    const char* Expected;
  } cases[] = {
      {"/out/previous.csv", "/data/Run7", "txt", "/out/RUN7.TXT"},
      {"/out/previous.txt", "/data/Run7", "csv", "/out/RUN7.CSV"},
      {"", "/data/Run7", "txt", "RUN7.TXT"},
      {"previous.txt", "/data/seq.1", "txt", "SEQ.1.TXT"},
      {"/out/previous.txt", "/", "txt", "/out/.TXT"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProposedExportFileName(c.Last, c.Open, c.Ext), c.Expected) << c.Open;
}

TEST(ExportsTest, FilesAreWrittenWholeOrNotAtAll) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fn = dir.filePath("out.csv");
  // The old contents are longer than the new lines, so any leftover bytes would show that the file
  // was not replaced whole.
  test::WriteFile(fn, "old contents that are longer than the new ones");
  WriteExportFile(fn, {"a,b", "c"});
  EXPECT_EQ(test::ReadAll(fn), "a,b\r\nc\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"}); // no temporary file left

  // A missing folder, and a target that is a folder: an exception naming the file; nothing written.
  for (const QString& bad : {dir.filePath("missing/out.csv"), dir.path()}) {
    try {
      WriteExportFile(bad, {"x"});
      ADD_FAILURE() << "no exception for " << bad.toStdString();
    } catch (const Exception& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Cannot create file \"" + bad + "\".")) << e.what();
    }
  }
  // Folders are listed too, to show that the missing folder was not created by the failed write.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{"out.csv"});
}

// The generated data tree read through the real results reader: three data
// folders (two approved) with compounds, peaks and sample texts in Windows-1252.
TEST(ExportsTest, ExportsOfTheGeneratedDataTree) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString seq = dir.filePath("SEQ1");
  // The three fixture data folders are copied under one SEQ1 folder, so the folder column reads
  // "SEQ1" for all of them.
  for (const char* name : {"GC_RUN01.D", "GC_RUN02.D", "lc_run03.d"})
    ASSERT_TRUE(
        test::CopyTree(QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/tree/") + name, seq + "/" + name));
  TResults results;
  // The reader and the context both use the C locale, so the numbers in the fixture workbooks are
  // parsed the same way on any system.
  TXlsResultsReader reader(QLocale::c());
  TReadContext context;
  context.Results = &results;
  context.ResultsReader = &reader;
  context.NumberFormat = QLocale::c();
  TDatafiles list(&context);
  // Files are found, then their results are read, then the list is sorted by acquisition time. The
  // sort reorders the list (lc_run03.d from 2014 comes first), but the compound rows keep their
  // read order.
  list.FindFiles(seq, false, false);
  list.Read();
  list.SortAcquisitionDateTime();
  ASSERT_EQ(list.Count(), 3);
  const QString p = seq + "/";

  // The data files are read last first: the compound rows follow that order.
  const QString brisano =
      BrisanoLine({"", "SEQ1", "lc_run03.d", "LC run 3 (MS)", "Line one Line two", "Caffeine", "0.5", "ng/ul",
                   "120", "Area", "", "", "0.81", "0.81", "", "", "1", "1"}) +
      "\r\n" +
      BrisanoLine({"", "SEQ1", "lc_run03.d", "LC run 3 (MS)", "Line one Line two", "Theobromine", "0.25",
                   "ng/ul", "80", "Area", "", "", "1.9", "1.9", "", "", "2", "1"}) +
      "\r\n" +
      BrisanoLine({"GC-7 FID", "SEQ1", "GC_RUN02.D", "Std mix 2", "Batch 7 \u2013 L\u00f6sung A second line",
                   "TOLUENE", "3.75", "mg/l", "150", "Area", "", "", "3.31", "3.31", "", "", "1", "1"}) +
      "\r\n" +
      BrisanoLine({"GC-7 FID", "SEQ1", "GC_RUN02.D", "Std mix 2", "Batch 7 \u2013 L\u00f6sung A second line",
                   "Benzene", "0", "mg/l", "150", "Area", "", "", "1.49", "1.49", "", "", "2", "1"}) +
      "\r\n" +
      BrisanoLine({"GC-7 FID", "SEQ1", "GC_RUN01.D", "Std mix 1", "Pr\u00fcfung 5 \u00b5g/ml, Charge 7",
                   "Benzene", "1.25", "mg/l", "200", "Area", "", "", "1.52", "1.5", "", "", "1", "1", "1"}) +
      "\r\n" +
      BrisanoLine({"GC-7 FID", "SEQ1", "GC_RUN01.D", "Std mix 1", "Pr\u00fcfung 5 \u00b5g/ml, Charge 7",
                   "Toluene",  "2.5",  "mg/l",       "300",       "Area",
                   "",         "",     "3.3",        "3.3",       "",
                   "",         "2",    "1",          "",          "1",
                   "2.5",      "0"}) +
      "\r\n";
  // The header is dropped with mid(1). The rest is compared as file bytes against the Windows-1252
  // encoding of the expected text, so the en dash and umlaut in the sample info must survive both
  // the reading and the export.
  const QStringList brisanoLines = BrisanoExportLines(results.Compounds, English);
  EXPECT_EQ(ExportFileBytes(brisanoLines.mid(1)), EncodeWindows1252(brisano));
  // Fendrake follows the sorted list and writes every data folder, including GC_RUN02.D. Xylene
  // and the lower-case benzene are written with amount 0.
  EXPECT_EQ(ExportFileBytes(FendrakeExportLines(list, results.Compounds)),
            ("LC run 3 (MS)," + p + "lc_run03.d,Caffeine,0.5,Theobromine,0.25,\r\n" + "Std mix 1," + p +
             "GC_RUN01.D,Benzene,1.25,Toluene,2.5,Xylene,0,benzene,0,\r\n" + "Std mix 2," + p +
             "GC_RUN02.D,TOLUENE,3.75,Benzene,0,\r\n")
                .toLatin1());
  // Only lc_run03.d and GC_RUN01.D appear here, and GC_RUN01.D's Xylene and benzene are left out,
  // as rows whose amounts Fendrake writes as 0.
  EXPECT_EQ(ExportFileBytes(UlvrikeLIMSExportLines(list, results.Compounds, English)),
            QByteArray("Name\tFinal Conc\tCompound\tAcq Time\r\n"
                       "LC run 3 (MS)\t0.500\tCaffeine\t2014-03-13 17:05:00\r\n"
                       "LC run 3 (MS)\t0.250\tTheobromine\t2014-03-13 17:05:00\r\n"
                       "Std mix 1\t1.250\tBenzene\t2015-03-07 14:05:09\r\n"
                       "Std mix 1\t2.500\tToluene\t2015-03-07 14:05:09\r\n"));
  // GC_RUN02.D is missing here, as it is from the Ulvrike export.
  EXPECT_EQ(ExportFileBytes(AreaToCSVExportLines(list)),
            QByteArray("Filename,Acquired,Sample,RT,Area\r\n"
                       "lc_run03.d,2014/03/13 17:05:00,LC run 3 (MS),0.810,120.0\r\n"
                       "GC_RUN01.D,2015/03/07 14:05:09,Std mix 1,2.100,300.0\r\n"));
}

// The four commands of the main window: the save dialog set up per export,
// the file written on OK, nothing on Cancel, a failure reported.
class MainWindowExportTest : public ::testing::Test {
protected:
  // The window gets one approved data file whose sample name holds a comma, with Toluene's peak at
  // RT 0. The tree is set to an empty Run7 folder, so proposed names are built from "RUN7".
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Program = std::make_unique<TProgram>(P.Platform());
    TfmMain& m = Program->fmMain();
    test::AddExportFile(m.Datafiles(), m.Results(),
                        {Dir.path(),
                         "A.D",
                         "Mix, A",
                         true,
                         At(2015, 3, 7, 14, 5, 9),
                         {{"Benzene", 1.25, true}, {"Toluene", 2.5, true, true, 0}},
                         std::pair(1.5, 200.0)});
    QDir().mkpath(Dir.filePath("Run7"));
    m.Tree->SetDirectory(Dir.filePath("Run7"));
  }
  QString Path(const QString& name) const { return Dir.filePath(name); }

  QTemporaryDir Dir;
  TTestPlatform P;
  std::unique_ptr<TProgram> Program;
};

// The cases run in order and each proposal depends on the previous choice. The Brisano and
// Fendrake dialogs propose RUN7 in the folder of the last chosen file: out/ first, then the
// temporary folder from b.txt. The Ulvrike and AreaToCSV dialogs propose the previous chosen name
// unchanged.
TEST_F(MainWindowExportTest, EachExportAsksForAFileAndWritesIt) {
  TfmMain& m = Program->fmMain();
  m.SaveDialogExport.FileName = Path("out/previous.txt");
  const struct {
    QAction* Action;
    TExportKind Kind;
    const char* Ext;
    const char* Filter;
    QString Proposed; // the dialog's file name when it is shown
    QString Chosen;
    const char* Separator;
  } cases[] = {
      {m.ActionBrisanoExport, TExportKind::ekBrisano, "txt", "*.txt (Text files)", Path("out/RUN7.TXT"),
       Path("b.txt"), "\t"},
      {m.ActionFendrakeExport, TExportKind::ekFendrake, "csv", "*.csv (Comma Separated Values)",
       Path("RUN7.CSV"), Path("f.csv"), ","},
      {m.ActionUlvrikeLIMSExport, TExportKind::ekUlvrikeLIMS, "txt", "*.txt (text files)", Path("f.csv"),
       Path("u.txt"), "\t"},
      {m.ActionAreaToCSV, TExportKind::ekAreaToCSV, "csv", "*.csv (comma separated files)", Path("u.txt"),
       Path("a.csv"), ","},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Action->objectName().toStdString());
    // The name is queued before the trigger because the fake dialog answers the next save request
    // from this queue.
    P.Dialogs.SaveNames.push_back(c.Chosen);
    c.Action->trigger();
    ASSERT_FALSE(P.Dialogs.SaveRequests.empty());
    const TSaveDialog& asked = P.Dialogs.SaveRequests.back();
    EXPECT_EQ(asked.DefaultExt, c.Ext);
    EXPECT_EQ(asked.Filter, c.Filter);
    EXPECT_EQ(asked.FileName, c.Proposed);
    EXPECT_EQ(m.SaveDialogExport.FileName, c.Chosen);
    // The window keeps the field separator of the last export run in fieldseperator.
    EXPECT_EQ(m.fieldseperator, c.Separator);
    const QByteArray written = test::ReadAll(c.Chosen);
    EXPECT_FALSE(written.isEmpty());
    // The file must hold exactly the bytes that ExportLines and ExportFileBytes give for the
    // window's own list in the system locale.
    EXPECT_EQ(written,
              ExportFileBytes(ExportLines(c.Kind, m.Datafiles(), m.Results().Compounds, QLocale::system())));
  }
  EXPECT_TRUE(P.Dialogs.Messages.empty());
}

TEST_F(MainWindowExportTest, CancelWritesNothingAndAFailureIsReported) {
  TfmMain& m = Program->fmMain();
  // With no queued name, the fake dialog answers as a cancel: the request is recorded and no file
  // is written.
  m.ActionFendrakeExport->trigger(); // no answer queued: the user cancels
  EXPECT_EQ(P.Dialogs.SaveRequests.size(), 1u);
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList());

  test::TReportCatcher catcher;
  P.Dialogs.SaveNames.push_back(Path("missing/area.csv"));
  m.ActionAreaToCSV->trigger();
  ASSERT_EQ(catcher.reports.size(), 1);
  // The failure reaches the user as one report naming the file, and, as with WriteExportFile, the
  // missing folder is not created.
  EXPECT_TRUE(catcher.reports[0].startsWith("Cannot create file \"" + Path("missing/area.csv") + "\"."));
  EXPECT_FALSE(QFileInfo::exists(Path("missing")));
}

// The Excel button exports the window's own list and results through its
// own save dialog, and opens the workbook when asked to.
TEST_F(MainWindowExportTest, TheExcelCommandWritesTheWindowsResultsAndOffersToOpenThem) {
  TfmMain& m = Program->fmMain();
  m.Results().RedoNameLists();
  m.SaveDialog.FileName = Path("out/previous.xls");
  P.Dialogs.SaveNames.push_back(Path("results.xls"));
  // mrYes answers the question whether to open the workbook, so the shell must record exactly one
  // opened path.
  P.Dialogs.Answers.push_back(mrYes);
  m.ActionExportExcel->trigger();

  ASSERT_EQ(P.Dialogs.SaveRequests.size(), 1u);
  EXPECT_EQ(P.Dialogs.SaveRequests[0].Filter, "Microsoft Excel Workbook (*.xls)|*.xls");
  // The proposal keeps the folder of the previous .xls name.
  EXPECT_TRUE(P.Dialogs.SaveRequests[0].FileName.startsWith(Path("out/")));
  EXPECT_EQ(m.SaveDialog.FileName, Path("results.xls"));
  EXPECT_EQ(P.Shell.Opened, QStringList{Path("results.xls")});
  TXLSDocument doc;
  doc.LoadFromFile(Path("results.xls").toStdU16String());
  // The written workbook is read back with the workbook component: it has 7 sheets, cell (0, 1) of
  // sheet 0 holds the data folder name, and cells (6, 0) and (6, 1) of sheet 1 hold Benzene's name
  // and amount.
  ASSERT_EQ(doc.Count(), 7);
  EXPECT_EQ(doc.Items(0)->GetAsString(0, 1), u"A.D");
  EXPECT_EQ(doc.Items(1)->GetAsString(6, 0), u"Benzene");
  EXPECT_EQ(doc.Items(1)->GetAsFloat(6, 1), 1.25);
}

} // namespace
} // namespace tallyra::app
