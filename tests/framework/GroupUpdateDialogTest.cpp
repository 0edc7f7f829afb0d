/*
 * Drives the group update dialog over a client dataset held in memory. The dataset's fields are
 * first turned into a list, the dialog shows that list as a grid, and the typed values come back
 * as an UPDATE statement or as a list of field=value pairs. ScriptedUi takes the place of the real
 * screen while its UiScope lives and runs the queued lambda when the dialog would open, so each
 * lambda must be queued before the call that shows the dialog.
 */
#include "framework/UGnUpdate.h"

#include "platform/db/TClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A client dataset with the decent-salary columns, in memory.
std::unique_ptr<TClientDataSet> salaryDataSet(const QString& sql) {
  // Only field definitions and the command text are set here, and the tests never open the
  // dataset. The text matters because the UPDATE takes its table and condition from it.
  auto ds = std::make_unique<TClientDataSet>();
  ds->addField<TStringField>("ACT_USUA", 8);
  ds->addField<TSmallintField>("COD_EMPR");
  ds->addField<TFloatField>("COD_EMPL");
  auto* nro = ds->addField<TStringField>("NRO_CONT", 12);
  nro->setDisplayLabel("Nro. Contrato");
  ds->addField<TFloatField>("PAG_ANIO")->setDisplayLabel("Pago Año");
  ds->addField<TDateTimeField>("FEC_LIQU");
  ds->addField<TStringField>("TIP_LIQU", 1);
  ds->addField<TBlobField>("BMP_REPO");
  ds->addField<TIntegerField>("CAS_CONT");
  ds->addField<TStringField>("DtfNmbEmpleado", 40, fkCalculated);
  ds->setCommandText(sql);
  return ds;
}

// Column 1 of the grid holds the field name and column 3 the new value. A name that is not in the
// grid changes nothing and raises no failure here.
void setValue(QDialog& d, const QString& campo, const QString& value) {
  auto* grid = d.findChild<QTableWidget*>("StrngGrdUpdate");
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 1)->text() == campo) grid->item(r, 3)->setText(value);
}

// The result is still 0 when the click was refused and the dialog stays open.
int clickSi(QDialog& d) {
  d.findChild<QPushButton*>("SpeedButton1")->click();
  return d.result();
}

} // namespace

TEST(GroupUpdateDialog, FieldListSkipsAuditCompanyAndCalculatedFields) {
  auto ds = salaryDataSet("SELECT * FROM NM_DALVO WHERE COD_EMPR = 1");
  TFrmGnUpdate dlg;
  TListaCampos lista;
  dlg.PLsGn_GenerarEstructura(ds.get(), lista, false);
  QStringList got;
  // Each entry reads name:label:type, where the label is the field's own name if no display label
  // was set. Float fields give N, strings S and dates D, while the blob is listed with an empty
  // type. CAS_CONT is left out along with the audit, company and calculated fields.
  for (const auto& c : lista) got << c.lStNombCampo + ":" + c.lStDescCampo + ":" + c.lStTipoCampo;
  EXPECT_EQ(got, QStringList({"COD_EMPL:COD_EMPL:N", "NRO_CONT:Nro. Contrato:S", "PAG_ANIO:Pago Año:N",
                              "FEC_LIQU:FEC_LIQU:D", "TIP_LIQU:TIP_LIQU:S", "BMP_REPO:BMP_REPO:"}));
}

TEST(GroupUpdateDialog, SiWithoutValuesKeepsDialogOpenThenBuildsStatement) {
  auto ds = salaryDataSet("SELECT A.* FROM NM_DALVO A WHERE A.COD_EMPR = 1 ORDER BY A.COD_EMPL");
  TFrmGnUpdate dlg;
  TListaCampos lista;
  dlg.PLsGn_GenerarEstructura(ds.get(), lista, false);
  ScriptedUi sui;
  UiScope scope(sui);
  sui.queueModal([](QDialog& d) {
    EXPECT_TRUE(d.windowTitle().endsWith(" - Actualización en Grupo."));
    EXPECT_EQ(clickSi(d), 0);  // nothing typed: the message, dialog stays open
    setValue(d, "PAG_ANIO", "2024");
    setValue(d, "TIP_LIQU", "R");
    return clickSi(d);
  });
  QString sql;
  // The queued lambda runs inside this call, so the refused first click has already left its
  // message when the call returns. The alias and the ORDER BY of the dataset's query are gone from
  // the statement.
  ASSERT_TRUE(dlg.FboGn_EstructurarUpdate(lista, {}, ds.get(), sql, "ADMIN", false));
  ASSERT_EQ(sui.messages.size(), 1u);
  EXPECT_EQ(sui.messages[0].text, "No Existen Modificaciones Para Actualizar!!!");
  EXPECT_EQ(sui.messages[0].caption, "Error");  // raised: the error display, here the plain one
  EXPECT_EQ(sql, "Update NM_DALVO set  PAG_ANIO = 2024,  TIP_LIQU = 'R', ACT_USUA = :PST_COD_USUA, "
                 "ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA WHERE COD_EMPR = 1");
}

TEST(GroupUpdateDialog, ChangeListAndNoAndQuickSearch) {
  auto ds = salaryDataSet("SELECT * FROM NM_DALVO WHERE COD_EMPR = 1");
  TListaCampos lista;
  TFrmGnUpdate dlg;
  dlg.PLsGn_GenerarEstructura(ds.get(), lista, false);
  ScriptedUi sui;
  UiScope scope(sui);
  sui.queueModal([](QDialog& d) {
    // The search matches the label "Pago Año" without regard to case; the field name PAG_ANIO does
    // not contain "pago".
    d.findChild<QLineEdit*>("EdtCampos")->setText("pago");
    auto* grid = d.findChild<QTableWidget*>("StrngGrdUpdate");
    EXPECT_EQ(grid->item(grid->currentRow(), 1)->text(), "PAG_ANIO");
    d.findChild<QLineEdit*>("EdtCampos")->setText("");  // clearing the search moves nothing
    EXPECT_EQ(grid->item(grid->currentRow(), 1)->text(), "PAG_ANIO");
    setValue(d, "PAG_ANIO", " 2024 ");
    setValue(d, "NRO_CONT", "X1");
    return clickSi(d);
  });
  QString changes;
  ASSERT_TRUE(dlg.FboGn_EstructurarCambios(lista, changes, false));
  // Pairs follow the order of the field list, not of typing: NRO_CONT was filled in last but comes
  // first. The spaces around 2024 are trimmed.
  EXPECT_EQ(changes, "NRO_CONT=X1,PAG_ANIO=2024");

  TFrmGnUpdate dlg2;
  sui.queueModal([](QDialog& d) {
    // Leaving through this button makes the call return false, which tells the caller to drop the
    // update.
    d.findChild<QPushButton*>("SpeedButton2")->click();
    return d.result();
  });
  EXPECT_FALSE(dlg2.FboGn_EstructurarCambios(lista, changes, false));
}
