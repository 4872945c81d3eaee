#pragma once
// Writes a prepared report as a PDF file with QPdfWriter, without widgets (batch use needs only a
// QGuiApplication, offscreen will do). Pages at their own size, margins included in the page;
// fonts embedded (Arial, or Liberation Sans where Arial is absent). Author and subject go into the
// document information (PdfInfoUpdate) and into XMP metadata alike.
//
// The file appears under the chosen name only when complete (SaveBesideFile): on failure, cancel
// or a killed program nothing is left under the name and a file already there stays as it was. A
// file there is replaced without asking (the interactive export asks when its settings say so),
// unless its permissions make it read-only. A disk that fills up while the file is written is
// named in the error.
#include "PdfExportSettings.h"
#include "ReportDocument.h"
#include <QDateTime>

namespace zentra {

class ReportPdfExporter {
public:
    // True when written; false when progress cancelled. Errors: zentra::Error (Spanish), e.g. a
    // path that cannot be written, an empty document.
    static bool Export(const ReportDocument& document, const QString& path, const PdfExportSettings& settings,
                       const QString& title = QString(), const ReportProgress& progress = {});
    static QByteArray XmpMetadata(const PdfExportSettings& settings, const QString& title, const QString& producer,
                                  const QDateTime& created);
};

}  // namespace zentra
