// Reading a list's data folders on several threads gives what reading them one
// after another gives: the same data files, fields, rows in the same order and
// log lines, also when the read is cancelled or the list changes while the
// progress window lets window messages run. The folders are a copy of the
// generated data tree, read through the workbook component.

#include "app/Datafiles.h"
#include "app/Results.h"
#include "app/ResultsXls.h"
#include "tests/app/TestApp.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace tallyra::app {
namespace {

// What the window messages do at a step of the read.
enum class TAction { None, Cancel, RemoveNext, ForceNext };

struct TCase {
  const char* Name;
  TAction Action;
  int Step;       // the isCancelled call (from 1) at which it happens
  bool ReadTwice; // a second read follows, over what the first left
};

class TActingProgress : public TReadProgress {
public:
  TActingProgress(TDatafiles& list, TCase c) : FList(list), FCase(c) {}
  void ShowReading(int32_t index, int32_t count) override {
    Shown << QStringLiteral("%1/%2").arg(index).arg(count);
  }
  bool isCancelled() override {
    if (++FAsked != FCase.Step) return false;
    // The data file read after the next one: its folder is being read ahead.
    const int32_t ahead = FList.Count() - FCase.Step - 1;
    switch (FCase.Action) {
    case TAction::None:
      break;
    case TAction::Cancel:
      return true;
    case TAction::RemoveNext:
      if (ahead >= 0) FList.RemoveFiles({FList.GetFile(ahead)});
      break;
    case TAction::ForceNext:
      if (ahead >= 0) {
        TDatafile* d = FList.GetFile(ahead);
        d->FileTime = 0;
        d->XlsReportTime = 0;
        d->XlsDaTime = 0;
      }
      break;
    }
    return false;
  }
  QStringList Shown;

private:
  TDatafiles& FList;
  TCase FCase;
  int FAsked = 0;
};

QString Number(double v) { return QString::number(v, 'g', 17); }

// Everything a read gives, as text in the list's order.
QStringList Dump(const TDatafiles& list, const TResults& results, const QString& tree) {
  QStringList out;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TDatafile& d = *list.GetFile(i);
    out << QStringList{QDir(tree).relativeFilePath(d.FullPath),
                       QString::number(d.ReadDone),
                       QString::number(d.FileTime),
                       QString::number(d.XlsReportTime),
                       QDir(tree).relativeFilePath(d.XlsReportFile),
                       QDir(tree).relativeFilePath(d.XlsDaFile),
                       d.XlsReportProblem.isEmpty() ? "" : "problem",
                       d.XlsDaProblem.isEmpty() ? "" : "problem",
                       QString::number(d.ReadXlsReportDone),
                       QString::number(d.ReadSampleHeaderDone),
                       d.SampleName,
                       d.SampleInfo,
                       Number(d.Multiplier),
                       QString::number(d.Approved),
                       d.sAcqTime,
                       Number(d.AcqTime),
                       d.AcqInstName,
                       d.Units,
                       d.RespType,
                       d.SignalFiles.join(","),
                       d.AcqMethod,
                       d.BlankFile,
                       QString::number(d.Signals.size())}
               .join('|');
  }
  auto owner = [&](const TDatafile* d) {
    return d ? QDir(tree).relativeFilePath(d->FullPath) : QString("-");
  };
  for (int32_t i = 0; i < results.Signals.Count(); ++i) {
    const TSignal* s = results.Signals.GetSignal(i);
    out << "signal|" + owner(s->Datafile) + "|" + s->Name + "|" + Number(s->AreaSum) + "|" +
               (s->BasePeak ? Number(s->BasePeak->RT) : "-");
  }
  for (int32_t i = 0; i < results.Compounds.Count(); ++i) {
    const TCompound* c = results.Compounds.GetCompound(i);
    out << "compound|" + owner(c->Datafile) + "|" + c->Name + "|" + Number(c->Amount) + "|" +
               (c->FirstPeak ? Number(c->FirstPeak->RT) : "-");
  }
  for (int32_t i = 0; i < results.Peaks.Count(); ++i) {
    const TPeak* p = results.Peaks.GetPeak(i);
    out << "peak|" + owner(p->Datafile) + "|" + Number(p->RT) + "|" + Number(p->Area) + "|" + Number(p->R2) +
               "|" + (p->Signal ? p->Signal->Name : "-") + "|" + (p->Compound ? p->Compound->Name : "-");
  }
  for (int32_t i = 0; i < results.Peaksums.Count(); ++i) {
    const TPeaksum* p = results.Peaksums.GetPeaksum(i);
    out << "peaksum|" + owner(p->Datafile) + "|" + p->Name + "|" + Number(p->Amount) + "|" + Number(p->Area);
  }
  return out;
}

class ParallelReadTest : public ::testing::TestWithParam<TCase> {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Tree = Dir.path() + "/tree";
    ASSERT_TRUE(test::CopyTree(QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/tree"), Tree));
  }

  // The dump, progress and log of a read with that many threads.
  QStringList ReadWith(int32_t threads) {
    TXlsResultsReader reader{TNumberFormat(QLocale::c())};
    TResults results;
    TReadContext context;
    QStringList log;
    context.Results = &results;
    context.ResultsReader = &reader;
    context.NumberFormat = QLocale::c();
    context.ReadThreads = threads;
    context.Log = [&log](const QString& line) { log << line; };
    TDatafiles list(&context);
    list.FindFiles(Tree, false, true);
    EXPECT_GE(list.Count(), 10);
    TActingProgress progress(list, GetParam());
    list.Read(&progress);
    if (GetParam().ReadTwice) list.Read(&progress);
    QStringList out = Dump(list, results, Tree);
    out << progress.Shown << log;
    list.Clear(); // the data files before the lists they have rows in
    return out;
  }

  QTemporaryDir Dir;
  QString Tree;
};

TEST_P(ParallelReadTest, SameAsOneAfterAnother) {
  const QStringList sequential = ReadWith(1);
  EXPECT_FALSE(sequential.filter("peak|").isEmpty()) << "the tree's workbooks give rows";
  for (const int32_t threads : {2, 4}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(ReadWith(threads), sequential);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelReadTest,
                         ::testing::Values(TCase{"plain", TAction::None, 0, false},
                                           TCase{"twice", TAction::None, 0, true},
                                           TCase{"cancel", TAction::Cancel, 9, false},
                                           TCase{"remove", TAction::RemoveNext, 5, false},
                                           TCase{"force", TAction::ForceNext, 5, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tallyra::app
