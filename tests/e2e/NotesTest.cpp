// The notes on the real display: the form's notes button and the employee
// notes button, the notes window with its pages, an alert with its checks,
// an attached file added through the file dialog and opened with the
// desktop's program, and the note e-mailed ("Correo") to a real SMTP server.
#include "common/SmtpTestServer.h"
#include "e2e/FormSteps.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

namespace e2e {
namespace {

class Notes : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    home = QFileInfo(app->dbFile()).path();
    // The desktop's "open" ends in xdg-open; this one writes down what it was asked to open.
    QDir().mkpath(home + "/bin");
    QFile opener(home + "/bin/xdg-open");
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(("#!/bin/sh\necho \"$1\" >> '" + home + "/opened.txt'\n").toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    savedPath = qgetenv("PATH");
    qputenv("PATH", (home + "/bin:").toUtf8() + savedPath);
  }
  void TearDown() override {
    qputenv("PATH", savedPath);
    FormTest::TearDown();
  }
  void mailSettings(quint16 port) {
    QDir().mkpath(home + "/Version");
    QFile ini(home + "/Version/Textos.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[CORREO]\r\nSERVIDOR=localhost\r\nPORT=%1\r\nUSEASSL=N\r\nUSETLS=N\r\nUSEAEXCHANGE=N\r\n")
                  .arg(port).toUtf8());
  }
  // Runs a change straight on the database file (the host keeps no lock between calls).
  void dbExec(const QString& sql) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "notes-write");
      db.setDatabaseName(app->dbFile());
      db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase("notes-write");
  }
  QString indicator(const QString& button) { return widget(button).value("text").toString(); }

  QJsonObject openNotes(const QString& button) {
    app->click(widget(button));
    return expectWindow("FrmNotas");
  }
  Widget in(const QJsonObject& w, const QString& key) {
    const auto found = app->waitFor(w, key);
    EXPECT_TRUE(found.has_value()) << "no " << key.toStdString() << " in the notes window";
    return found.value_or(Widget{});
  }
  // A widget found by key inside another one (the files' navigator repeats
  // the names of the notes' navigator buttons).
  Widget within(const QJsonObject& w, const QString& container, const QString& key) {
    const QRect box = rectOf(in(w, container));
    for (const auto& v : app->widgets(w))
      if (v.toObject().value("name").toString() == key && box.contains(rectOf(v.toObject()).center())) return v.toObject();
    ADD_FAILURE() << "no " << key.toStdString() << " in " << container.toStdString();
    return {};
  }
  void typeIn(const QJsonObject& w, const QString& key, const QString& text) {
    app->click(in(w, key));
    app->key("End shift+Home");
    app->type(text);
  }
  void showPage(const QJsonObject& w, const QString& caption) {
    for (const auto& v : app->widgets(w)) {
      const QJsonArray tabs = v.toObject().value("tabs").toArray();
      for (const auto& t : tabs)
        if (t.toObject().value("text").toString() == caption) {
          app->clickAt(rectOf(t.toObject()).center());
          ASSERT_TRUE(waitUntil([&] {
            for (const auto& x : app->widgets(w))
              if (x.toObject().contains("tabs"))
                return x.toObject().value("tabs").toArray().at(x.toObject().value("current").toInt()).toObject().value("text") == caption;
            return false;
          }));
          return;
        }
    }
    FAIL() << "no page " << caption.toStdString();
  }
  // The calendar of the alert's date button, driven by the keyboard (a
  // window the window manager has just placed may still be reported where
  // it was made): the day before the one shown, then Return accepts it.
  QDate pickAlertDate(const QJsonObject& w) {
    app->click(in(w, "VrFchCumplir"));
    const QJsonObject cal = expectWindow("VelmorDate");
    if (cal.isEmpty()) return {};
    auto selected = [&] {
      const auto m = app->find(cal, "MnthClndrVelmor");
      return m ? QDate::fromString(m->value("selected").toString(), Qt::ISODate) : QDate();
    };
    const QDate shown = selected();
    for (int tries = 0; tries < 4 && selected() == shown; ++tries) {
      app->key("Left");
      if (!waitUntil([&] { return selected() != shown; }, 1500)) app->key("Tab");
    }
    const QDate picked = selected();
    EXPECT_EQ(picked, shown.addDays(-1)) << "the calendar did not take the keys";
    app->screenshot("calendar");
    app->key("Return");
    EXPECT_TRUE(app->waitWindowGone("VelmorDate"));
    return picked;
  }
  void closeNotes(const QJsonObject& w) {
    (void)w;
    app->key("Escape");
    ASSERT_TRUE(app->waitWindowGone("FrmNotas"));
  }

  QString home;
  QByteArray savedPath;
};

TEST_F(Notes, FormNoteWithAlertFileAndMail) {
  SmtpTestServer smtp(SmtpTestServer::Plain, "admin@velmor.test", "velmor");
  ASSERT_TRUE(smtp.ok());
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  mailSettings(smtp.port());
  EXPECT_EQ(indicator("NotasVelmor"), "NOTASB");  // the demo's generic note

  // Without notes the window opens empty and the indicator goes out.
  dbExec("DELETE FROM GN_NOTAS");
  QJsonObject w = openNotes("NotasVelmor");
  ASSERT_FALSE(w.isEmpty());
  EXPECT_EQ(w.value("title").toString(), "Maestro Salario Digno");
  // The status bar: the user and the time the window opened.
  EXPECT_EQ(in(w, "SttsBrNotasPanel0").value("text").toString(), "ADMIN");
  const Widget opened = in(w, "SttsBrNotasPanel2");
  EXPECT_EQ(QDateTime::fromString(opened.value("text").toString(), "dd/MM/yyyy hh:mm").date(), QDate::currentDate());
  app->screenshot("empty-notes");
  ASSERT_NO_FATAL_FAILURE(closeNotes(w));
  EXPECT_TRUE(waitUntil([&] { return indicator("NotasVelmor") == "NOTAS"; }));

  // A note with an alert: the date is checked first.
  w = openNotes("NotasVelmor");
  app->click(in(w, "nbInsert"));
  ASSERT_TRUE(waitUntil([&] { return in(w, "nbPost").value("enabled").toBool(); }));
  typeIn(w, "DBETEM_NOTA", "Revisar liquidación");
  app->click(in(w, "DBChkBxAlertas"));
  ASSERT_TRUE(waitUntil([&] { return in(w, "DBCCBPrio").value("text").toString() == "Media"; }));
  EXPECT_TRUE(in(w, "DBChkBxCorreo").value("enabled").toBool());
  app->click(in(w, "nbPost"));
  expectBox("No Existe Fecha de Control Para Cumplimiento de Alerta!!");
  app->screenshot("date-check");
  ASSERT_NO_FATAL_FAILURE(answerBox("Aceptar"));
  w = expectWindow("FrmNotas");
  const QDate alertDate = pickAlertDate(w);
  ASSERT_TRUE(alertDate.isValid());
  ASSERT_TRUE(app->chooseItem(w, "DBCCBPrio", "Alta"));
  const QString digita = app->dbValue("SELECT TRIM(NOM_USUA) FROM GN_USUAR WHERE COD_USUA = 'DIGITA'").toString();
  ASSERT_TRUE(app->chooseItem(w, "DBLCBUsuAlte", digita + "  (DIGITA)"));
  app->click(in(w, "DBChkBxCorreo"));
  typeIn(w, "DBEDES_NOT1", "Antes del cierre");
  app->screenshot("note-filled");
  app->click(in(w, "nbPost"));
  ASSERT_TRUE(waitUntil([&] { return app->dbValue("SELECT COUNT(*) FROM GN_NOTAS").toInt() == 1; }));
  EXPECT_EQ(app->dbValue("SELECT TRIM(TEM_NOTA) || '|' || ALE_NOTA || PRI_ALER || COR_ALER || '|' || TRIM(USU_ALTE) || '|' || "
                         "TRIM(USU_NOTA) || '|' || RMT_NOTA FROM GN_NOTAS").toString(),
            "Revisar liquidación|S0S|DIGITA|ADMIN|1");
  EXPECT_EQ(app->dbValue("SELECT FEC_ALER FROM GN_NOTAS").toDateTime().date(), alertDate);
  ASSERT_EQ(smtp.received(1).size(), 1);

  // An attached file through the file dialog, its description in the grid.
  const QString file = home + "/acta de cierre.txt";
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("acta firmada\n");
  }
  w = expectWindow("FrmNotas");
  ASSERT_NO_FATAL_FAILURE(showPage(w, "Archivos"));
  app->click(in(w, "SpdBttnArchivo"));
  const QJsonObject dialog = expectWindow("Archivo a Adicionar");
  ASSERT_FALSE(dialog.isEmpty());
  app->click(*app->waitFor(dialog, "fileNameEdit"));
  app->type(file);
  app->key("Return");
  ASSERT_TRUE(app->waitWindowGone("Archivo a Adicionar"));
  w = expectWindow("FrmNotas");
  const auto grid = app->waitFor(w, "DBGrdArchivos");
  ASSERT_TRUE(grid);
  ASSERT_NO_FATAL_FAILURE(editCell(*grid, 0, 0, "Acta del cierre"));
  app->key("Return");
  app->screenshot("file-row");
  app->click(within(w, "VNavegador2", "nbPost"));
  ASSERT_TRUE(waitUntil([&] { return app->dbValue("SELECT COUNT(*) FROM GN_NFILE").toInt() == 1; }));
  EXPECT_EQ(app->dbValue("SELECT TRIM(RUT_FILE) || '|' || TRIM(DES_FILE) || '|' || TRIM(ACT_USUA) FROM GN_NFILE").toString(),
            file + "|Acta del cierre|ADMIN");
  app->click(in(w, "BtnAbrir"));
  ASSERT_TRUE(waitUntil([&] {
    QFile f(home + "/opened.txt");
    return f.open(QIODevice::ReadOnly) && QUrl(QString::fromUtf8(f.readAll()).trimmed()).toLocalFile() == file;
  })) << "the file was not opened";

  // Saved again, the note goes out again, now with its file.
  ASSERT_NO_FATAL_FAILURE(showPage(w, "Texto"));
  app->click(in(w, "DBMLIT_NOTA"));
  app->type("Firmado por las partes");
  ASSERT_NO_FATAL_FAILURE(showPage(w, "Notas"));
  typeIn(w, "DBEDES_NOT2", "Con el acta");
  app->click(in(w, "nbPost"));
  const QList<QJsonObject> got = smtp.received(2, 15000);
  ASSERT_EQ(got.size(), 2);
  const QJsonObject m = got[1];
  EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray{"digita@velmor.test"});
  EXPECT_EQ(m["auth_user"].toString(), "admin@velmor.test");
  EXPECT_EQ(m["subject"].toString(), "Revisar liquidación");
  const QStringList body = m["body"].toString().replace("\r\n", "\n").split('\n');
  EXPECT_TRUE(body.contains("Prioridad: Alta")) << m["body"].toString().toStdString();
  EXPECT_TRUE(body.contains("1: Antes del cierre"));
  EXPECT_TRUE(body.contains("2: Con el acta"));
  const int texto = body.indexOf("Texto: ");
  ASSERT_GE(texto, 0);
  EXPECT_EQ(body.value(texto + 1), "Firmado por las partes");
  EXPECT_TRUE(body.contains("Archivo: acta de cierre.txt"));
  EXPECT_TRUE(body.contains("Acta del cierre"));
  ASSERT_EQ(m["attachments"].toArray().size(), 1);
  EXPECT_EQ(m["attachments"].toArray()[0].toObject()["filename"].toString(), "acta de cierre.txt");
  EXPECT_EQ(app->dbValue("SELECT ACT_ESTA FROM GN_NOTAS").toString(), "M");
  EXPECT_EQ(app->dbValue("SELECT LIT_NOTA FROM GN_NOTAS").toString(), "Firmado por las partes");

  // The list of notes, then back; closing lights the indicator.
  app->click(in(w, "SpdBttnGrilla"));
  const auto list = app->waitFor(w, "DBGrid1");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->value("rows").toInt(), 1);
  app->screenshot("note-list");

  // Printed: the notes' PDF is written and handed to the desktop's program.
  app->click(in(w, "SpeedButton1"));
  QString pdf;
  ASSERT_TRUE(waitUntil([&] {
    QFile f(home + "/opened.txt");
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
      if (line.endsWith(".pdf")) pdf = QUrl(line).toLocalFile();
    return pdf.startsWith(home + "/Notas/");
  })) << "the notes were not printed";
  QFile printed(pdf);
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  EXPECT_EQ(printed.read(5), QByteArray("%PDF-"));
  ASSERT_NO_FATAL_FAILURE(closeNotes(w));
  EXPECT_TRUE(waitUntil([&] { return indicator("NotasVelmor") == "NOTASB"; }));

  // Deleted with its file: two questions, then nothing is left.
  w = openNotes("NotasVelmor");
  app->click(in(w, "nbDelete"));
  expectBox("Desea Eliminar el Registro?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
  expectBox("La nota seleccionada contiene archivos asociados que serán eliminados.\r\nDesea continuar?");
  ASSERT_NO_FATAL_FAILURE(answerBox("Sí"));
  ASSERT_TRUE(waitUntil([&] {
    return app->dbValue("SELECT COUNT(*) FROM GN_NOTAS").toInt() == 0 && app->dbValue("SELECT COUNT(*) FROM GN_NFILE").toInt() == 0;
  }));
  w = expectWindow("FrmNotas");
  ASSERT_NO_FATAL_FAILURE(closeNotes(w));
  EXPECT_TRUE(waitUntil([&] { return indicator("NotasVelmor") == "NOTAS"; }));
}

TEST_F(Notes, EmployeeNoteFollowsTheRecord) {
  ASSERT_TRUE(app->startLoggedIn("ADMIN")) << app->hostOutput().toStdString();
  ASSERT_NO_FATAL_FAILURE(query({{"Identificación", ">= 10000000"}}, app->dbValue(
      "SELECT COUNT(*) FROM NM_DALVO WHERE COD_EMPR = 1 AND COD_EMPL >= 10000000").toInt()));
  ASSERT_NO_FATAL_FAILURE(showDetail());
  const QString employee = textOf("DBEdit2");
  ASSERT_FALSE(employee.isEmpty());
  EXPECT_EQ(indicator("NotasEmpleado"), "NOTAS");
  QJsonObject w = openNotes("NotasEmpleado");
  ASSERT_FALSE(w.isEmpty());
  EXPECT_TRUE(w.value("title").toString().startsWith("Maestro Salario Digno-Identificación-"))
      << w.value("title").toString().toStdString();
  app->click(in(w, "nbInsert"));
  ASSERT_TRUE(waitUntil([&] { return !in(w, "DBETEM_NOTA").value("text").toString().isEmpty(); }));  // the value as subject
  typeIn(w, "DBEDES_NOT1", "Falta el contrato firmado");
  app->click(in(w, "nbPost"));
  ASSERT_TRUE(waitUntil([&] { return app->dbValue("SELECT COUNT(*) FROM GN_NOTAS WHERE CAM_NOTA = 'COD_EMPL'").toInt() == 1; }));
  const QString stored = app->dbValue("SELECT TRIM(CON_CAMP) FROM GN_NOTAS WHERE CAM_NOTA = 'COD_EMPL'").toString();
  EXPECT_EQ(stored.toDouble(), QLocale().toDouble(employee)) << stored.toStdString() << " vs " << employee.toStdString();
  ASSERT_NO_FATAL_FAILURE(closeNotes(w));
  EXPECT_TRUE(waitUntil([&] { return indicator("NotasEmpleado") == "NOTASB"; }));

  // Another employee has no notes; back on the first, the indicator lights again.
  app->click(widget("nbNext"));
  ASSERT_TRUE(waitUntil([&] { return textOf("DBEdit2") != employee; }));
  EXPECT_TRUE(waitUntil([&] { return indicator("NotasEmpleado") == "NOTAS"; }));
  app->click(widget("nbPrior"));
  EXPECT_TRUE(waitUntil([&] { return indicator("NotasEmpleado") == "NOTASB"; }));
  // The form's own notes do not list the employee's note.
  w = openNotes("NotasVelmor");
  app->click(in(w, "SpdBttnGrilla"));
  const auto list = app->waitFor(w, "DBGrid1");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->value("rows").toInt(), 1);  // the demo's generic form note only
  ASSERT_NO_FATAL_FAILURE(closeNotes(w));
}

}  // namespace
}  // namespace e2e
