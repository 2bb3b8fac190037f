#pragma once
// Environment variables and the folders derived from them. ChemStation keeps
// its configuration under the Windows common application-data folder and the
// Windows folder; on this machine both come from environment variables, so an
// installation can point Tallyra at a copy of a ChemStation tree.

#include <QMap>
#include <QString>

namespace tallyra::app {

// Names of the variables this program reads (documented in README.md).
inline constexpr const char* CommonAppDataVariable = "TALLYRA_PROGRAMDATA";
inline constexpr const char* WindowsFolderVariable = "TALLYRA_WINDIR";
inline constexpr const char* DriveVariablePrefix = "TALLYRA_DRIVE_"; // + drive letter, e.g. TALLYRA_DRIVE_C
inline constexpr const char* TempVariable = "TEMP";

class TEnvironment {
public:
  virtual ~TEnvironment() = default;
  // Empty when the variable is not set.
  virtual QString Variable(const QString& name) const = 0;
};

// The process environment.
class TProcessEnvironment : public TEnvironment {
public:
  QString Variable(const QString& name) const override;
};

// A fixed set of variables: the test double.
class TMemoryEnvironment : public TEnvironment {
public:
  QString Variable(const QString& name) const override { return FValues.value(name); }
  void Set(const QString& name, const QString& value) { FValues.insert(name, value); }

private:
  QMap<QString, QString> FValues;
};

// The common application-data folder (Windows: C:\ProgramData), without a
// trailing delimiter; empty when not configured.
QString CommonAppDataFolder(const TEnvironment& env);
// The Windows folder, where INI files named without a path live; empty when not configured.
QString WindowsFolder(const TEnvironment& env);
// $TEMP, else the system's temporary folder, always with a trailing delimiter.
QString GetTempFolder(const TEnvironment& env);
QString GetTempFolder();

} // namespace tallyra::app
