/*
 * Finds the file's last trailer in its final bytes, takes from it what the new one must carry on,
 * and appends an Info object, a short cross-reference table and a trailer. Append drives the work,
 * with PdfString and PdfDate formatting the values and Unreadable turning each failed check into
 * an Error. The update is built whole in memory and sent in one write, after the old trailer has
 * been checked. Its offsets count from the size read at the start, so nothing else may change the
 * device's length meanwhile.
 */
#include "PdfInfoUpdate.h"
#include "Error.h"
#include <QIODevice>
#include <QRegularExpression>
#include <cstdlib>

namespace zentra {

namespace {

[[noreturn]] void Unreadable(const char* why)
{
    throw Error(QStringLiteral("No se pudo completar la información del PDF: %1.").arg(QLatin1String(why)));
}

}  // namespace

QByteArray PdfInfoUpdate::PdfString(const QString& text)
{
    bool plain = true;
    // One character outside printable ASCII switches the whole text to the hexadecimal form: "Año"
    // becomes <FEFF004100F1006F>. An empty text stays plain and gives ().
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) plain = false;
    if (plain) {
        QByteArray out = "(";
        for (QChar c : text) {
            const char ch = static_cast<char>(c.unicode());
            // Parentheses delimit a literal string and the backslash escapes, so each gets a
            // backslash before it: a(b) is written as (a\(b\)).
            if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
            out += ch;
        }
        return out + ')';
    }
    QByteArray utf16 = "\xfe\xff";
    for (QChar c : text) {
        // High byte first, as the FE FF mark announces. A character beyond 16 bits is already two
        // QChars, and so goes out as its surrogate pair.
        utf16 += static_cast<char>(c.unicode() >> 8);
        utf16 += static_cast<char>(c.unicode() & 0xff);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

// An invalid moment is replaced by the current time. The digits are the moment's own local time,
// followed by its offset from UTC.
QByteArray PdfInfoUpdate::PdfDate(const QDateTime& moment)
{
    const QDateTime local = moment.isValid() ? moment : QDateTime::currentDateTime();
    const int offset = local.offsetFromUtc();
    QByteArray out = "D:" + local.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (offset == 0) return out + 'Z';
    // The sign is written apart, so the division works on a positive number: -12600 seconds is 210
    // minutes and gives -03'30'.
    const int minutes = std::abs(offset) / 60;
    out += offset > 0 ? '+' : '-';
    out += QByteArray::number(minutes / 60).rightJustified(2, '0') + '\''
        + QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
    return out;
}

void PdfInfoUpdate::Append(QIODevice& device, const Info& info)
{
    const qint64 size = device.size();
    // The minimum keeps the seek position from going below 0 in a file shorter than 4096 bytes.
    const qint64 tailSize = std::min<qint64>(size, 4096);
    if (!device.seek(size - tailSize)) Unreadable("no se puede leer el final del archivo");
    const QByteArray tail = device.read(tailSize);
    // The last occurrences count, because a file that was already updated holds an older trailer
    // for each earlier section.
    const qsizetype startxref = tail.lastIndexOf("startxref");
    const qsizetype trailerAt = tail.lastIndexOf("trailer");
    if (startxref < 0 || trailerAt < 0 || trailerAt > startxref)
        Unreadable("el archivo no tiene la tabla de referencias esperada");
    bool ok = false;
    // The 9 skips the word "startxref"; the first line after it is the offset of the current
    // cross-reference table, which must lie inside the file.
    const qint64 previous = tail.mid(startxref + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || previous <= 0 || previous >= size) Unreadable("la posición de la tabla de referencias no es válida");
    const QByteArray trailer = tail.mid(trailerAt, startxref - trailerAt);
    // Latin-1 maps each byte to one character and back, so the parts copied into the new trailer
    // keep their bytes.
    const QString trailerText = QString::fromLatin1(trailer);
    const auto size_ = QRegularExpression(QStringLiteral(R"(/Size\s+(\d+))")).match(trailerText);
    const auto root = QRegularExpression(QStringLiteral(R"(/Root\s+(\d+\s+\d+\s+R))")).match(trailerText);
    const auto infoRef = QRegularExpression(QStringLiteral(R"(/Info\s+(\d+)\s+(\d+)\s+R)")).match(trailerText);
    const auto id = QRegularExpression(QStringLiteral(R"(/ID\s*(\[[^\]]*\]))")).match(trailerText);
    if (!size_.hasMatch() || !root.hasMatch()) Unreadable("el final del archivo no tiene /Size y /Root");

    // The writer's own Info object is replaced by a new version under its number.
    qint64 objects = size_.captured(1).toLongLong();
    // /Size is one more than the highest object number, hence the first free one. With /Size 12
    // and no /Info, the new object is 12 and the size becomes 13; with /Info 3 0 R, it is 3 and
    // the size stays 12.
    qint64 number = objects;
    int generation = 0;
    if (infoRef.hasMatch()) {
        number = infoRef.captured(1).toLongLong();
        generation = infoRef.captured(2).toInt();
    } else {
        ++objects;
    }

    QByteArray dict = "<<";
    const auto entry = [&dict](const char* key, const QString& value) {
        // Empty values are left out. The new dictionary replaces the old one whole, so such an
        // entry is not inherited from it.
        if (!value.isEmpty()) dict += QByteArray("\n/") + key + ' ' + PdfString(value);
    };
    entry("Title", info.title);
    entry("Author", info.author);
    entry("Subject", info.subject);
    entry("Creator", info.creator);
    entry("Producer", info.producer);
    dict += "\n/CreationDate (" + PdfDate(info.created) + ")\n>>";

    if (!device.seek(size)) Unreadable("no se puede escribir al final del archivo");
    // The newline keeps the object apart from the file's last line, and the offset counts it: in a
    // file of 1000 bytes the object starts at 1001.
    QByteArray update = "\n";
    const qint64 objectAt = size + update.size();
    update += QByteArray::number(number) + ' ' + QByteArray::number(generation) + " obj\n" + dict + "\nendobj\n";
    const qint64 xrefAt = size + update.size();
    // Each table entry must be exactly 20 bytes, which is why a space stands before the newline.
    // Entry 0 is the head of the free list.
    update += "xref\n0 1\n0000000000 65535 f \n";
    update += QByteArray::number(number) + " 1\n";
    // The offset is padded to 10 digits and the generation to 5, so 1001 becomes 0000001001.
    update += QByteArray::number(objectAt).rightJustified(10, '0') + ' '
        + QByteArray::number(generation).rightJustified(5, '0') + " n \n";
    update += "trailer\n<<\n/Size " + QByteArray::number(objects) + "\n/Root " + root.captured(1).toLatin1()
        + "\n/Info " + QByteArray::number(number) + ' ' + QByteArray::number(generation) + " R\n";
    if (id.hasMatch()) update += "/ID " + id.captured(1).toLatin1() + '\n';
    // /Prev leads readers to the earlier table for every object not listed here; without it the
    // rest of the document could not be found.
    update += "/Prev " + QByteArray::number(previous) + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    if (device.write(update) != update.size()) Unreadable("no se pudo escribir la actualización");
}

}  // namespace zentra
