// The command line before any window: usage, the close request, and whether
// the environment offers a display for the platform Qt would choose.

#include "app/CommandLine.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

// A file of the clone, as text; empty (and the test failed) when it cannot be read.
QString SourceText(const char* path) {
  QFile file(QStringLiteral(TALLYRA_SOURCE_DIR "/") + QLatin1String(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QString::fromUtf8(file.readAll());
}

TEST(CommandLine, StartModes) {
  EXPECT_EQ(StartMode({}), TStartMode::smRun);
  EXPECT_EQ(StartMode({"1", "1"}), TStartMode::smRun);
  EXPECT_EQ(StartMode({"--help"}), TStartMode::smHelp);
  EXPECT_EQ(StartMode({"-h"}), TStartMode::smHelp);
  EXPECT_EQ(StartMode({"--close"}), TStartMode::smClose);
  EXPECT_EQ(StartMode({"--close", "--help"}), TStartMode::smHelp);
  EXPECT_TRUE(UsageText().startsWith("Usage: bash scripts/run.sh [instrument instance]\n"));
}

// --close is no close button: it closes during a search or a read too, by
// cancelling it, where the button does nothing. The help and the README say so.
TEST(CommandLine, TheHelpAndTheReadmeSayWhatCloseDoes) {
  const QString readme = SourceText("README.md").simplified();
  for (const QString& text : {UsageText().simplified(), readme}) {
    EXPECT_FALSE(text.contains("as its close button would")) << text.toStdString();
    EXPECT_TRUE(text.contains("also while it finds or reads data files, which its close button does not: "
                              "the search or read is cancelled."))
        << text.toStdString();
  }
}

// A mistyped option ends the program with a word, whatever else is given; Qt's
// own options and their values, and Tallyra's numbers, are no mistake.
TEST(CommandLine, UnknownOptions) {
  const struct {
    QStringList Args;
    const char* Unknown;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"1", "1", "-x"}, "-x"},
      {{"--help", "--bogus"}, "--bogus"},
      {{"--close", "--clsoe"}, "--clsoe"},
      {{"--help="}, "--help="},
      {{"-platform", "offscreen", "--platform=minimal", "-reverse", "1", "2"}, ""},
      {{"-style", "--bogus"}, ""}, // the style's name, odd as it is
      {{"--style=fusion", "-stylesheet", "a.qss", "--nope"}, "--nope"},
      {{"-1", "-"}, ""},
      {{"-platformx"}, "-platformx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    EXPECT_EQ(UnknownOption(c.Args), QString::fromLatin1(c.Unknown));
    if (*c.Unknown) {
      EXPECT_EQ(StartMode(c.Args), TStartMode::smUnknownOption);
    }
  }
  const QString text = UnknownOptionText("--bogus");
  EXPECT_TRUE(text.contains("unknown option \"--bogus\"")) << text.toStdString();
  EXPECT_TRUE(text.contains("--help")) << text.toStdString();
}

// The README's commands for the program's own options are ones that run here:
// no command named tallyra is installed; scripts/run.sh hands its arguments
// on to the program it builds.
TEST(CommandLine, TheReadmeGivesCommandsThatRun) {
  const QString text = SourceText("README.md");
  const QString script = SourceText("scripts/run.sh");
  for (const char* option : {"--help", "--close"}) {
    SCOPED_TRACE(option);
    EXPECT_FALSE(text.contains(QStringLiteral("`tallyra %1").arg(option)));
    EXPECT_TRUE(text.contains(QStringLiteral("bash scripts/run.sh %1").arg(option)));
    EXPECT_TRUE(text.contains(QStringLiteral("build/app/tallyra %1").arg(option)));
  }
  EXPECT_TRUE(script.contains("exec ./build/app/tallyra \"$@\"")) << script.toStdString();
}

// No command named tallyra is installed: the commands that the help and the
// missing-display message give are run from the clone, with its run script or
// the program that script builds, as the README gives them.
TEST(CommandLine, ItsCommandsRunFromTheClone) {
  const QString readmeText = SourceText("README.md");
  const QString script = SourceText("scripts/run.sh");
  const struct {
    const char* Name;
    QString Text;
  } texts[] = {
      {"--help", UsageText()},
      {"no display", DisplayProblem([](const char*) { return QString(); }, {})},
  };
  // tallyra alone, as a command or after a variable or xvfb-run.
  const QRegularExpression bare(QStringLiteral("(^|[\\s=])tallyra\\b"), QRegularExpression::MultilineOption);
  const QRegularExpression scripts(QStringLiteral("\\bbash\\s+(\\S+)"));
  const QRegularExpression programs(QStringLiteral("(\\S+)/tallyra\\b"));
  for (const auto& t : texts) {
    SCOPED_TRACE(t.Name);
    EXPECT_FALSE(t.Text.contains(bare)) << t.Text.toStdString();
    int found = 0;
    for (auto it = scripts.globalMatch(t.Text); it.hasNext(); ++found) {
      const QString path = it.next().captured(1);
      EXPECT_TRUE(QFile::exists(QStringLiteral(TALLYRA_SOURCE_DIR "/") + path)) << path.toStdString();
    }
    EXPECT_GT(found, 0);
    for (auto it = programs.globalMatch(t.Text); it.hasNext();) {
      const QString program = it.next().captured(0);
      EXPECT_TRUE(script.contains("./" + program + " \"$@\"")) << program.toStdString();
    }
    // Without a display: the README's two ways, run or shown on a virtual display.
    for (const char* command :
         {"QT_QPA_PLATFORM=offscreen bash scripts/run.sh", "xvfb-run bash scripts/run.sh"}) {
      EXPECT_TRUE(t.Text.contains(command)) << command;
      EXPECT_TRUE(readmeText.contains(command)) << command;
    }
  }
  EXPECT_TRUE(UsageText().contains("build/app/tallyra"));
}

TEST(CommandLine, ADisplayForThePlatformQtWouldChoose) {
  const struct {
    const char* Name;
    QMap<QString, QString> Env;
    QStringList Args;
    bool Problem;
  } cases[] = {
      {"nothing set", {}, {}, true},
      {"an X display", {{"DISPLAY", ":0"}}, {}, false},
      {"a Wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
      {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
      {"offscreen with options", {{"QT_QPA_PLATFORM", "offscreen:size=800x600"}}, {}, false},
      {"xcb without X", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, {}, true},
      {"xcb with X", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, {}, false},
      {"wayland without Wayland", {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":1"}}, {}, true},
      {"wayland, else xcb", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, {}, false},
      {"wayland, else xcb, neither", {{"QT_QPA_PLATFORM", "wayland-egl;xcb"}}, {}, true},
      {"Qt's -platform argument", {}, {"-platform", "offscreen"}, false},
      {"an empty QT_QPA_PLATFORM", {{"QT_QPA_PLATFORM", ""}}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString problem =
        DisplayProblem([&](const char* name) { return c.Env.value(QString::fromLatin1(name)); }, c.Args);
    EXPECT_EQ(!problem.isEmpty(), c.Problem) << problem.toStdString();
    if (c.Problem) {
      EXPECT_TRUE(problem.contains("needs a desktop session"));
      EXPECT_TRUE(problem.contains("QT_QPA_PLATFORM=offscreen"));
      EXPECT_TRUE(problem.contains("xvfb-run"));
    }
  }
}

} // namespace
} // namespace tallyra::app
