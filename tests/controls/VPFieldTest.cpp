// The value-list button and its dialog offscreen against the real server
// core (SQLite file, in-process connection): opening with titles, the
// incremental search, accepting into a decent-salary record, the bracketed
// messages, the parameter check, registration and the typed-value check.
#include "controls/DLLUFORM.h"
#include "controls/QueryButton.h"
#include "controls/UVelmorDBgrid.h"
#include "controls/VPField.h"
#include "controls/VrCmCod.h"

#include "common/FixedRemoteServer.h"
#include "common/QStringPrinter.h"
#include "common/ServerFixture.h"
#include "data/USClientDataSet.h"
#include "platform/db/DbErrors.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/Ui.h"
#include "qbe/QbeGrid.h"
#include "qbe/UGNDLG.h"
#include "qbe/VDBQBE.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using platform::ScriptedUi;

// The statement the decent-salary form sets for a company.
QString listaContratos(int empresa) {
  // The trailing space and the spacing inside the text matter. ValidationTest looks for the
  // condition placed right after WHERE, and the alias A is needed there because the joined tables
  // share COD_EMPR and COD_EMPL.
  return QStringLiteral("SELECT  A.COD_EMPL, A.NRO_CONT, B.COD_INTE, B.NOM_EMPL, B.APE_EMPL FROM NM_CONTR A, "
                        "BI_EMPLE B WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL  AND A.COD_EMPR = ") +
         QString::number(empresa) + QStringLiteral(" AND A.IND_ACTI = 'A' ");
}

// In the order of the select list, so a position here is also a selector index: 3 is NOM_EMPL and
// 4 is APE_EMPL. The button's Variables are in a different order.
const QStringList kTitulos{"Identificación", "Contrato", "Código Interno", "Nombres", "Apellidos"};

// Types text into a widget key by key, as the user does.
void teclear(QWidget* w, const QString& text) {
  // The events carry the character as text with key code 0. sendEvent delivers them before
  // returning, so a check right after the call already sees the result of the search.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// Aims 5 pixels inside the first cell. The event goes to the viewport because Qt item views take
// their mouse input there. The search test still expects the row the search stopped on to be the
// one accepted.
void dobleClick(TVelmorDBgrid* grid) {
  const QPoint p(grid->columnViewportPosition(0) + 5, grid->rowViewportPosition(0) + 5);
  QMouseEvent ev(QEvent::MouseButtonDblClick, QPointF(p), grid->viewport()->mapToGlobal(QPointF(p)),
                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &ev);
}

// An unchecked cast, valid only while the modal being served is the value list. The query dialog's
// handlers cast to TVQBE instead.
TCaptura& captura(QDialog& d) { return static_cast<TCaptura&>(d); }

// Reads the current record of the dialog's dataset, so it tells where a search has stopped.
// Trimming keeps column padding out of the comparison.
QString campo(TCaptura& d, const char* name) { return d.CdsTmp->FieldByName(name)->AsString().trimmed(); }

// Reads the captions from the grid's model, as displayed. They can differ from the selector's
// entries when the number of titles is wrong.
QStringList titulosGrilla(TVelmorDBgrid* g) {
  QStringList t;
  for (int c = 0; c < g->ColumnCount(); ++c) t << g->Model()->headerData(c, Qt::Horizontal).toString();
  return t;
}

// The decent-salary record's fields, as the form's data module defines them.
void camposSalario(SClientDataSet& q) {
  // Hands the field back so that a display label can be chained onto the same call.
  auto fixed = [](TStringField* f) { f->setFixedChar(true); return f; };
  q.addField<TStringField>("ACT_USUA", 8, fkData, true);
  q.addField<TDateTimeField>("ACT_HORA", 0, fkData, true);
  fixed(q.addField<TStringField>("ACT_ESTA", 1, fkData, true));
  q.addField<TIntegerField>("CAS_CONT", 0, fkData, false)->setVisible(false);
  q.addField<TSmallintField>("COD_EMPR", 0, fkData, true);
  q.addField<TFloatField>("COD_EMPL", 0, fkData, true)->setDisplayLabel("Identificación");
  // This label, not the column name, is what the refusal message shows: "Valor para campo [Nro.
  // Contrato] no valido". The field has a fixed length, so the tests trim its value before
  // comparing.
  fixed(q.addField<TStringField>("NRO_CONT", 12, fkData, true))->setDisplayLabel("Nro. Contrato");
  for (const char* f : {"PAG_ANIO"}) q.addField<TFloatField>(f, 0, fkData, true);
  q.addField<TSmallintField>("DIA_TRAB", 0, fkData, true);
  for (const char* f : {"SAL_DIGN", "DIF_SALA"}) q.addField<TFloatField>(f, 0, fkData, true);
  q.addField<TDateTimeField>("FEC_LIQU", 0, fkData, true);
  fixed(q.addField<TStringField>("TIP_LIQU", 1, fkData, true));
  for (const char* f : {"VAL_ACUM", "VAL_PROY"}) q.addField<TFloatField>(f, 0, fkData, true);
  // These three have no column in NM_DALVO. The dialog writes the employee's names and internal
  // code into them next to the stored key fields.
  q.addField<TStringField>("DtfNmbEmpleado", 40, fkCalculated);
  q.addField<TStringField>("DtfApeEmpleado", 40, fkCalculated);
  q.addField<TStringField>("DtfCodInte", 20, fkCalculated);
}

// A seeded core with known employees and contracts, a logged-in connection,
// a scripted Ui, the module's dialog and a decent-salary dataset.
class ValueListTest : public ::testing::Test {
 protected:
  // Lets the parameterised fixture choose the engine while the set-up below stays shared.
  virtual bool postgres() const { return false; }
  void SetUp() override {
    ResetFormatSettings();
    // The skip leaves this method at once with the server, connection and dialog still null.
    // TearDown runs all the same, which is fine because resetting an empty pointer does nothing.
    if (postgres() && !test::ServerFixture::postgresAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
    srv_ = std::make_unique<test::ServerFixture>(postgres() ? test::ServerFixture::postgres(0)
                                                            : test::ServerFixture::sqlite(0));
    conn_ = srv_->connect();
    QString error;
    ASSERT_EQ(test::ServerFixture::login(*conn_, "ADMIN", "VNmDalvo", nullptr, &error), 0) << error.toStdString();
    server_ = std::make_unique<test::FixedRemoteServer>(conn_);
    // Empties companies 1 to 3 so that the row counts expected later depend on the inserts below
    // alone. Contracts go before the employees they refer to.
    for (const char* t : {"NM_DALVO", "NM_CONTR", "BI_EMPLE"})
      for (int e = 1; e <= 3; ++e) exec(QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = :E").arg(t), {e});
    // The doubled quote is SQL for O'NEIL, a value that must survive the trip to the record
    // unchanged. Employee 10 exists in companies 1 and 2, so a list that lost its company
    // condition would show.
    exec("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE) VALUES "
         "(1,10,'ANA','RUIZ','I-10'),(1,11,'LUIS','O''NEIL','I-11'),(1,12,'ANA MARIA','PAZ','I-12'),"
         "(2,10,'PEDRO','GIL','I-20')");
    // Company 1 has four contracts, but (10,'2') is inactive, so the list holds three rows. Number
    // 1 belongs to both employee 10 and employee 11, while 3 belongs to employee 12 alone; the
    // typed-value tests rely on this.
    exec("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES "
         "(1,10,'1','A'),(1,10,'2','I'),(1,11,'1','A'),(1,12,'3','A'),(2,10,'1','A')");

    // Must be in place before any dialog opens, so that modals and messages go to the scripted Ui.
    // The query button's maker must likewise be installed before the dialog is built, since its
    // constructor throws without one.
    scope_ = std::make_unique<platform::UiScope>(ui_);
    InstalarDialogoQBE();  // as the module's start-up does
    dialog_ = std::make_unique<TCaptura>();
    // MostrarCapturaCampo receives just the button, so the dialog it shows has to be the one this
    // global points to.
    ASSERT_EQ(Captura, dialog_.get());

    salario_.setName("QryNmDalvo");
    salario_.setProviderName("DtsPNmDalvo");
    salario_.setRemoteServer(server_.get());
    salario_.setSMainTable("NM_DALVO");
    camposSalario(salario_);
    // The condition is false for any row, so the dataset opens with its structure, empty and in
    // browse state. Each test decides whether to call Insert.
    salario_.setCommandText("SELECT * FROM NM_DALVO WHERE 1=0");
    salario_.Open();

    boton_.setName("VPField1");
    boton_.setServidor(server_.get());
    boton_.setDataSet(&salario_);
    // Variables and Destino pair up by position: NOM_EMPL, the third, goes to DtfNmbEmpleado. The
    // columns are found by name, so the order need not follow the select list.
    boton_.setVariables({"COD_EMPL", "NRO_CONT", "NOM_EMPL", "APE_EMPL", "COD_INTE"});
    boton_.setDestino({"COD_EMPL", "NRO_CONT", "DtfNmbEmpleado", "DtfApeEmpleado", "DtfCodInte"});
    boton_.setTitulos(kTitulos);
    boton_.AssignSQL = [](QObject* sender) {
      static_cast<TVPField*>(sender)->setSQLText(listaContratos(1));
    };
  }
  // The dialog goes while the scripted Ui is still installed. The other members follow by
  // themselves in reverse order of declaration.
  void TearDown() override {
    dialog_.reset();
    scope_.reset();
  }

  void exec(const QString& sql, const QVariantList& params = {}) {
    // The first argument is a nested list, the statement followed by its parameters. The call
    // returns 0 on success and puts the error text into the third argument. A failed ASSERT here
    // leaves this helper, not the test that called it.
    QVariantList args{QVariantList{sql} + params, QVariant(), QString()};
    ASSERT_EQ(conn_->call("EjecutarSQL", args).toInt(), 0) << sql.toStdString() << "\n"
                                                           << args[2].toString().toStdString();
  }
  // What the form's click handler does.
  int pulsar() {
    // Assigning the statement anew on each press discards whatever an earlier opening left in it.
    // The result is 1 for an accepted row and 0 for a cancelled dialog.
    if (boton_.AssignSQL) boton_.AssignSQL(&boton_);
    return MostrarCapturaCampo(&boton_);
  }

  // Declaration order matters: the button and the dataset are destroyed before the server object,
  // the connection and the fixture they use.
  std::unique_ptr<test::ServerFixture> srv_;
  std::shared_ptr<LocalAppServer> conn_;
  std::unique_ptr<test::FixedRemoteServer> server_;
  ScriptedUi ui_;
  std::unique_ptr<platform::UiScope> scope_;
  std::unique_ptr<TCaptura> dialog_;
  SClientDataSet salario_;
  TVPField boton_;
};

TEST_F(ValueListTest, ButtonDefaultsAndInicializar) {
  TVPField b;
  EXPECT_EQ(b.Titulo(), " Lista de Valores ");
  EXPECT_EQ(b.size(), QSize(24, 21));
  EXPECT_FALSE(b.icon().isNull());
  // Each list gets a value first, so that the check after Inicializar cannot pass on defaults.
  b.setSQL({"SELECT 1"});
  b.setValores({"x"});
  b.setVariables({"A"});
  b.setDestino({"B"});
  b.setTitulos({"T"});
  b.Inicializar();
  EXPECT_TRUE(b.SQL().isEmpty() && b.Valores().isEmpty() && b.Variables().isEmpty() && b.Destino().isEmpty() &&
              b.Titulos().isEmpty());
}

// The window's query button is the query folder's button, in the place and
// tab position the window gives it; without a registered one no window is made.
TEST_F(ValueListTest, QueryButtonIsTheRegisteredOneInItsPlace) {
  // Searched by object name in the widget tree and then compared with the dialog's own pointer,
  // which proves that both lead to the same widget.
  auto* button = dialog_->findChild<QToolButton*>("VSDBQbe1");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button, dialog_->VSDBQbe1->widget());
  EXPECT_NE(qobject_cast<TVSDBQbe*>(button), nullptr);
  EXPECT_EQ(button->parentWidget(), dialog_.get());
  EXPECT_EQ(button->geometry(), QRect(568, 128, 145, 30));
  EXPECT_EQ(button->text(), "Query     ");
  EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  EXPECT_EQ(dialog_->BitBtn2->nextInFocusChain(), button);
  EXPECT_EQ(dialog_->findChildren<QToolButton*>("VSDBQbe1").size(), 1);

  // The maker is shared by the whole process, so it is installed again before the test ends.
  setQueryButtonMaker(nullptr);
  EXPECT_THROW(TCaptura(), std::logic_error);
  InstalarDialogoQBE();
}

// The same tests over SQLite and PostgreSQL.
class EngineTest : public ValueListTest, public ::testing::WithParamInterface<const char*> {
 protected:
  bool postgres() const override { return QLatin1String(GetParam()) == QLatin1String("postgresql"); }
};
// The second engine's runs are skipped, not failed, when no PostgreSQL server is configured.
INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, ::testing::Values("sqlite", "postgresql"));

// The whole path of the decent-salary form: the list of active contracts of
// company 1 opens with its titles, a search picks a row, accepting fills
// the record being inserted, which then posts to the server.
TEST_P(EngineTest, FillsAnInsertedSalaryRecordFromTheActiveContracts) {
  // The record must be in insert or edit state before the dialog opens; in browse state the
  // accepted values are not written to it.
  salario_.Insert();
  // The queued function stands in for the user: it runs while the modal is open, and what it
  // returns becomes the modal result. It uses EXPECT because ASSERT needs a function returning
  // void.
  ui_.queueModal([](QDialog& dlg) {
    TCaptura& d = captura(dlg);
    EXPECT_EQ(d.windowTitle(), " Lista de Valores ");
    EXPECT_EQ(d.objectName(), "Captura");
    // Two digits with a leading zero: 2024 gives "24", and the label reads "Versión 24.0 2024".
    const QString yy = QString::number(QDate::currentDate().year() % 100).rightJustified(2, '0');
    EXPECT_EQ(d.LblVersion->text(), "Versión " + yy + ".0 " + QString::number(QDate::currentDate().year()));
    // The full list opened with the statement as the form set it.
    EXPECT_EQ(d.CdsTmp->CommandText().trimmed(), listaContratos(1).trimmed());
    EXPECT_EQ(d.CdsTmp->RecordCount(), 3);
    EXPECT_EQ(titulosGrilla(d.DBGrid1), kTitulos);
    EXPECT_EQ(d.CmbCampos->Items(), kTitulos);
    EXPECT_EQ(d.CmbCampos->Codigos(), QStringList({"COD_EMPL", "NRO_CONT", "COD_INTE", "NOM_EMPL", "APE_EMPL"}));
    EXPECT_EQ(d.CmbCampos->ItemIndex(), 0);
    EXPECT_TRUE(d.BitBtnAceptar->isEnabled());
    // Search on the given names, ignoring case.
    d.CmbCampos->setItemIndex(3);
    teclear(d.edtBusqueda, "lu");
    EXPECT_EQ(campo(d, "NOM_EMPL"), "LUIS");
    d.BitBtnAceptar->click();
    return d.result();
  });
  EXPECT_EQ(pulsar(), 1);
  // Without this check, a dialog that did not open would leave the expectations inside the queued
  // function unrun and unnoticed.
  EXPECT_TRUE(ui_.allUsed());
  EXPECT_TRUE(ui_.messages.empty()) << ui_.texts().join("|").toStdString();
  // The values follow the order of Variables, so the internal code comes last although the
  // statement selects it third.
  EXPECT_EQ(boton_.Valores(), QStringList({"11", "1", "LUIS", "O'NEIL", "I-11"}));
  EXPECT_EQ(salario_.FieldByName("COD_EMPL")->AsInteger(), 11);
  EXPECT_EQ(salario_.FieldByName("NRO_CONT")->AsString().trimmed(), "1");
  EXPECT_EQ(salario_.FieldByName("DtfNmbEmpleado")->AsString(), "LUIS");
  EXPECT_EQ(salario_.FieldByName("DtfApeEmpleado")->AsString(), "O'NEIL");
  EXPECT_EQ(salario_.FieldByName("DtfCodInte")->AsString(), "I-11");
  EXPECT_EQ(salario_.FieldByName("COD_EMPL")->Tag(), 0);  // restored after the write
  EXPECT_FALSE(dialog_->CdsTmp->Active());

  // The rest of the record is typed and the row reaches the server.
  salario_.FieldByName("ACT_USUA")->setAsString("ADMIN");
  salario_.FieldByName("ACT_HORA")->setAsDateTime(QDateTime(QDate(2024, 1, 2), QTime(8, 0)));
  salario_.FieldByName("ACT_ESTA")->setAsString("A");
  salario_.FieldByName("COD_EMPR")->setAsInteger(1);
  for (const char* f : {"PAG_ANIO", "DIA_TRAB", "SAL_DIGN", "DIF_SALA", "VAL_ACUM", "VAL_PROY"})
    salario_.FieldByName(f)->setAsInteger(360);
  salario_.FieldByName("FEC_LIQU")->setAsDateTime(QDateTime(QDate(2023, 12, 31), QTime(0, 0)));
  salario_.FieldByName("TIP_LIQU")->setAsString("N");
  salario_.Post();
  // A second dataset reads the row back from the server, so the check does not rest on the local
  // copy held by the record's own dataset.
  SClientDataSet check;
  check.setProviderName("DtsPTemporal");
  check.setRemoteServer(server_.get());
  check.setCommandText("SELECT COD_EMPL, NRO_CONT FROM NM_DALVO WHERE COD_EMPR = 1");
  check.Open();
  ASSERT_EQ(check.RecordCount(), 1);
  EXPECT_EQ(check.FieldByName("COD_EMPL")->AsInteger(), 11);
  EXPECT_EQ(check.FieldByName("NRO_CONT")->AsString().trimmed(), "1");
}

TEST_F(ValueListTest, IncrementalSearchAndSearchByValue) {
  ui_.queueModal([](QDialog& dlg) {
    TCaptura& d = captura(dlg);
    // Surnames: the text matches the beginning of the value.
    d.CmbCampos->setItemIndex(4);
    teclear(d.edtBusqueda, "Pa");
    EXPECT_EQ(campo(d, "APE_EMPL"), "PAZ");
    // Choosing another field empties both boxes.
    d.edtValor->setText("x");
    d.CmbCampos->setItemIndex(0);
    // Emitted by hand because Qt sends activated for a user's choice, not for an index set from
    // code.
    emit d.CmbCampos->activated(0);
    EXPECT_EQ(d.edtBusqueda->text(), "");
    EXPECT_EQ(d.edtValor->text(), "");
    // Letters in a numeric column give the previous text back and stay put.
    teclear(d.edtBusqueda, "1");
    teclear(d.edtBusqueda, "ab");
    EXPECT_EQ(d.edtBusqueda->text(), "1");
    EXPECT_EQ(campo(d, "APE_EMPL"), "PAZ");
    // By value: the value box goes into the search box.
    d.edtValor->setText("11");
    d.SpeedButton1->click();
    EXPECT_EQ(d.edtBusqueda->text(), "11");
    EXPECT_EQ(campo(d, "NOM_EMPL"), "LUIS");
    // A double click accepts the row and closes the dialog.
    dobleClick(d.DBGrid1);
    EXPECT_FALSE(d.isVisible());
    return d.result();
  });
  salario_.Insert();
  EXPECT_EQ(pulsar(), 1);
  // Tells a double click from the accept button. It is false again after a cancelled dialog, as
  // the query dialog test checks.
  EXPECT_TRUE(CapturaDobleClick());
  EXPECT_EQ(boton_.Valores().value(0), "11");
  EXPECT_EQ(salario_.FieldByName("DtfNmbEmpleado")->AsString(), "LUIS");
}

TEST_F(ValueListTest, CancelAndBrowseStateLeaveTheRecordAlone) {
  // Marker values: a cancelled dialog must leave them as they are.
  boton_.setValores({"antes"});
  boton_.setLookUpField("NOM_EMPL");
  boton_.setLookUpValue("previo");
  ui_.queueModal([](QDialog& dlg) {
    captura(dlg).BitBtn2->click();
    return dlg.result();
  });
  EXPECT_EQ(pulsar(), 0);
  EXPECT_EQ(boton_.Valores(), QStringList({"antes"}));

  // Browsing: the values come back, nothing is written, LookUpValue stays.
  ui_.queueModal([](QDialog& dlg) {
    captura(dlg).BitBtnAceptar->click();
    return dlg.result();
  });
  EXPECT_EQ(pulsar(), 1);
  EXPECT_EQ(boton_.Valores(), QStringList({"10", "1", "ANA", "RUIZ", "I-10"}));
  EXPECT_EQ(salario_.State(), dsBrowse);
  EXPECT_EQ(boton_.LookUpValue(), "previo");

  // Without a destination dataset only Valores is filled.
  boton_.setDataSet(nullptr);
  // Lower case and a trailing space on purpose: the name is trimmed and matched without regard to
  // case.
  boton_.setVariables({"nom_empl "});
  ui_.queueModal([](QDialog& dlg) {
    captura(dlg).BitBtnAceptar->click();
    return dlg.result();
  });
  EXPECT_EQ(pulsar(), 1);
  EXPECT_EQ(boton_.Valores(), QStringList({"ANA"}));
  EXPECT_TRUE(ui_.messages.empty());

  // ... and a name that is no column of the list is the dataset's error.
  boton_.setVariables({"NADA"});
  ui_.queueModal([](QDialog& dlg) {
    captura(dlg).BitBtnAceptar->click();
    return dlg.result();
  });
  EXPECT_EQ(pulsar(), 1);
  EXPECT_EQ(ui_.texts(), QStringList{"CdsTmp: Campo 'NADA' no encontrado"});
  EXPECT_EQ(boton_.Valores(), QStringList({"ANA"}));
}

TEST_F(ValueListTest, LookUpFieldIsCopiedOrReported) {
  salario_.Insert();
  auto aceptar = [](QDialog& dlg) {
    captura(dlg).BitBtnAceptar->click();
    return dlg.result();
  };
  // The surrounding spaces are ignored when the column is looked up. The first row is accepted, so
  // the value is that of employee 10.
  boton_.setLookUpField(" COD_INTE ");
  ui_.queueModal(aceptar);
  EXPECT_EQ(pulsar(), 1);
  EXPECT_EQ(boton_.LookUpValue(), "I-10");

  boton_.setLookUpField("NADA");
  ui_.queueModal(aceptar);
  EXPECT_EQ(pulsar(), 1);
  // The look-up field is checked again for each of the five lines in Variables, so one wrong name
  // gives five equal messages.
  ASSERT_EQ(ui_.messages.size(), 5u);  // once per line
  EXPECT_EQ(ui_.messages[0].text,
            " Error de parametrización de componente [VPField1] campo LookUpField [NADA] no encontrado en query de consulta ");
  EXPECT_EQ(ui_.messages[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(salario_.FieldByName("DtfCodInte")->AsString(), "I-10");  // the values are still written

  boton_.setLookUpField("");
  ui_.queueModal(aceptar);
  pulsar();
  EXPECT_EQ(boton_.LookUpValue(), "");
}

// A bracketed message skips the remaining lines; what was handled before
// stays, and the dialog still reports the row as accepted.
TEST_F(ValueListTest, BracketedMessagesStopTheRemainingLines) {
  struct Case {
    QStringList variables, destino;
    QString message;
    QStringList valores;
    bool nroContWritten;
  };
  const Case cases[] = {
      {{"COD_EMPL", " ", "NRO_CONT"}, {"COD_EMPL", "NRO_CONT", "NRO_CONT"},
       "[Error en VARIABLES][Linea (2) vacia ]", {"10"}, false},
      {{"cod_empl", " nro_cont ", "XXX"}, {"COD_EMPL", "NRO_CONT", "DtfCodInte"},
       "[Error en VARIABLES][no existe variable <XXX> en Query ]", {"10", "1"}, true},
      {{"COD_EMPL", "NRO_CONT"}, {"COD_EMPL", ""}, "[Error en DESTINO][Linea (2) vacia ]", {"10", "1"}, false},
      {{"COD_EMPL", "NRO_CONT"}, {"COD_EMPL"}, "[Error en DESTINO][Linea (2) vacia ]", {"10", "1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    ui_.messages.clear();
    // Drops the record filled by the previous case, so that NRO_CONT starts out null and the last
    // check means something.
    if (salario_.State() != dsBrowse) salario_.Cancel();
    salario_.Insert();
    boton_.setVariables(c.variables);
    boton_.setDestino(c.destino);
    boton_.setValores({});
    ui_.queueModal([](QDialog& dlg) {
      captura(dlg).BitBtnAceptar->click();
      return dlg.result();
    });
    EXPECT_EQ(pulsar(), 1);
    ASSERT_EQ(ui_.texts(), QStringList{c.message});
    EXPECT_EQ(boton_.Valores(), c.valores);
    EXPECT_EQ(salario_.FieldByName("COD_EMPL")->AsInteger(), 10);
    EXPECT_EQ(salario_.FieldByName("NRO_CONT")->IsNull(), !c.nroContWritten);
  }
}

TEST_F(ValueListTest, TitlesThatDoNotMatchTheFields) {
  // Six titles for five fields. The grid then falls back to the column names, while the selector
  // still takes the first five titles.
  boton_.setTitulos(kTitulos + QStringList{"Sobra"});
  ui_.queueModal([](QDialog& dlg) {
    TCaptura& d = captura(dlg);
    EXPECT_EQ(titulosGrilla(d.DBGrid1), QStringList({"COD_EMPL", "NRO_CONT", "COD_INTE", "NOM_EMPL", "APE_EMPL"}));
    EXPECT_EQ(d.CmbCampos->Items(), kTitulos);
    return int(platform::mrCancel);
  });
  pulsar();
  // Once for the empty opening, once for the full list.
  EXPECT_EQ(ui_.texts(), QStringList({"[Error en TITULOS][Falta definicion de titulos]",
                                      "[Error en TITULOS][Falta definicion de titulos]"}));

  // Fewer titles than fields: the selector shows field names for the rest.
  boton_.setTitulos({"Identificación", "Contrato"});
  ui_.queueModal([](QDialog& dlg) {
    EXPECT_EQ(captura(dlg).CmbCampos->Items(),
              QStringList({"Identificación", "Contrato", "COD_INTE", "NOM_EMPL", "APE_EMPL"}));
    return int(platform::mrCancel);
  });
  pulsar();
}

// Tag 1 opens the query dialog over the empty list first; its criteria
// restrict the list, cancelling it leaves the list empty.
TEST_F(ValueListTest, QueryDialogFirstAndStatementWithoutWhere) {
  // The list's function is queued before the query dialog's, yet it sees the criteria already
  // applied. The query dialog opens from within the list's own start, and the list's function runs
  // once that has closed.
  boton_.setTag(1);
  boton_.AssignSQL = [](QObject* s) {
    static_cast<TVPField*>(s)->setSQL({"SELECT COD_EMPL, NOM_EMPL, APE_EMPL", "FROM BI_EMPLE"});
  };
  boton_.setTitulos({});
  boton_.setVariables({"COD_EMPL", "NOM_EMPL"});
  boton_.setDestino({"COD_EMPL", "DtfNmbEmpleado"});
  ui_.queueModal([](QDialog& dlg) {
    TCaptura& d = captura(dlg);
    EXPECT_EQ(d.VSDBQbe1->Tag(), 0);
    // The two lines are joined with a carriage return and line feed. As the statement has no WHERE
    // of its own, the false condition is added with one.
    EXPECT_EQ(d.CdsTmp->CommandText().trimmed(), "SELECT COD_EMPL, NOM_EMPL, APE_EMPL\r\nFROM BI_EMPLE WHERE 1=0");
    EXPECT_EQ(d.CdsTmp->RecordCount(), 0);
    EXPECT_FALSE(d.BitBtnAceptar->isEnabled());
    dobleClick(d.DBGrid1);  // nothing to accept
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(titulosGrilla(d.DBGrid1), QStringList({"COD_EMPL", "NOM_EMPL", "APE_EMPL"}));
    return int(platform::mrCancel);
  });
  ui_.queueModal([](QDialog& dlg) {  // the query dialog: cancelled
    static_cast<TVQBE&>(dlg).SpdBttnCancelar->click();
    return dlg.result();
  });
  salario_.Insert();
  EXPECT_EQ(pulsar(), 0);
  EXPECT_FALSE(CapturaDobleClick());
  EXPECT_EQ(ui_.modals, (std::vector<QString>{"Captura", "VQBE"}));

  // Accepted criteria restrict the list.
  ui_.queueModal([](QDialog& dlg) {
    TCaptura& d = captura(dlg);
    // ANA% matches ANA and ANA MARIA; LUIS and PEDRO drop out.
    EXPECT_EQ(d.CdsTmp->RecordCount(), 2);
    EXPECT_TRUE(d.BitBtnAceptar->isEnabled());
    d.CmbCampos->setItemIndex(1);
    // The search has to go past "ANA", which both remaining rows begin with, to reach employee 12.
    teclear(d.edtBusqueda, "ANA M");
    d.BitBtnAceptar->click();
    return d.result();
  });
  ui_.queueModal([](QDialog& dlg) {
    auto& q = static_cast<TVQBE&>(dlg);
    // Starts at 1 to pass over the heading row. Column 3 holds the field name and column 1 takes
    // the criterion.
    for (int r = 1; r < q.StringGrid1->rowCount(); ++r)
      if (q.StringGrid1->Cells(3, r) == "NOM_EMPL") q.StringGrid1->setCells(1, r, "ANA%");
    q.SpdBttnAceptar->click();
    return dlg.result();
  });
  EXPECT_EQ(pulsar(), 1);
  EXPECT_EQ(boton_.Valores(), QStringList({"12", "ANA MARIA"}));
  EXPECT_EQ(salario_.FieldByName("DtfNmbEmpleado")->AsString(), "ANA MARIA");
}

TEST_F(ValueListTest, AFailingStatementReportsItAndLeavesTheDialogClosed) {
  // The column does not exist, so the empty opening already fails; that is why the reported
  // statement ends in WHERE 1=0. Only the end of the message is compared, since the text before it
  // comes from the database engine.
  boton_.AssignSQL = [](QObject* s) { static_cast<TVPField*>(s)->setSQL({"SELECT NADA FROM BI_EMPLE"}); };
  try {
    pulsar();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().trimmed().endsWith("\rCriterio de Busqueda :\rSELECT NADA FROM BI_EMPLE WHERE 1=0"))
        << e.Message().toStdString();
  }
  EXPECT_TRUE(ui_.modals.empty());
  EXPECT_FALSE(dialog_->CdsTmp->Active());
}

// ---- the parameter check and the typed-value check ----------------------------------------

TEST_F(ValueListTest, ValidarParametrosNamesTheFirstFault) {
  const QString cr(QChar(13));
  struct Case {
    std::function<void(TVPField&)> setup;
    QString message;
  };
  // Each case spoils one thing in an otherwise valid button. Two empty lists have equal counts, so
  // they pass the count check and get a message of their own. With both NO_HAY and X unknown, the
  // first is reported, without its spaces.
  const Case cases[] = {
      {[](TVPField& b) { b.setDataBaseName("  "); }, " Error pendiente definir nombre de base de datos en [VPField1]"},
      {[](TVPField& b) { b.setDataSet(nullptr); }, " Error pendiente definir query destino en [VPField1]"},
      {[](TVPField& b) { b.setDestino({"COD_EMPL"}); },
       " Error en parametrización de componente [VPField1] número de campos en variables y destino deben ser iguales "},
      {[](TVPField& b) { b.setDestino({}); b.setVariables({}); },
       " Error en parametrización de componente [VPField1] campos en variables y destino no definidos "},
      {[](TVPField& b) { b.setDestino({"COD_EMPL", " NO_HAY ", "X", "DtfApeEmpleado", "DtfCodInte"}); },
       " Error en parametrización de componente [VPField1] " + cr +
           " el campo [NO_HAY] no fue encontrado en query [QryNmDalvo]"},
      {[](TVPField& b) { b.setAliasField("A.B"); },
       " Error en parametrización de componente [VPField1] " + cr + " caracter [.] no valido en propiedad [AliasName] "},
  };
  for (const Case& c : cases) {
    TVPField b;
    b.setName("VPField1");
    b.setDataBaseName("VELMOR");
    b.setDataSet(&salario_);
    b.setAliasField("A");
    b.setVariables(boton_.Variables());
    b.setDestino(boton_.Destino());
    // Proves that the button is valid before the change, so the refusal below can come from
    // nothing but that change.
    EXPECT_TRUE(b.ValidarParametros());
    c.setup(b);
    ui_.messages.clear();
    EXPECT_FALSE(b.ValidarParametros());
    ASSERT_EQ(ui_.texts(), QStringList{c.message});
    EXPECT_EQ(ui_.messages[0].icon, platform::MsgIcon::Error);
  }
}

// A form holding validating buttons: the key field's typed values are
// looked up through the button's statement.
class ValidationTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A skip or a failed ASSERT in the base leaves the base method alone. Without this check the
    // lines below would go on with a null server and no fields.
    if (IsSkipped() || HasFatalFailure()) return;
    form_ = std::make_unique<QWidget>();
    form_->setObjectName("FrmPrueba");
    // Owned by the form through Qt's parent link, so resetting the form deletes it.
    auto* b = new TVPField(form_.get());
    b->setName("VPContrato");
    b->setValidate(true);
    b->setDataBaseName("VELMOR");
    b->setServidor(server_.get());
    b->setDataSet(&salario_);
    // The spaces are trimmed: the condition added to the statement reads A.NRO_CONT.
    b->setAliasField(" A ");
    b->setLookUpField("NOM_EMPL");
    b->setVariables({"NRO_CONT", "NOM_EMPL"});
    b->setDestino({"NRO_CONT", "DtfNmbEmpleado"});
    b->AssignSQL = [](QObject* s) { static_cast<TVPField*>(s)->setSQLText(listaContratos(1)); };
    vp_ = b;
    TField* key = salario_.FieldByName("NRO_CONT");
    // The field's own handlers, set before Conectar_Eventos takes the field over. The counters
    // show when the button passes an event on to them.
    key->OnValidate = [this](TField*) { ++validates_; };
    key->OnChange = [this](TField*) { ++changes_; };
    // Counts the calls to end the application instead of ending the test program.
    TVPField::setTerminateHandler([this] { ++terminations_; });
  }
  void TearDown() override {
    // The handler is static and captures this fixture, so it must be removed before the fixture is
    // destroyed.
    TVPField::setTerminateHandler(nullptr);
    form_.reset();
    EngineTest::TearDown();
  }
  std::unique_ptr<QWidget> form_;
  TVPField* vp_ = nullptr;
  int validates_ = 0, changes_ = 0, terminations_ = 0;
};

TEST_P(ValidationTest, TypedValuesAreLookedUpAndRefusedWithoutARow) {
  vp_->setAbortOnError(true);
  vp_->Conectar_Eventos();
  EXPECT_EQ(TVPField::CantidadRegistrados(), 1);
  EXPECT_EQ(TVPField::Registrado(1), vp_);
  TField* key = salario_.FieldByName("NRO_CONT");
  // The Tag matches the number under which Registrado finds the button. OnChange is taken off the
  // field, yet changes_ still rises below because the button calls the saved handler.
  EXPECT_EQ(key->Tag(), 1);
  EXPECT_FALSE(key->OnChange);
  EXPECT_EQ(terminations_, 0);

  salario_.Insert();
  key->setAsString("3");
  EXPECT_EQ(key->AsString().trimmed(), "3");
  EXPECT_EQ(vp_->LookUpValue(), "ANA MARIA");
  EXPECT_EQ(validates_, 1);
  EXPECT_EQ(changes_, 1);
  // The condition went in right after WHERE, with the value as a parameter.
  EXPECT_TRUE(vp_->SQLText().contains("WHERE A.NRO_CONT = :pVALCAMP  and  A.COD_EMPR = B.COD_EMPR"))
      << vp_->SQLText().toStdString();

  // Values without a row, quotes included, are refused and nothing of them
  // reaches the statement's text.
  for (const QString v : {QStringLiteral("9' OR '1'='1"), QStringLiteral("2\" OR \"1\"=\"1"), QStringLiteral("2")}) {
    SCOPED_TRACE(v.toStdString());
    ui_.messages.clear();
    EXPECT_THROW(key->setAsString(v), EAbort);
    EXPECT_EQ(key->AsString().trimmed(), "3");
    ASSERT_EQ(ui_.texts(), QStringList{" Valor para campo [Nro. Contrato] no valido "});
    EXPECT_EQ(ui_.messages[0].icon, platform::MsgIcon::Error);
    // Also holds for the value 2 because the statement is built for company 1 and has no other
    // digit 2 in it.
    EXPECT_FALSE(vp_->SQLText().contains(v));
  }
  // The field's own handler did not run for the refused values.
  EXPECT_EQ(validates_, 1);

  // Without AbortOnError the field is emptied before the refusal.
  vp_->setAbortOnError(false);
  EXPECT_THROW(key->setAsString("7"), EAbort);
  EXPECT_TRUE(key->IsNull());
  EXPECT_EQ(vp_->LookUpValue(), "");
  vp_->setAbortOnError(true);

  // A null value only runs the field's own handlers.
  key->setAsString("3");
  EXPECT_EQ(vp_->LookUpValue(), "ANA MARIA");
  // Compared with a fresh count because the emptying and the accepted value above may have raised
  // it.
  const int before = validates_;
  key->Clear();
  EXPECT_EQ(vp_->LookUpValue(), "");
  EXPECT_EQ(validates_, before + 1);
}

TEST_P(ValidationTest, ValuesFromTheDialogSkipTheLookUp) {
  vp_->Conectar_Eventos();
  vp_->SQL().clear();
  salario_.Insert();
  ui_.queueModal([](QDialog& dlg) {
    TCaptura& d = captura(dlg);
    d.CmbCampos->setItemIndex(3);
    teclear(d.edtBusqueda, "LUIS");
    d.BitBtnAceptar->click();
    return d.result();
  });
  // Same steps as pulsar, but for the form's button instead of the fixture's.
  vp_->AssignSQL(vp_);
  EXPECT_EQ(MostrarCapturaCampo(vp_), 1);
  EXPECT_EQ(salario_.FieldByName("NRO_CONT")->AsString().trimmed(), "1");
  EXPECT_EQ(salario_.FieldByName("NRO_CONT")->Tag(), 1);
  // Contract 1 belongs to both ANA and LUIS, so the number alone could not tell them apart. The
  // name has to come from the row chosen in the dialog.
  EXPECT_EQ(vp_->LookUpValue(), "LUIS");
  EXPECT_EQ(validates_, 1);
  EXPECT_EQ(changes_, 1);
  // The statement was not extended by a look-up.
  EXPECT_FALSE(vp_->SQLText().contains("pVALCAMP"));
}

TEST_P(ValidationTest, FaultyOrTooManyButtonsEndTheApplication) {
  // The dot makes the parameter check fail, so the button is not registered and the termination
  // handler is called once.
  vp_->setAliasField("A.");
  vp_->Conectar_Eventos();
  EXPECT_EQ(terminations_, 1);
  EXPECT_EQ(TVPField::CantidadRegistrados(), 0);
  vp_->setAliasField("A");

  // With the form's first button this makes 31 validating buttons, one above the limit named in
  // the message. The count ends at 31, and the second termination adds to the one above.
  for (int i = 0; i < TVPField::kMaxRegistrados; ++i) {
    auto* b = new TVPField(form_.get());
    b->setName(QStringLiteral("VPOtro%1").arg(i));
    b->setValidate(true);
    b->setDataBaseName("VELMOR");
    b->setDataSet(&salario_);
    b->setVariables({"COD_EMPL"});
    b->setDestino({"COD_EMPL"});
  }
  new TVPField(form_.get());  // without Validate: not counted
  ui_.messages.clear();
  vp_->Conectar_Eventos();
  EXPECT_EQ(terminations_, 2);
  EXPECT_EQ(TVPField::CantidadRegistrados(), 31);
  EXPECT_EQ(ui_.texts(), QStringList{" Error se ha superado el máximo número " + QString(QChar(13)) +
                                     " de componentes lupa por aplicación [30]"});
  EXPECT_NE(TVPField::Registrado(30), nullptr);
}

// Tests belong to the fixture they are written for, so this suite needs its own instantiation; the
// tests of EngineTest are not run again here.
INSTANTIATE_TEST_SUITE_P(Engines, ValidationTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
