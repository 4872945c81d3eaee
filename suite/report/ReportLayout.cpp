#include "ReportLayout.h"
#include "Error.h"
#include "FormatSettings.h"
#include "ReportFonts.h"
#include "ReportItem.h"
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace zentra {

namespace {

using Def = ReportDefinition;
using Part = ReportExpression::Part;
using PK = ReportExpression::Kind;

constexpr double kEpsilon = 0.005;  // mm
// Stands for TOTALPAGES# until the pages are counted; a private-use character no text holds.
const QString kTotalPagesMark = QString(QChar(0xE000));
// Designs place one object on the next with a few hundredths to spare either way (pixel rounding):
// closer than this counts as standing above it.
constexpr double kTouching = 0.1;  // mm

bool IsDataBand(const Def::Band& b)
{
    return b.kind == Def::BandKind::MasterData || b.kind == Def::BandKind::DetailData;
}

QString VariantText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FormatGeneral(v.toDouble());
    case QMetaType::QDateTime: return v.toDateTime().toString(FormatSettings().ShortDateFormat);
    case QMetaType::QDate: return v.toDate().toString(FormatSettings().ShortDateFormat);
    default: return v.toString();
    }
}

}  // namespace

// Everything one run needs; the layout object itself stays reusable.
struct ReportLayout::State : ReportLayoutContext {
    struct Aggregate {
        const Part* part = nullptr;
        IReportDataSource* source = nullptr;
        const Def::Band* owner = nullptr;
        double sum = 0;
        int count = 0;
    };
    // What a band's object became on this print.
    struct Placed : ReportPlacement {
        const Def::Object* object = nullptr;
    };
    struct BandInfo {
        std::vector<std::unique_ptr<ReportItemRun>> runs;  // per object
        bool dependsOnPage = false;    // shows PAGE#
        bool aggregatesItself = false; // SUM/COUNT over itself
        std::vector<size_t> order;     // objects by top
    };

    const ReportLayout& layout;
    const Def& def;
    ReportDocument doc;
    ReportFonts fonts;
    std::unordered_map<const Def::Band*, BandInfo> bands;
    std::vector<Aggregate> aggregates;
    std::unordered_map<const Part*, size_t> aggregateOf;
    std::unordered_map<const Def::Band*, std::vector<size_t>> aggregatesOverBand;
    QString date, time;
    int pageNumber = 0;
    double y = 0, bodyTop = 0, bodyBottom = 0;
    const Def::Band* pageHeader = nullptr;
    const Def::Band* columnHeader = nullptr;
    const Def::Band* pageFooter = nullptr;
    const Def::Band* summary = nullptr;
    const Def::Band* master = nullptr;
    const Def::Band* starting = nullptr;  // the band whose objects Prepare starts

    // Bands that go to the next page together rather than apart (see Print).
    enum class Keep { None, Start, With };
    struct Kept {
        size_t firstItem = 0;  // on the current page
        double top = 0;
        bool movable = true;   // none of its bands shows the page number
    };
    std::optional<Kept> kept;
    const Def::Band* lastPrinted = nullptr;
    // Streaming: where complete pages go; the run stops once it refuses one.
    const PageSink* sink = nullptr;
    bool countsPages = false;  // a text shows TOTALPAGES#
    bool stopped = false;
    struct Stop {};

    explicit State(const ReportLayout& l) : layout(l), def(l.m_definition), fonts(doc) {}
    ~State() { EndPage(); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void EndPage() noexcept
    {
        for (IReportDataSource* s : layout.m_sources)
            if (s) s->PageEnds();
    }

    IReportDataSource* Source(const QString& name) override { return layout.m_sources.value(name); }
    ReportFonts& Fonts() override { return fonts; }
    ReportDocument& Document() override { return doc; }
    int AddStyle(const ReportDocument::TextStyle& style) override { return doc.AddStyle(style); }

    [[noreturn]] void Fail(int line, const QString& why) const
    {
        throw Error(QStringLiteral("El reporte «%1» no se puede preparar (línea %2 de su definición): %3.")
                        .arg(def.name)
                        .arg(line)
                        .arg(why));
    }

    IReportDataSource* RequireSource(const QString& dataSet, int line)
    {
        IReportDataSource* s = Source(dataSet);
        if (!s) Fail(line, QStringLiteral("el conjunto de datos «%1» no tiene datos asignados").arg(dataSet));
        return s;
    }

    IReportDataSource& RequireField(const QString& dataSet, const QString& field, int line) override
    {
        IReportDataSource* s = RequireSource(dataSet, line);
        if (s->KnowsFields() && !s->HasField(field))
            Fail(line, QStringLiteral("el conjunto de datos «%1» no tiene el campo «%2»").arg(dataSet, field));
        return *s;
    }

    void CheckExpression(const ReportExpression& e, int line)
    {
        for (const Part& p : e.Parts())
            if (p.kind == PK::Field || p.kind == PK::Sum) RequireField(p.dataSet, p.field, line);
    }

    void UseExpression(const ReportExpression& e, int line) override
    {
        CheckExpression(e, line);
        BandInfo& info = bands[starting];
        for (const Part& p : e.Parts()) {
            if (p.kind == PK::Page) info.dependsOnPage = true;
            if (p.kind == PK::TotalPages) countsPages = true;
            if (p.kind == PK::Sum || p.kind == PK::Count) AddAggregate(p, *starting, line);
        }
    }

    // --- set-up
    void Prepare()
    {
        for (const Def::Band& b : def.bands) {
            switch (b.kind) {
            case Def::BandKind::PageHeader: pageHeader = &b; break;
            case Def::BandKind::ColumnHeader: columnHeader = &b; break;
            case Def::BandKind::PageFooter: pageFooter = &b; break;
            case Def::BandKind::ReportSummary: summary = &b; break;
            case Def::BandKind::MasterData: master = &b; break;
            default: break;
            }
            if (IsDataBand(b)) RequireSource(b.dataSet, b.line);
            if (b.kind == Def::BandKind::GroupHeader) CheckExpression(b.condition, b.line);
            BandInfo& info = bands[&b];
            starting = &b;
            for (size_t i = 0; i < b.objects.size(); ++i) {
                const Def::Object& o = b.objects[i];
                info.order.push_back(i);
                info.runs.push_back(o.item->Start(o, *this));
            }
            std::stable_sort(info.order.begin(), info.order.end(),
                             [&b](size_t l, size_t r) { return b.objects[l].topMm < b.objects[r].topMm; });
        }
        for (const Aggregate& a : aggregates)
            if (a.part->band == a.owner->name) bands[a.owner].aggregatesItself = true;
        date = layout.m_runMoment.toString(QStringLiteral("dd/MM/yyyy"));
        time = layout.m_runMoment.toString(QStringLiteral("HH:mm:ss"));
    }

    void AddAggregate(const Part& p, const Def::Band& owner, int line)
    {
        const Def::Band* over = def.FindBand(p.band);
        if (!over) Fail(line, QStringLiteral("la banda «%1» no existe").arg(p.band));
        Aggregate a;
        a.part = &p;
        a.owner = &owner;
        if (p.kind == PK::Sum) a.source = RequireSource(p.dataSet, line);
        aggregateOf[&p] = aggregates.size();
        aggregatesOverBand[over].push_back(aggregates.size());
        aggregates.push_back(a);
    }

    // Aggregates shown in these bands start again.
    void Reset(const Def::Band* owner)
    {
        for (Aggregate& a : aggregates)
            if (a.owner == owner) {
                a.sum = 0;
                a.count = 0;
            }
    }

    void Accumulate(const Def::Band& printed)
    {
        const auto it = aggregatesOverBand.find(&printed);
        if (it == aggregatesOverBand.end()) return;
        for (size_t index : it->second) {
            Aggregate& a = aggregates[index];
            ++a.count;
            if (a.part->kind == PK::Sum) a.sum += a.source->Value(a.part->field).toDouble();
        }
    }

    // --- expressions
    QString Evaluate(const ReportExpression& e) override
    {
        if (e.IsLiteral()) return e.IsEmpty() ? QString() : e.Parts().front().text;
        QString out;
        for (const Part& p : e.Parts()) {
            switch (p.kind) {
            case PK::Literal: out += p.text; break;
            case PK::Field: out += Source(p.dataSet)->DisplayText(p.field); break;
            case PK::Variable: {
                QVariant value;
                if (layout.m_onGetValue) layout.m_onGetValue(p.text, value);
                out += VariantText(value);
                break;
            }
            case PK::Page: out += QString::number(pageNumber); break;
            // Known once the last page is made: a mark that Run replaces then.
            case PK::TotalPages: out += kTotalPagesMark; break;
            case PK::Date: out += date; break;
            case PK::Time: out += time; break;
            case PK::Sum: {
                const Aggregate& a = aggregates[aggregateOf.at(&p)];
                out += a.source->FormatSum(p.field, a.sum);
                break;
            }
            case PK::Count: out += QString::number(aggregates[aggregateOf.at(&p)].count); break;
            }
        }
        return out;
    }

    QVariant EvaluateValue(const ReportExpression& e)
    {
        if (e.Parts().size() == 1 && e.Parts().front().kind == PK::Field) {
            const Part& p = e.Parts().front();
            return Source(p.dataSet)->Value(p.field);
        }
        return Evaluate(e);
    }

    // --- bands
    double Measure(const Def::Band& b, std::vector<Placed>& placed)
    {
        const BandInfo& info = bands.at(&b);
        placed.assign(b.objects.size(), Placed{});
        for (size_t i = 0; i < b.objects.size(); ++i) {
            const Def::Object& o = b.objects[i];
            Placed& p = placed[i];
            p.object = &o;
            p.top = o.topMm;
            p.height = o.heightMm;
            info.runs[i]->Measure(*this, p);
        }
        // Shifting, top to bottom: an object moves below every object that grew into it.
        for (size_t k = 0; k < info.order.size(); ++k) {
            Placed& p = placed[info.order[k]];
            if (!p.object->item->Shifts()) continue;
            const Def::Object& o = *p.object;
            for (size_t j = 0; j < k; ++j) {
                const Placed& above = placed[info.order[j]];
                const Def::Object& a = *above.object;
                const bool sharesWidth =
                    a.leftMm < o.leftMm + o.widthMm - kEpsilon && o.leftMm < a.leftMm + a.widthMm - kEpsilon;
                const bool wasAbove = a.topMm < o.topMm && a.topMm + a.heightMm <= o.topMm + kTouching;
                const double bottom = above.top + above.height;
                if (sharesWidth && wasAbove && above.grew && bottom > p.top + kEpsilon) p.top = bottom;
            }
            if (p.top > o.topMm + kEpsilon) p.grew = true;
        }
        double height = b.heightMm;
        if (b.canStretch) {
            for (const Placed& p : placed)
                if (p.grew) height = std::max(height, p.top + p.height);
        }
        for (size_t i = 0; i < placed.size(); ++i) info.runs[i]->FitToBand(placed[i], height);
        return height;
    }

    void Emit(const std::vector<Placed>& placed)
    {
        ReportDocument::Page& page = doc.LastPage();
        const double x0 = def.page.leftMm;
        for (const Placed& p : placed) {
            const auto x = static_cast<float>(x0 + p.object->leftMm);
            const auto top = static_cast<float>(y + p.top);
            for (const ReportDocument::Item& primitive : p.items) {
                ReportDocument::Item it = primitive;
                it.x += x;
                it.y += top;
                page.items.push_back(std::move(it));
            }
        }
    }

    // A band of the page frame: no break, no aggregates of its own to feed.
    void PrintAt(const Def::Band& b)
    {
        std::vector<Placed> placed;
        const double height = Measure(b, placed);
        Emit(placed);
        y += height;
    }

    // keep: Start begins a run of bands that stay together, With adds the band to the run open
    // (when this band does not fit, the whole run goes to the next page with it), None prints the
    // band alone. A run is carried only when something stands above it on its page, it fits on an
    // empty page and none of its bands shows the page number; otherwise the page breaks as usual.
    void Print(const Def::Band& b, Keep keep = Keep::None)
    {
        std::vector<Placed> placed;
        double height = Measure(b, placed);
        const BandInfo& info = bands.at(&b);
        bool broke = false;
        if (y + height > bodyBottom + kEpsilon && y > bodyTop + kEpsilon) {
            const bool carry = keep == Keep::With && kept && kept->movable && !info.dependsOnPage
                && kept->top > bodyTop + kEpsilon && (y - kept->top) + height <= bodyBottom - bodyTop + kEpsilon;
            if (carry) CarryKeptToNewPage();
            else NewPage();
            broke = !carry;
        }
        if (keep == Keep::None) kept.reset();
        else if (keep == Keep::Start || !kept) kept = Kept{doc.LastPage().items.size(), y, !info.dependsOnPage};
        else kept->movable = kept->movable && !info.dependsOnPage;
        lastPrinted = &b;
        Accumulate(b);
        if ((broke && info.dependsOnPage) || info.aggregatesItself) height = Measure(b, placed);
        Emit(placed);
        y += height;
    }

    // The run kept together leaves the bottom of this page for the top of the next, as laid out.
    void CarryKeptToNewPage()
    {
        std::vector<ReportDocument::Item>& items = doc.LastPage().items;
        std::vector<ReportDocument::Item> run(
            std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(kept->firstItem)),
            std::make_move_iterator(items.end()));
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept->firstItem), items.end());
        const double height = y - kept->top;
        y = kept->top;
        NewPage();
        const auto shift = static_cast<float>(y - kept->top);
        kept = Kept{doc.LastPage().items.size(), y, true};
        for (ReportDocument::Item& it : run) {
            it.y += shift;
            doc.LastPage().items.push_back(std::move(it));
        }
        y += height;
    }

    // The page laid out last is complete: to the sink, then dropped.
    void HandOver()
    {
        if (!sink || doc.PageCount() == 0) return;
        if (!(*sink)(doc, pageNumber)) stopped = true;
        doc.DropPages();
        if (stopped) throw Stop{};
    }

    void StartPage()
    {
        HandOver();
        EndPage();
        for (IReportDataSource* s : layout.m_sources)
            if (s) s->PageBegins();
        doc.AddPage(QSizeF(def.page.widthMm, def.page.heightMm));
        ++pageNumber;
        if (pageHeader) Reset(pageHeader);
        if (pageFooter) Reset(pageFooter);
        y = def.page.topMm;
        bodyBottom = def.page.heightMm - def.page.bottomMm - (pageFooter ? pageFooter->heightMm : 0);
        if (pageHeader) PrintAt(*pageHeader);
        if (columnHeader) PrintAt(*columnHeader);
        bodyTop = y;
    }

    void FinishPage()
    {
        if (!pageFooter) return;
        y = def.page.heightMm - def.page.bottomMm - pageFooter->heightMm;
        PrintAt(*pageFooter);
    }

    void NewPage()
    {
        FinishPage();
        StartPage();
    }

    const Def::Band* Find(Def::BandKind kind, QString Def::Band::*link, const QString& name) const
    {
        for (const Def::Band& b : def.bands)
            if (b.kind == kind && b.*link == name) return &b;
        return nullptr;
    }

    // What stays together: a master row with the group header and first row of its detail that
    // follow it, a group header with its group's first row, a group footer with its last row; so
    // neither a footer nor a header ever opens a page on its own, nor does a master row end one.
    void RunData(const Def::Band& data, const Def::Band* masterRow = nullptr)
    {
        IReportDataSource* source = Source(data.dataSet);
        const Def::Band* header = Find(Def::BandKind::GroupHeader, &Def::Band::data, data.name);
        const Def::Band* footer = header ? Find(Def::BandKind::GroupFooter, &Def::Band::group, header->name) : nullptr;
        const Def::Band* detail = Find(Def::BandKind::DetailData, &Def::Band::master, data.name);
        const bool introduces = detail && Find(Def::BandKind::GroupHeader, &Def::Band::data, detail->name);
        bool open = false;
        QVariant groupValue;
        source->First();
        while (!source->Eof()) {
            bool firstOfGroup = false;
            if (header) {
                const QVariant value = EvaluateValue(header->condition);
                if (!open || value != groupValue) {
                    if (open && footer) Print(*footer, Keep::With);
                    Reset(header);
                    if (footer) Reset(footer);
                    Print(*header, masterRow && lastPrinted == masterRow ? Keep::With : Keep::Start);
                    open = true;
                    groupValue = value;
                    firstOfGroup = true;
                }
            }
            Print(data, firstOfGroup ? Keep::With : header || introduces ? Keep::Start : Keep::None);
            if (detail) RunData(*detail, &data);
            source->Next();
        }
        if (open && footer) Print(*footer, Keep::With);
    }

    // After Prepare.
    void Walk()
    {
        StartPage();
        if (master) RunData(*master);
        if (summary) Print(*summary);
        FinishPage();
    }

    // TOTALPAGES# once the pages are counted.
    void FillTotalPages()
    {
        const QString total = QString::number(doc.PageCount());
        for (int i = 0; i < doc.PageCount(); ++i)
            for (ReportDocument::Item& item : doc.MutablePage(i).items)
                if (item.kind == ReportItemCode::Text && item.text.contains(kTotalPagesMark))
                    item.text.replace(kTotalPagesMark, total);
    }

    ReportDocument Run()
    {
        Prepare();
        Walk();
        FillTotalPages();
        return std::move(doc);
    }

    int Stream(const PageSink& to)
    {
        Prepare();
        if (countsPages) {
            // A page that tells the total is complete only once the last is made: these runs keep
            // their pages until then, and hand them over one by one.
            Walk();
            FillTotalPages();
            ReportDocument one = doc;
            for (int i = 0; i < doc.PageCount(); ++i) {
                one.DropPages();
                one.AddPage(doc.PageAt(i).sizeMm) = doc.PageAt(i);
                if (!to(one, i + 1)) return i + 1;
            }
            return doc.PageCount();
        }
        sink = &to;
        try {
            Walk();
            HandOver();
        } catch (const Stop&) {
        }
        return pageNumber;
    }
};

ReportLayout::ReportLayout(const ReportDefinition& definition, const QHash<QString, IReportDataSource*>& sources,
                           ValueEvent onGetValue, const QDateTime& runMoment)
    : m_definition(definition), m_sources(sources), m_onGetValue(std::move(onGetValue)), m_runMoment(runMoment)
{
}

ReportLayout::~ReportLayout() = default;

ReportDocument ReportLayout::Run()
{
    State state(*this);
    return state.Run();
}

int ReportLayout::Run(const PageSink& sink)
{
    State state(*this);
    return state.Stream(sink);
}

}  // namespace zentra
