#pragma once
// A decent-salary form started offscreen against a seeded server core: the
// connector hands every connection to that core, the Ui is scripted, and
// the error library's window is recorded by its text.
#include "appserver/LocalAppServer.h"
#include "common/ServerFixture.h"
#include "data/USClientDataSet.h"
#include "session/Session.h"
#include "platform/Registry.h"
#include "platform/db/Connector.h"
#include "platform/ui/Ui.h"
#include "qbe/UGNDLG.h"
#include "salary/DNmDalvo.h"
#include "salary/UNmDalvo.h"

#include <QDialog>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace test {

// ScriptedUi that also keeps the text of every message window run modally
// (the error library's window).
class RecordingUi : public platform::ScriptedUi {
 public:
  int runModal(QDialog& dlg) override {
    if (auto* box = qobject_cast<QMessageBox*>(&dlg)) errorWindows << box->text();
    return platform::ScriptedUi::runModal(dlg);
  }
  QStringList errorWindows;
};

// Runs one SQL statement straight on the fixture's SQLite file.
inline void execSql(const ServerFixture& srv, const QString& sql, const QVariantList& binds = {}) {
  const QString name = QUuid::createUuid().toString();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(srv.url().mid(7));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
    for (const QVariant& b : binds) q.addBindValue(b);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << " " << q.lastError().text().toStdString();
  }
  QSqlDatabase::removeDatabase(name);
}

inline QVariant querySql(const ServerFixture& srv, const QString& sql) {
  const QString name = QUuid::createUuid().toString();
  QVariant v;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(srv.url().mid(7));
    db.open();
    QSqlQuery q(db);
    if (q.exec(sql) && q.next()) v = q.value(0);
  }
  QSqlDatabase::removeDatabase(name);
  return v;
}

class SalaryFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    srv = std::make_unique<ServerFixture>(ServerFixture::sqlite(40));
    auto core = srv->core();
    remote::setConnector([core](const QString&, const QString&) -> remote::AppServerPtr {
      return std::make_shared<LocalAppServer>(core);
    });
    scope = std::make_unique<platform::UiScope>(ui);
    InstalarDialogoQBE();  // as the module's start-up does
    resetSession();
    platform::Registry().deleteKey(QStringLiteral("CoSymUndoAsq"));
    session(QStringLiteral("ADMIN"), QStringLiteral("1CSSSSSSSSS"));
  }
  void TearDown() override {
    if (form) form->FormClose();
    form.reset();
    dtm.reset();
    scope.reset();
  }
  void session(const QString& user, const QString& permisos) {
    gStUsuarioHost = user;
    gStClaveHost = appserver::demoPassword();
    gStPermisos = permisos;
    gStConexion = QStringLiteral("LOCAL");
    gStServidor.clear();
  }
  // Creates the data module and the form (the start-up runs).
  void start() {
    dtm = std::make_unique<TDtmNmDalvo>();
    form = std::make_unique<TFrmNmDalvo>();
  }
  SClientDataSet* qry() const { return dtm->QryNmDalvo; }
  // Opens the company's rows ordered by employee.
  void openRows(const QString& where = QString()) {
    qry()->Close();
    qry()->setCommandText(QStringLiteral("SELECT * FROM NM_DALVO WHERE COD_EMPR = 1 ") + where +
                          QStringLiteral(" ORDER BY COD_EMPL, NRO_CONT, FEC_LIQU"));
    qry()->Open();
  }

  std::unique_ptr<ServerFixture> srv;
  RecordingUi ui;
  std::unique_ptr<platform::UiScope> scope;
  std::unique_ptr<TDtmNmDalvo> dtm;
  std::unique_ptr<TFrmNmDalvo> form;
};

} // namespace test
