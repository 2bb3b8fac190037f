#pragma once
// Local DOS date-time stamps, the form in which file and folder times are
// compared: date in the high 16 bits (bits 9-15 years since 1980, 5-8 month,
// 0-4 day), time in the low 16 bits (11-15 hours, 5-10 minutes, 0-4 seconds
// divided by two). 0 is reserved for "not found", so every real time maps to a
// non-zero stamp.

#include "workbook/Types.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace tallyra::app {

// 1980-01-01 00:00:00, the earliest stamp; earlier times clamp to it.
inline constexpr int32_t DosTimeMin = (0 << 25) | (1 << 21) | (1 << 16);
// 2107-12-31 23:59:58, the latest stamp; later times clamp to it.
inline constexpr int32_t DosTimeMax =
    static_cast<int32_t>((127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);

// The stamp of a local date-time; odd seconds round down. An invalid date-time gives 0.
int32_t DateTimeToDosTime(const QDateTime& local);
// The local wall-clock date-time a stamp holds, as days since 1899-12-30; false
// for 0 or a stamp with a field out of range. No time zone takes part: a stamp
// is wall-clock time already.
bool FileDateToDateTime(int32_t stamp, TDateTime& value);
// The last-write time of a file or folder as a local stamp; 0 when it does not exist.
int32_t FileDosTime(const QString& path);

} // namespace tallyra::app
