/*
 * Keeps a band's objects and their back pointers in step: an object points to the band that owns
 * it from addItem until takeItem.
 */
#include "reportengine/bands/Band.h"

namespace reportengine {

std::unique_ptr<Band> Band::clone() const {
  auto copy = std::make_unique<Band>(m_kind);
  copy->m_name = m_name;
  copy->m_height = m_height;
  copy->m_width = m_width;
  copy->m_stretch = m_stretch;
  copy->m_dataSet = m_dataSet;
  copy->m_rowCount = m_rowCount;
  copy->m_reprint = m_reprint;
  // Going through addItem makes each cloned object point to the copy, not to this band.
  for (const auto& item : m_items) copy->addItem(item->clone());
  return copy;
}

ReportItem* Band::addItem(std::unique_ptr<ReportItem> item) {
  item->m_band = this;
  m_items.push_back(std::move(item));
  return m_items.back().get();
}

std::unique_ptr<ReportItem> Band::takeItem(ReportItem* item) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if (it->get() != item) continue;
    // Ownership moves out before erase, which would otherwise destroy the object.
    std::unique_ptr<ReportItem> taken = std::move(*it);
    m_items.erase(it);
    taken->m_band = nullptr;
    return taken;
  }
  return nullptr;
}

ReportItem* Band::findItem(const QString& name) const {
  for (const auto& item : m_items)
    if (item->name().compare(name, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

}  // namespace reportengine
