#pragma once
// Reads back a written .xlsx on its own, with libzip and an XML reader:
// every cell of the first sheet with its type, value and number format.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QXmlStreamReader>
#include <zip.h>

namespace test {

struct XlsxCell {
  QString type;    // "n" number, "inlineStr"/"s"/"str" text, "b" Boolean
  QString value;   // the text or the number as written
  QString format;  // number format code; "General" when none
};

class XlsxFile {
 public:
  explicit XlsxFile(const QString& path) {
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &err);
    if (!z) return;
    ok = true;
    const QByteArray styles = entry(z, "xl/styles.xml");
    const QByteArray sheet = entry(z, "xl/worksheets/sheet1.xml");
    sheetName = sheetNameOf(entry(z, "xl/workbook.xml"));
    zip_close(z);
    readStyles(styles);
    readSheet(sheet);
  }
  bool ok = false;
  QString sheetName;
  QMap<QString, XlsxCell> cells;  // by reference ("A1")
  int lastRow = 0;
  QHash<int, double> widths;      // 0-based column -> width

  QString text(const QString& ref) const { return cells.value(ref).value; }

 private:
  static QByteArray entry(zip_t* z, const char* name) {
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) != 0) return {};
    zip_file_t* f = zip_fopen(z, name, 0);
    QByteArray data(qsizetype(st.size), '\0');
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    return data;
  }
  static QString sheetNameOf(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    while (r.readNextStartElement() || !r.atEnd())
      if (r.isStartElement() && r.name() == u"sheet") return r.attributes().value("name").toString();
    return {};
  }
  void readStyles(const QByteArray& xml) {
    QHash<int, QString> codes = {{0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"},
                                 {14, "m/d/yy"}, {49, "@"}};
    QXmlStreamReader r(xml);
    bool inXfs = false;
    while (!r.atEnd()) {
      r.readNext();
      if (r.isStartElement() && r.name() == u"numFmt")
        codes.insert(r.attributes().value("numFmtId").toInt(), r.attributes().value("formatCode").toString());
      else if (r.isStartElement() && r.name() == u"cellXfs") inXfs = true;
      else if (r.isEndElement() && r.name() == u"cellXfs") inXfs = false;
      else if (inXfs && r.isStartElement() && r.name() == u"xf")
        xfFormats << codes.value(r.attributes().value("numFmtId").toInt(), "General");
    }
  }
  void readSheet(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    QString ref;
    while (!r.atEnd()) {
      r.readNext();
      if (!r.isStartElement()) continue;
      if (r.name() == u"col") {
        for (int c = r.attributes().value("min").toInt(); c <= r.attributes().value("max").toInt(); ++c)
          widths.insert(c - 1, r.attributes().value("width").toDouble());
      } else if (r.name() == u"row") {
        lastRow = r.attributes().value("r").toInt();
      } else if (r.name() == u"c") {
        ref = r.attributes().value("r").toString();
        XlsxCell c;
        c.type = r.attributes().hasAttribute("t") ? r.attributes().value("t").toString() : QStringLiteral("n");
        c.format = xfFormats.value(r.attributes().value("s").toInt(), "General");
        cells.insert(ref, c);
      } else if (r.name() == u"v" || r.name() == u"t") {
        cells[ref].value = r.readElementText();
      }
    }
  }
  QStringList xfFormats;
};

}  // namespace test
