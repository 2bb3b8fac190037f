#include "app/ChemStation.h"

#include "app/platform/Dialogs.h"
#include "app/platform/Environment.h"
#include "app/platform/IniFile.h"
#include "app/platform/PathUtils.h"
#include "app/platform/Platform.h"
#include "app/platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <optional>
#include <system_error>

namespace tallyra::app {

namespace {

const QString ChemStationFolder = QStringLiteral("Agilent Technologies/ChemStation");
const QString ConfigurationName = QStringLiteral("chemstation.ini");
const QString WinIniName = QStringLiteral("win.ini");
const QString LogName = QStringLiteral("TY.LOG");
const QString RefreshName = QStringLiteral("REFRESH.INI");

// The files ChemStation writes for us are a few lines; anything far larger is not one of them.
constexpr qint64 MaxHandOverFileBytes = 1024 * 1024;
constexpr uint32_t SignatureLimit = 999999999;
constexpr int MaxTitleLength = 255;

std::optional<QStringList> ReadTextLines(const QString& fileName, qint64 maxBytes) {
  const auto bytes = ReadFileBytes(fileName, maxBytes);
  if (!bytes) return std::nullopt;
  return SplitLines(DecodeText(*bytes, DetectEncoding(*bytes)));
}

// The value of the first "name=value" line whose name equals name without regard to case.
QString LineValue(const QStringList& lines, const QString& name) {
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
      return line.mid(eq + 1);
  }
  return {};
}

// A command-line number: decimal, anything else counts as 0.
int32_t ParamNumber(const QStringList& params, qsizetype index) {
  if (index >= params.size()) return 0;
  bool ok = false;
  const int32_t n = params[index].toInt(&ok, 10);
  return ok ? n : 0;
}

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// name in folder, in whatever case it exists; as written when it does not.
QString FileIn(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return {};
  const QString found = FindNoCase(folder, name);
  return found.isEmpty() ? IncludeTrailingPathDelimiter(folder) + name : found;
}

} // namespace

TChemStation::TChemStation(const TPlatform& platform, const QStringList& params, TStatusEvent onStatus)
    : FEnv(*platform.Environment), FDialogs(platform.Dialogs), FWindows(platform.ForeignWindows),
      FOnStatus(std::move(onStatus)),
      FSignature([] { return QRandomGenerator::global()->bounded(SignatureLimit); }) {
  FInstrument = ParamNumber(params, 0);
  FInstance = ParamNumber(params, 1);
  if (FInstrument < 1 || FInstrument > 4 || FInstance < 1 || FInstance > 4) return;

  if (!LocateConfiguration()) {
    FIni.reset();
    SetStatus(TChemStationState::csMissing, QStringLiteral("CS Missing"));
    return;
  }
  LocateTempPath();

  const QString startup = StartupFileName();
  if (!startup.isEmpty() && QFileInfo(startup).isFile())
    ReadStartupFile(startup);
  else
    SetStatus(TChemStationState::csDisconnected, QStringLiteral("CS Disconnected"));
}

TChemStation::~TChemStation() = default;

void TChemStation::SetStatus(TChemStationState state, const QString& text) {
  FState = state;
  FStatusText = text;
  if (FOnStatus) FOnStatus(text);
}

bool TChemStation::LocateConfiguration() {
  // The common application-data copy first; then, as an INI file named
  // without a path resolves, the Windows folder; win.ini last.
  QStringList candidates;
  const QString common = CommonAppDataFolder(FEnv);
  if (!common.isEmpty())
    candidates << ResolvePathNoCase(common + PathDelim + ChemStationFolder + PathDelim + ConfigurationName);
  const QString windows = WindowsFolder(FEnv);
  if (!windows.isEmpty()) candidates << FileIn(windows, ConfigurationName) << FileIn(windows, WinIniName);

  for (const QString& candidate : candidates) {
    if (!QFileInfo(candidate).isFile()) continue;
    auto ini = std::make_unique<TIniFile>(candidate);
    const QString value = ini->ReadString(QStringLiteral("PCS"), QStringLiteral("Path"));
    if (value.trimmed().isEmpty()) continue;
    const QString path = FromWindowsPath(value, FEnv);
    if (!IsFolder(path)) continue;
    FIni = std::move(ini);
    FPath = path;
    return true;
  }
  return false;
}

void TChemStation::LocateTempPath() {
  const QString n = QString::number(FInstrument);
  const QString common = CommonAppDataFolder(FEnv);
  if (!common.isEmpty()) {
    const QString temp =
        ResolvePathNoCase(common + PathDelim + ChemStationFolder + PathDelim + n + QStringLiteral("/Temp"));
    if (IsFolder(temp)) {
      FTempPath = IncludeTrailingPathDelimiter(temp);
      return;
    }
  }
  const QString inst = FIni->ReadString(QStringLiteral("PCS,") + n, QStringLiteral("_INSTPATH$"));
  // Without an instrument folder there is no Temp folder: "Temp" alone would
  // name a folder below whatever the working folder happens to be.
  if (inst.trimmed().isEmpty()) return;
  // The delimiter is added when the entry lacks it, so "C:\Chem32\1" and
  // "C:\Chem32\1\" both lead to the instrument's own Temp folder.
  FTempPath = IncludeTrailingPathDelimiter(
      ResolvePathNoCase(IncludeTrailingPathDelimiter(FromWindowsPath(inst, FEnv)) + QStringLiteral("Temp")));
}

void TChemStation::ReadStartupFile(const QString& fileName) {
  const auto lines = ReadTextLines(fileName, MaxHandOverFileBytes);
  if (!lines) {
    SetStatus(TChemStationState::csDisconnected, QStringLiteral("CS Disconnected"));
    return;
  }
  FDdeName = LineValue(*lines, QStringLiteral("DdeName"));
  FName = LineValue(*lines, QStringLiteral("InstName"));
  const QString trigger = LineValue(*lines, QStringLiteral("TriggerPath"));
  FTriggerPath = trigger.trimmed().isEmpty() ? QString() : FromWindowsPath(trigger, FEnv);
  FOffline =
      LineValue(*lines, QStringLiteral("Offline")).compare(QLatin1String("1"), Qt::CaseInsensitive) == 0;
  SetStatus(FOffline ? TChemStationState::csOffline : TChemStationState::csOnline,
            QStringLiteral("CS ") + FName +
                (FOffline ? QStringLiteral(" Offline") : QStringLiteral(" Online")));

  if (!FWindows) return;
  for (const TForeignWindow& w : FWindows->TopLevelWindows())
    if (EnumChemStationWindow(w)) {
      FHandle = w.Handle;
      break;
    }
}

bool TChemStation::EnumChemStationWindow(const TForeignWindow& window) const {
  // The title holds the instrument name, one more character, then the mode,
  // as in "Instrument 1 (online)".
  const QString name = FName.toUpper();
  if (name.isEmpty()) return false;
  const QString title = window.Title.left(MaxTitleLength).toUpper();
  const qsizetype p = title.indexOf(name);
  if (p < 0) return false;
  return title.mid(p + name.size() + 1)
      .contains(FOffline ? QLatin1String("OFFLINE") : QLatin1String("ONLINE"));
}

QString TChemStation::StartupFileName() const {
  return FileIn(FTempPath, QStringLiteral("TY~%1.TXT").arg(FInstance));
}

QString TChemStation::CurrentDataFileName() const {
  return FileIn(FTempPath, QStringLiteral("TY~%1.ini").arg(FInstance));
}

// The macro files are ours: always under exactly these names.
QString TChemStation::MacroFileName() const {
  return FTempPath.isEmpty() ? QString() : FTempPath + QStringLiteral("TY~%1.MAC").arg(FInstance);
}

QString TChemStation::MacroTempFileName() const {
  return FTempPath.isEmpty() ? QString() : FTempPath + QStringLiteral("TY~%1.MAC.TMP").arg(FInstance);
}

QString TChemStation::LogFileName() const { return FileIn(FTempPath, LogName); }

QString TChemStation::RefreshFileName() const { return FileIn(FTriggerPath, RefreshName); }

QString TChemStation::CommandProblem(bool needTrigger) const {
  if (FState == TChemStationState::csUnset)
    return QStringLiteral("Tallyra was not started by ChemStation with an instrument and an instance number "
                          "(1 to 4), so no ChemStation Temp folder is known.");
  if (FState == TChemStationState::csMissing)
    return QStringLiteral("No ChemStation installation was found, so no ChemStation Temp folder is known.");
  if (FTempPath.isEmpty())
    return QStringLiteral("No ChemStation Temp folder is known for instrument %1.").arg(FInstrument);
  if (!IsFolder(FTempPath))
    return QStringLiteral("The ChemStation Temp folder %1 does not exist.").arg(FTempPath);
  if (!needTrigger) return {};
  if (FTriggerPath.isEmpty())
    return QStringLiteral(
               "ChemStation's trigger folder is not known (no TriggerPath in %1), so ChemStation's "
               "answer could not be seen.")
        .arg(StartupFileName());
  if (!IsFolder(FTriggerPath))
    return QStringLiteral("The ChemStation trigger folder %1 does not exist.").arg(FTriggerPath);
  return {};
}

void TChemStation::Refuse(const QString& problem, TRefusalReport report) {
  Log(QStringLiteral("Refused ") + problem);
  // Each distinct problem has its message box once: a missing link would
  // otherwise interrupt every command. An argument problem names its file,
  // so each unsafe file is shown once. Every refusal, the first included,
  // reaches the OnRefused event, so that the status bar says the command was
  // not sent; the first has its box for an answer, so the event hears of it
  // as one that needs no more than that (rrStatus).
  const bool boxed = report == TRefusalReport::rrMessage && !FShownProblems.contains(problem);
  FRefusalReported = true;
  if (FOnRefused) FOnRefused(problem, boxed ? TRefusalReport::rrStatus : report);
  if (boxed) {
    FShownProblems << problem;
    if (FDialogs) FDialogs->MessageDlg(RefusedCommandText(problem), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
  }
}

bool TChemStation::RunMacro(const std::vector<TMacroCommand>& commands, bool /*noWait*/,
                            TRefusalReport report) {
  bool needTrigger = false;
  for (const TMacroCommand& c : commands)
    needTrigger = needTrigger || c.AnswersInTriggerFolder();
  QString problem = CommandProblem(needTrigger);
  for (size_t i = 0; problem.isEmpty() && i < commands.size(); ++i)
    problem = commands[i].Problem();
  if (!problem.isEmpty()) {
    Refuse(problem, report);
    return false;
  }

  QString text =
      QStringLiteral("SR_MacSignature=%1\r\nName TallyraTemp\r\n").arg(FSignature() % SignatureLimit);
  for (const TMacroCommand& c : commands)
    text += c.Text() + QStringLiteral("\r\n");
  text += QStringLiteral("EndMacro\r\n");

  const QString temp = MacroTempFileName();
  const QString final = MacroFileName();
  if (!WriteFileAtomic(temp, EncodeWindows1252(text))) {
    Refuse(QStringLiteral("The macro file %1 could not be written.").arg(temp), report);
    return false;
  }
  // A plain rename: it replaces the target in one step or fails; a copy
  // fallback would let ChemStation see half a macro.
  QFile::remove(final);
  std::error_code ec;
  std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(final).toStdString(), ec);
  if (ec) {
    Log(QStringLiteral("RenameFile error ") + temp + QLatin1Char(' ') + final);
    return false;
  }
  if (FRefusalReported) {
    FRefusalReported = false;
    if (FOnRefused) FOnRefused(QString(), TRefusalReport::rrStatus);
  }
  return true;
}

bool TChemStation::RunMacro(std::initializer_list<TMacroCommand> commands) {
  return RunMacro(std::vector<TMacroCommand>(commands));
}

bool TChemStation::RunMacro(const QStringList& lines, bool noWait) {
  std::vector<TMacroCommand> commands;
  for (const QString& line : lines) {
    QString problem;
    auto command = TMacroCommand::Parse(line, &problem);
    if (!command) {
      Refuse(problem.left(1).toUpper() + problem.mid(1) + QLatin1Char('.'));
      return false;
    }
    commands.push_back(std::move(*command));
  }
  return RunMacro(commands, noWait);
}

QString TChemStation::CurrentDataFile() const {
  if (FTempPath.isEmpty()) return {};
  const QString fileName = CurrentDataFileName();
  if (!QFileInfo(fileName).isFile()) return {};
  const QString value =
      TMemIniFile(fileName).ReadString(QStringLiteral("ChemStation"), QStringLiteral("DataFile"));
  return value.trimmed().isEmpty() ? QString() : FromWindowsPath(value, FEnv);
}

void TChemStation::Activate() {
  if (FHandle == 0 || !FWindows) return;
  FWindows->SetWindowPos(FHandle, HWND_TOP, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TChemStation::Log(const QString& text) {
  // One event, one line: a line break in a path would forge another event.
  if (FOnLog) FOnLog(VisibleText(text));
}

void TChemStation::DeleteLog() {
  if (!FTempPath.isEmpty()) QFile::remove(LogFileName());
}

bool TChemStation::CreateRefreshFile() {
  const QString problem = CommandProblem(true);
  if (!problem.isEmpty()) {
    Refuse(problem);
    return false;
  }
  QFile f(RefreshFileName());
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QStringList ReadRefreshFile(const QString& fileName, const TEnvironment& env) {
  QStringList folders;
  const auto lines = ReadTextLines(fileName, MaxHandOverFileBytes);
  if (!lines) return folders;
  for (qsizetype i = 1; i < lines->size(); ++i) {
    const QString& line = (*lines)[i];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.mid(eq + 1).trimmed().isEmpty()) continue;
    const QString path = FromWindowsPath(line.mid(eq + 1), env);
    if (IsFolder(path)) folders << path;
  }
  return folders;
}

QString DateTimeStamp(const QDateTime& dateTime) {
  return dateTime.toString(QStringLiteral("yyyyMMddHHmmss"));
}

void DeleteTempFiles(const QString& prefix, const QString& extension, const TEnvironment& env) {
  const QString folder = GetTempFolder(env);
  for (const QString& name :
       ListFolderNoCase(folder, prefix + QStringLiteral("*.") + extension, TEntryKind::Files))
    QFile::remove(folder + name);
}

void DeleteTempFiles(const QString& prefix, const QString& extension) {
  DeleteTempFiles(prefix, extension, TProcessEnvironment());
}

} // namespace tallyra::app
