#pragma once
// TVrListCodigo: a list box that shows texts and carries a parallel list of
// codes. Item n of Items is shown; line n of Codigos is its code.
#include <QListWidget>
#include <QStringList>

class TVrListCodigo : public QListWidget {
  Q_OBJECT
 public:
  explicit TVrListCodigo(QWidget* parent = nullptr);

  QStringList Items() const;
  void setItems(const QStringList& items);
  const QStringList& Codigos() const { return FCodigos; }
  void setCodigos(const QStringList& codigos) { FCodigos = codigos; }

  int ItemIndex() const { return currentRow(); }
  void setItemIndex(int index) { setCurrentRow(index); }
  // The line of Codigos at ItemIndex; empty when nothing is selected.
  QString CodigoSeleccionado() const;
  // The codes of every selected item, in list order (multi-selection lists).
  QStringList CodigosSeleccionados() const;

 private:
  QStringList FCodigos;
};
