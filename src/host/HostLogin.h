#pragma once
// Connecting and logging in: from the command line, or through the login
// window until the user gets in or gives up.
#include "host/HostConnection.h"
#include "host/HostOptions.h"

#include <QString>
#include <memory>

struct HostSession {
  std::unique_ptr<HostConnection> connection;
  HostLoginResult login;
  QString user;
  QString password;
};

// The program the host logs in for.
inline const QString kHostProgram = QStringLiteral("VNmDalvo");

// Returns false when the user gives up (or, headless, on the first
// failure). A failed attempt in the window shows the server's message and
// asks again.
bool logIn(const HostOptions& o, HostSession& s);
