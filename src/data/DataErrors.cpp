#include "data/DataErrors.h"

#include "platform/db/DbErrors.h"
#include "platform/db/RemoteTypes.h"

namespace data {

void raiseError(const QString& text) { throw Exception(text); }

QString errorText(const std::exception& e) {
  if (auto* own = dynamic_cast<const Exception*>(&e))
    return own->Message();
  if (auto* remoteError = dynamic_cast<const remote::RemoteError*>(&e))
    return remoteError->message();
  return QString::fromUtf8(e.what());
}

}  // namespace data
