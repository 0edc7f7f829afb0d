// The application server and the host shell as processes against each
// other: the host logs in over the network, loads the module and writes a
// screenshot of the decent-salary form.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/ServerProcess.h"

namespace {

// Checks the whole chain with real processes: one server run creates and seeds the database and
// exits, a second serves it, and the host logs in there and saves its form as a PNG. It is skipped
// unless VELMOR_BIN names a directory holding both programs. The image is judged only by size and
// variety of colours, so changes of layout do not break it.
TEST(HostSmoke, HostShowsTheFormServedByTheAppServer) {
  const QString bin = qEnvironmentVariable("VELMOR_BIN");
  if (bin.isEmpty() || !QFile::exists(bin + "/velmor-host") || !QFile::exists(bin + "/velmor-appserver"))
    GTEST_SKIP() << "velmor-host or velmor-appserver not built";
  QTemporaryDir dir;
  const QString db = "sqlite:" + dir.filePath("velmor.db");
  QProcess init;
  init.start(bin + "/velmor-appserver", {"--db", db, "--init-schema", "--seed-demo", "200"});
  ASSERT_TRUE(init.waitForFinished(120000));
  ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();

  QProcess server;
  QString said;
  const QString listen = test::startListeningServer(server, bin + "/velmor-appserver", {"--db", db}, &said);
  ASSERT_FALSE(listen.isEmpty()) << said.toStdString();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VELMOR_HOME", dir.filePath("home"));
  QDir().mkpath(dir.filePath("home"));
  const QString png = dir.filePath("form.png");
  QProcess host;
  host.setProcessEnvironment(env);
  // No --module here, unlike the runs with the stub form.
  host.start(bin + "/velmor-host", {"--server", listen, "--user", "ADMIN", "--password", "velmor",
                                     "--screenshot", png});
  // The result is kept and checked only after the server is stopped, so a host that hangs does not
  // skip that.
  const bool finished = host.waitForFinished(120000);
  server.terminate();
  server.waitForFinished(10000);
  ASSERT_TRUE(finished);
  EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();

  QImage image(png);
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 600);
  EXPECT_GE(image.height(), 400);
  QSet<QRgb> colours;
  // Every fourth pixel each way is enough: 600 x 400 gives 150 x 100 = 15 000 samples. A blank
  // frame would yield very few colours.
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 20);
}

}  // namespace
