#pragma once
// Slows down password guessing: once a user name or an address has failed
// a few logins in a row, its next attempts wait for a time that doubles
// with each further failure. Kept in this server's memory.
#include <QHash>
#include <QMutex>
#include <QString>
#include <functional>

namespace appserver {

class LoginThrottle {
 public:
  struct Limits {
    int freeFailures = 5;            // failures before the first wait
    qint64 firstWaitMs = 1000;       // doubled by every later failure
    qint64 maxWaitMs = 15 * 60 * 1000;
    qint64 forgetMs = 30 * 60 * 1000;  // failures this old no longer count
  };
  using Clock = std::function<qint64()>;  // milliseconds, monotonic

  LoginThrottle();
  explicit LoginThrottle(Limits limits, Clock now = {});

  // Milliseconds key must still wait before it may try again (0: now).
  qint64 waitMs(const QString& key);
  void failed(const QString& key);
  void succeeded(const QString& key);

 private:
  struct Entry {
    int failures = 0;
    qint64 lastFailure = 0;
    qint64 until = 0;
  };
  void forgetOld(qint64 now);

  Limits m_limits;
  Clock m_now;
  QMutex m_mutex;
  QHash<QString, Entry> m_entries;
};

} // namespace appserver
