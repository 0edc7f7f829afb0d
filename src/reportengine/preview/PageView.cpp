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

double PageView::scale() const { return m_zoom * logicalDpiX() / 96.0; }

void PageView::setPage(const PreparedPage* page, double zoom) {
  m_page = page;
  m_zoom = zoom;
  const QSizeF size = page ? page->size * scale() : QSizeF(0, 0);
  setFixedSize(int(size.width()) + 2 * kDesk, int(size.height()) + 2 * kDesk);
  update();
}

QVariantList PageView::probeContent() const {
  QVariantList out;
  if (!m_page) return out;
  for (const PreparedElement& e : m_page->elements) {
    if (e.kind != PreparedElement::Text || e.text.isEmpty()) continue;
    const QRect r = QRectF(e.rect.topLeft() * scale(), e.rect.size() * scale()).toRect().translated(kDesk, kDesk);
    const QPoint g = mapToGlobal(r.topLeft());
    out << QVariantMap{{"name", e.name}, {"text", e.text}, {"page", m_page->number},
                       {"geometry", QVariantList{g.x(), g.y(), r.width(), r.height()}}};
  }
  return out;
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
