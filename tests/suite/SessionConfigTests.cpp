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
        const char* more = "";  // the servers after the first, as host:port,host:port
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
        // A primary and its standbys, each server as above.
        {"db1:5432,db2:5432", "db1", 5432, "db2:5432"},
        {"db1,db2:5433,db3", "db1", 5432, "db2:5433,db3:5432"},
        {" db1:5432 , db2:5433 ", "db1", 5432, "db2:5433"},
        {"[::1]:5432,[fe80::2]:6000", "::1", 5432, "fe80::2:6000"},
        {"::1,fe80::a:b", "::1", 5432, "fe80::a:b:5432"},
        {"/run/pg:5433,10.0.0.6", "/run/pg", 5433, "10.0.0.6:5432"},
        {":5433,:5434", "", 5433, ":5434"},
        {"db1,", nullptr, 0},
        {",db2", nullptr, 0},
        {"db1,,db2", nullptr, 0},
        {"db1, ,db2", nullptr, 0},
        {",", nullptr, 0},
        {"db1:5432,db2:0", nullptr, 0},
        {"db1:5432,db2:", nullptr, 0},
        {"db1:x,db2", nullptr, 0},
        {"db1,[::1", nullptr, 0},
        {"db1,[::1]x", nullptr, 0},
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
        QStringList more;
        for (const ServerHost& h : a.moreHosts) more << h.host + QLatin1Char(':') + QString::number(h.port);
        EXPECT_EQ(more.join(QLatin1Char(',')).toStdString(), c.more);
    }
}

// zentra-admin's --pg-host and --pg-port: hosts as written, one port for all or one for each.
struct ListCase {
    const char* name;
    const char* hosts;
    const char* ports;
    const char* servers;  // host:port,host:port; null: refused
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ServerLists : public testing::TestWithParam<ListCase> {};

TEST_P(ServerLists, GiveEveryHostItsPortOrAreRefused)
{
    const ListCase& c = GetParam();
    if (!c.servers) {
        const Error e = Thrown([&] { ServerAddress::FromLists(S(c.hosts), S(c.ports)); });
        EXPECT_EQ(e.Code(), ErrorCode::General);
        EXPECT_FALSE(e.Message().isEmpty());
        return;
    }
    const ServerAddress a = ServerAddress::FromLists(S(c.hosts), S(c.ports));
    QStringList servers{a.host + QLatin1Char(':') + QString::number(a.port)};
    for (const ServerHost& h : a.moreHosts) servers << h.host + QLatin1Char(':') + QString::number(h.port);
    EXPECT_EQ(servers.join(QLatin1Char(',')).toStdString(), c.servers);
}

const ListCase kLists[] = {
    {"OneHostNoPort", "db1", "", "db1:5432"},
    {"OneHostItsPort", "db1", "5433", "db1:5433"},
    {"NoHostAtAll", "", "", ":5432"},
    {"TwoHostsOnePort", "db1,db2", "5433", "db1:5433,db2:5433"},
    {"TwoHostsTheirPorts", "db1,db2", "5432,5433", "db1:5432,db2:5433"},
    {"BlanksAroundItems", " db1 , db2 ", " 5432 , 5433 ", "db1:5432,db2:5433"},
    {"IPv6WithoutBrackets", "::1,fe80::1", "5432", "::1:5432,fe80::1:5432"},
    {"TwoPortsForThreeHosts", "db1,db2,db3", "5432,5433", nullptr},
    {"TwoPortsForOneHost", "db1", "5432,5433", nullptr},
    {"AnEmptyHost", "db1,", "5432", nullptr},
    {"ABadPort", "db1,db2", "5432,abc", nullptr},
    {"APortOfZero", "db1", "0", nullptr},
    {"AnEmptyPortInTheList", "db1,db2", "5432,", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServerLists, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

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
        {"db1:5432,db2:5433", "db1", 5432},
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
        EXPECT_EQ(config.moreHosts, ServerAddress::Parse(S(c.server)).moreHosts) << "the standbys of the list";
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
