// On PostgreSQL any role that may update a table may LOCK it, and any role may hold an advisory
// key in an open transaction: another user's save then waits only as long as the session's lock
// timeout, is told the database is busy, leaves nothing half-saved, and goes through once the
// locker lets go. A key held for a whole session is not an application role's to take.
#include "EmbeddedSql.h"
#include "PgSession.h"
#include "Schema.h"
#include "ServerOptions.h"
#include "ServerTestData.h"
#include "SqlDriver.h"
#include "TestDatabase.h"
#include <functional>

namespace zentra::test {
namespace {

// The server's limits for the sessions a test opens, given back at its end.
class SessionLimits {
public:
    SessionLimits(int lockMs, int statementMs) : m_lock(PgLockTimeoutMs()), m_statement(PgStatementTimeoutMs())
    {
        SetPgLockTimeoutMs(lockMs);
        SetPgStatementTimeoutMs(statementMs);
    }
    ~SessionLimits()
    {
        SetPgLockTimeoutMs(m_lock);
        SetPgStatementTimeoutMs(m_statement);
    }

private:
    int m_lock, m_statement;
};

RowDelta Line(int advance)
{
    RowDelta d;
    d.table = S("NM_DANTC");
    for (const auto& [name, value] : {std::pair{"COD_EMPR", QVariant(1)}, {"RMT_ANTI", QVariant(advance)},
                                      {"COD_CONC", QVariant(120)}, {"SEC_CONC", QVariant(0)},
                                      {"VAL_CONC", QVariant(250000.0)}}) {
        DeltaField f;
        f.name = S(name);
        f.newValue = value;
        d.fields.append(f);
    }
    return d;
}

// An advance saved as the module saves one: its concept line, the numbering held, the advance.
void Save(IAppServer& server, int advance)
{
    server.BeginTransaction();
    try {
        server.ApplyUpdate(S("DtsPNmDAntc"), Line(advance));
        server.SerializeNumbering(1);
        server.ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, advance));
        server.CommitTransaction();
    } catch (...) {
        server.RollbackTransaction();
        throw;
    }
}

class PgLocks : public testing::Test {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
        db = std::make_unique<TestDatabase>(Backend::Postgres);
        db->InstallSchema();
        clerk = db->MakeUser(S("OP"), {1});
        other = db->MakeUser(S("OP"), {1});
        admin = std::make_unique<PgSession>(*TestPgCluster(), db->PgDatabase());
    }
    std::unique_ptr<PgSession> SessionOf(const TestUser& user)
    {
        return std::make_unique<PgSession>(*TestPgCluster(), db->PgDatabase(), user.code, user.password);
    }
    QString Stored()
    {
        return admin->Must(S("SELECT (SELECT COUNT(*) FROM NM_DANTC) || ' ' || (SELECT COUNT(*) FROM NM_ANTCE)"))
            .Value();
    }
    std::unique_ptr<TestDatabase> db;
    TestUser clerk, other;
    std::unique_ptr<PgSession> admin;
};

TEST_F(PgLocks, ASaveThatWaitsForAnotherUsersLockIsToldBusyAndLeavesNothing)
{
    const SessionLimits limits(200, 120000);
    struct Locker {
        const char* what;
        const char* takes;
    };
    const Locker lockers[] = {
        {"the advances' table locked", "BEGIN; LOCK TABLE NM_ANTCE IN ACCESS EXCLUSIVE MODE"},
        // The key the server holds while a save numbers the advances of company 1 without a counter.
        {"the numbering's key held", "BEGIN; SELECT pg_advisory_xact_lock(73020, 1)"},
    };
    int advance = 0;
    for (const Locker& l : lockers) {
        SCOPED_TRACE(l.what);
        auto server = db->Connect(clerk);
        const auto locker = SessionOf(other);
        locker->Must(S(l.takes));
        const Error e = Thrown([&] { Save(*server, ++advance); });
        EXPECT_EQ(e.Code(), ErrorCode::Busy);
        EXPECT_EQ(e.Message().toStdString(), msg::Busy().toStdString());
        EXPECT_FALSE(e.Details().isEmpty());
        EXPECT_FALSE(server->InTransaction());

        // The locked table cannot even be read until the locker lets go.
        locker->Must(S("ROLLBACK"));
        EXPECT_EQ(Stored(), QString::number(advance - 1) + S(" ") + QString::number(advance - 1))
            << "half a save was kept";
        EXPECT_NO_THROW(Save(*server, advance));
        EXPECT_EQ(Stored(), QString::number(advance) + S(" ") + QString::number(advance));
    }
}

TEST_F(PgLocks, AStatementThatRunsPastTheLimitIsToldBusy)
{
    const SessionLimits limits(200, 300);
    auto server = db->Connect(clerk);
    const Error e = Thrown([&] { Select(*server, S("SELECT pg_sleep(30)")); });
    EXPECT_EQ(e.Code(), ErrorCode::Busy);
    EXPECT_EQ(e.Message().toStdString(), msg::Busy().toStdString());
    EXPECT_EQ(Scalar(*server, S("SELECT 1")).toInt(), 1) << "the session goes on";
}

TEST_F(PgLocks, TheLimitsHoldAgainAfterTheSessionWasEnded)
{
    const SessionLimits limits(250, 7000);
    auto server = db->Connect(clerk);
    const int pid = Scalar(*server, S("SELECT pg_backend_pid()")).toInt();
    admin->Must(S("SELECT pg_terminate_backend(%1, 5000)").arg(pid));
    EXPECT_EQ(Thrown([&] { Select(*server, S("SELECT 1")); }).Code(), ErrorCode::ConnectionLost);
    EXPECT_NE(Scalar(*server, S("SELECT pg_backend_pid()")).toInt(), pid);
    EXPECT_EQ(Scalar(*server, S("SHOW lock_timeout")).toString(), S("250ms"));
    EXPECT_EQ(Scalar(*server, S("SHOW statement_timeout")).toString(), S("7s"));
}

// Every overload of the session-level forms; the transaction-level ones the numbering uses.
const char* const kSessionLocks[] = {
    "pg_advisory_lock(1)",         "pg_advisory_lock(73020, 1)",         "pg_advisory_lock_shared(1)",
    "pg_advisory_lock_shared(73020, 1)", "pg_try_advisory_lock(1)",    "pg_try_advisory_lock(73020, 1)",
    "pg_try_advisory_lock_shared(1)", "pg_try_advisory_lock_shared(73020, 1)",
};
const char* const kTransactionLocks[] = {"pg_advisory_xact_lock(1)", "pg_advisory_xact_lock(73020, 1)",
                                         "pg_try_advisory_xact_lock(73020, 1)"};

TEST_F(PgLocks, AnApplicationRoleMayHoldAKeyOnlyForATransaction)
{
    const auto session = SessionOf(other);  // a role as zentra-admin add-user makes them
    for (const char* call : kSessionLocks) {
        SCOPED_TRACE(call);
        const PgOutcome out = session->Exec(S("SELECT ") + S(call));
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.sqlstate, QByteArray("42501")) << out.error.toStdString();
    }
    for (const char* call : kTransactionLocks) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(session->Exec(S("BEGIN; SELECT ") + S(call) + S("; COMMIT")).ok);
    }
}

// An owner of the database who is no superuser may not take functions of the catalog away: the
// schema still installs, the keys stay open to everyone until a superuser runs the step again.
TEST(PgSessionLocksUnderAnOwner, TheSchemaInstallsAndASuperuserTakesTheKeysAwayLater)
{
    ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
    const PgCluster cluster = *TestPgCluster();
    TempPgDatabase database(cluster);
    const QString owner = S("zo") + RandomText(10).toLower(), ownerPassword = RandomText(16);
    database.AdoptRole(owner);
    const PgSession superuser(cluster, database.Name());
    superuser.Must(S("CREATE ROLE %1 LOGIN CREATEROLE PASSWORD %2")
                       .arg(superuser.Identifier(owner), superuser.Literal(ownerPassword)));
    superuser.Must(
        S("ALTER DATABASE %1 OWNER TO %2").arg(superuser.Identifier(database.Name()), superuser.Identifier(owner)));

    ServerConfig config;
    config.engine = S("POSTGRESQL");
    config.host = cluster.host;
    config.port = cluster.port;
    config.database = database.Name();
    config.user = owner;
    config.password = ownerPassword;
    auto admin = AdminConnection::Open(config);
    EXPECT_EQ(admin->ApplySchema(), LatestSchemaVersion());
    NewUser clerk;
    clerk.code = S("T") + RandomText(7).toUpper();
    clerk.name = S("EMPLEADA");
    clerk.type = S("OP");
    clerk.password = RandomText(16);
    clerk.companies = {1};
    database.AdoptRole(clerk.code);
    admin->AddUser(clerk);

    const PgSession session(cluster, database.Name(), clerk.code, clerk.password);
    EXPECT_TRUE(session.Exec(S("SELECT pg_advisory_lock(1)")).ok) << "the limit the README tells of";
    EXPECT_TRUE(session.Exec(S("SELECT pg_advisory_unlock(1)")).ok);

    for (int i = 0; i < embedded::kSchemaFileCount; ++i)
        if (embedded::kSchemaFiles[i].version == 3) superuser.Must(QString::fromUtf8(embedded::kSchemaFiles[i].text));
    for (const char* call : kSessionLocks) {
        SCOPED_TRACE(call);
        EXPECT_EQ(session.Exec(S("SELECT ") + S(call)).sqlstate, QByteArray("42501"));
    }
}

}  // namespace
}  // namespace zentra::test
