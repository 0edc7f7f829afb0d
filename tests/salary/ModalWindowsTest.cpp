// While a modal window is up the master form disables its own controls and
// grids, but never the modal window itself nor what that window owns; at its
// end exactly what it disabled is enabled again.
#include "SalaryFormFixture.h"

#include "controls/UVelmorDBgrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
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
