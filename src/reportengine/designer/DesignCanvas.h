#pragma once
// The designer's drawing of one design page: its bands stacked with a title
// strip each, their objects; a click selects an object or a band, a drag
// moves the object (into another band too), the corner handle resizes it.
#include <QWidget>
#include <functional>

namespace reportengine {

class Band;
class Report;
class ReportItem;
class ReportPage;

class DesignCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit DesignCanvas(Report& report, QWidget* parent = nullptr);

  void setPage(ReportPage* page);
  ReportPage* page() const { return m_page; }
  // Selection by name, so it survives an undo that rebuilds the objects.
  ReportItem* selectedItem() const;
  Band* selectedBand() const;
  void select(ReportItem* item);
  void selectBand(Band* band);

  // Where an object or a band's body lies on the widget (for tests and the
  // end-to-end suite, which click there).
  QRect itemRect(const ReportItem* item) const;
  QRect bandRect(const Band* band) const;
  // Screen pixels per report unit.
  double scale() const;
  // Rebuilds the size after bands or objects changed.
  void relayout();

  // Before a drag changes the report, and after the selection changed.
  std::function<void()> beforeChange;
  std::function<void()> changed;
  std::function<void()> selectionChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  enum class Drag { None, Move, Resize };
  // Top of the band's body in report units from the canvas top.
  double bandTop(const Band* band) const;
  double leftOffset() const;
  Band* bandAt(const QPointF& unitsPos) const;
  ReportItem* itemAt(const QPoint& pos) const;
  QRect handleRect(const ReportItem* item) const;
  void dropIntoBand(ReportItem* item);

  Report& m_report;
  ReportPage* m_page = nullptr;
  QString m_selectedItem;
  QString m_selectedBand;
  Drag m_drag = Drag::None;
  QPoint m_pressPos;
  QRectF m_startRect;
  bool m_dragChanged = false;
};

}  // namespace reportengine
