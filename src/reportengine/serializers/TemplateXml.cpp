/*
 * Turns a report into an XML template and back. Writing walks options, script, dataset names,
 * variables, queries and pages with their bands and items, passing text through xmlSafe. Reading
 * pulls the same elements from a stream reader into a TemplateContent, with Attrs checking
 * numbers, flags, names and colours. Bad input ends in damaged(), which throws, so the caller gets
 * a whole result or none. Attribute names, defaults and lists of names appear on both sides and
 * have to be changed together.
 */
#include "reportengine/serializers/TemplateXml.h"
#include "reportengine/ReportError.h"
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace reportengine {

namespace {

// Compared exactly when reading, so changing it makes templates already saved unreadable.
const QString kFormat = QStringLiteral("velmor-report");
// Templates with a higher number are refused; one without a number counts as 0 and is read.
constexpr int kVersion = 1;

// Fifteen significant digits keep decimals as typed: 0.1 is written as 0.1, where 17 digits would
// give 0.10000000000000001. The decimal sign is a point in every locale.
QString num(double v) { return QString::number(v, 'g', 15); }
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// These names also stand in the list in readBand, where the position found is cast to BandKind. A
// new kind must be added in both places, at the position of its enum value. The stretch and
// alignment names below are read back the same way.
const char* bandKindName(BandKind k) {
  switch (k) {
    case BandKind::PageHeader: return "pageHeader";
    case BandKind::Header: return "header";
    case BandKind::MasterData: return "masterData";
    case BandKind::PageFooter: return "pageFooter";
  }
  return "";
}
const char* stretchName(StretchMode s) {
  return s == StretchMode::None ? "none" : (s == StretchMode::ActualHeight ? "actual" : "max");
}
const char* hAlignName(HAlign a) {
  switch (a) {
    case HAlign::Left: return "left";
    case HAlign::Right: return "right";
    case HAlign::Center: return "center";
    case HAlign::Justify: return "justify";
  }
  return "";
}
const char* vAlignName(VAlign a) {
  return a == VAlign::Top ? "top" : (a == VAlign::Center ? "center" : "bottom");
}
// The alpha part is kept, so opaque red becomes "#ffff0000". An invalid colour, meaning none, is
// written as an empty text, which Attrs::colour turns back into an invalid one.
QString colourName(const QColor& c) { return c.isValid() ? c.name(QColor::HexArgb) : QString(); }

// XML cannot carry control characters other than tab, line feed and
// carriage return (not even as references), nor U+FFFE, U+FFFF or half a
// surrogate pair: they are written as U+FFFD so the template stays readable.
QString xmlSafe(const QString& text) {
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const char16_t c = out[i].unicode();
    const bool control = c < 0x20 && c != 9 && c != 10 && c != 13;
    bool lone = false;
    if (QChar::isHighSurrogate(c)) {
      // A complete pair is stepped over as a unit; otherwise its second half would be met next and
      // taken for a lone one. U+1F600, stored as D83D DE00, passes unchanged.
      if (i + 1 < out.size() && QChar::isLowSurrogate(out[i + 1].unicode())) ++i;
      else lone = true;
    } else if (QChar::isLowSurrogate(c)) {
      lone = true;
    }
    // One unit is replaced by one unit, so the length and the index stay valid.
    if (control || lone || c == 0xFFFE || c == 0xFFFF) out[i] = QChar(0xFFFD);
  }
  return out;
}

// Must be called right after the element is started: the stream writer accepts attributes only
// before any text or child element.
void attr(QXmlStreamWriter& w, const char* name, const QString& value) { w.writeAttribute(name, xmlSafe(value)); }

// Element text; a carriage return goes as a reference, which readers keep
// (a literal one would be read back as a line feed).
void chars(QXmlStreamWriter& w, const QString& text) {
  // "a\rb" splits into "a" and "b" and is written as a, the reference, b. A text starting with a
  // carriage return yields an empty first part and so begins with the reference.
  const QStringList parts = xmlSafe(text).split(u'\r');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) w.writeEntityReference(QStringLiteral("#13"));
    if (!parts[i].isEmpty()) w.writeCharacters(parts[i]);
  }
}

void textElement(QXmlStreamWriter& w, const char* name, const QString& text) {
  w.writeStartElement(name);
  chars(w, text);
  w.writeEndElement();
}

// ---- writing

void writeItemCommon(QXmlStreamWriter& w, const ReportItem& item) {
  attr(w, "name", item.name());
  attr(w, "left", num(item.left()));
  attr(w, "top", num(item.top()));
  attr(w, "width", num(item.width()));
  attr(w, "height", num(item.height()));
  attr(w, "stretch", stretchName(item.stretch()));
  attr(w, "shift", flag(item.shiftWhenOverlapped()));
  // Unbound items carry neither attribute, and readCommon then sets a binding of two empty names.
  if (item.isBound()) {
    attr(w, "dataset", item.dataSetName());
    attr(w, "field", item.dataField());
  }
}

void writeText(QXmlStreamWriter& w, const TextItem& t) {
  w.writeStartElement("text");
  writeItemCommon(w, t);
  const FontSpec& f = t.font();
  attr(w, "font", f.family);
  attr(w, "size", num(f.sizePt));
  attr(w, "bold", flag(f.bold));
  attr(w, "italic", flag(f.italic));
  attr(w, "underline", flag(f.underline));
  attr(w, "color", colourName(f.color));
  attr(w, "hAlign", hAlignName(t.hAlign()));
  attr(w, "vAlign", vAlignName(t.vAlign()));
  attr(w, "background", colourName(t.background()));
  attr(w, "frame", flag(t.frame()));
  attr(w, "wordWrap", flag(t.wordWrap()));
  // The text is the element's content, so it has to follow the last attribute.
  chars(w, t.text());
  w.writeEndElement();
}

void writePicture(QXmlStreamWriter& w, const PictureItem& p) {
  w.writeStartElement("picture");
  writeItemCommon(w, p);
  attr(w, "centered", flag(p.centered()));
  attr(w, "opaque", flag(p.opaque()));
  // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
  chars(w, QString::fromLatin1(p.imageData().toBase64()));
  w.writeEndElement();
}

void writeBand(QXmlStreamWriter& w, const Band& b) {
  w.writeStartElement("band");
  attr(w, "kind", bandKindName(b.kind()));
  attr(w, "name", b.name());
  attr(w, "height", num(b.height()));
  attr(w, "width", num(b.width()));
  attr(w, "stretch", flag(b.stretch()));
  attr(w, "dataset", b.dataSetName());
  attr(w, "rowCount", QString::number(b.rowCount()));
  attr(w, "reprint", flag(b.reprintOnNewPage()));
  for (const auto& item : b.items()) {
    // Whatever is not a text item is cast to PictureItem without a check, so a third kind of item
    // needs its own branch here and in readBand.
    if (item->kind() == ItemKind::Text) writeText(w, static_cast<const TextItem&>(*item));
    else writePicture(w, static_cast<const PictureItem&>(*item));
  }
  w.writeEndElement();
}

void writePage(QXmlStreamWriter& w, const ReportPage& p) {
  w.writeStartElement("page");
  attr(w, "name", p.name());
  attr(w, "paper", QString::number(p.paper().code));
  attr(w, "paperWidth", num(p.paper().widthMm));
  attr(w, "paperHeight", num(p.paper().heightMm));
  attr(w, "orientation", p.orientation() == Orientation::Portrait ? "portrait" : "landscape");
  attr(w, "leftMargin", num(p.leftMarginMm));
  attr(w, "topMargin", num(p.topMarginMm));
  attr(w, "rightMargin", num(p.rightMarginMm));
  attr(w, "bottomMargin", num(p.bottomMarginMm));
  for (const auto& band : p.bands()) writeBand(w, *band);
  w.writeEndElement();
}

void writeQuery(QXmlStreamWriter& w, const CustomQuery& q) {
  w.writeStartElement("query");
  attr(w, "class", q.className());
  attr(w, "name", q.name());
  attr(w, "active", flag(q.active()));
  // The lines become one text with line feeds between them, and readQuery splits it there again.
  textElement(w, "sql", q.sql().join(u'\n'));
  for (const QueryParam& p : q.params()) {
    // An empty element still takes the attributes that follow; the writer closes its tag at the
    // next element it writes.
    w.writeEmptyElement("param");
    attr(w, "name", p.name);
    attr(w, "type", p.dataType);
    attr(w, "expression", p.expression);
  }
  const auto props = q.properties();
  for (auto it = props.begin(); it != props.end(); ++it) {
    w.writeEmptyElement("property");
    attr(w, "name", it.key());
    attr(w, "value", it.value());
  }
  w.writeEndElement();
}

void writeHead(QXmlStreamWriter& w, const Report& r) {
  const ReportOptions& o = r.options();
  w.writeEmptyElement("options");
  attr(w, "scriptLanguage", o.scriptLanguage);
  attr(w, "previewAllowEdit", flag(o.previewAllowEdit));
  // {"print", "zoom"} is stored as "print,zoom"; an empty list gives an empty text, which is read
  // back as an empty list.
  attr(w, "previewButtons", o.previewButtons.join(u','));
  attr(w, "previewZoom", num(o.previewZoom));
  attr(w, "printer", o.printer);
  textElement(w, "script", o.script);
  w.writeStartElement("datasets");
  for (const QString& name : r.dataSetNames()) {
    w.writeEmptyElement("dataset");
    attr(w, "name", name);
  }
  w.writeEndElement();
  w.writeStartElement("variables");
  for (const Variable& v : r.variables().all()) {
    w.writeEmptyElement("variable");
    attr(w, "category", v.category);
    attr(w, "name", v.name);
    attr(w, "expression", v.expression);
  }
  w.writeEndElement();
}

// ---- reading

[[noreturn]] void damaged(const QString& reason) {
  // Since this never returns, callers can use it as their last statement, as Attrs::flag does, and
  // need no result after it.
  throw ETemplateError(
      QStringLiteral("La plantilla del reporte está dañada y no se pudo abrir (%1). "
                     "El reporte no se modificó.").arg(reason));
}

// Attributes of one element, checked as they are read.
class Attrs {
 public:
  // Copies the attributes while the reader stands on the start tag. They remain usable after the
  // reader has moved to children or text, but an Attrs made after that move would describe
  // something else.
  Attrs(const QXmlStreamReader& r) : m_attrs(r.attributes()), m_element(r.name().toString()) {}
  QString text(const char* name, const QString& def = QString()) const {
    // The default is for a missing attribute only; one that is present but empty gives an empty
    // text. A param without type becomes "String", one with an empty type stays empty.
    return m_attrs.hasAttribute(name) ? m_attrs.value(name).toString() : def;
  }
  QString required(const char* name) const {
    // Only presence is checked here, so an empty value is accepted.
    if (!m_attrs.hasAttribute(name)) damaged(QStringLiteral("falta \"%1\" en <%2>").arg(name, m_element));
    return m_attrs.value(name).toString();
  }
  double number(const char* name, double def, double min = 0, double max = 1e6) const {
    if (!m_attrs.hasAttribute(name)) return def;
    bool ok = false;
    const double v = m_attrs.value(name).toDouble(&ok);
    // The test for finite values is needed because NaN compares false with both limits and would
    // slip through. With the default range a width of -5 is refused, while left and top pass a
    // minimum of -1e6. The default itself is not checked.
    if (!ok || !std::isfinite(v) || v < min || v > max)
      damaged(QStringLiteral("valor inválido de \"%1\" en <%2>").arg(name, m_element));
    return v;
  }
  bool flag(const char* name, bool def) const {
    const QString v = text(name);
    // An empty value counts as missing. The comparison is case sensitive, so "True" is refused.
    if (v.isEmpty()) return def;
    if (v == "true") return true;
    if (v == "false") return false;
    damaged(QStringLiteral("valor inválido de \"%1\" en <%2>").arg(name, m_element));
  }
  // One of the names; its index.
  int choice(const char* name, const QStringList& names, int def) const {
    // The result is a position in names that callers cast to an enum, so the order of the list has
    // to be that of the enum.
    const QString v = text(name);
    if (v.isEmpty()) return def;
    const int i = names.indexOf(v);
    if (i < 0) damaged(QStringLiteral("valor inválido de \"%1\" en <%2>").arg(name, m_element));
    return i;
  }
  QColor colour(const char* name) const {
    const QString v = text(name);
    if (v.isEmpty()) return QColor();
    const QColor c = QColor::fromString(v);
    if (!c.isValid()) damaged(QStringLiteral("color inválido en <%1>").arg(m_element));
    return c;
  }

 private:
  QXmlStreamAttributes m_attrs;
  QString m_element;
};

// Pull parser for one template. Its methods share the position of m_r: each starts on the start
// tag of its element, and the element must be consumed to its end tag before next() is called
// again. Otherwise next() would descend into that element's children instead of moving to the
// following sibling.
class Reader {
 public:
  explicit Reader(const QByteArray& bytes) : m_r(bytes) {}

  TemplateContent read() {
    if (!m_r.readNextStartElement() || m_r.name() != u"report") damaged(QStringLiteral("no es una plantilla de reporte"));
    const Attrs a(m_r);
    if (a.text("format") != kFormat) damaged(QStringLiteral("no es una plantilla de reporte"));
    // Version 2 is refused, since 2 > 1.
    if (a.number("version", 0, 0, 1e9) > kVersion) damaged(QStringLiteral("versión no soportada"));
    m_c.options.name = a.text("name");
    // The children may come in any order, and unknown ones are skipped with all their content.
    // Parts that are absent keep what TemplateContent starts with.
    while (next()) {
      const auto n = m_r.name();
      if (n == u"options") readOptions();
      else if (n == u"script") m_c.options.script = readText();
      else if (n == u"datasets") readList(u"dataset", [&] { m_c.dataSetNames << Attrs(m_r).required("name"); });
      else if (n == u"variables") readList(u"variable", [&] { readVariable(); });
      else if (n == u"queries") readList(u"query", [&] { readQuery(); });
      else if (n == u"page") readPage();
      else m_r.skipCurrentElement();
    }
    if (m_r.hasError()) damaged(m_r.errorString());
    // A member is not moved implicitly on return, and the content holds owning pointers to queries
    // and pages. A Reader can therefore be used for one read only.
    return std::move(m_c);
  }

 private:
  // The next child element of the current one; false at its end.
  bool next() {
    // The stream reader answers false both at the parent's end tag and on broken XML, so the error
    // has to be checked to keep a truncated file from looking complete.
    if (!m_r.readNextStartElement()) {
      if (m_r.hasError()) damaged(QStringLiteral("XML inválido en la línea %1: %2").arg(m_r.lineNumber()).arg(m_r.errorString()));
      return false;
    }
    return true;
  }
  QString readText() {
    // Leaves the reader on the end tag. A child element inside the text is an error for
    // readElementText, so it is refused as damaged.
    const QString t = m_r.readElementText();
    if (m_r.hasError()) damaged(QStringLiteral("XML inválido en la línea %1: %2").arg(m_r.lineNumber()).arg(m_r.errorString()));
    return t;
  }
  template <class F>
  void readList(const char16_t* child, F each) {
    while (next()) {
      if (m_r.name() != child) {
        m_r.skipCurrentElement();
        continue;
      }
      each();
      // The callbacks end in two ways: those that read only attributes are still on the start tag
      // and need the skip, while readQuery has already reached its end tag. Skipping there as well
      // would swallow the rest of the list.
      if (m_r.isStartElement()) m_r.skipCurrentElement();
    }
  }
  void readOptions() {
    const Attrs a(m_r);
    ReportOptions& o = m_c.options;
    o.scriptLanguage = a.text("scriptLanguage", o.scriptLanguage);
    o.previewAllowEdit = a.flag("previewAllowEdit", false);
    const QString buttons = a.text("previewButtons");
    // Splitting an empty text would give a list with one empty name, and the preview would then
    // take it for a real choice and hide its optional buttons.
    o.previewButtons = buttons.isEmpty() ? QStringList() : buttons.split(u',');
    o.previewZoom = a.number("previewZoom", 1.0, 0.01, 100);
    o.printer = a.text("printer", o.printer);
    // Everything is in attributes, so this only brings the reader to the end tag.
    m_r.skipCurrentElement();
  }
  void readVariable() {
    const Attrs a(m_r);
    m_c.variables.add(a.text("category"), a.required("name"), a.text("expression"));
  }
  void readQuery() {
    const Attrs a(m_r);
    const QString cls = a.required("class");
    const QueryRegistry::Entry* entry = QueryRegistry::find(cls);
    // A query can only be built by the factory registered for its class, so an unknown class stops
    // the whole load.
    if (!entry) damaged(QStringLiteral("usa el componente \"%1\", que este programa no conoce").arg(cls));
    std::unique_ptr<CustomQuery> q = entry->factory();
    q->setName(a.required("name"));
    q->setActive(a.flag("active", false));
    QMap<QString, QString> props;
    // Parameters and properties are held back until the query has been read, so they take effect
    // after setSql even if their elements stand before the sql element.
    QVector<QueryParam> params;
    while (next()) {
      const Attrs c(m_r);
      if (m_r.name() == u"sql") {
        const QString sql = readText();
        // An empty text becomes an empty list, not a list with one empty line.
        q->setSql(sql.isEmpty() ? QStringList() : sql.split(u'\n'));
        // readText has already reached the end tag of sql; going on to skipCurrentElement would
        // run past the siblings to the end of the query.
        continue;
      }
      if (m_r.name() == u"param") params.append({c.required("name"), c.text("type", "String"), c.text("expression"), {}});
      else if (m_r.name() == u"property") props.insert(c.required("name"), c.text("value"));
      m_r.skipCurrentElement();
    }
    // The stored parameter list wins over the one rebuilt from the SQL.
    for (const QueryParam& p : params) {
      // A parameter already known to the query is updated in place, and only names it lacks are
      // appended.
      if (QueryParam* existing = q->findParam(p.name)) {
        existing->dataType = p.dataType;
        existing->expression = p.expression;
      } else {
        q->params().append(p);
      }
    }
    q->setProperties(props);
    m_c.queries.push_back(std::move(q));
  }
  void readPage() {
    const Attrs a(m_r);
    auto page = std::make_unique<ReportPage>();
    page->setName(a.text("name"));
    // A missing size falls back to 210 by 297 mm, and neither side may be below 1 mm.
    PaperSize paper{int(a.number("paper", 9, 0, 1e5)), a.number("paperWidth", 210, 1, 1e4),
                    a.number("paperHeight", 297, 1, 1e4)};
    page->setPaper(paper);
    page->setOrientation(Orientation(a.choice("orientation", {"portrait", "landscape"}, 0)));
    page->leftMarginMm = a.number("leftMargin", 10, 0, 1e4);
    page->topMarginMm = a.number("topMargin", 10, 0, 1e4);
    page->rightMarginMm = a.number("rightMargin", 10, 0, 1e4);
    page->bottomMarginMm = a.number("bottomMargin", 10, 0, 1e4);
    while (next()) {
      if (m_r.name() == u"band") page->addBand(readBand());
      else m_r.skipCurrentElement();
    }
    m_c.pages.push_back(std::move(page));
  }
  std::unique_ptr<Band> readBand() {
    const Attrs a(m_r);
    const int kind = a.choice("kind", {"pageHeader", "header", "masterData", "pageFooter"}, -1);
    // Reached when kind is missing or empty, the cases where choice returns -1; an unknown name
    // has already been refused there.
    if (kind < 0) damaged(QStringLiteral("falta \"kind\" en <band>"));
    auto band = std::make_unique<Band>(BandKind(kind));
    band->setName(a.text("name"));
    band->setHeight(a.number("height", 0));
    band->setWidth(a.number("width", 0));
    band->setStretch(a.flag("stretch", false));
    band->setDataSetName(a.text("dataset"));
    // The limit of 1e7 keeps the value within int before the cast, which drops a fraction: 2.7
    // becomes 2.
    band->setRowCount(int(a.number("rowCount", 0, 0, 1e7)));
    band->setReprintOnNewPage(a.flag("reprint", false));
    while (next()) {
      if (m_r.name() == u"text") band->addItem(readTextItem());
      else if (m_r.name() == u"picture") band->addItem(readPicture());
      else m_r.skipCurrentElement();
    }
    return band;
  }
  // Reads what text and picture items share. It works on the copied attributes and does not move
  // the reader, so the caller can still read the element's text.
  void readCommon(const Attrs& a, ReportItem& item) {
    item.setName(a.text("name"));
    // Positions may be negative, down to -1e6, but width and height may not.
    item.setGeometry(a.number("left", 0, -1e6), a.number("top", 0, -1e6), a.number("width", 0),
                     a.number("height", 0));
    item.setStretch(StretchMode(a.choice("stretch", {"none", "actual", "max"}, 0)));
    item.setShiftWhenOverlapped(a.flag("shift", false));
    item.setBinding(a.text("dataset"), a.text("field"));
  }
  std::unique_ptr<ReportItem> readTextItem() {
    const Attrs a(m_r);
    auto t = std::make_unique<TextItem>();
    readCommon(a, *t);
    // A fresh FontSpec supplies the family, size and colour used when the template leaves them
    // out.
    FontSpec f;
    f.family = a.text("font", f.family);
    f.sizePt = a.number("size", f.sizePt, 0.5, 1000);
    f.bold = a.flag("bold", false);
    f.italic = a.flag("italic", false);
    f.underline = a.flag("underline", false);
    // Without a colour the font keeps its default, whereas a missing background is passed on as
    // invalid, meaning none.
    if (const QColor c = a.colour("color"); c.isValid()) f.color = c;
    t->setFont(f);
    t->setHAlign(HAlign(a.choice("hAlign", {"left", "right", "center", "justify"}, 0)));
    t->setVAlign(VAlign(a.choice("vAlign", {"top", "center", "bottom"}, 0)));
    t->setBackground(a.colour("background"));
    t->setFrame(a.flag("frame", false));
    t->setWordWrap(a.flag("wordWrap", true));
    // Also moves the reader to the end tag, as the loop in readBand requires.
    t->setText(readText());
    return t;
  }
  std::unique_ptr<ReportItem> readPicture() {
    const Attrs a(m_r);
    auto p = std::make_unique<PictureItem>();
    readCommon(a, *p);
    p->setCentered(a.flag("centered", false));
    p->setOpaque(a.flag("opaque", false));
    const QByteArray base64 = readText().toLatin1();
    // Decoding is strict, so a stray character is refused instead of skipped; blanks around the
    // data are trimmed first because they would fail too.
    auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) damaged(QStringLiteral("imagen inválida en <picture>"));
    p->setImageData(*decoded);
    return p;
  }

  QXmlStreamReader m_r;
  TemplateContent m_c;
};

}  // namespace

QByteArray TemplateXml::write(const Report& report) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  // Indentation adds blanks between elements only, and the reader passes over them while looking
  // for the next start tag.
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(1);
  w.writeStartDocument();
  w.writeStartElement("report");
  attr(w, "format", kFormat);
  attr(w, "version", QString::number(kVersion));
  attr(w, "name", report.options().name);
  writeHead(w, report);
  w.writeStartElement("queries");
  for (const auto& q : report.queries()) writeQuery(w, *q);
  // The queries element is written even when the report has none; the reader accepts it empty or
  // absent.
  w.writeEndElement();
  for (const auto& page : report.pages()) writePage(w, *page);
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

TemplateContent TemplateXml::read(const QByteArray& bytes) {
  // Blank input gets its own reason here; the parser would report it as not being a report
  // template.
  if (bytes.trimmed().isEmpty()) damaged(QStringLiteral("está vacía"));
  return Reader(bytes).read();
}

}  // namespace reportengine
