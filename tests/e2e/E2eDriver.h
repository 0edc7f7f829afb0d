#pragma once
// Drives the real velmor-host on an X server: starts Xvfb and a window
// manager once per run, starts the host (embedded or against a server
// process) with its observation port on, reads what the screen shows through
// that port, sends real mouse and key events with xdotool, reads the
// database file, and keeps a screenshot of every step.
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace e2e {

using Widget = QJsonObject;

QRect rectOf(const QJsonObject& w);
// Centre of cell (row, col) of an item view as the observation port reads it
// (only the first rows are reported).
std::optional<QPoint> cellCentre(const QJsonObject& view, int row, int col);
// First reported row whose cell in column col reads text.
std::optional<int> rowWith(const QJsonObject& view, int col, const QString& text);
// A caption without its mnemonic marker ("&Edición" reads "Edición").
QString plain(const QString& text);

// The X server (and window manager) every test of the run shares.
class Display {
 public:
  static Display& get();
  bool ok() const { return !name_.isEmpty(); }
  QString name() const { return name_; }
  QString error() const { return error_; }
  void shutdown();
  ~Display();

 private:
  Display();
  QProcess xvfb_, wm_;
  QString name_, error_;
};

// Polls pred every 50 ms until it holds or the wait ends.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 10000);

class App {
 public:
  // testName names the suite root and the screenshot folder.
  explicit App(const QString& testName);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // ---- processes ----
  // The embedded demo database file the host (or the server) uses.
  QString dbFile() const { return home_ + "/demo.db"; }
  // Seeds dbFile and starts velmor-appserver on it; "" on failure.
  QString startServer();
  void stopServer();
  // An environment variable for the host processes started from now on.
  void setEnvironment(const QString& name, const QString& value) { extraEnv_.insert(name, value); }
  // Starts velmor-host with args; password is passed as VELMOR_PASSWORD when
  // given. Waits until the observation port answers.
  bool startHost(const QStringList& args, const std::optional<QString>& password = std::nullopt);
  // Runs this velmor-host file instead of the build's (a copy elsewhere, with
  // other libraries beside it).
  void setHostProgram(const QString& path) { hostProgram_ = path; }
  // Standard start: embedded (or against the started server), logged in.
  bool startLoggedIn(const QString& user = "ADMIN");
  bool hostRunning() const { return host_.state() == QProcess::Running; }
  // Exit code once the host ended within the wait; nullopt while it runs.
  std::optional<int> waitForExit(int timeoutMs = 10000);
  QString hostOutput();

  // ---- what the screen shows ----
  QJsonObject ask(const QJsonObject& request);
  QJsonArray windows();
  // A visible top-level window whose title, object name or class is key.
  std::optional<QJsonObject> findWindow(const QString& key);
  std::optional<QJsonObject> waitForWindow(const QString& key, int timeoutMs = 10000);
  bool waitWindowGone(const QString& key, int timeoutMs = 10000);
  // The window's visible widgets (the window itself first).
  QJsonArray widgets(const QJsonObject& window);
  // A visible widget whose object name, text (without &) or tool tip is key.
  std::optional<Widget> find(const QJsonObject& window, const QString& key);
  std::optional<Widget> waitFor(const QJsonObject& window, const QString& key, int timeoutMs = 10000);
  // The same widget read again (by object id).
  std::optional<Widget> refresh(const QJsonObject& window, const Widget& w);
  QJsonObject focus();
  // The main window.
  QJsonObject form();
  void screenshot(const QString& step);

  // ---- input (real X events) ----
  void clickAt(QPoint p, int button = 1, int repeat = 1);
  // Moves the pointer there without clicking (hover).
  void moveTo(QPoint p);
  // The centre of the widget; a radio button or check box at its indicator
  // (only the indicator and the text take clicks).
  void click(const Widget& w);
  void doubleClick(const Widget& w) { clickAt(rectOf(w).center(), 1, 2); }
  // Clicks a widget of the window found by key; false when there is none.
  bool click(const QJsonObject& window, const QString& key);
  // Opens the menu bar entry path[0], then each further item in turn
  // (submenus), clicking the last (texts without &).
  bool chooseMenu(const QJsonObject& window, const QStringList& path);
  // Opens a combo box's list and clicks the item with that text.
  bool chooseItem(const QJsonObject& window, const QString& combo, const QString& item);
  // Clicks (or double-clicks) cell (row, col) of an item view.
  void clickCell(const Widget& view, int row, int col, int repeat = 1);
  void type(const QString& text);
  // Resizes the main window as a user dragging its frame would (through the
  // window manager) and waits until the form has the new width.
  bool resizeMainWindow(int width, int height);
  void key(const QString& keys);  // xdotool key names: Escape, Return, ctrl+a

  // ---- the database ----
  QVariant dbValue(const QString& sql);

 private:
  QProcessEnvironment baseEnvironment() const;
  bool xdotool(const QStringList& args);

  QString name_, home_, probe_, screens_;
  QProcessEnvironment extraEnv_;
  QString hostProgram_;
  int step_ = 0;
  QProcess host_, server_;
  QString serverAddress_;
  QString hostOutput_;
  QLocalSocket socket_;
};

}  // namespace e2e
