/*
 * Reads a program's stored reports from GN_DREPO in two steps: read() fetches the list without the
 * templates, and readTemplate() fetches the template of one report when it is needed. Both go
 * through prepare(), which binds the program code, so their statements must contain :FORDREP.
 */
#include "satellites/VMiManRepo/ReportList.h"

#include "platform/db/DbErrors.h"
#include "platform/db/TClientDataSet.h"

namespace ReportList {

namespace {

// The statement sql over the program's reports (parameter FORDREP), set up
// on the generic provider; the caller adds its own parameters and opens it.
void prepare(TClientDataSet& cds, TCustomRemoteServer* connection, const QString& sql, const QString& program) {
  cds.setProviderName(QStringLiteral("DtsPTemporal"));
  cds.setRemoteServer(connection);
  cds.setCommandText(sql);
  cds.ParamByName(QStringLiteral("FORDREP"))->setAsString(program.trimmed());
}

}  // namespace

// The result is ordered by number and is empty when the program has no reports. The report manager
// relies on this order only in that it shows the list as it comes.
QList<StoredReport> read(TCustomRemoteServer* connection, const QString& program) {
  TClientDataSet cds;
  prepare(cds, connection,
          QStringLiteral(" SELECT RMT_DREP, NOM_DREP, RUT_DREP FROM GN_DREPO "
                         " WHERE UPPER(FOR_DREP) = UPPER(:FORDREP) ORDER BY RMT_DREP "),
          program);
  cds.Open();
  QList<StoredReport> out;
  for (cds.First(); !cds.Eof(); cds.Next())
    out << StoredReport{cds.FieldByName(QStringLiteral("RMT_DREP"))->AsInteger(),
                        cds.FieldByName(QStringLiteral("NOM_DREP"))->AsString().trimmed(),
                        cds.FieldByName(QStringLiteral("RUT_DREP"))->AsString().trimmed()};
  return out;
}

QByteArray readTemplate(TCustomRemoteServer* connection, const QString& program, int number) {
  TClientDataSet cds;
  prepare(cds, connection,
          QStringLiteral(" SELECT REP_PLAN FROM GN_DREPO "
                         " WHERE UPPER(FOR_DREP) = UPPER(:FORDREP) AND RMT_DREP = :RMTDREP "),
          program);
  cds.ParamByName(QStringLiteral("RMTDREP"))->setAsInteger(number);
  cds.Open();
  // The report can have been deleted after read() listed it, so no row is an error here. A row
  // whose template is empty passes, and ReportRunner::run refuses it.
  if (cds.IsEmpty()) throw Exception(QStringLiteral("El reporte %1 ya no existe.").arg(number));
  return cds.FieldByName(QStringLiteral("REP_PLAN"))->AsBytes();
}

}  // namespace ReportList
