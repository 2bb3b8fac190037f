#include "app/fmReprocessingModal.h"

namespace tallyra::app {

TfmReprocessingModal::TfmReprocessingModal(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmReprocessingModal"));
  setWindowTitle(QStringLiteral("Reprocessing data"));
  setModal(true);
}

} // namespace tallyra::app
