// The client dataset's statement lines, stored properties and apply step
// on its own (records in memory, a transport that fails).
#include "data/USClientDataSet.h"
#include "data/USDataSource.h"
#include "platform/db/Fields.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Two rows keyed by COD_EMPR, which the apply test depends on: it edits "Uno", deletes "Dos" and
// then expects one record left with the edit still in it.
remote::DataPacket smallPacket() {
  remote::DataPacket p;
  remote::FieldDef id;
  id.name = QStringLiteral("COD_EMPR");
  id.type = remote::FieldType::SmallInt;
  id.inKey = true;
  remote::FieldDef name;
  name.name = QStringLiteral("NOM_EMPR");
  name.type = remote::FieldType::String;
  name.size = 40;
  p.fields = {id, name};
  p.rows = {{1, QStringLiteral("Uno")}, {2, QStringLiteral("Dos")}};
  p.tableName = QStringLiteral("GN_EMPRE");
  return p;
}

// A connection whose applies fail in transport.
class FailingServer : public remote::IAppServer, public TCustomRemoteServer {
 public:
  remote::DataPacket open(const QString&, const QString&, const remote::Params&) override {
    return smallPacket();
  }
  remote::ApplyResult applyUpdates(const QString&, const QString&, const remote::Delta&,
                                   int maxErrors) override {
    // Counted before the throw, so applies is the number of attempts, failed ones included.
    ++applies;
    lastMaxErrors = maxErrors;
    throw remote::RemoteError(QStringLiteral("Se perdió la conexión con el servidor"));
  }
  QVariant call(const QString&, QVariantList&) override { return {}; }
  QString peerName() const override { return QStringLiteral("failing"); }
  remote::AppServerPtr appServer() override {
    // A shared pointer aliased onto an empty one has no reference count, so dropping its last copy
    // destroys nothing. The server object must therefore outlive every data set that uses it.
    return remote::AppServerPtr(remote::AppServerPtr{}, this);  // not owned
  }
  bool connected() const override { return true; }
  int applies = 0;
  int lastMaxErrors = 0;
};

}  // namespace

// Company, criteria and sort criteria written before Loaded() read back as 0 or empty afterwards,
// while the main table, the audit flag and the statement keep what was written.
TEST(SClientDataSet, DefaultsAndIgnoredStoredProperties) {
  SClientDataSet ds;
  EXPECT_TRUE(ds.AutoApply());
  EXPECT_FALSE(ds.SAuditFields());
  EXPECT_FALSE(ds.DebugMode());
  EXPECT_EQ(ds.className(), QStringLiteral("SClientDataSet"));
  EXPECT_TRUE(static_cast<bool>(ds.OnReconcileError));
  // What a stored form writes.
  ds.setCompany(7);
  ds.setCriteria(QStringLiteral("COD_EMPR = 1"));
  ds.setSortCriteria(QStringLiteral("COD_EMPR"));
  ds.setSMainTable(QStringLiteral("NM_DALVO"));
  ds.setSAuditFields(true);
  // The closing line break ends the only line and does not start a second one, so the list read
  // back below has one entry.
  ds.setCommandText(QStringLiteral("SELECT * FROM NM_DALVO\r\n"));
  ds.Loaded();
  EXPECT_EQ(ds.Company(), 0);
  EXPECT_EQ(ds.Criteria(), QString());
  EXPECT_EQ(ds.SortCriteria(), QString());
  EXPECT_EQ(ds.SMainTable(), QStringLiteral("NM_DALVO"));
  EXPECT_TRUE(ds.SAuditFields());
  EXPECT_EQ(ds.SQL().lines(), QStringList{QStringLiteral("SELECT * FROM NM_DALVO")});
}

TEST(SClientDataSet, SqlAndCommandTextStayEqual) {
  SClientDataSet ds;
  ds.SQL().Clear();
  ds.SQL().Add(QStringLiteral("SELECT *"));
  // The text form ends each line with CR LF, the last one too. One line therefore gives "SELECT
  // *\r\n", with no special case for a single line.
  EXPECT_EQ(ds.CommandText(), QStringLiteral("SELECT *\r\n"));
  ds.SQL().Add(QStringLiteral("FROM NM_DALVO"));
  EXPECT_EQ(ds.CommandText(), QStringLiteral("SELECT *\r\nFROM NM_DALVO\r\n"));

  // CommandText written directly: the lines follow, and the text gains the
  // list's line breaks.
  ds.setCommandText(QStringLiteral("SELECT A\nFROM B\rWHERE 1 = 1"));
  // A lone LF and a lone CR each end a line here, so the mixed text splits into three lines and
  // comes back with CR LF throughout.
  EXPECT_EQ(ds.SQL().lines(),
            (QStringList{QStringLiteral("SELECT A"), QStringLiteral("FROM B"), QStringLiteral("WHERE 1 = 1")}));
  EXPECT_EQ(ds.CommandText(), QStringLiteral("SELECT A\r\nFROM B\r\nWHERE 1 = 1\r\n"));

  // The whole list at once: one notification.
  int changes = 0;
  TStringList lines(QStringList{QStringLiteral("SELECT 1"), QStringLiteral("FROM X")});
  auto previous = ds.SQL().OnChange;
  // The handler already installed is called from the counting one, so the list's usual reaction
  // still runs and CommandText can be checked after the assignment.
  ds.SQL().OnChange = [&] { ++changes; previous(); };
  ds.setSQL(lines);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ds.CommandText(), QStringLiteral("SELECT 1\r\nFROM X\r\n"));
  // The counting lambda refers to locals that are destroyed before ds, so the former handler must
  // go back before the test ends.
  ds.SQL().OnChange = previous;

  ds.SQL().Clear();
  EXPECT_EQ(ds.CommandText(), QString());
}

// The two ways of writing a statement differ. setSQL with the same lines leaves the data set open
// and closes it only for different lines, while setCommandText closes it even when given its own
// current text.
TEST(SClientDataSet, WritingTheStatementClosesOnlyWhenItChanges) {
  SClientDataSet ds;
  ds.setSQL(QStringList{QStringLiteral("SELECT * FROM GN_EMPRE")});
  ds.setData(smallPacket());
  ASSERT_TRUE(ds.Active());
  ds.setSQL(QStringList{QStringLiteral("SELECT * FROM GN_EMPRE")});
  EXPECT_TRUE(ds.Active());
  ds.setSQL(QStringList{QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = 1")});
  EXPECT_FALSE(ds.Active());

  ds.setData(smallPacket());
  ASSERT_TRUE(ds.Active());
  ds.setCommandText(ds.CommandText());  // always closes
  EXPECT_FALSE(ds.Active());
}

// A new statement keeps the value and type of every parameter it still
// names (whatever the case of the name); the others go, the new ones are null.
TEST(SClientDataSet, NewStatementKeepsTheValuesOfTheParametersItStillNames) {
  SClientDataSet ds;
  ds.setCommandText(QStringLiteral("SELECT * FROM NM_DALVO WHERE COD_EMPR = :P_COD_EMPR AND NOM = :P_NOM "
                                   "AND ACT_HORA >= :P_DESDE AND X = :P_NULO AND Y = :P_VIEJO"));
  // A midnight value could pass for a plain date, so the checks below look at the DateTime type as
  // well as the value.
  const QDateTime desde(QDate(2024, 2, 29), QTime(0, 0));
  ds.ParamByName(QStringLiteral("P_COD_EMPR"))->setAsSmallInt(15);
  ds.ParamByName(QStringLiteral("P_NOM"))->setAsString(QStringLiteral("Año"));
  ds.ParamByName(QStringLiteral("P_DESDE"))->setAsDateTime(desde);
  ds.ParamByName(QStringLiteral("P_VIEJO"))->setAsInteger(7);

  // P_COD_EMPR returns in lower case, P_VIEJO is gone and P_NUEVO is added. There are five
  // parameters before and five after, so the count alone would not show that the right ones were
  // kept.
  ds.setCommandText(QStringLiteral("SELECT * FROM NM_DALVO WHERE COD_EMPR = :p_cod_empr AND NOM = :P_NOM "
                                   "AND ACT_HORA >= :P_DESDE AND X = :P_NULO AND Z = :P_NUEVO"));
  ASSERT_EQ(ds.Params().Count(), 5);
  // Looked up with the old spelling although the statement now says p_cod_empr, so the lookup has
  // to ignore case as well.
  const TParam* empr = ds.Params().FindParam(QStringLiteral("P_COD_EMPR"));
  ASSERT_NE(empr, nullptr);
  EXPECT_EQ(empr->DataType(), remote::FieldType::SmallInt);
  EXPECT_EQ(empr->AsInteger(), 15);
  EXPECT_EQ(ds.ParamByName(QStringLiteral("P_NOM"))->DataType(), remote::FieldType::String);
  EXPECT_EQ(ds.ParamByName(QStringLiteral("P_NOM"))->AsString(), QStringLiteral("Año"));
  EXPECT_EQ(ds.ParamByName(QStringLiteral("P_DESDE"))->DataType(), remote::FieldType::DateTime);
  EXPECT_EQ(ds.ParamByName(QStringLiteral("P_DESDE"))->AsDateTime(), desde);
  EXPECT_TRUE(ds.ParamByName(QStringLiteral("P_NULO"))->IsNull());
  EXPECT_TRUE(ds.ParamByName(QStringLiteral("P_NUEVO"))->IsNull());
  EXPECT_EQ(ds.Params().FindParam(QStringLiteral("P_VIEJO")), nullptr);
}

TEST(SClientDataSet, ApplyFailureIsPrefixedAndTheChangeKept) {
  // Declared before ds so that it is destroyed after it; the data set holds only a plain pointer
  // to the server.
  FailingServer server;
  SClientDataSet ds;
  ds.setName(QStringLiteral("QryGnEmpre"));
  ds.setProviderName(QStringLiteral("DtsGnEmpre"));
  ds.setRemoteServer(&server);
  ds.Open();
  ds.Edit();
  ds.FieldByName(QStringLiteral("NOM_EMPR"))->setAsString(QStringLiteral("Cambiado"));
  try {
    // With AutoApply on by default, Post first stores the change locally and then sends it. The
    // error comes from the second step, which is why the record is already back in browse state
    // and still holds the new text.
    ds.Post();
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The prefix is the data set's own name followed by a colon and a space; the rest is the
    // transport's message unchanged.
    EXPECT_EQ(e.Message(), QStringLiteral("QryGnEmpre: Se perdió la conexión con el servidor"));
  }
  EXPECT_EQ(server.lastMaxErrors, -1);
  EXPECT_EQ(ds.State(), dsBrowse);  // posted locally
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_EMPR"))->AsString(), QStringLiteral("Cambiado"));
  EXPECT_EQ(ds.ChangeCount(), 1);

  // The next delete sends the pending change again, with the delete.
  ds.Last();
  // The cursor is on "Dos". The attempt fails again, but the row is gone locally, so the pending
  // changes are now the edit of "Uno" and this delete.
  EXPECT_THROW(ds.Delete(), Exception);
  EXPECT_EQ(server.applies, 2);
  EXPECT_EQ(ds.ChangeCount(), 2);
  // The cursor is left on a record that exists.
  EXPECT_EQ(ds.RecordCount(), 1);
  // The deleted record was the last one, so the cursor falls back to record 1, the only one left.
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_EMPR"))->AsString(), QStringLiteral("Cambiado"));

  // Without AutoApply nothing is sent.
  ds.setAutoApply(false);
  ds.First();
  ds.Edit();
  ds.FieldByName(QStringLiteral("NOM_EMPR"))->setAsString(QStringLiteral("Otra vez"));
  ds.Post();
  ds.Delete();
  EXPECT_EQ(server.applies, 2);
  // The earlier delete of "Dos" is the other change. Deleting "Uno" replaces its pending edit, so
  // the count stays at 2 instead of growing to 3.
  EXPECT_EQ(ds.ChangeCount(), 2);  // the edited record was deleted: one change for it
}

// The source follows the widget without owning it: once the navigator is deleted elsewhere, the
// stored reference reads as null instead of dangling. Creating a QWidget requires that the test
// program already has a QApplication.
TEST(SDataSource, KeepsItsNavigatorReference) {
  SDataSource source;
  auto* navigator = new QWidget;
  source.setSNavigator(navigator);
  EXPECT_EQ(source.SNavigator(), navigator);
  delete navigator;
  EXPECT_EQ(source.SNavigator(), nullptr);
  EXPECT_TRUE(source.AutoEdit());
}
