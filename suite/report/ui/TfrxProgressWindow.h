#pragma once
// The progress window of an interactive PDF export: shown at once over its parent, page count
// advancing; "Cancelar" stops the export and nothing is left under the chosen name.
#include "PdfExportSettings.h"
#include "ReportDocument.h"
#include <QProgressDialog>

namespace zentra {

class TfrxProgressWindow : public QProgressDialog {
    Q_OBJECT
public:
    TfrxProgressWindow(int pageCount, QWidget* parent);

    // Exports with this window when settings.showProgress (else without). False when cancelled;
    // errors (zentra::Error) go out after the window closes.
    static bool ExportPdf(const ReportDocument& document, const QString& path, const PdfExportSettings& settings,
                          const QString& title, QWidget* parent);
};

}  // namespace zentra
