/*
 * Keeps two hashes, one for each lookup direction, behind a single mutex. Registration updates
 * both under one lock, so a concurrent lookup cannot see a half-made entry. Lookups return copies,
 * which stay usable after the lock is released.
 */
#include "data/ClassRegistry.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace ClassRegistry {
namespace {

struct Table {
  QMutex mutex;
  QHash<QUuid, QString> progIds;   // class id -> progId as registered
  QHash<QString, QUuid> classIds;  // upper-cased progId -> class id
};

// Built on first use, so registration also works during static initialisation.
Table& table() {
  static Table t;
  return t;
}

}  // namespace

void registerClass(const QUuid& classId, const QString& progId) {
  if (classId.isNull())
    return;
  Table& t = table();
  QMutexLocker lock(&t.mutex);
  // A class registered again under a new name must lose its old key: after "A" then "B", looking
  // up "A" finds nothing.
  if (auto old = t.progIds.find(classId); old != t.progIds.end())
    t.classIds.remove(old->toUpper());
  t.progIds.insert(classId, progId);
  t.classIds.insert(progId.toUpper(), classId);
}

void clear() {
  Table& t = table();
  QMutexLocker lock(&t.mutex);
  t.progIds.clear();
  t.classIds.clear();
}

std::optional<QString> progIdFromClassId(const QUuid& classId) {
  Table& t = table();
  QMutexLocker lock(&t.mutex);
  auto it = t.progIds.constFind(classId);
  if (it == t.progIds.constEnd())
    return std::nullopt;
  return *it;
}

std::optional<QUuid> classIdFromProgId(const QString& progId) {
  Table& t = table();
  QMutexLocker lock(&t.mutex);
  auto it = t.classIds.constFind(progId.toUpper());
  if (it == t.classIds.constEnd())
    return std::nullopt;
  return *it;
}

}  // namespace ClassRegistry
