#include "app/fmButtons.h"

#include <QCloseEvent>

namespace tallyra::app {

TfmButtons::TfmButtons(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("fmButtons"));
  setWindowTitle(QStringLiteral("Tallyra"));
  setWindowOpacity(200.0 / 255.0);
  resize(5 * 38, 38);
}

void TfmButtons::OnTopOff() { FEnableTop = false; }

void TfmButtons::OnTopOn() { FEnableTop = true; }

void TfmButtons::closeEvent(QCloseEvent* event) {
  if (CloseByMain)
    event->accept();
  else
    event->ignore();
}

} // namespace tallyra::app
