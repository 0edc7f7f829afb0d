#include "reportengine/bands/Band.h"

namespace reportengine {

ReportItem* Band::addItem(std::unique_ptr<ReportItem> item) {
  item->m_band = this;
  m_items.push_back(std::move(item));
  return m_items.back().get();
}

std::unique_ptr<ReportItem> Band::takeItem(ReportItem* item) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if (it->get() != item) continue;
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
