/*
 * Joins reports to windows and printers: each call gets pages from the report and passes them to a
 * preview form, the print dialog or a printer.
 */
#include "ReportWindows.h"
#include "ReportPrinter.h"
#include "TPrinterSetupDialog.h"
#include "TfrxPreviewForm.h"
#include "TfrxReport.h"

namespace zentra {

TfrxPreviewForm* ReportWindows::ShowReport(TfrxReport& report, QWidget* parent)
{
    report.PrepareReport();
    return ShowPreparedReport(report, parent);
}

TfrxPreviewForm* ReportWindows::ShowPreparedReport(TfrxReport& report, QWidget* parent)
{
    const ReportDefinition& d = report.Definition();
    // The form receives a share of the pages, which keeps them alive after the report drops its
    // own.
    auto* form = new TfrxPreviewForm(report.SharedPages(), d.preview, d.pdf, d.title, parent);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}

bool ReportWindows::Print(TfrxReport& report, QWidget* parent)
{
    report.PrepareReport();
    return TPrinterSetupDialog::ShowPrint(report.PreparedPages(), parent, report.Definition().title);
}

void ReportWindows::PrintTo(TfrxReport& report, QPrinter& printer, int fromPage, int toPage)
{
    // SharedPages prepares on demand, so an earlier preparation is printed unchanged, unlike in
    // Print.
    ReportPrinter::Print(*report.SharedPages(), printer, fromPage, toPage, report.Definition().title);
}

}  // namespace zentra
