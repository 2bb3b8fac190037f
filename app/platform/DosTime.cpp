#include "app/platform/DosTime.h"

#include <QFileInfo>

namespace tallyra::app {

int32_t DateTimeToDosTime(const QDateTime& dt) {
  if (!dt.isValid()) return 0;
  const QDateTime local = dt.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  if (d.year() < 1980) return DosTimeMin;
  if (d.year() > 2107) return DosTimeMax;
  const uint32_t date = (uint32_t(d.year() - 1980) << 9) | (uint32_t(d.month()) << 5) | uint32_t(d.day());
  const uint32_t time = (uint32_t(t.hour()) << 11) | (uint32_t(t.minute()) << 5) | uint32_t(t.second() / 2);
  return static_cast<int32_t>((date << 16) | time);
}

QDateTime DosTimeToDateTime(int32_t stamp) {
  const uint32_t s = static_cast<uint32_t>(stamp);
  const uint32_t date = s >> 16, time = s & 0xFFFF;
  const QDate d(int(date >> 9) + 1980, int((date >> 5) & 0xF), int(date & 0x1F));
  const QTime t(int(time >> 11), int((time >> 5) & 0x3F), int(time & 0x1F) * 2);
  if (!d.isValid() || !t.isValid()) return {};
  return QDateTime(d, t, Qt::LocalTime);
}

int32_t FileDosTime(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return 0;
  return DateTimeToDosTime(info.lastModified());
}

} // namespace tallyra::app
