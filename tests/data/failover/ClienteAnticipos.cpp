#include "ClienteAnticipos.h"
#include "Application.h"
#include "DtmGnLibre.h"
#include "Error.h"
#include "Globals.h"
#include <QDateTime>

using namespace zentra;

namespace zt {

QString FormaSinVentana::CodiUsua() { return gStCodiUsua; }

void FormaSinVentana::FDestinoClick(QObject*)
{
    const int empresa = Application().Tag();
    DtmGnLibre.ReConsultar(dtm->QryNmProto, {empresa, dtm->QryNmAntceCOD_PROT->AsInteger()}, 1);
    const QVariant numero = dtm->QryNmAntceRMT_ANTI->Value();
    DtmGnLibre.ReConsultar(dtm->QryNmDAntc, {empresa, numero}, 1);
    for (dtm->QryNmProto->First(); !dtm->QryNmProto->Eof(); dtm->QryNmProto->Next()) {
        const QVariantList argumentos{dtm->QryNmAntceCOD_EMPL->AsFloat(), dtm->QryNmAntceNRO_CONT->AsString(),
                                      dtm->QryNmProtoCOD_CONC->Value(), dtm->QryNmAntceVAL_ANTI->AsFloat()};
        QVariant resultado;
        QString error;
        if (m_conexion->AppServer()->ExecRemoteFunction(QStringLiteral("LiquidarConcepto"), QVariant(argumentos),
                                                        resultado, error) != 0)
            throw Error(error);
        const double valor = resultado.toList().value(0).toDouble();
        if (valor <= 0) continue;
        dtm->QryNmDAntc->Insert();
        dtm->QryNmDAntcACT_USUA->SetAsString(CodiUsua());
        dtm->QryNmDAntcACT_HORA->SetAsDateTime(QDateTime::currentDateTime());
        dtm->QryNmDAntcACT_ESTA->SetAsString(QStringLiteral("A"));
        dtm->QryNmDAntcCOD_EMPR->SetAsInteger(empresa);
        dtm->QryNmDAntcRMT_ANTI->SetValue(numero);
        dtm->QryNmDAntcCOD_CONC->SetAsInteger(dtm->QryNmProtoCOD_CONC->AsInteger());
        dtm->QryNmDAntcSEC_CONC->SetAsInteger(0);
        dtm->QryNmDAntcVAL_CONC->SetAsFloat(valor);
        try {
            dtm->QryNmDAntc->Post();
        } catch (...) {
            dtm->QryNmDAntc->Cancel();
            throw;
        }
    }
}

ClienteAnticipos::ClienteAnticipos()
{
    conexion.SetCompany(Application().Tag());
    conexion.SetConnected(true);
    cdsGnEmpre.setObjectName(QStringLiteral("CdsGnEmpre"));
    cdsGnEmpre.SetRemoteServer(&conexion);
    cdsGnEmpre.SetProviderName(QStringLiteral("DtsPGnEmpre"));
    cdsGnEmpre.SQL().Add(QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
    cdsGnEmpre.Open();
    forma.dtm = &dtm;
    dtm.SetMainForm(&forma, &conexion, &cdsGnEmpre);
    dtm.QryNmAntce->Open();
}

int ClienteAnticipos::Grabar(double empleado, double valor)
{
    SClientDataSet* anticipo = dtm.QryNmAntce;
    if (!anticipo->Active()) anticipo->Open();
    if (!IsEditing(anticipo->State())) {
        try {
            anticipo->Insert();
            dtm.QryNmAntceCOD_EMPL->SetAsFloat(empleado);
            dtm.QryNmAntceVAL_ANTI->SetAsFloat(valor);
        } catch (...) {
            anticipo->Cancel();
            throw;
        }
    }
    anticipo->Post();
    return dtm.QryNmAntceRMT_ANTI->AsInteger();
}

}  // namespace zt
