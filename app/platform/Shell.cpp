/*
 * Hands files and folders to the desktop's registered handlers through QDesktopServices.
 */
#include "app/platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace tallyra::app {

QString NoProgramToOpenText(const QString& fileName) {
  return QStringLiteral("\"%1\" could not be opened: the desktop has no program to open it.").arg(fileName);
}

bool TDesktopShell::Open(const QString& fileName) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

bool TDesktopShell::Explore(const QString& folder) {
  // Same call as Open: the handler for a folder URL shows it.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace tallyra::app
