/*
 * Drives the main window end to end through test fixtures that supply a fake platform and a
 * simulated instrument link. The fake platform covers the clock, settings, dialogs, keyboard,
 * shell and environment. Each test either calls Start() or uses a fixture that has already built
 * the program and read its data folders. It then acts through widgets, actions, key and mouse
 * events or the fake clock. Finally it checks what the window, its grid and status bar, the macros
 * written through the link, the log and the files on disk show. Program.reset() tears the program
 * down, which also saves its settings, so a test can start it again and read back what was kept.
 */
#include "app/ChemStation.h"
#include "app/Datafiles.h"
#include "app/DatafilesGrid.h"
#include "app/DirectoryListBox.h"
#include "app/MessageWindow.h"
#include "app/MyStatusBar.h"
#include "app/Program.h"
#include "app/ProgressWindows.h"
#include "app/fmAbout.h"
#include "app/fmButtons.h"
#include "app/fmMain.h"
#include "app/fmReprocessingModal.h"
#include "app/platform/PathUtils.h"
#include "app/platform/SingleInstance.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeWorkbook.h"
#include "tests/app/MainWindowFixtures.h"
#include "tests/app/SimulatedChemStation.h"
#include "tests/app/TestApp.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace tallyra::app {
namespace {

using test::MainWindowCommandTest;
using test::MainWindowReadTest;
using test::MainWindowTest;

// Sends a message as another process would, while this one's events run;
// whether the running instance took it.
bool OtherProcessSends(const QString& key, const QString& folder, const char* message,
                       int timeoutMs = 30000) {
  // std::async runs the send on its own thread because SendMessage blocks until it is answered or
  // times out, and the receiving instance lives in this process on this thread.
  std::future<bool> sent = std::async(
      std::launch::async, [=] { return TSingleInstance::SendMessage(key, folder, message, timeoutMs); });
  // Polling every millisecond while pumping events lets the receiver's handlers run here; a plain
  // get() would block the very loop the answer needs, and the send would only end at its timeout.
  while (sent.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    QCoreApplication::processEvents();
  return sent.get();
}

// The settings section under which the main window keeps its values, as a QString for the settings
// store calls.
QString Sec() { return QString::fromLatin1(MainSettingsSection); }

TEST_F(MainWindowTest, WindowsAreCreatedInOrderAndOnlyTheMainWindowIsShown) {
  Start();
  // The creation order is compared as one whole list, so adding, removing or moving a window
  // changes this expectation.
  EXPECT_EQ(Program->CreationOrder(), (QStringList{"fmMain", "fmMsgBox", "fmRead", "fmFindFiles", "fmButtons",
                                                   "fmAbout", "fmReprocessingModal", "fmMultiChromReport"}));
  EXPECT_EQ(Main().windowTitle(), "Tallyra");
  EXPECT_FALSE(Program->fmButtons().isVisible());
  EXPECT_EQ(Main().Datafiles().Count(), 0);
  // The message and progress windows belong to the main window, which centres them.
  for (QWidget* w :
       std::initializer_list<QWidget*>{&Program->fmMsgBox(), &Program->fmRead(), &Program->fmFindFiles()}) {
    // The object name in the failure message tells which of the three windows failed.
    EXPECT_EQ(w->parentWidget(), &Main()) << w->objectName().toStdString();
    EXPECT_FALSE(w->isVisible());
  }
  EXPECT_EQ(Program->fmFindFiles().windowTitle(), "Tallyra Find Files");
  EXPECT_EQ(Program->fmRead().windowTitle(), "Tallyra Read");
  EXPECT_EQ(Program->fmMsgBox().windowTitle(), "Tallyra Text");
  // The results grid fills its panel; the status bar is the window's.
  EXPECT_EQ(Main().DatafilesGrid->parentWidget(), Main().pnGrid);
  EXPECT_EQ(Main().DatafilesGrid->StorageName(), "TDatafilesGrid");
  // The grid shows the window's own popup menu and writes to the window's own status bar, so both
  // must be the very same objects.
  EXPECT_EQ(Main().DatafilesGrid->PopupMenu(), Main().pmGrid);
  EXPECT_EQ(Main().statusBar(), Main().StatusBar);
  EXPECT_EQ(Main().DatafilesGrid->StatusBar(), Main().StatusBar);
}

TEST_F(MainWindowTest, LayoutCaptionsHintsAndToggles) {
  Start();
  Main().show();
  // Sizes and positions settle only once the window is shown, so the wait comes before any
  // geometry check.
  ASSERT_TRUE(test::WaitUntil([&] { return Main().isVisible(); }));
  TfmMain& m = Main();
  // Default and minimum sizes with no saved settings; a fixture that wrote Width or Height would
  // change the first.
  EXPECT_EQ(m.size(), QSize(1275, 610));
  EXPECT_EQ(m.minimumSize(), QSize(812, 250));
  EXPECT_EQ(m.pnFolders->width(), 166);
  EXPECT_EQ(m.pnControl->height(), 24);

  const struct {
    QWidget* Button;
    const char* Caption;
    const char* Hint;
    bool Toggle;
    bool Down;
    bool Visible;
  } buttons[] = {
      {m.sbFindFilesAdd, "Add", "Add new found files to the current list", true, false, true},
      {m.sbFindFilesRecurse, "Sub Folders", "Find files in all sub-folders", true, false, true},
      {m.sbRead, "Read", "F5 Read or refresh data in the list", false, false, true},
      {m.sbAutoRead, "Auto Read", "Automatically read data for new found files", true, true, true},
      {m.sbXls, "XLS", "Read compounds from report.xls files (slow)", true, true, true},
      {m.sbFindText, "Find Text", "F3", false, false, true},
      {m.sbExportExcel, "Excel", "Write data in to several sheets in an Excel workbook", false, false, true},
      {m.sbReprocessSelection, "Quantitate Selected Files", "", false, false, true},
      {m.sbCustom, "Custom",
       "Click to choose the command this button runs; right-click it later to choose another", false, false,
       true},
      {m.sbCorrelate, "Correlate", "Correlate Peaks in all data files", false, false, false},
      {m.sbAutoCorrelate, "Auto Correlate", "", true, true, false},
  };
  // Each table row checks one tool button; a failed cast stops the test, and SCOPED_TRACE names
  // the caption in any failure.
  for (const auto& b : buttons) {
    auto* tb = qobject_cast<QToolButton*>(b.Button);
    ASSERT_NE(tb, nullptr);
    SCOPED_TRACE(b.Caption);
    EXPECT_EQ(tb->text(), b.Caption);
    EXPECT_EQ(tb->toolTip(), b.Hint);
    EXPECT_EQ(tb->isCheckable(), b.Toggle);
    // Auto Read, XLS and Auto Correlate start down by default; the rest start up.
    EXPECT_EQ(tb->isChecked(), b.Down);
    // Correlate and Auto Correlate are built but hidden, so isVisible is false for them even with
    // the window shown.
    EXPECT_EQ(tb->isVisible(), b.Visible);
  }
  EXPECT_EQ(m.btFindFiles->text(), "Find Files");
  EXPECT_EQ(m.btFindFiles->toolTip(), "Find Data Files in selected folder");
  EXPECT_EQ(m.cbMethodFilter->currentText(), "[All methods]");
  // No value selection is current at start, and the six items are listed in this order.
  EXPECT_EQ(m.lbValueSelection->currentIndex(), -1);
  QStringList values;
  for (int i = 0; i < m.lbValueSelection->count(); ++i)
    values << m.lbValueSelection->itemText(i);
  EXPECT_EQ(values, (QStringList{"Amount", "Area", "RT", "Width", "R2", "UVMatch"}));

  // Left panel top to bottom; control bar left to right, the About label at the right end.
  auto y = [&](QWidget* w) { return w->mapTo(&m, QPoint(0, 0)).y(); };
  auto x = [&](QWidget* w) { return w->mapTo(&m, QPoint(0, 0)).x(); };
  EXPECT_LT(y(m.Drive), y(m.Tree));
  EXPECT_LT(y(m.Tree), y(m.cbMethodFilter));
  EXPECT_LT(y(m.cbMethodFilter), y(m.btFindFiles));
  // LE, not LT: the Add button may sit on the same line as Find Files.
  EXPECT_LE(y(m.btFindFiles), y(m.sbFindFilesAdd));
  EXPECT_LT(x(m.pnFolders), x(m.pnGrid));
  EXPECT_LT(y(m.pnGrid), y(m.pnControl));
  const QList<QWidget*> bar{m.sbRead,     m.sbAutoRead, m.sbXls,         m.lbValueSelection,
                            m.edFindText, m.sbFindText, m.sbExportExcel, m.sbReprocessSelection,
                            m.sbCustom,   m.lbAbout};
  // Each control-bar widget must lie strictly to the right of the one before it, in the order of
  // the bar list.
  for (qsizetype i = 1; i < bar.size(); ++i)
    EXPECT_LT(x(bar[i - 1]), x(bar[i])) << bar[i]->objectName().toStdString();
  // The About label ends within 8 pixels of the control bar's right edge, so it is pushed to the
  // far end.
  EXPECT_GE(x(m.lbAbout) + m.lbAbout->width(), m.pnControl->width() - 8);
  // The label is styled as a link: underlined, blue text and a hand cursor.
  EXPECT_TRUE(m.lbAbout->font().underline());
  EXPECT_EQ(m.lbAbout->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(m.lbAbout->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(m.focusWidget(), m.Tree); // FormShow
}

TEST_F(MainWindowTest, ActionTable) {
  Start();
  using K = QKeySequence;
  const struct {
    const char* Name;
    const char* Caption;
    QList<K> Keys;
    const char* Hint;
  } table[] = {
      {"ActionFindFiles", "Find Files", {}, "Find Data Files in selected folder"},
      {"ActionRead", "Read", {}, "F5"},
      {"ActionFindText", "Find Text", {K(Qt::Key_F3), K(Qt::CTRL | Qt::Key_F)}, "F3"},
      {"ActionExportExcel", "Excel", {}, ""},
      {"ActionQuanitateSeletedFiles", "Quantitate Selected Files", {}, ""},
      {"ActionQuantitateAll", "Quantitate All", {}, ""},
      {"ActionCopy", "Copy", {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)}, ""},
      {"ActionSelectAll", "Select All", {K(Qt::CTRL | Qt::Key_A)}, ""},
      {"ActionOpenDataFile", "Open DataFile", {}, "Open selected Data File"},
      {"ActionOverlayDataFile", "Overlay DataFile", {}, "Overlay with current loaded Data File"},
      {"ActionZoomPeak", "Zoom Peak", {}, ""},
      {"ActionSetBlank", "Set Blank", {}, ""},
      {"ActionClearBlank", "Clear Blank", {}, ""},
      {"ActionApprove", "Approve", {}, ""},
      {"ActionReject", "Reject", {}, ""},
      {"ActionDeleteResults", "Delete Selected Results", {}, ""},
      {"ActionRemoveFromList",
       "Remove From List",
       {K(Qt::Key_Delete)},
       "Remove Selected Data Files from list"},
      {"ActionExplore", "Explore", {}, "Windows Explorer"},
      {"ActionView", "View", {}, ""},
      {"ActionOpenReportXls",
       "Open datafile\\report.xls",
       {},
       "Open Report.xls file if present in the selected Data File"},
      {"ActionOpenDaXls",
       "Open datafile\\da.xls",
       {},
       "Open DA.xls file if present in the selected Data File"},
      {"ActionUp", "", {K(Qt::Key_Up)}, "Previous Data File"},
      {"ActionDown", "", {K(Qt::Key_Down)}, "Next Data File"},
      {"ActionLeft", "", {K(Qt::Key_Left)}, "Previous Peak"},
      {"ActionRight", "", {K(Qt::Key_Right)}, "Next Peak"},
      {"ActionSave", "", {K(Qt::CTRL | Qt::Key_S)}, "Save Manual Integration and XLS"},
      {"ActionMultiChromReport", "Multi Chrom Report", {}, ""},
      {"ActionBrisanoExport", "Brisano Export", {}, ""},
      {"ActionFendrakeExport", "Fendrake Export", {}, ""},
      {"ActionUlvrikeLIMSExport", "Ulvrike LIMS Export", {}, ""},
      {"ActionAreaToCSV", "Area Export to CSV", {}, ""},
      {"ActionCorrelate", "Correlate", {}, "Correlate Peaks in all data files"},
  };
  // ActionList holds the actions in this table's order; the size check comes first so the index
  // loop below cannot run past its end.
  ASSERT_EQ(Main().ActionList.size(), qsizetype(std::size(table)));
  for (size_t i = 0; i < std::size(table); ++i) {
    const QAction* a = Main().ActionList[qsizetype(i)];
    SCOPED_TRACE(table[i].Name);
    EXPECT_EQ(a->objectName(), table[i].Name);
    EXPECT_EQ(a->text(), table[i].Caption);
    EXPECT_EQ(a->shortcuts(), table[i].Keys);
    // An empty hint means the tooltip falls back to the caption, which is what QAction::toolTip
    // returns when none is set.
    EXPECT_EQ(a->toolTip(), QString(table[i].Hint).isEmpty() ? a->text() : QString(table[i].Hint));
    // A window-wide context plus membership in the window's own actions lets keys such as F3 and
    // Delete work whichever child has the focus.
    EXPECT_EQ(a->shortcutContext(), Qt::WindowShortcut);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(Main().actions().contains(const_cast<QAction*>(a))); // shortcuts act in the window
  }
  // The one command of this table that already answers.
  Main().ActionCorrelate->trigger();
  // The fake dialogs record each message instead of showing it, so the test reads its text and
  // type.
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_EQ(P.Dialogs.Messages[0].Text, "Not implemented yet");
  EXPECT_EQ(P.Dialogs.Messages[0].Type, TMsgDlgType::mtInformation);
}

TEST_F(MainWindowTest, PopupMenuAndItsDefaultItem) {
  Start();
  QStringList items;
  // Separators are written as "-" so the whole menu layout compares as one list.
  for (const QAction* a : Main().pmGrid->actions())
    items << (a->isSeparator() ? QString("-") : a->text());
  EXPECT_EQ(items, (QStringList{"Copy",
                                "Select All",
                                "-",
                                "Open DataFile",
                                "Overlay DataFile",
                                "Zoom Peak",
                                "-",
                                "Set Blank",
                                "Clear Blank",
                                "-",
                                "Approve",
                                "Reject",
                                "-",
                                "Delete Selected Results",
                                "Quantitate Selected Files",
                                "Quantitate All",
                                "-",
                                "Remove From List",
                                "-",
                                "Explore",
                                "View",
                                "Open datafile\\report.xls",
                                "Open datafile\\da.xls"}));
  // Each case opens the popup over a grid column, with Ctrl up or down, and checks which item is
  // marked as the menu's default.
  const struct {
    int Column;
    bool Ctrl;
    const char* Default; // nullptr: none
  } cases[] = {{1, false, "Explore"},
               {2, false, "Open DataFile"},
               {3, true, "Overlay DataFile"},
               {4, false, "Open DataFile"},
               {5, false, "View"},
               {10, false, "Open datafile\\report.xls"},
               {11, false, "Open datafile\\da.xls"},
               {15, false, "Zoom Peak"},
               {6, false, nullptr},
               {0, true, nullptr}};
  // CtrlDown is set for every case, so no case inherits the previous one's key state; column 3 is
  // the one whose default depends on Ctrl.
  for (const auto& c : cases) {
    P.Keyboard.CtrlDown = c.Ctrl;
    // pmGridPopup takes the column directly, so no mouse event or cell geometry is needed.
    Main().pmGridPopup(c.Column);
    const QAction* d = Main().pmGrid->defaultAction();
    if (c.Default) {
      ASSERT_NE(d, nullptr) << c.Column;
      EXPECT_EQ(d->text(), c.Default) << c.Column;
    } else {
      EXPECT_EQ(d, nullptr) << c.Column;
    }
  }
}

TEST_F(MainWindowTest, StartUpTickShowsTheButtonBarAndWatchesTheTriggerFolder) {
  Start();
  Main().show();
  // The fake clock fires due timers on Advance; the start-up timer is due at 100 ms, so 99 ms
  // leaves the bar hidden and watching off.
  P.Clock.Advance(99);
  EXPECT_FALSE(Program->fmButtons().isVisible());
  EXPECT_FALSE(Notifier().Active());
  P.Clock.Advance(1);
  EXPECT_TRUE(Program->fmButtons().isVisible());
  EXPECT_TRUE(Notifier().Active());
  EXPECT_EQ(ExcludeTrailingPathDelimiter(Notifier().Folder()), Trigger); // the link's trigger folder
  EXPECT_FALSE(Main().TimerStartup->Enabled());                          // once only
  EXPECT_TRUE(Main().Datafiles().Count() == 0); // nothing searched or read at start-up
}

// Notifications come at 0, 100 and 200 ms. The first arms a 500 ms timer and the later ones do not
// restart it, so 100+100+299 = 499 ms gives no refresh and one more millisecond gives exactly one.
TEST_F(MainWindowTest, ThreeNotificationsGiveOneRefreshHalfASecondAfterTheFirst) {
  // A data file in the list that ChemStation reports as finished.
  QDir().mkpath(FDir.filePath("data/X1.D"));
  // REFRESH.INI lists one existing folder under a lower-case name and one folder that does not
  // exist.
  test::WriteFile(Trigger + "/REFRESH.INI", ("[Files]\r\n1=" + FDir.filePath("data/x1.d") +
                                             "\r\n2=" + FDir.filePath("data/gone.D") + "\r\n")
                                                .toUtf8());
  Start();
  // The folder is searched directly rather than through the button, so nothing is read before the
  // refresh.
  Main().Datafiles().FindFiles(FDir.filePath("data"), false, false);
  P.Clock.Advance(100); // start-up tick: watching
  ASSERT_TRUE(Notifier().Active());

  Notifier().Notify();
  P.Clock.Advance(100);
  Notifier().Notify();
  P.Clock.Advance(100);
  Notifier().Notify();
  P.Clock.Advance(299);
  EXPECT_EQ(Refreshes(), 0);
  P.Clock.Advance(1); // 500 ms after the first
  EXPECT_EQ(Refreshes(), 1);
  // Five more seconds without notifications: the timer does not repeat.
  P.Clock.Advance(5000);
  EXPECT_EQ(Refreshes(), 1);

  // Only two log lines are written; the second names the found folder with its on-disk case, and
  // gone.D adds no line.
  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 2);
  // Listed in another case: found, logged and read as the folder it is.
  EXPECT_TRUE(lines[1].endsWith("\tDataFile " + FDir.filePath("data/X1.D"))) << lines[1].toStdString();
  EXPECT_TRUE(Main().Datafiles().GetFile(0)->ReadDone); // found without regard to case and read again
  // The trigger file is deleted once read, so a later notification does not process it twice.
  EXPECT_FALSE(QFile::exists(Trigger + "/REFRESH.INI"));
}

TEST_F(MainWindowTest, XlsUpAtStartUpDoesNotWatchUntilPressed) {
  // sbXls.Down saved as false means the XLS button starts up, and the trigger folder is not
  // watched.
  P.Settings.WriteBool(Sec(), "sbXls.Down", false);
  Start();
  Main().show();
  P.Clock.Advance(100);
  EXPECT_FALSE(Notifier().Active());
  // A notification while not watching is ignored: there is no refresh even a second later.
  Notifier().Notify();
  P.Clock.Advance(1000);
  EXPECT_EQ(Refreshes(), 0);

  Main().sbXls->click(); // down
  EXPECT_TRUE(Main().sbXls->isChecked());
  EXPECT_TRUE(Notifier().Active());
  Notifier().Notify();
  // Once watching, one notification gives one refresh 500 ms later.
  P.Clock.Advance(500);
  EXPECT_EQ(Refreshes(), 1);

  Main().sbXls->click(); // up again: watching stops
  EXPECT_FALSE(Notifier().Active());

  // A trigger folder that does not exist: pressing changes nothing, pressing again checks again.
  ASSERT_TRUE(QDir(Trigger).removeRecursively());
  // With the trigger folder gone, pressing down does not start watching; the next click raises the
  // button again, and after the folder is made a third click watches it.
  Main().sbXls->click();
  EXPECT_FALSE(Notifier().Active());
  Main().sbXls->click();
  QDir().mkpath(Trigger);
  Main().sbXls->click();
  EXPECT_TRUE(Notifier().Active());
  EXPECT_EQ(ExcludeTrailingPathDelimiter(Notifier().Folder()), Trigger);
}

TEST_F(MainWindowTest, SettingsSurviveARestart) {
  // A file-backed XML store is used so the values go through a real save and reload, not just
  // memory.
  const QString fn = FDir.filePath("config/Morvane/Tallyra/Settings.xml");
  const QString folder = FDir.filePath("data/run1");
  QDir().mkpath(folder + "/sub");
  {
    TXmlSettingsStore store(fn);
    P.Platform().Settings = &store;
    Start();
    TfmMain& m = Main();
    m.show();
    m.resize(1200, 400);
    m.move(30, 40);
    m.Tree->SetDirectory(folder);
    // Events run so the tree's change of directory settles before the splitter is set.
    test::RunEventsFor(50);
    m.Splitter->setSizes({250, 950});
    m.lbValueSelection->setCurrentIndex(2);
    m.sbFindFilesAdd->setChecked(true);
    m.sbFindFilesRecurse->setChecked(true);
    m.sbXls->setChecked(false);
    m.sbAutoRead->setChecked(false);
    m.sbAutoCorrelate->setChecked(false);
    m.edFindText->setText("caffeine");
    m.SaveDialog.FileName = "/out/a.xls";
    m.SaveDialog.InitialDir = "/out";
    m.SaveDialogExport.FileName = "/exp/b.txt";
    m.SaveDialogExport.InitialDir = "/exp";
    m.SetCustomAction(m.ActionFendrakeExport);
    // The grid's layout: "Name" dragged to the front, "File" widened.
    m.DatafilesGrid->Columns().MoveColumn(dcName, 1);
    m.DatafilesGrid->SetColWidths(m.DatafilesGrid->Columns().IndexOfID(dcFile), 140);
    test::RunEventsFor(50);
    Program.reset(); // settings saved when the window goes
  }
  // A second store on the same file reads what the first one wrote.
  TXmlSettingsStore store(fn);
  P.Platform().Settings = &store;
  Start();
  TfmMain& m = Main();
  // The folder opened by SetDirectory comes back as both the tree's directory and its selected
  // item.
  EXPECT_EQ(m.Tree->Directory(), folder);
  EXPECT_EQ(m.Tree->GetItemPath(m.Tree->ItemIndex()), folder);
  EXPECT_EQ(m.lbValueSelection->currentIndex(), 2);
  EXPECT_TRUE(m.sbFindFilesAdd->isChecked());
  EXPECT_TRUE(m.sbFindFilesRecurse->isChecked());
  EXPECT_FALSE(m.sbXls->isChecked());
  EXPECT_FALSE(m.sbAutoRead->isChecked());
  EXPECT_FALSE(m.sbAutoCorrelate->isChecked());
  EXPECT_EQ(m.edFindText->text(), "caffeine");
  EXPECT_EQ(m.SaveDialog.FileName, "/out/a.xls");
  EXPECT_EQ(m.SaveDialog.InitialDir, "/out");
  EXPECT_EQ(m.SaveDialogExport.FileName, "/exp/b.txt");
  EXPECT_EQ(m.SaveDialogExport.InitialDir, "/exp");
  EXPECT_EQ(m.CustomAction(), m.ActionFendrakeExport);
  EXPECT_EQ(m.sbCustom->text(), "Fendrake Export");
  EXPECT_EQ(m.size(), QSize(1200, 400));
  const TDatafilesGrid& grid = *m.DatafilesGrid;
  EXPECT_EQ(grid.Columns().IndexOfID(dcName), 1);
  EXPECT_EQ(grid.Columns().IndexOfID(dcPath), 2);
  EXPECT_EQ(grid.ColWidths(grid.Columns().IndexOfID(dcFile)), 140);
  // Columns that were not widened come back at their scaled defaults of 120 and 200.
  EXPECT_EQ(grid.ColWidths(grid.Columns().IndexOfID(dcName)), grid.ScaledWidth(120));
  EXPECT_EQ(grid.ColWidths(grid.Columns().IndexOfID(dcPath)), grid.ScaledWidth(200));
  // pnFolders.Width comes from the splitter's first size, 250, and Expanded is True because the
  // folder itself was opened.
  EXPECT_EQ(store.ReadInteger(Sec(), "pnFolders.Width"), 250);
  EXPECT_EQ(store.ReadString(Sec(), "Expanded"), "True");
  m.show();
  test::RunEventsFor(50);
  // The panel takes the saved width only once it is shown and laid out.
  EXPECT_EQ(m.pnFolders->width(), 250);
  Program.reset(); // before the store it saves into
}

TEST_F(MainWindowTest, ExpandedFalseSelectsTheFolderInsideItsOpenParent) {
  const QString folder = FDir.filePath("data/run1");
  QDir().mkpath(folder + "/sub");
  QDir().mkpath(FDir.filePath("data/run0"));
  // With Expanded False, the tree opens the saved folder's parent, data, and selects run1 inside
  // it instead of opening run1.
  P.Settings.WriteString(Sec(), "Path", folder);
  P.Settings.WriteString(Sec(), "Expanded", "False");
  Start();
  EXPECT_EQ(Main().Tree->Directory(), FDir.filePath("data"));
  EXPECT_EQ(Main().Tree->GetItemPath(Main().Tree->ItemIndex()), folder);
  Program.reset();
  EXPECT_EQ(P.Settings.ReadString(Sec(), "Path"), folder);
  EXPECT_EQ(P.Settings.ReadString(Sec(), "Expanded"), "False"); // selected, not opened: the same again
}

TEST_F(MainWindowTest, AMissingSavedFolderOpensTheSystemDrive) {
  // The environment variable sets where the system drive resolves to in this test, so the fallback
  // folder can be checked.
  P.Environment.Set("TALLYRA_DRIVE_C", FDir.path());
  P.Settings.WriteString(Sec(), "Path", FDir.filePath("gone/away"));
  Start();
  EXPECT_EQ(Main().Tree->Directory(), FDir.path());
}

TEST_F(MainWindowTest, APlacementOffTheScreenIsMovedBack) {
  // Left and Top are placed 5000 px past the screen's bottom-right corner.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  P.Settings.WriteInteger(Sec(), "Left", screen.right() + 5000);
  P.Settings.WriteInteger(Sec(), "Top", screen.bottom() + 5000);
  P.Settings.WriteInteger(Sec(), "Width", 900);
  P.Settings.WriteInteger(Sec(), "Height", 300);
  Start();
  const QSize frame = Main().frameGeometry().size();
  // The window is moved so its frame ends at the screen's right and bottom edges, but never past
  // the left or top edge; a frame wider than the screen keeps x at screen.x().
  EXPECT_EQ(Main().x(), std::max(screen.x(), screen.x() + screen.width() - frame.width()));
  EXPECT_EQ(Main().y(), std::max(screen.y(), screen.y() + screen.height() - frame.height()));
  Program.reset();

  // Far above and to the left of the screen, the window lands on the screen's top-left corner.
  P.Settings.WriteInteger(Sec(), "Left", -4000);
  P.Settings.WriteInteger(Sec(), "Top", -4000);
  Start();
  EXPECT_EQ(Main().pos(), screen.topLeft());
}

// The close button and the "close" message: the same steps, the same outcome.
TEST_F(MainWindowTest, TheCloseMessageClosesAsTheCloseButtonDoes) {
  // What either way of closing leaves behind; the defaulted == compares every field, so one check
  // at the end covers them all.
  struct TOutcome {
    QList<QStringList> Macros; // as ChemStation takes them
    bool BarVisible;
    bool BarClosedByMain;
    int Closed;
    QString SavedPath;
    bool operator==(const TOutcome&) const = default;
  };
  auto run = [&](bool byMessage) {
    TTestPlatform platform;
    // Each run gets its own empty in-memory store, so the Path saved by the first run cannot be
    // what the second run reads back.
    std::swap(P.Platform().Settings, platform.Platform().Settings); // a fresh store per run
    TMemorySettingsStore store;
    P.Platform().Settings = &store;
    Closed = 0;
    Start();
    Main().show();
    // 100 ms on the fake clock is the start-up tick that shows the button bar, which closing must
    // then hide.
    P.Clock.Advance(100); // the button bar is up
    EXPECT_TRUE(Program->fmButtons().isVisible());
    if (byMessage) {
      // An instance held by this thread receives the close message sent from the worker thread in
      // OtherProcessSends and passes it to WMCloseRequest.
      TSingleInstance instance("CloseTest", FDir.path());
      QObject::connect(&instance, &TSingleInstance::OnCloseRequest, &Main(), &TfmMain::WMCloseRequest);
      EXPECT_TRUE(instance.Acquire());
      EXPECT_TRUE(OtherProcessSends("CloseTest", FDir.path(), CloseMessage));
      // Closing by message happens asynchronously, so the test waits on the fixture's close
      // counter.
      EXPECT_TRUE(test::WaitUntil([&] { return Closed > 0; }));
    } else {
      EXPECT_TRUE(Main().close());
    }
    TOutcome out{
        TakeMacros(), Program->fmButtons().isVisible(), Program->fmButtons().CloseByMain, Closed, {}};
    EXPECT_FALSE(Main().isVisible());
    Program.reset();
    out.SavedPath = store.ReadString(Sec(), "Path");
    // The fixture's own store is put back before returning, because the fixture goes on using it.
    P.Platform().Settings = &P.Settings;
    return out;
  };
  const TOutcome button = run(false);
  const TOutcome message = run(true);
  // Closing writes exactly one macro, SR_NavOn, closes the bar through the main window, and saves
  // a Path.
  EXPECT_EQ(button.Macros, (QList<QStringList>{{"SR_NavOn"}}));
  EXPECT_FALSE(button.BarVisible);
  EXPECT_TRUE(button.BarClosedByMain);
  EXPECT_EQ(button.Closed, 1);
  EXPECT_FALSE(button.SavedPath.isEmpty());
  // The message run must match the button run in every field.
  EXPECT_TRUE(message == button);
}

TEST_F(MainWindowTest, TheButtonBarClosesOnlyThroughTheMainWindow) {
  Start();
  Program->fmButtons().show();
  // close() returns false because the button bar refuses a close that does not come from the main
  // window.
  EXPECT_FALSE(Program->fmButtons().close());
  EXPECT_TRUE(Program->fmButtons().isVisible());
}

TEST_F(MainWindowTest, ASecondStartBringsTheWindowToTheFront) {
  Start();
  // The first instance passes activation requests on to BringToFront.
  TSingleInstance first("FrontTest", FDir.path());
  QObject::connect(&first, &TSingleInstance::OnActivate, &Main(), &TfmMain::BringToFront);
  ASSERT_TRUE(first.Acquire());
  Main().showMinimized();
  Main().edFindText->setText("state");
  // The second start runs on another thread. The expression is true if it got the instance or did
  // not hand over, so false means it failed to acquire and handed over to the first.
  std::future<bool> second = std::async(std::launch::async, [&] {
    TSingleInstance instance("FrontTest", FDir.path());
    return instance.Acquire() || !instance.HandedOver();
  });
  // WaitUntil runs events, which lets the first instance answer and raise the minimised window.
  EXPECT_TRUE(test::WaitUntil([&] { return !Main().isMinimized() && Main().isVisible(); }));
  EXPECT_FALSE(second.get()) << "the second start hands over and steps back";
  // The text typed earlier survives, so bringing the window to the front keeps the existing window
  // and its state.
  EXPECT_EQ(Main().edFindText->text(), "state");
}

TEST_F(MainWindowTest, TwoLogLinesInOneSecondCarryTheSameNumber) {
  Start();
  test::WriteFile(Temp + "/TY.LOG", "1\tearlier"); // no line break at its end
  const QDate day(2024, 3, 1);
  const qint64 expected = QDateTime(day, QTime(12, 0, 0), Qt::UTC).toSecsSinceEpoch(); // local clock, as UTC
  QDateTime now(day, QTime(12, 0, 0, 100), Qt::LocalTime);
  // Now is replaced by a lambda over a local value, so each Log call stamps the time set just
  // before it.
  Main().Now = [&] { return now; };
  Main().Log("first");
  now = QDateTime(day, QTime(12, 0, 0, 999), Qt::LocalTime);
  Main().Log("second");
  now = QDateTime(day, QTime(12, 0, 1, 0), Qt::LocalTime);
  Main().Log("third");
  // 12:00:00.100 and 12:00:00.999 fall in the same second and get the same number, while
  // 12:00:01.000 gets one more; the old line without a final line break still stays on its own
  // line.
  EXPECT_EQ(LogLines(),
            (QStringList{"1\tearlier", QString::number(expected) + "\tfirst",
                         QString::number(expected) + "\tsecond", QString::number(expected + 1) + "\tthird"}));

  // An unwritable log loses the line quietly.
  ASSERT_TRUE(QDir(Temp).removeRecursively());
  Main().Log("lost");
  // Neither the log nor its folder is recreated, and no message is shown.
  EXPECT_FALSE(QFile::exists(Temp + "/TY.LOG"));
  EXPECT_TRUE(P.Dialogs.Messages.empty());
}

TEST_F(MainWindowTest, TheFolderListRereadsOnF5AndFindFilesSearchesTheSelectedFolder) {
  QDir().mkpath(FDir.filePath("data/A.D"));
  QDir().mkpath(FDir.filePath("data/sub/B.D"));
  P.Settings.WriteString(Sec(), "Path", FDir.filePath("data"));
  Start();
  Main().show();
  TDirectoryListBox& tree = *Main().Tree;
  // The tree does not track the disk: a folder made after start-up appears only once F5 rereads
  // it.
  const int before = tree.count();
  QDir().mkpath(FDir.filePath("data/C.D"));
  EXPECT_EQ(tree.count(), before);
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QApplication::sendEvent(&tree, &f5);
  EXPECT_EQ(tree.count(), before + 1);

  // Find Files runs in its progress window, then fills the grid and the status bar.
  Main().sbFindFilesRecurse->setChecked(true);
  // The click runs the search modally in the progress window and returns only after the grid and
  // status bar are filled.
  Main().btFindFiles->click();
  ASSERT_EQ(Main().Datafiles().Count(), 3);
  EXPECT_EQ(Main().Datafiles().FindPath(), FDir.filePath("data"));
  EXPECT_TRUE(Main().Datafiles().Recurse());
  EXPECT_FALSE(Main().Datafiles().AddToList());
  const TfmFindFiles& find = Program->fmFindFiles();
  EXPECT_FALSE(find.isVisible());
  EXPECT_EQ(find.result(), QDialog::Accepted);
  EXPECT_EQ(find.lbSearched->text(), "Searched 1"); // "sub"
  EXPECT_EQ(find.lbFound->text(), "Found 3");
  const TMyStatusBar& bar = *Main().StatusBar;
  // Panel 0 holds the elapsed time, so only its prefix is checked.
  EXPECT_TRUE(bar.PanelText(0).startsWith("Time ")) << bar.PanelText(0).toStdString();
  EXPECT_EQ(bar.PanelText(1), "Files 3");
  EXPECT_EQ(bar.PanelText(2), "Signals 0");
  EXPECT_EQ(bar.PanelText(3), "Compounds 0");
  EXPECT_EQ(bar.PanelText(4), "Peaks 0");
  const TDatafilesGrid& grid = *Main().DatafilesGrid;
  EXPECT_EQ(Main().focusWidget(), &grid);
  // Four rows: one header row plus one row per data file.
  ASSERT_EQ(grid.RowCount(), 4);
  const int32_t file = grid.Columns().IndexOfID(dcFile);
  const int32_t path = grid.Columns().IndexOfID(dcPath);
  // No acquisition times yet: sorted by name.
  EXPECT_EQ(grid.GetCellText(file, 0), "File");
  EXPECT_EQ(grid.GetCellText(file, 1), "A.D");
  EXPECT_EQ(grid.GetCellText(file, 2), "B.D");
  EXPECT_EQ(grid.GetCellText(path, 2), FDir.filePath("data/sub"));
  EXPECT_EQ(grid.GetCellText(file, 3), "C.D");
  // A data file's default multiplier shows as 1.000.
  EXPECT_EQ(grid.GetCellText(grid.Columns().IndexOfID(dcMult), 3), "1.000");
}

TEST_F(MainWindowTest, CancelDuringFindFilesKeepsWhatWasFound) {
  for (int i = 1; i <= 5; ++i)
    QDir().mkpath(FDir.filePath(QString("data/d%1/X%1.D").arg(i)));
  P.Settings.WriteString(Sec(), "Path", FDir.filePath("data"));
  P.Settings.WriteBool(Sec(), "sbFindFilesRecurse.Down", true);
  Start();
  Main().show();
  Main().btFindFiles->click();
  // A first full search shows that all five folders are found before the cancelled search.
  ASSERT_EQ(Main().Datafiles().Count(), 5);

  // The user presses Cancel as the second data folder is counted; the search
  // sees it at its next check, and the merge runs on what it found.
  TfmFindFiles& find = Program->fmFindFiles();
  bool pressed = false;
  // A zero-interval timer fires at each pass of the event loop, including the loop the progress
  // window runs while it searches.
  QTimer user;
  user.setInterval(0);
  QObject::connect(&user, &QTimer::timeout, [&] {
    // The pressed flag keeps this to one click; the click waits until the window is working and
    // has counted two folders.
    if (!pressed && find.Working() && find.lbFound->text() == "Found 2") {
      pressed = true;
      find.btCancel->click();
    }
  });
  user.start();
  Main().btFindFiles->click();
  user.stop();
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(find.Cancelled);
  EXPECT_EQ(find.result(), QDialog::Accepted); // closed by the end of the work
  // Only the two folders found before the cancel was seen reach the list, and the grid shows a
  // header row plus those two.
  ASSERT_EQ(Main().Datafiles().Count(), 2);
  EXPECT_EQ(Main().Datafiles().GetFile(0)->FileName, "X1.D");
  EXPECT_EQ(Main().Datafiles().GetFile(1)->FileName, "X2.D");
  EXPECT_EQ(Main().StatusBar->PanelText(1), "Files 2");
  EXPECT_EQ(Main().DatafilesGrid->RowCount(), 3);

  // The next search starts uncancelled.
  Main().btFindFiles->click();
  EXPECT_EQ(Main().Datafiles().Count(), 5);
}

TEST_F(MainWindowTest, SelectingGridCellsUpdatesTheStatistics) {
  for (const char* name : {"A.D", "B.D", "C.D"})
    QDir().mkpath(FDir.filePath("data/") + name);
  Start();
  Main().show();
  P.Clock.Advance(100); // start-up tick
  Main().Datafiles().FindFiles(FDir.filePath("data"), false, false);
  Main().Datafiles().GetFile(0)->Multiplier = 10;
  Main().Datafiles().GetFile(1)->Multiplier = 0; // shown empty
  Main().Datafiles().GetFile(2)->Multiplier = 20;
  // RedimensionGrids brings the grid up to date with the list after it was changed outside the
  // window.
  Main().RedimensionGrids();
  TDatafilesGrid& grid = *Main().DatafilesGrid;
  const int32_t mult = grid.Columns().IndexOfID(dcMult);
  const TMyStatusBar& bar = *Main().StatusBar;
  auto stats = [&] { return test::StatsPanels(bar); };
  // The after-select timer is idle until a selection changes.
  EXPECT_FALSE(Main().tmAfterGridOnSelect->Enabled());

  // A burst of selections (a click, then a shift-click 5 ms later) gives one
  // update, 10 ms after the first, over the selection as it then stands.
  test::Click(grid, test::CellCenter(grid, mult, 1));
  P.Clock.Advance(5);
  test::Click(grid, test::CellCenter(grid, mult, 3), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(grid.Selection(), (TGridRect{mult, 1, mult, 3}));
  // 4 ms after the shift-click, and 9 ms after the first click, the panels are still empty.
  P.Clock.Advance(4);
  EXPECT_EQ(stats(), QStringList({"", "", "", "", ""}));
  P.Clock.Advance(1);
  // Three lines are selected and two hold numbers, 10 and 20, since the zero shows empty and is
  // not counted. That gives sum 30, average 15, sample deviation sqrt((25+25)/1) = 7.071, and
  // 7.071/15 = 47.140%.
  EXPECT_EQ(stats(), QStringList({"Lines: 3", "Count: 2", "Sum: 30.00", "Avg: 15.00", "RSD%: 47.140"}));
  // The timer stops after the update, so each burst gives exactly one.
  EXPECT_FALSE(Main().tmAfterGridOnSelect->Enabled());

  // A whole row by its number: the path is no number, the panels clear.
  test::Click(grid, test::CellCenter(grid, 0, 2));
  // Clicking the fixed row-number column selects the whole row, from column 1 to the last column.
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 2, grid.ColCount() - 1, 2}));
  P.Clock.Advance(10);
  EXPECT_EQ(stats(), QStringList({"", "", "", "", ""}));
}

TEST_F(MainWindowTest, TheLinkStateReachesTheStatusBar) {
  // Each case sets the command-line arguments, and the last case also empties the two variables
  // that locate the configuration; panel 5 and the link's own status text must agree.
  const struct {
    const char* Name;
    QStringList Arguments;
    bool Configured;
    const char* Status;
  } cases[] = {
      {"running instance", {"1", "1"}, true, "CS Instrument 1 Online"},
      {"instance without start-up file", {"1", "2"}, true, "CS Disconnected"},
      {"no command line", {}, true, ""},
      {"instrument out of range", {"5", "1"}, true, ""},
      {"no ChemStation configuration", {"1", "1"}, false, "CS Missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    P.Platform().Arguments = c.Arguments;
    if (!c.Configured) {
      P.Environment.Set(CommonAppDataVariable, {});
      P.Environment.Set(WindowsFolderVariable, {});
    }
    Start();
    EXPECT_EQ(Main().StatusBar->PanelText(5), c.Status);
    EXPECT_EQ(Main().ChemStation->StatusText(), c.Status);
    // Program.reset() between cases makes each Start() read its own arguments afresh.
    Program.reset();
  }
}

TEST_F(MainWindowTest, CommandsWriteMacrosThroughTheLink) {
  QDir().mkpath(FDir.filePath("data/A.D"));
  QDir().mkpath(FDir.filePath("data/B.D"));
  Start();
  Main().show();
  Main().Datafiles().FindFiles(FDir.filePath("data"), false, false);
  Main().RedimensionGrids();
  TDatafilesGrid& grid = *Main().DatafilesGrid;
  grid.setFocus();
  // Row 2 is B.D: the two folders are listed in name order below the header.
  grid.FocusCell(grid.Columns().IndexOfID(dcFile), 2, true);

  Main().ActionOverlayDataFile->trigger();
  // Overlay writes one macro holding the quoted full path of the current row's data file.
  EXPECT_EQ(TakeMacros(), (QList<QStringList>{{"SR_OverlayFile \"" + FDir.filePath("data/B.D") + "\""}}));
  Main().ActionSave->trigger();
  EXPECT_EQ(TakeMacros(), (QList<QStringList>{{"SR_Save"}}));
  // The current data file is the active grid's: with the focus elsewhere there is none.
  Main().edFindText->setFocus();
  Main().ActionOverlayDataFile->trigger();
  EXPECT_TRUE(TakeMacros().isEmpty());
  EXPECT_TRUE(P.Dialogs.Messages.empty());
  EXPECT_TRUE(Main().close());
  EXPECT_EQ(TakeMacros(), (QList<QStringList>{{"SR_NavOn"}})); // closing gives the navigation back
  Program.reset();

  // Without a link a command is refused and said so; closing sends nothing and says nothing.
  P.Platform().Arguments.clear();
  Start();
  Main().show();
  Main().ActionSave->trigger();
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  // The refusal is shown as one message; the close that follows adds none.
  EXPECT_TRUE(P.Dialogs.Messages[0].Text.startsWith("Command not sent to ChemStation: "));
  EXPECT_TRUE(Main().close());
  Program.reset();
  EXPECT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_TRUE(TakeMacros().isEmpty());
}

// Data folders A.D and B.D with results workbooks (served from memory) and C.D
// without; the main window's folder list on their folder.
TEST_F(MainWindowReadTest, FindFilesReadsTwiceAndTheGridAndCountsShowTheResults) {
  Main().btFindFiles->click();
  // "Auto Read" is down: the read runs inside the find command.
  Triggered.sort();
  // Triggered is sorted before the comparison, so only which actions ran is checked, not their
  // order.
  EXPECT_EQ(Triggered, (QStringList{"ActionFindFiles", "ActionRead"}));
  ASSERT_EQ(Main().Datafiles().Count(), 3);
  const TfmRead& read = Program->fmRead();
  EXPECT_FALSE(read.isVisible());
  EXPECT_EQ(read.result(), QDialog::Accepted);
  EXPECT_TRUE(read.lbReading->text().startsWith("Reading ")) << read.lbReading->text().toStdString();
  // The folder without workbooks is read again by the second pass; the others
  // have not changed since the first.
  EXPECT_EQ(Reader->ReadOrder.count("C.D"), 2);
  EXPECT_EQ(Reader->ReadOrder.count("A.D"), 1);
  // Three signal names, three compound names (the empty one is none), seven
  // peaks a file, one peak-sum name.
  const TMyStatusBar& bar = *Main().StatusBar;
  EXPECT_TRUE(bar.PanelText(0).startsWith("Time ")) << bar.PanelText(0).toStdString();
  EXPECT_EQ(bar.PanelText(1), "Files 3");
  EXPECT_EQ(bar.PanelText(2), "Signals 3");
  EXPECT_EQ(bar.PanelText(3), "Compounds 3");
  EXPECT_EQ(bar.PanelText(4), "Peaks 14");
  // Fifteen standard columns come first, then one column per compound name and one per peak-sum
  // name; column 15 is the first compound.
  EXPECT_EQ(Grid().ColCount(), 15 + 3 + 1);
  EXPECT_EQ(Grid().Columns().GetColumn(15)->Caption, "Benzene");
  EXPECT_EQ(Main().focusWidget(), &Grid());
  // The method found in the files is offered after the [All methods] entry, so its index is at
  // least 1.
  EXPECT_GE(Main().cbMethodFilter->findText("TERP.M"), 1);

  // The value selection reaches the grid.
  Grid().SetLocale(QLocale::c());
  Main().lbValueSelection->setCurrentIndex(0);
  // Index 0 selects Amount, shown with four decimals; index 2 selects RT, shown with three.
  EXPECT_EQ(Grid().GetCellText(15, RowOf("A.D")), "1.2500");
  Main().lbValueSelection->setCurrentIndex(2);
  EXPECT_EQ(Grid().GetCellText(15, RowOf("B.D")), "1.500");

  // F5 in the grid reads again.
  Triggered.clear();
  test::Key(Grid(), Qt::Key_F5);
  EXPECT_EQ(Triggered, QStringList{"ActionRead"});
  // F5 reads with both passes again, so C.D, which has no workbooks, has been read four times in
  // all.
  EXPECT_EQ(Reader->ReadOrder.count("C.D"), 4);
}

// The close message while the read window works: the read stops before its
// next data file, and the program's event loops end as they do when nothing
// runs; later starts no longer reach the window that has closed.
TEST_F(MainWindowReadTest, TheCloseMessageDuringAReadEndsTheProgramOnceTheReadHasStopped) {
  // Enough data folders that the read goes on after the close has come.
  for (int i = 0; i < 20; ++i)
    QDir().mkpath(FDir.filePath(QStringLiteral("data/E%1.D").arg(i)));
  // With Auto Read up, Find Files only finds, and the read can be started later under the test's
  // control.
  Main().sbAutoRead->setChecked(false);
  Main().btFindFiles->click();
  ASSERT_EQ(Main().Datafiles().Count(), 23);
  TSingleInstance instance("ReadCloseTest", FDir.path());
  ASSERT_TRUE(instance.Acquire());
  // ConnectInstance hooks the instance's messages to the program, so a close message reaches the
  // window.
  Program->ConnectInstance(instance);
  TfmRead& read = Program->fmRead();
  bool sent = false;
  QTimer driver; // at every pass of the event loop, the read's checks too
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (!read.Working() || sent) return;
    // Stopping the driver before sending keeps OtherProcessSends, which runs events itself, from
    // entering this handler again.
    driver.stop();
    sent = OtherProcessSends("ReadCloseTest", FDir.path(), CloseMessage);
  });
  // Only a program that does not end by itself meets this.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  watchdog.start(60000);
  // The read starts from inside exec's own loop, so the close must end that loop for exec to
  // return.
  QTimer::singleShot(0, &Main(), [&] {
    driver.start();
    Main().ActionRead->trigger();
  });
  // exec returns 0 only when the program ends by itself; the watchdog would end it with 1.
  EXPECT_EQ(QCoreApplication::exec(), 0);
  watchdog.stop();
  EXPECT_TRUE(sent);
  EXPECT_EQ(Closed, 1);
  EXPECT_TRUE(read.Cancelled);
  EXPECT_FALSE(read.isVisible());
  EXPECT_FALSE(Main().isVisible());
  // Some files remain unread, so the read stopped early rather than finishing.
  EXPECT_GT(Main().Datafiles().NotRead(), 0);
  // A 2 s timeout, since no answer is expected.
  EXPECT_FALSE(OtherProcessSends("ReadCloseTest", FDir.path(), ActivateMessage, 2000))
      << "no start is handed to a closed window";
}

TEST_F(MainWindowReadTest, FindTextCopyAndSelectAll) {
  Main().btFindFiles->click();
  ASSERT_EQ(Main().Datafiles().Count(), 3);
  TDatafilesGrid& grid = Grid();
  // Column 2 of A.D's row gets the focus, so the search starts there and stays in that column.
  grid.FocusCell(2, RowOf("A.D"), true);

  // Enter in the find edit finds; the edit keeps the focus with its text
  // selected, and the grid highlights what the edit holds.
  Main().edFindText->setText("b.D");
  // The highlight follows the edit's text as soon as it is set, before any search runs.
  EXPECT_EQ(grid.HighlightText(), "b.D");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Main().edFindText, &enter);
  EXPECT_EQ(Triggered.filter("ActionFindText").size(), 1);
  // The match ignores case: b.D finds B.D.
  EXPECT_EQ(grid.Row(), RowOf("B.D"));
  EXPECT_EQ(grid.Col(), 2);
  EXPECT_EQ(Main().focusWidget(), Main().edFindText);
  EXPECT_EQ(Main().edFindText->selectedText(), "b.D");

  const int32_t file = grid.Columns().IndexOfID(dcFile);
  // Rows 1 to 3 of the File column are selected; the copy also includes the header row.
  grid.SetSelection({file, 1, file, 3});
  Main().ActionCopy->trigger();
  QStringList files;
  for (int32_t i = 0; i < 3; ++i)
    files << Main().Datafiles().GetFile(i)->FileName;
  // The header caption comes first, and every row ends with CR LF, the last one included.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "File\r\n" + files.join("\r\n") + "\r\n");

  Main().ActionSelectAll->trigger();
  // Select All spans every non-fixed column and row, anchors at the bottom-right, and moves the
  // current cell to the top-left data cell.
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, grid.ColCount() - 1, 3}));
  EXPECT_EQ(grid.Anchor(), (TGridCoord{grid.ColCount() - 1, 3}));
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 1);
}

TEST_F(MainWindowReadTest, DoubleClicksRunTheActionOfTheColumn) {
  Main().btFindFiles->click();
  TDatafilesGrid& grid = Grid();
  const int32_t row = RowOf("A.D");
  TPeak* zoomed = nullptr;
  TDatafile* zoomedFile = nullptr;
  // The handler records what the window reports as the current peak and data file at the moment
  // Zoom Peak fires.
  QObject::connect(Main().ActionZoomPeak, &QAction::triggered, [&] {
    if (Main().GetCurrentPeak()) zoomed = Main().CurrentPeak;
    zoomedFile = Main().CurrentDatafile;
  });
  Triggered.clear();
  // A double-click on the base-peak RT column triggers nothing.
  test::DoubleClick(grid, Center(grid.Columns().IndexOfID(dcBPRT), row));
  EXPECT_TRUE(Triggered.isEmpty());
  test::DoubleClick(grid, Center(grid.Columns().IndexOfID(dcCompound), row)); // Benzene
  EXPECT_EQ(Triggered, QStringList{"ActionZoomPeak"});
  ASSERT_NE(zoomed, nullptr);
  EXPECT_EQ(zoomed->RT, 1.5);
  // Grid rows are offset by the header row, so grid row r shows list file r-1.
  EXPECT_EQ(zoomed->Datafile, Main().Datafiles().GetFile(row - 1));
  EXPECT_EQ(zoomedFile, zoomed->Datafile);
  Triggered.clear();
  // With Ctrl held, a double-click on the File column overlays instead of opening.
  P.Keyboard.CtrlDown = true;
  test::DoubleClick(grid, Center(grid.Columns().IndexOfID(dcFile), row));
  EXPECT_EQ(Triggered, QStringList{"ActionOverlayDataFile"});
  EXPECT_EQ(TakeMacros(), (QList<QStringList>{{"SR_OverlayFile \"" + FDir.filePath("data/A.D") + "\""}}));
}

TEST_F(MainWindowReadTest, CommandsOnTheRowOfAnEmptyListDoNothing) {
  TDatafilesGrid& grid = Grid();
  // An empty list still shows one empty row under the header.
  ASSERT_EQ(grid.RowCount(), 2);
  grid.setFocus();
  grid.FocusCell(grid.Columns().IndexOfID(dcFile), 1, true);
  P.Keyboard.CtrlDown = true;
  // Ctrl+Return triggers Overlay and a plain double-click triggers Open, but with no data file on
  // the row neither writes a macro or shows a message.
  test::Key(grid, Qt::Key_Return);
  P.Keyboard.CtrlDown = false;
  test::DoubleClick(grid, Center(grid.Columns().IndexOfID(dcFile), 1));
  EXPECT_EQ(Triggered, (QStringList{"ActionOverlayDataFile", "ActionOpenDataFile"}));
  EXPECT_FALSE(Main().GetCurrentDatafile());
  EXPECT_FALSE(Main().GetCurrentPeak());
  EXPECT_TRUE(TakeMacros().isEmpty());
  EXPECT_TRUE(P.Dialogs.Messages.empty());
}

// The "Custom" button's hint names what it runs and how to choose another
// command (a right-click). A right-click only chooses: the command runs at
// the next click, and a list closed without a choice keeps the command.
TEST_F(MainWindowTest, TheCustomButtonSaysHowToChooseAnotherCommand) {
  Start();
  TfmMain& m = Main();
  m.show();
  // Each action that can go on the button shows its caption and a hint naming it.
  for (QAction* a : {m.ActionBrisanoExport, m.ActionFendrakeExport, m.ActionUlvrikeLIMSExport,
                     m.ActionAreaToCSV, m.ActionMultiChromReport}) {
    SCOPED_TRACE(a->objectName().toStdString());
    m.SetCustomAction(a);
    EXPECT_EQ(m.sbCustom->text(), a->text());
    EXPECT_EQ(m.sbCustom->toolTip(), "Runs " + a->text() + "; right-click to choose another command");
  }

  // Right-clicks the button and picks choice from its list (none: Escape).
  const auto rightClick = [&](const QString& choice) {
    QStringList offered;
    // The menu runs its own event loop inside sendEvent, and this zero timer fires in that loop.
    // It records the offered items, marks the chosen one active, and presses Return, or Escape
    // when the choice is empty.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* a : menu->actions()) {
        offered << a->text();
        if (a->text() == choice) menu->setActiveAction(a);
      }
      test::Key(*menu, choice.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
    // A context-menu event at the button's corner, given in local and global coordinates, opens
    // the list of commands.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), m.sbCustom->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(m.sbCustom, &event);
    return offered;
  };
  m.SetCustomAction(m.ActionBrisanoExport);
  EXPECT_EQ(rightClick("Fendrake Export"),
            (QStringList{"Brisano Export", "Fendrake Export", "Ulvrike LIMS Export", "Area Export to CSV",
                         "Multi Chrom Report"}));
  EXPECT_EQ(m.CustomAction(), m.ActionFendrakeExport);
  EXPECT_EQ(m.sbCustom->toolTip(), "Runs Fendrake Export; right-click to choose another command");
  EXPECT_TRUE(P.Dialogs.SaveRequests.empty()) << "choosing ran the export";
  // Escape closes the list without a choice.
  rightClick(QString());
  ASSERT_EQ(m.CustomAction(), m.ActionFendrakeExport); // else the click below would open the list
  EXPECT_EQ(m.sbCustom->text(), "Fendrake Export");
  // A click runs it: its save dialog is shown (and cancelled).
  m.sbCustom->click();
  // The fake dialogs record the save request and cancel it, so the export goes no further.
  EXPECT_EQ(P.Dialogs.SaveRequests.size(), 1u);
}

TEST_F(MainWindowTest, TheAboutBox) {
  Start();
  QApplication::setApplicationName("Tallyra");
  Main().show();
  bool topDuring = true;
  QTimer::singleShot(0, [&] {
    // Sampled while the about box is showing, inside its modal loop.
    topDuring = Program->fmButtons().EnableTop();
    EXPECT_TRUE(Program->fmAbout().isVisible());
    EXPECT_EQ(Program->fmAbout().windowTitle(), "About");
    EXPECT_EQ(Program->fmAbout().ProductName->text(), "Tallyra");
    EXPECT_EQ(Program->fmAbout().Version->text(), "Version A.04.01");
    Program->fmAbout().OKButton->click();
  });
  // A mouse release on the label opens the about box, and sendEvent returns only after OK has
  // closed it.
  QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Main().lbAbout, &click);
  EXPECT_FALSE(topDuring);
  // Stay-on-top is back once the box has closed.
  EXPECT_TRUE(Program->fmButtons().EnableTop());
  EXPECT_FALSE(Program->fmAbout().isVisible());
}

} // namespace
} // namespace tallyra::app

namespace tallyra::app {
namespace {

TEST_F(MainWindowCommandTest, SteppingWrapsAndShowsTheNewCellInChemStation) {
  TDatafilesGrid& g = Grid();
  const int32_t fileCol = g.Columns().IndexOfID(dcFile);
  const int32_t benzene = g.Columns().IndexOfID(dcCompound); // the first compound column
  // The first non-fixed column and the last column are where Left and Right wrap.
  const int32_t firstCol = g.FixedCols(), lastCol = g.ColCount() - 1;
  const int32_t a = RowOf("A.D"), c = RowOf("C.D");
  // A.D's Benzene peak supplies the signal name and the 1.5 retention time in the zoom macro.
  const TPeak* peak = g.GetPeak(a, benzene);
  ASSERT_TRUE(peak && peak->Signal);
  const QString load = "SR_LoadFile ";
  const struct {
    const char* Name;
    QAction* Action;
    TGridCoord From, To;
    QString Macro;
  } cases[] = {
      {"Up from the first row",
       Main().ActionUp,
       {fileCol, 1},
       {fileCol, 3},
       load + Quoted(g.GetDatafile(3)->FullPath)},
      {"Up", Main().ActionUp, {fileCol, 3}, {fileCol, 2}, load + Quoted(g.GetDatafile(2)->FullPath)},
      {"Down", Main().ActionDown, {fileCol, 1}, {fileCol, 2}, load + Quoted(g.GetDatafile(2)->FullPath)},
      {"Down from the last row",
       Main().ActionDown,
       {fileCol, 3},
       {fileCol, 1},
       load + Quoted(g.GetDatafile(1)->FullPath)},
      {"Right from the last column",
       Main().ActionRight,
       {lastCol, 2},
       {firstCol, 2},
       load + Quoted(g.GetDatafile(2)->FullPath)},
      {"Left from the first column",
       Main().ActionLeft,
       {firstCol, 2},
       {lastCol, 2},
       load + Quoted(g.GetDatafile(2)->FullPath)},
      {"Right onto a peak",
       Main().ActionRight,
       {benzene - 1, a},
       {benzene, a},
       "SR_ZoomPeak " + Quoted(File("A.D").FullPath) + "," + Quoted(peak->Signal->Name) + ",1.5"},
      {"Left onto a compound without a peak",
       Main().ActionLeft,
       {benzene + 1, c},
       {benzene, c},
       load + Quoted(File("C.D").FullPath)},
  };
  // Each case focuses a cell, runs the step, and checks the new current cell and the single macro
  // written. A cell without a peak gives SR_LoadFile; a peak gives SR_ZoomPeak with path, signal
  // name and RT.
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Name);
    g.FocusCell(t.From.X, t.From.Y, true);
    t.Action->trigger();
    EXPECT_EQ((TGridCoord{g.Col(), g.Row()}), t.To);
    EXPECT_EQ(TakeMacros(), (QList<QStringList>{{t.Macro}}));
  }
  // Open DataFile and Zoom Peak show the current cell the same way.
  g.FocusCell(benzene, a, true);
  Main().ActionOpenDataFile->trigger();
  Main().ActionZoomPeak->trigger();
  EXPECT_EQ(TakeMacros().size(), 1); // the second replaced the first, not yet taken
  // Without the grid active there is no current cell to show.
  Main().edFindText->setFocus();
  Main().ActionZoomPeak->trigger();
  EXPECT_TRUE(TakeMacros().isEmpty());
}

TEST_F(MainWindowCommandTest, ApproveAndRejectActOnTheActiveGridOnly) {
  SelectRows(1, 3);
  Main().ActionApprove->trigger();
  for (const char* n : {"A.D", "B.D", "C.D"}) {
    EXPECT_TRUE(File(n).Approved) << n;
    // Approval is also stored in each data folder's ty.ini as approved=1.
    EXPECT_TRUE(test::ReadAll(File(n).FullPath + "/ty.ini").contains("approved=1")) << n;
  }
  SelectRows(RowOf("B.D"), RowOf("B.D"));
  Main().ActionReject->trigger();
  EXPECT_FALSE(File("B.D").Approved);
  EXPECT_TRUE(File("A.D").Approved);
  // With the focus in the folder list nothing happens.
  Main().Tree->setFocus();
  SelectRows(1, 3);
  Main().ActionReject->trigger();
  EXPECT_TRUE(File("A.D").Approved);
}

TEST_F(MainWindowCommandTest, SetBlankAsksWithTheChemStationFileAndClearBlankRereads) {
  // With no current data file reported by the simulated link, Set Blank shows an OK-only message.
  Main().ActionSetBlank->trigger();
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_EQ(P.Dialogs.Messages[0].Text, "Unable to get the current data file from the ChemStation");
  EXPECT_EQ(P.Dialogs.Messages[0].Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});

  const QString blank = Sim->MakeDataFolder("BL.D");
  test::WriteFile(blank + "/DAD1A.CH", "signal");
  // The simulated link now reports BL.D, which holds a signal file, as its current data file.
  Sim->WriteCurrentDataFile(blank);
  // The blank goes to the selection of the results grid even when it is not active.
  Main().Tree->setFocus();
  SelectRows(RowOf("A.D"), RowOf("A.D"));
  // Answers are used in order: Cancel for this trigger, Ok for the next.
  P.Dialogs.Answers = {mrCancel, mrOk};
  Main().ActionSetBlank->trigger();
  ASSERT_EQ(P.Dialogs.Messages.size(), 2u);
  EXPECT_EQ(P.Dialogs.Messages[1].Text,
            "Set current Chemstation file\n" + blank + "\nas blank for the selected files?");
  EXPECT_EQ(P.Dialogs.Messages[1].Type, TMsgDlgType::mtConfirmation);
  // Cancel changes nothing: no ty.ini is written and the workbooks are kept.
  EXPECT_FALSE(QFileInfo::exists(File("A.D").FullPath + "/ty.ini"));
  EXPECT_TRUE(Exists("A.D", "REPORT01.XLS"));

  Main().ActionSetBlank->trigger();
  // On Ok the blank is recorded, its folder is copied into A.D as blank.d, and A.D's workbooks are
  // deleted; B.D is untouched.
  EXPECT_EQ(File("A.D").BlankFile, blank);
  EXPECT_TRUE(Exists("A.D", "blank.d/DAD1A.CH"));
  EXPECT_FALSE(Exists("A.D", "REPORT01.XLS"));
  EXPECT_FALSE(Exists("A.D", "DA01.XLS"));
  EXPECT_TRUE(Exists("B.D", "REPORT01.XLS"));
  EXPECT_EQ(Main().Results().Peaks.Count(), 7); // A.D's results went with its workbooks

  // Clear Blank on all three: only A.D has a blank to clear. The others keep
  // their workbooks and results: nothing changes for them, and without
  // ChemStation their results could never be made again.
  SelectRows(1, 3);
  // Counting reads shows that exactly one file, A.D, is read again.
  qsizetype readsBefore = Reader->ReadOrder.size();
  P.Dialogs.Answers = {mrOk};
  Main().ActionClearBlank->trigger();
  EXPECT_EQ(P.Dialogs.Messages.back().Text, "Clear blank for the selected files?");
  EXPECT_EQ(Reader->ReadOrder.size(), readsBefore + 1);
  EXPECT_TRUE(File("A.D").BlankFile.isEmpty());
  EXPECT_FALSE(Exists("A.D", "blank.d"));
  EXPECT_TRUE(Exists("B.D", "REPORT01.XLS"));
  EXPECT_TRUE(Exists("B.D", "DA01.XLS"));
  EXPECT_EQ(Main().Results().Peaks.Count(), 7);
  EXPECT_EQ(Main().StatusBar->PanelText(4), "Peaks 7");

  // Set Blank where B.D has that blank already: only A.D changes.
  test::WriteFile(File("B.D").FullPath + "/ty.ini", ("[blank]\r\nfile=" + blank + "\r\n").toUtf8());
  SelectRows(RowOf("A.D"), RowOf("B.D"));
  readsBefore = Reader->ReadOrder.size();
  P.Dialogs.Answers = {mrOk};
  Main().ActionSetBlank->trigger();
  // One file is read again; B.D gets no blank.d copy and keeps its workbooks.
  EXPECT_EQ(Reader->ReadOrder.size(), readsBefore + 1);
  EXPECT_EQ(File("A.D").BlankFile, blank);
  EXPECT_TRUE(Exists("B.D", "REPORT01.XLS"));
  EXPECT_FALSE(Exists("B.D", "blank.d"));
  EXPECT_EQ(Main().Results().Peaks.Count(), 7);
}

TEST_F(MainWindowCommandTest, DeleteResultsAndRemoveFromListNeedTheGridActive) {
  // With the find edit focused, both commands do nothing even though a row is selected.
  SelectRows(RowOf("A.D"), RowOf("A.D"));
  Main().edFindText->setFocus();
  Main().ActionDeleteResults->trigger();
  Main().ActionRemoveFromList->trigger();
  EXPECT_TRUE(Exists("A.D", "REPORT01.XLS"));
  EXPECT_EQ(Main().Datafiles().Count(), 3);

  Grid().setFocus();
  Main().ActionDeleteResults->trigger();
  EXPECT_TRUE(P.Dialogs.Messages.empty()); // no confirmation
  EXPECT_FALSE(Exists("A.D", "REPORT01.XLS"));
  EXPECT_FALSE(Exists("A.D", "DA01.XLS"));
  EXPECT_TRUE(Exists("B.D", "DA01.XLS"));
  // The report time is reset to 0 along with the deleted workbooks, and the status bar shows the
  // same peak count as the results.
  EXPECT_EQ(File("A.D").XlsReportTime, 0);
  EXPECT_EQ(Main().Results().Peaks.Count(), 7);
  EXPECT_EQ(Main().StatusBar->PanelText(4), "Peaks 7");

  SelectRows(2, 3);
  // Rows 2 and 3 are removed, so the file on row 1 is the one left.
  const TDatafile* kept = Grid().GetDatafile(1);
  Main().ActionRemoveFromList->trigger();
  ASSERT_EQ(Main().Datafiles().Count(), 1);
  EXPECT_EQ(Main().Datafiles().GetFile(0), kept);
  EXPECT_EQ(Main().StatusBar->PanelText(1), "Files 1");
}

TEST_F(MainWindowCommandTest, ExploreViewAndCopiesOfTheResultsWorkbooks) {
  const QString temp = FDir.filePath("tmp");
  QDir().mkpath(temp);
  // TEMP points at a test folder where the workbook copies are made.
  P.Environment.Set("TEMP", temp);
  // Two old copies with the same prefix in different case, and one non-workbook file with that
  // prefix.
  test::WriteFile(temp + "/SR~old~1.XLS", "old copy");
  test::WriteFile(temp + "/sr~other.xls", "old copy");
  test::WriteFile(temp + "/SR~keep.txt", "not a copy");
  // A fixed Now gives a predictable copy name.
  Main().Now = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); };
  test::WriteFile(File("A.D").FullPath + "/REPORT01.XLS", "report of A");
  const int32_t file = Grid().Columns().IndexOfID(dcFile);

  Grid().FocusCell(file, RowOf("A.D"), true);
  Main().ActionOpenReportXls->trigger();
  // The copy's name is SR~, then the data folder's base name without .D, then ~, then Now as
  // fourteen digits.
  const QString copy = temp + "/SR~A~20260304050607.XLS";
  EXPECT_EQ(P.Shell.Opened, QStringList{copy});
  EXPECT_EQ(test::ReadAll(copy), "report of A");
  // Both old SR~ workbook copies were removed whatever their case, while the .txt file stays.
  EXPECT_EQ(QDir(temp).entryList(QDir::Files), (QStringList{"SR~A~20260304050607.XLS", "SR~keep.txt"}));
  // The earlier copy (no longer open) makes room for the next.
  Main().Now = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 8)); };
  Main().ActionOpenDaXls->trigger();
  const QString daCopy = temp + "/SR~A~20260304050608.XLS";
  EXPECT_EQ(P.Shell.Opened, (QStringList{copy, daCopy}));
  EXPECT_EQ(test::ReadAll(daCopy), "x");
  EXPECT_FALSE(QFileInfo::exists(copy));
  // A data file without workbooks opens nothing.
  Grid().FocusCell(file, RowOf("C.D"), true);
  Main().ActionOpenReportXls->trigger();
  // C.D has no workbooks, so nothing more is opened.
  EXPECT_EQ(P.Shell.Opened.size(), 2);

  Main().ActionExplore->trigger();
  // Explore opens the current row's data folder.
  EXPECT_EQ(P.Shell.Explored, QStringList{File("C.D").FullPath});
  Grid().FocusCell(file, RowOf("A.D"), true);
  File("A.D").SampleInfo = "sample information of A";
  Main().ActionView->trigger();
  EXPECT_TRUE(Program->fmMsgBox().isVisible());
  // View shows the data file's sample information in the text window.
  EXPECT_EQ(Program->fmMsgBox().mmText->toPlainText(), "sample information of A");
  Program->fmMsgBox().close();

  // None of them acts without the grid active.
  Main().edFindText->setFocus();
  for (QAction* a : {Main().ActionExplore, Main().ActionView, Main().ActionOpenReportXls})
    a->trigger();
  EXPECT_EQ(P.Shell.Explored.size(), 1);
  EXPECT_EQ(P.Shell.Opened.size(), 2);
  EXPECT_FALSE(Program->fmMsgBox().isVisible());
}

TEST_F(MainWindowCommandTest, ChoosingAMethodKeepsItsFilesReadsAndEmptiesTheFilter) {
  QStringList items;
  for (int i = 0; i < Main().cbMethodFilter->count(); ++i)
    items << Main().cbMethodFilter->itemText(i);
  EXPECT_EQ(items, (QStringList{"[All methods]", "TERP.M", ""}));
  // Text matching ignores case: [all METHODS] keeps all three files.
  emit Main().cbMethodFilter->textActivated("[all METHODS]");
  EXPECT_EQ(Main().Datafiles().Count(), 3);
  Triggered.clear();
  // Choosing the method keeps only its files, so C.D goes; it then reads them again and empties
  // the filter list.
  emit Main().cbMethodFilter->textActivated("terp.m");
  EXPECT_EQ(Main().Datafiles().Count(), 2);
  EXPECT_EQ(RowOf("C.D"), -1);
  EXPECT_EQ(Triggered, QStringList{"ActionRead"});
  EXPECT_EQ(Main().cbMethodFilter->count(), 0);
  EXPECT_EQ(Main().cbMethodFilter->currentText(), "");
  // Two files of seven peaks each.
  EXPECT_EQ(Main().Results().Peaks.Count(), 14);
}

TEST_F(MainWindowCommandTest, MultiChromReportSendsOneMacroAndKeepsTheValues) {
  SelectRows(1, 2);
  bool shown = false;
  // The modal dialog runs its own loop, and this zero timer clicks OK inside it.
  QTimer::singleShot(0, [&] {
    shown = true;
    QApplication::activeModalWidget()->findChild<QPushButton*>("btOK")->click();
  });
  Main().ActionMultiChromReport->trigger();
  ASSERT_TRUE(shown);
  // One macro block: a start line with the dialog's four values, one extract line per selected
  // file in row order, and a finish line.
  EXPECT_EQ(TakeMacros(),
            (QList<QStringList>{{"SRM_Start 254,4,360,100",
                                 "SRM_Extract " + Quoted(Grid().GetDatafile(1)->FullPath),
                                 "SRM_Extract " + Quoted(Grid().GetDatafile(2)->FullPath), "SRM_Finish"}}));
  // OK saves the dialog's values under its settings section.
  EXPECT_EQ(P.Settings.ReadString("fmMultiChromReport.PropSaver", "seRefBw.Value"), "100");
  // Values come from the settings each time; Cancel sends nothing.
  P.Settings.WriteInteger("fmMultiChromReport.PropSaver", "seSig.Value", 220);
  int sig = 0;
  QTimer::singleShot(0, [&] {
    auto* w = QApplication::activeModalWidget();
    sig = w->findChild<QSpinBox*>("seSig")->value();
    w->findChild<QPushButton*>("btCancel")->click();
  });
  Main().ActionMultiChromReport->trigger();
  EXPECT_EQ(sig, 220);
  EXPECT_TRUE(TakeMacros().isEmpty());
}

} // namespace
} // namespace tallyra::app

namespace tallyra::app {
namespace {

using test::MainWindowQuantitateTest;

TEST_F(MainWindowQuantitateTest, SelectedFilesAreRequantitatedOneByOneAndReadAgain) {
  // An old log line that the queue's fresh log must not keep.
  test::WriteFile(Temp + "/TY.LOG", "1\tan old line\r\n");
  TDatafilesGrid& g = *Main().DatafilesGrid;
  g.setFocus();
  const int32_t file = g.Columns().IndexOfID(dcFile);
  // Two files are selected in the File column while the grid has the focus.
  g.SetSelection({file, 1, file, 2});
  const QString first = g.GetDatafile(1)->FullPath, second = g.GetDatafile(2)->FullPath;
  const int readsBefore = int(Reader->ReadOrder.size());
  Run(Main().ActionQuanitateSeletedFiles);

  EXPECT_EQ(Window->result(), QDialog::Accepted);
  const auto taken = Sim->Taken();
  // The simulated link took two commands, one per file, in selection order.
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].Commands, QStringList{"SR_LoadAndQuantFile \"" + first + "\""});
  EXPECT_EQ(taken[1].Commands, QStringList{"SR_LoadAndQuantFile \"" + second + "\""});
  // The old results were deleted first; ChemStation wrote new ones.
  for (const QString& f : {first, second})
    EXPECT_TRUE(QFileInfo::exists(f + "/REPORT01.XLS"));
  // The trigger folder was not watched while the queue ran, and watching is back on afterwards.
  EXPECT_EQ(WatchingDuringQueue, 0);
  EXPECT_TRUE(Notifier().Active());
  EXPECT_FALSE(QFileInfo::exists(Trigger + "/REFRESH.INI"));
  const QStringList log = LogLines();
  EXPECT_TRUE(log.filter("an old line").isEmpty()); // a fresh log for the queue
  EXPECT_EQ(log.filter("\tTY to CS SR_LoadAndQuantFile").size(), 2);
  EXPECT_EQ(log.filter("\tDataFile ").size(), 2);
  // Each requantitated file was read again.
  EXPECT_GE(int(Reader->ReadOrder.size()), readsBefore + 2);
  EXPECT_TRUE(Reader->ReadOrder.mid(readsBefore).contains(QFileInfo(first).fileName()));
  EXPECT_EQ(Main().Results().Peaks.Count(), 21);
  EXPECT_TRUE(P.Dialogs.Messages.empty());
}

TEST_F(MainWindowQuantitateTest, QuantitateAllSelectsEveryFileFirst) {
  Main().DatafilesGrid->setFocus();
  // With no selection made, Quantitate All selects every file and sends one command per file in
  // list order.
  Run(Main().ActionQuantitateAll);
  EXPECT_EQ(Window->result(), QDialog::Accepted);
  QStringList sent;
  for (const auto& m : Sim->Taken())
    sent << m.Commands;
  QStringList expected;
  for (int32_t i = 0; i < Main().Datafiles().Count(); ++i)
    expected << "SR_LoadAndQuantFile \"" + Main().Datafiles().GetFile(i)->FullPath + "\"";
  EXPECT_EQ(sent, expected);
}

// ChemStation never answers; the user says No to going on and cancels.
TEST_F(MainWindowQuantitateTest, ResultsAreDeletedOnlyWithTheGridActive) {
  // The simulated link never answers, and the No answer given when asked ends the run as Rejected.
  Sim->SetAnswer(test::TSimAnswer::Never);
  TDatafilesGrid& g = *Main().DatafilesGrid;
  const int32_t file = g.Columns().IndexOfID(dcFile);
  // Folders holds the fixture's data folder paths; the row-1 file's index in it locates its
  // report.
  const int first = int(Folders.indexOf(g.GetDatafile(1)->FullPath));
  ASSERT_GE(first, 0);
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active ? "grid active" : "grid not active");
    P.Dialogs.Messages.clear();
    P.Dialogs.Answers = {mrNo};
    if (active)
      g.setFocus();
    else
      Main().edFindText->setFocus();
    g.SetSelection({file, 1, file, 1});
    const size_t takenBefore = Sim->TakenCount();
    Run(Main().ActionQuanitateSeletedFiles);
    EXPECT_EQ(Window->result(), QDialog::Rejected);
    ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Sim->TakenCount(), takenBefore + 1); // queued either way
    // REPORT01.XLS is deleted only when the grid had the focus.
    EXPECT_EQ(QFileInfo::exists(Folders[first] + "/REPORT01.XLS"), !active);
    EXPECT_TRUE(Notifier().Active());
  }
}

// Results that cannot be deleted before the queue runs are reported in one
// message; the data file keeps them until ChemStation writes new ones.
TEST_F(MainWindowQuantitateTest, ResultsThatCannotBeDeletedAreReported) {
  Sim->SetAnswer(test::TSimAnswer::Never);
  TDatafilesGrid& g = *Main().DatafilesGrid;
  g.setFocus();
  const int32_t file = g.Columns().IndexOfID(dcFile);
  g.SetSelection({file, 1, file, 2});
  const QString locked = g.GetDatafile(1)->FullPath, other = g.GetDatafile(2)->FullPath;
  // The folder loses write permission, so the report inside it cannot be deleted.
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  {
    test::TFilePermissionsBind asAUser;
    Run(Main().ActionQuanitateSeletedFiles);
  }
  // Write permission is given back so the temporary folder can be removed after the test.
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_FALSE(P.Dialogs.Messages.empty());
  EXPECT_EQ(P.Dialogs.Messages[0].Type, TMsgDlgType::mtError);
  // The error names the file that could not be deleted and the system's reason; the other file's
  // path does not appear, because its results were deleted.
  EXPECT_TRUE(P.Dialogs.Messages[0].Text.contains("\"" + locked + "/REPORT01.XLS\": Permission denied"))
      << P.Dialogs.Messages[0].Text.toStdString();
  EXPECT_FALSE(P.Dialogs.Messages[0].Text.contains(other));
  EXPECT_TRUE(QFileInfo::exists(locked + "/REPORT01.XLS"));
  EXPECT_FALSE(QFileInfo::exists(other + "/REPORT01.XLS"));
}

// A file whose REPORT01.XLS could not be read ("!") has its workbooks
// deleted before the queue runs, as a file read without fault has.
TEST_F(MainWindowQuantitateTest, WorkbooksThatCouldNotBeReadAreDeletedBeforeTheQueue) {
  Sim->SetAnswer(test::TSimAnswer::Never);
  test::TFakeBook damaged = test::ExampleReportBook();
  test::SheetOf(damaged, "QuantParm").Set(3, 1, "not a number"); // CalcBase
  // BAD.D is served this damaged report workbook together with the normal DA workbook.
  Reader->Books["BAD.D"] = {damaged, test::ExampleDaBook()};
  const QString bad = Sim->MakeDataFolder("BAD.D");
  Main().btFindFiles->click();
  TDatafilesGrid& g = *Main().DatafilesGrid;
  int32_t row = -1;
  for (int32_t r = g.FixedRows(); r < g.RowCount(); ++r)
    if (g.GetDatafile(r) && g.GetDatafile(r)->FullPath == bad) row = r;
  ASSERT_GE(row, g.FixedRows());
  const int32_t rpt = g.Columns().IndexOfID(dcXlsRpt);
  // "!" in the report column marks a workbook that could not be read.
  ASSERT_EQ(g.GetCellText(rpt, row), "!");
  g.setFocus();
  g.SetSelection({rpt, row, rpt, row});
  Run(Main().ActionQuanitateSeletedFiles);
  // One command is queued, and both workbooks are gone although the link never answered.
  EXPECT_EQ(Sim->Taken().size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(bad + "/REPORT01.XLS"));
  EXPECT_FALSE(QFileInfo::exists(bad + "/DA01.XLS"));
}

// A quote in a folder name would end the macro's quoted path early: the whole
// command is refused before any results are deleted.
TEST_F(MainWindowQuantitateTest, AFolderNameThatWouldBreakTheMacroIsRefusedBeforeAnythingIsDeleted) {
  // A folder name holding a double quote.
  const QString bad = Sim->MakeDataFolder("Q\"+x.D");
  Main().Datafiles().FindFiles(QFileInfo(bad).path(), false, false);
  Main().RedimensionGrids();
  TDatafilesGrid& g = *Main().DatafilesGrid;
  g.setFocus();
  const int32_t file = g.Columns().IndexOfID(dcFile);
  // Every row is selected, the quoted folder among them.
  g.SetSelection({file, 1, file, g.RowCount() - 1});
  Run(Main().ActionQuanitateSeletedFiles);
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_TRUE(P.Dialogs.Messages[0].Text.startsWith("Command not sent to ChemStation: "));
  // No command reached the link, and the window was never shown.
  EXPECT_EQ(Sim->TakenCount(), 0u);
  EXPECT_FALSE(Window->isVisible());
  // Every folder, the good ones included, keeps its report.
  for (const QString& f : Folders + QStringList{bad})
    EXPECT_TRUE(QFileInfo::exists(f + "/REPORT01.XLS")) << f.toStdString();
  EXPECT_TRUE(Notifier().Active());
}

TEST_F(MainWindowQuantitateTest, RefreshScrollsTheReportedFileIntoView) {
  // Enough data folders for the grid to scroll.
  for (int i = 0; i < 60; ++i)
    Sim->MakeDataFolder(QStringLiteral("N%1.D").arg(i, 2, 10, QLatin1Char('0')));
  Main().Datafiles().FindFiles(QFileInfo(Folders[0]).path(), false, false);
  Main().RedimensionGrids();
  TDatafilesGrid& g = *Main().DatafilesGrid;
  // The grid shows fewer than 50 rows, so both row 56 and row 11 need scrolling.
  ASSERT_LT(g.VisibleRowCount(), 50);
  const auto refresh = [&](int32_t index) {
    // The trigger file names one data file by its Windows-style path.
    test::WriteFile(Trigger + "/REFRESH.INI",
                    "[Refresh]\r\nDataFile1=" +
                        Sim->WindowsPath(Main().Datafiles().GetFile(index)->FullPath).toLatin1() + "\r\n");
    Main().RefreshDataFile();
    EXPECT_FALSE(QFileInfo::exists(Trigger + "/REFRESH.INI"));
    // Returns the file's grid row, which is its list index plus the header row.
    return index + 1;
  };
  const int32_t low = refresh(55);
  EXPECT_GE(low, g.TopRow());
  EXPECT_LE(low, g.TopRow() + g.VisibleRowCount() - 1);
  // Scrolling down brings row 56 just into view, as the last visible row.
  EXPECT_EQ(low, g.TopRow() + g.VisibleRowCount() - 1); // just into view, at the bottom
  refresh(10);
  // Scrolling up to row 11 leaves one row of context above it, so the top row is 10.
  EXPECT_EQ(g.TopRow(), 10); // one row of context above it
  // Only the header line: nothing read, the file still deleted, the grid redimensioned.
  Main().Datafiles().Delete(0);
  test::WriteFile(Trigger + "/REFRESH.INI", "[Refresh]\r\n");
  Main().RefreshDataFile();
  EXPECT_FALSE(QFileInfo::exists(Trigger + "/REFRESH.INI"));
  // 62 is the list's size after the delete, so the header-only file still redimensions the grid.
  EXPECT_EQ(Main().StatusBar->PanelText(1), "Files 62");
}

} // namespace
} // namespace tallyra::app
