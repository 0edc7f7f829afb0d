/*
 * Lets the user type new values for a dataset's fields and returns them as a change list or as an
 * UPDATE statement. A caller gets the field records from PLsGn_GenerarEstructura and passes them
 * to one of the two FboGn_ methods, which fill the grid and run the dialog modally. The "Si"
 * handler accepts only when some value was entered, and it stores the list before closing. The
 * grid's item texts are the working state, so both results are read from there.
 */
#include "framework/UGnUpdate.h"

#include "framework/GroupStatements.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSet.h"
#include "platform/db/DbErrors.h"
#include "platform/ui/CurrentCell.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/Ui.h"

#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The grid's column order, which must match the headers, the widths and the text array in
// fillGrid. It differs from the order in TArregloCampos, where the name precedes the description.
enum Column { ColDesc = 0, ColCampo = 1, ColTipo = 2, ColValor = 3 };

// A type outside these groups gives an empty letter; its field is still listed.
QString typeLetter(remote::FieldType t) {
  using remote::FieldType;
  switch (t) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::WideString:
      return QStringLiteral("S");
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Float:
      return QStringLiteral("N");
    case FieldType::DateTime:
      return QStringLiteral("D");
    default:
      return {};
  }
}

} // namespace

TFrmGnUpdate::TFrmGnUpdate(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmGnUpdate"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(602, 220);

  StrngGrdUpdate = new QTableWidget(0, 4, this);
  StrngGrdUpdate->setObjectName(QStringLiteral("StrngGrdUpdate"));
  StrngGrdUpdate->setHorizontalHeaderLabels(
      {QStringLiteral("DESCRIPCION"), QStringLiteral("CAMPO"), QStringLiteral("TIPO"), QStringLiteral("VALOR")});
  const int widths[] = {226, 127, 42, 178};
  for (int c = 0; c < 4; ++c) StrngGrdUpdate->setColumnWidth(c, widths[c]);
  StrngGrdUpdate->verticalHeader()->hide();
  StrngGrdUpdate->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Lets editing start from any trigger; the item flags set in fillGrid confine it to the VALOR
  // column.
  StrngGrdUpdate->setEditTriggers(QAbstractItemView::AllEditTriggers);

  EdtCampos = new QLineEdit(this);
  EdtCampos->setObjectName(QStringLiteral("EdtCampos"));
  Label1 = new QLabel(QStringLiteral("Desea Continuar con La Actualización en  Grupo"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  SpeedButton1 = new QPushButton(QStringLiteral("Si"), this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton2 = new QPushButton(QStringLiteral("No"), this);
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(EdtCampos);
  bottom->addWidget(Label1);
  bottom->addWidget(SpeedButton1);
  bottom->addWidget(SpeedButton2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(StrngGrdUpdate);
  layout->addLayout(bottom);

  connect(EdtCampos, &QLineEdit::textChanged, this, [this] { EdtCamposChange(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
}

void TFrmGnUpdate::showEvent(QShowEvent* e) {
  setWindowTitle(QStringLiteral("Velmor ") + QString::number(QDate::currentDate().year()) +
                 QStringLiteral(" - Actualización en Grupo."));
  // Subtracting the dialog's own centre turns the screen's centre into a top-left corner. A 1920
  // by 1040 area at the origin has its centre at (959, 519) and the 602 by 220 dialog at (300,
  // 109), so it moves to (659, 410). The fixed size makes this valid before the first show.
  if (const QScreen* screen = QGuiApplication::primaryScreen())  // centred on the screen
    move(screen->availableGeometry().center() - rect().center());
  QDialog::showEvent(e);
}

// Appends to pLstCampos without clearing it, so a list used twice holds the fields twice. A null
// dataset adds nothing.
void TFrmGnUpdate::PLsGn_GenerarEstructura(TDataSet* pQuery, TListaCampos& pLstCampos, bool) {
  static const QStringList skipped{QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"),
                                   QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA"),
                                   QStringLiteral("ADJ_GUID"), QStringLiteral("CAS_CONT")};
  if (!pQuery) return;
  for (TField* f : pQuery->FieldList()) {
    if (f->FieldKind() != fkData) continue;
    // The field name is upper-cased for the test, so the names in skipped must stay in upper case.
    if (skipped.contains(f->FieldName().toUpper())) continue;
    pLstCampos.append({f->FieldName(), f->DisplayLabel(), typeLetter(f->DataType()), QString()});
  }
}

void TFrmGnUpdate::fillGrid(const TListaCampos& campos) {
  // Existing rows are reused and their items replaced below, so values typed in an earlier run do
  // not carry over.
  StrngGrdUpdate->setRowCount(int(campos.size()));
  for (int r = 0; r < campos.size(); ++r) {
    const TArregloCampos& c = campos[r];
    const QString texts[] = {c.lStDescCampo, c.lStNombCampo, c.lStTipoCampo, c.lStValoCampo};
    for (int col = 0; col < 4; ++col) {
      auto* item = new QTableWidgetItem(texts[col]);
      // Only VALOR is edited; the other columns cannot even be selected.
      if (col == ColValor)
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
      else
        item->setFlags(Qt::ItemIsEnabled);  // DESCRIPCION is the fixed first column
      // Every cell receives an item, even for an empty text; the search and both result readers
      // use item() without a null check.
      StrngGrdUpdate->setItem(r, col, item);
    }
  }
}

void TFrmGnUpdate::EdtCamposChange() {
  const QString text = EdtCampos->text();
  if (text.isEmpty()) return;  // an empty search finds nothing
  // The first description containing the text wins, and the search restarts from the top on each
  // change.
  for (int r = 0; r < StrngGrdUpdate->rowCount(); ++r) {
    if (StrngGrdUpdate->item(r, ColDesc)->text().contains(text, Qt::CaseInsensitive)) {
      StrngGrdUpdate->scrollToItem(StrngGrdUpdate->item(r, ColDesc), QAbstractItemView::PositionAtTop);
      // The search box keeps what the user goes on typing.
      platform::moveCurrentCellQuietly(*StrngGrdUpdate, r, ColValor);
      return;
    }
  }
}

// Rows NOMBRE with " Ana " and SUELDO with "1200" give "NOMBRE=Ana,SUELDO=1200"; untouched rows
// are left out.
QString TFrmGnUpdate::changeList() const {
  QStringList pairs;
  for (int r = 0; r < StrngGrdUpdate->rowCount(); ++r) {
    const QString v = StrngGrdUpdate->item(r, ColValor)->text();
    // Tested before trimming, so a value of spaces alone still counts as a change and gives
    // "CAMPO=".
    if (v.isEmpty()) continue;
    pairs << StrngGrdUpdate->item(r, ColCampo)->text().trimmed() + u'=' + v.trimmed();
  }
  return pairs.join(u',');
}

void TFrmGnUpdate::SpeedButton1Click() {
  // Leaving the grid stores a value still being typed.
  EdtCampos->setFocus();
  // Both steps come before changeList, which reads the stored item texts and would miss what is
  // still in an open editor.
  StrngGrdUpdate->setCurrentItem(nullptr);
  const QString changes = changeList();
  if (changes.isEmpty()) {  // an error for the application's error display; the dialog stays open
    DBGuard([] { throw Exception(QStringLiteral("No Existen Modificaciones Para Actualizar!!!")); });
    return;
  }
  // Stored before done(), because FboGn_EstructurarCambios reads it as soon as the modal run
  // returns.
  FCAmposBloqueo = changes;
  done(platform::mrYes);
}

// Ends with a result other than mrYes, so the callers return false; FCAmposBloqueo keeps its
// previous content.
void TFrmGnUpdate::SpeedButton2Click() { done(platform::mrCancel); }

bool TFrmGnUpdate::FboGn_EstructurarCambios(const TListaCampos& pArCamposUpdate, QString& pArCamposCambio,
                                            bool) {
  fillGrid(pArCamposUpdate);
  // pArCamposCambio is written on "Si" alone; otherwise the caller's text is left as it was.
  if (platform::ui().runModal(*this) != platform::mrYes) return false;
  pArCamposCambio = FCAmposBloqueo;
  return true;
}

bool TFrmGnUpdate::FboGn_EstructurarUpdate(const TListaCampos& pArCamposUpdate, const QString&,
                                           TDataSet* pQuery, QString& pSQL, const QString&, bool) {
  fillGrid(pArCamposUpdate);
  if (platform::ui().runModal(*this) != platform::mrYes) return false;
  QVector<groupsql::UpdateItem> items;
  // Passes on every row, including those without a value, with the texts untrimmed. The type
  // letter goes along with the name and value. FCAmposBloqueo is not used here.
  for (int r = 0; r < StrngGrdUpdate->rowCount(); ++r)
    items.append({StrngGrdUpdate->item(r, ColCampo)->text(), StrngGrdUpdate->item(r, ColTipo)->text(),
                  StrngGrdUpdate->item(r, ColValor)->text()});
  // A null pQuery, or a dataset of another class, gives a null cast and so an empty command text.
  auto* cds = dynamic_cast<TClientDataSet*>(pQuery);
  const QString sql = groupsql::buildGroupUpdate(cds ? cds->CommandText() : QString(), items);
  // "Si" guarantees some text in VALOR but not a usable statement, so an empty result returns
  // false and leaves pSQL unchanged.
  if (sql.isEmpty()) return false;
  pSQL = sql;
  return true;
}
