/*
 * Describes the program's windows and widgets as JSON over a local socket, with one line per
 * request and one per reply. It runs only when an environment variable names the socket. Incoming
 * lines go from serve to answer, which picks the query by its cmd field; the queries read the live
 * widgets and keep no state between requests. A client lists the windows first and then uses an id
 * from that list to ask for one window's widgets. Geometries are in global coordinates, so they
 * can be compared across windows.
 */
#include "host/ScreenProbe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace {

// Limits the cells listed, not the count: a model with 500 rows reports 500 and lists the first
// 40.
constexpr int kRowsShown = 40;

// The id is the widget's address in hexadecimal. It is only compared with the ids of living
// windows and not turned back into a pointer, so an id kept after its window is gone is not
// followed.
QString idOf(const QWidget* w) { return QString::number(quintptr(w), 16); }

QJsonArray rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// A child's own geometry() is relative to its parent, so the origin is mapped to the screen. The
// size leaves out the window frame.
QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QWidget* topLevelById(const QString& id) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (idOf(w) == id) return w;
  return nullptr;
}

// A widget does not count as inside itself. The parent chain crosses window borders, so a dialog
// is inside the window that owns it.
bool isInside(const QWidget* w, const QWidget* ancestor) {
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (p == ancestor) return true;
  return false;
}

// A window is blocked when a visible modal window other than itself (or one
// of its own parents) holds the input: application-modal blocks every other
// window, window-modal blocks its parent chain.
bool isBlocked(const QWidget* w) {
  for (QWidget* m : QApplication::topLevelWidgets()) {
    // The last test keeps a dialog usable when a modal window opened it: with modal A owning modal
    // B, B is not blocked by A, but A is blocked by B.
    if (m == w || !m->isVisible() || m->windowModality() == Qt::NonModal || isInside(w, m)) continue;
    if (m->windowModality() == Qt::ApplicationModal) return true;
    // The parent of a window-modal dialog may be a widget deep in a form, so each ancestor is
    // compared by the window it belongs to.
    for (const QWidget* p = m->parentWidget(); p; p = p->parentWidget())
      if (p->window() == w) return true;
  }
  return false;
}

QJsonObject describeWindow(QWidget* w) {
  // A widget has no window handle until its native window is created; exposed is false until then.
  return {{"id", idOf(w)},
          {"class", w->metaObject()->className()},
          {"name", w->objectName()},
          {"title", w->windowTitle()},
          {"visible", w->isVisible()},
          {"exposed", w->windowHandle() && w->windowHandle()->isExposed()},
          {"enabled", w->isEnabled()},
          {"blocked", isBlocked(w)},
          {"active", w->isActiveWindow()},
          {"modal", w->windowModality() != Qt::NonModal},
          {"geometry", rect(globalRect(w))},
          {"frame", rect(w->frameGeometry())}};
}

// The geometry comes through a function because QMenu and QMenuBar each have their own
// actionGeometry. It returns positions relative to the owner, which are mapped to the screen here.
QJsonArray actionsOf(const QWidget* owner, const QList<QAction*>& actions,
                     const std::function<QRect(QAction*)>& geometry) {
  QJsonArray out;
  for (QAction* a : actions) {
    if (!a->isVisible() || a->isSeparator()) continue;
    const QRect r = geometry(a);
    out.append(QJsonObject{{"text", a->text()},
                           {"enabled", a->isEnabled()},
                           {"checked", a->isChecked()},
                           {"geometry", rect(QRect(owner->mapToGlobal(r.topLeft()), r.size()))}});
  }
  return out;
}

void describeItemView(const QAbstractItemView* v, QJsonObject& o) {
  const QAbstractItemModel* m = v->model();
  if (!m) return;
  o["rows"] = m->rowCount();
  QJsonArray headers;
  for (int c = 0; c < m->columnCount(); ++c) {
    QJsonObject h{{"text", m->headerData(c, Qt::Horizontal).toString()}};
    // Only table views report column positions and widths; other views give just the header texts.
    if (auto* t = qobject_cast<const QTableView*>(v)) {
      const QHeaderView* hv = t->horizontalHeader();
      h["hidden"] = t->isColumnHidden(c);
      h["width"] = t->columnWidth(c);
      h["x"] = hv->mapToGlobal(QPoint(hv->sectionViewportPosition(c), 0)).x();
      h["textWidth"] = hv->fontMetrics().horizontalAdvance(h["text"].toString());
      // Compares the column's right edge with the viewport: a column at 700 with width 150 ends at
      // 850, so in a viewport 800 wide the result is false.
      h["visibleInView"] = hv->sectionViewportPosition(c) + t->columnWidth(c) <= hv->viewport()->width();
    }
    headers.append(h);
  }
  o["headers"] = headers;
  QJsonArray cells, cellRects;
  for (int r = 0; r < qMin(kRowsShown, m->rowCount()); ++r) {
    QJsonArray row, rects;
    for (int c = 0; c < m->columnCount(); ++c) {
      const QModelIndex index = m->index(r, c, v->rootIndex());
      row.append(index.data().toString());
      // visualRect is relative to the viewport, so mapping through the view itself would be off by
      // its frame and headers.
      const QRect vr = v->visualRect(index);
      rects.append(rect(QRect(v->viewport()->mapToGlobal(vr.topLeft()), vr.size())));
    }
    cells.append(row);
    cellRects.append(rects);
  }
  o["cells"] = cells;
  o["cellRects"] = cellRects;
  // How wide the first row's texts are in the view's font: a fixed header
  // row (or the calendar's day names) must fit its cells.
  QJsonArray widths;
  // The row count is part of the loop condition, so an empty model gives an empty list.
  for (int c = 0; m->rowCount() > 0 && c < m->columnCount(); ++c)
    widths.append(v->fontMetrics().horizontalAdvance(m->index(0, c, v->rootIndex()).data().toString()));
  o["firstRowTextWidths"] = widths;
  o["viewport"] = rect(globalRect(v->viewport()));
  if (v->currentIndex().isValid()) o["currentRow"] = v->currentIndex().row();
}

// The text a user reads on the widget, by kind.
void describeContent(QWidget* w, QJsonObject& o) {
  // The tests are separate rather than a chain, so a widget gets the fields of each kind it
  // matches, and fields that do not apply are left out.
  if (!w->toolTip().isEmpty()) o["toolTip"] = w->toolTip();
  if (auto* l = qobject_cast<QLabel*>(w)) o["text"] = l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    o["text"] = b->text();
    // Left out for plain buttons, so a reader does not take them for unchecked ones.
    if (b->isCheckable()) o["checked"] = b->isChecked();
  }
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    o["text"] = e->text();
    o["readOnly"] = e->isReadOnly();
    o["maxLength"] = e->maxLength();
    // The alignment also holds vertical flags, so the right flag is masked out and turned into a
    // JSON boolean.
    o["alignRight"] = bool(e->alignment() & Qt::AlignRight);
    o["selectedText"] = e->selectedText();
  }
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) o["text"] = s->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    o["text"] = c->currentText();
    QJsonArray items;
    for (int i = 0; i < c->count(); ++i) items.append(c->itemText(i));
    o["items"] = items;
  }
  if (auto* g = qobject_cast<QGroupBox*>(w)) o["text"] = g->title();
  if (auto* t = qobject_cast<QTextEdit*>(w)) o["text"] = t->toPlainText();
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) o["text"] = t->toPlainText();
  if (auto* t = qobject_cast<QTabBar*>(w)) {
    QJsonArray tabs;
    for (int i = 0; i < t->count(); ++i)
      tabs.append(QJsonObject{{"text", t->tabText(i)}, {"geometry", rect(QRect(t->mapToGlobal(t->tabRect(i).topLeft()), t->tabRect(i).size()))}});
    o["tabs"] = tabs;
    o["current"] = t->currentIndex();
  }
  if (auto* c = qobject_cast<QCalendarWidget*>(w)) {
    o["month"] = c->monthShown();
    o["year"] = c->yearShown();
    o["selected"] = c->selectedDate().toString(Qt::ISODate);
  }
  // A header is an item view too, but its columns are already described with its table, so it is
  // skipped.
  if (auto* v = qobject_cast<QAbstractItemView*>(w); v && !qobject_cast<QHeaderView*>(w))
    describeItemView(v, o);
  // Widgets that paint their own content (report pages, the report designer)
  // describe it themselves.
  if (const QVariant own = w->property("probeContent"); own.isValid()) o["content"] = QJsonValue::fromVariant(own);
  if (auto* mb = qobject_cast<QMenuBar*>(w))
    o["actions"] = actionsOf(mb, mb->actions(), [mb](QAction* a) { return mb->actionGeometry(a); });
  if (auto* menu = qobject_cast<QMenu*>(w))
    o["actions"] = actionsOf(menu, menu->actions(), [menu](QAction* a) { return menu->actionGeometry(a); });
}

QJsonObject describeWidget(QWidget* w) {
  QJsonObject o{{"id", idOf(w)},
                {"class", w->metaObject()->className()},
                {"name", w->objectName()},
                {"geometry", rect(globalRect(w))},
                {"enabled", w->isEnabled()},
                {"focus", w->hasFocus()}};
  describeContent(w, o);
  return o;
}

// Hidden windows are left out of this list, though tree still finds one by its id.
QJsonObject windows() {
  QJsonArray list;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) list.append(describeWindow(w));
  return {{"windows", list}};
}

QJsonObject tree(const QString& id) {
  QWidget* top = topLevelById(id);
  if (!top) return {{"error", "no such window"}};
  QJsonArray list{describeWidget(top)};
  // findChildren also goes down into dialogs owned by this window. Comparing window() leaves their
  // widgets out; they are read through the dialog's own id.
  for (QWidget* w : top->findChildren<QWidget*>())
    if (w->isVisible() && w->window() == top) list.append(describeWidget(w));
  return {{"window", describeWindow(top)}, {"widgets", list}};
}

// A key is missing when there is no such widget, so an empty object means that nothing has the
// focus and no window is active, modal or a popup.
QJsonObject focus() {
  QJsonObject o;
  if (QWidget* f = QApplication::focusWidget()) {
    o["widget"] = describeWidget(f);
    o["window"] = idOf(f->window());
  }
  if (QWidget* a = QApplication::activeWindow()) o["activeWindow"] = idOf(a);
  if (QWidget* m = QApplication::activeModalWidget()) o["modal"] = idOf(m);
  if (QWidget* p = QApplication::activePopupWidget()) o["popup"] = idOf(p);
  return o;
}

QJsonObject screenshot(const QString& path) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || path.isEmpty()) return {{"error", "no screen"}};
  // Window id 0 grabs the whole screen, not just one window. The format is PNG whatever the file's
  // extension, a relative path starts at this process's working directory, and saved is false when
  // writing fails.
  return {{"saved", screen->grabWindow(0).save(path, "PNG")}};
}

}  // namespace

ScreenProbe* ScreenProbe::startFromEnvironment(QObject* parent) {
  const QString path = qEnvironmentVariable("VELMOR_PROBE");
  if (path.isEmpty()) return nullptr;
  auto* probe = new ScreenProbe(parent);
  // A socket file left behind by a run that crashed would make listen fail, so it is removed
  // first.
  QLocalServer::removeServer(path);
  // A failure here is not fatal: the caller gets null, the same as when the probe is switched off.
  if (!probe->server_->listen(path)) {
    std::fprintf(stderr, "probe: cannot listen on %s\n", qUtf8Printable(path));
    delete probe;
    return nullptr;
  }
  return probe;
}

ScreenProbe::ScreenProbe(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  // Gives access to the socket to the same user only. The option has to be set before listen to
  // take effect.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::readyRead, this, [this, s] { serve(s); });
      // The server owns its sockets and would keep closed ones until its own end; this frees them
      // earlier.
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
}

void ScreenProbe::serve(QLocalSocket* socket) {
  // readyRead follows the arrival of data, not of lines. Half a request stays in the buffer until
  // its line break comes, and several at once are answered in order.
  while (socket->canReadLine()) {
    // A line that is not a JSON object becomes an empty request and gets the unknown command
    // error, so the client still has one reply for each line.
    const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
    // Compact output has no line breaks, and those inside texts are escaped, so the one added here
    // marks the end of the reply.
    socket->write(QJsonDocument(answer(request)).toJson(QJsonDocument::Compact) + '\n');
  }
  // Starts sending at once instead of waiting for the event loop to come round.
  socket->flush();
}

QJsonObject ScreenProbe::answer(const QJsonObject& request) {
  const QString cmd = request.value("cmd").toString();
  if (cmd == "windows") return windows();
  if (cmd == "tree") return tree(request.value("window").toString());
  if (cmd == "focus") return focus();
  if (cmd == "screenshot") return screenshot(request.value("path").toString());
  return {{"error", "unknown command"}};
}
