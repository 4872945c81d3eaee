/*
 * Keeps the process's shared printer and paints prepared pages on whichever printer it is given.
 * The shared one is created on first request and deleted by a routine that runs as the application
 * object ends. Print limits the page range, opens one print job and scales each page to the paper.
 */
#include "ReportPrinter.h"
#include "Error.h"
#include "ReportPainter.h"
#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace zentra {

namespace {
QPrinter* g_printer = nullptr;
bool g_paperChosen = false;
// Clears the pointer and the paper choice as well, so a later request would build a new printer
// with no paper chosen.
void DropPrinter()
{
    delete g_printer;
    g_printer = nullptr;
    g_paperChosen = false;
}
}  // namespace

bool ReportPrinter::PaperChosen() { return g_paperChosen; }
void ReportPrinter::SetPaperChosen(bool chosen) { g_paperChosen = chosen; }

void ReportPrinter::UseDocumentPaper(QPrinter& printer, const ReportDocument& document)
{
    if (document.PageCount() == 0) return;
    const QSizeF mm = document.PageAt(0).sizeMm;
    const bool landscape = mm.width() > mm.height();
    // The page size is given upright and the orientation separately: a 297 x 210 mm page becomes
    // 210 x 297 with Landscape. Passing the wide size with Landscape would turn it twice.
    printer.setPageLayout(QPageLayout(QPageSize(landscape ? mm.transposed() : mm, QPageSize::Millimeter),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
}

QPrinter& ReportPrinter::DefaultPrinter()
{
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine(DropPrinter);
    }
    return *g_printer;
}

void ReportPrinter::Print(const ReportDocument& document, QPrinter& printer, int fromPage, int toPage,
                          const QString& title)
{
    if (document.PageCount() == 0) throw Error(QStringLiteral("El reporte no tiene páginas que imprimir."));
    // The empty check above guarantees an upper bound of at least 1. Of 10 pages, 0 and 0 give 1
    // to 10, while 8 and 3 give page 8 alone, as the end is never below the start.
    const int first = std::clamp(fromPage > 0 ? fromPage : 1, 1, document.PageCount());
    const int last = std::clamp(toPage > 0 ? toPage : document.PageCount(), first, document.PageCount());
    printer.setDocName(title.isEmpty() ? QStringLiteral("Reporte") : title);
    // Puts the painter's origin at the paper's corner instead of the printable area's.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("No se pudo empezar a imprimir en «%1».")
                        .arg(printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName()));
    ReportPainter pages(document);
    const double dotsPerMm = printer.resolution() / 25.4;
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    for (int i = first; i <= last; ++i) {
        // The job opens on a page of its own, so a new one is asked for only between pages.
        if (i > first) printer.newPage();
        const QSizeF mm = document.PageAt(i - 1).sizeMm;
        // The 1.0 keeps pages from being enlarged. A 297 mm high page on 270 mm paper gives about
        // 0.91, used both ways to keep its proportions.
        const double scale =
            std::min({1.0, paper.width() / (mm.width() * dotsPerMm), paper.height() / (mm.height() * dotsPerMm)});
        painter.save();
        painter.scale(scale, scale);
        pages.DrawPage(painter, i - 1, QPointF(0, 0), dotsPerMm);
        painter.restore();
    }
    if (!painter.end()) throw Error(QStringLiteral("La impresión no terminó bien."));
}

}  // namespace zentra
