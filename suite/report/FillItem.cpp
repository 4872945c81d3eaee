// A box filled with one colour: what a picture that is not transparent stands on, and what bars
// are drawn with. No definition writes one of its own.
#include "ReportItemKind.h"
#include "ReportPainter.h"
#include <QPainter>

namespace zentra {

namespace {

using Item = ReportDocument::Item;

class FillKind : public ReportItemKind {
public:
    ReportItemCode Code() const override { return ReportItemCode::Fill; }
    QLatin1String Element() const override { return QLatin1String(); }

    void Paint(ReportPaint& paint, const Item& it, const QRectF& box) const override
    {
        paint.Painter().fillRect(box, QColor::fromRgba(it.color));
    }

    QString Describe(const ReportDocument&, const Item& it) const override
    {
        return QStringLiteral("fill %1 %2 %3 x %4 %5").arg(Mm(it.x), Mm(it.y), Mm(it.w), Mm(it.h), Colour(it.color));
    }
};

}  // namespace

const ReportItemKind& FillItemKind()
{
    static const FillKind kind;
    return kind;
}

}  // namespace zentra
