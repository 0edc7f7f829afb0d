#pragma once
// A real SMTP server for tests (tests/common/smtp_test_server.py on
// aiosmtpd): plain, STARTTLS or implicit TLS with a certificate made for
// the test by openssl. received() reads back what it took, one JSON summary
// per message (envelope, decoded headers, body, attachments).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#ifndef VELMOR_SMTP_SERVER_SCRIPT
#error "the test target defines VELMOR_SMTP_SERVER_SCRIPT"
#endif

class SmtpTestServer {
 public:
  enum Mode { Plain, StartTls, Tls };

  // A self-signed certificate for "localhost" and 127.0.0.1 in dir: the
  // trust anchor the client is given. Returns false when openssl failed.
  static bool makeCertificate(const QString& dir, const QString& cn = QStringLiteral("localhost")) {
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + cn,
             "-addext", "subjectAltName=DNS:" + cn + ",IP:127.0.0.1", "-keyout", dir + "/key.pem", "-out",
             dir + "/cert.pem"});
    return p.waitForFinished(60000) && p.exitCode() == 0;
  }

  // Starts the server; ok() tells whether it listens.
  explicit SmtpTestServer(Mode mode, const QString& user = QString(), const QString& password = QString(),
                          bool authRequired = false) {
    if (!m_dir.isValid()) return;
    QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    QStringList args{QStringLiteral(VELMOR_SMTP_SERVER_SCRIPT), "--out", m_dir.path() + "/out", "--mode",
                     mode == Plain ? "plain" : mode == StartTls ? "starttls" : "tls"};
    if (mode != Plain) {
      if (!makeCertificate(m_dir.path())) return;
      args << "--cert" << certFile() << "--key" << m_dir.path() + "/key.pem";
    }
    if (!user.isEmpty()) args << "--user" << user << "--password" << password;
    if (authRequired) args << "--auth-required";
    const QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_proc.start(python, args);
    if (!m_proc.waitForStarted(10000)) return;
    while (m_proc.waitForReadyRead(20000)) {
      const QByteArray line = m_proc.readLine().trimmed();
      if (line.startsWith("READY ")) { m_port = line.mid(6).toUShort(); break; }
    }
  }
  ~SmtpTestServer() {
    m_proc.closeWriteChannel();
    if (!m_proc.waitForFinished(5000)) m_proc.kill(), m_proc.waitForFinished(2000);
  }

  bool ok() const { return m_port != 0; }
  quint16 port() const { return m_port; }
  QString certFile() const { return m_dir.path() + "/cert.pem"; }
  QString dir() const { return m_dir.path(); }

  // The messages taken so far, oldest first; waits up to waitMs for at least `atLeast`.
  QList<QJsonObject> received(int atLeast = 0, int waitMs = 10000) const {
    QList<QJsonObject> out;
    for (int waited = 0;; waited += 50) {
      out.clear();
      for (int n = 1; QFile::exists(QStringLiteral("%1/out/%2.json").arg(m_dir.path()).arg(n)); ++n) {
        QFile f(QStringLiteral("%1/out/%2.json").arg(m_dir.path()).arg(n));
        if (f.open(QIODevice::ReadOnly)) out << QJsonDocument::fromJson(f.readAll()).object();
      }
      if (out.size() >= atLeast || waited >= waitMs) return out;
      QThread::msleep(50);
    }
  }

 private:
  QTemporaryDir m_dir;
  QProcess m_proc;
  quint16 m_port = 0;
};
