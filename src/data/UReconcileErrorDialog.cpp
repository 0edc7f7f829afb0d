/*
 * Shows a failed update to the user and returns the action chosen for it. The constructor builds
 * the whole window: the kind of change, the error message, a table comparing field values and one
 * radio button per action. The button group is the only state kept afterwards; its ids are the
 * action values, which lets the selection be set and read without a lookup table. ask() runs the
 * window modally and turns its outcome into an action.
 */
#include "data/UReconcileErrorDialog.h"

#include "platform/ui/Ui.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Null and invalid values get a visible marker, to tell them from an empty string. Byte arrays are
// caught before toString(), which would try to show their bytes as text.
QString valueText(const QVariant& v) {
  if (!v.isValid() || v.isNull())
    return QStringLiteral("<Nulo>");
  if (v.metaType().id() == QMetaType::QByteArray)
    return QStringLiteral("(BLOB)");
  return v.toString();
}

}  // namespace

QString ReconcileErrorDialog::updateKindText(TUpdateKind kind) {
  switch (kind) {
    case ukInsert: return QStringLiteral("Inserción");
    case ukDelete: return QStringLiteral("Borrado");
    // Modification leaves the switch and shares the final return, so the function returns a text
    // for any value.
    case ukModify: break;
  }
  return QStringLiteral("Modificación");
}

// dataSet may be null; the table then has headings but no rows.
ReconcileErrorDialog::ReconcileErrorDialog(TClientDataSet* dataSet, const EReconcileError& error,
                                           TUpdateKind updateKind, TReconcileAction initial,
                                           QWidget* parent)
    : QDialog(parent), m_actions(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("ReconcileErrorForm"));
  setWindowTitle(QStringLiteral("Error al actualizar"));
  auto* layout = new QVBoxLayout(this);

  auto* kind = new QLabel(QStringLiteral("Tipo de cambio: ") + updateKindText(updateKind), this);
  kind->setObjectName(QStringLiteral("UpdateType"));
  layout->addWidget(kind);
  auto* message = new QLabel(error.Message(), this);
  message->setObjectName(QStringLiteral("ErrorMsg"));
  message->setWordWrap(true);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(message);

  auto* values = new QTableWidget(this);
  values->setObjectName(QStringLiteral("UpdateData"));
  values->setColumnCount(4);
  values->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Valor modificado"),
                                     QStringLiteral("Valor en el servidor"),
                                     QStringLiteral("Valor original")});
  values->verticalHeader()->hide();
  values->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A deletion lists no fields, so the message alone describes it.
  if (dataSet && updateKind != ukDelete) {
    const auto& defs = dataSet->FieldDefs();
    const remote::Row& server = error.ServerValues();
    for (TField* field : dataSet->FieldList()) {
      // Only data fields are listed; calculated or lookup fields are left out.
      if (field->FieldKind() != fkData)
        continue;
      // Server values are found by position in FieldDefs, which need not match the order of
      // FieldList. The name links the two: a field listed first but defined third reads server
      // value 2. It stays -1 when no definition has that name.
      int column = -1;
      for (int i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
          column = i;
      const int row = values->rowCount();
      values->insertRow(row);
      values->setItem(row, 0, new QTableWidgetItem(field->FieldName()));
      values->setItem(row, 1, new QTableWidgetItem(valueText(field->Value())));
      // The cell is blank when the error carries no value for this column, whereas a null sent by
      // the server shows the null marker.
      values->setItem(row, 2,
                      new QTableWidgetItem(column >= 0 && column < server.size()
                                               ? valueText(server.at(column))
                                               : QString()));
      // An inserted record has no earlier value, so this cell stays blank.
      values->setItem(row, 3, new QTableWidgetItem(updateKind == ukInsert
                                                       ? QString()
                                                       : valueText(field->OldValue())));
    }
  }
  values->resizeColumnsToContents();
  layout->addWidget(values);

  auto* box = new QGroupBox(QStringLiteral("Acción"), this);
  auto* boxLayout = new QHBoxLayout(box);
  const struct {
    TReconcileAction action;
    const char* name;
    QString text;
  } options[] = {
      {raSkip, "RbSkip", QStringLiteral("Omitir")},
      {raAbort, "RbAbort", QStringLiteral("Abortar")},
      {raMerge, "RbMerge", QStringLiteral("Combinar")},
      {raCorrect, "RbCorrect", QStringLiteral("Corregir")},
      {raCancel, "RbCancel", QStringLiteral("Cancelar")},
      {raRefresh, "RbRefresh", QStringLiteral("Refrescar")},
  };
  for (const auto& o : options) {
    auto* radio = new QRadioButton(o.text, box);
    radio->setObjectName(QLatin1String(o.name));
    // The action value serves as the button id, and action() casts it back. It must not be
    // negative, since a negative id means that nothing is checked.
    m_actions->addButton(radio, static_cast<int>(o.action));
    boxLayout->addWidget(radio);
  }
  layout->addWidget(box);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("Buttons"));
  // These buttons close the dialog and are separate from the radio buttons: the Cancel button here
  // rejects the dialog, while the cancel radio is an action that takes effect on OK.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Must follow the loop that fills the group, because it looks the button up by id.
  setAction(initial);
}

TReconcileAction ReconcileErrorDialog::action() const {
  const int id = m_actions->checkedId();
  return id < 0 ? raSkip : static_cast<TReconcileAction>(id);
}

// Checking one button unchecks the previous one, as the group is exclusive. An action without a
// button leaves the selection as it was.
void ReconcileErrorDialog::setAction(TReconcileAction action) {
  if (QAbstractButton* b = m_actions->button(static_cast<int>(action)))
    b->setChecked(true);
}

TReconcileAction ReconcileErrorDialog::ask(TClientDataSet* dataSet, const EReconcileError& error,
                                           TUpdateKind updateKind, TReconcileAction initial) {
  ReconcileErrorDialog dlg(dataSet, error, updateKind, initial);
  const int result = platform::ui().runModal(dlg);
  // The selection counts only after OK. Closing the dialog any other way gives raAbort, even if
  // raSkip was selected.
  return result == QDialog::Accepted ? dlg.action() : raAbort;
}
