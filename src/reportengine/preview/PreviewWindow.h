#pragma once
// The preview window of a prepared report: one page at a time at a chosen
// zoom, navigation that lays pages out only as they are reached, and export
// of the whole report to PDF. Callers adjust it through Report::onPreview.
#include <QDialog>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

namespace reportengine {

class PageView;
class Report;

class PreviewWindow : public QDialog {
  Q_OBJECT
 public:
  explicit PreviewWindow(Report& report, QWidget* parent = nullptr);
  ~PreviewWindow() override;

  Report& report() const { return m_report; }
  // 0-based page shown.
  int currentPage() const { return m_page; }
  // Shows page index (laying it out); false when there is no such page.
  bool goToPage(int index);
  void firstPage() { goToPage(0); }
  void priorPage() { goToPage(m_page - 1); }
  void nextPage() { goToPage(m_page + 1); }
  void lastPage();
  // Screen zoom (1.0 = paper size).
  double zoom() const { return m_zoom; }
  void setZoom(double zoom);
  // Asks for a file name through the Ui and writes the PDF there.
  void exportPdf();
  // The printer dialog (through the Ui), then every page to the printer.
  void print();
  // Texts of the status label ("Página 2 de 9").
  QString pageLabel() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildToolbar(QHBoxLayout* bar);
  QToolButton* addButton(QHBoxLayout* bar, const QString& name, const QString& text, const QString& tip);
  void updateState();
  void showError(const std::exception& e);

  Report& m_report;
  PageView* m_view = nullptr;
  QScrollArea* m_scroll = nullptr;
  QLabel* m_label = nullptr;
  QComboBox* m_zoomBox = nullptr;
  QToolButton* m_first = nullptr;
  QToolButton* m_prior = nullptr;
  QToolButton* m_next = nullptr;
  QToolButton* m_last = nullptr;
  int m_page = 0;
  double m_zoom = 1.0;
};

}  // namespace reportengine
