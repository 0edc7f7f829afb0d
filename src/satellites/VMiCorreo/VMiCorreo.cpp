/*
 * Entry point of the mail library: it looks up the sender, runs the compose window modally and
 * turns exceptions into a message box.
 */
#include "satellites/VMiCorreo/VMiCorreo.h"

#include "platform/ui/Ui.h"
#include "satellites/VMiCorreo/MailWindow.h"

#include <QWidget>
#include <optional>

extern "C" void FGenerarCorreo(void* window, TCustomRemoteServer* connection, ComStr program, ComStr user,
                               ComStr /*password: the mailbox's own comes from the server*/, ComStr sql,
                               platform::Ui* ui) {
  // Stands outside the try block so that the caller's Ui is still in force for the message box in
  // the handler; a null ui leaves the current one.
  std::optional<platform::UiScope> scope;
  if (ui) scope.emplace(*ui);
  try {
    MailSender sender = MailSender::of(connection, platform::comToQString(user));
    TFrmCorreo dlg(static_cast<QWidget*>(window), connection, platform::comToQString(program), std::move(sender),
                   platform::comToQString(sql));
    platform::ui().runModal(dlg);
  } catch (const std::exception& e) {
    platform::ui().messageBox(QString::fromUtf8(e.what()), QStringLiteral("VelmoR"), platform::MsgIcon::Error,
                              platform::MsgButtons::OK);
  }
}
