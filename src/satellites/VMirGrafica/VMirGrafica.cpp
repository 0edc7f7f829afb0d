/*
 * Exports the graph library's entry points, which turn the caller's raw pointers and COM strings
 * into a modal window. Each export goes through run, which installs the caller's Ui for the length
 * of the call and turns an exception into a message box. Inside it, a GraphStore is built over the
 * connection and program, and the window works on that store or on a definition read from it. The
 * store and window are locals of the call, so nothing here outlives the modal loop.
 */
#include "satellites/VMirGrafica/VMirGrafica.h"

#include "platform/db/DbErrors.h"
#include "platform/db/TDataSet.h"
#include "platform/ui/Ui.h"
#include "satellites/VMirGrafica/GraphWindows.h"

#include <QWidget>
#include <optional>

namespace {

// Every export: the caller's Ui for the windows and messages, and what a
// step raises shown to the user instead of crossing back into the caller.
template <class F>
void run(platform::Ui* ui, F&& f) {
  std::optional<platform::UiScope> scope;
  // Set before the try block, so the caller's Ui is still in place when the handler shows its
  // message. A null ui leaves the current one in use.
  if (ui) scope.emplace(*ui);
  try {
    f();
  } catch (const std::exception& e) {
    // Catches what derives from std::exception; anything else thrown by f leaves the export.
    platform::ui().messageBox(QString::fromUtf8(e.what()), QStringLiteral("VelmoR"), platform::MsgIcon::Error,
                              platform::MsgButtons::OK);
  }
}

// The cast is unchecked, so the pointer must have been a QWidget* when it became void*. Null gives
// a window without a parent.
QWidget* parentOf(void* window) { return static_cast<QWidget*>(window); }

// A window over the program's definitions alone (edit, delete).
template <class Window>
void runStoreWindow(void* window, TCustomRemoteServer* connection, ComStr program, platform::Ui* ui) {
  run(ui, [&] {
    // Declared before the window that receives it, so it is destroyed after that window.
    GraphStore store(connection, platform::comToQString(program));
    Window dlg(parentOf(window), store);
    platform::ui().runModal(dlg);
  });
}

}  // namespace

extern "C" void FGenerarGrafica(void* window, TCustomRemoteServer* connection, TDataSet* dataSet, ComStr program,
                                ComStr user, platform::Ui* ui) {
  run(ui, [&] {
    GraphStore store(connection, platform::comToQString(program));
    TFrmGenerarGrafica dlg(parentOf(window), store, dataSet, platform::comToQString(user));
    platform::ui().runModal(dlg);
  });
}

extern "C" void FEditarGraficaDinamica(void* window, TCustomRemoteServer* connection, ComStr program,
                                       platform::Ui* ui) {
  runStoreWindow<TFrmEditarGrafica>(window, connection, program, ui);
}

extern "C" void FEliminarGraficaDinamica(void* window, TCustomRemoteServer* connection, ComStr program,
                                         platform::Ui* ui) {
  runStoreWindow<TFrmEliminarGrafica>(window, connection, program, ui);
}

extern "C" void FAbrirGraficaDinamica(void* window, TCustomRemoteServer* connection, std::int16_t number,
                                      ComStr program, TDataSet* dataSet, platform::Ui* ui) {
  run(ui, [&] {
    GraphStore store(connection, platform::comToQString(program));
    GraphDefinition def;
    if (!store.find(number, def)) throw Exception(QStringLiteral("No existe la gráfica número %1.").arg(number));
    // The null test must come before Active(). An open dataset without rows passes this check.
    if (!dataSet || !dataSet->Active()) throw Exception(QStringLiteral("No hay datos para graficar."));
    // The series are computed as an argument, so a failure there reaches run's message box before
    // a chart window exists.
    TFrmGrafica chart(parentOf(window), def, ChartSeries::compute(def, *dataSet));
    platform::ui().runModal(chart);
  });
}
