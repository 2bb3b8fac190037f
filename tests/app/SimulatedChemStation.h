#pragma once
// A stand-in for Agilent ChemStation that plays its side of the file
// hand-over, for tests of the ChemStation link. It lays out an installation
// under a folder of its own (drive C, the common application-data folder and
// the Windows folder as the environment variables of the platform layer
// name them), and on each Poll() takes the waiting macro file, records it,
// and carries out its commands: SR_LoadFile makes the data file ChemStation's
// current one; SR_LoadAndQuantFile writes new results workbooks, touches the
// data folder and reports it in REFRESH.INI in the trigger folder, at once,
// late, never, or in two writes.
//
// Poll() can be driven step by step from the test, or by a thread of the
// simulator's own (StartPolling) that polls every millisecond.

#include "app/platform/Environment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tallyra::app::test {

enum class TSimAnswer {
  AtOnce,        // REFRESH.INI in the poll that takes the macro
  Late,          // REFRESH.INI LatePolls polls after the macro was taken
  Never,         // the macro is taken, nothing ever answers (ChemStation hung)
  TwoStepRefresh // REFRESH.INI written as its header first, the data line one poll later
};

// Where the installation's configuration is written.
enum class TSimConfig { CommonAppData, WindowsFolder, WinIni };

struct TSimSetup {
  int Instrument = 1;
  int Instance = 1;
  bool WriteConfiguration = true;
  TSimConfig Config = TSimConfig::CommonAppData;
  // Temp folder in the common application-data tree (newer installations)
  // instead of the instrument folder.
  bool CommonTempFolder = false;
  // The instance is running: the start-up file is there.
  bool Running = true;
  QString InstName = QStringLiteral("Instrument 1");
  bool Offline = false;
  TSimAnswer Answer = TSimAnswer::AtOnce;
  int LatePolls = 3;
};

class TSimulatedChemStation {
public:
  struct TTakenMacro {
    QByteArray Bytes;
    QStringList Commands; // the lines between the name line and "EndMacro"
    bool WellFormed = false;
  };

  TSimulatedChemStation(const QString& root, const TSimSetup& setup = {});
  TSimulatedChemStation(const TSimulatedChemStation&) = delete;
  TSimulatedChemStation& operator=(const TSimulatedChemStation&) = delete;
  ~TSimulatedChemStation();

  // The environment variables that point the platform layer at this installation.
  void Configure(TMemoryEnvironment& env) const;

  // Paths of this machine.
  QString DriveC() const { return FRoot + QStringLiteral("/c"); }
  QString CommonAppData() const { return FRoot + QStringLiteral("/ProgramData"); }
  QString WindowsFolder() const { return FRoot + QStringLiteral("/Windows"); }
  QString InstallFolder() const { return DriveC() + QStringLiteral("/Chem32"); }
  QString InstrumentFolder() const;
  QString TempFolder() const;    // with a trailing '/'
  QString TriggerFolder() const; // with a trailing '/'
  QString MacroFile() const;     // TY~i.MAC
  QString RefreshFile() const;   // REFRESH.INI
  // A data folder below the instrument's DATA folder, with first results workbooks.
  QString MakeDataFolder(const QString& name);

  // Configuration with [PCS] Path = pcsPath (a Windows path) and the
  // instrument folder in [PCS,n] _INSTPATH$.
  void WriteConfiguration(TSimConfig place, const QString& pcsPath, const QString& instPath);
  void WriteStartupFile();
  void WriteCurrentDataFile(const QString& path);

  // A path below DriveC() as ChemStation writes it: "C:\\Chem32\\...".
  QString WindowsPath(const QString& path) const;

  void SetAnswer(TSimAnswer answer, int latePolls = 3);

  // One look at the Temp folder: delivers due answers, then takes the waiting
  // macro, if any, and runs it. True when a macro was taken.
  bool Poll();
  void StartPolling();
  void StopPolling();

  std::vector<TTakenMacro> Taken() const;
  size_t TakenCount() const;
  // How many times results were written into a data folder (0: the first results).
  int ResultsGeneration(const QString& dataFolder) const;

private:
  struct TPending {
    QString Path;
    int PollsLeft;
  };
  bool PollLocked();
  void Run(const QString& command);
  void Answer(const QString& path);
  void AppendRefresh(const QByteArray& bytes);

  QString FRoot;
  TSimSetup FSetup;
  mutable std::mutex FMutex;
  std::vector<TTakenMacro> FTaken;
  std::vector<TPending> FPending;
  int FRefreshKey = 0;
  std::thread FThread;
  std::atomic<bool> FStop{false};
};

} // namespace tallyra::app::test
