/*
 * Lists the flag variables of GN_QUENF that match a set of codes for the session's company. On
 * show, FormShow first looks up the company's country with QryTemporal, then builds and runs the
 * flag statement on QryGnQuenf, and fillGrid copies the result into the table. Sentencia and
 * FormShow share the :COD0, :COD1... numbering, so a change to one needs the same change in the
 * other.
 */
#include "framework/UDlgQuenflags.h"

#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "platform/db/Fields.h"
#include "platform/db/TParams.h"
#include "platform/ui/DBControlErrors.h"
#include "session/Session.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The dataset is a child of owner, which deletes it; here that is the dialog, so both datasets
// last as long as it does.
SClientDataSet* scratch(QObject* owner, const QString& name, SDCOMConnection* connection) {
  auto* ds = new SClientDataSet(owner);
  ds->setObjectName(name);
  ds->setProviderName(QStringLiteral("DtsPTemporal"));
  ds->setRemoteServer(connection);
  ds->setReadOnly(true);
  return ds;
}

}  // namespace

TDlgQuenflags::TDlgQuenflags(QWidget* owner, SDCOMConnection* connection, const QStringList& codes)
    : QDialog(owner), m_codes(codes) {
  setObjectName(QStringLiteral("DlgQuenflags"));
  setWindowTitle(QStringLiteral("Quenflags asociados al proceso"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QryTemporal = scratch(this, QStringLiteral("QryTemporal"), connection);
  QryGnQuenf = scratch(this, QStringLiteral("QryGnQuenf"), connection);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  DBGrid1 = new QTableWidget(0, 3, this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descripción"), QStringLiteral("Valor")});
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  const int widths[] = {76, 412, 96};
  for (int i = 0; i < 3; ++i) DBGrid1->setColumnWidth(i, widths[i]);
  DBGrid1->verticalHeader()->hide();
  root->addWidget(DBGrid1);
  resize(632, 192);
}

// Rows with company 0 or country 0 match as well as the specific ones. Two codes add " AND
// (COD_VARI = :COD0  OR COD_VARI = :COD1 )"; the brackets keep the ORs from escaping the company
// and country conditions. With no codes nothing is added, and the flags are not limited by code.
QString TDlgQuenflags::Sentencia(int codeCount) {
  QString sql = QStringLiteral(
      " SELECT COD_VARI, DES_VARI, VAL_VARI  FROM GN_QUENF  WHERE ((EMP_VARI = :EMPVARI) OR (EMP_VARI = 0)) AND  "
      "      ((PAI_VARI = :PAIVARI) OR (PAI_VARI = 0))");
  // The codes go as parameters, never as text inside the statement.
  for (int i = 0; i < codeCount; ++i)
    sql += (i == 0 ? QStringLiteral(" AND (COD_VARI = :COD%1 ") : QStringLiteral(" OR COD_VARI = :COD%1 ")).arg(i);
  if (codeCount > 0) sql += ')';
  return sql;
}

// Returns country 1 when the company has no row in GN_EMPRE. The value is read before the dataset
// is closed, since the field belongs to the open row.
int TDlgQuenflags::companyCountry(int company) {
  QryTemporal->Close();
  QryTemporal->setFilter(QString());
  QryTemporal->setFiltered(false);
  QryTemporal->setCommandText(QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :CODEMPR"));
  QryTemporal->ParamByName(QStringLiteral("CODEMPR"))->setAsInteger(company);
  QryTemporal->Open();
  const int country = QryTemporal->IsEmpty() ? 1 : QryTemporal->FieldByName(QStringLiteral("PAI_EMPR"))->AsInteger();
  QryTemporal->Close();
  return country;
}

void TDlgQuenflags::FormShow() {
  // Text that is not a number becomes company 0.
  const int company = gStCodEmpr.toInt();
  const int country = companyCountry(company);
  QryGnQuenf->Close();
  QryGnQuenf->setFilter(QString());
  QryGnQuenf->setFiltered(false);
  // The statement is set before its parameters are filled, and it is built for exactly the number
  // of codes the loop below binds.
  QryGnQuenf->setCommandText(Sentencia(int(m_codes.size())));
  QryGnQuenf->ParamByName(QStringLiteral("EMPVARI"))->setAsInteger(company);
  QryGnQuenf->ParamByName(QStringLiteral("PAIVARI"))->setAsInteger(country);
  for (int i = 0; i < m_codes.size(); ++i)
    QryGnQuenf->ParamByName(QStringLiteral("COD%1").arg(i))->setAsString(m_codes.at(i));
  QryGnQuenf->Open();
  fillGrid();
}

void TDlgQuenflags::fillGrid() {
  // Dropping the old rows first lets FormShow run again without leaving stale ones.
  DBGrid1->setRowCount(0);
  int r = 0;
  for (QryGnQuenf->First(); !QryGnQuenf->Eof(); QryGnQuenf->Next(), ++r) {
    DBGrid1->insertRow(r);
    const QString cells[] = {QryGnQuenf->FieldByName(QStringLiteral("COD_VARI"))->AsString().trimmed(),
                             QryGnQuenf->FieldByName(QStringLiteral("DES_VARI"))->AsString().left(4000),
                             QryGnQuenf->FieldByName(QStringLiteral("VAL_VARI"))->AsString().trimmed()};
    for (int c = 0; c < 3; ++c) DBGrid1->setItem(r, c, new QTableWidgetItem(cells[c]));
    // Must follow the loop above: item() returns null until the cell has been set.
    DBGrid1->item(r, 0)->setTextAlignment(Qt::AlignCenter);
  }
  QryGnQuenf->First();
}

void TDlgQuenflags::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Queries anew on each show, with the database work run inside DBGuard.
  DBGuard([this] { FormShow(); });
}
