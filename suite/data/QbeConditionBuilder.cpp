/*
 * Turns the criteria typed for a list into a piece of SQL with named parameters. Build takes the
 * fields in their order, splits off a leading comparison sign when filters are allowed, and writes
 * a condition for each filled field according to its type: folded text, a span of days or a
 * number. The typed values go into the parameter map, not into the SQL text.
 */
#include "QbeConditionBuilder.h"
#include "Error.h"
#include "FormatSettings.h"
#include "SClientDataSet.h"
#include "SqlAnalyzer.h"
#include <QRegularExpression>
#include <cmath>

namespace zentra {

namespace {

bool IsText(FieldType t) { return t == FieldType::String || t == FieldType::FixedChar; }
bool IsInteger(FieldType t) { return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt; }

}  // namespace

QbeConditionBuilder::QbeConditionBuilder(const QString& baseSql, QList<QbeField> fields)
    : m_base(baseSql), m_fields(std::move(fields))
{
}

QList<QbeField> QbeConditionBuilder::FieldsOf(const SClientDataSet& dataSet)
{
    // Calculated fields are left out, as the database has no column to compare for them.
    QList<QbeField> fields;
    for (SField* f : dataSet.Fields())
        if (!f->IsCalculated()) fields.append(QbeField{f->FieldName(), f->DisplayLabel(), f->DataType()});
    return fields;
}

QString QbeConditionBuilder::Build(const QMap<QString, QString>& criterios, QVariantMap* params) const
{
    const QMap<QString, QString> expressions = SqlAnalyzer(m_base).SelectExpressions();
    // The two-character signs stand first, or "<=5" would be read as "<" followed by "=5".
    static const QRegularExpression opPattern(QStringLiteral("^(<=|>=|<>|=|<|>)\\s*(.*)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    QStringList parts;
    int n = 0;
    // Returns the placeholder for a value: the first is :QBE1, the next :QBE2. Numbering restarts
    // at each Build, so a map used again has its entries of the same name replaced. params must
    // not be null once a criterion is filled.
    auto bind = [&](const QVariant& value) {
        const QString name = QStringLiteral("QBE%1").arg(++n);
        params->insert(name, value);
        return QString(QLatin1Char(':') + name);
    };
    for (const QbeField& f : m_fields) {
        QString text;
        for (auto it = criterios.cbegin(); it != criterios.cend(); ++it)
            if (it.key().compare(f.name, Qt::CaseInsensitive) == 0) text = it.value().trimmed();
        if (text.isEmpty()) continue;
        // PostgreSQL takes no null character in a text, so it is refused here, where the field can
        // still be named.
        if (text.contains(QChar(0)))
            throw Error(QStringLiteral("El criterio de '%1' contiene un carácter nulo.").arg(f.label),
                        ErrorCode::Validation);
        const QString column = expressions.value(f.name.toUpper(), f.name);
        QString op;
        if (m_permiteFiltro) {
            if (auto m = opPattern.match(text); m.hasMatch()) {
                op = m.captured(1);
                text = m.captured(2).trimmed();
            }
        }
        FieldType type = f.type;
        double number = 0;
        // A field of unknown type is judged by what was typed: "12" is compared as a number, "12a"
        // as text.
        if (type == FieldType::Unknown) type = ParseFloat(text, &number) ? FieldType::Float : FieldType::String;

        if (IsText(type)) {
            const QString lhs = QStringLiteral("ZFOLD(%1)").arg(column);
            // Without a sign the text may stand anywhere in the column, and a typed % or _ works
            // as a wildcard; "=perez" asks for the whole value. Both sides are folded, so it finds
            // "Pérez".
            if (op.isEmpty())
                parts << lhs + QStringLiteral(" LIKE ZFOLD(")
                        + bind(QString(QLatin1Char('%') + text + QLatin1Char('%'))) + QLatin1Char(')');
            else
                parts << lhs + QLatin1Char(' ') + op + QStringLiteral(" ZFOLD(") + bind(text) + QLatin1Char(')');
        } else if (type == FieldType::DateTime) {
            const QDate day = QDate::fromString(text, m_dateFormat);
            if (!day.isValid())
                throw Error(QStringLiteral("'%1' no es una fecha válida para '%2' (formato %3).")
                                .arg(text, f.label, m_dateFormat),
                            ErrorCode::Validation);
            // The column may hold a time, so a day runs from its midnight up to the next one, not
            // included. For the 5th, "=" finds the 5th at 14:30, ">" starts at the 6th 00:00, and
            // "<=" ends just before it.
            const QVariant start(day.startOfDay()), next(day.addDays(1).startOfDay());
            if (op.isEmpty() || op == QLatin1String("=") || op == QLatin1String("<>")) {
                // Bound one after the other: the order in which arguments are evaluated is not fixed.
                const QString from = bind(start);
                const QString to = bind(next);
                // The OR needs its parentheses because the conditions are joined with AND
                // afterwards.
                parts << (op == QLatin1String("<>") ? QStringLiteral("(%1 < %2 OR %1 >= %3)")
                                                    : QStringLiteral("%1 >= %2 AND %1 < %3"))
                             .arg(column, from, to);
            } else if (op == QLatin1String(">"))
                parts << column + QStringLiteral(" >= ") + bind(next);
            else if (op == QLatin1String(">="))
                parts << column + QStringLiteral(" >= ") + bind(start);
            else if (op == QLatin1String("<"))
                parts << column + QStringLiteral(" < ") + bind(start);
            else
                parts << column + QStringLiteral(" < ") + bind(next);
        } else {
            if (!ParseFloat(text, &number))
                throw Error(NotANumberText(text, f.label), ErrorCode::Validation);
            // A whole number is bound as an integer for an integer field; 12.5 stays as it is
            // instead of being cut to 12, which would match other rows.
            const QVariant value = IsInteger(type) && number == std::floor(number)
                ? QVariant(static_cast<qlonglong>(number))
                : QVariant(number);
            parts << column + QLatin1Char(' ') + (op.isEmpty() ? QStringLiteral("=") : op) + QLatin1Char(' ')
                    + bind(value);
        }
    }
    if (parts.isEmpty()) return QString();
    // Begins with a space so it can follow a statement directly, with AND when that already has a
    // WHERE.
    return (m_hasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + parts.join(QStringLiteral(" AND "));
}

}  // namespace zentra
