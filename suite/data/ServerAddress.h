#pragma once
// Where a PostgreSQL server is, as the session (gStParSrv) and the launcher (--server) write it.
// The one reading of that text:
//
//   ""                          libpq's default host, port 5432
//   "db.example", "10.0.0.5"    that host, port 5432
//   "db.example:5433"           that host and port
//   ":5433"                     libpq's default host on that port
//   "[::1]", "[fe80::1]:5433"   an IPv6 address in brackets, with or without a port
//   "::1", "fe80::1"            an IPv6 address without brackets: all of it is the host, port 5432
//   "/var/run/postgresql"       the folder of the server's unix socket ("/run/pg:5433": its port)
//   "db1:5432,db2:5432"         the servers of one database (a primary and its standbys), each
//                               written as above, tried in order: the session goes to the first
//                               that accepts writes, so it follows the primary after a failover
//
// Blanks around the text and around each server of a list are ignored. A port is 1 to 65535
// written in decimal digits only. Refused with Error(General), naming the whole text: a bad port
// after the colon or the closing bracket (empty, letters, a sign, 0, over 65535), a bracket that
// is not closed, anything but a port after it, or an empty server in a list ("db1,", ",db2").
#include "ServerHost.h"
#include <QString>

namespace zentra {

struct ServerAddress {
    QString host;  // the first server; empty: libpq's default
    int port = 5432;
    QList<ServerHost> moreHosts;  // the servers after the first, in order

    static ServerAddress Parse(const QString& text);
    // zentra-admin's form: hosts "db1,db2" (no brackets: a host is all of an item) and ports "5432"
    // for every host or one per host ("5432,5433"; empty: 5432). Refused with Error(General): an
    // empty host in a list, a bad port, or a count of ports that is neither one nor the hosts'.
    static ServerAddress FromLists(const QString& hosts, const QString& ports);
};

}  // namespace zentra
