#pragma once
// A table to export (a list as the window shows it): typed columns, rows of values and the totals
// of the columns that ask for one. The values are checked and brought to their column's type when
// a row is added, so a writer only writes.
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace zentra {

enum class ExportKind { Text, Integer, Amount, Date };

struct ExportColumn {
    QString title;
    ExportKind kind = ExportKind::Text;
    bool total = false;  // integer and amount columns only
};

// Called by the writers after each row with the rows done and the rows in all; false cancels.
using ExportProgress = std::function<bool(qsizetype done, qsizetype total)>;

class ExportTable {
public:
    // The title names the sheet of a workbook.
    explicit ExportTable(QString title = QString());

    // Errors: zentra::Error (Validation) for a total on a text or date column, and once rows exist.
    void AddColumn(const QString& title, ExportKind kind, bool total = false);

    // One value per column; an invalid QVariant (SQL NULL), an empty text and an invalid date are an
    // empty cell. Text takes anything that reads as a string; Integer whole numbers (a fractional
    // double is refused); Amount numbers, rounded to the cent as RoundToCents does (below 10^15 either
    // sign); Date a QDate or the date of a QDateTime.
    // Errors: zentra::Error (Validation) naming the row and column for a value of the wrong kind, a
    // row of the wrong length, or a total that would overflow; the table is left as it was.
    void AddRow(const QVariantList& values);

    const QString& Title() const { return m_title; }
    const QList<ExportColumn>& Columns() const { return m_columns; }
    qsizetype RowCount() const { return m_rows.size(); }
    // The stored value: QString, qlonglong, qlonglong cents for amounts, QDate; invalid when empty.
    const QVariant& Cell(qsizetype row, qsizetype column) const { return m_rows.at(row).at(column); }
    // Whether a totals row follows the rows.
    bool HasTotals() const;
    // The total of a column: a sum of integers, or of cents for an amount column; 0 for others.
    qint64 Total(qsizetype column) const { return m_totals.at(column); }

private:
    QString m_title;
    QList<ExportColumn> m_columns;
    QList<QVariantList> m_rows;
    QList<qint64> m_totals;
};

}  // namespace zentra
