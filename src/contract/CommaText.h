#pragma once
// Comma text: the list format of the login reply's company codes and names,
// written by the server and read by the client.
// Items are separated by commas or blanks; an item holding a blank, a comma
// or a double quote travels in double quotes with inner quotes doubled.
#include <QString>
#include <QStringList>

namespace commatext {

// Splits a comma text into its items.
QStringList parse(const QString& text);

// Writes items as comma text (the inverse of parse).
QString join(const QStringList& items);

} // namespace commatext
