#pragma once
// Rows a program computes itself (a letter's one row, a summary's totals), offered to a report as
// a dataset: named fields, texts shown as they are, numbers as amounts in the Colombian format
// (1.234.567,89). A field name not among the fields is reported as absent, so the layout refuses
// a definition that asks for it.
#include "IReportDataSource.h"
#include <QStringList>
#include <QVariantList>

namespace zentra {

class ReportRows : public IReportDataSource {
public:
    explicit ReportRows(QStringList fields = {});
    // values in the order of the fields; missing ones are NULL.
    void Append(const QVariantList& values);
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The row the source stands on (RowCount() once past the last).
    int Current() const { return static_cast<int>(m_current); }

    void First() override { m_current = 0; }
    void Next() override { ++m_current; }
    bool Eof() const override { return m_current >= m_rows.size(); }
    bool KnowsFields() const override { return true; }
    bool HasField(const QString& field) const override { return Index(field) >= 0; }
    QVariant Value(const QString& field) const override;
    QString DisplayText(const QString& field) const override;
    QString FormatSum(const QString& field, double sum) const override;

    // How an amount is shown: 1.234.567,89.
    static QString Amount(double value);

private:
    int Index(const QString& field) const;
    QStringList m_fields;
    QList<QVariantList> m_rows;
    qsizetype m_current = 0;
};

}  // namespace zentra
