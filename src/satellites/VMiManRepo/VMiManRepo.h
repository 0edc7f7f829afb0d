#pragma once
// libVMiManRepo.so: the report manager. MostrarPantalla opens a window that
// lists the program's stored reports (GN_DREPO) and runs the one chosen.
//
// MostrarPantalla takes no argument; the caller first hands over what the
// window needs with FijarContexto: its main window, the connection, the
// program code, the rows the reports print (its main dataset) and its Ui.
#include "platform/ComString.h"
#include "platform/Export.h"

class TCustomRemoteServer;
class TDataSet;
namespace platform {
class Ui;
}

extern "C" {
VELMOR_EXPORT void FijarContexto(void* window, TCustomRemoteServer* connection, ComStr program, TDataSet* rows,
                                 platform::Ui* ui);
VELMOR_EXPORT void MostrarPantalla();
}
