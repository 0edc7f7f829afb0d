/*
 * Sends message boxes, choosers, modal dialogs, program starts and the busy cursor through one
 * replaceable object, looked up by ui() at each call. With nothing installed, the calls reach a
 * shared QtUi that opens real windows; setUi or a UiScope puts another Ui in its place. ScriptedUi
 * takes its answers from one queue per kind of request and falls back to a fixed default when that
 * queue is empty. Answers therefore have to be queued before the code that asks for them runs, and
 * in the order it will ask.
 */
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace platform {

namespace {
// Borrowed, not deleted here, so an installed object must stay alive until it is replaced. Null
// stands for the default QtUi.
Ui* gCurrent = nullptr;

// Built on first use rather than at program start, so the order in which static objects are
// initialised does not matter.
QtUi& defaultUi() {
  static QtUi instance;
  return instance;
}
}  // namespace

Ui& ui() { return gCurrent ? *gCurrent : defaultUi(); }
void setUi(Ui* u) { gCurrent = u; }

// Saves the raw pointer, null included, so the outermost scope leads back to the default. Nested
// scopes must end in reverse order: B opened inside A puts A back when it ends.
UiScope::UiScope(Ui& u) : previous_(gCurrent) { gCurrent = &u; }
UiScope::~UiScope() { gCurrent = previous_; }

// Goes through the virtual messageBox, so under ScriptedUi this message is recorded too and uses
// up a queued answer.
void Ui::showMessage(const QString& text) {
  messageBox(text, QCoreApplication::applicationName(), MsgIcon::None, MsgButtons::OK);
}

// ---- QtUi ------------------------------------------------------------------

void fitTitle(QMessageBox& box, const QString& caption) {
  // The box sizes itself to its text; the window manager then cuts a longer
  // title. A row as wide as the title (in a bold title font, with room for
  // the title bar's buttons) keeps it whole.
  QFont bold = box.font();
  bold.setBold(true);
  // A caption 300 pixels wide asks for a row of 420.
  const int width = QFontMetrics(bold).horizontalAdvance(caption) + 120;
  // The spacer spans all columns of a new last row and has no height, so it affects the width
  // alone. The layout takes ownership of it. Without a grid layout the box keeps its own width.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

QString shownText(const QString& text) {
  QString out = text;
  // Pairs go first: replacing single "\r" first would turn "a\r\nb" into "a\n\nb", with a blank
  // line in between.
  out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  out.replace(u'\r', u'\n');
  return out;
}

int QtUi::messageBox(const QString& text, const QString& caption, MsgIcon icon,
                     MsgButtons buttons) {
  // Over the modal window that holds the input, also while the focus is
  // between windows (one question right after another).
  QWidget* parent = QApplication::activeModalWidget();
  QMessageBox box(parent ? parent : QApplication::activeWindow());
  box.setText(shownText(text));
  box.setWindowTitle(caption);
  switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  QMessageBox::StandardButtons set;
  switch (buttons) {
    case MsgButtons::OK: set = QMessageBox::Ok; break;
    case MsgButtons::OKCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MsgButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::YesNoCancel:
      set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case MsgButtons::AbortRetryIgnore:
      set = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
      break;
    case MsgButtons::RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; break;
  }
  box.setStandardButtons(set);
  fitTitle(box, caption);
  // exec runs its own event loop, so other handlers of the program can run before this returns.
  switch (box.exec()) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Abort: return mrAbort;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Ignore: return mrIgnore;
    case QMessageBox::Cancel: return mrCancel;
    // A result that matches no listed button counts as cancelled, except in a plain OK box, which
    // has no choice to cancel.
    default: return buttons == MsgButtons::OK ? mrOk : mrCancel;
  }
}

QString QtUi::openFile(const QString& caption, const QString& dir, const QString& filter) {
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, filter);
}

QString QtUi::saveFile(const QString& caption, const QString& dir, const QString& filter) {
  return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, dir, filter);
}

QString QtUi::chooseFolder(const QString& caption, const QString& dir) {
  return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, dir);
}

std::optional<QColor> QtUi::chooseColour(const QColor& initial) {
  QColor c = QColorDialog::getColor(initial, QApplication::activeWindow());
  // The colour dialog reports a cancel as an invalid colour.
  if (!c.isValid()) return std::nullopt;
  return c;
}

bool QtUi::shellOpen(const QString& pathOrUrl) {
  QUrl url = QUrl::fromUserInput(pathOrUrl, QString(), QUrl::AssumeLocalFile);
  // An existing file takes precedence over reading the text as a URL. The path is made absolute
  // because a file URL cannot depend on the current folder.
  if (QFileInfo::exists(pathOrUrl)) url = QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
  return QDesktopServices::openUrl(url);
}

bool QtUi::startProgram(const QString& program, const QStringList& args) {
  // The arguments stay a list, so one that contains blanks is not split. The started program keeps
  // running after this process ends.
  return QProcess::startDetached(program, args);
}

// AllEvents includes user input, so a click can start another handler, even the caller's own,
// before this returns.
void QtUi::processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Qt keeps override cursors on a stack: two calls with true need two with false before the normal
// cursor is back. An extra false does nothing.
void QtUi::setBusy(bool on) {
  if (on)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else if (QGuiApplication::overrideCursor())
    QGuiApplication::restoreOverrideCursor();
}

int QtUi::runModal(QDialog& dlg) { return dlg.exec(); }

// ---- ScriptedUi ------------------------------------------------------------

void ScriptedUi::queueAnswer(int result) { answers_.push_back(result); }
void ScriptedUi::queueFile(const QString& path) { files_.push_back(path); }
// A queued nullopt scripts a cancelled chooser and, unlike an empty queue, counts as an entry that
// allUsed expects to be taken.
void ScriptedUi::queueColour(std::optional<QColor> colour) { colours_.push_back(colour); }
void ScriptedUi::queueModal(ModalDriver driver) { drivers_.push_back(std::move(driver)); }

int ScriptedUi::defaultAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OK: return mrOk;
    case MsgButtons::OKCancel: return mrCancel;
    case MsgButtons::YesNo: return mrNo;
    case MsgButtons::YesNoCancel: return mrCancel;
    case MsgButtons::AbortRetryIgnore: return mrAbort;
    case MsgButtons::RetryCancel: return mrCancel;
  }
  // Reached only by a value outside the enum.
  return mrCancel;
}

int ScriptedUi::messageBox(const QString& text, const QString& caption, MsgIcon icon,
                           MsgButtons buttons) {
  // The text is kept as passed, without the line-break change of shownText, so a test compares it
  // with the caller's own "\r". The result and the scripted flag are filled in below.
  ShownMessage m{text, caption, icon, buttons, mrNone, false};
  if (!answers_.empty()) {
    // The queued number is not checked against the buttons: mrYes queued for an OK box comes back
    // as mrYes.
    m.result = answers_.front();
    answers_.pop_front();
    m.scripted = true;
  } else {
    m.result = defaultAnswer(buttons);
  }
  messages.push_back(m);
  return m.result;
}

// One queue serves openFile, saveFile and chooseFolder, so paths must be queued in the order of
// the dialogs, whatever their kind. An empty path scripts a cancel.
QString ScriptedUi::nextFile() {
  if (files_.empty()) return QString();
  QString f = files_.front();
  files_.pop_front();
  return f;
}

QString ScriptedUi::openFile(const QString& caption, const QString&, const QString&) {
  fileDialogs.push_back(caption);
  return nextFile();
}

QString ScriptedUi::saveFile(const QString& caption, const QString&, const QString&) {
  fileDialogs.push_back(caption);
  return nextFile();
}

QString ScriptedUi::chooseFolder(const QString& caption, const QString&) {
  fileDialogs.push_back(caption);
  return nextFile();
}

std::optional<QColor> ScriptedUi::chooseColour(const QColor&) {
  if (colours_.empty()) return std::nullopt;
  auto c = colours_.front();
  colours_.pop_front();
  return c;
}

bool ScriptedUi::shellOpen(const QString& pathOrUrl) {
  opened.push_back(pathOrUrl);
  return true;
}

bool ScriptedUi::startProgram(const QString& program, const QStringList& args) {
  started.push_back({program, args});
  return true;
}

void ScriptedUi::processMessages() {
  ++processMessagesCalls;
  // Events really run here, so queued signals and timers of the forms under test make progress.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Stops at zero, so a surplus off cannot cancel out a later on.
void ScriptedUi::setBusy(bool on) {
  if (on)
    ++busyDepth;
  else if (busyDepth > 0)
    --busyDepth;
}

int ScriptedUi::runModal(QDialog& dlg) {
  modals.push_back(dlg.objectName().isEmpty() ? QString::fromLatin1(dlg.metaObject()->className())
                                              : dlg.objectName());
  ModalDriver driver;
  // The driver leaves the queue before the dialog is shown, so a modal window opened from within
  // this one takes the next entry.
  if (!drivers_.empty()) {
    driver = std::move(drivers_.front());
    drivers_.pop_front();
  }
  // Clears what an earlier run left, so a driver that returns dlg.result() does not pick up an old
  // value.
  dlg.setResult(mrNone);
  dlg.show();
  // Lets the events posted by show run before the driver touches the widgets.
  QCoreApplication::processEvents();
  auto* box = qobject_cast<QMessageBox*>(&dlg);
  // True only when OK is the sole standard button; OK with Cancel does not count.
  const bool okOnly = box && box->standardButtons() == QMessageBox::Ok;
  int result = okOnly ? mrOk : mrCancel;
  // An empty function in the queue is used up but handled as unscripted. Otherwise the driver's
  // return value decides, even when the dialog has already closed itself with another result.
  if (driver) {
    result = driver(dlg);
  } else {
    ++unscriptedModals;
  }
  // Set before hide, so handlers that run while hiding see the final result, and again after it,
  // so nothing they do replaces it.
  dlg.setResult(result);
  dlg.hide();
  dlg.setResult(result);
  if (box) {
    ShownMessage m;
    m.text = box->text();
    m.caption = box->windowTitle();
    switch (box->icon()) {
      case QMessageBox::Information: m.icon = MsgIcon::Information; break;
      case QMessageBox::Warning: m.icon = MsgIcon::Warning; break;
      case QMessageBox::Critical: m.icon = MsgIcon::Error; break;
      case QMessageBox::Question: m.icon = MsgIcon::Question; break;
      default: m.icon = MsgIcon::None; break;
    }
    // Tells only whether OK was the sole button; a Yes/No box is noted as OKCancel too.
    m.buttons = okOnly ? MsgButtons::OK : MsgButtons::OKCancel;
    m.result = result;
    m.scripted = bool(driver);
    m.details = box->detailedText();
    // Added once the driver has finished, so messages raised while the box was open come before it
    // in the list.
    messages.push_back(m);
  }
  return result;
}

QStringList ScriptedUi::texts() const {
  QStringList out;
  for (const auto& m : messages) out << m.text;
  return out;
}

// Entries left over mean that an expected question was not asked.
bool ScriptedUi::allUsed() const {
  return answers_.empty() && files_.empty() && colours_.empty() && drivers_.empty();
}

}  // namespace platform
