#pragma once
// The host's command line: how to reach the server, who logs in, what to
// hand the module and whether to run headless for a screenshot.
#include <QString>
#include <QStringList>
#include <optional>

struct HostOptions {
  bool embedded = false;      // serve the demo database in-process
  QString server;             // "host:port" for gRPC
  QString caCert;             // PEM file: gRPC over TLS
  QString user;               // empty: ask in the login window
  QString password;           // --password, else $VELMOR_PASSWORD
  bool havePassword = false;
  std::optional<QString> condition;  // argument 8
  QString screenshot;         // PNG file; empty: interactive
  QString modulePath;         // empty: libCNmDalvo.so beside the executable
  QString database;           // embedded database file; default <root>/Datos/demo.db
  int demoRows = 500;         // rows seeded into a new embedded database

  // Parses arguments (argv[0] first). On a usage error returns nullopt and
  // sets error; --help sets help to the usage text.
  static std::optional<HostOptions> parse(const QStringList& args, QString* error, QString* help);
};

// True when windows can be shown: a display is set, or Qt is told to use a
// platform that needs none (offscreen, minimal...).
bool displayAvailable();
