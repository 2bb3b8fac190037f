#include "app/CommandLine.h"

#include <algorithm>

namespace tallyra::app {

namespace {

// How to run Tallyra where there is no desktop. No command named tallyra is
// installed: these are run in the clone's folder, as the README gives them.
const char* const WithoutADesktop =
    "  QT_QPA_PLATFORM=offscreen bash scripts/run.sh   runs it without showing anything\n"
    "  xvfb-run bash scripts/run.sh                    runs it on a virtual display (package xvfb)\n";

// The options QApplication takes for itself (with one dash or two), and
// which of them take a value, as the next argument or after '='.
const char* const QtOptionsWithValue[] = {"platform",
                                          "platformpluginpath",
                                          "platformtheme",
                                          "plugin",
                                          "qwindowgeometry",
                                          "geometry",
                                          "qwindowtitle",
                                          "title",
                                          "qwindowicon",
                                          "icon",
                                          "session",
                                          "display",
                                          "name",
                                          "style",
                                          "stylesheet",
                                          "qmljsdebugger"};
const char* const QtFlags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb", "sync"};

} // namespace

QString UnknownOption(const QStringList& args) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Tallyra's own arguments are numbers (a negative one is no option either).
    if (a.size() < 2 || !a.startsWith(QLatin1Char('-'))) continue;
    bool number = false;
    a.toLongLong(&number);
    if (number) continue;
    if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--close")) continue;
    const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
    const QString key = name.section(QLatin1Char('='), 0, 0);
    const bool withValue = std::any_of(std::begin(QtOptionsWithValue), std::end(QtOptionsWithValue),
                                       [&](const char* o) { return key == QLatin1String(o); });
    if (withValue) {
      if (!name.contains(QLatin1Char('='))) ++i; // the value follows
      continue;
    }
    if (std::any_of(std::begin(QtFlags), std::end(QtFlags),
                    [&](const char* o) { return name == QLatin1String(o); }))
      continue;
    return a;
  }
  return {};
}

QString UnknownOptionText(const QString& option) {
  return QStringLiteral("tallyra: unknown option \"%1\"\n"
                        "Run it with --help to see its command line.\n")
      .arg(option);
}

TStartMode StartMode(const QStringList& args) {
  if (!UnknownOption(args).isEmpty()) return TStartMode::smUnknownOption;
  if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h")))
    return TStartMode::smHelp;
  if (args.contains(QStringLiteral("--close"))) return TStartMode::smClose;
  return TStartMode::smRun;
}

QString UsageText() {
  return QStringLiteral(
             "Usage: bash scripts/run.sh [instrument instance]\n"
             "       bash scripts/run.sh --close\n"
             "       bash scripts/run.sh --help\n"
             "\n"
             "Run these in the folder of Tallyra's clone: Tallyra is not installed as a command.\n"
             "scripts/run.sh builds the program as build/app/tallyra and hands it its arguments;\n"
             "once built, build/app/tallyra takes the same arguments itself.\n"
             "\n"
             "Tallyra shows the quantitation results of Agilent ChemStation data folders side by side.\n"
             "\n"
             "  instrument instance  ChemStation's instrument and instance numbers (each 1 to 4), which\n"
             "                       ChemStation gives when it starts Tallyra; without them Tallyra works\n"
             "                       on files alone and refuses ChemStation commands.\n"
             "  --close              closes the running Tallyra, also while it finds or reads data files,\n"
             "                       which its close button does not: the search or read is cancelled.\n"
             "  --help, -h           shows this text.\n"
             "\n"
             "Tallyra needs a desktop session (an X or Wayland display). To check it without one, in\n"
             "the clone's folder:\n") +
         QString::fromLatin1(WithoutADesktop);
}

QString DisplayProblem(const TEnvironmentLookup& env, const QStringList& args) {
  if (args.contains(QStringLiteral("-platform")) || args.contains(QStringLiteral("--platform"))) return {};
  const bool x = !env("DISPLAY").isEmpty();
  const bool wayland = !env("WAYLAND_DISPLAY").isEmpty();
  // QT_QPA_PLATFORM may list several platforms (tried in order), each with options after ':'.
  QStringList platforms;
  for (const QString& p : env("QT_QPA_PLATFORM").split(QLatin1Char(';'), Qt::SkipEmptyParts))
    platforms << p.section(QLatin1Char(':'), 0, 0).trimmed();
  platforms.removeAll(QString());
  // Qt takes the first platform of the list that starts; without a list, an X
  // display or a Wayland one.
  const auto usable = [&](const QString& p) {
    if (p.startsWith(QStringLiteral("xcb"))) return x;
    if (p.startsWith(QStringLiteral("wayland"))) return wayland;
    return true; // offscreen, minimal, vnc, eglfs, linuxfb: no display wanted
  };
  const bool missing =
      platforms.isEmpty() ? !x && !wayland : std::none_of(platforms.begin(), platforms.end(), usable);
  if (!missing) return {};
  return QStringLiteral(
             "Tallyra needs a desktop session, and there is none here: no display is set (DISPLAY for X, "
             "WAYLAND_DISPLAY for Wayland).\n"
             "Start it from a desktop, or check it without one, in the folder of Tallyra's clone:\n") +
         QString::fromLatin1(WithoutADesktop);
}

} // namespace tallyra::app
