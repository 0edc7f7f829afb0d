// Getting in: the login window, a refused password, the server down, and
// what each kind of user may do once in.
#include "e2e/E2eTest.h"

namespace e2e {
namespace {

// Starts the real host in several ways and checks what reaches the screen: the login window, a
// refusal box, a connection error or the main form. The Login tests fill in the login window by
// mouse and keyboard, or pass the user on the command line together with an unreachable server.
// UserKinds runs one body per row of a table of users and passes the user at start. Every test
// gets its own App, so a login made in one does not carry over to another. Windows and widgets are
// JSON readings of a moment, which is why checks on something still changing are polled.
const QString kLoginTitle = "VelmoR - Ingreso";

class Login : public E2eTest {
 protected:
  // The login window of a host started without a user.
  QJsonObject openLoginWindow() {
    // EXPECT rather than ASSERT, because googletest's fatal assertions need a function that
    // returns void. A failed start therefore comes back as an empty object.
    EXPECT_TRUE(app->startHost({"--embedded", "--database", app->dbFile(), "--demo-rows", "30"}));
    const auto w = app->waitForWindow("DlgIngreso", 30000);
    EXPECT_TRUE(w.has_value());
    return w.value_or(QJsonObject{});
  }
  // Selecting all first makes the text replace what the field held. A failed ASSERT here leaves
  // only this helper; the calling test goes on.
  void typeInto(const QJsonObject& window, const QString& field, const QString& text) {
    ASSERT_TRUE(app->click(window, field));
    app->key("ctrl+a");
    app->type(text);
  }
};

TEST_F(Login, WindowShowsItsWholeTitleAndLetsTheUserIn) {
  const QJsonObject login = openLoginWindow();
  EXPECT_EQ(login.value("title").toString(), kLoginTitle);
  EXPECT_TRUE(login.value("enabled").toBool());
  // Room for the whole title beside the window manager's icon and buttons.
  EXPECT_GE(rectOf(login).width(), 300) << "title cut by a narrow login window";
  app->screenshot("login-window");

  typeInto(login, "EdtUsuario", "ADMIN");
  typeInto(login, "EdtClave", "velmor");
  app->key("Return");
  const auto form = app->waitForWindow("FrmHost", 30000);
  ASSERT_TRUE(form);
  // Only the end of the panel's text is compared, so any wording may stand before the user name.
  EXPECT_TRUE(waitUntil([&] {
    const auto user = app->find(*form, "pnlUsuario");
    return user && user->value("text").toString().endsWith("ADMIN");
  }));
  EXPECT_FALSE(app->findWindow("DlgIngreso"));
  app->screenshot("logged-in");
}

TEST_F(Login, RefusedPasswordShowsTheServerMessageThenFocusesThePassword) {
  QJsonObject login = openLoginWindow();
  typeInto(login, "EdtUsuario", "ADMIN");
  typeInto(login, "EdtClave", "equivocada");
  app->key("Return");
  const auto box = app->waitForWindow("QMessageBox");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->value("enabled").toBool());
  EXPECT_TRUE(app->find(*box, "Usuario o clave inválidos."));
  EXPECT_TRUE(app->find(*box, "Aceptar")) << "the box's button is not in Spanish";
  app->screenshot("refused");
  app->key("Return");
  ASSERT_TRUE(app->waitWindowGone("QMessageBox"));

  // Read again after the box has gone, since the earlier object still describes the window as it
  // was before the refusal.
  login = app->waitForWindow("DlgIngreso").value_or(QJsonObject{});
  ASSERT_FALSE(login.isEmpty());
  EXPECT_TRUE(waitUntil([&] {
    return app->focus().value("widget").toObject().value("name").toString() == "EdtClave";
  }, 5000)) << "focus is not on the password after a refused password";
  EXPECT_EQ(app->find(login, "EdtUsuario")->value("text").toString(), "ADMIN");
  EXPECT_EQ(app->find(login, "EdtClave")->value("text").toString(), "");
  app->screenshot("asked-again");

  // No click and no ctrl+a here: this login works only if the field already has the focus and was
  // emptied, as checked above.
  app->type("velmor");  // straight into the focused password
  app->key("Return");
  EXPECT_TRUE(app->waitForWindow("FrmHost", 30000));
}

TEST_F(Login, ServerDownIsReportedInSpanishWithTheTechnicalTextAsDetails) {
  // The start itself must succeed: the observation port answers even though nothing is expected to
  // listen on port 1.
  ASSERT_TRUE(app->startHost({"--server", "127.0.0.1:1", "--user", "ADMIN"}, QString("velmor")));
  const auto box = app->waitForWindow("QMessageBox", 30000);
  ASSERT_TRUE(box);
  const auto label = app->find(*box, "qt_msgbox_label");
  ASSERT_TRUE(label);
  const QString text = label->value("text").toString();
  EXPECT_TRUE(text.startsWith("No se puede conectar con el servidor 127.0.0.1:1")) << text.toStdString();
  EXPECT_FALSE(text.contains("failed to connect")) << text.toStdString();
  app->screenshot("server-down");

  // The technical text waits behind the (Spanish) details button.
  std::optional<Widget> details;
  // Searched by hand because the caption is matched by its beginning only, while find takes a
  // whole text.
  for (const auto& v : app->widgets(*box))
    if (v.toObject().value("class") == "QPushButton" && v.toObject().value("text").toString().startsWith("Mostrar"))
      details = v.toObject();
  ASSERT_TRUE(details) << "no Spanish details button";
  app->click(*details);
  // The box is looked up afresh on each poll, and an empty text area does not count as details.
  EXPECT_TRUE(waitUntil([&] {
    const auto b = app->findWindow("QMessageBox");
    if (!b) return false;
    for (const auto& v : app->widgets(*b))
      if (v.toObject().value("class") == "QTextEdit" && !v.toObject().value("text").toString().isEmpty()) return true;
    return false;
  }));
  app->screenshot("server-down-details");
  ASSERT_TRUE(app->click(*app->findWindow("QMessageBox"), "Aceptar"));
  // A host still running yields nullopt, which differs from 1, so a hang fails here as well.
  EXPECT_EQ(app->waitForExit(10000), 1);
}

// What each kind of user meets once logged in (or instead of logging in).
struct UserCase {
  const char* user;
  // When false, the test ends after the refusal box and mayChange is not read.
  bool getsIn;
  bool mayChange;  // insert, edit and delete buttons on the navigator
};

// googletest finds this by argument-dependent lookup, so it must stay in UserCase's namespace;
// without it, failures would print the struct's raw bytes.
void PrintTo(const UserCase& c, std::ostream* os) { *os << c.user; }

class UserKinds : public E2eTest, public ::testing::WithParamInterface<UserCase> {};

TEST_P(UserKinds, SeeWhatTheirRightsAllow) {
  const UserCase c = GetParam();
  if (!c.getsIn) {
    ASSERT_TRUE(app->startHost({"--embedded", "--database", app->dbFile(), "--demo-rows", "30", "--user", c.user},
                               QString("velmor")));
    const auto box = app->waitForWindow("QMessageBox", 30000);
    ASSERT_TRUE(box);
    EXPECT_TRUE(app->find(*box, "Usuario bloqueado por el administrador."));
    app->screenshot("refused");
    app->key("Return");
    EXPECT_EQ(app->waitForExit(10000), 1);
    EXPECT_FALSE(app->findWindow("FrmHost"));
    return;
  }
  ASSERT_TRUE(app->startLoggedIn(c.user));
  const QJsonObject form = app->form();
  // Waiting for one navigator button first matters for the next checks, which look only once: a
  // missing nbInsert then means it is hidden, not that the form is still being drawn.
  ASSERT_TRUE(app->waitFor(form, "nbRefresh"));
  for (const char* button : {"nbInsert", "nbEdit", "nbDelete"})
    EXPECT_EQ(app->find(form, button).has_value(), c.mayChange) << button;
  // Everyone may browse: the query-by-example button is there and enabled.
  const auto qbe = app->find(form, "DBQbe1");
  ASSERT_TRUE(qbe);
  EXPECT_TRUE(qbe->value("enabled").toBool());
  if (!c.mayChange) {
    // Nor do group operations show in the menu.
    const auto bar = app->find(form, "MMnFrm");
    ASSERT_TRUE(bar);
    for (const auto& a : bar->value("actions").toArray())
      if (plain(a.toObject().value("text").toString()) == "Edición") app->clickAt(rectOf(a.toObject()).center());
    const auto menu = app->waitForWindow("Edicin1");
    ASSERT_TRUE(menu) << "the Edición menu did not open";
    QStringList items;
    // The window itself comes first in widgets, so element 0 is the menu and its actions are the
    // entries.
    for (const auto& a : app->widgets(*menu).at(0).toObject().value("actions").toArray())
      items << plain(a.toObject().value("text").toString());
    EXPECT_FALSE(items.contains("Borrado en Grupo")) << items.join(", ").toStdString();
    EXPECT_FALSE(items.contains("Actualizacion en Grupo")) << items.join(", ").toStdString();
    app->screenshot("edit-menu");
    app->key("Escape");
  }
  app->screenshot("form");
}

// The lambda ends each test name with the user, so names must be unique and alphanumeric. For
// ADMIN, SetUp turns the slashes into underscores and App gets
// "Rights_UserKinds.SeeWhatTheirRightsAllow_ADMIN".
INSTANTIATE_TEST_SUITE_P(Rights, UserKinds,
                         ::testing::Values(UserCase{"ADMIN", true, true}, UserCase{"DIGITA", true, true},
                                           UserCase{"CONSULTA", true, false}, UserCase{"AUDITOR", true, false},
                                           UserCase{"BLOQUEO", false, false}),
                         [](const auto& info) { return std::string(info.param.user); });

}  // namespace
}  // namespace e2e
