#pragma once
// The versioned schema: sql/NNN_*.sql, applied in order, each version recorded in GN_VERSI(NUM_VERS)
// on both engines, also when its files are all for the other engine (NNN_*.pg.sql, NNN_*.sqlite.sql).
// Upgrades are forward-only; a database made by a newer program is refused.
#include "ServerAdmin.h"
#include "SqlDriver.h"

namespace zentra {

// The highest version recorded in the database; 0 when it has no schema yet.
int InstalledSchemaVersion(SqlDriver& driver);
// Applies the missing versions in one transaction (all or none) and returns the version in force.
// Throws General when the database is newer than the program, Server when a script fails.
int ApplySchema(SqlDriver& driver);

}  // namespace zentra
