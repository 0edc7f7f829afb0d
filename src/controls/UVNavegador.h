#pragma once
// TVNavegador: the record navigator. Twelve TNavButton children (first,
// prior, next, last, insert, delete, edit, post, cancel, refresh, apply
// updates, cancel updates) with the suite's glyphs and Spanish hints, shown
// by VisibleButtons, enabled by the state of the data source's dataset.
// A button's hint is its tool tip.
#include "platform/db/TDataSource.h"

#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>

enum TNavigateBtn {
  nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
  nbRefresh, nbApplyUpdates, nbCancelUpdates
};
using TButtonSet = std::set<TNavigateBtn>;
constexpr int kNavButtonCount = 12;

// Every button; the default VisibleButtons.
TButtonSet AllNavButtons();

class TNavButton : public QToolButton {
  Q_OBJECT
 public:
  TNavButton(TNavigateBtn index, QWidget* parent);
  TNavigateBtn Index() const { return m_index; }
  QString Hint() const { return toolTip(); }
  void setHint(const QString& h) { setToolTip(h); }

 private:
  TNavigateBtn m_index;
};

class TVNavegador : public QWidget {
  Q_OBJECT
 public:
  explicit TVNavegador(QWidget* parent = nullptr);
  ~TVNavegador() override;

  // The twelve Spanish hints and the glyph resource names, in button order.
  static const QStringList& HintsPorDefecto();
  static const QStringList& NombresGlifos();

  TDataSource* DataSource() const;
  void setDataSource(TDataSource* ds);

  TButtonSet VisibleButtons() const { return m_visible; }
  void setVisibleButtons(const TButtonSet& buttons);
  // The hint texts; an empty line keeps the button's default hint.
  QStringList Hints() const { return m_hints; }
  void setHints(const QStringList& hints);
  bool ConfirmDelete() const { return m_confirmDelete; }
  void setConfirmDelete(bool c) { m_confirmDelete = c; }
  bool Flat() const { return m_flat; }
  void setFlat(bool f);
  qintptr Tag() const { return m_tag; }
  void setTag(qintptr t) { m_tag = t; }

  TNavButton* Button(TNavigateBtn b) const { return m_buttons[b]; }

  // Runs a button's action as a press does: BeforeAction (may Abort), the
  // dataset operation, then OnClick only if both went through. Errors go to
  // the exception display.
  void BtnClick(TNavigateBtn b);
  // Enables the buttons for the dataset's current state.
  void UpdateButtons();

  std::function<void(TNavigateBtn)> BeforeAction;
  std::function<void(TNavigateBtn)> OnClick;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  // The buttons follow the navigator's own enabled state: a change of the
  // dataset while it was disabled (under a modal window) shows once it is back.
  void changeEvent(QEvent* e) override;

 private:
  class Link;
  void layoutButtons();
  void doAction(TNavigateBtn b);
  std::unique_ptr<Link> m_link;
  TNavButton* m_buttons[kNavButtonCount];
  TButtonSet m_visible;
  QStringList m_hints;
  bool m_confirmDelete = true;
  bool m_flat = false;
  qintptr m_tag = 0;
};
