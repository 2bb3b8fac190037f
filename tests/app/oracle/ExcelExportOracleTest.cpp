// The Excel export of the real ChemStation samples and of the generated data
// tree, read by the independent programs: python3-xlrd finds every sheet,
// header, value (numbers as numbers, acquisition times as dates), number
// format, bold header and the "Path" column's alignment and width;
// LibreOffice and gnumeric show the values through their number formats.
// With TALLYRA_EXPORT_PNG_DIR set, LibreOffice's rendering of the samples'
// export is left there as PNG pages to look at.

#include "app/Datafiles.h"
#include "app/ExcelExport.h"
#include "app/Results.h"
#include "app/ResultsXls.h"
#include "tests/Samples.h"
#include "tests/component/oracle/Spreadsheets.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

namespace tallyra::app {
namespace {

struct TExported {
  TResults Results;
  TXlsResultsReader Reader{QLocale::c()};
  TReadContext Context;
  TDatafiles List{&Context};
  QTemporaryDir Dir;
  std::filesystem::path File;

  // Every data folder below folder, read and exported.
  explicit TExported(const QString& folder) {
    Context.Results = &Results;
    Context.ResultsReader = &Reader;
    Context.NumberFormat = QLocale::c();
    List.FindFiles(folder, false, true);
    List.Read();
    List.Update();
    File = std::filesystem::path(Dir.filePath("export.xls").toStdString());
    List.ExportExcel(QString::fromStdString(File.string()));
  }
};

// Python's repr of a float.
std::string Repr(double v) {
  std::string s;
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  s.assign(buf, end);
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

std::string Json(const QString& s) { return tallyra::test::JsonQuote(s.toStdU16String()); }

const char* const SheetNames[] = {"Purity", "Amount", "RT", "Area", "Width", "R2", "UVMatch"};

// A value sheet's compound value and number format, its peak-sum value and
// format (none for the sheets that leave peak sums empty).
struct TSheetValues {
  std::function<std::optional<double>(const TCompound&)> Compound;
  const char* CompoundFormat;
  std::function<std::optional<double>(const TPeaksum&)> Peaksum;
  const char* PeaksumFormat;
};

std::optional<double> Peak(const TCompound& c, double TPeak::*field) {
  return c.FirstPeak ? std::optional<double>(c.FirstPeak->*field) : std::nullopt;
}

const TSheetValues ValueSheets[] = {
    {[](const TCompound& c) { return std::optional<double>(c.Amount); }, "0.000",
     [](const TPeaksum& p) { return std::optional<double>(p.Amount); }, "0.000"},
    {[](const TCompound& c) { return Peak(c, &TPeak::RT); }, "0.000", nullptr, nullptr},
    {[](const TCompound& c) { return Peak(c, &TPeak::Area); }, "0.0",
     [](const TPeaksum& p) { return std::optional<double>(p.Area); }, "0.0"},
    {[](const TCompound& c) { return Peak(c, &TPeak::Width); }, "0.000", nullptr, nullptr},
    {[](const TCompound& c) { return Peak(c, &TPeak::R2); }, "0.00000", nullptr, nullptr},
    {[](const TCompound& c) { return std::optional<double>(c.UVMatch); }, "0", nullptr, nullptr},
};

// One cell as xlrd_written.py prints it.
std::string Cell(int sheet, int row, int col, const std::string& kind, const std::string& value,
                 const std::string& format, bool bold = false, int align = 0) {
  return "cell\t" + std::to_string(sheet) + "\t" + std::to_string(row) + "\t" + std::to_string(col) + "\t" +
         kind + "\t" + value + "\t" + tallyra::test::JsonQuote(Utf8ToUtf16(format)) + "\t" +
         (bold ? "700" : "400") + "\t" + std::to_string(align);
}

// The built-in format a date-time cell gets: date and time, a time alone,
// or a date.
const char* DateFormat(double v) {
  const double day = std::trunc(v);
  if (day != 0 && v != day) return "m/d/yy h:mm";
  return day == 0 && v != 0 ? "h:mm" : "m/d/yy";
}

// A number cell and the text it shows under its fixed-decimals format.
struct TShownNumber {
  int Sheet, Row, Col;
  double Value;
  int Decimals;
};

// What the export must hold for the list, as xlrd would print it (blank
// cells aside), and the numbers with the texts they show.
std::vector<std::string> ExpectedCells(TExported& e, std::vector<TShownNumber>& shown) {
  std::vector<std::string> out;
  TCompounds& compounds = e.Results.Compounds;
  TPeaksums& peaksums = e.Results.Peaksums;
  const int c = int(compounds.Names.size()), n = c + int(peaksums.Names.size());
  const int sheets = n > 0 ? 7 : 1;
  auto decimals = [](const char* format) {
    const char* dot = std::strchr(format, '.');
    return dot ? int(std::strlen(dot + 1)) : 0;
  };
  for (int s = 0; s < sheets; ++s) {
    out.push_back("sheet\t" + std::to_string(s) + "\t\"" + SheetNames[s] + "\"");
    std::vector<QString> header = {"File", "Path", "Injected", "Sample", "Info", "Method"};
    if (s == 0)
      header.insert(header.end(), {"BP RT", "BP Area", "BP Purity"});
    else {
      header.insert(header.end(), compounds.Names.begin(), compounds.Names.end());
      header.insert(header.end(), peaksums.Names.begin(), peaksums.Names.end());
    }
    // The bold header ends at column n + 5 on every sheet, Purity too.
    for (int col = 0; col < int(header.size()); ++col)
      out.push_back(Cell(s, 0, col, "text", Json(header[size_t(col)]), "General", col <= n + 5));
    for (int i = 0; i < e.List.Count(); ++i) {
      const TDatafile& d = *e.List.GetFile(i);
      const int row = i + 1;
      auto text = [&](int col, const QString& v, int align = 0) {
        out.push_back(Cell(s, row, col, "text", Json(v), "General", false, align));
      };
      auto number = [&](int col, double v, const char* format) {
        out.push_back(Cell(s, row, col, "number", Repr(v), format));
        shown.push_back({s, row, col, v, decimals(format)});
      };
      text(0, d.FileName);
      text(1, d.FilePath, 3);
      out.push_back(Cell(s, row, 2, "date", Repr(d.AcqTime), DateFormat(d.AcqTime)));
      text(3, d.SampleName);
      text(4, d.SampleInfo);
      text(5, d.AcqMethod);
      if (s == 0) {
        if (d.Signals.empty() || !d.Signals.front()->BasePeak) continue;
        const TSignal& sig = *d.Signals.front();
        number(6, sig.BasePeak->RT, "0.00");
        number(7, sig.BasePeak->Area, "0");
        number(8, sig.AreaSum > 0 ? sig.BasePeak->Area / sig.AreaSum * 100 : 0, "0.0");
        continue;
      }
      const TSheetValues& v = ValueSheets[s - 1];
      for (int k = 0; k < c; ++k)
        if (const TCompound* row_ = compounds.FindCompound(&d, k))
          if (const auto value = v.Compound(*row_)) number(6 + k, *value, v.CompoundFormat);
      if (v.Peaksum)
        for (int k = 0; k < n - c; ++k)
          if (const TPeaksum* p = peaksums.FindPeaksum(&d, k))
            if (const auto value = v.Peaksum(*p)) number(6 + c + k, *value, v.PeaksumFormat);
    }
  }
  return out;
}

// xlrd's view of the export: exactly the expected cells, bold headers, "Path"
// 6000 wide and every other used column fitted.
void ExpectXlrdReadsTheExport(TExported& e, std::vector<TShownNumber>& shown) {
  std::vector<std::string> want = ExpectedCells(e, shown);
  std::vector<std::string> have;
  std::set<std::pair<int, int>> widths6000, fitted;
  for (const std::string& line : tallyra::test::XlrdWritten(e.File)) {
    if (line.rfind("colwidth", 0) == 0) {
      int s = 0, col = 0, width = 0;
      std::sscanf(line.c_str(), "colwidth\t%d\t%d\t%d", &s, &col, &width);
      (width == 6000 ? widths6000 : fitted).insert({s, col});
      continue;
    }
    if (line.find("\tblank\t") != std::string::npos) continue;
    have.push_back(line);
  }
  std::sort(want.begin(), want.end());
  std::sort(have.begin(), have.end());
  EXPECT_EQ(have, want);
  const int sheets = e.Results.Compounds.Names.size() + e.Results.Peaksums.Names.size() > 0 ? 7 : 1;
  for (int s = 0; s < sheets; ++s) {
    EXPECT_TRUE(widths6000.count({s, 1})) << s;
    for (int col : {0, 2, 3, 5, 6})
      if (e.List.Count() > 0) {
        EXPECT_TRUE(fitted.count({s, col})) << s << " " << col;
      }
  }
}

// The numbers as LibreOffice and gnumeric show them: through the fixed
// decimals of their formats.
void ExpectSpreadsheetsShowTheFormattedValues(TExported& e, const std::vector<TShownNumber>& shown) {
  std::vector<std::string> names;
  const int sheets = e.Results.Compounds.Names.size() + e.Results.Peaksums.Names.size() > 0 ? 7 : 1;
  for (int s = 0; s < sheets; ++s)
    names.push_back(SheetNames[s]);
  const auto libreOffice = tallyra::test::LibreOfficeCsv(e.File, names);
  const auto gnumeric = tallyra::test::GnumericCsv(e.File, names);
  int checked = 0;
  for (const TShownNumber& n : shown) {
    // A value right at a rounding tie may go either way; such values are rare.
    const double scaled = std::fabs(n.Value) * std::pow(10.0, n.Decimals);
    if (std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-6) continue;
    std::string text = QString::number(n.Value, 'f', n.Decimals).toStdString();
    if (text.find_first_not_of("-0.") == std::string::npos) text.erase(0, text[0] == '-'); // no "-0.0"
    const std::string& sheet = names[size_t(n.Sheet)];
    EXPECT_EQ(tallyra::test::CsvField(libreOffice.at(sheet), size_t(n.Col), size_t(n.Row)), text)
        << "LibreOffice " << sheet << " " << n.Row << " " << n.Col << " " << n.Value;
    EXPECT_EQ(tallyra::test::CsvField(gnumeric.at(sheet), size_t(n.Col), size_t(n.Row)), text)
        << "gnumeric " << sheet << " " << n.Row << " " << n.Col << " " << n.Value;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(ExcelExportOracle, TheSamplesExportReadsInXlrdLibreOfficeAndGnumeric) {
  const QString samples = QStringLiteral(TALLYRA_SAMPLES_DIR);
  if (!QFileInfo(samples).isDir()) TALLYRA_SKIP_WITHOUT_SAMPLES("no samples at " << samples.toStdString());
  TExported e(samples);
  ASSERT_GE(e.List.Count(), 17);
  ASSERT_GT(e.Results.Compounds.Names.size(), 0);
  std::vector<TShownNumber> shown;
  ExpectXlrdReadsTheExport(e, shown);
  ExpectSpreadsheetsShowTheFormattedValues(e, shown);

  // LibreOffice prints it; the pages can be kept as pictures to look at.
  const std::filesystem::path pdf = tallyra::test::LibreOfficePdf(e.File, e.File.parent_path());
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
  if (const char* keep = std::getenv("TALLYRA_EXPORT_PNG_DIR"); keep && *keep) {
    std::filesystem::create_directories(keep);
    tallyra::test::RunLines(
        "pdftoppm -png -r 70 " + tallyra::test::ShellQuote(pdf.string()) + " " +
        tallyra::test::ShellQuote((std::filesystem::path(keep) / "samples-export").string()));
    std::filesystem::copy_file(e.File, std::filesystem::path(keep) / "samples-export.xls",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

TEST(ExcelExportOracle, TheDataTreeExportReadsInXlrdLibreOfficeAndGnumeric) {
  TExported e(QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/tree"));
  ASSERT_GT(e.List.Count(), 0);
  ASSERT_GT(e.Results.Peaksums.Names.size(), 0);
  std::vector<TShownNumber> shown;
  ExpectXlrdReadsTheExport(e, shown);
  ExpectSpreadsheetsShowTheFormattedValues(e, shown);
}

} // namespace
} // namespace tallyra::app
