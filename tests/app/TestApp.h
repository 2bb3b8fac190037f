#pragma once
// Shared helpers of the application tests: the one QApplication of the test
// run, and waiting for the event loop with a generous limit.

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>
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

} // namespace tallyra::app::test
