// The query-by-example button on a client dataset served by the real
// server core (SQLite file, in-process connection): statements it sets,
// rows it brings back (plain, contract / employee joins, employee-code
// subquery), the parameter hook, and a statement the server rejects.
#include "qbe/VDBQBE.h"
#include "platform/ui/DBControlErrors.h"

#include "common/DataSetRows.h"
#include "common/FixedRemoteServer.h"
#include "common/QStringPrinter.h"
#include "common/ServerFixture.h"
#include "data/USClientDataSet.h"
#include "platform/db/DbErrors.h"

#include <gtest/gtest.h>

namespace {

// Runs each test once per engine, named by the parameter. SetUp() builds the chain from server to
// connection to dataset to button; the tests then set the button's company or tag and drive it
// with a scripted dialog.
class QbeButtonTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const bool pg = QLatin1String(GetParam()) == QLatin1String("postgresql");
    // Skipping in SetUp() also skips the test body, so the members left unset here are never used
    // by it.
    if (pg && !test::ServerFixture::postgresAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
    fixture_ = std::make_unique<test::ServerFixture>(pg ? test::ServerFixture::postgres(30)
                                                        : test::ServerFixture::sqlite(30));
    auto conn = fixture_->connect();
    QString error;
    // The login has to succeed before any statement is sent; conn_ is set only afterwards, and
    // fillTables() depends on it.
    ASSERT_EQ(test::ServerFixture::login(*conn, QStringLiteral("ADMIN"), QStringLiteral("VNmDalvo"), nullptr, &error), 0)
        << error.toStdString();
    conn_ = conn;
    fillTables();
    server_ = std::make_unique<test::FixedRemoteServer>(conn_);

    ds_.setName(QStringLiteral("CdsNmDalvo"));
    ds_.setProviderName(QStringLiteral("DtsPNmDalvo"));
    ds_.setRemoteServer(server_.get());
    // Given without a line break; the dataset adds one, which is why the statements read back in
    // the tests end in CR LF.
    ds_.setCommandText(QStringLiteral("SELECT * FROM NM_DALVO"));
    qbe_.setDataset(&ds_);
    qbe_.setPermiteFiltro(true);
  }

  // Packs the statement and its parameters into the first argument as one list. The third slot is
  // read back as the error text if the call doesn't return 0. A failed ASSERT leaves only this
  // helper, not its caller.
  void exec(const QString& sql, const QVariantList& params = {}) {
    QVariantList args{QVariantList{sql} + params, QVariant(), QString()};
    ASSERT_EQ(conn_->call(QStringLiteral("EjecutarSQL"), args).toInt(), 0)
        << sql.toStdString() << "\n" << args[2].toString().toStdString();
  }

  // Small known contents of the three tables the button reads.
  void fillTables() {
    // Removes the rows of companies 1 to 3 first, so the inserts below neither collide with nor
    // add to what the tables already hold for them.
    for (const char* t : {"NM_DALVO", "NM_CONTR", "BI_EMPLE"})
      for (int empr = 1; empr <= 3; ++empr)
        exec(QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = :E").arg(QLatin1String(t)), {empr});
    exec(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (1,10,'ANA','RUIZ'),"
                        "(1,11,'LUIS','O''NEIL'),(1,12,'ANA MARIA','PAZ'),(2,10,'PEDRO','GIL')"));
    // In company 1 employee 10 has an active GER01 contract and an inactive AUX04 one, so filters
    // by post, state or cost centre must tell the two apart.
    exec(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG, COD_CCOS, IND_ACTI) VALUES "
                        "(1,10,'1','GER01',100,'A'),(1,10,'2','AUX04',101,'I'),(1,11,'1','GER02',100,'A'),"
                        "(1,12,'1','OPE03',102,'P'),(2,10,'1','GER01',100,'A')"));
    struct Row { int empr; int empl; const char* nro; int anio; };
    // Only employee 12 has the year 2021, so the criterion PAG_ANIO=2020 must drop exactly that
    // row of company 1.
    const Row rows[] = {{1, 10, "1", 2020}, {1, 10, "2", 2020}, {1, 11, "1", 2020}, {1, 12, "1", 2021}, {2, 10, "1", 2020}};
    const QDateTime stamp(QDate(2024, 1, 1), QTime(8, 0));
    for (const Row& r : rows)
      exec(QStringLiteral("INSERT INTO NM_DALVO (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, COD_EMPL, NRO_CONT, "
                          "PAG_ANIO, DIA_TRAB, SAL_DIGN, DIF_SALA, FEC_LIQU, TIP_LIQU, VAL_ACUM, VAL_PROY) "
                          "VALUES ('ADMIN', :H, 'A', 1, :E, :C, :N, :A, 360, 1, 0, :F, 'N', 0, 0)"),
           {stamp, r.empr, r.empl, QString::fromLatin1(r.nro), r.anio, QDateTime(QDate(2020, 12, 31), QTime(0, 0))});
  }

  // The open rows as "COD_EMPR/COD_EMPL/NRO_CONT", sorted.
  QStringList rows() { return test::contractRows(ds_); }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // button goes before the dataset it points to, and the dataset before the server it uses.
  std::unique_ptr<test::ServerFixture> fixture_;
  std::shared_ptr<LocalAppServer> conn_;
  std::unique_ptr<test::FixedRemoteServer> server_;
  SClientDataSet ds_;
  TVSDBQbe qbe_;
};

}  // namespace

TEST_P(QbeButtonTest, ButtonLooks) {
  EXPECT_EQ(qbe_.toolTip(), "Query By Example");
  EXPECT_EQ(qbe_.width(), 28);
  EXPECT_EQ(qbe_.height(), 28);
  EXPECT_TRUE(qbe_.autoRaise());
}

// Walks through the normal use: initialise, set the company, open without rows, press with a
// criterion, press again and cancel.
TEST_P(QbeButtonTest, CompanyChangeOpensEmptyThenCriteriaBringRows) {
  // Stores the base statement and analyses it, so it must come after the dataset has its text and
  // before the first rebuild.
  qbe_.Inicializar(false);
  // The dataset keeps its statement as lines, each with its line break.
  EXPECT_EQ(qbe_.FSQLOrig, QStringList{"SELECT * FROM NM_DALVO\r\n"});
  EXPECT_EQ(qbe_.GStTabEmpr, "NM_DALVO");
  qbe_.FCodEmpr = QStringLiteral("1");
  // The false condition opens the dataset without rows but with its fields, from which the
  // dialog's entries are made.
  qbe_.Vquery(QStringLiteral(" AND 1=0"));
  EXPECT_EQ(ds_.CommandText(), "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 AND 1=0\r\n");
  EXPECT_TRUE(ds_.Active());
  EXPECT_TRUE(ds_.IsEmpty());

  std::vector<QString> order;
  // Both callbacks write to the same list, which proves that the owner's handler runs before the
  // dialog opens.
  qbe_.OnClick = [&] { order.push_back("owner"); };
  qbe_.setDialog([&](QbeDialogCall& call) {
    order.push_back("dialog");
    // False because the company restriction has already opened the WHERE clause; the dialog's text
    // must start with "and".
    EXPECT_FALSE(call.clausWhere);
    EXPECT_EQ(call.stTabla, "NM_DALVO");
    EXPECT_TRUE(call.permiteFiltro);
    EXPECT_FALSE(call.boNmContr);
    // COD_EMPR is not offered; the audit fields are not for this user.
    QStringList refs;
    for (const TArCampos& e : *call.campos) refs << e.lStNombCampo;
    EXPECT_FALSE(refs.contains("COD_EMPR"));
    EXPECT_FALSE(refs.contains("ACT_USUA"));
    EXPECT_TRUE(refs.contains("NRO_CONT"));
    EXPECT_TRUE(refs.contains("CAS_CONT"));
    EXPECT_EQ(call.cantCampos, call.campos->size());
    // The value in the entry is only what the button remembers for the next press. The text that
    // reaches the statement is the one added to condicion below.
    for (TArCampos& e : *call.campos)
      if (e.lStNombCampo == "PAG_ANIO") e.lStValoCampo = QStringLiteral("2020");
    call.condicion += QStringLiteral(" and (NM_DALVO.PAG_ANIO=2020) order by NM_DALVO.COD_EMPL ASC");
    return true;
  });
  qbe_.click();
  EXPECT_EQ(order, (std::vector<QString>{"owner", "dialog"}));
  EXPECT_EQ(ds_.CommandText(),
            "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 and (NM_DALVO.PAG_ANIO=2020) order by NM_DALVO.COD_EMPL ASC\r\n");
  EXPECT_EQ(rows(), QStringList({"1/10/1", "1/10/2", "1/11/1"}));

  // The criterion typed for a column comes back at the next press.
  QString remembered;
  qbe_.setDialog([&](QbeDialogCall& call) {
    for (const TArCampos& e : *call.campos)
      if (e.lStNombCampo == "PAG_ANIO") remembered = e.lStValoCampo;
    // Returning false stands for cancel: the statement isn't rebuilt and the open rows stay.
    return false;
  });
  qbe_.Click();
  EXPECT_EQ(remembered, "2020");
  EXPECT_EQ(rows(), QStringList({"1/10/1", "1/10/2", "1/11/1"}));  // cancel changes nothing
}

// Presses three times with different extra filters, going from the direct join to the
// employee-code subquery.
TEST_P(QbeButtonTest, ContractAndEmployeeFilters) {
  qbe_.Inicializar(false);
  qbe_.FCodEmpr = QStringLiteral("1");
  qbe_.Vquery(QStringLiteral(" AND 1=0"));
  qbe_.setDialog([](QbeDialogCall& call) {
    call.filtros.contrOn = true;
    // Typed in lower case and kept so in the statement; UPPER on both sides makes it match GER01
    // and GER02.
    call.filtros.contr[0] = QStringLiteral("ger%");
    call.filtros.states = QStringLiteral("A");
    call.condicion += QStringLiteral(" and (NM_DALVO.PAG_ANIO=2020)");
    return true;
  });
  qbe_.Click();
  EXPECT_EQ(ds_.CommandText(),
            "SELECT NM_DALVO.* FROM NM_DALVO, NM_CONTR  WHERE NM_DALVO.COD_EMPR =1  AND  NM_DALVO.COD_EMPR = "
            "NM_CONTR.COD_EMPR AND NM_DALVO.COD_EMPL = NM_CONTR.COD_EMPL AND NM_DALVO.NRO_CONT = "
            "NM_CONTR.NRO_CONT AND (UPPER (NM_CONTR.COD_CARG) LIKE UPPER ('ger%')) AND NM_CONTR.IND_ACTI in "
            "('A')  and (NM_DALVO.PAG_ANIO=2020)\r\n");
  EXPECT_EQ(rows(), QStringList({"1/10/1", "1/11/1"}));
  // The filters stay with the button for the next press.
  EXPECT_EQ(qbe_.FCodCarg, "ger%");
  EXPECT_EQ(qbe_.FStValorIndicador, "A");
  EXPECT_TRUE(qbe_.FBoFiltroAdicionalContr);

  // Employee filter with a quote in the value.
  qbe_.setDialog([](QbeDialogCall& call) {
    // The filters of the last press are handed in again, so they are cleared first; otherwise the
    // contract filter would still apply.
    call.filtros = QbeFilters();
    call.filtros.empleOn = true;
    call.filtros.emple[1] = QStringLiteral("o'neil");
    return true;
  });
  qbe_.Click();
  EXPECT_EQ(rows(), QStringList({"1/11/1"}));

  // Without NRO_CONT among the criteria the rows come by employee code.
  qbe_.setExcluirCampos({QStringLiteral("NRO_CONT")});
  qbe_.setDialog([](QbeDialogCall& call) {
    call.filtros = QbeFilters();
    call.filtros.contrOn = true;
    // Slot 1 is the cost centre. Only contract 1 of employee 10 has 100, yet 1/10/2 is expected
    // too, because the whole employee is selected.
    call.filtros.contr[1] = QStringLiteral("100");
    return true;
  });
  qbe_.Click();
  EXPECT_TRUE(ds_.CommandText().contains(".COD_EMPL IN ( SELECT DISTINCT NM_DALVO.COD_EMPL FROM")) << ds_.CommandText().toStdString();
  EXPECT_EQ(rows(), QStringList({"1/10/1", "1/10/2", "1/11/1"}));
}

// Leaves the company unset throughout: first with a base that has its own WHERE and a parameter,
// then with a plain base whose WHERE must come from the dialog.
TEST_P(QbeButtonTest, NoCompanyAndBaseWithItsOwnWhere) {
  // The value-list way: Refrescar, a base statement with WHERE and a parameter.
  ds_.setCommandText(QStringLiteral("SELECT A.* FROM NM_DALVO A WHERE A.PAG_ANIO = :P_ANIO"));
  // Creates the parameters from the statement; ParamByName() in the hook below needs P_ANIO to
  // exist.
  ds_.FetchParams();
  qbe_.setRefrescar(true);
  // Tells the builder that the base already has a WHERE, so further conditions are joined with
  // AND.
  qbe_.setTag(1);
  qbe_.Inicializar(false);
  EXPECT_EQ(qbe_.GStTabEmpr, "");  // analysed at the first rebuild
  QString seen;
  // Called during the rebuild, before the dataset opens, while it holds the statement without the
  // added condition. The parameter must get its value here, or the query would run without one.
  qbe_.setOnSetupParametros([&] {
    seen = ds_.CommandText();
    ds_.ParamByName("P_ANIO")->setAsInteger(2020);
  });
  qbe_.Vquery(QStringLiteral(" AND 1=0"));
  EXPECT_EQ(seen.trimmed(), "SELECT A.* FROM NM_DALVO A WHERE A.PAG_ANIO = :P_ANIO");
  EXPECT_EQ(qbe_.GStTabEmpr, "A");
  EXPECT_TRUE(ds_.IsEmpty());

  qbe_.setDialog([](QbeDialogCall& call) {
    EXPECT_FALSE(call.clausWhere);
    QStringList refs;
    for (const TArCampos& e : *call.campos) refs << e.lStNombCampo;
    EXPECT_TRUE(refs.contains("A.COD_EMPR"));  // offered with Refrescar
    call.filtros.contrOn = true;
    call.filtros.contr[0] = QStringLiteral("GER%");
    // With no company set on the button, the dialog's own condition keeps company 2 out.
    call.condicion += QStringLiteral(" and (A.COD_EMPR = 1)");
    return true;
  });
  qbe_.Click();
  EXPECT_EQ(rows(), QStringList({"1/10/1", "1/11/1"}));

  // No company and no WHERE of its own: the dialog's first condition opens it.
  ds_.setCommandText(QStringLiteral("SELECT * FROM NM_DALVO"));
  // The new statement has no P_ANIO, so the old hook must go before the next rebuild.
  qbe_.setOnSetupParametros({});
  qbe_.setTag(0);
  // Needed again after a change of the base statement and tag, since rebuilds start from the text
  // stored here.
  qbe_.Inicializar(false);
  // With tag 0 and no company nothing has opened a WHERE yet, so the condition brings the keyword
  // itself.
  qbe_.Vquery(QStringLiteral(" WHERE 1=0"));
  qbe_.setDialog([](QbeDialogCall& call) {
    EXPECT_TRUE(call.clausWhere);
    call.filtros.contrOn = true;
    call.filtros.contr[0] = QStringLiteral("GER01");
    call.condicion += QStringLiteral(" where  (NM_DALVO.PAG_ANIO=2020)");
    return true;
  });
  qbe_.Click();
  // GER01 belongs to contract 1 of employee 10 in both companies. Without a company restriction
  // both rows come back.
  EXPECT_EQ(rows(), QStringList({"1/10/1", "2/10/1"}));
}

// Checks the two ways an error leaves the button: thrown from Click(), and handed to the error
// display from click().
TEST_P(QbeButtonTest, RejectedStatementGivesTheSearchCriterion) {
  qbe_.Inicializar(false);
  qbe_.FCodEmpr = QStringLiteral("1");
  qbe_.setDialog([](QbeDialogCall& call) {
    call.condicion += QStringLiteral(" and (NO_EXIS > 1)");
    return true;
  });
  const QString failed = QStringLiteral("SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 and (NO_EXIS > 1)\r\n");
  try {
    qbe_.Click();
    FAIL() << "the rejected statement was not reported";
  } catch (const EDatabaseError&) {
    FAIL() << "the database error was not wrapped";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\rCriterio de Busqueda :\r") + failed)) << e.what();
    // The label with its two carriage returns is 24 characters long, so a longer message proves
    // that the error's own text stands in front of it.
    EXPECT_GT(e.Message().size(), failed.size() + 24);
    EXPECT_EQ(qbe_.FMensajeError, e.Message());
  }
  EXPECT_FALSE(ds_.Active());
  // After the failure the dataset stays closed but keeps the rejected statement.
  EXPECT_EQ(ds_.CommandText(), failed);

  // The next rebuild starts again from the base statement.
  qbe_.Vquery(QStringLiteral(" AND 1=0"));
  EXPECT_TRUE(ds_.Active());
  EXPECT_EQ(ds_.CommandText(), "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 AND 1=0\r\n");

  // Pressed, the button hands the same error to the error display instead
  // of letting it out into the event loop.
  QString shown;
  // The handler refers to a local variable, so the previous one is kept and put back below before
  // that variable goes out of scope.
  const DBExceptionHandler previous =
      setDBExceptionHandler([&](const std::exception& e) { shown = QString::fromUtf8(e.what()); });
  // The dialog with the bad column is still set, so this press fails in the same way. The check
  // doesn't end the test, so the old handler is restored even if it fails.
  EXPECT_NO_THROW(qbe_.click());
  setDBExceptionHandler(previous);
  EXPECT_TRUE(shown.contains(QStringLiteral("Criterio de Busqueda :"))) << shown.toStdString();
}

// The parameter also becomes the suffix of the test name, so new values may contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, QbeButtonTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });
