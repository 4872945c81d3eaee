// The advance report of the main form: its objects under the data module, the preview and print
// commands, and the printer set-up.
#include "UNmAntCe.h"
#include "DNmAntce.h"
#include "Error.h"
#include "MessageService.h"
#include "ReportWindows.h"
#include "TPrinterSetupDialog.h"
#include "TfrxDBDataset.h"
#include "TfrxReport.h"
#include <QAction>
#include <QToolButton>

// The report's definition is compiled into the module (report/frxReporte.xml).
static void RegistrarDefinicionDelReporte()
{
    Q_INIT_RESOURCE(nmantcereport_definitions);
}

using namespace zentra;

void TfrmNmAntCe::CrearReporte()
{
    TdtmNmAntce* d = dtmNmAntce;
    if (!d || d->findChild<TfrxReport*>(QStringLiteral("frxReporte"), Qt::FindDirectChildrenOnly)) return;
    RegistrarDefinicionDelReporte();
    auto* reporte = new TfrxReport(d, QStringLiteral("frxReporte"));
    reporte->LoadFromResource(QStringLiteral(":/report/frxReporte.xml"));
    new TPrinterSetupDialog(d, QStringLiteral("PrinterSetupDialog1"));
    reporte->SetDataSet(QStringLiteral("QryGnEmpre"),
                        new TfrxDBDataset(d, QStringLiteral("frxDBQryGnEmpre"), CdsGnEmpre, TfrxDBDataset::Range::CurrentRow));
    reporte->SetDataSet(QStringLiteral("QryNmAntce"), new TfrxDBDataset(d, QStringLiteral("frxDBNmAntce"), d->QryNmAntce));
    reporte->SetDataSet(QStringLiteral("QryNmDAntc"), new TfrxDBDataset(d, QStringLiteral("frxDBNmDAntc"), d->QryNmDAntc));
    // The report is the data module's child: the module outlives every call of the event.
    reporte->OnGetValue = [d](const QString& VarName, QVariant& Value) { d->frxReporteGetValue(VarName, Value); };

    for (QToolButton* boton : {spbReporte, spbPreview})
        connect(boton, &QToolButton::clicked, this, [this, boton] { Guard([&] { BitBtnReporte(boton); }); });
    for (QAction* accion : {Imprimir1, Imprimir3})
        connect(accion, &QAction::triggered, this, [this, accion] { Guard([&] { BitBtnReporte(accion); }); });
    connect(PrepararPgina1, &QAction::triggered, this, [this] { Guard([this] { PrepararPgina1Click(PrepararPgina1); }); });
}

void TfrmNmAntCe::BitBtnReporte(QObject* Sender)
{
    TdtmNmAntce* d = dtmNmAntce;
    TfrxReport* reporte = d ? d->findChild<TfrxReport*>(QStringLiteral("frxReporte"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!reporte) throw Error(QStringLiteral("El reporte de anticipos no está disponible."));
    for (SClientDataSet* ds : DataSetsEditados())
        if (ds && IsEditing(ds->State()))
            throw Error(QStringLiteral("Grabe o cancele los cambios antes de imprimir: el reporte recorre la lista de anticipos."));
    SClientDataSet* lista = d->QryNmAntce;
    const int actual = lista->Active() ? lista->RecNo() : 0;
    // The report walks the list to its end; the user finds the list where it was.
    const auto volver = [&] {
        if (actual > 0 && lista->Active() && lista->RecNo() != actual) lista->SetRecNo(actual);
    };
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
    auto* dialogo = dtmNmAntce ? dtmNmAntce->findChild<TPrinterSetupDialog*>(QStringLiteral("PrinterSetupDialog1")) : nullptr;
    if (!dialogo) throw Error(QStringLiteral("La configuración de la impresora no está disponible."));
    dialogo->Execute(this);
}
