// Timers, the folder-change notifier, the settings file and the single-instance guard.
#include "app/ExceptionReport.h"
#include "app/platform/FolderChangeNotifier.h"
#include "app/platform/SettingsStore.h"
#include "app/platform/SingleInstance.h"
#include "app/platform/Timer.h"
#include "tests/app/TestApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

TEST(Timer, EnablingARunningTimerKeepsItsInterval) {
  TManualTimerClock clock;
  TTimer timer(nullptr, &clock);
  timer.SetInterval(500);
  std::vector<int64_t> ticks;
  QObject::connect(&timer, &TTimer::OnTimer, [&] { ticks.push_back(clock.Now()); });
  timer.SetEnabled(true);
  clock.Advance(100);
  timer.SetEnabled(true); // must not restart
  clock.Advance(100);
  timer.SetEnabled(true);
  clock.Advance(300);
  EXPECT_EQ(ticks, (std::vector<int64_t>{500}));
  clock.Advance(1000);
  EXPECT_EQ(ticks, (std::vector<int64_t>{500, 1000, 1500}));
  // Disabling and enabling again starts a fresh interval; so does a new interval.
  timer.SetEnabled(false);
  clock.Advance(200);
  timer.SetEnabled(true);
  clock.Advance(499);
  EXPECT_EQ(ticks.size(), 3u);
  timer.SetInterval(100);
  clock.Advance(100);
  EXPECT_EQ(ticks.back(), 2299);
}

TEST(Timer, AHandlerThatDisablesItselfTicksOnce) {
  TManualTimerClock clock;
  TTimer timer(nullptr, &clock);
  timer.SetInterval(10);
  int ticks = 0;
  QObject::connect(&timer, &TTimer::OnTimer, [&] {
    timer.SetEnabled(false);
    ++ticks;
  });
  timer.SetEnabled(true);
  clock.Advance(1000);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(clock.IsRunning(timer));
  timer.SetInterval(0); // an interval of 0 never ticks
  timer.SetEnabled(true);
  clock.Advance(1000);
  EXPECT_EQ(ticks, 1);
}

TEST(Timer, AFailingHandlerIsReportedAndTheTimerGoesOn) {
  QStringList reports;
  const TExceptionReporter previous = SetExceptionReporter([&](const QString& text) { reports << text; });
  TManualTimerClock clock;
  TTimer timer(nullptr, &clock);
  timer.SetInterval(10);
  QObject::connect(&timer, &TTimer::OnTimer, [] { throw std::runtime_error("no statistics today"); });
  timer.SetEnabled(true);
  clock.Advance(25);
  SetExceptionReporter(previous);
  EXPECT_EQ(reports, (QStringList{"no statistics today", "no statistics today"}));
  EXPECT_TRUE(clock.IsRunning(timer));
}

TEST(Timer, RunsOnTheEventLoop) {
  TTimer timer;
  timer.SetInterval(20);
  int ticks = 0;
  QObject::connect(&timer, &TTimer::OnTimer, [&] {
    if (++ticks == 2) timer.SetEnabled(false);
  });
  timer.SetEnabled(true);
  EXPECT_TRUE(test::WaitUntil([&] { return ticks == 2; }));
  test::RunEventsFor(100);
  EXPECT_EQ(ticks, 2);
}

// Each kind of change on its own, in a fresh folder with a fresh watch, so a
// late event of one case cannot pass for another.
TEST(InotifyFolderChangeNotifier, ReportsEachKindOfChange) {
  const struct {
    const char* Kind;
    std::function<void(const QString&)> Change;
  } cases[] = {
      {"creation", [](const QString& f) { test::WriteFile(f + "/new.ini", "n"); }},
      {"in-place rewrite",
       [](const QString& f) {
         // Same inode, no truncation, no rename.
         QFile file(f + "/REFRESH.INI");
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         file.seek(1);
         file.write("y");
       }},
      {"attributes",
       [](const QString& f) { QFile::setPermissions(f + "/REFRESH.INI", QFileDevice::ReadOwner); }},
      {"deletion", [](const QString& f) { QFile::remove(f + "/REFRESH.INI"); }},
      {"rename", [](const QString& f) { QFile::rename(f + "/REFRESH.INI", f + "/OLD.INI"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    QTemporaryDir dir;
    test::WriteFile(dir.filePath("REFRESH.INI"), "[x]\n");
    TInotifyFolderChangeNotifier notifier;
    int changes = 0;
    QObject::connect(&notifier, &TFolderChangeNotifier::OnChange, [&] { ++changes; });
    notifier.SetFolder(dir.path());
    ASSERT_TRUE(notifier.SetActive(true));
    EXPECT_TRUE(notifier.Active());
    test::RunEventsFor(30);
    EXPECT_EQ(changes, 0); // what happened before the watch began is not reported
    c.Change(dir.path());
    // Generous: the machine may be loaded.
    EXPECT_TRUE(test::WaitUntil([&] { return changes > 0; }, 10000));
  }
}

TEST(InotifyFolderChangeNotifier, InactiveOrMissingFolderReportsNothing) {
  QTemporaryDir dir;
  TInotifyFolderChangeNotifier notifier;
  int changes = 0;
  QObject::connect(&notifier, &TFolderChangeNotifier::OnChange, [&] { ++changes; });
  notifier.SetFolder(dir.path());
  ASSERT_TRUE(notifier.SetActive(true));
  ASSERT_TRUE(notifier.SetActive(false));
  test::WriteFile(dir.filePath("a"), "a");
  test::RunEventsFor(200);
  EXPECT_EQ(changes, 0);

  notifier.SetFolder(dir.filePath("missing"));
  EXPECT_FALSE(notifier.SetActive(true));
  EXPECT_FALSE(notifier.Active());
}

TEST(XmlSettingsStore, RoundTripsThroughTheFile) {
  QTemporaryDir dir;
  const QString fn = dir.filePath("Morvane/Tallyra/Settings.xml");
  {
    TXmlSettingsStore store(fn);
    EXPECT_TRUE(QDir(dir.filePath("Morvane/Tallyra")).exists()); // folder made before loading
    store.WriteString("fmMain.Properties", "Path", "/data/<run & \"1\">");
    store.WriteString("fmMain.Properties", "edFindText.Text", "two\nlines\ttab  ");
    store.WriteBool("fmMain.Properties", "sbXls.Down", false);
    store.WriteInteger("Grid", "Width", -3);
    // A file name may hold characters XML cannot carry as they stand.
    store.WriteString("Odd", "Name",
                      QString("x") + QChar(1) + "y\r\nz" + QChar(0xFFFF) + QChar(0xD800) + "\\");
    ASSERT_TRUE(store.Flush());
  }
  TXmlSettingsStore again(fn);
  EXPECT_EQ(again.ReadString("FMMAIN.PROPERTIES", "path"), "/data/<run & \"1\">");
  EXPECT_EQ(again.ReadString("fmMain.Properties", "edFindText.Text"), "two\nlines\ttab  ");
  EXPECT_FALSE(again.ReadBool("fmMain.Properties", "sbXls.Down", true));
  EXPECT_EQ(again.ReadInteger("grid", "width"), -3);
  EXPECT_EQ(again.ReadString("Odd", "Name"),
            QString("x") + QChar(1) + "y\r\nz" + QChar(0xFFFF) + QChar(0xD800) + "\\");
  EXPECT_EQ(again.Sections().size(), 3);
}

TEST(XmlSettingsStore, ABrokenFileLoadsEmptyAndAFailedWriteKeepsTheOld) {
  QTemporaryDir dir;
  const QString fn =
      test::WriteFile(dir.filePath("Settings.xml"), "<Settings><Section Name=\"a\"><Value Name=\"k\">v");
  TXmlSettingsStore broken(fn);
  EXPECT_TRUE(broken.Sections().isEmpty());
  EXPECT_TRUE(TXmlSettingsStore(dir.filePath("none/Settings.xml")).Sections().isEmpty());

  // A save that cannot be completed leaves what was there and no temporary file.
  const QString blocked = dir.filePath("blocked/Settings.xml");
  test::WriteFile(blocked + "/keep", "old");
  TXmlSettingsStore store(blocked);
  store.WriteString("a", "k", "new");
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(test::ReadAll(blocked + "/keep"), "old");
  EXPECT_EQ(QDir(dir.filePath("blocked")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{"Settings.xml"});
}

// What another start does, on a thread of its own as another process would,
// while this one's event loop runs: the value of work once it is done.
template <typename T> T OtherStart(std::function<T()> work) {
  std::future<T> done = std::async(std::launch::async, std::move(work));
  EXPECT_TRUE(test::WaitUntil(
      [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
  return done.get();
}

// The first instance, in a folder of its own, counting the activations and
// close requests it is sent.
struct TCountingInstance {
  QTemporaryDir Dir;
  TSingleInstance Instance{"TallyraTest", Dir.path()};
  int Activations = 0, Closes = 0;
  TCountingInstance() {
    QObject::connect(&Instance, &TSingleInstance::OnActivate, [this] { ++Activations; });
    QObject::connect(&Instance, &TSingleInstance::OnCloseRequest, [this] { ++Closes; });
  }
  TSingleInstance* operator->() { return &Instance; }
};

TEST(SingleInstance, ASecondInstanceActivatesTheFirstAndStepsBack) {
  TCountingInstance first;
  ASSERT_TRUE(first->Acquire());
  EXPECT_TRUE(first->IsFirst());
  EXPECT_TRUE(OtherStart<bool>([&] {
    TSingleInstance second("TallyraTest", first.Dir.path());
    return !second.Acquire() && !second.IsFirst() && second.HandedOver();
  }));
  EXPECT_TRUE(test::WaitUntil([&] { return first.Activations == 1; }));
  EXPECT_TRUE(OtherStart<bool>(
      [&] { return TSingleInstance::SendMessage("TallyraTest", first.Dir.path(), CloseMessage); }));
  EXPECT_TRUE(test::WaitUntil([&] { return first.Closes == 1; }));
  EXPECT_TRUE(OtherStart<bool>(
      [&] { return TSingleInstance::SendMessage("TallyraTest", first.Dir.path(), "nonsense"); }));
  test::RunEventsFor(100);
  EXPECT_EQ(first.Activations, 1);
  EXPECT_EQ(first.Closes, 1);
}

// An instance on its way out (its main window closed, its lock still held)
// takes no start: the start waits for its end and then runs itself, and a
// close request waits for the end too.
TEST(SingleInstance, AnInstanceOnItsWayOutTakesNoStartButIsWaitedFor) {
  QTemporaryDir dir;
  for (const bool close : {false, true}) {
    auto first = std::make_unique<TSingleInstance>("TallyraTest", dir.path());
    int messages = 0;
    QObject::connect(first.get(), &TSingleInstance::OnActivate, [&] { ++messages; });
    QObject::connect(first.get(), &TSingleInstance::OnCloseRequest, [&] { ++messages; });
    ASSERT_TRUE(first->Acquire());
    first->StopListening();
    std::future<QString> later = std::async(std::launch::async, [&]() -> QString {
      if (close) {
        const TDelivery d = TSingleInstance::Deliver("TallyraTest", dir.path(), CloseMessage);
        return d == TDelivery::dlEnded ? QStringLiteral("ended") : QStringLiteral("delivery %1").arg(int(d));
      }
      TSingleInstance next("TallyraTest", dir.path());
      if (next.Acquire()) return QStringLiteral("first");
      return next.HandedOver() ? QStringLiteral("handed over") : next.Problem();
    });
    // Time for an instance that still listened to take the message.
    test::RunEventsFor(300);
    EXPECT_EQ(messages, 0);
    first.reset(); // the process ends
    ASSERT_EQ(later.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(later.get(), close ? "ended" : "first");
  }
}

// A lock held by an instance that neither answers nor ends: after the wait a
// start and a close request say so; with no instance at all a close request
// finds no one.
TEST(SingleInstance, AnInstanceThatNeitherAnswersNorEndsIsReported) {
  QTemporaryDir dir;
  EXPECT_EQ(TSingleInstance::Deliver("TallyraTest", dir.path(), CloseMessage, 200), TDelivery::dlNotRunning);
  QLockFile hung(dir.filePath("TallyraTest.lock"));
  ASSERT_TRUE(hung.tryLock(0));
  TSingleInstance start("TallyraTest", dir.path());
  EXPECT_FALSE(start.Acquire(200));
  EXPECT_FALSE(start.HandedOver());
  EXPECT_EQ(start.Problem(), NoAnswerText(200));
  EXPECT_EQ(NoAnswerText(30000), "Tallyra is running but has neither answered nor ended within 30 seconds.\n"
                                 "Try again once it has ended.\n");
  EXPECT_EQ(TSingleInstance::Deliver("TallyraTest", dir.path(), CloseMessage, 200), TDelivery::dlNoAnswer);
}

// A sender that gave up waiting has told its user that nothing happened: an
// instance that answers only afterwards (it was stopped, or busy) does not act
// on what that sender sent, a close request's or a start's. A sender that has
// its answer and says to go ahead is acted for, however late the instance
// reads that, even when the sender has hung up by then.
TEST(SingleInstance, AMessageWhoseSenderGaveUpIsNotActedOn) {
  TCountingInstance first;
  ASSERT_TRUE(first->Acquire());
  // On this thread the instance answers nothing until the senders have given up.
  EXPECT_EQ(TSingleInstance::Deliver("TallyraTest", first.Dir.path(), CloseMessage, 300),
            TDelivery::dlNoAnswer);
  TSingleInstance start("TallyraTest", first.Dir.path());
  EXPECT_FALSE(start.Acquire(300));
  EXPECT_FALSE(start.HandedOver());
  EXPECT_EQ(start.Problem(), NoAnswerText(300));
  test::RunEventsFor(500); // the instance runs again and reads what waited for it
  EXPECT_EQ(first.Closes, 0);
  EXPECT_EQ(first.Activations, 0);

  // Told to go ahead, then hung up on before the instance read a word of it.
  QLocalSocket sender;
  sender.connectToServer(first->SocketName());
  ASSERT_TRUE(sender.waitForConnected(5000));
  sender.write(QByteArray(CloseMessage) + '\n');
  ASSERT_TRUE(sender.waitForBytesWritten(5000));
  ASSERT_TRUE(test::WaitUntil([&] {
    sender.waitForReadyRead(1);
    return sender.canReadLine();
  }));
  EXPECT_EQ(sender.readLine().trimmed(), TakenAnswer);
  sender.write(QByteArray(GoAheadMessage) + '\n');
  ASSERT_TRUE(sender.waitForBytesWritten(5000));
  sender.abort();
  EXPECT_TRUE(test::WaitUntil([&] { return first.Closes == 1; }));
  // And the instance still takes what is sent to it as before.
  EXPECT_TRUE(OtherStart<bool>(
      [&] { return TSingleInstance::SendMessage("TallyraTest", first.Dir.path(), ActivateMessage); }));
  EXPECT_TRUE(test::WaitUntil([&] { return first.Activations == 1; }));
  EXPECT_EQ(first.Closes, 1);
}

TEST(SingleInstance, TheLockIsFreedWithTheInstance) {
  QTemporaryDir dir;
  {
    TSingleInstance first("TallyraTest", dir.path());
    ASSERT_TRUE(first.Acquire());
  }
  TSingleInstance next("TallyraTest", dir.path());
  EXPECT_TRUE(next.Acquire());
  EXPECT_FALSE(TSingleInstance::SendMessage("Nobody", dir.path(), ActivateMessage, 200));
}

} // namespace
} // namespace tallyra::app
