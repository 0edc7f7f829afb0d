/*
 * Lets a report template run its own SQL through a remote server. TQlFrxDBComponents instances
 * form a chain whose current member supplies the default server. TQlFrxDataSet wraps a client
 * dataset: setDataBase picks the server, setSQL stores the text and fetches its parameters, and
 * UpdateParams fills them from the report. The engine's hooks updateParams and loaded gather state
 * from the engine and hand it to UpdateParams and Loaded. The class registers itself when the
 * module loads, so the engine can create it by name.
 */
#include "reports/UQlFrxDBComponents.h"
#include "data/USClientDataSet.h"
#include "platform/db/TCustomRemoteServer.h"
#include "platform/db/TParams.h"
#include "reportengine/Report.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>

namespace {
TQlFrxDBComponents*& currentComponents() {
  static TQlFrxDBComponents* current = nullptr;
  return current;
}
}  // namespace

TQlFrxDBComponents::TQlFrxDBComponents(QObject* owner) : QObject(owner) {
  // Remembers the instance it replaces, so that destroying this one makes that one current again.
  FOldComponents = currentComponents();
  currentComponents() = this;
}

TQlFrxDBComponents::~TQlFrxDBComponents() {
  // An instance that isn't the current one leaves the pointer alone.
  if (currentComponents() == this) currentComponents() = FOldComponents;
}

TQlFrxDBComponents* TQlFrxDBComponents::Current() { return currentComponents(); }

TQlFrxDataSet::TQlFrxDataSet(QObject* owner) : QObject(owner) {
  // Created without a parent, so the destructor deletes it.
  FQuery = new SClientDataSet(nullptr);
  FQuery->setProviderName(QStringLiteral("DtsPTemporal"));
  setDataBase(nullptr);
  setSQL({});
}

TQlFrxDataSet::~TQlFrxDataSet() { delete FQuery; }

void TQlFrxDataSet::setDataBase(TCustomRemoteServer* db) {
  // With no server given, the current registry's default is taken, which may itself be null.
  if (!db && TQlFrxDBComponents::Current()) db = TQlFrxDBComponents::Current()->DefaultDatabase();
  FQuery->setRemoteServer(db);
  // Read back from the query so that both agree. Connected here means that a server is assigned,
  // not that a connection was tried.
  FDataBase = FQuery->RemoteServer();
  m_connected = FDataBase != nullptr;
}

void TQlFrxDataSet::DesignCreate(const std::vector<TCustomRemoteServer*>& reportServers) {
  if (!reportServers.empty()) setDataBase(reportServers.front());
}

void TQlFrxDataSet::setSQL(const QStringList& lines) {
  FStrings = lines;
  FQuery->setSQL(lines);
  FQuery->FetchParams();  // the parameters the new text names
}

// With no server held, this looks up the default again; one already held is set once more.
void TQlFrxDataSet::BeforeStartReport() { setDataBase(FDataBase); }

namespace {
remote::FieldType typeOf(const QString& name) {
  if (name == QLatin1String("Integer")) return remote::FieldType::Integer;
  if (name == QLatin1String("Float")) return remote::FieldType::Float;
  if (name == QLatin1String("Date")) return remote::FieldType::Date;
  if (name == QLatin1String("Time")) return remote::FieldType::Time;
  if (name == QLatin1String("DateTime")) return remote::FieldType::DateTime;
  // Unknown type names, and known ones in another letter case, count as strings.
  return remote::FieldType::String;
}

// Known to templates from the moment the module is loaded.
const bool registeredAtLoad = (TQlFrxDataSet::Register(), true);
}  // namespace

void TQlFrxDataSet::Register() {
  reportengine::QueryRegistry::registerClass(QStringLiteral("TQlFrxDataSet"), GetDescription(),
                                            [] { return std::make_unique<TQlFrxDataSet>(); });
}

TDataSet* TQlFrxDataSet::dataSet() { return FQuery; }

void TQlFrxDataSet::updateParams() {
  const reportengine::Report* r = report();
  TQlReportContext context;
  context.loadingOrDesigning =
      r && (r->state() == reportengine::ReportState::Loading || r->state() == reportengine::ReportState::Designing);
  // Without a report there is no evaluator, and UpdateParams works with the stored values.
  if (r) context.calc = [r](const QString& e) { return r->evaluate(e); };
  UpdateParams(params(), context);
}

void TQlFrxDataSet::loaded() {
  // Loaded reads this flag to decide whether to open the query, so it has to be set first.
  setStreamedActive(active());
  Loaded();
}

void TQlFrxDataSet::UpdateParams(QVector<reportengine::QueryParam>& reportParams, const TQlReportContext& report) {
  TParams& params = FQuery->Params();
  for (int i = 0; i < params.Count(); ++i) {
    TParam* p = params.Items(i);
    auto rp = std::find_if(reportParams.begin(), reportParams.end(),
                           [p](const reportengine::QueryParam& r) { return r.name.compare(p->Name(), Qt::CaseInsensitive) == 0; });
    // A parameter the report has no entry for keeps what it had.
    if (rp == reportParams.end()) continue;
    p->Clear();
    // In a run the parameter starts unbound; while loading or designing it counts as bound even
    // without a value, and its expression isn't evaluated.
    setBound(p->Name(), report.loadingOrDesigning);
    p->setDataType(typeOf(rp->dataType));
    if (!rp->expression.trimmed().isEmpty() && !report.loadingOrDesigning && report.calc)
      rp->value = report.calc(rp->expression);
    // A null value or an empty text ends here with the parameter cleared. An Integer parameter
    // whose expression gives 42 goes on, is marked bound and receives "42".
    if (rp->value.isNull() || (rp->value.typeId() == QMetaType::QString && rp->value.toString().isEmpty())) continue;
    setBound(p->Name(), true);
    const auto t = typeOf(rp->dataType);
    // Dates and times are passed as values, which spares them a detour through a text format.
    if (t == remote::FieldType::Date || t == remote::FieldType::Time || t == remote::FieldType::DateTime)
      p->setValue(rp->value);
    else
      p->setAsString(rp->value.toString());
  }
}

void TQlFrxDataSet::setBound(const QString& name, bool bound) {
  // Removing first keeps one entry per name, and upper case makes the lookup ignore letter case.
  m_bound.removeAll(name.toUpper());
  if (bound) m_bound << name.toUpper();
}

bool TQlFrxDataSet::ParamBound(const QString& name) const { return m_bound.contains(name.toUpper()); }

QStringList TQlFrxDataSet::GetFieldList(const QStringList& fieldAliases) const {
  if (fieldAliases.isEmpty() && FStrings.isEmpty()) return {};
  if (!fieldAliases.isEmpty()) return fieldAliases;
  // A closed query isn't opened just to learn its fields; the list is then empty.
  return FQuery->Active() ? FQuery->GetFieldNames() : QStringList();
}

void TQlFrxDataSet::Loaded() {
  if (FStreamedActive) FQuery->Open();
}

namespace {
QString serverName(const TCustomRemoteServer* db) {
  // The cast reaches the QObject side of the server, where the name is; a null pointer or a server
  // that isn't a QObject gives an empty text.
  const auto* o = dynamic_cast<const QObject*>(db);
  return o ? o->objectName() : QString();
}
}  // namespace

QString TQlFrxDataSet::DatabaseText() const {
  if (FDataBase) return serverName(FDataBase);
  if (TQlFrxDBComponents* c = TQlFrxDBComponents::Current(); c && c->DefaultDatabase())
    return serverName(c->DefaultDatabase());
  return NotAssignedText();
}

void TQlFrxDataSet::DatabaseRemoved(TCustomRemoteServer* db) {
  // Goes through setDataBase so that the query and the connected flag are updated together with
  // the pointer; the removal of some other server is ignored.
  if (db && db == FDataBase) setDataBase(nullptr);
}
