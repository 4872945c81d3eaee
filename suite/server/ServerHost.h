#pragma once
// One PostgreSQL server of a database that may be served by several: a primary and its standbys.
#include <QList>
#include <QString>

namespace zentra {

struct ServerHost {
    QString host;  // name, address, or the folder of the server's unix socket; empty: libpq's default
    int port = 5432;
    friend bool operator==(const ServerHost&, const ServerHost&) = default;
};

}  // namespace zentra
