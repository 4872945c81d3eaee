/*
 * Holds result rows column by column, each column in a typed store chosen from its declared type
 * or, failing that, from its first non-null value. A column whose incoming value does not match
 * its kind is rebuilt as QVariants, so values are kept exactly instead of being converted. Nulls
 * live in a separate bit set, and a null row still takes a slot in the typed store so that row
 * numbers index directly. Text is one UTF-8 buffer with end offsets, and later edits to it sit in
 * a side map keyed by row. Appends and edits settle or convert a column before writing, and reads
 * go through ValueOf or the unchecked typed accessors.
 */
#include "ResultRows.h"

namespace zentra {

ResultRows::ResultRows(const QVector<ResultColumn>& columns)
{
    m_columns.resize(static_cast<std::size_t>(columns.size()));
    for (qsizetype i = 0; i < columns.size(); ++i)
        m_columns[static_cast<std::size_t>(i)].kind = KindFor(columns[i].type);
}

// Small integers share the 32-bit store. An unknown type gives Pending, which holds no values
// until something non-null arrives.
ColumnKind ResultRows::KindFor(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer: return ColumnKind::Int32;
    case FieldType::LargeInt: return ColumnKind::Int64;
    case FieldType::Float: return ColumnKind::Double;
    case FieldType::DateTime: return ColumnKind::DateTime;
    case FieldType::String:
    case FieldType::FixedChar: return ColumnKind::Text;
    case FieldType::Unknown: break;
    }
    return ColumnKind::Pending;
}

// Decides the kind from the exact type held, with no widening: an int arriving in an Int64 column
// counts as a mismatch and turns that column into Variant. Types without a store of their own,
// such as bool, also give Variant.
ColumnKind ResultRows::KindOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int: return ColumnKind::Int32;
    case QMetaType::LongLong: return ColumnKind::Int64;
    case QMetaType::Double: return ColumnKind::Double;
    case QMetaType::QString: return ColumnKind::Text;
    case QMetaType::QDateTime: {
        // Only a wall-clock value comes back as it went in from milliseconds.
        const QDateTime when = value.toDateTime();
        return when.isValid() && when.timeSpec() == Qt::UTC ? ColumnKind::DateTime : ColumnKind::Variant;
    }
    default: return ColumnKind::Variant;
    }
}

// Gives a Pending column its kind. The rows it already has are all null, so the new store is
// filled with that many placeholders: after three nulls, a first int lands at index 3. The null
// bits are left alone and keep marking those rows. For text, zero end offsets are right because
// the buffer is still empty.
void ResultRows::Settle(Column& c, ColumnKind kind)
{
    const std::size_t n = static_cast<std::size_t>(c.rows);
    c.kind = kind;
    switch (kind) {
    case ColumnKind::Int32: c.i32.assign(n, 0); break;
    case ColumnKind::Int64:
    case ColumnKind::DateTime: c.i64.assign(n, 0); break;
    case ColumnKind::Double: c.f64.assign(n, 0); break;
    case ColumnKind::Text: c.ends.assign(n, 0); break;
    case ColumnKind::Variant: c.variants.assign(n, QVariant()); break;
    case ColumnKind::Pending: break;
    }
}

// Returns an invalid QVariant for a null, a row out of range or a Pending column. The null bit is
// tested before the store, because the slot of a null row holds no meaningful value.
QVariant ResultRows::ValueOf(const Column& c, qsizetype row)
{
    if (row < 0 || row >= c.rows || c.kind == ColumnKind::Pending || c.NullAt(row)) return QVariant();
    const std::size_t r = static_cast<std::size_t>(row);
    switch (c.kind) {
    case ColumnKind::Int32: return QVariant(c.i32[r]);
    case ColumnKind::Int64: return QVariant(static_cast<qlonglong>(c.i64[r]));
    case ColumnKind::Double: return QVariant(c.f64[r]);
    case ColumnKind::DateTime: return QVariant(QDateTime::fromMSecsSinceEpoch(c.i64[r], Qt::UTC));
    case ColumnKind::Text: {
        // An edited row is answered from the map, since the buffer still holds its old bytes.
        if (!c.changed.isEmpty()) {
            const auto it = c.changed.constFind(row);
            if (it != c.changed.constEnd()) return QVariant(*it);
        }
        // Each text starts where the previous row's ends. With ends 3, 3, 8, row 1 is empty and
        // row 2 is the five bytes from 3 up to 8.
        const quint32 from = r == 0 ? 0 : c.ends[r - 1];
        return QVariant(QString::fromUtf8(c.text.data() + from, static_cast<qsizetype>(c.ends[r] - from)));
    }
    case ColumnKind::Variant: return c.variants[r];
    case ColumnKind::Pending: break;
    }
    return QVariant();
}

// Rebuilds a column of any kind as Variant, keeping row count and null bits.
void ResultRows::ToVariants(Column& c)
{
    if (c.kind == ColumnKind::Variant) return;
    std::vector<QVariant> values;
    values.reserve(static_cast<std::size_t>(c.rows));
    // Must run before the column is reset below, as it reads the typed store, the null bits and
    // any edited text.
    for (qsizetype r = 0; r < c.rows; ++r) values.push_back(ValueOf(c, r));
    const qsizetype rows = c.rows;
    std::vector<quint64> nulls = std::move(c.nulls);
    c = Column();
    c.kind = ColumnKind::Variant;
    c.rows = rows;
    c.nulls = std::move(nulls);
    c.variants = std::move(values);
}

// Needs a settled column whose kind matches the value; otherwise the conversions here would
// silently alter it. The null bit, the value and the row count advance together, which keeps the
// column's stores aligned.
void ResultRows::PushTyped(Column& c, const QVariant& value)
{
    c.PushNullBit(false);
    switch (c.kind) {
    case ColumnKind::Int32: c.i32.push_back(value.toInt()); break;
    case ColumnKind::Int64: c.i64.push_back(value.toLongLong()); break;
    case ColumnKind::Double: c.f64.push_back(value.toDouble()); break;
    case ColumnKind::DateTime: c.i64.push_back(value.toDateTime().toMSecsSinceEpoch()); break;
    case ColumnKind::Text: {
        const QByteArray utf8 = value.toString().toUtf8();
        c.text.insert(c.text.end(), utf8.constData(), utf8.constData() + utf8.size());
        c.ends.push_back(static_cast<quint32>(c.text.size()));
        break;
    }
    case ColumnKind::Variant: c.variants.push_back(value); break;
    case ColumnKind::Pending: break;
    }
    ++c.rows;
}

// For a value that does not fit the column's present store. It does not compare kinds: any settled
// column becomes Variant, while a Pending one takes the given kind, which must therefore match the
// value.
void ResultRows::AppendOther(Column& c, const QVariant& value, ColumnKind kind)
{
    if (c.kind == ColumnKind::Pending) Settle(c, kind);
    else ToVariants(c);
    PushTyped(c, value);
}

// Adds to one column without ending the row, so every column needs its value or null before the
// row is ended.
void ResultRows::AppendValue(int column, const QVariant& value)
{
    Column& c = m_columns[static_cast<std::size_t>(column)];
    if (!value.isValid() || value.isNull()) {
        AppendNull(column);
        return;
    }
    const ColumnKind kind = KindOf(value);
    if (c.kind == ColumnKind::Pending) Settle(c, kind);
    else if (c.kind != kind) ToVariants(c);
    // End offsets are 32-bit, so the buffer must not grow past the limit. When the next text would
    // cross it, the column becomes Variant first and the value is then pushed as a QVariant.
    if (c.kind == ColumnKind::Text) {
        const QByteArray utf8 = value.toString().toUtf8();
        if (c.text.size() + std::size_t(utf8.size()) > kTextLimit) ToVariants(c);
    }
    PushTyped(c, value);
}

// A list shorter than the columns is padded with nulls, because value() gives an invalid QVariant
// past the end; extra values are ignored.
void ResultRows::AppendRow(const QVariantList& values)
{
    for (int c = 0; c < ColumnCount(); ++c) AppendValue(c, values.value(c));
    EndRow();
}

// Takes over the rows of another set. With equal column counts the stores are joined directly;
// otherwise each row is rebuilt and fitted to this set's columns.
void ResultRows::Append(ResultRows&& more)
{
    if (more.m_size == 0) return;
    if (m_columns.size() != more.m_columns.size()) {
        for (qsizetype r = 0; r < more.m_size; ++r) AppendRow(more.Row(r));
        return;
    }
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Column& a = m_columns[i];
        Column& b = more.m_columns[i];
        // After these two steps both sides are settled or both are Pending. Settling b also gives
        // it placeholders for its null rows, so joining the stores adds exactly b.rows entries.
        if (a.kind == ColumnKind::Pending && b.kind != ColumnKind::Pending) Settle(a, b.kind);
        if (b.kind == ColumnKind::Pending && a.kind != ColumnKind::Pending) Settle(b, a.kind);
        if (a.kind != b.kind) {
            ToVariants(a);
            ToVariants(b);
        }
        // Edits in b are keyed by b's own row numbers, which change on joining, so they are
        // resolved into variants. Edits in a can stay, as its rows keep their numbers.
        if (a.kind == ColumnKind::Text && (a.text.size() + b.text.size() > kTextLimit || !b.changed.isEmpty())) {
            ToVariants(a);
            ToVariants(b);
        }
        // The null bits of b follow a's, which may end in the middle of a word.
        for (qsizetype r = 0; r < b.rows; ++r) {
            a.PushNullBit(b.NullAt(r));
            ++a.rows;
        }
        switch (a.kind) {
        case ColumnKind::Int32: a.i32.insert(a.i32.end(), b.i32.begin(), b.i32.end()); break;
        case ColumnKind::Int64:
        case ColumnKind::DateTime: a.i64.insert(a.i64.end(), b.i64.begin(), b.i64.end()); break;
        case ColumnKind::Double: a.f64.insert(a.f64.end(), b.f64.begin(), b.f64.end()); break;
        case ColumnKind::Text: {
            // Offsets from b are shifted by the bytes a already holds: with 10 bytes in a, ends 3
            // and 7 become 13 and 17. The base must be read before the buffer grows.
            const quint32 base = static_cast<quint32>(a.text.size());
            a.text.insert(a.text.end(), b.text.begin(), b.text.end());
            for (const quint32 end : b.ends) a.ends.push_back(base + end);
            break;
        }
        case ColumnKind::Variant:
            for (QVariant& v : b.variants) a.variants.push_back(std::move(v));
            break;
        case ColumnKind::Pending: break;
        }
    }
    m_size += more.m_size;
    more = ResultRows();
}

// Pending columns get room for null bits alone, as their store is not yet known.
void ResultRows::Reserve(qsizetype rows)
{
    const std::size_t n = static_cast<std::size_t>(rows);
    for (Column& c : m_columns) {
        // One bit per row, rounded up to whole 64-bit words: 65 rows need two.
        c.nulls.reserve((n + 63) / 64);
        switch (c.kind) {
        case ColumnKind::Int32: c.i32.reserve(n); break;
        case ColumnKind::Int64:
        case ColumnKind::DateTime: c.i64.reserve(n); break;
        case ColumnKind::Double: c.f64.reserve(n); break;
        case ColumnKind::Text: c.ends.reserve(n); break;
        case ColumnKind::Variant: c.variants.reserve(n); break;
        case ColumnKind::Pending: break;
        }
    }
}

// Positions outside the data count as null, matching what Value returns for them.
bool ResultRows::IsNull(qsizetype row, int column) const
{
    if (column < 0 || column >= ColumnCount()) return true;
    const Column& c = m_columns[static_cast<std::size_t>(column)];
    if (row < 0 || row >= c.rows || c.kind == ColumnKind::Pending) return true;
    if (c.kind == ColumnKind::Text && !c.changed.isEmpty() && c.changed.contains(row)) return false;
    return c.NullAt(row);
}

QVariant ResultRows::Value(qsizetype row, int column) const
{
    if (column < 0 || column >= ColumnCount()) return QVariant();
    return ValueOf(m_columns[static_cast<std::size_t>(column)], row);
}

QVariantList ResultRows::Row(qsizetype row) const
{
    QVariantList values(ColumnCount());
    QVariant* out = values.data();
    for (std::size_t c = 0; c < m_columns.size(); ++c) out[c] = ValueOf(m_columns[c], row);
    return values;
}

// Unchecked, for speed of access by index: the caller must ensure an integer column, a valid row
// and a non-null value.
qint64 ResultRows::IntAt(qsizetype row, int column) const
{
    const Column& c = m_columns[static_cast<std::size_t>(column)];
    const std::size_t r = static_cast<std::size_t>(row);
    return c.kind == ColumnKind::Int32 ? c.i32[r] : c.i64[r];
}

double ResultRows::DoubleAt(qsizetype row, int column) const
{
    return m_columns[static_cast<std::size_t>(column)].f64[static_cast<std::size_t>(row)];
}

// Reads milliseconds since the epoch, in UTC, from a DateTime column; row and column must be
// valid.
qint64 ResultRows::MsecsAt(qsizetype row, int column) const
{
    return m_columns[static_cast<std::size_t>(column)].i64[static_cast<std::size_t>(row)];
}

// The view points into the column's buffer without copying, so appending to or converting the
// column can leave it dangling.
QByteArrayView ResultRows::TextAt(qsizetype row, int column) const
{
    const Column& c = m_columns[static_cast<std::size_t>(column)];
    const std::size_t r = static_cast<std::size_t>(row);
    const quint32 from = r == 0 ? 0 : c.ends[r - 1];
    return QByteArrayView(c.text.data() + from, static_cast<qsizetype>(c.ends[r] - from));
}

QVector<QVariantList> ResultRows::ToList() const
{
    QVector<QVariantList> rows;
    rows.reserve(m_size);
    for (qsizetype r = 0; r < m_size; ++r) rows.append(Row(r));
    return rows;
}

// Compares values, not storage, so a typed column equals a Variant column with the same contents.
bool ResultRows::operator==(const ResultRows& other) const
{
    if (m_size != other.m_size || ColumnCount() != other.ColumnCount()) return false;
    for (qsizetype r = 0; r < m_size; ++r)
        if (Row(r) != other.Row(r)) return false;
    return true;
}

bool ResultRows::operator==(const QVector<QVariantList>& other) const
{
    if (m_size != other.size()) return false;
    for (qsizetype r = 0; r < m_size; ++r)
        if (Row(r) != other[r]) return false;
    return true;
}

// Ignores positions outside the existing rows; it never adds one. A null keeps the column's kind,
// while a value of another kind settles or converts the column first.
void ResultRows::SetValue(qsizetype row, int column, const QVariant& value)
{
    if (row < 0 || row >= m_size || column < 0 || column >= ColumnCount()) return;
    Column& c = m_columns[static_cast<std::size_t>(column)];
    const bool isNull = !value.isValid() || value.isNull();
    const ColumnKind kind = isNull ? c.kind : KindOf(value);
    if (c.kind == ColumnKind::Pending && !isNull) Settle(c, kind);
    else if (!isNull && c.kind != kind) ToVariants(c);
    if (c.kind == ColumnKind::Pending) return;  // NULL into a column of NULLs
    const std::size_t r = static_cast<std::size_t>(row);
    // Replacing text in place would shift the bytes and offsets of all later rows, so the new text
    // goes into the map. A null drops any earlier edit and sets the bit, leaving the old bytes
    // unused in the buffer.
    if (c.kind == ColumnKind::Text) {
        if (isNull) c.changed.remove(row);
        else c.changed.insert(row, value.toString());
        c.SetNullBit(row, isNull);
        return;
    }
    c.SetNullBit(row, isNull);
    switch (c.kind) {
    case ColumnKind::Int32: c.i32[r] = isNull ? 0 : value.toInt(); break;
    case ColumnKind::Int64: c.i64[r] = isNull ? 0 : value.toLongLong(); break;
    case ColumnKind::DateTime: c.i64[r] = isNull ? 0 : value.toDateTime().toMSecsSinceEpoch(); break;
    case ColumnKind::Double: c.f64[r] = isNull ? 0 : value.toDouble(); break;
    case ColumnKind::Variant: c.variants[r] = isNull ? QVariant() : value; break;
    case ColumnKind::Text:
    case ColumnKind::Pending: break;
    }
}

// Columns beyond the end of the list are set to null, not left as they were.
void ResultRows::SetRow(qsizetype row, const QVariantList& values)
{
    for (int c = 0; c < ColumnCount(); ++c) SetValue(row, c, values.value(c));
}

// Counts capacity, not size, so room set aside by Reserve is included.
qsizetype ResultRows::BytesHeld() const
{
    qsizetype bytes = 0;
    for (const Column& c : m_columns) {
        bytes += qsizetype(c.nulls.capacity() * sizeof(quint64) + c.i32.capacity() * sizeof(qint32)
                           + c.i64.capacity() * sizeof(qint64) + c.f64.capacity() * sizeof(double) + c.text.capacity()
                           + c.ends.capacity() * sizeof(quint32) + c.variants.capacity() * sizeof(QVariant));
    }
    return bytes;
}

}  // namespace zentra
