#pragma once
// The SQL files of sql/, compiled into the library (generated from the files at configure time).

namespace zentra::embedded {

// Which engines run a schema file: named NNN_*.pg.sql or NNN_*.sqlite.sql, or neither.
enum class ScriptEngine { Both, PostgresOnly, SqliteOnly };

struct SqlFile {
    int version;       // from the file name: 001_base.sql is version 1
    ScriptEngine engine;
    const char* name;
    const char* text;
};

// In file-name order, so in version order; a version may have several files, and a version whose
// files are all for the other engine is still recorded on both.
extern const SqlFile kSchemaFiles[];
extern const int kSchemaFileCount;
extern const char* const kDemoScript;

}  // namespace zentra::embedded
