#pragma once
// The application server's gRPC service: receives opens, applies and method
// calls, hands them with the caller's session token to the server core and
// streams the answers back in chunks. TLS when a certificate and key are given.
#include "appserver/ServerApi.h"
#include <QString>
#include <memory>

namespace grpc { class Server; }

namespace appserver {

class GrpcServer {
 public:
  // listen: "host:port" (port 0 picks a free one, see port()).
  GrpcServer(std::shared_ptr<IServerCore> core, QString listen, QString certFile = {},
             QString keyFile = {});
  ~GrpcServer();
  GrpcServer(const GrpcServer&) = delete;
  GrpcServer& operator=(const GrpcServer&) = delete;

  // Binds and starts serving; throws remote::RemoteError when it cannot.
  void start();
  // Blocks until shutdown() (from another thread or a signal watcher).
  void wait();
  // Stops taking calls, lets running ones finish (up to a few seconds).
  void shutdown();

  int port() const { return m_port; }
  // "host:port" with the bound port.
  QString address() const;

  class Service;

 private:
  std::shared_ptr<IServerCore> m_core;
  QString m_listen, m_certFile, m_keyFile;
  std::unique_ptr<Service> m_service;
  std::unique_ptr<grpc::Server> m_server;
  int m_port = 0;
};

} // namespace appserver
