/*
 * Stacks a document's pages in one vertical column and paints those that meet the viewport, in
 * content pixels that the scroll bars shift. Relayout derives the page tops, the content size and
 * the scroll ranges from document, zoom and viewport size, so it must run after a change of any of
 * them and before PageRect or a jump is used. A user's scroll derives the current page from the
 * offset, while a jump sets the offset under m_scrollingToPage and names the page itself. Matches
 * index into the document and are dropped with it.
 */
#include "TfrxPreviewPages.h"
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace zentra {

namespace {
constexpr int kGap = 12;  // pixels around and between pages
}

TfrxPreviewPages::TfrxPreviewPages(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Keyboard focus by click as well as by Tab; without it keyPressEvent would not get the paging
    // keys.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

TfrxPreviewPages::~TfrxPreviewPages() = default;

void TfrxPreviewPages::SetDocument(std::shared_ptr<const ReportDocument> document)
{
    m_document = std::move(document);
    // The painter is built from the document it draws, so the two are replaced together.
    m_painter = m_document ? std::make_unique<ReportPainter>(*m_document) : nullptr;
    m_matches.clear();
    m_currentMatch = -1;
    // With no page remembered, page 0 of the new document is announced even if the old one also
    // stood on page 0.
    m_current = -1;
    Relayout();
    horizontalScrollBar()->setValue(0);
    ScrollTo(0);
    MakeCurrent(m_tops.empty() ? -1 : 0);
    viewport()->update();
}

void TfrxPreviewPages::MakeCurrent(int page)
{
    if (page == m_current) return;
    m_current = page;
    emit currentPageChanged(page);
}

void TfrxPreviewPages::ScrollTo(int y)
{
    // setValue calls scrollContentsBy before it returns. The flag keeps that call from deriving a
    // page from the offset, which near the end of the document may name an earlier page than the
    // one asked for.
    m_scrollingToPage = true;
    verticalScrollBar()->setValue(y);
    m_scrollingToPage = false;
}

// An inch is 25.4 mm: at 96 dpi and zoom 1 a millimetre takes 3.78 pixels, so a page 210 mm wide
// takes 794.
double TfrxPreviewPages::DotsPerMm() const { return logicalDpiX() / 25.4 * m_zoom; }

void TfrxPreviewPages::SetZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.1, 8.0);
    if (std::abs(zoom - m_zoom) < 1e-9) return;
    // Read before Relayout, whose new scroll range can move the bar and so change the current
    // page.
    const int page = CurrentPage();
    m_zoom = zoom;
    Relayout();
    if (page >= 0) SetCurrentPage(page);
    viewport()->update();
}

// Judged by the first page, with a gap left on both sides. At 96 dpi a 210 mm page in a view 818
// pixels wide gives (818 - 24) / 793.7, about 1.0. SetZoom still applies its upper limit.
double TfrxPreviewPages::PageWidthZoom() const
{
    if (!m_document || m_document->PageCount() == 0) return 1.0;
    const double mm = m_document->PageAt(0).sizeMm.width();
    return std::max(0.1, (viewport()->width() - 2.0 * kGap) / (mm * logicalDpiX() / 25.4));
}

double TfrxPreviewPages::WholePageZoom() const
{
    if (!m_document || m_document->PageCount() == 0) return 1.0;
    const QSizeF mm = m_document->PageAt(0).sizeMm;
    const double perMm = logicalDpiX() / 25.4;
    // The smaller ratio wins, so that the page fits in both directions.
    return std::max(0.1, std::min((viewport()->width() - 2.0 * kGap) / (mm.width() * perMm),
                                  (viewport()->height() - 2.0 * kGap) / (mm.height() * perMm)));
}

void TfrxPreviewPages::Relayout()
{
    m_tops.clear();
    m_contentWidth = m_contentHeight = 0;
    if (m_document) {
        int y = kGap;
        for (const ReportDocument::Page& p : m_document->Pages()) {
            // With two pages 1123 pixels high the tops are 12 and 1147, and the content ends at
            // 2282.
            m_tops.push_back(y);
            const int w = static_cast<int>(std::lround(p.sizeMm.width() * DotsPerMm()));
            const int h = static_cast<int>(std::lround(p.sizeMm.height() * DotsPerMm()));
            m_contentWidth = std::max(m_contentWidth, w + 2 * kGap);
            y += h + kGap;
        }
        m_contentHeight = y;
    }
    // Setting a range may clamp the value and so call scrollContentsBy, which reads m_tops: the
    // tops must be complete by now.
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

QRect TfrxPreviewPages::PageRect(int page) const
{
    if (!m_document || page < 0 || page >= m_document->PageCount()) return QRect();
    const QSizeF mm = m_document->PageAt(page).sizeMm;
    // Rounded as in Relayout, so that a page's height agrees with the top of the next one.
    const int w = static_cast<int>(std::lround(mm.width() * DotsPerMm()));
    const int h = static_cast<int>(std::lround(mm.height() * DotsPerMm()));
    // Centred in the content or the view, whichever is wider, and never nearer the edge than the
    // gap: 794 pixels in a view of 1000 start at 103.
    const int x = std::max(kGap, (std::max(m_contentWidth, viewport()->width()) - w) / 2);
    return QRect(x, m_tops[static_cast<size_t>(page)], w, h);
}

int TfrxPreviewPages::PageAtScroll() const
{
    if (m_tops.empty()) return -1;
    // The page that holds the line a third down the view.
    const int probe = verticalScrollBar()->value() + std::min(viewport()->height() / 3, 40);
    // The probe line lies at most 40 pixels below the view's top. The first top beyond it belongs
    // to the next page, so the one before is meant; a probe above the first top still gives page
    // 0.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), probe);
    return std::max(0, static_cast<int>(it - m_tops.begin()) - 1);
}

void TfrxPreviewPages::SetCurrentPage(int page)
{
    if (m_tops.empty()) return;
    page = std::clamp(page, 0, static_cast<int>(m_tops.size()) - 1);
    // The gap above the page stays in view; for page 0 this is offset 0.
    ScrollTo(m_tops[static_cast<size_t>(page)] - kGap);
    // Named outright, since the bar may stop short of the last pages.
    MakeCurrent(page);
    viewport()->update();
}

void TfrxPreviewPages::SetMatches(std::vector<std::pair<int, int>> matches, int current)
{
    m_matches = std::move(matches);
    SetCurrentMatch(current);
}

// An index outside the list leaves no match current. Each pair must fit the present document, as
// its item indexes the page's items directly. The rectangle is in content pixels, so it compares
// with the bar's value, and a match out of view is brought a third down the view.
void TfrxPreviewPages::SetCurrentMatch(int current)
{
    m_currentMatch = current;
    if (current >= 0 && current < static_cast<int>(m_matches.size())) {
        const auto [page, item] = m_matches[static_cast<size_t>(current)];
        const QRect pr = PageRect(page);
        const QRectF r = ReportPainter::ItemRect(m_document->PageAt(page).items[static_cast<size_t>(item)],
                                                 pr.topLeft(), DotsPerMm());
        const int top = verticalScrollBar()->value();
        if (r.top() < top || r.bottom() > top + viewport()->height())
            ScrollTo(static_cast<int>(r.top()) - viewport()->height() / 3);
        MakeCurrent(page);
    }
    viewport()->update();
}

void TfrxPreviewPages::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!m_document) return;
    const int dx = horizontalScrollBar()->value(), dy = verticalScrollBar()->value();
    // In content coordinates, like PageRect; only what is drawn gets shifted by the scroll offset.
    const QRect visible(dx, dy, viewport()->width(), viewport()->height());
    for (int i = 0; i < m_document->PageCount(); ++i) {
        const QRect pr = PageRect(i);
        if (!pr.intersects(visible)) continue;
        const QRect onScreen = pr.translated(-dx, -dy);
        // The shadow goes first, so that the white page covers all but its right and lower edges.
        painter.fillRect(onScreen.translated(3, 3), QColor(0, 0, 0, 90));
        painter.fillRect(onScreen, Qt::white);
        m_painter->DrawPage(painter, i, onScreen.topLeft(), DotsPerMm());
    }
    for (size_t k = 0; k < m_matches.size(); ++k) {
        const auto [page, item] = m_matches[k];
        const QRect pr = PageRect(page);
        if (!pr.intersects(visible)) continue;
        // The highlights are translucent and drawn after the pages, so the text shows through
        // them.
        const QRectF r = m_painter->TextRect(painter, m_document->PageAt(page).items[static_cast<size_t>(item)],
                                             pr.translated(-dx, -dy).topLeft(), DotsPerMm())
                             .adjusted(-2, -1, 2, 1);
        const bool current = static_cast<int>(k) == m_currentMatch;
        painter.fillRect(r, current ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 90));
    }
}

void TfrxPreviewPages::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

// Repaints the whole viewport instead of shifting its pixels. A scroll that ScrollTo did not start
// also updates the current page.
void TfrxPreviewPages::scrollContentsBy(int, int)
{
    viewport()->update();
    if (!m_scrollingToPage) MakeCurrent(PageAtScroll());
}

void TfrxPreviewPages::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        // Only the direction is passed on; the zoom changes when someone calls SetZoom.
        if (delta != 0) emit zoomStepRequested(delta > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void TfrxPreviewPages::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    // Stepping past either end is harmless, as SetCurrentPage clamps the number.
    case Qt::Key_PageDown: SetCurrentPage(CurrentPage() + 1); return;
    case Qt::Key_PageUp: SetCurrentPage(CurrentPage() - 1); return;
    case Qt::Key_Home:
        if (ctrl) {
            SetCurrentPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (ctrl && m_document) {
            SetCurrentPage(m_document->PageCount() - 1);
            return;
        }
        break;
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace zentra
