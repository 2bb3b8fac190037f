#pragma once
// Watches one folder (not its sub-folders) for files created, deleted,
// renamed, rewritten in place or changed in their attributes, and reports
// each burst of changes once, on the user-interface thread. QFileSystemWatcher
// is not used: it misses a file rewritten in place.

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace tallyra::app {

class TFolderChangeNotifier : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual QString Folder() const = 0;
  // Takes effect at the next activation.
  virtual void SetFolder(const QString& folder) = 0;
  virtual bool Active() const = 0;
  // Starts or stops watching; false when watching could not start (no such folder).
  virtual bool SetActive(bool active) = 0;

signals:
  void OnChange();
};

// inotify on this machine.
class TInotifyFolderChangeNotifier : public TFolderChangeNotifier {
  Q_OBJECT
public:
  explicit TInotifyFolderChangeNotifier(QObject* parent = nullptr);
  ~TInotifyFolderChangeNotifier() override;

  QString Folder() const override { return FFolder; }
  void SetFolder(const QString& folder) override { FFolder = folder; }
  bool Active() const override { return FFd >= 0; }
  bool SetActive(bool active) override;

private:
  void ReadEvents();
  void Close();

  QString FFolder;
  int FFd = -1;
  std::unique_ptr<QSocketNotifier> FNotifier;
};

// The test double: Notify() reports a change when active.
class TManualFolderChangeNotifier : public TFolderChangeNotifier {
  Q_OBJECT
public:
  using TFolderChangeNotifier::TFolderChangeNotifier;

  QString Folder() const override { return FFolder; }
  void SetFolder(const QString& folder) override { FFolder = folder; }
  bool Active() const override { return FActive; }
  bool SetActive(bool active) override {
    FActive = active;
    return true;
  }
  void Notify() {
    if (FActive) emit OnChange();
  }

private:
  QString FFolder;
  bool FActive = false;
};

} // namespace tallyra::app
