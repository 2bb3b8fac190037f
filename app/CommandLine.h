#pragma once
// What Tallyra's command line asks for before any window is made: the usage
// text, the close request to a running instance, and whether a window can be
// shown at all (Qt ends the program with a bare abort when it finds no display).

#include <QString>
#include <QStringList>
#include <functional>

namespace tallyra::app {

enum class TStartMode {
  smRun,          // start the program (with the instrument and instance numbers, if given)
  smHelp,         // print the usage text
  smClose,        // ask the running instance to close
  smUnknownOption // an option neither Tallyra nor Qt knows: say so and end
};

// args: the command-line arguments after the program name.
TStartMode StartMode(const QStringList& args);

// The first argument that looks like an option (a dash and more, not a
// number) and is none of Tallyra's or Qt's own; empty when there is none. A
// Qt option's value is no option of its own, whatever it looks like.
QString UnknownOption(const QStringList& args);
// What is printed for it: the option, and where the command line is told.
QString UnknownOptionText(const QString& option);

QString UsageText();

// The variable of the environment by name; an unset one reads as empty.
using TEnvironmentLookup = std::function<QString(const char* name)>;

// Why no window can be shown: no display for the platform Qt would choose
// (QT_QPA_PLATFORM, else an X or Wayland display), with how to run Tallyra
// without one. Empty when one is there, or when a platform that needs none is
// chosen (QT_QPA_PLATFORM=offscreen, or Qt's own -platform argument).
QString DisplayProblem(const TEnvironmentLookup& env, const QStringList& args);

} // namespace tallyra::app
