// How the form's windows and panels behave on screen. While a modal window is up the master form disables its own controls and
// grids, but never the modal window itself nor what that window owns; at its
// end exactly what it disabled is enabled again.
#include "common/SalaryFormFixture.h"

#include "controls/UVelmorDBgrid.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DataSetTableModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace test;

namespace {

// A dialog of the form's own (the form is its parent, as with the query and
// group-update dialogs), with a button and an edit, and a window it owns in turn.
struct OwnedDialog {
  explicit OwnedDialog(QWidget* form) : dlg(form) {
    auto* lay = new QVBoxLayout(&dlg);
    lay->addWidget(edit = new QLineEdit(&dlg));
    lay->addWidget(button = new QPushButton(QStringLiteral("Aceptar"), &dlg));
    popup = new QWidget(&dlg, Qt::Window);
  }
  QDialog dlg;
  QLineEdit* edit;
  QPushButton* button;
  QWidget* popup;
};

}  // namespace

TEST_F(SalaryFormTest, ModalWindowOfTheFormStaysEnabledWhileTheFormIsDisabled) {
  start();
  form->show();
  QApplication::processEvents();
  // A control disabled for its own reasons before the modal window.
  form->DBGFrm->setEnabled(true);
  QWidget* alreadyOff = form->SpFiltroFecha;
  ASSERT_NE(alreadyOff, nullptr);
  alreadyOff->setEnabled(false);

  OwnedDialog d(form.get());
  bool checked = false;
  QTimer::singleShot(0, [&] {
    checked = true;
    EXPECT_TRUE(d.dlg.isEnabled());
    EXPECT_TRUE(d.edit->isEnabled());
    EXPECT_TRUE(d.button->isEnabled());
    EXPECT_TRUE(d.popup->isEnabled());
    EXPECT_FALSE(form->DBGFrm->isEnabled());
    EXPECT_FALSE(form->VNvgdrFrm->isEnabled());
    d.dlg.accept();
  });
  d.dlg.setModal(true);
  d.dlg.exec();
  ASSERT_TRUE(checked);
  QApplication::processEvents();
  EXPECT_TRUE(form->DBGFrm->isEnabled());
  EXPECT_TRUE(form->VNvgdrFrm->isEnabled());
  EXPECT_FALSE(alreadyOff->isEnabled());
}

// The split view: on a wide form the grid has the room of all its columns and
// the detail box its controls' room; edits are as wide as their fields and
// numbers are right-aligned in the grid and in the edits.
TEST_F(SalaryFormTest, SplitViewGivesTheGridItsColumnsAndTheEditsTheirFields) {
  start();
  openRows();
  for (int width : {1200, 1600}) {
    SCOPED_TRACE(width);
    form->resize(width, 800);
    form->show();
    QApplication::processEvents();
    int columns = 0;
    for (int i = 0; i < form->DBGFrm->Model()->columnCount(); ++i) columns += form->DBGFrm->columnWidth(i);
    if (width == 1600) EXPECT_GE(form->DBGFrm->viewport()->width(), columns);
    for (TDBEdit* e : form->ScBFrm->findChildren<TDBEdit*>()) {
      EXPECT_GE(e->width(), e->sizeHint().width()) << e->objectName().toStdString();
      EXPECT_LE(e->width(), e->maximumWidth()) << e->objectName().toStdString();
    }
  }
  auto* pago = form->findChild<TDBEdit*>(QStringLiteral("DBEdit7"));
  ASSERT_NE(pago, nullptr);
  EXPECT_TRUE(pago->alignment() & Qt::AlignRight);
  EXPECT_LT(pago->width(), form->ScBFrm->width() / 2);
  const int pagoColumn = 2;
  ASSERT_EQ(form->DBGFrm->ColumnTitle(pagoColumn), "Pago Año");
  const QVariant align = form->DBGFrm->Model()->data(form->DBGFrm->Model()->index(0, pagoColumn), Qt::TextAlignmentRole);
  EXPECT_TRUE(Qt::Alignment(align.toInt()) & Qt::AlignRight);
}

// Tab goes from the settlement date to its date button, then on to the pay.
TEST_F(SalaryFormTest, DateButtonFollowsTheSettlementDateInTheTabOrder) {
  start();
  auto next = [](QWidget* w) {
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
  };
  QWidget* fecha = form->findChild<QWidget*>(QStringLiteral("DBEdit6"));
  QWidget* boton = form->findChild<QWidget*>(QStringLiteral("VrFecha1"));
  ASSERT_TRUE(fecha && boton);
  EXPECT_EQ(next(fecha), boton);
  EXPECT_EQ(next(boton)->objectName(), "DBEdit7");
}
