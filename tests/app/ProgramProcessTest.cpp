// The program started as a process: one instance per user, and the "close"
// message that ends it as its close button would.
#include "tests/app/TestApp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    if (FFirst.state() != QProcess::NotRunning) {
      FFirst.kill();
      FFirst.waitForFinished(10000);
    }
  }
  void Start(QProcess& p, const QStringList& args = {}) {
    p.setProcessEnvironment(FEnv);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QString::fromUtf8(TALLYRA_APP_EXE), args);
    ASSERT_TRUE(p.waitForStarted(20000));
  }
  QTemporaryDir FHome;
  QProcessEnvironment FEnv;
  QProcess FFirst;
};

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

  QProcess closer;
  Start(closer, {"--close"});
  ASSERT_TRUE(closer.waitForFinished(30000));
  EXPECT_EQ(closer.exitCode(), 0);
  ASSERT_TRUE(FFirst.waitForFinished(30000)) << "the close message ends the first instance";
  EXPECT_EQ(FFirst.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(FFirst.exitCode(), 0);
  // Closing saved the settings.
  const QByteArray settings = test::ReadAll(FHome.filePath("config/Morvane/Tallyra/Settings.xml"));
  EXPECT_TRUE(settings.contains("fmMain.Properties")) << settings.toStdString();

  // With no instance running, a close message finds no one.
  QProcess nobody;
  Start(nobody, {"--close"});
  ASSERT_TRUE(nobody.waitForFinished(30000));
  EXPECT_EQ(nobody.exitCode(), 1);
}

} // namespace
} // namespace tallyra::app
