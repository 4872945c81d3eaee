#pragma once
// Turns query-by-example criteria (field name → typed text) into a condition for a statement.
// The typed text never enters the condition: each value becomes a placeholder :QBEn (n from 1, in
// the order the condition uses them) whose value goes to `params`.
//
//   Text fields:  "ZFOLD(col) LIKE ZFOLD(:QBEn)", the value between '%': the text matches anywhere
//                 in the column, without regard to case or accents ("perez" finds "PÉREZ GÓMEZ",
//                 "gomez" the second surname), on either engine (the server's ZFOLD, see
//                 suite/core/TextFold.h). The wildcards a clerk types ('%', '_') keep working.
//   Numbers:      "col = :QBEn"; typed as a Colombian clerk writes them (1.234,5); integer fields
//                 get a whole number as an integer.
//   Dates:        typed in DateFormat, the whole day: "col >= :QBEn AND col < :QBEm".
//   Unknown type: a criterion that reads as a number is a number, else a text.
// With PermiteFiltro a criterion may start with =, <>, <, <=, >, >= (then a text is compared whole,
// both sides folded: "ZFOLD(col) = ZFOLD(:QBEn)"; a date compares by whole days). Columns are referred to by their
// expression in the base statement's select list ("a.cod_empl" for cod_empl, see SqlAnalyzer),
// else by the field name. Criteria are matched to fields without regard to case; blank criteria
// and fields without one are left out; the conditions follow the fields' order, joined with AND.
//
// Errors: a criterion holding a NUL character, no number for a number field, no date in DateFormat
// for a date field: Error(Validation) with a message that names the field's label and the text.
#include "SqlTypes.h"
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace zentra {

class SClientDataSet;

struct QbeField {
    QString name;
    QString label;
    FieldType type = FieldType::Unknown;
};

class QbeConditionBuilder {
public:
    // baseSql: the statement the condition is for (its select list names the columns).
    QbeConditionBuilder(const QString& baseSql, QList<QbeField> fields);
    // The data fields of a dataset (calculated and lookup fields are no columns), in its order.
    static QList<QbeField> FieldsOf(const SClientDataSet& dataSet);

    void SetPermiteFiltro(bool on) { m_permiteFiltro = on; }
    // Qt date-format syntax; must not be empty.
    void SetDateFormat(const QString& format) { m_dateFormat = format; }
    // True when the statement already has a WHERE (or a fixed condition): the condition then
    // starts with " AND ", else with " WHERE ".
    void SetHasWhere(bool on) { m_hasWhere = on; }

    // The condition (empty when no criterion applies); `params` receives the values by name.
    QString Build(const QMap<QString, QString>& criterios, QVariantMap* params) const;

private:
    QString m_base;
    QList<QbeField> m_fields;
    bool m_permiteFiltro = true;
    bool m_hasWhere = false;
    QString m_dateFormat = QStringLiteral("dd/MM/yyyy");
};

}  // namespace zentra
