#pragma once
// Values and result shapes that travel between the dataset layer and the application server.
// A value is a QVariant; an invalid QVariant is SQL NULL. Texts are QString, 16-bit and 32-bit
// integers int, floats double, dates and times a wall-clock QDateTime (the stored local date and
// time of day, no zone shift, in Qt::UTC so no zone is looked up: WallClock.h).
#include "FieldType.h"
#include "ResultRows.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace zentra {

// The rows of one opened statement, held by column (ResultRows.h): row r's value of column c is
// rows.Value(r, c); rows[r] gives the whole row as a QVariantList.
struct ResultSet {
    QVector<ResultColumn> columns;
    ResultRows rows;
};

// A statement whose :NAME placeholders have been found once, by SqlLexer: quoted text ('…', "…"),
// comments (-- … and /* … */) and :: casts hold none. Each distinct name (compared
// case-insensitively) is one parameter; the values of a call are given in the order of `names`.
class ParsedSql {
public:
    ParsedSql() = default;
    explicit ParsedSql(const QString& text);

    const QString& Text() const { return m_text; }
    const QStringList& Names() const { return m_names; }
    // The text with each placeholder replaced by ?N (SQLite) or $N (PostgreSQL), N from 1 in the
    // order of Names(); computed once per engine.
    const QString& ForSqlite() const;
    const QString& ForPostgres() const;

private:
    struct Slot { int start; int length; int index; };
    QString Render(QChar mark) const;
    QString m_text;
    QStringList m_names;
    QVector<Slot> m_slots;
    mutable QString m_sqlite, m_postgres;
};

// One row's change, resolved to the main table of a provider.
enum class UpdateKind { Insert, Modify, Delete };

struct DeltaField {
    QString name;
    FieldType type = FieldType::Unknown;
    QVariant newValue;   // Insert/Modify: the value to store
    QVariant oldValue;   // Modify/Delete: the value as read from the server (for the WHERE)
    bool changed = false;
    bool inUpdate = true;
    bool inWhere = true;
    bool inKey = false;
};

struct RowDelta {
    UpdateKind kind = UpdateKind::Insert;
    QString table;
    QVector<DeltaField> fields;
};

}  // namespace zentra
