#pragma once
// The main window's test fixtures: Tallyra started by a simulated ChemStation,
// with three data folders found and read through in-memory workbooks, and the
// grid's commands on them; and the same in the simulated ChemStation's data
// folders, for the commands that ChemStation answers.

#include "app/Datafiles.h"
#include "app/DatafilesGrid.h"
#include "app/Program.h"
#include "app/fmMain.h"
#include "app/fmReprocessingModal.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeWorkbook.h"
#include "tests/app/SimulatedChemStation.h"
#include "tests/app/TestApp.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace tallyra::app::test {

// Tallyra started by a (simulated) ChemStation for instrument 1, instance 1
// (or by the user, without a link, when a fixture clears WithLink first).
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    Sim = std::make_unique<TSimulatedChemStation>(FDir.filePath("cs"));
    Sim->Configure(P.Environment);
    P.Platform().Arguments = WithLink ? QStringList{"1", "1"} : QStringList{};
    Trigger = ExcludeTrailingPathDelimiter(Sim->TriggerFolder());
    Temp = ExcludeTrailingPathDelimiter(Sim->TempFolder());
  }
  // The program's windows; the ChemStation link finds the simulated installation.
  void Start() {
    Program = std::make_unique<TProgram>(P.Platform());
    QObject::connect(&Main(), &TfmMain::OnClosed, [this] { ++Closed; });
  }
  // The same, with folder as the folder searched.
  void StartIn(const QString& folder) {
    P.Settings.WriteString(QString::fromLatin1(MainSettingsSection), "Path", folder);
    Start();
  }
  TfmMain& Main() { return Program->fmMain(); }
  // The grid row of the data file named name, -1 when it is not listed.
  int32_t RowOf(const QString& name) {
    for (int32_t i = 0; i < Main().Datafiles().Count(); ++i)
      if (Main().Datafiles().GetFile(i)->FileName == name) return i + Main().DatafilesGrid->FixedRows();
    return -1;
  }
  // The file names of the list, in the order of the grid's rows.
  QStringList ListOrder() {
    QStringList out;
    for (int32_t i = 0; i < Main().Datafiles().Count(); ++i)
      out << Main().Datafiles().GetFile(i)->FileName;
    return out;
  }
  TManualFolderChangeNotifier& Notifier() { return *P.Notifiers.at(0); }
  // The command lines of the macros ChemStation takes now, one list per macro file.
  QList<QStringList> TakeMacros() {
    const size_t before = Sim->TakenCount();
    Sim->Poll();
    QList<QStringList> out;
    const auto taken = Sim->Taken();
    for (size_t i = before; i < taken.size(); ++i) {
      EXPECT_TRUE(taken[i].WellFormed);
      out << taken[i].Commands;
    }
    return out;
  }
  QStringList LogLines() const {
    QString text = QString::fromLatin1(ReadAll(Temp + "/TY.LOG"));
    QStringList lines = text.split("\r\n");
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
  }
  int Refreshes() const { return int(LogLines().filter("\tRefreshDataFile").size()); }

  QTemporaryDir FDir;
  QString Trigger, Temp;
  TTestPlatform P;
  std::unique_ptr<TSimulatedChemStation> Sim;
  std::unique_ptr<TProgram> Program;
  int Closed = 0;
  bool WithLink = true;
};

class MainWindowReadTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    for (const char* name : {"A.D", "B.D"}) {
      WriteFile(FDir.filePath("data/") + name + "/REPORT01.XLS", "x");
      WriteFile(FDir.filePath("data/") + name + "/DA01.XLS", "x");
    }
    QDir().mkpath(FDir.filePath("data/C.D"));
    StartIn(FDir.filePath("data"));
    auto reader = std::make_unique<TFakeResultsReader>();
    Reader = reader.get();
    for (const char* name : {"A.D", "B.D"})
      Reader->Books[name] = {ExampleReportBook(), ExampleDaBook()};
    Main().SetResultsReader(std::move(reader));
    for (QAction* a : Main().ActionList)
      QObject::connect(a, &QAction::triggered, [this, a] { Triggered << a->objectName(); });
    Main().show();
  }
  TDatafilesGrid& Grid() { return *Main().DatafilesGrid; }
  QPoint Center(int32_t col, int32_t row) {
    Grid().SetLeftCol(col);
    return CellCenter(Grid(), col, row);
  }

  TFakeResultsReader* Reader = nullptr; // owned by the main window
  QStringList Triggered;
};

// The grid's commands on the three data folders of MainWindowReadTest, read once.
class MainWindowCommandTest : public MainWindowReadTest {
protected:
  void SetUp() override {
    MainWindowReadTest::SetUp();
    Main().btFindFiles->click();
    ASSERT_EQ(Main().Datafiles().Count(), 3);
    Grid().setFocus();
  }
  TDatafile& File(const QString& name) { return *Main().Datafiles().GetFile(RowOf(name) - 1); }
  QString Quoted(const QString& s) { return "\"" + s + "\""; }
  // Selects the data rows from..to in the file column.
  void SelectRows(int32_t from, int32_t to) {
    const int32_t c = Grid().Columns().IndexOfID(dcFile);
    Grid().SetSelection({c, from, c, to});
  }
  bool Exists(const QString& name, const char* file) {
    return QFileInfo::exists(File(name).FullPath + "/" + file);
  }
};

// Data folders where the simulated ChemStation keeps them, found and read; the
// trigger folder watched since the start-up tick.
class MainWindowQuantitateTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    for (const char* name : {"A.D", "B.D", "C.D"})
      Folders << Sim->MakeDataFolder(name);
    StartIn(QFileInfo(Folders[0]).path());
    auto reader = std::make_unique<TFakeResultsReader>();
    Reader = reader.get();
    for (const char* name : {"A.D", "B.D", "C.D"})
      Reader->Books[name] = {ExampleReportBook(), ExampleDaBook()};
    Main().SetResultsReader(std::move(reader));
    Main().show();
    P.Clock.Advance(100); // the start-up tick
    ASSERT_TRUE(Notifier().Active());
    Main().btFindFiles->click();
    ASSERT_EQ(Main().Datafiles().Count(), 3);
    Window = Main().findChild<TfmReprocessingModal*>();
    ASSERT_NE(Window, nullptr);
  }
  // Runs the command while ChemStation and the queue's clock are driven from
  // inside the modal window; Cancel is pressed when a question comes.
  void Run(QAction* action) {
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!Window->isVisible()) return;
      if (WatchingDuringQueue < 0) {
        WatchingDuringQueue = Notifier().Active();
        StatsDuringQueue = StatsPanels(*Main().StatusBar);
      }
      if (!P.Dialogs.Messages.empty()) {
        Window->btCancel->click();
        return;
      }
      P.Clock.Advance(300);
      Sim->Poll();
    });
    driver.start();
    action->trigger();
    driver.stop();
  }
  QString Report(int i) { return QString::fromLatin1(ReadAll(Folders[i] + "/REPORT01.XLS")); }

  QStringList Folders;
  TFakeResultsReader* Reader = nullptr;
  TfmReprocessingModal* Window = nullptr;
  int WatchingDuringQueue = -1;
  QStringList StatsDuringQueue; // the statistics as the queue began
};

} // namespace tallyra::app::test
