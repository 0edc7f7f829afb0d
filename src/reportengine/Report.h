#pragma once
// A band report: design pages with bands and objects, the datasets it reads
// by name, its variables, the user functions it may call, and the handlers a
// caller installs (values, functions, before-print, preview). It is saved to
// and loaded from bytes (the template), laid out page by page, shown in a
// preview window, exported to PDF and edited in the designer.
//
//   reportengine::Report r;
//   r.loadFromBytes(templateBytes);            // or build pages in code
//   r.bindDataSet("QryDatos", &rows);          // a TDataSet of the caller
//   r.onGetValue = [](const QString& n, QVariant& v) { if (n == "gStTitulo") v = "..."; };
//   r.exportToPdf("/tmp/listado.pdf");         // or r.showPreview(), r.design()
#include "reportengine/bands/ReportPage.h"
#include "reportengine/data/CustomQuery.h"
#include "reportengine/data/Variables.h"
#include "reportengine/items/PictureItem.h"
#include "reportengine/items/TextItem.h"
#include "platform/db/TDataSet.h"
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace reportengine {

class PreparedReport;
class PreviewWindow;
class RunContext;

// A function the report's expressions may call, answered by onUserFunction.
struct UserFunction {
  QString declaration;   // "Function Name(pArg:Extended):string;"
  QString category;
  QString description;
  QString name() const;  // the name in the declaration
};

// Report-wide settings kept in the template.
struct ReportOptions {
  QString name;
  QString scriptLanguage = QStringLiteral("PascalScript");
  QString script;
  bool previewAllowEdit = false;
  QStringList previewButtons;   // which preview buttons to show; empty: all
  double previewZoom = 1.0;
  QString printer = QStringLiteral("Por defecto");
  bool operator==(const ReportOptions&) const = default;
};

// How the designer makes the pages and texts the user adds (not stored).
struct DesignerSettings {
  FontSpec defaultFont;               // Arial 10
  PaperSize defaultPaper = PaperSize::a4();
  Orientation defaultOrientation = Orientation::Portrait;
  double defaultMarginsMm = 10;
  QString templateExtension = QStringLiteral("fr3");
  bool textTakesParentFont = false;
};

enum class ReportState { Idle, Loading, Designing, Running };

class Report {
 public:
  Report();
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // ---- content
  ReportOptions& options() { return m_options; }
  const ReportOptions& options() const { return m_options; }
  const std::vector<std::unique_ptr<ReportPage>>& pages() const { return m_pages; }
  ReportPage* addPage(const QString& name = QStringLiteral("Page1"));
  ReportPage* addPage(std::unique_ptr<ReportPage> page);
  std::unique_ptr<ReportPage> takePage(ReportPage* page);
  ReportPage* findPage(const QString& name) const;
  Band* findBand(const QString& name) const;
  ReportItem* findItem(const QString& name) const;
  template <class T>
  T* find(const QString& name) const { return dynamic_cast<T*>(findItem(name)); }
  // prefix + the first number that names nothing in the report.
  QString uniqueName(const QString& prefix) const;
  // Empties the report (pages, datasets, variables, queries, options);
  // bindings and handlers stay.
  void clear();

  // ---- datasets by the names reports use
  // The template's dataset list (names only; bind them to make them readable).
  QStringList dataSetNames() const { return m_dataSetNames; }
  void addDataSetName(const QString& name);
  // Makes ds readable under name (and lists the name).
  void bindDataSet(const QString& name, TDataSet* ds);
  // The bound dataset, or a query's; nullptr when none.
  TDataSet* dataSet(const QString& name) const;
  // Names of every readable dataset (bound ones and queries), for the designer.
  QStringList availableDataSets() const;

  Variables& variables() { return m_variables; }
  const Variables& variables() const { return m_variables; }

  // ---- queries the template carries
  const std::vector<std::unique_ptr<CustomQuery>>& queries() const { return m_queries; }
  CustomQuery* addQuery(std::unique_ptr<CustomQuery> query);
  CustomQuery* findQuery(const QString& name) const;

  // ---- user functions and handlers
  void addFunction(const QString& declaration, const QString& category, const QString& description);
  const QVector<UserFunction>& functions() const { return m_functions; }
  // Asked for every name an expression uses before the report's own
  // variables; leaving value invalid lets the variables answer.
  std::function<void(const QString& name, QVariant& value)> onGetValue;
  // Answers a call of a declared user function; result starts invalid.
  std::function<void(const QString& method, const QVariantList& args, QVariant& result)> onUserFunction;
  // Runs before every band is laid out, after the band's own handler.
  std::function<void(Band& band)> onBeforePrint;
  // Runs when a preview window is made, before it is shown.
  std::function<void(PreviewWindow& window)> onPreview;

  DesignerSettings& designerSettings() { return m_designer; }
  ReportState state() const { return m_state; }
  void setState(ReportState s) { m_state = s; }

  // ---- values while laid out (before-print handlers read through these)
  // The field's value at the row the report is printing (the dataset's
  // current row outside a band of it).
  QVariant value(const QString& dataSet, const QString& field) const;
  QString text(const QString& dataSet, const QString& field) const;
  // Evaluates an expression as a text object would.
  QVariant evaluate(const QString& expression) const;

  // ---- template
  QByteArray saveToBytes() const;
  // Replaces the whole content. ETemplateError (Spanish) when the bytes are
  // not a template: the report keeps what it had.
  void loadFromBytes(const QByteArray& bytes);
  void saveToFile(const QString& fileName) const;
  void loadFromFile(const QString& fileName);
  // The content of another report (as through its template).
  void assign(const Report& other) { loadFromBytes(other.saveToBytes()); }

  // ---- running
  // Starts a new run (dropping the previous result); pages are laid out
  // as they are asked for.
  PreparedReport& prepare();
  // The last run, or nullptr.
  PreparedReport* prepared() const { return m_prepared.get(); }
  // Writes every page to a PDF file: those of the last run, or of a run of
  // its own that keeps no page. The file is replaced only when the whole
  // document was written.
  void exportToPdf(const QString& fileName);
  // Prints every page of the last run (prepares when there is none).
  int print(QPrinter& printer);
  // The preview window, modal (through the Ui service); prepares when needed.
  int showPreview(QWidget* parent = nullptr);
  // The designer, modal (through the Ui service); true when the user saved,
  // and the report then holds the new design. Handlers set on the report
  // stay; those set on its bands (beforePrint) go with the old design.
  bool design(QWidget* parent = nullptr);

 private:
  friend class RunContext;
  friend class ReportLayout;
  ReportOptions m_options;
  std::vector<std::unique_ptr<ReportPage>> m_pages;
  QStringList m_dataSetNames;
  QHash<QString, QPointer<TDataSet>> m_bindings;  // by lower-case name
  Variables m_variables;
  std::vector<std::unique_ptr<CustomQuery>> m_queries;
  QVector<UserFunction> m_functions;
  DesignerSettings m_designer;
  ReportState m_state = ReportState::Idle;
  std::shared_ptr<PreparedReport> m_prepared;
  RunContext* m_context = nullptr;  // the run being laid out
};

}  // namespace reportengine
