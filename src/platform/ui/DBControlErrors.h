#pragma once
// Where data-aware controls send an error raised while they handle a user
// action (a value the field rejects, a post that fails): the application's
// exception display. The silent error (EAbort) is dropped. Until a form
// installs its own handler the message is shown in a plain message box.
#include <exception>
#include <functional>

using DBExceptionHandler = std::function<void(const std::exception& e)>;

// Installs the handler (an empty one restores the default) and returns the previous one.
DBExceptionHandler setDBExceptionHandler(DBExceptionHandler handler);
// Hands e to the handler (EAbort is ignored).
void DBHandleException(const std::exception& e);
// Runs fn; an exception it raises goes to DBHandleException. False when it raised.
bool DBGuard(const std::function<void()>& fn);
