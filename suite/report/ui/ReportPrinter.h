#pragma once
// Printing of prepared reports on a QPrinter, without dialogs (the preview and TfrxReport::Print
// ask the user first). The printer "Por defecto" is the process's one shared QPrinter on the
// system's default printer: the printer set-up dialog, every preview and every print use it, so a
// choice made in one holds for the others, as the suite's global printer did.
#include "ReportDocument.h"

class QPrinter;

namespace zentra {

class ReportPrinter {
public:
    // Created on first use (needs a QGuiApplication); lives until the application object ends.
    static QPrinter& DefaultPrinter();
    // Sets the printer's paper to the document's first page, portrait or landscape as it is.
    static void UseDocumentPaper(QPrinter& printer, const ReportDocument& document);
    // Whether the user chose the shared printer's paper (the page set-up dialog, accepted): then
    // each report prints on that paper instead of its own.
    static bool PaperChosen();
    static void SetPaperChosen(bool chosen);
    // Pages fromPage..toPage (1-based; 0 for either end: the first/last page), each from the
    // paper's corner at its own size, shrunk to fit a smaller paper, under the document name title
    // ("Reporte" when empty). Throws zentra::Error.
    static void Print(const ReportDocument& document, QPrinter& printer, int fromPage = 0, int toPage = 0,
                      const QString& title = QString());
};

}  // namespace zentra
