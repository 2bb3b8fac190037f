// Reading data files from the generated data tree (tests/fixtures/datatree): a
// copy of the tree in a temporary folder, so that times can be set and files
// changed. Results workbooks come from in-memory books (the workbook component
// is not part of these tests); everything else is read from the files.

#include "app/Datafiles.h"
#include "app/ProgressWindows.h"
#include "app/Results.h"
#include "app/SampleHeader.h"
#include "app/fmMain.h"
#include "app/platform/DosTime.h"
#include "app/platform/IniFile.h"
#include "app/platform/TextCodec.h"
#include "tests/Samples.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeWorkbook.h"
#include "tests/app/TestApp.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tallyra::app {
namespace {

// Reads the oracle of the data tree. A failed open is reported but not fatal: the empty read
// parses to an empty object, and the per-folder ASSERT on a missing entry then stops the test.
QJsonObject Expected() {
  QFile f(QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/expected.json"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(f.readAll()).object();
}

// Every minute m gives a different local time on one fixed day and hour. Setting a folder to
// Minute(1) and then Minute(2) is a change the DOS time stored in FileTime can tell apart.
QDateTime Minute(int m) { return QDateTime(QDate(2024, 3, 1), QTime(10, m, 0), Qt::LocalTime); }

class DataTreeTest : public ::testing::Test {
protected:
  // The fixture tree is copied so tests can remove folders, write files and set times without
  // touching the fixture. List was built with &Context before this runs, so the reader and results
  // set here are the ones it uses.
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Tree = Dir.path() + "/tree";
    ASSERT_TRUE(test::CopyTree(QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/tree"), Tree));
    Context.Results = &Results;
    Context.ResultsReader = &Reader;
    Context.NumberFormat = QLocale::c();
    // Books for the folders whose workbooks the tests read.
    for (const char* name : {"GC_RUN01.D", "GC_RUN02.D"})
      Reader.Books[name] = {test::ExampleReportBook(), test::ExampleDaBook()};
  }
  // Every data folder gets one time, so that nothing changes between reads.
  void StillTree(int minute = 1) {
    // Only directories are visited, so file times stay as copied. Each data folder, and any folder
    // below it, gets the same time.
    QDirIterator it(Tree, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
      ASSERT_TRUE(test::SetFileTime(it.next(), Minute(minute)));
  }
  // A linear search by folder name. It returns nullptr once a data file has been dropped from the
  // list, which the tests use to check drops.
  TDatafile* File(const QString& name) {
    for (int32_t i = 0; i < List.Count(); ++i)
      if (List.GetFile(i)->FileName == name) return List.GetFile(i);
    return nullptr;
  }
  // Counts the peak rows of the shared results that point back to d. The bool comparison adds 0 or
  // 1 per row.
  int RowsOf(const TDatafile* d) const {
    int n = 0;
    for (int32_t i = 0; i < Results.Peaks.Count(); ++i)
      n += Results.Peaks.GetPeak(i)->Datafile == d;
    return n;
  }

  // List is declared last, so it is destroyed first, while the Context and Results it points into
  // still exist.
  QTemporaryDir Dir;
  QString Tree;
  TResults Results;
  test::TFakeResultsReader Reader;
  TReadContext Context;
  TDatafiles List{&Context};
};

// With no workbook reader every folder reads as one without readable
// workbooks: state file, multiplier and the sample header files, as the
// oracle gives them for every folder whose results do not read.
TEST_F(DataTreeTest, EveryFolderWithoutResultsReadsAsExpected) {
  // A reader that yields no workbooks, so every folder goes the path of a folder whose results do
  // not read.
  TNullResultsReader none;
  Context.ResultsReader = &none;
  // The folders found are compared, in order, with the oracle's recursive search list below.
  List.FindFiles(Tree, false, true);
  const QJsonObject expected = Expected();
  QStringList found;
  for (int32_t i = 0; i < List.Count(); ++i)
    found << QDir(Tree).relativeFilePath(List.GetFile(i)->FullPath);
  QStringList want;
  for (const auto& v : expected.value("search").toObject().value("recursive").toArray())
    want << v.toString();
  EXPECT_EQ(found, want);

  List.Read();
  const QJsonObject folders = expected.value("folders").toObject();
  int checked = 0;
  for (int32_t i = 0; i < List.Count(); ++i) {
    const TDatafile& d = *List.GetFile(i);
    const QString rel = QDir(Tree).relativeFilePath(d.FullPath);
    SCOPED_TRACE(rel.toStdString());
    const QJsonObject e = folders.value(rel).toObject();
    // Every folder found must have an oracle entry. Without one, the field checks below would
    // compare against empty values.
    ASSERT_FALSE(e.isEmpty());
    const QJsonObject state = e.value("state").toObject();
    EXPECT_EQ(d.BlankFile, state.value("blank_file").toString());
    EXPECT_EQ(d.Approved, state.value("approved").toBool());
    EXPECT_EQ(d.Multiplier, e.value("multiplier").toDouble());
    EXPECT_TRUE(d.ReadDone);
    EXPECT_EQ(d.FileTime, 1) << "no results: read again next time";
    EXPECT_TRUE(d.Signals.empty());
    if (e.value("results_ok").toBool()) continue; // their sample fields come from the workbooks
    ++checked;
    const QJsonObject s = e.value("sample").toObject();
    EXPECT_EQ(d.SampleName, s.value("name").toString());
    EXPECT_EQ(d.SampleInfo, s.value("info").toString());
    EXPECT_EQ(d.sAcqTime, s.value("acq_time_text").toString());
    EXPECT_EQ(d.AcqMethod, s.value("method").toString());
    EXPECT_EQ(d.AcqInstName, "");
    QStringList signalFiles;
    for (const auto& v : e.value("signal_files").toArray())
      signalFiles << v.toString();
    EXPECT_EQ(d.SignalFiles, signalFiles);
    // When the header gives no time, the expected time comes from the first signal file: its birth
    // time, or its last change where the file system keeps no birth time. That time is put through
    // DOS time and back, so its two-second truncation matches what the reader stores.
    if (s.value("acq_time_fallback").toBool()) {
      const QString first =
          QDir(d.FullPath).filePath(e.value("signal_header").toObject().value("file").toString());
      const QFileInfo info(first);
      TDateTime t = 0;
      FileDateToDateTime(
          DateTimeToDosTime(info.birthTime().isValid() ? info.birthTime() : info.lastModified()), t);
      EXPECT_EQ(d.AcqTime, t);
    } else {
      EXPECT_EQ(d.AcqTime, s.value("acq_time_days").toDouble());
    }
  }
  // The oracle holds ten folders without readable results. This guards against a loop that skipped
  // every folder and so proved nothing.
  EXPECT_EQ(checked, 10);

  // Equal acquisition times sort by name without regard to case.
  List.SortAcquisitionDateTime();
  // In plain code-point order 'B' (66) sorts before 'a' (97), so B1.D would come first. Putting
  // a1.D first shows the tie is broken without regard to case.
  QStringList order;
  for (int32_t i = 0; i < List.Count(); ++i)
    order << List.GetFile(i)->FileName;
  EXPECT_LT(order.indexOf("a1.D"), order.indexOf("B1.D"));
}

TEST_F(DataTreeTest, IncrementalReadsFollowTheFolderTime) {
  // All folder times are Minute(1), so after this first read FileTime matches the folder and later
  // reads can be judged unchanged.
  StillTree();
  List.FindFiles(Tree, false, false);
  TDatafile* run1 = File("GC_RUN01.D");
  ASSERT_NE(run1, nullptr);
  List.Read();
  EXPECT_TRUE(run1->ReadXlsReportDone);
  EXPECT_EQ(Reader.Loads, 4); // two workbooks for each of the two folders with books
  // The report time is the workbook file's own DOS time, kept apart from the folder time below.
  EXPECT_EQ(run1->XlsReportTime, FileDosTime(Tree + "/GC_RUN01.D/REPORT01.XLS"));
  EXPECT_EQ(run1->FileTime, DateTimeToDosTime(Minute(1)));
  EXPECT_EQ(RowsOf(run1), 7);
  const TPeak* firstPeak = run1->Signals.at(0)->BasePeak;

  // Nothing changed: the folder is not read, not even when DA01.XLS changed.
  Reader.ReadOrder.clear();
  // Writing the file may touch the folder's time. The next line sets it back, so only the folder
  // time decides whether GC_RUN01 is read again.
  test::WriteFile(Tree + "/GC_RUN01.D/DA01.XLS", "changed");
  ASSERT_TRUE(test::SetFileTime(Tree + "/GC_RUN01.D", Minute(1)));
  List.Read();
  EXPECT_FALSE(Reader.ReadOrder.contains("GC_RUN01.D"));
  EXPECT_TRUE(Reader.ReadOrder.contains("CHONLY.D")) << "never read: tried every time";

  // A forced read loads both workbooks again.
  const int loads = Reader.Loads;
  // Forced reads ignore the stored times and load both workbooks of GC_RUN01 again.
  EXPECT_EQ(run1->Read(true), TReadResult::rrRead);
  EXPECT_EQ(Reader.Loads, loads + 2);
  // Still 7: the forced read replaces the folder's rows rather than adding to them.
  EXPECT_EQ(RowsOf(run1), 7);

  // The folder changed but REPORT01.XLS did not: results and sample fields stay.
  firstPeak = run1->Signals.at(0)->BasePeak;
  // The folder time moves to Minute(2) while REPORT01.XLS keeps its time.
  ASSERT_TRUE(test::SetFileTime(Tree + "/GC_RUN01.D", Minute(2)));
  EXPECT_EQ(run1->Read(false), TReadResult::rrRead);
  EXPECT_EQ(Reader.Loads, loads + 2) << "DA01.XLS is not opened beside an unchanged REPORT01.XLS";
  // The same peak object as before, so the results were kept, not rebuilt.
  EXPECT_EQ(run1->Signals.at(0)->BasePeak, firstPeak);
  EXPECT_EQ(run1->SampleName, "Std mix 1") << "from the signal header, read after the workbook";
  EXPECT_EQ(run1->FileTime, DateTimeToDosTime(Minute(2)));
  // FileTime now equals the folder time, so a plain read does nothing.
  EXPECT_EQ(run1->Read(false), TReadResult::rrUnchanged);

  // Gone folders: dropped when their results were read, kept while they never were.
  QDir(Tree + "/GC_RUN01.D").removeRecursively();
  QDir(Tree + "/CHONLY.D").removeRecursively();
  const int32_t before = List.Count();
  List.Read();
  EXPECT_EQ(File("GC_RUN01.D"), nullptr);
  EXPECT_NE(File("CHONLY.D"), nullptr);
  // Only GC_RUN01 goes. CHONLY never had results read, so it stays and keeps being tried.
  EXPECT_EQ(List.Count(), before - 1);
  EXPECT_EQ(Results.Peaks.Count(), 7) << "only GC_RUN02's rows are left";
  // A forced read never drops a data file.
  TDatafile* run2 = File("GC_RUN02.D");
  // With its folder gone, a forced read still returns rrRead. It resets FileTime to 1 and removes
  // the rows, but keeps the data file in the list.
  QDir(Tree + "/GC_RUN02.D").removeRecursively();
  EXPECT_EQ(run2->Read(true), TReadResult::rrRead);
  EXPECT_EQ(run2->FileTime, 1);
  EXPECT_EQ(RowsOf(run2), 0);
  // Refresh on the gone folder's path returns -1 and takes the data file out of the list, as the
  // next check shows.
  EXPECT_EQ(List.Refresh(run2->FullPath), -1);
  EXPECT_EQ(File("GC_RUN02.D"), nullptr);
}

TEST_F(DataTreeTest, WithXlsUpAFileIsReadOnceUntilItsFolderChanges) {
  // With workbooks off, the fake reader must never be opened, and every field comes from the
  // folder's own files.
  Context.ReadXls = false;
  StillTree();
  List.FindFiles(Tree, false, false);
  List.Read();
  EXPECT_EQ(Reader.Opens, 0);
  TDatafile* chonly = File("CHONLY.D");
  TDatafile* run1 = File("GC_RUN01.D");
  EXPECT_EQ(chonly->SampleName, "first file");
  EXPECT_EQ(run1->Multiplier, 2.5);
  EXPECT_EQ(run1->SampleName, "Std mix 1") << "from the signal header";
  EXPECT_EQ(run1->FileTime, DateTimeToDosTime(Minute(1)));

  // Only the state file is read again while the folder stands still.
  TIniFile(Tree + "/CHONLY.D/ty.ini").WriteString("sample", "approved", "1");
  test::WriteFile(Tree + "/GC_RUN01.D/SAMPLE.XML",
                  EncodeText(u"<Multiplier>4</Multiplier>", TTextEncoding::Utf16LeBom));
  StillTree();
  EXPECT_EQ(run1->Read(false), TReadResult::rrUnchanged);
  EXPECT_EQ(chonly->Read(false), TReadResult::rrUnchanged);
  // ty.ini is read again even on an unchanged read. The multiplier from SAMPLE.XML stays 2.5 until
  // the folder time changes.
  EXPECT_TRUE(chonly->Approved);
  EXPECT_EQ(run1->Multiplier, 2.5);
  ASSERT_TRUE(test::SetFileTime(Tree + "/GC_RUN01.D", Minute(3)));
  EXPECT_EQ(run1->Read(false), TReadResult::rrRead);
  EXPECT_EQ(run1->Multiplier, 4.0);

  // Unlike the earlier test, where CHONLY was never read and stayed, here it was read once with
  // workbooks off, and its gone folder is dropped.
  QDir(Tree + "/CHONLY.D").removeRecursively();
  List.Read();
  EXPECT_EQ(File("CHONLY.D"), nullptr);
}

// Records each progress step as "index/count" and cancels after a set number of questions.
class TRecordProgress : public TReadProgress {
public:
  void ShowReading(int32_t index, int32_t count) override {
    Shown << QStringLiteral("%1/%2").arg(index).arg(count);
  }
  // The count goes up before the comparison. With CancelAt 5, calls 1 to 5 answer false and the
  // sixth answers true.
  bool isCancelled() override { return ++Asked > CancelAt; }
  QStringList Shown;
  int Asked = 0;
  int CancelAt = 1000;
};

TEST_F(DataTreeTest, TheListIsReadLastFirstWithProgressAndCancel) {
  StillTree();
  List.FindFiles(Tree, false, false);
  ASSERT_EQ(List.Count(), 13);
  // Two of them read before: they are not counted as unread.
  List.GetFile(12)->Read(false);
  List.GetFile(5)->Read(false);
  Reader.ReadOrder.clear();

  TRecordProgress p;
  p.CancelAt = 5;
  List.Read(&p);
  EXPECT_EQ(List.ReadCount, 11);
  // Five steps are shown before the sixth cancel question stops the walk. By then the last-first
  // walk has read files 11 down to 8, as the ReadDone check below shows.
  EXPECT_EQ(p.Shown, (QStringList{"0/11", "0/11", "1/11", "2/11", "3/11"}));
  for (int32_t i = 0; i < List.Count(); ++i)
    EXPECT_EQ(List.GetFile(i)->ReadDone, i >= 8 || i == 5) << i;

  TRecordProgress all;
  List.Read(&all);
  // 13 files minus the six now read leaves 7. One step is shown per file in the list, the last
  // being "6/7".
  EXPECT_EQ(List.ReadCount, 7);
  EXPECT_EQ(all.Shown.size(), 13);
  EXPECT_EQ(all.Shown.back(), "6/7");
  // Last first: GC_RUN02 (index 4) before GC_RUN01 (index 3).
  EXPECT_LT(Reader.ReadOrder.indexOf("GC_RUN02.D"), Reader.ReadOrder.indexOf("GC_RUN01.D"));
}

// A file that is no plain file (a pipe would block the read forever) or
// cannot be read is skipped as a missing one; the read goes on.
TEST_F(DataTreeTest, UnreadableFilesAreSkippedAndTheReadWindowCloses) {
  // Each named file is swapped for a pipe, which would block a plain read. An ASSERT inside the
  // lambda leaves only the lambda: a failed mkfifo is recorded, but the test goes on.
  auto fifo = [&](const QString& rel) {
    QFile::remove(Tree + "/" + rel);
    ASSERT_EQ(mkfifo(QFile::encodeName(Tree + "/" + rel).constData(), 0600), 0) << rel.toStdString();
  };
  fifo("GC_RUN02.D/SAMPLE.MAC");
  fifo("CHONLY.D/DAD1A.CH");
  fifo("GC_RUN01.D/REPORT01.XLS");
  fifo("lc_run03.d/ty.ini");
  // SAMPLE.XML becomes a folder of that name, so XMLBAD keeps the default multiplier and an empty
  // info.
  QFile::remove(Tree + "/XMLBAD.D/SAMPLE.XML");
  QDir().mkpath(Tree + "/XMLBAD.D/SAMPLE.XML");
  // SHORT.D's info comes only from SAMPLE.MAC, since its SAMPLE.XML is a pipe.
  test::WriteFile(Tree + "/SHORT.D/SAMPLE.MAC", "RPTSAMPLEINFO \"mac\"\r\n");
  fifo("SHORT.D/SAMPLE.XML");
  List.FindFiles(Tree, false, false);

  // The window runs the read as its work, is the read's progress, and returns Accepted once the
  // work ends.
  TfmRead window(nullptr);
  window.SetWork([&] { List.Read(&window); });
  EXPECT_EQ(window.exec(), QDialog::Accepted);
  EXPECT_EQ(window.lbReading->text(), "Reading 12 of 13");

  EXPECT_EQ(File("CHONLY.D")->SampleName, "second file") << "the header of the next *.CH";
  EXPECT_EQ(File("CHONLY.D")->SignalFiles, (QStringList{"DAD1A", "dad1B"}));
  // REPORT01.XLS is a pipe, so no report is read. FileTime stays 1, so the folder is tried again
  // on the next read.
  EXPECT_FALSE(File("GC_RUN01.D")->ReadXlsReportDone);
  EXPECT_EQ(File("GC_RUN01.D")->FileTime, 1);
  EXPECT_TRUE(File("GC_RUN02.D")->ReadXlsReportDone);
  EXPECT_EQ(File("GC_RUN02.D")->SampleInfo, "info") << "from the workbook; SAMPLE.MAC skipped";
  // ty.ini is a pipe, so Approved keeps its default.
  EXPECT_FALSE(File("lc_run03.d")->Approved);
  EXPECT_EQ(File("XMLBAD.D")->Multiplier, 1.0);
  EXPECT_EQ(File("XMLBAD.D")->SampleInfo, "");
  EXPECT_EQ(File("SHORT.D")->SampleInfo, "mac\r\n");
  EXPECT_EQ(File("SHORT.D")->Multiplier, 1.0);
}

TEST_F(DataTreeTest, SettingAndClearingTheBlank) {
  List.FindFiles(Tree, false, false);
  TDatafile* run1 = File("GC_RUN01.D");
  const QString blank = Tree + "/GC_RUN01.D/blank.d";
  ASSERT_TRUE(QFileInfo::exists(blank + "/FID1A.ch"));

  // The blank's signal files are copied into blank.d in place of what it held. The FID1A.ch it had
  // no longer shows.
  run1->SetBlankFile(Tree + "/CHONLY.D");
  EXPECT_EQ(QDir(blank).entryList(QDir::Files, QDir::Name), (QStringList{"DAD1A.CH", "dad1B.ch"}));
  EXPECT_EQ(test::ReadAll(blank + "/dad1B.ch"), test::ReadAll(Tree + "/CHONLY.D/dad1B.ch"));
  EXPECT_EQ(run1->BlankFile, "") << "changes with the next read";
  run1->Read(false);
  EXPECT_EQ(run1->BlankFile, Tree + "/CHONLY.D");
  EXPECT_TRUE(run1->Approved) << "the other keys of ty.ini stay";

  // A path in ChemStation's form, through the drive's folder.
  qputenv("TALLYRA_DRIVE_C", Tree.toUtf8());
  run1->SetBlankFile("C:\\gc_run02.d");
  qunsetenv("TALLYRA_DRIVE_C");
  EXPECT_EQ(TIniFile(Tree + "/GC_RUN01.D/ty.ini").ReadString("blank", "file"), "C:\\gc_run02.d");
  EXPECT_EQ(QDir(blank).entryList(QDir::Files), QStringList()) << "GC_RUN02 has no signal files";

  // Clearing removes blank.d but keeps the "file" key in ty.ini. A forced read then gives an empty
  // BlankFile.
  run1->SetBlankFile("");
  EXPECT_FALSE(QFileInfo::exists(blank));
  EXPECT_TRUE(TIniFile(Tree + "/GC_RUN01.D/ty.ini").ValueExists("blank", "file"));
  run1->Read(true);
  EXPECT_EQ(run1->BlankFile, "");

  // A blank.d that is a link goes; what it points to stays.
  ASSERT_TRUE(QFile::link(Tree + "/CHONLY.D", blank));
  run1->SetBlankFile("");
  EXPECT_FALSE(QFileInfo(blank).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(Tree + "/CHONLY.D/DAD1A.CH"));

  TDatafile* bad = File("BADXLS.D"); // no ty.ini yet
  // BADXLS.D has no ty.ini, so setting Approved creates the file with the key. Setting it false
  // writes "0", which the read then returns.
  bad->SetApproved(true);
  EXPECT_EQ(TIniFile(Tree + "/BADXLS.D/ty.ini").ReadString("sample", "approved"), "1");
  bad->SetApproved(false);
  bad->Read(false);
  EXPECT_FALSE(bad->Approved);
  EXPECT_EQ(TIniFile(Tree + "/BADXLS.D/ty.ini").ReadString("sample", "approved"), "0");
}

TEST_F(DataTreeTest, MethodFilterEntries) {
  TNullResultsReader none;
  Context.ResultsReader = &none;
  List.FindFiles(Tree + "/SUB", false, true);
  List.Read();
  // a1.D, B1.D and RUN20.D each have one signal file, all named FID1A.
  EXPECT_EQ(MethodFilterItems(List), (QStringList{"[All methods]", "SORT.M", "DEEP.M"}));
  // Once the signal files differ, bracketed signal names are listed ahead of the methods.
  File("RUN20.D")->SignalFiles = QStringList{"DAD1A"};
  File("a1.D")->AcqMethod = "sort.m";
  EXPECT_EQ(MethodFilterItems(List),
            (QStringList{"[All methods]", "[DAD1A]", "[FID1A]", "sort.m", "DEEP.M"}));
}

TEST_F(DataTreeTest, TheMainWindowOwnsTheListsTheReaderAndTheMethodFilter) {
  TTestPlatform platform;
  auto main = std::make_unique<TfmMain>(platform.Platform());
  TDatafiles& list = main->Datafiles();
  ASSERT_NE(list.Context(), nullptr);
  EXPECT_EQ(list.Context()->Results, &main->Results());
  EXPECT_TRUE(list.Context()->ReadXls);
  // The Xls button drives the shared context's ReadXls. It is set back on so the read below loads
  // workbooks.
  main->sbXls->setChecked(false);
  EXPECT_FALSE(list.Context()->ReadXls);
  main->sbXls->setChecked(true);

  auto reader = std::make_unique<test::TFakeResultsReader>();
  reader->Books["GC_RUN01.D"] = {test::ExampleReportBook(), test::ExampleDaBook()};
  // The window takes ownership of the reader. Only GC_RUN01 has books, hence 7 peak rows below.
  main->SetResultsReader(std::move(reader));
  list.FindFiles(Tree, false, true);
  list.Read();
  main->ReloadMethods();
  QStringList items;
  for (int i = 0; i < main->cbMethodFilter->count(); ++i)
    items << main->cbMethodFilter->itemText(i);
  EXPECT_EQ(items.first(), "[All methods]");
  EXPECT_TRUE(items.contains("DEEP.M"));
  EXPECT_EQ(main->cbMethodFilter->currentIndex(), 0);
  EXPECT_EQ(main->Results().Peaks.Count(), 7);
  main.reset(); // the data files go first and take their rows from the lists
}

} // namespace
} // namespace tallyra::app

namespace tallyra::app {
namespace {

// Real ChemStation folders read without the results workbooks: each shows
// what its signal header, SAMPLE.XML and SAMPLE.MAC hold.
TEST(RealSamples, SampleNameInfoTimeMethodAndSignalFiles) {
  const QString samples = QStringLiteral(TALLYRA_SAMPLES_DIR);
  // Without the sample folders this test is skipped, not failed.
  if (!QFileInfo(samples).isDir()) TALLYRA_SKIP_WITHOUT_SAMPLES("no samples at " << samples.toStdString());
  TResults results;
  TNullResultsReader none;
  TReadContext context;
  context.Results = &results;
  context.ResultsReader = &none;
  TDatafiles list(&context);
  list.FindFiles(samples, false, true);
  list.Read();
  const struct {
    const char* Folder;
    const char* Name;
    const char* Info;
    const char* AcqTime;
    const char* Method;
    const char* SignalFiles;
  } want[] = {
      {"V181.D", "blanc421", "140+ hydrogene", "2022-08-23 12:16:25", "DET3300.M", "FID1A"},
      {"V81.D", "19-04818-1", "", "2019-10-20 21:28:54", "DET403.M", "FID1B"},
      {"MF744.D", "MF744", "", "2016-11-28 19:13:50", "HEADSPACE SAGEBRUSH_2013.M", "FID1A"},
      {"100518-RM_HPLC-01970.D", "0416044-0032", "Easy-Access Method: 'Reaction Monitoring'\r\n",
       "2018-05-10 17:43:49", "RM_HPLC.M", "DAD1A"},
      {"chemstation_mwd.d", "Cytochrome C", "", "2010-11-18 15:48:06", "RJB-TEST.M",
       "mwd1A,mwd1B,mwd1C,mwd1D,mwd1E"},
      {"lcms_fattyacids.D", "FAEE Fish Oil", "", "2014-03-13 17:05:00", "JD_MANUAL_ISOCRATIC", "MSD1"},
      {"008-GC-FID.D", "FID 5ul", "", "1994-03-17 14:38:00", "ASTRXFD5.MTH", "008-GC-FID"},
      {"081-GC-FID.D", "Ultra Mix 200:1", "", "1995-08-28 14:09:31", "100A20HZ.M", "081-GC-FID"},
      {"red.D", "usp", "", "2018-02-27 10:11:50", "column2_gradient14min.M", "ADC1A,DAD1B,DAD1C"},
      {"Ap 601.D", "", "", "", "", ""},
  };
  for (const auto& w : want) {
    const TDatafile* d = nullptr;
    for (int32_t i = 0; i < list.Count(); ++i)
      if (list.GetFile(i)->FileName == w.Folder) d = list.GetFile(i);
    ASSERT_NE(d, nullptr) << w.Folder;
    SCOPED_TRACE(w.Folder);
    EXPECT_EQ(d->SampleName, QString::fromUtf8(w.Name));
    EXPECT_EQ(d->SampleInfo, QString::fromUtf8(w.Info));
    // AcqTime counts days from the epoch in the code. It is turned into whole milliseconds in UTC,
    // so no local offset shifts the text: 0.5 days is 43,200,000 ms, or 12:00:00. A time of 0
    // means none, so it becomes an empty string, as for "Ap 601.D".
    const QString when = d->AcqTime == 0 ? QString()
                                         : QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
                                               .addMSecs(qint64(std::llround(d->AcqTime * 86400000.0)))
                                               .toString("yyyy-MM-dd hh:mm:ss");
    EXPECT_EQ(when, QString::fromUtf8(w.AcqTime));
    EXPECT_EQ(d->AcqMethod, QString::fromUtf8(w.Method));
    EXPECT_EQ(d->SignalFiles.join(','), QString::fromUtf8(w.SignalFiles));
    // The null reader yields no workbooks, so no folder reads a report or gets signals.
    EXPECT_FALSE(d->ReadXlsReportDone);
    EXPECT_TRUE(d->Signals.empty());
  }
}

} // namespace
} // namespace tallyra::app
