#include "app/platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace tallyra::app {

bool TDesktopShell::Open(const QString& fileName) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

bool TDesktopShell::Explore(const QString& folder) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace tallyra::app
