#pragma once
// The folder list of the main window's left panel and the drive list above
// it. The folder list shows the open folder's chain of parents from its
// drive's root down, the open folder itself, and the open folder's
// sub-folders; selecting an item highlights it, double-clicking (or Enter)
// opens it. "Drives" on this machine are the file system's mount points and
// the user's home folder.

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

namespace tallyra::app {

// The mount points that hold folders (pseudo file systems left out), the
// root "/" and the home folder, sorted.
QStringList DriveRoots();
// The deepest of roots that contains path; "/" when none does.
QString DriveOf(const QString& path, const QStringList& roots);

class TDirectoryListBox : public QListWidget {
  Q_OBJECT
public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  void SetRoots(const QStringList& roots) { FRoots = roots; }
  // The open folder.
  const QString& Directory() const { return FDirectory; }
  // Opens a folder (read afresh) and selects its item.
  void SetDirectory(const QString& path);
  QString Drive() const { return DriveOf(FDirectory, FRoots); }
  // Opens the root of a drive.
  void SetDrive(const QString& root) { SetDirectory(root); }
  QString GetItemPath(int index) const;
  int ItemIndex() const { return currentRow(); }
  void SetItemIndex(int index) { setCurrentRow(index); }
  // Reads the open folder's sub-folders again.
  void Update();

signals:
  // The open folder changed.
  void OnChange();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void OpenItem(QListWidgetItem* item);

  QString FDirectory;
  QStringList FRoots;
};

class TDriveComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit TDriveComboBox(QWidget* parent = nullptr);
  const QStringList& Roots() const { return FRoots; }
  QString Drive() const;
  // Selects the drive without reporting a change.
  void SetDrive(const QString& root);

signals:
  void OnChange();

private:
  QStringList FRoots;
};

} // namespace tallyra::app
