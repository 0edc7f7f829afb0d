#pragma once
// libVMiCorreo.so: mails the caller's current selection. A compose window
// (recipients, subject, text) sends the rows of the given statement as an
// attached table through the user's mailbox.
//
// Arguments as in every sibling library: the caller's main window, the
// connection, the export's own, and last the caller's Ui. Texts are COM strings.
#include "platform/ComString.h"
#include "platform/Export.h"

class TCustomRemoteServer;
namespace platform {
class Ui;
}

extern "C" {
VELMOR_EXPORT void FGenerarCorreo(void* window, TCustomRemoteServer* connection, ComStr program, ComStr user,
                                  ComStr password, ComStr sql, platform::Ui* ui);
}
