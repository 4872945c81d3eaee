#pragma once
// How a prepared report is exported to PDF. What QPdfWriter cannot express is kept so that a
// definition round-trips, and says so below.
#include <QString>
#include <functional>

namespace zentra {

struct PdfExportSettings {
    // Writes beside the chosen name and renames at the end (always so; nothing half-written is
    // ever left under the name).
    bool useFileCache = true;
    bool showProgress = true;      // the progress window of the interactive export
    bool overwritePrompt = false;  // the interactive export asks before replacing a file
    // Not supported; must stay off (the definition reader refuses them on).
    bool dataOnly = false, printOptimized = false, outline = false, background = false;
    bool htmlTags = true;          // texts of this engine hold no markup: no effect
    int quality = 95;              // JPEG quality: QPdfWriter chooses its own image encoding
    bool transparency = false;     // off: pictures are flattened on white
    QString author = QStringLiteral("FastReport");
    QString subject = QStringLiteral("FastReport PDF export");
    QString creator = QStringLiteral("Zentra");
    // Nothing is encrypted, so every use is permitted; kept for the record.
    bool allowPrint = true, allowModify = true, allowCopy = true, allowAnnotate = true;
    // Viewer preferences; none is written when all are off (the default view).
    bool hideToolbar = false, hideMenubar = false, hideWindowUI = false, fitWindow = false,
         centerWindow = false, printScaling = false;
    bool pdfA = false;             // on: PDF/A-1b
};

// Called after each page written: return false to cancel (nothing is left under the chosen name).
// pageCount is 0 while the pages are still being laid out (an export streamed page by page).
using ReportProgress = std::function<bool(int pagesDone, int pageCount)>;

}  // namespace zentra
