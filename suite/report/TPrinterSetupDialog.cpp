#include "TPrinterSetupDialog.h"
#include "MessageService.h"
#include "ReportPrinter.h"
#include <QPageSetupDialog>
#include <QPrinter>

namespace zentra {

TPrinterSetupDialog::TPrinterSetupDialog(QObject* owner, const QString& name) : QObject(owner) { setObjectName(name); }

bool TPrinterSetupDialog::Execute(QWidget* parent) { return ShowPageSetup(parent, QStringLiteral("Configurar impresora")); }

bool TPrinterSetupDialog::ShowPageSetup(QWidget* parent, const QString& title)
{
    QPrinter& printer = ReportPrinter::DefaultPrinter();
    if (printer.outputFormat() != QPrinter::NativeFormat) {
        ShowMessage(QStringLiteral("No hay impresoras instaladas en este equipo: no hay nada que configurar."), MessageKind::Warning);
        return false;
    }
    QPageSetupDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace zentra
