#pragma once
// The application server's gRPC service: receives opens, applies and method
// calls, hands them with the caller's session token to the server core and
// streams the answers back in chunks. TLS when a certificate and key are given.
#include "appserver/ServerApi.h"
#include <QString>
#include <chrono>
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

  // What the server gives one client: request sizes, threads, streams and
  // the times after which idle calls and connections end.
  struct Limits {
    size_t anonymousRequestBytes = 1024 * 1024;  // a call without a live session
    size_t sessionRequestBytes = 64 * 1024 * 1024;
    int maxThreads = 256;                         // calls served at once, every client together
    int streamsPerSession = 16;                   // calls of one session at once
    std::chrono::milliseconds anonymousReadTime{10000};  // to send a request, without a session
    std::chrono::milliseconds sessionReadTime{120000};
    // A client that takes no reply chunk for this long (it reads slowly and
    // waits without a deadline) has its call ended, freeing the thread.
    std::chrono::milliseconds writeStallTime{60000};
    int keepaliveMs = 60000;          // a ping after this long without traffic...
    int keepaliveTimeoutMs = 20000;   // ...unanswered this long closes the connection
    int idleConnectionMs = 10 * 60 * 1000;  // a connection without calls this long is closed
    // The defaults, changed by the settings VELMOR_MAX_REQUEST_MB,
    // VELMOR_MAX_THREADS, VELMOR_MAX_STREAMS_PER_SESSION, VELMOR_IDLE_MINUTES
    // and VELMOR_WRITE_STALL_SECONDS.
    static Limits fromSettings();
  };
  void setLimits(const Limits& limits) { m_limits = limits; }  // before start()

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
  Limits m_limits = Limits::fromSettings();
  std::unique_ptr<Service> m_service;
  std::unique_ptr<grpc::Server> m_server;
  int m_port = 0;
};

} // namespace appserver
