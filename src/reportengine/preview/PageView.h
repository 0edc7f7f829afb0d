#pragma once
// The widget that shows one laid-out page on a grey desk, at a zoom.
#include <QWidget>

namespace reportengine {

struct PreparedPage;

class PageView : public QWidget {
  Q_OBJECT
 public:
  explicit PageView(QWidget* parent = nullptr);
  void setPage(const PreparedPage* page, double zoom);
  const PreparedPage* page() const { return m_page; }
  // Screen pixels per report unit at the current zoom.
  double scale() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PreparedPage* m_page = nullptr;
  double m_zoom = 1.0;
};

}  // namespace reportengine
