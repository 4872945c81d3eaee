#pragma once
// The Spanish texts of the server's refusals, as both engines' drivers give them: what happened and
// what to do next, without the engine's words (they go to the error's details). `where` names the
// database: the SQLite file, or the PostgreSQL server and database.
#include <QString>

namespace zentra::msg {

// Another writer holds the database: SQLite's busy timeout, PostgreSQL's lock and statement
// timeouts.
QString Busy();
// Any other failure the engine reported.
QString ServerRefused();
// Without the engine's words, which name constraints and columns rather than what the user did.
QString Duplicate();
QString DiskFull(const QString& where);
QString ReadOnly(const QString& where);
// The folder of a SQLite file where its -wal and -shm files cannot be made.
QString FolderReadOnly(const QString& file);
QString Damaged(const QString& file);
QString NotADatabase(const QString& file);
// The SQLite file was removed, renamed or replaced under the open connection.
QString FileMoved(const QString& file);
QString CannotOpen(const QString& file);
QString OutOfRange();
// A search pattern or statement beyond the engine's limits (SQLite's LIKE pattern length,
// PostgreSQL's stack depth, an unreadable regular expression).
QString TooComplex();
QString CommitInDoubt(const QString& where);
QString NulInValue();
QString NulInStatement();
// Half of a UTF-16 surrogate pair without the other half: no engine can store it (it would become
// "?").
QString LoneSurrogateInValue();
QString LoneSurrogateInStatement();
// An administration operation the engine does not have.
QString NotApplicable(const QString& engine, const QString& operation);

}  // namespace zentra::msg
