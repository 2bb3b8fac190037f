// The main window's commands where they cannot do their work: what the user
// sees (a message, a marked cell, the status bar) instead of a silent nothing,
// and what is left as it was.

#include "app/ChemStation.h"
#include "app/MyStatusBar.h"
#include "app/ProgressWindows.h"
#include "app/platform/IniFile.h"
#include "tests/app/MainWindowFixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tallyra::app {
namespace {

using test::MainWindowCommandTest;
using test::MainWindowReadTest;
using test::MainWindowTest;

constexpr int ChemStationPanel = 5;

// A state file that cannot be written (here: a folder stands where ty.ini
// would go) leaves the data file as it was, and the user is told.
TEST_F(MainWindowCommandTest, AStateThatCannotBeSavedIsReportedAndNotShown) {
  ASSERT_TRUE(QDir().mkpath(File("A.D").FullPath + "/ty.ini"));
  const int32_t approved = Grid().Columns().IndexOfID(dcApproved);
  SelectRows(1, 3);
  Main().ActionApprove->trigger();
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_EQ(P.Dialogs.Messages[0].Type, TMsgDlgType::mtError);
  EXPECT_TRUE(P.Dialogs.Messages[0].Text.contains(File("A.D").FullPath + "/ty.ini"))
      << P.Dialogs.Messages[0].Text.toStdString();
  EXPECT_FALSE(File("A.D").Approved);
  EXPECT_EQ(Grid().GetCellText(approved, RowOf("A.D")), "");
  EXPECT_EQ(Grid().GetCellText(approved, RowOf("B.D")), "Y");
  EXPECT_EQ(Grid().GetCellText(approved, RowOf("C.D")), "Y");
  // The next read agrees with what the grid shows.
  Main().ActionRead->trigger();
  EXPECT_EQ(Grid().GetCellText(approved, RowOf("A.D")), "");
  EXPECT_EQ(Grid().GetCellText(approved, RowOf("B.D")), "Y");

  // A blank whose signal files cannot be copied is not set: the data file
  // keeps its old blank and its results, and the user is told.
  const QString blank = Sim->MakeDataFolder("BL.D");
  test::WriteFile(blank + "/DAD1A.CH", "signal");
  ASSERT_EQ(mkfifo(QFile::encodeName(blank + "/DAD1B.CH").constData(), 0600), 0);
  Sim->WriteCurrentDataFile(blank);
  SelectRows(RowOf("B.D"), RowOf("B.D"));
  P.Dialogs.Answers = {mrOk};
  Main().ActionSetBlank->trigger();
  ASSERT_EQ(P.Dialogs.Messages.size(), 3u); // the question, then the failure
  EXPECT_EQ(P.Dialogs.Messages[2].Type, TMsgDlgType::mtError);
  EXPECT_TRUE(P.Dialogs.Messages[2].Text.contains("DAD1B.CH")) << P.Dialogs.Messages[2].Text.toStdString();
  EXPECT_TRUE(Exists("B.D", "REPORT01.XLS"));
  EXPECT_TRUE(Exists("B.D", "DA01.XLS"));
  EXPECT_FALSE(Exists("B.D", "blank.d"));
  EXPECT_FALSE(Exists("B.D", "blank.d~new"));
  EXPECT_TRUE(TIniFile(File("B.D").FullPath + "/ty.ini").ReadString("blank", "file").isEmpty());
  EXPECT_EQ(Main().Results().Peaks.Count(), 14);
}

// Cancel in the reading window ends the whole Read command: no second pass
// reads what the first one left.
TEST_F(MainWindowReadTest, CancelInTheReadingWindowEndsTheWholeRead) {
  Main().sbAutoRead->setChecked(false);
  Main().btFindFiles->click();
  ASSERT_EQ(Main().Datafiles().Count(), 3);
  ASSERT_TRUE(Reader->ReadOrder.isEmpty());
  Reader->OnRead = [this](const QString&) { Program->fmRead().btCancel->click(); };
  Main().ActionRead->trigger();
  EXPECT_EQ(Reader->ReadOrder.size(), 1) << Reader->ReadOrder.join(",").toStdString();
  EXPECT_TRUE(Program->fmRead().Cancelled);
  EXPECT_FALSE(Program->fmRead().isVisible());
  // A read that is not cancelled makes both passes again: the first reads
  // all three, the second the folder without workbooks once more.
  Reader->OnRead = nullptr;
  Main().ActionRead->trigger();
  EXPECT_EQ(Reader->ReadOrder.size(), 1 + 3 + 1) << Reader->ReadOrder.join(",").toStdString();
}

// A results workbook that is there but cannot be read is not taken for a
// folder that was never quantitated: its cell says "!", its tool tip why,
// and the log has a line for it.
TEST_F(MainWindowTest, AnUnreadableWorkbookIsMarkedNotTakenForAMissingOne) {
  const QString data = FDir.filePath("data");
  test::WriteFile(data + "/GARBAGE.D/REPORT01.XLS", QByteArray(600, 'x'));
  test::WriteFile(data + "/EMPTY.D/REPORT01.XLS", QByteArray());
  test::WriteFile(data + "/GOODDA.D/DA01.XLS", "not a workbook either");
  QDir().mkpath(data + "/NEVER.D");
  P.Settings.WriteString(QString::fromLatin1(MainSettingsSection), "Path", data);
  Start();
  Main().show();
  Main().btFindFiles->click();
  ASSERT_EQ(Main().Datafiles().Count(), 4);
  TDatafilesGrid& grid = *Main().DatafilesGrid;
  const int32_t rpt = grid.Columns().IndexOfID(dcXlsRpt), mth = grid.Columns().IndexOfID(dcXlsMth);
  auto row = [&](const QString& name) {
    for (int32_t i = 0; i < Main().Datafiles().Count(); ++i)
      if (Main().Datafiles().GetFile(i)->FileName == name) return i + grid.FixedRows();
    return -1;
  };
  const QStringList log = LogLines();
  for (const char* name : {"GARBAGE.D", "EMPTY.D"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(grid.GetCellText(rpt, row(name)), "!");
    grid.SetLeftCol(rpt);
    test::Hover(grid, test::CellCenter(grid, rpt, row(name)));
    EXPECT_TRUE(grid.Hint().contains(data + "/" + name + "/REPORT01.XLS")) << grid.Hint().toStdString();
    EXPECT_EQ(log.filter(data + "/" + name + "/REPORT01.XLS").size(), 2) << "once for each pass";
  }
  EXPECT_EQ(grid.GetCellText(rpt, row("NEVER.D")), "");
  EXPECT_EQ(grid.GetCellText(mth, row("NEVER.D")), "");
  test::Hover(grid, test::CellCenter(grid, rpt, row("NEVER.D")));
  EXPECT_EQ(grid.Hint(), "");
  // No REPORT01.XLS: DA01.XLS is not looked at.
  EXPECT_EQ(grid.GetCellText(mth, row("GOODDA.D")), "");
  EXPECT_EQ(Main().Results().Peaks.Count(), 0);
}

// Started without a ChemStation link: stepping through the grid moves the
// current cell and says in the status bar that ChemStation was not told;
// only the commands that exist to reach ChemStation refuse with a message.
class MainWindowWithoutLinkTest : public MainWindowReadTest {
protected:
  void SetUp() override {
    WithLink = false;
    MainWindowReadTest::SetUp();
  }
};

TEST_F(MainWindowWithoutLinkTest, SteppingMovesWithoutAMessageAndTheStatusBarSaysWhy) {
  Main().btFindFiles->click();
  ASSERT_EQ(Main().Datafiles().Count(), 3);
  TDatafilesGrid& g = Grid();
  g.setFocus();
  const int32_t file = g.Columns().IndexOfID(dcFile);
  g.FocusCell(file, 1, true);
  const TMyStatusBar& bar = *Main().StatusBar;
  ASSERT_EQ(bar.PanelText(ChemStationPanel), "");
  for (QAction* step : {Main().ActionDown, Main().ActionDown, Main().ActionUp, Main().ActionRight})
    step->trigger();
  EXPECT_EQ((TGridCoord{g.Col(), g.Row()}), (TGridCoord{file + 1, 2}));
  EXPECT_TRUE(P.Dialogs.Messages.empty());
  EXPECT_EQ(bar.PanelText(ChemStationPanel), "Not sent to ChemStation");
  EXPECT_TRUE(bar.Panel(ChemStationPanel)->toolTip().contains("not started by ChemStation"))
      << bar.Panel(ChemStationPanel)->toolTip().toStdString();

  // Open DataFile exists only to reach ChemStation: its refusal is a message.
  Main().ActionOpenDataFile->trigger();
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_TRUE(P.Dialogs.Messages[0].Text.startsWith("Command not sent to ChemStation: "));
}

// With a link, a step that could not be sent says so in the status bar, and
// the next one that is sent gives the panel back to the link's state.
TEST_F(MainWindowCommandTest, ARefusedStepIsShownUntilTheNextStepIsSent) {
  TDatafilesGrid& g = Grid();
  g.FocusCell(g.Columns().IndexOfID(dcFile), 1, true);
  const TMyStatusBar& bar = *Main().StatusBar;
  const QString state = bar.PanelText(ChemStationPanel);
  ASSERT_FALSE(state.isEmpty());
  ASSERT_TRUE(QDir(Temp).removeRecursively());
  Main().ActionDown->trigger();
  EXPECT_TRUE(P.Dialogs.Messages.empty());
  EXPECT_EQ(bar.PanelText(ChemStationPanel), "Not sent to ChemStation");
  ASSERT_TRUE(QDir().mkpath(Temp));
  Main().ActionDown->trigger();
  EXPECT_EQ(bar.PanelText(ChemStationPanel), state);
  EXPECT_EQ(bar.Panel(ChemStationPanel)->toolTip(), "");
  EXPECT_EQ(TakeMacros().size(), 1);
}

// Where the desktop has no program to open a folder or a workbook, the user
// is told, and the copy made to be opened does not stay in TEMP.
TEST_F(MainWindowCommandTest, WhatTheDesktopCannotOpenIsReported) {
  const QString temp = FDir.filePath("tmp");
  QDir().mkpath(temp);
  P.Environment.Set("TEMP", temp);
  P.Shell.Result = false;
  const int32_t file = Grid().Columns().IndexOfID(dcFile);
  Grid().FocusCell(file, RowOf("A.D"), true);
  const struct {
    QAction* Action;
    const char* Names;
  } cases[] = {{Main().ActionOpenReportXls, "REPORT01.XLS"},
               {Main().ActionOpenDaXls, "DA01.XLS"},
               {Main().ActionExplore, "A.D"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Names);
    P.Dialogs.Messages.clear();
    c.Action->trigger();
    ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(P.Dialogs.Messages[0].Type, TMsgDlgType::mtError);
    EXPECT_TRUE(P.Dialogs.Messages[0].Text.contains(c.Names)) << P.Dialogs.Messages[0].Text.toStdString();
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList());
  }
  EXPECT_EQ(P.Shell.Opened.size(), 2);
  EXPECT_EQ(P.Shell.Explored, QStringList{File("A.D").FullPath});
  // A double-click on a Path cell is Explore.
  P.Dialogs.Messages.clear();
  const int32_t path = Grid().Columns().IndexOfID(dcPath);
  test::DoubleClick(Grid(), Center(path, RowOf("B.D")));
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_TRUE(P.Dialogs.Messages[0].Text.contains(File("B.D").FullPath));
}

} // namespace
} // namespace tallyra::app
