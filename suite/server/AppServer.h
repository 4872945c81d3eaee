#pragma once
// The application server as the client side sees it: what the suite's DCOM server offered, served
// in-process over SQLite or PostgreSQL. Nothing above this interface knows which engine is behind.
// Every failure is thrown as zentra::Error with a clear Spanish message, except EjecutarSQL and
// ExecRemoteFunction, which report failure through their results as the callers expect.
#include "ServerHost.h"
#include "SqlTypes.h"
#include <memory>

namespace zentra {

// The session a client hands the server when it connects (the client builds it from its own
// session: SDCOMConnection::SessionConfig); the server reads no globals of the client.
struct ServerConfig {
    QString engine;    // "SQLITE" or "POSTGRESQL", in any case (NormalizeEngine)
    QString database;  // SQLite: the file; PostgreSQL: the database name
    QString host;      // PostgreSQL host, or the folder of its unix socket
    int port = 5432;
    // Further servers of the same database (standbys that may be promoted), tried in order after
    // host:port; the session goes to the first that accepts writes.
    QList<ServerHost> moreHosts;
    QString user;      // user code, at most 8 characters
    QString password;  // never logged, never shown
};

class IAppServer {
public:
    virtual ~IAppServer() = default;

    virtual QString Engine() const = 0;        // "SQLITE" or "POSTGRESQL"
    virtual QString UserCode() const = 0;      // the verified user of this connection
    virtual QString UserType() const = 0;      // TIP_USUA of that user

    // The client's current company, handed over whenever it changes (the client's own state is
    // never read): the company of the remote functions. 0 until the client hands one.
    virtual void SetCompany(int company) = 0;

    // Runs `sql` for the named provider with `values` in the order of sql.Names().
    // Throws NotFound for an unknown provider, Server for a rejected statement.
    virtual ResultSet Open(const QString& provider, const ParsedSql& sql, const QVariantList& values) = 0;

    // Writes one row's change to the provider's main table (delta.table must be that table).
    // Modify and Delete match the key fields and every in-where field by its original value
    // (IS NULL for NULL); when no row matches, throws Conflict and nothing is written.
    // Returns the number of rows written (1).
    virtual qint64 ApplyUpdate(const QString& provider, const RowDelta& delta) = 0;

    // Executes the statement held in sql[0] (a one-element list). Returns QVariant(1) when it
    // failed (error receives the server's description: the engine's own text for a rejected
    // statement; our Spanish text for a duplicate key, a busy database, a lost connection, a NUL
    // character or a placeholder, as it takes no values), QVariant(0) otherwise; rowsAffected
    // receives the number of rows it changed.
    virtual QVariant EjecutarSQL(QVariant& sql, QVariant& rowsAffected, QString& error) = 0;

    // Help keys of a program: names[0] is the quoted lookup name ("\"ZBiEmple\""); user is
    // "<user code> <password> <company><user type>"; result receives a one-element list holding
    // the comma-separated keys (empty text when there are none).
    virtual void BuscarPathProgramaArreglo(QVariant& names, const QString& user, QString& userType,
                                           QString& userCode, QVariant& result) = 0;

    // Runs a named remote function; 0 when it ran (result then holds the result list), any other
    // value on failure (error receives the reason). "LiquidarConcepto" takes [COD_EMPL (double),
    // NRO_CONT (text), COD_CONC (int), VAL_ANTI (double)] and answers [value], in the company last
    // handed to SetCompany.
    virtual int ExecRemoteFunction(const QString& name, const QVariant& args, QVariant& result,
                                   QString& error) = 0;

    // One server transaction. Begin starts one that may write (SQLite: BEGIN IMMEDIATE, waiting
    // for another writer up to the busy timeout). Nesting is the client's matter: these are called
    // once per outermost save. Rollback without a transaction does nothing.
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
    virtual bool InTransaction() const = 0;
    // Once after a commit that stands but whose copy on the synchronous standby was not
    // confirmed (the wait for it was cancelled), the Spanish warning for the user; otherwise
    // empty. Saved all the same: never a reason to redo the save.
    virtual QString TakeReplicationWarning() { return {}; }

    // Number of requests served (Open, ApplyUpdate, EjecutarSQL, BuscarPathProgramaArreglo,
    // ExecRemoteFunction, and the transaction statements), for benchmarks.
    virtual qint64 RequestCount() const = 0;
};

// Connects to the engine the config names, verifies the credentials, applies pending schema
// upgrades (SQLite) and returns the server. Throws Login for wrong credentials (the message never
// contains the password), ConnectionLost when the database cannot be reached or opened, General
// when a PostgreSQL database's schema is older than the program (its administrator upgrades it
// with zentra-admin install-schema; an application role may not).
std::unique_ptr<IAppServer> ConnectAppServer(const ServerConfig& config);
// How many times ConnectAppServer verified credentials in this process (each call verifies once:
// the password and the schema), right or wrong. For tests and measurements.
qint64 LoginVerificationCount();

}  // namespace zentra
