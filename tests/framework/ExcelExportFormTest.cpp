// The master form's spreadsheet export on the decent-salary form against
// the real server core: rights, the chooser over the main dataset, and the
// export query with its probe, structure check and tree-level columns.
#include "common/QStringPrinter.h"
#include "common/SalaryFormFixture.h"
#include "export/DGnArbol.h"
#include "export/UGnExcex.h"
#include "export/XlsxReader.h"
#include "controls/VrLsCod.h"
#include "data/USDCOMConnection.h"
#include "data/USDataSource.h"
#include "platform/db/Fields.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QToolButton>

using test::SalaryFormTest;

namespace {

// Chooses every offered field and accepts; keeps what was offered.
platform::ScriptedUi::ModalDriver chooseAll(QStringList* offered = nullptr) {
  return [offered](QDialog& d) {
    auto& c = static_cast<TFrmExcelex&>(d);
    if (offered) *offered = c.LstCdgDatos->Codigos();
    c.SpdBttnAsociaTodo->click();
    c.BitBtn1->click();
    return d.result();
  };
}

QString messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.message();
  }
  return {};
}

class ExcelExportForm : public SalaryFormTest {
 protected:
  void SetUp() override {
    SalaryFormTest::SetUp();
    qputenv("VELMOR_SPREADSHEET", "velmor-test-spreadsheet");
  }
  void TearDown() override {
    for (const auto& s : ui.started) QFile::remove(s.args.value(0));
    qunsetenv("VELMOR_SPREADSHEET");
    SalaryFormTest::TearDown();
  }
  QString lastWorkbook() const { return ui.started.empty() ? QString() : ui.started.back().args.value(0); }
};

}  // namespace

TEST_F(ExcelExportForm, ButtonsAndItemsFollowThePrintRight) {
  const struct { const char* letters; bool enabled; } cases[] = {{"SSSSSSSSS", true}, {"SSSSNSSSS", false}};
  for (const auto& c : cases) {
    test::execSql(*srv, QStringLiteral("UPDATE GN_PERMI SET LET_PERM = '%1' WHERE COD_USUA = 'ADMIN'").arg(c.letters));
    start();
    EXPECT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join(u'\n').toStdString();
    for (QToolButton* b : {form->SpExportaExcel, form->spAccessExport}) EXPECT_EQ(b->isEnabled(), c.enabled) << c.letters;
    for (QAction* a : {form->Texto1, form->MnuIExportXML}) EXPECT_EQ(a->isEnabled(), c.enabled) << c.letters;
    EXPECT_FALSE(form->CdsTmpExpExcel->SAuditFields());
    form->FormClose();
    form.reset();
    dtm.reset();
  }
}

TEST_F(ExcelExportForm, ChooserOverTheMainDataSetWritesTheSelection) {
  start();
  EXPECT_EQ(messageOf([&] { form->SpBExcelClick(); }), QStringLiteral("No ha seleccionado registros para Exportar."));
  openRows();
  QStringList offered;
  ui.queueModal(chooseAll(&offered));
  form->SpExportaExcel->click();
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join(u'\n').toStdString();
  EXPECT_FALSE(offered.contains("ACT_USUA"));  // a user of type C
  EXPECT_TRUE(offered.contains("SAL_DIGN"));
  test::XlsxFile x(lastWorkbook());
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.lastRow, qry()->RecordCount() + 1);
  qry()->First();
  EXPECT_EQ(x.cells.value("A2").value, qry()->FieldByName(offered.value(0))->AsString());
}

TEST_F(ExcelExportForm, ExportQueryAddsTreeLevelsAndChecksItsShape) {
  start();
  // A main dataset that carries the organisation-tree columns.
  SClientDataSet contracts;
  contracts.setObjectName("CdsContratos");
  contracts.setProviderName("DtsPTemporal");
  contracts.setRemoteServer(form->DCOMCnction);
  const QString columns = "COD_EMPL, NRO_CONT, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE";
  contracts.setCommandText("SELECT " + columns + " FROM NM_CONTR WHERE COD_EMPR = :PSM_COD_EMPR ORDER BY RMT_NIVE, COD_EMPL");
  contracts.Params()[0].setValue(1);
  contracts.Open();
  ASSERT_FALSE(contracts.IsEmpty());
  form->dtsFrm->setDataSet(&contracts);

  form->gStSqlExcel = "SELECT " + columns + " FROM NM_CONTR";
  EXPECT_EQ(messageOf([&] { form->SpBExcelClick(); }),
            QString::fromUtf8("Error al Exportar a Excel: El DataModule del Árbol de Nómina no ha sido asignado. "
                              "Valide por favor."));
  EXPECT_FALSE(form->CdsTmpExpExcel->Active());

  TDtmGnArbol tree;
  TDtmGnArbol::Global() = &tree;
  ui.queueModal(chooseAll());
  form->guarded([&] { form->SpBExcelClick(); });
  EXPECT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join(u'\n').toStdString();
  EXPECT_FALSE(form->CdsTmpExpExcel->Active());
  EXPECT_EQ(form->CdsTmpExpExcel->objectName(), gStNomProg);
  test::XlsxFile x(lastWorkbook());
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.lastRow, contracts.RecordCount() + 1);
  EXPECT_EQ(x.text("K1"), QStringLiteral("Nombre Nivel 1"));
  EXPECT_EQ(x.text("R1"), QString::fromUtf8("Códigos de Nivel"));
  // The first contracts hang from node 4: Gerencia General / Administración / Contabilidad.
  EXPECT_EQ(x.text("K2"), QStringLiteral("Gerencia General"));
  EXPECT_EQ(x.text("L2"), QString::fromUtf8("Administración"));
  EXPECT_EQ(x.text("M2"), QStringLiteral("Contabilidad"));
  EXPECT_EQ(x.text("R2"), QStringLiteral("010010000000000"));
  EXPECT_LE(tree.ConsultasAlServidor(), 7 * 3);  // each node's path read once

  form->gStSqlExcel = "SELECT " + columns + ", COD_CARG FROM NM_CONTR";
  EXPECT_EQ(messageOf([&] { form->SpBExcelClick(); }),
            QStringLiteral("Error al Exportar a Excel: La estructura de Dataset de exportación no es igual al "
                           "Dataset principal. Valide por favor."));
  form->gStSqlExcel = "SELECT " + columns + " FROM NM_CONTR";
  contracts.Params()[0].setValue(77);  // a company without contracts: the probe's parameters are the main ones
  EXPECT_EQ(messageOf([&] { form->SpBExcelClick(); }),
            QStringLiteral("Error al Exportar a Excel: No se han encontrado registros para exportar."));
  TDtmGnArbol::Global() = nullptr;
  form->dtsFrm->setDataSet(qry());
}
