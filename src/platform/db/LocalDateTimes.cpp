#include "platform/db/LocalDateTimes.h"
#include <memory>

namespace platform {

// The last 4 096 built on this thread (some 100 KB), one slot per hashed
// wall-clock value.
QDateTime localDateTime(const QDate& d, const QTime& t) {
  if (!d.isValid() || !t.isValid()) return QDateTime(d, t, Qt::LocalTime);
  struct Slot {
    qint64 key = 0;
    bool used = false;
    QDateTime value;
  };
  thread_local const std::unique_ptr<Slot[]> cache(new Slot[4096]);
  const qint64 key = d.toJulianDay() * 86400000 + t.msecsSinceStartOfDay();
  Slot& s = cache[size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> 52)];
  if (!s.used || s.key != key) {
    s.value = QDateTime(d, t, Qt::LocalTime);
    s.key = key;
    s.used = true;
  }
  return s.value;
}

} // namespace platform
