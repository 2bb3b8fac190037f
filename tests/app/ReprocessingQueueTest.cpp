#include "app/ChemStation.h"
#include "app/fmReprocessingModal.h"
#include "app/platform/PathUtils.h"
#include "app/platform/Platform.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/SimulatedChemStation.h"
#include "tests/app/TestApp.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

using test::TSimAnswer;

// The queue window on its own, linked to a simulated ChemStation; its refresh
// records the folders REFRESH.INI named and deletes the file, as the main window's does.
class ReprocessingQueueTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Sim = std::make_unique<test::TSimulatedChemStation>(Dir.filePath("cs"));
    Sim->Configure(P.Environment);
    P.Platform().Arguments = QStringList{"1", "1"};
    CS = std::make_unique<TChemStation>(P.Platform(), P.Platform().Arguments);
    ASSERT_TRUE(CS->CommandProblem(true).isEmpty()) << CS->CommandProblem(true).toStdString();
    Notifier.SetFolder(ExcludeTrailingPathDelimiter(Sim->TriggerFolder()));
    Window = std::make_unique<TfmReprocessingModal>(nullptr, &P.Clock);
    TReprocessingLink link;
    link.ChemStation = CS.get();
    link.Dialogs = &P.Dialogs;
    link.Notifier = &Notifier;
    link.RefreshDataFile = [this] {
      ++Refreshes;
      Refreshed << ReadRefreshFile(CS->RefreshFileName(), P.Environment);
      QFile::remove(CS->RefreshFileName());
    };
    link.Log = [this](const QString& t) { Logged << t; };
    Window->SetLink(std::move(link));
  }
  void TearDown() override { Window.reset(); }

  QStringList Queue(const QStringList& folders) {
    QStringList q;
    for (const QString& f : folders)
      q << "SR_LoadAndQuantFile \"" + f + "\"";
    return q;
  }
  // As the main window starts the queue: an empty REFRESH.INI, then the window.
  void Start(const QStringList& queue) {
    Window->SetQueue(queue);
    ASSERT_TRUE(CS->CreateRefreshFile());
    Window->show();
  }
  // One tick, then ChemStation looks at its Temp folder; the progress texts seen.
  void Tick() {
    P.Clock.Advance(300);
    if (Progress.isEmpty() || Progress.back() != Window->lbProgress->text())
      Progress << Window->lbProgress->text();
    Sim->Poll();
  }
  void RunUntilClosed(int maxTicks = 50) {
    for (int i = 0; i < maxTicks && Window->isVisible(); ++i)
      Tick();
  }

  QTemporaryDir Dir;
  TTestPlatform P;
  std::unique_ptr<test::TSimulatedChemStation> Sim;
  std::unique_ptr<TChemStation> CS;
  TManualFolderChangeNotifier Notifier;
  std::unique_ptr<TfmReprocessingModal> Window;
  int Refreshes = 0;
  QStringList Refreshed;
  QStringList Logged;
  QStringList Progress;
};

TEST_F(ReprocessingQueueTest, ThreeFilesAreSentOneAtATimeAndEachAnswerIsRead) {
  const QStringList folders{Sim->MakeDataFolder("A.D"), Sim->MakeDataFolder("B.D"),
                            Sim->MakeDataFolder("C.D")};
  Sim->SetAnswer(TSimAnswer::Late, 2);
  Start(Queue(folders));
  EXPECT_EQ(Window->windowTitle(), "Reprocessing data");
  RunUntilClosed();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(Window->result(), QDialog::Accepted);
  Progress.removeAll(QString());
  EXPECT_EQ(Progress, (QStringList{"1 of 3", "2 of 3", "3 of 3"}));
  // Each command went alone, after the previous one had been answered.
  const auto taken = Sim->Taken();
  ASSERT_EQ(taken.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(taken[i].Commands, QStringList{Queue(folders)[qsizetype(i)]});
  EXPECT_EQ(Refreshed, folders);
  EXPECT_EQ(Refreshes, 4); // the caller's empty file, then one answer per command
  EXPECT_EQ(Logged.filter("TY to CS SR_LoadAndQuantFile").size(), 3);
  for (const QString& f : folders)
    EXPECT_EQ(Sim->ResultsGeneration(f), 1);
  // Closing hands the trigger folder back to the main window's watching.
  EXPECT_TRUE(Notifier.Active());
  EXPECT_TRUE(Window->Queue().isEmpty());
  EXPECT_TRUE(P.Dialogs.Messages.empty());
}

TEST_F(ReprocessingQueueTest, AnEmptyQueueClosesWithOkAtTheFirstTick) {
  Start({});
  Tick();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(Window->result(), QDialog::Accepted);
  EXPECT_EQ(Refreshes, 1);
  EXPECT_EQ(Sim->TakenCount(), 0u);
}

// ChemStation takes the macro but never answers: after 30 s the user is asked.
TEST_F(ReprocessingQueueTest, NoAnswerWithin30SecondsAsksWhetherToGoOn) {
  const struct {
    const char* Name;
    TModalResult Answer;
  } cases[] = {{"Yes goes on", mrYes}, {"No stops until Cancel", mrNo}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp(); // a fresh window, link and ChemStation over the same folders
    P.Dialogs.Messages.clear();
    const QStringList folders{Sim->MakeDataFolder("A.D"), Sim->MakeDataFolder("B.D")};
    Sim->SetAnswer(TSimAnswer::Never);
    P.Dialogs.Answers = {c.Answer};
    Start(Queue(folders));
    Tick(); // first command sent, ChemStation takes it
    EXPECT_EQ(Window->Countdown(), 30000);
    for (int i = 0; i < 100; ++i)
      Tick();
    EXPECT_TRUE(P.Dialogs.Messages.empty()); // 30 000 ms left exactly 0
    Tick();
    ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(P.Dialogs.Messages[0].Text,
              "It appears that ChemStation crashed while executing a Tallyra command. "
              "Do you want to continue nevertheless?");
    EXPECT_EQ(P.Dialogs.Messages[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(P.Dialogs.Messages[0].Buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
    if (c.Answer == mrYes) {
      EXPECT_TRUE(QFileInfo::exists(CS->RefreshFileName()));
      Tick(); // the empty REFRESH.INI stands for the missing answer: the second command goes
      EXPECT_EQ(Sim->TakenCount(), 2u);
      EXPECT_EQ(Window->lbProgress->text(), "2 of 2");
    } else {
      EXPECT_FALSE(Window->Timer->Enabled());
      for (int i = 0; i < 5; ++i)
        Tick();
      EXPECT_TRUE(Window->isVisible());
      EXPECT_EQ(Sim->TakenCount(), 1u);
      Window->btCancel->click();
      EXPECT_FALSE(Window->isVisible());
      EXPECT_EQ(Window->result(), QDialog::Rejected);
      EXPECT_TRUE(Notifier.Active());
      EXPECT_TRUE(Window->Queue().isEmpty());
    }
  }
}

TEST_F(ReprocessingQueueTest, AMacroLeftOverBlocksTheFirstCommandAndAsksAtOnce) {
  test::WriteFile(CS->MacroFileName(), "left over");
  P.Dialogs.Answers = {mrNo};
  Start(Queue({Sim->MakeDataFolder("A.D")}));
  P.Clock.Advance(300); // ChemStation does not look
  ASSERT_EQ(P.Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Refreshes, 0);
  EXPECT_EQ(Window->CurrentIndex(), 0);
  EXPECT_EQ(test::ReadAll(CS->MacroFileName()), "left over");
  Window->reject();
}

} // namespace
} // namespace tallyra::app
