/*
 * Checks the Ui double that lets code with dialogs run unattended. A test queues answers, files,
 * colours or modal handlers on a ScriptedUi, makes it current with UiScope, and calls through
 * ui(); the double consumes the queues and records what was asked. When a queue is empty it
 * answers by itself instead of blocking.
 */
#include "platform/ui/Ui.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace platform;

TEST(ScriptedUi, AnswersFromQueuesAndRecordsEverything) {
  ScriptedUi s;
  UiScope scope(s);
  s.queueAnswer(mrYes);
  s.queueFile("/tmp/a.xlsx");
  s.queueColour(QColor(1, 2, 3));

  // The queued mrYes is returned although the box offers OK and Cancel, so a scripted answer is
  // not checked against the buttons.
  EXPECT_EQ(ui().messageBox("Eliminar Registro ?", "VelmoR", MsgIcon::Question, MsgButtons::OKCancel), mrYes);
  // Unscripted questions take the choice that changes nothing.
  EXPECT_EQ(ui().messageBox("q1", "", MsgIcon::Question, MsgButtons::OKCancel), mrCancel);
  EXPECT_EQ(ui().messageBox("q2", "", MsgIcon::Question, MsgButtons::YesNo), mrNo);
  EXPECT_EQ(ui().messageBox("q3", "", MsgIcon::Question, MsgButtons::YesNoCancel), mrCancel);
  EXPECT_EQ(ui().messageBox("q4", "", MsgIcon::Warning, MsgButtons::OK), mrOk);
  ui().showMessage("Hola");

  // Five message boxes plus showMessage, which is recorded in the same list.
  ASSERT_EQ(s.messages.size(), 6u);
  EXPECT_EQ(s.messages[0].caption, "VelmoR");
  EXPECT_EQ(s.messages[0].icon, MsgIcon::Question);
  EXPECT_TRUE(s.messages[0].scripted);
  EXPECT_FALSE(s.messages[1].scripted);
  EXPECT_EQ(s.texts(), QStringList({"Eliminar Registro ?", "q1", "q2", "q3", "q4", "Hola"}));

  EXPECT_EQ(ui().saveFile("Guardar", "", ""), "/tmp/a.xlsx");
  EXPECT_EQ(ui().openFile("Abrir", "", ""), "");  // unscripted: cancelled
  EXPECT_EQ(s.fileDialogs, std::vector<QString>({"Guardar", "Abrir"}));
  EXPECT_EQ(ui().chooseColour(Qt::red), QColor(1, 2, 3));
  // The one queued colour is used up, so this call reports a cancelled choice as an empty
  // optional.
  EXPECT_FALSE(ui().chooseColour(Qt::red).has_value());

  EXPECT_TRUE(ui().shellOpen("/tmp/a.xlsx"));
  EXPECT_TRUE(ui().startProgram("calc", {"-x"}));
  // shellOpen is not counted here; the single entry comes from startProgram.
  ASSERT_EQ(s.started.size(), 1u);
  EXPECT_EQ(s.started[0].args, QStringList({"-x"}));
  {
    BusyCursor busy;
    EXPECT_EQ(s.busyDepth, 1);
  }
  EXPECT_EQ(s.busyDepth, 0);
  EXPECT_TRUE(s.allUsed());
}

TEST(ScriptedUi, RunModalDrivesTheRealDialog) {
  ScriptedUi s;
  UiScope scope(s);

  QDialog dlg;
  dlg.setObjectName("DlgPrueba");
  auto* edit = new QLineEdit(&dlg);
  edit->setObjectName("EdtNombre");
  auto* ok = new QPushButton("Aceptar", &dlg);
  QObject::connect(ok, &QPushButton::clicked, &dlg, [&] { dlg.done(mrOk); });

  bool visibleWhileDriven = false;
  // The handler runs while the dialog is shown, and its return value becomes the result of
  // runModal. Returning d.result() passes on the mrOk that the button's click set through done().
  s.queueModal([&](QDialog& d) {
    visibleWhileDriven = d.isVisible();
    d.findChild<QLineEdit*>("EdtNombre")->setText("Ana");
    ok->click();
    return d.result();  // what the dialog set itself
  });
  EXPECT_EQ(ui().runModal(dlg), mrOk);
  EXPECT_TRUE(visibleWhileDriven);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(edit->text(), "Ana");

  // Unscripted: shown and hidden again, cancelled, never blocks.
  EXPECT_EQ(ui().runModal(dlg), mrCancel);
  EXPECT_EQ(s.unscriptedModals, 1);
  EXPECT_EQ(s.modals, std::vector<QString>({"DlgPrueba", "DlgPrueba"}));

  // A message box run as a modal window is recorded as a message.
  QMessageBox box;
  box.setWindowTitle("T");
  box.setText("Texto");
  box.setDetailedText("Detalle");
  box.setIcon(QMessageBox::Critical);
  // With nothing queued, this box still answers mrOk, unlike the plain dialog above, which was
  // cancelled. Its Critical icon is recorded as MsgIcon::Error.
  EXPECT_EQ(ui().runModal(box), mrOk);
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text, "Texto");
  EXPECT_EQ(s.messages[0].details, "Detalle");
  EXPECT_EQ(s.messages[0].icon, MsgIcon::Error);
}
