/*
 * Converts between local date-times and packed DOS stamps, clamping to the years the format holds,
 * and reads a file's last-write time as such a stamp.
 */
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
  // For 2024-03-15 13:45:31 the date half is 44<<9 | 3<<5 | 15 and the time half is 13<<11 | 45<<5
  // | 15, with the odd second dropped.
  const uint32_t date = (uint32_t(d.year() - 1980) << 9) | (uint32_t(d.month()) << 5) | uint32_t(d.day());
  const uint32_t time = (uint32_t(t.hour()) << 11) | (uint32_t(t.minute()) << 5) | uint32_t(t.second() / 2);
  return static_cast<int32_t>((date << 16) | time);
}

bool FileDateToDateTime(int32_t stamp, TDateTime& value) {
  const auto u = uint32_t(stamp);
  const int day = int(u >> 16) & 0x1F;
  const int month = int(u >> 21) & 0x0F;
  const int year = int(u >> 25) + 1980;
  const int sec = int(u & 0x1F) * 2;
  const int minute = int(u >> 5) & 0x3F;
  const int hour = int(u >> 11) & 0x1F;
  const QDate date(year, month, day);
  // Stamp 0 decodes to month 0, an invalid date, so it fails here. A seconds field of 30 or 31
  // gives 60 or 62 and fails too.
  if (!date.isValid() || hour > 23 || minute > 59 || sec > 59) return false;
  // Whole days since 1899-12-30 plus the fraction of the day: 1980-01-01 12:00:00 gives 29221.5.
  value = double(QDate(1899, 12, 30).daysTo(date)) + (hour * 3600 + minute * 60 + sec) / 86400.0;
  return true;
}

int32_t FileDosTime(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return 0;
  return DateTimeToDosTime(info.lastModified());
}

} // namespace tallyra::app
