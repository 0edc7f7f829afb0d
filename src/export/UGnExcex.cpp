/*
 * Builds the field chooser by hand and runs the spreadsheet export from it. Each list holds
 * display labels and, in parallel, field names as codes: the user sees the label, the writer gets
 * the name. An export first fills the available list, which also empties the chosen one, then runs
 * the dialog modally and reads the codes back. Meanwhile the buttons and double clicks all go
 * through mover, which rebuilds both lists together so that labels and codes stay aligned.
 */
#include "export/UGnExcex.h"

#include "controls/VrLsCod.h"
#include "export/UVAccessExport.h"
#include "export/scExcelExport.h"
#include "platform/db/Fields.h"
#include "platform/db/TDataSet.h"
#include "platform/ui/Ui.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& where) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(where);
  return l;
}

QToolButton* moveButton(QWidget* parent, const QString& name, const QString& text, const QString& hint, int top) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  b->setGeometry(196, top, 40, 26);
  return b;
}

TVrListCodigo* fieldList(QWidget* parent, const QString& name, int left) {
  auto* l = new TVrListCodigo(parent);
  l->setObjectName(name);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->setGeometry(left, 86, 172, 208);
  return l;
}

}  // namespace

TFrmExcelex::TFrmExcelex(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmExcelex"));
  // Single border without border icons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // The coordinates below are fixed to this size: the lists span 12 to 184 and 248 to 420, with
  // the move buttons at 196 to 236 between them, so a new width means placing them again.
  setFixedSize(432, 348);

  QFont big = font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  label(this, QStringLiteral("LblExportar"), QStringLiteral("Exportar"), {12, 8, 300, 26})->setFont(big);
  label(this, QStringLiteral("LblSeleccion"), QString::fromUtf8("Selección de Datos"), {12, 36, 300, 20});
  label(this, QStringLiteral("LblDisponibles"), QStringLiteral("Datos Disponibles"), {12, 66, 172, 18});
  label(this, QStringLiteral("LblSeleccionados"), QStringLiteral("Datos Seleccionados"), {248, 66, 172, 18});

  LstCdgDatos = fieldList(this, QStringLiteral("LstCdgDatos"), 12);
  LstCdgSeleccion = fieldList(this, QStringLiteral("LstCdgSeleccion"), 248);
  SpdBttnAsociaUno = moveButton(this, QStringLiteral("SpdBttnAsociaUno"), QStringLiteral(">"),
                                QStringLiteral("Seleccionar los campos marcados"), 112);
  SpdBttnAsociaTodo = moveButton(this, QStringLiteral("SpdBttnAsociaTodo"), QStringLiteral(">>"),
                                 QStringLiteral("Seleccionar todos los campos"), 146);
  SpdBttnDisponerUno = moveButton(this, QStringLiteral("SpdBttnDisponerUno"), QStringLiteral("<"),
                                  QStringLiteral("Quitar los campos marcados"), 196);
  SpdBttnDisponerTodo = moveButton(this, QStringLiteral("SpdBttnDisponerTodo"), QStringLiteral("<<"),
                                   QStringLiteral("Quitar todos los campos"), 230);

  BitBtn1 = new QPushButton(QStringLiteral("&Aceptar"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn1->setGeometry(248, 308, 84, 28);
  BitBtn2 = new QPushButton(QStringLiteral("&Cerrar"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(336, 308, 84, 28);

  scExcelExport1 = new TscExcelExport(this);
  scExcelExport1->setObjectName(QStringLiteral("scExcelExport1"));
  scExcelExport1->setShowExcelAfterExport(true);
  VAccessExport1 = new TVAccessExport(this);
  VAccessExport1->setObjectName(QStringLiteral("VAccessExport1"));

  connect(SpdBttnAsociaUno, &QToolButton::clicked, this, &TFrmExcelex::SpdBttnAsociaUnoClick);
  connect(SpdBttnAsociaTodo, &QToolButton::clicked, this, &TFrmExcelex::SpdBttnAsociaTodoClick);
  connect(SpdBttnDisponerUno, &QToolButton::clicked, this, &TFrmExcelex::SpdBttnDisponerUnoClick);
  connect(SpdBttnDisponerTodo, &QToolButton::clicked, this, &TFrmExcelex::SpdBttnDisponerTodoClick);
  // The double-clicked item is not passed on: the slot moves whatever is selected, normally the
  // row just clicked.
  connect(LstCdgDatos, &QListWidget::itemDoubleClicked, this, &TFrmExcelex::LstCdgDatosDblClick);
  connect(LstCdgSeleccion, &QListWidget::itemDoubleClicked, this, &TFrmExcelex::LstCdgSeleccionDblClick);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
}

// Starts a fresh choice from ds, which must not be null; the entries keep the order of its field
// list.
void TFrmExcelex::LlenarDisponibles(TDataSet* ds, const QString& pStTipoUsuario, bool dataFieldsOnly) {
  m_tipoUsuario = pStTipoUsuario;
  const bool hidesAudit = pStTipoUsuario == u"C" || pStTipoUsuario == u"D";
  QStringList shown, codes;
  for (TField* f : ds->FieldList()) {
    // Upper case serves the audit comparison only; the code stored below keeps the field's own
    // spelling, which CamposSeleccionados returns.
    const QString name = f->FieldName().toUpper();
    if (!f->Visible()) continue;
    if (hidesAudit && (name == u"ACT_USUA" || name == u"ACT_HORA" || name == u"ACT_ESTA")) continue;
    // Goes by the exact class name, so a field class with any other name stays on offer.
    if (f->className().trimmed().toUpper() == u"TBLOBFIELD") continue;
    if (dataFieldsOnly && !f->IsDataField()) continue;
    shown << f->DisplayLabel();
    codes << f->FieldName();
  }
  LstCdgDatos->setItems(shown);
  LstCdgDatos->setCodigos(codes);
  // Clears an earlier choice, so reopening the chooser cannot carry over fields of another
  // dataset.
  LstCdgSeleccion->setItems({});
  LstCdgSeleccion->setCodigos({});
}

// Any result other than mrOk counts as a cancel.
bool TFrmExcelex::Escoger() { return platform::ui().runModal(*this) == platform::mrOk; }

QStringList TFrmExcelex::CamposSeleccionados() const { return LstCdgSeleccion->Codigos(); }

void TFrmExcelex::PStGn_CamposExp(TDataSet* FDataset, const QString& pStTipoUsuario) {
  setWindowTitle(QStringLiteral("VelmoR ZOZ - Exportar Excel"));
  LlenarDisponibles(FDataset, pStTipoUsuario, false);
  if (!Escoger()) return;
  // OK with nothing chosen also gets here and hands the writer an empty list.
  scExcelExport1->setCampos(CamposSeleccionados());
  scExcelExport1->setDataset(FDataset);
  scExcelExport1->ExportDataSet();
}

// Splits from into entries that stay and entries that move, then replaces both lists. Relative
// order is kept and moved entries go last: with A, B, C available, B selected and X already
// chosen, the lists become A, C and X, B. With nothing selected and all false, both get their own
// contents back.
void TFrmExcelex::mover(TVrListCodigo* from, TVrListCodigo* to, bool all) {
  QStringList keptItems, keptCodes;
  QStringList toItems = to->Items(), toCodes = to->Codigos();
  for (int i = 0; i < from->count(); ++i) {
    const bool moves = all || from->item(i)->isSelected();
    (moves ? toItems : keptItems) << from->item(i)->text();
    (moves ? toCodes : keptCodes) << from->Codigos().value(i);
  }
  // Replaced only after the loop, which still reads the selection, texts and codes from the old
  // list.
  from->setItems(keptItems);
  from->setCodigos(keptCodes);
  to->setItems(toItems);
  to->setCodigos(toCodes);
}

void TFrmExcelex::SpdBttnAsociaUnoClick() { mover(LstCdgDatos, LstCdgSeleccion, false); }
void TFrmExcelex::SpdBttnAsociaTodoClick() { mover(LstCdgDatos, LstCdgSeleccion, true); }
void TFrmExcelex::SpdBttnDisponerUnoClick() { mover(LstCdgSeleccion, LstCdgDatos, false); }
void TFrmExcelex::SpdBttnDisponerTodoClick() { mover(LstCdgSeleccion, LstCdgDatos, true); }
