/*
 * Keeps the module's form in a layout without margins, so it fills the frame, and passes each new
 * size to the handler, height before width. A separate timer-driven object dismisses modal windows
 * when nobody is there to answer them.
 */
#include "host/HostFrame.h"

#include <QApplication>
#include <QMessageBox>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

HostFrame::HostFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrmHost"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void HostFrame::embed(QWidget* form) {
  form->setParent(this, Qt::Widget);
  layout()->addWidget(form);
  form->show();
}

void HostFrame::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (onResize_) onResize_(e->size().height(), e->size().width());
}

ModalCloser::ModalCloser(QObject* parent) : QObject(parent) {
  // A modal window runs its own event loop, which still delivers timer events, so check fires
  // while the code that opened the window is waiting.
  auto* t = new QTimer(this);
  t->setInterval(100);
  connect(t, &QTimer::timeout, this, &ModalCloser::check);
  t->start();
}

void ModalCloser::check() {
  QWidget* w = QApplication::activeModalWidget();
  if (!w) return;
  if (auto* box = qobject_cast<QMessageBox*>(w)) {
    std::fprintf(stderr, "Mensaje [%s]: %s\n", qUtf8Printable(box->windowTitle()), qUtf8Printable(box->text()));
    std::fflush(stderr);
  } else {
    std::fprintf(stderr, "Ventana cerrada: %s\n", qUtf8Printable(w->windowTitle()));
  }
  // One window is handled per tick; when dialogs are nested, the outer one goes in a later tick.
  if (auto* d = qobject_cast<QDialog*>(w))
    d->reject();
  else
    w->close();
}
