/*
 * Helpers for the application tests: running the Qt event loop for a time or until a condition
 * holds, writing, reading, copying and timestamping files, and a scoped object that removes two
 * file-access override capabilities from the calling thread's effective set and restores all saved
 * sets when it is destroyed. The capability calls use the raw syscalls with a version-3 header,
 * whose data is two 32-bit words.
 */
#include "tests/app/TestApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tallyra::app::test {

// The QApplication of the test program is made in QtEnvironment.cpp.

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    // On expiry the condition is asked once more, so one that came true during the last sleep
    // still counts.
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The short sleep keeps the loop from spinning when no events are waiting.
    QThread::msleep(2);
  }
  return true;
}

void RunEventsFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
  // Parent folders are made first, since QFile does not create them.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // A failed open only records a test failure; the path is still returned so the test can go on.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    ADD_FAILURE() << "cannot write " << path.toStdString();
  f.write(bytes);
  return path;
}

bool SetFileTime(const QString& path, const QDateTime& when) {
  timespec times[2];
  // Access and modification times get the same whole second; sub-seconds are set to zero.
  times[0].tv_sec = times[1].tv_sec = when.toSecsSinceEpoch();
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool CopyTree(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  const QDir source(from);
  bool ok = true;
  // Hidden entries are included and . and .. left out.
  for (const QFileInfo& e : source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QString target = to + "/" + e.fileName();
    // The recursive call or copy stands before ok, so each remaining entry is still copied after
    // one fails; QFile::copy does not overwrite an existing target.
    ok = (e.isDir() ? CopyTree(e.filePath(), target) : QFile::copy(e.filePath(), target)) && ok;
  }
  return ok;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // An unreadable file gives an empty array, the same as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

namespace {

// The calling thread's capability sets (capget and capset with pid 0 act on
// the thread alone), as the two 32-bit words of version 3.
bool ThreadCaps(__user_cap_data_struct (&data)[2], bool set) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

} // namespace

TFilePermissionsBind::TFilePermissionsBind() {
  __user_cap_data_struct caps[2];
  // If the sets cannot be read, FDropped stays false and the destructor restores nothing.
  if (!ThreadCaps(caps, false)) return;
  for (int i = 0; i < 2; ++i) {
    FSaved[i][0] = caps[i].effective;
    FSaved[i][1] = caps[i].permitted;
    FSaved[i][2] = caps[i].inheritable;
  }
  // Both capabilities are bits of the first 32-bit word, so only caps[0] needs changing.
  static_assert(CAP_DAC_OVERRIDE < 32 && CAP_DAC_READ_SEARCH < 32);
  // Only the effective set loses the bits; the permitted set keeps them, so the destructor can
  // raise them again.
  caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  FDropped = ThreadCaps(caps, true);
  EXPECT_TRUE(FDropped) << "could not drop the file-access capabilities";
}

TFilePermissionsBind::~TFilePermissionsBind() {
  if (!FDropped) return;
  __user_cap_data_struct caps[2];
  for (int i = 0; i < 2; ++i)
    caps[i] = {FSaved[i][0], FSaved[i][1], FSaved[i][2]};
  EXPECT_TRUE(ThreadCaps(caps, true)) << "could not take the file-access capabilities back";
}

} // namespace tallyra::app::test
