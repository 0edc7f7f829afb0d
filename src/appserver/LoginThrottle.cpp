#include "appserver/LoginThrottle.h"
#include <QDeadlineTimer>

namespace appserver {

namespace {
// Names tried by a guesser are many; past this many the old ones go.
constexpr int kMaxEntries = 20000;
} // namespace

LoginThrottle::LoginThrottle() : LoginThrottle(Limits{}) {}

LoginThrottle::LoginThrottle(Limits limits, Clock now) : m_limits(limits), m_now(std::move(now)) {
  if (!m_now) m_now = [] { return QDeadlineTimer::current().deadline(); };
}

qint64 LoginThrottle::waitMs(const QString& key) {
  QMutexLocker lock(&m_mutex);
  auto it = m_entries.constFind(key);
  if (it == m_entries.constEnd()) return 0;
  return qMax<qint64>(0, it->until - m_now());
}

void LoginThrottle::failed(const QString& key) {
  QMutexLocker lock(&m_mutex);
  const qint64 now = m_now();
  if (m_entries.size() >= kMaxEntries) forgetOld(now);
  Entry& e = m_entries[key];
  if (e.failures > 0 && now - e.lastFailure > m_limits.forgetMs) e = Entry{};
  ++e.failures;
  e.lastFailure = now;
  const int over = e.failures - m_limits.freeFailures;
  if (over < 0) return;
  qint64 wait = m_limits.firstWaitMs;
  for (int i = 0; i < over && wait < m_limits.maxWaitMs; ++i) wait *= 2;
  e.until = now + qMin(wait, m_limits.maxWaitMs);
}

void LoginThrottle::succeeded(const QString& key) {
  QMutexLocker lock(&m_mutex);
  m_entries.remove(key);
}

void LoginThrottle::forgetOld(qint64 now) {
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (now - it->lastFailure > m_limits.forgetMs && it->until <= now) it = m_entries.erase(it);
    else ++it;
  }
  // Still full (names tried faster than they age out): the keys not yet
  // waiting go; those waiting are kept, so spraying names frees none.
  if (m_entries.size() < kMaxEntries) return;
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (it->until <= now) it = m_entries.erase(it);
    else ++it;
  }
}

} // namespace appserver
