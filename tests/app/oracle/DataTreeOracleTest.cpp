// Data folders read end to end through the results loaders and the workbook
// component, compared with values found independently (python3-xlrd and plain
// parsing): the generated tree's expected.json and, for the real ChemStation
// samples, sample_oracle.py.

#include "app/Datafiles.h"
#include "app/DatafilesGrid.h"
#include "app/Results.h"
#include "app/ResultsXls.h"
#include "app/platform/DosTime.h"
#include "app/platform/PathUtils.h"
#include "tests/Samples.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

// Runs the configured Python interpreter on args and parses its standard output as JSON. Standard
// output is forced to UTF-8 so non-ASCII names come through intact, and no bytecode files are
// written. The run may take up to 600000 ms. A timeout, a non-zero exit or bad JSON is recorded as
// a non-fatal failure, and the document, possibly empty, is still returned.
QJsonDocument RunPython(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PYTHONIOENCODING", "utf-8");
  env.insert("PYTHONDONTWRITEBYTECODE", "1");
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TALLYRA_PYTHON), args);
  EXPECT_TRUE(p.waitForFinished(600000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return doc;
}

// Pointers to the rows belonging to data file d, in list order. This is a linear scan over the
// whole list, so each call costs one pass.
template <typename TRow> std::vector<TRow*> RowsOf(const TResultList<TRow>& list, const TDatafile* d) {
  std::vector<TRow*> out;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.Get(i)->Datafile == d) out.push_back(list.Get(i));
  return out;
}

// The position of row among rows, or JSON null when it is not there. A null pointer such as a
// missing BasePeak or FirstPeak therefore compares equal to the oracle's null. Links between rows
// are compared by position, not by address.
template <typename T> QJsonValue IndexIn(const std::vector<T*>& rows, const T* row) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == row) return int(i);
  return QJsonValue::Null;
}

// The data file against the oracle's view of its folder.
void Compare(const TDatafile& d, const TResults& results, const QJsonObject& e) {
  SCOPED_TRACE(d.FileName.toStdString());
  EXPECT_EQ(d.ReadXlsReportDone, e.value("results_ok").toBool());
  // The oracle's forced_reread is true exactly when the file time is 1.
  EXPECT_EQ(d.FileTime == 1, e.value("forced_reread").toBool());
  const QJsonObject state = e.value("state").toObject();
  EXPECT_EQ(d.BlankFile, state.value("blank_file").toString());
  EXPECT_EQ(d.Approved, state.value("approved").toBool());
  // Exact double equality: the oracle must produce bit-identical values, not values within a
  // tolerance.
  EXPECT_EQ(d.Multiplier, e.value("multiplier").toDouble());

  const QJsonObject s = e.value("sample").toObject();
  EXPECT_EQ(d.SampleName, s.value("name").toString());
  EXPECT_EQ(d.SampleInfo, s.value("info").toString());
  EXPECT_EQ(d.sAcqTime, s.value("acq_time_text").toString());
  EXPECT_EQ(d.AcqInstName, s.value("instrument").toString());
  EXPECT_EQ(d.AcqMethod, s.value("method").toString());
  EXPECT_EQ(d.Units, s.value("units").toString());
  EXPECT_EQ(d.RespType, s.value("resp_type").toString());
  // On fallback the expected time comes from the signal file named in the oracle's signal_header.
  // It is that file's birth time, or its last-modified time if no birth time is known. The time is
  // passed through the DOS date-time conversion, so it has that format's resolution.
  if (s.value("acq_time_fallback").toBool()) {
    const QFileInfo info(
        QDir(d.FullPath).filePath(e.value("signal_header").toObject().value("file").toString()));
    TDateTime t = 0;
    FileDateToDateTime(DateTimeToDosTime(info.birthTime().isValid() ? info.birthTime() : info.lastModified()),
                       t);
    EXPECT_EQ(d.AcqTime, t);
  } else {
    EXPECT_EQ(d.AcqTime, s.value("acq_time_days").toDouble());
  }
  QStringList signalFiles;
  for (const auto& v : e.value("signal_files").toArray())
    signalFiles << v.toString();
  EXPECT_EQ(d.SignalFiles, signalFiles);

  const auto signals_ = RowsOf(results.Signals, &d);
  const auto compounds = RowsOf(results.Compounds, &d);
  const auto peaks = RowsOf(results.Peaks, &d);
  const auto peaksums = RowsOf(results.Peaksums, &d);
  // The list's own signal rows for this file must be d.Signals, with the same pointers in the same
  // order.
  EXPECT_EQ(signals_, d.Signals);
  const QJsonArray es = e.value("signals").toArray(), ec = e.value("compounds").toArray(),
                   ep = e.value("peaks").toArray(), eps = e.value("peaksums").toArray();
  // These are assertions so that the loops below can index both sides. A count mismatch returns
  // from Compare at once.
  ASSERT_EQ(signals_.size(), size_t(es.size()));
  ASSERT_EQ(compounds.size(), size_t(ec.size()));
  ASSERT_EQ(peaks.size(), size_t(ep.size()));
  ASSERT_EQ(peaksums.size(), size_t(eps.size()));
  for (qsizetype i = 0; i < es.size(); ++i) {
    const QJsonObject x = es[i].toObject();
    EXPECT_EQ(signals_[i]->Name, x.value("name").toString()) << "signal " << i;
    EXPECT_EQ(signals_[i]->AreaSum, x.value("area_sum").toDouble()) << "signal " << i;
    // The base peak is compared by its position among this file's peaks.
    EXPECT_EQ(IndexIn(peaks, signals_[i]->BasePeak), x.value("base_peak")) << "signal " << i;
  }
  for (qsizetype i = 0; i < ec.size(); ++i) {
    const QJsonObject x = ec[i].toObject();
    const TCompound& c = *compounds[i];
    EXPECT_EQ(c.Name, x.value("name").toString()) << "compound " << i;
    EXPECT_EQ(c.xFirstPeak, x.value("first_peak_row").toInt()) << "compound " << i;
    EXPECT_EQ(c.Amount, x.value("amount").toDouble()) << "compound " << i;
    EXPECT_EQ(c.UVMatch, x.value("uv_match").toDouble()) << "compound " << i;
    EXPECT_EQ(c.Calibrated, x.value("calibrated").toBool()) << "compound " << i;
    EXPECT_EQ(c.IsISTD, x.value("is_istd").toBool()) << "compound " << i;
    EXPECT_EQ(c.Istd, x.value("istd").toInt()) << "compound " << i;
    EXPECT_EQ(c.IsTimeRef, x.value("is_time_ref").toBool()) << "compound " << i;
    EXPECT_EQ(IndexIn(peaks, c.FirstPeak), x.value("first_peak")) << "compound " << i;
  }
  for (qsizetype i = 0; i < ep.size(); ++i) {
    const QJsonObject x = ep[i].toObject();
    const TPeak& p = *peaks[i];
    EXPECT_EQ(IndexIn(signals_, p.Signal), x.value("signal")) << "peak " << i;
    EXPECT_EQ(IndexIn(compounds, p.Compound), x.value("compound")) << "peak " << i;
    EXPECT_EQ(p.RT, x.value("rt").toDouble()) << "peak " << i;
    EXPECT_EQ(p.ExpRT, x.value("exp_rt").toDouble()) << "peak " << i;
    EXPECT_EQ(p.Area, x.value("area").toDouble()) << "peak " << i;
    EXPECT_EQ(p.Width, x.value("width").toDouble()) << "peak " << i;
    EXPECT_EQ(p.R2, x.value("r2").toDouble()) << "peak " << i;
    EXPECT_EQ(p.PeakType, x.value("peak_type").toString()) << "peak " << i;
  }
  for (qsizetype i = 0; i < eps.size(); ++i) {
    const QJsonObject x = eps[i].toObject();
    EXPECT_EQ(peaksums[i]->Name, x.value("name").toString()) << "peak sum " << i;
    EXPECT_EQ(peaksums[i]->Amount, x.value("amount").toDouble()) << "peak sum " << i;
    EXPECT_EQ(peaksums[i]->Area, x.value("area").toDouble()) << "peak sum " << i;
  }
}

// Wires one results store, a C-locale XLS reader and a read context together, then finds the data
// folders below folder. Context is declared before List, so it exists when List takes its address.
// Its fields are set before FindFiles runs.
struct TReadAll {
  TResults Results;
  TXlsResultsReader Reader{QLocale::c()};
  TReadContext Context;
  TDatafiles List{&Context};

  explicit TReadAll(const QString& folder) {
    Context.Results = &Results;
    Context.ResultsReader = &Reader;
    Context.NumberFormat = QLocale::c();
    List.FindFiles(folder, false, true);
  }
};

// expected.json holds one object per data folder, keyed by the folder's path relative to the tree.
TEST(DataTreeOracle, EveryFolderReadsAsExpected) {
  const QString tree = QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/tree");
  QFile f(QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/expected.json"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QJsonObject folders = QJsonDocument::fromJson(f.readAll()).object().value("folders").toObject();
  TReadAll all(tree);
  // The count is checked before Read, so the lookup below cannot miss a folder. If a folder were
  // missing, the lookup would give an empty object and every field would compare against a
  // default.
  ASSERT_EQ(all.List.Count(), folders.size());
  all.List.Read();
  for (int32_t i = 0; i < all.List.Count(); ++i) {
    const TDatafile& d = *all.List.GetFile(i);
    Compare(d, all.Results, folders.value(QDir(tree).relativeFilePath(d.FullPath)).toObject());
  }
  // Names across data files: one per name without regard to case, spelt as in
  // the rows that came first, GC_RUN02's (the list is read from its end).
  all.List.Update();
  const QStringList& names = all.Results.Compounds.Names;
  // A case-insensitive filter must leave exactly one name, and it must be spelt TOLUENE.
  EXPECT_EQ(names.filter(QRegularExpression("^toluene$", QRegularExpression::CaseInsensitiveOption)),
            QStringList{"TOLUENE"});
}

TEST(SamplesOracle, EveryRealSampleReadsAsTheIndependentReaderSays) {
  const QString samples = QStringLiteral(TALLYRA_SAMPLES_DIR);
  // Without the real samples the test is skipped rather than failed.
  if (!QFileInfo(samples).isDir()) TALLYRA_SKIP_WITHOUT_SAMPLES("no samples at " << samples.toStdString());
  TReadAll all(samples);
  // There must be at least 17 sample folders.
  ASSERT_GE(all.List.Count(), 17);
  all.List.Read();
  // Every folder with a REPORT01.XLS has results, DA01.XLS or not.
  int withResults = 0;
  for (int32_t i = 0; i < all.List.Count(); ++i) {
    const TDatafile& d = *all.List.GetFile(i);
    // A folder has a report when FindNoCase finds a REPORT01.XLS in it in any letter case. An
    // empty result means there is none.
    const bool report = !FindNoCase(d.FullPath, QStringLiteral("REPORT01.XLS")).isEmpty();
    EXPECT_EQ(d.ReadXlsReportDone, report) << d.FileName.toStdString();
    // Counts folders whose report was read and that produced at least one signal. The check below
    // needs five or more of them.
    withResults += d.ReadXlsReportDone && !d.Signals.empty();
  }
  EXPECT_GE(withResults, 5);
  QStringList args{QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/sample_oracle.py")};
  for (int32_t i = 0; i < all.List.Count(); ++i)
    args << all.List.GetFile(i)->FullPath;
  // The script prints one object per path argument, in argument order. Index i therefore matches
  // list entry i, and the size assertion guards that pairing.
  const QJsonArray oracle = RunPython(args).array();
  ASSERT_EQ(oracle.size(), all.List.Count());
  for (int32_t i = 0; i < all.List.Count(); ++i)
    Compare(*all.List.GetFile(i), all.Results, oracle[i].toObject());
}

// What the user sees: the grid's cells for the real samples against the values
// the independent reader takes from the files, in each value selection.
TEST(SamplesOracle, TheGridShowsWhatTheFilesHold) {
  const QString samples = QStringLiteral(TALLYRA_SAMPLES_DIR);
  if (!QFileInfo(samples).isDir()) TALLYRA_SKIP_WITHOUT_SAMPLES("no samples at " << samples.toStdString());
  TReadAll all(samples);
  all.List.Read();
  all.List.Update();
  // The grid is built after Update, so compound columns exist for the merged names. The C locale
  // makes its numbers use a period as decimal point, matching QString::number below.
  TDatafilesGrid grid(nullptr, all.List, nullptr);
  grid.SetLocale(QLocale::c());
  grid.Redimension();
  // There is one grid row per data file below the fixed rows. Data file i is on row FixedRows() +
  // i.
  ASSERT_EQ(grid.RowCount(), grid.FixedRows() + all.List.Count());

  QStringList args{QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/sample_oracle.py")};
  for (int32_t i = 0; i < all.List.Count(); ++i)
    args << all.List.GetFile(i)->FullPath;
  const QJsonArray oracle = RunPython(args).array();
  ASSERT_EQ(oracle.size(), all.List.Count());

  // Finds the first column of the given kind. An empty caption accepts any caption; otherwise the
  // caption must match exactly. Returns -1 when no column qualifies.
  auto column = [&](int32_t kind, const QString& caption) {
    for (int32_t c = 0; c < grid.Columns().Count(); ++c) {
      const TColumn* col = grid.Columns().GetColumn(c);
      if (col->ID == kind && (caption.isEmpty() || col->Caption == caption)) return c;
    }
    return -1;
  };
  // A null oracle value is expected to show as an empty cell. Otherwise the value is expected with
  // fixed decimals, for example 1.23456 with 4 decimals shows as "1.2346".
  auto number = [](const QJsonValue& v, int decimals) {
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', decimals);
  };
  const struct {
    int32_t Selection;
    const char* Field;
    int Decimals;
  } selections[] = {{0, "Amount", 4}, {1, "Area", 2}, {2, "RT", 3}};
  int compoundCells = 0;
  for (int32_t i = 0; i < all.List.Count(); ++i) {
    const QJsonObject o = oracle[i].toObject();
    const int32_t row = grid.FixedRows() + i;
    const std::string folder = o.value("folder").toString().toStdString();
    EXPECT_EQ(grid.GetCellText(column(dcName, {}), row),
              o.value("sample").toObject().value("name").toString())
        << folder;
    for (const auto& s : selections) {
      // The selection is set before reading cells, so each pass over the compounds checks the grid
      // as redrawn for that selection.
      grid.SetValueSelection(s.Selection);
      for (const auto& c : o.value("grid").toObject().value("compounds").toArray()) {
        const QJsonObject cell = c.toObject();
        const int32_t col = column(dcCompound, cell.value("name").toString());
        // Every compound the oracle names must have its own column. Otherwise the test stops,
        // rather than reading column -1.
        ASSERT_GE(col, 0) << folder << " " << cell.value("name").toString().toStdString();
        EXPECT_EQ(grid.GetCellText(col, row), number(cell.value(s.Field), s.Decimals))
            << folder << " " << cell.value("name").toString().toStdString() << " " << s.Field;
        ++compoundCells;
      }
    }
  }
  EXPECT_GT(compoundCells, 0); // the samples have named compounds
}

} // namespace
} // namespace tallyra::app
