/*
 * Lays out the advance summary as in-memory tables and binds them to its report: section titles
 * with their detail rows, one row of grand totals and one row per month. The figures arrive
 * already added up; here they are only arranged. The tables are members bound by address, so the
 * report is to be used only while this object lives.
 */
#include "ResumenAnticipos.h"
#include <QLocale>

static void RegistrarDefinicionDelResumen()
{
    Q_INIT_RESOURCE(nmantcedocumentos_definitions);
}

using namespace zentra;

namespace nmantce {

TResumenImpreso::TResumenImpreso(const ResumenAnticipos& r, SClientDataSet* pCdsGnEmpre, QObject* pOwner)
    : QObject(pOwner), FSecciones({QStringLiteral("TITULO")}),
      FTotales({QStringLiteral("ANTICIPOS"), QStringLiteral("VALOR"), QStringLiteral("LINEAS"), QStringLiteral("ANO")}),
      FMeses({QStringLiteral("MES"), QStringLiteral("VALOR")}), FFilas(FSecciones),
      FEmpresa(
          new TfrxDBDataset(this, QStringLiteral("frxDBQryGnEmpre"), pCdsGnEmpre, TfrxDBDataset::Range::CurrentRow)),
      FReporte(new TfrxReport(this, QStringLiteral("frxResumen")))
{
    RegistrarDefinicionDelResumen();
    FReporte->LoadFromResource(QStringLiteral(":/report/frxResumen.xml"));
    const QStringList campos{QStringLiteral("NOMBRE"), QStringLiteral("ANTICIPOS"), QStringLiteral("VALOR")};
    FFilas.FVacia = ReportRows(campos);
    // Adds a title and its rows together, so the list at position i in FFilas.secciones belongs to
    // title i of FSecciones. A section without totals still adds an empty list, which keeps the
    // two in step.
    const auto seccion = [&](const QString& titulo, const QList<TotalResumen>& totales) {
        FSecciones.Append({titulo});
        ReportRows filas(campos);
        for (const TotalResumen& t : totales) filas.Append({t.nombre, t.anticipos, t.valor});
        FFilas.secciones.append(filas);
    };
    seccion(QString::fromUtf16(u"Por destinación"), r.porDestino);
    seccion(QStringLiteral("Por empleado"), r.porEmpleado);
    seccion(QString::fromUtf16(u"Por estado del trámite"), r.porEstado);
    // Year 0 prints as an empty text.
    FTotales.Append({r.anticipos, r.totalAnticipos, r.totalLineas, r.ano == 0 ? QString() : QString::number(r.ano)});
    static const QLocale colombia(QLocale::Spanish, QLocale::Colombia);
    // Twelve rows in every case, months without advances included; porMes counts from zero, so
    // March (3) reads porMes[2].
    for (int mes = 1; mes <= 12; ++mes)
        FMeses.Append({colombia.monthName(mes, QLocale::ShortFormat), r.porMes[mes - 1]});
    FReporte->SetDataSet(QStringLiteral("QryGnEmpre"), FEmpresa);
    FReporte->SetDataSet(QStringLiteral("Secciones"), &FSecciones);
    FReporte->SetDataSet(QStringLiteral("Filas"), &FFilas);
    FReporte->SetDataSet(QStringLiteral("Totales"), &FTotales);
    FReporte->SetDataSet(QStringLiteral("Meses"), &FMeses);
}

}  // namespace nmantce
