// The master form's error display: the default error box, errors of the
// data-aware controls, and AppException through the suite's error library.
#include "framework/Ugnnorma.h"

#include "platform/LibraryLoader.h"
#include <QApplication>
#include "platform/ui/Ui.h"
#include "satellites/VMiError/VMiError.h"

#include <QApplication>
#include <QCoreApplication>
#include <new>
#include <system_error>

// Turns exceptions into message boxes. handleCurrentException rethrows the exception in flight to
// sort it by type, then passes it to the plain box or, once m_exceptionDisplayInstalled is set, to
// AppException, which picks a kind letter and calls the error library. AppException can itself
// throw, so its callers here catch that and fall back to the plain box. EAbort shows nothing on
// either path.
void TfrmFormaMaestro::defaultErrorBox(const QString& text) {
  platform::ui().messageBox(text, QCoreApplication::applicationName(), platform::MsgIcon::Error,
                            platform::MsgButtons::OK);
}

void TfrmFormaMaestro::showControlException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  try {
    AppException(&e);
  } catch (const std::exception& inner) {
    defaultErrorBox(errorText(inner));
  }
}

// Call it only from inside a catch block: the bare throw below needs an exception in flight, and
// without one the program terminates.
void TfrmFormaMaestro::handleCurrentException() {
  platform::ui().setBusy(false);
  try {
    throw;
  } catch (const EAbort&) {
    return;
  } catch (const std::bad_alloc&) {
    // Leaves this handler and travels on to the caller. The clause must stand before the one for
    // std::exception, which would otherwise take it.
    throw;
  } catch (const std::exception& e) {
    if (!m_exceptionDisplayInstalled) {
      defaultErrorBox(errorText(e));
      return;
    }
    try {
      AppException(&e);
    } catch (const std::exception& inner) {
      defaultErrorBox(errorText(inner));
    }
  } catch (...) {
    if (!m_exceptionDisplayInstalled) return;
    try {
      AppException(nullptr);
    } catch (const std::exception& inner) {
      defaultErrorBox(errorText(inner));
    }
  }
}

void TfrmFormaMaestro::AppException(const std::exception* e) {
  if (e && dynamic_cast<const EAbort*>(e)) return;
  if (e && dynamic_cast<const std::bad_alloc*>(e)) throw std::bad_alloc();
  if (!m_errorLib) m_errorLib = std::make_unique<platform::LibraryLoader>(QStringLiteral("VMiError.dll"));
  if (!m_errorLib->load())
    throw Exception(QStringLiteral("No se ha sido posible cargar la librería de Errores: VMiError.dll."));
  using ShowFn = void (*)(void*, const char16_t*, const char16_t*, const VMiErrorInfo*, std::intptr_t);
  auto show = m_errorLib->function<ShowFn>("PGnMostrarError");
  if (!show) return;
  QString kind = QStringLiteral("X");
  QString className = QStringLiteral("Exception");
  // The first matching type wins: an EDatabaseError gives "D", while an exception matching none of
  // the tests keeps "X" and "Exception". A null e gives "G", and the library then gets no info
  // record.
  if (!e) {
    kind = QStringLiteral("G");
  } else if (dynamic_cast<const EDatabaseError*>(e)) {
    kind = QStringLiteral("D");
    className = QStringLiteral("EDatabaseError");
  } else if (dynamic_cast<const EConvertError*>(e)) {
    kind = QStringLiteral("C");
    className = QStringLiteral("EConvertError");
  } else if (dynamic_cast<const std::system_error*>(e)) {
    kind = QStringLiteral("R");
    className = QStringLiteral("EOutOfResources");
  }
  const QString title = TituloForma();
  const QString message = e ? errorText(*e) : QString();
  // The record holds bare pointers into className and message, so both strings must stay alive and
  // unchanged until show returns.
  VMiErrorInfo info{};
  info.size = sizeof(VMiErrorInfo);
  info.className = reinterpret_cast<const char16_t*>(className.utf16());
  info.message = reinterpret_cast<const char16_t*>(message.utf16());
  info.details = nullptr;
  info.ui = &platform::ui();
  // Over the modal window that raised it, if any: a box owned by the form
  // would sit under that window.
  QWidget* owner = QApplication::activeModalWidget();
  show(owner ? owner : this, reinterpret_cast<const char16_t*>(title.utf16()),
       reinterpret_cast<const char16_t*>(kind.utf16()), e ? &info : nullptr, 0);
}
