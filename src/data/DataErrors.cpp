/*
 * One throwing function, so callers need not name the exception type.
 */
#include "data/DataErrors.h"

#include "platform/db/DbErrors.h"

namespace data {

void raiseError(const QString& text) { throw Exception(text); }

}  // namespace data
