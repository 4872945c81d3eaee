/*
 * Answers a report's questions from rows held in memory, looking up the field by name, in any
 * letter case, at each call.
 */
#include "ReportRows.h"
#include <QLocale>

namespace zentra {

ReportRows::ReportRows(QStringList fields) : m_fields(std::move(fields)) {}

void ReportRows::Append(const QVariantList& values) { m_rows.append(values); }

int ReportRows::Index(const QString& field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant ReportRows::Value(const QString& field) const
{
    const int i = Index(field);
    if (i < 0 || Eof()) return {};
    // A row shorter than the field list yields an invalid QVariant here, which DisplayText shows
    // as empty text.
    return m_rows.at(m_current).value(i);
}

QString ReportRows::Amount(double value)
{
    // es_CO groups by thousands with points (Qt's es_ES does not group four digits).
    static const QLocale colombia(QLocale::Spanish, QLocale::Colombia);
    return colombia.toString(value, 'f', 2);
}

QString ReportRows::DisplayText(const QString& field) const
{
    const QVariant v = Value(field);
    if (!v.isValid() || v.isNull()) return QString();
    // Only doubles become amounts: 1234.5 shows as 1.234,50, while an integer 1234 stays 1234.
    if (v.typeId() == QMetaType::Double) return Amount(v.toDouble());
    return v.toString();
}

QString ReportRows::FormatSum(const QString&, double sum) const { return Amount(sum); }

}  // namespace zentra
