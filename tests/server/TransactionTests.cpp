/*
 * Checks what a client session promises about transactions: what is stored, what other sessions
 * see and when, and how failures are told. The tests common to both engines work through one
 * session and watch through a second one of the same user, which sees committed rows alone. The
 * rest provoke what belongs to one engine: waiting for the write lock of a SQLite file, and
 * deadlocks and ended sessions in PostgreSQL. Nearly all of them store advances under distinct
 * keys and then count the table, so the expected numbers are totals that start from an empty
 * NM_ANTCE.
 */
#include "PgDriver.h"
#include "ServerOptions.h"
#include "ServerTestData.h"
#include "TestDatabase.h"
#include <future>
#include <thread>

namespace zentra::test {
namespace {

const char kCount[] = "SELECT COUNT(*) FROM NM_ANTCE";

class Transactions : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so without
        // this check the lines below would go on with a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        user = Db().MakeUser();
        server = Db().Connect(user);
        // A session of its own, so that its counts leave out what the first has not committed.
        other = Db().Connect(user);
    }
    qlonglong Count(IAppServer& s) { return Scalar(s, S(kCount)).toLongLong(); }

    TestUser user;
    std::unique_ptr<IAppServer> server, other;
};

TEST_P(Transactions, RollbackLeavesNothing)
{
    server->BeginTransaction();
    EXPECT_TRUE(server->InTransaction());
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
    // The statement goes as a list of lines. It has no WHERE and still reports 1 row, the one just
    // inserted, which shows that it runs inside the open transaction.
    QVariant sql = QVariantList{S("UPDATE NM_ANTCE SET VAL_ANTI = 9\r\n")}, rows;
    QString error;
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(0));
    EXPECT_EQ(rows, QVariant(1));
    server->RollbackTransaction();
    EXPECT_FALSE(server->InTransaction());
    // Both sessions are asked: the first would still see its own uncommitted row if the rollback
    // had not reached the engine.
    EXPECT_EQ(Count(*server), 0);
    EXPECT_EQ(Count(*other), 0);
}

TEST_P(Transactions, CommittedWorkIsSeenByOthersOnlyAfterCommit)
{
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));  // autocommits
    EXPECT_EQ(Count(*other), 1);
    server->BeginTransaction();
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2));
    EXPECT_EQ(Count(*other), 1);
    server->CommitTransaction();
    EXPECT_EQ(Count(*other), 2);
}

TEST_P(Transactions, AFailureRollsBackAtOnceAndRefusesTheRest)
{
    server->BeginTransaction();
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
    // Repeats the key (1, 1) inside the transaction to make a statement fail.
    EXPECT_EQ(Thrown([&] { server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1)); }).Code(),
              ErrorCode::DuplicateKey);
    EXPECT_EQ(Count(*other), 0);  // not left half-open: the other connection is not kept waiting
    // The engine has rolled back already, but for the client the transaction stays open until it
    // ends it, and the calls made meanwhile are refused.
    EXPECT_TRUE(server->InTransaction());
    // Nothing may slip in as autocommitted work under a failed transaction.
    EXPECT_THROW(server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2)), Error);
    QVariant sql = QVariantList{S("DELETE FROM NM_ANTCE")}, rows;
    QString error;
    // The same refusal as above, told by EjecutarSQL's return value and error text instead of an
    // exception.
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(1));
    EXPECT_FALSE(error.isEmpty());
    // This commit must fail, or the client would take the lost work as saved. It still closes the
    // transaction, so no rollback is needed after it.
    EXPECT_THROW(server->CommitTransaction(), Error);
    EXPECT_FALSE(server->InTransaction());
    EXPECT_EQ(Count(*other), 0);
    // The connection is usable again.
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 3));
    EXPECT_EQ(Count(*other), 1);
}

TEST_P(Transactions, MisuseIsRefused)
{
    EXPECT_THROW(server->CommitTransaction(), Error);
    // A rollback with nothing open is harmless, so cleanup code may call it without asking first.
    EXPECT_NO_THROW(server->RollbackTransaction());
    server->BeginTransaction();
    // The refused begin leaves the first transaction open, and the rollback below ends it.
    EXPECT_THROW(server->BeginTransaction(), Error);
    server->RollbackTransaction();
}

TEST_P(Transactions, RequestCountCountsEveryCall)
{
    const qint64 before = server->RequestCount();
    server->BeginTransaction();
    Select(*server, S(kCount));
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
    server->CommitTransaction();
    QVariant sql = QVariantList{S("DELETE FROM NM_DANTC")}, rows, result;
    QString error;
    server->EjecutarSQL(sql, rows, error);
    server->ExecRemoteFunction(S("NoExiste"), QVariantList{}, result, error);
    // Begin, Select, ApplyUpdate, Commit, EjecutarSQL and ExecRemoteFunction: 6. The outcome of
    // the last two is not looked at, as a call counts however it ends.
    EXPECT_EQ(server->RequestCount() - before, 6);
}

// Reads shared for a report page: on SQLite they see one snapshot, and anything else ends it
// first, so no write waits behind it or slips into it.
TEST_P(Transactions, SharedReadsEndAtTheFirstOtherRequestAndWhenTurnedOff)
{
    const bool snapshot = GetParam() == Backend::Sqlite;
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
    server->ShareReads(true);
    // This read opens the snapshot on SQLite. The commit that follows is therefore too late for
    // it: 1 row there, 2 on PostgreSQL.
    EXPECT_EQ(Count(*server), 1);
    other->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2));
    EXPECT_EQ(Count(*server), snapshot ? 1 : 2) << "another session's commit during the shared reads";
    // The snapshot is the session's own affair and must not look like a transaction the client
    // opened.
    EXPECT_FALSE(server->InTransaction());
    // A write ends the snapshot first and is stored at once.
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 3));
    EXPECT_EQ(Count(*other), 3);
    // Sees all 3 rows, so the old snapshot is gone, and opens a new one for BeginTransaction to
    // end.
    EXPECT_EQ(Count(*server), 3);
    // So does a transaction, which stays the client's own.
    server->BeginTransaction();
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 4));
    EXPECT_EQ(Count(*other), 3);
    server->CommitTransaction();
    EXPECT_EQ(Count(*other), 4);
    QVariant sql = QVariantList{S("DELETE FROM NM_ANTCE WHERE RMT_ANTI = 4")}, rows;
    QString error;
    // Not just a check: it opens a shared read again, so that EjecutarSQL has one to end before
    // its DELETE.
    EXPECT_EQ(Count(*server), 4);
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(0)) << error.toStdString();
    EXPECT_EQ(Count(*other), 3);
    // Turned off, the next read sees the latest commit.
    EXPECT_EQ(Count(*server), 3);
    // Committed after the read above, so a snapshot still open would hide it. Rows 1, 2, 3 and 5
    // make the 4 expected once sharing is off.
    other->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 5));
    server->ShareReads(false);
    EXPECT_EQ(Count(*server), 4);
    other->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 6));
    // With sharing off, the previous read left no snapshot behind, so row 6 shows at once.
    EXPECT_EQ(Count(*server), 5);
}

INSTANTIATE_TEST_SUITE_P(Engines, Transactions, AllBackends(), BackendParamName);

// Two writers at once on one SQLite file: the second waits for the first instead of failing.
TEST(SqliteWriters, TwoConnectionsWritingAtOnceBothSucceed)
{
    TestDatabase db(Backend::Sqlite);
    db.InstallSchema();
    const TestUser user = db.MakeUser();
    auto first = db.Connect(user);
    auto second = db.Connect(user);

    std::promise<void> firstHoldsTheLock;
    std::thread writer([&] {
        first->BeginTransaction();
        first->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
        // Signalled after the write, so the second thread starts while the lock is surely held.
        // The pause then keeps it waiting, and must stay well under the busy timeout of the
        // sessions.
        firstHoldsTheLock.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first->CommitTransaction();
    });
    firstHoldsTheLock.get_future().wait();
    // An exception that left the thread would end the whole program, so it is carried out here and
    // read after the join.
    std::exception_ptr failure;
    std::thread waiter([&] {
        try {
            second->BeginTransaction();  // BEGIN IMMEDIATE waits for the first writer
            second->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2));
            second->CommitTransaction();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    writer.join();
    waiter.join();
    EXPECT_FALSE(failure);
    EXPECT_EQ(Scalar(*second, S(kCount)).toLongLong(), 2);
}

// Where the wait runs out: at the write itself when it commits on its own, or already at
// BeginTransaction.
struct BusyCase {
    const char* name;
    bool inTransaction;
};
void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

const BusyCase kBusy[] = {{"Autocommit", false}, {"BeginImmediate", true}};

class SqliteBusyWriter : public testing::TestWithParam<BusyCase> {};

TEST_P(SqliteBusyWriter, WaitingLongerThanTheTimeoutIsToldTheDatabaseIsBusy)
{
    TestDatabase db(Backend::Sqlite);
    db.InstallSchema();
    const TestUser user = db.MakeUser();
    auto holder = db.Connect(user);
    const int saved = SqliteBusyTimeoutMs();
    // Set just around one Connect, so that the impatient session alone gets 100 ms. The holder
    // connected before with the usual timeout, and later sessions get it back.
    SetSqliteBusyTimeoutMs(100);
    auto impatient = db.Connect(user);
    SetSqliteBusyTimeoutMs(saved);

    holder->BeginTransaction();
    holder->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
    const Error e = Thrown([&] {
        if (GetParam().inTransaction) impatient->BeginTransaction();
        impatient->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2));
    });
    EXPECT_EQ(e.Code(), ErrorCode::Busy);
    EXPECT_EQ(e.Message(), S("La base de datos está ocupada por otro usuario; intente de nuevo."));
    // Also in the BeginImmediate case: a begin that failed leaves nothing for the client to end.
    EXPECT_FALSE(impatient->InTransaction());
    holder->CommitTransaction();
    // The session that was refused still works, and sees the holder's row and not its own.
    EXPECT_EQ(Scalar(*impatient, S(kCount)).toLongLong(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SqliteBusyWriter, testing::ValuesIn(kBusy), CaseParamName<BusyCase>);

// A deadlock between two sessions: the loser's transaction is rolled back and reported as busy.
TEST(PostgresFaults, DeadlockRollsTheLoserBackWithAClearMessage)
{
    ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
    TestDatabase db(Backend::Postgres);
    db.InstallSchema();
    const TestUser user = db.MakeUser();
    auto a = db.Connect(user);
    auto b = db.Connect(user);
    a->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
    a->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2));
    // Adds to the stored value, and NewAdvance starts it at 0, so the sum at the end counts the
    // updates that were kept.
    const char* touch = "UPDATE NM_ANTCE SET COD_REGI = COD_REGI + 1 WHERE RMT_ANTI = :R";

    a->BeginTransaction();
    b->BeginTransaction();
    // One after the other on this thread, so each session holds its own row before either asks for
    // the other's.
    Select(*a, S(touch), {1});
    Select(*b, S(touch), {2});
    // Gives nothing if the session got the second row and committed, else the error. The loser has
    // to roll back to close its transaction before it is used again.
    auto crossed = [&](IAppServer& s, int row) -> std::optional<Error> {
        try {
            Select(s, S(touch), {row});
            s.CommitTransaction();
            return std::nullopt;
        } catch (const Error& e) {
            s.RollbackTransaction();
            return e;
        }
    };
    // Both must run at the same time. A deferred call would wait for the other session's row in
    // get(), with the other one not yet started.
    auto fa = std::async(std::launch::async, [&] { return crossed(*a, 2); });
    auto fb = std::async(std::launch::async, [&] { return crossed(*b, 1); });
    const std::optional<Error> ea = fa.get(), eb = fb.get();
    ASSERT_NE(ea.has_value(), eb.has_value()) << "exactly one side loses";
    // Which side PostgreSQL picks as the loser is not fixed, so the test takes whichever has the
    // error.
    const Error& lost = ea ? *ea : *eb;
    EXPECT_EQ(lost.Code(), ErrorCode::Busy);
    EXPECT_TRUE(lost.Message().contains(S("intente de nuevo"))) << lost.Message().toStdString();
    // Only the winner's two increments are stored.
    EXPECT_EQ(Scalar(*a, S("SELECT SUM(COD_REGI) FROM NM_ANTCE")).toLongLong(), 2);
}

TEST(PostgresFaults, LostConnectionIsReportedThenReestablished)
{
    ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
    TestDatabase db(Backend::Postgres);
    db.InstallSchema();
    auto server = db.Connect(db.MakeUser());
    const int pid = Scalar(*server, S("SELECT pg_backend_pid()")).toInt();
    db.Admin()->Query(S("SELECT pg_terminate_backend(:P, 5000)"), {pid});

    const Error e = Thrown([&] { Select(*server, S(kCount)); });
    EXPECT_EQ(e.Code(), ErrorCode::ConnectionLost);
    EXPECT_TRUE(e.Message().startsWith(S("Se perdió la conexión con el servidor de base de datos")));
    // Outside a transaction the next request reconnects by itself, and the new process number
    // below confirms it.
    EXPECT_EQ(Scalar(*server, S(kCount)).toLongLong(), 0);
    EXPECT_NE(Scalar(*server, S("SELECT pg_backend_pid()")).toInt(), pid);
}

struct SessionEndCase {
    const char* what;
    bool beforeCommit;
};
void PrintTo(const SessionEndCase& c, std::ostream* os) { *os << c.what; }

const SessionEndCase kSessionEnds[] = {{"between two statements", false}, {"right before the commit", true}};

class SessionEndedMidSave : public testing::TestWithParam<SessionEndCase> {};

// The session of a save ended by the server (pg_terminate_backend, as a restart or an
// administrator would): between two statements of the save, or after the last one, right before
// its COMMIT. The save is never reported done, nothing of it is stored, and the next save, on a
// new session, goes through.
TEST_P(SessionEndedMidSave, IsNeverReportedDoneAndTheNextSaveWorks)
{
    ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
    TestDatabase db(Backend::Postgres);
    db.InstallSchema();
    const TestUser user = db.MakeUser();
    const auto admin = db.Admin();
    // Counts through the administrator's connection, which stays alive and sees committed rows
    // alone.
    auto count = [&] { return admin->Query(S(kCount)).rows.value(0).value(0).toLongLong(); };
    const SessionEndCase& c = GetParam();
    auto server = db.Connect(user);
    auto endSession = [&] {
        // The session is asked for its own process number just before it is ended, since a
        // reconnection would have changed it.
        admin->Query(S("SELECT pg_terminate_backend(:P, 5000)"), {Scalar(*server, S("SELECT pg_backend_pid()"))});
    };
    server->BeginTransaction();
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
    Error lost = Error(QString());
    if (c.beforeCommit) {
        server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2));
        endSession();
        lost = Thrown([&] { server->CommitTransaction(); });
    } else {
        endSession();
        // The loss shows at the next statement. The commit after it must fail too, or the caller
        // would believe the first advance saved.
        lost = Thrown([&] { server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2)); });
        EXPECT_THROW(server->CommitTransaction(), Error) << "a commit after the loss went through";
    }
    EXPECT_EQ(lost.Code(), ErrorCode::ConnectionLost);
    EXPECT_TRUE(lost.Message().startsWith(S("Se perdió la conexión con el servidor de base de datos")))
        << lost.Message().toStdString();
    EXPECT_TRUE(lost.Message().contains(S("se descartó"))) << "the server ended the session before the commit";
    // Unlike a failed statement, a lost session leaves no transaction for the client to close.
    EXPECT_FALSE(server->InTransaction());
    EXPECT_EQ(count(), 0);

    server->BeginTransaction();
    // The same keys as in the lost save: had any of it been stored, this would be refused as a
    // duplicate.
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 2));
    server->CommitTransaction();
    EXPECT_EQ(count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionEndedMidSave, testing::ValuesIn(kSessionEnds), CaseParamName<SessionEndCase>);

}  // namespace
}  // namespace zentra::test
