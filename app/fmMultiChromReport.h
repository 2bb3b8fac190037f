#pragma once
// The multi-chromatogram report dialog: the signal and reference wavelengths
// and bandwidths of the report ChemStation makes over the selected data
// files. Its values and placement live in the settings.

#include <QDialog>

class QSpinBox;

namespace tallyra::app {

class TSettingsStore;

// Section of the dialog's settings.
inline constexpr const char* MultiChromReportSection = "fmMultiChromReport.PropSaver";

class TfmMultiChromReport : public QDialog {
  Q_OBJECT
public:
  // settings (may be null) must outlive the dialog.
  explicit TfmMultiChromReport(QWidget* parent = nullptr, TSettingsStore* settings = nullptr);

  // The values and placement from the settings (each showing), and back (when accepted).
  void LoadValues();
  void SaveValues() const;

  QSpinBox* seSig;
  QSpinBox* seSigBw;
  QSpinBox* seRef;
  QSpinBox* seRefBw;

private:
  TSettingsStore* FSettings;
};

} // namespace tallyra::app
