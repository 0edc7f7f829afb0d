/*
 * Posts and deletes rows through a client dataset with an audit component bound to it, then reads
 * the log table back to see what was recorded. The fixture logs in to an in-process server over a
 * seeded database, opens the dataset and binds a first component. Tests that need a form handler
 * assign it to the dataset before binding a component of their own, because binding has to keep
 * the handler already there. An edit or a delete must leave one log row, an insert none, and a
 * change that cannot be audited must fail.
 */
#include "audit/VDatasetLog.h"

#include "common/FixedRemoteServer.h"
#include "common/ServerFixture.h"
#include "data/USClientDataSet.h"

#include <gtest/gtest.h>

namespace {

// A logged-in connection to a seeded server, the decent-salary rows of
// company 1 and the audit component bound to them.
class AuditTrail : public ::testing::Test {
 protected:
  void SetUp() override {
    conn = srv.connect();
    ASSERT_EQ(test::ServerFixture::login(*conn, "ADMIN"), 0);
    remoteServer = std::make_unique<test::FixedRemoteServer>(conn);
    qry.setName("QryNmDalvo");
    qry.setProviderName("DtsPNmDalvo");
    qry.setRemoteServer(remoteServer.get());
    qry.setSMainTable("NM_DALVO");
    qry.setCommandText("SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 ORDER BY COD_EMPL");
    qry.Open();
    log.setDataSet(&qry);
    log.setUsuario("ADMIN");
  }

  // Reads through the connection instead of the dataset, so it shows what the server stored. The
  // tests use the column positions of this SELECT: 0 is the kind of change, 4 the reported lines
  // and 7 the employee.
  remote::DataPacket logRows() {
    return conn->open("DtsPTemporal",
                      "SELECT LOG_TIPO, LOG_USUA, LOG_FECH, LOG_TABL, LOG_REGI, LOG_DIPM, LOG_NMBM, LOG_EMPL "
                      "FROM GN_LOGBO WHERE LOG_TABL = 'NM_DALVO' ORDER BY LOG_FECH",
                      {});
  }

  // Members are destroyed in reverse order, so the component goes before the dataset it is bound
  // to, and the dataset before the remote server it was given as a raw pointer. Keep that order
  // when adding members.
  test::ServerFixture srv = test::ServerFixture::sqlite(20);
  std::shared_ptr<LocalAppServer> conn;
  std::unique_ptr<test::FixedRemoteServer> remoteServer;
  SClientDataSet qry;
  TVDatasetLog log;
};

} // namespace

TEST_F(AuditTrail, EditWritesOneRowWithChangedAndKeyFields) {
  int formHandlerCalls = 0;
  // The form's own handler installed before binding keeps running first.
  qry.BeforePost = [&](TDataSet*) { ++formHandlerCalls; };
  TVDatasetLog bound;
  bound.setDataSet(&qry);
  bound.setUsuario("ADMIN");
  bound.setFieldsToReportOnEdit("DIA_TRAB");
  // The fixture's own component is bound to the same dataset. Switching it off leaves one writer,
  // which the count of one log row depends on.
  log.setEnabled(false);

  const double empl = qry.FieldByName("COD_EMPL")->AsFloat();
  const QString before = qry.FieldByName("PAG_ANIO")->AsString();
  qry.Edit();
  qry.FieldByName("PAG_ANIO")->setAsFloat(123456);
  qry.Post();
  EXPECT_EQ(formHandlerCalls, 1);

  const auto rows = logRows().rows;
  ASSERT_EQ(rows.size(), 1);
  const auto& r = rows[0];
  EXPECT_EQ(r[0].toString(), "E");
  EXPECT_EQ(r[1].toString().trimmed(), "ADMIN");
  EXPECT_TRUE(r[2].toDateTime().isValid());
  EXPECT_EQ(r[3].toString(), "NM_DALVO");
  const QStringList lines = r[4].toString().split("\r\n", Qt::SkipEmptyParts);
  EXPECT_TRUE(lines.contains("PAG_ANIO: Anterior = " + before + ", Actual = 123456")) << r[4].toString().toStdString();
  // key fields and the listed field are reported unchanged; others are not
  for (const char* name : {"COD_EMPR", "COD_EMPL", "NRO_CONT", "FEC_LIQU", "TIP_LIQU", "DIA_TRAB"})
    EXPECT_EQ(lines.filter(QString(name) + ": Anterior = ").size(), 1) << name;
  EXPECT_TRUE(lines.filter("SAL_DIGN:").isEmpty());
  // Seven lines are the changed PAG_ANIO, the five key fields and the listed DIA_TRAB.
  EXPECT_EQ(lines.size(), 7);
  EXPECT_EQ(r[6].toString(), TVDatasetLog::workstationName());
  EXPECT_FALSE(r[5].toString().endsWith("\n"));
  EXPECT_DOUBLE_EQ(r[7].toDouble(), empl);
}

TEST_F(AuditTrail, DeleteWritesEveryDataFieldInsertAndCancelledDeleteWriteNothing) {
  // insert: no row
  qry.Append();
  qry.FieldByName("ACT_USUA")->setAsString("ADMIN");
  qry.FieldByName("ACT_HORA")->setValue(QDateTime::currentDateTime());
  qry.FieldByName("ACT_ESTA")->setAsString("A");
  qry.FieldByName("COD_EMPR")->setAsInteger(1);
  qry.FieldByName("COD_EMPL")->setAsFloat(99999);
  qry.FieldByName("NRO_CONT")->setAsString("X-1");
  for (const char* f : {"PAG_ANIO", "DIA_TRAB", "SAL_DIGN", "DIF_SALA", "VAL_ACUM", "VAL_PROY"})
    qry.FieldByName(f)->setAsInteger(1);
  qry.FieldByName("FEC_LIQU")->setValue(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
  qry.FieldByName("TIP_LIQU")->setAsString("N");
  qry.Post();
  EXPECT_TRUE(logRows().rows.isEmpty());

  // a form handler that aborts (the user said no): nothing written, row stays
  qry.BeforeDelete = [](TDataSet*) { Abort(); };
  // Bound after the aborting handler was assigned, so that handler runs first and its EAbort has
  // to stop both the log row and the delete.
  TVDatasetLog refusing;
  refusing.setDataSet(&qry);
  refusing.setUsuario("ADMIN");
  log.setEnabled(false);
  const int count = qry.RecordCount();
  EXPECT_THROW(qry.Delete(), EAbort);
  EXPECT_EQ(qry.RecordCount(), count);
  EXPECT_TRUE(logRows().rows.isEmpty());

  // a real delete: one "D" row, one line per data field in field order
  qry.BeforeDelete = nullptr;
  // The previous component is still alive here, but the event was cleared before this one was
  // bound, and exactly one log row is expected.
  TVDatasetLog deleting;
  deleting.setDataSet(&qry);
  deleting.setUsuario("ADMIN");
  // Finds the row inserted above, whose values are known. If it were missing, the delete would hit
  // some other row.
  ASSERT_TRUE(qry.Locate("COD_EMPL", 99999.0));
  qry.Delete();
  const auto rows = logRows().rows;
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].toString(), "D");
  const QStringList lines = rows[0][4].toString().split("\r\n", Qt::SkipEmptyParts);
  // The insert set fourteen fields and fifteen lines are expected, so a field the test never
  // filled is reported too.
  ASSERT_EQ(lines.size(), 15);
  EXPECT_EQ(lines[0], "ACT_USUA = ADMIN");
  EXPECT_EQ(lines[6], "NRO_CONT = X-1");
  EXPECT_DOUBLE_EQ(rows[0][7].toDouble(), 99999);
  EXPECT_TRUE(deleting.TimerActive());
}

TEST_F(AuditTrail, MissingTableOrUserCancelsTheChange) {
  struct Case { QString table; QString user; QString message; };
  const Case cases[] = {
      {"", "ADMIN", "La consulta no tiene asignada la tabla principal"},
      {"NM_DALVO", "", "No se ha asignado el campo usuario para las pistas de Auditoria"},
  };
  for (const Case& c : cases) {
    // Each case has its own dataset and component with one setting left empty, so the message
    // tells which check stopped the post.
    SClientDataSet ds;
    ds.setProviderName("DtsPNmDalvo");
    ds.setRemoteServer(remoteServer.get());
    ds.setSMainTable(c.table);
    ds.setCommandText("SELECT * FROM NM_DALVO WHERE COD_EMPR = 1");
    ds.Open();
    TVDatasetLog audit;
    audit.setDataSet(&ds);
    audit.setUsuario(c.user);
    const double before = ds.FieldByName("PAG_ANIO")->AsFloat();
    ds.Edit();
    ds.FieldByName("PAG_ANIO")->setAsFloat(before + 1);
    try {
      ds.Post();
      ADD_FAILURE() << "post went through without audit";
    } catch (const Exception& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    // Leaves edit mode after the refused post, so the delete that follows is tried on an
    // unmodified row.
    ds.Cancel();
    const int count = ds.RecordCount();
    EXPECT_THROW(ds.Delete(), Exception);
    EXPECT_EQ(ds.RecordCount(), count);
  }
  EXPECT_TRUE(logRows().rows.isEmpty());
}

TEST_F(AuditTrail, DatasetOutlivingItsAuditComponentKeepsItsOwnHandler) {
  int formHandlerCalls = 0;
  qry.BeforePost = [&](TDataSet*) { ++formHandlerCalls; };
  {
    TVDatasetLog shortLived;
    shortLived.setDataSet(&qry);
    shortLived.setUsuario("ADMIN");
  }
  qry.Edit();
  qry.FieldByName("DIA_TRAB")->setAsInteger(qry.FieldByName("DIA_TRAB")->AsInteger() + 1);
  qry.Post();
  // Exactly one call shows that the form's handler was neither lost nor doubled when the component
  // was destroyed.
  EXPECT_EQ(formHandlerCalls, 1);
}
