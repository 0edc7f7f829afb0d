/*
 * Tests the client dataset against a fake application server, and its XML file format without a
 * server. In the first group the dataset opens a packet from FakeServer, logs edits, and sends
 * them as a delta whose outcome the test has set beforehand; the test then looks at the change
 * log, the rows and what the server received. The second group builds a dataset of many field
 * types with pending changes, saves it, and compares what is loaded back.
 */
#include "platform/db/DataPacketXml.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using remote::ChangeKind;
using remote::FieldType;

namespace {

// Stands in for the application server: serves one packet and answers
// applies as told, keeping what it was sent.
struct FakeServer : remote::IAppServer, TCustomRemoteServer {
  remote::DataPacket packet;
  QString lastProvider, lastCommand;
  remote::Params lastParams;
  QVector<remote::Delta> deltas;
  // Returned by each successful apply until a test changes it. The default reports no errors, so
  // the changes are accepted.
  remote::ApplyResult nextResult;
  bool failTransport = false;
  // An empty text lets open() succeed; any other text is thrown as a RemoteError.
  QString openError;

  // The request is stored before the error check, so it can be inspected even when the open fails.
  remote::DataPacket open(const QString& provider, const QString& commandText,
                          const remote::Params& params) override {
    lastProvider = provider;
    lastCommand = commandText;
    lastParams = params;
    if (!openError.isEmpty()) throw remote::RemoteError(openError);
    return packet;
  }
  remote::ApplyResult applyUpdates(const QString& provider, const QString&, const remote::Delta& delta,
                                   int) override {
    lastProvider = provider;
    // Thrown before the delta is stored, so deltas holds just the applies that got through.
    if (failTransport) throw remote::RemoteError("Conexión perdida");
    deltas.append(delta);
    return nextResult;
  }
  QVariant call(const QString&, QVariantList&) override { return {}; }
  QString peerName() const override { return "prueba"; }
  remote::AppServerPtr appServer() override {
    // The empty deleter keeps the shared pointer from destroying the fake, which is owned by the
    // fixture.
    return remote::AppServerPtr(this, [](remote::IAppServer*) {});
  }
  bool connected() const override { return true; }
};

remote::DataPacket salaries() {
  remote::DataPacket p;
  p.tableName = "NM_DALVO";
  p.fields = {{"COD_EMPL", FieldType::Float, 0, true, false, true},
              {"NRO_CONT", FieldType::FixedString, 12, true, false, true},
              {"SAL_DIGN", FieldType::Float, 0, false}};
  // Gives the rows (10, C0, 1000), (11, C1, 2000) and (12, C2, 3000). Values are positional, so
  // index 2 in the deltas below is SAL_DIGN.
  for (int i = 0; i < 3; ++i) p.rows.append({double(10 + i), QString("C%1").arg(i), 1000.0 * (i + 1)});
  return p;
}

struct ClientDataSetTest : ::testing::Test {
  // Declared before ds, so it is destroyed after the dataset that was given a pointer to it.
  FakeServer server;
  TClientDataSet ds;
  void SetUp() override {
    ResetFormatSettings();
    server.packet = salaries();
    ds.setName("QryNmDalvo");
    ds.setRemoteServer(&server);
    ds.setProviderName("DtsPNmDalvo");
    ds.setCommandText("SELECT * FROM NM_DALVO WHERE COD_EMPR = :pCODEMPR");
    // The parameter is addressed by the name it has in the command text, which is why that text is
    // set first.
    ds.ParamByName("pCODEMPR")->setAsInteger(3);
    ds.Open();
  }
  // Record numbers count from 1, so edit(1, ...) changes C0. The cursor stays on the edited
  // record, which later checks rely on.
  void edit(int recNo, double salary) {
    ds.setRecNo(recNo);
    ds.Edit();
    ds.FieldByName("SAL_DIGN")->setAsFloat(salary);
    ds.Post();
  }
};

TEST_F(ClientDataSetTest, OpensThroughTheProvider) {
  EXPECT_EQ(server.lastProvider, "DtsPNmDalvo");
  EXPECT_EQ(server.lastCommand, "SELECT * FROM NM_DALVO WHERE COD_EMPR = :pCODEMPR");
  ASSERT_EQ(server.lastParams.size(), 1);
  EXPECT_EQ(server.lastParams[0].name, "pCODEMPR");
  EXPECT_EQ(server.lastParams[0].value, QVariant(3));
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.TableName(), "NM_DALVO");
  EXPECT_EQ(ds.FieldByName("NRO_CONT")->className(), "TStringField");
  EXPECT_TRUE(ds.FieldByName("COD_EMPL")->InKey());

  ds.Close();
  // The server's text must arrive unchanged in an exception that can be caught as EDatabaseError,
  // and the failed open must leave the dataset closed.
  server.openError = "no such table: NM_DALVO";
  try {
    ds.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "no such table: NM_DALVO");
  }
  EXPECT_FALSE(ds.Active());
  // With neither a server nor local data there is nothing to open. The message starts with the
  // component's name so the failing dataset can be told apart.
  TClientDataSet lone;
  lone.setName("CdsSola");
  try {
    lone.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "CdsSola: Falta el proveedor de datos o el paquete de datos");
  }
}

TEST_F(ClientDataSetTest, ChangeLogKeepsFirstOriginals) {
  edit(1, 1500);
  edit(1, 1700);  // edited twice: one change, first original kept
  ds.Append();
  ds.FieldByName("COD_EMPL")->setAsFloat(99);
  ds.FieldByName("NRO_CONT")->setAsString("N1");
  ds.Post();
  EXPECT_EQ(ds.UpdateStatus(), usInserted);
  ds.Append();
  ds.FieldByName("COD_EMPL")->setAsFloat(98);
  ds.FieldByName("NRO_CONT")->setAsString("N2");
  ds.Post();
  ds.Delete();  // inserted, never sent: just dropped
  // Record 2 is C1, a row that came from the server, so unlike N2 its deletion has to be logged.
  ds.setRecNo(2);
  ds.Delete();
  // The three are the modified C0, the inserted N1 and the deleted C1; N2 left no trace.
  EXPECT_EQ(ds.ChangeCount(), 3);
  ds.First();
  EXPECT_EQ(ds.UpdateStatus(), usModified);

  const remote::Delta d = ds.Delta();
  ASSERT_EQ(d.rows.size(), 3);
  EXPECT_EQ(d.rows[0].kind, ChangeKind::Modify);
  // The salary went from 1000 to 1500 to 1700, and the delta carries the two ends without the step
  // between.
  EXPECT_EQ(d.rows[0].original[2], QVariant(1000.0));
  EXPECT_EQ(d.rows[0].current[2], QVariant(1700.0));
  // One flag per field, in field order: just SAL_DIGN differs from the original.
  EXPECT_EQ(d.rows[0].changed, QVector<bool>({false, false, true}));
  EXPECT_EQ(d.rows[1].kind, ChangeKind::Insert);
  EXPECT_EQ(d.rows[1].current[1], QVariant("N1"));
  EXPECT_EQ(d.rows[2].kind, ChangeKind::Delete);
  EXPECT_EQ(d.rows[2].original[1], QVariant("C1"));

  ds.CancelUpdates();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.RecordCount(), 3);
  QStringList conts;
  for (ds.First(); !ds.Eof(); ds.Next())
    conts << ds.FieldByName("NRO_CONT")->AsString() + "=" + ds.FieldByName("SAL_DIGN")->AsString();
  // The modified row has its old salary, the inserted one is gone, and the deleted C1 is back in
  // its former position.
  EXPECT_EQ(conts, QStringList({"C0=1000", "C1=2000", "C2=3000"}));
}

TEST_F(ClientDataSetTest, ApplyUpdatesMergesOnSuccess) {
  EXPECT_EQ(ds.ApplyUpdates(-1), 0);  // nothing to send
  // With an empty change log the server is not contacted at all.
  EXPECT_TRUE(server.deltas.isEmpty());
  edit(2, 2500);
  EXPECT_EQ(ds.ApplyUpdates(-1), 0);
  ASSERT_EQ(server.deltas.size(), 1);
  // The delta describes the full field list although a single field was changed.
  EXPECT_EQ(server.deltas[0].fields.size(), 3);
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.FieldByName("SAL_DIGN")->AsFloat(), 2500);
  edit(2, 2600);
  EXPECT_EQ(ds.Delta().rows[0].original[2], QVariant(2500.0));  // merged values are the new originals
}

TEST_F(ClientDataSetTest, RejectedChangesGoThroughReconcile) {
  edit(1, 1100);
  edit(2, 2200);
  edit(3, 3300);
  server.nextResult.errorCount = 2;
  // An error names the row's position in the delta, a message, and optionally the row as the
  // server now has it. Here positions 0 and 2 are C0 and C2, so C1 at position 1 counts as
  // accepted.
  server.nextResult.errors = {{0, "Registro cambiado por otro usuario", {10.0, "C0", 1050.0}},
                              {2, "Violación de clave", {}}};

  // Beyond maxErrors the server committed nothing: every change stays.
  EXPECT_EQ(ds.ApplyUpdates(1), 2);
  EXPECT_EQ(ds.ChangeCount(), 3);
  // Within it the change the server did not report was kept and leaves the
  // log; without a handler the rejected ones stay for the next try.
  EXPECT_EQ(ds.ApplyUpdates(-1), 2);
  EXPECT_EQ(ds.ChangeCount(), 2);
  ds.setRecNo(2);
  EXPECT_EQ(ds.UpdateStatus(), usUnmodified);
  EXPECT_EQ(ds.FieldByName("SAL_DIGN")->AsFloat(), 2200);

  QStringList calls;
  // The dataset stands on the rejected record while the handler runs, so its fields can be read
  // there. The handler answers through action: refresh for the first call, cancel for the second.
  ds.OnReconcileError = [&](TClientDataSet* d, EReconcileError& e, TUpdateKind kind,
                            TReconcileAction& action) {
    calls << d->FieldByName("NRO_CONT")->AsString() + ":" + e.Message();
    EXPECT_EQ(kind, ukModify);
    action = calls.size() == 1 ? raRefresh : raCancel;
  };
  // Positions refer to the new delta. C1 has left the log, so C2 has moved from position 2 to
  // position 1.
  server.nextResult.errors = {{0, "Registro cambiado por otro usuario", {10.0, "C0", 1050.0}},
                              {1, "Violación de clave", {}}};
  EXPECT_EQ(ds.ApplyUpdates(-1), 2);
  EXPECT_EQ(calls, QStringList({"C0:Registro cambiado por otro usuario", "C2:Violación de clave"}));
  // Refresh took the server's values, Cancel restored the original.
  EXPECT_EQ(ds.ChangeCount(), 0);
  ds.First();
  // This is the salary from the server's row, neither the original 1000 nor the edited 1100.
  EXPECT_EQ(ds.FieldByName("SAL_DIGN")->AsFloat(), 1050);
  ds.Next();
  EXPECT_EQ(ds.FieldByName("SAL_DIGN")->AsFloat(), 2200);
  ds.Next();
  // Cancelling dropped the edit to 3300. C2's error carried no server row, so the logged original
  // is what comes back.
  EXPECT_EQ(ds.FieldByName("SAL_DIGN")->AsFloat(), 3000);

  // raAbort stops at the first rejected change.
  edit(2, 2300);
  edit(3, 3400);
  calls.clear();
  ds.OnReconcileError = [&](TClientDataSet*, EReconcileError& e, TUpdateKind, TReconcileAction& a) {
    calls << e.Message();
    a = raAbort;
  };
  server.nextResult.errors = {{0, "uno", {}}, {1, "dos", {}}};
  // The result is still the server's error count, although the handler was called just once.
  EXPECT_EQ(ds.ApplyUpdates(-1), 2);
  EXPECT_EQ(calls, QStringList({"uno"}));
  EXPECT_EQ(ds.ChangeCount(), 2);

  // A handler that raises stops the apply with its error; nothing is lost.
  ds.OnReconcileError = [](TClientDataSet*, EReconcileError& e, TUpdateKind, TReconcileAction&) {
    throw EDatabaseError(e.Message());
  };
  // nextResult still reports both errors, so the handler is reached on the first one and its
  // exception passes out of ApplyUpdates.
  EXPECT_THROW(ds.ApplyUpdates(-1), EDatabaseError);
  EXPECT_EQ(ds.ChangeCount(), 2);
}

TEST_F(ClientDataSetTest, TransportErrorsKeepTheChanges) {
  // The cursor is on the first record after the fixture's Open, so this deletes C0.
  ds.Delete();
  server.failTransport = true;
  EXPECT_THROW(ds.ApplyUpdates(-1), remote::RemoteError);
  EXPECT_EQ(ds.ChangeCount(), 1);
  server.failTransport = false;
  // The retry sends the same logged deletion; the log is emptied now that the server has answered.
  EXPECT_EQ(ds.ApplyUpdates(-1), 0);
  EXPECT_EQ(server.deltas.last().rows[0].kind, ChangeKind::Delete);
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.RecordCount(), 2);
}

// A dataset of every field type with three rows and a change log holding
// a modification, a deletion and an insertion.
class ClientDataSetXml : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFormatSettings();
    struct Col {
      const char* name;
      FieldType type;
      int size;
    } cols[] = {{"S", FieldType::String, 10},  {"FX", FieldType::FixedString, 1},
                {"W", FieldType::WideString, 5}, {"I2", FieldType::SmallInt, 0},
                {"I4", FieldType::Integer, 0},  {"U2", FieldType::Word, 0},
                {"I8", FieldType::LargeInt, 0}, {"B", FieldType::Boolean, 0},
                {"F", FieldType::Float, 0},     {"M", FieldType::Currency, 0},
                {"D", FieldType::Date, 0},      {"T", FieldType::Time, 0},
                {"DT", FieldType::DateTime, 0}, {"TX", FieldType::Memo, 0},
                {"BL", FieldType::Blob, 0}};
    // Just the Integer column is marked required, which is why the file test looks for
    // required="true" beside the i4 type.
    for (const auto& c : cols) ds.FieldDefs().append({c.name, c.type, c.size, c.type == FieldType::Integer});
    // Builds an empty, open dataset from the field definitions, with no server involved.
    ds.CreateDataSet();
    // The values probe the edges of the format: XML special characters, non-ASCII text, the
    // largest 16-bit word, a number beyond 32 bits, milliseconds with leading zeros, a line break,
    // and bytes that include a NUL.
    const QVariantList full = {"a<b&\"c\"", "N", "ñandú", 2, 40000, 65535, qint64(1) << 40, true, 0.1,
                               1234.56, QDate(2024, 2, 29), QTime(23, 59, 58, 7),
                               QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 45)), "línea\nnueva",
                               QByteArray("\x00\x01\xfe", 3)};
    for (int i = 0; i < 3; ++i) {
      QVariantList v = full;
      // Gives the rows the I4 values 0, 1 and 2; they would otherwise be identical.
      v[4] = i;
      ds.AppendRecord(v);
    }
    // Turns the appended rows into the baseline. Without this they would still count as
    // insertions, and deleting one would drop it instead of logging a deletion.
    ds.MergeChangeLog();
    ds.First();
    ds.Edit();
    ds.FieldByName("S")->setAsString("cambiado");
    ds.FieldByName("F")->Clear();
    ds.Post();
    ds.Next();
    ds.Delete();
    // Just the first five fields get values and the rest stay null. The 7 lands in I4, the
    // required column.
    ds.AppendRecord({"nuevo", QVariant(), QVariant(), QVariant(), 7});
    ASSERT_EQ(ds.ChangeCount(), 3);
    file = dir.filePath("datos.xml");
    // Saved with the changes still pending, so the file has to carry the log as well as the rows.
    ds.SaveToFile(file);
  }

  QTemporaryDir dir;
  TClientDataSet ds;
  QString file;
};

TEST_F(ClientDataSetXml, FileHoldsTheFieldTypesValuesAndChangeLog) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray xml = f.readAll();
  // A line break after the XML declaration is optional; both forms are accepted.
  EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">") ||
              xml.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"));
  // Looks for fragments, so the order of the elements around them does not matter. Milliseconds
  // follow the seconds as three digits without a separator: 14:07:09 and 45 ms become 14:07:09045.
  for (const char* part :
       {"<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"10\"/>",
        "fieldtype=\"string\" SUBTYPE=\"FixedChar\" WIDTH=\"1\"", "fieldtype=\"string.uni\"",
        "fieldtype=\"i4\" required=\"true\"", "fieldtype=\"ui2\"", "fieldtype=\"i8\"",
        "fieldtype=\"boolean\"", "attrname=\"M\" fieldtype=\"r8\" SUBTYPE=\"Money\"",
        "fieldtype=\"bin.hex\" SUBTYPE=\"Text\"", "fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"",
        "D=\"20240229\"", "DT=\"20240305T14:07:09045\"", "T=\"23:59:58007\"", "B=\"TRUE\"",
        "CHANGE_LOG=\"", "RowState=\"4\"", "RowState=\"2\"", "RowState=\"8\"", "RowState=\"1\""})
    EXPECT_TRUE(xml.contains(part)) << part;
}

TEST_F(ClientDataSetXml, LoadedFileGivesBackRowsFieldsAndChanges) {
  TClientDataSet back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.ChangeCount(), 3);
  // Compares the current rows; the originals behind the changes are compared through the deltas
  // below.
  EXPECT_EQ(back.Data().rows, ds.Data().rows);
  ASSERT_EQ(back.FieldDefs().size(), ds.FieldDefs().size());
  for (int i = 0; i < ds.FieldDefs().size(); ++i) {
    EXPECT_EQ(back.FieldDefs()[i].type, ds.FieldDefs()[i].type) << i;
    EXPECT_EQ(back.FieldDefs()[i].size, ds.FieldDefs()[i].size) << i;
  }
  const remote::Delta a = ds.Delta(), b = back.Delta();
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (int i = 0; i < a.rows.size(); ++i) {
    EXPECT_EQ(a.rows[i].kind, b.rows[i].kind) << i;
    EXPECT_EQ(a.rows[i].original, b.rows[i].original) << i;
  }
  // Cancelling the loaded changes brings back the original rows.
  back.CancelUpdates();
  EXPECT_EQ(back.RecordCount(), 3);
  back.First();
  EXPECT_EQ(back.FieldByName("S")->AsString(), "a<b&\"c\"");
  // F was cleared in the edited row, so 0.1 can only come from the original kept in the file's
  // change log.
  EXPECT_DOUBLE_EQ(back.FieldByName("F")->AsFloat(), 0.1);
  // The explicit length matters: the first byte is zero, and a plain C string would end there.
  EXPECT_EQ(back.FieldByName("BL")->AsBytes(), QByteArray("\x00\x01\xfe", 3));
}

TEST_F(ClientDataSetXml, WithoutChangesThereIsNoChangeLogAndTheRowsLoadTheSame) {
  // Accepts the pending changes as the new baseline, so the current rows stay as they are and just
  // the log goes away.
  ds.MergeChangeLog();
  const QByteArray plain = ds.XMLData();
  EXPECT_FALSE(plain.contains("CHANGE_LOG"));
  EXPECT_EQ(DataPacketXml::read(plain).rows, ds.Data().rows);
}

TEST_F(ClientDataSetXml, DamagedPacketIsRefusedWithTheFormatMessage) {
  TClientDataSet back;
  back.LoadFromFile(file);
  try {
    // Well-formed XML with the wrong root element must be refused as well. Only the start of the
    // message is checked, so detail may follow it.
    back.setXMLData("<nada/>");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().startsWith("Formato de paquete de datos no válido"));
  }
}

} // namespace
