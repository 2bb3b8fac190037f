#pragma once
// The multi-chromatogram report dialog (wavelengths and bandwidths). Its
// fields come with the report command; this is the window.

#include <QDialog>

namespace tallyra::app {

class TfmMultiChromReport : public QDialog {
  Q_OBJECT
public:
  explicit TfmMultiChromReport(QWidget* parent = nullptr);
};

} // namespace tallyra::app
