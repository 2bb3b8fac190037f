/*
 * Exercises results reading at three levels: the workbook reader against in-memory books, the cell
 * conversion helpers, and the apply step through TDatafiles over real folders served by a fake
 * reader. TMemoryReader overrides OpenWorkbook, so every ReadFixture test runs on the example
 * books plus whatever the test changes in Report or Da. BrokenBooks runs one read per TBreak case
 * and checks that each one fails with no rows and with a two-line reason. ApplyFixture writes
 * placeholder workbook files so that FindFiles lists two folders, and the fake reader answers for
 * each folder by name.
 */
#include "app/ResultsReader.h"
#include "app/Datafiles.h"
#include "app/platform/TextCodec.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeWorkbook.h"
#include "tests/app/TestApp.h"
#include "workbook/Exception.h"

#include <QDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

using test::ExampleDaBook;
using test::ExampleReportBook;
using test::KeySheet;
using test::SheetOf;
using test::TableSheet;
using test::TFakeBook;
using test::TFakeWorkbook;

// Books in memory for a data file in memory: the report and DA01 workbooks
// with their times; a workbook is loaded when its time differs.
class TMemoryReader : public TWorkbookResultsReader {
public:
  // The C locale makes number cells read with a dot as the decimal separator, as the example books
  // expect.
  TMemoryReader() : TWorkbookResultsReader(QLocale::c()) {}
  TFakeBook Report, Da;
  // When false, OpenWorkbook hands the workbook ok = false and time 0, so that workbook neither
  // loads nor reports a time.
  bool ReportOk = true, DaOk = true;
  // A workbook counts as changed only when its time differs from the time the data file last
  // loaded, for example 1000 against an XlsReportTime of 1000 means unchanged.
  int32_t ReportTime = 1000, DaTime = 2000;
  int DaCalls = 0; // GetCell calls on DA01.XLS in the last read

protected:
  // The path argument is ignored, so nothing is read from disk. The last constructor argument is
  // true only for a book that opens and whose time differs from Loaded.
  std::unique_ptr<TResultsWorkbook> OpenWorkbook(TResultsFile File, const QString&, int32_t Loaded) override {
    const bool report = File == TResultsFile::rfReport;
    const bool ok = report ? ReportOk : DaOk;
    const int32_t time = ok ? (report ? ReportTime : DaTime) : 0;
    auto w = std::make_unique<TCountingWorkbook>(report ? Report : Da, report, ok, time,
                                                 report ? "REPORT01.XLS" : "DA01.XLS", ok && time != Loaded);
    // The counter is reset only when DA01.XLS is opened, so DaCalls counts the GetCell calls of
    // the most recent read alone; report workbooks leave Calls null and are not counted.
    if (!report) {
      DaCalls = 0;
      w->Calls = &DaCalls;
    }
    return w;
  }

private:
  struct TCountingWorkbook : TFakeWorkbook {
    using TFakeWorkbook::TFakeWorkbook;
    // Counts the call before delegating, so a cell that fails to read still counts.
    QVariant GetCell(const QVariant& c, const QVariant& r) override {
      if (Calls) ++*Calls;
      return TFakeWorkbook::GetCell(c, r);
    }
    int* Calls = nullptr;
  };
};

struct ReadFixture : ::testing::Test {
  ReadFixture() {
    TSearchRec sr;
    sr.Name = "X.D";
    // "/nowhere" is never opened, because OpenWorkbook ignores the path; only the name X.D matters
    // here.
    D = std::make_unique<TDatafile>("/nowhere", sr);
    Reader.Report = ExampleReportBook();
    Reader.Da = ExampleDaBook();
  }
  TMemoryReader Reader;
  std::unique_ptr<TDatafile> D;
};

TEST_F(ReadFixture, SampleFieldsRowsAndLinks) {
  // false means not forced: the report is read only because its time differs from the data file's.
  const TResultsRead r = Reader.ReadResults(*D, false);
  ASSERT_EQ(r.Status, TResultsStatus::rsRead);
  EXPECT_EQ(r.SampleName, "Std mix");
  EXPECT_EQ(r.SampleInfo, "info");
  EXPECT_EQ(r.sAcqTime, "07-Mar-15, 14:05:09");
  EXPECT_EQ(r.AcqInstName, "GC-7");
  EXPECT_EQ(r.AcqMethod, "TERP.M");
  EXPECT_EQ(r.Units, "mg/l");
  EXPECT_EQ(r.RespType, "Height");
  EXPECT_EQ(r.ReportTime, 1000);
  EXPECT_EQ(r.ReportFile, "REPORT01.XLS");
  EXPECT_EQ(r.DaFile, "DA01.XLS");

  const TResultRows& rows = r.Rows;
  ASSERT_EQ(rows.Signals.size(), 3u);
  ASSERT_EQ(rows.Compounds.size(), 4u);
  ASSERT_EQ(rows.Peaks.size(), 7u);
  ASSERT_EQ(rows.Peaksums.size(), 2u);
  // Rows are held through unique_ptr, so these lambdas return raw pointers to compare with the
  // links the reader set.
  auto peak = [&](int i) { return rows.Peaks[size_t(i)].get(); };
  auto signal = [&](int i) { return rows.Signals[size_t(i)].get(); };
  auto compound = [&](int i) { return rows.Compounds[size_t(i)].get(); };

  EXPECT_EQ(signal(1)->Name, "FID1 B");
  EXPECT_EQ(signal(1)->AreaSum, 60.0);
  // The base peak: first of the largest area, among the peaks linked to the signal.
  EXPECT_EQ(signal(0)->BasePeak, peak(1));
  EXPECT_EQ(signal(1)->BasePeak, peak(2));
  EXPECT_EQ(signal(2)->BasePeak, nullptr);
  // Signal numbers are sheet rows: row 3 is the second signal, the skipped row 2 links nothing.
  const TSignal* wantSignal[] = {signal(0), signal(0), signal(1), signal(0), nullptr, nullptr, nullptr};
  const TCompound* wantCompound[] = {compound(0), compound(0), compound(1), nullptr,
                                     nullptr,     compound(3), compound(1)};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(peak(i)->Signal, wantSignal[i]) << "peak " << i;
    EXPECT_EQ(peak(i)->Compound, wantCompound[i]) << "peak " << i;
    EXPECT_EQ(peak(i)->Datafile, D.get());
  }
  // First peaks only through the compound's own peaks: Xylene's "FirstPeak" 2 is Benzene's peak.
  EXPECT_EQ(compound(0)->FirstPeak, peak(0));
  EXPECT_EQ(compound(1)->FirstPeak, peak(2));
  EXPECT_EQ(compound(2)->FirstPeak, nullptr);
  EXPECT_EQ(compound(3)->FirstPeak, nullptr);

  EXPECT_EQ(peak(0)->R2, 0.999);
  EXPECT_EQ(peak(2)->R2, 0.95);
  EXPECT_EQ(peak(1)->R2, 0.0);
  EXPECT_EQ(Reader.DaCalls, 2) << "CalPeak 0 and -1 leave DA01.XLS alone";
  EXPECT_EQ(peak(1)->RT, 2.0);
  EXPECT_EQ(peak(0)->ExpRT, 1.45);
  EXPECT_EQ(peak(2)->Width, 0.3);
  EXPECT_EQ(peak(1)->PeakType, "BV");

  // xFirstPeak is the raw row number from the sheet, while FirstPeak is the pointer it resolved
  // to. Row 99 of the third compound resolves to nothing, and Xylene's row 2 is refused because it
  // is not one of its own peaks.
  const struct {
    const char* Name;
    double Amount;
    bool Calibrated, IsISTD;
    int32_t Istd;
    bool IsTimeRef;
    int32_t FirstPeakRow;
  } want[] = {{"Benzene", 1.25, true, false, 0, true, 1},
              {"Toluene", 2.5, false, true, 1, false, 3},
              {"", 0.0, false, false, 0, false, 99}, // ISTD as text: none
              {"Xylene", 4.0, false, false, 2, true, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(compound(i)->Name, want[i].Name);
    EXPECT_EQ(compound(i)->Amount, want[i].Amount);
    EXPECT_EQ(compound(i)->UVMatch, -1.0) << "no Match column";
    EXPECT_EQ(compound(i)->Calibrated, want[i].Calibrated);
    EXPECT_EQ(compound(i)->IsISTD, want[i].IsISTD);
    EXPECT_EQ(compound(i)->Istd, want[i].Istd);
    EXPECT_EQ(compound(i)->IsTimeRef, want[i].IsTimeRef);
    EXPECT_EQ(compound(i)->xFirstPeak, want[i].FirstPeakRow);
  }
  EXPECT_EQ(rows.Peaksums[0]->Name, "Terpenes");
  EXPECT_EQ(rows.Peaksums[0]->Amount, 1.5);
  EXPECT_EQ(rows.Peaksums[0]->Area, 100.0);
}

// Trace: 1000 equals ReportTime, so the unforced read is rsUnchanged and the forced one is rsRead.
// A DA01.XLS that fails does not turn an unchanged report into a read. A report that fails gives
// rsFailed even when the read is forced.
TEST_F(ReadFixture, LoadsOnlyWhatChangedUnlessForced) {
  D->XlsReportTime = 1000;
  EXPECT_EQ(Reader.ReadResults(*D, false).Status, TResultsStatus::rsUnchanged);
  EXPECT_EQ(Reader.ReadResults(*D, true).Status, TResultsStatus::rsRead);
  Reader.DaOk = false;
  EXPECT_EQ(Reader.ReadResults(*D, false).Status, TResultsStatus::rsUnchanged);
  Reader.DaOk = true;
  Reader.ReportOk = false;
  EXPECT_EQ(Reader.ReadResults(*D, true).Status, TResultsStatus::rsFailed);
}

// Without DA01.XLS, or with one that does not load, the results are read and
// no peak has an R2 (a DA01.XLS that loads is used as it is: BrokenBooks).
TEST_F(ReadFixture, WithoutDa01NoPeakGetsAnR2) {
  // With DaOk false the DA workbook gets time 0 and is not loaded, so the read goes on from the
  // report alone.
  Reader.DaOk = false;
  const TResultsRead r = Reader.ReadResults(*D, false);
  ASSERT_EQ(r.Status, TResultsStatus::rsRead);
  EXPECT_EQ(r.DaFile, "");
  EXPECT_EQ(r.ReportFile, "REPORT01.XLS");
  EXPECT_EQ(r.SampleName, "Std mix");
  ASSERT_EQ(r.Rows.Peaks.size(), 7u);
  for (const auto& p : r.Rows.Peaks)
    EXPECT_EQ(p->R2, 0.0);
  // Areas still come from the report; only R2 depends on DA01.XLS.
  EXPECT_EQ(r.Rows.Peaks[2]->Area, 500.0);
}

// Each case breaks the books one way; every one ends the read with no rows at
// all, and the reason names the workbook whose cell did not read.
struct TBreak {
  const char* Fault;
  std::function<void(TFakeBook& report, TFakeBook& da)> Apply;
  // Selects which problem text must hold the two-line reason. The other problem text must stay
  // empty.
  bool DaToBlame = false;
};

// Combines the example books of ReadFixture with one TBreak, so each case starts from books that
// read correctly.
class BrokenBooks : public ReadFixture, public ::testing::WithParamInterface<TBreak> {};

TEST_P(BrokenBooks, GiveNoResults) {
  GetParam().Apply(Reader.Report, Reader.Da);
  const TResultsRead r = Reader.ReadResults(*D, false);
  EXPECT_EQ(r.Status, TResultsStatus::rsFailed);
  EXPECT_TRUE(r.Rows.Signals.empty() && r.Rows.Compounds.empty() && r.Rows.Peaks.empty());
  EXPECT_TRUE(r.SampleName.isEmpty());
  const bool da = GetParam().DaToBlame;
  const QString name = da ? "DA01.XLS" : "REPORT01.XLS";
  // The reason is two lines: an advice line, then the cell error that stopped the read.
  const QStringList lines = (da ? r.DaProblem : r.ReportProblem).split('\n');
  ASSERT_EQ(lines.size(), 2) << (da ? r.DaProblem : r.ReportProblem).toStdString();
  EXPECT_EQ(lines[0], name + " does not hold readable results: quantitate the file again");
  EXPECT_TRUE(lines[1].startsWith("The results of " + name + " could not be read: "))
      << lines[1].toStdString();
  EXPECT_EQ(da ? r.ReportProblem : r.DaProblem, "");
}

// Each case's Fault names its test instance, so every Fault must be a valid gtest name of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ResultsReader, BrokenBooks,
    ::testing::Values(TBreak{"CompoundWithoutNumberOfRows",
                             [](TFakeBook& r, TFakeBook&) {
                               SheetOf(r, "Compound").Cells.erase({1, 0});
                               SheetOf(r, "Compound").Cells.erase({1, 1});
                             }},
                      TBreak{"NumberOfRowsBeyondASheet",
                             [](TFakeBook& r, TFakeBook&) { SheetOf(r, "Peak").Set(1, 1, 70000.0); }},
                      TBreak{"NumberOfRowsAsText",
                             [](TFakeBook& r, TFakeBook&) { SheetOf(r, "Signal").Set(1, 1, "many"); }},
                      TBreak{"DaWithoutCorrCoeff",
                             [](TFakeBook&, TFakeBook& d) { SheetOf(d, "Peak").Set(0, 2, "R2"); }, true},
                      TBreak{"DaWithoutPeakSheet",
                             [](TFakeBook&, TFakeBook& d) { SheetOf(d, "Peak").Name = "Other"; }, true},
                      TBreak{"DaCorrCoeffAsText",
                             [](TFakeBook&, TFakeBook& d) { SheetOf(d, "Peak").Set(1, 2, "high"); }, true},
                      TBreak{"AmountThatIsNoNumber",
                             [](TFakeBook& r, TFakeBook&) { SheetOf(r, "Compound").Set(2, 4, "abc"); }},
                      TBreak{"AreaMissing",
                             [](TFakeBook& r, TFakeBook&) {
                               // Removing the cell, rather than blanking it, makes the area cell
                               // fail to read at all.
                               SheetOf(r, "Peak").Cells.erase({3, 7});
                             }},
                      TBreak{"ErrorCellAsDescription",
                             [](TFakeBook& r, TFakeBook&) { SheetOf(r, "Signal").Set(1, 2, QVariant()); }},
                      TBreak{"CalcBaseMissing",
                             [](TFakeBook& r, TFakeBook&) { SheetOf(r, "QuantParm").Set(3, 0, "Other"); }},
                      TBreak{"IntegerBeyondRange",
                             [](TFakeBook& r, TFakeBook&) { SheetOf(r, "Peak").Set(1, 2, 1e10); }}),
    [](const auto& info) { return std::string(info.param.Fault); });

TEST(CellValues, Conversions) {
  const TNumberFormat c = QLocale::c();
  const TNumberFormat de = QLocale(QLocale::German);
  EXPECT_EQ(CellText(4711.0, c), "4711");
  EXPECT_EQ(CellText(2.5, de), "2,5");
  EXPECT_EQ(CellText(0.1, c), "0.1");
  // Very large and very small numbers come out in exponent form, without a plus sign or leading
  // zeros.
  EXPECT_EQ(CellText(1e20, c), "1E20");
  EXPECT_EQ(CellText(1.5e-7, c), "1.5E-7");
  EXPECT_EQ(CellText(true, c), "True");
  EXPECT_EQ(CellText(-1, c), "-1");
  EXPECT_EQ(CellText(QString(), c), "");
  EXPECT_THROW(CellText(QVariant(), c), Exception);

  EXPECT_EQ(CellNumber(" 1.25 ", c), 1.25);
  EXPECT_EQ(CellNumber("1,25", de), 1.25);
  // A boolean true reads as the number -1, the same value as the integer -1 on the next line.
  EXPECT_EQ(CellNumber(true, c), -1.0);
  EXPECT_EQ(CellNumber(-1, c), -1.0);
  for (const QVariant& bad : {QVariant(QString()), QVariant("1.2.3"), QVariant("nan"), QVariant()})
    EXPECT_THROW(CellNumber(bad, c), Exception) << bad.toString().toStdString();

  // Halves round to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, while "1.5" as text
  // becomes 2.
  EXPECT_EQ(CellInteger(2.5, c), 2); // halves to even
  EXPECT_EQ(CellInteger(3.5, c), 4);
  EXPECT_EQ(CellInteger(-0.6, c), -1);
  EXPECT_EQ(CellInteger(" 12 ", c), 12);
  EXPECT_EQ(CellInteger("1.5", c), 2);
  EXPECT_THROW(CellInteger(3e9, c), Exception);
  EXPECT_THROW(CellInteger(std::nan(""), c), Exception);

  EXPECT_TRUE(CellBoolean(" true ", c));
  EXPECT_FALSE(CellBoolean("FALSE", c));
  EXPECT_TRUE(CellBoolean(2.0, c));
  EXPECT_FALSE(CellBoolean("0", c));
  EXPECT_THROW(CellBoolean("yes", c), Exception);
}

// A data folder on disk whose books the fake reader serves.
class ApplyFixture : public ::testing::Test {
protected:
  // Both folders get a REPORT01.XLS and a DA01.XLS with placeholder content, so that FindFiles
  // lists them. Their books are served from Reader.Books under the folder's name.
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Context.Results = &Results;
    Context.ResultsReader = &Reader;
    Context.NumberFormat = QLocale::c();
    for (const char* name : {"A.D", "B.D"}) {
      test::WriteFile(Dir.path() + "/" + name + "/REPORT01.XLS", "report");
      test::WriteFile(Dir.path() + "/" + name + "/DA01.XLS", "da");
      Reader.Books[name] = {ExampleReportBook(), ExampleDaBook()};
    }
    List.FindFiles(Dir.path(), false, false);
    ASSERT_EQ(List.Count(), 2);
  }
  QTemporaryDir Dir;
  TResults Results;
  test::TFakeResultsReader Reader;
  TReadContext Context;
  // Declared after Context, so it is built with a pointer to a context that already exists.
  TDatafiles List{&Context};
};

TEST_F(ApplyFixture, AFailedReadLeavesTheFileWithoutResultsAndIsTriedAgain) {
  List.Read();
  TDatafile* a = List.GetFile(0);
  TDatafile* b = List.GetFile(1);
  ASSERT_TRUE(a->ReadXlsReportDone);
  // 14 peaks is 7 from each of the two example books.
  EXPECT_EQ(Results.Peaks.Count(), 14);
  EXPECT_EQ(a->Signals.size(), 3u);
  EXPECT_EQ(a->SampleName, "Std mix");
  // The whole number is the day of "07-Mar-15" and the fraction is 14:05:09 as seconds over a day:
  // 50709 / 86400.
  EXPECT_EQ(a->AcqTime, 42070.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0);
  EXPECT_EQ(a->RespType, "Height");
  EXPECT_EQ(a->XlsReportFile, Dir.path() + "/A.D/REPORT01.XLS");
  EXPECT_EQ(a->XlsDaTime, 0) << "never stored: DA01.XLS loads on every results read";
  const int32_t folderTime = a->FileTime;

  // A broken compound sheet: the whole read fails, nothing of it stays.
  SheetOf(Reader.Books["A.D"].Report, "Compound").Set(3, 4, "abc");
  EXPECT_EQ(a->Read(true), TReadResult::rrRead);
  EXPECT_TRUE(a->Signals.empty());
  // Only B's seven peaks remain, so A's peaks were all taken out of the shared results.
  EXPECT_EQ(Results.Peaks.Count(), 7);
  for (int32_t i = 0; i < Results.Peaks.Count(); ++i)
    EXPECT_EQ(Results.Peaks.GetPeak(i)->Datafile, b);
  // 1 differs from the folder's real time, so the next incremental read does not treat A as
  // unchanged.
  EXPECT_EQ(a->FileTime, 1);
  EXPECT_EQ(a->XlsReportTime, 0);
  EXPECT_EQ(a->SampleName, "");
  EXPECT_EQ(a->AcqTime, 0.0);
  EXPECT_TRUE(a->ReadXlsReportDone) << "kept from the earlier success";
  EXPECT_TRUE(a->XlsDaFile.isEmpty());
  EXPECT_EQ(a->XlsReportFile, Dir.path() + "/A.D/REPORT01.XLS");

  // The folder has not changed, yet the next incremental read reads it again.
  SheetOf(Reader.Books["A.D"].Report, "Compound").Set(3, 4, 2.5);
  const int loads = Reader.Loads;
  EXPECT_EQ(a->Read(false), TReadResult::rrRead);
  // Both workbooks load again, although the folder on disk is as it was.
  EXPECT_EQ(Reader.Loads, loads + 2);
  EXPECT_EQ(a->FileTime, folderTime);
  EXPECT_EQ(a->Signals.size(), 3u);
  EXPECT_EQ(Results.Peaks.Count(), 14);
  // After the successful read FileTime matches the folder again, so nothing is loaded.
  EXPECT_EQ(a->Read(false), TReadResult::rrUnchanged);
}

TEST_F(ApplyFixture, ASampleNameFromTheWorkbookIsReplacedByTheHeaderFiles) {
  // The header file is written as UTF-16 with a byte order mark, the encoding the sample header
  // reader must decode.
  test::WriteFile(Dir.path() + "/A.D/SAMPLE.XML",
                  EncodeText(u"<description>xml</description>", TTextEncoding::Utf16LeBom));
  // B's workbook has no sample name: its header files stay unread.
  auto& s1 = SheetOf(Reader.Books["B.D"].Report, "Sheet1");
  // An empty sample name cell in B's workbook leaves B's header files unread, so the empty
  // SAMPLE.XML never replaces "info".
  s1.Set(4, 1, QString());
  test::WriteFile(Dir.path() + "/B.D/SAMPLE.XML", EncodeText(u"", TTextEncoding::Utf16LeBom));
  List.Read();
  EXPECT_EQ(List.GetFile(0)->SampleInfo, "xml");
  EXPECT_TRUE(List.GetFile(0)->ReadSampleHeaderDone);
  EXPECT_EQ(List.GetFile(1)->SampleName, "");
  EXPECT_EQ(List.GetFile(1)->SampleInfo, "info") << "the empty SAMPLE.XML was not read";
}

} // namespace
} // namespace tallyra::app
