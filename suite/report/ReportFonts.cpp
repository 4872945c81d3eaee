/*
 * Measures and wraps report text in millimetres, using fonts made from the document's styles. For
 * builds the font and metrics of a style on first use and keeps them by style index; WidthMm,
 * HeightMm and Lines all go through it, so they agree with one another. Everything is measured in
 * dots of one fixed high resolution and converted at the edges, so results do not depend on the
 * screen.
 */
#include "ReportFonts.h"
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>
#include <cmath>

namespace zentra {

namespace {

constexpr int kDpi = 1200;
// About 0.02117 mm per dot; a 10 pt size is 10/72 inch, some 167 dots or 3.53 mm.
constexpr double kMmPerDot = 25.4 / kDpi;

}  // namespace

// What is kept per style; heights maps a line count to its height in mm.
struct ReportFonts::Measure {
    QFont font;
    QFontMetricsF metrics;
    QHash<int, double> heights;
    explicit Measure(const QFont& f, QPaintDevice* device) : font(f), metrics(f, device) {}
};

ReportFonts::ReportFonts(const ReportDocument& document) : m_document(document), m_device(1, 1, QImage::Format_RGB32)
{
    // Qt wants dots per metre: 1200 / 0.0254 rounds to 47244. The image is a single pixel because
    // only its resolution is used.
    const int dotsPerMetre = static_cast<int>(std::lround(kDpi / 0.0254));
    m_device.setDotsPerMeterX(dotsPerMetre);
    m_device.setDotsPerMeterY(dotsPerMetre);
}

// Defined here because the owned Measure objects can be destroyed only where their type is
// complete.
ReportFonts::~ReportFonts() = default;

QString ReportFonts::ResolveFamily(const QString& family)
{
    // The answer is kept for the whole process, so a font registered after its family was first
    // asked for does not change it.
    static QHash<QString, QString> resolved;
    const auto found = resolved.constFind(family);
    if (found != resolved.constEnd()) return *found;
    static const QHash<QString, QString> compatible = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
    };
    // With neither the family nor its substitute installed, the asked name is kept and Qt picks a
    // face.
    QString face = family;
    if (!QFontDatabase::hasFamily(family)) {
        const QString substitute = compatible.value(family.toLower());
        if (!substitute.isEmpty() && QFontDatabase::hasFamily(substitute)) face = substitute;
    }
    resolved.insert(family, face);
    return face;
}

QFont ReportFonts::MakeFont(const ReportDocument::TextStyle& style)
{
    QFont f(ResolveFamily(style.family));
    f.setPointSizeF(style.sizePt);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    // Unhinted glyphs scale with the device, so every device sets a line as wide as measured.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

ReportFonts::Measure& ReportFonts::For(int style)
{
    // Looked up first: a bad index throws here, before m_measures could be resized for it.
    const ReportDocument::TextStyle& s = m_document.Style(style);
    const auto index = static_cast<size_t>(style);
    if (index >= m_measures.size()) m_measures.resize(index + 1);
    // Each Measure is held by pointer, so references already given out survive a later resize.
    std::unique_ptr<Measure>& m = m_measures[index];
    if (!m) m = std::make_unique<Measure>(MakeFont(s), &m_device);
    return *m;
}

double ReportFonts::WidthMm(const QString& line, int style)
{
    return For(style).metrics.horizontalAdvance(line) * kMmPerDot;
}

double ReportFonts::HeightMm(int lineCount, int style)
{
    if (lineCount <= 0) return 0;
    Measure& m = For(style);
    const auto known = m.heights.constFind(lineCount);
    if (known != m.heights.constEnd()) return *known;
    // Qt lays out this many one-letter lines, so the spacing between lines is counted; the box is
    // vast so that it never limits them.
    QStringList probe;
    for (int i = 0; i < lineCount; ++i) probe << QStringLiteral("X");
    const QRectF box =
        m.metrics.boundingRect(QRectF(0, 0, 1e7, 1e7), Qt::AlignLeft | Qt::AlignTop, probe.join(QLatin1Char('\n')));
    const double mm = box.height() * kMmPerDot;
    m.heights.insert(lineCount, mm);
    return mm;
}

QStringList ReportFonts::Lines(const QString& text, int style, double widthMm, bool wrap)
{
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    if (!wrap) return paragraphs;
    Measure& m = For(style);
    const double widthDots = widthMm / kMmPerDot;
    QStringList lines;
    for (const QString& paragraph : paragraphs) {
        // An empty paragraph stays as a blank line: "a\n\nb" gives three lines.
        if (paragraph.isEmpty() || m.metrics.horizontalAdvance(paragraph) <= widthDots) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, m.font, &m_device);
        QTextOption option;
        // Breaks between words where it can, and inside a word wider than the whole line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before textStart and textLength are read, as it decides where
            // the line ends.
            line.setLineWidth(widthDots);
            // The space at a break belongs to the line before it; left there, it would count in
            // that line's width.
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
            lines << piece;
        }
        layout.endLayout();
    }
    return lines;
}

}  // namespace zentra
