#pragma once
// The printer set-up dialog an application holds (PrinterSetupDialog1): the system's page set-up
// dialog over the shared printer "Por defecto" (ReportPrinter::DefaultPrinter), so what the user
// chooses holds for the next print of any report. Without any printer installed (the shared printer
// then writes PDF files) there is nothing to set up: the user is told so through the suite's
// message service. The print dialog of a prepared report goes over the same printer.
#include <QObject>
#include <functional>

class QPageSetupDialog;
class QPrintDialog;
class QWidget;

namespace zentra {

class ReportDocument;

class TPrinterSetupDialog : public QObject {
    Q_OBJECT
public:
    explicit TPrinterSetupDialog(QObject* owner = nullptr, const QString& name = QString());
    // Modal; true when the user accepted.
    bool Execute(QWidget* parent = nullptr);
    // The same dialog under another title (the preview's page set-up).
    static bool ShowPageSetup(QWidget* parent, const QString& title);
    // The system's print dialog ("Imprimir", object dlgImprimir) for the pages of a prepared
    // report, then the pages it asks for printed under the document name title. currentPage
    // (1-based) offers printing only that page; 0 does not. The paper is the report's own (its
    // first page's size) unless the user chose one in the page set-up; printing to a file offers
    // <documents folder>/<title>.pdf. False when the user cancels; throws zentra::Error from
    // printing.
    static bool ShowPrint(const ReportDocument& document, QWidget* parent, const QString& title, int currentPage = 0);
    // The same dialog alone: true when the user accepted, with the pages asked for in *fromPage and
    // *toPage (0 and 0: all), for the caller to print on ReportPrinter::DefaultPrinter() itself (a
    // document that is numbered only once the dialog is answered).
    static bool AskPrint(const ReportDocument& document, QWidget* parent, const QString& title, int currentPage,
                         int* fromPage, int* toPage);

    // How the two dialogs are run; exec() when empty. Tests put their own, so that no print ever
    // waits on a user or a printer (the GUI test main puts ones that fail the test that did not
    // expect a dialog); they get the dialog as it would show and answer its result code.
    static std::function<int(QPrintDialog&)> ExecPrintDialog;
    static std::function<int(QPageSetupDialog&)> ExecPageSetupDialog;
};

}  // namespace zentra
