// A straight line of a report, from the top-left corner of its place to the opposite one.
//
//   <line left top width height [name] [thickness="0.53mm|2px"] [color="black|windowText|#rrggbb"]/>
//
// Its thickness is in millimetres or in pixels of 96 per inch (0.26 mm when not given).
#include "ReportElementReader.h"
#include "ReportItem.h"
#include "ReportItemKind.h"
#include "ReportPainter.h"
#include <QPainter>
#include <QPen>

namespace zentra {

namespace {

// At 96 pixels per inch of 25.4 mm, one pixel is about 0.2646 mm, so "2px" comes to about 0.53 mm.
constexpr double kMmPerPx = 25.4 / 96.0;

using Item = ReportDocument::Item;

struct LineSettings {
    double thicknessMm = 0.26;
    QColor color = Qt::black;
};

// Lays out one line item from fixed settings without reading a dataset. It keeps references to the
// object and the settings, so both must outlive the run.
class LineRun : public ReportItemRun {
public:
    LineRun(const ReportDefinition::Object& object, const LineSettings& s) : m_object(object), m_s(s) {}
    void Measure(ReportLayoutContext&, ReportPlacement& p) override
    {
        Item it;
        it.kind = ReportItemCode::Line;
        // The extent alone gives the slope: a height of 0 makes a horizontal line, a width of 0 a
        // vertical one.
        it.w = static_cast<float>(m_object.widthMm);
        it.h = static_cast<float>(m_object.heightMm);
        it.lineWidth = static_cast<float>(m_s.thicknessMm);
        it.color = m_s.color.rgba();
        p.items.push_back(std::move(it));
    }

private:
    const ReportDefinition::Object& m_object;
    const LineSettings& m_s;
};

class LineItem : public ReportItem {
public:
    LineSettings s;
    const ReportItemKind& Kind() const override { return LineItemKind(); }
    std::unique_ptr<ReportItemRun> Start(const ReportDefinition::Object& o, ReportLayoutContext&) const override
    {
        // The run refers to this item's own s, so the item has to stay alive while the run is in
        // use.
        return std::make_unique<LineRun>(o, s);
    }
};

class LineKind : public ReportItemKind {
public:
    ReportItemCode Code() const override { return ReportItemCode::Line; }
    QLatin1String Element() const override { return QLatin1String("line"); }

    std::shared_ptr<const ReportItem> Read(ReportElementReader& r, ReportDefinition::Object& o) const override
    {
        r.AllowItem({QStringLiteral("thickness"), QStringLiteral("color")});
        auto item = std::make_shared<LineItem>();
        r.ReadPlace(o);
        // Both settings are assigned on every read, so the thickness used when the attribute is
        // absent comes from Thickness and not from LineSettings; keep the two 0.26 values equal.
        item->s.thicknessMm = Thickness(r);
        item->s.color = r.Colour(QStringLiteral("color"));
        r.SkipEmpty();
        return item;
    }

    void Paint(ReportPaint& paint, const Item& it, const QRectF& box) const override
    {
        QPen pen(QColor::fromRgba(it.color));
        // The stored width is in millimetres and the pen needs the painter's units: at 10 dots per
        // mm, 0.26 mm gives a pen 2.6 wide.
        pen.setWidthF(it.lineWidth * paint.DotsPerMm());
        // Qt's default square cap would lengthen the line by half its thickness at each end; a
        // flat cap stops it at the corners.
        pen.setCapStyle(Qt::FlatCap);
        paint.Painter().setPen(pen);
        paint.Painter().drawLine(box.topLeft(), box.bottomRight());
    }

    QString Describe(const ReportDocument&, const Item& it) const override
    {
        // The second pair is the end corner, not the size: x 10 with width 50 prints 60.
        return QStringLiteral("line %1 %2 -> %3 %4 width %5 %6")
            .arg(Mm(it.x), Mm(it.y), Mm(it.x + it.w), Mm(it.y + it.h), Mm(it.lineWidth), Colour(it.color));
    }

private:
    // A number without a unit counts as millimetres. The suffix is matched in lower case only, so
    // "2PX" keeps its letters and fails as a number.
    static double Thickness(const ReportElementReader& r)
    {
        if (!r.Has(QStringLiteral("thickness"))) return 0.26;
        QString v = r.Optional(QStringLiteral("thickness")).trimmed();
        double factor = 1;
        if (v.endsWith(QLatin1String("px"))) {
            factor = kMmPerPx;
            v.chop(2);
        } else if (v.endsWith(QLatin1String("mm"))) {
            v.chop(2);
        }
        bool ok = false;
        const double t = v.toDouble(&ok);
        // Zero and negative values are refused like text that is no number, and the message quotes
        // the attribute as it was written.
        if (!ok || t <= 0)
            r.Fail(QStringLiteral("el grosor «%1» no es válido (un número positivo en mm o px: 0.53mm, 2px)")
                       .arg(r.Optional(QStringLiteral("thickness"))));
        return t * factor;
    }
};

}  // namespace

const ReportItemKind& LineItemKind()
{
    static const LineKind kind;
    return kind;
}

}  // namespace zentra
