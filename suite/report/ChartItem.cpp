// A bar chart of a dataset's rows: one bar per row, as tall as its value is of the largest one,
// with its label under it and the largest value written above the bars.
//
//   <chart left top width height dataset="Ds" label="FIELD" value="FIELD" [name] [size="6"]
//          [color="#rrggbb"]/>
//
// The dataset is read whole (First to Eof) each time the chart is laid out, apart from any band
// that walks it. Values below zero, and a dataset without rows or whose values are all 0, draw no
// bar. Laid out as this kind's bars, an axis (a line) and texts (the labels and the largest value).
#include "ReportElementReader.h"
#include "ReportFonts.h"
#include "ReportItem.h"
#include "ReportItemKind.h"
#include "ReportPainter.h"
#include "IReportDataSource.h"
#include <QPainter>
#include <algorithm>

namespace zentra {

namespace {

using Item = ReportDocument::Item;

struct ChartSettings {
    QString dataSet, label, value;
    double sizePt = 6;
    QColor color = QColor(0x2f, 0x5f, 0x9f);
};

class ChartRun : public ReportItemRun {
public:
    ChartRun(const ReportDefinition::Object& object, const ChartSettings& s, int style)
        : m_object(object), m_s(s), m_style(style)
    {}

    void Measure(ReportLayoutContext& run, ReportPlacement& p) override
    {
        IReportDataSource* source = run.Source(m_s.dataSet);
        QStringList labels;
        std::vector<double> values;
        for (source->First(); !source->Eof(); source->Next()) {
            labels << source->DisplayText(m_s.label);
            values.push_back(std::max(0.0, source->Value(m_s.value).toDouble()));
        }
        const double largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
        const double textMm = run.Fonts().HeightMm(1, m_style);
        const double width = m_object.widthMm, height = m_object.heightMm;
        const double plotTop = textMm, plotBottom = height - textMm;
        const auto text = [&](const QString& t, double x, double y, double w, ReportDocument::HAlign align) {
            Item it;
            it.kind = ReportItemCode::Text;
            it.text = t;
            it.x = static_cast<float>(x);
            it.y = static_cast<float>(y);
            it.w = static_cast<float>(w);
            it.h = static_cast<float>(textMm);
            it.index = m_style;
            it.hAlign = align;
            it.clip = run.Fonts().WidthMm(t, m_style) > w;
            p.items.push_back(std::move(it));
        };
        if (largest > 0) text(source->FormatSum(m_s.value, largest), 0, 0, width, ReportDocument::HAlign::Left);
        const double slot = values.empty() ? width : width / static_cast<double>(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const double left = slot * static_cast<double>(i);
            if (largest > 0 && values[i] > 0) {
                const double bar = (plotBottom - plotTop) * values[i] / largest;
                Item it;
                it.kind = ReportItemCode::Chart;
                it.x = static_cast<float>(left + slot * 0.15);
                it.y = static_cast<float>(plotBottom - bar);
                it.w = static_cast<float>(slot * 0.7);
                it.h = static_cast<float>(bar);
                it.color = m_s.color.rgba();
                p.items.push_back(std::move(it));
            }
            text(labels.at(static_cast<qsizetype>(i)), left, plotBottom, slot, ReportDocument::HAlign::Center);
        }
        Item axis;
        axis.kind = ReportItemCode::Line;
        axis.y = static_cast<float>(plotBottom);
        axis.w = static_cast<float>(width);
        axis.lineWidth = 0.2f;
        axis.color = QColor(Qt::black).rgba();
        p.items.push_back(std::move(axis));
        p.contentHeight = height;
    }

private:
    const ReportDefinition::Object& m_object;
    const ChartSettings& m_s;
    int m_style;
};

class ChartItem : public ReportItem {
public:
    ChartSettings s;
    const ReportItemKind& Kind() const override { return ChartItemKind(); }
    std::unique_ptr<ReportItemRun> Start(const ReportDefinition::Object& o, ReportLayoutContext& run) const override
    {
        run.RequireField(s.dataSet, s.label, o.line);
        run.RequireField(s.dataSet, s.value, o.line);
        const int style = run.AddStyle({QStringLiteral("Arial"), s.sizePt, false, false, QColor(Qt::black).rgba()});
        return std::make_unique<ChartRun>(o, s, style);
    }
};

class ChartKind : public ReportItemKind {
public:
    ReportItemCode Code() const override { return ReportItemCode::Chart; }
    QLatin1String Element() const override { return QLatin1String("chart"); }

    std::shared_ptr<const ReportItem> Read(ReportElementReader& r, ReportDefinition::Object& o) const override
    {
        r.AllowItem({QStringLiteral("dataset"), QStringLiteral("label"), QStringLiteral("value"),
                     QStringLiteral("size"), QStringLiteral("color")});
        auto item = std::make_shared<ChartItem>();
        r.ReadPlace(o);
        item->s.dataSet = r.Required(QStringLiteral("dataset"));
        item->s.label = r.Required(QStringLiteral("label"));
        item->s.value = r.Required(QStringLiteral("value"));
        item->s.sizePt = r.Number(QStringLiteral("size"), item->s.sizePt, false, 1);
        if (r.Has(QStringLiteral("color"))) item->s.color = r.Colour(QStringLiteral("color"));
        r.SkipEmpty();
        return item;
    }

    // A bar.
    void Paint(ReportPaint& paint, const Item& it, const QRectF& box) const override
    {
        paint.Painter().fillRect(box, QColor::fromRgba(it.color));
    }

    QString Describe(const ReportDocument&, const Item& it) const override
    {
        return QStringLiteral("bar %1 %2 %3 x %4 %5").arg(Mm(it.x), Mm(it.y), Mm(it.w), Mm(it.h), Colour(it.color));
    }
};

}  // namespace

const ReportItemKind& ChartItemKind()
{
    static const ChartKind kind;
    return kind;
}

}  // namespace zentra
