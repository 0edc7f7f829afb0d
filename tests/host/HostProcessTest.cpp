// velmor-host as a process: embedded server, command-line session, the
// stand-in module, headless screenshot; and what it says when it cannot run.
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/ServerProcess.h"

namespace {

// Runs velmor-host as a child process and judges it by exit code, standard error and the PNG it
// leaves. The fixture prepares an environment with a private suite root, tests adjust that copy
// and pass it to runHost, which waits for the end and collects both streams. What the session
// contained is read from the key=value lines the stub module prints, so those patterns must change
// together with StubModule.cpp. The last test puts a separate velmor-appserver behind the host.
QString binDir() {
  const QString env = qEnvironmentVariable("VELMOR_BIN");
  return env.isEmpty() ? QStringLiteral(VELMOR_BIN_DIR) : env;
}

struct HostRun {
  int exitCode = -1;
  QString out;
  QString err;
};

HostRun runHost(const QStringList& args, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(binDir() + "/velmor-host", args);
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void.
  EXPECT_TRUE(p.waitForStarted(10000));
  if (!p.waitForFinished(120000)) p.kill();
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

class HostProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets Qt draw without a display; WithoutDisplay takes it away again.
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("VELMOR_HOME", dir_.path() + "/root");
    // The password travels in the environment, so embeddedArgs has no password option.
    env_.insert("VELMOR_PASSWORD", "velmor");
    env_.remove("VELMOR_DEMO_PASSWORD");
  }
  QStringList embeddedArgs() const {
    return {"--embedded", "--demo-rows", "5", "--user", "admin", "--module", binDir() + "/libCNmStub.so"};
  }
  QTemporaryDir dir_;
  QProcessEnvironment env_;
};

}  // namespace

TEST_F(HostProcess, EmbeddedSessionReachesTheModuleAndScreenshotIsWritten) {
  const QString png = dir_.path() + "/form.png";
  // QProcess passes the condition as one argument with no shell in between, so its inner quotes
  // reach the host. The quoted part is what must come out as filtro.
  HostRun r = runHost(embeddedArgs() << "--condition" << "/x \"and COD_EMPR = 1\" ANDES" << "--screenshot" << png,
                  env_);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("conexion=EMBEDDED")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("usuario=admin"));
  EXPECT_TRUE(r.err.contains("filtro=and COD_EMPR = 1"));
  // Company number 1, the letter C, then nine S or N flags, as in 1CSNSNSNSNS.
  EXPECT_TRUE(r.err.contains(QRegularExpression("permisos=1C[SN]{9}"))) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("marker=present"));
  EXPECT_TRUE(r.err.contains(QRegularExpression("ProgramLogin=[02] via embedded"))) << r.err.toStdString();
  // The equals sign matters: the bare word is also part of program names such as velmor-host.
  EXPECT_FALSE((r.out + r.err).contains("=velmor"));  // the password is never printed
  QImage shot(png);
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), QSize(1200, 800));
  // (600, 400) is the centre of the 1200 x 800 image, and the colour is the one makeForm sets.
  EXPECT_EQ(shot.pixelColor(600, 400), QColor(30, 120, 200));  // the module's form fills the frame
  // The demo database was created under the suite root, and is reused.
  EXPECT_TRUE(QFileInfo::exists(dir_.path() + "/root/Datos/demo.db"));
  EXPECT_EQ(runHost(embeddedArgs() << "--screenshot" << png, env_).exitCode, 0);
}

TEST_F(HostProcess, FailuresAreReportedWithNonZeroExit) {
  const QString png = dir_.path() + "/none.png";
  env_.insert("VELMOR_PASSWORD", "mala");
  HostRun bad = runHost(embeddedArgs() << "--screenshot" << png, env_);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_FALSE(bad.err.trimmed().isEmpty());
  EXPECT_FALSE(bad.err.contains("mala"));
  EXPECT_FALSE(QFileInfo::exists(png));

  // The good password is restored so that the absent module is the only fault left in the next
  // run.
  env_.insert("VELMOR_PASSWORD", "velmor");
  QStringList noModule = embeddedArgs();
  // Replaces the value that follows --module and leaves the other arguments as they were.
  noModule[noModule.indexOf("--module") + 1] = dir_.path() + "/libNoExiste.so";
  HostRun missing = runHost(noModule << "--screenshot" << png, env_);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("libNoExiste.so")) << missing.err.toStdString();

  // Contradictory options end with 2, apart from the 1 of a failed login or module load.
  EXPECT_EQ(runHost({"--embedded", "--server", "h:1"}, env_).exitCode, 2);
}

TEST_F(HostProcess, WithoutDisplayNamesTheOptionThatWorks) {
  env_.remove("QT_QPA_PLATFORM");
  env_.remove("DISPLAY");
  env_.remove("WAYLAND_DISPLAY");
  HostRun r = runHost({"--embedded"}, env_);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(r.err.contains("No hay pantalla disponible"));
  EXPECT_TRUE(r.err.contains("--screenshot"));
  EXPECT_TRUE(r.err.contains("QT_QPA_PLATFORM=offscreen"));
}

TEST_F(HostProcess, GrpcServerSessionReachesTheModule) {
  QProcess server;
  server.setProcessEnvironment(env_);
  QString seen;
  const QString address = test::startListeningServer(
      server, binDir() + "/velmor-appserver",
      {"--db", "sqlite:" + dir_.path() + "/server.db", "--init-schema", "--seed-demo", "5"}, &seen);
  ASSERT_FALSE(address.isEmpty()) << seen.toStdString();

  const QString png = dir_.path() + "/grpc.png";
  HostRun r = runHost({"--server", address, "--user", "ADMIN", "--module", binDir() + "/libCNmStub.so",
                       "--screenshot", png},
                      env_);
  // Stopped before the checks, since a failed ASSERT returns at once and would skip this.
  server.terminate();
  server.waitForFinished(10000);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("conexion=DCOM servidor=" + address)) << r.err.toStdString();
  // The address is escaped because its dots would otherwise match any character.
  EXPECT_TRUE(r.err.contains(QRegularExpression("ProgramLogin=[02] via " + QRegularExpression::escape(address))))
      << r.err.toStdString();
  EXPECT_FALSE(QImage(png).isNull());
}
