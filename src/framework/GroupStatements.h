#pragma once
// Statements of the group delete and group update of a master form, built
// from the main dataset's command text: the single-table check, the DELETE,
// the UPDATE with its audit parameters and the table name of the summary
// audit row. Pure text work; the form asks and sends.
#include <QString>
#include <QStringList>
#include <QVector>
#include "platform/db/DbErrors.h"

namespace groupsql {

// Refusal of a group statement; message() is the user's text.
class GroupSqlError : public Exception {
 public:
  using Exception::Exception;
};

inline const QString kSingleTable = QStringLiteral("La consulta principal debe ser de una única tabla.");
inline const QString kNoCompany = QStringLiteral(
    "La consulta principal no está restringida a una empresa: no se permite la operación en grupo sobre toda la tabla.");

// Position of a keyword (case-insensitive, whole word) outside single-quoted
// literals, from `from` on; -1 when absent.
int findKeyword(const QString& text, const QString& keyword, int from = 0);

// True when the main query reads exactly one table (no "," in its FROM part,
// no JOIN anywhere).
bool esTablaUnica(const QString& commandText);

// The two lines of the group DELETE: " DELETE " and "<table> <condition>".
// The condition keeps its text (string constants untouched), loses the alias
// prefix outside literals unless it holds a sub-query, and stops before
// ORDER BY. Throws GroupSqlError for several tables or a selection without
// the company restriction.
QStringList generarSqlBorrado(const QString& commandText);

// One row of the update dialog: field name, type letter ("S", "N", "D" or
// empty) and the value typed (empty: not changed).
struct UpdateItem {
  QString name;
  QString type;
  QString value;
};

// The SET part for the rows with a value ("set  A = 1,  B = 'x'"); empty when
// no row has one. Throws GroupSqlError for a non-numeric "N" value or a
// value for a field whose type the statement cannot express.
QString buildSetPart(const QVector<UpdateItem>& items);

// The group UPDATE: "Update <table> <set part>, ACT_USUA = :PST_COD_USUA,
// ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA <where part>", or empty
// when no row has a value. Throws GroupSqlError like generarSqlBorrado.
QString buildGroupUpdate(const QString& commandText, const QVector<UpdateItem>& items);

// Table name for the summary audit row of a group statement of type "D"
// (delete) or "E" (update).
QString tablaDeLog(const QString& statement, const QString& type);

// The per-record change list "CAMPO=VALOR,CAMPO=VALOR" split into pairs.
QVector<QPair<QString, QString>> splitChangeList(const QString& changes);

// True when `value` is a plain SQL number: optional sign, figures, optional
// decimal point and figures.
bool isPlainNumber(const QString& value);
// True when `value` is a date, optionally with a time, in the session's short
// date format or in ISO form (yyyy-MM-dd).
bool isDateText(const QString& value);

} // namespace groupsql
