#pragma once
// The query-by-example button of the value-list window, as the window drives
// it. The query folder implements it and registers how one is made when the
// module starts, so these controls never depend on the query dialog.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QObject;
class QToolButton;
class QWidget;
class TDataSet;

class QueryButton {
 public:
  virtual ~QueryButton() = default;

  virtual QToolButton* widget() = 0;  // the button on the window
  virtual void setPermiteFiltro(bool v) = 0;
  virtual void setRefrescar(bool v) = 0;
  virtual void setSQLUpperCase(bool v) = 0;
  virtual void setOwner(QObject* owner) = 0;
  virtual void setDataset(TDataSet* ds) = 0;
  virtual void setFormatoFecha(const QString& v) = 0;
  // 0: the list's statement has no WHERE clause; otherwise it has one.
  virtual qintptr Tag() const = 0;
  virtual void setTag(qintptr t) = 0;
  // Captures the dataset's statement as the base statement.
  virtual void Inicializar(bool Auditor) = 0;
  // Reopens the dataset with the base statement and pStConsulta.
  virtual void Vquery(const QString& pStConsulta) = 0;
  // The press: the query dialog, the rebuilt statement and the reopen.
  virtual void Click() = 0;
};

// Makes a query button as a child of parent (the caller owns the returned
// interface; the widget belongs to parent).
using QueryButtonMaker = std::function<std::unique_ptr<QueryButton>(QWidget* parent)>;
void setQueryButtonMaker(QueryButtonMaker maker);

// A button from the registered maker in the place of placeholder: its name,
// geometry, texts, its spot in a layout and in the tab order; the
// placeholder is deleted. Throws std::logic_error when no maker is
// registered (the query folder was never started).
std::unique_ptr<QueryButton> makeQueryButtonInPlaceOf(QToolButton* placeholder);
