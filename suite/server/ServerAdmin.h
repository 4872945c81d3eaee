#pragma once
// Administration of a database: creating it, installing the schema, adding users. For the admin
// tool, the demo installer and tests; the product's own sessions go through ConnectAppServer.
// No user of the users table is checked here: on SQLite whoever may write the file administers it,
// on PostgreSQL the role in the config (the owner of the database, with CREATEROLE) does.
#include "AppServer.h"
#include "Passwords.h"
#include <QList>
#include <memory>

namespace zentra {

class SqlDriver;

struct NewUser {
    QString code;      // at most 8 characters: letters, digits, '_'; not starting with a digit
    QString name;
    QString type;      // TIP_USUA, e.g. "AD"
    QString password;  // not empty; never stored in clear
    QList<int> companies;  // GN_UEMPR rows: the companies the user may open
    HashStrength strength = HashStrength::Interactive;  // SQLite only
};

class AdminConnection {
public:
    enum class SqliteFile {
        MustExist,  // open an existing file
        CreateNew,  // create the file, for its owner only (0600); refused when it exists
    };
    // config.engine/database/host/port as for ConnectAppServer; user and password are those of
    // the PostgreSQL administrator (ignored for SQLite). Throws like ConnectAppServer.
    static std::unique_ptr<AdminConnection> Open(const ServerConfig& config,
                                                 SqliteFile mode = SqliteFile::MustExist);
    ~AdminConnection();

    QString Engine() const;  // "SQLITE" or "POSTGRESQL"
    // Brings the schema up to date (one transaction) and returns its version.
    int ApplySchema();
    int SchemaVersion();

    // One statement with :NAME placeholders, values in the order of the names.
    ResultSet Query(const QString& sql, const QVariantList& values = {});
    qint64 Execute(const QString& sql, const QVariantList& values = {});
    void RunScript(const QString& script);  // several statements, no parameters

    // A transaction that may write; AddUser joins an open one.
    void Begin();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Creates or replaces a user. SQLite: GN_USUAR row with the Argon2id hash in CLA_USUA.
    // PostgreSQL: the LOGIN role named exactly `code` (created, or its password replaced; the
    // password travels as a SCRAM verifier), SELECT/INSERT/UPDATE/DELETE on the tables of the
    // schema (also on tables added later by this administrator) except GN_USUAR, GN_UEMPR,
    // GN_VERSI, the backup records GN_RESPA and GN_IDBAS, the catalogue of the advances' purposes
    // and documents (NM_DESTI, NM_DREQU), the holidays (GN_FESTI), the companies' procedure
    // settings (NM_PATRA) and the advances' history (NM_ANEVE, NM_ANCAM), which it may only read;
    // the procedure of an advance (NM_ANTDE), which it may read and update; the documents received
    // (NM_ANSOP), which it may read and add; and the GN_USUAR row with CLA_USUA NULL. Row-level security then limits
    // the role to the rows of its companies. The administrator's own role is refused (Validation): the tables' owner is
    // not bound by row-level security. Either engine: GN_UEMPR rows for `companies`, replacing the old ones.
    void AddUser(const NewUser& user);

    // Creates an empty database of that name on this connection's server (PostgreSQL; refused on
    // SQLite, whose database is the file, created by opening it).
    void CreateDatabase(const QString& name);

private:
    explicit AdminConnection(std::unique_ptr<SqlDriver> driver);
    // The server library's own code and the drivers' tests reach the driver (private/AdminDriver.h).
    friend class AdminDriver;
    std::unique_ptr<SqlDriver> m_driver;
};

// The schema version this program installs and needs.
int LatestSchemaVersion();

// SQLITE/SQLITE3 or POSTGRESQL/POSTGRES/PG in any case; throws General for anything else.
// Answers "SQLITE" or "POSTGRESQL".
QString NormalizeEngine(const QString& engine);

}  // namespace zentra
