#pragma once
// Process-wide table of server classes: class identifier <-> programmatic
// identifier, the lookups a connection component makes when one side of its
// server identity is written. The module (or the host) registers its server
// identities at load; a lookup of something not registered fails.
#include <QString>
#include <QUuid>
#include <optional>

namespace ClassRegistry {

// Registers (or replaces) one server class. A null class id is ignored.
void registerClass(const QUuid& classId, const QString& progId);
// Forgets every registration (tests).
void clear();

// Programmatic identifier registered for classId; none when unknown.
std::optional<QString> progIdFromClassId(const QUuid& classId);
// Class identifier registered for progId (case-insensitive); none when unknown.
std::optional<QUuid> classIdFromProgId(const QString& progId);

}  // namespace ClassRegistry
