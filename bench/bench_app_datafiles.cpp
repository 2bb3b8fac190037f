// The data-file side of the main job at scale: 1,000 data folders on disk (a
// version 181 signal file, SAMPLE.XML, ty.ini and the two workbook files),
// found, read (state file, multiplier, sample header files), and their result
// rows built from loaded workbooks of a realistic size (2 signals, 30 named
// compounds, 60 peaks, 3 peak sums) held in memory with hashed look-ups, so
// that the figures are those of the reading code and not of a workbook
// loader. Then the grid's access pattern over the rows and the freeing of all.

#include "app/Datafiles.h"
#include "app/Results.h"
#include "app/ResultsReader.h"
#include "app/platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <map>
#include <memory>

using namespace tallyra;
using namespace tallyra::app;

namespace {

// These counts must match what MakeReport and MakeDa fill in and what the row checks and item
// counts below expect.
constexpr int kFolders = 1000;
constexpr int kCompounds = 30;
constexpr int kPeaks = 60;

// An in-memory sheet whose cells are keyed by (row, column). Columns and Keys are upper-cased, so
// name look-ups ignore case.
struct TSheet {
  QHash<QString, int32_t> Columns; // upper-cased field name -> column
  QHash<QString, int32_t> Keys;    // upper-cased key -> row
  std::map<std::pair<int32_t, int32_t>, QVariant> Cells;
  // Set overwrites any earlier value in the same cell.
  void Set(int32_t r, int32_t c, const QVariant& v) { Cells[{r, c}] = v; }
};

struct TBook {
  QHash<QString, TSheet> Sheets; // by upper-cased name
};

// Row 0 holds the field names from column 2 on, so for {"A","B"} field A sits in column 2 and B in
// column 3. Row 1 carries the NumberOfRows key in column 0 and the count in column 1, beside data
// row 1 in columns 2 and up.
TSheet Table(const QStringList& fields, int32_t rows) {
  TSheet s;
  s.Set(1, 0, QStringLiteral("NumberOfRows"));
  s.Set(1, 1, double(rows));
  s.Keys.insert(QStringLiteral("NUMBEROFROWS"), 1);
  for (qsizetype c = 0; c < fields.size(); ++c) {
    s.Columns.insert(fields[c].toUpper(), int32_t(2 + c));
    s.Set(0, int32_t(2 + c), fields[c]);
  }
  return s;
}

// field must be one of the names given to Table.
void Put(TSheet& s, int32_t row, const char* field, const QVariant& v) {
  s.Set(row, s.Columns.value(QString::fromLatin1(field).toUpper()), v);
}

// Key-value sheet: row r holds key r in column 0 and its value in column 1.
TSheet Keys(const std::vector<std::pair<QString, QVariant>>& pairs) {
  TSheet s;
  for (size_t r = 0; r < pairs.size(); ++r) {
    s.Keys.insert(pairs[r].first.toUpper(), int32_t(r));
    s.Set(int32_t(r), 0, pairs[r].first);
    s.Set(int32_t(r), 1, pairs[r].second);
  }
  return s;
}

// Compound r's first peak is 2r-1, and peak r belongs to compound (r+1)/2, so the 60 peaks pair
// off over the 30 compounds. Peaks alternate between signals: peak 3 is compound 2 on signal 2,
// and peak 4 is compound 2 on signal 1.
std::shared_ptr<const TBook> MakeReport() {
  auto b = std::make_shared<TBook>();
  b->Sheets.insert("SHEET1", Keys({{"SampleName", "Run"},
                                   {"SampleInfo", "Batch 7"},
                                   {"InjDateTime", "07-Mar-15, 14:05:09"},
                                   {"AcqInstName", "GC-7 FID"},
                                   {"AcqMeth", "TERP.M"}}));
  b->Sheets.insert("QUANTPARM", Keys({{"Units", "mg/l"}, {"CalcBase", 0.0}}));
  TSheet sig = Table({"FirstPeak", "Desc", "AreaSum", "HeightSum"}, 2);
  for (int r = 1; r <= 2; ++r) {
    Put(sig, r, "Desc", QStringLiteral("FID1 %1").arg(QChar('A' + r - 1)));
    Put(sig, r, "AreaSum", 1e5 * r);
  }
  b->Sheets.insert("SIGNAL", sig);
  TSheet comp = Table({"FirstPeak", "ISTD", "IsTimeRef", "IsISTD", "Name", "Amount", "CalCompound", "Match"},
                      kCompounds);
  for (int r = 1; r <= kCompounds; ++r) {
    Put(comp, r, "FirstPeak", double(2 * r - 1));
    Put(comp, r, "ISTD", 1.0);
    Put(comp, r, "IsTimeRef", false);
    Put(comp, r, "IsISTD", r == 1);
    Put(comp, r, "Name", QStringLiteral("Compound %1").arg(r));
    Put(comp, r, "Amount", 0.125 * r);
    Put(comp, r, "CalCompound", 1.0);
    Put(comp, r, "Match", 990.0);
  }
  b->Sheets.insert("COMPOUND", comp);
  TSheet peak = Table({"Signal", "Compound", "CalPeak", "ExpRetTime", "MeasRetTime", "IntPeakType", "Area",
                       "Height", "Width"},
                      kPeaks);
  for (int r = 1; r <= kPeaks; ++r) {
    Put(peak, r, "Signal", double(1 + r % 2));
    Put(peak, r, "Compound", double((r + 1) / 2));
    Put(peak, r, "CalPeak", double(r));
    Put(peak, r, "ExpRetTime", 0.5 * r);
    Put(peak, r, "MeasRetTime", 0.5 * r + 0.01);
    Put(peak, r, "IntPeakType", "BB");
    Put(peak, r, "Area", 100.0 + r);
    Put(peak, r, "Height", 10.0 + r);
    Put(peak, r, "Width", 0.05);
  }
  b->Sheets.insert("PEAK", peak);
  TSheet sums = Table({"segName", "PPM", "Area"}, 3);
  for (int r = 1; r <= 3; ++r) {
    Put(sums, r, "segName", QStringLiteral("Sum %1").arg(r));
    Put(sums, r, "PPM", 1.5 * r);
    Put(sums, r, "Area", 10.0 * r);
  }
  b->Sheets.insert("PEAKSUMCALC1", sums);
  return b;
}

// The second workbook holds only a PEAK sheet with one CorrCoeff per peak.
std::shared_ptr<const TBook> MakeDa() {
  auto b = std::make_shared<TBook>();
  TSheet peak = Table({"CorrCoeff"}, kPeaks);
  for (int r = 1; r <= kPeaks; ++r)
    Put(peak, r, "CorrCoeff", 0.999);
  b->Sheets.insert("PEAK", peak);
  return b;
}

class TMapWorkbook : public TResultsWorkbook {
public:
  // Every workbook opened shares the one book its reader built. Nothing is copied per data file.
  TMapWorkbook(std::shared_ptr<const TBook> book, bool report) : FBook(std::move(book)), FReport(report) {}
  bool Success() const override { return true; }
  int32_t FileTime() const override { return 0x4A5B1234; }
  QString FileName() const override { return {}; }
  bool Loaded() const override { return true; }
  bool ActivateSheet(const QString& name) override {
    const auto it = FBook->Sheets.constFind(name.toUpper());
    if (it == FBook->Sheets.constEnd()) return false;
    FSheet = &it.value();
    return true;
  }
  // The column is found by field name or by number, and the row by key or by number. A missing
  // cell, or no active sheet, gives an empty string.
  QVariant GetCell(const QVariant& Col, const QVariant& Row) override {
    if (!FSheet) return QString();
    int32_t col = Col.typeId() == QMetaType::QString ? FSheet->Columns.value(Col.toString().toUpper(), -1)
                                                     : Col.toInt();
    // In the report book an unknown field name answers -1. In the other book the lookup runs on
    // with column -1, which matches no cell, so it yields an empty string.
    if (col < 0 && FReport) return -1;
    const int32_t row =
        Row.typeId() == QMetaType::QString ? FSheet->Keys.value(Row.toString().toUpper(), -1) : Row.toInt();
    const auto it = FSheet->Cells.find({row, col});
    return it == FSheet->Cells.end() ? QVariant(QString()) : it->second;
  }

private:
  std::shared_ptr<const TBook> FBook;
  bool FReport;
  const TSheet* FSheet = nullptr;
};

class TMapReader : public TWorkbookResultsReader {
public:
  // Both books are built once per reader, outside the timed loops, because the readers are made
  // before those loops start.
  TMapReader() : TWorkbookResultsReader(QLocale::c()), FReport(MakeReport()), FDa(MakeDa()) {}

protected:
  // The file name and file time are ignored. Only the report file gets the report book, and every
  // other file gets the DA book.
  std::unique_ptr<TResultsWorkbook> OpenWorkbook(TResultsFile File, const QString&, int32_t) override {
    const bool report = File == TResultsFile::rfReport;
    return std::make_unique<TMapWorkbook>(report ? FReport : FDa, report);
  }

private:
  std::shared_ptr<const TBook> FReport, FDa;
};

// A zero-filled header of 6144+4096 bytes with three strings written at fixed offsets.
QByteArray SignalFile(int i) {
  QByteArray h(6144 + 4096, '\0');
  // wide writes one count byte, then the string in UTF-16LE. "TERP.M" takes byte 6 and then 12
  // bytes. The count is truncated to a char, so strings must stay under 256 units.
  auto wide = [&](qsizetype at, const QString& s) {
    h[at] = char(s.size());
    for (qsizetype k = 0; k < s.size(); ++k) {
      h[at + 1 + 2 * k] = char(s[k].unicode() & 0xFF);
      h[at + 2 + 2 * k] = char(s[k].unicode() >> 8);
    }
  };
  // The escape and the digits are two literals because "\x03181" would be read as a single
  // hexadecimal escape.
  h.replace(0, 4,
            "\x03"
            "181");
  wide(858, QStringLiteral("Sample %1").arg(i));
  // The day is 1 + i%28 in two digits, so folder 30 gets "03-Mar-15, 14:05:09".
  wide(2391, QStringLiteral("%1-Mar-15, 14:05:09").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
  wide(2574, QStringLiteral("TERP.M"));
  return h;
}

// The tree, made once per process.
QString Root() {
  // The static directory lives until the process exits. The static flag runs the build exactly
  // once, even when several benchmarks call Root.
  static QTemporaryDir dir;
  static const bool made = [] {
    for (int i = 0; i < kFolders; ++i) {
      const QString f = dir.path() + QStringLiteral("/SEQ%1/RUN%2.D")
                                         .arg(i / 100, 3, 10, QLatin1Char('0'))
                                         .arg(i, 5, 10, QLatin1Char('0'));
      QDir().mkpath(f);
      // The write results are not checked. A failed write shows up later as a wrong count or
      // missing rows.
      WriteFileAtomic(f + "/FID1A.ch", SignalFile(i));
      WriteFileAtomic(f + "/SAMPLE.XML",
                      EncodeText(QStringLiteral("<Sample>\r\n<Multiplier>1.5</Multiplier>\r\n"
                                                "<Description>Batch %1</Description>\r\n</Sample>\r\n")
                                     .arg(i),
                                 TTextEncoding::Utf16LeBom));
      WriteFileAtomic(f + "/ty.ini", "[sample]\r\napproved=1\r\n");
      // The workbook files are filler bytes: TMapReader never opens them and serves both books
      // from memory.
      WriteFileAtomic(f + "/REPORT01.XLS", QByteArray(1024, 'x'));
      WriteFileAtomic(f + "/DA01.XLS", QByteArray(1024, 'x'));
    }
    return true;
  }();
  (void)made;
  return dir.path();
}

// ru_maxrss counts in kilobytes where the platform reports it so (as on Linux), hence the division
// to reach megabytes.
void PeakRss(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}

void BM_FindFiles(benchmark::State& state) {
  const QString root = Root();
  for (auto _ : state) {
    TDatafiles list;
    // Building and freeing the list are both inside the timed loop.
    list.FindFiles(root, false, true);
    if (list.Count() != kFolders) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kFolders);
}
BENCHMARK(BM_FindFiles)->Unit(benchmark::kMillisecond);

// A found, unread list of the tree with its own result lists.
struct TFound {
  // The context is filled before the list is made, because the list is given the context at
  // construction.
  explicit TFound(TResultsReader* reader, bool readXls = true) {
    context.Results = &results;
    context.ResultsReader = reader;
    context.ReadXls = readXls;
    list = std::make_unique<TDatafiles>(&context);
    list->FindFiles(Root(), false, true);
  }
  ~TFound() { list.reset(); } // the data files before the lists
  TResults results;
  TReadContext context;
  std::unique_ptr<TDatafiles> list;
};

// Runs step on a fresh list each iteration; making and freeing the list is not timed.
template <typename TStep>
void OnFreshLists(benchmark::State& state, TResultsReader* reader, bool readXls, TStep step) {
  // Only step is timed. Timing pauses around making the list and again around freeing it.
  for (auto _ : state) {
    state.PauseTiming();
    auto found = std::make_unique<TFound>(reader, readXls);
    state.ResumeTiming();
    step(*found);
    state.PauseTiming();
    found.reset();
    state.ResumeTiming();
  }
}

// Each data file's rows are moved into the lists as soon as they are read.
void CommitAll(TFound& f, TMapReader& reader) {
  for (int32_t i = 0; i < f.list->Count(); ++i)
    f.results.Commit(*f.list->GetFile(i), std::move(reader.ReadResults(*f.list->GetFile(i), false).Rows));
}

// Every data file read with the XLS button up: state file, multiplier, SAMPLE.MAC/XML, signal header.
void BM_ReadSampleFiles(benchmark::State& state) {
  // With no reader and the XLS button up, only the sample files are read and no rows are built.
  OnFreshLists(state, nullptr, false, [](TFound& f) { f.list->Read(); });
  state.SetItemsProcessed(state.iterations() * kFolders);
}
BENCHMARK(BM_ReadSampleFiles)->Unit(benchmark::kMillisecond);

// Rows of every data file from its (already loaded) workbooks, committed into the lists.
void BM_BuildRows(benchmark::State& state) {
  TMapReader reader;
  OnFreshLists(state, nullptr, true, [&](TFound& f) {
    CommitAll(f, reader);
    // The check passes only if every file's 60 peaks reached the lists: 1000 × 60 rows.
    if (f.results.Peaks.Count() != kFolders * kPeaks) state.SkipWithError("rows missing");
  });
  state.SetItemsProcessed(state.iterations() * kFolders);
  PeakRss(state);
}
BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond);

// The whole read with results: files and rows, as the Read command does it.
void BM_ReadWithResults(benchmark::State& state) {
  TMapReader reader;
  // Here the reader goes in through the context, so Read and Update fetch the rows themselves.
  OnFreshLists(state, &reader, true, [](TFound& f) {
    f.list->Read();
    f.list->Update();
  });
  state.SetItemsProcessed(state.iterations() * kFolders);
  PeakRss(state);
}
BENCHMARK(BM_ReadWithResults)->Unit(benchmark::kMillisecond);

// Name lists, every compound cell of the grid looked up row by row, then
// every data file freed (its rows leave the lists).
void BM_NamesLookUpsAndFreeing(benchmark::State& state) {
  TMapReader reader;
  for (auto _ : state) {
    state.PauseTiming();
    // The list and its committed rows are built with timing paused. Timing resumes before the name
    // lists are redone.
    TFound f(nullptr);
    CommitAll(f, reader);
    state.ResumeTiming();
    f.results.RedoNameLists();
    int found = 0;
    for (int32_t i = 0; i < f.list->Count(); ++i)
      for (int32_t n = 0; n < f.results.Compounds.Names.size(); ++n)
        found += f.results.Compounds.FindCompound(f.list->GetFile(i), n) != nullptr;
    benchmark::DoNotOptimize(found);
    // Clear frees every data file, and each takes its rows out of the lists, inside the timed
    // part.
    f.list->Clear();
  }
  // Items are the compound look-ups, files × compounds, not the data files.
  state.SetItemsProcessed(state.iterations() * kFolders * kCompounds);
}
BENCHMARK(BM_NamesLookUpsAndFreeing)->Unit(benchmark::kMillisecond);

} // namespace
