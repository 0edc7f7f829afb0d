/*
 * Pairs combo box items with codes by position, so both lists must keep the same order.
 */
#include "controls/VrCmCod.h"

TVrCmbCodigo::TVrCmbCodigo(QWidget* parent) : QComboBox(parent) {}

QStringList TVrCmbCodigo::Items() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << itemText(i);
  return out;
}

void TVrCmbCodigo::setItems(const QStringList& items) {
  clear();
  addItems(items);
  // Qt selects the first item added to an empty box; this removes that selection.
  setCurrentIndex(-1);
}

QString TVrCmbCodigo::CodigoSeleccionado() const {
  const int i = currentIndex();
  return (i >= 0 && i < FCodigos.size()) ? FCodigos.at(i) : QString();
}

void TVrCmbCodigo::SeleccionarCodigo(const QString& codigo) {
  setCurrentIndex(codigo.isEmpty() ? -1 : int(FCodigos.indexOf(codigo)));
}
