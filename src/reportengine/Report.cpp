/*
 * Holds a report's design and takes it from template bytes to pages on screen, paper or PDF.
 * Loading replaces the design, prepare() starts a run over it, and preview, print and export read
 * pages from that run by index. The run refers to the design pages, so code that removes or
 * replaces pages drops the run first. Operations that change the report state put the earlier
 * state back when they finish, which lets them nest.
 */
#include "reportengine/Report.h"
#include "platform/ui/Ui.h"
#include "reportengine/ReportError.h"
#include "reportengine/designer/DesignerWindow.h"
#include "reportengine/exporters/PdfExporter.h"
#include "reportengine/exporters/PrintExporter.h"
#include "reportengine/layout/ReportLayout.h"
#include "reportengine/preview/PreviewWindow.h"
#include "reportengine/serializers/TemplateXml.h"
#include <QFile>
#include <QRegularExpression>

namespace reportengine {

// Takes the identifier after the keyword, in any letter case: "Function
// Total(pA:Extended):string;" gives "Total". Text without that form is returned whole, trimmed.
QString UserFunction::name() const {
  static const QRegularExpression re(QStringLiteral("^\\s*(?:function|procedure)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(declaration);
  return m.hasMatch() ? m.captured(1) : declaration.trimmed();
}

Report::Report() = default;

Report::~Report() {
  m_prepared.reset();  // the run refers to the pages
}

ReportPage* Report::addPage(const QString& name) {
  auto page = std::make_unique<ReportPage>();
  page->setName(name);
  return addPage(std::move(page));
}

ReportPage* Report::addPage(std::unique_ptr<ReportPage> page) {
  m_pages.push_back(std::move(page));
  return m_pages.back().get();
}

// Ownership passes to the caller. A page that is not in this report gives nullptr and leaves the
// current run untouched.
std::unique_ptr<ReportPage> Report::takePage(ReportPage* page) {
  for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
    if (it->get() != page) continue;
    m_prepared.reset();
    std::unique_ptr<ReportPage> taken = std::move(*it);
    m_pages.erase(it);
    return taken;
  }
  return nullptr;
}

ReportPage* Report::findPage(const QString& name) const {
  for (const auto& page : m_pages)
    if (page->name().compare(name, Qt::CaseInsensitive) == 0) return page.get();
  return nullptr;
}

Band* Report::findBand(const QString& name) const {
  for (const auto& page : m_pages)
    if (Band* band = page->findBand(name)) return band;
  return nullptr;
}

ReportItem* Report::findItem(const QString& name) const {
  for (const auto& page : m_pages)
    for (const auto& band : page->bands())
      if (ReportItem* item = band->findItem(name)) return item;
  return nullptr;
}

// With Page1 and Page2 taken, the prefix "Page" gives "Page3". Items, bands, pages and queries
// share one set of names here.
QString Report::uniqueName(const QString& prefix) const {
  for (int n = 1;; ++n) {
    const QString name = prefix + QString::number(n);
    if (!findItem(name) && !findBand(name) && !findPage(name) && !findQuery(name)) return name;
  }
}

// Declared user functions and designer settings also survive.
void Report::clear() {
  m_prepared.reset();
  m_options = ReportOptions();
  m_pages.clear();
  m_dataSetNames.clear();
  m_variables.clear();
  m_queries.clear();
}

void Report::addDataSetName(const QString& name) {
  for (const QString& n : m_dataSetNames)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return;
  m_dataSetNames << name;
}

// A null ds clears what the name reads from, but a name already listed stays in the list;
// availableDataSets then leaves it out.
void Report::bindDataSet(const QString& name, TDataSet* ds) {
  m_bindings.insert(name.toLower(), ds);
  if (ds) addDataSetName(name);
}

// A query wins over a binding of the same name. Bindings are QPointers, so a dataset destroyed by
// its owner reads as nullptr.
TDataSet* Report::dataSet(const QString& name) const {
  if (CustomQuery* q = findQuery(name)) return q->dataSet();
  return m_bindings.value(name.toLower()).data();
}

QStringList Report::availableDataSets() const {
  QStringList out;
  for (const QString& name : m_dataSetNames)
    if (m_bindings.value(name.toLower())) out << name;
  for (const auto& q : m_queries) out << q->name();
  return out;
}

// Sets the back pointer before storing, so queries should enter the report through here. The
// returned pointer stays valid as the vector grows, because the vector holds only the owning
// pointers.
CustomQuery* Report::addQuery(std::unique_ptr<CustomQuery> query) {
  query->m_report = this;
  m_queries.push_back(std::move(query));
  return m_queries.back().get();
}

CustomQuery* Report::findQuery(const QString& name) const {
  for (const auto& q : m_queries)
    if (q->name().compare(name, Qt::CaseInsensitive) == 0) return q.get();
  return nullptr;
}

// Declaring a name again, in any letter case, replaces the earlier entry in place and keeps its
// position.
void Report::addFunction(const QString& declaration, const QString& category, const QString& description) {
  const UserFunction f{declaration, category, description};
  for (UserFunction& existing : m_functions)
    if (existing.name().compare(f.name(), Qt::CaseInsensitive) == 0) {
      existing = f;
      return;
    }
  m_functions.append(f);
}

QVariant Report::value(const QString& dataSet, const QString& field) const {
  // During layout the active context answers, so the value belongs to the row being printed.
  // Otherwise a temporary context serves this one call; text() and evaluate() follow the same
  // pattern.
  if (m_context) return m_context->fieldValue(dataSet, field);
  RunContext context(*this);
  return context.fieldValue(dataSet, field);
}

QString Report::text(const QString& dataSet, const QString& field) const {
  if (m_context) return m_context->fieldText(dataSet, field);
  RunContext context(*this);
  return context.fieldText(dataSet, field);
}

QVariant Report::evaluate(const QString& expression) const {
  if (m_context) return m_context->evaluate(expression);
  RunContext context(*this);
  return context.evaluate(expression);
}

QByteArray Report::saveToBytes() const { return TemplateXml::write(*this); }

void Report::loadFromBytes(const QByteArray& bytes) {
  const ReportState before = m_state;
  m_state = ReportState::Loading;
  TemplateContent content;
  try {
    // Parsed into a local first: if reading throws, no content has been touched and only the state
    // needs restoring.
    content = TemplateXml::read(bytes);
  } catch (...) {
    m_state = before;
    throw;
  }
  m_prepared.reset();
  m_options = std::move(content.options);
  m_pages = std::move(content.pages);
  m_dataSetNames = content.dataSetNames;
  m_variables = content.variables;
  m_queries.clear();
  for (auto& q : content.queries) addQuery(std::move(q));
  // A separate pass, so that each query is told it is loaded only when all of them are in the
  // report and can be found by name.
  for (const auto& q : m_queries) q->loaded();
  m_state = before;
}

void Report::saveToFile(const QString& fileName) const {
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(saveToBytes()) < 0)
    throw EReportError(QStringLiteral("No se pudo escribir la plantilla \"%1\": %2").arg(fileName, f.errorString()));
}

void Report::loadFromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EReportError(QStringLiteral("No se pudo abrir la plantilla \"%1\": %2").arg(fileName, f.errorString()));
  loadFromBytes(f.readAll());
}

PreparedReport& Report::prepare() {
  m_prepared.reset();
  const ReportState before = m_state;
  m_state = ReportState::Running;
  try {
    m_prepared = std::make_shared<PreparedReport>(*this);
    // Asks for the first page at once, so an error in laying it out surfaces here and the failed
    // run is discarded rather than left in m_prepared.
    m_prepared->page(0);
  } catch (...) {
    m_prepared.reset();
    m_state = before;
    throw;
  }
  m_state = before;
  return *m_prepared;
}

void Report::exportToPdf(const QString& fileName) {
  if (m_prepared) {  // the run a preview shows: its pages are kept
    int next = 0;
    PdfExporter::write(
        fileName,
        [&](PreparedPage& page) {
          // Pages are copied, leaving the run intact for the preview. In a three-page run, indexes
          // 0 to 2 deliver pages and index 3 gets a null pointer, which ends the document.
          const PreparedPage* p = m_prepared->page(next++);
          if (p) page = *p;
          return p != nullptr;
        },
        m_options.name);
    return;
  }
  // A run of its own whose pages go to the file one by one.
  const ReportState before = m_state;
  m_state = ReportState::Running;
  try {
    // This layout is local and m_prepared stays empty, so a later preview or print starts its own
    // run.
    ReportLayout layout(*this);
    PdfExporter::write(
        fileName,
        [&](PreparedPage& page) {
          if (layout.atEnd()) return false;
          page = layout.nextPage();
          return true;
        },
        m_options.name);
  } catch (...) {
    m_state = before;
    throw;
  }
  m_state = before;
}

int Report::print(QPrinter& printer) {
  // A run prepared here stays in m_prepared, so a following preview or export reuses its pages.
  PreparedReport& run = m_prepared ? *m_prepared : prepare();
  int next = 0;
  return PrintExporter::print(printer, [&](PreparedPage& page) {
    const PreparedPage* p = run.page(next++);
    if (p) page = *p;
    return p != nullptr;
  });
}

int Report::showPreview(QWidget* parent) {
  if (!m_prepared) prepare();
  PreviewWindow window(*this, parent);
  // Called between construction and the modal loop, the point where a handler can still adjust the
  // window before the user sees it.
  if (onPreview) onPreview(window);
  return platform::ui().runModal(window);
}

bool Report::design(QWidget* parent) {
  const ReportState before = m_state;
  m_state = ReportState::Designing;
  bool saved = false;
  try {
    DesignerWindow window(*this, parent);
    platform::ui().runModal(window);
    // Read after the modal loop ends and while the window still exists; it is destroyed at the end
    // of this block.
    saved = window.saved();
  } catch (...) {
    m_state = before;
    throw;
  }
  m_state = before;
  return saved;
}

}  // namespace reportengine
