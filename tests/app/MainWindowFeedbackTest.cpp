// What the main window tells the user about the commands it is given: a
// refused ChemStation command answered at every click, and the status bar
// following the list it describes.

#include "app/ChemStation.h"
#include "app/DirectoryListBox.h"
#include "app/MyStatusBar.h"
#include "tests/app/FakeWorkbook.h"
#include "tests/app/MainWindowFixtures.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

using test::MainWindowCommandTest;
using test::MainWindowReadTest;

constexpr int LinkPanel = 5;

class MainWindowStartedByHandTest : public MainWindowReadTest {
protected:
  void SetUp() override {
    WithLink = false;
    MainWindowReadTest::SetUp();
    Main().btFindFiles->click();
    ASSERT_EQ(Main().Datafiles().Count(), 3);
    Grid().setFocus();
  }
};

// The first refusal of a problem is a message box; every later command refused
// for it says so in the status bar, in the same words, instead of nothing. The
// ChemStation panel says it from the first on.
TEST_F(MainWindowStartedByHandTest, EveryRefusedCommandIsAnsweredNotOnlyTheFirst) {
  TMyStatusBar& bar = *Main().StatusBar;
  const int32_t peaks = Main().Results().Peaks.Count();
  ASSERT_GT(peaks, 0);
  Grid().SetSelection({Grid().Columns().IndexOfID(dcFile), 1, Grid().Columns().IndexOfID(dcFile), 2});
  Main().ActionQuanitateSeletedFiles->trigger();
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  const QString said = P.Dialogs.Messages[0].Text;
  EXPECT_TRUE(said.startsWith("Command not sent to ChemStation: ")) << said.toStdString();
  EXPECT_TRUE(bar.Message().isEmpty()) << "the box was the answer";
  EXPECT_EQ(bar.PanelText(LinkPanel), "Not sent to ChemStation");
  EXPECT_TRUE(bar.Panel(LinkPanel)->toolTip().contains("not started by ChemStation"));

  for (QAction* again : {Main().ActionQuanitateSeletedFiles, Main().ActionQuantitateAll, Main().ActionSave,
                         Main().ActionOverlayDataFile, Main().ActionQuanitateSeletedFiles}) {
    SCOPED_TRACE(again->objectName().toStdString());
    bar.ShowMessage(QString(), 0);
    again->trigger();
    EXPECT_EQ(P.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(bar.Message(), said);
    EXPECT_EQ(bar.PanelText(LinkPanel), "Not sent to ChemStation");
    EXPECT_TRUE(bar.Panel(LinkPanel)->toolTip().contains("not started by ChemStation"));
  }
  // Nothing was deleted on the way.
  EXPECT_EQ(Main().Results().Peaks.Count(), peaks);
}

// With a link whose Temp folder has gone, the same holds; once it is back the
// command is sent and the status bar shows the link's state again. The message
// of a refusal stands beside the panels: the counts and the statistics stay in
// view.
TEST_F(MainWindowCommandTest, ARefusedCommandIsAnsweredUntilItIsSentAgain) {
  TMyStatusBar& bar = *Main().StatusBar;
  const QString state = bar.PanelText(LinkPanel);
  const int32_t mult = Grid().Columns().IndexOfID(dcMult);
  test::Click(Grid(), test::CellCenter(Grid(), mult, 1));
  test::Click(Grid(), test::CellCenter(Grid(), mult, 3), Qt::LeftButton, Qt::ShiftModifier);
  P.Clock.Advance(10);
  QStringList panels;
  for (int i = 0; i < TMyStatusBar::PanelCount; ++i)
    panels << bar.PanelText(i);
  ASSERT_EQ(panels[1], "Files 3");
  ASSERT_TRUE(panels[7].startsWith("Count: ")) << panels[7].toStdString();

  ASSERT_TRUE(QDir(Temp).removeRecursively());
  Main().ActionSave->trigger();
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_EQ(bar.PanelText(LinkPanel), "Not sent to ChemStation");
  Main().ActionSave->trigger();
  EXPECT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_EQ(bar.Message(), P.Dialogs.Messages[0].Text);
  EXPECT_EQ(bar.PanelText(LinkPanel), "Not sent to ChemStation");
  const QLabel& message = *bar.MessageLabel();
  EXPECT_TRUE(message.isVisible());
  for (int i = 0; i < TMyStatusBar::PanelCount; ++i) {
    SCOPED_TRACE(i);
    const QLabel& panel = *bar.Panel(i);
    EXPECT_TRUE(panel.isVisible());
    if (i != LinkPanel) {
      EXPECT_EQ(panel.text(), panels[i]);
    }
    EXPECT_FALSE(panel.geometry().intersects(message.geometry()));
  }
  ASSERT_TRUE(QDir().mkpath(Temp));
  Main().ActionSave->trigger();
  EXPECT_EQ(TakeMacros(), (QList<QStringList>{{"SR_Save"}}));
  EXPECT_EQ(bar.PanelText(LinkPanel), state);
}

// The selection statistics describe the list they were taken from: a new
// Find Files, which replaces the list, drops the selection (back to the first
// data cell, a text) and clears them.
TEST_F(MainWindowCommandTest, ANewFindFilesClearsTheSelectionStatistics) {
  const TMyStatusBar& bar = *Main().StatusBar;
  auto stats = [&] { return test::StatsPanels(bar); };
  const QStringList none{"", "", "", "", ""};
  for (const bool add : {false, true}) {
    SCOPED_TRACE(add ? "added to the list" : "a new list");
    const int32_t mult = Grid().Columns().IndexOfID(dcMult);
    test::Click(Grid(), test::CellCenter(Grid(), mult, 1));
    test::Click(Grid(), test::CellCenter(Grid(), mult, 3), Qt::LeftButton, Qt::ShiftModifier);
    P.Clock.Advance(10);
    ASSERT_NE(stats(), none);
    Main().sbFindFilesAdd->setChecked(add);
    Main().btFindFiles->click();
    ASSERT_EQ(Main().Datafiles().Count(), 3);
    P.Clock.Advance(100);
    const int32_t first = Grid().FixedCols();
    EXPECT_EQ(Grid().Selection(), (TGridRect{first, 1, first, 1}));
    EXPECT_EQ(stats(), none);
  }
}

// A command that takes rows out of the list leaves the statistics of the
// rows now highlighted, not of those that have gone.
struct TRowsGoneCase {
  const char* Name;
  int32_t From, To; // the selected rows, in the "Mult" column (1.000 each), the current cell on From
  std::function<void(TfmMain&)> Run;
  int32_t Top, Bottom; // the rows still selected
  QStringList Stats;
};

void PrintTo(const TRowsGoneCase& c, std::ostream* os) { *os << c.Name; }

class StatisticsAfterRowsGo : public MainWindowCommandTest,
                              public ::testing::WithParamInterface<TRowsGoneCase> {};

TEST_P(StatisticsAfterRowsGo, DescribeTheRowsStillSelected) {
  const TRowsGoneCase& c = GetParam();
  const TMyStatusBar& bar = *Main().StatusBar;
  const int32_t mult = Grid().Columns().IndexOfID(dcMult);
  test::Click(Grid(), test::CellCenter(Grid(), mult, c.From));
  test::Click(Grid(), test::CellCenter(Grid(), mult, c.To), Qt::LeftButton, Qt::ShiftModifier);
  P.Clock.Advance(10);
  ASSERT_EQ(test::StatsPanels(bar)[1], QString("Count: %1").arg(std::abs(c.To - c.From) + 1));
  c.Run(Main());
  P.Clock.Advance(100);
  EXPECT_EQ(Grid().Selection(), (TGridRect{mult, c.Top, mult, c.Bottom}));
  EXPECT_EQ(test::StatsPanels(bar), c.Stats);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StatisticsAfterRowsGo,
    ::testing::Values(
        // Rows 1 and 2 go; the one left moves up into the selection.
        TRowsGoneCase{"RemoveFromList", 1, 2, [](TfmMain& m) { m.ActionRemoveFromList->trigger(); }, 1, 1,
                      QStringList{"Lines: 1", "Count: 1", "Sum: 1.00", "Avg: 1.00",
                                  QString("RSD%: ") + QChar(RsdNone)}},
        // C.D, without a method, goes and the list is read again; the
        // selection closes to B.D, the current cell's data file.
        TRowsGoneCase{"MethodFilter", 3, 1,
                      [](TfmMain& m) { emit m.cbMethodFilter->textActivated("TERP.M"); }, 2, 2,
                      QStringList{"Lines: 1", "Count: 1", "Sum: 1.00", "Avg: 1.00",
                                  QString("RSD%: ") + QChar(RsdNone)}}),
    [](const ::testing::TestParamInfo<TRowsGoneCase>& info) { return std::string(info.param.Name); });

// A command that changes the texts of the cells under the selection leaves
// the statistics of what they show now, not of what they showed, without
// another click. Base-peak areas of 500.0 and the Approved column beside them
// are selected in all three rows.
class StatisticsAfterCellsChange;

struct TCellsChangedCase {
  const char* Name;
  std::function<void(StatisticsAfterCellsChange&)> Prepare; // before the selection is made
  std::function<void(StatisticsAfterCellsChange&)> Run;
  QStringList Before, After;
  QStringList Queued; // while the quantitation queue runs; not looked at when empty
};

void PrintTo(const TCellsChangedCase& c, std::ostream* os) { *os << c.Name; }

class StatisticsAfterCellsChange : public test::MainWindowQuantitateTest,
                                   public ::testing::WithParamInterface<TCellsChangedCase> {
public:
  using MainWindowQuantitateTest::Folders;
  using MainWindowQuantitateTest::Main;
  using MainWindowQuantitateTest::P;
  using MainWindowQuantitateTest::Run;
  using MainWindowQuantitateTest::Sim;
  using MainWindowQuantitateTest::Trigger;

  // ChemStation's next results for the folder give its base peak 800.0.
  void NewResults(const QString& name) { test::SheetOf(Reader->Books[name].Report, "Peak").Set(2, 7, 800.0); }
};

const QStringList NoStats{"", "", "", "", ""};
const QStringList ThreeAreas{"Lines: 3", "Count: 3", "Sum: 1500.00", "Avg: 500.00", "RSD%: 0.000"};
// 800.0, 500.0, 500.0
const QStringList OneNewArea{"Lines: 3", "Count: 3", "Sum: 1800.00", "Avg: 600.00", "RSD%: 28.868"};

TEST_P(StatisticsAfterCellsChange, DescribeWhatTheCellsShowNow) {
  const TCellsChangedCase& c = GetParam();
  TDatafilesGrid& g = *Main().DatafilesGrid;
  if (c.Prepare) c.Prepare(*this);
  g.Columns().MoveColumn(dcApproved, g.Columns().IndexOfID(dcBPArea));
  const int32_t area = g.Columns().IndexOfID(dcBPArea);
  ASSERT_EQ(g.Columns().IndexOfID(dcApproved), area + 1);
  g.setFocus();
  g.SetSelection({area, 1, area + 1, 3});
  P.Clock.Advance(10);
  const TMyStatusBar& bar = *Main().StatusBar;
  ASSERT_EQ(test::StatsPanels(bar), c.Before);
  c.Run(*this);
  if (!c.Queued.isEmpty()) {
    EXPECT_EQ(StatsDuringQueue, c.Queued);
  }
  P.Clock.Advance(100);
  EXPECT_EQ(g.Selection(), (TGridRect{area, 1, area + 1, 3}));
  EXPECT_EQ(test::StatsPanels(bar), c.After);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StatisticsAfterCellsChange,
    ::testing::Values(
        TCellsChangedCase{"DeleteResults",
                          nullptr,
                          [](StatisticsAfterCellsChange& t) { t.Main().ActionDeleteResults->trigger(); },
                          ThreeAreas,
                          NoStats,
                          {}},
        // "Y" is no number: a selection holding one has no statistics.
        TCellsChangedCase{"Approve",
                          nullptr,
                          [](StatisticsAfterCellsChange& t) { t.Main().ActionApprove->trigger(); },
                          ThreeAreas,
                          NoStats,
                          {}},
        TCellsChangedCase{"Reject",
                          [](StatisticsAfterCellsChange& t) {
                            for (int32_t i = 0; i < t.Main().Datafiles().Count(); ++i)
                              ASSERT_EQ(t.Main().Datafiles().GetFile(i)->SetApproved(true), "");
                            t.Main().RedimensionGrids();
                          },
                          [](StatisticsAfterCellsChange& t) { t.Main().ActionReject->trigger(); },
                          NoStats,
                          ThreeAreas,
                          {}},
        // A new blank deletes the results, which ChemStation makes again.
        TCellsChangedCase{"SetBlank",
                          [](StatisticsAfterCellsChange& t) {
                            const QString blank = t.Sim->MakeDataFolder("BL.D");
                            test::WriteFile(blank + "/DAD1A.CH", "signal");
                            t.Sim->WriteCurrentDataFile(blank);
                          },
                          [](StatisticsAfterCellsChange& t) {
                            t.P.Dialogs.Answers = {mrOk};
                            t.Main().ActionSetBlank->trigger();
                          },
                          ThreeAreas,
                          NoStats,
                          {}},
        TCellsChangedCase{"ClearBlank",
                          [](StatisticsAfterCellsChange& t) {
                            for (const QString& f : t.Folders)
                              test::WriteFile(f + "/ty.ini", "[blank]\r\nfile=/elsewhere/BL.D\r\n");
                          },
                          [](StatisticsAfterCellsChange& t) {
                            t.P.Dialogs.Answers = {mrOk};
                            t.Main().ActionClearBlank->trigger();
                          },
                          ThreeAreas,
                          NoStats,
                          {}},
        // The old results go as the queue begins; the new ones are read at its end.
        TCellsChangedCase{"Quantitate", nullptr,
                          [](StatisticsAfterCellsChange& t) {
                            t.NewResults("A.D");
                            t.Run(t.Main().ActionQuanitateSeletedFiles);
                          },
                          ThreeAreas, OneNewArea, NoStats},
        // ChemStation wrote new results for A.D and says so in REFRESH.INI.
        TCellsChangedCase{"Refresh",
                          nullptr,
                          [](StatisticsAfterCellsChange& t) {
                            t.NewResults("A.D");
                            const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
                            ASSERT_TRUE(test::SetFileTime(t.Folders[0] + "/REPORT01.XLS", later));
                            ASSERT_TRUE(test::SetFileTime(t.Folders[0], later));
                            test::WriteFile(t.Trigger + "/REFRESH.INI",
                                            "[Refresh]\r\nDataFile1=" +
                                                t.Sim->WindowsPath(t.Folders[0]).toLatin1() + "\r\n");
                            t.Main().RefreshDataFile();
                          },
                          ThreeAreas,
                          OneNewArea,
                          {}}),
    [](const ::testing::TestParamInfo<TCellsChangedCase>& info) { return std::string(info.param.Name); });

// The first export opens its dialog in the folder under review; once the
// settings hold a folder, that one.
TEST_F(MainWindowCommandTest, TheFirstSaveDialogOpensInTheReviewedFolder) {
  const QString data = FDir.filePath("data");
  ASSERT_EQ(Main().Tree->GetItemPath(Main().Tree->ItemIndex()), data);
  const struct {
    QAction* Action;
    TSaveDialog* Dialog;
    const char* Ext;
  } cases[] = {{Main().ActionExportExcel, &Main().SaveDialog, ".xls"},
               {Main().ActionBrisanoExport, &Main().SaveDialogExport, ".TXT"},
               {Main().ActionAreaToCSV, &Main().SaveDialogExport, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Action->objectName().toStdString());
    *c.Dialog = TSaveDialog{};
    c.Action->trigger(); // and cancelled
    ASSERT_FALSE(P.Dialogs.SaveRequests.empty());
    const QString shown = P.Dialogs.SaveRequests.back().FileName;
    EXPECT_TRUE(shown.startsWith(data + "/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.Ext)) << shown.toStdString();
    EXPECT_EQ(shown.mid(data.size() + 1).contains('/'), false) << shown.toStdString();

    c.Dialog->FileName = FDir.filePath("elsewhere/last.xls");
    c.Action->trigger();
    EXPECT_TRUE(P.Dialogs.SaveRequests.back().FileName.startsWith(FDir.filePath("elsewhere/")));
  }
}

} // namespace
} // namespace tallyra::app
