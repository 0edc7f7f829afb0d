/*
 * Resolves the machine's host name to IPv4 text, and gives an empty list when the name or its
 * lookup fails.
 */
#include "platform/WorkstationAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

namespace workstation {

QStringList ipv4Addresses() {
  char host[65] = {};
  // Passing one less than the buffer size keeps the last byte zero, so a cut name is still
  // terminated.
  if (gethostname(host, 64) != 0) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type the resolver may repeat an address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &res) != 0) return {};
  QStringList out;
  for (addrinfo* p = res; p; p = p->ai_next) {
    char buf[INET_ADDRSTRLEN] = {};
    auto* sin = reinterpret_cast<sockaddr_in*>(p->ai_addr);
    if (inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) {
      const QString a = QString::fromLatin1(buf);
      if (!out.contains(a)) out << a;
    }
  }
  freeaddrinfo(res);
  return out;
}

QString firstIPv4Address() {
  const QStringList all = ipv4Addresses();
  return all.isEmpty() ? QString() : all.first();
}

} // namespace workstation
