#pragma once
// The workstation's IPv4 addresses, in the resolver's order, from its host name.
#include <QString>
#include <QStringList>

namespace workstation {

// Every IPv4 address of the host name, dotted decimal.
QStringList ipv4Addresses();
// The first of them; empty when there is none.
QString firstIPv4Address();

} // namespace workstation
