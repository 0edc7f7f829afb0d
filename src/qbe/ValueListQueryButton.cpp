/*
 * Lets the value-list window use TVSDBQbe through the QueryButton interface. Registration installs
 * a maker, and each call of that maker creates an adapter together with its button, to which the
 * adapter passes every call unchanged.
 */
#include "qbe/ValueListQueryButton.h"

#include "controls/QueryButton.h"
#include "qbe/VDBQBE.h"

#include <QPointer>

namespace {

// Hands each call to the button; the window owns the button widget, this
// object only speaks for it.
class ValueListQueryButton final : public QueryButton {
 public:
  explicit ValueListQueryButton(QWidget* parent) : m_button(new TVSDBQbe(parent)) {}

  QToolButton* widget() override { return m_button; }
  void setPermiteFiltro(bool v) override { m_button->setPermiteFiltro(v); }
  void setRefrescar(bool v) override { m_button->setRefrescar(v); }
  void setSQLUpperCase(bool v) override { m_button->setSQLUpperCase(v); }
  void setOwner(QObject* owner) override { m_button->setOwner(owner); }
  void setDataset(TDataSet* ds) override { m_button->setDataset(ds); }
  void setFormatoFecha(const QString& v) override { m_button->setFormatoFecha(v); }
  qintptr Tag() const override { return m_button->Tag(); }
  void setTag(qintptr t) override { m_button->setTag(t); }
  void Inicializar(bool Auditor) override { m_button->Inicializar(Auditor); }
  void Vquery(const QString& pStConsulta) override { m_button->Vquery(pStConsulta); }
  void Click() override { m_button->Click(); }

 private:
  // Becomes null when the parent destroys the button, so widget() then returns null instead of a
  // dangling pointer. The forwarding methods dereference it without a test and need a living
  // button.
  QPointer<TVSDBQbe> m_button;
};

}  // namespace

void registerValueListQueryButton() {
  setQueryButtonMaker([](QWidget* parent) { return std::make_unique<ValueListQueryButton>(parent); });
}
