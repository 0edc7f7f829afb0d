#pragma once
// TVrCmbCodigo: a combo box that shows texts and carries a parallel list of
// codes. Item n of Items is shown; line n of Codigos is its code.
#include <QComboBox>
#include <QStringList>

class TVrCmbCodigo : public QComboBox {
  Q_OBJECT
 public:
  explicit TVrCmbCodigo(QWidget* parent = nullptr);

  // The shown texts (replaces every item).
  QStringList Items() const;
  void setItems(const QStringList& items);
  // The codes, one per item; assigning copies the lines.
  const QStringList& Codigos() const { return FCodigos; }
  void setCodigos(const QStringList& codigos) { FCodigos = codigos; }

  int ItemIndex() const { return currentIndex(); }
  void setItemIndex(int index) { setCurrentIndex(index); }
  // The line of Codigos at ItemIndex; empty when nothing is selected or the
  // list of codes is shorter than the list of items.
  QString CodigoSeleccionado() const;
  // Selects the first item whose code is codigo; none when it is not listed.
  void SeleccionarCodigo(const QString& codigo);

 private:
  QStringList FCodigos;
};
