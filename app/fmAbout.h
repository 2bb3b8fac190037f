#pragma once
// The About box: product name, version and a line about the program.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tallyra::app {

inline constexpr const char* VersionText = "Version A.04.01";

class TfmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfmAbout(QWidget* parent = nullptr);

  QLabel* ProductName;
  QLabel* Version;
  QLabel* Comments;
  QPushButton* OKButton;

protected:
  void showEvent(QShowEvent* event) override;
};

} // namespace tallyra::app
