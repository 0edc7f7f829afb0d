// Editing commands of the master form on the decent-salary form: grid keys
// without the insert right, cut of a whole record, the text controls and the
// system clipboard, the record-count panel of an empty result and the grid
// colour settings written on close.
#include "common/SalaryFormFixture.h"

#include "controls/UVNavegador.h"
#include "controls/UVelmorDBgrid.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "framework/RecordClipboard.h"
#include "module/ModuleIdentity.h"
#include "platform/ProfileFile.h"
#include "platform/SuitePaths.h"
#include "platform/ui/DBControlErrors.h"
#include "platform/ui/DBCtrls.h"
#include "qbe/VDBQBE.h"

#include <QApplication>
#include <QDialog>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QMessageBox>
#include <functional>
#include <system_error>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace test;

namespace {

void seedRows(const ServerFixture& srv) {
  for (const char* empl : {"990001", "990002", "990003"})
    execSql(srv, QStringLiteral("INSERT INTO NM_DALVO VALUES ('ADMIN', '2024-01-10 08:00:00', 'A', NULL, 1, %1, "
                                "'C1', 1000, 360, 1200, 200, '2023-12-31 00:00:00', 'N', 900, 1300)")
                     .arg(QString::fromLatin1(empl)));
}

const QString kTextos = QStringLiteral("c:\\Velmor\\Version\\textos.ini");

}  // namespace

TEST_F(SalaryFormTest, GridKeysOnTheLastRowWithoutTheInsertRight) {
  seedRows(*srv);
  struct Case {
    QString user, permisos;
    int key;
    bool lastRow, lastColumn, swallowed;
  };
  const Case cases[] = {
      {"CONSULTA", "1CNNNSSNNNN", Qt::Key_Down, true, false, true},
      {"CONSULTA", "1CNNNSSNNNN", Qt::Key_Down, false, false, false},
      {"CONSULTA", "1CNNNSSNNNN", Qt::Key_Tab, true, true, true},
      {"CONSULTA", "1CNNNSSNNNN", Qt::Key_Tab, true, false, false},
      {"ADMIN", "1CSSSSSSSSS", Qt::Key_Down, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 key %2 last row %3 last column %4")
                     .arg(c.user).arg(c.key).arg(c.lastRow).arg(c.lastColumn).toStdString());
    resetSession();
    session(c.user, c.permisos);
    start();
    openRows("AND COD_EMPL BETWEEN 990001 AND 990003");
    ASSERT_EQ(qry()->RecordCount(), 3);
    if (c.lastRow) qry()->Last();
    else qry()->First();
    const double before = qry()->FieldByName("COD_EMPL")->AsFloat();
    form->DBGFrm->setSelectedIndex(c.lastColumn ? form->DBGFrm->ColumnCount() - 1 : 0);
    QKeyEvent ev(QEvent::KeyPress, c.key, Qt::NoModifier);
    EXPECT_EQ(form->DBGFrmKeyDown(&ev), c.swallowed);
    // The dataset stays on the row the key was pressed on.
    EXPECT_EQ(qry()->FieldByName("COD_EMPL")->AsFloat(), before);
    EXPECT_EQ(qry()->State(), dsBrowse);
    form->FormClose();
    form.reset();
    dtm.reset();
  }
}

TEST_F(SalaryFormTest, CutKeepsEveryValueOfAWideRecordAndEmptiesIt) {
  seedRows(*srv);
  start();
  openRows("AND COD_EMPL = 990002");
  RecordClipboard::instance().reset();
  ASSERT_GT(qry()->FieldCount(), 2);
  form->SpbCortarClick();
  EXPECT_EQ(qry()->State(), dsEdit);
  EXPECT_EQ(RecordClipboard::instance().size(), qry()->FieldCount());
  QVariant empl;
  ASSERT_TRUE(RecordClipboard::instance().at(qry()->FieldByName("COD_EMPL")->Index(), empl));
  EXPECT_EQ(empl.toDouble(), 990002.0);
  EXPECT_TRUE(qry()->FieldByName("COD_EMPL")->IsNull());
  EXPECT_TRUE(qry()->FieldByName("SAL_DIGN")->IsNull());
  qry()->Cancel();
  // Pasted, the cut values come back in a new record.
  form->SpbPegarClick();
  EXPECT_EQ(qry()->State(), dsInsert);
  EXPECT_EQ(qry()->FieldByName("SAL_DIGN")->AsFloat(), 1200.0);
  qry()->Cancel();
}

TEST_F(SalaryFormTest, EmptyResultDisablesEditAndShowsZero) {
  seedRows(*srv);
  start();
  openRows("AND COD_EMPL = 990002");
  EXPECT_EQ(form->Panel4->text(), "1");
  EXPECT_TRUE(form->VNvgdrFrm->Button(nbEdit)->isEnabled());
  openRows("AND 1=0");
  EXPECT_EQ(form->Panel4->text(), "0");
  EXPECT_FALSE(form->VNvgdrFrm->Button(nbEdit)->isEnabled());
  EXPECT_FALSE(form->dtsFrm->AutoEdit());

  // Deleting the last record with the navigator leaves Edit disabled too.
  openRows("AND COD_EMPL = 990002");
  ui.queueAnswer(platform::mrOk);  // "Eliminar Registro ?"
  form->VNvgdrFrm->BtnClick(nbDelete);
  ASSERT_TRUE(qry()->IsEmpty());
  EXPECT_FALSE(form->VNvgdrFrm->Button(nbEdit)->isEnabled());
}

TEST_F(SalaryFormTest, GridColoursAreWrittenOnCloseOnlyWithConsent) {
  const QString file = platform::SuitePaths::toLocal(kTextos);
  struct Case { int answer; bool written; };
  for (const Case c : {Case{platform::mrNo, false}, Case{platform::mrYes, true}}) {
    SCOPED_TRACE(c.answer);
    QFile::remove(file);
    ui.messages.clear();
    start();
    ui.queueColour(QColor(255, 0, 0));
    form->ColorFilaAClick();
    ui.queueColour(QColor(0x12, 0x34, 0x56));
    form->ColorFocoClick();
    ui.queueAnswer(c.answer);
    form->FormClose();
    form->FormClose();
    int asked = 0;
    for (const auto& m : ui.messages)
      if (m.text == "Desea Guardar La Nueva Configuración de Colores de La Grilla") ++asked;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QFile::exists(file), c.written);
    if (c.written) {
      const platform::ProfileFile ini(kTextos);
      EXPECT_EQ(ini.readString("GRILLA", "ColorFilaA"), "clRed");
      EXPECT_EQ(ini.readString("GRILLA", "ColorFoco"), "$00563412");
      EXPECT_FALSE(ini.readString("GRILLA", "ColorFilaB").isEmpty());
    }
    form.reset();
    dtm.reset();
  }
}

TEST_F(SalaryFormTest, CopyCutAndPasteCarryTheFocusedControlsPart) {
  seedRows(*srv);
  start();
  openRows("AND COD_EMPL = 990002");
  form->show();
  QApplication::setActiveWindow(form.get());
  // Form view: the detail box alone.
  if (!form->ScBFrm->isHidden()) form->SpeedButton1Click();
  form->SpeedButton1Click();
  ASSERT_TRUE(form->DBGFrm->isHidden());
  auto* memo = new QPlainTextEdit(form->ScBFrmClient);
  form->ScBFrmLayout->addWidget(memo);
  auto* image = new TDBImage(form->ScBFrmClient);
  image->setFocusPolicy(Qt::StrongFocus);
  form->ScBFrmLayout->addWidget(image);
  QApplication::processEvents();

  // Several-line text edit: copy, cut and paste of its selection.
  memo->setPlainText("uno\ndos");
  memo->selectAll();
  memo->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), memo);
  form->spCopiarClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "uno\ndos");
  EXPECT_EQ(memo->toPlainText(), "uno\ndos");
  form->SpbCortarClick();
  EXPECT_EQ(memo->toPlainText(), "");
  qry()->Cancel();
  QApplication::clipboard()->setText("tres");
  form->SpbPegarClick();
  EXPECT_EQ(memo->toPlainText(), "tres");
  qry()->Cancel();

  // Data-bound image: its picture goes to the clipboard.
  QPixmap red(4, 3);
  red.fill(Qt::red);
  image->setPixmap(red);
  image->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), image);
  form->spCopiarClick();
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(4, 3));
  form->hide();
}

TEST_F(SalaryFormTest, SessionDateFormatReachesTheQueryButtonsOfOtherWindows) {
  QWidget other;
  auto* qbe = new TVSDBQbe(&other);
  qbe->setFormatoFecha("yyyy-MM-dd");
  start();
  EXPECT_EQ(form->DBQbe1->FormatoFecha(), "dd/MM/yyyy");
  EXPECT_EQ(qbe->FormatoFecha(), "dd/MM/yyyy");
}

TEST_F(SalaryFormTest, EmbeddedFormStillOwnsItsQueryButton) {
  start();
  QWidget host;  // as the host shell embeds it
  form->setParent(&host, Qt::Widget);
  ASSERT_NE(form->DBQbe1->Owner(), nullptr);
  EXPECT_STREQ(form->DBQbe1->Owner()->metaObject()->className(), "TFrmNmDalvo");
  form->setParent(nullptr);
}

TEST_F(SalaryFormTest, FirstQueryPressGivesAnAuditorTheAuditColumns) {
  struct Case { QString user, permisos; int added; };
  for (const Case& c : {Case{"AUDITOR", "1ANNNNNNNNN", 3}, Case{"ADMIN", "1CSSSSSSSSS", 0}}) {
    SCOPED_TRACE(c.user.toStdString());
    resetSession();
    session(c.user, c.permisos);
    start();
    const int before = form->DBGFrm->ColumnCount();
    qry()->Close();
    form->DBQbe1Click();
    EXPECT_TRUE(qry()->Active());
    EXPECT_EQ(form->DBGFrm->ColumnCount(), before + c.added);
    if (c.added) {
      const auto& columns = form->DBGFrm->Columns();
      QStringList last;
      for (std::size_t i = columns.size() - 3; i < columns.size(); ++i) last << columns[i].FieldName;
      EXPECT_EQ(last, (QStringList{"act_usua", "act_hora", "act_esta"}));
    }
    // Only the first press adds them.
    form->DBQbe1Click();
    EXPECT_EQ(form->DBGFrm->ColumnCount(), before + c.added);
    form->FormClose();
    form.reset();
    dtm.reset();
  }
}

TEST_F(SalaryFormTest, TabMovesBetweenControlsOutsideGridsOnly) {
  start();
  form->show();
  QApplication::setActiveWindow(form.get());
  if (!form->ScBFrm->isHidden()) form->SpeedButton1Click();
  form->SpeedButton1Click();
  auto* first = new QLineEdit(form->ScBFrmClient);
  auto* second = new QLineEdit(form->ScBFrmClient);
  auto* cells = new QTableWidget(2, 2, form->ScBFrmClient);
  for (QWidget* w : std::initializer_list<QWidget*>{first, second, cells}) form->ScBFrmLayout->addWidget(w);
  QApplication::processEvents();

  first->setFocus();
  QApplication::processEvents();
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
  QApplication::sendEvent(first, &tab);
  EXPECT_EQ(QApplication::focusWidget(), second);
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, "\t");
  QApplication::sendEvent(second, &back);
  EXPECT_EQ(QApplication::focusWidget(), first);

  // In a grid of the detail box, Tab moves between its cells.
  cells->setFocus();
  cells->setCurrentCell(0, 0);
  QApplication::processEvents();
  QKeyEvent inGrid(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
  QApplication::sendEvent(cells, &inGrid);
  EXPECT_EQ(QApplication::focusWidget(), cells);
  EXPECT_EQ(cells->currentColumn(), 1);

  // A dialog the form owns is a window of its own: its Tab is its own business.
  QDialog dialog(form.get());
  auto* one = new QLineEdit(&dialog);
  auto* two = new QLineEdit(&dialog);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(one);
  layout->addWidget(two);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  one->setFocus();
  QApplication::processEvents();
  QKeyEvent inDialog(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
  QApplication::sendEvent(one, &inDialog);
  EXPECT_EQ(QApplication::focusWidget(), two);
  dialog.hide();
  form->hide();
}

TEST(MasterFormWithoutDataset, RecordCommandsDoNothing) {
  TfrmFormaMaestro bare;
  RecordClipboard::instance().reset();
  bare.spCopiarClick();
  bare.SpbCortarClick();
  bare.SpbPegarClick();
  EXPECT_EQ(RecordClipboard::instance().size(), 2);
}

TEST_F(SalaryFormTest, ErrorsReachTheErrorLibraryWithTheirKind) {
  start();
  struct Case {
    std::function<void()> raise;
    QString message, kind;
  };
  const Case cases[] = {
      {[] { throw EDatabaseError("fila bloqueada"); }, "fila bloqueada", "Error de base de datos"},
      {[] { throw EConvertError("'x' no es un entero"); }, "'x' no es un entero", "Error de conversión de datos"},
      {[] { throw Exception("otra cosa"); }, "otra cosa", "Error de la aplicación"},
      {[] { throw std::system_error(std::make_error_code(std::errc::too_many_files_open), "sin recursos"); },
       "", "Error de recursos del sistema"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.toStdString());
    QString text, kind, caption;
    ui.queueModal([&](QDialog& d) {
      auto* box = qobject_cast<QMessageBox*>(&d);
      if (!box) return int(QDialog::Rejected);
      text = box->text();
      kind = box->informativeText();
      caption = box->windowTitle();
      return int(QMessageBox::Ok);
    });
    form->guarded(c.raise);
    if (!c.message.isEmpty()) EXPECT_EQ(text, c.message);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(caption, "Maestro Salario Digno");
  }
  // A silent abort shows nothing.
  const auto before = ui.modals.size();
  form->guarded([] { Abort(); });
  EXPECT_EQ(ui.modals.size(), before);
}

TEST_F(SalaryFormTest, ControlErrorsGoToTheFormsErrorDisplay) {
  start();
  // What a data-aware control reports (a text its field rejects) reaches the
  // error library like any other error of the form; a silent abort does not.
  DBHandleException(EConvertError("'12x' no es un valor numérico válido"));
  DBHandleException(EAbort());
  ASSERT_EQ(ui.errorWindows.size(), 1);
  EXPECT_TRUE(ui.errorWindows[0].contains("'12x' no es un valor numérico válido"));
  form->FormClose();
  form.reset();
  // Once the form is gone the controls fall back to their own box.
  DBHandleException(EConvertError("otro"));
  EXPECT_EQ(ui.errorWindows.size(), 1);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_TRUE(ui.messages.back().text.contains("otro"));
}

TEST_F(SalaryFormTest, ConnectionCarriesTheModulesServerIdentity) {
  gStConexion = "DCOM";
  gStServerGUID = QString::fromUtf16(module::identity::kServerGUID);
  gStServerName = "VNmDalvo.VNmDalvoDmr";
  start();
  EXPECT_EQ(form->DCOMCnction->ServerName(), "VNmDalvo.VNmDalvoDmr");
  EXPECT_EQ(QUuid::fromString(form->DCOMCnction->ServerGUID()), QUuid::fromString(gStServerGUID));
  EXPECT_EQ(form->DCOMCnction->ServerNameNet(), "");
}

TEST_F(SalaryFormTest, OtherConnectionsTakeTheBridgeIdentityOnThisMachine) {
  gStServerGUIDNet = QString::fromUtf16(module::identity::kServerGUIDNet);
  gStServerNameNet = "VNmDalvoBD.VNmDalvo";
  start();  // a connection type other than "DCOM"
  EXPECT_EQ(form->DCOMCnction->ComputerName(), "");
  EXPECT_EQ(form->DCOMCnction->ServerName(), "VNmDalvoBD.VNmDalvo");
  EXPECT_EQ(form->DCOMCnction->ServerNameNet(), "VNmDalvoBD.VNmDalvo");
  EXPECT_EQ(QUuid::fromString(form->DCOMCnction->ServerGUID()), QUuid::fromString(gStServerGUIDNet));
  EXPECT_TRUE(form->DCOMCnction->connectionErrorText("x").contains("ComputerName: LocalMachine"));
}

TEST_F(SalaryFormTest, RemoteFunctionsGoOverTheFormsConnection) {
  start();
  QVariant out;
  QString error = "previous";
  EXPECT_EQ(form->ExecRemoteFunction("ServerInfo", QVariant(), out, error), 0) << error.toStdString();
  EXPECT_EQ(error, "");
  EXPECT_EQ(out.toList().value(0).toString(), "SQLITE");
  EXPECT_EQ(form->ExecRemoteFunction("NoExiste", QVariant(), out, error), 1);
  EXPECT_TRUE(error.contains("NoExiste")) << error.toStdString();
}
