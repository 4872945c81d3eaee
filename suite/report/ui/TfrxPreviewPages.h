#pragma once
// The pages of a prepared report one under the other, at a zoom (1.0: real size on the screen).
// Keys: PageUp/PageDown the previous/next page, Ctrl+Home/Ctrl+End the first/last, arrows scroll;
// Ctrl+wheel asks for a zoom step (zoomStepRequested), the wheel alone scrolls. Matches of a
// search are drawn over their texts, the current one stronger.
#include "ReportDocument.h"
#include "ReportPainter.h"
#include <QAbstractScrollArea>
#include <memory>
#include <utility>
#include <vector>

namespace zentra {

class TfrxPreviewPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TfrxPreviewPages(QWidget* parent = nullptr);
    ~TfrxPreviewPages() override;

    void SetDocument(std::shared_ptr<const ReportDocument> document);
    const ReportDocument* Document() const { return m_document.get(); }
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    // Zoom at which a page's width, or a whole page, fits the view.
    double PageWidthZoom() const;
    double WholePageZoom() const;
    // The page being read (0-based): the one at the top of the view, or the one last moved to
    // (the last pages may never reach the top). -1 without pages.
    int CurrentPage() const { return m_current; }
    void SetCurrentPage(int page);
    // (page, item) of every match; current indexes them (-1: none).
    void SetMatches(std::vector<std::pair<int, int>> matches, int current);
    const std::vector<std::pair<int, int>>& Matches() const { return m_matches; }
    int CurrentMatch() const { return m_currentMatch; }
    // Another of the same matches becomes the current one, brought into view.
    void SetCurrentMatch(int current);
    // Where a page stands in the view's content (pixels, before scrolling).
    QRect PageRect(int page) const;

signals:
    void currentPageChanged(int page);
    void zoomStepRequested(int steps);  // +1 larger, -1 smaller

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double DotsPerMm() const;
    void Relayout();
    int PageAtScroll() const;
    void ScrollTo(int y);
    void MakeCurrent(int page);
    std::shared_ptr<const ReportDocument> m_document;
    std::unique_ptr<ReportPainter> m_painter;
    double m_zoom = 1.0;
    std::vector<int> m_tops;  // content y of each page
    int m_contentWidth = 0, m_contentHeight = 0;
    int m_current = -1;
    bool m_scrollingToPage = false;
    std::vector<std::pair<int, int>> m_matches;
    int m_currentMatch = -1;
};

}  // namespace zentra
