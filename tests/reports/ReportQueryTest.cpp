// The report query component: the registry stack that supplies the default
// server and the parameter rules before a query opens.
#include "reports/UQlFrxDBComponents.h"
#include "common/QStringPrinter.h"
#include "data/USClientDataSet.h"
#include "platform/db/TParams.h"

#include <gtest/gtest.h>

namespace {

// A server known just by its object name: it hands out no application server and reports itself
// unconnected, so these tests can check which server a query picks but not fetch rows through it.
class NamedServer : public QObject, public TCustomRemoteServer {
 public:
  explicit NamedServer(const QString& name = QString()) { setObjectName(name); }
  remote::AppServerPtr appServer() override { return nullptr; }
  bool connected() const override { return false; }
};

}  // namespace

TEST(ReportQueryTest, NewestRegistryIsCurrentAndDestroyingItRestoresThePrevious) {
  NamedServer a, b;
  // Held by pointer so that the test can end it at a chosen moment, while the inner registry ends
  // with its scope.
  auto first = std::make_unique<TQlFrxDBComponents>();
  first->setDefaultDatabase(&a);
  {
    TQlFrxDBComponents second;
    second.setDefaultDatabase(&b);
    EXPECT_EQ(TQlFrxDBComponents::Current(), &second);
    // Made while the second registry is current, so it takes b at construction, with no run
    // needed.
    TQlFrxDataSet q;
    EXPECT_EQ(q.DataBase(), &b);
    // NamedServer::connected() returns false, so Connected() here tells that a server is assigned,
    // not that its link is open.
    EXPECT_TRUE(q.Connected());
  }
  EXPECT_EQ(TQlFrxDBComponents::Current(), first.get());
  first.reset();
  EXPECT_EQ(TQlFrxDBComponents::Current(), nullptr);
}

TEST(ReportQueryTest, QueryMadeWithoutRegistryTakesTheDefaultAtTheNextRun) {
  TQlFrxDataSet q;
  EXPECT_EQ(q.DataBase(), nullptr);
  EXPECT_FALSE(q.Connected());
  EXPECT_EQ(q.Query()->ProviderName(), QStringLiteral("DtsPTemporal"));
  NamedServer a;
  TQlFrxDBComponents reg;
  reg.setDefaultDatabase(&a);
  // The query was made before the registry and still has no server; this call picks up the default
  // and hands it to the inner query as well.
  q.BeforeStartReport();
  EXPECT_EQ(q.DataBase(), &a);
  EXPECT_EQ(q.Query()->RemoteServer(), &a);
  q.DatabaseRemoved(&a);  // the server goes: back to the registry's default
  EXPECT_EQ(q.DataBase(), &a);
}

TEST(ReportQueryTest, DesignerShowsTheAssignedServerElseTheCurrentDefaultElseNotAssigned) {
  NamedServer a(QStringLiteral("ServidorA")), b(QStringLiteral("ServidorB"));
  TQlFrxDataSet loose;  // made with no registry: no server of its own
  EXPECT_EQ(loose.DatabaseText(), TQlFrxDataSet::NotAssignedText());
  TQlFrxDBComponents first;
  first.setDefaultDatabase(&a);
  {
    TQlFrxDBComponents second;
    second.setDefaultDatabase(&b);
    EXPECT_EQ(loose.DatabaseText(), QStringLiteral("ServidorB"));
    TQlFrxDataSet assigned;
    // Construction under the second registry would leave b as the default; the explicit assignment
    // wins over it in the text.
    assigned.setDataBase(&a);
    EXPECT_EQ(assigned.DatabaseText(), QStringLiteral("ServidorA"));
  }
  EXPECT_EQ(loose.DatabaseText(), QStringLiteral("ServidorA"));  // the previous registry is current again
}

TEST(ReportQueryTest, ParametersTakeTheReportValues) {
  TQlFrxDataSet q;
  q.setSQL({QStringLiteral("SELECT * FROM NM_DALVO"), QStringLiteral("WHERE COD_EMPR = :EMPRESA AND FEC_LIQU > :DESDE AND TIP_LIQU = :TIPO")});
  // The parameters come from the colon names in the SQL text, here one in its second line's first
  // condition and two more after it.
  ASSERT_EQ(q.Query()->Params().Count(), 3);
  QVector<reportengine::QueryParam> params = {
      {QStringLiteral("EMPRESA"), QStringLiteral("Integer"), QStringLiteral("<gSmCodEmpr>"), {}},
      {QStringLiteral("DESDE"), QStringLiteral("Date"), QString(), QDate(2024, 1, 31)},
      {QStringLiteral("TIPO"), QStringLiteral("String"), QStringLiteral("   "), {}},
  };
  // The false flag means the report is running, so expressions are evaluated; this evaluator knows
  // a single expression and answers 2 for it.
  TQlReportContext running{false, [](const QString& e) { return e == QLatin1String("<gSmCodEmpr>") ? QVariant(2) : QVariant(); }};
  q.UpdateParams(params, running);
  // The evaluator's number 2 arrives as the text "2", although the parameter is declared Integer.
  EXPECT_EQ(q.Query()->ParamByName(QStringLiteral("EMPRESA"))->Value(), QVariant(QStringLiteral("2")));
  EXPECT_TRUE(q.ParamBound(QStringLiteral("EMPRESA")));
  // With an empty expression the parameter's own value is used, and it stays a date.
  EXPECT_EQ(q.Query()->ParamByName(QStringLiteral("DESDE"))->Value(), QVariant(QDate(2024, 1, 31)));
  EXPECT_TRUE(q.ParamBound(QStringLiteral("DESDE")));
  // A blank expression and no value: unbound and empty.
  EXPECT_TRUE(q.Query()->ParamByName(QStringLiteral("TIPO"))->IsNull());
  EXPECT_FALSE(q.ParamBound(QStringLiteral("TIPO")));

  // While designing no expression is evaluated; the parameters count as bound.
  QVector<reportengine::QueryParam> designing = {{QStringLiteral("EMPRESA"), QStringLiteral("Integer"), QStringLiteral("x"), {}}};
  // The evaluator fails the test if it is called. EMPRESA held "2" from the run above, and this
  // update clears it while still marking it bound.
  q.UpdateParams(designing, TQlReportContext{true, [](const QString&) -> QVariant { ADD_FAILURE(); return {}; }});
  EXPECT_TRUE(q.ParamBound(QStringLiteral("EMPRESA")));
  EXPECT_TRUE(q.Query()->ParamByName(QStringLiteral("EMPRESA"))->IsNull());
}

TEST(ReportQueryTest, FieldListIsEmptyWithoutAliasesOrSql) {
  TQlFrxDataSet q;
  EXPECT_TRUE(q.GetFieldList({}).isEmpty());
  // With no SQL to read fields from, the given aliases come back unchanged.
  EXPECT_EQ(q.GetFieldList({QStringLiteral("A")}), QStringList{QStringLiteral("A")});
}
