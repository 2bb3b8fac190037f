#include "app/fmMultiChromReport.h"

namespace tallyra::app {

TfmMultiChromReport::TfmMultiChromReport(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmMultiChromReport"));
  setWindowTitle(QStringLiteral("Multi Chrom Report"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
}

} // namespace tallyra::app
