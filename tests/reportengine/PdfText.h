#pragma once
// Reads a PDF back through poppler's pdftotext -bbox: every page's size and
// the words on it with their boxes (points, from the top left).
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace test {

struct PdfWord {
  QString text;
  QRectF box;
};

struct PdfPage {
  QSizeF size;
  QVector<PdfWord> words;
  QStringList texts() const {
    QStringList out;
    for (const PdfWord& w : words) out << w.text;
    return out;
  }
  // The page's words line by line (top to bottom, left to right), joined
  // by blanks; words less than 2 points apart in height share a line.
  QString joined() const {
    QVector<PdfWord> sorted = words;
    std::stable_sort(sorted.begin(), sorted.end(), [](const PdfWord& a, const PdfWord& b) {
      if (std::abs(a.box.top() - b.box.top()) >= 2) return a.box.top() < b.box.top();
      return a.box.left() < b.box.left();
    });
    QStringList out;
    for (const PdfWord& w : sorted) out << w.text;
    return out.join(u' ');
  }
  // First word equal to text, or nullptr.
  const PdfWord* find(const QString& text) const {
    for (const PdfWord& w : words)
      if (w.text == text) return &w;
    return nullptr;
  }
};

inline QVector<PdfPage> readPdf(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
  p.waitForFinished(60000);
  QVector<PdfPage> pages;
  QXmlStreamReader r(p.readAllStandardOutput());
  while (!r.atEnd()) {
    if (!r.readNextStartElement()) continue;
    const auto a = r.attributes();
    if (r.name() == u"page") {
      pages.append({QSizeF(a.value("width").toDouble(), a.value("height").toDouble()), {}});
    } else if (r.name() == u"word" && !pages.isEmpty()) {
      const QRectF box(QPointF(a.value("xMin").toDouble(), a.value("yMin").toDouble()),
                       QPointF(a.value("xMax").toDouble(), a.value("yMax").toDouble()));
      pages.last().words.append({r.readElementText(), box});
    }
  }
  return pages;
}

}  // namespace test
