/*
 * Plays ChemStation's side of the file hand-over under a private root folder. The constructor
 * creates the folders and, depending on the setup, the configuration and start-up files. Each
 * Poll, under FMutex, first delivers answers whose poll count has run out, then takes the macro
 * file by renaming it, records it in FTaken and runs its commands when it is well formed. Running
 * SR_LoadAndQuantFile records the current data file and either answers at once or queues a
 * TPending in FPending. An answer writes the next results generation, touches the data folder and
 * appends a numbered line to REFRESH.INI. StartPolling repeats Poll on its own thread; Taken,
 * TakenCount and SetAnswer share the same mutex.
 */
#include "tests/app/SimulatedChemStation.h"

#include "app/platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>
#include <filesystem>

namespace tallyra::app::test {

namespace {

// Creates missing parent folders and truncates any old file; false if it cannot be opened or not
// every byte was written.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  // A missing or unreadable file reads as empty.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ChemStation's macro loader: CR LF lines, the signature line, the name line, commands, "EndMacro".
TSimulatedChemStation::TTakenMacro Parse(const QByteArray& bytes) {
  // Bytes are always kept, so malformed macros are still recorded, but only with WellFormed set
  // are their commands run.
  TSimulatedChemStation::TTakenMacro m;
  m.Bytes = bytes;
  if (!bytes.endsWith("\r\n")) return m;
  // The final CR LF is cut first so that split leaves no empty last line.
  QStringList lines = DecodeWindows1252(bytes.left(bytes.size() - 2)).split(QStringLiteral("\r\n"));
  static const QRegularExpression signature(QStringLiteral("^SR_MacSignature=(\\d{1,9})$"));
  // A lone CR or LF inside a line means the file was not written in CR LF lines.
  for (const QString& l : lines)
    if (l.contains(QLatin1Char('\r')) || l.contains(QLatin1Char('\n'))) return m;
  if (lines.size() < 3 || !signature.match(lines.front()).hasMatch() ||
      lines[1] != QLatin1String("Name TallyraTemp") || lines.back() != QLatin1String("EndMacro"))
    return m;
  // With exactly three lines the command list is empty. For example, signature, name, SR_LoadFile
  // "x", EndMacro gives one command.
  m.Commands = lines.mid(2, lines.size() - 3);
  m.WellFormed = true;
  return m;
}

// The one quoted argument of a command line, or nothing.
QString QuotedArgument(const QString& command, const QString& word) {
  // For SR_LoadFile "C:\a" the word has 11 characters, so the text runs from 13 up to the closing
  // quote, giving C:\a. An empty quoted argument also comes back empty, and Run treats that as no
  // match.
  if (!command.startsWith(word + QStringLiteral(" \"")) || !command.endsWith(QLatin1Char('"'))) return {};
  return command.mid(word.size() + 2, command.size() - word.size() - 3);
}

} // namespace

TSimulatedChemStation::TSimulatedChemStation(const QString& root, const TSimSetup& setup)
    : FRoot(root), FSetup(setup) {
  QDir().mkpath(InstrumentFolder() + QStringLiteral("/DATA"));
  QDir().mkpath(TempFolder());
  QDir().mkpath(TriggerFolder());
  QDir().mkpath(WindowsFolder());
  QDir().mkpath(CommonAppData());
  // The instrument path in Windows form with a trailing backslash, as ChemStation names it in its
  // configuration.
  const QString inst = QStringLiteral("C:\\Chem32\\%1\\").arg(FSetup.Instrument);
  if (FSetup.WriteConfiguration) WriteConfiguration(FSetup.Config, QStringLiteral("C:\\Chem32\\"), inst);
  if (FSetup.Running) WriteStartupFile();
}

TSimulatedChemStation::~TSimulatedChemStation() { StopPolling(); }

void TSimulatedChemStation::Configure(TMemoryEnvironment& env) const {
  env.Set(QString::fromLatin1(CommonAppDataVariable), CommonAppData());
  env.Set(QString::fromLatin1(WindowsFolderVariable), WindowsFolder());
  env.Set(QString::fromLatin1(DriveVariablePrefix) + QLatin1Char('C'), DriveC());
}

QString TSimulatedChemStation::InstrumentFolder() const {
  return InstallFolder() + QLatin1Char('/') + QString::number(FSetup.Instrument);
}

QString TSimulatedChemStation::TempFolder() const {
  // The instrument folder's Temp folder is spelt in capitals, as older installations have it.
  if (FSetup.CommonTempFolder)
    return CommonAppData() +
           QStringLiteral("/Agilent Technologies/ChemStation/%1/Temp/").arg(FSetup.Instrument);
  return InstrumentFolder() + QStringLiteral("/TEMP/");
}

QString TSimulatedChemStation::TriggerFolder() const {
  return InstrumentFolder() + QStringLiteral("/Trigger/");
}

// For instance 1 this is TY~1.MAC. The .TXT start-up file and the .ini current data file share
// this stem.
QString TSimulatedChemStation::MacroFile() const {
  return TempFolder() + QStringLiteral("TY~%1.MAC").arg(FSetup.Instance);
}

QString TSimulatedChemStation::RefreshFile() const { return TriggerFolder() + QStringLiteral("REFRESH.INI"); }

QString TSimulatedChemStation::MakeDataFolder(const QString& name) {
  const QString folder = InstrumentFolder() + QStringLiteral("/DATA/") + name;
  // Generation 0 is written so that ResultsGeneration reads 0 before any answer.
  WriteBytes(folder + QStringLiteral("/REPORT01.XLS"), "REPORT01 generation 0");
  WriteBytes(folder + QStringLiteral("/DA01.XLS"), "DA01 generation 0");
  return folder;
}

void TSimulatedChemStation::WriteConfiguration(TSimConfig place, const QString& pcsPath,
                                               const QString& instPath) {
  const QByteArray text = "[PCS]\r\nPath=" + EncodeWindows1252(pcsPath) + "\r\n\r\n[PCS," +
                          QByteArray::number(FSetup.Instrument) +
                          "]\r\n_INSTPATH$=" + EncodeWindows1252(instPath) + "\r\n";
  switch (place) {
  case TSimConfig::CommonAppData:
    WriteBytes(CommonAppData() + QStringLiteral("/Agilent Technologies/ChemStation/ChemStation.ini"), text);
    break;
  case TSimConfig::WindowsFolder:
    WriteBytes(WindowsFolder() + QStringLiteral("/ChemStation.ini"), text);
    break;
  case TSimConfig::WinIni:
    // The configuration follows a [fonts] section, so it is not the first section of the file.
    WriteBytes(WindowsFolder() + QStringLiteral("/WIN.INI"), "[fonts]\r\n" + text);
    break;
  }
}

void TSimulatedChemStation::WriteStartupFile() {
  const QByteArray text = "DdeName=HPCS" + QByteArray::number(FSetup.Instance) +
                          "\r\nInstName=" + EncodeWindows1252(FSetup.InstName) +
                          "\r\nTriggerPath=C:\\Chem32\\" + QByteArray::number(FSetup.Instrument) +
                          "\\Trigger\\\r\nOffline=" + (FSetup.Offline ? "1" : "0") + "\r\n";
  WriteBytes(TempFolder() + QStringLiteral("TY~%1.TXT").arg(FSetup.Instance), text);
}

QString TSimulatedChemStation::WindowsPath(const QString& path) const {
  // ChemStation names its paths in Windows form.
  QString windows = path;
  // For example, <root>/c/Chem32/1/DATA/A.D becomes C:\Chem32\1\DATA\A.D; a path outside DriveC
  // only has its slashes turned.
  if (windows.startsWith(DriveC())) windows = QStringLiteral("C:") + windows.mid(DriveC().size());
  return windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

void TSimulatedChemStation::WriteCurrentDataFile(const QString& path) {
  WriteBytes(TempFolder() + QStringLiteral("TY~%1.ini").arg(FSetup.Instance),
             "[ChemStation]\r\nDataFile=" + EncodeWindows1252(WindowsPath(path)) + "\r\n");
}

void TSimulatedChemStation::SetAnswer(TSimAnswer answer, int latePolls) {
  std::lock_guard lock(FMutex);
  // Under the lock because the polling thread reads FSetup.Answer and LatePolls in Run.
  FSetup.Answer = answer;
  FSetup.LatePolls = latePolls;
}

bool TSimulatedChemStation::Poll() {
  std::lock_guard lock(FMutex);
  return PollLocked();
}

bool TSimulatedChemStation::PollLocked() {
  // Due answers go out before a new macro is taken. With Late and LatePolls 3, the taking poll
  // queues 3 and the third poll after it answers. A count of 0 or less is still only answered on
  // the next poll.
  for (auto it = FPending.begin(); it != FPending.end();) {
    if (--it->PollsLeft <= 0) {
      Answer(it->Path);
      it = FPending.erase(it);
    } else {
      ++it;
    }
  }

  // Taking the macro by renaming it is atomic: Tallyra may write the next one meanwhile.
  const QString taken = MacroFile() + QStringLiteral(".taken");
  std::error_code ec;
  std::filesystem::rename(QFile::encodeName(MacroFile()).toStdString(),
                          QFile::encodeName(taken).toStdString(), ec);
  // No macro file is waiting, or it could not be renamed; nothing is taken.
  if (ec) return false;
  FTaken.push_back(Parse(ReadBytes(taken)));
  // The renamed copy is removed after parsing, so the next macro can be written under the old name
  // without clashing.
  QFile::remove(taken);
  if (FTaken.back().WellFormed)
    for (const QString& command : FTaken.back().Commands)
      Run(command);
  return true;
}

void TSimulatedChemStation::Run(const QString& command) {
  if (const QString path = QuotedArgument(command, QStringLiteral("SR_LoadFile")); !path.isEmpty()) {
    WriteCurrentDataFile(path);
    return;
  }
  const QString path = QuotedArgument(command, QStringLiteral("SR_LoadAndQuantFile"));
  if (path.isEmpty()) return;
  WriteCurrentDataFile(path);
  // The data file becomes the current one before any answer, whatever the answer mode.
  switch (FSetup.Answer) {
  case TSimAnswer::AtOnce:
    Answer(path);
    break;
  case TSimAnswer::Late:
    FPending.push_back({path, FSetup.LatePolls});
    break;
  case TSimAnswer::Never:
    break;
  case TSimAnswer::TwoStepRefresh:
    // The header goes out now and the data line one poll later, through a pending entry with a
    // count of 1.
    AppendRefresh("[Refresh]\r\n");
    FPending.push_back({path, 1});
    break;
  }
}

void TSimulatedChemStation::Answer(const QString& path) {
  // A folder with no REPORT01.XLS reads as -1, so its first answer is generation 0; after
  // MakeDataFolder the first answer writes generation 1.
  const int generation = ResultsGeneration(path) + 1;
  const QByteArray g = " generation " + QByteArray::number(generation);
  WriteBytes(path + QStringLiteral("/REPORT01.XLS"), "REPORT01" + g);
  WriteBytes(path + QStringLiteral("/DA01.XLS"), "DA01" + g);
  std::error_code ec;
  // The folder's time is set to now, so the data folder looks newer than before the answer; a
  // failure is ignored.
  std::filesystem::last_write_time(QFile::encodeName(path).toStdString(),
                                   std::filesystem::file_time_type::clock::now(), ec);
  const QByteArray line =
      "DataFile" + QByteArray::number(++FRefreshKey) + "=" + EncodeWindows1252(WindowsPath(path)) + "\r\n";
  // ChemStation appends to a REFRESH.INI Tallyra has not read yet; a new one starts with its header.
  AppendRefresh(QFileInfo::exists(RefreshFile()) || FSetup.Answer == TSimAnswer::TwoStepRefresh
                    ? line
                    : "[Refresh]\r\n" + line);
}

void TSimulatedChemStation::AppendRefresh(const QByteArray& bytes) {
  QFile f(RefreshFile());
  // A file that cannot be opened is skipped without notice, and the answer is lost.
  if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(bytes);
}

void TSimulatedChemStation::StartPolling() {
  // A running thread is joined first, because assigning to a joinable std::thread would end the
  // program; FStop is reset only afterwards.
  StopPolling();
  FStop = false;
  FThread = std::thread([this] {
    while (!FStop) {
      Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
}

void TSimulatedChemStation::StopPolling() {
  FStop = true;
  // Waits for a Poll in progress to finish, so after this no file is touched by the simulator.
  if (FThread.joinable()) FThread.join();
}

std::vector<TSimulatedChemStation::TTakenMacro> TSimulatedChemStation::Taken() const {
  std::lock_guard lock(FMutex);
  // Returns a copy taken under the lock, so a test can read it while the polling thread keeps
  // running.
  return FTaken;
}

size_t TSimulatedChemStation::TakenCount() const {
  std::lock_guard lock(FMutex);
  return FTaken.size();
}

int TSimulatedChemStation::ResultsGeneration(const QString& dataFolder) const {
  const QByteArray report = ReadBytes(dataFolder + QStringLiteral("/REPORT01.XLS"));
  // The generation is the number after the last blank; a file without a blank, including a missing
  // one, gives -1.
  const qsizetype at = report.lastIndexOf(' ');
  return at < 0 ? -1 : report.mid(at + 1).toInt();
}

} // namespace tallyra::app::test
