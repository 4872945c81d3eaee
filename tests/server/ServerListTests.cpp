// A PostgreSQL session given a list of servers (a primary and its standbys) goes to the first that
// accepts writes, and comes back to one of them after losing its server.
#include "PgSession.h"
#include "ServerTestData.h"
#include "TestDatabase.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zentra::test {
namespace {

// A loopback port where nothing listens: bound for a moment, then let go.
int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port stays 0: bind then takes any free port the kernel picks, and getsockname
    // is what tells which one it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    // listen is never called, and after the close the port has no owner, so a connection to it is
    // refused at once instead of hanging.
    close(fd);
    return ntohs(a.sin_port);
}

enum class Server { Live, Down };

struct ListCase {
    const char* name;
    std::vector<Server> servers;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ServerList : public testing::TestWithParam<ListCase> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
        db = std::make_unique<TestDatabase>(Backend::Postgres);
        db->InstallSchema();
        user = db->MakeUser();
        config = db->ConfigFor(user);
        const int down = ClosedPort();
        QList<ServerHost> hosts;
        // Keeps the order of the case, since the order is what is tested. Down entries share one
        // port.
        for (Server s : GetParam().servers)
            hosts.append(s == Server::Live ? ServerHost{config.host, config.port} : ServerHost{S("127.0.0.1"), down});
        // The first server goes in the plain host and port, the rest in moreHosts: {Live, Down,
        // Live} gives the live address, then moreHosts = {closed port, live address}.
        config.host = hosts.first().host;
        config.port = hosts.first().port;
        config.moreHosts = hosts.mid(1);
    }

    std::unique_ptr<TestDatabase> db;
    TestUser user;
    ServerConfig config;
};

TEST_P(ServerList, TheSessionGoesToTheServerThatTakesWritesAndComesBackAfterLosingIt)
{
    auto server = ConnectAppServer(config);
    // Asked again from the database, because SetUp may have put the closed port in config.port.
    const int live = db->ConfigFor(user).port;
    EXPECT_EQ(Scalar(*server, S("SELECT inet_server_port()")).toInt(), live);
    server->BeginTransaction();
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
    server->CommitTransaction();
    EXPECT_EQ(server->TakeReplicationWarning(), QString()) << "no standby is named: nothing waits";

    const int pid = Scalar(*server, S("SELECT pg_backend_pid()")).toInt();
    // The second argument waits up to 5000 ms for the backend to be gone, so the next request
    // surely meets a dead session.
    db->Admin()->Query(S("SELECT pg_terminate_backend(:P, 5000)"), {pid});
    // The request that finds the loss fails and is not repeated behind the caller's back; the one
    // after it reconnects.
    const Error lost = Thrown([&] { Scalar(*server, S("SELECT COUNT(*) FROM NM_ANTCE")); });
    EXPECT_EQ(lost.Code(), ErrorCode::ConnectionLost);
    EXPECT_TRUE(lost.Message().contains(S("Se perdió la conexión"))) << lost.Message().toStdString();
    // The next request tries the list again, in order.
    EXPECT_EQ(Scalar(*server, S("SELECT COUNT(*) FROM NM_ANTCE")).toLongLong(), 1);
    // A different backend process proves this is a new session, and the port below proves it is on
    // the live server.
    EXPECT_NE(Scalar(*server, S("SELECT pg_backend_pid()")).toInt(), pid);
    EXPECT_EQ(Scalar(*server, S("SELECT inet_server_port()")).toInt(), live);
}

TEST_P(ServerList, NoServerThatTakesWritesMeansNoSession)
{
    // A session of this role is read-only, as every session of a standby is.
    PgSession(*TestPgCluster(), db->PgDatabase())
        .Must(S("ALTER ROLE ") + QStringLiteral("\"%1\"").arg(user.code)
              + S(" SET default_transaction_read_only = on"));
    // A role's default applies to sessions that start after the ALTER, so it has to come before
    // this connection.
    const Error e = Thrown([&] { ConnectAppServer(config); });
    EXPECT_EQ(e.Code(), ErrorCode::ConnectionLost);
    // config.host is the first server of the list; the loop below looks for the ports of the
    // others.
    EXPECT_TRUE(e.Message().startsWith(S("Ningún servidor de ") + config.host)) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(S("acepta grabaciones"))) << e.Message().toStdString();
    for (const ServerHost& h : config.moreHosts)
        EXPECT_TRUE(e.Message().contains(QString::number(h.port))) << "every server of the list is named";
}

// The names become part of the test names, where GoogleTest takes no spaces. The last list repeats
// a server, which must do no harm.
const ListCase kLists[] = {
    {"TheOnlyServer", {Server::Live}},
    {"AServerThatIsDownFirst", {Server::Down, Server::Live}},
    {"TheLiveServerFirst", {Server::Live, Server::Down}},
    {"DownBetweenTwiceTheSame", {Server::Live, Server::Down, Server::Live}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServerList, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zentra::test
