#pragma once
// How the report forms show an error raised by one of their buttons: on the
// master form's error display when the form was given one, else in a plain
// error box with the form's title. A silent abort shows nothing.
#include "platform/db/DbErrors.h"

#include <QString>
#include <exception>
#include <functional>

using FormErrorDisplay = std::function<void(std::exception_ptr)>;

// Shows error (the wait cursor goes first).
void ShowFormError(std::exception_ptr error, const FormErrorDisplay& display, const QString& caption);

// Runs f and shows what it raises.
template <class F>
void RunShowingErrors(F&& f, const FormErrorDisplay& display, const QString& caption) {
  try {
    f();
  } catch (const EAbort&) {
  } catch (...) {
    ShowFormError(std::current_exception(), display, caption);
  }
}
