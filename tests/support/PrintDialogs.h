#pragma once
// The report's print and page set-up dialogs in tests. The GUI test main makes every such dialog
// fail the running test at once, closed, so that a print nobody expected (a preview command that
// prints, say) never waits for a user or a printer. A test that expects one answers it, while an
// AnswerPrintDialogs lives, with a function that gets the dialog as it would show.
#include "TPrinterSetupDialog.h"
#include <QDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <functional>
#include <utility>

namespace zentra::test {

// What the GUI test main installs: a failure naming the dialog, and a cancel.
void FailOnPrintDialogs();

class AnswerPrintDialogs {
public:
    explicit AnswerPrintDialogs(std::function<int(QPrintDialog&)> print,
                                std::function<int(QPageSetupDialog&)> pageSetup = {})
        : m_print(std::exchange(TPrinterSetupDialog::ExecPrintDialog, std::move(print))),
          m_pageSetup(pageSetup ? std::exchange(TPrinterSetupDialog::ExecPageSetupDialog, std::move(pageSetup))
                                : TPrinterSetupDialog::ExecPageSetupDialog)
    {
    }
    ~AnswerPrintDialogs()
    {
        TPrinterSetupDialog::ExecPrintDialog = std::move(m_print);
        TPrinterSetupDialog::ExecPageSetupDialog = std::move(m_pageSetup);
    }
    AnswerPrintDialogs(const AnswerPrintDialogs&) = delete;
    AnswerPrintDialogs& operator=(const AnswerPrintDialogs&) = delete;

private:
    std::function<int(QPrintDialog&)> m_print;
    std::function<int(QPageSetupDialog&)> m_pageSetup;
};

}  // namespace zentra::test
