#pragma once
// Process-wide settings of the application server, read when a connection is opened.

namespace zentra {

// How long a SQLite connection waits for another writer before it reports the database busy.
// 5000 ms unless set. Applies to connections opened afterwards.
int SqliteBusyTimeoutMs();
void SetSqliteBusyTimeoutMs(int ms);

}  // namespace zentra
