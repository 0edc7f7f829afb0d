/*
 * Finds the codes of selected rows by using the row number as index into a separate list.
 */
#include "controls/VrLsCod.h"

TVrListCodigo::TVrListCodigo(QWidget* parent) : QListWidget(parent) {}

QStringList TVrListCodigo::Items() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << item(i)->text();
  return out;
}

void TVrListCodigo::setItems(const QStringList& items) {
  clear();
  addItems(items);
  setCurrentRow(-1);
}

QString TVrListCodigo::CodigoSeleccionado() const {
  const int i = currentRow();
  return (i >= 0 && i < FCodigos.size()) ? FCodigos.at(i) : QString();
}

QStringList TVrListCodigo::CodigosSeleccionados() const {
  QStringList out;
  // Stops at the shorter list: with 5 items and 3 codes, rows 3 and 4 are skipped.
  for (int i = 0; i < count() && i < FCodigos.size(); ++i)
    if (item(i)->isSelected()) out << FCodigos.at(i);
  return out;
}
