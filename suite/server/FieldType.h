#pragma once
// The types of the values that travel between the dataset layer and the application server, and
// the shape of a result's column.
#include <QString>

namespace zentra {

enum class FieldType {
    Unknown,
    String,     // variable text up to Size characters
    FixedChar,  // blank-padded text of exactly Size characters
    SmallInt,   // 16-bit signed integer
    Integer,    // 32-bit signed integer
    LargeInt,   // 64-bit signed integer (results of count() and the like)
    Float,      // double precision
    DateTime,   // date and time of day
};

struct ResultColumn {
    QString name;     // as the engine reports it (PostgreSQL folds unquoted names to lower case)
    FieldType type = FieldType::Unknown;
    int size = 0;     // declared text width where the engine knows it, else 0
};

}  // namespace zentra
