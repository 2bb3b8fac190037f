/*
 * Builds the drive list and the folder list. The drive roots are "/", the mount points that pass a
 * filter, and the home folder. DriveOf picks the deepest of these roots that contains a path.
 * TDirectoryListBox rebuilds all of its items from FDirectory whenever SetDirectory runs, and
 * keeps each item's full path under PathRole. Opening an item by double-click or Enter goes back
 * through SetDirectory and emits OnChange. TDriveComboBox keeps each root as item data, and its
 * SetDrive selects a root with signals blocked.
 */
#include "app/DirectoryListBox.h"

#include "app/platform/PathUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

namespace tallyra::app {

namespace {
// The item role that holds the full path; GetItemPath and OpenItem read it, never the indented
// display text.
constexpr int PathRole = Qt::UserRole + 1;

// A path is below a root only at a folder boundary: "/mnt/ab" is not below "/mnt/a", because the
// character after the root must be the delimiter.
bool IsBelow(const QString& path, const QString& root) {
  if (root == QLatin1String("/")) return path.startsWith(PathDelim);
  return path == root || path.startsWith(root + PathDelim);
}
} // namespace

QStringList DriveRoots() {
  QStringList roots{QStringLiteral("/")};
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    const QString r = v.rootPath();
    // Volumes that are invalid, not ready or whose root is not a folder are dropped.
    if (!v.isValid() || !v.isReady() || !QFileInfo(r).isDir()) continue;
    // System and pseudo mounts are skipped; under /run only /run/media and what lies below it
    // stay.
    if (r.startsWith(QLatin1String("/proc")) || r.startsWith(QLatin1String("/sys")) ||
        r.startsWith(QLatin1String("/dev")) ||
        (r.startsWith(QLatin1String("/run")) && !r.startsWith(QLatin1String("/run/media"))) ||
        r.startsWith(QLatin1String("/snap")) || r.startsWith(QLatin1String("/boot")))
      continue;
    // A root already in the list is not added again.
    if (!roots.contains(r)) roots << r;
  }
  const QString home = QDir::homePath();
  if (!roots.contains(home)) roots << home;
  // "/" is a prefix of every other root, so after sorting it is always first.
  std::sort(roots.begin(), roots.end());
  return roots;
}

// The longest containing root wins: with roots "/" and "/home/u", "/home/u/data" gives "/home/u".
// A path that no root contains gives "/".
QString DriveOf(const QString& path, const QStringList& roots) {
  QString best = QStringLiteral("/");
  for (const QString& r : roots)
    if (IsBelow(path, r) && r.size() > best.size()) best = r;
  return best;
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent), FRoots(DriveRoots()) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemDoubleClicked, this, &TDirectoryListBox::OpenItem);
}

void TDirectoryListBox::SetDirectory(const QString& path) {
  // One cleaned form without a trailing delimiter keeps the chain split and DriveOf comparisons
  // consistent.
  FDirectory = ExcludeTrailingPathDelimiter(QDir::cleanPath(path));
  Update();
  emit OnChange();
}

void TDirectoryListBox::Update() {
  clear();
  const QString root = Drive();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // The chain from the root down to the open folder.
  QStringList chain{root};
  // Root "/home/u" with folder "/home/u/a/b" leaves "/a/b", which gives the chain "/home/u",
  // "/home/u/a", "/home/u/a/b".
  const QString rest = FDirectory.mid(root.size());
  QString at = root;
  for (const QString& part : rest.split(PathDelim, Qt::SkipEmptyParts)) {
    at = IncludeTrailingPathDelimiter(at) + part;
    chain << at;
  }
  int depth = 0;
  for (const QString& p : chain) {
    auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) +
                                               (depth == 0 ? p : QFileInfo(p).fileName()));
    item->setData(PathRole, p);
    addItem(item);
    ++depth;
  }
  // The last chain item is the open folder; it is selected after the sub-folders are added.
  const int current = count() - 1;
  // After the chain loop, depth is one past the open folder, so sub-folders are indented one level
  // deeper.
  for (const QString& name : ListFolderNoCase(FDirectory, QStringLiteral("*.*"), TEntryKind::Folders)) {
    auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + name);
    item->setData(PathRole, IncludeTrailingPathDelimiter(FDirectory) + name);
    addItem(item);
  }
  setCurrentRow(current);
}

QString TDirectoryListBox::GetItemPath(int index) const {
  const QListWidgetItem* it = item(index);
  return it ? it->data(PathRole).toString() : QString();
}

void TDirectoryListBox::OpenItem(QListWidgetItem* item) {
  // A null item, as with Enter and no current row, is ignored.
  if (item) SetDirectory(item->data(PathRole).toString());
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OpenItem(currentItem());
    return;
  }
  QListWidget::keyPressEvent(event);
}

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent), FRoots(DriveRoots()) {
  const QString home = QDir::homePath();
  for (const QString& r : FRoots) {
    QString label = r;
    if (r == home)
      label += QStringLiteral(" [home]");
    else if (const QStorageInfo info(r);
             info.isValid() && !info.displayName().isEmpty() && info.displayName() != r)
      label += QStringLiteral(" [") + info.displayName() + QLatin1Char(']');
    addItem(label, r);
  }
  // User picks emit OnChange; SetDrive's blocker keeps its own change silent.
  connect(this, &QComboBox::currentIndexChanged, this, [this] { emit OnChange(); });
}

QString TDriveComboBox::Drive() const { return currentData().toString(); }

void TDriveComboBox::SetDrive(const QString& root) {
  const QSignalBlocker block(this);
  // A root that is not in the list leaves the selection as it was.
  const int i = findData(root);
  if (i >= 0) setCurrentIndex(i);
}

} // namespace tallyra::app
