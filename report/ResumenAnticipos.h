#pragma once
// The summary of the listed advances as a report (frxResumen.xml, compiled into the module): a
// section per total (by purpose, by employee, by state of the procedure) with its rows, the grand
// totals, and a bar chart of the amounts of each month. Links no widgets.
#include "DNmAntce_Resumen.h"
#include "ReportRows.h"
#include "SClientDataSet.h"
#include "TfrxDBDataset.h"
#include "TfrxReport.h"
#include <QObject>

namespace nmantce {

class TResumenImpreso : public QObject {
    Q_OBJECT
public:
    // pCdsGnEmpre: the company's dataset standing on the company; not owned, it must outlive this.
    TResumenImpreso(const ResumenAnticipos& pResumen, zentra::SClientDataSet* pCdsGnEmpre, QObject* pOwner = nullptr);
    zentra::TfrxReport& Reporte() { return *FReporte; }

private:
    // The rows of the section the sections' source stands on.
    class FilasDeSeccion : public zentra::IReportDataSource {
    public:
        explicit FilasDeSeccion(const zentra::ReportRows& pSecciones) : FSecciones(pSecciones) {}
        QList<zentra::ReportRows> secciones;
        void First() override { Actual().First(); }
        void Next() override { Actual().Next(); }
        bool Eof() const override { return Actual().Eof(); }
        bool KnowsFields() const override { return true; }
        bool HasField(const QString& f) const override { return FVacia.HasField(f); }
        QVariant Value(const QString& f) const override { return Actual().Value(f); }
        QString DisplayText(const QString& f) const override { return Actual().DisplayText(f); }
        QString FormatSum(const QString& f, double s) const override { return Actual().FormatSum(f, s); }
        zentra::ReportRows FVacia;

    private:
        zentra::ReportRows& Actual() const
        {
            const int i = FSecciones.Current();
            return i >= 0 && i < secciones.size() ? const_cast<zentra::ReportRows&>(secciones[i])
                                                  : const_cast<zentra::ReportRows&>(FVacia);
        }
        const zentra::ReportRows& FSecciones;
    };

    zentra::ReportRows FSecciones, FTotales, FMeses;
    FilasDeSeccion FFilas;
    zentra::TfrxDBDataset* FEmpresa;
    zentra::TfrxReport* FReporte;
};

}  // namespace nmantce
