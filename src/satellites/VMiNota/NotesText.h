#pragma once
// What the printed list says of one note: a heading (number and subject)
// and its lines (dates and author, the alert, the five lines, the free
// text). Values come from a reader, so the report engine's rows and a
// dataset's current record print alike.
#include <QString>
#include <QStringList>
#include <functional>

namespace vminota {

struct NoteBlock {
  QString heading;
  QStringList lines;
};

// value(field) gives the field's text as shown (LIT_NOTA: the whole text).
NoteBlock noteBlock(const std::function<QString(const QString& field)>& value);

} // namespace vminota
