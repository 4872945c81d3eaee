#pragma once
// The rows of a result held by column and type: integers and doubles as numbers, dates as
// milliseconds of their wall-clock value (WallClock.h), the texts of a column as UTF-8 in one
// buffer, so a large result costs a quarter of what a list of QVariants per row would, and the
// drivers build no QVariant per value. A QVariant is made only when a value is read (Value, Row),
// and it is exactly the one the drivers always handed over: SmallInt and Integer columns give int,
// LargeInt qlonglong, Float double, DateTime a wall-clock QDateTime (Qt::UTC), texts QString, NULL
// an invalid QVariant. A value of another type than its column's (SQLite stores what it is given)
// turns that column into one of QVariants, which keeps every value as it came.
//
// Reading also works as a QVector<QVariantList> would (size, isEmpty, [row], value(row), first(),
// iteration): each row is then a new QVariantList.
#include "FieldType.h"
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <iterator>
#include <vector>

#if defined(__GNUC__)
#define ZENTRA_ROW_BUILDER [[gnu::always_inline]]
#else
#define ZENTRA_ROW_BUILDER
#endif

namespace zentra {

// How one column of ResultRows holds its values.
enum class ColumnKind : quint8 {
    Pending,   // nothing but NULLs yet: the first value decides
    Int32,     // int
    Int64,     // qlonglong
    Double,    // double
    DateTime,  // wall-clock QDateTime, as milliseconds since the epoch of its Qt::UTC form
    Text,      // QString, as UTF-8
    Variant,   // QVariant, as it came
};

class ResultRows {
public:
    ResultRows() = default;
    // No rows; each column held as its type says (Unknown: the first value decides).
    explicit ResultRows(const QVector<ResultColumn>& columns);
    static ColumnKind KindFor(FieldType type);

    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    ColumnKind Kind(int column) const { return m_columns[static_cast<std::size_t>(column)].kind; }
    qsizetype size() const { return m_size; }
    qsizetype count() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool empty() const { return m_size == 0; }

    // --- reading (row from 0, column from 0; out of range reads NULL)
    bool IsNull(qsizetype row, int column) const;
    QVariant Value(qsizetype row, int column) const;
    QVariantList Row(qsizetype row) const;
    // The stored value of a column of that kind, without a QVariant (no check of the kind; a NULL
    // reads 0 or empty). TextAt is valid until the rows change.
    qint64 IntAt(qsizetype row, int column) const;
    double DoubleAt(qsizetype row, int column) const;
    qint64 MsecsAt(qsizetype row, int column) const;
    QByteArrayView TextAt(qsizetype row, int column) const;

    // As a QVector<QVariantList> reads.
    QVariantList operator[](qsizetype row) const { return Row(row); }
    QVariantList at(qsizetype row) const { return Row(row); }
    QVariantList value(qsizetype row) const { return row >= 0 && row < m_size ? Row(row) : QVariantList(); }
    QVariantList first() const { return Row(0); }
    QVariantList constFirst() const { return Row(0); }
    QVariantList last() const { return Row(m_size - 1); }
    QVector<QVariantList> ToList() const;

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = QVariantList;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QVariantList;
        const_iterator() = default;
        const_iterator(const ResultRows* rows, qsizetype row) : m_rows(rows), m_row(row) {}
        QVariantList operator*() const { return m_rows->Row(m_row); }
        const_iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_row;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_row == other.m_row; }
        bool operator!=(const const_iterator& other) const { return m_row != other.m_row; }

    private:
        const ResultRows* m_rows = nullptr;
        qsizetype m_row = 0;
    };
    using iterator = const_iterator;
    using value_type = QVariantList;
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

    // The same values row by row (QVariant's equality).
    bool operator==(const ResultRows& other) const;
    bool operator!=(const ResultRows& other) const { return !(*this == other); }
    bool operator==(const QVector<QVariantList>& other) const;
    friend bool operator==(const QVector<QVariantList>& list, const ResultRows& rows) { return rows == list; }

    // --- building, a row at a time: each column given one value, in any order, then EndRow.
    // These run for every value a driver reads: always inlined into its loop.
    ZENTRA_ROW_BUILDER void AppendNull(int column)
    {
        Column& c = m_columns[static_cast<std::size_t>(column)];
        c.PushNullBit(true);
        switch (c.kind) {
        case ColumnKind::Pending: break;
        case ColumnKind::Int32: c.i32.push_back(0); break;
        case ColumnKind::Int64:
        case ColumnKind::DateTime: c.i64.push_back(0); break;
        case ColumnKind::Double: c.f64.push_back(0); break;
        case ColumnKind::Text: c.ends.push_back(c.ends.empty() ? 0 : c.ends.back()); break;
        case ColumnKind::Variant: c.variants.emplace_back(); break;
        }
        ++c.rows;
    }
    ZENTRA_ROW_BUILDER void AppendInt32(int column, qint32 value)
    {
        Column& c = m_columns[static_cast<std::size_t>(column)];
        if (c.kind != ColumnKind::Int32) return AppendOther(c, QVariant(value), ColumnKind::Int32);
        c.PushNullBit(false);
        c.i32.push_back(value);
        ++c.rows;
    }
    ZENTRA_ROW_BUILDER void AppendInt64(int column, qint64 value)
    {
        Column& c = m_columns[static_cast<std::size_t>(column)];
        if (c.kind != ColumnKind::Int64)
            return AppendOther(c, QVariant(static_cast<qlonglong>(value)), ColumnKind::Int64);
        c.PushNullBit(false);
        c.i64.push_back(value);
        ++c.rows;
    }
    ZENTRA_ROW_BUILDER void AppendDouble(int column, double value)
    {
        Column& c = m_columns[static_cast<std::size_t>(column)];
        if (c.kind != ColumnKind::Double) return AppendOther(c, QVariant(value), ColumnKind::Double);
        c.PushNullBit(false);
        c.f64.push_back(value);
        ++c.rows;
    }
    // The wall-clock value's milliseconds since the epoch (its Qt::UTC form).
    ZENTRA_ROW_BUILDER void AppendMsecs(int column, qint64 msecs)
    {
        Column& c = m_columns[static_cast<std::size_t>(column)];
        if (c.kind != ColumnKind::DateTime)
            return AppendOther(c, QVariant(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)), ColumnKind::DateTime);
        c.PushNullBit(false);
        c.i64.push_back(msecs);
        ++c.rows;
    }
    ZENTRA_ROW_BUILDER void AppendText(int column, const char* utf8, qsizetype length)
    {
        Column& c = m_columns[static_cast<std::size_t>(column)];
        if (c.kind != ColumnKind::Text || c.text.size() + std::size_t(length) > kTextLimit)
            return AppendOther(c, QVariant(QString::fromUtf8(utf8, length)), ColumnKind::Text);
        c.PushNullBit(false);
        c.text.insert(c.text.end(), utf8, utf8 + length);
        c.ends.push_back(static_cast<quint32>(c.text.size()));
        ++c.rows;
    }
    // Held by the value's own type: int, qlonglong, double, a QDateTime in Qt::UTC and QString as
    // their kinds, an invalid QVariant as NULL, anything else as itself.
    void AppendValue(int column, const QVariant& value);
    void EndRow() { ++m_size; }
    // One whole row, a value per column.
    void AppendRow(const QVariantList& values);
    // The rows of another result of the same columns, after these.
    void Append(ResultRows&& more);
    void Reserve(qsizetype rows);

    // --- changing what is held (a record posted)
    void SetValue(qsizetype row, int column, const QVariant& value);
    void SetRow(qsizetype row, const QVariantList& values);

    // The bytes the rows take (their buffers' capacity), for measurements.
    qsizetype BytesHeld() const;

private:
    struct Column {
        ColumnKind kind = ColumnKind::Pending;
        qsizetype rows = 0;                // values held so far (the row being built included)
        std::vector<quint64> nulls;        // a bit per row: NULL
        std::vector<qint32> i32;
        std::vector<qint64> i64;           // Int64, and DateTime's milliseconds
        std::vector<double> f64;
        std::vector<char> text;            // Text: the column's UTF-8, row after row
        std::vector<quint32> ends;         // Text: where each row's text ends in `text`
        QHash<qsizetype, QString> changed; // Text: values changed after they were read
        std::vector<QVariant> variants;

        bool NullAt(qsizetype row) const { return (nulls[static_cast<std::size_t>(row >> 6)] >> (row & 63)) & 1U; }
        ZENTRA_ROW_BUILDER void PushNullBit(bool isNull)
        {
            if ((rows & 63) == 0) nulls.push_back(0);
            if (isNull) nulls.back() |= quint64(1) << (rows & 63);
        }
        void SetNullBit(qsizetype row, bool isNull)
        {
            quint64& word = nulls[static_cast<std::size_t>(row >> 6)];
            const quint64 bit = quint64(1) << (row & 63);
            word = isNull ? (word | bit) : (word & ~bit);
        }
    };
    // A column's texts stay addressable by 32-bit offsets; past that they are held as QVariants.
    static constexpr std::size_t kTextLimit = 0xFFFFFFF0u;
    static ColumnKind KindOf(const QVariant& value);
    // A value for a column of another kind: a Pending column takes `kind`, any other becomes one
    // of QVariants.
    void AppendOther(Column& c, const QVariant& value, ColumnKind kind);
    // Makes a Pending column hold `kind`, the NULLs so far included.
    static void Settle(Column& c, ColumnKind kind);
    // Turns a column into one of QVariants, its values kept.
    static void ToVariants(Column& c);
    static QVariant ValueOf(const Column& c, qsizetype row);
    // Appends a value of the column's own kind (KindOf(value) == c.kind), or to a Variant column.
    static void PushTyped(Column& c, const QVariant& value);
    std::vector<Column> m_columns;
    qsizetype m_size = 0;
};

}  // namespace zentra
