/*
 * Runs a modal dialog that lists one program's dynamic reports and deletes the rows the user
 * marks. EliminarReporteDinamico opens the list for the given server and program, blocks while the
 * dialog runs, then closes the dataset and reports the outcome. The accept button does the
 * deleting inside the dialog and leaves its results in m_deleted and m_error, which
 * EliminarReporteDinamico reads once the modal loop has returned.
 */
#include "reports/UEliminarDRepo.h"
#include "controls/UVelmorDBgrid.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "platform/ui/Ui.h"
#include "reports/DynamicReportMenu.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TFrmEliminarDRepo::TFrmEliminarDRepo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmEliminarDRepo"));
  setWindowTitle(QStringLiteral("Eliminar Reportes Dinámicos"));
  resize(366, 261);
  QrDRepo = new SClientDataSet(this);
  QrDRepo->setObjectName(QStringLiteral("QrDRepo"));
  QrDRepo->setProviderName(QStringLiteral("DtsPTemporal"));
  DtsDRepo = new SDataSource(this);
  DtsDRepo->setDataSet(QrDRepo);

  auto* lay = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("Seleccione los Reportes a Eliminar :"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  DBGrdDRepo = new TVelmorDBgrid(this);
  DBGrdDRepo->setObjectName(QStringLiteral("DBGrdDRepo"));
  DBGrdDRepo->setOptions({dgTitles, dgColLines, dgRowLines, dgRowSelect, dgAlwaysShowSelection, dgMultiSelect});
  DBGrdDRepo->setReadOnly(true);
  DBGrdDRepo->AddColumn(QStringLiteral("NOM_DREP"), QString(), 320);
  DBGrdDRepo->setDataSource(DtsDRepo);
  BitBtn1 = new QPushButton(QStringLiteral("&Aceptar"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2 = new QPushButton(QStringLiteral("&Cancelar"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  lay->addWidget(Label1);
  lay->addWidget(DBGrdDRepo, 1);
  lay->addLayout(buttons);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
}

TFrmEliminarDRepo::~TFrmEliminarDRepo() = default;

void TFrmEliminarDRepo::EliminarReporteDinamico(SDCOMConnection* pDCServidor, qint16, const QString& pStNombProg,
                                                const QString&, const QString&, const QString&,
                                                const QString& pStTituloForma, bool& pBoEliminoReporte) {
  m_titulo = pStTituloForma;
  // Both results are reset on each call, so a dialog object used again doesn't report an earlier
  // run.
  m_deleted = false;
  m_error = nullptr;
  QrDRepo->setRemoteServer(pDCServidor);
  QrDRepo->setCommandText(dynreports::ReportsStatement());
  QrDRepo->ParamByName(QStringLiteral("FORDREP"))->setAsString(pStNombProg);
  QrDRepo->Open();
  platform::ui().runModal(*this);
  QrDRepo->Close();
  // Handed out before the rethrow, so the caller's variable is set even when a deletion failed
  // part way.
  pBoEliminoReporte = m_deleted;
  if (m_error) std::rethrow_exception(m_error);
}

void TFrmEliminarDRepo::BitBtn1Click() {
  // An exception must not leave a slot and pass through Qt's event loop, so it is parked here and
  // the dialog still closes.
  try {
    deleteMarkedRows();
  } catch (...) {
    m_error = std::current_exception();
  }
  done(platform::mrOk);
}

void TFrmEliminarDRepo::deleteMarkedRows() {
  QList<int> rows;
  for (const QModelIndex& i : DBGrdDRepo->selectionModel()->selectedRows()) rows << i.row();
  // Nothing marked, or an answer other than yes, leaves m_deleted false; the dialog closes all the
  // same.
  if (rows.isEmpty()) return;
  if (platform::ui().messageBox(QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"),
                                m_titulo, platform::MsgIcon::Question,
                                platform::MsgButtons::YesNo) != platform::mrYes)
    return;
  // Bookmarks first: each deletion renumbers the rows after it.
  QList<TBookmark> marks;
  for (int row : rows) {
    // Grid rows count from 0 and record numbers from 1: marked row 0 is record 1.
    QrDRepo->setRecNo(row + 1);
    marks << QrDRepo->GetBookmark();
  }
  // Set before the first Delete: if the second of three deletions throws, the first has already
  // run and the caller still learns that the list changed.
  m_deleted = true;
  for (TBookmark b : marks) {
    QrDRepo->GotoBookmark(b);
    QrDRepo->Delete();
  }
}
