#pragma once
// PostgreSQL through libpq. Values travel as text parameters of type 0, so the server gives each
// the type of the column it meets; results come back as text and are read by the column's type,
// a row at a time as they arrive (single-row mode), straight into the typed rows: the whole result
// is never held beside them.
//
// Round trips: every request is one pipeline (libpq's pipeline mode) and costs one round trip,
// whatever it carries: a statement not yet prepared is prepared in the same pipeline, a BEGIN
// goes with the transaction's first statement, and what Defer holds (inside a transaction: locks,
// inserts) goes ahead of the next request or of the COMMIT. RunMany sends several statements in
// one pipeline.
#include "ServerHost.h"
#include "SqlDriver.h"
#include <QHash>
#include <vector>

struct pg_conn;
struct pg_result;

namespace zentra {

// host:port and then moreHosts are tried in order; the session goes to the first server that
// accepts writes (a primary, never a standby), and so does every reconnection.
struct PgLogin {
    QString host;      // name, address, or the folder of the server's unix socket; empty: libpq's default
    int port = 5432;
    QList<ServerHost> moreHosts;
    QString database;
    QString user;
    QString password;  // never logged, never put in a message
    // How long a statement of this session waits for a lock another session holds, and runs at
    // most, in milliseconds (0: no limit of the session's own). Either running out is msg::Busy.
    // Set at the session's start, so they hold again after a reconnection.
    int lockTimeoutMs = 0;
    int statementTimeoutMs = 0;
};

class PgDriver final : public SqlDriver {
public:
    // Throws Login for a refused user or password, ConnectionLost when no server of the login
    // can be reached and accepts writes, or the database does not exist. A session that ends
    // later (the server restarted, an administrator ended it) is reported as ConnectionLost by
    // the request that finds it gone; the next request connects again.
    explicit PgDriver(const PgLogin& login);
    ~PgDriver() override;
    PgDriver(const PgDriver&) = delete;
    PgDriver& operator=(const PgDriver&) = delete;

    const Dialect& GetDialect() const override { return m_dialect; }
    qint64 Run(const ParsedSql& sql, const QVariantList& values, ResultSet* rows) override;
    void RunScript(const QString& script) override;
    std::vector<Outcome> RunMany(const std::vector<Request>& requests) override;
    bool RunsManyAtOnce() const override { return true; }
    void Defer(const ParsedSql& sql, const QVariantList& values) override;
    void Begin() override;
    // Waits for the synchronous standby up to PgCommitWaitMs, then cancels the wait: the commit
    // stands and TakeReplicationWarning tells so.
    void Commit() override;
    void Rollback() noexcept override;
    bool InTransaction() const override;
    QString TakeReplicationWarning() override;

    bool HasLogins() const override { return true; }
    QString QuoteIdentifier(const QString& name) const override;
    QString CurrentLogin() override;
    QByteArray EncryptPassword(const QString& role, const QString& password) const override;
    // A LOGIN role; its password travels as its SCRAM verifier.
    void CreateLogin(const QString& role, const QString& password) override;
    void CreateDatabase(const QString& name) override;

    // The server process of this connection (tests end it to simulate a lost connection).
    int BackendPid() const;

private:
    QByteArray QuoteLiteral(const QByteArray& text) const;
    void EnsureConnected();
    // Whether the server ended this session already (nothing is sent to find out).
    bool SessionEnded();
    pg_result* Check(pg_result* result);
    [[noreturn]] void ThrowLost(const QString& message);
    static void OnNotice(void* self, const pg_result* notice);
    struct Step;
    Step MakeStep(const ParsedSql& sql, const QVariantList& values) const;
    // Sends the held BEGIN and deferred statements, then `steps`, in one pipeline, and reads every
    // outcome back; a COMMIT among them waits for the synchronous standby at most PgCommitWaitMs.
    void Pipeline(std::vector<Step>& steps);
    void Send(std::vector<Step>& steps);
    void Read(std::vector<Step>& steps);
    pg_result* WaitForResult(bool commit);
    DbError Failure(pg_result* result);

    pg_conn* m_conn = nullptr;
    Dialect m_dialect{Engine::Postgres};
    QString m_where;  // host:port/database, for messages
    QHash<QString, QByteArray> m_prepared;
    int m_nextName = 0;
    bool m_mustReset = false;  // the session ended; the next request reconnects
    bool m_beginPending = false;  // BEGIN goes with the transaction's first statement
    std::vector<Step> m_deferred;
    bool m_unreplicated = false;  // the server stopped waiting for the standby of a commit
};

}  // namespace zentra
