// The query dialog driven through its real widgets (scripted Ui, offscreen):
// runs of the QBE button against the server core, the closing rules, the
// page layout, the editing aids and the saved queries of the form.
#include "qbe/UGNDLG.h"
#include "QbeTestUtil.h"

#include "common/DataSetRows.h"
#include "common/FixedRemoteServer.h"
#include "common/ServerFixture.h"
#include "controls/VrCmCod.h"
#include "controls/VrFecha.h"
#include "data/USClientDataSet.h"
#include "platform/ProfileFile.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/Ui.h"
#include "qbe/QbeGrid.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

// The form that owns the button; its class names the saved-query folder.
class TFrmNmDalvo : public QWidget {
  Q_OBJECT
};

namespace {

using platform::ScriptedUi;

// The cast is unchecked and holds just for drivers of the query dialog; the calendar opened from
// it is another class and is handled as a plain QDialog.
TVQBE& qbe(QDialog& d) { return static_cast<TVQBE&>(d); }

// Finds a row by the field reference in column 3, starting at 1 because row 0 holds the headings.
// An unknown reference records a failure and gives -1, but does not stop the test.
int fila(TVQBE& d, const QString& ref) {
  for (int r = 1; r < d.StringGrid1->rowCount(); ++r)
    if (d.StringGrid1->Cells(3, r) == ref) return r;
  ADD_FAILURE() << "no row for " << ref.toStdString();
  return -1;
}
QString criterio(TVQBE& d, const QString& ref) { return d.StringGrid1->Cells(1, fila(d, ref)); }
// Sets the cell directly, without opening the in-place editor. EnterCommitsTheCellBeingEdited
// covers the path through the editor.
void escribir(TVQBE& d, const QString& ref, const QString& texto) { d.StringGrid1->setCells(1, fila(d, ref), texto); }
void seleccionar(TVQBE& d, const QString& ref) { d.StringGrid1->selectCell(1, fila(d, ref)); }

// sendEvent delivers the key synchronously and straight to the widget, so focus plays no part and
// the dialog has already reacted when this returns. Answers to a question it raises must be queued
// beforehand.
void pulsarEnter(QWidget* w) {
  QKeyEvent ev(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(w, &ev);
}

// Drives the calendar window: picks a date and presses "Aceptar".
ScriptedUi::ModalDriver elegirFecha(QDate fecha) {
  // The date is captured by value because the driver runs later, when the calendar opens, long
  // after this function has returned.
  return [fecha](QDialog& dlg) {
    dlg.findChild<QCalendarWidget*>("MnthClndrVelmor")->setSelectedDate(fecha);
    dlg.findChild<QPushButton*>("BtnAceptar")->click();
    return dlg.result();
  };
}

// One QBE session: the server core over SQLite (and PostgreSQL when one is
// running) with known rows, the main dataset on the form's provider, the
// button owned by the form.
class QbeSesion : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // FormatSettings is global and the dialog leaves its own date format in it, so each test
    // resets it before and after; otherwise one test's format would leak into the next.
    ResetFormatSettings();
    const bool pg = QLatin1String(GetParam()) == QLatin1String("postgresql");
    // The skip leaves SetUp before a connection is made. The test body is then not run, but
    // TearDown still is, so it must not rely on the members being set.
    if (pg && !test::ServerFixture::postgresAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
    fixture_ = std::make_unique<test::ServerFixture>(pg ? test::ServerFixture::postgres(0)
                                                        : test::ServerFixture::sqlite(0));
    conn_ = fixture_->connect();
    QString error;
    ASSERT_EQ(test::ServerFixture::login(*conn_, "ADMIN", "VNmDalvo", nullptr, &error), 0) << error.toStdString();
    // Needs the logged-in connection, as the rows are written through the server core and not
    // directly into the database.
    llenarTablas();
    server_ = std::make_unique<test::FixedRemoteServer>(conn_);
    ds_.setName("CdsNmDalvo");
    ds_.setProviderName("DtsPNmDalvo");
    ds_.setRemoteServer(server_.get());
    ds_.setCommandText("SELECT * FROM NM_DALVO");
    InstalarDialogoQBE();  // as the module's start-up does
    // The form is passed as parent and owns the button, so boton_ is a plain pointer that must not
    // be deleted here.
    boton_ = new TVSDBQbe(&forma_);
    boton_->setDataset(&ds_);
    boton_->setPermiteFiltro(true);
    boton_->setFormatoFecha("dd/MM/yyyy");
    boton_->Inicializar(false);
    // The company gives the "WHERE COD_EMPR = 1" that the expected statements begin with; one test
    // sets it to "0" to do without it.
    boton_->FCodEmpr = "1";
    // Adds a condition no row can meet, so rows seen later come from a run of the dialog and not
    // from this first query.
    boton_->Vquery(" AND 1=0");
  }
  void TearDown() override { ResetFormatSettings(); }

  // Runs one statement through the server call. The first argument is a list with the SQL followed
  // by its parameters; a non-zero return means failure, and the third argument is printed as the
  // error text.
  void exec(const QString& sql, const QVariantList& params = {}) {
    QVariantList args{QVariantList{sql} + params, QVariant(), QString()};
    ASSERT_EQ(conn_->call("EjecutarSQL", args).toInt(), 0) << sql.toStdString() << args[2].toString().toStdString();
  }

  // Empties the three tables before filling them, so that rows left by an earlier run, as on a
  // lasting PostgreSQL database, cannot change the expected results.
  void llenarTablas() {
    for (const char* t : {"NM_DALVO", "NM_CONTR", "BI_EMPLE"})
      exec(QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = COD_EMPR").arg(QLatin1String(t)));
    // Company 2 reuses employee number 10, so a statement that forgets the company condition or
    // joins without it brings back a row too many.
    exec("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (1,10,'ANA','RUIZ'),"
         "(1,11,'LUIS','O''NEIL'),(1,12,'ANA MARIA','PAZ'),(2,10,'PEDRO','GIL')");
    exec("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG, COD_CCOS, IND_ACTI) VALUES "
         "(1,10,'1','GER01',100,'A'),(1,10,'2','AUX04',101,'I'),(1,11,'1','GER02',100,'A'),"
         "(1,12,'1','OPE03',102,'P'),(2,10,'1','GER01',100,'A')");
    struct Row { int empr; int empl; const char* nro; int anio; QDate liqu; };
    // Expected rows can be worked out from here: 1/10/2 alone is dated before 2020-12-31, and
    // 1/12/1 alone belongs to 2021.
    const Row rows[] = {{1, 10, "1", 2020, {2020, 12, 31}}, {1, 10, "2", 2020, {2020, 6, 30}},
                        {1, 11, "1", 2020, {2020, 12, 31}}, {1, 12, "1", 2021, {2021, 12, 31}},
                        {2, 10, "1", 2020, {2020, 12, 31}}};
    // The values are bound in the order the placeholders appear in the statement, so a column
    // added to one list needs its value at the same place in the other.
    for (const Row& r : rows)
      exec("INSERT INTO NM_DALVO (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, COD_EMPL, NRO_CONT, "
           "PAG_ANIO, DIA_TRAB, SAL_DIGN, DIF_SALA, FEC_LIQU, TIP_LIQU, VAL_ACUM, VAL_PROY) "
           "VALUES ('ADMIN', :H, 'A', 1, :E, :C, :N, :A, 360, 1, 0, :F, 'N', 0, 0)",
           {QDateTime(QDate(2024, 1, 1), QTime(8, 0)), r.empr, r.empl, QString::fromLatin1(r.nro), r.anio,
            QDateTime(r.liqu, QTime(0, 0))});
  }

  // The open rows as "COD_EMPR/COD_EMPL/NRO_CONT", sorted.
  QStringList filas() { return test::contractRows(ds_); }
  // Outer blanks are ignored, but those inside count: the expected texts hold double blanks where
  // the statement is pieced together.
  QString sentencia() { return ds_.CommandText().trimmed(); }

  // Declaration order matters, because members are destroyed in reverse. The form goes first and
  // takes the button with it, then the dataset, then the server and connection they use. scope_
  // refers to ui_ and so comes after it.
  SuiteRoot root_;
  ScriptedUi ui_;
  platform::UiScope scope_{ui_};
  std::unique_ptr<test::ServerFixture> fixture_;
  std::shared_ptr<LocalAppServer> conn_;
  std::unique_ptr<test::FixedRemoteServer> server_;
  SClientDataSet ds_;
  TFrmNmDalvo forma_;
  TVSDBQbe* boton_ = nullptr;
};

}  // namespace

TEST_P(QbeSesion, CriteriaAndOrderingRebuildTheStatement) {
  // Nothing runs yet: the driver is queued and called when the click below opens the dialog. It
  // has to close the dialog itself, and what it returns is taken as the modal result.
  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    EXPECT_EQ(d.windowTitle(), "VELMOR QBE - Query by Example Ver 19.0.2.1");
    EXPECT_EQ(d.FNameOwner, "TFrmNmDalvo");
    EXPECT_EQ(d.StringGrid1->Cells(1, 0), "EXPRESION QBE");
    EXPECT_EQ(criterio(d, "FEC_LIQU"), "dd/MM/yyyy");  // the placeholder
    EXPECT_EQ(d.StringGrid1->Cells(2, fila(d, "FEC_LIQU")), "D");
    EXPECT_EQ(d.StringGrid1->Cells(2, fila(d, "NRO_CONT")), "S");
    EXPECT_EQ(d.StringGrid1->Cells(2, fila(d, "PAG_ANIO")), "I");
    escribir(d, "NRO_CONT", "12%");
    escribir(d, "PAG_ANIO", "2020");
    // The ordering button takes the field of the selected grid row, so the row must be selected
    // before the click.
    seleccionar(d, "COD_EMPL");
    d.RdBtnAsc->click();
    d.SpdBtnCriterio->click();
    d.SpdBttnAceptar->click();
    return d.result();
  });
  boton_->click();
  EXPECT_EQ(sentencia(),
            "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 and (UPPER(NM_DALVO.NRO_CONT) like UPPER('12%')) and "
            "(NM_DALVO.PAG_ANIO=2020) order by NM_DALVO.COD_EMPL ASC");
  EXPECT_TRUE(ds_.Active());
  // The contracts are numbered "1" and "2", so none matches "12%"; the run succeeds with an open
  // but empty dataset.
  EXPECT_TRUE(filas().isEmpty());
  EXPECT_EQ(FormatSettings.ShortDateFormat, "dd/MM/yyyy");  // the dialog's format stays

  // The criteria come back; a cancel changes nothing.
  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    EXPECT_EQ(criterio(d, "NRO_CONT"), "12%");
    EXPECT_EQ(criterio(d, "PAG_ANIO"), "2020");
    EXPECT_EQ(d.ListBoxO->count(), 0);  // the ordering does not survive a run
    // A value that would show up in the statement if the cancel let anything through; the check
    // after the click still finds 2020.
    escribir(d, "PAG_ANIO", "9999");
    d.SpdBttnCancelar->click();
    return d.result();
  });
  boton_->click();
  EXPECT_TRUE(sentencia().contains("PAG_ANIO=2020"));

  // Rows come back: a LIKE, a date typed with an operator, a descending order.
  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    escribir(d, "NRO_CONT", "1%");
    // A criterion that brings its own operator is copied as typed after the column name, quotes
    // included, and gets no "=".
    escribir(d, "FEC_LIQU", ">= '2020-12-31'");
    escribir(d, "PAG_ANIO", "");
    seleccionar(d, "COD_EMPL");
    d.RdBtnDesc->click();
    d.SpdBtnCriterio->click();
    d.SpdBttnAceptar->click();
    return d.result();
  });
  boton_->click();
  EXPECT_EQ(sentencia(),
            "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 and (UPPER(NM_DALVO.NRO_CONT) like UPPER('1%')) and "
            "(NM_DALVO.FEC_LIQU >= '2020-12-31') order by NM_DALVO.COD_EMPL DESC");
  // 1/10/2 falls out by its date of 2020-06-30, and 2/10/1 by its company. The helper sorts the
  // rows, so the descending order is checked in the statement text alone.
  EXPECT_EQ(filas(), QStringList({"1/10/1", "1/11/1", "1/12/1"}));
  EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join("|").toStdString();
}

TEST_P(QbeSesion, WithoutCompanyTheFirstConditionOpensTheWhereClause) {
  // "0" stands for no company: the COD_EMPR condition is left out, and the leading "and" of the
  // first criterion has to turn into "where".
  boton_->FCodEmpr = "0";
  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    escribir(d, "PAG_ANIO", "2020");
    d.SpdBttnAceptar->click();
    return d.result();
  });
  boton_->click();
  EXPECT_EQ(sentencia(), "SELECT * FROM NM_DALVO where  (NM_DALVO.PAG_ANIO=2020)");
  // Without the company condition the row of company 2 appears as well; 1/12/1 is missing because
  // its year is 2021.
  EXPECT_EQ(filas(), QStringList({"1/10/1", "1/10/2", "1/11/1", "2/10/1"}));
}

TEST_P(QbeSesion, ContractFilterAndStatesJoinTheContracts) {
  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    EXPECT_TRUE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TabConsultas)));
    EXPECT_FALSE(d.SGAdicContr->isEnabled());
    d.CBAdicContr->setChecked(true);
    EXPECT_TRUE(d.SGAdicContr->isEnabled());
    // Cells takes the column first and then the row, so this is the caption in column 0 of row 1;
    // the values go into column 1.
    EXPECT_EQ(d.SGAdicContr->Cells(0, 1), "Cargo");
    EXPECT_EQ(d.SGAdicContr->Cells(0, 20), "Fecha de Contrato");
    EXPECT_EQ(d.SGAdicEmple->Cells(0, 4), "Código Interno");
    d.SGAdicContr->setCells(1, 1, "GER%");
    d.CBIndActiA->setChecked(true);
    escribir(d, "PAG_ANIO", "2020");
    d.SpeedButton1->click();
    return d.result();
  });
  boton_->click();
  // A contract filter or a state adds NM_CONTR to the FROM list, joined by company, employee and
  // contract number. Columns are then qualified and NM_DALVO.* is selected, since both tables
  // share column names.
  EXPECT_EQ(sentencia(),
            "SELECT NM_DALVO.* FROM NM_DALVO, NM_CONTR  WHERE NM_DALVO.COD_EMPR =1  AND  NM_DALVO.COD_EMPR = "
            "NM_CONTR.COD_EMPR AND NM_DALVO.COD_EMPL = NM_CONTR.COD_EMPL AND NM_DALVO.NRO_CONT = NM_CONTR.NRO_CONT "
            "AND (UPPER (NM_CONTR.COD_CARG) LIKE UPPER ('GER%')) AND NM_CONTR.IND_ACTI in ('A')  and "
            "(NM_DALVO.PAG_ANIO=2020)");
  // 1/10/1 and 1/11/1 have a GER post, state A and year 2020; 2/10/1 would also fit but belongs to
  // another company.
  EXPECT_EQ(filas(), QStringList({"1/10/1", "1/11/1"}));
  // The filter values are kept in the button, not in the dialog, which is how the next run can
  // show them again.
  EXPECT_EQ(boton_->FCodCarg, "GER%");
  EXPECT_EQ(boton_->FStValorIndicador, "A");

  // The filters open as they were left; states P and A, employee filter on.
  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    EXPECT_TRUE(d.CBAdicContr->isChecked());
    EXPECT_EQ(d.SGAdicContr->Cells(1, 1), "GER%");
    EXPECT_TRUE(d.CBIndActiA->isChecked());
    EXPECT_FALSE(d.CBIndActiP->isChecked());
    d.CBAdicContr->setChecked(false);  // unchecking empties the grid
    EXPECT_EQ(d.SGAdicContr->Cells(1, 1), "");
    EXPECT_FALSE(d.SGAdicContr->isEnabled());
    d.CBIndActiP->setChecked(true);
    d.CBAdicEmple->setChecked(true);
    // Lower case on purpose: "ana%" must find both ANA and ANA MARIA, that is employees 10 and 12.
    d.SGAdicEmple->setCells(1, 1, "ana%");
    // The year 2020 is still there from the last run and would hide 1/12/1, which is of 2021.
    escribir(d, "PAG_ANIO", "");
    d.SpdBttnAceptar->click();
    return d.result();
  });
  boton_->click();
  EXPECT_EQ(boton_->FStValorIndicador, "AP");
  EXPECT_FALSE(boton_->FBoFiltroAdicionalContr);
  EXPECT_EQ(boton_->FNomEmpl, "ana%");
  EXPECT_TRUE(sentencia().contains("NM_CONTR.IND_ACTI in ('A','P')")) << sentencia().toStdString();
  EXPECT_EQ(filas(), QStringList({"1/10/1", "1/12/1"}));
  EXPECT_TRUE(ui_.texts().isEmpty());  // switches and states: no question

  // A switched-on filter left empty is switched off.
  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    // The check box stays on while its grid is emptied; accepting must notice this, or the join
    // would be built for a filter without a value.
    d.SGAdicEmple->setCells(1, 1, "");
    for (QCheckBox* c : {d.CBIndActiA, d.CBIndActiP}) c->setChecked(false);
    d.SpdBttnAceptar->click();
    return d.result();
  });
  // With criteria, filters and states all gone, accepting asks whether to fetch everything. The
  // answer is queued before the click because the question comes up in the middle of it.
  ui_.queueAnswer(platform::mrYes);
  boton_->click();
  EXPECT_FALSE(boton_->FBoFiltroAdicionalEmple);
  EXPECT_EQ(boton_->FStValorIndicador, "");
  EXPECT_EQ(sentencia(), "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1");
  EXPECT_EQ(filas().size(), 4);
}

TEST_P(QbeSesion, RestrictedQueryRefusesAnEmptyGrid) {
  boton_->setRestingir(true);
  ui_.queueModal([this](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    // The date placeholder counts as a criterion here.
    d.SpdBttnAceptar->click();
    EXPECT_EQ(d.result(), platform::mrOk);
    return d.result();
  });
  boton_->click();
  EXPECT_TRUE(ui_.texts().isEmpty());
  EXPECT_EQ(sentencia(), "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1");

  ui_.queueModal([this](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    // Without the placeholder the grid is really empty, and the restriction now applies.
    escribir(d, "FEC_LIQU", "");
    d.SpdBttnAceptar->click();
    EXPECT_EQ(ui_.texts(), QStringList{"Query Restringido a Filtrar Siempre"});
    EXPECT_EQ(ui_.messages.back().icon, platform::MsgIcon::Warning);
    EXPECT_EQ(ui_.messages.back().caption, "");
    EXPECT_TRUE(d.isVisible());  // stays open
    // Enter in the search box goes through the same check as the button, hence a second warning.
    pulsarEnter(d.Edit1);
    EXPECT_EQ(ui_.messages.size(), 2u);
    escribir(d, "PAG_ANIO", "2021");
    pulsarEnter(d.Edit1);
    EXPECT_FALSE(d.isVisible());
    return d.result();
  });
  boton_->click();
  EXPECT_EQ(filas(), QStringList({"1/12/1"}));
}

TEST_P(QbeSesion, UnfilteredQueryAsksFirstUnlessAFilterIsChosen) {
  // Enter asks, even with a state box checked; No keeps the dialog open.
  ui_.queueModal([this](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    d.CBIndActiI->setChecked(true);
    // Answers are taken in the order they are queued, so each one is queued just before the key
    // press that needs it.
    ui_.queueAnswer(platform::mrNo);
    pulsarEnter(d.StringGrid1);
    EXPECT_EQ(ui_.texts(), QStringList{"Consulta Todos los Registros ?"});
    EXPECT_EQ(ui_.messages.back().buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(ui_.messages.back().icon, platform::MsgIcon::Question);
    EXPECT_TRUE(d.isVisible());
    ui_.queueAnswer(platform::mrYes);
    // Enter from the search box leads to the same question as Enter from the grid; this time the
    // answer lets the query run.
    pulsarEnter(d.Edit1);
    return d.result();
  });
  boton_->click();
  EXPECT_EQ(ui_.messages.size(), 2u);
  // 1/10/2 is the one contract of company 1 with state I, so the state filter is applied although
  // the user was asked about all records.
  EXPECT_EQ(filas(), QStringList({"1/10/2"}));

  // "Aceptar" with a state box: no question.
  ui_.messages.clear();
  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    EXPECT_TRUE(d.CBIndActiI->isChecked());
    d.SpdBttnAceptar->click();
    return d.result();
  });
  boton_->click();
  EXPECT_TRUE(ui_.texts().isEmpty());
  EXPECT_EQ(filas(), QStringList({"1/10/2"}));
}

TEST_P(QbeSesion, EnterCommitsTheCellBeingEdited) {
  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    const int r = fila(d, "PAG_ANIO");
    d.StringGrid1->selectCell(1, r);
    // Selecting a criterion cell opens its editor. The text typed there is not in the cell yet,
    // and Enter has to store it before the statement is built.
    QLineEdit* editor = d.StringGrid1->InplaceEditor();
    EXPECT_NE(editor, nullptr);
    // A plain if, because the ASSERT macros return without a value and cannot be used in a driver
    // that returns a result.
    if (editor) {
      editor->setText("2021");
      pulsarEnter(editor);
    }
    return d.result();
  });
  boton_->click();
  EXPECT_EQ(filas(), QStringList({"1/12/1"}));
}

TEST_P(QbeSesion, SavedQueriesSurviveTheRunAndLoadAgain) {
  const QString carpeta = root_.consultas("TFrmNmDalvo");
  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    EXPECT_EQ(d.LstVwConsulta->count(), 0);
    escribir(d, "NRO_CONT", "12%");
    // The trailing line break must not reach the file; the expected text below has PAG_ANIO=2020
    // on a single line.
    escribir(d, "PAG_ANIO", "2020\r\n");
    seleccionar(d, "COD_EMPL");
    d.SpdBtnCriterio->click();
    // Saves the criteria and the ordering as they stand under the next free number and lists the
    // new query.
    d.SpdBttnNueva->click();
    EXPECT_EQ(d.LstVwConsulta->count(), 1);
    EXPECT_EQ(d.LstVwConsulta->item(0)->text(), "SQL001");
    escribir(d, "PAG_ANIO", "> 2020");
    d.SpdBttnNueva->click();
    // Cancelling drops the changes to the criteria but not the files: both queries were written at
    // the moment of saving.
    d.SpdBttnCancelar->click();
    return d.result();
  });
  boton_->click();
  // The layout the master form's filter drop-down reads.
  QFile f(carpeta + "/SQL001.vqb");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The date placeholder is stored like a criterion, while the empty COD_EMPL is left out. Keys
  // follow the rows of the grid, not the order of typing.
  EXPECT_EQ(QString::fromUtf8(f.readAll()),
            "[SQL]\nNRO_CONT=12%\nPAG_ANIO=2020\nFEC_LIQU=dd/MM/yyyy\n\n[ORDER]\n0=COD_EMPL - ASC\n");
  EXPECT_TRUE(QFile::exists(carpeta + "/SQL002.vqb"));

  ui_.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    EXPECT_EQ(d.LstVwConsulta->count(), 2);
    EXPECT_EQ(d.FConsultas, 2);
    // Cleared first, so that the values checked afterwards can come from nowhere but the loaded
    // file.
    d.SpdBttnLimpiar->click();
    EXPECT_EQ(criterio(d, "NRO_CONT"), "");
    EXPECT_EQ(criterio(d, "FEC_LIQU"), "dd/MM/yyyy");
    // "Siguiente" without a focused item loads the first query.
    d.SpdBttnSiguiente->click();
    EXPECT_EQ(d.LstVwConsulta->currentItem()->text(), "SQL001");
    // Image 1 marks the query that is loaded and 0 the others; the mark has to move along with
    // each load.
    EXPECT_EQ(TVQBE::imagen(d.LstVwConsulta->item(0)), 1);
    EXPECT_EQ(criterio(d, "NRO_CONT"), "12%");
    EXPECT_EQ(criterio(d, "PAG_ANIO"), "2020");
    d.SpdBttnSiguiente->click();
    EXPECT_EQ(criterio(d, "PAG_ANIO"), "> 2020");
    EXPECT_EQ(TVQBE::imagen(d.LstVwConsulta->item(0)), 0);
    // At the end of the list the button neither wraps round nor loses the current item.
    d.SpdBttnSiguiente->click();  // already the last
    EXPECT_EQ(d.LstVwConsulta->currentItem()->text(), "SQL002");
    d.SpdBttnAnterior->click();
    EXPECT_EQ(criterio(d, "PAG_ANIO"), "2020");
    d.SpdBttnAnterior->click();  // already the first
    EXPECT_EQ(d.LstVwConsulta->currentItem()->text(), "SQL001");
    // A click loads the item too.
    d.LstVwConsulta->setCurrentRow(1);
    // Changing the current row in code is not a click, so the signal is emitted by hand to load
    // the item.
    emit d.LstVwConsulta->itemClicked(d.LstVwConsulta->item(1));
    EXPECT_EQ(criterio(d, "PAG_ANIO"), "> 2020");
    // SQL002 has the ordering too, as the list was still filled when it was saved. Loading
    // replaces the list: after two loads it still has one entry.
    EXPECT_EQ(d.ListBoxO->count(), 1);
    d.LstVwConsulta->setCurrentRow(0);
    emit d.LstVwConsulta->itemClicked(d.LstVwConsulta->item(0));
    EXPECT_EQ(d.ListBoxO->item(0)->text(), "COD_EMPL - ASC");
    d.SpdBttnAceptar->click();
    return d.result();
  });
  boton_->click();
  EXPECT_EQ(sentencia(),
            "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 and (UPPER(NM_DALVO.NRO_CONT) like UPPER('12%')) and "
            "(NM_DALVO.PAG_ANIO=2020) order by NM_DALVO.COD_EMPL ASC");
}

TEST_P(QbeSesion, DeleteRenameAndNumbering) {
  const QString carpeta = root_.consultas("TFrmNmDalvo");
  ui_.queueModal([&](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    escribir(d, "PAG_ANIO", "2020");
    d.SpdBttnNueva->click();
    escribir(d, "PAG_ANIO", "2021");
    escribir(d, "NRO_CONT", "1");
    d.SpdBttnNueva->click();
    // Delete SQL001: one query left; the new one must not write into SQL002.
    d.LstVwConsulta->setCurrentRow(0);
    d.SpdBttnBorraConsulta->click();
    EXPECT_EQ(d.FConsultas, 1);
    EXPECT_EQ(d.LstVwConsulta->count(), 1);
    EXPECT_FALSE(QFile::exists(carpeta + "/SQL001.vqb"));
    escribir(d, "NRO_CONT", "");
    escribir(d, "PAG_ANIO", "2019");
    d.SpdBttnNueva->click();
    EXPECT_EQ(d.LstVwConsulta->item(1)->text(), "SQL003");
    // Had the new query gone into SQL002, the year would now read 2019.
    EXPECT_EQ(platform::ProfileFile(carpeta + "/SQL002.vqb").readString("SQL", "PAG_ANIO"), "2021");
    EXPECT_EQ(platform::ProfileFile(carpeta + "/SQL002.vqb").readString("SQL", "NRO_CONT"), "1");
    EXPECT_EQ(platform::ProfileFile(carpeta + "/SQL003.vqb").readString("SQL", "NRO_CONT"), "");

    // A failed deletion changes nothing.
    QFile::remove(carpeta + "/SQL003.vqb");
    d.LstVwConsulta->setCurrentRow(1);
    d.SpdBttnBorraConsulta->click();
    EXPECT_EQ(d.LstVwConsulta->count(), 2);
    EXPECT_EQ(d.FConsultas, 2);
    EXPECT_TRUE(ui_.texts().isEmpty());

    // Rename in place.
    d.LstVwConsulta->item(0)->setText(" Año 2021 ");
    EXPECT_EQ(d.LstVwConsulta->item(0)->text(), "Año 2021");
    EXPECT_TRUE(QFile::exists(carpeta + "/Año 2021.vqb"));
    EXPECT_FALSE(QFile::exists(carpeta + "/SQL002.vqb"));
    // Onto a name that cannot be used: the system's message, the caption stays.
    QFile extra(carpeta + "/OTRA.vqb");
    // OTRA.vqb is made outside the dialog and is not in its list, so the clash with "otra" has to
    // be found on disk and without regard to case.
    EXPECT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    d.LstVwConsulta->item(0)->setText("otra");
    EXPECT_EQ(ui_.messages.size(), 1u);
    // Caption and file name differ from here on: the item reads "otra", while the query is still
    // in "Año 2021.vqb".
    EXPECT_EQ(d.LstVwConsulta->item(0)->text(), "otra");
    EXPECT_TRUE(QFile::exists(carpeta + "/Año 2021.vqb"));
    d.SpdBttnCancelar->click();
    return d.result();
  });
  boton_->click();
  // SQL003 is missing from the result because the test itself removed its file.
  EXPECT_EQ(QbeConsultas("TFrmNmDalvo").lista(), QStringList({"Año 2021", "OTRA"}));
}

TEST_P(QbeSesion, DatePickerAndDateFormats) {
  ui_.queueModal([this](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    const int r = fila(d, "FEC_LIQU");
    // Format chosen from the menu; the placeholder is replaced by the bare date.
    for (QAction* a : d.MnuFormatoFecha->actions())
      if (a->text() == "yyyy-mm-dd") a->trigger();
    EXPECT_EQ(d.FormatoFechaQBE(), "yyyy-mm-dd");
    d.StringGrid1->selectCell(1, r);
    // The calendar opens inside the double click, so its driver is queued first. It is a second
    // modal within the one that is running.
    ui_.queueModal(elegirFecha(QDate(2020, 12, 31)));
    // The signal carries row and then column, the reverse of selectCell and Cells, which take the
    // column first.
    emit d.StringGrid1->cellDoubleClicked(r, 2);
    EXPECT_EQ(criterio(d, "FEC_LIQU"), "2020-12-31");
    // After an operator the date comes quoted.
    escribir(d, "FEC_LIQU", ">=");
    ui_.queueModal(elegirFecha(QDate(2020, 12, 31)));
    emit d.StringGrid1->cellDoubleClicked(r, 2);
    EXPECT_EQ(criterio(d, "FEC_LIQU"), ">= '2020-12-31'");
    // A cancelled calendar changes nothing; a double click elsewhere on a
    // non-date row opens nothing.
    ui_.queueModal([](QDialog& cal) {
      // SpeedButton1 in the calendar closes it without a date, whereas in the query dialog a
      // button of the same name accepts.
      cal.findChild<QToolButton*>("SpeedButton1")->click();
      return cal.result();
    });
    emit d.StringGrid1->cellDoubleClicked(r, 2);
    EXPECT_EQ(criterio(d, "FEC_LIQU"), ">= '2020-12-31'");
    emit d.StringGrid1->cellDoubleClicked(fila(d, "PAG_ANIO"), 2);
    // Four modals in all: the query dialog and three calendars. The double click on PAG_ANIO has
    // added none.
    EXPECT_EQ(ui_.modals.size(), 4u);
    d.SpdBttnAceptar->click();
    return d.result();
  });
  boton_->click();
  EXPECT_TRUE(sentencia().endsWith("and (NM_DALVO.FEC_LIQU >= '2020-12-31')")) << sentencia().toStdString();
  EXPECT_EQ(filas(), QStringList({"1/10/1", "1/11/1", "1/12/1"}));
}

TEST_P(QbeSesion, UnreadableDateShowsTheMessageAndKeepsTheDialogOpen) {
  boton_->setFormatoFecha("yyyymmdd");  // the calendar writes 20201231, which no reader takes
  ui_.queueModal([this](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    const int r = fila(d, "FEC_LIQU");
    d.StringGrid1->selectCell(1, r);
    ui_.queueModal(elegirFecha(QDate(2020, 12, 31)));
    emit d.StringGrid1->cellDoubleClicked(r, 2);
    EXPECT_EQ(ui_.texts(), QStringList{"'20201231' no es una fecha válida"});
    // The date is checked before it goes into the cell, so the placeholder is still there after
    // the message.
    EXPECT_EQ(criterio(d, "FEC_LIQU"), "yyyymmdd");
    EXPECT_TRUE(d.isVisible());
    d.SpdBttnCancelar->click();
    return d.result();
  });
  boton_->click();
}

// Each QbeSesion test runs once per engine; the names are what SetUp compares with GetParam, and
// any name other than "postgresql" would mean SQLite there.
INSTANTIATE_TEST_SUITE_P(Motores, QbeSesion, ::testing::Values("sqlite", "postgresql"));

// ---- the dialog without a server --------------------------------------------------

namespace {

// Calls the dialog directly, without button, dataset or server: a test adjusts campos and call,
// queues a driver and then runs correr().
struct Ejecucion {
  Ejecucion() {
    campos = {{"COD_EMPL", "Empleado", "I", ""}, {"NRO_CONT", "Contrato", "S", ""},
              {"FEC_LIQU", "Fecha Liquidación", "D", ""}, {"PAG_ANIO", "Año de Pago", "I", ""}};
    // The call holds a pointer to the member and not a copy. Changes a test makes to campos reach
    // the dialog, and the criteria it hands back are read from the same vector.
    call.campos = &campos;
    call.cantCampos = int(campos.size());
    call.stTabla = "NM_DALVO";
    call.permiteFiltro = true;
    call.formatoFecha = "dd/mm/yyyy";
    call.owner = &forma;
  }
  // Builds a new dialog for each run, so whatever carries over between runs has to travel in call
  // and campos. True means accepted, with the condition in call.condicion.
  bool correr() {
    TVQBE d(&forma);
    return d.FboGn_LlamarQBE(call);
  }
  SuiteRoot root;
  ScriptedUi ui;
  platform::UiScope scope{ui};
  TFrmNmDalvo forma;
  QVector<TArCampos> campos;
  // Comes after forma and campos, whose addresses it stores, so it is destroyed before them.
  QbeDialogCall call;
};

}  // namespace

TEST(QbeDialogo, PageLayout) {
  struct Caso {
    bool nmContr, biEmple, codEmpl, permite;
    bool consultas, contratos, biodata, estados;
    int left, width, empleWidth, empleCol1;
  };
  // The first row is the plain case and the others change one input each. With boNmContr the
  // contract page and the states disappear, and the filter pages take over the room: left goes
  // from 167 to 7 and width from 416 to 578, leaving the right edge at nearly the same place (583
  // and 585).
  const Caso casos[] = {
      {false, false, true, true, true, true, true, true, 167, 416, 400, 188},
      {false, true, true, true, true, true, false, true, 167, 416, 400, 188},
      {false, false, false, true, false, true, true, true, 167, 416, 400, 188},
      {true, false, true, true, true, false, true, false, 7, 578, 558, 400},
      {false, false, true, false, false, true, true, true, 167, 416, 400, 200},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.nmContr << c.biEmple << c.codEmpl << c.permite);
    Ejecucion e;
    e.call.boNmContr = c.nmContr;
    e.call.boBiEmple = c.biEmple;
    e.call.permiteFiltro = c.permite;
    // Renaming the first field leaves the form without COD_EMPL, which hides the filter page.
    if (!c.codEmpl) e.campos[0].lStNombCampo = "COD_CARG";
    e.ui.queueModal([&](QDialog& dlg) {
      TVQBE& d = qbe(dlg);
      EXPECT_EQ(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TabConsultas)), c.consultas);
      EXPECT_EQ(d.PCFiltros->isTabVisible(d.PCFiltros->indexOf(d.TabContratos)), c.contratos);
      EXPECT_EQ(d.PCFiltros->isTabVisible(d.PCFiltros->indexOf(d.TabBiodata)), c.biodata);
      // isHidden tells whether the box itself was hidden; isVisible would also be false while its
      // tab page is not the current one.
      EXPECT_EQ(!d.GBIndi->isHidden(), c.estados);
      // With filters not permitted the page is hidden, so its sizes are not compared.
      if (c.permite) {
        EXPECT_EQ(d.PCFiltros->x(), c.left);
        EXPECT_EQ(d.PCFiltros->width(), c.width);
        EXPECT_EQ(d.SGAdicEmple->width(), c.empleWidth);
        EXPECT_EQ(d.SGAdicEmple->columnWidth(1), c.empleCol1);
      }
      EXPECT_EQ(d.PageControl1->currentWidget(), d.TabGeneral);
      // The heading and one row for each of the four fields.
      EXPECT_EQ(d.StringGrid1->rowCount(), 5);
      EXPECT_EQ(d.StringGrid1->columnWidth(0), 180);
      EXPECT_EQ(d.StringGrid1->columnWidth(3), 97);
      // Returns a result without pressing a button, which is enough for the run to count as
      // cancelled.
      return int(platform::mrCancel);
    });
    EXPECT_FALSE(e.correr());
  }
}

TEST(QbeDialogo, TableReferenceAndPrefix) {
  // The column gets a table prefix when the text names a single table and COD_EMPL is among the
  // fields. A list such as "A, B", an empty name or a missing COD_EMPL leaves the column bare.
  const struct {
    const char* tabla;
    bool codEmpl;
    const char* esperado;
  } casos[] = {{"NM_DALVO", true, " and (NM_DALVO.PAG_ANIO=2020)"},
               {"A", true, " and (A.PAG_ANIO=2020)"},
               {"NM_DALVO", false, " and (PAG_ANIO=2020)"},
               {"A, B", true, " and (PAG_ANIO=2020)"},
               {"", true, " and (PAG_ANIO=2020)"}};
  // Whether filters are permitted must make no difference to the prefix, so the whole table is run
  // both ways.
  for (bool permite : {true, false}) {
    for (const auto& c : casos) {
      SCOPED_TRACE(testing::Message() << c.tabla << c.codEmpl << permite);
      Ejecucion e;
      e.call.permiteFiltro = permite;
      e.call.stTabla = c.tabla;
      if (!c.codEmpl) e.campos[0].lStNombCampo = "COD_CARG";
      e.ui.queueModal([](QDialog& dlg) {
        TVQBE& d = qbe(dlg);
        escribir(d, "PAG_ANIO", "2020");
        d.SpdBttnAceptar->click();
        return d.result();
      });
      EXPECT_TRUE(e.correr());
      EXPECT_EQ(e.call.condicion, c.esperado);
      // The criteria go back into the fields as typed. The placeholder comes back too, although it
      // has put nothing into the condition.
      EXPECT_EQ(e.campos[3].lStValoCampo, "2020");
      EXPECT_EQ(e.campos[2].lStValoCampo, "dd/mm/yyyy");
    }
  }
}

namespace {

// Opens the dialog, hands it to `aids`, then cancels it: nothing runs and
// no condition is set.
void cancelarTras(const std::function<void(TVQBE&)>& aids) {
  Ejecucion e;
  e.ui.queueModal([&](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    // An ASSERT that fails in the callback returns from the callback alone; the dialog is still
    // cancelled below, so the run comes to an end.
    aids(d);
    d.SpdBttnCancelar->click();
    return d.result();
  });
  EXPECT_FALSE(e.correr());
  EXPECT_TRUE(e.call.condicion.isEmpty());
}

}  // namespace

TEST(QbeDialogo, EditingAidsHaveTheirTooltips) {
  cancelarTras([](TVQBE& d) {
    // The blank at the end belongs to the expected text.
    EXPECT_EQ(d.Edit1->toolTip(), "Escriba las letras del Campo que esta buscando ");
    EXPECT_EQ(d.VrCmbCodigo1->toolTip(), "Condiciones posibles para filtro");
  });
}

TEST(QbeDialogo, SearchBoxGoesToTheFirstDescriptionHoldingTheText) {
  cancelarTras([](TVQBE& d) {
    // Any case; a text no description holds leaves the row where it is.
    d.Edit1->setText("año");
    EXPECT_EQ(d.StringGrid1->Row(), 4);
    EXPECT_EQ(d.StringGrid1->Col(), 1);
    d.Edit1->setText("CONTR");
    EXPECT_EQ(d.StringGrid1->Row(), 2);
    d.Edit1->setText("nada de esto");
    EXPECT_EQ(d.StringGrid1->Row(), 2);
  });
}

TEST(QbeDialogo, ConditionComboReplacesTheCriterion) {
  cancelarTras([](TVQBE& d) {
    d.Edit1->setText("CONTR");  // the search box puts the cursor on the contract row
    escribir(d, "NRO_CONT", "viejo");
    EXPECT_EQ(d.VrCmbCodigo1->count(), 14);
    // The signal is emitted by hand, as choosing an index in code does not raise it. The old text
    // "viejo" is replaced, not extended.
    emit d.VrCmbCodigo1->activated(9);
    EXPECT_EQ(criterio(d, "NRO_CONT"), "between    and");
    emit d.VrCmbCodigo1->activated(12);
    EXPECT_EQ(criterio(d, "NRO_CONT"), "EXPR( )");
  });
}

TEST(QbeDialogo, ExpressionMenuAppendsItsCodeWhereTheUserIs) {
  cancelarTras([](TVQBE& d) {
    // Into the criterion, by position.
    QList<QAction*> items = d.PppMnExpresiones->actions();
    EXPECT_EQ(items.size(), 15);  // 14 codes and the date formats
    seleccionar(d, "COD_EMPL");
    items[3]->trigger();
    EXPECT_EQ(criterio(d, "COD_EMPL"), ">= ");
    // Unlike the combo, the menu appends: ">= " followed by " or " gives two blanks in the middle.
    items[11]->trigger();
    EXPECT_EQ(criterio(d, "COD_EMPL"), ">=  or ");
    // ... into the in-place editor the selected cell opens, caret at the end.
    const int r = fila(d, "PAG_ANIO");
    d.StringGrid1->selectCell(1, r);
    QLineEdit* editor = d.StringGrid1->InplaceEditor();
    EXPECT_NE(editor, nullptr);
    if (editor) {
      editor->setText("2020");
      items[8]->trigger();
      EXPECT_EQ(editor->text(), "2020IN ( ) ");
      // Four characters of "2020" and seven of the inserted code, so the caret stands at 11 and
      // the user can go on typing.
      EXPECT_EQ(editor->cursorPosition(), 11);
    }
    // ... and into the filter grid in use.
    d.CBAdicContr->setChecked(true);
    d.SGAdicContr->selectCell(1, 2);
    // The focus decides where the code goes; without it the text would not be sent to the contract
    // grid.
    d.SGAdicContr->setFocus();
    items[2]->trigger();
    EXPECT_EQ(d.SGAdicContr->Cells(1, 2), ">");
  });
}

TEST(QbeDialogo, DoubleClickOnTheCriterionAppendsTheColumnReference) {
  cancelarTras([](TVQBE& d) {
    d.StringGrid1->setFocus();
    escribir(d, "COD_EMPL", "EXPR(");
    // Row first, then column 1. The reference is added as it stands in the grid, without a table
    // prefix, and the text already in the cell is kept.
    emit d.StringGrid1->cellDoubleClicked(fila(d, "COD_EMPL"), 1);
    EXPECT_EQ(criterio(d, "COD_EMPL"), "EXPR(COD_EMPL");
  });
}

TEST(QbeDialogo, TypeAndColumnCellsAreReadOnly) {
  cancelarTras([](TVQBE& d) {
    // Column 2 holds the type and must not open an editor; column 1 in the same row does.
    d.StringGrid1->selectCell(2, 1);
    EXPECT_FALSE(d.StringGrid1->editing());
    d.StringGrid1->selectCell(1, 1);
    EXPECT_TRUE(d.StringGrid1->editing());
  });
}

TEST(QbeDialogo, HintsFollowTheMouse) {
  cancelarTras([](TVQBE& d) {
    // Sends a mouse move to the centre of a cell and returns the tooltip that results. The event
    // goes to the viewport, since that is the widget that receives the mouse in an item view.
    auto mover = [&](int col, int row) {
      const QRect rect = d.StringGrid1->visualRect(d.StringGrid1->model()->index(row, col));
      QMouseEvent ev(QEvent::MouseMove, QPointF(rect.center()), d.StringGrid1->viewport()->mapToGlobal(QPointF(rect.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(d.StringGrid1->viewport(), &ev);
      return d.StringGrid1->toolTip();
    };
    // The description over column 0.
    EXPECT_EQ(mover(0, 2), "Contrato");
    EXPECT_EQ(mover(1, 2), "Indique aquí las condiciones o filtros para realizar la consulta");
  });
}

TEST(QbeDialogo, ClearEmptiesCriteriaAndFiltersAndKeepsTheOrdering) {
  cancelarTras([](TVQBE& d) {
    // A criterion, a contract filter, an ordering and a state filter.
    escribir(d, "COD_EMPL", "EXPR(COD_EMPL");
    d.CBAdicContr->setChecked(true);
    d.SGAdicContr->selectCell(1, 2);
    d.SGAdicContr->setFocus();
    d.PppMnExpresiones->actions()[2]->trigger();
    // Makes sure the filter cell has been filled; otherwise the check for an empty cell after
    // clearing would prove nothing.
    ASSERT_EQ(d.SGAdicContr->Cells(1, 2), ">");
    // Back to the main grid, so that the ordering button works on the field in row 1.
    d.StringGrid1->setFocus();
    d.StringGrid1->selectCell(1, 1);
    d.SpdBtnCriterio->click();
    d.CBIndActiB->setChecked(true);

    // "Limpiar": criteria empty, date rows show the placeholder, filters off;
    // the ordering stays.
    d.SpdBttnLimpiar->click();
    EXPECT_EQ(criterio(d, "COD_EMPL"), "");
    EXPECT_EQ(criterio(d, "FEC_LIQU"), "dd/mm/yyyy");
    EXPECT_FALSE(d.CBIndActiB->isChecked());
    EXPECT_FALSE(d.CBAdicContr->isChecked());
    EXPECT_EQ(d.SGAdicContr->Cells(1, 2), "");
    EXPECT_EQ(d.ListBoxO->count(), 1);
  });
}

TEST(QbeDialogo, OrderingList) {
  Ejecucion e;
  e.campos.push_back({"A.COD_EMPL", "Alias", "I", ""});
  e.ui.queueModal([&](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    auto items = [&] {
      QStringList l;
      for (int i = 0; i < d.ListBoxO->count(); ++i) l << d.ListBoxO->item(i)->text();
      return l;
    };
    // Six clicks give five entries: the second COD_EMPL is dropped as a duplicate, while
    // A.COD_EMPL is added both times.
    for (const char* ref : {"COD_EMPL", "NRO_CONT", "COD_EMPL", "PAG_ANIO", "A.COD_EMPL", "A.COD_EMPL"}) {
      seleccionar(d, ref);
      d.SpdBtnCriterio->click();
    }
    // An 8-character column is listed once; a longer reference is not recognised.
    EXPECT_EQ(items(), QStringList({"COD_EMPL - ASC", "NRO_CONT - ASC", "PAG_ANIO - ASC", "A.COD_EMPL - ASC",
                                    "A.COD_EMPL - ASC"}));
    d.ListBoxO->setCurrentRow(1);
    // With an entry selected in the list, the radio button changes the direction of that entry at
    // once.
    d.RdBtnDesc->click();
    EXPECT_EQ(d.ListBoxO->item(1)->text(), "NRO_CONT - DESC");
    d.SpbArriba->click();
    EXPECT_EQ(items().mid(0, 2), QStringList({"NRO_CONT - DESC", "COD_EMPL - ASC"}));
    d.SpbArriba->click();  // already first
    EXPECT_EQ(d.ListBoxO->item(0)->text(), "NRO_CONT - DESC");
    // Selects the second A.COD_EMPL. Moving down has no effect on the last entry, and the delete
    // button then removes it, leaving four.
    d.ListBoxO->setCurrentRow(4);
    d.SpbAbajo->click();  // already last
    d.SpdBttnBorrado->click();
    d.ListBoxO->setCurrentRow(0);
    // Moves NRO_CONT from place 0 to 1, behind COD_EMPL; it is then selected again and set back to
    // ASC.
    d.SpbAbajo->click();
    d.ListBoxO->setCurrentRow(1);
    d.RdBtnAsc->click();
    EXPECT_EQ(items(), QStringList({"COD_EMPL - ASC", "NRO_CONT - ASC", "PAG_ANIO - ASC", "A.COD_EMPL - ASC"}));
    d.ListBoxO->setCurrentRow(2);
    d.RdBtnDesc->click();
    escribir(d, "PAG_ANIO", "2020");
    d.SpdBttnAceptar->click();
    return d.result();
  });
  EXPECT_TRUE(e.correr());
  // The bare columns get the table in front, and the reference that already has an alias is left
  // as it is. The order of the list is the order in the statement.
  EXPECT_EQ(e.call.condicion,
            " and (NM_DALVO.PAG_ANIO=2020) order by NM_DALVO.COD_EMPL ASC,NM_DALVO.NRO_CONT ASC,"
            "NM_DALVO.PAG_ANIO DESC,A.COD_EMPL ASC");
}

TEST(QbeDialogo, SavedQueryWithAStalePlaceholderAndMissingFields) {
  Ejecucion e;
  // Written by an older run with another date format, with a key the form
  // no longer has and no [ORDER] section.
  const QString path = e.root.consultas("TFrmNmDalvo") + "/Viejo.vqb";
  platform::ProfileFile f(path);
  f.writeString("SQL", "FEC_LIQU", "yyyy/mm/dd");
  f.writeString("SQL", "COD_CCOS", "100");
  f.writeString("SQL", "PAG_ANIO", ">= 2020");
  e.ui.queueModal([&](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    EXPECT_EQ(d.LstVwConsulta->count(), 1);
    // Put in by hand to show that loading a query without an [ORDER] section empties the list
    // instead of keeping what was there.
    d.ListBoxO->addItem("NRO_CONT - ASC");
    d.SpdBttnSiguiente->click();
    EXPECT_EQ(criterio(d, "FEC_LIQU"), "dd/mm/yyyy");
    EXPECT_EQ(criterio(d, "PAG_ANIO"), ">= 2020");
    EXPECT_EQ(criterio(d, "COD_EMPL"), "");
    EXPECT_EQ(d.ListBoxO->count(), 0);
    d.SpdBttnAceptar->click();
    return d.result();
  });
  EXPECT_TRUE(e.correr());
  // The corrected placeholder adds no condition, and neither does COD_CCOS, which has no row in
  // this form.
  EXPECT_EQ(e.call.condicion, " and (NM_DALVO.PAG_ANIO >= 2020)");
  // Loading has also corrected the placeholder on disk, while the unknown key keeps its value.
  EXPECT_EQ(f.readString("SQL", "FEC_LIQU"), "dd/mm/yyyy");
  EXPECT_EQ(f.readString("SQL", "COD_CCOS"), "100");
}

TEST(QbeDialogo, FiltersComeBackUnchangedAfterACancel) {
  Ejecucion e;
  e.call.filtros.contrOn = true;
  // The array counts from 0 and the grid rows from 1, so contr[1] is shown in row 2.
  e.call.filtros.contr[1] = "12";
  // Given as "PA", the reverse of the order in which the button stored "AP": each letter sets its
  // own box, whatever its place.
  e.call.filtros.states = "PA";
  e.ui.queueModal([](QDialog& dlg) {
    TVQBE& d = qbe(dlg);
    EXPECT_EQ(d.SGAdicContr->Cells(1, 2), "12");
    EXPECT_TRUE(d.CBIndActiA->isChecked());
    EXPECT_TRUE(d.CBIndActiP->isChecked());
    // Clearing empties the dialog's own widgets; the filters in the call are written back on
    // accepting, so after the cancel they are as they were.
    d.SpdBttnLimpiar->click();
    d.SpdBttnCancelar->click();
    return d.result();
  });
  EXPECT_FALSE(e.correr());
  EXPECT_TRUE(e.call.filtros.contrOn);
  EXPECT_EQ(e.call.filtros.contr[1], "12");
  EXPECT_EQ(e.call.filtros.states, "PA");
}

#include "QbeDialogTest.moc"
