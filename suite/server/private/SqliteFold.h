#pragma once
// ZFOLD(text) on a SQLite connection: the text folded for searching (FoldText: lower case, without
// accents), the function of the same name PostgreSQL gets from its schema, so a condition such as
// ZFOLD(col) LIKE ZFOLD(:QBE1) reads alike on both engines. NULL stays NULL; a number is folded as
// its text.
struct sqlite3;

namespace zentra {

// SQLITE_OK, or the engine's code when the function could not be registered.
int RegisterTextFold(sqlite3* db);

}  // namespace zentra
