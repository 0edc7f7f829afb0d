/*
 * Runs the preview dialog around one current page index and one zoom. Toolbar clicks and keys end
 * in goToPage, which asks the prepared run for a page, hands it to the view and refreshes label
 * and buttons. Export and print act on the whole report and then refresh the same state. Errors
 * from page layout, export and printing are caught here and shown as a message, so the window
 * stays open.
 */
#include "reportengine/preview/PreviewWindow.h"
#include "platform/ui/Ui.h"
#include "reportengine/Report.h"
#include "reportengine/layout/ReportLayout.h"
#include "reportengine/preview/PageView.h"
#include "reportengine/preview/ToolbarButton.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace reportengine {

namespace {
// Percentages; the zoom box stores each as a factor, so 75 becomes 0.75.
const QList<int> kZooms = {50, 75, 100, 150, 200};

// A template's list of preview buttons names what to show; empty shows all.
bool wanted(const Report& r, const QStringList& names) {
  const QStringList& buttons = r.options().previewButtons;
  if (buttons.isEmpty()) return true;
  // One match is enough, so a button can answer to several names: "export", "exportQuick" or
  // "save" each bring up the PDF button.
  for (const QString& n : names)
    if (buttons.contains(n, Qt::CaseInsensitive)) return true;
  return false;
}
}  // namespace

// The order matters: setZoom needs the zoom box made by buildToolbar and the view, and goToPage
// needs the label and buttons it updates. Until goToPage(0) succeeds the view has no page and
// paints nothing but its background.
PreviewWindow::PreviewWindow(Report& report, QWidget* parent)
    : QDialog(parent), m_report(report), m_zoom(report.options().previewZoom) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setWindowTitle(QStringLiteral("Vista previa"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  buildToolbar(bar);
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("PreviewScroll"));
  m_scroll->setAlignment(Qt::AlignHCenter);
  m_scroll->setBackgroundRole(QPalette::Dark);
  m_view = new PageView;
  // The scroll area takes ownership of the view, which was created without a parent.
  m_scroll->setWidget(m_view);
  layout->addWidget(m_scroll, 1);
  resize(900, 700);
  setZoom(m_zoom);
  goToPage(0);
}

PreviewWindow::~PreviewWindow() = default;

QToolButton* PreviewWindow::addButton(QHBoxLayout* bar, const QString& name, const QString& text,
                                      const QString& tip) {
  return AddToolbarButton(this, bar, name, text, tip);
}

void PreviewWindow::buildToolbar(QHBoxLayout* bar) {
  if (wanted(m_report, {"print"})) {
    auto* print = addButton(bar, "BtnPrint", QStringLiteral("Imprimir"), QStringLiteral("Imprimir el reporte"));
    connect(print, &QToolButton::clicked, this, &PreviewWindow::print);
  }
  if (wanted(m_report, {"export", "exportQuick", "save"})) {
    auto* pdf = addButton(bar, "BtnExportPdf", QStringLiteral("Exportar a PDF"), QStringLiteral("Exportar el reporte a un archivo PDF"));
    connect(pdf, &QToolButton::clicked, this, &PreviewWindow::exportPdf);
  }
  // The four navigation buttons are created even when they are to stay hidden, because updateState
  // uses them unconditionally. The zoom box is treated the same way for setZoom.
  const bool navigator = wanted(m_report, {"navigator"});
  m_first = addButton(bar, "BtnFirst", QStringLiteral("|<"), QStringLiteral("Primera página"));
  m_prior = addButton(bar, "BtnPrior", QStringLiteral("<"), QStringLiteral("Página anterior"));
  m_next = addButton(bar, "BtnNext", QStringLiteral(">"), QStringLiteral("Página siguiente"));
  m_last = addButton(bar, "BtnLast", QStringLiteral(">|"), QStringLiteral("Última página"));
  for (QToolButton* b : {m_first, m_prior, m_next, m_last}) b->setVisible(navigator);
  connect(m_first, &QToolButton::clicked, this, &PreviewWindow::firstPage);
  connect(m_prior, &QToolButton::clicked, this, &PreviewWindow::priorPage);
  connect(m_next, &QToolButton::clicked, this, &PreviewWindow::nextPage);
  connect(m_last, &QToolButton::clicked, this, &PreviewWindow::lastPage);
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("LblPage"));
  bar->addWidget(m_label);
  m_zoomBox = new QComboBox(this);
  m_zoomBox->setObjectName(QStringLiteral("CmbZoom"));
  // Without focus the box cannot take Page Up, Page Down, Home and End away from the window.
  m_zoomBox->setFocusPolicy(Qt::NoFocus);
  for (int z : kZooms) m_zoomBox->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
  m_zoomBox->setVisible(wanted(m_report, {"zoom"}));
  connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
  bar->addWidget(m_zoomBox);
  bar->addStretch(1);
  auto* close = addButton(bar, "BtnClose", QStringLiteral("Cerrar"), QStringLiteral("Cerrar la vista previa"));
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
}

// m_page changes only once the page has been obtained, so after an exception or a missing page the
// window still shows, and counts from, the earlier one. Index -1, as priorPage passes on the first
// page, is refused at once.
bool PreviewWindow::goToPage(int index) {
  PreparedReport* run = m_report.prepared();
  if (!run || index < 0) return false;
  const PreparedPage* page = nullptr;
  try {
    page = run->page(index);
  } catch (const std::exception& e) {
    showError(e);
    return false;
  }
  if (!page) {
    // The failed request may have changed what the run knows about its length, so label and
    // buttons are read again.
    updateState();
    return false;
  }
  m_page = index;
  m_view->setPage(page, m_zoom);
  updateState();
  return true;
}

void PreviewWindow::lastPage() {
  PreparedReport* run = m_report.prepared();
  if (!run) return;
  try {
    // The busy object is destroyed before the catch block runs, so the message box opens after it
    // is gone.
    platform::BusyCursor busy;
    goToPage(run->layOutAll() - 1);
  } catch (const std::exception& e) {
    showError(e);
  }
}

void PreviewWindow::setZoom(double zoom) {
  m_zoom = zoom;
  int i = m_zoomBox->findData(zoom);
  // A zoom outside the list gets its own entry: 1.25 is added as "125 %" and stays available.
  // setCurrentIndex does not emit activated, so this does not call setZoom again.
  if (i < 0) {
    m_zoomBox->addItem(QStringLiteral("%1 %").arg(qRound(zoom * 100)), zoom);
    i = m_zoomBox->count() - 1;
  }
  m_zoomBox->setCurrentIndex(i);
  m_view->setPage(m_view->page(), m_zoom);
}

void PreviewWindow::exportPdf() {
  const QString file = platform::ui().saveFile(QStringLiteral("Exportar a PDF"), QStringLiteral("reporte.pdf"),
                                               QStringLiteral("Documentos PDF (*.pdf)"));
  // An empty name ends the export before anything is written.
  if (file.isEmpty()) return;
  try {
    platform::BusyCursor busy;
    m_report.exportToPdf(file);
  } catch (const std::exception& e) {
    showError(e);
  }
  // Reached after a failure too, so the label follows whatever state the run was left in.
  updateState();
}

void PreviewWindow::print() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  if (platform::ui().runModal(dialog) != QDialog::Accepted) return;
  try {
    platform::BusyCursor busy;
    m_report.print(printer);
  } catch (const std::exception& e) {
    showError(e);
  }
  updateState();
}

QString PreviewWindow::pageLabel() const { return m_label->text(); }

void PreviewWindow::updateState() {
  PreparedReport* run = m_report.prepared();
  const bool complete = run && run->complete();
  const int ready = run ? run->pagesReady() : 0;
  // The total is shown only once the run is complete; before that pagesReady is just the count so
  // far. With index 1 the text is "Página 2", later "Página 2 de 9".
  m_label->setText(complete ? QStringLiteral("Página %1 de %2").arg(m_page + 1).arg(ready)
                            : QStringLiteral("Página %1").arg(m_page + 1));
  m_first->setEnabled(m_page > 0);
  m_prior->setEnabled(m_page > 0);
  // While the run is incomplete a further page may exist, so the buttons stay enabled. Once
  // complete with 9 pages, index 7 gives 8 < 9 and index 8 gives 9 < 9, which disables both.
  const bool more = !complete || m_page + 1 < ready;
  m_next->setEnabled(more);
  m_last->setEnabled(more);
}

void PreviewWindow::showError(const std::exception& e) {
  platform::ui().messageBox(errorText(e), windowTitle(), platform::MsgIcon::Error, platform::MsgButtons::OK);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: priorPage(); return;
    case Qt::Key_Home: firstPage(); return;
    case Qt::Key_End: lastPage(); return;
    // Other keys keep the dialog's own behaviour, such as Escape closing it.
    default: QDialog::keyPressEvent(event);
  }
}

}  // namespace reportengine
