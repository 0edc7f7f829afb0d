#pragma once
// The notes window offscreen against a seeded server core, logged in as one
// user, with the scripted Ui. Rows are read and written straight on the
// SQLite file to set up and check.
#include "appserver/Database.h"
#include "common/FixedRemoteServer.h"
#include "common/ServerFixture.h"
#include "data/USClientDataSet.h"
#include "notes/UNotas.h"
#include "platform/db/Fields.h"
#include "platform/ui/Ui.h"
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <functional>

namespace test {

class NotesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    srv = std::make_unique<ServerFixture>(ServerFixture::sqlite(10));
    scope = std::make_unique<platform::UiScope>(ui);
  }
  // A server connection logged in as user.
  TCustomRemoteServer* as(const QString& user) {
    auto c = srv->connect();
    EXPECT_NE(ServerFixture::login(*c, user), 1);
    servers.push_back(std::make_unique<FixedRemoteServer>(c));
    return servers.back().get();
  }
  void exec(const QString& sql, const QVariantList& values = {}) {
    appserver::Database db(srv->url());
    QSqlDatabase c = db.connection();
    db.exec(c, sql, values);
  }
  QVariant one(const QString& sql) {
    appserver::Database db(srv->url());
    QSqlDatabase c = db.connection();
    QSqlQuery q = db.exec(c, sql);
    return q.next() ? q.value(0) : QVariant();
  }
  // Opens the window of form frmNmDalvo (or the field value) as user and
  // runs drive while it shows.
  void openNotes(const QString& user, const std::function<void(TFrmNotas&)>& drive, const QString& campo = {},
                 const QString& valor = {}, const QString& forma = QStringLiteral("frmNmDalvo")) {
    TCustomRemoteServer* s = as(user);
    ui.queueModal([&](QDialog& d) {
      drive(static_cast<TFrmNotas&>(d));
      return int(platform::mrOk);
    });
    TFrmNotas w;
    w.PGenerarNotas(nullptr, s, user, forma, QStringLiteral("Maestro Salario Digno"), campo,
                    QStringLiteral("Empleado"), valor);
  }
  static QString field(TDataSet& d, const char* name) { return d.FieldByName(QLatin1String(name))->AsString().trimmed(); }
  static QStringList subjects(TDataSet& d) {
    QStringList out;
    for (d.First(); !d.Eof(); d.Next()) out << field(d, "TEM_NOTA");
    return out;
  }

  std::unique_ptr<ServerFixture> srv;
  platform::ScriptedUi ui;
  std::unique_ptr<platform::UiScope> scope;
  std::vector<std::unique_ptr<FixedRemoteServer>> servers;
};

} // namespace test
