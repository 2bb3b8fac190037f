#pragma once
// The reprocessing window: runs the ChemStation requantitation queue. The
// queue itself comes with the reprocessing feature; this is the window.

#include <QDialog>

namespace tallyra::app {

class TfmReprocessingModal : public QDialog {
  Q_OBJECT
public:
  explicit TfmReprocessingModal(QWidget* parent = nullptr);
};

} // namespace tallyra::app
