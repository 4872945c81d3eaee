#include "ReportPainter.h"
#include "ReportFonts.h"
#include <QPaintDevice>
#include <QPainter>

namespace zentra {

namespace {

Qt::Alignment Alignment(const ReportDocument::Item& it)
{
    Qt::Alignment a;
    switch (it.hAlign) {
    case ReportDocument::HAlign::Center: a |= Qt::AlignHCenter; break;
    case ReportDocument::HAlign::Right: a |= Qt::AlignRight; break;
    default: a |= Qt::AlignLeft; break;
    }
    switch (it.vAlign) {
    case ReportDocument::VAlign::Center: a |= Qt::AlignVCenter; break;
    case ReportDocument::VAlign::Bottom: a |= Qt::AlignBottom; break;
    default: a |= Qt::AlignTop; break;
    }
    return a;
}

}  // namespace

QRectF ReportPainter::ItemRect(const ReportDocument::Item& item, const QPointF& origin, double dotsPerMm)
{
    return QRectF(origin.x() + item.x * dotsPerMm, origin.y() + item.y * dotsPerMm, item.w * dotsPerMm, item.h * dotsPerMm);
}

const QFont& ReportPainter::FontFor(int style, double pointScale)
{
    if (pointScale != m_pointScale) {
        m_pointScale = pointScale;
        m_fonts.clear();
        m_fonts.reserve(static_cast<size_t>(m_document.StyleCount()));
        for (int i = 0; i < m_document.StyleCount(); ++i) {
            ReportDocument::TextStyle s = m_document.Style(i);
            s.sizePt *= pointScale;
            m_fonts.push_back(ReportFonts::MakeFont(s));
        }
    }
    return m_fonts.at(static_cast<size_t>(style));
}

double ReportPainter::PointScale(const QPainter& painter, double dotsPerMm)
{
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    return dotsPerMm * 25.4 / deviceDpi;
}

QRectF ReportPainter::TextRect(QPainter& painter, const ReportDocument::Item& item, const QPointF& origin, double dotsPerMm)
{
    const QRectF r = ItemRect(item, origin, dotsPerMm);
    if (item.kind != ReportDocument::Kind::Text) return r;
    painter.save();
    painter.setFont(FontFor(item.index, PointScale(painter, dotsPerMm)));
    const QRectF letters = painter.boundingRect(r, Alignment(item), item.text);
    painter.restore();
    return item.clip ? letters.intersected(r) : letters;
}

void ReportPainter::DrawPage(QPainter& painter, int index, const QPointF& origin, double dotsPerMm)
{
    const ReportDocument::Page& page = m_document.PageAt(index);
    const double pointScale = PointScale(painter, dotsPerMm);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const ReportDocument::Item& it : page.items) {
        const QRectF r = ItemRect(it, origin, dotsPerMm);
        switch (it.kind) {
        case ReportDocument::Kind::Text: {
            const ReportDocument::TextStyle& s = m_document.Style(it.index);
            painter.setFont(FontFor(it.index, pointScale));
            painter.setPen(QColor::fromRgba(s.color));
            if (it.clip) {
                painter.save();
                painter.setClipRect(r, Qt::IntersectClip);
                painter.drawText(r, Alignment(it), it.text);
                painter.restore();
            } else {
                painter.drawText(r, Alignment(it), it.text);
            }
            break;
        }
        case ReportDocument::Kind::Line: {
            QPen pen(QColor::fromRgba(it.color));
            pen.setWidthF(it.lineWidth * dotsPerMm);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case ReportDocument::Kind::Fill:
            painter.fillRect(r, QColor::fromRgba(it.color));
            break;
        case ReportDocument::Kind::Picture:
            painter.drawImage(r, m_document.Image(it.index));
            break;
        }
    }
    painter.restore();
}

}  // namespace zentra
