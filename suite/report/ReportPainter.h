#pragma once
// Draws the pages of a prepared report on any painter: the PDF writer, a printer, the preview's
// widget, an image. Positions scale with dotsPerMm (painter units per millimetre); fonts take the
// size that gives their points at that scale on the painter's device, and the painter's own
// transform applies on top (a printer page shrunk to fit). Each primitive is drawn by its kind
// (ReportItemKinds). The document must outlive the painter.
#include "ReportDocument.h"
#include <QFont>
#include <QPointF>
#include <vector>

class QPainter;

namespace zentra {

class ReportPainter;

// What a kind draws its primitives with (ReportItemKind::Paint): the painter, the document whose
// styles and pictures the primitives refer to, the scale, and the document's fonts at that scale.
class ReportPaint {
public:
    ReportPaint(QPainter& painter, ReportPainter& pages, double dotsPerMm);
    QPainter& Painter() const { return m_painter; }
    const ReportDocument& Document() const;
    double DotsPerMm() const { return m_dotsPerMm; }
    // The document's text style `style` at its points on this painter's device.
    const QFont& Font(int style) const;

private:
    QPainter& m_painter;
    ReportPainter& m_pages;
    double m_dotsPerMm;
    double m_pointScale;
};

class ReportPainter {
public:
    explicit ReportPainter(const ReportDocument& document) : m_document(document) {}

    // Page `index` with its top-left corner at `origin` (painter units).
    void DrawPage(QPainter& painter, int index, const QPointF& origin, double dotsPerMm);
    // Where an item of a page lands, as DrawPage places it.
    static QRectF ItemRect(const ReportDocument::Item& item, const QPointF& origin, double dotsPerMm);
    // Where a text item's letters land (within ItemRect, after alignment).
    QRectF TextRect(QPainter& painter, const ReportDocument::Item& item, const QPointF& origin, double dotsPerMm);

private:
    friend class ReportPaint;
    const QFont& FontFor(int style, double pointScale);
    static double PointScale(const QPainter& painter, double dotsPerMm);
    const ReportDocument& m_document;
    // The document's styles as fonts at m_pointScale, by style index.
    std::vector<QFont> m_fonts;
    double m_pointScale = -1;
};

}  // namespace zentra
