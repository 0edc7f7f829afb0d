/*
 * Shows a list of stored document definitions and records whether the user confirmed deleting the
 * selected ones. The constructor prepares the dataset and the widgets, and Cargar then has to fill
 * the list for one program before the dialog is shown. Nothing is deleted here: the selection
 * stays in VLC and the answer in gBoEliminoPlantilla, for the caller to read after the dialog
 * closes.
 */
#include "reports/UEliminarWord.h"

#include "controls/VrLsCod.h"
#include "data/USClientDataSet.h"
#include "data/USDCOMConnection.h"
#include "platform/db/Fields.h"
#include "platform/db/TParams.h"
#include "platform/ui/Ui.h"
#include "reports/UCrearWord.h"
#include "reports/WordDefinitions.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmEliminarWord::TFrmEliminarWord(QWidget* owner, SDCOMConnection* pServidor) : QDialog(owner) {
  setObjectName(QStringLiteral("FrmEliminarWord"));
  CdsGnCword = reports::definitionsDataSet(this, pServidor);
  auto* root = new QVBoxLayout(this);
  root->addWidget(new QLabel(QStringLiteral("Seleccione los documentos a Eliminar :"), this));
  VLC = new TVrListCodigo(this);
  VLC->setObjectName(QStringLiteral("VLC"));
  VLC->setSelectionMode(QAbstractItemView::ExtendedSelection);
  root->addWidget(VLC, 1);
  auto* buttons = new QHBoxLayout;
  BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
  BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
  BitBtnAceptar->setDefault(true);
  BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
  buttons->addStretch(1);
  buttons->addWidget(BitBtnAceptar);
  buttons->addWidget(BitBtnCancelar);
  root->addLayout(buttons);
  resize(320, 300);
  connect(BitBtnAceptar, &QPushButton::clicked, this, &TFrmEliminarWord::BitBtnAceptarClick);
  connect(BitBtnCancelar, &QPushButton::clicked, this, &TFrmEliminarWord::BitBtnCancelarClick);
  // A double click on an item takes the same path as the accept button, question included.
  connect(VLC, &QListWidget::itemDoubleClicked, this, &TFrmEliminarWord::BitBtnAceptarClick);
}

void TFrmEliminarWord::Cargar(const QString& programa) {
  // The dataset is opened for the program first, because the list is filled from it.
  reports::openDefinitions(CdsGnCword, programa);
  reports::listDefinitions(CdsGnCword, VLC);
  setWindowTitle(reports::wordCaption());
}

void TFrmEliminarWord::BitBtnAceptarClick() {
  gBoEliminoPlantilla =
      platform::ui().messageBox(QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"),
                                QCoreApplication::applicationName(), platform::MsgIcon::Question,
                                platform::MsgButtons::YesNo) == platform::mrYes;
  // Closes with OK even when the answer was no, so the dialog result alone doesn't mean a
  // confirmed deletion; EliminoPlantilla() tells.
  done(platform::mrOk);
}

void TFrmEliminarWord::BitBtnCancelarClick() {
  gBoEliminoPlantilla = false;
  done(platform::mrCancel);
}
