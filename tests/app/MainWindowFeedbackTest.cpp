// What the main window tells the user about the commands it is given: a
// refused ChemStation command answered at every click, and the status bar
// following the list it describes.

#include "app/ChemStation.h"
#include "app/DirectoryListBox.h"
#include "app/MyStatusBar.h"
#include "tests/app/MainWindowFixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>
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
  int32_t From, To; // the selected rows, in the "Mult" column (1.000 each)
  std::function<void(TfmMain&)> Run;
  int32_t Bottom; // the last row still selected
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
  ASSERT_EQ(test::StatsPanels(bar)[1], QString("Count: %1").arg(c.To - c.From + 1));
  c.Run(Main());
  P.Clock.Advance(100);
  EXPECT_EQ(Grid().Selection(), (TGridRect{mult, c.From, mult, c.Bottom}));
  EXPECT_EQ(test::StatsPanels(bar), c.Stats);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StatisticsAfterRowsGo,
    ::testing::Values(
        // Rows 1 and 2 go; the one left moves up into the selection.
        TRowsGoneCase{"RemoveFromList", 1, 2, [](TfmMain& m) { m.ActionRemoveFromList->trigger(); }, 1,
                      QStringList{"Lines: 1", "Count: 1", "Sum: 1.00", "Avg: 1.00",
                                  QString("RSD%: ") + QChar(RsdNone)}},
        // C.D, without a method, goes; the list is read again.
        TRowsGoneCase{"MethodFilter", 1, 3,
                      [](TfmMain& m) { emit m.cbMethodFilter->textActivated("TERP.M"); }, 2,
                      QStringList{"Lines: 2", "Count: 2", "Sum: 2.00", "Avg: 1.00", "RSD%: 0.000"}}),
    [](const ::testing::TestParamInfo<TRowsGoneCase>& info) { return std::string(info.param.Name); });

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
