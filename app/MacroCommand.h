#pragma once
// One command line of a ChemStation macro file. A macro file is a small
// program in ChemStation's command language: arguments are separated by
// commas and texts stand in double quotes with no escaping at all. A path or
// a signal name that holds a quote or a line break would therefore end its
// argument early or start a command of its own, so every argument is checked
// before a line is written (Problem()), and numbers are always written with
// "." whatever the user's locale, since "12,5" would be read as two arguments.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tallyra::app {

enum class TMacroArgKind { Quoted, Number, Integer };

struct TMacroArg {
  TMacroArgKind Kind = TMacroArgKind::Quoted;
  QString Text;      // Quoted
  double Number = 0; // Number
  int32_t Integer = 0;
};

class TMacroCommand {
public:
  // Load the data file (data folder path).
  static TMacroCommand SR_LoadFile(const QString& path);
  // Load the data file and zoom to the peak of the signal at the retention time.
  static TMacroCommand SR_ZoomPeak(const QString& path, const QString& signal, double rt);
  // Overlay the data file on the one shown.
  static TMacroCommand SR_OverlayFile(const QString& path);
  static TMacroCommand SR_Save();
  // The last command Tallyra sends before it closes.
  static TMacroCommand SR_NavOn();
  // Load and requantitate the data file; ChemStation answers through REFRESH.INI.
  static TMacroCommand SR_LoadAndQuantFile(const QString& path);
  // The multi-chromatogram report: start (signal and reference wavelength and
  // bandwidth), one extract per data file, finish.
  static TMacroCommand SRM_Start(int32_t signal, int32_t signalBandwidth, int32_t reference,
                                 int32_t referenceBandwidth);
  static TMacroCommand SRM_Extract(const QString& path);
  static TMacroCommand SRM_Finish();

  // Reads back a line as Text() writes it, for callers that keep commands as
  // text. Nothing, with the reason in problem, for anything else: an unknown
  // command word, arguments of the wrong number or kind (a quote inside a
  // quoted argument or a "12,5" shows up this way), or stray characters.
  static std::optional<TMacroCommand> Parse(const QString& line, QString* problem = nullptr);

  const QString& Word() const { return FWord; }
  const std::vector<TMacroArg>& Args() const { return FArgs; }

  // The line as it goes into the macro file (before encoding). Only
  // meaningful when Problem() is empty.
  QString Text() const;
  // Why this command cannot be written safely; empty when it can.
  QString Problem() const;
  // ChemStation reports the end of this command in REFRESH.INI in its trigger folder.
  bool AnswersInTriggerFolder() const;

private:
  TMacroCommand(QString word, std::vector<TMacroArg> args);

  QString FWord;
  std::vector<TMacroArg> FArgs;
};

// A number as a macro argument: up to 15 significant digits, "." as decimal
// separator, fixed notation from 0.00001 up to 15 integer digits, otherwise
// "1.5E-6" style. Not defined for infinities and NaN (Problem() refuses them).
QString FormatMacroNumber(double value);

// Why text cannot stand between the double quotes of a macro argument: a
// double quote, a control character, or a character Windows-1252 cannot
// encode. Empty when it can.
QString MacroTextProblem(const QString& text);

// text with control characters shown as \xHH, for messages and log lines
// that must stay on one line.
QString VisibleText(const QString& text);

} // namespace tallyra::app
