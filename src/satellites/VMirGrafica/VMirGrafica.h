#pragma once
// libVMirGrafica.so: the program's graph definitions (table GN_DGRAF) and
// charts of the caller's current rows. Create, edit and delete definitions;
// open one as a chart of the dataset the caller passes.
//
// Every export takes, in this order, the caller's main window (a QWidget*,
// parent of the library's windows), the connection to the application
// server, the arguments of its own, and last the caller's Ui: the library's
// windows and messages run through it (so a test drives them). Texts are COM
// strings. Errors are shown by the library itself; nothing is returned.
#include "platform/ComString.h"
#include "platform/Export.h"

#include <cstdint>

class TCustomRemoteServer;
class TDataSet;
namespace platform {
class Ui;
}

extern "C" {
// Creation window: name, chart kind and the fields of dataSet to chart; a
// saved definition gets the program's next number.
VELMOR_EXPORT void FGenerarGrafica(void* window, TCustomRemoteServer* connection, TDataSet* dataSet,
                                   ComStr program, ComStr user, platform::Ui* ui);
// Edit window: rename a definition or change its chart kind.
VELMOR_EXPORT void FEditarGraficaDinamica(void* window, TCustomRemoteServer* connection, ComStr program,
                                          platform::Ui* ui);
// Delete window: the definitions chosen, after a question.
VELMOR_EXPORT void FEliminarGraficaDinamica(void* window, TCustomRemoteServer* connection, ComStr program,
                                            platform::Ui* ui);
// Shows graph number `number` of the program as a chart of dataSet's rows.
VELMOR_EXPORT void FAbrirGraficaDinamica(void* window, TCustomRemoteServer* connection, std::int16_t number,
                                         ComStr program, TDataSet* dataSet, platform::Ui* ui);
}
