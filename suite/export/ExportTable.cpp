/*
 * Collects a table whose cells are already in their column's type, so that writers can read them
 * back without checks. Columns come first and rows after; each accepted row is converted value by
 * value and added to running totals kept beside the columns, one slot per column. Anything that
 * does not fit is thrown as a validation error before the table's rows or totals change.
 */
#include "ExportTable.h"
#include "Cents.h"
#include "Error.h"
#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace zentra {

namespace {

[[noreturn]] void Refuse(const QString& message) { throw Error(message, ErrorCode::Validation); }

bool IsEmpty(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return true;
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString().isEmpty();
    case QMetaType::QDate: return !value.toDate().isValid();
    case QMetaType::QDateTime: return !value.toDateTime().isValid();
    default: return false;
    }
}

// Floating values are singled out because converting them straight to an integer would accept a
// fraction instead of refusing it.
bool IsFloating(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

}  // namespace

ExportTable::ExportTable(QString title) : m_title(std::move(title)) {}

void ExportTable::AddColumn(const QString& title, ExportKind kind, bool total)
{
    if (total && kind != ExportKind::Integer && kind != ExportKind::Amount)
        Refuse(QStringLiteral("La columna «%1» no es numérica y no puede llevar total.").arg(title));
    // A late column would leave the earlier rows shorter than the column list, and Cell would
    // index past their end.
    if (!m_rows.isEmpty()) Refuse(QStringLiteral("La columna «%1» llega después de las filas.").arg(title));
    m_columns.append({title, kind, total});
    // Columns without a total get a slot too, so one index serves m_columns and m_totals.
    m_totals.append(0);
}

bool ExportTable::HasTotals() const
{
    return std::any_of(m_columns.begin(), m_columns.end(), [](const ExportColumn& c) { return c.total; });
}

void ExportTable::AddRow(const QVariantList& values)
{
    const qsizetype number = m_rows.size() + 1;
    if (values.size() != m_columns.size())
        Refuse(QStringLiteral("La fila %1 tiene %2 valores y la lista tiene %3 columnas.")
                   .arg(number)
                   .arg(values.size())
                   .arg(m_columns.size()));
    QVariantList row;
    row.reserve(values.size());
    // Sums go to a copy, so a row refused at its last value leaves no trace of the earlier ones.
    QList<qint64> totals = m_totals;
    for (qsizetype c = 0; c < values.size(); ++c) {
        const QVariant& value = values.at(c);
        const ExportColumn& column = m_columns.at(c);
        // Does not return, since Refuse throws; the code after each call relies on that, as where
        // *cents is read.
        auto wrong = [&](const QString& what) {
            Refuse(QStringLiteral("El valor «%1» de la fila %2 en la columna «%3» no es %4.")
                       .arg(value.toString())
                       .arg(number)
                       .arg(column.title, what));
        };
        // Empty cells are stored as an invalid QVariant whatever the column's kind, and add
        // nothing to a total.
        if (IsEmpty(value)) {
            row.append(QVariant());
            continue;
        }
        qint64 number64 = 0;
        switch (column.kind) {
        case ExportKind::Text:
            if (!value.canConvert<QString>()) wrong(QStringLiteral("un texto"));
            row.append(value.toString());
            continue;
        case ExportKind::Date:
            if (value.typeId() == QMetaType::QDate) row.append(value.toDate());
            else if (value.typeId() == QMetaType::QDateTime) row.append(value.toDateTime().date());
            else wrong(QStringLiteral("una fecha"));
            continue;
        case ExportKind::Integer: {
            bool ok = false;
            if (IsFloating(value)) {
                const double d = value.toDouble();
                // The value must be finite, whole and within the range of qint64 before the cast,
                // which would otherwise be undefined: 3.0 is stored as 3, while 3.5 and NaN are
                // refused.
                ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18;
                number64 = ok ? static_cast<qint64>(d) : 0;
            } else {
                number64 = value.toLongLong(&ok);
            }
            if (!ok) wrong(QStringLiteral("un número entero"));
            break;
        }
        case ExportKind::Amount: {
            bool ok = false;
            const double d = value.toDouble(&ok);
            const std::optional<qint64> cents = ok ? RoundToCents(d) : std::nullopt;
            if (!cents) wrong(QStringLiteral("un número de menos de mil billones"));
            // Amounts are held as whole cents, 12.5 as 1250, so their totals add up exactly.
            number64 = *cents;
            break;
        }
        }
        if (column.total && __builtin_add_overflow(totals[c], number64, &totals[c]))
            Refuse(QStringLiteral("El total de la columna «%1» es demasiado grande.").arg(column.title));
        row.append(qlonglong(number64));
    }
    m_rows.append(row);
    m_totals = totals;
}

}  // namespace zentra
