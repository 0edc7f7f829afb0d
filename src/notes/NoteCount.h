#pragma once
// Whether a user has notes for a form, or for one value of one field: the
// count query on its own, without a window, for the buttons' indicators.
#include <QString>

class TCustomRemoteServer;

namespace notes {

bool existenNotas(TCustomRemoteServer* servidor, const QString& usuario, const QString& forma, const QString& campo,
                  const QString& valor);

} // namespace notes
