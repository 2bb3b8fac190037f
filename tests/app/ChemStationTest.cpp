/*
 * Tests the link to a ChemStation instrument against a simulated installation built in a temporary
 * folder. They cover how the command line picks instrument and instance, and where the
 * configuration, Temp and trigger folders are found. They also cover how the start-up file sets
 * the name and state, how macros are built, checked, written and moved into place, and how the
 * simulator's answers come back through REFRESH.INI. A fixture test installs its simulator into
 * the platform environment before it makes a link, and makes a new link after each change to the
 * installation, because state is checked right after construction. A derived fixture adds a folder
 * notifier so tests can wait for the simulator to write into the trigger folder.
 */
#include "app/ChemStation.h"

#include "app/platform/FolderChangeNotifier.h"
#include "app/platform/IniFile.h"
#include "app/platform/PathUtils.h"
#include "app/platform/Platform.h"
#include "app/platform/TextCodec.h"
#include "tests/app/SimulatedChemStation.h"
#include "tests/app/TestApp.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tallyra::app {
namespace {

using test::ReadAll;
using test::TSimAnswer;
using test::TSimConfig;
using test::TSimSetup;
using test::TSimulatedChemStation;
using test::WaitUntil;
using test::WriteFile;

// The link's signature source returns this value, so every macro's first line is the fixed text
// SR_MacSignature=123456789 and the written bytes can match golden files.
constexpr uint32_t FixedSignature = 123456789;

// A ChemStation installation of its own for each test, and a link to it.
class ChemStationTest : public ::testing::Test {
protected:
  // Builds a fresh simulated installation under the fixture's folder and points the test
  // platform's environment at it, replacing any earlier simulator; it must run before Link, or the
  // link finds no configuration.
  TSimulatedChemStation& Install(const TSimSetup& setup = {}) {
    Sim = std::make_unique<TSimulatedChemStation>(Dir.path() + QStringLiteral("/cs"), setup);
    Sim->Configure(Test.Environment);
    return *Sim;
  }
  // The default parameters are instrument 1, instance 1. Statuses is cleared first so each link's
  // status-panel calls are counted alone, while Logged is not cleared and keeps growing across
  // every link made in one test.
  std::unique_ptr<TChemStation> Link(const QStringList& params = {QStringLiteral("1"), QStringLiteral("1")}) {
    Statuses.clear();
    auto link =
        std::make_unique<TChemStation>(Test.Platform(), params, [this](const QString& s) { Statuses << s; });
    // Without a fixed signature the first macro line would differ from run to run and no byte
    // comparison could pass.
    link->SetSignatureSource([] { return FixedSignature; });
    link->SetOnLog([this](const QString& s) { Logged << s; });
    return link;
  }
  // Creates a data folder in the simulated installation and returns its local path for use as a
  // command argument; Sim is dereferenced, so Install must come first.
  QString Data(const QString& name) { return Sim->MakeDataFolder(name); }

  // Owns the whole simulated tree, which is removed when the test ends.
  QTemporaryDir Dir;
  // Supplies the environment, dialogs, foreign window list and clock the link sees; the tests read
  // its recorded dialogs and window calls afterwards.
  TTestPlatform Test;
  std::unique_ptr<TSimulatedChemStation> Sim;
  // Every status text the link reported since the last Link call.
  QStringList Statuses;
  // Every log line of every link made in the test.
  QStringList Logged;
};

// Only instrument 2 is installed here, so its instance 1 comes online while every other choice is
// disconnected or unset.
TEST_F(ChemStationTest, CommandLineSelectsInstrumentAndInstance) {
  TSimSetup setup;
  setup.Instrument = 2;
  setup.InstName = QStringLiteral("Instrument 2");
  Install(setup);
  // Instrument 1 is in the configuration's [PCS] section but has no [PCS,1]
  // entry and no folder: its link knows no Temp folder.
  struct TCase {
    QStringList Params;
    int32_t Instrument, Instance;
    TChemStationState State;
    QString Status;
  };
  const QString online = QStringLiteral("CS Instrument 2 Online");
  const QString disconnected = QStringLiteral("CS Disconnected");
  // Only the first two parameters count, and a leading zero still reads as 2. A parameter that is
  // not a whole number ("x", "1.0", "") reads as 0. An instrument or instance outside the
  // configuration, or a 0, leaves the link unset with no status text at all.
  const TCase cases[] = {
      {{"2", "1"}, 2, 1, TChemStationState::csOnline, online},
      {{"2", "1", "extra", "more"}, 2, 1, TChemStationState::csOnline, online},
      {{"02", "1"}, 2, 1, TChemStationState::csOnline, online},
      {{"2", "3"}, 2, 3, TChemStationState::csDisconnected, disconnected}, // no TY~3.TXT
      {{"1", "1"}, 1, 1, TChemStationState::csDisconnected, disconnected},
      {{"5", "1"}, 5, 1, TChemStationState::csUnset, {}},
      {{"2", "5"}, 2, 5, TChemStationState::csUnset, {}},
      {{"0", "1"}, 0, 1, TChemStationState::csUnset, {}},
      {{"-2", "1"}, -2, 1, TChemStationState::csUnset, {}},
      {{"2"}, 2, 0, TChemStationState::csUnset, {}},
      {{}, 0, 0, TChemStationState::csUnset, {}},
      {{"x", "1"}, 0, 1, TChemStationState::csUnset, {}},
      {{"2", "1.0"}, 2, 0, TChemStationState::csUnset, {}},
      {{"", ""}, 0, 0, TChemStationState::csUnset, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Params.join(QLatin1Char(' ')).toStdString());
    const auto link = Link(c.Params);
    EXPECT_EQ(link->Instrument(), c.Instrument);
    EXPECT_EQ(link->Instance(), c.Instance);
    EXPECT_EQ(link->State(), c.State);
    EXPECT_EQ(link->StatusText(), c.Status);
    // An unset link leaves the status panel alone; otherwise it is set once.
    EXPECT_EQ(Statuses, c.Status.isEmpty() ? QStringList() : QStringList{c.Status});
    // An unset link has no Temp folder, so every file name derived from it is empty and no
    // configuration is held.
    if (c.State == TChemStationState::csUnset) {
      EXPECT_EQ(link->TempPath(), QString());
      EXPECT_EQ(link->MacroFileName(), QString());
      EXPECT_EQ(link->Ini(), nullptr);
    }
  }
  // Every file name is the Temp folder plus a name built from the instance number: instance 1
  // gives TY~1.TXT, TY~1.ini, TY~1.MAC and TY~1.MAC.TMP. Only the log, TY.LOG, carries no instance
  // number.
  const auto link = Link({"2", "1"});
  EXPECT_EQ(link->TempPath(), Sim->TempFolder());
  EXPECT_EQ(link->StartupFileName(), Sim->TempFolder() + "TY~1.TXT");
  EXPECT_EQ(link->CurrentDataFileName(), Sim->TempFolder() + "TY~1.ini");
  EXPECT_EQ(link->MacroFileName(), Sim->TempFolder() + "TY~1.MAC");
  EXPECT_EQ(link->MacroTempFileName(), Sim->TempFolder() + "TY~1.MAC.TMP");
  EXPECT_EQ(link->LogFileName(), Sim->TempFolder() + "TY.LOG");
  // Instrument 1 is disconnected rather than unset, yet its missing folder still leaves the Temp
  // path empty.
  EXPECT_EQ(Link({"1", "1"})->TempPath(), QString());
}

// Three files are tried in order: ChemStation.ini in the common application-data folder,
// ChemStation.ini in the Windows folder, then WIN.INI. The first whose [PCS] Path names an
// existing folder is used.
TEST_F(ChemStationTest, ConfigurationLookUpOrder) {
  TSimSetup setup;
  // The simulator writes no configuration of its own; each case writes only the files it names.
  setup.WriteConfiguration = false;
  struct TCase {
    const char* Name;
    const char* Common; // [PCS] Path in each file; nullptr: no such file
    const char* Windows;
    const char* WinIni;
    const char* UsedFile; // relative to the simulated root; nullptr: "CS Missing"
    const char* Path;
  };
  const TCase cases[] = {
      {"common application data first", "C:\\Chem32\\", "C:\\Other\\", "C:\\Other\\",
       "ProgramData/Agilent Technologies/ChemStation/ChemStation.ini", "Chem32"},
      {"Windows folder when the common one names no folder", "C:\\Nowhere\\", "C:\\Other\\", "C:\\Chem32\\",
       "Windows/ChemStation.ini", "Other"},
      {"Windows folder when there is no common one", nullptr, "c:\\chem32", nullptr,
       "Windows/ChemStation.ini", "Chem32"},
      {"win.ini last", "", nullptr, "C:\\Chem32\\", "Windows/WIN.INI", "Chem32"},
      {"nothing names an existing folder", "C:\\Nowhere\\", "C:\\Nowhere\\", "C:\\Nowhere\\", nullptr,
       nullptr},
      {"no files at all", nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A folder per case, so that no configuration file from an earlier case is still lying around.
    QTemporaryDir dir;
    Sim = std::make_unique<TSimulatedChemStation>(dir.path(), setup);
    Sim->Configure(Test.Environment);
    // C:\Other exists on the simulated drive while C:\Nowhere never does, so only entries naming
    // Other or Chem32 count as found.
    QDir().mkpath(Sim->DriveC() + "/Other");
    // The same instrument folder entry goes into every file a case writes, so the cases differ
    // only in [PCS] Path.
    const QString inst = "C:\\Chem32\\1\\";
    if (c.Common) Sim->WriteConfiguration(TSimConfig::CommonAppData, c.Common, inst);
    if (c.Windows) Sim->WriteConfiguration(TSimConfig::WindowsFolder, c.Windows, inst);
    if (c.WinIni) Sim->WriteConfiguration(TSimConfig::WinIni, c.WinIni, inst);
    const auto link = Link();
    // When no file names an existing folder, or there are no files at all, the link reports "CS
    // Missing" and holds no configuration and no Temp folder.
    if (!c.UsedFile) {
      EXPECT_EQ(link->State(), TChemStationState::csMissing);
      EXPECT_EQ(Statuses, QStringList{"CS Missing"});
      EXPECT_EQ(link->Ini(), nullptr);
      EXPECT_EQ(link->TempPath(), QString());
      continue;
    }
    ASSERT_NE(link->Ini(), nullptr);
    // Shows which of the three files won, compared as a path under the simulated root.
    EXPECT_EQ(link->Ini()->FileName(), dir.path() + "/" + c.UsedFile);
    // In the Windows-folder case the lower-case "c:\chem32" without a final backslash still
    // resolves to the folder named Chem32 on disk.
    EXPECT_EQ(QDir(link->Path()).dirName(), c.Path);
    EXPECT_EQ(link->TempPath(), Sim->TempFolder());
    EXPECT_EQ(link->State(), TChemStationState::csOnline);
  }
  // Without the variables that name the folders nothing is found, and nothing
  // is looked for in the working folder.
  TTestPlatform bare;
  TChemStation link(bare.Platform(), {"1", "1"});
  EXPECT_EQ(link.State(), TChemStationState::csMissing);
}

TEST_F(ChemStationTest, TempFolderPlaces) {
  // Newer installations keep it under the common application-data folder.
  TSimSetup setup;
  // Makes the simulator place the Temp folder under ProgramData rather than in the instrument
  // folder.
  setup.CommonTempFolder = true;
  Install(setup);
  EXPECT_EQ(Link()->TempPath(), Sim->TempFolder());
  EXPECT_TRUE(Sim->TempFolder().contains("ProgramData/Agilent Technologies/ChemStation/1/Temp/"));

  // Older ones in the instrument folder; an entry without its final
  // backslash still leads there, not to a sibling "1Temp".
  QTemporaryDir dir;
  // Back to the default setup, so the Temp folder sits inside the instrument folder again.
  setup = {};
  Sim = std::make_unique<TSimulatedChemStation>(dir.path(), setup);
  Sim->Configure(Test.Environment);
  // The instrument entry lacks its final backslash, so the link must add a path delimiter before
  // appending the Temp folder name.
  Sim->WriteConfiguration(TSimConfig::CommonAppData, "C:\\Chem32\\", "C:\\Chem32\\1");
  EXPECT_EQ(Link()->TempPath(), Sim->TempFolder());
  EXPECT_TRUE(Sim->TempFolder().endsWith("/Chem32/1/TEMP/"));
}

TEST_F(ChemStationTest, StartupFile) {
  TSimSetup setup;
  setup.Offline = true;
  setup.InstName = QStringLiteral("LC Ärztin");
  // An offline installation whose instrument name is not plain ASCII; the name must reach the
  // status text unchanged.
  Install(setup);
  auto link = Link();
  EXPECT_EQ(link->State(), TChemStationState::csOffline);
  EXPECT_EQ(Statuses, QStringList{"CS LC Ärztin Offline"});
  EXPECT_EQ(link->Name(), "LC Ärztin");
  EXPECT_EQ(link->DdeName(), "HPCS1");
  EXPECT_TRUE(link->Offline());
  // A trailing delimiter is added before comparing, since the link's trigger path need not end in
  // one.
  EXPECT_EQ(IncludeTrailingPathDelimiter(link->TriggerPath()), Sim->TriggerFolder());
  EXPECT_EQ(link->RefreshFileName(), Sim->TriggerFolder() + "REFRESH.INI");

  // Names in any case; the first line of a name wins; values are not trimmed;
  // only "1" means offline.
  WriteFile(Sim->TempFolder() + "ty~1.txt",
            "instname=GC 7\r\nINSTNAME=other\r\nOFFLINE=yes\r\nTriggerPath=\r\n");
  // Only the lower-case ty~1.txt remains, so the start-up file is found whatever the case of its
  // name. Its first instname line gives "GC 7", OFFLINE=yes is not "1" and so means online, and
  // the empty TriggerPath leaves no refresh file name.
  QFile::remove(Sim->TempFolder() + "TY~1.TXT");
  link = Link();
  EXPECT_EQ(link->StatusText(), "CS GC 7 Online");
  EXPECT_EQ(link->TriggerPath(), QString());
  EXPECT_EQ(link->RefreshFileName(), QString());

  // With no start-up file at all the link is disconnected, though its Temp folder is still known
  // from the configuration.
  QFile::remove(Sim->TempFolder() + "ty~1.txt");
  link = Link();
  EXPECT_EQ(link->State(), TChemStationState::csDisconnected);
  EXPECT_EQ(Statuses, QStringList{"CS Disconnected"});
  EXPECT_EQ(link->TempPath(), Sim->TempFolder()); // still known
}

// A window belongs to the link when its title begins with the instrument name, case ignored, and
// the rest, after one skipped character, carries the link's own state word. In "Instrument
// 1ONLINE" the skip eats the O and leaves "NLINE", which is no match.
TEST_F(ChemStationTest, ChemStationWindow) {
  struct TCase {
    QString Title;
    bool Online, Offline; // found by an online link, by an offline link
  };
  const TCase cases[] = {
      {"Instrument 1 (online): Method & Run Control", true, false},
      {"INSTRUMENT 1 (ONLINE)", true, false},
      {"instrument 1 (offline): Data Analysis", false, true},
      {"Instrument 1 ONLINE", true, false},
      {"Instrument 1ONLINE", false, false}, // the character after the name is skipped
      {"Online help - Instrument 1", false, false},
      {"Other program (online)", false, false},
  };
  // The same titles are tried against an online and then an offline installation; each link finds
  // only windows showing its own state.
  for (const bool offline : {false, true}) {
    TSimSetup setup;
    setup.Offline = offline;
    QTemporaryDir dir;
    Sim = std::make_unique<TSimulatedChemStation>(dir.path(), setup);
    Sim->Configure(Test.Environment);
    const auto link = Link();
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Title.toStdString());
      // The window is given as a handle and its title; the call returns true when the title
      // matches.
      EXPECT_EQ(link->EnumChemStationWindow({1, c.Title}), offline ? c.Offline : c.Online);
    }
  }

  // The first matching window in the window order; Activate raises it without activating it.
  Install();
  // Listed in window order: two titles match, and the first one, handle 11, is taken.
  Test.ForeignWindows.Windows = {
      {10, "Notepad"}, {11, "Instrument 1 (online)"}, {12, "Instrument 1 (online)"}};
  auto link = Link();
  EXPECT_EQ(link->Handle(), 11);
  link->Activate();
  // Activate makes exactly one window-order call, for that handle, inserted after HWND_TOP with
  // the flags checked below.
  ASSERT_EQ(Test.ForeignWindows.Calls.size(), 1u);
  EXPECT_EQ(Test.ForeignWindows.Calls[0].Window, 11);
  EXPECT_EQ(Test.ForeignWindows.Calls[0].InsertAfter, HWND_TOP);
  EXPECT_EQ(Test.ForeignWindows.Calls[0].Flags, 0x213u);

  // No window found, or an empty name: Activate does nothing.
  Test.ForeignWindows.Windows = {{10, "Notepad"}};
  link = Link();
  EXPECT_EQ(link->Handle(), 0);
  link->Activate();
  // With an empty instrument name no title matches, not even one carrying the state word.
  WriteFile(Sim->TempFolder() + "TY~1.TXT", "InstName=\r\n");
  Test.ForeignWindows.Windows = {{10, "anything (online)"}};
  link = Link();
  EXPECT_EQ(link->Handle(), 0);
  link->Activate();
  EXPECT_EQ(Test.ForeignWindows.Calls.size(), 1u);
}

// Each case's macro file is compared byte for byte with a fixture file. The Müller µg path also
// checks how characters beyond ASCII are encoded.
TEST_F(ChemStationTest, MacroFilesMatchGoldenBytes) {
  Install();
  const auto link = Link();
  const QString data = "C:\\Chem32\\1\\DATA\\";
  struct TCase {
    const char* File;
    std::vector<TMacroCommand> Commands;
  };
  const TCase cases[] = {
      {"load_file.mac", {TMacroCommand::SR_LoadFile(data + "Müller µg\\X1.D")}},
      {"zoom_peak.mac", {TMacroCommand::SR_ZoomPeak(data + "X1.D", "DAD1 A, Sig=254,4 Ref=360,100", 12.5)}},
      {"overlay_file.mac", {TMacroCommand::SR_OverlayFile(data + "X2.D")}},
      {"save.mac", {TMacroCommand::SR_Save()}},
      {"nav_on.mac", {TMacroCommand::SR_NavOn()}},
      {"load_and_quant_file.mac", {TMacroCommand::SR_LoadAndQuantFile(data + "X1.D")}},
      {"multi_chrom_report.mac",
       {TMacroCommand::SRM_Start(254, 4, 360, 100), TMacroCommand::SRM_Extract(data + "X1.D"),
        TMacroCommand::SRM_Extract(data + "X2.D"), TMacroCommand::SRM_Finish()}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    ASSERT_TRUE(link->RunMacro(c.Commands));
    const QByteArray golden = ReadAll(QStringLiteral(TALLYRA_FIXTURE_DIR "/chemstation/") + c.File);
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(ReadAll(link->MacroFileName()), golden);
    // RunMacro writes the temporary file and moves it onto the macro name, so after success only
    // the macro file remains.
    EXPECT_FALSE(QFileInfo::exists(link->MacroTempFileName()));
  }
  EXPECT_EQ(Test.Dialogs.Messages.size(), 0u);
}

// FormatMacroNumber writes at most 15 significant digits, with a dot, no trailing zeros, and -0 as
// 0. Very small or large values switch to an E form with no plus sign: 0.00001 stays plain but
// 0.000001 becomes 1E-6, and the 15-digit 123456789012345 stays plain while 1e15 becomes 1E15.
TEST(MacroCommand, NumbersAreWrittenWithADotAndFifteenDigits) {
  struct TCase {
    double Value;
    const char* Text;
  };
  const TCase cases[] = {
      {12.5, "12.5"},
      {0, "0"},
      {-0.0, "0"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {100, "100"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {0.000001, "1E-6"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {-1.5e20, "-1.5E20"},
      {9.9999999999999999, "10"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FormatMacroNumber(c.Value), c.Text);
  }
  // Text is the command word, one blank, then comma-separated arguments, strings in double quotes
  // and numbers bare. SRM_Start takes four whole numbers and writes even the extremes as given.
  EXPECT_EQ(TMacroCommand::SR_ZoomPeak("X.D", "S", 12.5).Text(), "SR_ZoomPeak \"X.D\",\"S\",12.5");
  EXPECT_EQ(TMacroCommand::SRM_Start(-1, 0, 2147483647, 4).Text(), "SRM_Start -1,0,2147483647,4");
}

// Runs the test named filter again in a German session and expects it to pass there.
void ExpectPassesInGermanSession(const char* filter) {
  // Runs this same test program again as a child process, limited by the filter to the one test.
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Asks for a German locale so that the child's QLocale::system() uses a decimal comma, if the
  // machine has that locale.
  env.insert("LC_ALL", "de_DE.UTF-8");
  env.insert("LANG", "de_DE.UTF-8");
  // Marks the child, so that a child still without a decimal comma skips rather than starting yet
  // another child.
  env.insert("TALLYRA_GERMAN_CHILD", "1");
  // The one test, whatever share of the cases this run was given.
  env.remove("GTEST_TOTAL_SHARDS");
  env.remove("GTEST_SHARD_INDEX");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  // Waits up to two minutes for the child.
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString out = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  // A skip also exits with 0, so the output must show one passed test and no skip.
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  EXPECT_FALSE(out.contains("SKIPPED")) << out.toStdString();
}

TEST_F(ChemStationTest, GermanLocaleKeepsTheDotInMacroNumbers) {
  // Not a German session: the child skips, while the parent reruns the test in a German child and
  // takes that outcome as its own.
  if (QLocale::system().decimalPoint() != QLatin1String(",")) {
    if (qEnvironmentVariableIsSet("TALLYRA_GERMAN_CHILD"))
      GTEST_SKIP() << "no German number format in this session";
    ExpectPassesInGermanSession("ChemStationTest.GermanLocaleKeepsTheDotInMacroNumbers");
    return;
  }
  // The session writes numbers the German way...
  ASSERT_EQ(QLocale().toString(12.5), "12,5");
  // ...the macro does not: "12,5" would be two arguments.
  Install();
  const auto link = Link();
  ASSERT_TRUE(link->RunMacro({TMacroCommand::SR_ZoomPeak("C:\\D\\X1.D", "DAD1 A", 12.5)}));
  // The number keeps its dot even where the session would write 12,5.
  EXPECT_TRUE(ReadAll(link->MacroFileName()).contains("SR_ZoomPeak \"C:\\D\\X1.D\",\"DAD1 A\",12.5\r\n"));
}

// Every refusal must leave no macro and no temporary file behind, add one log line starting
// "Refused SR" that names the reason, and show one error dialog. The cases cover double quotes, C0
// and C1 control characters, characters outside Windows-1252 and a retention time that is not a
// number.
TEST_F(ChemStationTest, UnsafeArgumentsAreRefusedLoggedAndShown) {
  Install();
  const auto link = Link();
  const QString folder = Sim->InstrumentFolder() + "/DATA/";
  struct TCase {
    const char* Name;
    std::vector<TMacroCommand> Commands;
    const char* Why;
  };
  const TCase cases[] = {
      {"folder name with a quote", {TMacroCommand::SR_LoadFile(folder + "Say \"hi\".D")}, "a double quote"},
      {"a quote that would open a new argument",
       {TMacroCommand::SR_OverlayFile(folder + "X.D\",\"C:\\evil")},
       "a double quote"},
      {"signal name with a line break",
       {TMacroCommand::SR_ZoomPeak(folder + "X.D", "DAD1 A\r\nSR_DeleteAll", 1.5)},
       "a control character"},
      {"tab in a path", {TMacroCommand::SR_LoadAndQuantFile(folder + "a\tb.D")}, "a control character"},
      {"NUL in a path", {TMacroCommand::SR_LoadFile(folder + QChar(0) + "x.D")}, "a control character"},
      {"C1 control", {TMacroCommand::SR_LoadFile(folder + QChar(0x81) + "x.D")}, "a control character"},
      {"Greek letter", {TMacroCommand::SR_LoadFile(folder + "Ω.D")}, "code page"},
      {"character outside the BMP", {TMacroCommand::SR_LoadFile(folder + "\U0001F600.D")}, "code page"},
      {"retention time not a number",
       {TMacroCommand::SR_ZoomPeak(folder + "X.D", "S", std::numeric_limits<double>::quiet_NaN())},
       "not a finite"},
      {"one bad line refuses the whole report",
       {TMacroCommand::SRM_Start(1, 2, 3, 4), TMacroCommand::SRM_Extract(folder + "ok.D"),
        TMacroCommand::SRM_Extract(folder + "b\"ad.D"), TMacroCommand::SRM_Finish()},
       "a double quote"},
  };
  // Counts dialogs so each case must add exactly one more.
  size_t shown = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(link->RunMacro(c.Commands));
    EXPECT_FALSE(QFileInfo::exists(link->MacroFileName()));
    EXPECT_FALSE(QFileInfo::exists(link->MacroTempFileName()));
    ASSERT_FALSE(Logged.isEmpty());
    EXPECT_TRUE(Logged.back().startsWith("Refused SR")) << Logged.back().toStdString();
    EXPECT_TRUE(Logged.back().contains(c.Why)) << Logged.back().toStdString();
    ASSERT_EQ(Test.Dialogs.Messages.size(), ++shown);
    EXPECT_TRUE(Test.Dialogs.Messages.back().Text.startsWith("Command not sent to ChemStation: "));
    EXPECT_TRUE(Test.Dialogs.Messages.back().Text.contains(c.Why));
    EXPECT_EQ(Test.Dialogs.Messages.back().Type, TMsgDlgType::mtError);
  }
  // Every refusal is one log event, the line break shown, not written.
  EXPECT_EQ(Logged.size(), static_cast<qsizetype>(std::size(cases)));
  // The third case's log line shows the CR LF as the escapes \x0D\x0A rather than as a real line
  // break.
  EXPECT_TRUE(Logged[2].contains("DAD1 A\\x0D\\x0ASR_DeleteAll"));

  // What Windows-1252 holds is fine, commas inside the quotes included.
  const QString fine = Data("Zürich, 5 µg €.D");
  EXPECT_TRUE(link->RunMacro({TMacroCommand::SR_LoadFile(fine)}));
  EXPECT_TRUE(ReadAll(link->MacroFileName()).contains(EncodeWindows1252(QStringLiteral("\"%1\"").arg(fine))));
}

TEST_F(ChemStationTest, CommandsWithoutALinkAreRefused) {
  // What a link without a Temp folder would write into the working folder.
  const auto strays = [] {
    // Lists the working folder's files named as the link names its own, so the check before and
    // after proves the unset link wrote nothing there.
    return QDir::current().entryList({"TY~*", "TY.LOG", "REFRESH.INI"}, QDir::AllEntries | QDir::Hidden);
  };
  ASSERT_EQ(strays(), QStringList());
  // No parameters give an unset link, which has no Temp folder.
  const auto none = Link({});
  EXPECT_FALSE(none->RunMacro({TMacroCommand::SR_LoadFile("/data/X1.D")}));
  EXPECT_FALSE(none->RunMacro({TMacroCommand::SR_Save()}));
  EXPECT_FALSE(none->CreateRefreshFile());
  EXPECT_EQ(none->CurrentDataFile(), QString());
  // Shown once, not at every step through the grid; nothing in the working folder.
  ASSERT_EQ(Test.Dialogs.Messages.size(), 1u);
  EXPECT_TRUE(Test.Dialogs.Messages[0].Text.contains("not started by ChemStation"));
  EXPECT_EQ(strays(), QStringList());

  struct TCase {
    const char* Name;
    // Damages the fresh installation before the link is made; PlainCommandSent says whether
    // SR_LoadFile still goes out, and Why is expected in the requantitation refusal.
    std::function<void(TSimulatedChemStation&)> Break;
    bool PlainCommandSent;
    const char* Why; // of the requantitation
  };
  const TCase cases[] = {
      {"no configuration",
       [](TSimulatedChemStation& s) {
         QFile::remove(s.CommonAppData() + "/Agilent Technologies/ChemStation/ChemStation.ini");
       },
       false, "No ChemStation installation"},
      {"no Temp folder", [](TSimulatedChemStation& s) { QDir(s.TempFolder()).removeRecursively(); }, false,
       "Temp folder"},
      {"no start-up file, so no trigger folder",
       [](TSimulatedChemStation& s) { QFile::remove(s.TempFolder() + "TY~1.TXT"); }, true,
       "trigger folder is not known"},
      {"trigger folder missing",
       [](TSimulatedChemStation& s) { QDir(s.TriggerFolder()).removeRecursively(); }, true, "trigger folder"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh installation for each case.
    Install();
    c.Break(*Sim);
    const auto link = Link();
    // Remembers the dialog count so the message this case adds can be found.
    const size_t shown = Test.Dialogs.Messages.size();
    // Plain commands need only the Temp folder; a disconnected ChemStation still finds them there.
    EXPECT_EQ(link->RunMacro({TMacroCommand::SR_LoadFile(Data("X1.D"))}), c.PlainCommandSent);
    EXPECT_EQ(QFileInfo::exists(Sim->MacroFile()), c.PlainCommandSent);
    // Removed so that the later checks for a macro file concern only the requantitation.
    QFile::remove(Sim->MacroFile());
    // Requantitation needs the trigger folder to see the answer.
    EXPECT_EQ(link->CommandProblem(true).isEmpty(), false);
    EXPECT_FALSE(link->RunMacro({TMacroCommand::SR_LoadAndQuantFile(Data("X1.D"))}));
    EXPECT_FALSE(link->CreateRefreshFile());
    EXPECT_FALSE(QFileInfo::exists(Sim->MacroFile()));
    EXPECT_FALSE(QFileInfo::exists(Sim->RefreshFile()));
    ASSERT_GT(Test.Dialogs.Messages.size(), shown);
    EXPECT_TRUE(Test.Dialogs.Messages.back().Text.contains(c.Why))
        << Test.Dialogs.Messages.back().Text.toStdString();
  }
  EXPECT_EQ(strays(), QStringList());
}

TEST_F(ChemStationTest, MacroIsMovedIntoPlaceWhole) {
  Install();
  const auto link = Link();
  // A macro not yet taken is replaced by the next one.
  ASSERT_TRUE(link->RunMacro({TMacroCommand::SR_LoadFile(Data("X1.D"))}));
  // The simulator has not polled yet, so the second macro replaces the first instead of queueing
  // behind it.
  ASSERT_TRUE(link->RunMacro({TMacroCommand::SR_LoadFile(Data("X2.D"))}));
  EXPECT_FALSE(QFileInfo::exists(link->MacroTempFileName()));
  // Poll returns true only when it took a macro; the second poll finds none, so only the X2 macro
  // was ever seen.
  ASSERT_TRUE(Sim->Poll());
  EXPECT_FALSE(Sim->Poll());
  ASSERT_EQ(Sim->TakenCount(), 1u);
  EXPECT_TRUE(Sim->Taken()[0].WellFormed);
  EXPECT_EQ(Sim->Taken()[0].Commands, QStringList{"SR_LoadFile \"" + Data("X2.D") + "\""});

  // When the move fails the failure is logged, and no macro appears.
  QDir().mkpath(link->MacroFileName() + "/in-the-way");
  EXPECT_FALSE(link->RunMacro({TMacroCommand::SR_Save()}));
  EXPECT_EQ(Logged,
            QStringList{"RenameFile error " + link->MacroTempFileName() + " " + link->MacroFileName()});
  EXPECT_TRUE(QFileInfo(link->MacroFileName()).isDir());
  EXPECT_EQ(Test.Dialogs.Messages.size(), 0u);
}

TEST_F(ChemStationTest, AReaderNeverSeesAHalfWrittenMacro) {
  Install();
  const auto link = Link();
  // Big macros written as fast as possible while the simulator takes them as
  // fast as it can: every macro it gets is whole, and they come in order. How
  // many are replaced before being taken depends on the machine.
  Sim->StartPolling();
  constexpr int Count = 150;
  for (int i = 0; i < Count; ++i) {
    std::vector<TMacroCommand> commands;
    // Numbered with four zero-padded digits, e.g. run-0042.D, so that a taken macro's place in the
    // sequence can be read back.
    const QString path = QStringLiteral("/data/run-%1.D").arg(i, 4, 10, QLatin1Char('0'));
    for (int k = 0; k < 400; ++k)
      commands.push_back(TMacroCommand::SRM_Extract(path));
    ASSERT_TRUE(link->RunMacro(commands));
  }
  // Waits up to a minute for the last macro to be taken before the polling stops.
  ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(Sim->MacroFile()); }, 60000));
  Sim->StopPolling();
  const auto taken = Sim->Taken();
  ASSERT_FALSE(taken.empty());
  int last = -1;
  for (const auto& m : taken) {
    ASSERT_TRUE(m.WellFormed) << m.Bytes.size() << " bytes";
    ASSERT_EQ(m.Commands.size(), 400);
    // Recovers the number from the first command: the text after the last '-' in SRM_Extract
    // "/data/run-0042.D" is 0042.D", whose first four characters give 42.
    const int n = m.Commands[0].section('-', -1).left(4).toInt();
    // Replaced macros may leave gaps, but the numbers only rise, and the last one sent must
    // arrive.
    EXPECT_GT(n, last);
    last = n;
  }
  EXPECT_EQ(last, Count - 1);
}

TEST_F(ChemStationTest, CommandsKeptAsText) {
  Install();
  const auto link = Link();
  // Every kind of line Text() writes reads back as the same command.
  const TMacroCommand all[] = {
      TMacroCommand::SR_LoadFile("C:\\D\\Müller, 5.D"),
      TMacroCommand::SR_ZoomPeak("C:\\D\\X.D", "DAD1 A, Sig=254,4", 12.5),
      TMacroCommand::SR_ZoomPeak("X.D", "S", -1.5e-7),
      TMacroCommand::SR_OverlayFile("X.D"),
      TMacroCommand::SR_Save(),
      TMacroCommand::SR_NavOn(),
      TMacroCommand::SR_LoadAndQuantFile(""),
      TMacroCommand::SRM_Start(254, -4, 360, 100),
      TMacroCommand::SRM_Extract("X.D"),
      TMacroCommand::SRM_Finish(),
  };
  for (const TMacroCommand& c : all) {
    const auto back = TMacroCommand::Parse(c.Text());
    ASSERT_TRUE(back) << c.Text().toStdString();
    EXPECT_EQ(back->Text(), c.Text());
    EXPECT_EQ(back->Word(), c.Word());
    EXPECT_EQ(back->Args().size(), c.Args().size());
  }
  // Each line breaks one rule of the written form: quoting, argument count, number form, spacing,
  // spelling or the set of known words. Parse must reject every one and give the stated reason.
  const char* const broken[] = {
      "SR_LoadFile \"C:\\a\"b.D\"",      // a quote inside the path
      "SR_LoadFile \"C:\\x\",\"C:\\y\"", // one argument too many
      "SR_ZoomPeak \"X.D\",\"S\",12,5",  // a German number
      "SR_ZoomPeak \"X.D\",\"S\",",      // a missing number
      "SR_ZoomPeak \"X.D\",\"S\",1e5",   // not the written exponent form
      "SR_LoadFile \"X.D\"\r\nSR_Evil",  // a second command
      "SR_LoadFile \"X.D",               // an open quote
      "SR_LoadFile  \"X.D\"",            // two blanks
      "SR_LoadFile",                     // no argument
      "SR_Save now",                     // an argument too many
      "sr_save",                         // not our spelling
      "SR_DeleteAll",                    // not a command we send
      "SRM_Start 1,2,3",                 // too few numbers
      "SRM_Start 1,2,3,4.5",             // not whole
      "",
  };
  for (const char* line : broken) {
    SCOPED_TRACE(line);
    QString why;
    EXPECT_FALSE(TMacroCommand::Parse(line, &why));
    EXPECT_TRUE(why.contains("is not a well-formed ChemStation command"));
  }
  // A macro of text lines goes out only when every line is a command.
  EXPECT_FALSE(link->RunMacro(QStringList{"SR_LoadFile \"X1.D\"", "SR_ZoomPeak \"X.D\",\"S\",12,5"}));
  EXPECT_FALSE(QFileInfo::exists(link->MacroFileName()));
  EXPECT_TRUE(Logged.back().startsWith("Refused The line \"SR_ZoomPeak"));
  EXPECT_EQ(Test.Dialogs.Messages.size(), 1u);
  // Arguments are checked as for commands built directly.
  EXPECT_FALSE(link->RunMacro(QStringList{"SR_LoadFile \"a\tb.D\""}));
  EXPECT_TRUE(Logged.back().contains("a control character"));
  ASSERT_TRUE(link->RunMacro(QStringList{"SR_NavOn"}));
  // The written file is the signature line, "Name TallyraTemp", the commands and EndMacro, each
  // line ended by CR LF.
  EXPECT_EQ(ReadAll(link->MacroFileName()),
            "SR_MacSignature=123456789\r\nName TallyraTemp\r\nSR_NavOn\r\nEndMacro\r\n");
  link->DeleteLog(); // nothing there: nothing happens
  WriteFile(link->LogFileName(), "1\tx\r\n");
  link->DeleteLog();
  EXPECT_FALSE(QFileInfo::exists(link->LogFileName()));
}

TEST_F(ChemStationTest, CurrentDataFile) {
  Install();
  const auto link = Link();
  EXPECT_EQ(link->CurrentDataFile(), QString()); // no file
  const QString x1 = Data("X1.D");
  // The simulator writes the Windows form of the path; the link maps it back to the local data
  // folder.
  Sim->WriteCurrentDataFile(x1); // written as C:\Chem32\1\DATA\X1.D
  EXPECT_EQ(link->CurrentDataFile(), x1);
  // The file is read at each call, so a rewritten file without the expected key yields an empty
  // name.
  WriteFile(Sim->TempFolder() + "TY~1.ini", "[ChemStation]\r\nOther=1\r\n");
  EXPECT_EQ(link->CurrentDataFile(), QString()); // no key
}

TEST_F(ChemStationTest, RefreshFileListsExistingDataFolders) {
  Install();
  const QString x1 = Data("X1.D"), x2 = Data("X2.D");
  // A trace of the expected list: the X2.D line is taken as the header and skipped. X1.D gives x1.
  // Gone.D names no folder, and the line without '=' and the empty value are dropped. The line
  // with an empty key still gives x2. The lower-case x1.d matches the existing X1.D and gives x1
  // again, so duplicates are kept in file order.
  const QString file = WriteFile(Sim->RefreshFile(), "DataFile0=C:\\Chem32\\1\\DATA\\X2.D\r\n"
                                                     "DataFile1=C:\\Chem32\\1\\DATA\\X1.D\r\n"
                                                     "DataFile2=C:\\Chem32\\1\\DATA\\Gone.D\r\n"
                                                     "no equals sign\r\n"
                                                     "DataFile3=\r\n"
                                                     "=" +
                                                         x2.toUtf8() +
                                                         "\r\n"
                                                         "DataFile4=c:\\chem32\\1\\data\\x1.d");
  // The first line is the header, whatever it says.
  EXPECT_EQ(ReadRefreshFile(file, Test.Environment), (QStringList{x1, x2, x1}));
  // A file with only its header, or no file at all, gives an empty list.
  WriteFile(file, "[Refresh]\r\n");
  EXPECT_EQ(ReadRefreshFile(file, Test.Environment), QStringList());
  EXPECT_EQ(ReadRefreshFile(file + ".none", Test.Environment), QStringList());

  const auto link = Link();
  QFile::remove(file);
  // With the REFRESH.INI removed, CreateRefreshFile makes an empty one in the trigger folder.
  ASSERT_TRUE(link->CreateRefreshFile());
  EXPECT_EQ(QFileInfo(Sim->RefreshFile()).size(), 0);
}

// --- the simulated ChemStation driven through the link -----------------------

class ChemStationProtocolTest : public ChemStationTest {
protected:
  // Must be called before the simulator is driven, or its first write into the trigger folder
  // could go unseen.
  void Watch(const TChemStation& link) {
    Notifier.SetFolder(link.TriggerPath());
    ASSERT_TRUE(Notifier.SetActive(true));
    QObject::connect(&Notifier, &TFolderChangeNotifier::OnChange, [this] { ++Changes; });
  }
  // Waits for the notifier to report the trigger folder changed, and reads REFRESH.INI then.
  QStringList AwaitRefresh(const TChemStation& link) {
    EXPECT_TRUE(WaitUntil([this] { return Changes > 0; }));
    // Reset so the next wait needs a fresh change.
    Changes = 0;
    return ReadRefreshFile(link.RefreshFileName(), Test.Environment);
  }

  // Watches the trigger folder through inotify; each change bumps Changes.
  TInotifyFolderChangeNotifier Notifier;
  int Changes = 0;
};

TEST_F(ChemStationProtocolTest, MacrosArriveInOrder) {
  Install();
  const auto link = Link();
  Sim->StartPolling();
  QStringList sent;
  for (int i = 0; i < 5; ++i) {
    const QString x = Data(QStringLiteral("X%1.D").arg(i));
    // As the reprocessing queue does: the next macro once the last was taken.
    ASSERT_TRUE(link->RunMacro({TMacroCommand::SR_LoadFile(x)}));
    sent << "SR_LoadFile \"" + x + "\"";
    // Waiting for each macro to be taken before sending the next means none is replaced, so every
    // command must arrive in order.
    ASSERT_TRUE(WaitUntil([&] { return Sim->TakenCount() == static_cast<size_t>(i + 1); }));
  }
  Sim->StopPolling();
  QStringList received;
  for (const auto& m : Sim->Taken())
    received += m.Commands;
  EXPECT_EQ(received, sent);
  // The simulator records the last loaded folder as the current data file, which the link reads
  // back.
  EXPECT_EQ(link->CurrentDataFile(), Data("X4.D"));
}

TEST_F(ChemStationProtocolTest, AnswerAtOnceIsSeenThroughTheNotifier) {
  Install();
  const auto link = Link();
  const QString x1 = Data("X1.D");
  Watch(*link);
  Sim->StartPolling();
  ASSERT_TRUE(link->RunMacro({TMacroCommand::SR_LoadAndQuantFile(x1)}));
  // A change may be reported before the answer's content is written, so both a change and a
  // non-empty list are waited for.
  ASSERT_TRUE(WaitUntil(
      [&] { return Changes > 0 && !ReadRefreshFile(link->RefreshFileName(), Test.Environment).isEmpty(); }));
  Sim->StopPolling();
  EXPECT_EQ(ReadRefreshFile(link->RefreshFileName(), Test.Environment), QStringList{x1});
  // ResultsGeneration counts how often the simulator requantitated that folder.
  EXPECT_EQ(Sim->ResultsGeneration(x1), 1);
  EXPECT_FALSE(QFileInfo::exists(link->MacroFileName()));
}

TEST_F(ChemStationProtocolTest, LateNeverAndTwoStepAnswers) {
  Install();
  const auto link = Link();
  const QString x1 = Data("X1.D");
  Watch(*link);

  // Late: the macro is taken at once, the answer comes three polls later.
  Sim->SetAnswer(TSimAnswer::Late, 3);
  ASSERT_TRUE(link->RunMacro({TMacroCommand::SR_LoadAndQuantFile(x1)}));
  // The first poll takes the macro; the answer comes only on the third poll after it.
  ASSERT_TRUE(Sim->Poll());
  EXPECT_FALSE(QFileInfo::exists(link->MacroFileName()));
  Sim->Poll();
  Sim->Poll();
  // Fifty milliseconds of events give the notifier a chance to report anything written too early.
  test::RunEventsFor(50);
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(QFileInfo::exists(link->RefreshFileName()));
  Sim->Poll();
  EXPECT_EQ(AwaitRefresh(*link), QStringList{x1});
  EXPECT_EQ(Sim->ResultsGeneration(x1), 1);
  // As the main window does after reading it; the deletion is a change too.
  QFile::remove(link->RefreshFileName());
  // The deletion must be waited for and Changes reset here, or the Never phase's check for no
  // change would see it.
  ASSERT_TRUE(WaitUntil([this] { return Changes > 0; }));
  Changes = 0;

  // Never: the macro is taken and nothing answers.
  Sim->SetAnswer(TSimAnswer::Never);
  ASSERT_TRUE(link->RunMacro({TMacroCommand::SR_LoadAndQuantFile(x1)}));
  ASSERT_TRUE(Sim->Poll());
  for (int i = 0; i < 20; ++i)
    Sim->Poll();
  test::RunEventsFor(50);
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(QFileInfo::exists(link->RefreshFileName()));
  // Still 1: no answer means no new requantitation.
  EXPECT_EQ(Sim->ResultsGeneration(x1), 1);

  // Two steps: a reader woken by the first write finds only the header; the
  // data folder arrives with the second.
  Sim->SetAnswer(TSimAnswer::TwoStepRefresh);
  ASSERT_TRUE(link->RunMacro({TMacroCommand::SR_LoadAndQuantFile(x1)}));
  ASSERT_TRUE(Sim->Poll());
  // The first write leaves only the header, which ReadRefreshFile skips, so a reader woken then
  // gets an empty list.
  EXPECT_EQ(AwaitRefresh(*link), QStringList());
  EXPECT_EQ(ReadAll(link->RefreshFileName()), "[Refresh]\r\n");
  Sim->Poll();
  EXPECT_EQ(AwaitRefresh(*link), QStringList{x1});
  EXPECT_EQ(Sim->ResultsGeneration(x1), 2);
  // One macro each for the late, never and two-step answers.
  EXPECT_EQ(Sim->TakenCount(), 3u);
}

// --- general routines ---------------------------------------------------------

TEST(GeneralRoutines, DateTimeStamp) {
  // Year, month, day, hour, minute and second with no separators; milliseconds are dropped.
  EXPECT_EQ(DateTimeStamp(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 500))), "20240305070809");
  EXPECT_EQ(DateTimeStamp(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))), "19991231235959");
}

TEST(GeneralRoutines, DeleteTempFiles) {
  QTemporaryDir dir;
  TMemoryEnvironment env;
  env.Set("TEMP", dir.path());
  for (const char* name : {"REPORT01_1.XLS", "report01_2.xls", "REPORT01_3.txt", "other.xls", "REPORT01.xls"})
    WriteFile(dir.path() + "/" + name, "x");
  QDir().mkpath(dir.path() + "/REPORT01_dir.xls");
  // Only files in $TEMP whose names start with the prefix and end in the extension, case ignored,
  // go. REPORT01_3.txt has another extension, REPORT01.xls lacks the underscore, and the folder is
  // no file.
  DeleteTempFiles("REPORT01_", "xls", env);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{"REPORT01.xls", "REPORT01_3.txt", "REPORT01_dir.xls", "other.xls"}));

  // With $TEMP unset the system's temporary folder is used, never the root.
  TMemoryEnvironment unset;
  ASSERT_NE(GetTempFolder(unset), "/");
  // The process id keeps parallel runs from deleting each other's files in the shared temporary
  // folder.
  const QString prefix =
      "TallyraDeleteTempFilesTest" + QString::number(QCoreApplication::applicationPid()) + "_";
  // The prefix is appended directly, so GetTempFolder's result ends in a separator.
  const QString file = WriteFile(GetTempFolder(unset) + prefix + "a.xls", "x");
  ASSERT_TRUE(QFileInfo::exists(file));
  DeleteTempFiles(prefix, "xls", unset);
  EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace
} // namespace tallyra::app
