// A picture of a report, taken from a field of a dataset's current row: image bytes (PNG, BMP,
// JPEG…), or the same bytes in base64 text, as a text column keeps them.
//
//   <picture left top width height dataset field [name] [center="true"] [transparent="false"]/>
//
// Scaled to fit its place keeping its proportions, centred there (center) or at its top-left
// corner. Not transparent, it is flattened on white and stands on a white box the size of its
// place. A value that is no picture (NULL, other text) leaves nothing, and the report goes on.
#include "IReportDataSource.h"
#include "ReportElementReader.h"
#include "ReportItem.h"
#include "ReportItemKind.h"
#include "ReportPainter.h"
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace zentra {

namespace {

using Item = ReportDocument::Item;

struct PictureSettings {
    QString dataSet, field;
    bool center = true, transparent = false;
};

// The picture a field holds: image bytes, or the same bytes in base64 text. Null when it is none.
QImage DecodePicture(const QVariant& value, bool transparent)
{
    if (!value.isValid() || value.isNull()) return QImage();
    QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toLatin1();
    QImage image;
    if (!image.loadFromData(bytes)) {
        // Base64 kept in a text column often comes wrapped in lines.
        QByteArray packed;
        packed.reserve(bytes.size());
        for (char c : std::as_const(bytes))
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') packed += c;
        const auto decoded = QByteArray::fromBase64Encoding(packed, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || !image.loadFromData(*decoded)) return QImage();
    }
    if (!transparent && image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        flat.setDotsPerMeterX(image.dotsPerMeterX());
        flat.setDotsPerMeterY(image.dotsPerMeterY());
        QPainter(&flat).drawImage(0, 0, image);
        return flat;
    }
    return image;
}

class PictureRun : public ReportItemRun {
public:
    PictureRun(const ReportDefinition::Object& object, const PictureSettings& s, IReportDataSource& source)
        : m_object(object), m_s(s), m_source(source)
    {
    }

    void Measure(ReportLayoutContext& run, ReportPlacement& p) override
    {
        // A logo stays the same from page to page: decoded once while the value does not change.
        const QVariant value = m_source.Value(m_s.field);
        const QByteArray key =
            value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        if (m_image == -2 || key != m_key) {
            const QImage image = DecodePicture(value, m_s.transparent);
            m_image = image.isNull() ? -1 : run.Document().AddImage(image, key);
            m_key = key;
        }
        if (m_image < 0) return;
        QRectF inside;
        const ReportDefinition::Object& o = m_object;
        if (o.widthMm > 0 && o.heightMm > 0) {
            const QImage& image = run.Document().Image(m_image);
            const double scale = std::min(o.widthMm / image.width(), o.heightMm / image.height());
            const double w = image.width() * scale, h = image.height() * scale;
            const double dx = m_s.center ? (o.widthMm - w) / 2 : 0, dy = m_s.center ? (o.heightMm - h) / 2 : 0;
            inside = QRectF(dx, dy, w, h);
        }
        if (!m_s.transparent) {
            Item fill;
            fill.kind = ReportItemCode::Fill;
            fill.w = static_cast<float>(o.widthMm);
            fill.h = static_cast<float>(p.height);
            fill.color = qRgb(255, 255, 255);
            p.items.push_back(fill);
        }
        Item it;
        it.kind = ReportItemCode::Picture;
        it.index = m_image;
        it.x = static_cast<float>(inside.x());
        it.y = static_cast<float>(inside.y());
        it.w = static_cast<float>(inside.width());
        it.h = static_cast<float>(inside.height());
        p.items.push_back(std::move(it));
    }

private:
    const ReportDefinition::Object& m_object;
    const PictureSettings& m_s;
    IReportDataSource& m_source;
    QByteArray m_key;
    int m_image = -2;  // -2: none decoded yet; -1: the last value was no picture
};

class PictureItem : public ReportItem {
public:
    PictureSettings s;
    const ReportItemKind& Kind() const override { return PictureItemKind(); }
    void Check(const ReportDefinition& def, const ReportDefinition::Object& o,
               const ReportElementReader& reader) const override
    {
        if (!def.dataSets.contains(s.dataSet))
            reader.FailAt(o.line,
                          QStringLiteral("la imagen toma «%1», que no está entre los conjuntos de datos del reporte")
                              .arg(s.dataSet));
    }
    std::unique_ptr<ReportItemRun> Start(const ReportDefinition::Object& o, ReportLayoutContext& run) const override
    {
        return std::make_unique<PictureRun>(o, s, run.RequireField(s.dataSet, s.field, o.line));
    }
};

class PictureKind : public ReportItemKind {
public:
    ReportItemCode Code() const override { return ReportItemCode::Picture; }
    QLatin1String Element() const override { return QLatin1String("picture"); }

    std::shared_ptr<const ReportItem> Read(ReportElementReader& r, ReportDefinition::Object& o) const override
    {
        r.AllowItem({QStringLiteral("dataset"), QStringLiteral("field"), QStringLiteral("center"),
                     QStringLiteral("transparent")});
        auto item = std::make_shared<PictureItem>();
        r.ReadPlace(o);
        item->s.dataSet = r.Required(QStringLiteral("dataset"));
        item->s.field = r.Required(QStringLiteral("field"));
        item->s.center = r.Bool(QStringLiteral("center"), true);
        item->s.transparent = r.Bool(QStringLiteral("transparent"), false);
        r.SkipEmpty();
        return item;
    }

    void Paint(ReportPaint& paint, const Item& it, const QRectF& box) const override
    {
        paint.Painter().drawImage(box, paint.Document().Image(it.index));
    }

    QString Describe(const ReportDocument& doc, const Item& it) const override
    {
        const QImage& img = doc.Image(it.index);
        return QStringLiteral("picture %1 %2 %3 x %4 image %5 (%6 x %7 px)")
            .arg(Mm(it.x), Mm(it.y), Mm(it.w), Mm(it.h))
            .arg(it.index + 1)
            .arg(img.width())
            .arg(img.height());
    }

    bool Refers(const ReportDocument& doc, const Item& it) const override
    {
        return it.index >= 0 && it.index < doc.ImageCount();
    }
};

}  // namespace

const ReportItemKind& PictureItemKind()
{
    static const PictureKind kind;
    return kind;
}

}  // namespace zentra
