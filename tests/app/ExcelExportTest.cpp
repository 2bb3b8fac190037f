// The Excel export read back through the workbook component: the sheets, the
// header, one row per data file with its values as numbers and its
// acquisition time as a date-time, the number formats, the bold header, the
// "Path" column; the layout's edge cases; the Export Excel command with its
// proposed name, its retry after a failed write and its one offer to open
// the file.

#include "app/ExcelExport.h"
#include "app/platform/Dialogs.h"
#include "app/platform/Shell.h"
#include "component/XLSDocument.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSWorksheet.h"
#include "tests/app/ExportTestData.h"
#include "tests/app/TestApp.h"
#include "workbook/Exception.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

// The rows of one data file, every value the export writes given.
struct TRowsSpec {
  struct TCompoundSpec {
    QString Name;
    double Amount, UVMatch;
    bool HasPeak;
    double RT, Area, Width, R2;
  };
  struct TPeaksumSpec {
    QString Name;
    double Amount, Area;
  };
  std::vector<TCompoundSpec> Compounds;
  std::vector<TPeaksumSpec> Peaksums;
  bool HasSignal = true, HasBasePeak = true;
  double BaseRT = 2.5, BaseArea = 300, AreaSum = 1200;
};

struct TExportBook {
  QTemporaryDir Dir;
  test::TExportData Data;

  // Builds one data file in the temporary folder from the spec and adds it to the export data. The
  // sample and info texts are the file name behind "Sample " and "Info ", which the tests read
  // back in the Sample and Info columns.
  TDatafile& Add(const QString& name, TDateTime acqTime, const TRowsSpec& spec) {
    test::TExportFile f{Dir.path(), name,         QStringLiteral("Sample ") + name, false, acqTime,
                        {},         std::nullopt, QStringLiteral("Info ") + name};
    for (const auto& c : spec.Compounds) {
      // Width, R2 and UVMatch are set after construction, so every value sheet has a number to
      // show for the compound.
      test::TExportCompound row(c.Name, c.Amount, false, c.HasPeak, c.RT, c.Area);
      row.Width = c.Width;
      row.R2 = c.R2;
      row.UVMatch = c.UVMatch;
      f.Compounds.push_back(row);
    }
    for (const auto& p : spec.Peaksums)
      f.Peaksums.push_back({p.Name, p.Amount, p.Area});
    f.Signal = spec.HasSignal;
    f.AreaSum = spec.AreaSum;
    // The base peak is only given when the file has a signal and the spec asks for one. Otherwise
    // it stays unset, and the Purity sheet leaves its three columns empty.
    if (spec.HasSignal && spec.HasBasePeak) f.BasePeak = std::pair(spec.BaseRT, spec.BaseArea);
    TDatafile& d = Data.Add(f);
    // The Method column reads this value back on every sheet.
    d.AcqMethod = QStringLiteral("METHOD.M");
    return d;
  }

  // Every export of a book goes to this name in its temporary folder unless a test picks another.
  QString File(const QString& name = QStringLiteral("export.xls")) const { return Dir.filePath(name); }

  // Exports and reads the file back.
  std::unique_ptr<TXLSDocument> ExportAndRead() {
    // The name lists of the results are rebuilt from everything added so far. This makes the
    // export's columns cover the compounds and peak sums of every data file.
    Data.Results.RedoNameLists();
    Data.List.ExportExcel(File());
    auto doc = std::make_unique<TXLSDocument>();
    // The workbook component takes the path as UTF-16.
    doc->LoadFromFile(File().toStdU16String());
    return doc;
  }
};

std::vector<std::u16string> SheetNames(TXLSDocument& doc) {
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < doc.Count(); ++i)
    names.push_back(doc.Items(i)->Name());
  return names;
}

// Reads row 0 from column 0 rightwards and stops at the first cell that is not a string. That cell
// is the end of the header.
std::vector<std::u16string> HeaderRow(TXLSWorksheet& sheet) {
  std::vector<std::u16string> out;
  // The cell calls take the column first and the row second.
  for (int32_t c = 0; sheet.GetCellType(c, 0) == TXLSCellType::xctString; ++c)
    out.push_back(sheet.GetAsString(c, 0));
  return out;
}

// An empty cell and a text cell both count as no number.
bool HasNumber(TXLSWorksheet& sheet, int32_t col, int32_t row) {
  return sheet.GetCellType(col, row) == TXLSCellType::xctFloat;
}

// The seven sheets in workbook order: index 0 is Purity and indices 1 to 6 are the value sheets
// the cases below refer to.
const std::vector<std::u16string> ValueSheetNames = {u"Purity", u"Amount", u"RT",     u"Area",
                                                     u"Width",  u"R2",     u"UVMatch"};

TEST(ExcelExport, SheetsHeadersValuesAndFormats) {
  TExportBook book;
  const TRowsSpec first{{{
                             "Benzene",
                             1.5,
                             990,
                             true,
                             3.25,
                             1000.5,
                             0.125,
                             0.99999,
                         },
                         {"Toluene", 2.5, 950, true, 4.5, 2000.25, 0.25, 0.998}},
                        {{"Sum C10", 12.5, 4000}}};
  // One compound and no peak sums, with a base peak of area 600 over an area sum of 2400. Its
  // purity is 600 / 2400 * 100 = 25.
  const TRowsSpec second{
      {{"Toluene", 3.5, 900, true, 4.6, 2100, 0.26, 0.997}}, {}, true, true, 2.75, 600, 2400};
  // The acquisition times are day numbers with a fraction; 45000.5 is noon of day 45000.
  book.Add("A1.D", 45000.5, first);
  book.Add("A2.D", 45001.25, second);
  const auto doc = book.ExportAndRead();
  ASSERT_EQ(SheetNames(*doc), ValueSheetNames);

  // The six fixed columns fill A to F, so the first compound, peak-sum or base-peak column is
  // column index 6.
  const std::vector<std::u16string> fixed = {u"File", u"Path", u"Injected", u"Sample", u"Info", u"Method"};
  std::vector<std::u16string> purityHeader = fixed, valueHeader = fixed;
  purityHeader.insert(purityHeader.end(), {u"BP RT", u"BP Area", u"BP Purity"});
  // The value header is the union over both data files, compounds first and peak sums after them.
  // A2.D's Toluene adds no second column.
  valueHeader.insert(valueHeader.end(), {u"Benzene", u"Toluene", u"Sum C10"});
  for (int32_t k = 0; k < 7; ++k) {
    TXLSWorksheet& sheet = *doc->Items(k);
    SCOPED_TRACE(Utf16ToUtf8(sheet.Name()));
    EXPECT_EQ(HeaderRow(sheet), k == 0 ? purityHeader : valueHeader);
    // Every header cell, the fixed ones and the named ones, must be bold.
    for (int32_t c = 0; c < int32_t(HeaderRow(sheet).size()); ++c)
      EXPECT_TRUE(sheet.GetCellFormat(c, 0)->FontStyle().contains(TXwFontStyle::xfsBold)) << c;
    EXPECT_EQ(sheet.GetAsString(0, 1), u"A1.D");
    EXPECT_EQ(sheet.GetAsString(1, 1), book.Dir.path().toStdU16String());
    // Only the data cells of the Path column are right-aligned; its header keeps the general
    // alignment.
    EXPECT_EQ(sheet.GetCellFormat(1, 1)->HorizAlignment(), TXwHorizAlignment::chaRight);
    EXPECT_EQ(sheet.GetCellFormat(1, 0)->HorizAlignment(), TXwHorizAlignment::chaGeneral);
    // The acquisition time is stored as the same float it had, marked as a date-time.
    EXPECT_EQ(sheet.GetAsFloat(2, 1), 45000.5);
    EXPECT_TRUE(sheet.GetIsDateTime(2, 1));
    EXPECT_EQ(sheet.GetAsString(3, 2), u"Sample A2.D");
    EXPECT_EQ(sheet.GetAsString(4, 2), u"Info A2.D");
    EXPECT_EQ(sheet.GetAsString(5, 2), u"METHOD.M");
    // The Path column has a set width of 6000, while File and the first named column are fitted,
    // so neither keeps the default width of 2340.
    EXPECT_EQ(sheet.Columns().GetColWidth(1), 6000);
    EXPECT_NE(sheet.Columns().GetColWidth(0), 2340) << "fitted";
    EXPECT_NE(sheet.Columns().GetColWidth(6), 2340) << "fitted";
  }

  TXLSWorksheet& purity = *doc->Items(0);
  // Row 1 holds the default base peak: RT 2.5, area 300, and purity 300 / 1200 * 100 = 25.
  EXPECT_EQ(purity.GetAsFloat(6, 1), 2.5);
  EXPECT_EQ(purity.GetAsFloat(7, 1), 300);
  EXPECT_EQ(purity.GetAsFloat(8, 1), 25);
  EXPECT_EQ(purity.GetAsFloat(8, 2), 25);
  EXPECT_EQ(purity.GetCellFormat(6, 1)->NumberFormat(), u"0.00");
  EXPECT_EQ(purity.GetCellFormat(7, 1)->NumberFormat(), u"0");
  EXPECT_EQ(purity.GetCellFormat(8, 1)->NumberFormat(), u"0.0");

  // Per value sheet: the two data files' Benzene, Toluene and "Sum C10"
  // cells (none: empty) and the formats of a compound and a peak-sum column.
  struct TSheetCase {
    // Want[r][i] is the cell of data row r + 1 in column 6 + i, that is, Benzene, Toluene and then
    // "Sum C10". An empty entry means the cell must hold no number.
    int32_t Sheet;
    std::optional<double> Want[2][3];
    std::u16string CompoundFormat;
    std::u16string PeaksumFormat; // empty: the peak-sum column stays unformatted
  };
  // Only the Amount and Area sheets carry a peak sum's value. A2.D has neither Benzene nor the
  // peak sum, so its cells stay empty on every sheet.
  const TSheetCase cases[] = {
      {1, {{1.5, 2.5, 12.5}, {std::nullopt, 3.5, std::nullopt}}, u"0.000", u"0.000"},
      {2, {{3.25, 4.5, std::nullopt}, {std::nullopt, 4.6, std::nullopt}}, u"0.000", u""},
      {3, {{1000.5, 2000.25, 4000}, {std::nullopt, 2100, std::nullopt}}, u"0.0", u"0.0"},
      {4, {{0.125, 0.25, std::nullopt}, {std::nullopt, 0.26, std::nullopt}}, u"0.000", u""},
      {5, {{0.99999, 0.998, std::nullopt}, {std::nullopt, 0.997, std::nullopt}}, u"0.00000", u""},
      {6, {{990, 950, std::nullopt}, {std::nullopt, 900, std::nullopt}}, u"0", u""},
  };
  for (const TSheetCase& c : cases) {
    TXLSWorksheet& sheet = *doc->Items(c.Sheet);
    SCOPED_TRACE(Utf16ToUtf8(sheet.Name()));
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t i = 0; i < 3; ++i) {
        if (c.Want[r][i]) {
          EXPECT_EQ(sheet.GetAsFloat(6 + i, r + 1), *c.Want[r][i]) << r << " " << i;
        } else {
          EXPECT_FALSE(HasNumber(sheet, 6 + i, r + 1)) << r << " " << i;
        }
      }
    // The compound format is checked on two cells: A1.D's Benzene and A2.D's Toluene.
    EXPECT_EQ(sheet.GetCellFormat(6, 1)->NumberFormat(), c.CompoundFormat);
    EXPECT_EQ(sheet.GetCellFormat(7, 2)->NumberFormat(), c.CompoundFormat);
    if (!c.PeaksumFormat.empty()) {
      EXPECT_EQ(sheet.GetCellFormat(8, 1)->NumberFormat(), c.PeaksumFormat);
    } else {
      // The default format, as the text cells have it.
      EXPECT_EQ(sheet.GetCellFormat(8, 1)->NumberFormat(), sheet.GetCellFormat(0, 1)->NumberFormat());
    }
  }
}

// The layout's edge cases, each a data file or two and what the workbook
// holds for them.
struct TEdgeCase {
  // Name becomes the gtest name of the case, so it must stay letters and digits only.
  const char* Name;
  std::function<void(TExportBook&)> Fill;
  std::function<void(TXLSDocument&)> Check;
};

// A compound with a peak and every value set, shared by the cases that need one.
const TRowsSpec::TCompoundSpec Benzene{"Benzene", 1.5, 990, true, 3.25, 1000, 0.125, 0.999};

// Only the compounds are given; the base peak and area sum keep the spec's defaults.
TRowsSpec WithCompounds(std::vector<TRowsSpec::TCompoundSpec> compounds) {
  TRowsSpec spec;
  spec.Compounds = std::move(compounds);
  return spec;
}

const TEdgeCase EdgeCases[] = {
    {"NoCompoundsAndNoPeakSums", [](TExportBook& b) { b.Add("A1.D", 45000, {}); },
     [](TXLSDocument& doc) {
       // With no compound and no peak sum there is nothing for a value sheet to show, so only
       // Purity is written.
       ASSERT_EQ(SheetNames(doc), std::vector<std::u16string>{u"Purity"});
       TXLSWorksheet& sheet = *doc.Items(0);
       // Nine columns: the six fixed ones and the three base-peak ones.
       EXPECT_EQ(HeaderRow(sheet).size(), 9u) << "columns A to I";
       EXPECT_EQ(sheet.LastCol(), 8);
       // The bold header and the fitted columns follow the names: with none
       // they end at "Method" and "BP RT".
       for (int32_t c = 0; c < 9; ++c)
         EXPECT_EQ(sheet.GetCellFormat(c, 0)->FontStyle().contains(TXwFontStyle::xfsBold), c <= 5) << c;
       // Only column 6 is fitted; 7 and 8 keep the default width of 2340.
       EXPECT_NE(sheet.Columns().GetColWidth(6), 2340) << "fitted";
       EXPECT_EQ(sheet.Columns().GetColWidth(7), 2340) << "the default width";
       EXPECT_EQ(sheet.Columns().GetColWidth(8), 2340) << "the default width";
       // The default spec still gives the purity 300 / 1200 * 100 = 25.
       EXPECT_EQ(sheet.GetAsFloat(8, 1), 25);
     }},
    {"PeakSumsOnly",
     [](TExportBook& b) {
       b.Add("A1.D", 45000, {{}, {{"Sum C10", 12.5, 4000}, {"Sum C12", 7.5, 3000}}});
     },
     [](TXLSDocument& doc) {
       // Peak sums alone bring all seven sheets into the workbook.
       ASSERT_EQ(SheetNames(doc), ValueSheetNames);
       // The peak sums are exported: Amount and Area hold them, the other
       // value sheets their header.
       EXPECT_EQ(doc.Items(1)->GetAsString(6, 0), u"Sum C10");
       EXPECT_EQ(doc.Items(1)->GetAsFloat(6, 1), 12.5);
       EXPECT_EQ(doc.Items(1)->GetAsFloat(7, 1), 7.5);
       EXPECT_EQ(doc.Items(3)->GetAsFloat(6, 1), 4000);
       EXPECT_EQ(doc.Items(3)->GetAsFloat(7, 1), 3000);
       for (int32_t k : {2, 4, 5, 6}) {
         // Sheets without peak-sum values still name both peak sums in the header and leave their
         // cells empty.
         EXPECT_EQ(doc.Items(k)->GetAsString(7, 0), u"Sum C12");
         EXPECT_FALSE(HasNumber(*doc.Items(k), 6, 1));
       }
     }},
    {"ACompoundTheDataFileLacks",
     [](TExportBook& b) {
       // A2.D lacks Benzene, so its row has no number in column 6 on any value sheet.
       b.Add("A1.D", 45000, WithCompounds({Benzene}));
       b.Add("A2.D", 45001, {});
     },
     [](TXLSDocument& doc) {
       for (int32_t k = 1; k < 7; ++k) {
         EXPECT_TRUE(HasNumber(*doc.Items(k), 6, 1)) << k;
         EXPECT_FALSE(HasNumber(*doc.Items(k), 6, 2)) << k;
       }
     }},
    {"ACompoundWithoutPeak",
     [](TExportBook& b) {
       TRowsSpec::TCompoundSpec noPeak = Benzene;
       noPeak.HasPeak = false;
       b.Add("A1.D", 45000, WithCompounds({noPeak}));
     },
     [](TXLSDocument& doc) {
       // Without a peak, Amount and UVMatch are still written. RT, Area, Width and R2, sheets 2 to
       // 5, stay empty.
       EXPECT_EQ(doc.Items(1)->GetAsFloat(6, 1), 1.5) << "Amount";
       EXPECT_EQ(doc.Items(6)->GetAsFloat(6, 1), 990) << "UVMatch";
       for (int32_t k : {2, 3, 4, 5})
         EXPECT_FALSE(HasNumber(*doc.Items(k), 6, 1)) << k;
     }},
    {"NoBasePeak",
     [](TExportBook& b) {
       // A1.D has a signal but no base peak; A2.D has no signal either. Both rows must leave
       // columns 6 to 8 empty.
       TRowsSpec spec;
       spec.HasBasePeak = false;
       b.Add("A1.D", 45000, spec);
       spec.HasSignal = false;
       b.Add("A2.D", 45000, spec);
     },
     [](TXLSDocument& doc) {
       for (int32_t row : {1, 2})
         for (int32_t c : {6, 7, 8})
           EXPECT_FALSE(HasNumber(*doc.Items(0), c, row)) << row << " " << c;
     }},
    {"AreaSumZero",
     [](TExportBook& b) {
       TRowsSpec spec;
       spec.AreaSum = 0;
       b.Add("A1.D", 45000, spec);
     },
     [](TXLSDocument& doc) {
       // With an area sum of 0, the area is still written and the purity is written as 0.
       EXPECT_EQ(doc.Items(0)->GetAsFloat(7, 1), 300);
       EXPECT_EQ(doc.Items(0)->GetAsFloat(8, 1), 0);
     }},
    {"NoAcquisitionTime", [](TExportBook& b) { b.Add("A1.D", 0, WithCompounds({Benzene})); },
     [](TXLSDocument& doc) {
       // An acquisition time of 0 is still written as a date-time on every sheet.
       for (int32_t k = 0; k < 7; ++k) {
         EXPECT_EQ(doc.Items(k)->GetAsFloat(2, 1), 0.0);
         EXPECT_TRUE(doc.Items(k)->GetIsDateTime(2, 1));
       }
     }},
    {"NoDataFiles", [](TExportBook&) {},
     [](TXLSDocument& doc) {
       // With no data files the workbook still holds the Purity sheet with its nine-column header,
       // and no data row.
       ASSERT_EQ(SheetNames(doc), std::vector<std::u16string>{u"Purity"});
       EXPECT_EQ(HeaderRow(*doc.Items(0)).size(), 9u);
       EXPECT_EQ(doc.Items(0)->LastRow(), 0) << "only the header";
       EXPECT_EQ(doc.Items(0)->GetCellFormat(1, 0)->HorizAlignment(), TXwHorizAlignment::chaGeneral);
     }},
};

class ExcelExportEdgeCase : public testing::TestWithParam<TEdgeCase> {};

// Each case fills a fresh book, exports it, and checks what was read back.
TEST_P(ExcelExportEdgeCase, Holds) {
  TExportBook book;
  GetParam().Fill(book);
  const auto doc = book.ExportAndRead();
  GetParam().Check(*doc);
}

// Each instantiated test is named after its case's Name.
INSTANTIATE_TEST_SUITE_P(Layout, ExcelExportEdgeCase, testing::ValuesIn(EdgeCases),
                         [](const testing::TestParamInfo<TEdgeCase>& info) {
                           return std::string(info.param.Name);
                         });

// 200 compounds plus 50 peak sums plus the six fixed columns make 6 + 200 + 50 = 256 columns, the
// most a sheet allows.
TEST(ExcelExport, MoreColumnsThanASheetHoldsAreRefusedBeforeAnythingIsWritten) {
  TExportBook book;
  TRowsSpec spec;
  for (int i = 0; i < 200; ++i)
    spec.Compounds.push_back({QStringLiteral("C%1").arg(i), 1, 1, false, 0, 0, 0, 0});
  for (int i = 0; i < 50; ++i)
    spec.Peaksums.push_back({QStringLiteral("S%1").arg(i), 1, 1});
  book.Add("A1.D", 45000, spec);
  book.Data.Results.RedoNameLists();
  EXPECT_EQ(ExcelExportColumnCount(book.Data.Results), 256);
  EXPECT_TRUE(ExcelExportLimitText(book.Data.List, book.Data.Results).isEmpty());
  // At exactly 256 columns the export must not throw.
  ExportExcel(book.Data.List, book.Data.Results, book.File()); // 256 fit

  // A2.D brings one more peak-sum name, S50, which takes the union of names to 257 columns.
  spec.Peaksums.push_back({QStringLiteral("S50"), 1, 1});
  book.Add("A2.D", 45000, spec);
  book.Data.Results.RedoNameLists();
  const QString text =
      QStringLiteral("Too many compounds and peak sums for an Excel sheet: 257 columns, at most 256");
  EXPECT_EQ(ExcelExportLimitText(book.Data.List, book.Data.Results), text);
  const QString target = book.File(QStringLiteral("wide.xls"));
  // The export throws with the same text the limit check gives, and the target file must not
  // appear.
  try {
    ExportExcel(book.Data.List, book.Data.Results, target);
    FAIL() << "written";
  } catch (const Exception& e) {
    EXPECT_EQ(QString::fromStdString(e.what()), text);
  }
  EXPECT_FALSE(QFileInfo::exists(target));

  // The command says so before it asks for a name.
  TScriptedDialogs dialogs;
  TRecordingShell shell;
  TSaveDialog dialog;
  RunExcelExport(dialog, dialogs, shell, book.Data.List, book.Data.Results);
  EXPECT_TRUE(dialogs.SaveRequests.empty());
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, text);
}

TEST(ExcelExport, MoreDataFilesThanASheetHoldsAreRefusedToo) {
  TExportBook book;
  // ExcelMaxRows - 1 data files plus the header row fill a sheet. The message below shows that
  // limit as 65535.
  for (int i = 0; i < ExcelMaxRows - 1; ++i)
    book.Data.Add({book.Dir.path(), QStringLiteral("R%1.D").arg(i), QString()});
  EXPECT_TRUE(ExcelExportLimitText(book.Data.List, book.Data.Results).isEmpty())
      << "65,535 rows and the header";
  // One data file more, 65536, is over the limit.
  book.Data.Add({book.Dir.path(), QStringLiteral("LAST.D"), QString()});
  const QString text = QStringLiteral("Too many data files for an Excel sheet: 65536, at most 65535");
  EXPECT_EQ(ExcelExportLimitText(book.Data.List, book.Data.Results), text);
  const QString target = book.File(QStringLiteral("long.xls"));
  EXPECT_THROW(ExportExcel(book.Data.List, book.Data.Results, target), Exception);
  EXPECT_FALSE(QFileInfo::exists(target));

  // So is a list that has no results to take the names from.
  TDatafiles bare;
  EXPECT_THROW(bare.ExportExcel(target), Exception);
  EXPECT_FALSE(QFileInfo::exists(target));
}

// 2024-01-02 13:04:59 local time.
TDateTime FixedNow() { return 45293 + (13 * 3600 + 4 * 60 + 59) / 86400.0; }

// The proposed name is the clock's time as two digits each of year, month, day, hour and minute,
// without the seconds. It lies in the folder of the dialog's last name.
TEST(ExcelExport, TheCommandProposesANameWritesAndOffersToOpen) {
  TExportBook book;
  book.Add("A1.D", 45000, WithCompounds({Benzene}));
  book.Data.Results.RedoNameLists();
  TScriptedDialogs dialogs;
  TRecordingShell shell;
  TSaveDialog dialog;
  dialog.FileName = book.Dir.filePath("earlier.xls");
  const QString chosen = book.File(QStringLiteral("chosen.xls"));
  // The scripted dialogs answer the save request with "chosen.xls" and the open question with Yes.
  dialogs.SaveNames = {chosen};
  dialogs.Answers = {mrYes};
  RunExcelExport(dialog, dialogs, shell, book.Data.List, book.Data.Results, FixedNow);

  ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
  EXPECT_EQ(dialogs.SaveRequests[0].FileName, book.Dir.filePath("2401021304.xls"));
  EXPECT_EQ(dialogs.SaveRequests[0].Filter, "Microsoft Excel Workbook (*.xls)|*.xls");
  EXPECT_EQ(dialogs.SaveRequests[0].DefaultExt, "xls");
  EXPECT_TRUE(QFileInfo(chosen).isFile());
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Open " + chosen + " ?");
  EXPECT_EQ(dialogs.Messages[0].Type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(shell.Opened, QStringList{chosen});
  // The dialog keeps the chosen name for the next proposal.
  EXPECT_EQ(dialog.FileName, chosen);

  // Cancelled: nothing is written or asked.
  dialogs = {};
  RunExcelExport(dialog, dialogs, shell, book.Data.List, book.Data.Results, FixedNow);
  EXPECT_EQ(dialogs.SaveRequests.size(), 1u);
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(shell.Opened.size(), 1);
}

TEST(ExcelExport, AFailedWriteAsksAgainAndLeavesNothingBehind) {
  TExportBook book;
  book.Add("A1.D", 45000, WithCompounds({Benzene}));
  book.Data.Results.RedoNameLists();
  // A folder where the file should be: the write fails at its end, the rename.
  const QString blocked = book.File(QStringLiteral("blocked.xls"));
  // A folder with the file's name makes the final rename fail.
  ASSERT_TRUE(QDir().mkdir(blocked));
  // The folder "missing" does not exist.
  const QString missing = book.Dir.filePath("missing/export.xls");
  // A folder the user may not write to.
  const QString readOnly = book.Dir.filePath("readonly");
  ASSERT_TRUE(QDir().mkdir(readOnly));
  ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const QString good = book.File(QStringLiteral("good.xls"));
  TScriptedDialogs dialogs;
  TRecordingShell shell;
  TSaveDialog dialog;
  // One name per attempt. The first three writes fail, each error is answered with OK, and the
  // open question after the fourth is answered with No.
  dialogs.SaveNames = {blocked, missing, readOnly + "/export.xls", good};
  dialogs.Answers = {mrOk, mrOk, mrOk, mrNo};
  {
    test::TFilePermissionsBind asAUser; // root too is refused the write
    RunExcelExport(dialog, dialogs, shell, book.Data.List, book.Data.Results, FixedNow);
  }
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  ASSERT_EQ(dialogs.SaveRequests.size(), 4u);
  // Each new proposal starts from the folder of the name that failed.
  EXPECT_EQ(dialogs.SaveRequests[1].FileName, book.Dir.filePath("2401021304.xls"));
  EXPECT_EQ(dialogs.SaveRequests[2].FileName, book.Dir.filePath("missing/2401021304.xls"));
  // The question as it always was, the system's reason under it.
  const QString reasons[] = {"Is a directory", "No such file or directory", "Permission denied"};
  ASSERT_EQ(dialogs.Messages.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    const QStringList lines = dialogs.Messages[i].Text.split('\n');
    ASSERT_EQ(lines.size(), 2) << dialogs.Messages[i].Text.toStdString();
    EXPECT_EQ(lines[0], "Save error, is the file open?");
    EXPECT_TRUE(lines[1].endsWith(": " + reasons[i])) << lines[1].toStdString();
    EXPECT_EQ(dialogs.Messages[i].Type, TMsgDlgType::mtError);
  }
  // After the successful write comes the usual open question.
  EXPECT_EQ(dialogs.Messages[3].Text, "Open " + good + " ?");
  EXPECT_TRUE(shell.Opened.isEmpty()) << "answered No";
  EXPECT_TRUE(QFileInfo(good).isFile());
  EXPECT_TRUE(QFileInfo(blocked).isDir());
  // No temporary file stays in the folder.
  EXPECT_EQ(QDir(book.Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"good.xls"});
  EXPECT_EQ(QDir(readOnly).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Where the desktop has no program for .xls files, Yes to "Open ... ?" says
// so, as opening a results workbook from the grid does.
TEST(ExcelExport, AFileTheDesktopCannotOpenIsReported) {
  TExportBook book;
  book.Add("A1.D", 45000, WithCompounds({Benzene}));
  book.Data.Results.RedoNameLists();
  TScriptedDialogs dialogs;
  TRecordingShell shell;
  // The shell reports that the file could not be opened.
  shell.Result = false;
  TSaveDialog dialog;
  const QString chosen = book.File(QStringLiteral("chosen.xls"));
  dialogs.SaveNames = {chosen};
  dialogs.Answers = {mrYes};
  RunExcelExport(dialog, dialogs, shell, book.Data.List, book.Data.Results, FixedNow);
  EXPECT_EQ(shell.Opened, QStringList{chosen});
  // The first message is the open question; the second reports the failed open.
  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_EQ(dialogs.Messages[1].Type, TMsgDlgType::mtError);
  EXPECT_EQ(dialogs.Messages[1].Text,
            "\"" + chosen + "\" could not be opened: the desktop has no program to open it.");
  EXPECT_TRUE(QFileInfo(chosen).isFile()) << "the workbook stays";
}

} // namespace
} // namespace tallyra::app
