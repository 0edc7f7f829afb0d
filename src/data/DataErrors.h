#pragma once
// How the data-access units raise errors (the text of any error is
// errorText, platform/db/DbErrors.h).
#include "platform/db/DbErrors.h"
#include <QString>

namespace data {

// Raises a general error (Exception, platform/db/DbErrors.h) carrying text.
[[noreturn]] void raiseError(const QString& text);

}  // namespace data
