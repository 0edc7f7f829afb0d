/*
 * Shows one laid-out page on a grey desk: setPage keeps the page pointer and zoom and sizes the
 * widget, and paintEvent draws shadow, paper and contents from them. The page is not copied, so it
 * must stay alive while shown.
 */
#include "reportengine/preview/PageView.h"
#include "reportengine/layout/PreparedPage.h"
#include "reportengine/render/PagePainter.h"
#include <QPainter>

namespace reportengine {

namespace {
constexpr int kDesk = 12;  // grey border around the page
}

PageView::PageView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PageView"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(128, 128, 128));
  setPalette(p);
}

// At 96 dpi and zoom 1.5 a report unit takes 1.5 pixels, at 144 dpi 2.25.
double PageView::scale() const { return m_zoom * logicalDpiX() / 96.0; }

void PageView::setPage(const PreparedPage* page, double zoom) {
  m_page = page;
  m_zoom = zoom;
  // Without a page only the two desk borders remain, 24 by 24 pixels.
  const QSizeF size = page ? page->size * scale() : QSizeF(0, 0);
  setFixedSize(int(size.width()) + 2 * kDesk, int(size.height()) + 2 * kDesk);
  update();
}

void PageView::paintEvent(QPaintEvent*) {
  if (!m_page) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRectF paper(kDesk, kDesk, m_page->size.width() * scale(), m_page->size.height() * scale());
  painter.fillRect(paper.translated(3, 3), QColor(60, 60, 60));
  painter.fillRect(paper, Qt::white);
  painter.translate(kDesk, kDesk);
  paintPage(painter, *m_page, scale());
}

}  // namespace reportengine
