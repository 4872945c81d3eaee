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

// A null host and an empty host mean different things here. Null marks a text that must be
// refused, and the port of such a row is never looked at. An empty host is an accepted reading
// with no host name in it, as in ":5433", which gives "" and 5433.
struct AddressCase {
    const char* name;
    const char* text;
    const char* host;  // null: refused
    int port;
    const char* more = "";  // the servers after the first, as host:port,host:port
};
// GoogleTest finds this overload by argument type and prints a failing case with it. The quotes
// let an empty or blank text be seen.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Where no port is written, 5432 is expected, and a written one must lie from 1 to 65535. An
// unbracketed text such as "fe80::a:b:c" is a host as a whole, so an IPv6 address needs brackets
// to carry a port: "[::1]:6000" gives "::1" and 6000. A wholly empty text is accepted, yet an
// empty item between commas is refused, and one bad server refuses the whole list.
const AddressCase kAddresses[] = {
    {"Empty", "", "", 5432},
    {"Blanks", "   ", "", 5432},
    {"AHostName", "db.example.com", "db.example.com", 5432},
    {"AnIPv4Address", "10.0.0.5", "10.0.0.5", 5432},
    {"AHostAndPort", "db.example.com:5433", "db.example.com", 5433},
    {"BlanksAroundAndTheLowestPort", "  localhost:1  ", "localhost", 1},
    {"TheHighestPort", "localhost:65535", "localhost", 65535},
    {"APortAlone", ":5433", "", 5433},
    {"ABracketedIPv6AndPort", "[::1]:6000", "::1", 6000},
    {"ABracketedIPv6WithAZone", "[fe80::1%eth0]", "fe80::1%eth0", 5432},
    {"AnIPv6Address", "::1", "::1", 5432},
    {"AnIPv6EndingInLetters", "fe80::a:b:c", "fe80::a:b:c", 5432},
    {"ASocketFolder", "/var/run/postgresql", "/var/run/postgresql", 5432},
    {"ASocketFolderAndPort", "/tmp/zentra-pg.X1:54321", "/tmp/zentra-pg.X1", 54321},
    {"AColonWithoutAPort", "localhost:", nullptr, 0},
    {"PortZero", "localhost:0", nullptr, 0},
    {"APortAboveTheHighest", "localhost:65536", nullptr, 0},
    {"APortBeyondAnInteger", "localhost:99999999999", nullptr, 0},
    {"LettersForThePort", "localhost:abc", nullptr, 0},
    {"APlusSign", "localhost:+5432", nullptr, 0},
    {"ANegativePort", "localhost:-1", nullptr, 0},
    {"ABlankInThePort", "localhost:54 32", nullptr, 0},
    {"ALetterAfterThePort", "localhost:5432x", nullptr, 0},
    {"ABracketedIPv6AndAColonWithoutAPort", "[::1]:", nullptr, 0},
    {"ABracketedIPv6AndPortZero", "[::1]:0", nullptr, 0},
    {"AnUnclosedBracket", "[::1", nullptr, 0},
    {"APortWithoutAColonAfterTheBracket", "[::1]5432", nullptr, 0},
    {"ASocketFolderWithLettersForThePort", "/tmp/a:b", nullptr, 0},
    // A primary and its standbys, each server as above.
    {"TwoServers", "db1:5432,db2:5432", "db1", 5432, "db2:5432"},
    {"ThreeServersSomeWithoutAPort", "db1,db2:5433,db3", "db1", 5432, "db2:5433,db3:5432"},
    {"TwoServersWithBlanks", " db1:5432 , db2:5433 ", "db1", 5432, "db2:5433"},
    {"TwoBracketedIPv6", "[::1]:5432,[fe80::2]:6000", "::1", 5432, "fe80::2:6000"},
    {"TwoIPv6", "::1,fe80::a:b", "::1", 5432, "fe80::a:b:5432"},
    {"ASocketFolderAndAnAddress", "/run/pg:5433,10.0.0.6", "/run/pg", 5433, "10.0.0.6:5432"},
    {"TwoPortsAlone", ":5433,:5434", "", 5433, ":5434"},
    {"ATrailingComma", "db1,", nullptr, 0},
    {"ALeadingComma", ",db2", nullptr, 0},
    {"TwoCommas", "db1,,db2", nullptr, 0},
    {"ABlankServer", "db1, ,db2", nullptr, 0},
    {"ACommaAlone", ",", nullptr, 0},
    {"PortZeroOnTheSecond", "db1:5432,db2:0", nullptr, 0},
    {"NoPortOnTheSecond", "db1:5432,db2:", nullptr, 0},
    {"LettersForTheFirstPort", "db1:x,db2", nullptr, 0},
    {"AnUnclosedBracketOnTheSecond", "db1,[::1", nullptr, 0},
    {"ALetterAfterTheSecondsBracket", "db1,[::1]x", nullptr, 0},
};

class ServerAddressText : public testing::TestWithParam<AddressCase> {};

// A null host sends the row down the refusal branch, which returns early. The checks below it
// therefore run on accepted texts only, and c.host can be compared there without a null test.
TEST_P(ServerAddressText, IsReadAsHostAndPortOrRefused)
{
    const AddressCase& c = GetParam();
    if (!c.host) {
        const Error e = Thrown([&] { ServerAddress::Parse(S(c.text)); });
        EXPECT_EQ(e.Code(), ErrorCode::General);
        // The message has to quote the refused text, so that whoever typed it can find it. The
        // expected part is trimmed, which lets the message carry the text with or without its
        // outer blanks.
        EXPECT_TRUE(e.Message().contains(S(c.text).trimmed())) << e.Message().toStdString();
        return;
    }
    const ServerAddress a = ServerAddress::Parse(S(c.text));
    EXPECT_EQ(a.host.toStdString(), c.host);
    EXPECT_EQ(a.port, c.port);
    // The further servers are joined back into one text to compare them in a single check, order
    // included. Brackets are not put back: host "fe80::2" with port 6000 becomes "fe80::2:6000",
    // which is how the table writes it. For one server the join gives "", the default of more, so
    // those rows also prove that no extra server appeared.
    QStringList more;
    for (const ServerHost& h : a.moreHosts) more << h.host + QLatin1Char(':') + QString::number(h.port);
    EXPECT_EQ(more.join(QLatin1Char(',')).toStdString(), c.more);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerAddressText, testing::ValuesIn(kAddresses),
                         zentra::test::CaseParamName<AddressCase>);

// zentra-admin's --pg-host and --pg-port: hosts as written, one port for all or one for each.
struct ListCase {
    const char* name;
    const char* hosts;
    const char* ports;
    // Unlike the more field of AddressCase, this text includes the first server.
    const char* servers;  // host:port,host:port; null: refused
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ServerLists : public testing::TestWithParam<ListCase> {};

// Here a refusal needs only the General code and some message, whereas the test of Parse also
// looks for the refused text in it.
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
    // The first server and the further ones go into one list, so a row checks the order and the
    // ports of all of them at once. With no host the first item is just ":5432".
    QStringList servers{a.host + QLatin1Char(':') + QString::number(a.port)};
    for (const ServerHost& h : a.moreHosts) servers << h.host + QLatin1Char(':') + QString::number(h.port);
    EXPECT_EQ(servers.join(QLatin1Char(',')).toStdString(), c.servers);
}

// An empty port text gives each host 5432, and a single port is spread over all the hosts:
// "db1,db2" with "5433" gives db1:5433 and db2:5433. With several ports the counts must match, so
// two ports are refused for three hosts and also for one. An empty item inside either list is
// refused, although a wholly empty list is not.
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

// GoogleTest builds each test's name from this text, so the names in the table must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ServerLists, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

struct SessionCase {
    const char* name;
    const char* server;
    const char* host;
    int port;
};
void PrintTo(const SessionCase& c, std::ostream* os) { *os << '"' << c.server << '"'; }

// These rows only show that the session's server text goes through the same reading as above; the
// odd spellings stay in the table of addresses.
const SessionCase kSessions[] = {
    {"AHostAndPort", "db.example.com:5433", "db.example.com", 5433},
    {"AHostAlone", "localhost", "localhost", 5432},
    {"ASocketFolder", "/var/run/postgresql", "/var/run/postgresql", 5432},
    {"ABracketedIPv6AndPort", "[::1]:6000", "::1", 6000},
    {"NoServer", "", "", 5432},
    {"APrimaryAndAStandby", "db1:5432,db2:5433", "db1", 5432},
};

class SessionConfig : public testing::TestWithParam<SessionCase> {};

TEST_P(SessionConfig, IsTheLoadsSessionGlobals)
{
    const SessionCase& c = GetParam();
    // The session globals belong to the whole process, so they are cleared before the test fills
    // them and again at its end. Otherwise values from one test would reach the next.
    ResetSessionGlobals();
    gStProtocolo = S("PostgreSQL");
    gStAliasCnx = S("nomina");
    gStParSrv = S(c.server);
    gStParUsu = S("ADMIN");
    gStParPas = S("Clave-De-Sesion");
    // The logged-in user and password differ on purpose from the load's own. If both pairs were
    // equal, a configuration built from the wrong pair would still pass.
    gStCodiUsua = S("OTRO");
    gStPassUsua = S("Otra-Clave");
    const ServerConfig config = SDCOMConnection::SessionConfig();
    EXPECT_EQ(config.engine, S("PostgreSQL"));
    EXPECT_EQ(config.database, S("nomina"));
    EXPECT_EQ(config.host.toStdString(), c.host);
    EXPECT_EQ(config.port, c.port);
    // The expected standbys come from Parse itself, whose results the table of addresses already
    // pins down. For rows with one server both lists are empty.
    EXPECT_EQ(config.moreHosts, ServerAddress::Parse(S(c.server)).moreHosts) << "the standbys of the list";
    EXPECT_EQ(config.user, S("ADMIN")) << "the load's user, not the logged-in one";
    EXPECT_EQ(config.password, S("Clave-De-Sesion"));
    ResetSessionGlobals();
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionConfig, testing::ValuesIn(kSessions), zentra::test::CaseParamName<SessionCase>);

// A port that is no number is refused when the session is read, and a SQLite file has no server.
TEST(SessionGlobals, ABadPortIsRefusedAndASqliteFileHasNoServer)
{
    ResetSessionGlobals();
    gStProtocolo = S("PostgreSQL");
    gStAliasCnx = S("nomina");
    gStParUsu = S("ADMIN");
    gStParPas = S("Clave-De-Sesion");
    gStCodiUsua = S("OTRO");
    gStPassUsua = S("Otra-Clave");
    gStParSrv = S("db.example.com:puerto");
    EXPECT_THROW(SDCOMConnection::SessionConfig(), Error);
    // The bad server text is still set at this point. That the call now succeeds shows that the
    // server text is not read for a SQLite session, and the lower-case name shows that the engine
    // is recognised in that spelling too.
    gStProtocolo = S("sqlite");
    const ServerConfig file = SDCOMConnection::SessionConfig();
    EXPECT_EQ(file.host, QString()) << "a SQLite file has no server";
    EXPECT_EQ(file.port, 5432);
    gStProtocolo = S("POSTGRESQL");
    SDCOMConnection connection;
    // The connection is built outside the checked call, so it is AppServer() that must report the
    // bad port, not the constructor. The exact message tells this refusal apart from a failed
    // attempt to connect.
    EXPECT_EQ(Thrown([&] { connection.AppServer(); }).Message(),
              S("El puerto del servidor «db.example.com:puerto» no es válido."))
        << "connected with a bad port";
    ResetSessionGlobals();
}

}  // namespace
