/*
 * Sends exceptions raised in data-aware controls to one process-wide handler, with a message box
 * as the fallback while that handler is empty.
 */
#include "platform/ui/DBControlErrors.h"

#include "platform/db/DbErrors.h"
#include "platform/ui/Ui.h"

#include <QString>

// The function-local static is built on first use, so installing a handler during static
// initialisation works too.
static DBExceptionHandler& handlerSlot() {
  static DBExceptionHandler h;
  return h;
}

DBExceptionHandler setDBExceptionHandler(DBExceptionHandler handler) {
  DBExceptionHandler previous = handlerSlot();
  handlerSlot() = std::move(handler);
  return previous;
}

void DBHandleException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  if (handlerSlot()) {
    handlerSlot()(e);
    return;
  }
  platform::ui().messageBox(errorText(e), QStringLiteral("Error"),
                            platform::MsgIcon::Error, platform::MsgButtons::OK);
}

bool DBGuard(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    DBHandleException(e);
    return false;
  }
}
