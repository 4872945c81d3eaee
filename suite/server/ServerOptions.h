#pragma once
// Process-wide settings of the application server, read when a connection is opened.

namespace zentra {

// How long a SQLite connection waits for another writer before it reports the database busy.
// 5000 ms unless set. Applies to connections opened afterwards.
int SqliteBusyTimeoutMs();
void SetSqliteBusyTimeoutMs(int ms);

// How long a PostgreSQL COMMIT waits for the synchronous standby's confirmation before the
// driver cancels the wait. The transaction is already committed on the primary by then, so the
// commit stands and is reported as saved but not yet on the standby (neither statement_timeout
// nor lock_timeout ends that wait). 5000 ms unless set; applies to commits begun afterwards.
int PgCommitWaitMs();
void SetPgCommitWaitMs(int ms);

}  // namespace zentra
