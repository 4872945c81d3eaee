/*
 * Shows the page set-up and print dialogs on the one shared printer from ReportPrinter, so
 * settings accepted in one are there for the next. ShowPrint turns the accepted dialog's page
 * range into bounds and hands the document to ReportPrinter::Print.
 */
#include "TPrinterSetupDialog.h"
#include "MessageService.h"
#include "ReportPrinter.h"
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace zentra {

TPrinterSetupDialog::TPrinterSetupDialog(QObject* owner, const QString& name) : QObject(owner) { setObjectName(name); }

bool TPrinterSetupDialog::Execute(QWidget* parent) { return ShowPageSetup(parent, QStringLiteral("Configurar impresora")); }

bool TPrinterSetupDialog::ShowPageSetup(QWidget* parent, const QString& title)
{
    QPrinter& printer = ReportPrinter::DefaultPrinter();
    // Without an installed printer QPrinter falls back to PDF output, and the native page set-up
    // dialog needs a native printer.
    if (printer.outputFormat() != QPrinter::NativeFormat) {
        ShowMessage(QStringLiteral("No hay impresoras instaladas en este equipo: no hay nada que configurar."), MessageKind::Warning);
        return false;
    }
    QPageSetupDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

bool TPrinterSetupDialog::ShowPrint(const ReportDocument& document, QWidget* parent, const QString& title, int currentPage)
{
    QPrinter& printer = ReportPrinter::DefaultPrinter();
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlgImprimir"));
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, document.PageCount());
    if (currentPage > 0) dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Zero for both bounds means the whole document to ReportPrinter::Print. A range of 2 to 4
    // passes 2 and 4; the current page 3 passes 3 and 3.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (currentPage > 0 && printer.printRange() == QPrinter::CurrentPage) {
        from = to = currentPage;
    }
    ReportPrinter::Print(document, printer, from, to, title);
    return true;
}

}  // namespace zentra
