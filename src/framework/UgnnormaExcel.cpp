// The master form's exports to a spreadsheet: the button and menu rights,
// the entry point over the main dataset or the form's richer export query,
// and the organisation-tree level columns of that query.
#include "framework/Ugnnorma.h"

#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "export/DGnArbol.h"
#include "export/UGnExcex.h"
#include "platform/db/Fields.h"
#include "platform/ui/GuardedConnect.h"
#include "platform/ui/Ui.h"
#include "session/Session.h"

#include <QAction>
#include <QRegularExpression>
#include <QToolButton>

namespace {

// The condition part (from WHERE, up to ORDER BY) and the order part of a
// statement. A statement without WHERE gets an always-true one, so the
// export query's " AND ..." pieces still make a valid statement.
struct StatementParts {
  QString condition, order;
};

// Searches an upper-case copy but cuts from the original, so the text keeps its case. "select *
// from T where A=1 order by B" gives the condition "where A=1" and the order "order by B". Without
// ORDER BY the order stays empty and the condition runs to the end.
StatementParts splitStatement(const QString& sql) {
  const QString upper = sql.toUpper();
  const int orderAt = upper.indexOf(QStringLiteral("ORDER BY"));
  const int whereAt = upper.indexOf(QStringLiteral("WHERE"));
  const int condEnd = orderAt >= 0 ? orderAt : sql.size();
  StatementParts p;
  if (orderAt >= 0) p.order = sql.mid(orderAt).trimmed();
  p.condition = whereAt >= 0 && whereAt < condEnd ? sql.mid(whereAt, condEnd - whereAt).trimmed()
                                                  : QStringLiteral("WHERE 1=1");
  return p;
}

// Pairs parameters by index, not by name, and stops at the shorter list; surplus ones on either
// side are left alone. A pure date is passed on as a date-time at the start of that day.
void copyParamsByPosition(const TClientDataSet& from, TClientDataSet& to) {
  const int n = qMin(from.Params().Count(), to.Params().Count());
  for (int i = 0; i < n; ++i) {
    const QVariant v = from.Params()[i].Value();
    to.Params()[i].setValue(v.typeId() == QMetaType::QDate ? QVariant(v.toDate().startOfDay()) : v);
  }
}

[[noreturn]] void binaryFields() {
  throw Exception(QString::fromUtf8(
      "La consulta tiene campos Binarios los cuales no pueden ser exportados a MS Excel.\rValide por favor."));
}

TField* addCalculatedText(TDataSet& ds, const QString& name, int size, const QString& label) {
  auto* f = ds.addField<TStringField>(name, size, fkCalculated);
  f->setDisplayWidth(size);
  f->setDisplayLabel(label);
  return f;
}

}  // namespace

void TfrmFormaMaestro::wireExcelExport() {
  guardedConnect(SpExportaExcel, &QToolButton::clicked, this, &TfrmFormaMaestro::SpBExcelClick);
  // The export query's dataset reads for one export: no company filter and
  // no audit stamps.
  CdsTmpExpExcel->setCompany(0);
  CdsTmpExpExcel->setSAuditFields(false);
}

// One right, mayPrint, governs both buttons and both menu items, so m_rights must be filled before
// this runs.
void TfrmFormaMaestro::applyExportRights() {
  const bool allowed = m_rights.mayPrint();
  for (QToolButton* b : {SpExportaExcel, spAccessExport}) b->setEnabled(allowed);
  for (QAction* a : {Texto1, MnuIExportXML}) a->setEnabled(allowed);
}

void TfrmFormaMaestro::SpBExcelClick() {
  TDataSet* main = MainDataSet();
  if (!main || !main->Active() || main->IsEmpty())
    throw Exception(QStringLiteral("No ha seleccionado registros para Exportar."));
  // Without an export query the chooser works straight on the main dataset; with one, the records
  // are read afresh through CdsTmpExpExcel.
  if (gStSqlExcel.trimmed().isEmpty()) {
    TFrmExcelex chooser(this);
    chooser.PStGn_CamposExp(main, gStTipoUsuario);
    return;
  }
  exportThroughQuery();
}

void TfrmFormaMaestro::exportThroughQuery() {
  auto* main = dynamic_cast<TClientDataSet*>(MainDataSet());
  platform::BusyCursor busy;
  // Closes the dataset on every way out, exceptions included. The chooser is declared inside the
  // try block, so it is gone before the dataset closes.
  struct CloseAtEnd {
    SClientDataSet* ds;
    ~CloseAtEnd() { ds->Close(); }
  } closeAtEnd{CdsTmpExpExcel};
  try {
    SClientDataSet& tmp = *CdsTmpExpExcel;
    tmp.Close();
    tmp.setObjectName(gStNomProg);
    // The dataset is a member reused by each export, so the handler, fields and definitions of the
    // previous run are dropped first.
    tmp.OnCalcFields = nullptr;
    tmp.clearFields();
    tmp.FieldDefs().clear();
    const StatementParts parts = splitStatement(main ? main->CommandText() : QString());

    // Probe without rows: the shape of the export query.
    tmp.setCommandText(gStSqlExcel + u' ' + parts.condition + QStringLiteral("\r\n AND 1=0 ") + parts.order);
    if (main) copyParamsByPosition(*main, tmp);
    tmp.Open();
    for (TField* f : tmp.FieldList())
      if (f->className() == u"TBlobField") binaryFields();
    // Held by value, so the definitions survive the Close and the clearing of fields that follow.
    const QVector<remote::FieldDef> defs = tmp.FieldDefs();
    tmp.Close();
    buildExportFields(tmp, defs);

    QString condition = parts.condition;
    // The main statement may itself carry "AND 1=0", which would leave the export without rows:
    // "WHERE A=1 AND 1=0" becomes "WHERE A=1 ". The probe's own copy was never part of
    // parts.condition.
    condition.remove(QRegularExpression(QStringLiteral("AND 1=0"), QRegularExpression::CaseInsensitiveOption));
    TFrmExcelex chooser(this);
    tmp.setCommandText(gStSqlExcel + u' ' + condition + QStringLiteral("\r\n") + parts.order);
    if (main) copyParamsByPosition(*main, tmp);
    tmp.Open();
    if (tmp.IsEmpty()) throw Exception(QStringLiteral("No se han encontrado registros para exportar."));
    // The level columns of the first record are worked out now, so a
    // missing tree service is reported before the chooser opens.
    if (tmp.OnCalcFields) tmp.FieldByName(QStringLiteral("DtfNmbNiv1"))->Value();
    chooser.PStGn_CamposExp(&tmp, gStTipoUsuario);
  } catch (const EAbort&) {
    // Passed on unchanged, ahead of the general clause, which would turn a silent abort into a
    // visible export error.
    throw;
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Error al Exportar a Excel: ") + errorText(e));
  }
}

// Rebuilds the fields from the probe's definitions, adds the calculated level columns, then copies
// labels, visibility and number formats from the main dataset. It runs while tmp is closed,
// between the probe and the real read.
void TfrmFormaMaestro::buildExportFields(SClientDataSet& tmp, const QVector<remote::FieldDef>& defs) {
  tmp.clearFields();
  for (const remote::FieldDef& d : defs) {
    auto f = CreateField(d.type, d.size);
    f->setFieldName(d.name);
    tmp.addField(std::move(f));
  }
  int levels = 0;
  // Each COD_NIVn present brings a name column: COD_NIV3 adds DtfNmbNiv3, labelled "Nombre Nivel
  // 3". The FindField tests avoid a second field when the query already returns one of that name.
  // DtfCodNiveles is added only along with level 7.
  for (int n = 1; n <= 7; ++n) {
    if (!tmp.FindField(QStringLiteral("COD_NIV%1").arg(n))) continue;
    ++levels;
    if (!tmp.FindField(QStringLiteral("DtfNmbNiv%1").arg(n)))
      addCalculatedText(tmp, QStringLiteral("DtfNmbNiv%1").arg(n), 90, QStringLiteral("Nombre Nivel %1").arg(n));
    if (n == 7 && !tmp.FindField(QStringLiteral("DtfCodNiveles")))
      addCalculatedText(tmp, QStringLiteral("DtfCodNiveles"), 20, QString::fromUtf8("Códigos de Nivel"));
  }
  // The handler is set only when all seven level codes are present; exportThroughQuery also tests
  // it to decide whether to work out the first record early.
  if (levels == 7) tmp.OnCalcFields = [this](TDataSet* ds) { ExpExcelOnCalcFields(ds); };

  TDataSet* main = MainDataSet();
  for (TField* f : tmp.FieldList()) {
    if (!f->IsDataField()) continue;
    // Each data field of the export query needs a field of the same name in the main dataset, or
    // the export stops here. Extra fields in the main dataset do no harm.
    const TField* m = main->FindField(f->FieldName());
    if (!m)
      throw Exception(QStringLiteral(
          "La estructura de Dataset de exportación no es igual al Dataset principal. Valide por favor."));
    if (m->HasDisplayLabel()) f->setDisplayLabel(m->DisplayLabel());
    f->setVisible(m->Visible());
    // The main dataset's field type decides here, not the export field's; an empty display format
    // leaves the export field's own in place.
    if (dynamic_cast<const TFloatField*>(m)) {
      if (!m->DisplayFormat().isEmpty()) f->setDisplayFormat(m->DisplayFormat());
      f->setCurrency(m->Currency());
    }
  }
}

// Fills the level columns of the current record from its RMT_NIVE value, through the form's own
// connection. The global tree module must exist beforehand; otherwise this raises, and
// exportThroughQuery adds its export prefix when the early read of DtfNmbNiv1 triggers it.
void TfrmFormaMaestro::ExpExcelOnCalcFields(TDataSet* DataSet) {
  TDtmGnArbol* tree = TDtmGnArbol::Global();
  if (!tree)
    throw Exception(QString::fromUtf8("El DataModule del Árbol de Nómina no ha sido asignado. Valide por favor."));
  tree->LlenarNiveles(DCOMCnction, DataSet, DataSet->FieldByName(QStringLiteral("RMT_NIVE"))->Value(), AppTag());
}
