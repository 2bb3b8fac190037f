/*
 * Maps Windows-style names and paths onto a case-sensitive file system. FromWindowsPath turns
 * backslashes and a drive letter into a local path, then ResolvePathNoCase walks it one component
 * at a time through FindNoCase. FindNoCase tries the exact spelling first and then scans the
 * folder's names, reading them once per folder while a TFolderNamesScope lives on the thread.
 * Every choice among case variants follows NameLessNoCase, so it is repeatable.
 */
#include "app/platform/PathUtils.h"

#include "app/platform/Environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include <dirent.h>

namespace tallyra::app {

// An empty path becomes "/", which is why FindNoCase does not call this for an empty folder.
QString IncludeTrailingPathDelimiter(const QString& path) {
  if (path.endsWith(PathDelim)) return path;
  return path + PathDelim;
}

// The size check stops at one character, so "///" ends as "/".
QString ExcludeTrailingPathDelimiter(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(PathDelim))
    p.chop(1);
  return p;
}

namespace {

// Iterative wild-card match with one back-track point: linear in practice and
// never recursive, so a hostile mask cannot blow the stack.
bool WildMatch(QStringView name, QStringView mask) {
  // starM and starN hold the last '*' seen and the name position it was tried at; starM -1 means
  // there is no '*' yet.
  qsizetype n = 0, m = 0, starM = -1, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == QLatin1Char('*')) {
      starM = m++;
      starN = n;
    } else if (m < mask.size() &&
               (mask[m] == QLatin1Char('?') || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
      ++m;
      ++n;
    } else if (starM >= 0) {
      // A mismatch after a '*' lets that '*' take one more character and retries the mask after
      // it: for "ab.txt" against "*.txt" the '*' takes "a", then "b", before ".txt" matches.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  // The name is used up, so only trailing '*'s may remain, each matching nothing.
  while (m < mask.size() && mask[m] == QLatin1Char('*'))
    ++m;
  return m == mask.size();
}

} // namespace

bool MatchesMaskNoCase(const QString& name, const QString& mask) {
  // Handled here because WildMatch would need a literal '.' and would reject "README".
  if (mask == QLatin1String("*.*")) return true;
  return WildMatch(name, mask);
}

bool NameLessNoCase(const QString& a, const QString& b) {
  const int c = QString::compare(a, b, Qt::CaseInsensitive);
  if (c != 0) return c < 0;
  // Names equal but for case get a fixed order, "A" (0x41) before "a", so sorts are repeatable.
  return a < b;
}

QStringList ListFolderNoCase(const QString& folder, const QString& mask, TEntryKind kind) {
  QDir::Filters filters = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  if (kind != TEntryKind::Folders) filters |= QDir::Files;
  if (kind != TEntryKind::Files) filters |= QDir::Dirs;
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  QStringList out;
  for (const QString& name : dir.entryList(filters, QDir::Unsorted))
    if (MatchesMaskNoCase(name, mask)) out << name;
  std::sort(out.begin(), out.end(), NameLessNoCase);
  return out;
}

namespace {

// The innermost live scope on this thread. Each constructor pushes itself and each destructor
// restores the outer one, so scopes must end in reverse order of creation.
thread_local TFolderNamesScope* CurrentNamesScope = nullptr;

// The names of every entry of every kind in folder ("." for ""); none when it
// cannot be read. Names only: nothing here needs the per-entry look at its
// kind that a directory listing through QDir makes.
QStringList FolderNames(const QString& folder) {
  QStringList names;
  DIR* dir = opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
  if (!dir) return names;
  while (const dirent* e = readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names << QFile::decodeName(e->d_name);
  closedir(dir);
  return names;
}

} // namespace

TFolderNamesScope::TFolderNamesScope() : FOuter(CurrentNamesScope) { CurrentNamesScope = this; }

TFolderNamesScope::~TFolderNamesScope() { CurrentNamesScope = FOuter; }

QString FindNoCase(const QString& folder, const QString& name) {
  // An entry of the folder only: a name read from a file must not lead elsewhere.
  if (name.isEmpty() || name.contains(PathDelim) || name == QLatin1String(".") || name == QLatin1String(".."))
    return {};
  // An empty folder means the current one and keeps the result relative.
  const QString base = folder.isEmpty() ? QString() : IncludeTrailingPathDelimiter(folder);
  // The exact spelling wins, even when other case variants exist.
  if (QFileInfo::exists(base + name)) return base + name;
  QStringList listed;
  const QStringList* names = &listed;
  if (TFolderNamesScope* scope = CurrentNamesScope) {
    // Cached under the folder string as given, so "a" and "a/" are read separately; a change to
    // the folder while the scope lives is not seen.
    auto it = scope->FNames.find(folder);
    if (it == scope->FNames.end()) it = scope->FNames.insert(folder, FolderNames(folder));
    names = &*it;
  } else {
    listed = FolderNames(folder);
  }
  QStringList hits;
  for (const QString& entry : *names)
    if (QString::compare(entry, name, Qt::CaseInsensitive) == 0) hits << entry;
  if (hits.isEmpty()) return {};
  // Several entries may differ only in case; the first in NameLessNoCase order is chosen.
  std::sort(hits.begin(), hits.end(), NameLessNoCase);
  return base + hits.first();
}

QString ResolvePathNoCase(const QString& path) {
  if (path.isEmpty() || QFileInfo::exists(path)) return path;
  const bool absolute = path.startsWith(PathDelim);
  const QStringList parts = path.split(PathDelim, Qt::SkipEmptyParts);
  QString current = absolute ? QString(PathDelim) : QString();
  bool resolving = true;
  for (const QString& part : parts) {
    QString next;
    // "." and ".." are never looked up. After the first component that is not found, searching
    // stops and the rest are kept as written: with /data/run1 present, "/DATA/Run1/New" becomes
    // "/data/run1/New".
    if (resolving && part != QLatin1String(".") && part != QLatin1String("..")) {
      next = FindNoCase(current.isEmpty() ? QString() : current, part);
      if (next.isEmpty()) resolving = false;
    }
    if (next.isEmpty()) next = current.isEmpty() ? part : IncludeTrailingPathDelimiter(current) + part;
    current = next;
  }
  // split dropped the trailing delimiter; it is put back so a folder path stays one.
  if (path.endsWith(PathDelim) && !current.endsWith(PathDelim)) current += PathDelim;
  return current;
}

QString FromWindowsPath(const QString& path, const TEnvironment& env) {
  QString p = path.trimmed();
  p.replace(QLatin1Char('\\'), PathDelim);
  // Only an ASCII letter followed by ':' counts as a drive. With its variable unset, "C:\Chem32\1"
  // becomes "/Chem32/1".
  if (p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter() && p[0].unicode() < 128) {
    const QString root = env.Variable(QString::fromLatin1(DriveVariablePrefix) + p[0].toUpper());
    QString rest = p.mid(2);
    while (rest.startsWith(PathDelim))
      rest.remove(0, 1);
    p = IncludeTrailingPathDelimiter(root.isEmpty() ? QString(PathDelim) : root) + rest;
  }
  return ResolvePathNoCase(p);
}

QString FromWindowsPath(const QString& path) { return FromWindowsPath(path, TProcessEnvironment()); }

} // namespace tallyra::app
