#pragma once
// Backups of a database that can be restored, with each engine's own tools, for zentra-admin.
//
// SQLite: an online copy through SQLite's backup API, taken while clerks work (in steps; a step
// that finds the file busy waits and retries). PostgreSQL: pg_dump in its custom format, run as
// the database's owner (or a role that bypasses row-level security) so that every company is in
// it; the programs run with an argument vector and the password in their environment only.
//
// Every backup first records itself in GN_RESPA (when, by whom, the schema version) so that the
// copy carries that record, then checks the copy (SQLite: PRAGMA integrity_check; PostgreSQL:
// pg_restore reads its table of contents and all its data), writes it beside its final name
// (owner-only, 0600) and renames it into place without replacing any file, and last marks the
// record finished in the database (FIN_RESP), which is where the window learns the date of the
// last backup. A failure leaves no file and no finished record.
#include "AppServer.h"
#include <QDateTime>
#include <QStringList>

namespace zentra {

// What a backup says of itself: its record in GN_RESPA and the identity of its database.
struct BackupRecord {
    QString engine;      // "SQLITE" or "POSTGRESQL": the kind of file
    QString id;          // IDE_RESP
    QString database;    // IDE_BASE (GN_IDBAS): the same for every backup of one database
    QDateTime made;      // FEC_RESP: when the backup began (local wall clock)
    QString account;     // USU_RESP: the system account that made it
    QString computer;    // EQU_RESP
    QString role;        // ROL_RESP: the PostgreSQL role; empty on SQLite
    int schemaVersion = 0;  // NUM_VERS: the database's schema version when it was made
};

// The schema version from which a database can be backed up (GN_RESPA exists).
int FirstBackupSchemaVersion();

// Reads `file` as a backup and checks it whole. Throws Error (General, Spanish) when it is not a
// backup of this schema: not a SQLite file nor a PostgreSQL custom dump, damaged or cut short,
// without the tables of Zentra or without a backup's record; and when it was made at a newer schema
// version than this program knows.
BackupRecord ReadBackup(const QString& file);

struct BackupRequest {
    // A file that must not exist yet, or an existing folder (or a path ending in '/'): then the file
    // is named there after the database and the moment, e.g. zentra-20260310-021500.sqlite.
    QString to;
    // More than 0: afterwards, of the files in the backup's folder that ReadBackup accepts as
    // backups of this same database, all but the `keep` newest (by their record) are removed.
    // Any other file is never touched.
    int keep = 0;
};

struct BackupOutcome {
    QString file;
    qint64 bytes = 0;
    BackupRecord record;
    QStringList removed;  // by keep
};

// Backs up the database of `config` (for PostgreSQL, user and password are those of its owner).
// Throws Error with the reason; nothing is left under the final name then.
BackupOutcome MakeBackup(const ServerConfig& config, const BackupRequest& request);

struct RestoreOutcome {
    BackupRecord record;
    // Where the database that was replaced was left (SQLite: the file, with its -wal and -shm
    // beside it; PostgreSQL: the database's new name); empty when there was none.
    QString previous;
};

// Puts the backup `from` in place of the database of `config`, which is created when it does not
// exist. Refuses (Error, Spanish, nothing changed) a file ReadBackup refuses, a backup of the other
// engine, and a database that anyone else has open: SQLite proves that nobody has the file open
// (a TRUNCATE checkpoint, then leaving WAL under an exclusive lock) and keeps that lock until the
// restored file is in place; PostgreSQL finds no other session on the database (pg_stat_activity),
// restores into a new database in one transaction and swaps the names (a rename that the server
// refuses while anyone is connected). The replaced database is kept, never removed: the SQLite file
// as "<file>-antes-de-restaurar" (its companions as "<file>-antes-de-restaurar-wal", -shm), the
// PostgreSQL database as "<name>_antes_de_restaurar"; a restore is refused while that name is taken.
RestoreOutcome RestoreBackup(const ServerConfig& config, const QString& from);

// The statement that answers the beginning (FEC_RESP) of the last finished backup, NULL when none.
QString LastBackupSql();

}  // namespace zentra
