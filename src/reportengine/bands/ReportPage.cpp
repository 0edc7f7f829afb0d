/*
 * Holds the ordered bands of a design page and turns its paper and margins from millimetres into
 * report units. Bands enter through insertBand, which points them at this page, and leave through
 * takeBand, which clears that pointer and hands over ownership.
 */
#include "reportengine/bands/ReportPage.h"

namespace reportengine {

std::unique_ptr<ReportPage> ReportPage::clone() const {
  auto copy = std::make_unique<ReportPage>();
  copy->m_name = m_name;
  copy->m_paper = m_paper;
  copy->m_orientation = m_orientation;
  copy->leftMarginMm = leftMarginMm;
  copy->topMarginMm = topMarginMm;
  copy->rightMarginMm = rightMarginMm;
  copy->bottomMarginMm = bottomMarginMm;
  for (const auto& band : m_bands) copy->addBand(band->clone());
  return copy;
}

// The paper is stored in portrait, so landscape reads the other side: A4 is then 297 mm wide.
double ReportPage::paperWidthMm() const {
  return m_orientation == Orientation::Portrait ? m_paper.widthMm : m_paper.heightMm;
}

double ReportPage::paperHeightMm() const {
  return m_orientation == Orientation::Portrait ? m_paper.heightMm : m_paper.widthMm;
}

QSizeF ReportPage::sizeUnits() const {
  return QSizeF(mmToUnits(paperWidthMm()), mmToUnits(paperHeightMm()));
}

// A4 in portrait with 10 mm margins gives 190 mm, about 718.1 units.
double ReportPage::bodyWidthUnits() const {
  return mmToUnits(paperWidthMm() - leftMarginMm - rightMarginMm);
}

Band* ReportPage::addBand(std::unique_ptr<Band> band) {
  return insertBand(int(m_bands.size()), std::move(band));
}

Band* ReportPage::addBand(BandKind kind, const QString& name, double height) {
  auto band = std::make_unique<Band>(kind);
  band->setName(name);
  band->setHeight(height);
  return addBand(std::move(band));
}

Band* ReportPage::insertBand(int index, std::unique_ptr<Band> band) {
  band->m_page = this;
  // An index below 0 inserts first and one past the end appends, so begin() + index stays valid.
  index = std::clamp(index, 0, int(m_bands.size()));
  return m_bands.insert(m_bands.begin() + index, std::move(band))->get();
}

std::unique_ptr<Band> ReportPage::takeBand(Band* band) {
  const int i = indexOf(band);
  // A band of another page gives null and changes nothing.
  if (i < 0) return nullptr;
  std::unique_ptr<Band> taken = std::move(m_bands[i]);
  m_bands.erase(m_bands.begin() + i);
  taken->m_page = nullptr;
  return taken;
}

int ReportPage::indexOf(const Band* band) const {
  for (size_t i = 0; i < m_bands.size(); ++i)
    if (m_bands[i].get() == band) return int(i);
  return -1;
}

Band* ReportPage::findBand(const QString& name) const {
  for (const auto& band : m_bands)
    if (band->name().compare(name, Qt::CaseInsensitive) == 0) return band.get();
  return nullptr;
}

}  // namespace reportengine
