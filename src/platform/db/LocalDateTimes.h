#pragma once
// The local date-time of a wall-clock value, from a cache kept by each
// thread: building one asks the system's time-zone rules, which check the
// zone file every time, and the same stamps and dates come back on most rows.
#include <QDateTime>

namespace platform {

// QDateTime(d, t, Qt::LocalTime); an invalid day or time is built each time.
QDateTime localDateTime(const QDate& d, const QTime& t);

} // namespace platform
