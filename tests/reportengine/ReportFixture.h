#pragma once
// Small reports and datasets for the engine's tests: a dataset of numbered
// rows and a listing over it (page header, repeated column header, one row
// per record, page footer with the page number).
#include "platform/db/TClientDataSet.h"
#include "reportengine/Report.h"
#include "reportengine/layout/ReportLayout.h"

namespace test {

// Rows N, NAME ("Fila n"), AMOUNT (n * 1.5), BLOB (empty).
inline void fillRows(TClientDataSet& ds, int rows) {
  using remote::FieldType;
  ds.FieldDefs().append({"N", FieldType::Integer, 0});
  ds.FieldDefs().append({"NAME", FieldType::String, 40});
  ds.FieldDefs().append({"AMOUNT", FieldType::Float, 0});
  ds.FieldDefs().append({"PIC", FieldType::Blob, 0});
  ds.CreateDataSet();
  for (int i = 1; i <= rows; ++i) ds.AppendRecord({i, QStringLiteral("Fila %1").arg(i), i * 1.5, QVariant()});
  ds.MergeChangeLog();
  ds.First();
}

inline reportengine::TextItem* addText(reportengine::Band* band, const QString& name, double left,
                                       double width, const QString& text, double top = 0, double height = 15.12) {
  auto* t = band->add<reportengine::TextItem>(name, left, top, width, height);
  t->setText(text);
  t->font().sizePt = 8;
  return t;
}

// Letter, portrait, 10 mm margins.
inline void buildListing(reportengine::Report& r, const QString& dataSet = QStringLiteral("Rows")) {
  using namespace reportengine;
  r.addDataSetName(dataSet);
  ReportPage* page = r.addPage("Page1");
  page->setPaper(PaperSize::letter());
  page->setMargins(10);
  Band* ph = page->addBand(BandKind::PageHeader, "PageHeader1", 40);
  addText(ph, "Title", 0, 400, "Listado de prueba");
  addText(ph, "PageNo", 600, 140, "Página: [PAGE#]");
  Band* header = page->addBand(BandKind::Header, "Header1", 15.12);
  header->setReprintOnNewPage(true);
  addText(header, "HdrName", 0, 200, "Nombre");
  addText(header, "HdrAmount", 200, 200, "Valor");
  Band* data = page->addBand(BandKind::MasterData, "MasterData1", 15.12);
  data->setDataSetName(dataSet);
  addText(data, "Name", 0, 200, QString())->setBinding(dataSet, "NAME");
  addText(data, "Amount", 200, 200, "[" + dataSet + ".\"AMOUNT\"]");
  Band* pf = page->addBand(BandKind::PageFooter, "PageFooter1", 15.12);
  addText(pf, "Footer", 0, 300, "Pie [PAGE#]");
}

}  // namespace test
