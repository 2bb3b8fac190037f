#pragma once
// The link to a running Agilent ChemStation. ChemStation has no programming
// interface we can use, so the link is a file hand-over in the instrument's
// Temp folder: ChemStation leaves a start-up file (TY~i.TXT) and a
// current-data-file file (TY~i.ini) there, Tallyra writes macro files
// (TY~i.MAC) that ChemStation runs and deletes, and ChemStation reports data
// folders it has requantitated in REFRESH.INI in its trigger folder. i is the
// ChemStation instance number from Tallyra's command line.
//
// The link is set up once, when it is created; a ChemStation started later is
// not seen until Tallyra is restarted.

#include "app/MacroCommand.h"
#include "app/platform/ForeignWindows.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tallyra::app {

class TDialogs;
class TEnvironment;
class TIniFile;
struct TPlatform;

// What the link found, in the order it looks.
enum class TChemStationState {
  csUnset,        // no valid instrument and instance on the command line: no link at all
  csMissing,      // no ChemStation configuration names an existing installation folder
  csDisconnected, // installation found, but no start-up file in the Temp folder
  csOnline,       // start-up file found, instance runs with the instrument
  csOffline       // start-up file found, instance runs without the instrument
};

// How a refused command is told to the user; a log line is written either way.
enum class TRefusalReport {
  rrMessage, // an error message, each problem once: the command existed only to reach ChemStation
  rrStatus   // the OnRefused event (the status bar): the command's own work was done without it,
             // as a step through the grid moves the current cell whether ChemStation sees it or not
};

// The words a refused command is answered with, in a message box or the status bar.
inline QString RefusedCommandText(const QString& problem) {
  return QStringLiteral("Command not sent to ChemStation: ") + problem;
}

class TChemStation {
public:
  // Receives the text of the status bar's ChemStation panel whenever the link changes it.
  using TStatusEvent = std::function<void(const QString&)>;
  // Receives the link's log events (the main window's Log writes them to TY.LOG).
  using TLogEvent = std::function<void(const QString&)>;
  // Receives the problem of every refused command: with rrStatus when the
  // receiver need only show it in its place (a command refused with rrStatus,
  // or the first refusal of a problem, whose message box is the answer), with
  // rrMessage when its problem has had its message box already (that command
  // did nothing at all, so the receiver must say so again). An empty problem
  // when a macro was written after a refusal.
  using TRefusedEvent = std::function<void(const QString& problem, TRefusalReport report)>;

  // params: the command-line arguments after the program name (instrument,
  // instance). Uses the platform's environment (folders), dialogs (refused
  // commands) and foreign windows (the ChemStation window); they must outlive
  // the link. onStatus is called during construction already.
  TChemStation(const TPlatform& platform, const QStringList& params, TStatusEvent onStatus = {});
  TChemStation(const TChemStation&) = delete;
  TChemStation& operator=(const TChemStation&) = delete;
  ~TChemStation();

  int32_t Instrument() const { return FInstrument; }
  int32_t Instance() const { return FInstance; }
  // "InstName" of the start-up file.
  const QString& Name() const { return FName; }
  // The installation folder ([PCS] Path), a path of this machine.
  const QString& Path() const { return FPath; }
  const QString& DdeName() const { return FDdeName; }
  bool Offline() const { return FOffline; }
  // With a trailing delimiter; empty when not located.
  const QString& TempPath() const { return FTempPath; }
  // The ChemStation main window, 0 when not found.
  TWindowHandle Handle() const { return FHandle; }
  // The folder ChemStation writes REFRESH.INI into; empty when unknown.
  const QString& TriggerPath() const { return FTriggerPath; }
  // The configuration file that gave Path(); nullptr when none did.
  const TIniFile* Ini() const { return FIni.get(); }

  TChemStationState State() const { return FState; }
  // The status panel text the link last set; empty while it set none.
  const QString& StatusText() const { return FStatusText; }

  // Files of the hand-over; empty while their folder is unknown.
  QString StartupFileName() const;
  QString CurrentDataFileName() const;
  QString MacroFileName() const;
  QString MacroTempFileName() const;
  QString LogFileName() const;
  QString RefreshFileName() const;

  // Why commands cannot be sent now (no Temp folder; with needTrigger also no
  // trigger folder, which commands answered through REFRESH.INI need); empty
  // when they can. Callers about to change data for a command (requantitation
  // deletes the old results first) ask this before they start.
  QString CommandProblem(bool needTrigger = false) const;

  // Writes one macro file holding the commands, in order: under a temporary
  // name first, then moved to TY~i.MAC, so ChemStation never reads a
  // half-written macro; one not yet taken is replaced. Refuses (nothing
  // written, a log line, an error message the first time that problem comes
  // up and the OnRefused event after it, or only the OnRefused event as
  // report says) when CommandProblem() or any command's Problem() is not
  // empty. False when refused or when the file could not be written or moved
  // (logged only). noWait is not used.
  bool RunMacro(const std::vector<TMacroCommand>& commands, bool noWait = false,
                TRefusalReport report = TRefusalReport::rrMessage);
  bool RunMacro(std::initializer_list<TMacroCommand> commands);
  // The same for commands kept as text: each line must read back as a
  // command (TMacroCommand::Parse), else the macro is refused.
  bool RunMacro(const QStringList& lines, bool noWait = false);

  // [ChemStation] DataFile of the current-data-file file as a path of this
  // machine; empty when the file or the key is missing.
  QString CurrentDataFile() const;

  // Raises the ChemStation window to the top without activating it; nothing without a window.
  void Activate();

  // The log events of the link: "RenameFile error <temporary> <final>" and
  // "Refused <why>" for a refused command.
  void SetOnLog(TLogEvent onLog) { FOnLog = std::move(onLog); }
  void SetOnRefused(TRefusedEvent onRefused) { FOnRefused = std::move(onRefused); }
  // The requantitation and report commands start with a fresh log.
  void DeleteLog();

  // Creates (or empties) REFRESH.INI in the trigger folder; refused like a
  // command when there is no trigger folder.
  bool CreateRefreshFile();

  // Test seam: the macro signature source (numbers 0 to 999999998).
  void SetSignatureSource(std::function<uint32_t()> source) { FSignature = std::move(source); }

  // Window look-up: true when window is the ChemStation window of this instrument.
  bool EnumChemStationWindow(const TForeignWindow& window) const;

private:
  void SetStatus(TChemStationState state, const QString& text);
  bool LocateConfiguration();
  void LocateTempPath();
  void ReadStartupFile(const QString& fileName);
  void Refuse(const QString& problem, TRefusalReport report = TRefusalReport::rrMessage);
  void Log(const QString& text);

  const TEnvironment& FEnv;
  TDialogs* FDialogs;
  TForeignWindows* FWindows;
  TStatusEvent FOnStatus;
  TLogEvent FOnLog;
  TRefusedEvent FOnRefused;
  bool FRefusalReported = false; // the OnRefused event has a refusal standing
  std::function<uint32_t()> FSignature;

  std::unique_ptr<TIniFile> FIni;
  int32_t FInstrument = 0;
  int32_t FInstance = 0;
  QString FName;
  QString FPath;
  QString FDdeName;
  bool FOffline = false;
  QString FTempPath;
  TWindowHandle FHandle = 0;
  QString FTriggerPath;
  TChemStationState FState = TChemStationState::csUnset;
  QString FStatusText;
  QStringList FShownProblems;
};

// The data folders a REFRESH.INI lists: every line after the first (a section
// header) is key=path; the key is ignored, the path is converted from its
// Windows form, and paths that are not existing folders are left out.
QStringList ReadRefreshFile(const QString& fileName, const TEnvironment& env);

// "yyyymmddhhnnss": year, month, day, 24-hour clock, minutes, seconds.
QString DateTimeStamp(const QDateTime& dateTime);

// Deletes every file named prefix + "*." + extension (any case) in the
// temporary folder (GetTempFolder); failures are ignored.
void DeleteTempFiles(const QString& prefix, const QString& extension, const TEnvironment& env);
void DeleteTempFiles(const QString& prefix, const QString& extension);

} // namespace tallyra::app
