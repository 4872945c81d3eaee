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
// The limits of a PostgreSQL application session (ConnectAppServer; administration sessions have
// none): how long a statement waits for a lock that another session holds (any role that may
// update a table may LOCK it, or hold an advisory key of the numbering), 5000 ms unless set, and
// how long a statement may run at all, 120000 ms unless set: the longest honest statement (a
// company's list or report of 100,000 advances) takes well under a second, so two minutes only
// ever stops a wait that would not end. Either running out is reported as busy (msg::Busy) and
// rolls the server's transaction back. 0: no limit. Apply to connections opened afterwards.
int PgLockTimeoutMs();
void SetPgLockTimeoutMs(int ms);
int PgStatementTimeoutMs();
void SetPgStatementTimeoutMs(int ms);

}  // namespace zentra
