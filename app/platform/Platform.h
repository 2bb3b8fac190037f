#pragma once
// The platform services the application uses, handed to the windows that
// need them. TSystemPlatform holds the real ones of this machine;
// TTestPlatform holds the scriptable test doubles.

#include "app/platform/Dialogs.h"
#include "app/platform/Environment.h"
#include "app/platform/FolderChangeNotifier.h"
#include "app/platform/ForeignWindows.h"
#include "app/platform/Keyboard.h"
#include "app/platform/SettingsStore.h"
#include "app/platform/Shell.h"
#include "app/platform/Timer.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tallyra::app {

struct TPlatform {
  TSettingsStore* Settings = nullptr;
  TEnvironment* Environment = nullptr;
  TDialogs* Dialogs = nullptr;
  TShell* Shell = nullptr;
  TKeyboard* Keyboard = nullptr;
  TForeignWindows* ForeignWindows = nullptr;
  TTimerClock* Clock = nullptr; // nullptr: timers run on Qt's event loop
  // The command-line arguments after the program name (ChemStation starts
  // Tallyra with its instrument and instance numbers).
  QStringList Arguments;
  std::function<std::unique_ptr<TFolderChangeNotifier>()> CreateFolderChangeNotifier;
};

class TSystemPlatform {
public:
  // The settings file defaults to DefaultSettingsFileName().
  explicit TSystemPlatform(const QString& settingsFileName = {});
  TSystemPlatform(const TSystemPlatform&) = delete;
  TSystemPlatform& operator=(const TSystemPlatform&) = delete;
  ~TSystemPlatform();
  TPlatform& Platform() { return FPlatform; }
  // The window the dialogs belong to.
  void SetDialogParent(QWidget* parent) { FDialogs.SetParent(parent); }

private:
  TXmlSettingsStore FSettings;
  TProcessEnvironment FEnvironment;
  TWidgetDialogs FDialogs;
  TDesktopShell FShell;
  TQtKeyboard FKeyboard;
  TNullForeignWindows FForeignWindows;
  TPlatform FPlatform;
};

class TTestPlatform {
public:
  TTestPlatform();
  TTestPlatform(const TTestPlatform&) = delete;
  TTestPlatform& operator=(const TTestPlatform&) = delete;
  ~TTestPlatform();
  TPlatform& Platform() { return FPlatform; }

  TMemorySettingsStore Settings;
  TMemoryEnvironment Environment;
  TScriptedDialogs Dialogs;
  TRecordingShell Shell;
  TManualKeyboard Keyboard;
  TScriptedForeignWindows ForeignWindows;
  TManualTimerClock Clock;
  // Every notifier handed out, in creation order (owned by whoever asked).
  std::vector<TManualFolderChangeNotifier*> Notifiers;

private:
  TPlatform FPlatform;
};

} // namespace tallyra::app
