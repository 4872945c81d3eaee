#pragma once
// The letter to the fund and the voucher of an advance as reports (frxCarta.xml,
// frxComprobante.xml, compiled into the module): one row of what the document says, computed from
// a DocumentoAnticipo, and the company's row for the logo. Links no widgets.
#include "DNmAntce_Documentos.h"
#include "ReportRows.h"
#include "SClientDataSet.h"
#include "TfrxDBDataset.h"
#include "TfrxReport.h"
#include <QObject>

namespace nmantce {

class TDocumentoImpreso : public QObject {
    Q_OBJECT
public:
    // pCdsGnEmpre: the company's dataset standing on the company (its BMP_REPO is the logo); not
    // owned, it must outlive this object. Throws zentra::Error when the definition cannot be read.
    TDocumentoImpreso(const DocumentoAnticipo& pDocumento, zentra::SClientDataSet* pCdsGnEmpre,
                      QObject* pOwner = nullptr);
    zentra::TfrxReport& Reporte() { return *FReporte; }

    // "Medellín, 26 de diciembre de 2026"; the date alone when the company has no city.
    static QString CiudadYFecha(const QString& pStCiudad, QDate pFecha);

private:
    zentra::ReportRows FFilas;
    zentra::TfrxDBDataset* FEmpresa;
    zentra::TfrxReport* FReporte;
};

}  // namespace nmantce
