/*
 * Resolves the names and calls in expressions while a report runs. Fields are read at the row the
 * layout has set, without moving the dataset's cursor; other names go through system values, the
 * report's handler and its variables. Variables are expressions themselves, so identifier and
 * evaluate can call each other recursively.
 */
#include "reportengine/layout/RunContext.h"
#include "platform/db/FormatSettings.h"
#include "reportengine/Report.h"
#include "reportengine/ReportError.h"

namespace reportengine {

RunContext::RunContext(const Report& report)
    : started(QDateTime::currentDateTime()), m_report(report) {}

int RunContext::rowOf(const TDataSet* ds) const {
  auto it = m_rows.find(ds);
  // Datasets that the layout isn't stepping through are read at their own current row.
  return it != m_rows.end() ? *it : ds->currentRow();
}

TDataSet* RunContext::requireDataSet(const QString& name) const {
  TDataSet* ds = m_report.dataSet(name);
  if (!ds)
    throw EReportError(QStringLiteral("El conjunto de datos \"%1\" no está enlazado al reporte.").arg(name));
  return ds;
}

TField* RunContext::requireField(const QString& dataSet, const QString& field) const {
  TDataSet* ds = requireDataSet(dataSet);
  TField* f = ds->FindField(field);
  if (!f)
    throw EReportError(QStringLiteral("El campo \"%1\" no existe en \"%2\".").arg(field, dataSet));
  return f;
}

QVariant RunContext::fieldValue(const QString& dataSet, const QString& field) {
  TField* f = requireField(dataSet, field);
  TDataSet* ds = f->DataSet();
  const int row = ds->Active() ? rowOf(ds) : -1;
  // A closed dataset or a row out of range, as in an empty one, gives an invalid value instead of
  // an error; an unknown dataset or field has already thrown.
  return row < 0 || row >= ds->RecordCount() ? QVariant() : ds->valueAt(row, f);
}

QString RunContext::fieldText(const QString& dataSet, const QString& field) {
  TField* f = requireField(dataSet, field);
  TDataSet* ds = f->DataSet();
  const int row = ds->Active() ? rowOf(ds) : -1;
  return row < 0 || row >= ds->RecordCount() ? QString() : ds->displayTextAt(row, f);
}

bool RunContext::systemValue(const QString& name, QVariant& value) const {
  const QString n = name.toUpper();
  if (n == "PAGE#") value = qint64(page);
  else if (n == "LINE#") value = qint64(line);
  else if (n == "DATE") value = DateToStr(started.date());
  else if (n == "TIME") value = TimeToStr(started.time());
  else return false;
  return true;
}

QVariant RunContext::identifier(const QString& name) {
  QVariant value;
  // System values win over the handler, and the handler over variables. A handler declines a name
  // by leaving value invalid.
  if (systemValue(name, value)) return value;
  if (m_report.onGetValue) {
    m_report.onGetValue(name, value);
    if (value.isValid()) return value;
  }
  if (const Variable* v = m_report.variables().find(name)) {
    if (v->expression.trimmed().isEmpty()) return QString();
    // A variable that refers to itself, directly or through others, would recurse without end; the
    // depth limit turns that into a report error.
    if (m_depth > 32)
      throw EReportError(QStringLiteral("La variable \"%1\" se usa a sí misma.").arg(name));
    ++m_depth;
    try {
      value = evaluate(v->expression);
    } catch (...) {
      // The depth is restored on failure too, or later lookups would reach the limit too early.
      --m_depth;
      throw;
    }
    --m_depth;
    return value;
  }
  throw EReportError(QStringLiteral("Variable desconocida en el reporte: \"%1\".").arg(name));
}

QVariant RunContext::call(const QString& name, const QVariantList& args) {
  QVariant result;
  // Built-ins come first, so a user function of the same name is never reached.
  if (callBuiltIn(name, args, result)) return result;
  for (const UserFunction& f : m_report.functions()) {
    if (f.name().compare(name, Qt::CaseInsensitive) != 0) continue;
    // Without a handler, a declared function returns result as it stands rather than throwing.
    if (m_report.onUserFunction) m_report.onUserFunction(name, args, result);
    return result;
  }
  throw EReportError(QStringLiteral("Función desconocida en el reporte: \"%1\".").arg(name));
}

// Parses on each call and passes this context as the source, so nested names come back to
// identifier.
QVariant RunContext::evaluate(const QString& expression) {
  return Expression::parse(expression).evaluate(*this);
}

}  // namespace reportengine
