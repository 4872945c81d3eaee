/*
 * Checks a zip file by reading it whole into memory and following its own structure. Damage finds
 * the end record from the back, walks the central directory it points to, and for each entry goes
 * to the local header, unpacks the data and compares size and CRC. XML parts must also close their
 * root element. The first mismatch ends the walk with one common message, while a file that cannot
 * be read has its own.
 */
#include "WrittenArchive.h"
#include <QByteArray>
#include <QFile>
#include <cstring>
#include <zlib.h>

namespace zentra::writtenarchive {

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;

// Zip numbers are little-endian: the bytes 34 12 (hex) read as 0x1234. Neither reader checks
// bounds, so callers first make sure the bytes exist.
quint32 U16(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
}
quint32 U32(const QByteArray& b, qsizetype at) { return U16(b, at) | U16(b, at + 2) << 16; }

// Works in qint64 so that adding 32-bit offsets and lengths from the file cannot wrap round.
bool Fits(const QByteArray& b, qint64 at, qint64 length) { return at >= 0 && length >= 0 && at + length <= b.size(); }

// The member's bytes, inflated; empty with ok false when they do not inflate to the stated size.
QByteArray Inflate(const QByteArray& archive, qint64 at, qint64 compressed, qint64 size, quint32 method, bool& ok)
{
    ok = false;
    if (method == 0) {
        ok = compressed == size;
        return archive.mid(at, compressed);
    }
    if (method != Z_DEFLATED) return QByteArray();
    QByteArray out(size, Qt::Uninitialized);
    z_stream stream = {};
    // Negative window bits ask zlib for raw deflate data, as zip members carry no zlib header.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return QByteArray();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.constData() + at));
    stream.avail_in = static_cast<uInt>(compressed);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(size);
    // One call must finish the stream: data longer than the stated size does not reach
    // Z_STREAM_END, and shorter data fails the total_out comparison.
    const int result = inflate(&stream, Z_FINISH);
    ok = result == Z_STREAM_END && stream.total_out == static_cast<uLong>(size);
    inflateEnd(&stream);
    return out;
}

// A part cut short lacks the end of its root element, the last thing written. (Reading each part
// through as XML would also catch a hole in the middle, at twenty times the cost.)
bool WholeXml(const QByteArray& content)
{
    // The root's start tag: the first tag that is no declaration or comment.
    qsizetype start = -1;
    for (qsizetype at = content.indexOf('<'); at >= 0 && at + 1 < content.size(); at = content.indexOf('<', at + 1))
        if (content[at + 1] != '?' && content[at + 1] != '!') {
            start = at;
            break;
        }
    if (start < 0) return false;
    qsizetype nameEnd = start + 1;
    while (nameEnd < content.size() && content[nameEnd] != '\0' && !std::strchr(" \t\r\n/>", content[nameEnd]))
        ++nameEnd;
    const QByteArray name = content.mid(start + 1, nameEnd - start - 1);
    const qsizetype startEnd = content.indexOf('>', nameEnd);
    if (name.isEmpty() || startEnd < 0) return false;
    // A self-closing root has no end tag to look for, so it counts as whole when no other tag
    // follows it.
    if (content[startEnd - 1] == '/') return content.indexOf('<', startEnd) < 0;  // <Types/> alone
    return content.trimmed().endsWith(QByteArray("</" + name + '>'));
}

}  // namespace

QString Damage(const QString& fileName)
{
    const QString incomplete = QStringLiteral("el libro quedó incompleto; puede que no quede espacio en el disco");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("no se pudo volver a leer el libro escrito");
    const QByteArray archive = file.readAll();
    if (file.error() != QFileDevice::NoError) return QStringLiteral("no se pudo volver a leer el libro escrito");

    qsizetype end = -1;
    // The end record takes 22 bytes plus a comment of up to 0xffff, so the search starts at the
    // last place it fits and goes back no further than that. A file under 22 bytes never enters
    // the loop.
    for (qsizetype at = archive.size() - 22; at >= 0 && at >= archive.size() - 22 - 0xffff; --at)
        if (U32(archive, at) == kEndOfDirectory) {
            end = at;
            break;
        }
    if (end < 0) return incomplete;
    const quint32 entries = U16(archive, end + 10);
    qint64 at = U32(archive, end + 16);
    // The directory must lie wholly before the end record, and an archive without entries counts
    // as incomplete.
    if (entries == 0 || !Fits(archive, at, U32(archive, end + 12)) || at + U32(archive, end + 12) > end)
        return incomplete;
    for (quint32 i = 0; i < entries; ++i) {
        if (!Fits(archive, at, 46) || U32(archive, at) != kDirectoryEntry) return incomplete;
        const quint32 method = U16(archive, at + 10);
        const quint32 crc = U32(archive, at + 16);
        const qint64 compressed = U32(archive, at + 20);
        const qint64 size = U32(archive, at + 24);
        const qint64 nameLength = U16(archive, at + 28);
        const qint64 local = U32(archive, at + 42);
        if (!Fits(archive, at + 46, nameLength)) return incomplete;
        const QByteArray name = archive.mid(at + 46, nameLength);
        // Moves to the next entry past the fixed 46 bytes, the name, the extra field and the
        // comment; the lengths are read from the current entry before the position changes.
        at += 46 + nameLength + U16(archive, at + 30) + U16(archive, at + 32);

        if (!Fits(archive, local, 30) || U32(archive, local) != kLocalHeader) return incomplete;
        // The local header's own name and extra lengths are used, because its extra field may
        // differ in length from the directory's.
        const qint64 data = local + 30 + U16(archive, local + 26) + U16(archive, local + 28);
        if (!Fits(archive, data, compressed)) return incomplete;
        bool ok = false;
        const QByteArray content = Inflate(archive, data, compressed, size, method, ok);
        if (!ok
            || crc32(0, reinterpret_cast<const Bytef*>(content.constData()), static_cast<uInt>(content.size())) != crc)
            return incomplete;
        // Size and CRC describe the bytes as they were zipped, so a part already cut short by then
        // passes both; its missing end tag gives it away.
        if ((name.endsWith(".xml") || name.endsWith(".rels")) && !WholeXml(content)) return incomplete;
    }
    return QString();
}

}  // namespace zentra::writtenarchive
