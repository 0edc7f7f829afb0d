/*
 * Draws a page's bands one below another and turns mouse actions into selection and geometry
 * changes. Bands and objects are laid out in report units; bandTop and scale convert them to
 * widget pixels for painting and hit testing alike, so both agree. A press on an object selects it
 * and starts a drag, moves change its rectangle, and the release may hand it to another band and
 * then reports the change. The selection is kept as names and looked up in the report when the
 * object is needed.
 */
#include "reportengine/designer/DesignCanvas.h"
#include "reportengine/Report.h"
#include "reportengine/render/TextMeasure.h"
#include <QMouseEvent>
#include <QPainter>

namespace reportengine {

namespace {
constexpr double kTitle = 16;   // height of a band's title strip, report units
constexpr double kGap = 4;      // space between bands
constexpr int kHandle = 7;      // resize handle, pixels
constexpr double kMinSize = 4;  // smallest object, report units

QString kindTitle(BandKind k) {
  switch (k) {
    case BandKind::PageHeader: return QStringLiteral("Encabezado de página");
    case BandKind::Header: return QStringLiteral("Encabezado");
    case BandKind::MasterData: return QStringLiteral("Datos maestros");
    case BandKind::PageFooter: return QStringLiteral("Pie de página");
  }
  return {};
}
}  // namespace

DesignCanvas::DesignCanvas(Report& report, QWidget* parent) : QWidget(parent), m_report(report) {
  setObjectName(QStringLiteral("DesignCanvas"));
  // Delivers moves with no button held, which the cursor change over the resize handle needs.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(160, 160, 160));
  setPalette(p);
}

double DesignCanvas::scale() const { return logicalDpiX() / 96.0; }

void DesignCanvas::setPage(ReportPage* page) {
  m_page = page;
  relayout();
}

// Adds up the same strips as bandTop: bands of 40 and 20 units give 4 + (16 + 40 + 4) + (16 + 20 +
// 4) = 104.
void DesignCanvas::relayout() {
  double height = kGap;
  double width = 200;
  if (m_page) {
    for (const auto& band : m_page->bands()) height += kTitle + band->height() + kGap;
    width = m_page->sizeUnits().width();
  }
  setFixedSize(int(width * scale()) + 2, int(height * scale()) + 2);
  update();
}

double DesignCanvas::leftOffset() const { return m_page ? mmToUnits(m_page->leftMarginMm) : 0; }

// The page must be set. With bands of 40 and 20 units the bodies start at 20 and 80; a band not on
// the page gives the position after the last one.
double DesignCanvas::bandTop(const Band* band) const {
  double y = kGap;
  for (const auto& b : m_page->bands()) {
    y += kTitle;
    if (b.get() == band) return y;
    y += b->height() + kGap;
  }
  return y;
}

QRect DesignCanvas::bandRect(const Band* band) const {
  const double width = band->width() > 0 ? band->width() : m_page->bodyWidthUnits();
  const QRectF r(leftOffset(), bandTop(band), width, band->height());
  return QRectF(r.topLeft() * scale(), r.size() * scale()).toRect();
}

QRect DesignCanvas::itemRect(const ReportItem* item) const {
  const QRectF r = item->rect().translated(leftOffset(), bandTop(item->band()));
  return QRectF(r.topLeft() * scale(), r.size() * scale()).toRect();
}

QRect DesignCanvas::handleRect(const ReportItem* item) const {
  const QRect r = itemRect(item);
  // QRect::right() is the last pixel inside, so the + 1 keeps the handle flush with the corner.
  return QRect(r.right() - kHandle + 1, r.bottom() - kHandle + 1, kHandle, kHandle);
}

ReportItem* DesignCanvas::selectedItem() const {
  return m_selectedItem.isEmpty() ? nullptr : m_report.findItem(m_selectedItem);
}

Band* DesignCanvas::selectedBand() const {
  if (ReportItem* item = selectedItem()) return item->band();
  return m_selectedBand.isEmpty() ? nullptr : m_report.findBand(m_selectedBand);
}

// Null clears the object but keeps the band selected.
void DesignCanvas::select(ReportItem* item) {
  m_selectedItem = item ? item->name() : QString();
  m_selectedBand = item ? item->band()->name() : m_selectedBand;
  update();
  if (selectionChanged) selectionChanged();
}

void DesignCanvas::selectBand(Band* band) {
  m_selectedItem.clear();
  m_selectedBand = band ? band->name() : QString();
  update();
  if (selectionChanged) selectionChanged();
}

Band* DesignCanvas::bandAt(const QPointF& pos) const {
  if (!m_page) return nullptr;
  for (const auto& b : m_page->bands()) {
    const double top = bandTop(b.get());
    // A band answers for its title strip and the gap below it, so neighbouring bands leave no dead
    // zone between them.
    if (pos.y() >= top - kTitle && pos.y() < top + b->height() + kGap) return b.get();
  }
  return nullptr;
}

ReportItem* DesignCanvas::itemAt(const QPoint& pos) const {
  if (!m_page) return nullptr;
  // Within a band, objects are tried from last drawn to first, so the one on top wins; the extra
  // pixel makes thin ones easier to hit.
  for (const auto& b : m_page->bands())
    for (auto it = b->items().rbegin(); it != b->items().rend(); ++it)
      if (itemRect(it->get()).adjusted(-1, -1, 1, 1).contains(pos)) return it->get();
  return nullptr;
}

void DesignCanvas::paintEvent(QPaintEvent*) {
  if (!m_page) return;
  QPainter p(this);
  const double s = scale();
  const QRectF paper(0, 0, m_page->sizeUnits().width() * s, height());
  p.fillRect(paper, Qt::white);
  QFont titleFont = font();
  titleFont.setPixelSize(int(10 * s));
  for (const auto& band : m_page->bands()) {
    const QRect body = bandRect(band.get());
    const QRect title(body.left(), body.top() - int(kTitle * s), body.width(), int(kTitle * s));
    // A band is highlighted only while no object is selected.
    const bool current = band->name() == m_selectedBand && m_selectedItem.isEmpty();
    p.fillRect(title, current ? QColor(120, 160, 220) : QColor(220, 220, 220));
    p.setPen(Qt::black);
    p.setFont(titleFont);
    QString caption = band->name() + QStringLiteral(": ") + kindTitle(band->kind());
    if (!band->dataSetName().isEmpty()) caption += QStringLiteral(" (") + band->dataSetName() + u')';
    p.drawText(title.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
    p.setPen(QPen(QColor(190, 190, 190), 0, Qt::DashLine));
    p.drawRect(body);
    for (const auto& item : band->items()) {
      const QRect r = itemRect(item.get());
      if (item->kind() == ItemKind::Text) {
        const auto& t = static_cast<const TextItem&>(*item);
        if (t.background().isValid()) p.fillRect(r, t.background());
        QFont f = t.font().toFont();
        // Qt multiplies points by the vertical dpi over 72, so dividing by that dpi ties the text
        // to the canvas scale: 12 pt is 16 pixels at scale 1.
        f.setPointSizeF(t.font().sizePt * s * 96.0 / logicalDpiY());
        p.setFont(f);
        p.setPen(t.font().color);
        const QString shown = t.isBound() ? u'[' + t.dataSetName() + QStringLiteral(".\"") + t.dataField() + QStringLiteral("\"]") : t.text();
        p.drawText(QRectF(r).adjusted(kTextPadX * s, kTextPadY * s, -kTextPadX * s, -kTextPadY * s), t.alignmentFlags(), shown);
      } else {
        p.fillRect(r, QColor(235, 235, 200));
        p.setPen(Qt::darkGray);
        p.drawText(r, Qt::AlignCenter, item->isBound() ? item->dataField() : item->name());
      }
      p.setPen(QPen(QColor(150, 150, 150), 0, Qt::DotLine));
      p.drawRect(r);
      if (item->name() == m_selectedItem) {
        p.setPen(QPen(QColor(0, 90, 200), 2));
        p.drawRect(r);
        p.fillRect(handleRect(item.get()), QColor(0, 90, 200));
      }
    }
  }
}

void DesignCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  ReportItem* item = itemAt(pos);
  ReportItem* current = selectedItem();
  // The selected object's handle wins even where another object covers it.
  if (current && handleRect(current).adjusted(-2, -2, 2, 2).contains(pos)) item = current;
  if (!item) {
    selectBand(bandAt(QPointF(pos) / scale()));
    return;
  }
  select(item);
  // The first press on an object can only move it; resizing needs it to be selected already.
  m_drag = item == current && handleRect(item).adjusted(-2, -2, 2, 2).contains(pos) ? Drag::Resize : Drag::Move;
  m_pressPos = pos;
  m_startRect = item->rect();
  m_dragChanged = false;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event) {
  ReportItem* item = selectedItem();
  if (m_drag == Drag::None || !item) {
    const bool onHandle = item && handleRect(item).adjusted(-2, -2, 2, 2).contains(event->position().toPoint());
    setCursor(onHandle ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    return;
  }
  const QPointF delta = QPointF(event->position().toPoint() - m_pressPos) / scale();
  if (delta.isNull()) return;
  // Once per drag and before the first change, so the whole drag is one undo step.
  if (!m_dragChanged && beforeChange) beforeChange();
  m_dragChanged = true;
  // Starts from the pressed rectangle, since delta is the whole distance since the press.
  QRectF r = m_startRect;
  if (m_drag == Drag::Move) r.translate(delta);
  else r.setSize(QSizeF(std::max(kMinSize, r.width() + delta.x()), std::max(kMinSize, r.height() + delta.y())));
  item->setRect(r);
  update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent*) {
  ReportItem* item = selectedItem();
  const bool moved = m_drag == Drag::Move && m_dragChanged;
  m_drag = Drag::None;
  if (!item || !m_dragChanged) return;
  if (moved) dropIntoBand(item);
  relayout();
  if (changed) changed();
}

// An object dragged onto another band becomes that band's, keeping its
// place on the page.
void DesignCanvas::dropIntoBand(ReportItem* item) {
  Band* from = item->band();
  // The object's middle decides its band. With bands of 40 and 20 whose bodies start at 20 and 80,
  // an object 10 high at top 65 in the first has its middle at 90, lands in the second and gets
  // top 20 + 65 - 80 = 5.
  const double pageY = bandTop(from) + item->top() + item->height() / 2;
  Band* to = bandAt(QPointF(0, pageY));
  if (!to || to == from) return;
  QRectF r = item->rect();
  r.moveTop(std::max(0.0, bandTop(from) + r.top() - bandTop(to)));
  // takeItem passes ownership on, so the object itself moves and no copy is made.
  std::unique_ptr<ReportItem> moved = from->takeItem(item);
  moved->setRect(r);
  select(to->addItem(std::move(moved)));
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
  // A double click only selects; the drag begun by the press is dropped.
  m_drag = Drag::None;
}

}  // namespace reportengine
