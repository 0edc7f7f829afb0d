// The decent-salary form's value-list button against the real server core:
// it lists the active contracts of the current company and fills the chosen
// employee into the new record.
#include "common/SalaryFormFixture.h"

#include "controls/DLLUFORM.h"

#include <QPushButton>

using namespace test;

namespace {

// Three contracts, of which one alone qualifies for company 1: VL1 is active there, VL2 is
// inactive, and VL3 is active but belongs to company 2.
void seedContracts(const ServerFixture& srv) {
  execSql(srv, "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE) VALUES "
               "(1, 770001, 'MARIA JOSE', 'LOPEZ', 'V-1'), (1, 770002, 'PEDRO', 'SOTO', 'V-2'), "
               "(2, 770003, 'OTRA', 'EMPRESA', 'V-3')");
  execSql(srv, "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, TIP_CONT, IND_ACTI, FEC_INGR) VALUES "
               "(1, 770001, 'VL1', 'F', 'A', '2021-01-01 00:00:00'), (1, 770002, 'VL2', 'I', 'I', '2021-01-01 00:00:00'), "
               "(2, 770003, 'VL3', 'I', 'A', '2021-01-01 00:00:00')");
}

} // namespace

TEST_F(SalaryFormTest, ValueListFillsTheNewRecordWithAnActiveContractOfTheCompany) {
  seedContracts(*srv);
  start();
  // The impossible condition opens the dataset with no rows, so the values checked later can come
  // only from the list.
  openRows("AND 1 = 0");

  // Browsing: the button does nothing.
  form->VPField1->click();
  EXPECT_TRUE(ui.modals.empty());

  qry()->Insert();
  QStringList listed;
  ui.queueModal([&](QDialog& dlg) {
    // A cast to a reference throws if another kind of dialog opens, so the handler cannot go on
    // with the wrong one.
    auto& d = dynamic_cast<TCaptura&>(dlg);
    for (d.CdsTmp->First(); !d.CdsTmp->Eof(); d.CdsTmp->Next())
      listed << d.CdsTmp->FieldByName("NRO_CONT")->AsString().trimmed();
    // The loop above ends past the last row, so the list must be moved back to VL1 before
    // accepting, which takes the current row.
    EXPECT_TRUE(d.CdsTmp->Locate("NRO_CONT", "VL1"));
    d.BitBtnAceptar->click();
    return dlg.result();
  });
  form->VPField1->click();
  ASSERT_TRUE(ui.errorWindows.isEmpty()) << ui.errorWindows.join("|").toStdString();
  EXPECT_TRUE(listed.contains("VL1"));
  EXPECT_FALSE(listed.contains("VL2"));  // inactive
  EXPECT_FALSE(listed.contains("VL3"));  // other company
  EXPECT_EQ(qry()->State(), dsInsert);
  // Employee and contract are written together from the chosen row, and the calculated names
  // follow at once, while the record is still unposted.
  EXPECT_EQ(qry()->FieldByName("COD_EMPL")->AsFloat(), 770001);
  EXPECT_EQ(qry()->FieldByName("NRO_CONT")->AsString().trimmed(), "VL1");
  EXPECT_EQ(qry()->FieldByName("DtfNmbEmpleado")->AsString(), "MARIA JOSE");
  EXPECT_EQ(qry()->FieldByName("DtfApeEmpleado")->AsString(), "LOPEZ");
  EXPECT_EQ(qry()->FieldByName("DtfCodInte")->AsString(), "V-1");
  qry()->Cancel();
}
