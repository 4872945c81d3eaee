#pragma once
// The preview window of a prepared report (Spanish): a toolbar with print, open and save of a
// prepared report, export and quick export to PDF, zoom (buttons and list; Ctrl++, Ctrl+-, Ctrl+0
// and Ctrl+wheel), find (Ctrl+F, F3: every match highlighted, the current one stronger), page
// thumbnails, page set-up, tools, edit (always disabled: the preview does not edit reports) and
// the navigator (first, previous, next, last page and the page number); the pages below at 100 %
// to begin with. Every button has a tooltip; every command has a key.
//
// Which buttons show follows the definition's preview settings; the zoom to begin with too.
// Errors of a command (a file that cannot be written, a damaged prepared report…) go to the
// suite's message service through zentra::Guard; the window stays as it was.
//
// Ownership: the window holds the pages it shows (shared, read only); it is an ordinary widget
// (ReportWindows::ShowReport makes it delete itself when closed).
#include "PdfExportSettings.h"
#include "ReportDefinition.h"
#include "ReportDocument.h"
#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QSpinBox;
class QSplitter;
class QToolBar;
class QToolButton;

namespace zentra {

class TfrxPreviewPages;
class TfrxThumbnailModel;

class TfrxPreviewForm : public QWidget {
    Q_OBJECT
public:
    TfrxPreviewForm(std::shared_ptr<const ReportDocument> pages, const ReportDefinition::Preview& preview,
                    const PdfExportSettings& pdf, const QString& title, QWidget* parent = nullptr);
    ~TfrxPreviewForm() override;

    // Asks for a file to save (save true) or open; filter as QFileDialog takes it; suggested: the
    // file offered, or the folder the dialog opens in (always in the user's documents folder);
    // empty: the user gave up. By default the system's file dialog; tests put their own.
    std::function<QString(bool save, const QString& filter, const QString& suggested)> AskFileName;

    // A document recorded when it is output (numbered at its print, say): when set, the print and
    // PDF export commands, once their dialog is answered, hand their output to this function
    // instead of running it on the pages shown. `output` writes the pages it is given: true when
    // done, false when the user cancelled it; it throws zentra::Error when it fails. `undo` takes
    // back what a completed output left (the exported file; a print has nothing to take back), for
    // when recording it fails afterwards. The owner prepares the pages to output, runs `output`
    // inside whatever records it, and returns the pages output (shown from then on), or null when
    // nothing was output. Its errors are shown as any command's.
    using Output = std::function<bool(const ReportDocument& pages)>;
    std::function<std::shared_ptr<const ReportDocument>(const Output& output, const std::function<void()>& undo)>
        RecordOutput;

    const ReportDocument& Pages() const { return *m_pages; }
    TfrxPreviewPages* PagesView() const { return m_view; }

    double Zoom() const;
    void SetZoom(double zoom);  // 1.0: 100 %
    void ZoomIn();
    void ZoomOut();
    int CurrentPage() const;    // 1-based; 0 without pages
    void GoToPage(int page);    // 1-based
    // Highlights every text that holds `text` (without regard to case) and moves to the first
    // match from the current page on. Returns the number of matches.
    int Find(const QString& text);
    void FindNext();

    // The commands, without their dialogs (what the buttons do once a name is chosen); throw Error.
    void LoadPrepared(const QString& path);
    void SavePrepared(const QString& path) const;
    bool ExportPdf(const QString& path);

private:
    QToolButton* AddButton(QToolBar* bar, QAction* action, const QString& objectName, const QString& group);
    QAction* MakeAction(const QString& text, const QString& tip, const QKeySequence& key,
                        void (TfrxPreviewForm::*slot)());
    void SetPages(std::shared_ptr<const ReportDocument> pages);
    void UpdateState();
    void ShowZoom();
    void ShowFindResult();
    void PrintClicked();
    void OpenClicked();
    void SaveClicked();
    void ExportClicked();
    void PageSetupClicked();
    void FindClicked();
    void FitWidth();
    void FitPage();
    void ActualSize();
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void ToggleThumbnails();
    QString AskFile(bool save, const QString& filter, const QString& suggested);

    std::shared_ptr<const ReportDocument> m_pages;
    ReportDefinition::Preview m_preview;
    PdfExportSettings m_pdf;
    QString m_title;
    QString m_findText;

    TfrxPreviewPages* m_view = nullptr;
    TfrxThumbnailModel* m_thumbModel = nullptr;
    QListView* m_thumbs = nullptr;
    QSplitter* m_split = nullptr;
    QComboBox* m_zoom = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_pageCount = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QLabel* m_findResult = nullptr;
    QAction* m_thumbAction = nullptr;
    QAction* m_edit = nullptr;
    QHash<QString, QList<QAction*>> m_groups;  // toolbar entries per definition button name
};

}  // namespace zentra
