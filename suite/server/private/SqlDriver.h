#pragma once
// The seam between the application server and an engine's C library, private to the server
// library: above it nothing knows the engine (what differs is the Dialect's, reached through the
// server's operations). A driver owns one connection, binds values natively by position and maps
// the engine's failures to DbError: a Spanish message that says what happened and what to do
// (ServerMessages.h), the engine's own words only in its details. Drivers are used by one thread
// at a time.
#include "Error.h"
#include "ServerMessages.h"
#include "SqlText.h"
#include "SqlTypes.h"
#include <memory>
#include <optional>
#include <vector>

namespace zentra {

// A failure reported by the engine: Message() is for the user (Spanish), Details() the engine's
// own description, for the details of the message box and nowhere else.
class DbError : public Error {
public:
    DbError(QString message, ErrorCode code, QString engineText)
        : Error(std::move(message), code, std::move(engineText)) {}
};

// A failure of a statement that went ahead of the request reporting it (SqlDriver::Defer): that
// statement's own failure, thrown by whichever request carried it.
class DeferredFailure : public DbError {
public:
    using DbError::DbError;
    explicit DeferredFailure(const DbError& e) : DbError(e.Message(), e.Code(), e.Details()) {}
};

enum class Engine { Sqlite, Postgres };

// What differs between the two engines above the drivers.
class Dialect {
public:
    explicit Dialect(Engine engine) : m_engine(engine) {}
    Engine Kind() const { return m_engine; }
    QString Name() const;                        // "SQLITE" or "POSTGRESQL"
    const QString& Render(const ParsedSql& sql) const;
    // A hidden column that names one physical row, for updates of tables without a key.
    QString RowLocator() const;
    // Appended to the subquery that picks that one row, so a concurrent writer waits for us.
    QString LockOneRow() const;
    // Counts the tables of that name (one parameter, lower-case name).
    QString TableExistsSql() const;
    // `select` made to keep the rows it reads from another transaction that selects them the same
    // way, until this transaction ends; empty when the engine's write transaction already keeps
    // every other writer waiting (SQLite's BEGIN IMMEDIATE), and nothing need be run.
    QString LockRowsUntilCommit(const QString& select) const;
    // A statement that holds the pair of integer keys :K1, :K2 until the transaction ends, for what
    // has no row to lock; empty as above.
    QString HoldKeysUntilCommit() const;

private:
    Engine m_engine;
};

class SqlDriver {
public:
    virtual ~SqlDriver() = default;
    virtual const Dialect& GetDialect() const = 0;

    // Runs one statement with `values` bound in the order of sql.Names(). Rows (if any) go to
    // `rows` when it is not null. Returns the number of rows the statement changed.
    // SQLite: a statement that may write, outside a transaction, first checks that the file is
    // still the one opened (msg::FileMoved, ConnectionLost, nothing written).
    virtual qint64 Run(const ParsedSql& sql, const QVariantList& values, ResultSet* rows) = 0;
    // Runs several statements without parameters (schema and demo scripts); on SQLite after the
    // same check of the file.
    virtual void RunScript(const QString& script) = 0;

    // Several statements as one request where the engine can (PostgreSQL: one pipeline, one
    // round trip, with what Defer holds going first), each as Run would run it, in order. Each
    // outcome says whether it ran, the rows it changed, or its failure; after a failure the rest
    // do not run. A failure of what Defer held is thrown (DeferredFailure) and none ran; so is a
    // lost connection. Values are checked as Run checks them, before anything is sent.
    struct Request {
        const ParsedSql* sql = nullptr;
        const QVariantList* values = nullptr;
        ResultSet* rows = nullptr;  // null: rows are not wanted
    };
    struct Outcome {
        bool ran = false;
        qint64 changed = 0;
        std::optional<DbError> failure;
    };
    virtual std::vector<Outcome> RunMany(const std::vector<Request>& requests);
    // Whether RunMany takes fewer round trips than running its statements one by one.
    virtual bool RunsManyAtOnce() const { return false; }
    // Inside a transaction, a statement whose rows and count nobody waits for (a lock, an insert)
    // is held and goes ahead of the next request (or the commit, or a rollback drops it); when it
    // fails, that request throws its failure as DeferredFailure and the transaction has failed.
    // Outside a transaction it runs at once (Run). Checked now, as Run checks.
    virtual void Defer(const ParsedSql& sql, const QVariantList& values);

    // Begin starts a transaction that may write; Commit ends it, and when it fails the work is
    // rolled back and the error goes on: a failed Commit never leaves anything stored, save one
    // case. On SQLite both first check that the file is still the one opened (msg::FileMoved). On
    // PostgreSQL a session the server had ended before the COMMIT went out is a lost connection
    // like any other (nothing stored); one lost while the COMMIT was on its way is ConnectionLost
    // with msg::CommitInDoubt, as the server may have stored the work before the link went.
    // A lost PostgreSQL connection (ConnectionLost) takes its transaction with it; the driver's
    // next call connects again. Rollback never throws and does nothing outside a transaction.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;
    virtual bool InTransaction() const = 0;
    // On: the reads outside a transaction that follow may see one snapshot of the database, until
    // off, or until anything but a read comes (which ends the snapshot first). Where each
    // statement outside a transaction costs a transaction of its own (SQLite), that cost is then
    // paid once. Nothing elsewhere.
    virtual void ShareReads(bool on) noexcept { Q_UNUSED(on); }
    // Once after a commit that stands but is not yet where the engine was told to copy it
    // (PostgreSQL: the synchronous standby did not confirm it), the user's warning; then, and
    // otherwise, empty. A statement outside a transaction commits too and may leave it.
    virtual QString TakeReplicationWarning() { return {}; }
    // The verified user whose work this connection does, for what the database records by itself
    // (the history of the advances). PostgreSQL knows it as the session's role and ignores this;
    // SQLite hands it to the schema's triggers (SqliteDriver).
    virtual void SetSessionUser(const QString& user) { Q_UNUSED(user); }

    // --- administration (the admin tool, the demo installer). What an engine does not have is
    // refused with Error(General) saying so (msg::NotApplicable): SQLite has no logins of its own
    // (its users are rows of GN_USUAR) and its database is a file, created by opening it.

    // Whether the users log in to the engine itself (PostgreSQL roles).
    virtual bool HasLogins() const = 0;
    // `name` as a quoted identifier, for statements that cannot take parameters (CREATE ROLE, GRANT).
    virtual QString QuoteIdentifier(const QString& name) const = 0;
    // The engine's login this connection runs as.
    virtual QString CurrentLogin() = 0;
    // The engine's verifier of a login's password (PostgreSQL: SCRAM-SHA-256), so the password
    // itself never reaches the server or its log.
    virtual QByteArray EncryptPassword(const QString& login, const QString& password) const = 0;
    // Creates the login with that password, or gives an existing one that password.
    virtual void CreateLogin(const QString& login, const QString& password) = 0;
    // Creates an empty database of that name on this connection's server.
    virtual void CreateDatabase(const QString& name) = 0;
};

// What every driver checks before the engine sees a statement, the one place that does: one value
// per placeholder (else General, naming the placeholders), and no NUL character in the text or in
// a text value (QString, QChar, QByteArray), nor a lone UTF-16 surrogate in the text or a QString
// or QChar value, else Validation. Both engines end a text at a NUL: a value would be stored or
// compared cut short and a statement would run cut short; a lone surrogate would reach them as "?".
void CheckStatement(const ParsedSql& sql, const QVariantList& values);
// The same for a script of several statements without parameters.
void CheckScript(const QString& script);

// Reads a date as the engines give it back (SqlText.h) into the milliseconds since the epoch of
// the wall-clock value (what ResultRows holds), without building a QDateTime for the stored
// format; false when unreadable.
bool SqlTextToWallMsecs(QByteArrayView text, qint64* msecs);

}  // namespace zentra

namespace zentra {

struct ServerConfig;

enum class SessionUse {
    Administration,  // the admin tool, the demo installer: waits as long as the server lets it
    Application,     // a user's session: PostgreSQL's lock and statement timeouts (ServerOptions.h)
};

// The driver for config.engine, logged in as config.user (PostgreSQL). SQLite files must exist
// unless createSqliteFile, which in turn refuses an existing file and creates an owner-only one.
std::unique_ptr<SqlDriver> OpenDriver(const ServerConfig& config, bool createSqliteFile, SessionUse use);

}  // namespace zentra
