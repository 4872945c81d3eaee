/*
 * Gives SQL a ZFOLD function that returns FoldUtf8 of its argument, once RegisterTextFold has been
 * called on the connection.
 */
#include "SqliteFold.h"
#include "TextFold.h"
#include <sqlite3.h>

namespace zentra {

namespace {

// NULL stays NULL; a number is folded as its text.
void Fold(sqlite3_context* context, int, sqlite3_value** arguments)
{
    sqlite3_value* value = arguments[0];
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    // The value is not NULL here, so a null pointer means SQLite ran out of memory converting it.
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const QByteArray folded = FoldUtf8(QByteArrayView(text, sqlite3_value_bytes(value)));
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Returns SQLite's code; the driver's constructor fails on anything but SQLITE_OK.
int RegisterTextFold(sqlite3* db)
{
    // Deterministic: a condition's ZFOLD(:QBE1) is worked out once per statement, not per row.
    return sqlite3_create_function_v2(db, "ZFOLD", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Fold, nullptr,
                                      nullptr, nullptr);
}

}  // namespace zentra
