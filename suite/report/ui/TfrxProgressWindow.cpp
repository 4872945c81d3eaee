/*
 * Runs a PDF export behind a modal progress dialog, or without one when the settings say so. The
 * exporter's callback updates the dialog, lets Qt handle waiting events and answers whether to go
 * on, so a cancel takes effect at the next callback.
 */
#include "TfrxProgressWindow.h"
#include "ReportPdfExporter.h"
#include <QCoreApplication>

namespace zentra {

TfrxProgressWindow::TfrxProgressWindow(int pageCount, QWidget* parent)
    : QProgressDialog(QStringLiteral("Exportando a PDF…"), QStringLiteral("Cancelar"), 0, pageCount, parent)
{
    setObjectName(QStringLiteral("frxProgress"));
    setWindowTitle(QStringLiteral("Exportar a PDF"));
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
    // Otherwise reaching the last page would reset and hide the dialog before the export returns.
    setAutoClose(false);
    setAutoReset(false);
}

bool TfrxProgressWindow::ExportPdf(const ReportDocument& document, const QString& path,
                                   const PdfExportSettings& settings, const QString& title, QWidget* parent)
{
    if (!settings.showProgress) return ReportPdfExporter::Export(document, path, settings, title);
    TfrxProgressWindow window(document.PageCount(), parent);
    window.show();
    // Lets the dialog appear before the export occupies this thread.
    QCoreApplication::processEvents();
    return ReportPdfExporter::Export(document, path, settings, title, [&window](int done, int total) {
        window.setLabelText(QStringLiteral("Exportando a PDF: página %1 de %2…").arg(done).arg(total));
        window.setValue(done);
        QCoreApplication::processEvents();
        return !window.wasCanceled();
    });
}

}  // namespace zentra
