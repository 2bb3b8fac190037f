#include "app/platform/FolderChangeNotifier.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace tallyra::app {

namespace {
// Attribute changes and every kind of write, creation, deletion and rename of
// an entry of the folder. IN_MODIFY catches a file rewritten in place.
constexpr uint32_t WatchMask =
    IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
} // namespace

TInotifyFolderChangeNotifier::TInotifyFolderChangeNotifier(QObject* parent) : TFolderChangeNotifier(parent) {}

TInotifyFolderChangeNotifier::~TInotifyFolderChangeNotifier() { Close(); }

void TInotifyFolderChangeNotifier::Close() {
  FNotifier.reset();
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

bool TInotifyFolderChangeNotifier::SetActive(bool active) {
  Close();
  if (!active) return true;
  if (FFolder.isEmpty()) return false;
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  if (inotify_add_watch(fd, QFile::encodeName(FFolder).constData(), WatchMask) < 0) {
    ::close(fd);
    return false;
  }
  FFd = fd;
  FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
  connect(FNotifier.get(), &QSocketNotifier::activated, this, &TInotifyFolderChangeNotifier::ReadEvents);
  return true;
}

void TInotifyFolderChangeNotifier::ReadEvents() {
  // Drain everything queued; one burst is one report. The event records are
  // not looked at: any event other than the watch's own removal is a change.
  alignas(inotify_event) char buffer[4096];
  bool changed = false;
  for (;;) {
    const ssize_t n = ::read(FFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ssize_t pos = 0;
    while (pos + static_cast<ssize_t>(sizeof(inotify_event)) <= n) {
      inotify_event ev{};
      std::memcpy(&ev, buffer + pos, sizeof ev);
      if (!(ev.mask & IN_IGNORED)) changed = true;
      pos += static_cast<ssize_t>(sizeof(inotify_event)) + static_cast<ssize_t>(ev.len);
    }
  }
  if (changed) emit OnChange();
}

} // namespace tallyra::app
