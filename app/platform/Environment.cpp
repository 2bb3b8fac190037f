/*
 * Reads environment variables through a replaceable TEnvironment and derives the configured
 * folders from them, removing or adding the trailing delimiter as each result requires.
 */
#include "app/platform/Environment.h"

#include "app/platform/PathUtils.h"

#include <QDir>

namespace tallyra::app {

QString TProcessEnvironment::Variable(const QString& name) const {
  return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString CommonAppDataFolder(const TEnvironment& env) {
  return ExcludeTrailingPathDelimiter(env.Variable(QString::fromLatin1(CommonAppDataVariable)));
}

QString WindowsFolder(const TEnvironment& env) {
  return ExcludeTrailingPathDelimiter(env.Variable(QString::fromLatin1(WindowsFolderVariable)));
}

QString GetTempFolder(const TEnvironment& env) {
  QString t = env.Variable(QString::fromLatin1(TempVariable));
  // An unset or empty TEMP falls back to Qt's temporary path.
  if (t.isEmpty()) t = QDir::tempPath();
  return IncludeTrailingPathDelimiter(t);
}

QString GetTempFolder() { return GetTempFolder(TProcessEnvironment()); }

} // namespace tallyra::app
