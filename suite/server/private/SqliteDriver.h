#pragma once
// SQLite through its C API: WAL, full synchronous commits, foreign keys on, a busy timeout on the
// connection, extended result codes, and prepared statements reused by their text. An existing
// file is checked whole when it is opened (PRAGMA quick_check): a damaged one is refused then
// (msg::Damaged). Every write transaction, and every statement that may write outside one, first
// checks that the path still names the file opened (SQLITE_FCNTL_HAS_MOVED): else msg::FileMoved.
//
// Two SQL functions on every connection, for the schema's triggers (the history of the advances):
// zentra_usuario(), the user whose work the connection does (SetSessionUser; until then the
// operating system's account, as an administrator's tool runs), and zentra_transaccion(), a number
// of the write transaction in course, the same for every statement of one transaction (from Begin,
// or of the one statement that runs outside a transaction) and drawn at random, so two
// transactions, on this connection or another, almost never share it.
#include "SqlDriver.h"
#include <QHash>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace zentra {

// Reads the file-system type (statfs f_type) of a folder; false when it cannot be read.
using FsTypeProbe = std::function<bool(const QString& folder, long* type)>;
bool StatfsType(const QString& folder, long* type);
// NFS, SMB, CIFS and SMB2: where SQLite's locking cannot be trusted.
bool IsNetworkFsType(long type);
// Throws ConnectionLost when the folder of `file` is on a network file system.
void RefuseNetworkFileSystem(const QString& file, const FsTypeProbe& probe = StatfsType);

// The engine's failure `code` (extended) on `file`, in the user's words; `text` goes to the
// details.
DbError SqliteFailure(int code, const QString& text, const QString& file);

class SqliteDriver final : public SqlDriver {
public:
    enum class OpenMode {
        Existing,   // the file must exist (a missing one is never created behind the user's back)
        CreateNew,  // the file must not exist; it is created readable and writable by its owner
                    // only (0600, whatever the umask), and so are its -wal, -shm and journal
    };
    SqliteDriver(const QString& file, OpenMode mode, int busyTimeoutMs);
    ~SqliteDriver() override;
    SqliteDriver(const SqliteDriver&) = delete;
    SqliteDriver& operator=(const SqliteDriver&) = delete;

    void SetBusyTimeout(int ms);
    const QString& File() const { return m_file; }

    const Dialect& GetDialect() const override { return m_dialect; }
    qint64 Run(const ParsedSql& sql, const QVariantList& values, ResultSet* rows) override;
    void RunScript(const QString& script) override;
    void Begin() override;
    void Commit() override;
    void Rollback() noexcept override;
    bool InTransaction() const override;
    void ShareReads(bool on) noexcept override;
    void SetSessionUser(const QString& user) override { m_sessionUser = user; }

    // Identifiers are quoted as SQL has it ("…", a quote doubled); the rest is not applicable.
    bool HasLogins() const override { return false; }
    QString QuoteIdentifier(const QString& name) const override;
    QString CurrentLogin() override;
    QByteArray EncryptPassword(const QString& login, const QString& password) const override;
    void CreateLogin(const QString& login, const QString& password) override;
    void CreateDatabase(const QString& name) override;

private:
    struct Cached;
    // The statement prepared once by its text; the reference holds until the next Prepare.
    Cached& Prepare(const QString& text);
    [[noreturn]] void Fail(int code) const;
    void RefuseIfMoved() const;
    void RefuseDamagedFile();
    void Exec(const char* sql);
    // Ends the read transaction ShareReads opened, if one is open.
    void EndSharedReads() noexcept;

    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        quint64 used = 0;
        // Its result's columns as declared, worked out again when SQLite prepared it anew.
        QVector<ResultColumn> columns;
        int prepared = -1;  // SQLITE_STMTSTATUS_REPREPARE when `columns` were worked out
    };
    QString m_file;
    sqlite3* m_db = nullptr;
    Dialect m_dialect{Engine::Sqlite};
    QHash<QString, Cached> m_cache;
    quint64 m_clock = 0;
    mutable int m_lastFailure = 0;  // the engine's code of the last failure, extended
    void NewTransactionNumber();
    void RegisterFunctions();
    QString m_sessionUser;
    qint64 m_transaction = 0;
    bool m_shareReads = false;
    bool m_readTransaction = false;  // a BEGIN of ours that only reads
};

// The operating-system account this process runs as: who a SQLite session or a backup is.
QString SystemAccount();

}  // namespace zentra
