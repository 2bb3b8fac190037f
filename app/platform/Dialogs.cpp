/*
 * Implements TDialogs twice. TWidgetDialogs shows real Qt message boxes and save dialogs parented
 * to FParent. TScriptedDialogs records each request and answers from queues a test fills
 * beforehand. Callers see only TModalResult values and the FileName filled into TSaveDialog.
 */
#include "app/platform/Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace tallyra::app {

// Reads the filter as description|masks pairs, and a trailing description without masks is
// dropped. "Text|*.txt;*.csv" becomes "Text (*.txt *.csv)", while "Excel (*.xls)|*.xls" keeps its
// description as it is because it already has a parenthesis.
QString QtFileFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString masks = parts[i + 1];
    masks.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt reads the patterns from the parentheses of the description.
    out << (parts[i].contains(QLatin1Char('(')) ? parts[i]
                                                : parts[i] + QStringLiteral(" (") + masks + QLatin1Char(')'));
  }
  return out.join(QStringLiteral(";;"));
}

TModalResult TWidgetDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  QMessageBox box(FParent);
  box.setText(text);
  switch (type) {
  case TMsgDlgType::mtWarning:
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Warning"));
    break;
  case TMsgDlgType::mtError:
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(QStringLiteral("Error"));
    break;
  case TMsgDlgType::mtInformation:
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Information"));
    break;
  case TMsgDlgType::mtConfirmation:
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Confirm"));
    break;
  // A custom dialog gets neither an icon nor a title.
  case TMsgDlgType::mtCustom:
    break;
  }
  struct TMap {
    TMsgDlgBtn Btn;
    QMessageBox::StandardButton Std;
    TModalResult Result;
  };
  static const TMap map[] = {{TMsgDlgBtn::mbYes, QMessageBox::Yes, mrYes},
                             {TMsgDlgBtn::mbNo, QMessageBox::No, mrNo},
                             {TMsgDlgBtn::mbOK, QMessageBox::Ok, mrOk},
                             {TMsgDlgBtn::mbCancel, QMessageBox::Cancel, mrCancel},
                             {TMsgDlgBtn::mbAbort, QMessageBox::Abort, mrAbort},
                             {TMsgDlgBtn::mbRetry, QMessageBox::Retry, mrRetry},
                             {TMsgDlgBtn::mbIgnore, QMessageBox::Ignore, mrIgnore}};
  QMessageBox::StandardButtons std;
  for (const TMap& m : map)
    if (buttons.contains(m.Btn)) std |= m.Std;
  // With no buttons asked for, the box still offers OK so the user can close it.
  if (!std) std = QMessageBox::Ok;
  box.setStandardButtons(std);
  const int answer = box.exec();
  for (const TMap& m : map)
    if (answer == m.Std) return m.Result;
  // An answer that matches no button in the table counts as Cancel when Cancel was offered,
  // otherwise as mrNone.
  return buttons.contains(TMsgDlgBtn::mbCancel) ? mrCancel : mrNone;
}

bool TWidgetDialogs::ExecuteSave(TSaveDialog& dialog) {
  QString start = dialog.InitialDir;
  const QString name = QFileInfo(dialog.FileName).fileName();
  // The proposed path puts the name part of FileName into InitialDir: InitialDir "/data" and
  // FileName "/old/r.xls" start at "/data/r.xls". Without InitialDir the whole FileName is
  // proposed.
  if (!name.isEmpty())
    start = start.isEmpty() ? dialog.FileName : start + QLatin1Char('/') + name;
  else if (start.isEmpty())
    start = dialog.FileName; // a folder alone, without a name to propose
  QString chosen = QFileDialog::getSaveFileName(FParent, dialog.Title, start, QtFileFilter(dialog.Filter));
  // An empty result means the user cancelled, and FileName is left as it was.
  if (chosen.isEmpty()) return false;
  if (!dialog.DefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
    chosen += QLatin1Char('.') + dialog.DefaultExt;
  dialog.FileName = chosen;
  return true;
}

TModalResult TScriptedDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  // The request is recorded before an answer is taken, so a test sees it even when the queue is
  // empty.
  Messages.push_back({text, type, buttons});
  if (Answers.empty()) return mrNone;
  const TModalResult r = Answers.front();
  Answers.pop_front();
  return r;
}

bool TScriptedDialogs::ExecuteSave(TSaveDialog& dialog) {
  SaveRequests.push_back(dialog);
  if (SaveNames.empty()) return false;
  const std::optional<QString> name = SaveNames.front();
  SaveNames.pop_front();
  if (!name) return false;
  dialog.FileName = *name;
  return true;
}

} // namespace tallyra::app
