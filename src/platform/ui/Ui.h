#pragma once
// The one door to everything that waits for the user or leaves the process:
// message boxes, file/colour/folder dialogs, modal windows, shell open,
// program start, pending-event processing and the busy cursor.
// QtUi shows real windows; ScriptedUi answers from queues and records every
// message, so tests drive real forms offscreen and never block.
#include <QColor>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QMessageBox;

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };

// Results of message boxes and modal windows. The values are the classic
// dialog-result numbers, so a form may call QDialog::done(mrOk) etc.
// QDialog::Accepted (1) equals mrOk.
enum ModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8,
};

// Widens a message box so the window manager shows its whole title.
void fitTitle(QMessageBox& box, const QString& caption);

// A message as a box shows it: the messages break their lines with "\r" or
// "\r\n", which a label draws as a blank; each becomes a line feed.
QString shownText(const QString& text);

class Ui {
 public:
  virtual ~Ui() = default;

  // A message box; returns the button pressed (mrOk, mrYes, mrNo, mrCancel...).
  // Closing the box without a button gives mrCancel (mrOk for a plain OK box).
  virtual int messageBox(const QString& text, const QString& caption, MsgIcon icon,
                         MsgButtons buttons) = 0;
  // A plain box with an OK button and the application's title as caption.
  virtual void showMessage(const QString& text);

  // File, folder and colour choosers. An empty text / no colour: cancelled.
  // filter uses Qt's syntax ("Hojas (*.xlsx);;Todos (*)"); dir may be a
  // folder or a proposed file name.
  virtual QString openFile(const QString& caption, const QString& dir, const QString& filter) = 0;
  virtual QString saveFile(const QString& caption, const QString& dir, const QString& filter) = 0;
  virtual QString chooseFolder(const QString& caption, const QString& dir) = 0;
  virtual std::optional<QColor> chooseColour(const QColor& initial) = 0;

  // Opens a document or URL with the desktop's program. False when it failed.
  virtual bool shellOpen(const QString& pathOrUrl) = 0;
  // Starts a program detached (no shell involved). False when it failed.
  virtual bool startProgram(const QString& program, const QStringList& args) = 0;

  // Lets pending window events run (long loops call this).
  virtual void processMessages() = 0;
  // Busy (hourglass) cursor on or off; calls nest.
  virtual void setBusy(bool on) = 0;

  // Shows dlg modally and returns its result (QDialog::result()).
  virtual int runModal(QDialog& dlg) = 0;
};

// The process-wide Ui. Without setUi, a QtUi. setUi(nullptr) restores it.
// The caller keeps ownership of what it passes.
Ui& ui();
void setUi(Ui* u);

// Installs a Ui for a scope (tests) and restores the previous one after.
class UiScope {
 public:
  explicit UiScope(Ui& u);
  ~UiScope();
  UiScope(const UiScope&) = delete;
  UiScope& operator=(const UiScope&) = delete;

 private:
  Ui* previous_;
};

// Busy cursor for a scope, also on error.
class BusyCursor {
 public:
  BusyCursor() { ui().setBusy(true); }
  ~BusyCursor() { ui().setBusy(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Real windows: QMessageBox, QFileDialog, QColorDialog, QDesktopServices,
// QProcess::startDetached, QDialog::exec.
class QtUi : public Ui {
 public:
  int messageBox(const QString& text, const QString& caption, MsgIcon icon,
                 MsgButtons buttons) override;
  QString openFile(const QString& caption, const QString& dir, const QString& filter) override;
  QString saveFile(const QString& caption, const QString& dir, const QString& filter) override;
  QString chooseFolder(const QString& caption, const QString& dir) override;
  std::optional<QColor> chooseColour(const QColor& initial) override;
  bool shellOpen(const QString& pathOrUrl) override;
  bool startProgram(const QString& program, const QStringList& args) override;
  void processMessages() override;
  void setBusy(bool on) override;
  int runModal(QDialog& dlg) override;
};

// One message box as shown (ScriptedUi records every one, in order).
struct ShownMessage {
  QString text;
  QString caption;
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::OK;
  int result = mrNone;      // what the box returned
  bool scripted = false;    // false: no answer was queued, the default was used
  QString details;          // a QMessageBox run through runModal: its detailed text
};

// Ui for tests. Nothing ever blocks or opens a window of its own.
//
// Unscripted defaults (recorded like any other call):
//   messageBox: OK box → mrOk; OKCancel → mrCancel; YesNo → mrNo;
//               YesNoCancel → mrCancel; AbortRetryIgnore → mrAbort;
//               RetryCancel → mrCancel (the choice that changes nothing);
//   openFile/saveFile/chooseFolder → "" (cancelled); chooseColour → none;
//   runModal → the dialog is shown, not driven, hidden again: mrCancel
//              (mrOk for a QMessageBox with only an OK button);
//   shellOpen/startProgram → recorded, nothing started, true.
//
// runModal with a queued driver: the dialog is shown (so its show handlers
// run, offscreen), the driver works its real widgets and returns the
// result (return d.result() to keep what the dialog itself set through
// done/accept/reject); the dialog is then hidden with that result.
// A QMessageBox run through runModal is also recorded in messages.
class ScriptedUi : public Ui {
 public:
  using ModalDriver = std::function<int(QDialog&)>;

  // Queues: each call takes the oldest entry of its kind.
  void queueAnswer(int result);                    // messageBox
  void queueFile(const QString& path);             // openFile, saveFile, chooseFolder
  void queueColour(std::optional<QColor> colour);  // chooseColour
  void queueModal(ModalDriver driver);             // runModal

  int messageBox(const QString& text, const QString& caption, MsgIcon icon,
                 MsgButtons buttons) override;
  QString openFile(const QString& caption, const QString& dir, const QString& filter) override;
  QString saveFile(const QString& caption, const QString& dir, const QString& filter) override;
  QString chooseFolder(const QString& caption, const QString& dir) override;
  std::optional<QColor> chooseColour(const QColor& initial) override;
  bool shellOpen(const QString& pathOrUrl) override;
  bool startProgram(const QString& program, const QStringList& args) override;
  void processMessages() override;
  void setBusy(bool on) override;
  int runModal(QDialog& dlg) override;

  // Default result of an unscripted message box with these buttons.
  static int defaultAnswer(MsgButtons buttons);

  // What happened, in order.
  std::vector<ShownMessage> messages;
  std::vector<QString> fileDialogs;      // caption of each file/folder dialog asked
  std::vector<QString> opened;           // shellOpen arguments
  struct Started { QString program; QStringList args; };
  std::vector<Started> started;          // startProgram calls
  std::vector<QString> modals;           // objectName (else class name) of each modal run
  int unscriptedModals = 0;
  int processMessagesCalls = 0;
  int busyDepth = 0;                      // > 0 while a busy cursor is on

  // Texts of every message shown, for quick assertions.
  QStringList texts() const;
  // True when every queue has been used up.
  bool allUsed() const;

 private:
  QString nextFile();
  std::deque<int> answers_;
  std::deque<QString> files_;
  std::deque<std::optional<QColor>> colours_;
  std::deque<ModalDriver> drivers_;
};

}  // namespace platform
