#pragma once
// The SQL files of sql/, compiled into the library (generated from the files at configure time).

namespace zentra::embedded {

struct SqlFile {
    int version;       // from the file name: 001_base.sql is version 1
    const char* name;
    const char* text;
};

extern const SqlFile kSchemaFiles[];  // in version order
extern const int kSchemaFileCount;
extern const char* const kDemoScript;

}  // namespace zentra::embedded
