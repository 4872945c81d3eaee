/*
 * Places each item of a page in painter units and has the item's kind draw it. DrawPage and
 * TextRect wrap painter and scale in a short-lived ReportPaint, which the kinds ask for fonts.
 * Those fonts come from a cache in the ReportPainter, filled for one point scale at a time, so
 * drawing at a new scale rebuilds it.
 */
#include "ReportPainter.h"
#include "ReportFonts.h"
#include "ReportItemKind.h"
#include <QPaintDevice>
#include <QPainter>

namespace zentra {

ReportPaint::ReportPaint(QPainter& painter, ReportPainter& pages, double dotsPerMm)
    : m_painter(painter), m_pages(pages), m_dotsPerMm(dotsPerMm),
      m_pointScale(ReportPainter::PointScale(painter, dotsPerMm))
{
}

const ReportDocument& ReportPaint::Document() const { return m_pages.m_document; }

const QFont& ReportPaint::Font(int style) const { return m_pages.FontFor(style, m_pointScale); }

QRectF ReportPainter::ItemRect(const ReportDocument::Item& item, const QPointF& origin, double dotsPerMm)
{
    return QRectF(origin.x() + item.x * dotsPerMm, origin.y() + item.y * dotsPerMm, item.w * dotsPerMm,
                  item.h * dotsPerMm);
}

const QFont& ReportPainter::FontFor(int style, double pointScale)
{
    // References returned earlier do not outlive a change of scale, nor a push_back that moves the
    // vector.
    if (pointScale != m_pointScale) {
        m_pointScale = pointScale;
        m_fonts.clear();
    }
    // A document being streamed gains styles page by page.
    for (int i = static_cast<int>(m_fonts.size()); i < m_document.StyleCount(); ++i) {
        // A copy, so the scaled size never reaches the document's own style.
        ReportDocument::TextStyle s = m_document.Style(i);
        s.sizePt *= pointScale;
        m_fonts.push_back(ReportFonts::MakeFont(s));
    }
    return m_fonts.at(static_cast<size_t>(style));
}

double ReportPainter::PointScale(const QPainter& painter, double dotsPerMm)
{
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // The device turns points into dots by its own dpi, so only the ratio is applied: 1200 / 25.4
    // dots per mm on a 1200 dpi device gives 1, twice a 96 dpi screen's natural scale gives 2.
    return dotsPerMm * 25.4 / deviceDpi;
}

QRectF ReportPainter::TextRect(QPainter& painter, const ReportDocument::Item& item, const QPointF& origin,
                               double dotsPerMm)
{
    const QRectF r = ItemRect(item, origin, dotsPerMm);
    ReportPaint paint(painter, *this, dotsPerMm);
    return ReportItemKinds::Of(item.kind).MarksRect(paint, item, r);
}

void ReportPainter::DrawPage(QPainter& painter, int index, const QPointF& origin, double dotsPerMm)
{
    const ReportDocument::Page& page = m_document.PageAt(index);
    ReportPaint paint(painter, *this, dotsPerMm);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const ReportDocument::Item& it : page.items)
        ReportItemKinds::Of(it.kind).Paint(paint, it, ItemRect(it, origin, dotsPerMm));
    painter.restore();
}

}  // namespace zentra
