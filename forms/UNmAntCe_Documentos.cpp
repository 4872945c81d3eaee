// The summary of the listed advances from the main form: its commands in the File menu, beside
// the report's, and its preview and printing.
#include "UNmAntCe.h"
#include "DNmAntce.h"
#include "DNmAntce_Resumen.h"
#include "Error.h"
#include "MessageService.h"
#include "ReportWindows.h"
#include "ResumenAnticipos.h"
#include <QAction>
#include <QMenu>

using namespace zentra;

void TfrmNmAntCe::CrearDocumentos()
{
    if (ResumenVista) return;
    // Before the page set-up, after the report's own commands; the accelerator assigner gives the
    // marks with the rest of the menu.
    ResumenVista = new QAction(QStringLiteral("&Resumen de anticipos"), Archivo1);
    ResumenVista->setObjectName(QStringLiteral("ResumenVista"));
    ResumenVista->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    ResumenVista->setToolTip(QStringLiteral("Vista previa del resumen de los anticipos de la lista (Ctrl+Shift+P)"));
    ResumenImprimir = new QAction(QStringLiteral("Imprimir r&esumen de anticipos"), Archivo1);
    ResumenImprimir->setObjectName(QStringLiteral("ResumenImprimir"));
    ResumenImprimir->setToolTip(QStringLiteral("Imprime el resumen de los anticipos de la lista"));
    Archivo1->insertActions(PrepararPgina1, {ResumenVista, ResumenImprimir});
    Archivo1->insertSeparator(PrepararPgina1);
    for (QAction* accion : {ResumenVista, ResumenImprimir})
        connect(accion, &QAction::triggered, this, [this, accion] { Guard([&] { ResumenClick(accion); }); });
}

void TfrmNmAntCe::ResumenClick(QObject* Sender)
{
    TdtmNmAntce* d = dtmNmAntce;
    if (!d) throw Error(QStringLiteral("El resumen de anticipos no está disponible."));
    for (SClientDataSet* ds : DataSetsEditados())
        if (ds && IsEditing(ds->State()))
            throw Error(QStringLiteral(
                "Grabe o cancele los cambios antes de imprimir: el resumen recorre la lista de anticipos."));
    // The preview keeps its own pages: the report may go once it is shown or printed.
    nmantce::TResumenImpreso resumen(nmantce::LeerResumen(*d), CdsGnEmpre);
    if (Sender == ResumenVista) ReportWindows::ShowReport(resumen.Reporte(), this);
    else ReportWindows::Print(resumen.Reporte(), this);
}
