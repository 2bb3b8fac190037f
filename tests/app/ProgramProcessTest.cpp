// The program started as a process: one instance per user, and the "close"
// message that ends it as its close button would.
#include "app/platform/SingleInstance.h"
#include "tests/app/TestApp.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace tallyra::app {
namespace {

class ProgramProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FHome.isValid());
    QDir().mkpath(FHome.filePath("runtime"));
    QFile::setPermissions(FHome.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FEnv = QProcessEnvironment::systemEnvironment();
    FEnv.insert("QT_QPA_PLATFORM", "offscreen");
    FEnv.insert("XDG_CONFIG_HOME", FHome.filePath("config"));
    FEnv.insert("XDG_RUNTIME_DIR", FHome.filePath("runtime"));
    FEnv.insert("TEMP", FHome.filePath("temp"));
  }
  void TearDown() override {
    for (QProcess* p : {&FFirst, &FNext})
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
      }
  }
  void Start(QProcess& p, const QStringList& args = {}) {
    p.setProcessEnvironment(FEnv);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QString::fromUtf8(TALLYRA_APP_EXE), args);
    ASSERT_TRUE(p.waitForStarted(20000));
  }
  // p runs as the one instance, and the close message ends it.
  void ExpectRunningThenClose(QProcess& p) {
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          return p.state() == QProcess::Running && QFile::exists(FHome.filePath("runtime/Tallyra.socket"));
        },
        60000))
        << "the start must run itself, exit code " << p.exitCode();
    QProcess closer;
    Start(closer, {"--close"});
    ASSERT_TRUE(closer.waitForFinished(30000));
    EXPECT_EQ(closer.exitCode(), 0);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
  }
  QTemporaryDir FHome;
  QProcessEnvironment FEnv;
  QProcess FFirst, FNext;
};

// An instance on its way out holds its lock but takes no more starts (this
// test holds the lock in its place): a start waits for it to end, then runs.
TEST_F(ProgramProcessTest, AStartWaitsForTheInstanceOnItsWayOutAndThenRuns) {
  QLockFile ending(FHome.filePath("runtime/Tallyra.lock"));
  ASSERT_TRUE(ending.tryLock(0));
  Start(FNext);
  test::RunEventsFor(1000); // the start finds the lock held and no one to take it
  ending.unlock();
  ExpectRunningThenClose(FNext);
}

TEST_F(ProgramProcessTest, OneInstanceAndTheCloseMessage) {
  Start(FFirst);
  // Ready once its socket is there.
  ASSERT_TRUE(
      test::WaitUntil([&] { return QFile::exists(FHome.filePath("runtime/Tallyra.socket")); }, 30000));

  QProcess second;
  Start(second);
  ASSERT_TRUE(second.waitForFinished(30000)) << "a second start must end by itself";
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(FFirst.state(), QProcess::Running) << "the first instance carries on";

  // A mistyped option is not handed to the running instance as a start.
  QProcess mistyped;
  mistyped.setProcessEnvironment(FEnv);
  mistyped.start(QString::fromUtf8(TALLYRA_APP_EXE), {"--bogus"});
  ASSERT_TRUE(mistyped.waitForFinished(30000));
  EXPECT_EQ(mistyped.exitCode(), 2);
  const QString said = QString::fromLocal8Bit(mistyped.readAllStandardError());
  EXPECT_TRUE(said.contains("unknown option \"--bogus\"")) << said.toStdString();
  EXPECT_TRUE(said.contains("--help")) << said.toStdString();
  EXPECT_EQ(FFirst.state(), QProcess::Running);

  QProcess closer;
  Start(closer, {"--close"});
  ASSERT_TRUE(closer.waitForFinished(30000));
  EXPECT_EQ(closer.exitCode(), 0);
  // A start right after the close, while the first may still be on its way
  // out, is not handed to it: it runs once the first has ended.
  Start(FNext);
  ASSERT_TRUE(FFirst.waitForFinished(30000)) << "the close message ends the first instance";
  EXPECT_EQ(FFirst.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(FFirst.exitCode(), 0);
  // Closing saved the settings.
  const QByteArray settings = test::ReadAll(FHome.filePath("config/Morvane/Tallyra/Settings.xml"));
  EXPECT_TRUE(settings.contains("fmMain.Properties")) << settings.toStdString();
  ExpectRunningThenClose(FNext);

  // With no instance running, a close message finds no one.
  QProcess nobody;
  Start(nobody, {"--close"});
  ASSERT_TRUE(nobody.waitForFinished(30000));
  EXPECT_EQ(nobody.exitCode(), 1);
}

// A close request or a start that gave up waiting for an instance that was
// stopped (kill -STOP) has told its user that nothing happened: when the
// instance runs again, it carries on as it was, and a close request that waits
// closes it.
TEST_F(ProgramProcessTest, WhatASenderGaveUpOnIsNotCarriedOutLater) {
  Start(FFirst);
  ASSERT_TRUE(
      test::WaitUntil([&] { return QFile::exists(FHome.filePath("runtime/Tallyra.socket")); }, 30000));
  const QString runtime = FHome.filePath("runtime");
  const auto pid = static_cast<pid_t>(FFirst.processId());
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  // The senders wait a second here, not the 30 seconds of the command line.
  const TDelivery close = TSingleInstance::Deliver("Tallyra", runtime, CloseMessage, 1000);
  TSingleInstance start("Tallyra", runtime);
  const bool startRuns = start.Acquire(1000);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  EXPECT_EQ(close, TDelivery::dlNoAnswer);
  EXPECT_FALSE(startRuns);
  EXPECT_FALSE(start.HandedOver());
  EXPECT_EQ(start.Problem(), NoAnswerText(1000));
  // A later message answered: the instance runs again, and a second more is
  // time enough for it to act on the earlier ones, as it did before.
  EXPECT_TRUE(TSingleInstance::SendMessage("Tallyra", runtime, "nonsense", 30000));
  EXPECT_FALSE(FFirst.waitForFinished(1000)) << "the instance closed for a close request reported as failed";
  ASSERT_EQ(FFirst.state(), QProcess::Running);
  ExpectRunningThenClose(FFirst);
}

// What needs no window works without a display; without one, the program says
// that it needs a desktop session and how to check it headless, instead of
// Qt's abort.
TEST_F(ProgramProcessTest, HelpCloseAndAMissingDisplayAreAnsweredInWords) {
  struct TRun {
    int Code = -1;
    QProcess::ExitStatus Status = QProcess::CrashExit;
    QString Out, Err;
  };
  auto run = [&](const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(TALLYRA_APP_EXE), args);
    TRun r;
    if (!p.waitForStarted(20000)) return r;
    if (!p.waitForFinished(20000)) {
      p.kill(); // a window was opened instead
      p.waitForFinished(10000);
      return r;
    }
    r.Code = p.exitCode();
    r.Status = p.exitStatus();
    r.Out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.Err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
  };
  QProcessEnvironment headless = FEnv;
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    headless.remove(name);

  for (const QProcessEnvironment& env : {FEnv, headless}) {
    const TRun help = run({"--help"}, env);
    EXPECT_EQ(help.Status, QProcess::NormalExit);
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(help.Out.startsWith("Usage: bash scripts/run.sh")) << help.Out.toStdString();
    EXPECT_TRUE(help.Out.contains("xvfb-run")) << help.Out.toStdString();

    const TRun close = run({"--close"}, env);
    EXPECT_EQ(close.Status, QProcess::NormalExit);
    EXPECT_EQ(close.Code, 1);
    EXPECT_TRUE(close.Err.contains("not running")) << close.Err.toStdString();

    // Said before a display is looked for.
    const TRun bogus = run({"--bogus"}, env);
    EXPECT_EQ(bogus.Status, QProcess::NormalExit);
    EXPECT_EQ(bogus.Code, 2);
    EXPECT_TRUE(bogus.Err.startsWith("tallyra: unknown option \"--bogus\"")) << bogus.Err.toStdString();
    EXPECT_FALSE(bogus.Err.contains("desktop session")) << bogus.Err.toStdString();
  }

  const TRun noDisplay = run({}, headless);
  EXPECT_EQ(noDisplay.Status, QProcess::NormalExit);
  EXPECT_EQ(noDisplay.Code, 1);
  EXPECT_TRUE(noDisplay.Err.contains("needs a desktop session")) << noDisplay.Err.toStdString();
  EXPECT_TRUE(noDisplay.Err.contains("QT_QPA_PLATFORM=offscreen")) << noDisplay.Err.toStdString();
  EXPECT_TRUE(noDisplay.Err.contains("xvfb-run bash scripts/run.sh")) << noDisplay.Err.toStdString();
  EXPECT_FALSE(QFile::exists(FHome.filePath("runtime/Tallyra.lock"))) << "no instance was started";
}

} // namespace
} // namespace tallyra::app
