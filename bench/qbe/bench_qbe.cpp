// Opening a query-by-example result of 100 000 rows through the button
// (statement built, hook raised, dataset opened) against opening the same
// statement on the same dataset directly. Prints both medians and the ratio;
// the button may cost at most 5% more than the open itself.
#include "common/FixedRemoteServer.h"
#include "common/ServerFixture.h"
#include "data/USClientDataSet.h"
#include "qbe/VDBQBE.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../common/Median.h"

namespace {

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int reps = argc > 2 ? std::atoi(argv[2]) : 7;

  auto fixture = test::ServerFixture::sqlite(rows);
  auto conn = fixture.connect();
  if (test::ServerFixture::login(*conn, QStringLiteral("ADMIN")) != 0) {
    std::fprintf(stderr, "login failed\n");
    return 2;
  }
  test::FixedRemoteServer server(conn);
  SClientDataSet ds;
  ds.setName(QStringLiteral("CdsNmDalvo"));
  ds.setProviderName(QStringLiteral("DtsPNmDalvo"));
  ds.setRemoteServer(&server);
  ds.setCommandText(QStringLiteral("SELECT * FROM NM_DALVO"));

  TVSDBQbe qbe;
  qbe.setDataset(&ds);
  qbe.Inicializar(false);
  qbe.FCodEmpr = QString();  // every company: the whole table
  const QString consulta = QStringLiteral(" where  (NM_DALVO.PAG_ANIO > 0)");

  // The statement the button sets, opened directly.
  qbe.Vquery(consulta);
  const QString statement = ds.CommandText();
  const int count = ds.RecordCount();
  ds.Close();

  std::vector<double> direct, viaQbe;
  for (int i = 0; i < reps; ++i) {
    QElapsedTimer t;
    ds.setCommandText(statement);
    t.start();
    ds.Open();
    direct.push_back(t.nsecsElapsed() / 1e6);
    ds.Close();

    t.restart();
    qbe.Vquery(consulta);
    viaQbe.push_back(t.nsecsElapsed() / 1e6);
    ds.Close();
  }
  const double a = median(direct), b = median(viaQbe);
  const double ratio = b / a;
  std::printf("qbe open of %d rows: direct %.1f ms, through the button %.1f ms, ratio %.3f (limit 1.050) %s\n",
              count, a, b, ratio, ratio <= 1.05 ? "OK" : "OVER");
  return ratio <= 1.05 ? 0 : 1;
}
