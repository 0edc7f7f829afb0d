// The dialogs over the stored dynamic reports, offscreen on the decent-salary
// form against the real server core: deleting marked reports, renaming and
// the cached changes of the edit dialog.
#include "common/SalaryFormFixture.h"
#include "controls/UVelmorDBgrid.h"
#include "data/USDCOMConnection.h"
#include "platform/ui/DBCtrls.h"
#include "reports/UEliminarDRepo.h"

#include <QItemSelectionModel>
#include <QPushButton>


namespace test {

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
    execSql(*srv, QStringLiteral("INSERT INTO GN_DREPO VALUES ('ADMIN', '2024-01-01 00:00:00', 'A', 'OTRO', 1, "
                                 "'Ajeno', 'PLANTILLA DINAMICA FASTREPORTS', NULL)"));
    start();
  }
  QString names() const {
    return querySql(*srv, QStringLiteral("SELECT group_concat(NOM_DREP, ',') FROM (SELECT NOM_DREP FROM GN_DREPO "
                                         "ORDER BY FOR_DREP, RMT_DREP)"))
        .toString();
  }
};

TEST_F(ReportDialogsTest, DeletesTheMarkedReportsOfTheProgramOnYes) {
  bool deleted = false;
  TFrmEliminarDRepo dlg;
  ui.queueModal([](QDialog& d) {
    auto& e = static_cast<TFrmEliminarDRepo&>(d);
    EXPECT_EQ(e.QrDRepo->RecordCount(), 3);  // the program's, whatever the case of its code
    auto* sel = e.DBGrdDRepo->selectionModel();
    sel->select(e.DBGrdDRepo->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(e.DBGrdDRepo->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    e.BitBtn1->click();
    return d.result();
  });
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
    bool deleted = true;
    TFrmEliminarDRepo dlg;
    ui.queueModal([mark](QDialog& d) {
      auto& e = static_cast<TFrmEliminarDRepo&>(d);
      e.DBGrdDRepo->clearSelection();
      if (mark) e.DBGrdDRepo->selectRow(1);
      e.BitBtn1->click();
      return d.result();
    });
    if (mark) ui.queueAnswer(platform::mrNo);
    dlg.EliminarReporteDinamico(form->DCOMCnction, 1, QStringLiteral("VNmDalvo"), QStringLiteral("ADMIN"), QString(),
                                QString(), QStringLiteral("T"), deleted);
    EXPECT_FALSE(deleted);
  }
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(names(), QStringLiteral("Ajeno,Reporte 1,Reporte 2,Reporte 4"));
}

}  // namespace test
