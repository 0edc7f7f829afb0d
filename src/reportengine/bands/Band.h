#pragma once
// A horizontal strip of a page that the layout prints as a whole: the page
// header and footer of every page, the header of a data band (once, or on
// every page), and the master data band printed once per dataset row.
#include "reportengine/items/ReportItem.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace reportengine {

class ReportPage;

enum class BandKind { PageHeader, Header, MasterData, PageFooter };

class Band {
 public:
  explicit Band(BandKind kind) : m_kind(kind) {}
  Band(const Band&) = delete;
  Band& operator=(const Band&) = delete;
  // A copy with copies of the objects (no page, no handler).
  std::unique_ptr<Band> clone() const;

  BandKind kind() const { return m_kind; }
  QString name() const { return m_name; }
  void setName(const QString& n) { m_name = n; }
  double height() const { return m_height; }
  void setHeight(double h) { m_height = h; }
  // Left of the band on the page body is 0; width is what the page body
  // offers unless set.
  double width() const { return m_width; }
  void setWidth(double w) { m_width = w; }
  // The band grows to its tallest object.
  bool stretch() const { return m_stretch; }
  void setStretch(bool s) { m_stretch = s; }

  // Master data: the dataset printed row by row; without one, rowCount
  // copies are printed.
  QString dataSetName() const { return m_dataSet; }
  void setDataSetName(const QString& n) { m_dataSet = n; }
  int rowCount() const { return m_rowCount; }
  void setRowCount(int n) { m_rowCount = n; }
  // Header: printed again at the top of every page its data band reaches.
  bool reprintOnNewPage() const { return m_reprint; }
  void setReprintOnNewPage(bool r) { m_reprint = r; }

  // ---- objects, in drawing order
  const std::vector<std::unique_ptr<ReportItem>>& items() const { return m_items; }
  ReportItem* addItem(std::unique_ptr<ReportItem> item);
  template <class T>
  T* add(const QString& name, double left, double top, double width, double height) {
    auto item = std::make_unique<T>();
    item->setName(name);
    item->setGeometry(left, top, width, height);
    return static_cast<T*>(addItem(std::move(item)));
  }
  // Hands the object back to the caller (undo of a delete keeps it).
  std::unique_ptr<ReportItem> takeItem(ReportItem* item);
  ReportItem* findItem(const QString& name) const;
  template <class T>
  T* find(const QString& name) const { return dynamic_cast<T*>(findItem(name)); }

  // Runs before each copy of the band is laid out; it may change the
  // objects (their text, visibility of values...).
  std::function<void(Band&)> beforePrint;

  ReportPage* page() const { return m_page; }

 private:
  friend class ReportPage;
  BandKind m_kind;
  QString m_name;
  double m_height = 0;
  double m_width = 0;
  bool m_stretch = false;
  QString m_dataSet;
  int m_rowCount = 0;
  bool m_reprint = false;
  std::vector<std::unique_ptr<ReportItem>> m_items;
  ReportPage* m_page = nullptr;
};

}  // namespace reportengine
