#pragma once
// The report component's operations that need windows or a printer: the preview and printing of a
// TfrxReport (which holds everything else, without widgets). Errors as TfrxReport's: zentra::Error
// from preparing and printing; GUI callers run these through zentra::Guard.
class QPrinter;
class QWidget;

namespace zentra {

class TfrxPreviewForm;
class TfrxReport;

class ReportWindows {
public:
    // Prepares anew and shows the preview window (not modal); returns it. It holds its own copy
    // of the pages it shows (it outlives a new preparation and even the report) and deletes itself
    // when closed, or with its parent.
    static TfrxPreviewForm* ShowReport(TfrxReport& report, QWidget* parent = nullptr);
    // Shows the pages of the last preparation (prepares when there are none).
    static TfrxPreviewForm* ShowPreparedReport(TfrxReport& report, QWidget* parent = nullptr);
    // Prepares anew, shows the system's print dialog on the shared default printer and prints what
    // it says. False when the user cancels.
    static bool Print(TfrxReport& report, QWidget* parent = nullptr);
    // Prints the prepared pages (prepares when there are none) without any dialog.
    static void PrintTo(TfrxReport& report, QPrinter& printer, int fromPage = 0, int toPage = 0);
};

}  // namespace zentra
