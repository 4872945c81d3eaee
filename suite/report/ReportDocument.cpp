/*
 * Holds a prepared report as pages of drawable items, with text styles and images kept once in
 * tables that items refer to by index. Entries are only ever appended, so an index once handed out
 * stays good. Save writes styles, images and pages in that order, and Load must read them in the
 * same order because each item is checked against the tables already loaded. What an item means is
 * left to its ReportItemKind.
 */
#include "ReportDocument.h"
#include "Error.h"
#include "ReportItemKind.h"
#include "SaveBesideFile.h"
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace zentra {

namespace {

constexpr quint32 kMagic = 0x5a525054;  // "ZRPT"
// Load accepts this value alone, so any change to the fields Save writes, their order or their
// types needs a new number.
constexpr quint16 kVersion = 1;

[[noreturn]] void Damaged() { throw Error(QStringLiteral("El reporte preparado está dañado o incompleto.")); }

}  // namespace

// The reference points into m_pages: finish with it before adding another page, as Load does.
ReportDocument::Page& ReportDocument::AddPage(const QSizeF& sizeMm)
{
    m_pages.push_back(Page{sizeMm, {}});
    return m_pages.back();
}

// Returns the index of an equal style or appends it: adding A, B and A again gives 0, 1 and 0.
int ReportDocument::AddStyle(const TextStyle& style)
{
    for (size_t i = 0; i < m_styles.size(); ++i)
        if (m_styles[i] == style) return static_cast<int>(i);
    m_styles.push_back(style);
    return static_cast<int>(m_styles.size()) - 1;
}

// Only keys are compared, never pixels, so a key must stand for one image; under a known key the
// new image is dropped. Both vectors grow together and share their indexes.
int ReportDocument::AddImage(const QImage& image, const QByteArray& key)
{
    for (size_t i = 0; i < m_imageKeys.size(); ++i)
        if (m_imageKeys[i] == key) return static_cast<int>(i);
    m_images.push_back(image);
    m_imageKeys.push_back(key);
    return static_cast<int>(m_images.size()) - 1;
}

qint64 ReportDocument::ApproximateBytes() const
{
    qint64 bytes = static_cast<qint64>(sizeof(*this));
    for (const Page& p : m_pages) {
        bytes += static_cast<qint64>(sizeof(Page) + p.items.capacity() * sizeof(Item));
        // A text shared with the definition or another page costs nothing more here.
        for (const Item& it : p.items)
            if (it.text.isDetached()) bytes += it.text.capacity() * 2;
    }
    // Counts decoded pixels, not the PNG: 100 x 100 at 32 bits adds 40,000 bytes.
    for (const QImage& img : m_images) bytes += img.sizeInBytes();
    return bytes;
}

QString ReportDocument::ToText() const
{
    QString out;
    for (int i = 0; i < PageCount(); ++i) {
        const Page& p = PageAt(i);
        // Pages count from 1 and sizes have two decimals in any locale, as in "page 1 215.90 x
        // 279.40".
        out += QStringLiteral("page %1 %2 x %3\n")
                   .arg(i + 1)
                   .arg(QString::number(p.sizeMm.width(), 'f', 2), QString::number(p.sizeMm.height(), 'f', 2));
        for (const Item& it : p.items)
            out += QStringLiteral("  ") + ReportItemKinds::Of(it.kind).Describe(*this, it) + QLatin1Char('\n');
    }
    return out;
}

void ReportDocument::Save(QIODevice& device) const
{
    QDataStream out(&device);
    // Pinned, and equal in Load, so the encoding does not depend on the Qt in use.
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kVersion;
    out << static_cast<quint32>(m_styles.size());
    for (const TextStyle& s : m_styles)
        out << s.family << s.sizePt << s.bold << s.italic << static_cast<quint32>(s.color);
    out << static_cast<quint32>(m_images.size());
    for (size_t i = 0; i < m_images.size(); ++i) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        m_images[i].save(&buffer, "PNG");
        out << m_imageKeys[i] << png;
    }
    out << static_cast<quint32>(m_pages.size());
    for (const Page& p : m_pages) {
        out << p.sizeMm << static_cast<quint32>(p.items.size());
        for (const Item& it : p.items)
            out << static_cast<quint8>(it.kind) << it.x << it.y << it.w << it.h << it.lineWidth << it.index
                << static_cast<quint32>(it.color) << static_cast<quint8>(it.hAlign) << static_cast<quint8>(it.vAlign)
                << it.clip << it.text;
    }
    // The stream remembers a failed write, so one test covers them all.
    if (out.status() != QDataStream::Ok) throw Error(QStringLiteral("No se pudo escribir el reporte preparado."));
}

ReportDocument ReportDocument::Load(QIODevice& device)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic)
        throw Error(QStringLiteral("El archivo no es un reporte preparado de Zentra."));
    if (version != kVersion)
        throw Error(
            QStringLiteral("El reporte preparado es de una versión (%1) que este programa no lee.").arg(version));
    ReportDocument doc;
    quint32 count = 0;
    in >> count;
    // Bounds a damaged count; the loops also stop at the first failed read.
    if (count > 100000) Damaged();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TextStyle s;
        quint32 color = 0;
        in >> s.family >> s.sizePt >> s.bold >> s.italic >> color;
        s.color = color;
        doc.m_styles.push_back(s);
    }
    in >> count;
    if (count > 100000) Damaged();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray key, png;
        in >> key >> png;
        QImage img;
        if (!img.loadFromData(png, "PNG")) Damaged();
        doc.m_images.push_back(img);
        doc.m_imageKeys.push_back(key);
    }
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QSizeF size;
        quint32 items = 0;
        in >> size >> items;
        // Must precede reserve, which would allocate for whatever number was read.
        if (in.status() != QDataStream::Ok || items > 10000000) Damaged();
        Page& p = doc.AddPage(size);
        p.items.reserve(items);
        for (quint32 k = 0; k < items && in.status() == QDataStream::Ok; ++k) {
            Item it;
            quint8 kind = 0, h = 0, v = 0;
            quint32 color = 0;
            in >> kind >> it.x >> it.y >> it.w >> it.h >> it.lineWidth >> it.index >> color >> h >> v >> it.clip
                >> it.text;
            const ReportItemKind* itemKind = ReportItemKinds::ForCode(kind);
            // Raw bytes are checked before the casts; alignments run from 0 to 2.
            if (!itemKind || h > 2 || v > 2) Damaged();
            it.kind = static_cast<Kind>(kind);
            it.color = color;
            it.hAlign = static_cast<HAlign>(h);
            it.vAlign = static_cast<VAlign>(v);
            // Needs the kind set above and the tables already filled.
            if (!itemKind->Refers(doc, it)) Damaged();
            p.items.push_back(std::move(it));
        }
    }
    // A truncated stream can end the loops quietly; here it becomes an error.
    if (in.status() != QDataStream::Ok) Damaged();
    return doc;
}

void ReportDocument::SaveToFile(const QString& path) const
{
    SaveBesideFile file(path);
    Save(file.Device());
    // Last, so it is not reached when Save throws.
    file.Commit();
}

ReportDocument ReportDocument::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se puede abrir el reporte preparado «%1».").arg(path), ErrorCode::NotFound);
    try {
        return Load(file);
    } catch (const Error& e) {
        // Drops the final period to append the name: "incompleto." becomes "incompleto: «a.dat».".
        throw Error(e.Message().chopped(1) + QStringLiteral(": «%1».").arg(QFileInfo(path).fileName()));
    }
}

}  // namespace zentra
