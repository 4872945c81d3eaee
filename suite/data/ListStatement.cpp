/*
 * Completes a list's statement: SqlAnalyzer places the condition, and an order by the dataset's
 * key fields follows when the base has none.
 */
#include "ListStatement.h"
#include "SClientDataSet.h"
#include "SqlAnalyzer.h"
#include <QStringList>

namespace zentra {

QString ListStatement::WithCondition(const QString& base, const QString& condition, const SClientDataSet& dataSet)
{
    return SqlAnalyzer(base).WithCondition(condition) + KeyOrder(base, dataSet);
}

QString ListStatement::KeyOrder(const QString& base, const SClientDataSet& dataSet)
{
    const SqlAnalyzer statement(base);
    // A second ORDER BY after the base's own would not be valid SQL.
    if (statement.ConditionPoint() >= 0) return QString();
    const QMap<QString, QString> expressions = statement.SelectExpressions();
    // A key field missing from the select list goes by its bare name.
    QStringList keys;
    for (SField* f : dataSet.Fields())
        if (!f->IsCalculated() && (f->ProviderFlags() & pfInKey))
            keys << expressions.value(f->FieldName().toUpper(), f->FieldName());
    return keys.isEmpty() ? QString() : QStringLiteral("\r\nORDER BY ") + keys.join(QStringLiteral(", "));
}

}  // namespace zentra
