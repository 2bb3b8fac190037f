#pragma once
// A small window that shows a longer text, such as a data file's sample
// information, beside the main window. Close, Enter or Escape close it; its
// position and size are kept in the settings.

#include <QDialog>

class QPlainTextEdit;
class QToolButton;

namespace tallyra::app {

class TSettingsStore;

class TfmMsgBox : public QDialog {
  Q_OBJECT

public:
  // The placement is restored from `ASettings` (which must outlive the window)
  // at once and saved whenever the window closes.
  explicit TfmMsgBox(QWidget* AParent, TSettingsStore* ASettings = nullptr);

  // Puts the text into the memo and shows the window without making it modal.
  void Show(const QString& Text);

  QPlainTextEdit* mmText = nullptr;
  QToolButton* sbClose = nullptr;

  static const QString SettingsSection;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  bool IsCloseKey(const QKeyEvent* event) const;
  void RestorePlacement();
  void StorePlacement() const;

  TSettingsStore* FSettings;
};

} // namespace tallyra::app
