// The results-workbook loaders over real .xls files written by python3-xlwt
// (tests/fixtures/datatree: tree/ and loaders/, see README.md there).

#include "app/ResultsXls.h"

#include "app/Datafiles.h"
#include "app/platform/DosTime.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/TestApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

namespace tallyra::app {
namespace {

// Tree holds whole data-file folders read by the full reader below; Books holds workbooks made for
// single loader cases. Both rest on a directory the build defines.
const QString Tree = QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/tree");
const QString Books = QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/loaders");

// Both caches as at program start.
void ResetCaches() {
  // Each loader class keeps its last found column and row in a static cache that outlives its
  // objects. Assigning an empty value undoes what earlier tests left, so the next look-up starts
  // with a scan.
  TReportXls::Cache() = {};
  TDaXls::Cache() = {};
}

std::string Show(const QVariant& v) {
  // An invalid variant is how an error cell comes back, so it is printed as such rather than with
  // an empty type name.
  if (!v.isValid()) return "<error>";
  return std::string(v.typeName()) + " " + v.toString().toStdString();
}

// The same kind and value; an invalid variant (an error cell) equals only itself.
::testing::AssertionResult Same(const QVariant& got, const QVariant& want) {
  // Equal only when both are invalid, or both are valid with the same type id and value. Checking
  // the type id stops a double 3.0 passing where an int is wanted, since QVariant's == can compare
  // numbers across types.
  if (got.isValid() == want.isValid() && (!got.isValid() || (got.typeId() == want.typeId() && got == want)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << Show(got) << ", want " << Show(want);
}

// Splits a folder such as tree/GC_RUN01.D into the parent path and the folder name, the two parts
// a TDatafile is built from.
std::unique_ptr<TDatafile> DatafileOf(const QString& folder) {
  TSearchRec sr;
  sr.Name = QFileInfo(folder).fileName();
  return std::make_unique<TDatafile>(QFileInfo(folder).path(), sr);
}

// Col and Row each take either an index or a text (a header name, or a key in column A), as the
// cases below mix them. Want is the expected cell, and Why labels the trace.
struct TLookup {
  const char* Sheet;
  QVariant Col, Row, Want;
  const char* Why;
};

// Each look-up on fresh caches, so that it shows what a scan finds.
TEST(ResultsXls, LookUpByHeaderNameAndKey) {
  // A valid empty string is what GetCell gives for a blank or absent cell. It stays distinct from
  // the invalid variant of an error cell.
  const QString s = QStringLiteral("");
  const TLookup cases[] = {
      {"Sheet1", 1, "SampleName", "Lookup", "key in column A, value in B"},
      {"Sheet1", 1, "SAMPLENAME", "Lookup", "keys without regard to case"},
      {"Sheet1", 1, "Count", 3.0, "numbers are doubles"},
      {"Sheet1", 1, "Hidden", s, "a key beyond an empty row is not found"},
      {"Table", "AreaSum", 1, 10.5, "header \"areasum\""},
      {"Table", "desc", 2, "FID1 B", "header \"DESC\""},
      {"Table", "Match", 1, -1, "beyond the gap in column E: REPORT01.XLS's unknown field"},
      {"Table", 5, 1, 900.0, "a column index reaches it"},
      {"Table", 1, "NumberOfRows", 2.0, "a table's row count"},
      {"Kinds", "Text", 1, "abc", "text"},
      {"Kinds", "Number", 1, 4711.5, "number"},
      {"Kinds", "Bool", 1, true, "Boolean"},
      {"Kinds", "Error", 1, QVariant(), "error cell"},
      {"Kinds", "Blank", 1, s, "blank cell"},
      {"Kinds", "2.5", 1, "under 2.5", "a number header compared as text"},
      {"Kinds", 1, "7", "seven", "a number key compared as text"},
      {"Kinds", "Nothing", 1, -1, "unknown field"},
      {"Kinds", 99, 1, s, "no cell"},
      {"Kinds", -1, 1, s, "a column before the sheet"},
      {"Kinds", 2, 70000, s, "a row beyond the sheet"},
      {"Kinds", "Text", "NoSuchKey", s, "unknown key"},
      {"Wide", "C255", 0, "C255", "the last of 256 columns"},
      {"Wide", "C001", "K255", 255.0, "the last of 256 rows"},
      {"Wide", "C001", "K256", s, "row 256 is not searched"},
      {"Dup", "Width", 1, 0.25, "a name twice: the first"},
  };
  // A loaded time of 0 makes the workbook load, which the assertion below requires.
  TReportXls r(Books + "/LOOKUP.D", 0);
  ASSERT_TRUE(r.Success() && r.Loaded());
  EXPECT_TRUE(Same(r.GetCell(1, "SampleName"), s)) << "no active sheet yet";
  for (const TLookup& c : cases) {
    SCOPED_TRACE(std::string(c.Sheet) + ": " + c.Why);
    // Fresh caches for every case, so a column or row found by an earlier case cannot answer this
    // one.
    ResetCaches();
    // Sheet names are passed upper-cased, so activation must match them without regard to case.
    ASSERT_TRUE(r.ActivateSheet(QString::fromLatin1(c.Sheet).toUpper()));
    EXPECT_TRUE(Same(r.GetCell(c.Col, c.Row), c.Want));
  }
  // A missing sheet leaves the active one.
  EXPECT_FALSE(r.ActivateSheet("Nope"));
  // The column index reads the sheet that was active before the failed call.
  EXPECT_TRUE(Same(r.GetCell(4, 1), 0.75)) << "still \"Dup\"";

  // Numbers read as text with the reader's separators.
  TReportXls de(Books + "/LOOKUP.D", 0, QLocale(QLocale::German));
  de.ActivateSheet("Kinds");
  EXPECT_TRUE(Same(de.GetCell("2,5", 1), "under 2.5"));
}

// The caches carry the last found column and row from loader to loader; each
// class has its own.
TEST(ResultsXls, CachesCarryOverFromFileToFile) {
  ResetCaches();
  {
    TReportXls a(Books + "/CACHE1.D", 0);
    a.ActivateSheet("Peak");
    EXPECT_TRUE(Same(a.GetCell("Area", 1), 10.0));
    EXPECT_TRUE(Same(a.GetCell("Width", 2), 0.2));
    EXPECT_TRUE(Same(a.GetCell(1, "NumberOfRows"), 2.0));
  }
  // The cached values survive the loader's destruction, which is what lets the next file's loader
  // reuse them.
  EXPECT_EQ(TReportXls::Cache().Col, 4);
  EXPECT_EQ(TReportXls::Cache().Row, 1);
  {
    TDaXls d(Books + "/CACHE1.D", 0);
    d.ActivateSheet("Peak");
    EXPECT_TRUE(Same(d.GetCell("CorrCoeff", 1), 0.91));
  }
  // TDaXls's look-up filled only its own cache; TReportXls's column stays as it was.
  EXPECT_EQ(TDaXls::Cache().Col, 5);
  EXPECT_EQ(TReportXls::Cache().Col, 4) << "separate caches";

  // CACHE2.D has the same layout as CACHE1.D, so the carried-over columns point at the right
  // cells.
  TReportXls b(Books + "/CACHE2.D", 0);
  b.ActivateSheet("Peak"); // the same layout: the same columns as a scan
  EXPECT_TRUE(Same(b.GetCell("Width", 2), 0.4));
  EXPECT_TRUE(Same(b.GetCell("Area", 1), 30.0));
  EXPECT_TRUE(Same(b.GetCell("Width", 1), 0.3));
  // The cached column E holds "Width": it is used, though a scan finds C, or nothing past the gap.
  b.ActivateSheet("Dup");
  EXPECT_TRUE(Same(b.GetCell("Width", 1), 0.6));
  b.ActivateSheet("Gap");
  EXPECT_TRUE(Same(b.GetCell("Width", 1), 0.7));
  TDaXls d2(Books + "/CACHE2.D", 0);
  d2.ActivateSheet("Peak");
  EXPECT_TRUE(Same(d2.GetCell("CorrCoeff", 1), 0.92));

  // With the caches emptied, the look-ups scan again. Gap has no Width before its gap, so -1 comes
  // back, and Dup gives its first Width column.
  ResetCaches();
  EXPECT_TRUE(Same(b.GetCell("Width", 1), -1));
  b.ActivateSheet("Dup");
  EXPECT_TRUE(Same(b.GetCell("Width", 1), 0.5));
  EXPECT_TRUE(Same(d2.GetCell("CorrCoeff", 1), QString())) << "DA01.XLS: no column, empty text";
}

// Copies a real report workbook into a temporary A.D folder and sets a fixed file time. Time is
// then the DOS-format stamp that a loader compares with the time it is given.
class LoadIfChanged : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Folder = Dir.path() + "/A.D";
    // ChemStation's own spelling of the name.
    File = Folder + "/Report01.xls";
    test::WriteFile(File, test::ReadAll(Tree + "/GC_RUN01.D/REPORT01.XLS"));
    // A fixed local time gives a known non-zero stamp, and the assertion guards that 0 never
    // stands for a real time here.
    ASSERT_TRUE(test::SetFileTime(File, QDateTime(QDate(2024, 3, 1), QTime(10, 1, 0), Qt::LocalTime)));
    Time = FileDosTime(File);
    ASSERT_NE(Time, 0);
  }
  QTemporaryDir Dir;
  QString Folder, File;
  int32_t Time = 0;
};

TEST_F(LoadIfChanged, LoadsOnlyAChangedFile) {
  // Given the file's own time, the loader succeeds without loading. It still reports the time and
  // the name found on disk, but it has no sheet to activate.
  TReportXls same(Folder, Time);
  EXPECT_TRUE(same.Success());
  EXPECT_FALSE(same.Loaded());
  EXPECT_EQ(same.FileTime(), Time);
  EXPECT_EQ(same.FileName(), File);
  EXPECT_FALSE(same.ActivateSheet("Sheet1"));

  // A different loaded time, here an older one, makes it load.
  TReportXls changed(Folder, Time - 10);
  EXPECT_TRUE(changed.Success());
  EXPECT_TRUE(changed.Loaded());
  EXPECT_EQ(changed.FileTime(), Time);
  ASSERT_TRUE(changed.ActivateSheet("Sheet1"));
  EXPECT_TRUE(Same(changed.GetCell(1, "SampleName"), "Std mix 1"));
}

// Fault names the instance; Make puts the bad entry where the report workbook should be.
struct TBadFile {
  const char* Fault;
  std::function<void(const QString& file)> Make;
};

class UnreadableWorkbook : public LoadIfChanged, public ::testing::WithParamInterface<TBadFile> {};

TEST_P(UnreadableWorkbook, FailsWithoutATime) {
  QFile::remove(File);
  GetParam().Make(File);
  // Tried both with 0 and with the good file's time. In every case nothing loads, the time reads
  // 0, and a look-up gives empty text.
  for (const int32_t loaded : {0, Time}) {
    TReportXls r(Folder, loaded);
    EXPECT_FALSE(r.Success());
    EXPECT_EQ(r.FileTime(), 0);
    EXPECT_FALSE(r.Loaded());
    EXPECT_FALSE(r.ActivateSheet("Sheet1"));
    EXPECT_TRUE(Same(r.GetCell("Name", 1), QString()));
  }
}

// The first n bytes of a file, used to cut a workbook short.
QByteArray Head(const QString& path, qsizetype n) { return test::ReadAll(path).left(n); }

INSTANTIATE_TEST_SUITE_P(
    ResultsXls, UnreadableWorkbook,
    ::testing::Values(
        TBadFile{"Missing", [](const QString&) {}},
        TBadFile{"AFolder", [](const QString& f) { QDir().mkpath(f); }},
        // A pipe would block the open until somebody writes; it stands for a locked file.
        TBadFile{"APipe",
                 [](const QString& f) { ASSERT_EQ(mkfifo(QFile::encodeName(f).constData(), 0600), 0); }},
        TBadFile{"Empty", [](const QString& f) { test::WriteFile(f, ""); }},
        TBadFile{
            "NotAWorkbook",
            [](const QString& f) { test::WriteFile(f, test::ReadAll(Tree + "/BADXLS.D/REPORT01.XLS")); }},
        TBadFile{"CutShort",
                 [](const QString& f) { test::WriteFile(f, Head(Tree + "/GC_RUN01.D/REPORT01.XLS", 3000)); }},
        TBadFile{"ZipPackaged",
                 [](const QString& f) {
                   // A zip local-file signature followed by filler, so the workbook reader meets
                   // the wrong container format.
                   test::WriteFile(f, QByteArray("PK\x03\x04", 4) + QByteArray(600, 'x'));
                 }}),
    [](const auto& info) { return std::string(info.param.Fault); });

TEST_F(LoadIfChanged, AFileWithoutReadPermission) {
  // Leaves the owner only write permission. The binding below keeps the refusal in force even for
  // root.
  ASSERT_TRUE(QFile::setPermissions(File, QFileDevice::WriteOwner));
  test::TFilePermissionsBind asAUser; // root too is refused the read
  TReportXls r(Folder, 0);
  EXPECT_FALSE(r.Success());
  EXPECT_EQ(r.FileTime(), 0);
}

// The whole read through the loaders: DA01.XLS only adds R2 values.
TEST(XlsResultsReader, ResultsNeedOnlyReport01) {
  // One data-file folder and what a read of it must give; R2OfFirstPeak and HasDa are checked only
  // when the status is rsRead.
  struct TCase {
    QString Folder;
    TResultsStatus Status;
    QString SampleName;
    double R2OfFirstPeak;
    bool HasDa;
  } const cases[] = {
      {Tree + "/GC_RUN01.D", TResultsStatus::rsRead, "Std mix 1", 0.99991, true},
      {Tree + "/NODA.D", TResultsStatus::rsRead, "No DA01", 0.0, false},
      {Books + "/BADDA.D", TResultsStatus::rsRead, "Bad DA01", 0.0, false}, // CalPeak 1, but no workbook
      {Tree + "/NOCORR.D", TResultsStatus::rsFailed, "", 0.0, false},       // loaded without "CorrCoeff"
      {Tree + "/BADXLS.D", TResultsStatus::rsFailed, "", 0.0, false},
      {Tree + "/CHONLY.D", TResultsStatus::rsFailed, "", 0.0, false},
  };
  // The C locale makes numbers read as text use a point.
  TXlsResultsReader reader(QLocale::c());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Folder.toStdString());
    const auto d = DatafileOf(c.Folder);
    // An unforced read, which loads only when the report's time differs from the data file's
    // XlsReportTime.
    const TResultsRead r = reader.ReadResults(*d, false);
    ASSERT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.SampleName, c.SampleName);
    if (c.Status != TResultsStatus::rsRead) continue;
    EXPECT_EQ(r.ReportTime, FileDosTime(c.Folder + "/REPORT01.XLS"));
    EXPECT_EQ(r.ReportFile, c.Folder + "/REPORT01.XLS");
    EXPECT_EQ(r.DaFile, c.HasDa ? c.Folder + "/DA01.XLS" : QString());
    ASSERT_FALSE(r.Rows.Peaks.empty());
    EXPECT_EQ(r.Rows.Peaks[0]->R2, c.R2OfFirstPeak);

    // Unchanged unless forced.
    d->XlsReportTime = r.ReportTime;
    // Once XlsReportTime equals the report's stamp, an unforced read gives rsUnchanged, while a
    // forced one reads again.
    EXPECT_EQ(reader.ReadResults(*d, false).Status, TResultsStatus::rsUnchanged);
    EXPECT_EQ(reader.ReadResults(*d, true).Status, TResultsStatus::rsRead);
  }
}

// Damaged copies of a real-shaped workbook: cut at many lengths and with bytes
// changed at random places. Each read ends in results or in none, never in a crash.
TEST(XlsResultsReader, DamagedWorkbooksNeverCrash) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + "/X.D";
  const QByteArray good = test::ReadAll(Tree + "/GC_RUN01.D/REPORT01.XLS");
  // A good DA01.XLS stays beside every damaged report, so only the report varies.
  test::WriteFile(folder + "/DA01.XLS", test::ReadAll(Tree + "/GC_RUN01.D/DA01.XLS"));
  ASSERT_GT(good.size(), 4096);
  std::vector<QByteArray> damaged;
  // Cut lengths from 0 bytes up in steps of a 23rd of the size: about 24 prefixes, each shorter
  // than the whole.
  for (qsizetype n = 0; n < good.size(); n += good.size() / 23)
    damaged.push_back(good.left(n));
  // A fixed seed yields the same damaged copies on every run.
  std::mt19937 random(7);
  for (int i = 0; i < 60; ++i) {
    QByteArray b = good;
    // From 1 to 8 bytes changed, cycling with i.
    const int changes = 1 + i % 8;
    for (int k = 0; k < changes; ++k)
      b[qsizetype(random() % uint32_t(b.size()))] = char(random() & 0xFF);
    damaged.push_back(b);
  }
  TXlsResultsReader reader(QLocale::c());
  int read = 0;
  for (const QByteArray& bytes : damaged) {
    test::WriteFile(folder + "/REPORT01.XLS", bytes);
    const auto d = DatafileOf(folder);
    const TResultsRead r = reader.ReadResults(*d, true);
    // A forced read must never report rsUnchanged; failed and read both pass.
    ASSERT_NE(r.Status, TResultsStatus::rsUnchanged);
    read += r.Status == TResultsStatus::rsRead;
  }
  EXPECT_GT(read, 0) << "some changes leave the cells that are read alone";
}

} // namespace
} // namespace tallyra::app
