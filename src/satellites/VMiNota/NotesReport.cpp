// The notes list as a band report of the report engine: a page header with
// the title, one block per note (subject, dates, alert, lines, free text)
// that grows with its text, and the page number at the foot.
#include "reportengine/Report.h"
#include "reportengine/bands/Band.h"
#include "reportengine/bands/ReportPage.h"
#include "reportengine/items/TextItem.h"
#include "satellites/VMiNota/NotesPdf.h"
#include "satellites/VMiNota/NotesText.h"
#include "platform/db/TDataSet.h"
#include <QDateTime>
#include <stdexcept>

namespace vminota {

namespace {

using namespace reportengine;

TextItem* text(Band* band, const char* name, double top, double height, bool bold = false) {
  auto* t = band->add<TextItem>(QLatin1String(name), 0, top, 700, height);
  t->font().family = QStringLiteral("DejaVu Sans");
  t->font().bold = bold;
  t->setWordWrap(true);
  return t;
}

} // namespace

void writeNotesPdf(TDataSet& notas, const QString& titulo, const QString& path) {
  Report r;
  r.addDataSetName(QStringLiteral("QryNotas"));
  ReportPage* page = r.addPage(QStringLiteral("Page1"));
  page->setPaper(PaperSize::a4());
  page->setMargins(10);
  Band* ph = page->addBand(BandKind::PageHeader, QStringLiteral("PageHeader1"), 40);
  text(ph, "Titulo", 0, 18, true)->setText(titulo);
  text(ph, "Impreso", 20, 16)->setText(QStringLiteral("Impreso: ") +
                                      QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
  Band* data = page->addBand(BandKind::MasterData, QStringLiteral("MasterData1"), 40);
  data->setDataSetName(QStringLiteral("QryNotas"));
  data->setStretch(true);
  TextItem* tema = text(data, "Tema", 0, 18, true);
  TextItem* cuerpo = text(data, "Cuerpo", 18, 18);
  cuerpo->setStretch(StretchMode::ActualHeight);
  // Each block is written from the note itself, as the plain list writes it.
  data->beforePrint = [&](Band&) {
    const NoteBlock b = noteBlock([&](const QString& f) {
      return f == QLatin1String("LIT_NOTA") ? r.value(QStringLiteral("QryNotas"), f).toString()
                                            : r.text(QStringLiteral("QryNotas"), f);
    });
    tema->setText(b.heading);
    cuerpo->setText(b.lines.join(u'\n'));
  };
  Band* pf = page->addBand(BandKind::PageFooter, QStringLiteral("PageFooter1"), 16);
  text(pf, "Pagina", 0, 16)->setText(QStringLiteral("Página [PAGE#]"));
  if (notas.IsEmpty()) {
    data->setDataSetName(QString());
    data->setRowCount(1);
    data->beforePrint = [&](Band&) {
      tema->setText(QStringLiteral("No hay notas."));
      cuerpo->setText(QString());
    };
  }
  r.bindDataSet(QStringLiteral("QryNotas"), &notas);
  r.exportToPdf(path);
}

} // namespace vminota
