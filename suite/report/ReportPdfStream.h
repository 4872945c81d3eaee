#pragma once
// A PDF file written page by page, for a report laid out while it is written (ReportLayout's
// sink): only the page being drawn is in memory. The file appears under its name only when Finish
// succeeds (SaveBesideFile); a stream dropped unfinished (an error, a cancel) leaves nothing under
// the name and a file already there as it was. What goes into the file is what ReportPdfExporter
// writes (it writes through one of these).
//
//   ReportPdfStream pdf(path, settings, title);          // throws: the path cannot be written
//   layout.Run([&](const ReportDocument& d, int) { pdf.AddPage(d, 0); return true; });
//   pdf.Finish();                                         // throws: nothing was written, full disk…
//
// Errors: zentra::Error in Spanish (as ReportPdfExporter's).
#include "PdfExportSettings.h"
#include "ReportDocument.h"
#include <QDateTime>
#include <memory>

class QPainter;
class QPdfWriter;

namespace zentra {

class ReportPainter;
class SaveBesideFile;

class ReportPdfStream {
public:
    ReportPdfStream(const QString& path, const PdfExportSettings& settings, const QString& title = QString());
    ~ReportPdfStream();
    ReportPdfStream(const ReportPdfStream&) = delete;
    ReportPdfStream& operator=(const ReportPdfStream&) = delete;

    // Draws page `index` of `document` as the next page of the file. Every call must pass the same
    // document object (its styles and pictures are drawn from it), which may drop the pages already
    // written in between.
    void AddPage(const ReportDocument& document, int index);
    int PagesWritten() const { return m_pages; }
    // Completes the file and puts it under its name. Throws "El reporte no tiene páginas que
    // exportar." when no page was added.
    void Finish();

private:
    void Begin(const QSizeF& firstPageMm);

    QString m_path, m_title, m_producer;
    PdfExportSettings m_settings;
    QDateTime m_created;
    std::unique_ptr<SaveBesideFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<ReportPainter> m_drawer;
    const ReportDocument* m_document = nullptr;
    QSizeF m_lastSize;
    int m_pages = 0;
    bool m_finished = false;
};

}  // namespace zentra
