/*
 * Ends the busy state, then hands the error to the form's own display or turns it into a message
 * box.
 */
#include "reports/FormErrors.h"
#include "platform/ui/Ui.h"

// The silence for EAbort lives in RunShowingErrors; an EAbort passed straight to this function is
// shown. Without a display, error must not be null, because it is rethrown to read its text.
void ShowFormError(std::exception_ptr error, const FormErrorDisplay& display, const QString& caption) {
  platform::ui().setBusy(false);
  if (display) {
    display(error);
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    platform::ui().messageBox(QString::fromUtf8(e.what()), caption, platform::MsgIcon::Error,
                              platform::MsgButtons::OK);
  } catch (...) {
    platform::ui().messageBox(QStringLiteral("Error desconocido."), caption, platform::MsgIcon::Error,
                              platform::MsgButtons::OK);
  }
}
