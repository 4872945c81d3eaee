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
//
// Blanks around the text are ignored. A port is 1 to 65535 written in decimal digits only.
// Refused with Error(General), naming the text: a bad port after the colon or the closing bracket
// (empty, letters, a sign, 0, over 65535), a bracket that is not closed, or anything but a port
// after it.
#include <QString>

namespace zentra {

struct ServerAddress {
    QString host;  // empty: libpq's default
    int port = 5432;

    static ServerAddress Parse(const QString& text);
};

}  // namespace zentra
