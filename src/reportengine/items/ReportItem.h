#pragma once
// What every object placed on a band has: a name unique in its report, a
// position inside the band and a size, in report units.
#include <QRectF>
#include <QString>
#include <memory>

namespace reportengine {

class Band;

enum class ItemKind { Text, Picture };

// How an object grows when its band is laid out: not at all, to fit its own
// content, or to the band's final height (so a row of cells stays even).
enum class StretchMode { None, ActualHeight, MaxHeight };

class ReportItem {
 public:
  virtual ~ReportItem() = default;
  virtual ItemKind kind() const = 0;
  virtual std::unique_ptr<ReportItem> clone() const = 0;

  QString name() const { return m_name; }
  void setName(const QString& n) { m_name = n; }
  double left() const { return m_rect.left(); }
  double top() const { return m_rect.top(); }
  double width() const { return m_rect.width(); }
  double height() const { return m_rect.height(); }
  QRectF rect() const { return m_rect; }
  void setRect(const QRectF& r) { m_rect = r; }
  void setGeometry(double left, double top, double width, double height) {
    m_rect = QRectF(left, top, width, height);
  }

  StretchMode stretch() const { return m_stretch; }
  void setStretch(StretchMode s) { m_stretch = s; }
  // Moves down by the growth of a stretched object above it that it overlaps.
  bool shiftWhenOverlapped() const { return m_shift; }
  void setShiftWhenOverlapped(bool s) { m_shift = s; }

  // Bound to a field of a report dataset (empty: not bound).
  QString dataSetName() const { return m_dataSet; }
  QString dataField() const { return m_dataField; }
  void setBinding(const QString& dataSet, const QString& field) {
    m_dataSet = dataSet;
    m_dataField = field;
  }
  bool isBound() const { return !m_dataSet.isEmpty() && !m_dataField.isEmpty(); }

  Band* band() const { return m_band; }

 protected:
  ReportItem() = default;
  ReportItem(const ReportItem& other) = default;

 private:
  friend class Band;
  QString m_name;
  QRectF m_rect;
  StretchMode m_stretch = StretchMode::None;
  bool m_shift = false;
  QString m_dataSet;
  QString m_dataField;
  Band* m_band = nullptr;
};

}  // namespace reportengine
