/*
 * Lists a program's stored reports in a table and runs the selected one over the caller's rows.
 * The list is read once, when the window is built; the template is fetched anew at each run.
 * m_reports and the table run in parallel, so a table row number is also the index of its report.
 * Connection and rows belong to the caller and must outlive the window.
 */
#include "satellites/VMiManRepo/ReportManagerWindow.h"

#include "platform/ui/Ui.h"
#include "satellites/VMiManRepo/ReportRunner.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFrmManRepo::TFrmManRepo(QWidget* parent, TCustomRemoteServer* connection, QString program, TDataSet* rows)
    : QDialog(parent), m_connection(connection), m_program(std::move(program)), m_rows(rows) {
  setObjectName(QStringLiteral("FrmManRepo"));
  setWindowTitle(QStringLiteral("VelmoR - Administrador de Reportes"));
  TblReportes = new QTableWidget(0, 3, this);
  TblReportes->setObjectName(QStringLiteral("TblReportes"));
  TblReportes->setHorizontalHeaderLabels({QStringLiteral("Número"), QStringLiteral("Nombre"), QStringLiteral("Ruta")});
  TblReportes->setSelectionBehavior(QAbstractItemView::SelectRows);
  TblReportes->setSelectionMode(QAbstractItemView::SingleSelection);
  TblReportes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TblReportes->verticalHeader()->setVisible(false);
  TblReportes->horizontalHeader()->setStretchLastSection(true);
  TblReportes->setMinimumSize(520, 240);
  auto* ejecutar = new QPushButton(QStringLiteral("&Ejecutar"), this);
  ejecutar->setObjectName(QStringLiteral("BtnEjecutar"));
  auto* salir = new QPushButton(QStringLiteral("&Salir"), this);
  salir->setObjectName(QStringLiteral("BtnSalir"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ejecutar);
  buttons->addWidget(salir);
  auto* root = new QVBoxLayout(this);
  root->addWidget(new QLabel(QStringLiteral("Reportes del programa ") + m_program + QLatin1Char(':'), this));
  root->addWidget(TblReportes, 1);
  root->addLayout(buttons);
  connect(ejecutar, &QPushButton::clicked, this, &TFrmManRepo::runSelected);
  // The signal carries row and column, which Qt lets the slot ignore; runSelected() takes the
  // table's current row, which the double click has just set.
  connect(TblReportes, &QTableWidget::cellDoubleClicked, this, &TFrmManRepo::runSelected);
  connect(salir, &QPushButton::clicked, this, &QDialog::accept);
  // Comes last because it fills the table created above. An exception from reading the list leaves
  // the constructor, and the window is never shown.
  fill();
}

void TFrmManRepo::fill() {
  m_reports = ReportList::read(m_connection, m_program);
  // The rows must exist before setItem, which does nothing for a cell outside the table.
  TblReportes->setRowCount(int(m_reports.size()));
  // Table row i has to stay m_reports[i]: sorting the table on its own would make runSelected()
  // start a different report. The table takes ownership of the items.
  for (int i = 0; i < m_reports.size(); ++i) {
    TblReportes->setItem(i, 0, new QTableWidgetItem(QString::number(m_reports[i].number)));
    TblReportes->setItem(i, 1, new QTableWidgetItem(m_reports[i].name));
    TblReportes->setItem(i, 2, new QTableWidgetItem(m_reports[i].path));
  }
  // Makes the first report the current one, so Ejecutar works without a click.
  if (!m_reports.isEmpty()) TblReportes->selectRow(0);
}

void TFrmManRepo::runSelected() {
  const int row = TblReportes->currentRow();
  // currentRow() is -1 when there is no current cell, as with an empty list.
  if (row < 0 || row >= m_reports.size()) {
    platform::ui().messageBox(QStringLiteral("Seleccione el reporte a ejecutar."), windowTitle(),
                              platform::MsgIcon::Information, platform::MsgButtons::OK);
    return;
  }
  // A report that fails is announced by name and the window stays open, so another one can be
  // tried.
  try {
    ReportRunner::run(ReportList::readTemplate(m_connection, m_program, m_reports[row].number), m_rows,
                      m_reports[row].name, this);
  } catch (const std::exception& e) {
    platform::ui().messageBox(QStringLiteral("No se pudo ejecutar el reporte \"") + m_reports[row].name +
                                  QStringLiteral("\": ") + QString::fromUtf8(e.what()),
                              windowTitle(), platform::MsgIcon::Error, platform::MsgButtons::OK);
  }
}
