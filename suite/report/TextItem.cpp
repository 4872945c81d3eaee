// A text of a report: literal runs and expressions in one face and colour, aligned in its box.
//
//   <text left top width height [name] [font="Arial"] [size="8.25"] [style="bold italic"]
//         [color="black|windowText|#rrggbb"] [align="left|center|right"] [valign="top|center|bottom"]
//         [wrap="true"] [stretch="none|band|content"] [shift="never|overlapped"]>literal text with [expressions]</text>
//
// The content is taken exactly (line breaks included). Laid out, its lines are broken at word
// boundaries within its width (wrap; inside a word when one word is wider), so every device breaks
// them alike; stretch="content" grows the box to hold them, stretch="band" too and then reaches
// down to the band's bottom; shift="overlapped" moves it below an object above it that grew into
// it. What does not fit its box is drawn clipped to it. An empty text leaves no primitive.
#include "Error.h"
#include "ReportElementReader.h"
#include "ReportFonts.h"
#include "ReportItem.h"
#include "ReportItemKind.h"
#include "ReportPainter.h"
#include <QPainter>

namespace zentra {

namespace {

// Slack for comparing measured sizes with box sizes, so that rounding alone neither grows nor
// clips a box: 10.004 mm of text still counts as fitting 10 mm, 10.006 mm does not.
constexpr double kEpsilon = 0.005;  // mm

using HAlign = ReportDocument::HAlign;
using VAlign = ReportDocument::VAlign;
using Item = ReportDocument::Item;

// None: keeps its height. ToBand: reaches down to the band's bottom once the band's height is
// known. WithContent: grows to hold its (wrapped) text. Both grow for their content.
enum class Stretch { None, ToBand, WithContent };

// Holds what the element's attributes and content give. Read passes the font and size set here as
// the fallbacks for missing attributes. After reading, runs use it through a const reference only.
struct TextSettings {
    ReportExpression text;
    QString fontFamily = QStringLiteral("Arial");
    double fontSizePt = 10;
    bool bold = false, italic = false;
    QColor color = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    Stretch stretch = Stretch::None;
    bool shift = false;
};

// Combines one horizontal and one vertical flag; a value outside the named cases falls to left or
// top. No word-wrap flag is added, so the painter breaks lines only at the newlines Measure put in
// the text.
Qt::Alignment Alignment(const Item& it)
{
    Qt::Alignment a;
    switch (it.hAlign) {
    case HAlign::Center: a |= Qt::AlignHCenter; break;
    case HAlign::Right: a |= Qt::AlignRight; break;
    default: a |= Qt::AlignLeft; break;
    }
    switch (it.vAlign) {
    case VAlign::Center: a |= Qt::AlignVCenter; break;
    case VAlign::Bottom: a |= Qt::AlignBottom; break;
    default: a |= Qt::AlignTop; break;
    }
    return a;
}

// Gives the same words that Read accepts for align, so a described item reads like its definition.
const char* HName(HAlign a)
{
    switch (a) {
    case HAlign::Center: return "center";
    case HAlign::Right: return "right";
    default: return "left";
    }
}

const char* VName(VAlign a)
{
    switch (a) {
    case VAlign::Center: return "center";
    case VAlign::Bottom: return "bottom";
    default: return "top";
    }
}

// Places one text object during a layout run. Measure evaluates the text and builds its item while
// the band's height is still open; FitToBand then settles the item's height and clipping. The
// object and its settings are held by reference, so the definition and the TextItem must outlive
// the run.
class TextRun : public ReportItemRun {
public:
    TextRun(const ReportDefinition::Object& object, const TextSettings& s, int style)
        : m_object(object), m_s(s), m_style(style)
    {}

    void Measure(ReportLayoutContext& run, ReportPlacement& p) override
    {
        const QString text = run.Evaluate(m_s.text);
        // Returning before an item is pushed leaves the placement's height as it was, and
        // FitToBand has to cope with the empty list.
        if (text.isEmpty()) return;
        ReportFonts& fonts = run.Fonts();
        // A text without line breaks that fits its width, or that must not wrap, is one line as it
        // stands, so the costlier line breaking is skipped. A 40 mm text in a 50 mm box takes this
        // path; a 60 mm one goes to Lines when wrapping is on.
        const bool simple = !text.contains(QLatin1Char('\n'));
        QStringList lines;
        Item it;
        it.kind = ReportItemCode::Text;
        if (simple && (!m_s.wordWrap || fonts.WidthMm(text, m_style) <= m_object.widthMm)) {
            lines << text;
            it.text = text;
        } else {
            lines = fonts.Lines(text, m_style, m_object.widthMm, m_s.wordWrap);
            // The chosen breaks are stored as newlines in the item itself, so painting later
            // repeats them instead of breaking the text again with a device's own metrics.
            it.text = lines.join(QLatin1Char('\n'));
        }
        // Only unwrapped lines are tested for width, since wrapped ones were already broken to the
        // box's width. One line that is too wide is enough to clip the whole item.
        if (!m_s.wordWrap) {
            for (const QString& line : lines)
                if (fonts.WidthMm(line, m_style) > m_object.widthMm + kEpsilon) it.clip = true;
        }
        // Height follows from the number of lines, not from the text's drawn bounds. With stretch
        // on, 12 mm of lines in a 10 mm box raise the height to 12 and set grew; with stretch off
        // the height stays 10, and FitToBand marks the item as clipped.
        p.contentHeight = fonts.HeightMm(static_cast<int>(lines.size()), m_style);
        if (m_s.stretch != Stretch::None && p.contentHeight > p.height + kEpsilon) {
            p.height = p.contentHeight;
            p.grew = true;
        }
        // The item's height is not set here, because the band may still change it; FitToBand
        // writes it. The style index points into the document's style table.
        it.w = static_cast<float>(m_object.widthMm);
        it.index = m_style;
        it.hAlign = m_s.hAlign;
        it.vAlign = m_s.vAlign;
        p.items.push_back(std::move(it));
    }

    void FitToBand(ReportPlacement& p, double bandHeight) const override
    {
        // The box only ever gets taller here. With a top of 5 mm, a height of 10 mm and a band of
        // 30 mm it becomes 25 mm; in a band of 12 mm it stays 10. This comes before the empty
        // check, so a box without text reaches down too.
        if (m_s.stretch == Stretch::ToBand && bandHeight - p.top > p.height) p.height = bandHeight - p.top;
        if (p.items.empty()) return;
        Item& it = p.items.front();
        // Must follow the stretching above, since a box that reached the band's bottom may now
        // hold its lines. A clip already set by Measure for width is kept.
        if (p.contentHeight > p.height + kEpsilon) it.clip = true;
        it.h = static_cast<float>(p.height);
    }

private:
    const ReportDefinition::Object& m_object;
    const TextSettings& m_s;
    int m_style;
};

// The read, unchanging form of a text element. Each Start makes a separate TextRun that borrows
// the settings, so the evaluated text and its measurements never end up in the definition.
class TextItem : public ReportItem {
public:
    TextSettings s;

    const ReportItemKind& Kind() const override { return TextItemKind(); }
    void Check(const ReportDefinition& def, const ReportDefinition::Object& o,
               const ReportElementReader& reader) const override
    {
        reader.CheckExpression(def, s.text, o.line);
    }
    bool Shifts() const override { return s.shift; }
    std::unique_ptr<ReportItemRun> Start(const ReportDefinition::Object& o, ReportLayoutContext& run) const override
    {
        // The run keeps only the index returned for this face and colour; measuring, painting and
        // describing all find the style through it.
        const int style = run.AddStyle({s.fontFamily, s.fontSizePt, s.bold, s.italic, s.color.rgba()});
        run.UseExpression(s.text, o.line);
        return std::make_unique<TextRun>(o, s, style);
    }
};

// Carries no data of its own: it reads text elements into TextItems and later paints, measures and
// describes the laid-out items, taking all it needs from the item and the document's styles.
class TextKind : public ReportItemKind {
public:
    ReportItemCode Code() const override { return ReportItemCode::Text; }
    QLatin1String Element() const override { return QLatin1String("text"); }

    std::shared_ptr<const ReportItem> Read(ReportElementReader& r, ReportDefinition::Object& o) const override
    {
        // Lists the attributes special to a text element; those of its place are read by
        // ReadPlace.
        r.AllowItem({QStringLiteral("font"), QStringLiteral("size"), QStringLiteral("style"), QStringLiteral("color"),
                     QStringLiteral("align"), QStringLiteral("valign"), QStringLiteral("wrap"),
                     QStringLiteral("stretch"), QStringLiteral("shift")});
        auto item = std::make_shared<TextItem>();
        TextSettings& s = item->s;
        r.ReadPlace(o);
        s.fontFamily = r.Optional(QStringLiteral("font"), s.fontFamily);
        s.fontSizePt = r.Number(QStringLiteral("size"), s.fontSizePt, false, 1);
        // Empty parts are skipped, so extra spaces do no harm and a missing attribute gives no
        // words. The words add up in any order: "regular" is accepted but switches nothing off, so
        // "regular bold" is bold.
        const QStringList style = r.Optional(QStringLiteral("style")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& word : style) {
            if (word == QLatin1String("bold")) s.bold = true;
            else if (word == QLatin1String("italic")) s.italic = true;
            else if (word != QLatin1String("regular"))
                r.Fail(QStringLiteral("el estilo «%1» no existe (regular, bold, italic)").arg(word));
        }
        s.color = r.Colour(QStringLiteral("color"));
        s.hAlign = r.Choice<HAlign>(QStringLiteral("align"), HAlign::Left,
                                    {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}});
        s.vAlign = r.Choice<VAlign>(QStringLiteral("valign"), VAlign::Top,
                                    {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}});
        s.wordWrap = r.Bool(QStringLiteral("wrap"), true);
        s.stretch =
            r.Choice<Stretch>(QStringLiteral("stretch"), Stretch::None,
                              {{"none", Stretch::None}, {"band", Stretch::ToBand}, {"content", Stretch::WithContent}});
        s.shift = r.Choice<bool>(QStringLiteral("shift"), false, {{"never", false}, {"overlapped", true}});
        const QString content = r.ReadText();
        // The parser knows nothing of the definition file, so its error is caught here and
        // reported again with the element's line.
        try {
            s.text = ReportExpression::Parse(content);
        } catch (const Error& e) {
            r.FailAt(o.line, e.Message());
        }
        return item;
    }

    void Paint(ReportPaint& paint, const Item& it, const QRectF& box) const override
    {
        QPainter& painter = paint.Painter();
        const ReportDocument::TextStyle& s = paint.Document().Style(it.index);
        // Font and pen are set outside the save and restore below, so they stay on the painter
        // after this item. Every text sets both before drawing and relies on nothing left by the
        // item before.
        painter.setFont(paint.Font(it.index));
        painter.setPen(QColor::fromRgba(s.color));
        if (it.clip) {
            painter.save();
            // Intersecting keeps any clip the caller has already set; replacing it could let the
            // text show outside that area. The restore takes this item's clip off again, so later
            // items are not cut by it.
            painter.setClipRect(box, Qt::IntersectClip);
            painter.drawText(box, Alignment(it), it.text);
            painter.restore();
        } else {
            painter.drawText(box, Alignment(it), it.text);
        }
    }

    // Returns the area the letters cover, not the whole box: a short word in a wide box gives a
    // narrow rectangle at its aligned side. It uses the same font and alignment as Paint so that
    // both agree, cuts a clipped text to its box, and puts the painter's font back afterwards.
    QRectF MarksRect(ReportPaint& paint, const Item& it, const QRectF& box) const override
    {
        QPainter& painter = paint.Painter();
        painter.save();
        painter.setFont(paint.Font(it.index));
        const QRectF letters = painter.boundingRect(box, Alignment(it), it.text);
        painter.restore();
        return it.clip ? letters.intersected(box) : letters;
    }

    QString Describe(const ReportDocument& doc, const Item& it) const override
    {
        const ReportDocument::TextStyle& s = doc.Style(it.index);
        // Each word brings its own leading space, because the pattern puts the style straight
        // after the size: 8.25 with bold gives "8.25 bold", and a plain style leaves no double
        // space.
        QString style;
        if (s.bold) style += QLatin1String(" bold");
        if (s.italic) style += QLatin1String(" italic");
        // One multi-argument call takes at most nine strings, hence two calls. The item's text
        // goes in with the last one, so a "%1" inside it is printed as it is and not filled in.
        return QStringLiteral("text %1 %2 %3 x %4 %5 %6%7 %8 %9 %10%11 %12")
            .arg(Mm(it.x), Mm(it.y), Mm(it.w), Mm(it.h), s.family, QString::number(s.sizePt), style, Colour(s.color),
                 QLatin1String(HName(it.hAlign)))
            .arg(QLatin1String(VName(it.vAlign)), it.clip ? QStringLiteral(" clip") : QString(), Quoted(it.text));
    }

    // Tells whether the item's style index exists in this document, which Paint, MarksRect and
    // Describe take for granted when they look the style up. With 3 styles, 0 to 2 pass; -1 and 3
    // fail.
    bool Refers(const ReportDocument& doc, const Item& it) const override
    {
        return it.index >= 0 && it.index < doc.StyleCount();
    }

    QString ShownText(const Item& it) const override { return it.text; }
};

}  // namespace

const ReportItemKind& TextItemKind()
{
    // One instance serves every text item, made on first use and kept to the program's end, so the
    // references handed out by Kind stay valid.
    static const TextKind kind;
    return kind;
}

}  // namespace zentra
