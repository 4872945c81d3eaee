/*
 * Installs the numbered schema scripts built into the program and records each version in
 * GN_VERSI, so that a database at any earlier state can be brought up to date. ApplySchema
 * compares the recorded versions with the embedded file list, runs what is lacking inside one
 * transaction and returns the highest version reached. The code relies on that list being sorted
 * by version, with the files of one version side by side.
 */
#include "Schema.h"
#include "EmbeddedSql.h"
#include "SqlTransaction.h"
#include <algorithm>

namespace zentra {

int LatestSchemaVersion()
{
    return embedded::kSchemaFileCount == 0
               ? 0
               : embedded::kSchemaFiles[embedded::kSchemaFileCount - 1].version;
}

// Answers 0 both for a database without GN_VERSI and for an empty one, where MAX yields a NULL
// that toInt reads as 0. The table is looked up first because selecting from a missing one would
// fail.
int InstalledSchemaVersion(SqlDriver& driver)
{
    ResultSet found;
    driver.Run(ParsedSql(driver.GetDialect().TableExistsSql()), {QStringLiteral("gn_versi")}, &found);
    if (found.rows.isEmpty() || found.rows[0].value(0).toLongLong() == 0) return 0;
    ResultSet version;
    driver.Run(ParsedSql(QStringLiteral("SELECT MAX(NUM_VERS) FROM GN_VERSI")), {}, &version);
    return version.rows.isEmpty() ? 0 : version.rows[0].value(0).toInt();
}

namespace {

QList<int> RecordedVersions(SqlDriver& driver)
{
    QList<int> recorded;
    if (InstalledSchemaVersion(driver) == 0) return recorded;
    ResultSet rows;
    driver.Run(ParsedSql(QStringLiteral("SELECT NUM_VERS FROM GN_VERSI ORDER BY NUM_VERS")), {}, &rows);
    for (const QVariantList& row : rows.rows) recorded.append(row.value(0).toInt());
    return recorded;
}

// Comparing with the last entry is enough to drop repeats since a version's files are adjacent:
// files 1, 2, 2, 3 with only 1 recorded give 2, 3.
QList<int> Missing(const QList<int>& recorded)
{
    QList<int> missing;
    for (int i = 0; i < embedded::kSchemaFileCount; ++i) {
        const int version = embedded::kSchemaFiles[i].version;
        if (!recorded.contains(version) && (missing.isEmpty() || missing.last() != version)) missing.append(version);
    }
    return missing;
}

bool RunsOn(embedded::ScriptEngine engine, Engine kind)
{
    switch (engine) {
    case embedded::ScriptEngine::Both: return true;
    case embedded::ScriptEngine::PostgresOnly: return kind == Engine::Postgres;
    case embedded::ScriptEngine::SqliteOnly: return kind == Engine::Sqlite;
    }
    return false;
}

void RefuseNewer(int installed)
{
    if (installed > LatestSchemaVersion())
        throw Error(QStringLiteral("La base de datos tiene la versión %1 del esquema y este programa "
                                   "conoce hasta la %2. Actualice el programa antes de usarla.")
                        .arg(installed)
                        .arg(LatestSchemaVersion()),
                    ErrorCode::General);
}

}  // namespace

QList<int> MissingSchemaVersions(SqlDriver& driver) { return Missing(RecordedVersions(driver)); }

int ApplySchema(SqlDriver& driver)
{
    int installed = InstalledSchemaVersion(driver);
    RefuseNewer(installed);
    // An up-to-date database returns here, before a transaction is opened or the lock is taken.
    if (MissingSchemaVersions(driver).isEmpty()) return installed;

    SqlTransaction transaction(driver);
    // Two programs starting at once on PostgreSQL: the second waits, then finds it done.
    if (driver.GetDialect().Kind() == Engine::Postgres)
        driver.Run(ParsedSql(QStringLiteral("SELECT pg_advisory_xact_lock(7301955)")), {}, nullptr);
    // Read again under the lock, because another program may have installed versions since the
    // first look.
    installed = InstalledSchemaVersion(driver);
    RefuseNewer(installed);
    driver.RunScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS GN_VERSI (NUM_VERS INTEGER NOT NULL PRIMARY KEY)"));
    const QList<int> missing = MissingSchemaVersions(driver);
    for (int i = 0; i < embedded::kSchemaFileCount; ++i) {
        const embedded::SqlFile& file = embedded::kSchemaFiles[i];
        if (!missing.contains(file.version)) continue;
        // A file for the other engine is not run, but its version is still recorded below;
        // otherwise it would count as missing at every start.
        if (RunsOn(file.engine, driver.GetDialect().Kind())) {
            try {
                driver.RunScript(QString::fromUtf8(file.text));
            } catch (const DbError& e) {
                // Name and message go in through one two-argument arg call, so a "%1" inside the
                // server's message is not taken for a placeholder.
                throw DbError(QStringLiteral("No se pudo aplicar la versión %1 del esquema (%2): %3")
                                  .arg(file.version)
                                  .arg(QString::fromLatin1(file.name), e.Message()),
                              ErrorCode::Server, e.Details());
            }
        }
        // A version is recorded once, after the last of its files.
        const bool lastOfVersion =
            i + 1 == embedded::kSchemaFileCount || embedded::kSchemaFiles[i + 1].version != file.version;
        if (!lastOfVersion) continue;
        driver.Run(ParsedSql(QStringLiteral("INSERT INTO GN_VERSI (NUM_VERS) VALUES (:V)")),
                   {file.version}, nullptr);
        // A gap may be filled below the highest version: with 7 installed and 5 missing, the
        // result stays 7.
        installed = std::max(installed, file.version);
    }
    transaction.Commit();
    return installed;
}

}  // namespace zentra
