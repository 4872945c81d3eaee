#pragma once
// The application server as the client side sees it: what the suite's DCOM server offered, served
// in-process over SQLite or PostgreSQL. Nothing above this interface knows which engine is behind:
// what a client needs of the engine it asks by intent (LockContractForSave, SerializeNumbering),
// and the server does it in its engine's way (the drivers' Dialect, private to the server library).
// Every failure is thrown as zentra::Error with a clear Spanish message (what happened, what to
// do) and, when the engine reported it, the engine's own words in Error::Details; except
// EjecutarSQL and ExecRemoteFunction, which report failure through their results as the callers
// expect, with the details in LastErrorDetails. No engine text is ever the message itself.
//
// A request that fails inside a transaction rolls the server's work back (see BeginTransaction):
// nothing is reported saved that is not. Waits are bounded: SQLite's busy timeout, PostgreSQL's
// lock and statement timeouts (ServerOptions.h), all reported as busy.
#include "ServerHost.h"
#include "Error.h"
#include "SqlTypes.h"
#include <QStringList>
#include <memory>
#include <vector>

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

// One question of IAppServer::AskMany: the rows of a statement for a provider, as Open asks them;
// or, when `function` is set, what a remote function that only reads (IsQueryFunction) answers to
// `args`, as ExecRemoteFunction would.
struct Question {
    QString provider;
    ParsedSql sql;
    QVariantList values;
    QString function;
    QVariant args;
    bool IsFunction() const { return !function.isEmpty(); }
};

// What a question got. Not answered: an earlier question's failure (or a lost connection) ended
// the batch before it. Answered with a failure: what Open would have thrown. Otherwise the rows,
// or the function's result as ExecRemoteFunction gives it (functionResult 0 and result; another
// value and error).
struct Reply {
    bool answered = false;
    std::shared_ptr<const Error> failure;
    ResultSet rows;
    int functionResult = 0;
    QVariant result;
    QString error;
};

class IAppServer {
public:
    virtual ~IAppServer() = default;

    virtual QString UserCode() const = 0;      // the verified user of this connection
    virtual QString UserType() const = 0;      // TIP_USUA of that user

    // The client's current company, handed over whenever it changes (the client's own state is
    // never read): the company of the remote functions. 0 until the client hands one.
    virtual void SetCompany(int company) = 0;

    // Runs `sql` for the named provider with `values` in the order of sql.Names().
    // Throws NotFound for an unknown provider, Server for a rejected statement, Validation for a
    // NUL or a lone UTF-16 surrogate in the statement or a text value (nothing reaches the engine).
    virtual ResultSet Open(const QString& provider, const ParsedSql& sql, const QVariantList& values) = 0;

    // Several questions that do not depend on one another, asked in order as one request where the
    // engine allows (PostgreSQL: one round trip for all of them), each answered exactly as Open or
    // ExecRemoteFunction would answer it on its own. After a failure the rest are not answered;
    // inside a transaction that failure fails the transaction, as it would have alone. Never
    // throws for a question's own failure. A server that cannot batch answers them one by one.
    virtual std::vector<Reply> AskMany(const std::vector<Question>& questions);
    // Whether AskMany answers its questions in fewer round trips than asking them one by one
    // (PostgreSQL); where it does not (SQLite, in this process), asking ahead would only cost.
    virtual bool AsksManyAtOnce() const { return false; }
    // On: the reads that follow outside a transaction may see one snapshot of the database, until
    // off or until any other request (which ends the snapshot first): for the reads of one page of
    // a report. It spares each statement a transaction of its own where that costs (SQLite);
    // elsewhere nothing changes.
    virtual void ShareReads(bool on) noexcept { Q_UNUSED(on); }
    // Whether a remote function only reads, so that AskMany may ask it and its answer can stand
    // for another call with the same arguments within one operation ("LiquidarConcepto").
    virtual bool IsQueryFunction(const QString& name) const
    {
        Q_UNUSED(name);
        return false;
    }
    // The tables a query function reads, so that a write to another table leaves its answer
    // standing; empty when the server does not say (then any write drops it).
    virtual QStringList QueryFunctionTables(const QString& name) const
    {
        Q_UNUSED(name);
        return {};
    }

    // Writes one row's change to the provider's main table (delta.table must be that table).
    // Modify and Delete match the key fields and every in-where field by its original value
    // (IS NULL for NULL); when no row matches, throws Conflict and nothing is written.
    // Returns the number of rows written (1).
    virtual qint64 ApplyUpdate(const QString& provider, const RowDelta& delta) = 0;
    // ApplyUpdate, except that inside a transaction an Insert may go to the engine with the
    // server's next request, which carries it ahead of its own work, or with the commit: a save's
    // rows travel together. Its failure is then that request's (thrown with the insert's own
    // message, also by a request that otherwise reports failures through its result) and fails
    // the transaction, as any failure does. A change or a deletion, whose rows matched its caller
    // waits for, and anything outside a transaction, is ApplyUpdate (the default, also for a
    // server that does not batch).
    virtual void ApplyUpdateDeferred(const QString& provider, const RowDelta& delta) { ApplyUpdate(provider, delta); }

    // Executes the statement held in sql[0] (a one-element list). Returns QVariant(1) when it
    // failed (error receives the server's description, in Spanish: what happened and what to do;
    // the engine's own words, if any, are in LastErrorDetails), QVariant(0) otherwise;
    // rowsAffected receives the number of rows it changed. A placeholder is refused, as it takes
    // no values.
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
    // for another writer up to the busy timeout; refused when the file was removed or replaced
    // since it was opened). Nesting is the client's matter: these are called once per outermost
    // save. Any failed request inside it rolls the work back at once and leaves the transaction
    // failed: every request but Rollback is refused, and Commit throws and ends it. A Commit that
    // throws never stored anything, except when the PostgreSQL connection went during the COMMIT
    // itself (ConnectionLost, a message that says it may have been stored). After a lost
    // connection the next request connects again. Rollback without a transaction does nothing.
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
    virtual bool InTransaction() const = 0;
    // Once after a commit that stands but whose copy on the synchronous standby was not
    // confirmed (the wait for it was cancelled), the Spanish warning for the user; otherwise
    // empty. Saved all the same: never a reason to redo the save.
    virtual QString TakeReplicationWarning() { return {}; }

    // What a save holds from the request until its transaction ends, so that the saves that would
    // disturb each other run one after the other: another save asking for the same waits (up to
    // the session's limits, then busy: ServerOptions.h), any other goes on. Each is one request on
    // either engine; the engine's way is the server's (SQLite: the transaction's BEGIN IMMEDIATE
    // already makes every other writer wait, so nothing more is done; PostgreSQL: a lock that the
    // transaction holds). Outside a transaction the hold ends with the request. A failure rolls
    // the transaction back, as any request's does.
    //
    // The contract of an employee in a company: two saves of advances of one contract are checked
    // against its ceiling one after the other.
    virtual void LockContractForSave(int company, double employee, const QString& contract) = 0;
    // The numbering of a company's advances where it has no counter row (a new number follows the
    // highest stored one): a save numbering at the same time waits, then reads past this one's.
    virtual void SerializeNumbering(int company) = 0;
    // The same holds, except that inside a transaction the hold may go to the engine with the
    // server's next request (which then waits for it before its own work), as ApplyUpdateDeferred's
    // insert may; its failure is that request's.
    virtual void LockContractForSaveDeferred(int company, double employee, const QString& contract)
    {
        LockContractForSave(company, employee, contract);
    }
    virtual void SerializeNumberingDeferred(int company) { SerializeNumbering(company); }

    // The engine's own words about the last request that failed (empty when the engine said
    // nothing, as for the server's own refusals), for the details of the message the caller makes
    // of an EjecutarSQL or ExecRemoteFunction result. Kept until the next failure. A server that
    // keeps none answers empty.
    virtual QString LastErrorDetails() const { return {}; }

    // Number of requests served (Open, ApplyUpdate, EjecutarSQL, BuscarPathProgramaArreglo,
    // ExecRemoteFunction, LockContractForSave, SerializeNumbering, and the transaction
    // statements), for benchmarks.
    virtual qint64 RequestCount() const = 0;
};

// Connects to the engine the config names, verifies the credentials, applies pending schema
// upgrades (SQLite) and returns the server. Throws Login for wrong credentials (the message never
// contains the password), ConnectionLost when the database cannot be reached or opened (SQLite: also
// a damaged file, one that is not a database, or one whose folder does not let its -wal and -shm
// be made), General when a PostgreSQL database's schema is older than the program (its
// administrator upgrades it with zentra-admin install-schema; an application role may not).
std::unique_ptr<IAppServer> ConnectAppServer(const ServerConfig& config);
// How many times ConnectAppServer verified credentials in this process (each call verifies once:
// the password and the schema), right or wrong. For tests and measurements.
qint64 LoginVerificationCount();

}  // namespace zentra
