/*
 * Fills a TPlatform with pointers to services that its holder owns, so the pointers are valid only
 * while that holder lives. The system holder wires real services and command-line arguments. The
 * test holder wires doubles plus a manual clock, and records every notifier it creates.
 */
#include "app/platform/Platform.h"

#include <QCoreApplication>

namespace tallyra::app {

namespace {
void Wire(TPlatform& p, TSettingsStore& settings, TEnvironment& env, TDialogs& dialogs, TShell& shell,
          TKeyboard& keyboard, TForeignWindows& windows) {
  p.Settings = &settings;
  p.Environment = &env;
  p.Dialogs = &dialogs;
  p.Shell = &shell;
  p.Keyboard = &keyboard;
  p.ForeignWindows = &windows;
}
} // namespace

TSystemPlatform::TSystemPlatform(const QString& settingsFileName)
    : FSettings(settingsFileName.isEmpty() ? DefaultSettingsFileName() : settingsFileName) {
  Wire(FPlatform, FSettings, FEnvironment, FDialogs, FShell, FKeyboard, FForeignWindows);
  // Each call gives the caller a new notifier to own.
  FPlatform.CreateFolderChangeNotifier = [] { return std::make_unique<TInotifyFolderChangeNotifier>(); };
  // Drops the program name and keeps only the arguments.
  FPlatform.Arguments = QCoreApplication::arguments().mid(1);
}

TSystemPlatform::~TSystemPlatform() = default;

TTestPlatform::TTestPlatform() {
  Wire(FPlatform, Settings, Environment, Dialogs, Shell, Keyboard, ForeignWindows);
  // Only the test platform sets a clock; the system one leaves it null so timers use Qt's event
  // loop.
  FPlatform.Clock = &Clock;
  FPlatform.CreateFolderChangeNotifier = [this] {
    auto n = std::make_unique<TManualFolderChangeNotifier>();
    // Holds raw pointers, which dangle once their owner frees the notifier.
    Notifiers.push_back(n.get());
    return n;
  };
}

TTestPlatform::~TTestPlatform() = default;

} // namespace tallyra::app
