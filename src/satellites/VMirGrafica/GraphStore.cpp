/*
 * Each operation opens its own fresh copy of the program's rows, works on it in memory and
 * discards it, so no dataset is shared between calls. Writes change that copy first and then send
 * the change log to the server in one step. Definitions travel as text in one column, while number
 * and name have columns of their own.
 */
#include "satellites/VMirGrafica/GraphStore.h"

#include "platform/db/DbErrors.h"
#include "platform/db/TClientDataSet.h"

#include <QDateTime>
#include <memory>

namespace {

const char kSelect[] = " SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA ";

// The program's rows, open on the generic provider.
std::unique_ptr<TClientDataSet> openRows(TCustomRemoteServer* connection, const QString& program) {
  auto cds = std::make_unique<TClientDataSet>();
  cds->setProviderName(QStringLiteral("DtsPTemporal"));
  cds->setRemoteServer(connection);
  cds->setCommandText(QString::fromLatin1(kSelect));
  cds->ParamByName(QStringLiteral("P_FOR_DGRA"))->setAsString(program);
  cds->Open();
  return cds;
}

// Number and name are set after parsing, because fromText returns a new definition that holds
// neither.
GraphDefinition current(TClientDataSet& cds) {
  GraphDefinition d = GraphDefinition::fromText(cds.FieldByName(QStringLiteral("DEF_DGRA"))->AsString());
  d.number = cds.FieldByName(QStringLiteral("RMT_DGRA"))->AsInteger();
  d.name = cds.FieldByName(QStringLiteral("NOM_DGRA"))->AsString().trimmed();
  return d;
}

// Applies the change log; a rejected change raises the server's message.
void apply(TClientDataSet& cds) {
  QString message;
  // Only the first error's text is kept for the exception. The handler refers to a local variable,
  // so applying must remain the last thing done with the dataset.
  cds.OnReconcileError = [&](TClientDataSet*, EReconcileError& e, TUpdateKind, TReconcileAction& action) {
    if (message.isEmpty()) message = e.Message();
    action = raCancel;
  };
  // Zero means that no error is tolerated; a positive result is the number of errors met.
  if (cds.ApplyUpdates(0) > 0) {
    cds.CancelUpdates();
    throw EDatabaseError(QStringLiteral("No se pudo guardar la gráfica: ") + message);
  }
}

// Leaves the dataset on the matching row, which the callers then read, edit or delete.
bool locate(TClientDataSet& cds, int number) {
  for (cds.First(); !cds.Eof(); cds.Next())
    if (cds.FieldByName(QStringLiteral("RMT_DGRA"))->AsInteger() == number) return true;
  return false;
}

}  // namespace

GraphStore::GraphStore(TCustomRemoteServer* connection, QString program)
    : m_program(program.trimmed()), m_connection(connection) {}

QList<GraphDefinition> GraphStore::list() const {
  auto cds = openRows(m_connection, m_program);
  QList<GraphDefinition> out;
  for (cds->First(); !cds->Eof(); cds->Next()) out << current(*cds);
  // The query has no ORDER BY, so the order is made here.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return out;
}

bool GraphStore::find(int number, GraphDefinition& out) const {
  auto cds = openRows(m_connection, m_program);
  // When nothing matches, out is left as the caller passed it.
  if (!locate(*cds, number)) return false;
  out = current(*cds);
  return true;
}

int GraphStore::insert(GraphDefinition def, const QString& user) {
  if (def.name.trimmed().isEmpty()) throw Exception(QStringLiteral("Escriba el nombre de la gráfica."));
  auto cds = openRows(m_connection, m_program);
  // One above the highest number in use, or 1 when there are none. With 1, 2 and 5 stored the next
  // is 6: gaps are not filled, but deleting 5 makes 3 the next.
  int next = 1;
  for (cds->First(); !cds->Eof(); cds->Next())
    next = std::max(next, cds->FieldByName(QStringLiteral("RMT_DGRA"))->AsInteger() + 1);
  cds->Append();
  cds->FieldByName(QStringLiteral("ACT_USUA"))->setAsString(user.left(8));
  cds->FieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(QDateTime::currentDateTime());
  cds->FieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
  cds->FieldByName(QStringLiteral("FOR_DGRA"))->setAsString(m_program);
  cds->FieldByName(QStringLiteral("RMT_DGRA"))->setAsInteger(next);
  // The name is cut to 50 characters, the same limit the name boxes in the windows set.
  cds->FieldByName(QStringLiteral("NOM_DGRA"))->setAsString(def.name.trimmed().left(50));
  cds->FieldByName(QStringLiteral("DEF_DGRA"))->setAsString(def.toText());
  cds->Post();
  apply(*cds);
  return next;
}

void GraphStore::update(const GraphDefinition& def) {
  if (def.name.trimmed().isEmpty()) throw Exception(QStringLiteral("Escriba el nombre de la gráfica."));
  auto cds = openRows(m_connection, m_program);
  // The rows were just read again, so a graph deleted since the window listed it is reported here.
  if (!locate(*cds, def.number))
    throw Exception(QStringLiteral("La gráfica %1 ya no existe.").arg(def.number));
  cds->Edit();
  cds->FieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("M"));
  cds->FieldByName(QStringLiteral("NOM_DGRA"))->setAsString(def.name.trimmed().left(50));
  cds->FieldByName(QStringLiteral("DEF_DGRA"))->setAsString(def.toText());
  cds->Post();
  apply(*cds);
}

void GraphStore::remove(const QList<int>& numbers) {
  auto cds = openRows(m_connection, m_program);
  // Each search restarts at the first row, so the order of the numbers does not matter and one
  // that is already gone is skipped. The deletions stay in the change log until the single apply
  // below.
  for (int n : numbers)
    if (locate(*cds, n)) cds->Delete();
  apply(*cds);
}
