// The dialogs over the stored dynamic reports, offscreen on the decent-salary
// form against the real server core: deleting marked reports, renaming and
// the cached changes of the edit dialog.
#include "common/SalaryFormFixture.h"
#include "controls/UVelmorDBgrid.h"
#include "data/USDCOMConnection.h"
#include "platform/ui/DBCtrls.h"
#include "reportengine/Report.h"
#include "reportengine/designer/DesignerWindow.h"
#include "reports/DynamicReportTemplate.h"
#include "reports/UEditarDRepo.h"
#include "reports/UEliminarDRepo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <QItemSelectionModel>
#include <QPushButton>


namespace test {

// Fills GN_DREPO with three reports of the program and one of another before the form opens.
// Number 3 is left out so that a row's position differs from its number: the third row is report
// 4. Report 4 also has its program code in lower case, to show that the dialog matches codes
// whatever their case.
class ReportDialogsTest : public SalaryFormTest {
 protected:
  void SetUp() override {
    SalaryFormTest::SetUp();
    for (int n : {1, 2, 4})
      execSql(*srv,
              QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, "
                             "RUT_DREP, REP_PLAN) VALUES ('ADMIN', '2024-01-01 00:00:00', 'A', ?, ?, ?, "
                             "'PLANTILLA DINAMICA FASTREPORTS', ?)"),
              {n == 4 ? QStringLiteral("vnmdalvo") : QStringLiteral("VNmDalvo"), n,
               QStringLiteral("Reporte %1").arg(n), QByteArray("<x/>")});
    // This row shares number 1 with a report of the program. Deleting by number alone would take
    // it too, and names() would lose Ajeno.
    execSql(*srv, QStringLiteral("INSERT INTO GN_DREPO VALUES ('ADMIN', '2024-01-01 00:00:00', 'A', 'OTRO', 1, "
                                 "'Ajeno', 'PLANTILLA DINAMICA FASTREPORTS', NULL)"));
    // Comes last so that the form starts with the reports already stored.
    start();
  }
  QString names() const {
    // The inner query sorts by program code and then number, which puts Ajeno, stored under OTRO,
    // before the reports of the program.
    return querySql(*srv, QStringLiteral("SELECT group_concat(NOM_DREP, ',') FROM (SELECT NOM_DREP FROM GN_DREPO "
                                         "ORDER BY FOR_DREP, RMT_DREP)"))
        .toString();
  }
};

TEST_F(ReportDialogsTest, DeletesTheMarkedReportsOfTheProgramOnYes) {
  bool deleted = false;
  TFrmEliminarDRepo dlg;
  // Handlers and answers are queued before the call that opens the dialog, because that call
  // blocks until the dialog ends. The static_cast is unchecked, so the queue order must match the
  // order in which dialogs open.
  ui.queueModal([](QDialog& d) {
    auto& e = static_cast<TFrmEliminarDRepo&>(d);
    EXPECT_EQ(e.QrDRepo->RecordCount(), 3);  // the program's, whatever the case of its code
    auto* sel = e.DBGrdDRepo->selectionModel();
    // Select adds to what is marked, so the second call keeps the first row. Rows 0 and 2 are
    // reports 1 and 4, which leaves Reporte 2.
    sel->select(e.DBGrdDRepo->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(e.DBGrdDRepo->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    e.BitBtn1->click();
    return d.result();
  });
  // Answers the confirmation that the click on BitBtn1 raises inside the handler.
  ui.queueAnswer(platform::mrYes);
  dlg.EliminarReporteDinamico(form->DCOMCnction, 1, QStringLiteral("VNmDalvo"), QStringLiteral("ADMIN"),
                              QString(), QStringLiteral("frmNmDalvo"), QStringLiteral("Maestro Salario Digno"),
                              deleted);
  EXPECT_TRUE(deleted);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"));
  EXPECT_EQ(ui.messages[0].caption, QStringLiteral("Maestro Salario Digno"));
  EXPECT_EQ(names(), QStringLiteral("Ajeno,Reporte 2"));
}

TEST_F(ReportDialogsTest, NoAnswerOrNoMarkDeletesNothing) {
  for (bool mark : {true, false}) {
    // Starts as true so that the false expected below must have been written by the call.
    bool deleted = true;
    TFrmEliminarDRepo dlg;
    ui.queueModal([mark](QDialog& d) {
      auto& e = static_cast<TFrmEliminarDRepo&>(d);
      // Drops whatever the grid selected on opening, otherwise the pass without a mark could still
      // have one.
      e.DBGrdDRepo->clearSelection();
      if (mark) e.DBGrdDRepo->selectRow(1);
      e.BitBtn1->click();
      return d.result();
    });
    // Without a mark no question is asked, so an answer queued for that pass would be left over.
    if (mark) ui.queueAnswer(platform::mrNo);
    dlg.EliminarReporteDinamico(form->DCOMCnction, 1, QStringLiteral("VNmDalvo"), QStringLiteral("ADMIN"), QString(),
                                QString(), QStringLiteral("T"), deleted);
    EXPECT_FALSE(deleted);
  }
  // The messages of both passes add up here: one question from the marked pass, none from the
  // other.
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(names(), QStringLiteral("Ajeno,Reporte 1,Reporte 2,Reporte 4"));
}

// Types text into an edit as keys, replacing what it shows.
void typeInto(QLineEdit* e, const QString& text) {
  // The first key replaces the selected text. With an empty text no key is sent and the old
  // content stays.
  e->selectAll();
  for (QChar c : text) {
    // Key code 0 is enough because QLineEdit inserts the text the event carries. Keys are used
    // instead of setText because QLineEdit reports textEdited for typing and not for setText.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(e, &press);
  }
}

QByteArray generatedTemplate() {
  // The quick design works on the report the initial template has filled, so the order of the two
  // calls matters. The bytes are a loadable template, unlike the "<x/>" of the base fixture.
  reportengine::Report r;
  dynreports::BuildInitialTemplate(r);
  dynreports::QuickDesign(r, {QStringLiteral("Contrato")}, {QStringLiteral("NRO_CONT")});
  return r.saveToBytes();
}

// Gives report 1 a real template and report 2 none, the two cases that decide whether the design
// button is enabled. The updates go by number alone, so the row under OTRO gets the template as
// well. The form is already running by then, and the dialog opens later through edit().
class EditDialogTest : public ReportDialogsTest {
 protected:
  void SetUp() override {
    ReportDialogsTest::SetUp();
    execSql(*srv, QStringLiteral("UPDATE GN_DREPO SET REP_PLAN = ? WHERE RMT_DREP = 1"), {generatedTemplate()});
    execSql(*srv, QStringLiteral("UPDATE GN_DREPO SET REP_PLAN = NULL WHERE RMT_DREP = 2"));
  }
  // Runs the edit dialog through the master form; drive works it.
  void edit(std::function<void(TFrmEditarDRepo&)> drive) {
    // The handler takes drive by copy and is queued first, since the menu call below returns after
    // the dialog has ended. Checks on stored rows therefore belong after edit().
    ui.queueModal([drive](QDialog& d) {
      drive(static_cast<TFrmEditarDRepo&>(d));
      return d.result();
    });
    form->EditarReporteDinamicos1Click();
  }
  QString row(int n) const {
    // Joins name, state and user into one text, so a single comparison shows whether a row was
    // touched: the state goes from A to M when an edit is stored. A NULL in one of the columns
    // would make the whole text empty.
    return querySql(*srv, QStringLiteral("SELECT NOM_DREP || '/' || ACT_ESTA || '/' || trim(ACT_USUA) FROM GN_DREPO "
                                         "WHERE FOR_DREP = 'VNmDalvo' AND RMT_DREP = %1").arg(n)).toString();
  }
};

TEST_F(EditDialogTest, RenamesAndRedesignsOnConfirmation) {
  // Meant for the confirmation raised by BitBtn1 at the end of the handler. It can be queued this
  // early because nothing before that click asks a question.
  ui.queueAnswer(platform::mrYes);
  edit([this](TFrmEditarDRepo& e) {
    // Queued from inside the running dialog, just before the click on BitBtnDiseno opens the
    // designer as a second modal window.
    ui.queueModal([](QDialog& d) {  // the designer: one more text, saved
      auto& w = static_cast<reportengine::DesignerWindow&>(d);
      w.addText()->setText(QStringLiteral("Agregado en el diseño"));
      w.save();
      return d.result();
    });
    EXPECT_EQ(e.windowTitle(), QStringLiteral("VelmoR - Maestro Salario Digno"));
    EXPECT_TRUE(e.BitBtnDiseno->isVisibleTo(&e));  // the report provider answered
    EXPECT_TRUE(e.BitBtnDiseno->isEnabled());      // row 1 has a template
    typeInto(e.DBEdtNomDrep, QStringLiteral("Listado de contratos"));
    e.BitBtnDiseno->click();
    // Leaves row 1 with a typed name and a changed design, both of which must survive the move and
    // be stored by the confirmation.
    e.QrDRepo->Next();
    EXPECT_FALSE(e.BitBtnDiseno->isEnabled());  // row 2 has none
    e.BitBtn1->click();
  });
  EXPECT_EQ(row(1), QStringLiteral("Listado de contratos/M/ADMIN"));
  // Visiting a row is not an edit: report 2 keeps state A.
  EXPECT_EQ(row(2), QStringLiteral("Reporte 2/A/ADMIN"));
  const QByteArray plan = querySql(*srv, QStringLiteral("SELECT REP_PLAN FROM GN_DREPO WHERE RMT_DREP = 1 AND "
                                                        "FOR_DREP = 'VNmDalvo'")).toByteArray();
  reportengine::Report stored;
  // Loading proves that the stored bytes are a complete report. The band comes from the generated
  // template, so finding it shows that the designer worked on that template and did not start from
  // an empty one.
  stored.loadFromBytes(plan);  // still a template, with the designer's text
  EXPECT_TRUE(plan.contains("Agregado en el diseño"));
  EXPECT_NE(stored.findBand(QStringLiteral("MasterData1")), nullptr);
  EXPECT_EQ(ui.messages.at(0).text,
            QStringLiteral("Está Seguro que Desea Cambiar la Información del Reporte Dinámico?.\rLos cambios "
                           "realizados al diseño serán irreversibles y solo podrán modificarse mediante la opción de "
                           "Edición."));
  // The menu shows the new name.
  EXPECT_EQ(form->Reportes1->actions().at(4)->text(), QStringLiteral("&1 Listado de contratos"));
}

TEST_F(EditDialogTest, BlankNameIsRefusedAndCancelDropsTheChanges) {
  edit([this](TFrmEditarDRepo& e) {
    // Blanks alone count as no name. The refusal happens before any confirmation, so no answer is
    // queued for it.
    typeInto(e.DBEdtNomDrep, QStringLiteral("   "));
    e.BitBtn1->click();
    EXPECT_EQ(e.result(), 0);  // still open
    EXPECT_TRUE(ui.errorWindows.contains(QStringLiteral("Nuevo Nombre del Reporte Inválido.")));
    typeInto(e.DBEdtNomDrep, QStringLiteral("Otro nombre"));
    // Post puts the name into the dataset's cached changes and not into the table, which is why
    // row(1) still shows the old name after the cancel.
    e.QrDRepo->Post();
    ui.queueAnswer(platform::mrNo);  // keep the changes? no: they go with the dialog anyway
    e.BitBtn2->click();
    EXPECT_EQ(e.result(), int(platform::mrCancel));
  });
  EXPECT_TRUE(ui.texts().last().startsWith(QStringLiteral("Ésto realizará la cancelación")));
  EXPECT_EQ(row(1), QStringLiteral("Reporte 1/A/ADMIN"));
}

TEST_F(EditDialogTest, RefusedChangesAreReportedAndKeptForAnotherTry) {
  // The trigger makes the server refuse any update of the table, so the error arises while the
  // changes are applied and not in the dialog's own checks.
  execSql(*srv, QStringLiteral("CREATE TRIGGER no_renames BEFORE UPDATE ON GN_DREPO BEGIN SELECT RAISE(ABORT, "
                               "'reportes bloqueados'); END"));
  // Two answers, because the second click on BitBtn1 asks for confirmation again.
  ui.queueAnswer(platform::mrYes);
  ui.queueAnswer(platform::mrYes);
  edit([this](TFrmEditarDRepo& e) {
    typeInto(e.DBEdtNomDrep, QStringLiteral("Renombrado"));
    e.BitBtn1->click();
    EXPECT_EQ(e.result(), 0);  // still open, the change still cached
    // ASSERT leaves the handler here, which keeps last() from being called on an empty list.
    ASSERT_FALSE(ui.errorWindows.isEmpty());
    EXPECT_TRUE(ui.errorWindows.last().startsWith(QStringLiteral("Error durante la edición de reportes dinámicos: ")))
        << ui.errorWindows.last().toStdString();
    EXPECT_GT(e.QrDRepo->ChangeCount(), 0);
    // With the trigger gone, the second click sends the same cached change. Nothing is typed
    // again, so the new name in the table can come from the cache alone.
    execSql(*srv, QStringLiteral("DROP TRIGGER no_renames"));
    e.BitBtn1->click();  // the user tries again
    EXPECT_EQ(e.result(), int(platform::mrOk));
  });
  EXPECT_EQ(row(1), QStringLiteral("Renombrado/M/ADMIN"));
}

// A server of an installation without the report provider: the same core,
// but "DtsPDRepo" is unknown to it.
class ServerWithoutReportProvider : public remote::IAppServer {
 public:
  // Shares ownership of the wrapped server, so it lives at least as long as this wrapper.
  explicit ServerWithoutReportProvider(remote::AppServerPtr inner) : inner_(std::move(inner)) {}
  remote::DataPacket open(const QString& provider, const QString& sql, const remote::Params& p) override {
    // Refuses before forwarding, so the real core never sees a request for that provider.
    // applyUpdates does the same.
    refuse(provider);
    return inner_->open(provider, sql, p);
  }
  remote::ApplyResult applyUpdates(const QString& provider, const QString& sql, const remote::Delta& d,
                                   int maxErrors) override {
    refuse(provider);
    return inner_->applyUpdates(provider, sql, d, maxErrors);
  }
  // Method calls name no provider and pass through unchanged.
  QVariant call(const QString& method, QVariantList& args) override { return inner_->call(method, args); }
  QString peerName() const override { return inner_->peerName(); }

 private:
  static void refuse(const QString& provider) {
    // An exact, case-sensitive match: requests for other providers go on to the core.
    if (provider == QLatin1String("DtsPDRepo")) throw remote::RemoteError(QStringLiteral("Proveedor desconocido: DtsPDRepo"));
  }
  remote::AppServerPtr inner_;
};

class EditWithoutProviderTest : public EditDialogTest {
 protected:
  void SetUp() override {
    // The base set-up still runs against the normal server, since it needs the seeded rows. The
    // switch to the limited one comes afterwards.
    EditDialogTest::SetUp();
    // The lambda keeps its own copy of the core, so both servers work on the same data, including
    // the rows stored above.
    auto core = srv->core();
    remote::setConnector([core](const QString&, const QString&) -> remote::AppServerPtr {
      return std::make_shared<ServerWithoutReportProvider>(std::make_shared<LocalAppServer>(core));
    });
    // What was built over the first connection is dropped, the form before the data module.
    // start() then connects anew, this time through the connector set above. Without this the
    // dialog would still reach the report provider.
    form->FormClose();
    form.reset();
    dtm.reset();
    start();
  }
};

TEST_F(EditWithoutProviderTest, OnlyNamesChangeAndDesignIsHidden) {
  // Renaming still asks for confirmation and still sets the state to M, so the names are stored by
  // a way that does not need the refused provider.
  ui.queueAnswer(platform::mrYes);
  edit([](TFrmEditarDRepo& e) {
    EXPECT_FALSE(e.BitBtnDiseno->isVisibleTo(&e));
    typeInto(e.DBEdtNomDrep, QStringLiteral("Sin diseño"));
    e.BitBtn1->click();
  });
  EXPECT_EQ(row(1), QStringLiteral("Sin diseño/M/ADMIN"));
}

}  // namespace test
