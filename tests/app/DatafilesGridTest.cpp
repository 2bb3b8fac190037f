// The results grid over data files read from folders on disk, their results
// workbooks served from memory: cell texts, the value selection, the per-name
// columns, finding, highlighting, copying, and the commands that double-clicks
// and keys ask for.

#include "app/DatafilesGrid.h"
#include "app/Datafiles.h"
#include "app/Results.h"
#include "app/platform/Keyboard.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeWorkbook.h"
#include "tests/app/TestApp.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

using test::KeySheet;
using test::TableSheet;

// A report of one signal with the given compounds, peaks and peak sums (no
// "PeakSumCalc1" sheet when there are none).
test::TFakeBook Report(const QString& sample, const QString& info, const QString& method, double areaSum,
                       const std::vector<std::vector<QVariant>>& compounds,
                       const std::vector<std::vector<QVariant>>& peaks,
                       const std::vector<std::vector<QVariant>>& peaksums) {
  test::TFakeBook book{
      KeySheet("Sheet1", {{"AcqInstName", "GC-7"},
                          {"AcqMeth", method},
                          {"InjDateTime", "01-Mar-24, 10:00:00"},
                          {"SampleName", sample},
                          {"SampleInfo", info}}),
      KeySheet("QuantParm", {{"HeaderName", "HeaderValue"}, {"Units", "mg/l"}, {"CalcBase", 0.0}}),
      TableSheet("Signal", {"Desc", "AreaSum"}, {{"FID1 A", areaSum}}),
      TableSheet("Compound", {"Name", "FirstPeak", "Amount", "Match", "CalCompound", "IsISTD", "IsTimeRef"},
                 compounds),
      TableSheet(
          "Peak",
          {"Signal", "Compound", "CalPeak", "MeasRetTime", "ExpRetTime", "Area", "Width", "IntPeakType"},
          peaks),
  };
  if (!peaksums.empty()) book.push_back(TableSheet("PeakSumCalc1", {"segName", "PPM", "Area"}, peaksums));
  return book;
}

const test::TFakeBook Da = {TableSheet("Peak", {"CorrCoeff"}, {{0.99912}})};

// Three data folders: A.D with two compounds and a peak sum, B.D with a
// compound without a first peak and a first signal whose area sum is 0, C.D
// without results workbooks. Numbers are shown with a comma.
class DatafilesGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    for (const char* name : {"A.D", "B.D"}) {
      test::WriteFile(Dir.filePath(name) + "/REPORT01.XLS", "x");
      test::WriteFile(Dir.filePath(name) + "/DA01.XLS", "x");
    }
    QDir().mkpath(Dir.filePath("C.D"));
    // Columns: Name, FirstPeak, Amount, Match, CalCompound, IsISTD, IsTimeRef.
    // Peaks: Signal, Compound, CalPeak, RT, ExpRT, Area, Width, type.
    Reader.Books["A.D"] = {
        Report(
            "Alpha Mix", "see path notes", "PathMethod.M", 1000,
            {{"Benzene", 1.0, 1.25, 987.6, 1.0, false, false}, {"Toluene", 2.0, 0.0, 0.0, 0.0, false, false}},
            {{1.0, 1.0, 1.0, 1.5, 1.5, 300.0, 0.1, "BB"}, {1.0, 2.0, 0.0, 2.25, 2.25, 500.0, 0.2, "BV"}},
            {{"Terpenes", 1.5, 100.0}}),
        Da};
    Reader.Books["B.D"] = {Report("Beta", "second", "OTHER.M", 0,
                                  {{"Toluene", 0.0, 3.5, 12.4, 0.0, false, false},
                                   {"Xylene", 1.0, 2.0, 50.0, 1.0, false, false}},
                                  {{1.0, 2.0, 1.0, 3.126, 3.1, 40.0, 0.05, "BB"}}, {}),
                           Da};
    Context.Results = &Results;
    Context.ResultsReader = &Reader;
    Context.NumberFormat = QLocale::c();
    List.FindFiles(Dir.path(), false, false);
    List.Read();
    ASSERT_EQ(List.Count(), 3);
    List.Update();
    File("C.D")->Multiplier = 0;
    Window.resize(900, 300);
    Grid = new TDatafilesGrid(&Window, List, nullptr); // owned by the window
    Grid->SetLocale(QLocale(QLocale::German, QLocale::Germany));
    Grid->SetKeyboard(&Keyboard);
    Grid->Redimension();
    QObject::connect(Grid, &TDatafilesGrid::OnCommand, [this](TGridCommand c) { Commands.push_back(c); });
    Window.show();
    QApplication::processEvents();
  }

  TDatafile* File(const QString& name) const {
    for (int32_t i = 0; i < List.Count(); ++i)
      if (List.GetFile(i)->FileName == name) return List.GetFile(i);
    return nullptr;
  }
  int32_t RowOf(const QString& name) const { return List.IndexOf(File(name)) + Grid->FixedRows(); }
  int32_t ColOf(int32_t kind, const QString& caption = {}) const {
    for (int32_t i = 0; i < Grid->Columns().Count(); ++i) {
      const TColumn* c = Grid->Columns().GetColumn(i);
      if (c->ID == kind && (caption.isEmpty() || c->Caption == caption)) return i;
    }
    return -1;
  }
  QString Text(const QString& file, int32_t kind, const QString& caption = {}) const {
    return Grid->GetCellText(ColOf(kind, caption), RowOf(file));
  }
  QPoint Center(int32_t col, int32_t row) {
    if (col >= Grid->FixedCols()) Grid->SetLeftCol(col);
    return test::CellCenter(*Grid, col, row);
  }

  QTemporaryDir Dir{QDir::tempPath() + "/gridPATHtest-XXXXXX"};
  TResults Results;
  test::TFakeResultsReader Reader;
  TReadContext Context;
  TDatafiles List{&Context};
  TManualKeyboard Keyboard;
  std::vector<TGridCommand> Commands;
  QWidget Window;
  TDatafilesGrid* Grid = nullptr;
};

TEST(DatafilesGridEmpty, AnEmptyListShowsTheHeaderAndOneNumberedRow) {
  TResults results;
  TReadContext context;
  context.Results = &results;
  TDatafiles list(&context);
  TDatafilesGrid grid(nullptr, list, nullptr);
  grid.Redimension();
  ASSERT_EQ(grid.RowCount(), 2);
  ASSERT_EQ(grid.ColCount(), 15); // no per-name columns without results
  EXPECT_EQ(grid.GetCellText(0, 0), "#");
  EXPECT_EQ(grid.GetCellText(0, 1), "1");
  EXPECT_EQ(grid.GetCellText(1, 0), "Path");
  EXPECT_EQ(grid.GetCellText(14, 0), "BP Purity");
  for (int32_t c = 1; c < grid.ColCount(); ++c)
    EXPECT_EQ(grid.GetCellText(c, 1), QString()) << c;
  EXPECT_EQ(grid.GetDatafile(1), nullptr);
  EXPECT_EQ(grid.GetDatafile(0), nullptr);
  EXPECT_EQ(grid.GetPeak(1, 1), nullptr);
}

TEST_F(DatafilesGridTest, FixedAndBasePeakCells) {
  const struct {
    const char* File;
    int32_t Kind;
    const char* Text;
  } cases[] = {
      {"A.D", dcName, "Alpha Mix"},
      {"A.D", dcMethod, "PathMethod.M"},
      {"A.D", dcMult, "1,000"},
      {"C.D", dcMult, ""}, // a multiplier of 0
      {"A.D", dcXlsRpt, "Y"},
      {"C.D", dcXlsRpt, ""},
      {"A.D", dcXlsMth, "Y"},
      {"C.D", dcXlsMth, ""},
      // The base peak is the larger of the first signal's peaks.
      {"A.D", dcBPRT, "2,25"},
      {"A.D", dcBPArea, "500,0"},
      {"A.D", dcBPPurity, "50,0"},
      {"B.D", dcBPRT, "3,13"},
      {"B.D", dcBPPurity, ""}, // the signal's area sum is 0
      {"C.D", dcBPRT, ""},     // no signals
      {"C.D", dcBPArea, ""},
      {"C.D", dcBPPurity, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Text(c.File, c.Kind), c.Text) << c.File << " kind " << c.Kind;
}

TEST_F(DatafilesGridTest, PerNameCellsFollowTheValueSelection) {
  struct TCell {
    const char* File;
    int32_t Kind;
    const char* Name;
  };
  const TCell cells[] = {
      {"A.D", dcCompound, "Benzene"}, {"A.D", dcCompound, "Toluene"}, {"B.D", dcCompound, "Toluene"},
      {"B.D", dcCompound, "Xylene"},  {"A.D", dcPeaksum, "Terpenes"}, {"B.D", dcPeaksum, "Terpenes"},
      {"B.D", dcCompound, "Benzene"}, {"C.D", dcCompound, "Benzene"},
  };
  // One line per value selection: the texts of the cells above, in order. A
  // zero amount shows its decimals; B's Toluene has no first peak; B has no
  // peak sum and no Benzene; C.D has no results.
  const struct {
    int32_t Selection;
    std::vector<const char*> Texts;
  } cases[] = {
      {vsAmount, {"1,2500", "0,0000", "3,5000", "2,0000", "1,5000", "", "", ""}},
      {vsArea, {"300,00", "500,00", "", "40,00", "100,00", "", "", ""}},
      {vsRT, {"1,500", "2,250", "", "3,126", "", "", "", ""}},
      {vsWidth, {"0,100", "0,200", "", "0,050", "", "", "", ""}},
      {vsR2, {"0,99912", "0,00000", "", "0,99912", "", "", "", ""}},
      {vsUVMatch, {"988", "0", "12", "50", "", "", "", ""}},
      {vsNone, {"", "", "", "", "", "", "", ""}},
      {6, {"", "", "", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    Grid->SetValueSelection(c.Selection);
    for (size_t i = 0; i < std::size(cells); ++i)
      EXPECT_EQ(Text(cells[i].File, cells[i].Kind, cells[i].Name), c.Texts[i])
          << "selection " << c.Selection << ": " << cells[i].File << " " << cells[i].Name;
  }
  // The peak behind a compound cell is the compound's first peak.
  const TPeak* benzene = Grid->GetPeak(RowOf("A.D"), ColOf(dcCompound, "Benzene"));
  ASSERT_NE(benzene, nullptr);
  EXPECT_EQ(benzene->RT, 1.5);
  EXPECT_EQ(benzene->Datafile, File("A.D"));
  EXPECT_EQ(Grid->GetPeak(RowOf("B.D"), ColOf(dcCompound, "Toluene")), nullptr); // no first peak
  EXPECT_EQ(Grid->GetPeak(RowOf("B.D"), ColOf(dcCompound, "Benzene")), nullptr); // no such compound
  EXPECT_EQ(Grid->GetPeak(RowOf("A.D"), ColOf(dcPeaksum)), nullptr);
  EXPECT_EQ(Grid->GetPeak(RowOf("A.D"), ColOf(dcBPRT)), nullptr);
  EXPECT_EQ(Grid->GetPeak(0, ColOf(dcCompound, "Benzene")), nullptr);
}

TEST_F(DatafilesGridTest, RedimensionRebuildsThePerNameColumnsOnly) {
  const TColumns& columns = Grid->Columns();
  auto perName = [&] {
    QStringList out;
    for (int32_t i = 0; i < columns.Count(); ++i)
      if (const TColumn* c = columns.GetColumn(i); c->Index != -1)
        out << QString("%1:%2:%3:%4").arg(c->ID).arg(c->Index).arg(c->Caption).arg(Grid->ColWidths(i));
    return out;
  };
  const QStringList names = Results.Compounds.Names;
  ASSERT_EQ(names.size(), 3);
  ASSERT_EQ(Results.Peaksums.Names, QStringList{"Terpenes"});
  // Each per-name column 60 pixels of the font the widths were made for.
  const int32_t w60 = Grid->ScaledWidth(60);
  QStringList want;
  for (int32_t i = 0; i < 3; ++i)
    want << QString("15:%1:%2:%3").arg(i).arg(names[i]).arg(w60);
  want << QString("16:0:Terpenes:%1").arg(w60);
  EXPECT_EQ(perName(), want);
  EXPECT_EQ(Grid->ColCount(), 19);
  EXPECT_EQ(columns.GetColumn(15)->Format, "%.02f");
  EXPECT_EQ(columns.GetColumn(18)->DTFormat, DT_RIGHT);

  // Widths set by hand: a fixed column keeps its width wherever it was
  // dragged, a per-name column goes back to its first.
  Grid->SetColWidths(ColOf(dcFile), 123);
  Grid->SetColWidths(ColOf(dcCompound, names[1]), 99);
  Grid->Columns().MoveColumn(dcPath, columns.Count() - 1);
  Grid->SetColWidths(ColOf(dcPath), 321);
  Grid->Redimension();
  EXPECT_EQ(perName(), want);
  EXPECT_EQ(ColOf(dcPath), 14); // behind the fixed columns, before the per-name ones
  EXPECT_EQ(Grid->ColWidths(ColOf(dcPath)), 321);
  EXPECT_EQ(Grid->ColWidths(ColOf(dcFile)), 123);
  EXPECT_EQ(Grid->ColWidths(ColOf(dcBPPurity)), Grid->ScaledWidth(80));
  EXPECT_EQ(Grid->ColCount(), 19);

  // B.D's results go: Xylene goes with them, and no peak sum stays unshown.
  Results.DeleteByDatafile(*File("B.D"));
  List.Update();
  Grid->Redimension();
  EXPECT_EQ(perName(), (QStringList{QString("15:0:Benzene:%1").arg(w60), QString("15:1:Toluene:%1").arg(w60),
                                    QString("16:0:Terpenes:%1").arg(w60)}));
  EXPECT_EQ(Grid->ColCount(), 18);
}

// The column widths were made for Windows' default font; here they follow
// this font, so a time, a file name and the captions of the fixed columns are
// not cut. A caption that is cut all the same shows whole in its tool tip.
TEST_F(DatafilesGridTest, DefaultWidthsFitWhatTheyWereMadeFor) {
  const QFontMetrics fm(Grid->font());
  const struct {
    TDatafilesColumn Kind;
    const char* Text; // the widest text the column was made for
  } cases[] = {
      {dcTime, "2016-11-28 19:13:50"},
      {dcFile, "008-GC-FID.D"},
      {dcPath, "Path"},
      {dcName, "Name"},
      {dcMult, "Mult"},
      {dcInfo, "Info"},
      {dcApproved, "Approved"},
      {dcMethod, "Method"},
      {dcBlank, "Blank"},
      {dcBPRT, "BP RT"},
      {dcBPArea, "BP Area"},
      {dcBPPurity, "BP Purity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_LE(fm.horizontalAdvance(QString::fromLatin1(c.Text)) + 4, Grid->ColWidths(ColOf(c.Kind)));
  }
  const int32_t benzene = ColOf(dcCompound, "Benzene");
  Grid->SetColWidths(benzene, fm.horizontalAdvance("Benzene") - 1);
  test::Hover(*Grid, Center(benzene, 0));
  EXPECT_EQ(Grid->Hint(), "Benzene");
  Grid->SetColWidths(benzene, fm.horizontalAdvance("Benzene") + 4);
  test::Hover(*Grid, Center(benzene, 0));
  EXPECT_EQ(Grid->Hint(), "");
}

TEST_F(DatafilesGridTest, FindTextHighlight) {
  const int32_t path = ColOf(dcPath), file = ColOf(dcFile), name = ColOf(dcName), info = ColOf(dcInfo),
                method = ColOf(dcMethod);
  const TGridDrawState fixed{TGridDrawFlag::gdFixed};
  const TGridDrawState selected{TGridDrawFlag::gdSelected, TGridDrawFlag::gdFocused};
  EXPECT_EQ(Grid->GetCellColor(path, 0, fixed), clBtnFace);
  Grid->SetHighlightText("pAtH");
  // The caption "Path" and every path (the folder holds "PATH") in any case.
  EXPECT_EQ(Grid->GetCellColor(path, 0, fixed), clFindText);
  for (int32_t r = 1; r <= 3; ++r) {
    EXPECT_EQ(Grid->GetCellColor(path, r, {}), clFindText) << r;
    EXPECT_EQ(Grid->GetCellColor(path, r, selected), clFindText) << r;
  }
  EXPECT_EQ(Grid->GetCellColor(info, RowOf("A.D"), {}), clFindText); // "see path notes"
  EXPECT_EQ(Grid->GetCellColor(info, RowOf("B.D"), selected), clSelectedCell);
  EXPECT_EQ(Grid->GetCellColor(method, RowOf("A.D"), {}), clWindow); // not a searched column
  EXPECT_EQ(Grid->GetCellColor(file, 0, fixed), clBtnFace);
  EXPECT_EQ(Grid->GetCellColor(0, 0, fixed), clBtnFace);
  Grid->SetHighlightText("MIX");
  EXPECT_EQ(Grid->GetCellColor(name, RowOf("A.D"), {}), clFindText);
  EXPECT_EQ(Grid->GetCellColor(name, RowOf("B.D"), {}), clWindow);
  Grid->SetHighlightText("");
  EXPECT_EQ(Grid->GetCellColor(path, 0, fixed), clBtnFace);
  EXPECT_EQ(Grid->GetCellColor(path, 1, {}), clWindow);
}

TEST_F(DatafilesGridTest, CopyGivesTabSeparatedLinesWithTheCaptionsFirst) {
  const int32_t name = ColOf(dcName);
  ASSERT_EQ(ColOf(dcMult), name + 1);
  Grid->SetSelection({name, 1, name + 1, 3});
  const std::map<QString, QString> line = {
      {"A.D", "Alpha Mix\t1,000\r\n"}, {"B.D", "Beta\t1,000\r\n"}, {"C.D", "\t\r\n"}};
  QString want = "Name\tMult\r\n";
  for (int32_t i = 0; i < 3; ++i)
    want += line.at(List.GetFile(i)->FileName);
  EXPECT_EQ(Grid->SelectionText(), want);
  Grid->CopyToClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), want);
  // One column: no TAB at all.
  Grid->SetSelection({ColOf(dcName), RowOf("B.D"), ColOf(dcName), RowOf("B.D")});
  EXPECT_EQ(Grid->SelectionText(), "Name\r\nBeta\r\n");
}

// A paste into a spreadsheet program must give one cell per grid cell: a text
// holding a TAB or a line break is quoted, its quotes doubled.
TEST_F(DatafilesGridTest, CopiedCellsWithTabsOrLineBreaksStayOneCell) {
  const struct {
    const char* Info;
    const char* Field;
  } cases[] = {
      {"one\r\ntwo", "\"one\r\ntwo\""},
      {"one\ntwo", "\"one\ntwo\""},
      {"cr\ronly", "\"cr\ronly\""},
      {"a\tb", "\"a\tb\""},
      {"say \"hi\"\nbye", "\"say \"\"hi\"\"\nbye\""},
      {"plain \"quoted\" words", "plain \"quoted\" words"},
      {"", ""},
  };
  const int32_t name = ColOf(dcName), info = ColOf(dcInfo);
  Grid->SetSelection({name, RowOf("B.D"), info, RowOf("B.D")});
  for (const auto& c : cases) {
    File("B.D")->SampleInfo = QString::fromUtf8(c.Info);
    QString want = "Name";
    for (int32_t col = name + 1; col <= info; ++col)
      want += "\t" + Grid->GetCellText(col, 0);
    want += "\r\nBeta";
    for (int32_t col = name + 1; col < info; ++col)
      want += "\t" + Grid->GetCellText(col, RowOf("B.D"));
    want += "\t" + QString::fromUtf8(c.Field) + "\r\n";
    EXPECT_EQ(Grid->SelectionText(), want) << c.Info;
  }
}

TEST_F(DatafilesGridTest, DoubleClicksAndKeysAskForTheCommandOfTheColumn) {
  const int32_t row = RowOf("A.D");
  constexpr int DblClick = 0; // in place of a key
  const struct {
    const char* Name;
    int Input;
    int32_t Col;
    int32_t Row;
    bool Ctrl;
    std::optional<TGridCommand> Command;
  } cases[] = {
      {"path", DblClick, ColOf(dcPath), row, false, TGridCommand::gcExplore},
      {"file", DblClick, ColOf(dcFile), row, false, TGridCommand::gcOpenDataFile},
      {"file with Ctrl", DblClick, ColOf(dcFile), row, true, TGridCommand::gcOverlayDataFile},
      {"time", DblClick, ColOf(dcTime), row, false, TGridCommand::gcOpenDataFile},
      {"name with Ctrl", DblClick, ColOf(dcName), row, true, TGridCommand::gcOverlayDataFile},
      {"info", DblClick, ColOf(dcInfo), row, false, TGridCommand::gcView},
      {"peak sum", DblClick, ColOf(dcPeaksum), row, false, TGridCommand::gcView},
      {"XlsRpt", DblClick, ColOf(dcXlsRpt), row, false, TGridCommand::gcOpenReportXls},
      {"XlsMth", DblClick, ColOf(dcXlsMth), row, false, TGridCommand::gcOpenDaXls},
      {"compound", DblClick, ColOf(dcCompound, "Benzene"), row, false, TGridCommand::gcZoomPeak},
      {"BP RT", DblClick, ColOf(dcBPRT), row, false, std::nullopt},
      {"Mult", DblClick, ColOf(dcMult), row, false, std::nullopt},
      {"Approved", DblClick, ColOf(dcApproved), row, false, std::nullopt},
      {"row number", DblClick, 0, row, false, std::nullopt},
      {"header", DblClick, ColOf(dcFile), 0, false, std::nullopt},
      {"F5 anywhere", Qt::Key_F5, ColOf(dcBPRT), row, false, TGridCommand::gcRead},
      {"Enter on the file", Qt::Key_Return, ColOf(dcFile), row, false, TGridCommand::gcOpenDataFile},
      {"Ctrl+Enter on the file", Qt::Key_Enter, ColOf(dcFile), row, true, TGridCommand::gcOverlayDataFile},
      {"Enter on the info", Qt::Key_Return, ColOf(dcInfo), row, false, TGridCommand::gcView},
      {"Enter on the time", Qt::Key_Return, ColOf(dcTime), row, false, std::nullopt},
      {"Enter on a compound", Qt::Key_Return, ColOf(dcCompound, "Xylene"), row, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Keyboard.CtrlDown = c.Ctrl;
    Commands.clear();
    if (c.Input == DblClick) {
      test::DoubleClick(*Grid, Center(c.Col, c.Row));
    } else {
      Grid->FocusCell(c.Col, c.Row, true);
      test::Key(*Grid, c.Input);
    }
    if (c.Command)
      EXPECT_EQ(Commands, std::vector<TGridCommand>{*c.Command});
    else
      EXPECT_TRUE(Commands.empty());
  }
  // The zoom is for the peak of the cell double-clicked, which is now current.
  test::DoubleClick(*Grid, Center(ColOf(dcCompound, "Benzene"), row));
  EXPECT_EQ(
      Grid->GetPeak(Grid->Row(), Grid->Col()),
      Results.Compounds.FindCompound(File("A.D"), Results.Compounds.Names.indexOf("Benzene"))->FirstPeak);
}

// Forty data files in memory (file i in row i), a few with the text to find
// in one field each.
TEST(DatafilesGridFind, FindsWrapsAndScrollsAsTheRulesSay) {
  TDatafiles list;
  for (int i = 1; i <= 40; ++i) {
    TSearchRec sr;
    sr.Name = QString("F%1.D").arg(i, 2, 10, QLatin1Char('0'));
    auto d = std::make_unique<TDatafile>(i == 12 ? "/data/Special" : "/data/run", sr);
    if (i == 5) d->SampleName = "Blank Sample";
    if (i == 30) d->SampleInfo = "contains NEEDLE here";
    if (i == 35) d->FileName = "ZZneedle.D";
    list.Add(std::move(d));
  }
  QWidget window;
  window.resize(700, 300);
  auto* grid = new TDatafilesGrid(&window, list, nullptr);
  grid->Redimension();
  window.show();
  QApplication::processEvents();
  const int32_t visible = grid->VisibleRowCount();
  ASSERT_GT(visible, 9);
  ASSERT_LT(visible, 20);
  grid->FocusCell(5, 1, true);

  const struct {
    const char* Text;
    int32_t Row; // found row, or the current row unchanged
    int32_t Top;
  } steps[] = {
      {"needle", 30, 30 - visible + 1}, // below the visible rows: the last visible row
      {"NEEDLE", 35, 35 - visible + 1}, // a file name, any case
      {"nEEdle", 30, 35 - visible + 1}, // round past the end; visible: no scrolling
      {"blank sample", 5, 4},           // above the top row: one row above it stays in sight
      {"special", 12, 4},               // the folder
      {"special", 12, 4},               // only the current row: round to itself
      {"nothing", 12, 4},               // no match: nothing changes
      {"", 12, 4},                      // nor does an empty text
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Text);
    grid->FindText(s.Text);
    EXPECT_EQ(grid->Row(), s.Row);
    EXPECT_EQ(grid->Col(), 5);
    EXPECT_EQ(grid->TopRow(), s.Top);
  }
  // Row 1 above the top row: the top row cannot go above it.
  grid->SetTopRow(10);
  grid->FindText("F01.D");
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->TopRow(), 1);
}

TEST(DatafilesGridFind, NoMatchKeepsTheSelection) {
  TDatafiles list;
  for (const char* name : {"A.D", "B.D", "C.D"}) {
    TSearchRec sr;
    sr.Name = name;
    list.Add(std::make_unique<TDatafile>("/data", sr));
  }
  TDatafilesGrid grid(nullptr, list, nullptr);
  grid.Redimension();
  grid.FocusCell(2, 1, true);
  grid.SetSelection({2, 1, 4, 3});
  EXPECT_FALSE(grid.FindText("Q.D"));
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 1, 4, 3}));
  // A match collapses the selection onto the row found, in the current column.
  EXPECT_TRUE(grid.FindText("c.d"));
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 3, 2, 3}));
}

} // namespace
} // namespace tallyra::app
