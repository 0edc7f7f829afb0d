#pragma once
// Lays a report out one printed page at a time: page header, the headers
// and rows of the data bands as far as the page holds them, page footer.
// Rows are read in place (TDataSet::valueAt), so the caller's cursor never
// moves and a preview can stop after the pages the user looked at.
#include "reportengine/expressions/TextTemplate.h"
#include "reportengine/layout/PreparedPage.h"
#include "reportengine/layout/RunContext.h"
#include <QHash>
#include <memory>

namespace reportengine {

class Band;
class Report;
class ReportItem;
class ReportPage;

class ReportLayout {
 public:
  // Starts the run: opens the bound datasets that are closed, runs the
  // queries' start hooks and opens them.
  explicit ReportLayout(Report& report);
  ~ReportLayout();
  ReportLayout(const ReportLayout&) = delete;
  ReportLayout& operator=(const ReportLayout&) = delete;

  bool atEnd() const { return m_designPage >= int(m_pageCount); }
  // The next printed page (EReportError from an expression or a handler).
  PreparedPage nextPage();

 private:
  struct Placed;
  void startRun();
  ReportPage& designPage() const;
  int rowsOf(const Band& band);
  Band* headerOf(int masterIndex) const;
  // Lays the band out at y; returns its height.
  double layOutBand(Band& band, double y, QVector<PreparedElement>& out);
  void placeItems(Band& band, QVector<Placed>& placed, double& height);
  PreparedElement render(const Placed& p, double x, double y) const;
  QString textOf(const ReportItem& item);
  QImage imageOf(const ReportItem& item);
  bool layOutData(double& y, double bodyTop, double footerTop, QVector<PreparedElement>& out);

  Report& m_report;
  RunContext m_context;
  size_t m_pageCount = 0;
  int m_designPage = 0;
  int m_band = 0;       // band of the design page being printed
  int m_row = 0;        // next row of that band
  QHash<QString, std::shared_ptr<TextTemplate>> m_templates;
  QHash<QByteArray, QImage> m_images;
};

// The pages of one run, laid out as they are asked for and kept.
class PreparedReport {
 public:
  explicit PreparedReport(Report& report);
  ~PreparedReport();
  // Lays out up to page index (0-based); nullptr past the last page.
  const PreparedPage* page(int index);
  // Lays out every page; returns how many there are.
  int layOutAll();
  int pagesReady() const { return int(m_pages.size()); }
  bool complete() const;

 private:
  std::unique_ptr<ReportLayout> m_layout;
  std::vector<PreparedPage> m_pages;
};

}  // namespace reportengine
