// The decent-salary form offscreen against the real server core: start-up
// and its refusals, rights on the navigator, the record lifecycle and the
// calculated names and dates.
#include "common/SalaryFormFixture.h"

#include "controls/UVNavegador.h"
#include "controls/VrCmCod.h"
#include "controls/VrFecha.h"
#include "qbe/VDBQBE.h"
#include "data/UReconcileErrorDialog.h"
#include "notes/VNotas.h"
#include "framework/RecordClipboard.h"
#include "platform/db/FormatSettings.h"

#include <QAction>
#include <QCalendarWidget>
#include <QPushButton>
#include <QLabel>
#include <QMenu>

using namespace test;

namespace {

// Turns Qt text into a type that the test library can print in its failure messages.
std::string s(const QString& q) { return q.toStdString(); }

// Employees, contracts and one settlement row each, for the look-ups.
void seedLookupRows(const ServerFixture& srv) {
  // The three tables are filled unevenly on purpose: 990005 has an employee but no contract, and
  // 990099 has a settlement row with neither, so the look-ups also meet missing rows.
  execSql(srv, "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE) VALUES "
               "(1, 990001, 'ANA', 'PEREZ', 'I-1'), (1, 990002, 'LUIS', 'GOMEZ', 'I-2'), "
               "(1, 990003, 'EVA', 'RUIZ', 'I-3'), (1, 990004, 'JUAN', 'DIAZ', 'I-4'), "
               "(1, 990005, 'ROSA', 'MORA', 'I-5')");
  // The leaving and expiry dates differ within each contract, so a test can tell which of the two
  // was shown. The state column runs through I, A, A and X.
  execSql(srv, "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, TIP_CONT, IND_ACTI, FEC_INGR, FEC_DEJA, FEC_VENC) VALUES "
               "(1, 990001, 'C1', 'I', 'I', '2020-01-01 00:00:00', '2021-06-30 00:00:00', '2022-01-01 00:00:00'), "
               "(1, 990002, 'C2', 'F', 'A', '2020-02-01 00:00:00', '2021-07-31 00:00:00', '2022-02-28 00:00:00'), "
               "(1, 990003, 'C3', 'I', 'A', '2020-03-01 00:00:00', '2021-08-31 00:00:00', '2022-03-31 00:00:00'), "
               "(1, 990004, 'C4', 'F', 'X', '2020-04-01 00:00:00', '2021-09-30 00:00:00', '2022-04-30 00:00:00')");
  const char* rows[][2] = {{"990001", "C1"}, {"990002", "C2"}, {"990003", "C3"},
                           {"990004", "C4"}, {"990005", "C5"}, {"990099", "C9"}};
  // The statement names no columns, so its values must follow the table's own order. The rows
  // differ in employee and contract but share settlement date 2023-12-31 and type N; tests that
  // need a second row for an employee change the type to R.
  for (auto& r : rows)
    execSql(srv, QStringLiteral("INSERT INTO NM_DALVO VALUES ('ADMIN', '2024-01-10 08:00:00', 'A', NULL, 1, %1, "
                                "'%2', 1000, 360, 1200, 200, '2023-12-31 00:00:00', 'N', 900, 1300)")
                     .arg(r[0], r[1]));
}

}  // namespace

TEST_F(SalaryFormTest, StartsWithSessionStatusAndCompany) {
  start();
  EXPECT_EQ(form->windowTitle(), "GESTION ADMON. DE REC. HUMANOS - Nómina - Maestro Salario Digno");
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << s(ui.errorWindows.join("|"));
  EXPECT_TRUE(ui.messages.empty()) << s(ui.texts().join("|"));
  EXPECT_EQ(gStNomProg, "VNmDalvo");
  EXPECT_EQ(gStCodUsua, "ADMIN");
  EXPECT_EQ(gStCodEmpr, "1");
  EXPECT_EQ(AppTag(), 1);
  EXPECT_EQ(form->pnlPrograma->text(), "VNmDalvo");
  EXPECT_EQ(form->cmbEmpresa->count(), 3);
  EXPECT_EQ(form->cmbEmpresa->CodigoSeleccionado(), "1");
  EXPECT_TRUE(form->InfoBde->text().startsWith("    Motor :SQLITE  Base :")) << s(form->InfoBde->text());
  EXPECT_TRUE(form->InfoBde->text().endsWith("     Protocolo: LOCAL"));
  EXPECT_EQ(FormatSettings.ShortDateFormat, "dd/MM/yyyy");
  // The company selection opens the grid empty.
  EXPECT_TRUE(qry()->Active());
  // The dataset is open but holds no rows until a test calls openRows, which is why the row
  // counter reads 0.
  EXPECT_EQ(qry()->RecordCount(), 0);
  EXPECT_EQ(form->Panel4->text(), "0");
  EXPECT_EQ(form->gSmCantHilos, 1);
  EXPECT_EQ(form->NotasVelmor->Usuario(), "ADMIN");
  EXPECT_EQ(form->NotasVelmor->TituloForma(), "Maestro Salario Digno");
  // Column items of the grid's pop-up menu, after a separator, sorted.
  QStringList items;
  for (QAction* a : form->PpMGrilla->actions()) items << a->text();
  // The separator counts as an action and its text is "-", so the fixed part of the menu is six
  // entries long.
  EXPECT_EQ(items.mid(0, 6), (QStringList{"Color Foco", "Desactivar Colores", "Colores Default",
                                           "Color Fila A", "Color Fila B", "-"}));
  // Six fixed entries plus eight column items make 14; a column added to or removed from the menu
  // changes the second number.
  EXPECT_EQ(items.size(), 6 + 8);
}

TEST_F(SalaryFormTest, RightsOfEachUserTypeOnTheNavigatorAndMenus) {
  struct Case {
    QString user, permisos;
    bool insert, edit, del, post, nav, readOnly, groupDelete, groupUpdate, auditor;
  };
  // The letters after the user type are not the whole rule: AUDITOR holds nine N and still may
  // browse, because the type A grants it.
  const Case cases[] = {
      {"ADMIN", "1CSSSSSSSSS", true, true, true, true, true, false, true, true, false},
      {"CONSULTA", "1CNNNSSNNNN", false, false, false, false, true, true, false, false, false},
      {"AUDITOR", "1ANNNNNNNNN", false, false, false, false, true, true, false, false, true},
      {"DIGITA", "1DSSSSSSNSN", true, true, true, true, true, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(s(c.user));
    // Each case starts from a fresh session, and the user must be set before start(), which logs
    // in and applies the rights.
    resetSession();
    session(c.user, c.permisos);
    start();
    const TButtonSet v = form->VNvgdrFrm->VisibleButtons();
    EXPECT_EQ(v.count(nbInsert) > 0, c.insert);
    EXPECT_EQ(v.count(nbEdit) > 0, c.edit);
    EXPECT_EQ(v.count(nbDelete) > 0, c.del);
    EXPECT_EQ(v.count(nbPost) > 0, c.post);
    EXPECT_EQ(v.count(nbFirst) > 0, c.nav);
    // The dataset is read-only for the users who may neither insert, edit nor delete.
    EXPECT_EQ(qry()->ReadOnly(), c.readOnly);
    EXPECT_EQ(form->BorradoenGrupo1->menuAction()->isVisible(), c.groupDelete);
    EXPECT_EQ(form->ActualizacionenGrupo1->menuAction()->isVisible(), c.groupUpdate);
    EXPECT_EQ(gBoUsuaAudi, c.auditor);
    // The form keeps its own copy of the button set, which must match what the navigator shows.
    EXPECT_EQ(form->BtnNavigator, v);
    // Closed and released before the next case, the form first and the data module after it, so
    // that no rights carry over from one user to the next.
    form->FormClose();
    form.reset();
    dtm.reset();
  }
}

TEST_F(SalaryFormTest, ShortRightsTextDeniesEverything) {
  // The login builds the rights text from this row: company 1, type C and the stored letters give
  // "1CSSS". Three letters instead of nine deny everything, not just the six that are absent.
  execSql(*srv, "UPDATE GN_PERMI SET LET_PERM = 'SSS' WHERE COD_USUA = 'ADMIN'");
  start();
  EXPECT_EQ(gStPermisos, "1CSSS");
  const TButtonSet v = form->VNvgdrFrm->VisibleButtons();
  // Even the browsing buttons must be gone, which a user with a full text of rights keeps.
  for (auto b : {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel})
    EXPECT_EQ(v.count(b), 0u) << b;
  EXPECT_TRUE(qry()->ReadOnly());
  EXPECT_FALSE(form->spbReporte->isEnabled());
  EXPECT_FALSE(form->DBQbe1->isEnabled());
  EXPECT_FALSE(form->BorradoenGrupo1->menuAction()->isVisible());
}

TEST_F(SalaryFormTest, RefusalsAtStartUp) {
  // No user-type letter: the default error box, the form is still made.
  session("ADMIN", "15XSSSSSSSSS");
  start();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Tipo de Usuario Invalido");
  // The start stopped before the company selection, which is what opens the dataset.
  EXPECT_FALSE(qry()->Active());
  form.reset();
  dtm.reset();

  // A rights text that starts with the letter: no company, a conversion
  // error in the login request, shown through the error library.
  ui.messages.clear();
  session("ADMIN", "CSSSSSSSSS");
  start();
  ASSERT_EQ(ui.errorWindows.size(), 1);
  EXPECT_TRUE(ui.errorWindows[0].contains("''")) << s(ui.errorWindows[0]);
  form.reset();
  dtm.reset();

  // No user: message and the host's loop is asked to end.
  ui.errorWindows.clear();
  session("", "1CSSSSSSSSS");
  // The host's user is emptied along with the session's, so neither can supply a name.
  gStUsuarioHost.clear();
  start();
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text, "VelmoR\rNo Existe Usuario de Conexión a VelmoR!!");
  EXPECT_EQ(ui.messages.back().icon, platform::MsgIcon::Error);
  EXPECT_TRUE(form->QuitRequested());
  form.reset();
  dtm.reset();
}

TEST_F(SalaryFormTest, BlockedAccessAndNoCompanyMessages) {
  // Without a permission row the user is refused for this program, and the form asks to quit.
  execSql(*srv, "DELETE FROM GN_PERMI WHERE COD_USUA = 'CONSULTA'");
  session("CONSULTA", "1CNNNSSNNNN");
  start();
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text,
            "VelmoR\rEl usuario CONSULTA no tiene permisos para el programa VNmDalvo.");
  EXPECT_EQ(ui.messages.back().caption, "Maestro Salario Digno");
  EXPECT_TRUE(form->QuitRequested());
  form.reset();
  dtm.reset();

  ui.messages.clear();
  // Here the program rights remain but no company does. The message is shown, yet the form stays
  // open with an empty company list instead of asking to quit.
  execSql(*srv, "DELETE FROM GN_UEMPR WHERE COD_USUA = 'DIGITA'");
  session("DIGITA", "1DSSSSSSNSN");
  start();
  ASSERT_EQ(ui.messages.size(), 1u) << s(ui.texts().join("|"));
  EXPECT_EQ(ui.messages[0].text,
            "El Usuario \"DIGITA\" no tiene permisos para la(s) empresa(s) del sistema.");
  EXPECT_FALSE(form->QuitRequested());
  EXPECT_EQ(form->cmbEmpresa->count(), 0);
}

TEST_F(SalaryFormTest, LaunchMarkerFromTheRegistryIsReadOnce) {
  execSql(*srv, "UPDATE GN_PROGR SET MAR_PROG = 'S' WHERE COD_PROG = 'VNmDalvo'");
  // The marker must be in the registry before start(), which reads it and leaves an empty value
  // behind.
  platform::Registry().writeString("CoSymUndoAsq", "CusVerK", "menu");
  start();
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << s(ui.errorWindows.join("|"));
  EXPECT_EQ(platform::Registry().readString("CoSymUndoAsq", "CusVerK"), "");
  form.reset();
  dtm.reset();

  // The marker is not written again, so this second start finds it used up and reports that the
  // program was not run from the menu.
  start();
  ASSERT_EQ(ui.errorWindows.size(), 1);
  EXPECT_EQ(ui.errorWindows[0],
            "No ha ejecutado el programa a través del Menú VELMOR ZOZ o el tiempo de sesión ha sido superado.");
}

TEST_F(SalaryFormTest, InsertGetsAuditStampsAndCompanyAndPosts) {
  seedLookupRows(*srv);
  start();
  qry()->Insert();
  // The stamps and the company are set by Insert() itself, before any field is typed in.
  EXPECT_EQ(qry()->FieldByName("ACT_USUA")->AsString(), "ADMIN");
  EXPECT_EQ(qry()->FieldByName("ACT_ESTA")->AsString(), "A");
  EXPECT_FALSE(qry()->FieldByName("ACT_HORA")->IsNull());
  EXPECT_EQ(qry()->FieldByName("COD_EMPR")->AsInteger(), 1);
  // A required field left empty is refused before anything is sent.
  EXPECT_THROW(qry()->Post(), EDatabaseError);
  EXPECT_EQ(qry()->State(), dsInsert);
  EXPECT_EQ(qry()->ChangeCount(), 0);
  qry()->FieldByName("COD_EMPL")->setAsFloat(990005);
  // The seeded row of this employee has contract C5; a different number keeps the new row apart
  // from it, and the query below finds it by that number.
  qry()->FieldByName("NRO_CONT")->setAsString("C7");
  for (const char* f : {"PAG_ANIO", "DIA_TRAB", "SAL_DIGN", "DIF_SALA", "VAL_ACUM", "VAL_PROY"})
    qry()->FieldByName(f)->setAsInteger(5);
  qry()->FieldByName("FEC_LIQU")->setAsDateTime(QDateTime(QDate(2024, 6, 30), QTime(0, 0)));
  qry()->FieldByName("TIP_LIQU")->setAsString("R");
  qry()->Post();
  // An empty change log after Post() shows that the change was sent and accepted, not just kept
  // locally.
  EXPECT_EQ(qry()->ChangeCount(), 0);
  // User, state and company are joined into one value: "ADMIN", "A" and 1 give "ADMINA1".
  EXPECT_EQ(querySql(*srv, "SELECT ACT_USUA || ACT_ESTA || COD_EMPR FROM NM_DALVO WHERE COD_EMPL = 990005 "
                           "AND NRO_CONT = 'C7'").toString(), "ADMINA1");
}

TEST_F(SalaryFormTest, EditAndDeleteWithConfirmation) {
  seedLookupRows(*srv);
  start();
  openRows("AND COD_EMPL = 990002");
  ASSERT_EQ(qry()->RecordCount(), 1);
  EXPECT_EQ(form->Panel4->text(), "1");
  qry()->Edit();
  qry()->FieldByName("DIA_TRAB")->setAsInteger(200);
  qry()->Post();
  EXPECT_EQ(querySql(*srv, "SELECT DIA_TRAB FROM NM_DALVO WHERE COD_EMPL = 990002").toInt(), 200);

  // Cancel keeps the row, OK deletes it on the server.
  ui.queueAnswer(platform::mrCancel);
  form->guarded([&] { qry()->Delete(); });
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text, "Eliminar Registro ?");
  EXPECT_EQ(ui.messages.back().icon, platform::MsgIcon::Question);
  EXPECT_EQ(qry()->RecordCount(), 1);
  ui.queueAnswer(platform::mrOk);
  form->guarded([&] { qry()->Delete(); });
  // The row must be gone from both the local dataset and the server table, hence the second check
  // by direct SQL.
  EXPECT_EQ(qry()->RecordCount(), 0);
  EXPECT_EQ(querySql(*srv, "SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPL = 990002").toInt(), 0);
}

TEST_F(SalaryFormTest, DeniedRightsStopSilently) {
  seedLookupRows(*srv);
  session("CONSULTA", "1CNNNSSNNNN");
  start();
  openRows("AND COD_EMPL = 990002");
  qry()->setReadOnly(false);  // the rights alone must stop each change
  // The unary plus turns each captureless lambda into a plain function pointer; without it the
  // three would have different types and could not share one list.
  for (auto op : {+[](TDataSet* d) { d->Insert(); }, +[](TDataSet* d) { d->Edit(); },
                  +[](TDataSet* d) { d->Delete(); }})
    form->guarded([&] { op(qry()); });
  // Still browsing means that neither Insert nor Edit began, and the count of 1 below means that
  // Delete removed nothing.
  EXPECT_EQ(qry()->State(), dsBrowse);
  EXPECT_EQ(qry()->RecordCount(), 1);
  // Pasting a record on the read-only dataset of this user starts nothing either.
  qry()->setReadOnly(true);
  form->guarded([&] { form->SpbPegarClick(); });
  EXPECT_EQ(qry()->State(), dsBrowse);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.errorWindows.isEmpty());
}

TEST_F(SalaryFormTest, RejectedPostIsReconciledAndTheRecordStaysEditable) {
  seedLookupRows(*srv);
  start();
  openRows("AND COD_EMPL = 990001");
  // A copy of the row pasted unchanged collides with the row's key.
  form->spCopiarClick();
  QString shown;
  // The handler acts as the user when the reconcile dialog opens. For a different dialog it
  // rejects and leaves the text empty, which makes the check on it fail.
  ui.queueModal([&shown](QDialog& d) {
    auto* dlg = qobject_cast<ReconcileErrorDialog*>(&d);
    if (!dlg) return int(QDialog::Rejected);
    if (auto* msg = dlg->findChild<QLabel*>("ErrorMsg")) shown = msg->text();
    // The chosen action asks to correct the record by hand, so it must come back for editing
    // instead of being dropped.
    dlg->setAction(raCorrect);
    return int(QDialog::Accepted);
  });
  form->guarded([&] {
    form->SpbPegarClick();
    qry()->Post();
  });
  EXPECT_FALSE(shown.isEmpty());
  // The record was pasted as an insert but returns in edit state: it is already in the local
  // change log, and it is that pending row which is reopened.
  EXPECT_EQ(qry()->State(), dsEdit);
  EXPECT_EQ(qry()->FieldByName("COD_EMPL")->AsFloat(), 990001.0);
  EXPECT_GE(qry()->ChangeCount(), 1);
  // The server still has just the seeded row; the rejected copy lives in the client alone.
  EXPECT_EQ(querySql(*srv, "SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPL = 990001").toInt(), 1);
  // Corrected, it goes through.
  qry()->FieldByName("TIP_LIQU")->setAsString("R");
  qry()->Post();
  EXPECT_EQ(qry()->ChangeCount(), 0);
  // The two rows now differ in settlement type, N for the seeded one and R for the corrected copy,
  // so the key no longer collides.
  EXPECT_EQ(querySql(*srv, "SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPL = 990001").toInt(), 2);
}

TEST_F(SalaryFormTest, PasteCopiesValuesWithFreshAuditStamps) {
  seedLookupRows(*srv);
  start();
  openRows("AND COD_EMPL = 990003");
  form->spCopiarClick();
  EXPECT_TRUE(form->gBoCopyPaste);
  form->SpbPegarClick();
  ASSERT_EQ(qry()->State(), dsInsert);
  // Business fields come from the copied row, while the audit fields are written anew.
  EXPECT_EQ(qry()->FieldByName("COD_EMPL")->AsFloat(), 990003.0);
  EXPECT_EQ(qry()->FieldByName("NRO_CONT")->AsString().trimmed(), "C3");
  EXPECT_EQ(qry()->FieldByName("SAL_DIGN")->AsFloat(), 1200.0);
  EXPECT_EQ(qry()->FieldByName("ACT_ESTA")->AsString(), "A");
  EXPECT_EQ(qry()->FieldByName("ACT_USUA")->AsString(), "ADMIN");
  // The seeded row is stamped 2024-01-10 08:00, so a later time proves that the stamp was not
  // copied with the other values.
  EXPECT_GT(qry()->FieldByName("ACT_HORA")->AsDateTime(), QDateTime(QDate(2024, 1, 10), QTime(8, 0)));
  // Without a different type the copy would have the same key as its source, and the post would be
  // rejected.
  qry()->FieldByName("TIP_LIQU")->setAsString("R");
  qry()->Post();
  EXPECT_EQ(querySql(*srv, "SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPL = 990003").toInt(), 2);

  // Paste with a fresh clipboard sets only the audit fields (and the new
  // record's company).
  RecordClipboard::instance().reset();
  form->SpbPegarClick();
  // The paste has still begun a new record, but no employee was put into it.
  EXPECT_TRUE(qry()->FieldByName("COD_EMPL")->IsNull());
  EXPECT_EQ(qry()->FieldByName("ACT_ESTA")->AsString(), "A");
  // Drops the unfinished record, which lacks its required fields and could not be posted.
  qry()->Cancel();
}

TEST_F(SalaryFormTest, CalculatedNamesAndContractDates) {
  seedLookupRows(*srv);
  start();
  // The range takes in the six seeded rows, including the one whose employee does not exist.
  openRows("AND COD_EMPL BETWEEN 990001 AND 990099");
  struct Case { double empl; QString names, surnames, code; QDate start, end; };
  // The end date depends on the contract's state and type. The inactive 990001 shows its leaving
  // date 2021-06-30; the active fixed-term 990002 shows its expiry 2022-02-28, not its leaving
  // date 2021-07-31. 990003 and 990004 have both dates stored and still show none.
  const Case cases[] = {
      {990001, "ANA", "PEREZ", "I-1", {2020, 1, 1}, {2021, 6, 30}},   // inactive: leaving date
      {990002, "LUIS", "GOMEZ", "I-2", {2020, 2, 1}, {2022, 2, 28}},  // active fixed-term: expiry
      {990003, "EVA", "RUIZ", "I-3", {2020, 3, 1}, {}},               // active, other type
      {990004, "JUAN", "DIAZ", "I-4", {2020, 4, 1}, {}},              // other state
      {990005, "ROSA", "MORA", "I-5", {}, {}},                        // no contract
      {990099, "", "", "", {}, {}},                                   // no employee
  };
  ASSERT_EQ(qry()->RecordCount(), 6);
  for (const Case& c : cases) {
    // The calculated fields belong to the current record, so each case must first move to its row.
    ASSERT_TRUE(qry()->Locate("COD_EMPL", c.empl));
    SCOPED_TRACE(c.empl);
    EXPECT_EQ(qry()->FieldByName("DtfNmbEmpleado")->AsString().trimmed(), c.names);
    EXPECT_EQ(qry()->FieldByName("DtfApeEmpleado")->AsString().trimmed(), c.surnames);
    EXPECT_EQ(qry()->FieldByName("DtfCodInte")->AsString().trimmed(), c.code);
    EXPECT_EQ(qry()->FieldByName("DtfFecIngre")->AsDateTime().date(), c.start);
    // A missing date reads as an invalid QDate, which equals the default-made one in the table
    // above.
    EXPECT_EQ(qry()->FieldByName("DtfFecRetir")->AsDateTime().date(), c.end);
  }
}

TEST_F(SalaryFormTest, SettlementDateButtonWritesTheCurrentRow) {
  seedLookupRows(*srv);
  start();
  openRows("AND COD_EMPL = 990003");
  ASSERT_EQ(qry()->RecordCount(), 1);
  // Queued before the click, since the date dialog is modal and the click does not return until it
  // is closed.
  ui.queueModal([](QDialog& dlg) {
    dlg.findChild<QCalendarWidget*>("MnthClndrVelmor")->setSelectedDate(QDate(2024, 11, 30));
    dlg.findChild<QPushButton*>("BtnAceptar")->click();
    return dlg.result();
  });
  form->VrFecha1->Click();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << s(ui.errorWindows.join("|"));
  // The button puts the browsing row into edit state by itself but does not post; the new date
  // reaches the server with the Post() below.
  EXPECT_EQ(qry()->State(), dsEdit);
  EXPECT_EQ(qry()->FieldByName("FEC_LIQU")->AsDateTime().date(), QDate(2024, 11, 30));
  qry()->Post();
  // The column holds date and time as text, so the first ten characters are the date alone.
  EXPECT_EQ(querySql(*srv, "SELECT substr(FEC_LIQU, 1, 10) FROM NM_DALVO WHERE COD_EMPL = 990003").toString(),
            "2024-11-30");
}

TEST_F(SalaryFormTest, SettlementDateButtonLeavesTheRowWithoutModifyRight) {
  seedLookupRows(*srv);
  // The first of the nine letters is the right to modify, set to N here; the others are S.
  session("CONSULTA", "1CNSSSSSSSS");
  start();
  openRows("AND COD_EMPL = 990003");
  // The dialog is answered with a valid date and accepted, so an unchanged row cannot be explained
  // by a cancelled choice.
  ui.queueModal([](QDialog& dlg) {
    dlg.findChild<QCalendarWidget*>("MnthClndrVelmor")->setSelectedDate(QDate(2024, 11, 30));
    dlg.findChild<QPushButton*>("BtnAceptar")->click();
    return dlg.result();
  });
  form->VrFecha1->Click();
  EXPECT_EQ(qry()->State(), dsBrowse);
  // The seeded settlement date must still be there, not the date picked in the calendar.
  EXPECT_EQ(qry()->FieldByName("FEC_LIQU")->AsDateTime().date(), QDate(2023, 12, 31));
  // The server's rights of this user deny every change, so the dataset is
  // read-only and the refusal reaches the form's error display.
  ASSERT_EQ(ui.errorWindows.size(), 1) << s(ui.errorWindows.join("|"));
  EXPECT_TRUE(ui.errorWindows[0].contains("No se puede modificar un conjunto de datos de sólo lectura"));
}
