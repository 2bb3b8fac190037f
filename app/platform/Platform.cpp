#include "app/platform/Platform.h"

namespace tallyra::app {

TSystemPlatform::TSystemPlatform(const QString& settingsFileName)
    : FSettings(settingsFileName.isEmpty() ? DefaultSettingsFileName() : settingsFileName) {
  FPlatform.Settings = &FSettings;
  FPlatform.Environment = &FEnvironment;
  FPlatform.Dialogs = &FDialogs;
  FPlatform.Shell = &FShell;
  FPlatform.Keyboard = &FKeyboard;
  FPlatform.ForeignWindows = &FForeignWindows;
  FPlatform.CreateFolderChangeNotifier = [] { return std::make_unique<TInotifyFolderChangeNotifier>(); };
}

TSystemPlatform::~TSystemPlatform() = default;

TTestPlatform::TTestPlatform() {
  FPlatform.Settings = &Settings;
  FPlatform.Environment = &Environment;
  FPlatform.Dialogs = &Dialogs;
  FPlatform.Shell = &Shell;
  FPlatform.Keyboard = &Keyboard;
  FPlatform.ForeignWindows = &ForeignWindows;
  FPlatform.Clock = &Clock;
  FPlatform.CreateFolderChangeNotifier = [this] {
    auto n = std::make_unique<TManualFolderChangeNotifier>();
    Notifiers.push_back(n.get());
    return n;
  };
}

TTestPlatform::~TTestPlatform() = default;

} // namespace tallyra::app
