#pragma once
// The seam between the application server and an engine's C library. A driver owns one
// connection, binds values natively by position and maps the engine's failures to DbError.
// Drivers are used by one thread at a time.
#include "Error.h"
#include "SqlTypes.h"
#include <memory>

namespace zentra {

// A failure reported by the engine: Message() is for the user (Spanish), EngineText() is the
// engine's own description (what EjecutarSQL hands back).
class DbError : public Error {
public:
    DbError(QString message, ErrorCode code, QString engineText)
        : Error(std::move(message), code), m_engineText(std::move(engineText)) {}
    const QString& EngineText() const noexcept { return m_engineText; }

private:
    QString m_engineText;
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

private:
    Engine m_engine;
};

class SqlDriver {
public:
    virtual ~SqlDriver() = default;
    virtual const Dialect& GetDialect() const = 0;

    // Runs one statement with `values` bound in the order of sql.Names(). Rows (if any) go to
    // `rows` when it is not null. Returns the number of rows the statement changed.
    virtual qint64 Run(const ParsedSql& sql, const QVariantList& values, ResultSet* rows) = 0;
    // Runs several statements without parameters (schema and demo scripts).
    virtual void RunScript(const QString& script) = 0;

    // Begin starts a transaction that may write. Rollback never throws and does nothing outside
    // a transaction.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;
    virtual bool InTransaction() const = 0;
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

// Spanish texts shared by both drivers.
namespace msg {
QString Busy();
QString ServerError(const QString& engineText);
// Without the engine's words, which name constraints and columns rather than what the user did.
QString Duplicate();
QString NulInValue();
QString NulInStatement();
// An administration operation the engine does not have.
QString NotApplicable(const QString& engine, const QString& operation);
}  // namespace msg

// What every driver checks before the engine sees a statement, the one place that does: one value
// per placeholder (else General, naming the placeholders), and no NUL character in the text or in
// a text value (QString, QChar, QByteArray), else Validation. Both engines end a text at a NUL: a value would
// be stored or compared cut short and a statement would run cut short.
void CheckStatement(const ParsedSql& sql, const QVariantList& values);
// The same for a script of several statements without parameters.
void CheckScript(const QString& script);

// Dates travel as 'yyyy-MM-dd HH:mm:ss.zzz', local wall-clock time, on both engines: the value's
// own date and time of day, whatever its time spec (a wall-clock value, WallClock.h, or local time).
QString DateTimeToSqlText(const QDateTime& value);
// Reads what either engine gives back into a wall-clock value (WallClock.h), without a zone
// look-up: with or without fraction (any digits, rounded to ms), 'T' or blank as separator, date
// alone. An offset suffix is honoured: the moment in this machine's local time, as wall clock.
// Invalid when unreadable. The bytes are UTF-8, as SQLite gives them (PostgreSQL's dates are ASCII).
QDateTime SqlTextToDateTime(QStringView text);
QDateTime SqlTextToDateTime(QByteArrayView text);
// A double as text that reads back to exactly the same double.
QString DoubleToSqlText(double value);

}  // namespace zentra

namespace zentra {

struct ServerConfig;

// The driver for config.engine, logged in as config.user (PostgreSQL). SQLite files must exist
// unless createSqliteFile, which in turn refuses an existing file and creates an owner-only one.
std::unique_ptr<SqlDriver> OpenDriver(const ServerConfig& config, bool createSqliteFile);

}  // namespace zentra
