#pragma once
// One design page of a report: paper, orientation, margins and its bands.
// Laying it out gives as many printed pages as its data needs.
#include "reportengine/Units.h"
#include "reportengine/bands/Band.h"
#include <QSizeF>
#include <algorithm>

namespace reportengine {

class ReportPage {
 public:
  ReportPage() = default;
  ReportPage(const ReportPage&) = delete;
  ReportPage& operator=(const ReportPage&) = delete;
  std::unique_ptr<ReportPage> clone() const;

  QString name() const { return m_name; }
  void setName(const QString& n) { m_name = n; }
  PaperSize paper() const { return m_paper; }
  void setPaper(const PaperSize& p) { m_paper = p; }
  Orientation orientation() const { return m_orientation; }
  void setOrientation(Orientation o) { m_orientation = o; }
  // Paper as printed (width and height swapped in landscape), in mm.
  double paperWidthMm() const;
  double paperHeightMm() const;
  double leftMarginMm = 10, topMarginMm = 10, rightMarginMm = 10, bottomMarginMm = 10;
  void setMargins(double mm) { leftMarginMm = topMarginMm = rightMarginMm = bottomMarginMm = mm; }
  // Page size in report units, and the width between the margins.
  QSizeF sizeUnits() const;
  double bodyWidthUnits() const;

  const std::vector<std::unique_ptr<Band>>& bands() const { return m_bands; }
  Band* addBand(std::unique_ptr<Band> band);
  Band* addBand(BandKind kind, const QString& name, double height);
  // Inserts at index (bands keep their order: a header precedes its data band).
  Band* insertBand(int index, std::unique_ptr<Band> band);
  std::unique_ptr<Band> takeBand(Band* band);
  int indexOf(const Band* band) const;
  Band* findBand(const QString& name) const;

 private:
  QString m_name;
  PaperSize m_paper;
  Orientation m_orientation = Orientation::Portrait;
  std::vector<std::unique_ptr<Band>> m_bands;
};

}  // namespace reportengine
