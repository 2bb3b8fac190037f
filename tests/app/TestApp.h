#pragma once
// Shared helpers of the application tests: the one QApplication of the test
// run, and waiting for the event loop with a generous limit.

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>

namespace tallyra::app::test {

// Runs events until pred holds or timeoutMs passed; returns pred().
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 10000);
// Runs events for about ms milliseconds.
void RunEventsFor(int ms);

// Writes a file (creating its folders); returns its path.
QString WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadAll(const QString& path);
// Sets the last-write (and access) time of a file or folder; false when it cannot.
bool SetFileTime(const QString& path, const QDateTime& when);
// Copies a folder tree; false when anything could not be copied.
bool CopyTree(const QString& from, const QString& to);

// While it lives, file permissions bind the calling thread even when it runs
// as root: root's power to read and write any file (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH) is dropped from the thread's effective capabilities and
// given back at the end. So a file without read permission cannot be read,
// by root as by any user, and the unreadable-file paths run in CI too.
class TFilePermissionsBind {
public:
  TFilePermissionsBind();
  ~TFilePermissionsBind();
  TFilePermissionsBind(const TFilePermissionsBind&) = delete;
  TFilePermissionsBind& operator=(const TFilePermissionsBind&) = delete;

private:
  uint32_t FSaved[2][3] = {}; // effective, permitted, inheritable of both capability words
  bool FDropped = false;
};

} // namespace tallyra::app::test
