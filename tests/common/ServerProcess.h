#pragma once
// Starts velmor-appserver as a process on a port the system picks
// ("127.0.0.1:0") and waits for the line that names the bound address.
// Probing for a free port and binding it later races with every other test
// that listens, so the tests never choose a port themselves.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace test {

// Returns the address the server listens on, or an empty string when it
// stopped or said nothing within the wait; *output collects what it printed.
inline QString startListeningServer(QProcess& server, const QString& exe, QStringList args,
                                    QString* output = nullptr, int waitMs = 60000) {
  args << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
  server.setProcessChannelMode(QProcess::SeparateChannels);
  server.start(exe, args);
  if (!server.waitForStarted(10000)) return {};
  static const QRegularExpression listening(QStringLiteral("velmor-appserver listening on (\\S+)"));
  QString seen;
  for (int waited = 0; waited < waitMs && server.state() == QProcess::Running; waited += 100) {
    server.waitForReadyRead(100);
    seen += QString::fromUtf8(server.readAllStandardOutput());
    const auto m = listening.match(seen);
    if (m.hasMatch()) {
      if (output) *output = seen;
      return m.captured(1);
    }
  }
  seen += QString::fromUtf8(server.readAllStandardOutput()) + QString::fromUtf8(server.readAllStandardError());
  if (output) *output = seen;
  return {};
}

}  // namespace test
