#pragma once
// Opening files and folders with the programs the desktop has registered for
// them (Windows: the shell's "open" and "explore" verbs).

#include <QString>
#include <QStringList>

namespace tallyra::app {

class TShell {
public:
  virtual ~TShell() = default;
  // Opens a file with its registered program; false when nothing could be started.
  virtual bool Open(const QString& fileName) = 0;
  // Shows a folder in the file manager.
  virtual bool Explore(const QString& folder) = 0;
};

// What the user is told when Open found no program for a file.
QString NoProgramToOpenText(const QString& fileName);

// The desktop's handlers (xdg-open and friends, through Qt).
class TDesktopShell : public TShell {
public:
  bool Open(const QString& fileName) override;
  bool Explore(const QString& folder) override;
};

// The test double: records every request and answers with Result.
class TRecordingShell : public TShell {
public:
  bool Open(const QString& fileName) override {
    Opened << fileName;
    return Result;
  }
  bool Explore(const QString& folder) override {
    Explored << folder;
    return Result;
  }
  QStringList Opened;
  QStringList Explored;
  bool Result = true;
};

} // namespace tallyra::app
