// The session the client hands the server: the globals of the load, and the one reading of a
// server's "host:port" that the launcher and the connection share.
#include "Error.h"
#include "Globals.h"
#include "SDCOMConnection.h"
#include "ServerAddress.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace zentra;

using zentra::test::S;
using zentra::test::Thrown;

namespace {

TEST(ServerAddress, ReadsHostAndPortOrRefusesThem)
{
    struct Case {
        const char* text;
        const char* host;  // null: refused
        int port;
    };
    const Case cases[] = {
        {"", "", 5432},
        {"   ", "", 5432},
        {"db.example.com", "db.example.com", 5432},
        {"10.0.0.5", "10.0.0.5", 5432},
        {"db.example.com:5433", "db.example.com", 5433},
        {"  localhost:1  ", "localhost", 1},
        {"localhost:65535", "localhost", 65535},
        {":5433", "", 5433},
        {"[::1]:6000", "::1", 6000},
        {"[fe80::1%eth0]", "fe80::1%eth0", 5432},
        {"::1", "::1", 5432},
        {"fe80::a:b:c", "fe80::a:b:c", 5432},
        {"/var/run/postgresql", "/var/run/postgresql", 5432},
        {"/tmp/zentra-pg.X1:54321", "/tmp/zentra-pg.X1", 54321},
        {"localhost:", nullptr, 0},
        {"localhost:0", nullptr, 0},
        {"localhost:65536", nullptr, 0},
        {"localhost:99999999999", nullptr, 0},
        {"localhost:abc", nullptr, 0},
        {"localhost:+5432", nullptr, 0},
        {"localhost:-1", nullptr, 0},
        {"localhost:54 32", nullptr, 0},
        {"localhost:5432x", nullptr, 0},
        {"[::1]:", nullptr, 0},
        {"[::1]:0", nullptr, 0},
        {"[::1", nullptr, 0},
        {"[::1]5432", nullptr, 0},
        {"/tmp/a:b", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.host) {
            const Error e = Thrown([&] { ServerAddress::Parse(S(c.text)); });
            EXPECT_EQ(e.Code(), ErrorCode::General);
            EXPECT_TRUE(e.Message().contains(S(c.text).trimmed())) << e.Message().toStdString();
            continue;
        }
        const ServerAddress a = ServerAddress::Parse(S(c.text));
        EXPECT_EQ(a.host.toStdString(), c.host);
        EXPECT_EQ(a.port, c.port);
    }
}

TEST(SessionConfig, IsTheLoadsSessionGlobals)
{
    struct Case {
        const char* server;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"db.example.com:5433", "db.example.com", 5433},
        {"localhost", "localhost", 5432},
        {"/var/run/postgresql", "/var/run/postgresql", 5432},
        {"[::1]:6000", "::1", 6000},
        {"", "", 5432},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        ResetSessionGlobals();
        gStProtocolo = S("PostgreSQL");
        gStAliasCnx = S("nomina");
        gStParSrv = S(c.server);
        gStParUsu = S("ADMIN");
        gStParPas = S("Clave-De-Sesion");
        gStCodiUsua = S("OTRO");
        gStPassUsua = S("Otra-Clave");
        const ServerConfig config = SDCOMConnection::SessionConfig();
        EXPECT_EQ(config.engine, S("PostgreSQL"));
        EXPECT_EQ(config.database, S("nomina"));
        EXPECT_EQ(config.host.toStdString(), c.host);
        EXPECT_EQ(config.port, c.port);
        EXPECT_EQ(config.user, S("ADMIN")) << "the load's user, not the logged-in one";
        EXPECT_EQ(config.password, S("Clave-De-Sesion"));
    }
    gStParSrv = S("db.example.com:puerto");
    EXPECT_THROW(SDCOMConnection::SessionConfig(), Error);
    gStProtocolo = S("sqlite");
    const ServerConfig file = SDCOMConnection::SessionConfig();
    EXPECT_EQ(file.host, QString()) << "a SQLite file has no server";
    EXPECT_EQ(file.port, 5432);
    gStProtocolo = S("POSTGRESQL");
    SDCOMConnection connection;
    EXPECT_EQ(Thrown([&] { connection.AppServer(); }).Message(), S("El puerto del servidor «db.example.com:puerto» no es válido."))
        << "connected with a bad port";
    ResetSessionGlobals();
}

}  // namespace
