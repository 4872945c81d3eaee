#pragma once
// Small builders shared by the server tests: an advance row with awkward values, deltas made from
// what the server returned, and one-line queries.
#include "AppServer.h"
#include "EmbeddedSql.h"
#include "Error.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

namespace zentra::test {

// The schema versions this program knows, in order: every one is recorded when it is applied,
// also one whose files are all for the other engine. Numbers may leave gaps.
inline QVariantList KnownSchemaVersions()
{
    QVariantList versions;
    for (int i = 0; i < embedded::kSchemaFileCount; ++i)
        if (versions.isEmpty() || versions.last().toInt() != embedded::kSchemaFiles[i].version)
            versions.append(embedded::kSchemaFiles[i].version);
    return versions;
}

// Values that must survive a round trip and an update's WHERE untouched: a float that is not
// exactly representable, a date with milliseconds, NULLs, non-ASCII text with trailing blanks.
inline RowDelta NewAdvance(int company, int consecutive)
{
    RowDelta d;
    d.kind = UpdateKind::Insert;
    d.table = S("NM_ANTCE");
    auto add = [&](const char* name, FieldType type, QVariant value, bool key = false) {
        DeltaField f;
        f.name = S(name);
        f.type = type;
        f.newValue = value;
        f.inKey = key;
        d.fields.append(f);
    };
    add("ACT_USUA", FieldType::String, S("ADMIN"));
    add("ACT_HORA", FieldType::DateTime, QDateTime(QDate(2026, 3, 4), QTime(8, 30, 15, 123)));
    add("ACT_ESTA", FieldType::FixedChar, S("A"));
    add("COD_EMPR", FieldType::SmallInt, company, true);
    add("RMT_ANTI", FieldType::Integer, consecutive, true);
    add("FEC_LIQU", FieldType::DateTime, QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
    add("ANO_LIQU", FieldType::SmallInt, 2026);
    add("COD_EMPL", FieldType::Float, 1010123456.0);
    add("NRO_CONT", FieldType::String, S("2022-014"));
    add("COD_PROT", FieldType::SmallInt, 10);
    add("COD_REGI", FieldType::Integer, 0);
    add("VAL_ANTI", FieldType::Float, 0.1 + 0.2);
    add("TOT_ANTI", FieldType::Float, 1234567.89);
    add("CES_CONS", FieldType::Float, QVariant());
    add("TIP_ANTI", FieldType::FixedChar, S("A"));
    add("PRO_CESA", FieldType::FixedChar, S("N"));
    add("EST_ANTI", FieldType::FixedChar, S("N"));
    add("OBS_ERVA", FieldType::FixedChar, S("Peña con espacios   "));
    add("CAS_CONT", FieldType::Integer, QVariant());
    add("ADJ_GUID", FieldType::String, QVariant());
    add("PAG_MENS", FieldType::String, S("N"));
    return d;
}

inline ResultSet Select(IAppServer& server, const QString& sql, const QVariantList& values = {})
{
    return server.Open(S("DtsPTemporal"), ParsedSql(sql), values);
}

inline QVariant Scalar(IAppServer& server, const QString& sql, const QVariantList& values = {})
{
    const ResultSet rs = Select(server, sql, values);
    return rs.rows.isEmpty() ? QVariant() : rs.rows.first().value(0);
}

inline int Column(const ResultSet& rs, const QString& name)
{
    for (int i = 0; i < rs.columns.size(); ++i)
        if (rs.columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    ADD_FAILURE() << "no column " << name.toStdString();
    return -1;
}

// The delta a dataset would send for row `row` of `rs`, nothing changed yet.
inline RowDelta DeltaFromRow(UpdateKind kind, const QString& table, const ResultSet& rs, int row,
                             const QStringList& keys)
{
    RowDelta d;
    d.kind = kind;
    d.table = table;
    for (int c = 0; c < rs.columns.size(); ++c) {
        DeltaField f;
        f.name = rs.columns[c].name;
        f.type = rs.columns[c].type;
        f.oldValue = f.newValue = rs.rows[row][c];
        f.inKey = keys.contains(f.name, Qt::CaseInsensitive);
        d.fields.append(f);
    }
    return d;
}

inline void Change(RowDelta& d, const QString& name, const QVariant& value)
{
    for (DeltaField& f : d.fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
            f.newValue = value;
            f.changed = true;
            return;
        }
    ADD_FAILURE() << "no field " << name.toStdString();
}

inline QStringList AdvanceKeys() { return {S("COD_EMPR"), S("RMT_ANTI")}; }

}  // namespace zentra::test
