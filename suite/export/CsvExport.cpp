/*
 * Turns a checked table into CSV bytes and hands them to the device in one write. Build assembles
 * the whole text in memory, with Value choosing the format by column kind, so the device is
 * untouched until every row has been formatted and no cancel can leave half a file. Failures of
 * the device end in Fail, which throws.
 */
#include "CsvExport.h"
#include "Error.h"
#include "ExportFailure.h"
#include <QFileDevice>
#include <cerrno>

namespace zentra {

namespace {

// Searching the UTF-8 bytes is enough, because an ASCII byte cannot occur inside a multibyte
// character. The text a;"b" becomes "a;""b""".
QByteArray Field(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const bool quoted = utf8.contains(';') || utf8.contains('"') || utf8.contains('\r') || utf8.contains('\n');
    if (!quoted) return utf8;
    QByteArray field = utf8;
    field.replace("\"", "\"\"");
    return '"' + field + '"';
}

// The sign is taken apart first: -5 cents must give "-0,05", and dividing -5 by 100 would lose the
// minus. The magnitude is negated as unsigned because the lowest qint64 has no positive
// counterpart.
QByteArray Cents(qint64 cents)
{
    const bool negative = cents < 0;
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    QByteArray text =
        QByteArray::number(magnitude / 100) + ',' + QByteArray::number(magnitude % 100).rightJustified(2, '0');
    return negative ? '-' + text : text;
}

QByteArray Value(const QVariant& cell, ExportKind kind)
{
    if (!cell.isValid()) return QByteArray();
    switch (kind) {
    case ExportKind::Text: return Field(cell.toString());
    case ExportKind::Integer: return QByteArray::number(cell.toLongLong());
    case ExportKind::Amount: return Cents(cell.toLongLong());
    case ExportKind::Date: return cell.toDate().toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
    }
    return QByteArray();
}

[[noreturn]] void Fail(const QIODevice& device, const QString& reason)
{
    if (const auto* file = qobject_cast<const QFileDevice*>(&device)) exportfailure::Fail(file->fileName(), reason);
    throw Error(QStringLiteral("No se puede escribir la lista en CSV: %1.").arg(reason));
}

// The whole file; empty when the progress cancels.
QByteArray Build(const ExportTable& table, const ExportProgress& progress, bool& cancelled)
{
    const QList<ExportColumn>& columns = table.Columns();
    QByteArray out("\xEF\xBB\xBF");
    auto record = [&out](const QByteArrayList& fields) { out += fields.join(';') + "\r\n"; };
    QByteArrayList fields;
    for (const ExportColumn& c : columns) fields << Field(c.title);
    record(fields);
    const qsizetype rows = table.RowCount();
    for (qsizetype r = 0; r < rows; ++r) {
        fields.clear();
        for (qsizetype c = 0; c < columns.size(); ++c) fields << Value(table.Cell(r, c), columns.at(c).kind);
        record(fields);
        // Asked after each data row, so a table without rows cannot be cancelled.
        if (progress && !progress(r + 1, rows)) {
            cancelled = true;
            return QByteArray();
        }
    }
    if (table.HasTotals()) {
        fields.clear();
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const ExportColumn& column = columns.at(c);
            if (column.total) fields << Value(qlonglong(table.Total(c)), column.kind);
            else fields << (c == 0 ? QByteArray("Total") : QByteArray());
        }
        record(fields);
    }
    return out;
}

}  // namespace

bool WriteCsv(const ExportTable& table, QIODevice& device, const ExportProgress& progress)
{
    if (!device.isOpen() || !device.isWritable()) Fail(device, QStringLiteral("no está abierto para escribir"));
    bool cancelled = false;
    const QByteArray bytes = Build(table, progress, cancelled);
    if (cancelled) return false;
    // Cleared so that a value left by an earlier call is not reported as the cause; if the device
    // sets none, EIO stands in.
    errno = 0;
    bool written = device.write(bytes) == bytes.size();
    // A file device buffers what it accepts, so a full disk may show up only at the flush.
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && written) written = file->flush();
    if (!written) {
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        Fail(device, exportfailure::Reason(errno ? errno : EIO, file ? file->fileName() : QString()));
    }
    return true;
}

}  // namespace zentra
