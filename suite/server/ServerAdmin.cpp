/*
 * Opens the driver for a configured engine and, on top of it, offers the administrator's
 * operations: schema, free SQL, transactions and users. OpenDriver serves application and
 * administration sessions alike, and the process-wide timeouts kept here are read as it builds a
 * driver. AdminConnection owns its driver and mostly forwards to it. AddUser is where the engines
 * part: with engine logins it creates a role and trims its rights, without them it stores a
 * password hash, and both then write the same user and company rows.
 */
#include "ServerAdmin.h"
#include "PgDriver.h"
#include "Schema.h"
#include "ServerOptions.h"
#include "SqlTransaction.h"
#include "SqliteDriver.h"
#include <QRegularExpression>
#include <atomic>

namespace zentra {

namespace {

// Atomic, so they can be set while other threads open connections. OpenDriver copies the values it
// needs into the new driver, so a change made here reaches the connections opened afterwards.
std::atomic<int> gBusyTimeoutMs{5000};
std::atomic<int> gPgCommitWaitMs{5000};
std::atomic<int> gPgLockTimeoutMs{5000};
std::atomic<int> gPgStatementTimeoutMs{120000};

// One leading letter or '_' and up to seven more characters: "ANA_01" passes, "1ANA" and a
// nine-letter code throw.
void CheckUserCode(const QString& code)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,7}$"));
    if (!valid.match(code).hasMatch())
        throw Error(QStringLiteral("El código de usuario «%1» no es válido: hasta 8 letras, dígitos "
                                   "o '_', sin empezar por un dígito.")
                        .arg(code),
                    ErrorCode::Validation);
}

}  // namespace

int SqliteBusyTimeoutMs() { return gBusyTimeoutMs.load(); }
void SetSqliteBusyTimeoutMs(int ms) { gBusyTimeoutMs.store(ms); }
int PgCommitWaitMs() { return gPgCommitWaitMs.load(); }
void SetPgCommitWaitMs(int ms) { gPgCommitWaitMs.store(ms); }
int PgLockTimeoutMs() { return gPgLockTimeoutMs.load(); }
void SetPgLockTimeoutMs(int ms) { gPgLockTimeoutMs.store(ms); }
int PgStatementTimeoutMs() { return gPgStatementTimeoutMs.load(); }
void SetPgStatementTimeoutMs(int ms) { gPgStatementTimeoutMs.store(ms); }

// Blanks around the name and its case do not matter: " pg " gives POSTGRESQL. The error quotes the
// text as it was received.
QString NormalizeEngine(const QString& engine)
{
    const QString e = engine.trimmed().toUpper();
    if (e == QLatin1String("SQLITE") || e == QLatin1String("SQLITE3")) return QStringLiteral("SQLITE");
    if (e == QLatin1String("POSTGRESQL") || e == QLatin1String("POSTGRES") || e == QLatin1String("PG"))
        return QStringLiteral("POSTGRESQL");
    throw Error(QStringLiteral("Protocolo de base de datos desconocido: «%1». Use SQLITE o POSTGRESQL.")
                    .arg(engine),
                ErrorCode::General);
}

// A blank database name is refused before the engine is looked at, so it reports ConnectionLost
// even when the engine is unknown too. createSqliteFile has no effect on PostgreSQL.
std::unique_ptr<SqlDriver> OpenDriver(const ServerConfig& config, bool createSqliteFile, SessionUse use)
{
    if (config.database.trimmed().isEmpty())
        throw Error(QStringLiteral("No se indicó la base de datos (alias de conexión)."), ErrorCode::ConnectionLost);
    if (NormalizeEngine(config.engine) == QLatin1String("SQLITE"))
        return std::make_unique<SqliteDriver>(
            config.database,
            createSqliteFile ? SqliteDriver::OpenMode::CreateNew : SqliteDriver::OpenMode::Existing,
            SqliteBusyTimeoutMs());
    PgLogin login;
    login.host = config.host;
    login.port = config.port;
    login.moreHosts = config.moreHosts;
    login.database = config.database;
    login.user = config.user;
    login.password = config.password;
    // Administration keeps PgLogin's own defaults, so schema scripts do not run under the limits
    // set for application sessions.
    if (use == SessionUse::Application) {
        login.lockTimeoutMs = PgLockTimeoutMs();
        login.statementTimeoutMs = PgStatementTimeoutMs();
    }
    return std::make_unique<PgDriver>(login);
}

AdminConnection::AdminConnection(std::unique_ptr<SqlDriver> driver) : m_driver(std::move(driver)) {}
// Defined here because the header only declares SqlDriver, and the unique_ptr needs the complete
// type to delete it.
AdminConnection::~AdminConnection() = default;

std::unique_ptr<AdminConnection> AdminConnection::Open(const ServerConfig& config, SqliteFile mode)
{
    // The constructor is private, which make_unique could not reach.
    return std::unique_ptr<AdminConnection>(
        new AdminConnection(OpenDriver(config, mode == SqliteFile::CreateNew, SessionUse::Administration)));
}

QString AdminConnection::Engine() const { return m_driver->GetDialect().Name(); }
// The qualification is needed: inside the class the plain name finds this member, which takes no
// driver.
int AdminConnection::ApplySchema() { return zentra::ApplySchema(*m_driver); }
int AdminConnection::SchemaVersion() { return InstalledSchemaVersion(*m_driver); }

ResultSet AdminConnection::Query(const QString& sql, const QVariantList& values)
{
    ResultSet rows;
    m_driver->Run(ParsedSql(sql), values, &rows);
    return rows;
}

qint64 AdminConnection::Execute(const QString& sql, const QVariantList& values)
{
    return m_driver->Run(ParsedSql(sql), values, nullptr);
}

void AdminConnection::RunScript(const QString& script) { m_driver->RunScript(script); }
void AdminConnection::CreateDatabase(const QString& name) { m_driver->CreateDatabase(name); }
void AdminConnection::Begin() { m_driver->Begin(); }
void AdminConnection::Commit() { m_driver->Commit(); }
void AdminConnection::Rollback() { m_driver->Rollback(); }
bool AdminConnection::InTransaction() const { return m_driver->InTransaction(); }

// Code and password are checked before the transaction starts, so a refused user leaves the
// database untouched. The login, its rights and the rows are then written within one transaction,
// the caller's if one is open.
void AdminConnection::AddUser(const NewUser& user)
{
    CheckUserCode(user.code);
    if (user.password.isEmpty())
        throw Error(QStringLiteral("La contraseña del usuario %1 no puede estar vacía.").arg(user.code),
                    ErrorCode::Validation);
    SqlTransaction transaction(*m_driver, SqlTransaction::Mode::Join);
    QVariant hash;  // NULL where the engine's own login is the check
    if (m_driver->HasLogins()) {
        // Revoking the users table from the owner would lock the administrator out of it.
        if (m_driver->CurrentLogin() == user.code)
            throw Error(QStringLiteral("%1 es el administrador de la base de datos; los usuarios de la "
                                       "aplicación son otros roles.")
                            .arg(user.code),
                        ErrorCode::Validation);
        m_driver->CreateLogin(user.code, user.password);
        const QString role = m_driver->QuoteIdentifier(user.code);
        // What the application may not do to a table; tables of later schema versions only where
        // they exist. The history of the advances is written by the server's own triggers, and
        // the procedure of an advance is created and ended with the advance.
        struct Limit {
            // Lower case, as the existence check is given it; the REVOKE writes it in upper case
            // and unquoted, which PostgreSQL folds back to lower case.
            const char* table;
            // Taken away from the general grant, so what is not listed remains: nm_antde keeps
            // SELECT and UPDATE, nm_ansop SELECT and INSERT, nm_corca all but DELETE.
            const char* revoked;
        };
        static constexpr Limit kLimits[] = {
            {"gn_usuar", "INSERT, UPDATE, DELETE, TRUNCATE"}, {"gn_uempr", "INSERT, UPDATE, DELETE, TRUNCATE"},
            {"gn_versi", "INSERT, UPDATE, DELETE, TRUNCATE"}, {"gn_respa", "INSERT, UPDATE, DELETE, TRUNCATE"},
            {"gn_idbas", "INSERT, UPDATE, DELETE, TRUNCATE"}, {"nm_desti", "INSERT, UPDATE, DELETE, TRUNCATE"},
            {"nm_drequ", "INSERT, UPDATE, DELETE, TRUNCATE"}, {"gn_festi", "INSERT, UPDATE, DELETE, TRUNCATE"},
            {"nm_patra", "INSERT, UPDATE, DELETE, TRUNCATE"}, {"nm_aneve", "INSERT, UPDATE, DELETE, TRUNCATE"},
            {"nm_ancam", "INSERT, UPDATE, DELETE, TRUNCATE"}, {"nm_antde", "INSERT, DELETE, TRUNCATE"},
            {"nm_ansop", "UPDATE, DELETE, TRUNCATE"}, {"nm_corca", "DELETE, TRUNCATE"},
        };
        // The broad grant has to come first in the script; placed after the revokes, it would hand
        // the rights back.
        QString grants =
            QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO ") + role;
        for (const Limit& limit : kLimits) {
            ResultSet found;
            m_driver->Run(ParsedSql(m_driver->GetDialect().TableExistsSql()), {QString::fromLatin1(limit.table)},
                          &found);
            // A REVOKE on a table that does not exist would fail the whole script. An empty result
            // also reads as 0 here, since value(0) of no rows is an empty list.
            if (found.rows.value(0).value(0).toLongLong() == 0) continue;
            grants += QStringLiteral("; REVOKE %1 ON %2 FROM ")
                          .arg(QLatin1String(limit.revoked), QString::fromLatin1(limit.table).toUpper())
                      + role;
        }
        // The grant above covers only the tables that exist now; the default privileges cover
        // those this administrator creates later. Everything goes out as one script, for example
        // with "; REVOKE DELETE, TRUNCATE ON NM_CORCA FROM" and the quoted role in the middle.
        RunScript(grants
                  + QStringLiteral(
                      "; ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO ")
                  + role);
    } else {
        // Only an engine without logins gets a hash; elsewhere CLA_USUA is stored as NULL.
        hash = HashPassword(user.password, user.strength);
    }
    // Replacing is deleting and inserting anew, and for a new user the deletes match nothing.
    // Company rows go before the user row and return after it, so they never stand without their
    // user.
    Execute(QStringLiteral("DELETE FROM GN_UEMPR WHERE COD_USUA = :U"), {user.code});
    Execute(QStringLiteral("DELETE FROM GN_USUAR WHERE COD_USUA = :U"), {user.code});
    Execute(QStringLiteral("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, TIP_USUA, CLA_USUA) "
                           "VALUES (:U, :N, :T, :C)"),
            {user.code, user.name, user.type, hash});
    // An empty list leaves the user with no company, including any held before.
    for (int company : user.companies)
        Execute(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES (:U, :E)"),
                {user.code, company});
    transaction.Commit();
}

}  // namespace zentra
