#pragma once
// Test helper: a remote server that hands out one already-open connection
// (for client datasets in tests that need no connection component).
#include "platform/db/TCustomRemoteServer.h"

namespace test {

class FixedRemoteServer : public TCustomRemoteServer {
 public:
  explicit FixedRemoteServer(remote::AppServerPtr conn) : m_conn(std::move(conn)) {}
  remote::AppServerPtr appServer() override { return m_conn; }
  bool connected() const override { return true; }
 private:
  remote::AppServerPtr m_conn;
};

} // namespace test
