/*
 * Opens the report manager in two calls: FijarContexto stores what the window needs in one context
 * shared by the whole process, and MostrarPantalla works from it. The stored pointers are not
 * owned and must stay valid until MostrarPantalla returns.
 */
#include "satellites/VMiManRepo/VMiManRepo.h"

#include "platform/ui/Ui.h"
#include "satellites/VMiManRepo/ReportManagerWindow.h"

#include <QWidget>
#include <optional>

namespace {

// What FijarContexto handed over for the next MostrarPantalla.
struct Context {
  QWidget* window = nullptr;
  TCustomRemoteServer* connection = nullptr;
  QString program;
  TDataSet* rows = nullptr;
  platform::Ui* ui = nullptr;
};

Context& context() {
  static Context c;
  return c;
}

}  // namespace

extern "C" void FijarContexto(void* window, TCustomRemoteServer* connection, ComStr program, TDataSet* rows,
                              platform::Ui* ui) {
  // Replaces the whole context, so nothing of an earlier caller remains.
  context() = Context{static_cast<QWidget*>(window), connection, platform::comToQString(program), rows, ui};
}

extern "C" void MostrarPantalla() {
  // A copy, so a FijarContexto call made while the window is open cannot change the values in use.
  const Context c = context();
  std::optional<platform::UiScope> scope;
  if (c.ui) scope.emplace(*c.ui);
  try {
    // Also the case when FijarContexto was never called, as the context starts with null pointers.
    if (!c.connection) throw std::runtime_error("El administrador de reportes no recibió la conexión del programa.");
    TFrmManRepo dlg(c.window, c.connection, c.program, c.rows);
    platform::ui().runModal(dlg);
  } catch (const std::exception& e) {
    platform::ui().messageBox(QString::fromUtf8(e.what()), QStringLiteral("VelmoR"), platform::MsgIcon::Error,
                              platform::MsgButtons::OK);
  }
}
