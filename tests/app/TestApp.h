#pragma once
// Shared helpers of the application tests: the one QApplication of the test
// run, and waiting for the event loop with a generous limit.

#include <QCoreApplication>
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

} // namespace tallyra::app::test
