/*
 * Writes the notes of a dataset as flowing text on A4 pages. writeNotesPdf walks the records and
 * hands each paragraph to Pager, which wraps it, keeps the vertical position and starts new pages.
 * Fields are read by name, and a missing one counts as empty.
 */
#include "satellites/VMiNota/NotesPdf.h"
#include "platform/db/Fields.h"
#include "platform/db/TDataSet.h"
#include <QDateTime>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <stdexcept>

namespace vminota {

namespace {

// Draws lines top to bottom, starting a new page when the next does not fit.
class Pager {
 public:
  Pager(QPdfWriter& w, QPainter& p) : m_writer(w), m_p(p) {}
  void line(const QString& text, bool bold = false, int indent = 0) {
    QFont f = m_p.font();
    f.setBold(bold);
    m_p.setFont(f);
    // The height of 10000 is just ample room for measuring; boundingRect returns the height the
    // wrapped text really takes.
    const QRect area(indent, m_y, m_p.viewport().width() - indent, 10000);
    const QRect need = m_p.boundingRect(area, Qt::TextWordWrap, text);
    // On a page 1000 high, a paragraph of 40 at position 980 would end at 1020 and so moves to a
    // new page. The test for m_y > 0 keeps a paragraph taller than a page from leaving an empty
    // page before it.
    if (m_y + need.height() > m_p.viewport().height() && m_y > 0) {
      m_writer.newPage();
      m_y = 0;
    }
    m_p.drawText(QRect(indent, m_y, area.width(), need.height()), Qt::TextWordWrap, text);
    m_y += need.height();
  }
  // Half a line of space. It needs no page check, because the next line() makes one.
  void gap() { m_y += m_p.fontMetrics().height() / 2; }

 private:
  QPdfWriter& m_writer;
  QPainter& m_p;
  int m_y = 0;
};

QString value(TDataSet& d, const char* name) {
  const TField* f = d.FindField(QLatin1String(name));
  return f ? f->DisplayText().trimmed() : QString();
}

// A code outside 0 to 2 gives an empty text, so the label is printed with nothing after it.
QString priority(const QString& code) {
  if (code == QLatin1String("0")) return QStringLiteral("Alta");
  if (code == QLatin1String("1")) return QStringLiteral("Media");
  if (code == QLatin1String("2")) return QStringLiteral("Baja");
  return QString();
}

} // namespace

void writeNotesPdf(TDataSet& d, const QString& titulo, const QString& path) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  // Positions count in dots of 1/96 inch, so the indent of 20 used below is about 5 mm.
  writer.setResolution(96);
  writer.setTitle(titulo);
  writer.setCreator(QStringLiteral("VMiNota"));
  QPainter p;
  // begin() fails when the file cannot be opened for writing.
  if (!p.begin(&writer)) throw std::runtime_error(("No se puede escribir el archivo " + path).toStdString());
  QFont f(QStringLiteral("DejaVu Sans"), 10);
  p.setFont(f);
  Pager page(writer, p);
  page.line(titulo, true);
  page.line(QStringLiteral("Impreso: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
  page.gap();
  int n = 0;
  // Moves the dataset's own cursor and leaves it at the end; the former position is not restored.
  for (d.First(); !d.Eof(); d.Next()) {
    ++n;
    // This form of arg() fills both places in one pass, so a "%1" typed in the subject stays as it
    // is.
    page.line(QStringLiteral("%1. %2").arg(value(d, "RMT_NOTA"), value(d, "TEM_NOTA")), true);
    page.line(QStringLiteral("Fecha Nota: %1   Tipo: %2   Autor: %3")
                  .arg(value(d, "FEC_NOTA"), value(d, "TIP_ALER") == QLatin1String("G") ? QStringLiteral("Genérica")
                                                                                        : QStringLiteral("Usuario"),
                       value(d, "USU_NOTA")),
              false, 20);
    if (value(d, "ALE_NOTA") == QLatin1String("S"))
      page.line(QStringLiteral("Alerta: %1   Prioridad: %2   Cumplida: %3")
                    .arg(value(d, "FEC_ALER"), priority(value(d, "PRI_ALER")), value(d, "CUM_ALER")),
                false, 20);
    for (int i = 1; i <= 5; ++i) {
      // Builds DES_NOT1 to DES_NOT5. The temporary byte array lives until the end of the
      // statement, long enough for value() to use its pointer.
      const QString l = value(d, QStringLiteral("DES_NOT%1").arg(i).toLatin1().constData());
      if (!l.isEmpty()) page.line(QStringLiteral("%1: %2").arg(i).arg(l), false, 20);
    }
    const TField* lit = d.FindField(QStringLiteral("LIT_NOTA"));
    if (lit && !lit->AsString().trimmed().isEmpty()) page.line(lit->AsString().trimmed(), false, 20);
    page.gap();
  }
  // Counted in the loop, so an empty dataset still gives a page with the title and this line.
  if (n == 0) page.line(QStringLiteral("No hay notas."));
  // Ends the painting while writer still exists, which completes the file.
  p.end();
}

} // namespace vminota
