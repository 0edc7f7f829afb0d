// The value-list dialog over a list of 100 000 active contracts: the time of
// opening the list (the dialog's empty opening, the full opening and the
// show) against the time of each keystroke of the incremental search. The
// searched names sit at the end of the list, so every keystroke near the
// end scans the whole list. Prints medians (5 runs unless told), the time of
// choosing the searched column (the list is ordered by it then), the slowest
// keystroke and its ratio to the open; a keystroke may take at most 5 ms.
// Usage: bench_vpfield_search [rows] [runs]
#include "common/FixedRemoteServer.h"
#include "common/ServerFixture.h"
#include "controls/DLLUFORM.h"
#include "controls/VPField.h"
#include "controls/VrCmCod.h"
#include "data/USClientDataSet.h"
#include "platform/ui/Ui.h"
#include "qbe/UGNDLG.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../common/Median.h"

namespace {

// Employees and active contracts of company 1, written straight into the file.
bool fill(const QString& file, int rows) {
  bool ok = true;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
    db.setDatabaseName(file);
    if (!db.open()) return false;
    QSqlQuery q(db);
    db.transaction();
    q.exec(QStringLiteral("DELETE FROM NM_CONTR"));
    q.exec(QStringLiteral("DELETE FROM BI_EMPLE"));
    QSqlQuery e(db), c(db);
    e.prepare(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE) VALUES (1, ?, ?, ?, ?)"));
    c.prepare(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (1, ?, '1', 'A')"));
    for (int i = 0; i < rows && ok; ++i) {
      const double empl = 20000000.0 + i;
      e.addBindValue(empl);
      e.addBindValue(QStringLiteral("NOMBRE %1").arg(i, 6, 10, QLatin1Char('0')));
      e.addBindValue(QStringLiteral("APELLIDO %1").arg(i % 977));
      e.addBindValue(QStringLiteral("K%1").arg(i));
      c.addBindValue(empl);
      ok = e.exec() && c.exec();
    }
    if (!ok) std::fprintf(stderr, "%s\n", qPrintable(e.lastError().text() + c.lastError().text()));
    db.commit();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
  return ok;
}

void teclear(QWidget* w, QChar c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(w, &release);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int reps = argc > 2 ? std::atoi(argv[2]) : 5;

  auto fixture = test::ServerFixture::sqlite(0);
  if (!fill(fixture.url().mid(7), rows)) return 2;
  auto conn = fixture.connect();
  if (test::ServerFixture::login(*conn, QStringLiteral("ADMIN")) != 0) {
    std::fprintf(stderr, "login failed\n");
    return 2;
  }
  test::FixedRemoteServer server(conn);
  platform::ScriptedUi ui;
  platform::UiScope scope(ui);
  InstalarDialogoQBE();  // as the module's start-up does
  TCaptura dialog;

  TVPField boton;
  boton.setName(QStringLiteral("VPField1"));
  boton.setServidor(&server);
  boton.setVariables({QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL")});
  boton.setTitulos({QStringLiteral("Identificación"), QStringLiteral("Contrato"), QStringLiteral("Código Interno"),
                    QStringLiteral("Nombres"), QStringLiteral("Apellidos")});
  boton.setSQLText(QStringLiteral(
      "SELECT  A.COD_EMPL, A.NRO_CONT, B.COD_INTE, B.NOM_EMPL, B.APE_EMPL FROM NM_CONTR A, BI_EMPLE B WHERE "
      "A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL  AND A.COD_EMPR = 1 AND A.IND_ACTI = 'A' "));

  // The last name of the list, typed in lower case.
  const QString buscado = QStringLiteral("nombre %1").arg(rows - 1, 6, 10, QLatin1Char('0'));
  std::vector<double> opens, keys, choices;
  int listed = 0;
  bool found = true;
  for (int r = 0; r < reps; ++r) {
    QElapsedTimer total;
    double open = 0;
    ui.queueModal([&](QDialog&) {
      open = total.nsecsElapsed() / 1e6;
      listed = dialog.CdsTmp->RecordCount();
      QElapsedTimer choice;
      choice.start();
      dialog.CmbCampos->setItemIndex(3);
      choices.push_back(choice.nsecsElapsed() / 1e6);
      for (QChar c : buscado) {
        QElapsedTimer t;
        t.start();
        teclear(dialog.edtBusqueda, c);
        keys.push_back(t.nsecsElapsed() / 1e6);
      }
      found = found && dialog.CdsTmp->FieldByName(QStringLiteral("NOM_EMPL"))->AsString().trimmed() ==
                           buscado.toUpper();
      dialog.BitBtnAceptar->click();
      return dialog.result();
    });
    total.start();
    MostrarCapturaCampo(&boton);
    opens.push_back(open);
  }
  const double o = median(opens), k = median(keys), worst = *std::max_element(keys.begin(), keys.end());
  const bool ok = found && worst <= 5.0;
  std::printf("value-list search over %d rows: open %.1f ms, column choice %.1f ms, keystroke median %.2f ms, "
              "slowest %.2f ms, slowest/open %.4f (limit 5 ms) %s\n",
              listed, o, median(choices), k, worst, worst / o, ok ? "OK" : (found ? "OVER" : "NOT FOUND"));
  return ok ? 0 : 1;
}
