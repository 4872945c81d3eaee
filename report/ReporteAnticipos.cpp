/*
 * Builds the advance report once per data module and hangs the report and its datasets on that
 * module, which then owns them. Later calls find the report by its object name and return it as it
 * is, so the company dataset they pass is not used.
 */
#include "ReporteAnticipos.h"
#include "TfrxDBDataset.h"

// The report's definition is compiled into the module (frxReporte.xml).
static void RegistrarDefinicionDelReporte()
{
    Q_INIT_RESOURCE(nmantcereport_definitions);
}

using namespace zentra;

namespace nmantce {

TfrxReport* ReporteAnticipos(const TdtmNmAntce& pDtm)
{
    return pDtm.findChild<TfrxReport*>(QStringLiteral("frxReporte"), Qt::FindDirectChildrenOnly);
}

TfrxReport* CrearReporteAnticipos(TdtmNmAntce& d, SClientDataSet* pCdsGnEmpre)
{
    if (TfrxReport* hecho = ReporteAnticipos(d)) return hecho;
    RegistrarDefinicionDelReporte();
    // Has no parent until the definition has loaded: if the load throws, the report is destroyed
    // and the next call does not find a half-built one.
    auto reporte = std::make_unique<TfrxReport>(nullptr, QStringLiteral("frxReporte"));
    reporte->LoadFromResource(QStringLiteral(":/report/frxReporte.xml"));
    reporte->setParent(&d);
    reporte->SetDataSet(
        QStringLiteral("QryGnEmpre"),
        new TfrxDBDataset(&d, QStringLiteral("frxDBQryGnEmpre"), pCdsGnEmpre, TfrxDBDataset::Range::CurrentRow));
    reporte->SetDataSet(QStringLiteral("QryNmAntce"),
                        new TfrxDBDataset(&d, QStringLiteral("frxDBNmAntce"), d.QryNmAntce));
    reporte->SetDataSet(QStringLiteral("QryNmDAntc"),
                        new TfrxDBDataset(&d, QStringLiteral("frxDBNmDAntc"), d.QryNmDAntc));
    // The report is the data module's child: the module outlives every call of the event.
    TdtmNmAntce* modulo = &d;
    reporte->OnGetValue = [modulo](const QString& VarName, QVariant& Value) {
        modulo->frxReporteGetValue(VarName, Value);
    };
    // The data module is the owner by now, so the pointer gives up its claim.
    return reporte.release();
}

}  // namespace nmantce
