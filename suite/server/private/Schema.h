#pragma once
// The versioned schema: sql/NNN_*.sql, applied in order, each version recorded in GN_VERSI(NUM_VERS)
// on both engines, also when its files are all for the other engine (NNN_*.pg.sql, NNN_*.sqlite.sql).
// Upgrades are forward-only; a database made by a newer program is refused.
#include "ServerAdmin.h"
#include "SqlDriver.h"
#include <QList>

namespace zentra {

// The highest version recorded in the database; 0 when it has no schema yet.
int InstalledSchemaVersion(SqlDriver& driver);
// The versions this program knows that the database has not recorded, in order. Versions are
// numbered in the order they were written, not in the order they reach a database: a database may
// hold a later version and lack an earlier one, which is then missing too.
QList<int> MissingSchemaVersions(SqlDriver& driver);
// Applies the missing versions in one transaction (all or none), in version order, and returns the
// highest version recorded. Throws General when the database is newer than the program, Server when
// a script fails.
int ApplySchema(SqlDriver& driver);

}  // namespace zentra
