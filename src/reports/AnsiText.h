#pragma once
// Text in the Western Windows code page (1252), the code page of the data
// files other office programs read. Characters it cannot hold become "?".
#include <QByteArray>
#include <QString>

namespace reports {

QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

}  // namespace reports
