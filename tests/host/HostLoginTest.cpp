// The host's login window driven in-process against the embedded demo
// database: a refused attempt shows the server's message and asks again,
// cancelling gives up, and a remote server must be named.
#include "host/HostLogin.h"
#include "platform/ui/Ui.h"

#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives logIn without a screen: each test puts a ScriptedUi in force with UiScope, queues one
// driver from fill for each window it expects, and only then calls logIn. The drivers type into
// the dialog and return its result, and the test afterwards reads the messages the ui kept and the
// HostSession that logIn filled. The fixture gives each test its own temporary database path, so
// no test sees another's data.
struct Attempt {
  QString user, password;
  bool remote = false;
  QString server;
};

// Fills the window's own fields and presses Aceptar (or Cancelar).
platform::ScriptedUi::ModalDriver fill(const Attempt& a, bool accept = true, QString* shownUser = nullptr) {
  // The capture is by value because the Attempt is a temporary at the call sites and is gone when
  // the dialog opens. shownUser is copied as a pointer, so its QString must outlive logIn.
  return [=](QDialog& dlg) {
    // Read before setText below, or the test would see its own text instead of what the window
    // offered.
    if (shownUser) *shownUser = dlg.findChild<QLineEdit*>("EdtUsuario")->text();
    dlg.findChild<QLineEdit*>("EdtUsuario")->setText(a.user);
    dlg.findChild<QLineEdit*>("EdtClave")->setText(a.password);
    dlg.findChild<QRadioButton*>(a.remote ? "RbServidor" : "RbEmbebido")->setChecked(true);
    dlg.findChild<QLineEdit*>("EdtServidor")->setText(a.server);
    return int(accept ? QDialog::Accepted : QDialog::Rejected);
  };
}

class HostLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    options.database = dir.filePath("demo.db");
    options.demoRows = 5;
  }
  QTemporaryDir dir;
  HostOptions options;
  platform::ScriptedUi ui;
};

TEST_F(HostLogin, RefusedAttemptShowsTheMessageAndAsksAgainWithTheUserKept) {
  platform::UiScope scope(ui);
  QString userShownSecondTime;
  ui.queueModal(fill({"ADMIN", "mala"}));
  ui.queueModal(fill({"ADMIN", "velmor"}, true, &userShownSecondTime));
  HostSession s;
  ASSERT_TRUE(logIn(options, s));
  EXPECT_EQ(ui.texts(), QStringList{"Usuario o clave inválidos."});
  EXPECT_EQ(userShownSecondTime, "ADMIN");
  EXPECT_EQ(s.user, "ADMIN");
  EXPECT_EQ(s.password, "velmor");
  EXPECT_FALSE(s.login.rightsText.isEmpty());
  ASSERT_NE(s.connection, nullptr);
  EXPECT_EQ(s.connection->connectionType(), "EMBEDDED");
}

TEST_F(HostLogin, CancellingGivesUpWithoutMessages) {
  platform::UiScope scope(ui);
  ui.queueModal(fill({"ADMIN", "velmor"}, false));
  HostSession s;
  EXPECT_FALSE(logIn(options, s));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.connection, nullptr);
}

TEST_F(HostLogin, RemoteServerWithoutAddressIsAskedFor) {
  platform::UiScope scope(ui);
  ui.queueModal(fill({"ADMIN", "velmor", true, ""}));
  // The window comes back after the message, so a second driver has to cancel it for logIn to
  // return false.
  ui.queueModal(fill({"ADMIN", "velmor"}, false));
  HostSession s;
  EXPECT_FALSE(logIn(options, s));
  EXPECT_EQ(ui.texts(), QStringList{"Indique el servidor (host:puerto)."});
}

TEST_F(HostLogin, CommandLineSessionNeedsNoWindow) {
  platform::UiScope scope(ui);
  options.embedded = true;
  options.user = "ADMIN";
  options.password = "velmor";
  options.havePassword = true;
  HostSession s;
  ASSERT_TRUE(logIn(options, s));
  EXPECT_TRUE(ui.modals.empty());
}

TEST_F(HostLogin, UnreachableServerIsNamedInSpanishWithTheTransportTextAsDetails) {
  platform::UiScope scope(ui);
  // Port 1 on loopback normally has no listener, so the connection fails without any outside
  // network.
  options.server = "127.0.0.1:1";
  options.user = "ADMIN";
  options.password = "velmor";
  options.havePassword = true;
  HostSession s;
  EXPECT_FALSE(logIn(options, s));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.messages[0].text.startsWith("No se puede conectar con el servidor 127.0.0.1:1"))
      << ui.messages[0].text.toStdString();
  EXPECT_FALSE(ui.messages[0].details.isEmpty());
  // The transport's English wording belongs in details, not in the text shown to the user.
  EXPECT_FALSE(ui.messages[0].text.contains("failed to connect"));
}

}  // namespace
