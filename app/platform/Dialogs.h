#pragma once
// The modal dialogs the application asks the user through: message dialogs
// (confirmations, warnings, the export failure) and the save dialog.

#include "workbook/Types.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace tallyra::app {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
using TMsgDlgButtons = EnumSet<TMsgDlgBtn>;

// What closed a modal window.
using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

// The settings of one save dialog, kept between showings (the file name and
// folder are saved with the window's settings).
struct TSaveDialog {
  QString Title;
  QString FileName; // chosen file, full path after a successful Execute
  QString InitialDir;
  QString Filter;     // "Excel files (*.xls)|*.xls|All files (*.*)|*.*"
  QString DefaultExt; // without the dot, added when the chosen name has none
};

class TDialogs {
public:
  virtual ~TDialogs() = default;
  virtual TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  // Shows the dialog; on OK stores the chosen name in dialog.FileName and returns true.
  virtual bool ExecuteSave(TSaveDialog& dialog) = 0;
};

// Qt's message boxes and file dialog, parented to a window of ours.
class TWidgetDialogs : public TDialogs {
public:
  explicit TWidgetDialogs(QWidget* parent = nullptr) : FParent(parent) {}
  void SetParent(QWidget* parent) { FParent = parent; }
  TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool ExecuteSave(TSaveDialog& dialog) override;

private:
  QWidget* FParent;
};

// "Excel files (*.xls)|*.xls|All (*.*)|*.*" -> "Excel files (*.xls);;All (*.*)".
QString QtFileFilter(const QString& filter);

// The test double: answers come from queues the test fills; every question is recorded.
class TScriptedDialogs : public TDialogs {
public:
  struct TMessage {
    QString Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
  };
  TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool ExecuteSave(TSaveDialog& dialog) override;

  std::deque<TModalResult> Answers;             // an empty queue answers mrNone
  std::deque<std::optional<QString>> SaveNames; // nothing: the user cancelled; empty queue: cancel
  std::vector<TMessage> Messages;
  std::vector<TSaveDialog> SaveRequests;
};

} // namespace tallyra::app
