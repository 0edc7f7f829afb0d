/*
 * Runs the desktop program on a virtual X display and drives it as a user would: xdotool supplies
 * pointer and keys, while questions about windows and widgets travel as single lines of JSON over
 * a local socket. One Display, made of Xvfb and openbox, serves the whole test program; each App
 * has its own home folder, socket and screenshot folder. If a server is wanted it must be started
 * before startLoggedIn(), which then connects to it instead of using the embedded database.
 * Replies are snapshots, so the waiting helpers ask again through waitUntil() until the wanted
 * state appears.
 */
#include "e2e/E2eDriver.h"

#include "common/ServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#ifndef VELMOR_BIN_DIR
#define VELMOR_BIN_DIR ""
#endif
#ifndef E2E_SCREENS_DIR
// Relative, so without a build setting the pictures go below the directory the test program is run
// from.
#define E2E_SCREENS_DIR "e2e-screens"
#endif

namespace e2e {

namespace {

const QString kPassword = QStringLiteral("velmor");
// Used for both the embedded database and the seeded server database, so a test asks for the same
// number of demo rows in either mode.
constexpr int kDemoRows = 30;

QString binary(const QString& name) { return QStringLiteral(VELMOR_BIN_DIR "/") + name; }

// Runs a helper program on the test display and waits for it.
bool runTool(const QString& program, const QStringList& args, const QString& display, QString* out = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(15000)) {
    p.kill();
    // Waits for the killed child to end, so that the QProcess is not destroyed while it is still
    // running.
    p.waitForFinished();
    return false;
  }
  if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
  // The exit code means nothing after a crash, so the exit status is checked first.
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Asks the process to end and kills it only after three seconds, so a clean exit gets its chance.
// A process that is not running returns at once, which lets shutdown code call this repeatedly.
void stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(3000)) {
    p.kill();
    p.waitForFinished(3000);
  }
}

}  // namespace

// Geometry is x, y, width, height. Missing entries read as 0, so an object without geometry gives
// an empty rectangle at the origin and not an error.
QRect rectOf(const QJsonObject& w) {
  const QJsonArray g = w.value("geometry").toArray();
  return QRect(g.at(0).toInt(), g.at(1).toInt(), g.at(2).toInt(), g.at(3).toInt());
}

std::optional<QPoint> cellCentre(const QJsonObject& view, int row, int col) {
  const QJsonArray r = view.value("cellRects").toArray().at(row).toArray().at(col).toArray();
  // An unknown row or column gives an empty array, and a cell without width cannot be hit; both
  // count as no position. A cell of 100, 40, 80, 20 has its centre at 140, 50.
  if (r.size() != 4 || r.at(2).toInt() <= 0) return std::nullopt;
  const QPoint centre(r.at(0).toInt() + r.at(2).toInt() / 2, r.at(1).toInt() + r.at(3).toInt() / 2);
  // The viewport is wrapped as a geometry so that rectOf() can read it. A centre outside it would
  // put the click on some other widget.
  if (!rectOf(QJsonObject{{"geometry", view.value("viewport")}}).contains(centre)) return std::nullopt;  // scrolled away
  return centre;
}

// Returns the first row whose cell equals the text exactly. A missing cell reads as an empty
// string, so searching for empty text can match a row that lacks the column.
std::optional<int> rowWith(const QJsonObject& view, int col, const QString& text) {
  const QJsonArray cells = view.value("cells").toArray();
  for (int r = 0; r < cells.size(); ++r)
    if (cells.at(r).toArray().at(col).toString() == text) return r;
  return std::nullopt;
}

QString plain(const QString& text) {
  QString t = text;
  // Removes each ampersand that is not followed by another one: "&Texto" becomes "Texto", and "A
  // && B" becomes "A & B".
  t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return t;
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    // The condition is tested before the clock, so it runs at least once even with a timeout of
    // zero. A slow condition is not interrupted and can stretch the wait beyond the limit.
    if (pred()) return true;
    if (t.elapsed() > timeoutMs) return false;
    QThread::msleep(50);
  }
}

// ---- Display ----------------------------------------------------------------

namespace {
// Set on the first use of the display, so that the tear-down does not start Xvfb merely to stop it
// when no test needed it.
bool displayStarted = false;

// Stops the X server while the test program's application still exists.
class DisplayEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (displayStarted) Display::get().shutdown();
  }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so it must not be deleted here.
const auto* const kDisplayEnvironment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);
}  // namespace

Display& Display::get() {
  displayStarted = true;
  static Display d;
  return d;
}

// Xvfb picks a free display itself and writes its number to the given
// descriptor (standard output here); openbox then manages the windows, so
// focus, stacking and modality behave as on a desktop.
Display::Display() {
  xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
  if (!xvfb_.waitForStarted(10000)) {
    error_ = "Xvfb did not start (package xvfb)";
    return;
  }
  QString number;
  // The number may arrive in pieces, so text is collected up to the line break; "99\n" then
  // becomes display ":99". The loop also ends if Xvfb stops, and an empty number is reported as an
  // error below.
  waitUntil([&] {
    xvfb_.waitForReadyRead(100);
    number += QString::fromUtf8(xvfb_.readAllStandardOutput());
    return number.contains('\n') || xvfb_.state() != QProcess::Running;
  }, 20000);
  number = number.trimmed();
  if (number.isEmpty()) {
    error_ = "Xvfb named no display: " + QString::fromUtf8(xvfb_.readAllStandardError());
    return;
  }
  const QString display = ":" + number;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  wm_.setProcessEnvironment(env);
  wm_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  wm_.start("openbox", {"--sm-disable"});
  if (!wm_.waitForStarted(10000)) {
    error_ = "openbox did not start";
    return;
  }
  // A started process does not yet manage windows. A window manager announces itself through this
  // property on the root window, so the constructor waits until xprop can read a window id there.
  const bool managed = waitUntil([&] {
    QString out;
    return runTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, display, &out) && out.contains("window id");
  }, 15000);
  if (!managed) {
    error_ = "the window manager did not take the display";
    return;
  }
  // Set only after every step has succeeded. After a failure the name stays empty and error_ holds
  // the reason.
  name_ = display;
}

Display::~Display() { shutdown(); }

void Display::shutdown() {
  // The window manager is a client of the X server, so it is stopped first; otherwise it would
  // lose its display while running.
  stop(wm_);
  stop(xvfb_);
  name_.clear();
}

// ---- App --------------------------------------------------------------------

App::App(const QString& testName) : name_(testName) {
  const QString root = qEnvironmentVariable("VELMOR_HOME", QDir::tempPath() + "/velmor-e2e");
  home_ = root + "/" + testName;
  // Whatever an earlier run of the same test left behind is removed, so saved queries or data from
  // it cannot affect this one.
  QDir(home_).removeRecursively();
  QDir().mkpath(home_ + "/run");
  // Used as XDG_RUNTIME_DIR, which must be accessible to its owner only; Qt complains about wider
  // permissions.
  QFile::setPermissions(home_ + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  static int serial = 0;
  // Process id and counter keep the sockets of parallel programs and of several App objects apart.
  // Unix socket paths are limited to about a hundred bytes, which a path below home_ could exceed
  // with a long test name.
  probe_ = QDir::tempPath() + QStringLiteral("/velmor-e2e-%1-%2.sock").arg(QCoreApplication::applicationPid()).arg(++serial);
  screens_ = QStringLiteral(E2E_SCREENS_DIR "/") + testName;
  QDir(screens_).removeRecursively();
  QDir().mkpath(screens_);
  host_.setProcessChannelMode(QProcess::MergedChannels);
}

App::~App() {
  socket_.abort();
  // The host goes before the server, so it does not lose its connection while still working.
  stop(host_);
  stopServer();
  QFile::remove(probe_);
}

QProcessEnvironment App::baseEnvironment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The first call to Display::get() starts the display, so building this environment can take
  // several seconds.
  env.insert("DISPLAY", Display::get().name());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("VELMOR_HOME", home_);
  env.insert("VELMOR_PROBE", probe_);
  env.insert("XDG_RUNTIME_DIR", home_ + "/run");
  // The host speaks Spanish on its own; the system language stays neutral.
  env.insert("LANG", "C.UTF-8");
  env.remove("LC_ALL");
  // An inherited password would hide the case without one; startHost() puts the variable back only
  // when it is given a password.
  env.remove("VELMOR_PASSWORD");
  // Inserted last, so a test's own variables override the ones set above.
  env.insert(extraEnv_);
  return env;
}

QString App::startServer() {
  QProcess seed;
  // A first run of the server program fills the database and must end with exit code 0 before the
  // second run opens the same file. An empty result means that seeding or starting failed.
  seed.start(binary("velmor-appserver"), {"--db", "sqlite:" + dbFile(), "--seed-demo", QString::number(kDemoRows)});
  if (!seed.waitForFinished(60000) || seed.exitCode() != 0) return {};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELMOR_HOME", home_);
  server_.setProcessEnvironment(env);
  serverAddress_ = test::startListeningServer(server_, binary("velmor-appserver"), {"--db", "sqlite:" + dbFile()});
  return serverAddress_;
}

void App::stopServer() {
  stop(server_);
  serverAddress_.clear();
}

bool App::startHost(const QStringList& args, const std::optional<QString>& password) {
  QProcessEnvironment env = baseEnvironment();
  if (password) env.insert("VELMOR_PASSWORD", *password);
  host_.setProcessEnvironment(env);
  host_.start(hostProgram_.isEmpty() ? binary("velmor-host") : hostProgram_, args);
  if (!host_.waitForStarted(10000)) return false;
  // The host counts as started once its probe socket accepts a connection. Early attempts fail
  // because the socket does not exist yet, so connecting is repeated for up to 30 seconds.
  return waitUntil([&] {
    if (host_.state() != QProcess::Running) return false;
    socket_.connectToServer(probe_);
    return socket_.waitForConnected(200);
  }, 30000);
}

bool App::startLoggedIn(const QString& user) {
  QStringList args;
  if (serverAddress_.isEmpty())
    args << "--embedded" << "--database" << dbFile() << "--demo-rows" << QString::number(kDemoRows);
  else
    args << "--server" << serverAddress_;
  args << "--user" << user;
  return startHost(args, kPassword) && waitForWindow("FrmHost", 30000).has_value();
}

// No value means the program was still running when the time was up; otherwise the result is its
// exit code.
std::optional<int> App::waitForExit(int timeoutMs) {
  if (host_.state() != QProcess::NotRunning && !host_.waitForFinished(timeoutMs)) return std::nullopt;
  return host_.exitCode();
}

QString App::hostOutput() {
  // Reading empties the process buffer, so the text is accumulated and each call returns
  // everything printed so far.
  hostOutput_ += QString::fromUtf8(host_.readAll());
  return hostOutput_;
}

// One request line is answered by one reply line, so calls must not overlap. Without a connection,
// or when no complete reply arrives within ten seconds, the result is an empty object, which
// callers see as empty lists and values.
QJsonObject App::ask(const QJsonObject& request) {
  if (socket_.state() != QLocalSocket::ConnectedState) return {};
  socket_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
  socket_.flush();
  QByteArray line;
  QElapsedTimer t;
  t.start();
  while (!line.endsWith('\n') && t.elapsed() < 10000 && socket_.state() == QLocalSocket::ConnectedState) {
    if (!socket_.canReadLine()) socket_.waitForReadyRead(100);
    if (socket_.canReadLine()) line = socket_.readLine();
  }
  hostOutput();  // keeps the host's pipe drained
  return QJsonDocument::fromJson(line).object();
}

QJsonArray App::windows() { return ask({{"cmd", "windows"}}).value("windows").toArray(); }

std::optional<QJsonObject> App::findWindow(const QString& key) {
  for (const auto& v : windows()) {
    const QJsonObject w = v.toObject();
    // Windows that exist but are not exposed are skipped, as input could not reach them.
    if (!w.value("exposed").toBool()) continue;
    if (w.value("title").toString() == key || w.value("name").toString() == key || w.value("class").toString() == key)
      return w;
  }
  return std::nullopt;
}

std::optional<QJsonObject> App::waitForWindow(const QString& key, int timeoutMs) {
  std::optional<QJsonObject> found;
  waitUntil([&] { return (found = findWindow(key)).has_value(); }, timeoutMs);
  return found;
}

bool App::waitWindowGone(const QString& key, int timeoutMs) {
  return waitUntil([&] { return !findWindow(key); }, timeoutMs);
}

QJsonArray App::widgets(const QJsonObject& window) {
  return ask({{"cmd", "tree"}, {"window", window.value("id")}}).value("widgets").toArray();
}

// The key may be the object name, the visible text without accelerator marks, or the tool tip. The
// first widget in tree order that matches any of them is returned.
std::optional<Widget> App::find(const QJsonObject& window, const QString& key) {
  for (const auto& v : widgets(window)) {
    const QJsonObject w = v.toObject();
    if (w.value("name").toString() == key || plain(w.value("text").toString()) == key ||
        w.value("toolTip").toString() == key)
      return w;
  }
  return std::nullopt;
}

std::optional<Widget> App::waitFor(const QJsonObject& window, const QString& key, int timeoutMs) {
  std::optional<Widget> found;
  waitUntil([&] { return (found = find(window, key)).has_value(); }, timeoutMs);
  return found;
}

// A Widget is a copy of the state at the time it was read. This fetches the current state by id
// and gives nothing if the widget no longer exists.
std::optional<Widget> App::refresh(const QJsonObject& window, const Widget& w) {
  for (const auto& v : widgets(window))
    if (v.toObject().value("id") == w.value("id")) return v.toObject();
  return std::nullopt;
}

QJsonObject App::focus() { return ask({{"cmd", "focus"}}); }

QJsonObject App::form() { return findWindow("FrmHost").value_or(QJsonObject{}); }

void App::screenshot(const QString& step) {
  QThread::msleep(250);  // lets the last input's repaint reach the screen
  // Steps are numbered from 01 in the order taken, as in 01-start.png, so the files sort in the
  // sequence of the test.
  const QString file = QStringLiteral("%1/%2-%3.png").arg(screens_).arg(++step_, 2, 10, QChar('0')).arg(step);
  ask({{"cmd", "screenshot"}, {"path", file}});
}

bool App::resizeMainWindow(int width, int height) {
  const QString title = form().value("title").toString();
  if (title.isEmpty()) return false;
  // xdotool treats the name as a regular expression, so dots and brackets in the title are
  // escaped, and the anchors keep longer titles from matching.
  xdotool({"search", "--name", "^" + QRegularExpression::escape(title) + "$", "windowsize", "--sync",
           QString::number(width), QString::number(height)});
  // A width within 16 pixels of the request is accepted: for 1200, anything from 1184 to 1216. The
  // height is not compared.
  return waitUntil([&] { return std::abs(rectOf(form()).width() - width) <= 16; }, 5000);
}

bool App::xdotool(const QStringList& args) { return runTool("xdotool", args, Display::get().name()); }

void App::clickAt(QPoint p, int button, int repeat) {
  // A window that opened under a resting pointer sees no motion; a short
  // move first gives it the enter and move events a hand would.
  xdotool({"mousemove", "--sync", QString::number(p.x() + 2), QString::number(p.y() + 2)});
  // The click is sent in the same command as the final move. A repeat of 2 gives two presses 60 ms
  // apart, which serve as a double click.
  xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "--repeat",
           QString::number(repeat), "--delay", "60", QString::number(button)});
}

void App::moveTo(QPoint p) {
  xdotool({"mousemove", "--sync", QString::number(p.x() + 2), QString::number(p.y() + 2)});
  xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
}

// Check boxes and radio buttons react only on the indicator and label, and the widget may be much
// wider than both, so the click goes 8 pixels in from the left edge instead of to the centre.
void App::click(const Widget& w) {
  const QRect r = rectOf(w);
  const QString cls = w.value("class").toString();
  if (cls == "QRadioButton" || cls == "QCheckBox")
    clickAt(QPoint(r.left() + 8, r.center().y()));
  else
    clickAt(r.center());
}

bool App::click(const QJsonObject& window, const QString& key) {
  const auto w = waitFor(window, key, 5000);
  if (!w) return false;
  click(*w);
  return true;
}

// The first path entry is searched in the menu bar and each later one in the menu that the
// previous click opened. For "Edición", "Borrado en Grupo", "Log General" that makes three clicks.
// The result is false as soon as one entry cannot be found.
bool App::chooseMenu(const QJsonObject& window, const QStringList& path) {
  const auto bar = waitFor(window, "MMnFrm", 5000);
  if (!bar || path.isEmpty()) return false;
  std::optional<QPoint> at;
  for (const auto& a : bar->value("actions").toArray())
    if (plain(a.toObject().value("text").toString()) == path.first()) at = rectOf(a.toObject()).center();
  if (!at) return false;
  clickAt(*at);
  // Parent menus stay open while a submenu shows. Remembering their ids makes each step look only
  // in a newly opened menu, even if an entry of the same name is visible in an earlier one.
  QStringList usedMenus;
  for (const QString& item : path.mid(1)) {
    QString menuId;
    std::optional<QPoint> itemAt;
    // The popup appears some time after the click and its entry may not be enabled at first, so
    // both are polled for up to five seconds.
    waitUntil([&] {
      for (const auto& v : windows()) {
        const QJsonObject menu = v.toObject();
        if (menu.value("class").toString() != "QMenu" || usedMenus.contains(menu.value("id").toString())) continue;
        for (const auto& w : widgets(menu))
          for (const auto& a : w.toObject().value("actions").toArray())
            if (plain(a.toObject().value("text").toString()) == item && a.toObject().value("enabled").toBool()) {
              itemAt = rectOf(a.toObject()).center();
              menuId = menu.value("id").toString();
            }
      }
      return itemAt.has_value();
    }, 5000);
    if (!itemAt) return false;
    usedMenus << menuId;
    clickAt(*itemAt);
  }
  return true;
}

bool App::chooseItem(const QJsonObject& window, const QString& combo, const QString& item) {
  if (!click(window, combo)) return false;
  std::optional<QPoint> at;
  waitUntil([&] {
    for (const auto& v : windows()) {
      // Qt shows the drop-down list of a combo box in a separate top-level window of this internal
      // class, so it is searched among the windows and not among the form's widgets. An item
      // scrolled out of view has no position and leaves the result false.
      if (v.toObject().value("class").toString() != "QComboBoxPrivateContainer") continue;
      for (const auto& w : widgets(v.toObject()))
        if (const auto r = rowWith(w.toObject(), 0, item)) at = cellCentre(w.toObject(), *r, 0);
    }
    return at.has_value();
  }, 5000);
  if (!at) return false;
  clickAt(*at);
  return true;
}

void App::clickCell(const Widget& view, int row, int col, int repeat) {
  // Does nothing when the cell is missing or scrolled out of view, so the caller has to check the
  // effect of the click.
  if (const auto p = cellCentre(view, row, col)) clickAt(*p, 1, repeat);
}

// The double dash ends the options, so a text such as "-5" is typed and not taken for a switch.
void App::type(const QString& text) { xdotool({"type", "--delay", "40", "--", text}); }

void App::key(const QString& keys) {
  // Keys separated by spaces are pressed one after another, while a plus joins a combination:
  // "ctrl+a Delete" selects everything and then deletes it.
  xdotool(QStringList{"key", "--delay", "40"} + keys.split(' ', Qt::SkipEmptyParts));
}

// Reads the first column of the first row. A failed query and an empty result both give an invalid
// value, which toInt() turns into 0.
QVariant App::dbValue(const QString& sql) {
  QVariant value;
  const QString connection = "e2e-" + name_;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(dbFile());
    // Read-only, so a check cannot alter the data under test. The running program may hold a lock
    // on the file, and the query then waits up to five seconds instead of failing at once.
    db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000");
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(sql) && q.next()) value = q.value(0);
    }
    db.close();
  }
  // Must stay outside the block: Qt requires that no database or query object still uses the
  // connection when it is removed, and the closing brace destroys both.
  QSqlDatabase::removeDatabase(connection);
  return value;
}

}  // namespace e2e
