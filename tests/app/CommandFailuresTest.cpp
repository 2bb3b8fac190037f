// The main window's commands where they cannot do their work: what the user
// sees (a message, a marked cell, the status bar) instead of a silent nothing,
// and what is left as it was.

#include "app/ChemStation.h"
#include "app/MyStatusBar.h"
#include "app/ProgressWindows.h"
#include "app/platform/IniFile.h"
#include "component/XLSDocument.h"
#include "tests/app/MainWindowFixtures.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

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

// A blank that cannot be set is reported with the system's reason.
TEST_F(MainWindowCommandTest, ABlankThatCannotBeSetIsReportedWithTheReason) {
  const QString a = File("A.D").FullPath;
  const QString blank = Sim->MakeDataFolder("BL.D");
  test::WriteFile(blank + "/DAD1A.CH", "signal");
  Sim->WriteCurrentDataFile(blank);
  const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  const struct {
    const char* Name;
    QString Locked; // made unusable to the user while the command runs
    QFileDevice::Permissions Permissions;
    QString Expected;
  } cases[] = {
      {"data folder read-only", a, QFileDevice::ReadOwner | QFileDevice::ExeOwner,
       Quoted(a + "/blank.d~new") + ": Permission denied"},
      {"signal file unreadable", blank + "/DAD1A.CH", QFileDevice::WriteOwner,
       Quoted(blank + "/DAD1A.CH") + " into " + Quoted(a + "/blank.d") + ": Permission denied"},
  };
  SelectRows(RowOf("A.D"), RowOf("A.D"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    P.Dialogs.Messages.clear();
    P.Dialogs.Answers = {mrOk};
    ASSERT_TRUE(QFile::setPermissions(c.Locked, c.Permissions));
    {
      test::TFilePermissionsBind asAUser;
      Main().ActionSetBlank->trigger();
    }
    ASSERT_TRUE(QFile::setPermissions(c.Locked, writable));
    ASSERT_EQ(P.Dialogs.Messages.size(), 2u); // the question, then the failure
    EXPECT_EQ(P.Dialogs.Messages[1].Type, TMsgDlgType::mtError);
    EXPECT_TRUE(P.Dialogs.Messages[1].Text.contains(c.Expected)) << P.Dialogs.Messages[1].Text.toStdString();
    EXPECT_FALSE(Exists("A.D", "blank.d"));
    EXPECT_TRUE(Exists("A.D", "REPORT01.XLS"));
  }
}

// A state that cannot be saved is reported with the system's reason: a
// read-only ty.ini, or an old blank that cannot be moved out of a read-only
// data folder.
TEST_F(MainWindowCommandTest, AStateThatCannotBeSavedIsReportedWithTheReason) {
  const QString a = File("A.D").FullPath;
  const QString blank = Sim->MakeDataFolder("BL.D");
  test::WriteFile(blank + "/DAD1A.CH", "signal");
  Sim->WriteCurrentDataFile(blank);
  const QByteArray withBlank = "[sample]\r\napproved=1\r\n[blank]\r\nfile=/elsewhere/OLD.D\r\n";
  const QString cannotWrite = "Cannot write " + Quoted(a + "/ty.ini") + ": Permission denied";
  const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
  const struct {
    const char* Name;
    QAction* Action;
    QString Locked; // made read-only while the command runs
    QString Expected;
  } cases[] = {
      {"Approve", Main().ActionApprove, a + "/ty.ini", cannotWrite},
      {"Reject", Main().ActionReject, a + "/ty.ini", cannotWrite},
      {"Set Blank", Main().ActionSetBlank, a + "/ty.ini", cannotWrite},
      {"Clear Blank", Main().ActionClearBlank, a + "/ty.ini", cannotWrite},
      {"Clear Blank, folder read-only", Main().ActionClearBlank, a,
       "Cannot replace " + Quoted(a + "/blank.d") + ": Permission denied"},
  };
  test::WriteFile(a + "/blank.d/DAD1A.CH", "old blank");
  SelectRows(RowOf("A.D"), RowOf("A.D"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::WriteFile(a + "/ty.ini", withBlank);
    P.Dialogs.Messages.clear();
    P.Dialogs.Answers = {mrOk};
    ASSERT_TRUE(QFile::setPermissions(c.Locked, readOnly));
    {
      test::TFilePermissionsBind asAUser;
      c.Action->trigger();
    }
    ASSERT_TRUE(QFile::setPermissions(c.Locked, readOnly | QFileDevice::WriteOwner));
    ASSERT_FALSE(P.Dialogs.Messages.empty());
    const auto& said = P.Dialogs.Messages.back();
    EXPECT_EQ(said.Type, TMsgDlgType::mtError);
    EXPECT_TRUE(said.Text.contains("\n" + c.Expected)) << said.Text.toStdString();
    EXPECT_EQ(test::ReadAll(a + "/ty.ini"), withBlank);
    EXPECT_TRUE(Exists("A.D", "blank.d/DAD1A.CH"));
    EXPECT_TRUE(Exists("A.D", "REPORT01.XLS"));
  }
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

// A results workbook that is there but cannot be read, or a data folder that
// cannot be opened, is not taken for a folder that was never quantitated:
// its cell says "!", its tool tip why (first in the analyst's words, then the
// technical reason, in lines that fit the window), and the log has a line.
TEST_F(MainWindowTest, AnUnreadableWorkbookIsMarkedNotTakenForAMissingOne) {
  const QString data = FDir.filePath("data");
  const struct {
    const char* Name;
    std::function<void(const QString& folder)> Make;
    const char* FirstLine;
    const char* Technical; // the file or folder named in the second line
  } cases[] = {
      {"GARBAGE.D", [](const QString& f) { test::WriteFile(f + "/REPORT01.XLS", QByteArray(600, 'x')); },
       "REPORT01.XLS is damaged or cut short: quantitate the file again",
       "/REPORT01.XLS could not be read: "},
      {"EMPTY.D", [](const QString& f) { test::WriteFile(f + "/Report01.xls", QByteArray()); },
       "Report01.xls is empty: quantitate the file again", "/Report01.xls could not be read: "},
      {"PIPE.D",
       [](const QString& f) {
         QDir().mkpath(f);
         ASSERT_EQ(mkfifo(QFile::encodeName(f + "/REPORT01.XLS").constData(), 0600), 0);
       },
       "REPORT01.XLS is not a file", "/REPORT01.XLS could not be read: "},
      {"NOSHEETS.D",
       [](const QString& f) {
         QDir().mkpath(f);
         TXLSDocument book; // a workbook, but none of the sheets ChemStation writes
         book.SetVersion(TExcelVersion::xvExcel97);
         book.SetFilename((f + "/REPORT01.XLS").toStdU16String());
         book.Write();
       },
       "REPORT01.XLS does not hold readable results: quantitate the file again", "The results of "},
      {"NOREAD.D",
       [](const QString& f) {
         test::WriteFile(f + "/REPORT01.XLS", QByteArray(600, 'x'));
         ASSERT_TRUE(QFile::setPermissions(f + "/REPORT01.XLS", QFileDevice::WriteOwner));
       },
       "REPORT01.XLS cannot be opened: permission denied", "/REPORT01.XLS could not be read: "},
      {"LOCKED.D",
       [](const QString& f) {
         test::WriteFile(f + "/REPORT01.XLS", QByteArray(600, 'x'));
         ASSERT_TRUE(QFile::setPermissions(f, QFileDevice::WriteOwner));
       },
       "LOCKED.D cannot be opened: permission denied", "Cannot open the folder "},
  };
  for (const auto& c : cases)
    c.Make(data + "/" + c.Name);
  test::WriteFile(data + "/GOODDA.D/DA01.XLS", "not a workbook either");
  QDir().mkpath(data + "/NEVER.D");
  StartIn(data);
  Main().show();
  Main().resize(760, Main().height()); // narrower than the longest reason
  {
    test::TFilePermissionsBind asAUser; // root too is refused what a user is refused
    Main().btFindFiles->click();
  }
  for (const char* name : {"NOREAD.D/REPORT01.XLS", "LOCKED.D"})
    QFile::setPermissions(data + "/" + name,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_EQ(Main().Datafiles().Count(), int(std::size(cases)) + 2);
  TDatafilesGrid& grid = *Main().DatafilesGrid;
  const int32_t rpt = grid.Columns().IndexOfID(dcXlsRpt), mth = grid.Columns().IndexOfID(dcXlsMth);
  const QStringList log = LogLines();
  const QFontMetrics tip(QToolTip::font());
  grid.SetLeftCol(rpt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(grid.GetCellText(rpt, RowOf(c.Name)), "!");
    test::Hover(grid, test::CellCenter(grid, rpt, RowOf(c.Name)));
    const QStringList lines = grid.Hint().split('\n');
    ASSERT_GE(lines.size(), 2) << grid.Hint().toStdString();
    EXPECT_EQ(lines[0], c.FirstLine);
    EXPECT_TRUE(lines[1].contains(c.Technical)) << lines[1].toStdString();
    for (const QString& line : lines)
      EXPECT_LE(tip.horizontalAdvance(line), Main().width()) << line.toStdString();
    // Logged once, though the second read pass reads it again.
    EXPECT_EQ(log.filter(QStringLiteral("\t") + c.FirstLine + "; ").size(), 1);
  }
  EXPECT_EQ(grid.GetCellText(rpt, RowOf("NEVER.D")), "");
  EXPECT_EQ(grid.GetCellText(mth, RowOf("NEVER.D")), "");
  test::Hover(grid, test::CellCenter(grid, rpt, RowOf("NEVER.D")));
  EXPECT_EQ(grid.Hint(), "");
  // No REPORT01.XLS: DA01.XLS is not looked at.
  EXPECT_EQ(grid.GetCellText(mth, RowOf("GOODDA.D")), "");
  EXPECT_EQ(Main().Results().Peaks.Count(), 0);
}

// The workbook whose cells do not read is the one named, in the column of its
// own, in the tool tip and in the log: a DA01.XLS that is a copy of the
// REPORT01.xls beside it (no "CorrCoeff" for the peaks' calibration rows),
// and a REPORT01.xls that is a copy of a DA01.XLS (none of the sample's
// sheets). The reports are named as ChemStation names them, in any case.
TEST_F(MainWindowTest, TheWorkbookThatCannotBeReadIsTheOneNamed) {
  const QString data = FDir.filePath("data");
  const QString run = QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/tree/GC_RUN01.D");
  const QByteArray report = test::ReadAll(run + "/REPORT01.XLS"), da = test::ReadAll(run + "/DA01.XLS");
  test::WriteFile(data + "/DA.D/REPORT01.xls", report);
  test::WriteFile(data + "/DA.D/DA01.XLS", report);
  test::WriteFile(data + "/RPT.D/REPORT01.xls", da);
  test::WriteFile(data + "/RPT.D/DA01.XLS", da);
  test::WriteFile(data + "/GOOD.D/REPORT01.xls", report);
  test::WriteFile(data + "/GOOD.D/DA01.XLS", da);
  StartIn(data);
  Main().show();
  Main().btFindFiles->click();
  ASSERT_EQ(Main().Datafiles().Count(), 3);
  TDatafilesGrid& grid = *Main().DatafilesGrid;
  const int32_t rpt = grid.Columns().IndexOfID(dcXlsRpt), mth = grid.Columns().IndexOfID(dcXlsMth);
  const QStringList log = LogLines();
  grid.SetLeftCol(rpt);
  const struct {
    const char* Folder;
    int32_t Marked, Unmarked; // the columns of the workbook that failed and of the other
    const char* File;         // its name, as it stands in the folder
  } cases[] = {{"DA.D", mth, rpt, "DA01.XLS"}, {"RPT.D", rpt, mth, "REPORT01.xls"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    const TDatafile& d = *Main().Datafiles().GetFile(RowOf(c.Folder) - grid.FixedRows());
    const QString plain =
        QString::fromLatin1(c.File) + " does not hold readable results: quantitate the file again";
    const QString technical = "The results of " + data + "/" + c.Folder + "/" + c.File +
                              " could not be read: Cannot convert the text \"\" into a number";
    EXPECT_EQ(c.Marked == mth ? d.XlsDaProblem : d.XlsReportProblem, plain + "\n" + technical);
    EXPECT_EQ(c.Marked == mth ? d.XlsReportProblem : d.XlsDaProblem, "");
    EXPECT_EQ(grid.GetCellText(c.Marked, RowOf(c.Folder)), "!");
    EXPECT_EQ(grid.GetCellText(c.Unmarked, RowOf(c.Folder)), "");
    test::Hover(grid, test::CellCenter(grid, c.Marked, RowOf(c.Folder)));
    EXPECT_TRUE(grid.Hint().startsWith(plain + "\n")) << grid.Hint().toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("\t") + plain + "; " + technical).size(), 1);
    EXPECT_EQ(d.Signals.size(), 0u);
  }
  EXPECT_EQ(log.filter("does not hold readable results").size(), 2) << log.join('\n').toStdString();
  EXPECT_EQ(grid.GetCellText(rpt, RowOf("GOOD.D")), "Y");
  EXPECT_EQ(grid.GetCellText(mth, RowOf("GOOD.D")), "Y");
}

// A data folder that cannot be opened, or a results workbook that cannot be
// read, is logged once for each Find Files, however many read passes the
// search is followed by; a Read of what the grid already marks adds nothing.
TEST_F(MainWindowTest, AFolderOrWorkbookThatCannotBeReadIsLoggedOncePerFindFiles) {
  const QString data = FDir.filePath("data");
  test::WriteFile(data + "/LOCKED.D/REPORT01.XLS", "x");
  ASSERT_TRUE(QFile::setPermissions(data + "/LOCKED.D", QFileDevice::WriteOwner));
  test::WriteFile(data + "/GARBAGE.D/REPORT01.XLS", QByteArray(600, 'x'));
  StartIn(data);
  Main().show();
  const auto logged = [&] {
    const QStringList log = LogLines();
    return std::pair{
        log.filter("\tLOCKED.D cannot be opened: permission denied; ").size(),
        log.filter("\tREPORT01.XLS is damaged or cut short: quantitate the file again; ").size()};
  };
  {
    test::TFilePermissionsBind asAUser;
    Main().btFindFiles->click();
    EXPECT_EQ(logged(), std::pair(qsizetype(1), qsizetype(1)));
    Main().ActionRead->trigger();
    EXPECT_EQ(logged(), std::pair(qsizetype(1), qsizetype(1)));
    Main().btFindFiles->click();
    EXPECT_EQ(logged(), std::pair(qsizetype(2), qsizetype(2)));
  }
  QFile::setPermissions(data + "/LOCKED.D",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_EQ(Main().Datafiles().Count(), 2);
}

// Results workbooks that cannot be deleted keep their rows, so the grid never
// shows less than the next read brings back, and one message lists every
// workbook that stays with the system's reason; the others are deleted.
TEST_F(MainWindowCommandTest, ResultsThatCannotBeDeletedStayAndAreReported) {
  const QString a = File("A.D").FullPath;
  const int32_t rpt = Grid().Columns().IndexOfID(dcXlsRpt);
  const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  ASSERT_TRUE(QFile::setPermissions(a, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  SelectRows(1, 3);
  {
    test::TFilePermissionsBind asAUser;
    Main().ActionDeleteResults->trigger();
  }
  ASSERT_TRUE(QFile::setPermissions(a, writable));
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_EQ(P.Dialogs.Messages[0].Type, TMsgDlgType::mtError);
  const QString text = P.Dialogs.Messages[0].Text;
  EXPECT_TRUE(text.contains(Quoted(a + "/REPORT01.XLS") + ": Permission denied")) << text.toStdString();
  EXPECT_FALSE(text.contains("B.D")) << text.toStdString();
  EXPECT_TRUE(Exists("A.D", "REPORT01.XLS"));
  EXPECT_TRUE(Exists("A.D", "DA01.XLS")) << "it goes only with REPORT01.XLS";
  EXPECT_FALSE(Exists("B.D", "REPORT01.XLS"));
  EXPECT_FALSE(Exists("B.D", "DA01.XLS"));
  EXPECT_EQ(Grid().GetCellText(rpt, RowOf("A.D")), "Y");
  EXPECT_EQ(Grid().GetCellText(rpt, RowOf("B.D")), "");
  EXPECT_EQ(Main().Results().Peaks.Count(), 7);
  // The next read agrees with the grid.
  Main().ActionRead->trigger();
  EXPECT_EQ(Grid().GetCellText(rpt, RowOf("A.D")), "Y");
  EXPECT_EQ(Main().Results().Peaks.Count(), 7);

  // Clear Blank deletes the workbooks after its question; one that stays
  // (here a folder has taken its name) is reported the same way.
  P.Dialogs.Messages.clear();
  test::WriteFile(a + "/ty.ini", "[blank]\r\nfile=/elsewhere/BL.D\r\n");
  ASSERT_TRUE(QFile::remove(a + "/REPORT01.XLS"));
  ASSERT_TRUE(QDir().mkpath(a + "/REPORT01.XLS"));
  SelectRows(RowOf("A.D"), RowOf("A.D"));
  P.Dialogs.Answers = {mrOk};
  Main().ActionClearBlank->trigger();
  ASSERT_EQ(P.Dialogs.Messages.size(), 2u); // the question, then the failure
  EXPECT_EQ(P.Dialogs.Messages[1].Type, TMsgDlgType::mtError);
  EXPECT_TRUE(P.Dialogs.Messages[1].Text.startsWith("Not deleted; "));
  EXPECT_TRUE(P.Dialogs.Messages[1].Text.contains(Quoted(a + "/REPORT01.XLS") + ": Is a directory"))
      << P.Dialogs.Messages[1].Text.toStdString();
  EXPECT_TRUE(File("A.D").BlankFile.isEmpty());
}

// After Delete Selected Results both workbook columns show what is left on
// disk: a DA01.XLS that could not be deleted (here a folder has taken its
// name) is still marked, one deleted is not.
TEST_F(MainWindowCommandTest, TheWorkbookColumnsShowWhatTheDeleteLeft) {
  const int32_t rpt = Grid().Columns().IndexOfID(dcXlsRpt), mth = Grid().Columns().IndexOfID(dcXlsMth);
  const QString a = File("A.D").FullPath;
  ASSERT_TRUE(QFile::remove(a + "/DA01.XLS"));
  ASSERT_TRUE(QDir().mkpath(a + "/DA01.XLS"));
  for (const char* name : {"A.D", "B.D"})
    ASSERT_EQ(Grid().GetCellText(mth, RowOf(name)), "Y") << name;
  SelectRows(1, 3);
  Main().ActionDeleteResults->trigger();
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_TRUE(P.Dialogs.Messages[0].Text.contains(Quoted(a + "/DA01.XLS") + ": Is a directory"))
      << P.Dialogs.Messages[0].Text.toStdString();
  EXPECT_FALSE(Exists("B.D", "DA01.XLS"));
  const struct {
    const char* Name;
    const char* Rpt;
    const char* Mth;
  } rows[] = {{"A.D", "", "Y"}, {"B.D", "", ""}, {"C.D", "", ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(Grid().GetCellText(rpt, RowOf(r.Name)), QString(r.Rpt));
    EXPECT_EQ(Grid().GetCellText(mth, RowOf(r.Name)), QString(r.Mth));
  }
  // Nor does the next read bring the mark back.
  Main().ActionRead->trigger();
  EXPECT_EQ(Grid().GetCellText(mth, RowOf("B.D")), "");
}

// A row marked "!" still has its results workbooks: the one that could not
// be read and the one beside it. Delete Selected Results deletes them, and
// their mark goes with them; one that cannot be deleted stays, marked, and
// is listed with the system's reason.
TEST_F(MainWindowTest, DeleteSelectedResultsDeletesWorkbooksThatCouldNotBeRead) {
  const QString data = FDir.filePath("data");
  const QString good = QStringLiteral(TALLYRA_FIXTURE_DIR "/datatree/tree/GC_RUN02.D/");
  const QByteArray damaged(600, 'x');
  test::WriteFile(data + "/BADRPT.D/Report01.xls", damaged);
  test::WriteFile(data + "/BADRPT.D/DA01.XLS", test::ReadAll(good + "DA01.XLS"));
  test::WriteFile(data + "/BADDA.D/REPORT01.XLS", test::ReadAll(good + "REPORT01.XLS"));
  test::WriteFile(data + "/BADDA.D/DA01.XLS", damaged);
  test::WriteFile(data + "/LOCKED.D/REPORT01.XLS", damaged);
  StartIn(data);
  Main().show();
  Main().btFindFiles->click();
  ASSERT_EQ(Main().Datafiles().Count(), 3);
  TDatafilesGrid& grid = *Main().DatafilesGrid;
  const int32_t rpt = grid.Columns().IndexOfID(dcXlsRpt), mth = grid.Columns().IndexOfID(dcXlsMth);
  ASSERT_EQ(grid.GetCellText(rpt, RowOf("BADRPT.D")), "!");
  ASSERT_EQ(grid.GetCellText(mth, RowOf("BADDA.D")), "!");
  ASSERT_EQ(grid.GetCellText(rpt, RowOf("LOCKED.D")), "!");
  ASSERT_GT(Main().Results().Peaks.Count(), 0);

  grid.setFocus();
  grid.SetSelection({grid.FixedCols(), grid.FixedRows(), grid.FixedCols(), grid.RowCount() - 1});
  const QString locked = data + "/LOCKED.D";
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  {
    test::TFilePermissionsBind asAUser;
    Main().ActionDeleteResults->trigger();
  }
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner));
  for (const char* gone :
       {"BADRPT.D/Report01.xls", "BADRPT.D/DA01.XLS", "BADDA.D/REPORT01.XLS", "BADDA.D/DA01.XLS"})
    EXPECT_FALSE(QFileInfo::exists(data + "/" + gone)) << gone;
  EXPECT_TRUE(QFileInfo::exists(locked + "/REPORT01.XLS"));
  EXPECT_EQ(grid.GetCellText(rpt, RowOf("BADRPT.D")), "");
  EXPECT_EQ(grid.GetCellText(mth, RowOf("BADDA.D")), "");
  EXPECT_EQ(grid.GetCellText(rpt, RowOf("LOCKED.D")), "!");
  EXPECT_EQ(Main().Results().Peaks.Count(), 0);
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_EQ(P.Dialogs.Messages[0].Type, TMsgDlgType::mtError);
  const QString text = P.Dialogs.Messages[0].Text;
  EXPECT_TRUE(text.startsWith("Not deleted; ")) << text.toStdString();
  EXPECT_TRUE(text.contains("\"" + locked + "/REPORT01.XLS\": Permission denied")) << text.toStdString();
  EXPECT_FALSE(text.contains("BADRPT.D")) << text.toStdString();
  EXPECT_FALSE(text.contains("BADDA.D")) << text.toStdString();
}

// A cancelled read says so in the status bar with the files it did not
// read; after Find Files the rows read stand first, sorted as a full read
// sorts them, and the unread ones follow.
TEST_F(MainWindowReadTest, ACancelledReadSaysSoAndSortsTheRowsRead) {
  ASSERT_TRUE(Main().sbAutoRead->isChecked());
  Reader->OnRead = [this](const QString& name) {
    if (name == "B.D") Program->fmRead().btCancel->click();
  };
  Main().btFindFiles->click();
  EXPECT_EQ(Reader->ReadOrder, (QStringList{"C.D", "B.D"}));
  const TMyStatusBar& bar = *Main().StatusBar;
  EXPECT_EQ(bar.PanelText(0), "Read cancelled: 1 file not read");
  QStringList order;
  for (int32_t i = 0; i < Main().Datafiles().Count(); ++i)
    order << Main().Datafiles().GetFile(i)->FileName;
  EXPECT_EQ(order, (QStringList{"C.D", "B.D", "A.D"}));

  // The count is of the rows still empty, not of the places this read did
  // not come to: the rows read by the first read are not counted again.
  Reader->OnRead = [this](const QString&) { Program->fmRead().btCancel->click(); };
  Main().ActionRead->trigger();
  EXPECT_EQ(bar.PanelText(0), "Read cancelled: 0 files not read");
  Reader->OnRead = nullptr;
  Main().ActionRead->trigger();
  EXPECT_TRUE(bar.PanelText(0).startsWith("Time ")) << bar.PanelText(0).toStdString();
}

// The rows that a Read fills in after a cancelled one take their places
// among the others, as a full read sorts them; rows a cancel leaves unread
// again stay after the rows read.
struct TReadAfterCancelCase {
  const char* Name;
  const char* CancelAt; // the folder whose read presses Cancel, or none
  QStringList Order;
};

void PrintTo(const TReadAfterCancelCase& c, std::ostream* os) { *os << c.Name; }

class ReadAfterACancelledRead : public MainWindowReadTest,
                                public ::testing::WithParamInterface<TReadAfterCancelCase> {};

TEST_P(ReadAfterACancelledRead, SortsTheRowsAsAFullReadDoes) {
  // A.D was injected a day after B.D, so the sorted order is not the search's.
  test::SheetOf(Reader->Books["A.D"].Report, "Sheet1").Set(3, 1, "08-Mar-15, 14:05:09");
  Reader->OnRead = [this](const QString& name) {
    if (name == "C.D") Program->fmRead().btCancel->click();
  };
  Main().btFindFiles->click();
  ASSERT_EQ(ListOrder(), (QStringList{"C.D", "A.D", "B.D"})); // the row read, then the others as found

  Reader->OnRead = [this, at = QString(GetParam().CancelAt)](const QString& name) {
    if (name == at) Program->fmRead().btCancel->click();
  };
  Main().ActionRead->trigger();
  EXPECT_EQ(ListOrder(), GetParam().Order);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadAfterACancelledRead,
    ::testing::Values(TReadAfterCancelCase{"Whole", nullptr, {"C.D", "B.D", "A.D"}},
                      // A.D, unread, would sort first (no time, name before C.D).
                      TReadAfterCancelCase{"CancelledAgain", "B.D", {"C.D", "B.D", "A.D"}}),
    [](const ::testing::TestParamInfo<TReadAfterCancelCase>& info) { return std::string(info.param.Name); });

// A Read keeps the rows in their places, so that the next command on the
// selection acts on the files the user chose: here a row whose results were
// deleted, which has lost its acquisition time and would sort first.
TEST_F(MainWindowCommandTest, ReadKeepsTheRowsUnderTheSelection) {
  ASSERT_EQ(ListOrder(), (QStringList{"C.D", "A.D", "B.D"}));
  const int32_t file = Grid().Columns().IndexOfID(dcFile);
  SelectRows(2, 2);
  Main().ActionDeleteResults->trigger();
  ASSERT_TRUE(test::SetFileTime(File("A.D").FullPath, QDateTime::currentDateTime().addDays(-1)));
  Main().ActionRead->trigger();
  ASSERT_EQ(File("A.D").AcqTime, 0.0) << "read again";
  EXPECT_EQ(ListOrder(), (QStringList{"C.D", "A.D", "B.D"}));
  EXPECT_EQ(Grid().Selection(), (TGridRect{file, 2, file, 2}));
}

// The Read after a cancelled one puts the rows it fills in their places;
// the current cell goes with its data file and the selection closes to it,
// so that no other file is left under the selection.
struct TSortedSelectionCase {
  const char* Name;
  int32_t From, To;    // the rows selected, the current cell on From
  const char* Current; // the data file of the current cell
};

void PrintTo(const TSortedSelectionCase& c, std::ostream* os) { *os << c.Name; }

class SelectionAcrossASort : public MainWindowReadTest,
                             public ::testing::WithParamInterface<TSortedSelectionCase> {};

TEST_P(SelectionAcrossASort, StaysOnTheCurrentFile) {
  const TSortedSelectionCase& c = GetParam();
  // A.D was injected a day after B.D: read, it moves below B.D.
  test::SheetOf(Reader->Books["A.D"].Report, "Sheet1").Set(3, 1, "08-Mar-15, 14:05:09");
  Reader->OnRead = [this](const QString& name) {
    if (name == "C.D") Program->fmRead().btCancel->click();
  };
  Main().btFindFiles->click();
  ASSERT_EQ(ListOrder(), (QStringList{"C.D", "A.D", "B.D"}));
  Reader->OnRead = nullptr;
  const int32_t file = Grid().Columns().IndexOfID(dcFile);
  Grid().SetSelection({file, c.From, file, c.To});
  ASSERT_EQ(Grid().GetDatafile(Grid().Row())->FileName, c.Current);
  Main().ActionRead->trigger();
  ASSERT_EQ(ListOrder(), (QStringList{"C.D", "B.D", "A.D"}));
  const int32_t row = RowOf(c.Current);
  EXPECT_EQ(Grid().Selection(), (TGridRect{file, row, file, row}));
}

INSTANTIATE_TEST_SUITE_P(Reads, SelectionAcrossASort,
                         ::testing::Values(TSortedSelectionCase{"OneRowThatMoves", 2, 2, "A.D"},
                                           // Rows 1 and 2 would hold C.D and B.D after the sort.
                                           TSortedSelectionCase{"SeveralRows", 1, 2, "C.D"},
                                           TSortedSelectionCase{"SeveralRowsFromOneThatMoves", 2, 3, "A.D"}),
                         [](const ::testing::TestParamInfo<TSortedSelectionCase>& info) {
                           return std::string(info.param.Name);
                         });

// "Read cancelled: N files not read" counts the rows still empty, however
// the rows read before stand, and follows the rows that leave the list.
TEST_F(MainWindowReadTest, ACancelledReadCountsTheRowsLeftEmpty) {
  for (const char* name : {"D.D", "E.D"})
    ASSERT_TRUE(QDir().mkpath(FDir.filePath("data/") + name));
  const TMyStatusBar& bar = *Main().StatusBar;
  const auto cancelAt = [this](const char* at) {
    Reader->OnRead = [this, at = QString(at)](const QString& name) {
      if (name == at) Program->fmRead().btCancel->click();
    };
  };
  cancelAt("D.D"); // E.D and D.D are read, the last first
  Main().btFindFiles->click();
  EXPECT_EQ(bar.PanelText(0), "Read cancelled: 3 files not read");
  ASSERT_EQ(ListOrder(), (QStringList{"D.D", "E.D", "A.D", "B.D", "C.D"}));

  cancelAt("C.D"); // D.D and E.D, read before, are not counted again
  Main().ActionRead->trigger();
  EXPECT_EQ(bar.PanelText(0), "Read cancelled: 2 files not read");
  ASSERT_EQ(ListOrder(), (QStringList{"C.D", "D.D", "E.D", "A.D", "B.D"}));

  Grid().setFocus();
  Grid().SetSelection({Grid().FixedCols(), RowOf("A.D"), Grid().FixedCols(), RowOf("A.D")});
  Main().ActionRemoveFromList->trigger();
  EXPECT_EQ(bar.PanelText(0), "Read cancelled: 1 file not read");

  Reader->OnRead = nullptr;
  Main().ActionRead->trigger();
  EXPECT_TRUE(bar.PanelText(0).startsWith("Time ")) << bar.PanelText(0).toStdString();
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
