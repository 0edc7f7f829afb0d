#include "export/UVAccessExport.h"

#include "platform/db/DbErrors.h"
#include "platform/ui/Ui.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

using remote::FieldType;

namespace {

// Pending window events run at least this often, so the wait window stays
// responsive without paying for an event round after every value.
constexpr int kEventsEveryMs = 50;

const QDateTime& dayZero() {
  static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
  return zero;
}

// A date column takes only dates after day zero; otherwise it stays empty.
QVariant dateValue(const TField& f) {
  if (f.IsNull()) return QVariant();
  const QDateTime dt = f.AsDateTime();
  if (!dt.isValid() || dt <= dayZero()) return QVariant();
  return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QVariant columnValue(const TField& f) {
  switch (f.DataType()) {
    case FieldType::Date:
    case FieldType::DateTime: return dateValue(f);
    case FieldType::Float: return f.AsFloat();  // a null float is 0
    default: return f.Value();
  }
}

// Opens (and so creates) the database file on a connection of its own.
class DatabaseFile {
 public:
  explicit DatabaseFile(const QString& fileName)
      : m_name(QStringLiteral("access-export-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(fileName);
    if (!db.open()) throw EDatabaseError(db.lastError().text());
  }
  ~DatabaseFile() {
    { QSqlDatabase::database(m_name, false).close(); }
    QSqlDatabase::removeDatabase(m_name);
  }
  QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

 private:
  QString m_name;
};

[[noreturn]] void raise(const QSqlError& e) {
  const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
  throw EDatabaseError(text);
}

}  // namespace

TVAccessExport::TVAccessExport(QObject* owner) : QObject(owner) {}

QString TVAccessExport::dialogFilter() {
  // What is written is an SQLite database, and the dialog says so.
  return QStringLiteral("Base de Datos SQLite (*.sqlite *.db)");
}

QString TVAccessExport::dialogTitle() { return QStringLiteral("VelmoR - Exportar Base de Datos"); }

QString TVAccessExport::columnDefinition(const TField& field) {
  const QString name = field.FieldName();
  switch (field.DataType()) {
    case FieldType::String:
    case FieldType::FixedString: return name + QStringLiteral(" VARCHAR (%1)").arg(field.Size());
    case FieldType::SmallInt: return name + QStringLiteral(" SMALLINT");
    case FieldType::Integer: return name + QStringLiteral(" INTEGER");
    case FieldType::Float: return name + QStringLiteral(" DOUBLE");
    case FieldType::Date:
    case FieldType::DateTime: return name + QStringLiteral(" DATETIME");
    case FieldType::Blob: return name + QStringLiteral(" LONGBINARY");
    // "MEMO" alone would give the column numeric affinity in SQLite, which
    // turns a memo such as "007" into the number 7; with "TEXT" in its type
    // the column keeps memo text as text, as the desktop database does.
    case FieldType::Memo: return name + QStringLiteral(" MEMO TEXT");
    default: return {};
  }
}

std::vector<TField*> TVAccessExport::exportedFields() const {
  std::vector<TField*> out;
  for (const QString& name : m_campos.lines()) {
    TField* f = m_dataset->FindField(name);
    if (f && f->IsDataField() && !columnDefinition(*f).isEmpty()) out.push_back(f);
  }
  return out;
}

QString TVAccessExport::createStatement() const {
  QStringList columns;
  for (TField* f : exportedFields()) columns << columnDefinition(*f);
  QString joined = columns.join(QLatin1Char(','));
  joined.remove(QLatin1Char('"'));
  return QStringLiteral("CREATE TABLE ") + m_dataset->Name() + QStringLiteral(" (") + joined +
         QStringLiteral(")");
}

void TVAccessExport::ExportarDataSet() {
  QString file = platform::ui().saveFile(dialogTitle(), QString(), dialogFilter());
  if (file.isEmpty()) return;
  if (QFileInfo(file).suffix().isEmpty()) file += QLatin1Char('.') + defaultExtension();
  exportTo(file);
}

void TVAccessExport::exportTo(const QString& fileName) {
  if (!m_dataset) throw EDatabaseError(QStringLiteral("Propiedad Dataset no ha sido asignada."));
  // An existing database is never replaced.
  if (QFileInfo::exists(fileName))
    throw EDatabaseError(
        QStringLiteral("El archivo '%1' ya existe. Elija otro nombre para la base de datos.").arg(fileName));
  FDataSetAfterScroll = nullptr;
  FDataSetBeforeScroll = nullptr;
  FDataSetCalcFields = nullptr;
  if (OnStart) OnStart();
  TDataSet& ds = *m_dataset;
  ds.DisableControls();
  std::swap(FDataSetCalcFields, ds.OnCalcFields);
  std::swap(FDataSetAfterScroll, ds.AfterScroll);
  std::swap(FDataSetBeforeScroll, ds.BeforeScroll);
  const auto restore = [&] {
    if (FDataSetCalcFields) ds.OnCalcFields = FDataSetCalcFields;
    if (FDataSetAfterScroll) ds.AfterScroll = FDataSetAfterScroll;
    if (FDataSetBeforeScroll) ds.BeforeScroll = FDataSetBeforeScroll;
    if (ds.Active()) ds.First();
    ds.EnableControls();
    if (OnFinish) OnFinish();
  };
  try {
    DatabaseFile file(fileName);
    QSqlDatabase db = file.db();
    QSqlQuery create(db);
    if (!create.exec(createStatement())) raise(create.lastError());
    copyRows(db, exportedFields());
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TVAccessExport::copyRows(QSqlDatabase& db, const std::vector<TField*>& fields) {
  QStringList names, marks;
  for (TField* f : fields) {
    names << f->FieldName();
    marks << QStringLiteral("?");
  }
  QSqlQuery insert(db);
  if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(m_dataset->Name(), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
    raise(insert.lastError());
  // One transaction for speed; on an error the rows copied so far are
  // committed, as each row is posted on its own.
  db.transaction();
  QElapsedTimer sinceEvents;
  sinceEvents.start();
  TDataSet& ds = *m_dataset;
  try {
    for (ds.First(); !ds.Eof(); ds.Next()) {
      for (int c = 0; c < int(fields.size()); ++c) insert.bindValue(c, columnValue(*fields[c]));
      if (!insert.exec()) raise(insert.lastError());
      if (sinceEvents.elapsed() >= kEventsEveryMs) {
        platform::ui().processMessages();
        sinceEvents.restart();
      }
    }
  } catch (...) {
    db.commit();
    throw;
  }
  if (!db.commit()) raise(db.lastError());
}
