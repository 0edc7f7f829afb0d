/*
 * Draws a bar of record buttons that drive the dataset behind a data source. A nested data link
 * receives the dataset's notifications and calls UpdateButtons, which recomputes the enabled
 * states from scratch. A press goes through BtnClick, which runs BeforeAction and doAction under
 * one guard, refreshes the buttons and then runs OnClick. One index ties the parts together: the
 * button array, object names, glyph names and default hints follow the order of TNavigateBtn, so a
 * change to that enumeration has to be made in all of them.
 */
#include "controls/UVNavegador.h"

#include "controls/Glyphs.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/Ui.h"

#include <QResizeEvent>

// Casts 0 to kNavButtonCount - 1 to buttons, so the enumeration must stay contiguous from zero.
TButtonSet AllNavButtons() {
  TButtonSet s;
  for (int i = 0; i < kNavButtonCount; ++i) s.insert(TNavigateBtn(i));
  return s;
}

class TVNavegador::Link : public TDataLink {
 public:
  explicit Link(TVNavegador& n) : m_nav(n) {}

 protected:
  void ActiveChanged() override { m_nav.UpdateButtons(); }
  void DataSetChanged() override { m_nav.UpdateButtons(); }
  void EditingChanged() override { m_nav.UpdateButtons(); }
  void RecordChanged(TField*) override { m_nav.UpdateButtons(); }

 private:
  TVNavegador& m_nav;
};

TNavButton::TNavButton(TNavigateBtn index, QWidget* parent) : QToolButton(parent), m_index(index) {
  // A click leaves the focus where it is, for instance in the field being edited.
  setFocusPolicy(Qt::NoFocus);
}

const QStringList& TVNavegador::HintsPorDefecto() {
  static const QStringList hints = {
      QStringLiteral("Primer Registro"), QStringLiteral("Anterior"),
      QStringLiteral("Siguiente"),       QStringLiteral("Último Registro"),
      QStringLiteral("Insertar"),        QStringLiteral("Borrar"),
      QStringLiteral("Editar"),          QStringLiteral("Aplicar"),
      QStringLiteral("Cancelar"),        QStringLiteral("Refrescar"),
      QStringLiteral("Aplicar Cambios"), QStringLiteral("Cancelar Cambios")};
  return hints;
}

const QStringList& TVNavegador::NombresGlifos() {
  static const QStringList names = {
      QStringLiteral("PRIMERO"),  QStringLiteral("ANTERIOR"),  QStringLiteral("PROXIMO"),
      QStringLiteral("ULTIMO"),   QStringLiteral("INSERTAR"),  QStringLiteral("BORRAR"),
      QStringLiteral("EDITAR"),   QStringLiteral("APLICAR"),   QStringLiteral("CANCELAR"),
      QStringLiteral("REFRESCAR"), QStringLiteral("APLICAR CAMBIOS"),
      QStringLiteral("CANCELAR CAMBIOS")};
  return names;
}

TVNavegador::TVNavegador(QWidget* parent)
    : QWidget(parent), m_link(std::make_unique<Link>(*this)), m_visible(AllNavButtons()) {
  static const char* const names[kNavButtonCount] = {
      "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit",
      "nbPost", "nbCancel", "nbRefresh", "nbApplyUpdates", "nbCancelUpdates"};
  for (int i = 0; i < kNavButtonCount; ++i) {
    auto* b = new TNavButton(TNavigateBtn(i), this);
    b->setObjectName(QString::fromLatin1(names[i]));
    Glyphs::assign(b, QStringLiteral("dbn_") + NombresGlifos().at(i), 2);
    connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(TNavigateBtn(i)); });
    m_buttons[i] = b;
  }
  m_hints = HintsPorDefecto();
  setHints(m_hints);
  resize(kNavButtonCount * 24, 18);
  layoutButtons();
  UpdateButtons();
}

// Detaches the link while the buttons still exist, so that no notification reaches a partly
// destroyed bar.
TVNavegador::~TVNavegador() { m_link->setDataSource(nullptr); }

TDataSource* TVNavegador::DataSource() const { return m_link->DataSource(); }

void TVNavegador::setDataSource(TDataSource* ds) {
  m_link->setDataSource(ds);
  UpdateButtons();
}

void TVNavegador::setVisibleButtons(const TButtonSet& buttons) {
  m_visible = buttons;
  // Goes back to 24 pixels per shown button, so three buttons make a width of 72.
  resize(int(m_visible.size()) * 24, height());
  // A resize to the same size brings no resize event, so the layout is redone here.
  layoutButtons();
}

void TVNavegador::setHints(const QStringList& hints) {
  m_hints = hints;
  for (int i = 0; i < kNavButtonCount; ++i) {
    // A short list or an empty entry falls back to the default hint; entries past the last button
    // reach no button.
    const QString h = i < hints.size() ? hints.at(i) : QString();
    m_buttons[i]->setHint(h.isEmpty() ? HintsPorDefecto().at(i) : h);
  }
}

void TVNavegador::setFlat(bool f) {
  m_flat = f;
  for (auto* b : m_buttons) b->setAutoRaise(f);
}

void TVNavegador::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutButtons();
}

void TVNavegador::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) UpdateButtons();
}

void TVNavegador::layoutButtons() {
  const int count = int(m_visible.size());
  // Integer division: 12 buttons in 290 pixels get 24 each and 2 pixels stay free on the right.
  // The test on count avoids dividing by zero when no button is visible.
  const int w = count > 0 ? qMax(1, width() / count) : 24;
  int x = 0;
  for (int i = 0; i < kNavButtonCount; ++i) {
    TNavButton* b = m_buttons[i];
    const bool shown = m_visible.count(TNavigateBtn(i)) > 0;
    b->setVisible(shown);
    if (!shown) continue;
    b->setGeometry(x, 0, w, height());
    x += w;
  }
}

void TVNavegador::UpdateButtons() {
  TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr;
  // The conditions below start from active, which also keeps a null dataset from being
  // dereferenced.
  const bool active = ds && isEnabled();
  const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
  const bool canModify = active && ds->CanModify() && !m_link->ReadOnly();
  const bool up = active && !ds->Bof();
  const bool down = active && !ds->Eof();
  auto* cds = qobject_cast<TClientDataSet*>(ds);
  bool pending = false;
  // An edit not yet posted counts as pending even with an empty change log. For a dataset of
  // another class, or one that cannot be modified, pending stays false and both update buttons are
  // disabled.
  if (cds && canModify) DBGuard([&] { pending = cds->ChangeCount() > 0 || editing; });

  m_buttons[nbFirst]->setEnabled(up);
  m_buttons[nbPrior]->setEnabled(up);
  m_buttons[nbNext]->setEnabled(down);
  m_buttons[nbLast]->setEnabled(down);
  m_buttons[nbInsert]->setEnabled(canModify);
  // Bof and Eof together mean an empty dataset, which has nothing to delete.
  m_buttons[nbDelete]->setEnabled(canModify && !(ds->Bof() && ds->Eof()));
  m_buttons[nbEdit]->setEnabled(canModify && !editing);
  m_buttons[nbPost]->setEnabled(canModify && editing);
  m_buttons[nbCancel]->setEnabled(canModify && editing);
  m_buttons[nbRefresh]->setEnabled(active && !editing);
  m_buttons[nbApplyUpdates]->setEnabled(pending);
  m_buttons[nbCancelUpdates]->setEnabled(pending);
}

// A BeforeAction that aborts, or an action that fails, stops the click:
// OnClick runs only after the action went through.
void TVNavegador::BtnClick(TNavigateBtn b) {
  const bool done = DBGuard([&] {
    // Shares the guard with the action, so an exception raised here skips doAction.
    if (BeforeAction) BeforeAction(b);
    doAction(b);
  });
  // Runs after a failed action too, since the dataset may have changed state before failing.
  UpdateButtons();
  if (done && OnClick) DBGuard([&] { OnClick(b); });
}

void TVNavegador::doAction(TNavigateBtn b) {
  TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr;
  if (!ds) return;
  auto* cds = qobject_cast<TClientDataSet*>(ds);
  switch (b) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbDelete:
      if (!m_confirmDelete ||
          platform::ui().messageBox(QStringLiteral("¿Borrar el registro?"), QStringLiteral("Confirmar"),
                                    platform::MsgIcon::Question,
                                    platform::MsgButtons::OKCancel) != platform::mrCancel)
        ds->Delete();
      break;
    case nbEdit: ds->Edit(); break;
    case nbPost: ds->Post(); break;
    case nbCancel: ds->Cancel(); break;
    case nbRefresh: ds->Refresh(); break;
    case nbApplyUpdates:
      if (cds) {
        // Settles a row still being edited first, so that its changes belong to what is applied.
        ds->CheckBrowseMode();
        cds->ApplyUpdates(-1);
      }
      break;
    case nbCancelUpdates:
      if (cds) {
        // The open edit is dropped first, then the logged changes.
        ds->Cancel();
        cds->CancelUpdates();
      }
      break;
  }
}
