/*
 * Runs the page set-up and print dialogs over the one printer that ReportPrinter shares, so a
 * choice made in one dialog is still there for the next. Page set-up records that the user picked
 * a paper, and the print path reads that flag to decide whether the report's own paper applies.
 * ShowPrint is AskPrint followed by the printing itself; AskPrint alone leaves the printing to its
 * caller.
 */
#include "TPrinterSetupDialog.h"
#include "MessageService.h"
#include "ReportPrinter.h"
#include "DocumentsFolder.h"
#include <QDir>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace zentra {

std::function<int(QPrintDialog&)> TPrinterSetupDialog::ExecPrintDialog;
std::function<int(QPageSetupDialog&)> TPrinterSetupDialog::ExecPageSetupDialog;

TPrinterSetupDialog::TPrinterSetupDialog(QObject* owner, const QString& name) : QObject(owner) { setObjectName(name); }

bool TPrinterSetupDialog::Execute(QWidget* parent)
{
    return ShowPageSetup(parent, QStringLiteral("Configurar impresora"));
}

bool TPrinterSetupDialog::ShowPageSetup(QWidget* parent, const QString& title)
{
    QPrinter& printer = ReportPrinter::DefaultPrinter();
    // A format other than NativeFormat means output goes to a file. The false returned here looks
    // the same to the caller as a cancelled dialog.
    if (printer.outputFormat() != QPrinter::NativeFormat) {
        ShowMessage(QStringLiteral("No hay impresoras instaladas en este equipo: no hay nada que configurar."),
                    MessageKind::Warning);
        return false;
    }
    QPageSetupDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    const bool accepted = (ExecPageSetupDialog ? ExecPageSetupDialog(dialog) : dialog.exec()) == QDialog::Accepted;
    // Set only on acceptance: from then on AskPrint stops replacing the printer's paper with the
    // document's.
    if (accepted) ReportPrinter::SetPaperChosen(true);
    return accepted;
}

bool TPrinterSetupDialog::ShowPrint(const ReportDocument& document, QWidget* parent, const QString& title,
                                    int currentPage)
{
    int from = 0, to = 0;
    if (!AskPrint(document, parent, title, currentPage, &from, &to)) return false;
    ReportPrinter::Print(document, ReportPrinter::DefaultPrinter(), from, to, title);
    return true;
}

bool TPrinterSetupDialog::AskPrint(const ReportDocument& document, QWidget* parent, const QString& title,
                                   int currentPage, int* fromPage, int* toPage)
{
    QPrinter& printer = ReportPrinter::DefaultPrinter();
    // Done before the dialog is built, so that it opens with the paper that will be used.
    if (!ReportPrinter::PaperChosen()) ReportPrinter::UseDocumentPaper(printer, document);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlgImprimir"));
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, document.PageCount());
    if (currentPage > 0) dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    // The system's dialog offers a file in the working folder or at the top of the home folder.
    if (printer.outputFileName().isEmpty()) {
        // Only a dialog with a child line edit of this name gets the suggestion; otherwise
        // findChild gives null and the step is skipped.
        if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            file->setText(
                QDir(DocumentsFolder())
                    .filePath((title.isEmpty() ? QStringLiteral("Reporte") : title) + QStringLiteral(".pdf")));
    }
    if ((ExecPrintDialog ? ExecPrintDialog(dialog) : dialog.exec()) != QDialog::Accepted) return false;
    // Both stay 0 unless a range was chosen, and 0 and 0 mean the whole document. Pages 2 to 4
    // give 2 and 4; the current page 5 gives 5 and 5. On cancel the caller's variables are left
    // untouched.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (currentPage > 0 && printer.printRange() == QPrinter::CurrentPage) {
        from = to = currentPage;
    }
    if (fromPage) *fromPage = from;
    if (toPage) *toPage = to;
    return true;
}

}  // namespace zentra
