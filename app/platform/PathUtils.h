#pragma once
// Paths on a case-sensitive file system for a program whose data comes from
// Windows: ChemStation names files in any case (REPORT01.XLS, Report01.xls)
// and writes paths with backslashes and drive letters.

#include <QHash>
#include <QString>
#include <QStringList>

namespace tallyra::app {

class TEnvironment;

inline constexpr QChar PathDelim = QLatin1Char('/');

// Names and paths compared as Windows compares them: without regard to case.
inline bool SameText(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString IncludeTrailingPathDelimiter(const QString& path);
// Removes trailing delimiters, but never turns the root "/" into "".
QString ExcludeTrailingPathDelimiter(const QString& path);

// Windows wild-card match without regard to case: '*' any run, '?' one
// character; "*.*" matches every name, also one without a dot.
bool MatchesMaskNoCase(const QString& name, const QString& mask);

// Orders names as NTFS enumerates them: case-insensitively, ties by code unit.
bool NameLessNoCase(const QString& a, const QString& b);

enum class TEntryKind { Files, Folders, Any };

// Names (not paths) of the entries of folder matching mask, NTFS order. A
// folder that cannot be read gives an empty list.
QStringList ListFolderNoCase(const QString& folder, const QString& mask, TEntryKind kind = TEntryKind::Any);

// The full path of the entry of folder named name in any case; the exact
// spelling wins when it exists. Empty when there is none, and for a name
// that is not a plain entry name ("", ".", "..", anything with a '/').
QString FindNoCase(const QString& folder, const QString& name);

// While one lives, FindNoCase on this thread reads the names of each folder
// it searches once and answers later searches there from them (the exact
// spelling is still looked up directly). For a run of look-ups in folders
// that do not change meanwhile, such as the read of one data folder, which
// asks for several files that are usually not there.
class TFolderNamesScope {
public:
  TFolderNamesScope();
  ~TFolderNamesScope();
  TFolderNamesScope(const TFolderNamesScope&) = delete;
  TFolderNamesScope& operator=(const TFolderNamesScope&) = delete;

private:
  friend QString FindNoCase(const QString& folder, const QString& name);
  TFolderNamesScope* FOuter;
  QHash<QString, QStringList> FNames; // folder -> the names of its entries
};

// Resolves every component of an absolute or relative path case-insensitively.
// Components that do not exist are kept as written, so the result is the
// path as it should be created.
QString ResolvePathNoCase(const QString& path);

// Converts a path read from a ChemStation file ("C:\Chem32\1\DATA\X.D") into a
// path of this machine: backslashes become '/', a drive letter X: maps to the
// folder in $TALLYRA_DRIVE_X (the root "/" when unset), and the components are
// resolved case-insensitively. A path without drive or backslashes is only resolved.
QString FromWindowsPath(const QString& path, const TEnvironment& env);
QString FromWindowsPath(const QString& path);

} // namespace tallyra::app
