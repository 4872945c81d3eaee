// The advance report of the main form: its objects under the data module (ReporteAnticipos, as
// the export without a window has them too), the preview and print commands, and the printer
// set-up.
#include "UNmAntCe.h"
#include "DNmAntce.h"
#include "Error.h"
#include "MessageService.h"
#include "ReportWindows.h"
#include "ReporteAnticipos.h"
#include "TPrinterSetupDialog.h"
#include <QAction>
#include <QToolButton>

using namespace zentra;

void TfrmNmAntCe::CrearReporte()
{
    TdtmNmAntce* d = dtmNmAntce;
    if (!d || nmantce::ReporteAnticipos(*d)) return;
    nmantce::CrearReporteAnticipos(*d, CdsGnEmpre);
    new TPrinterSetupDialog(d, QStringLiteral("PrinterSetupDialog1"));

    for (QToolButton* boton : {spbReporte, spbPreview})
        connect(boton, &QToolButton::clicked, this, [this, boton] { Guard([&] { BitBtnReporte(boton); }); });
    for (QAction* accion : {Imprimir1, Imprimir3})
        connect(accion, &QAction::triggered, this, [this, accion] { Guard([&] { BitBtnReporte(accion); }); });
    connect(PrepararPgina1, &QAction::triggered, this,
            [this] { Guard([this] { PrepararPgina1Click(PrepararPgina1); }); });
}

void TfrmNmAntCe::BitBtnReporte(QObject* Sender)
{
    TdtmNmAntce* d = dtmNmAntce;
    TfrxReport* reporte = d ? nmantce::ReporteAnticipos(*d) : nullptr;
    if (!reporte) throw Error(QStringLiteral("El reporte de anticipos no está disponible."));
    for (SClientDataSet* ds : DataSetsEditados())
        if (ds && IsEditing(ds->State()))
            throw Error(QStringLiteral(
                "Grabe o cancele los cambios antes de imprimir: el reporte recorre la lista de anticipos."));
    SClientDataSet* lista = d->QryNmAntce;
    const int actual = lista->Active() ? lista->RecNo() : 0;
    // The report walks the list to its end; the user finds the list where it was.
    const auto volver = [&] {
        if (actual > 0 && lista->Active() && lista->RecNo() != actual) lista->SetRecNo(actual);
    };
    // The report's walk is not shown: the list and the lines' grid, the edits and the navigator
    // catch up once when it ends (the after-scroll handler and the calculated fields still run).
    const SClientDataSet::ControlsDisabledScope listaQuieta(lista), lineasQuietas(d->QryNmDAntc);
    try {
        if (IsPreviewCommand(Sender)) ReportWindows::ShowReport(*reporte, this);
        else ReportWindows::Print(*reporte, this);
    } catch (...) {
        try {
            volver();
        } catch (...) {
        }
        throw;
    }
    volver();
}

void TfrmNmAntCe::PrepararPgina1Click(QObject* Sender)
{
    Q_UNUSED(Sender);
    auto* dialogo =
        dtmNmAntce ? dtmNmAntce->findChild<TPrinterSetupDialog*>(QStringLiteral("PrinterSetupDialog1")) : nullptr;
    if (!dialogo) throw Error(QStringLiteral("La configuración de la impresora no está disponible."));
    dialogo->Execute(this);
}
